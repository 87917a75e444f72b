/*
 * Runs one shared, frameless progress window that stacks a caption and a bar for each nested
 * operation, with the newest at the bottom. The window appears only once the show delay has passed
 * and a bar exists. Until then, an application-wide filter holds a person's clicks and keys aimed
 * at other windows and posts them back when the window is destroyed; once the window is shown, the
 * filter swallows them. The first ShowProgress creates the instance, and EndProgress removes the
 * newest bar and destroys the window when no bar is left. Every update runs processEvents, and
 * after Cancel every update returns false.
 */
#include "app/dialogs/ZelProgress.h"

#include "app/dialogs/KXDialogParts.h"
#include "core/common/ZelLang.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {

// Milliseconds between creating the window and letting it appear, so an operation that ends sooner
// never flashes a window.
constexpr int DefaultShowDelay = 500;
int g_showDelay = DefaultShowDelay;
// A QPointer, so the routines see null once the window is deleted, whether by FreeProgressDlg or
// together with its owner.
QPointer<TZelProgressDlg> g_instance;

constexpr int Margin = 10;
constexpr int LabelTop = 15;
constexpr int BarTop = 40;
constexpr int CancelWidth = 80;
constexpr int CancelHeight = 35;
// Dynamic properties on each bar: whether it is a busy indicator, and how far StepIt moves it.
constexpr char MarqueeProperty[] = "Marquee";
constexpr char StepProperty[] = "Step";

// Input a person makes; the loop must not see it while it runs.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    // Close counts as input, so no other window can be closed from its frame while the loop runs.
    case QEvent::Close: return true;
    default: return false;
    }
}

bool IsMarquee(const QProgressBar *bar) { return bar->property(MarqueeProperty).toBool(); }

} // namespace

int TZelProgressDlg::ShowDelay() { return g_showDelay; }
// A negative delay becomes 0. A new value applies only to windows created afterwards, because the
// constructor starts its timer with the delay in force.
void TZelProgressDlg::SetShowDelay(int milliseconds) { g_showDelay = std::max(0, milliseconds); }

TZelProgressDlg::TZelProgressDlg(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_marqueeTimer(new QTimer(this)), m_showTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("ZelProgressDlg"));
    // Appearing must not take the keyboard from the window the user works in; the
    // Cancel keys reach it through the application-wide filter instead.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    setFixedWidth(ClientWidth);

    m_pnlBottom = KXDialogParts::CreateButtonPanel(this);
    m_pnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    m_pnlBottom->hide();
    m_cancelBtn = new QPushButton(ZelLang::LangText(ZelLang::txtCancel), m_pnlBottom);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    m_cancelBtn->setFocusPolicy(Qt::NoFocus);
    connect(m_cancelBtn, &QPushButton::clicked, this, &TZelProgressDlg::CancelProgress);

    m_marqueeTimer->setObjectName(QStringLiteral("MarqueeTimer"));
    m_marqueeTimer->setInterval(MarqueeInterval);
    connect(m_marqueeTimer, &QTimer::timeout, this, &TZelProgressDlg::MarqueeTimerTimer);

    m_showTimer->setObjectName(QStringLiteral("ShowTimer"));
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &TZelProgressDlg::ShowWhenDue);
    // While this single-shot timer runs, ShowWhenDue returns without showing the window. Its
    // timeout calls ShowWhenDue again.
    m_showTimer->start(g_showDelay);

    m_sinceRepaint.start();
    UpdateLayout();
    // From here until the destructor, every object's events pass through eventFilter.
    qApp->installEventFilter(this);
}

TZelProgressDlg::~TZelProgressDlg()
{
    qApp->removeEventFilter(this);
    // Input held before the window appeared goes back to its windows here.
    DeliverHeldInput();
}

void TZelProgressDlg::HoldInput(QObject *target, const QEvent *event)
{
    // Enough for a few clicks and a typed word; a burst beyond it is dropped.
    constexpr size_t MaxHeld = 64;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The event is cloned because the filter does not own the original.
        if (m_held.size() < MaxHeld)
            m_held.push_back({target, std::unique_ptr<QEvent>(event->clone())});
        break;
    default: break;
    }
}

void TZelProgressDlg::DeliverHeldInput()
{
    // Posted, not sent: they reach their windows after the loop has returned.
    for (THeldInput &held : m_held)
        if (held.Target)
            QCoreApplication::postEvent(held.Target, held.Event.release());
    m_held.clear();
}

int TZelProgressDlg::AddBar(bool marquee)
{
    // The new bar's index is the current count, so bars are numbered from the top and each sits
    // BarPitch lower than the one before.
    const int i = BarCount();
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("Label%1").arg(i));
    // Captions may hold file names: never read as markup.
    label->setTextFormat(Qt::PlainText);
    // The label spans LabelTop to BarTop minus Margin, so it is 40 - 15 - 10 = 15 pixels high. In
    // the row of bar i, the label starts at i*BarPitch+15 and the bar at i*BarPitch+40.
    label->setGeometry(Margin, i * BarPitch + LabelTop, ClientWidth - 2 * Margin, BarTop - LabelTop - Margin);
    label->show();
    auto *bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("ProgressBar%1").arg(i));
    bar->setGeometry(Margin, i * BarPitch + BarTop, ClientWidth - 2 * Margin, BarHeight);
    bar->setTextVisible(false);
    bar->setProperty(MarqueeProperty, marquee);
    bar->setProperty(StepProperty, 1);
    // A range of 0 to 0 makes Qt draw an indeterminate bar. The marquee timer keeps repainting it.
    if (marquee)
        bar->setRange(0, 0); // the busy look
    bar->show();
    m_bars.append(bar);
    UpdateLayout();
    return i;
}

int TZelProgressDlg::Init(int Min, int Max, const QString &Caption, int Step)
{
    const int i = AddBar(false);
    Labels(i)->setText(Caption);
    QProgressBar *bar = m_bars.at(i);
    // A Max below Min is raised to Min; for example, Init(5, 2, ...) gives the range 5..5.
    bar->setRange(Min, std::max(Min, Max));
    bar->setValue(Min);
    bar->setProperty(StepProperty, Step);
    // Shows the window now if the delay has already passed; otherwise the show timer does it
    // later.
    ShowWhenDue();
    Refresh();
    return i;
}

int TZelProgressDlg::InitMarquee(const QString &Caption)
{
    const int i = AddBar(true);
    Labels(i)->setText(Caption);
    ShowWhenDue();
    Refresh();
    return i;
}

int TZelProgressDlg::BarIndexOf(int Index) const
{
    // -1 names the newest bar. For example, with three bars, Bars(-1) looks up "ProgressBar2".
    if (Index == -1)
        return BarCount() - 1;
    // Any other negative index, or one past the bars, names no bar.
    return Index >= 0 && Index < BarCount() ? Index : -1;
}

QProgressBar *TZelProgressDlg::Bars(int Index) const
{
    const int i = BarIndexOf(Index);
    return i < 0 ? nullptr : findChild<QProgressBar *>(QStringLiteral("ProgressBar%1").arg(i));
}

QLabel *TZelProgressDlg::Labels(int Index) const
{
    const int i = BarIndexOf(Index);
    return i < 0 ? nullptr : findChild<QLabel *>(QStringLiteral("Label%1").arg(i));
}

bool TZelProgressDlg::SetPosition(int Pos, const QString &Caption, int Index)
{
    const int i = BarIndexOf(Index);
    // After a cancel nothing on the window changes, but events still run, and the false result
    // tells the caller to stop.
    const bool go = i >= 0 && !m_cancelled;
    if (go) {
        Labels(i)->setText(Caption);
        m_bars.at(i)->setValue(Pos);
        ShowWhenDue();
    }
    Refresh();
    return go;
}

bool TZelProgressDlg::StepIt(const QString &Caption, int Index)
{
    const int i = BarIndexOf(Index);
    const bool go = i >= 0 && !m_cancelled;
    if (go) {
        QProgressBar *bar = m_bars.at(i);
        if (!Caption.isNull())
            Labels(i)->setText(Caption);
        // A bar that reached its end starts over, as a stepping bar does.
        int next = bar->value() + bar->property(StepProperty).toInt();
        // The bar wraps round. With range 0..10, value 9 and step 3, next is 12, which is past 10,
        // so the value becomes 0 + 2 = 2.
        if (next > bar->maximum())
            next = bar->minimum() + (next - bar->maximum());
        bar->setValue(next);
        ShowWhenDue();
    }
    Refresh();
    return go;
}

bool TZelProgressDlg::StepIt(int BarIndex) { return StepIt(QString(), BarIndex); }
bool TZelProgressDlg::StepIt() { return StepIt(QString(), -1); }
bool TZelProgressDlg::StepIt(const QString &Caption) { return StepIt(Caption, -1); }

void TZelProgressDlg::FinishProgress(int BarIndex)
{
    // Only the newest bar can finish. Naming an older bar does nothing, so bars end in the reverse
    // order of their creation.
    if (BarCount() > 0 && BarIndexOf(BarIndex) == BarCount() - 1)
        FinishRecentProgress();
}

void TZelProgressDlg::FinishRecentProgress()
{
    if (m_bars.isEmpty())
        return;
    const int i = BarCount() - 1;
    // The label goes first, while its bar is still counted, because Labels finds it through the
    // newest index.
    delete Labels(i);
    delete m_bars.takeLast();
    UpdateLayout();
}

void TZelProgressDlg::CancelProgress()
{
    m_cancelled = true;
    m_showTimer->stop();
    // Once the user cancels, held input is dropped rather than posted back.
    m_held.clear();
    hide();
}

void TZelProgressDlg::UpdateLayout()
{
    // The Cancel panel shows only when the newest bar has a known range. A marquee on top hides
    // the panel and starts the animation timer.
    const bool newestIsMarquee = !m_bars.isEmpty() && IsMarquee(m_bars.last());
    const bool panel = !m_bars.isEmpty() && !newestIsMarquee;
    int bottom = 0;
    for (const QProgressBar *bar : std::as_const(m_bars))
        bottom = std::max(bottom, bar->geometry().y() + bar->height());
    // The height follows the lowest bar, so with no bars left it is just BottomSpace.
    const int height = bottom + (panel ? PanelHeight : 0) + BottomSpace;
    setFixedHeight(height);
    m_pnlBottom->setGeometry(0, height - PanelHeight, ClientWidth, PanelHeight);
    m_cancelBtn->setGeometry(ClientWidth - Margin - CancelWidth, (PanelHeight - CancelHeight) / 2, CancelWidth,
                             CancelHeight);
    m_pnlBottom->setVisible(panel);
    if (newestIsMarquee)
        m_marqueeTimer->start();
    else
        m_marqueeTimer->stop();
}

void TZelProgressDlg::ShowWhenDue()
{
    if (m_cancelled || m_bars.isEmpty())
        return;
    if (isVisible()) {
        raise();
        return;
    }
    // Nothing appears before the delay has passed.
    if (m_showTimer->isActive())
        return;
    show();
    raise();
    // The window is painted at once, because the caller may not return to the event loop for some
    // time.
    repaint();
    m_sinceRepaint.restart();
    // From now on the dialog says the program is busy: what was held before goes.
    m_shown = true;
    m_held.clear();
}

void TZelProgressDlg::showEvent(QShowEvent *event)
{
    // Centred on its owner, else on the screen.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Uses the frame of the owner's top-level window, so an owner that is a child widget still
    // centres the window on its main window.
    const QRect area = owner ? owner->frameGeometry() : screen()->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

void TZelProgressDlg::Refresh()
{
    // Forced repaints happen at most once per RepaintInterval. processEvents runs on every call,
    // which lets timers, paints and the filter work during the loop.
    if (isVisible() && m_sinceRepaint.elapsed() >= RepaintInterval) {
        repaint();
        m_sinceRepaint.restart();
    }
    QCoreApplication::processEvents();
}

void TZelProgressDlg::MarqueeTimerTimer()
{
    for (QProgressBar *bar : std::as_const(m_bars))
        if (IsMarquee(bar))
            bar->update();
}

void TZelProgressDlg::keyPressEvent(QKeyEvent *event)
{
    // The cancel key here and the one caught in eventFilter both end in CancelProgress.
    if (KXDialogParts::DialogKeyOf(event) == KXDialogParts::TDialogKey::Cancel) {
        CancelProgress();
        event->accept();
        return;
    }
    // Enter must not close it: only the loop ends the dialog.
    event->accept();
}

bool TZelProgressDlg::IsOwnTarget(const QObject *target) const
{
    if (const auto *widget = qobject_cast<const QWidget *>(target))
        return widget->window() == this;
    if (const auto *window = qobject_cast<const QWindow *>(target))
        return window == windowHandle();
    // A target that is neither a widget nor a window counts as the window's own, so its events
    // pass unheld.
    return true;
}

bool TZelProgressDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Only what a person does is held back: the program's own events pass.
    if (!event->spontaneous() || !IsUserInput(event->type()) || IsOwnTarget(watched))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress
        && KXDialogParts::DialogKeyOf(static_cast<QKeyEvent *>(event)) == KXDialogParts::TDialogKey::Cancel)
        CancelProgress();
    else if (!m_shown && !m_cancelled)
        HoldInput(watched, event);
    // Ignoring and filtering the event means the target never sees it now. Held copies arrive only
    // after the destructor runs.
    event->ignore();
    return true;
}

// --- the routines ----------------------------------------------------------------------------

TZelProgressDlg *ProgressDlg() { return g_instance.data(); }

int ShowProgress(int Min, int Max, int Step, const QString &Caption)
{
    // The owner is whichever window is active at the first call. Later calls add bars to this same
    // window.
    if (!g_instance)
        g_instance = new TZelProgressDlg(QApplication::activeWindow());
    return g_instance->Init(Min, Max, Caption, Step);
}

bool UpdateProgress(int Pos, const QString &Caption, int BarIndex)
{
    // With no window, the result is false, the same as after a cancel.
    return g_instance && g_instance->SetPosition(Pos, Caption, BarIndex);
}

void EndProgress()
{
    if (!g_instance)
        return;
    g_instance->FinishRecentProgress();
    // Destroying the window with its last bar also posts back any held input.
    if (g_instance && g_instance->BarCount() == 0)
        FreeProgressDlg();
}

void FreeProgressDlg()
{
    delete g_instance.data();
    g_instance = nullptr;
}

TKXProgressEvent ProgressDialogEvent(const QString &Caption)
{
    // The index is shared, so every copy of the returned callback uses the same bar. -1 means the
    // callback has no bar of its own.
    auto bar = std::make_shared<int>(-1);
    return [bar, Caption](TKXData *, TKXProgressState State, int Current, int Total, bool &Cancel) {
        switch (State) {
        case lpsStart:
            *bar = ShowProgress(0, Total, 1, Caption);
            Cancel = !UpdateProgress(0, Caption, *bar);
            // Cancelled before it began (an outer operation was): the reading
            // reports no end, so the bar goes now.
            if (Cancel) {
                EndProgress();
                *bar = -1;
            }
            break;
        case lpsChange: Cancel = !UpdateProgress(Current, Caption, *bar); break;
        case lpsEnd:
            // EndProgress runs only when this callback still has a bar. After a cancel at start,
            // it does nothing.
            if (*bar >= 0)
                EndProgress();
            *bar = -1;
            break;
        }
    };
}

namespace {

class TProgressSendWatch : public kx::TzelEMail::TSendWatch
{
public:
    TProgressSendWatch(const QString &caption, int maxSeconds)
        : m_caption(caption), m_bar(ShowProgress(0, std::max(1, maxSeconds), 1, caption))
    {}
    // EndProgress removes the newest bar, which is this watcher's own only when watches end in the
    // reverse order of their creation.
    ~TProgressSendWatch() override { EndProgress(); }
    TProgressSendWatch(const TProgressSendWatch &) = delete;
    TProgressSendWatch &operator=(const TProgressSendWatch &) = delete;

    // The seconds waited become the bar's position. The result is false once the user has
    // cancelled.
    bool Waiting(int secondsWaited) override { return UpdateProgress(secondsWaited, m_caption, m_bar); }

private:
    QString m_caption;
    int m_bar;
};

} // namespace

std::unique_ptr<kx::TzelEMail::TSendWatch> MailSendWatch(const QString &Caption, int MaxSeconds)
{
    return std::make_unique<TProgressSendWatch>(Caption, MaxSeconds);
}
