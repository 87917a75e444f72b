// Where the project browser meets the page: what the window does when another tree
// node is chosen, when the index reloads and when the files chosen change.
#include "app/main/KXMMain.h"

#include "app/controls/ZelControls.h"
#include "app/main/KXMActions.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMDeferredWork.h"
#include "app/main/KXMMonitorTools.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageEditor.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMScanPage.h"
#include "app/main/KXMStatusPanels.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxPath.h"
#include "layout/render/KXReport.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

using ZelLang::LangText;

namespace {

// Prefix of the status warning for a missing format file; UpdateFormatWarning uses it both to set
// the warning and to remove it.
const QString FormatWarningPrefix = QStringLiteral("FMS/FMT");

} // namespace

void TMainForm::ConnectBrowser()
{
    FBrowser->SetFilterFieldMenu(FActions->FilterFieldMenu());
    connect(FBrowser, &TKXMProjectBrowser::SelectionChanged, this, &TMainForm::BrowserSelectionChanged);
    connect(FBrowser->Tree(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu works on the node under the mouse; the project shown stays shown.
        FBrowser->MenuNodeAt(pos);
        // The menu is told whether the node is a multi-part project and is placed at the click
        // point mapped from viewport to screen coordinates.
        FActions->PopupTreeMenu(FBrowser->MenuNodeIsMultiPartProject(), FBrowser->Tree()->viewport()->mapToGlobal(pos));
    });
    // A command chosen runs after the menu has gone: the node is let go of after it.
    connect(FActions->TreePopup(), &QMenu::aboutToHide, FBrowser, &TKXMProjectBrowser::MenuClosed,
            Qt::QueuedConnection);
    connect(FActions->TreeDelete(), &QAction::triggered, FBrowser, &TKXMProjectBrowser::DeleteMenuNodeFile);
}

void TMainForm::CreateLiveMode()
{
    // Live mode works on the window, the browser, the navigation, the top band and the status
    // panels through the references passed here.
    FLive = new TKXMLiveMode({*this, *this, *FBrowser, *FNavigation, *FTopBand, *FStatus});
    connect(FLive, &TKXMLiveMode::StateChanged, this, &TMainForm::UpdateMenus);
    connect(FLive, &TKXMLiveMode::NewestFilesArrived, this, [this] {
        SelectRecentFiles();
        LoadSelection();
    });
    connect(FLive, &TKXMLiveMode::NoticeSelected, this, &TMainForm::LoadSelection);
    connect(FLive, &TKXMLiveMode::NoticeFoundNothing, this, [this] {
        ClearProjectView();
        ClearPage();
    });
    // A new file found by live mode is passed on to the form script with the timer state.
    FLive->OnNewFile = [this](bool timerEnabled) { FScript->NewFile(timerEnabled); };
    // A script that fails on a new file ends live mode, the timer with it.
    connect(FScript.get(), &TKXMFormScript::NewFileFailed, FLive, &TKXMLiveMode::Stop);
}

void TMainForm::BrowserSelectionChanged(TKXMSelectionChange change)
{
    switch (change) {
    case TKXMSelectionChange::Node: TreeChange(); break;
    // A click updates the scan list as well; a key move skips that step, while both load the
    // selection, follow the picked row and repaint.
    case TKXMSelectionChange::FilesClicked:
        LoadSelection();
        FBrowser->FollowPickedRow();
        UpdateScanList();
        RepaintMonitor();
        break;
    case TKXMSelectionChange::FilesKeyed:
        LoadSelection();
        FBrowser->FollowPickedRow();
        RepaintMonitor();
        break;
    case TKXMSelectionChange::RecentMode:
        SelectRecentFiles();
        LoadSelection();
        break;
    // Only the recent selection is redone; SelectRecentFiles itself updates the scan list and
    // repaints.
    case TKXMSelectionChange::Filter: SelectRecentFiles(); break;
    }
}

// Showing across projects needs an FMS file name that names an existing file.
bool TMainForm::CanShowAcrossProjects() const
{
    const QString fms = FApp->Project().FMSFileName();
    return !fms.isEmpty() && QFileInfo(fms).isFile();
}

void TMainForm::TreeChange()
{
    // Cleared first, which saves the page's objects while editing, before the node's project
    // replaces them.
    ClearPage();
    const TKXMTreeNode node = FBrowser->CurrentNode();
    if (node.Exists) {
        // A project file's node sets its folder as the current folder; a folder node sets its own
        // path.
        FApp->Project().SetCurrentDir(node.ProjectFile ? QFileInfo(node.Path).absolutePath() : node.Path);
        // Checked in this order: a node holding projects shows across them only when an FMS file
        // exists, and otherwise falls through to the single-project or empty case.
        if (node.HoldsProjects && CanShowAcrossProjects()) {
            TreeChangeAcrossProjects();
        } else if (node.ProjectFile && node.Single) {
            TreeChangeProject(node.Path);
        } else {
            TreeChangeNothing();
        }
    } else {
        TreeChangeNothing();
    }
    FBrowser->NodeShown();
    UpdateMenus();
    // The SEQ view is rebuilt only when its tab is showing.
    if (FPageArea->CurrentTab() == TKXMPageArea::TabSEQ)
        ShowSEQView();
}

void TMainForm::TreeChangeAcrossProjects()
{
    TKXProject &project = FApp->Project();
    project.Clear();
    project.SetCurrentDir(FBrowser->SelectedTreePath()); // whose project files the measurements load
    // Bottom-up loading makes ProjectAfterLoad set the .kxm name and go to the default page once
    // the project loads.
    project.SetLoadOrder(loBottomUp);
    project.SetSubSEQNames(FBrowser->ProjectNamesOfNode().join(u';'));
    FStatus->SetFileName(QString());
    ReloadFiles();
    UpdateFormatWarning();
}

void TMainForm::TreeChangeProject(const QString &path)
{
    TKXProject &project = FApp->Project();
    FPageArea->Tools()->EditButton()->setEnabled(true);
    SetDisplayMode();
    // Top-down, so ProjectAfterLoad leaves the page alone; this method goes to the default page
    // itself after the files are read.
    project.SetLoadOrder(loTopDown);
    {
        const KXMControls::TWaitCursor wait;
        // The wait cursor lasts for the load and any message about it; ReloadFiles runs after the
        // scope ends.
        const TSEQResults results = project.LoadFromFile(path);
        SetDisplayMode();
        if (!results.IsEmpty())
            KXMsg::ShowMsg(KXConst::SEQResultsToText(results, path));
    }
    ReloadFiles();
    // Only in monitor mode does the report take the project's path with the extension changed to
    // .kxm.
    if (FMode == kxmMonitor)
        FApp->Report().SetKXMFileName(kx::ChangeFileExt(path, u".kxm"));
    FStatus->SetFileName(QFileInfo(path).fileName());
    GoToPage(FStartParams->DefaultPage());
    UpdateFormatWarning();
}

void TMainForm::TreeChangeNothing()
{
    FPageArea->Tools()->EditButton()->setEnabled(false);
    if (FEditing)
        FPageEditor->SetEditing(false);
    ClearProjectView();
    if (FMode == kxmMonitor)
        FApp->Report().SetKXMFileName(QString());
    GoToPage(0);
    FApp->Project().Data().Clear();
    FPageArea->ScanPage()->SetListEnabled(false);
    FBrowser->ShowNoFiles();
}

void TMainForm::UpdateFormatWarning()
{
    // Data without columns means no format file was loaded, so the warning is shown; once columns
    // exist it is removed.
    if (!FApp->Project().Data().Columns().isEmpty())
        FStatus->RemoveWarning(FormatWarningPrefix);
    else
        FStatus->SetWarnings(FormatWarningPrefix + QStringLiteral(": ") + LangText(ZelLang::txtNoFormatFileLoaded));
}

void TMainForm::ClearPage()
{
    TKXReport &report = FApp->Report();
    // Objects are saved only while editing and only when there are any, before the page is
    // emptied.
    if (FEditing && report.ObjectCount() > 0)
        report.SaveObjects();
    report.Objects().Clear();
    FApp->Project().Clear();
    FPageArea->PageView()->SetPageVisible(false);
}

void TMainForm::ClearProjectView()
{
    FStatus->SetFileName(QString());
    FApp->Project().Clear();
    SetDisplayMode();
    RepaintMonitor();
}

// --- the project and its files ------------------------------------------------------------------

void TMainForm::ProjectAfterLoad()
{
    FBrowser->UpdateFilterPanels();
    FPageArea->Tools()->SetFeatures(FApp->Project().CharTypes());
    if (FApp->Project().LoadOrder() == loBottomUp) {
        if (FMode == kxmMonitor)
            FApp->Report().SetKXMFileName(kx::ChangeFileExt(FApp->Project().LoadedFileName(), u".kxm"));
        GoToPage(FStartParams->DefaultPage());
    }
}

void TMainForm::ReloadFiles()
{
    // While the start's first page is deferred, the reload is queued and this call returns; the
    // queued work calls ReloadFiles again once deferral has ended.
    if (FDeferStartValues) {
        // The start's first page: the data folder, however many files it holds, is
        // indexed once the page is on screen, and the values read after it.
        FStartValues->Add([this] {
            ReloadFiles();
            UpdateMenus();
        });
        return;
    }
    TKXData &data = FApp->Project().Data();
    // The index is rebuilt in full for the project's sub-SEQ names, then filtered, before the
    // recent files are picked from it.
    data.LoadFiles(FApp->Project().SubSEQNames(), lmUpdateAll);
    data.UpdateFilter();
    SelectRecentFiles();
    FBrowser->SizeFileColumns();
    UpdateScanList();
    FBrowser->UpdateFileCount();
}

void TMainForm::SelectRecentFiles()
{
    if (FDeferStartValues) {
        // The start's first page: what follows the selection is brought up to date with it.
        FStartValues->Add([this] {
            SelectRecentFiles();
            FBrowser->SizeFileColumns();
            UpdateMenus();
        });
        return;
    }
    FBrowser->SelectRecentFiles();
    UpdateScanList();
    RepaintMonitor();
}

void TMainForm::SelectStartProject(QTreeWidgetItem *node, bool readValuesNow)
{
    if (!readValuesNow)
        FStartValues = new TKXMDeferredWork(FPageArea->PageView(), this);
    {
        // Deferral is on only while the tree item is selected and only if a deferred-work object
        // exists; the rollback restores the earlier value when the scope ends.
        const QScopedValueRollback deferring(FDeferStartValues, bool(FStartValues));
        FBrowser->SelectTreeItem(node);
    }
    // When selecting queued no work, the deferred work is finished at once.
    if (FStartValues && !FStartValues->Pending())
        FStartValues->Finish();
}

void TMainForm::LoadSelection()
{
    // The scan list follows every selection load.
    FBrowser->LoadSelection();
    UpdateScanList();
}
