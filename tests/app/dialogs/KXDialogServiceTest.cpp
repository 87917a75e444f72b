/*
 * Checks the dialog service that stands between the program and its dialogs: a queued service that
 * answers requests in order from answers queued beforehand, records each request's kind, caption,
 * texts and items, keeps the message texts and counts requests left without an answer, as well as
 * the real service for input checks and folder choices. TKXDialogServiceScope installs a service
 * for its lifetime, and scopes nest so each one restores the service that came before. The last
 * test checks that Qt's own button texts follow the program's language when Qt's translations are
 * installed.
 */
#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/KXListDlg.h"
#include "app/dialogs/KXMsgDlg.h"
#include "app/dialogs/KXQtTexts.h"
#include "app/dialogs/ModalRun.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace KXDialogs;

TEST(KXDialogService, QueuedAnswersInOrderAndRecordedRequests)
{
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    // Answers are taken strictly in queue order, one per request, whatever kind of dialog asks.
    dialogs.Queue(TKXDialogAnswer::Button(KXMsg::mrYes));
    dialogs.Queue(TKXDialogAnswer::FileName("/tmp/a.pdf"));
    dialogs.Queue(TKXDialogAnswer::Input("Line 2"));
    dialogs.Queue(TKXDialogAnswer::ChosenColour(Qt::red));

    EXPECT_EQ(DialogService().MessageBox(nullptr, "Save changes?", {KXMsg::mbYes, KXMsg::mbNo}), KXMsg::mrYes);
    EXPECT_EQ(DialogService().SaveFileName(nullptr, "Export", "/tmp/x.pdf", "PDF (*.pdf)", "pdf"), "/tmp/a.pdf");
    QString text = "Line 1";
    // The queued input replaces the text only because the request is answered with acceptance.
    EXPECT_TRUE(DialogService().InputText(nullptr, "Shift", "Name:", text));
    EXPECT_EQ(text, "Line 2");
    QColor colour(Qt::blue);
    EXPECT_TRUE(DialogService().ChooseColour(nullptr, colour));
    EXPECT_EQ(colour, QColor(Qt::red));

    ASSERT_EQ(dialogs.Requests().size(), 4);
    EXPECT_EQ(dialogs.Requests()[0].Kind, TKXDialogKind::MessageBox);
    EXPECT_EQ(dialogs.Requests()[0].Buttons, (KXMsg::TMsgDlgButtons{KXMsg::mbYes, KXMsg::mbNo}));
    EXPECT_EQ(dialogs.Requests()[1].Caption, "Export");
    EXPECT_EQ(dialogs.Requests()[1].Text, "/tmp/x.pdf");
    EXPECT_EQ(dialogs.Requests()[1].Details, "PDF (*.pdf)");
    // For an input request, Details holds the text the box opened with.
    EXPECT_EQ(dialogs.Requests()[2].Details, "Line 1");
    // Only the message box text is counted as a message; the other requests are kept only as
    // requests.
    EXPECT_EQ(dialogs.Messages(), QStringList{"Save changes?"});
    // Unanswered counts requests that found the queue empty; Pending counts answers never used.
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_EQ(dialogs.Pending(), 0);
}

TEST(KXDialogService, WithoutAnAnswerEveryRequestIsCancelledAndCounted)
{
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    // With nothing queued, each request is cancelled: mrCancel, empty names, false with index and
    // text untouched, Rejected.
    EXPECT_EQ(DialogService().MessageBox(nullptr, "x", {KXMsg::mbOK}), KXMsg::mrCancel);
    EXPECT_EQ(DialogService().OpenFileName(nullptr, "Open", "/", "*"), QString());
    EXPECT_EQ(DialogService().FolderName(nullptr, "Folder", "/"), QString());
    int index = 3;
    EXPECT_FALSE(DialogService().ListChoice(nullptr, "Profiles", {"a", "b"}, index));
    EXPECT_EQ(index, 3);
    QString text = "keep";
    EXPECT_FALSE(DialogService().InputText(nullptr, "c", "p", text));
    EXPECT_EQ(text, "keep");
    QDialog dialog;
    EXPECT_EQ(DialogService().Exec(dialog), QDialog::Rejected);
    // Six requests in all: message box, open file, folder, list, input and Exec.
    EXPECT_EQ(dialogs.Unanswered(), 6);
}

TEST(KXDialogService, CancelledFileDialogGivesNoNameEvenWithAText)
{
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    TKXDialogAnswer cancelled = TKXDialogAnswer::FileName("/tmp/a.txt");
    // The answer's result is set to cancel, so its file name must be ignored.
    cancelled.Result = KXMsg::mrCancel;
    dialogs.Queue(cancelled);
    EXPECT_EQ(DialogService().OpenFileName(nullptr, "Open", "/", "*"), QString());
}

TEST(KXDialogService, ScopesNestAndRestoreTheRealDialogs)
{
    // Outside any scope the service in use is the real one.
    TKXDialogService *real = &DialogService();
    EXPECT_EQ(real, &RealDialogService());
    TKXQueuedDialogService outer;
    {
        TKXDialogServiceScope outerScope(outer);
        TKXQueuedDialogService inner;
        {
            TKXDialogServiceScope innerScope(inner);
            EXPECT_EQ(&DialogService(), &inner);
        }
        EXPECT_EQ(&DialogService(), &outer);
    }
    EXPECT_EQ(&DialogService(), real);
}

TEST(KXDialogService, ExecActsOnTheDialogAndClosesItWithTheResult)
{
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    QDialog dialog;
    dialog.setObjectName("SettingsDlg");
    dialog.setWindowTitle("Settings");
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName("EditName");
    bool acceptedSignal = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { acceptedSignal = true; });
    // The action edits the dialog and returns Accepted; the service then closes the dialog with
    // that result, so the accepted signal fires.
    dialogs.Queue(TKXDialogAnswer::Acting([](QDialog &d) {
        d.findChild<QLineEdit *>("EditName")->setText("Station 7");
        return int(QDialog::Accepted);
    }));
    dialogs.Queue(TKXDialogAnswer::Cancel());

    EXPECT_EQ(DialogService().Exec(dialog), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "Station 7");
    EXPECT_TRUE(acceptedSignal);
    EXPECT_EQ(DialogService().Exec(dialog), QDialog::Rejected);
    EXPECT_EQ(dialogs.Requests()[0].ObjectName, "SettingsDlg");
    EXPECT_EQ(dialogs.Requests()[0].Caption, "Settings");
}

TEST(KXDialogService, CoreMessageBoxesReachTheService)
{
    // Routes the core's message calls to the dialog service while this scope lives.
    KXMsg::TKXMsgSinkScope sinkScope(KXMsgDlgSink());
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    dialogs.Queue(TKXDialogAnswer::Button(KXMsg::mrNo));
    // MsgDlg takes the queued mrNo; ShowMsg with no answer queued is still recorded as a message.
    EXPECT_EQ(KXMsg::MsgDlg("Delete the page?", {KXMsg::mbYes, KXMsg::mbNo}), KXMsg::mrNo);
    KXMsg::ShowMsg("Done");
    EXPECT_EQ(dialogs.Messages(), (QStringList{"Delete the page?", "Done"}));
}

TEST(KXDialogService, ListChoiceOutsideTheItemsAnswersNone)
{
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    dialogs.Queue(TKXDialogAnswer::ListIndex(1));
    dialogs.Queue(TKXDialogAnswer::ListIndex(-1));
    // An index outside the two items, like -1, answers none, and the call still returns true.
    dialogs.Queue(TKXDialogAnswer::ListIndex(7));
    int index = 0;
    EXPECT_TRUE(ShowListDialog("Select Profile", {"Line 1", "Line 2"}, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(ShowListDialog("Select Profile", {"Line 1", "Line 2"}, index));
    EXPECT_EQ(index, -1);
    index = 0;
    EXPECT_TRUE(ShowListDialog("Select Profile", {"Line 1", "Line 2"}, index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(dialogs.Requests()[0].Items, (QStringList{"Line 1", "Line 2"}));
    // The first request records the items and the index the list opened with.
    EXPECT_EQ(dialogs.Requests()[0].Index, 0);
}

TEST(KXDialogService, AnInputBoxSaysWhyItRefusesATextAndStaysOpenForTheNext)
{
    // An empty string accepts the text; any other string is the reason it is refused.
    const TKXInputCheck wholeNumber = [](const QString &text) {
        bool ok = false;
        text.toInt(&ok);
        return ok ? QString() : QStringLiteral("A whole number, please.");
    };
    // The queued stand-in: the refusal is a message, the box asks again.
    {
        TKXQueuedDialogService dialogs;
        TKXDialogServiceScope scope(dialogs);
        // The first answer is refused, its reason is recorded as a message, and the box asks
        // again; the second answer is accepted.
        dialogs.Queue(TKXDialogAnswer::Input("abc"));
        dialogs.Queue(TKXDialogAnswer::Input("12"));
        QString value = "25";
        EXPECT_TRUE(DialogService().InputText(nullptr, "Files", "Number of Files:", value, wholeNumber));
        EXPECT_EQ(value, "12");
        EXPECT_EQ(dialogs.Messages(), QStringList{"A whole number, please."});
        // No request went unanswered, so the refusal used up exactly the first queued answer.
        EXPECT_EQ(dialogs.Unanswered(), 0);
    }
    // The real box: OK on a refused text tells why and leaves it open.
    TKXQueuedDialogService messages;
    // The real box shows its refusal through the service, so the queued service collects the
    // reason here.
    TKXDialogServiceScope scope(messages);
    QTimer watchdog;
    QStringList afterRefusal;
    kxtest::WhenModalShown<QInputDialog>(
        [&afterRefusal](QInputDialog &box) {
            EXPECT_EQ(box.windowTitle(), "Files");
            EXPECT_EQ(box.labelText(), "Number of Files:");
            EXPECT_EQ(box.textValue(), "25");
            box.setTextValue("abc");
            box.accept();
            // Right after the refused accept the box is still open and still holds the refused
            // text.
            afterRefusal << (box.isVisible() ? "open" : "closed") << box.textValue();
            box.setTextValue("12");
            box.accept();
        },
        watchdog);
    QString value = "25";
    EXPECT_TRUE(RealDialogService().InputText(nullptr, "Files", "Number of Files:", value, wholeNumber));
    EXPECT_EQ(value, "12");
    EXPECT_EQ(afterRefusal, (QStringList{"open", "abc"}));
    EXPECT_EQ(messages.Messages(), QStringList{"A whole number, please."});
}

TEST(KXDialogService, TheFolderChoiceShowsTheFilesInTheFoldersWhenAsked)
{
    kxtest::TempDir dir;
    dir.write("Line1/Door.seq", "x");
    dir.write("Door.kxm", "x");
    // The names the dialog lists in the folder it shows, once the folder is read.
    const auto listed = [&dir](bool showFiles) {
        QStringList names;
        QTimer watchdog;
        kxtest::WhenModalShown<QFileDialog>(
            [&names](QFileDialog &dialog) {
                // The file dialog's own list view, found by its name inside the dialog.
                auto *list = dialog.findChild<QListView *>("listView");
                ASSERT_NE(list, nullptr);
                const auto rows = [list] {
                    QStringList shown;
                    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                        shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
                    return shown;
                };
                // The folder is read after the dialog appears, so the test waits up to 5000 ms
                // until the subfolder is listed.
                EXPECT_TRUE(QTest::qWaitFor([&rows] { return rows().contains("Line1"); }, 5000));
                names = rows();
                dialog.reject();
            },
            watchdog);
        // The dialog is rejected, so the folder choice returns an empty string.
        EXPECT_EQ(RealDialogService().FolderName(nullptr, "Save: *.seq *.kxm", dir.path(), showFiles), QString());
        names.sort();
        return names;
    };
    // With files shown, Door.kxm appears next to the subfolder; Door.seq lies inside Line1 and is
    // not listed.
    EXPECT_EQ(listed(true), (QStringList{"Door.kxm", "Line1"}));
    EXPECT_EQ(listed(false), QStringList{"Line1"});
}

TEST(KXQtTexts, QtsOwnButtonsFollowTheProgramsLanguage)
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without Qt's German translation file, the German texts cannot be checked.
    if (!QFile::exists(translations + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's translations are not installed in " << translations.toStdString();
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    EXPECT_TRUE(KXQtTexts::Follow(ZelLang::LangGerman));
    EXPECT_EQ(cancel(), "Abbrechen");
    // Following the language already in effect still reports success.
    EXPECT_TRUE(KXQtTexts::Follow(ZelLang::LangGerman)) << "again: nothing to do";
    // Switching back to English must restore Qt's English texts.
    EXPECT_TRUE(KXQtTexts::Follow(ZelLang::LangEnglish));
    EXPECT_EQ(cancel(), "Cancel");
}
