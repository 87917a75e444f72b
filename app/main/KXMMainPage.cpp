// Where the page area meets the renderer: which page and layout the renderer shows,
// what the navigation, layout and view buttons do, the full-window and full-screen
// modes, page gestures and the status bar's warning.
#include "app/main/KXMMain.h"

#include "app/main/KXMActions.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMFullScreenHost.h"
#include "app/main/KXMMonitorTools.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMScanPage.h"
#include "app/main/KXMStatusPanels.h"
#include "app/main/KXMTopBand.h"
#include "app/model/KXMViewRules.h"
#include "app/settings/KXMApp.h"
#include "core/KXData.h"
#include "core/KXProject.h"
#include "layout/KXProfileChart.h"
#include "layout/KXReport.h"

#include <QAction>
#include <QDir>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPanGesture>
#include <QSwipeGesture>
#include <QToolButton>

namespace {

// The colours around the page: dark while there is no page or while it is edited,
// white around a page shown.
const QColor PageBackgroundDark(0x3b, 0x3b, 0x3b);
const QColor PageBackgroundLight(0xff, 0xff, 0xff);

} // namespace

void TMainForm::ConnectPageActions()
{
    TKXMMonitorTools &tools = *FPageArea->Tools();
    tools.OnPageStep = [this](TKXMPageStep step) {
        const int count = FApp->Project().GroupCount();
        if (step == TKXMPageStep::First)
            GoToPage(1);
        else if (step == TKXMPageStep::Prior && CurrentPage() > 1)
            GoToPage(CurrentPage() - 1);
        else if (step == TKXMPageStep::Next && CurrentPage() < count)
            GoToPage(CurrentPage() + 1);
        else if (step == TKXMPageStep::Last)
            GoToPage(count);
    };
    tools.OnPageEntered = [this](std::optional<int> page) {
        if (page && *page != CurrentPage())
            GoToPage(*page);
        UpdatePageNavigation();
    };
    tools.OnLayoutChosen = [this](int layout) { SelectLayout(layout); };
    tools.OnFeatureChosen = [this](const QString &feature) { ComboFeaturesChange(feature); };
    tools.OnRefresh = [this] { RepaintMonitor(); };
    FPageArea->OnDashboardRefresh = [this] { RepaintMonitor(); };
    tools.OnEditClicked = [this] {
        SetEditing(!FEditing);
        RepaintMonitor();
    };
    FPageArea->OnDashboardEditClicked = tools.OnEditClicked;
    FPageArea->OnViewChosen = [this](int view) { BottomBarClick(view); };
    FPageArea->OnDashboardChosen = [this](const QString &name) {
        FApp->Report().SetKXMFileName(QDir(FApp->Settings().SeqDir).filePath(name + QStringLiteral(".kxm")));
        LoadPageObjects();
        RepaintMonitor();
    };
    connect(FActions->Action("MIFullScreen"), &QAction::triggered, this, [this] { SetScreenMode(smFullScreen); });
    connect(FActions->Action("MIFullWindow"), &QAction::triggered, this, [this] { SetScreenMode(smFullWindow); });
    connect(FTopBand->FullScreenButton(), &QToolButton::clicked, this, [this] { SetScreenMode(smFullScreen); });

    TKXMPageView *view = FPageArea->PageView();
    connect(view, &TzelPaintBox::KeyDown, this, [this](QKeyEvent *event) { PaintBoxKeyDown(event); });
    view->installEventFilter(this);
    for (QWidget *swiped : {static_cast<QWidget *>(view), FPageArea->PagePanel(), FPageArea->MonitorPanel()}) {
        swiped->grabGesture(Qt::PanGesture);
        swiped->grabGesture(Qt::SwipeGesture);
        swiped->installEventFilter(this);
    }
}

// --- pages and layouts -------------------------------------------------------------------------

int TMainForm::CurrentPage() const
{
    return FApp->Report().PageNo();
}

void TMainForm::GoToPage(int page)
{
    TKXProject &project = FApp->Project();
    TKXReport &report = FApp->Report();
    page = KXMViewRules::ClampPage(page, project.GroupCount());
    if (FEditing && report.PageNo() > 0)
        report.SaveObjects();
    if (project.GroupCount() > 0)
        project.SetGroupIndex(page - 1);
    report.SetPageNo(project.GroupCount() > 0 ? page : 0);
    report.Objects().ClearSelection();
    if (FEditing)
        SetEditing(true);
    LoadPageObjects();
    UpdatePageNavigation();
    RepaintMonitor();
}

void TMainForm::LoadPageObjects()
{
    TKXReport &report = FApp->Report();
    if (report.PageNo() > 0) {
        {
            const KXMControls::TWaitCursor wait;
            report.LoadObjects();
        }
        FPageArea->PageView()->SetPageVisible(true);
    } else {
        report.Objects().Clear();
        FPageArea->PageView()->SetPageVisible(false);
    }
}

void TMainForm::RepaintMonitor()
{
    if (FPageArea->CurrentTab() != TKXMPageArea::TabMonitor)
        return;
    TKXReport &report = FApp->Report();
    if (report.Layout() == otProfileChart)
        for (int i = 0; i < report.ObjectCount(); ++i)
            if (auto *chart = dynamic_cast<TKXProfileChart *>(report.Objects().Items(i)))
                chart->LoadProfile(QString());
    FPageArea->PageView()->Invalidate();
}

void TMainForm::SelectLayout(int layout, bool force)
{
    if (layout < 0 || layout >= ObjTypeCount || !KXGraphObjects::GraphObjClass(layout))
        return;
    TKXReport &report = FApp->Report();
    const TObjType previous = report.Layout();
    report.SetLayout(TObjType(layout));
    FPageArea->Tools()->ShowLayout(report.Layout());
    if (previous != TObjType(layout) || force) {
        LoadPageObjects();
        RepaintMonitor();
    }
}

void TMainForm::ComboFeaturesChange(const QString &feature)
{
    if (!feature.isEmpty()) {
        FApp->Report().SetFeature(feature);
        SelectLayout(otLineChart, true);
    } else {
        SelectLayout(otTrendChartGroup, true);
    }
}

void TMainForm::UpdatePageNavigation()
{
    FPageArea->Tools()->ShowPage(CurrentPage(), FApp->Project().GroupCount());
}

void TMainForm::UpdatePageRects()
{
    UpdatePageNavigation();
}

void TMainForm::PaintBoxKeyDown(QKeyEvent *event)
{
    if (FScreenMode != smNormal) {
        if (FullScreenKeyDown(event->key()))
            event->accept();
        return;
    }
    if (event->modifiers().testFlag(Qt::ControlModifier) || FApp->Report().Objects().SelectedCount() > 0)
        return;
    const int count = FApp->Project().GroupCount();
    const int page = CurrentPage();
    switch (event->key()) {
    case Qt::Key_End:
        GoToPage(count);
        break;
    case Qt::Key_Home:
        GoToPage(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        if (page > 1)
            GoToPage(page - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        if (page < count)
            GoToPage(page + 1);
        break;
    default:
        return;
    }
    event->accept();
}

bool TMainForm::FullScreenKeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        SetScreenMode(smNormal);
        return true;
    }
    const int page = KXMViewRules::FullScreenKeyPage(key, CurrentPage(), FApp->Project().GroupCount());
    if (page <= 0)
        return false;
    GoToPage(page);
    return true;
}

void TMainForm::SetDisplayMode()
{
    const bool projectNode = FApp && !FApp->Project().SEQName().isEmpty();
    const bool dark = !projectNode || FEditing;
    FPageArea->PageView()->SetBackground(dark ? PageBackgroundDark : PageBackgroundLight);
    if (FApp)
        FApp->Report().SetDisplayMode(FEditing ? dpmEditing : dpmDefault);
}

// --- the views of the page area ---------------------------------------------------------------------

void TMainForm::BottomBarClick(int view)
{
    switch (view) {
    case TKXMPageArea::ViewMonitor:
        FMode = kxmMonitor;
        FPageArea->ShowTab(TKXMPageArea::TabMonitor);
        FPageArea->ShowDashboardTools(false);
        RepaintMonitor();
        break;
    case TKXMPageArea::ViewScans:
        FPageArea->ShowTab(TKXMPageArea::TabScans);
        UpdateScanList();
        break;
    case TKXMPageArea::ViewSEQ:
        FPageArea->ShowTab(TKXMPageArea::TabSEQ);
        ShowSEQView();
        break;
    case TKXMPageArea::ViewMeasFile:
        FPageArea->ShowTab(TKXMPageArea::TabMeasFile);
        ShowMeasFileView();
        break;
    case TKXMPageArea::ViewDashboard:
        FMode = kxmDashboard;
        FPageArea->ShowTab(TKXMPageArea::TabMonitor);
        FPageArea->ShowDashboardTools(true);
        GoToPage(1);
        break;
    default:
        break;
    }
    FPageArea->ScanPage()->SetShown(FPageArea->CurrentTab() == TKXMPageArea::TabScans);
}

void TMainForm::ShowSEQView()
{
    FPageArea->ShowSEQView(FApp->Project().SEQ());
}

void TMainForm::ShowMeasFileView()
{
    FPageArea->ClearMeasFileView();
    TKXData &data = FApp->Project().Data();
    // Only a chosen file is shown: without a selection there is nothing to read.
    if (!data.LocateFirstSelected())
        return;
    const QString fileName = data.FilesData().AsString(TKXData::dfFileName);
    if (fileName.isEmpty())
        return;
    FPageArea->ShowMeasFileText(KXMViewRules::ReadRawFile(QDir(data.Directory()).filePath(fileName)));
}

void TMainForm::UpdateScanList()
{
    FPageArea->ScanPage()->ShowMeasurement(FApp->Project(), FApp->Settings().ScanDir,
                                           FPageArea->CurrentTab() == TKXMPageArea::TabScans);
}

// --- screen modes --------------------------------------------------------------------------------

void TMainForm::SetScreenMode(int mode)
{
    if (mode < smNormal || mode > smFullScreen)
        mode = smNormal;
    if (mode == FScreenMode && (mode == smNormal || (FFullScreenHost && FFullScreenHost->isVisible())))
        return;
    FScreenMode = TScreenMode(mode);
    if (FScreenMode == smNormal) {
        if (FFullScreenHost) {
            FPageArea->TakeBackPageView();
            FFullScreenHost->hide();
        }
        FPageArea->PageView()->setFocus();
        RepaintMonitor();
        return;
    }
    if (FEditing)
        SetEditing(false);
    // One host window, made at the first switch and kept for the next.
    if (!FFullScreenHost) {
        FFullScreenHost = std::make_unique<TKXMFullScreenHost>(this);
        FFullScreenHost->OnKey = [this](int key) { return FullScreenKeyDown(key); };
        FFullScreenHost->OnClick = [this] { SetScreenMode(smNormal); };
    }
    FFullScreenHost->ShowView(FPageArea->PageView(), FScreenMode == smFullScreen, geometry());
}

QWidget *TMainForm::FullScreenHost() const
{
    return FFullScreenHost.get();
}

// --- gestures and the wheel ------------------------------------------------------------------------

bool TMainForm::PageGestureEvent(QGestureEvent *event)
{
    if (auto *swipe = static_cast<QSwipeGesture *>(event->gesture(Qt::SwipeGesture))) {
        if (swipe->state() == Qt::GestureFinished) {
            if (swipe->horizontalDirection() == QSwipeGesture::Left && CurrentPage() < FApp->Project().GroupCount())
                GoToPage(CurrentPage() + 1);
            else if (swipe->horizontalDirection() == QSwipeGesture::Right && CurrentPage() > 1)
                GoToPage(CurrentPage() - 1);
        }
        event->accept(swipe);
        return true;
    }
    if (auto *pan = static_cast<QPanGesture *>(event->gesture(Qt::PanGesture))) {
        QWidget *page = FPageArea->PagePanel();
        const int x = int(page->mapFromGlobal(pan->hotSpot()).x() + pan->offset().x());
        if (pan->state() == Qt::GestureStarted)
            FSwipe.Start = x;
        if (pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled) {
            page->move(0, page->y());
            FPageArea->MonitorPanel()->layout()->invalidate();
            RepaintMonitor();
        } else {
            const KXMViewRules::TKXMSwipeStep step =
                KXMViewRules::PageSwipe(FSwipe, x, page->width(), CurrentPage(), FApp->Project().GroupCount());
            if (step.PageDelta != 0)
                GoToPage(CurrentPage() + step.PageDelta);
            page->move(step.PageLeft, page->y());
        }
        event->accept(pan);
        return true;
    }
    return false;
}

void TMainForm::wheelEvent(QWheelEvent *event)
{
    // The wheel zooms only with Ctrl: the scan view's chart here; the picture zoom of
    // the page comes with page editing.
    if (event->modifiers().testFlag(Qt::ControlModifier) && FPageArea->CurrentTab() == TKXMPageArea::TabScans) {
        FPageArea->ScanPage()->ZoomScan(event->angleDelta().y() < 0 ? 0.2f : -0.2f);
        event->accept();
        return;
    }
    QMainWindow::wheelEvent(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Gesture &&
        (watched == FPageArea->PageView() || watched == FPageArea->PagePanel() || watched == FPageArea->MonitorPanel()))
        return PageGestureEvent(static_cast<QGestureEvent *>(event));
    return QMainWindow::eventFilter(watched, event);
}

// --- status bar ------------------------------------------------------------------------------------

void TMainForm::SetStatusWarning(const QString &text)
{
    FStatus->SetWarnings(text);
}

void TMainForm::RemoveStatusWarning(const QString &text)
{
    FStatus->RemoveWarning(text);
}

QString TMainForm::StatusWarning() const
{
    return FStatus->Warnings();
}

void TMainForm::SetStatusFileName(const QString &fileName)
{
    FStatus->SetFileName(fileName);
}
