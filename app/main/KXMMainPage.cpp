// Where the page area meets the renderer: which page and layout the renderer shows,
// what the navigation, layout and view buttons do, the full-window and full-screen
// modes, page gestures and the status bar's warning.
#include "app/main/KXMMain.h"

#include "app/main/KXMActions.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMFullScreenHost.h"
#include "app/main/KXMMonitorTools.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageEditor.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMScanPage.h"
#include "app/main/KXMStatusPanels.h"
#include "app/main/KXMTopBand.h"
#include "app/model/KXMViewRules.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/project/KXProject.h"
#include "layout/objects/KXProfileChart.h"
#include "layout/render/KXReport.h"

#include <QAction>
#include <QDir>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPanGesture>
#include <QSwipeGesture>
#include <QToolButton>

namespace {

// The colours around the page: dark while no project's node is selected in the tree
// or while the page is edited, white around a project's page.
const QColor PageBackgroundDark(0x3b, 0x3b, 0x3b);
const QColor PageBackgroundLight(0xff, 0xff, 0xff);

} // namespace

void TMainForm::ConnectPageActions()
{
    TKXMMonitorTools &tools = *FPageArea->Tools();
    connect(&tools, &TKXMMonitorTools::LayoutChosen, this, [this](int layout) { SelectLayout(layout); });
    connect(&tools, &TKXMMonitorTools::FeatureChosen, this, &TMainForm::ComboFeaturesChange);
    connect(&tools, &TKXMMonitorTools::RefreshClicked, this, &TMainForm::RepaintMonitor);
    connect(FPageArea, &TKXMPageArea::DashboardRefreshClicked, this, &TMainForm::RepaintMonitor);
    const auto toggleEditing = [this] {
        FPageEditor->SetEditing(!FEditing);
        RepaintMonitor();
    };
    connect(&tools, &TKXMMonitorTools::EditClicked, this, toggleEditing);
    connect(FPageArea, &TKXMPageArea::DashboardEditClicked, this, toggleEditing);
    connect(FPageArea, &TKXMPageArea::ViewChosen, this, &TMainForm::BottomBarClick);
    connect(FPageArea, &TKXMPageArea::DashboardChosen, this, [this](const QString &name) {
        FApp->Report().SetKXMFileName(QDir(FApp->Settings().SeqDir).filePath(name + QStringLiteral(".kxm")));
        LoadPageObjects();
        RepaintMonitor();
    });
    FNavigation = std::make_unique<TKXMPageNavigation>(
        TKXMPageNavigation::TParts{*this, *this, *FPageArea, *FActions, *FTopBand});
    connect(FNavigation.get(), &TKXMPageNavigation::FullModeStarting, this, [this] {
        if (FEditing)
            FPageEditor->SetEditing(false);
    });
}

// --- pages and layouts -------------------------------------------------------------------------

int TMainForm::CurrentPage() const { return FApp->Report().PageNo(); }

void TMainForm::GoToPage(int page)
{
    TKXProject &project = FApp->Project();
    TKXReport &report = FApp->Report();
    page = KXMViewRules::ClampPage(page, project.GroupCount());
    if (FEditing && project.GroupCount() > 0)
        report.SaveObjects();
    // Page 1 also without groups: there is then no page to load or show.
    if (project.GroupCount() > 0)
        project.SetGroupIndex(page - 1);
    report.SetPageNo(page);
    report.Objects().ClearSelection();
    if (FEditing)
        FPageEditor->SetEditing(true);
    LoadPageObjects();
    UpdatePageNavigation();
    RepaintMonitor();
}

void TMainForm::LoadPageObjects()
{
    TKXReport &report = FApp->Report();
    if (FApp->Project().GroupCount() > 0) {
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
    if (!KXGraphObjects::GraphObjClass(layout))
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

void TMainForm::UpdatePageNavigation() { FPageArea->Tools()->ShowPage(CurrentPage(), FApp->Project().GroupCount()); }

void TMainForm::SetDisplayMode()
{
    // By the tree's node, not by the project loaded: a project's page that a live
    // notice left empty stays white.
    const bool projectNode = FBrowser && FBrowser->CurrentNode().ProjectFile;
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
    case TKXMPageArea::ViewMeasFile: break; // the service commands show the file
    case TKXMPageArea::ViewDashboard:
        FMode = kxmDashboard;
        FPageArea->ShowTab(TKXMPageArea::TabMonitor);
        FPageArea->ShowDashboardTools(true);
        GoToPage(1);
        break;
    default: break;
    }
    FPageArea->ScanPage()->SetShown(FPageArea->CurrentTab() == TKXMPageArea::TabScans);
}

void TMainForm::ShowSEQView() { FPageArea->ShowSEQView(FApp->Project().SEQ()); }

void TMainForm::UpdateScanList()
{
    FPageArea->ScanPage()->ShowMeasurement(FApp->Project(), FApp->Settings().ScanDir,
                                           FPageArea->CurrentTab() == TKXMPageArea::TabScans);
}

// --- the wheel -------------------------------------------------------------------------------------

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
