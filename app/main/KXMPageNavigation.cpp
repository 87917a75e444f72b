#include "app/main/KXMPageNavigation.h"

#include "app/main/KXMActions.h"
#include "app/main/KXMFullScreenHost.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMMonitorTools.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMTopBand.h"
#include "app/settings/KXMApp.h"
#include "core/KXProject.h"
#include "layout/KXReport.h"

#include <QAction>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPanGesture>
#include <QSwipeGesture>
#include <QToolButton>

TKXMPageNavigation::TKXMPageNavigation(TMainForm &form, TKXMActions &actions, TKXMTopBand &topBand) : m_form(form)
{
    TKXMPageArea &area = form.PageArea();
    TKXMMonitorTools &tools = *area.Tools();
    tools.OnPageStep = [this](TKXMPageStep step) {
        const int count = m_form.App().Project().GroupCount();
        if (step == TKXMPageStep::First)
            m_form.GoToPage(1);
        else if (step == TKXMPageStep::Prior)
            StepPage(-1);
        else if (step == TKXMPageStep::Next)
            StepPage(1);
        else if (step == TKXMPageStep::Last)
            m_form.GoToPage(count);
    };
    tools.OnPageEntered = [this](std::optional<int> page) {
        if (page && *page != m_form.CurrentPage())
            m_form.GoToPage(*page);
        m_form.UpdatePageNavigation();
    };
    connect(actions.FullScreen(), &QAction::triggered, this, [this] { SetScreenMode(smFullScreen); });
    connect(actions.FullWindow(), &QAction::triggered, this, [this] { SetScreenMode(smFullWindow); });
    connect(topBand.FullScreenButton(), &QToolButton::clicked, this, [this] { SetScreenMode(smFullScreen); });

    TKXMPageView *view = area.PageView();
    connect(view, &TzelPaintBox::KeyDown, this, [this](QKeyEvent *event) { PageViewKeyDown(event); });
    view->installEventFilter(this);
    for (QWidget *swiped : {static_cast<QWidget *>(view), area.PagePanel(), area.MonitorPanel()}) {
        swiped->grabGesture(Qt::PanGesture);
        swiped->grabGesture(Qt::SwipeGesture);
        swiped->installEventFilter(this);
    }
}

TKXMPageNavigation::~TKXMPageNavigation() = default;

void TKXMPageNavigation::StepPage(int delta)
{
    // The first page has no prior page, the last no next.
    const int page = m_form.CurrentPage();
    if (delta < 0 ? page > 1 : page < m_form.App().Project().GroupCount())
        m_form.GoToPage(page + delta);
}

void TKXMPageNavigation::PageViewKeyDown(QKeyEvent *event)
{
    if (m_screenMode != smNormal) {
        if (FullScreenKeyDown(event->key()))
            event->accept();
        return;
    }
    TKXMApp &app = m_form.App();
    if (event->modifiers().testFlag(Qt::ControlModifier) || app.Report().Objects().SelectedCount() > 0)
        return;
    switch (event->key()) {
    case Qt::Key_End: m_form.GoToPage(app.Project().GroupCount()); break;
    case Qt::Key_Home: m_form.GoToPage(1); break;
    case Qt::Key_Left:
    case Qt::Key_PageUp: StepPage(-1); break;
    case Qt::Key_Right:
    case Qt::Key_PageDown: StepPage(1); break;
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
    const int page = KXMViewRules::FullScreenKeyPage(key, m_form.CurrentPage(), m_form.App().Project().GroupCount());
    if (page <= 0)
        return false;
    m_form.GoToPage(page);
    return true;
}

void TKXMPageNavigation::SetScreenMode(int mode)
{
    if (mode < smNormal || mode > smFullScreen)
        mode = smNormal;
    if (mode == m_screenMode && (mode == smNormal || (m_host && m_host->isVisible())))
        return;
    m_screenMode = TScreenMode(mode);
    TKXMPageArea &area = m_form.PageArea();
    if (m_screenMode == smNormal) {
        if (m_host) {
            area.TakeBackPageView();
            m_host->hide();
        }
        area.PageView()->setFocus();
        m_form.RepaintMonitor();
        return;
    }
    if (m_form.Editing())
        m_form.SetEditing(false);
    // One host window, made at the first switch and kept for the next.
    if (!m_host) {
        m_host = std::make_unique<TKXMFullScreenHost>(&m_form);
        m_host->OnKey = [this](int key) { return FullScreenKeyDown(key); };
        m_host->OnClick = [this] { SetScreenMode(smNormal); };
    }
    m_host->ShowView(area.PageView(), m_screenMode == smFullScreen, m_form.geometry());
}

QWidget *TKXMPageNavigation::FullScreenHost() const { return m_host.get(); }

bool TKXMPageNavigation::GestureEvent(QGestureEvent *event)
{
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
        TKXMPageArea &area = m_form.PageArea();
        QWidget *page = area.PagePanel();
        const int x = int(page->mapFromGlobal(pan->hotSpot()).x() + pan->offset().x());
        if (pan->state() == Qt::GestureStarted)
            m_swipe.Start = x;
        if (pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled) {
            page->move(0, page->y());
            area.MonitorPanel()->layout()->invalidate();
            m_form.RepaintMonitor();
        } else {
            const KXMViewRules::TKXMSwipeStep step = KXMViewRules::PageSwipe(
                m_swipe, x, page->width(), m_form.CurrentPage(), m_form.App().Project().GroupCount());
            if (step.PageDelta != 0)
                m_form.GoToPage(m_form.CurrentPage() + step.PageDelta);
            page->move(step.PageLeft, page->y());
        }
        event->accept(pan);
        return true;
    }
    return false;
}

bool TKXMPageNavigation::eventFilter(QObject *watched, QEvent *event)
{
    const TKXMPageArea &area = m_form.PageArea();
    if (event->type() == QEvent::Gesture
        && (watched == area.PageView() || watched == area.PagePanel() || watched == area.MonitorPanel()))
        return GestureEvent(static_cast<QGestureEvent *>(event));
    return QObject::eventFilter(watched, event);
}
