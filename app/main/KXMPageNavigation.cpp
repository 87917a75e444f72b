/*
 * Turns the tool row's page steps and typed page numbers, the page view's keys, and swipes and
 * pans over the page and its panels into page changes on the host. It also moves the page view
 * between the window and a borderless host for the full-window and full-screen modes. Every page
 * change goes through the host's GoToPage, with the project's group count as the last page. The
 * mode lives in m_screenMode. The borderless host is made at the first switch to a full mode and
 * kept, and its keys and clicks come back through FullScreenKeyDown and SetScreenMode.
 */
#include "app/main/KXMPageNavigation.h"

#include "app/main/KXMActions.h"
#include "app/main/KXMFullScreenHost.h"
#include "app/main/KXMHost.h"
#include "app/main/KXMMonitorTools.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMTopBand.h"
#include "app/settings/KXMApp.h"
#include "core/project/KXProject.h"
#include "layout/render/KXReport.h"

#include <QAction>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPanGesture>
#include <QSwipeGesture>
#include <QToolButton>

TKXMPageNavigation::TKXMPageNavigation(const TParts &parts)
    : m_window(parts.Window), m_host(parts.Host), m_area(parts.PageArea)
{
    TKXMMonitorTools &tools = *m_area.Tools();
    // The group count is read at each step, so Last goes to the page count of the moment. With no
    // groups it asks the host for page 0.
    connect(&tools, &TKXMMonitorTools::PageStep, this, [this](TKXMPageStep step) {
        const int count = m_host.App().Project().GroupCount();
        if (step == TKXMPageStep::First)
            m_host.GoToPage(1);
        else if (step == TKXMPageStep::Prior)
            StepPage(-1);
        else if (step == TKXMPageStep::Next)
            StepPage(1);
        else if (step == TKXMPageStep::Last)
            m_host.GoToPage(count);
    });
    // An empty entry, or the page already shown, changes no page. UpdatePageNavigation still runs
    // in every case.
    connect(&tools, &TKXMMonitorTools::PageEntered, this, [this](std::optional<int> page) {
        if (page && *page != m_host.CurrentPage())
            m_host.GoToPage(*page);
        m_host.UpdatePageNavigation();
    });
    connect(parts.Actions.FullScreen(), &QAction::triggered, this, [this] { SetScreenMode(smFullScreen); });
    connect(parts.Actions.FullWindow(), &QAction::triggered, this, [this] { SetScreenMode(smFullWindow); });
    connect(parts.TopBand.FullScreenButton(), &QToolButton::clicked, this, [this] { SetScreenMode(smFullScreen); });

    TKXMPageView *view = m_area.PageView();
    connect(view, &TzelPaintBox::KeyDown, this, [this](QKeyEvent *event) { PageViewKeyDown(event); });
    view->installEventFilter(this);
    // These three widgets take pan and swipe gestures, and eventFilter hands gesture events on to
    // GestureEvent only for these three.
    for (QWidget *swiped : {static_cast<QWidget *>(view), m_area.PagePanel(), m_area.MonitorPanel()}) {
        swiped->grabGesture(Qt::PanGesture);
        swiped->grabGesture(Qt::SwipeGesture);
        swiped->installEventFilter(this);
    }
}

TKXMPageNavigation::~TKXMPageNavigation() = default;

void TKXMPageNavigation::StepPage(int delta)
{
    // The first page has no prior page, the last no next.
    const int page = m_host.CurrentPage();
    // The bounds check looks only at the direction of delta. With 5 pages, page 1 and -1 does
    // nothing, and so does page 5 and +1.
    if (delta < 0 ? page > 1 : page < m_host.App().Project().GroupCount())
        m_host.GoToPage(page + delta);
}

void TKXMPageNavigation::PageViewKeyDown(QKeyEvent *event)
{
    // In a full mode the normal page keys below never run. The event is accepted only when
    // FullScreenKeyDown handles the key.
    if (m_screenMode != smNormal) {
        if (FullScreenKeyDown(event->key()))
            event->accept();
        return;
    }
    TKXMApp &app = m_host.App();
    // With Ctrl held or objects selected in the report, no key is taken here, and the event stays
    // unaccepted.
    if (event->modifiers().testFlag(Qt::ControlModifier) || app.Report().Objects().SelectedCount() > 0)
        return;
    switch (event->key()) {
    case Qt::Key_End: m_host.GoToPage(app.Project().GroupCount()); break;
    case Qt::Key_Home: m_host.GoToPage(1); break;
    case Qt::Key_Left:
    case Qt::Key_PageUp: StepPage(-1); break;
    case Qt::Key_Right:
    case Qt::Key_PageDown: StepPage(1); break;
    // Any other key returns before accept, so the event goes on unhandled.
    default: return;
    }
    event->accept();
}

bool TKXMPageNavigation::FullScreenKeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        SetScreenMode(smNormal);
        return true;
    }
    // FullScreenKeyPage gives the target page for the key, the current page and the page count. A
    // result of 0 or less means no page key, and false tells the host window that the key was not
    // handled.
    const int page = KXMViewRules::FullScreenKeyPage(key, m_host.CurrentPage(), m_host.App().Project().GroupCount());
    if (page <= 0)
        return false;
    m_host.GoToPage(page);
    return true;
}

void TKXMPageNavigation::SetScreenMode(int mode)
{
    // An out-of-range mode, such as 7 or -1, becomes smNormal.
    if (mode < smNormal || mode > smFullScreen)
        mode = smNormal;
    // Asking for the mode already set does nothing. The exception is a full mode whose host is
    // missing or hidden: that host is shown again.
    if (mode == m_screenMode && (mode == smNormal || (m_fullScreen && m_fullScreen->isVisible())))
        return;
    m_screenMode = TScreenMode(mode);
    if (m_screenMode == smNormal) {
        if (m_fullScreen) {
            // The view returns to the page area before the host hides, so it is never left inside
            // a hidden window.
            m_area.TakeBackPageView();
            m_fullScreen->hide();
        }
        // Focus goes back to the view so that its KeyDown again reaches PageViewKeyDown.
        m_area.PageView()->setFocus();
        m_host.RepaintMonitor();
        return;
    }
    // Sent before the host is made and before the view moves into it.
    emit FullModeStarting();
    // One host window, made at the first switch and kept for the next.
    if (!m_fullScreen) {
        m_fullScreen = std::make_unique<TKXMFullScreenHost>(&m_window);
        // Keys in the host go through the same full-mode key handling, and a click ends the full
        // mode.
        m_fullScreen->OnKey = [this](int key) { return FullScreenKeyDown(key); };
        m_fullScreen->OnClick = [this] { SetScreenMode(smNormal); };
    }
    // One call serves both full modes. The flag picks full screen over full window, and the main
    // window's geometry is passed along.
    m_fullScreen->ShowView(m_area.PageView(), m_screenMode == smFullScreen, m_window.geometry());
}

QWidget *TKXMPageNavigation::FullScreenHost() const { return m_fullScreen.get(); }

bool TKXMPageNavigation::GestureEvent(QGestureEvent *event)
{
    // A swipe is taken in every state but turns the page only when it finishes. A swipe to the
    // left goes to the next page, one to the right to the prior page.
    if (auto *swipe = static_cast<QSwipeGesture *>(event->gesture(Qt::SwipeGesture))) {
        if (swipe->state() == Qt::GestureFinished) {
            if (swipe->horizontalDirection() == QSwipeGesture::Left)
                StepPage(1);
            else if (swipe->horizontalDirection() == QSwipeGesture::Right)
                StepPage(-1);
        }
        event->accept(swipe);
        return true;
    }
    if (auto *pan = static_cast<QPanGesture *>(event->gesture(Qt::PanGesture))) {
        QWidget *page = m_area.PagePanel();
        // x is the pan's position in the page panel's coordinates: the hot spot mapped into the
        // panel plus the offset so far.
        const int x = int(page->mapFromGlobal(pan->hotSpot()).x() + pan->offset().x());
        if (pan->state() == Qt::GestureStarted)
            m_swipe.Start = x;
        if (pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled) {
            // A finished or cancelled pan puts the panel back at left 0, lays out the monitor
            // panel again and repaints it.
            page->move(0, page->y());
            m_area.MonitorPanel()->layout()->invalidate();
            m_host.RepaintMonitor();
        } else {
            // While the pan moves, PageSwipe gives a page delta (nonzero once the drag has crossed
            // into another page) and the left position the panel is moved to.
            const KXMViewRules::TKXMSwipeStep step = KXMViewRules::PageSwipe(
                m_swipe, x, page->width(), m_host.CurrentPage(), m_host.App().Project().GroupCount());
            if (step.PageDelta != 0)
                m_host.GoToPage(m_host.CurrentPage() + step.PageDelta);
            page->move(step.PageLeft, page->y());
        }
        event->accept(pan);
        return true;
    }
    return false;
}

bool TKXMPageNavigation::eventFilter(QObject *watched, QEvent *event)
{
    // Only gestures over the three grabbed widgets are handled. Everything else goes to
    // QObject::eventFilter, which returns false.
    if (event->type() == QEvent::Gesture
        && (watched == m_area.PageView() || watched == m_area.PagePanel() || watched == m_area.MonitorPanel()))
        return GestureEvent(static_cast<QGestureEvent *>(event));
    return QObject::eventFilter(watched, event);
}
