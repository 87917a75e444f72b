/*
 * Holds the current dialog service and a queued one that answers without showing anything.
 * DialogService returns the service set by SetDialogService, or RealDialogService when none is
 * set. InstallColourChooser routes the class library's colour dialog through whichever service is
 * current, carrying the custom colours in and out. Each TKXDialogAnswer factory fills the fields
 * one kind of request reads. The queued service records every request and answers from the front
 * of its queue; when the queue is empty it answers cancel and counts that in m_unanswered, and
 * each method turns the answer into what the real dialog would return.
 */
#include "app/dialogs/KXDialogService.h"

#include "core/common/KXLibColors.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>

namespace KXDialogs {

namespace {

// Null while the real service is in use.
TKXDialogService *g_current = nullptr;

} // namespace

TKXDialogService &DialogService() { return g_current ? *g_current : RealDialogService(); }

TKXDialogService *SetDialogService(TKXDialogService *service)
{
    TKXDialogService *previous = g_current;
    // Installing the real service stores null; the returned previous value is null when the real
    // service was current, so passing it back restores the earlier state.
    g_current = service == &RealDialogService() ? nullptr : service;
    return previous;
}

void InstallColourChooser()
{
    KXLib::SetColorDialogFunction([](TColor &colour, KXLib::TCustomColors &custom) {
        // The chooser knows no unset slot: those show white.
        for (int slot = 0; slot < KXLib::CustomColorCount; ++slot) {
            // Each of the CustomColorCount stored colours is loaded into the chooser's
            // process-wide custom colours before it opens.
            const TColor stored = custom[std::size_t(slot)];
            QColorDialog::setCustomColor(slot, stored == KXLib::UnsetCustomColor ? QColor(Qt::white)
                                                                                 : KXLib::ColorToQColor(stored));
        }
        QColor chosen = KXLib::ColorToQColor(colour);
        // Parented to the active window; a cancelled choice returns false and leaves colour and
        // custom as they were.
        if (!DialogService().ChooseColour(QApplication::activeWindow(), chosen))
            return false;
        KXLib::TCustomColors shown{};
        // Read back after the choice, since the user may have changed custom colours in the
        // chooser; CustomColorsFromChooser then combines them with the stored list.
        for (int slot = 0; slot < KXLib::CustomColorCount; ++slot)
            shown[std::size_t(slot)] = KXLib::QColorToColor(QColorDialog::customColor(slot));
        custom = KXLib::CustomColorsFromChooser(custom, shown);
        colour = KXLib::QColorToColor(chosen);
        return true;
    });
}

// --- answers ----------------------------------------------------------------

TKXDialogAnswer TKXDialogAnswer::Button(int modalResult)
{
    // Button sets only Result; the other factories set only their own fields and leave Result at
    // its default.
    TKXDialogAnswer answer;
    answer.Result = modalResult;
    return answer;
}

TKXDialogAnswer TKXDialogAnswer::Cancel() { return Button(KXMsg::mrCancel); }

TKXDialogAnswer TKXDialogAnswer::FileName(const QString &name)
{
    TKXDialogAnswer answer;
    answer.Text = name;
    // Both Text and Texts are set, so the same answer serves a single-file or a multiple-file
    // request.
    answer.Texts = QStringList{name};
    return answer;
}

TKXDialogAnswer TKXDialogAnswer::FileNames(const QStringList &names)
{
    TKXDialogAnswer answer;
    answer.Texts = names;
    // value(0) gives an empty string for an empty list.
    answer.Text = names.value(0);
    return answer;
}

TKXDialogAnswer TKXDialogAnswer::ListIndex(int index)
{
    TKXDialogAnswer answer;
    answer.Index = index;
    return answer;
}

TKXDialogAnswer TKXDialogAnswer::Input(const QString &text)
{
    TKXDialogAnswer answer;
    answer.Text = text;
    return answer;
}

TKXDialogAnswer TKXDialogAnswer::ChosenColour(const QColor &colour)
{
    TKXDialogAnswer answer;
    answer.Colour = colour;
    return answer;
}

TKXDialogAnswer TKXDialogAnswer::Acting(std::function<int(QDialog &)> act)
{
    TKXDialogAnswer answer;
    answer.Act = std::move(act);
    return answer;
}

// --- the queued stand-in ------------------------------------------------------

QStringList TKXQueuedDialogService::Messages() const
{
    // Returned in request order, including the refusal messages InputText records.
    QStringList messages;
    for (const TKXDialogRequest &request : m_requests)
        if (request.Kind == TKXDialogKind::MessageBox)
            messages << request.Text;
    return messages;
}

void TKXQueuedDialogService::Clear()
{
    m_answers.clear();
    m_requests.clear();
    m_unanswered = 0;
}

TKXDialogAnswer TKXQueuedDialogService::Answer(const TKXDialogRequest &request)
{
    // Every request is recorded, answered or not, so the full sequence can be inspected.
    m_requests.append(request);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    ++m_unanswered;
    TKXDialogAnswer cancel = TKXDialogAnswer::Cancel();
    // Exec returns the dialog's own result codes, so it gets QDialog::Rejected; every other kind
    // gets mrCancel.
    cancel.Result = request.Kind == TKXDialogKind::Exec ? int(QDialog::Rejected) : KXMsg::mrCancel;
    return cancel;
}

namespace {

// Only mrOk counts as acceptance for the file, folder, list, input, colour, print and exception
// requests.
bool Accepted(const TKXDialogAnswer &answer) { return answer.Result == KXMsg::mrOk; }

TKXDialogRequest Request(TKXDialogKind kind, const QString &caption = QString(), const QString &text = QString(),
                         const QString &details = QString())
{
    TKXDialogRequest request;
    request.Kind = kind;
    request.Caption = caption;
    request.Text = text;
    request.Details = details;
    return request;
}

} // namespace

int TKXQueuedDialogService::MessageBox(QWidget *, const QString &Msg, KXMsg::TMsgDlgButtons Buttons)
{
    // No caption; the raw Result is returned, so a queued mrYes or mrNo answers a question.
    TKXDialogRequest request = Request(TKXDialogKind::MessageBox, QString(), Msg);
    request.Buttons = Buttons;
    return Answer(request).Result;
}

QString TKXQueuedDialogService::OpenFileName(QWidget *, const QString &Caption, const QString &Dir,
                                             const QString &Filter)
{
    const TKXDialogAnswer answer = Answer(Request(TKXDialogKind::OpenFileName, Caption, Dir, Filter));
    // The request carries the folder in Text and the filter in Details.
    return Accepted(answer) ? answer.Text : QString();
}

QStringList TKXQueuedDialogService::OpenFileNames(QWidget *, const QString &Caption, const QString &Dir,
                                                  const QString &Filter)
{
    const TKXDialogAnswer answer = Answer(Request(TKXDialogKind::OpenFileNames, Caption, Dir, Filter));
    return Accepted(answer) ? answer.Texts : QStringList();
}

QString TKXQueuedDialogService::SaveFileName(QWidget *, const QString &Caption, const QString &FileName,
                                             const QString &Filter, const QString &)
{
    // The last argument is not recorded.
    const TKXDialogAnswer answer = Answer(Request(TKXDialogKind::SaveFileName, Caption, FileName, Filter));
    return Accepted(answer) ? answer.Text : QString();
}

QString TKXQueuedDialogService::FolderName(QWidget *, const QString &Caption, const QString &Dir, bool ShowFiles)
{
    TKXDialogRequest request = Request(TKXDialogKind::FolderName, Caption, Dir);
    request.ShowFiles = ShowFiles;
    const TKXDialogAnswer answer = Answer(request);
    return Accepted(answer) ? answer.Text : QString();
}

bool TKXQueuedDialogService::ListChoice(QWidget *, const QString &Caption, const QStringList &Items, int &ItemIndex)
{
    TKXDialogRequest request = Request(TKXDialogKind::ListChoice, Caption);
    request.Items = Items;
    request.Index = ItemIndex;
    const TKXDialogAnswer answer = Answer(request);
    if (!Accepted(answer))
        return false;
    // An index outside Items becomes -1, yet the choice still counts: with three items, an answer
    // of 5 gives ItemIndex -1 and true.
    ItemIndex = answer.Index >= 0 && answer.Index < Items.size() ? answer.Index : -1;
    return true;
}

bool TKXQueuedDialogService::InputText(QWidget *, const QString &Caption, const QString &Prompt, QString &Value,
                                       const TKXInputCheck &Check)
{
    const TKXDialogRequest request = Request(TKXDialogKind::InputText, Caption, Prompt, Value);
    // Each refused text records a message box with the refusal and takes the next queued answer;
    // when the queue runs dry, the cancel ends the loop with false and Value unchanged.
    for (;;) {
        const TKXDialogAnswer answer = Answer(request);
        if (!Accepted(answer))
            return false;
        // Check returns an empty string to accept or the message to show; without a Check every
        // text is accepted.
        if (const QString refused = Check ? Check(answer.Text) : QString(); !refused.isEmpty()) {
            TKXDialogRequest message = Request(TKXDialogKind::MessageBox, QString(), refused);
            message.Buttons = {KXMsg::mbOK};
            m_requests.append(message);
            continue;
        }
        Value = answer.Text;
        return true;
    }
}

bool TKXQueuedDialogService::ChooseColour(QWidget *, QColor &Colour)
{
    // The starting colour is recorded as its #rrggbb name.
    const TKXDialogAnswer answer = Answer(Request(TKXDialogKind::ChooseColour, QString(), Colour.name()));
    // An invalid colour in an accepting answer also gives false, leaving Colour as it was.
    if (!Accepted(answer) || !answer.Colour.isValid())
        return false;
    Colour = answer.Colour;
    return true;
}

bool TKXQueuedDialogService::PrintSetup(QWidget *, QPrinter &)
{
    return Accepted(Answer(Request(TKXDialogKind::PrintSetup)));
}

bool TKXQueuedDialogService::ShowException(QWidget *, const QString &Msg, const QString &Details)
{
    return Accepted(Answer(Request(TKXDialogKind::ShowException, QString(), Msg, Details)));
}

int TKXQueuedDialogService::Exec(QDialog &Dialog)
{
    // Title and object name are recorded so the dialog that was run can be identified.
    TKXDialogRequest request = Request(TKXDialogKind::Exec, Dialog.windowTitle());
    request.ObjectName = Dialog.objectName();
    const TKXDialogAnswer answer = Answer(request);
    // A cancelling answer rejects the dialog, as its Cancel button would.
    const int result = answer.Act                         ? answer.Act(Dialog)
                       : answer.Result == KXMsg::mrCancel ? int(QDialog::Rejected)
                                                          : answer.Result;
    // Closed as the user would close it, so code waiting on finished() or
    // accepted() runs as after a real answer.
    Dialog.done(result);
    // The same value went to done(), so the caller sees what code listening to the dialog saw.
    return result;
}

} // namespace KXDialogs
