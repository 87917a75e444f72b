// The project tree and the file list: the projects under the SEQ folder, and the
// measurement files of the project chosen, the newest selected.
#include "app/main/KXMMain.h"

#include "app/main/KXMMainWidgets.h"
#include "app/main/KXMPageView.h"
#include "app/settings/KXMApp.h"
#include "core/KXData.h"
#include "core/KXMsg.h"
#include "core/KXProject.h"
#include "core/ZelLang.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxRecordTableModel.h"
#include "app/controls/ZelControls.h"
#include "layout/KXReport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {

bool IsProjectFile(const QFileInfo &info)
{
    const QString suffix = info.suffix();
    return info.isFile()
           && (suffix.compare(u"seq", Qt::CaseInsensitive) == 0 || suffix.compare(u"mseq", Qt::CaseInsensitive) == 0);
}

} // namespace

void TMainForm::InitTree()
{
    const QSignalBlocker blocker(Tree);
    Tree->SetRoot(FApp->Settings().SeqDir);
    if (QTreeWidgetItem *top = Tree->topLevelItem(0))
        Tree->expandItem(top);
}

void TMainForm::ConnectTreeActions()
{
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { TreeChange(); });
    connect(RecentGroup, &QButtonGroup::idClicked, this, [this](int id) {
        SetRecentMode(RecentBtn[id - 1]->property("Tag").toInt());
        if (!FApp->Project().SEQName().isEmpty()) {
            FApp->Project().Data().SelectRecentFiles(FApp->RecentSampleCount());
            LoadSelection();
            RepaintMonitor();
        }
    });
}

QString TMainForm::SelectedTreePath() const
{
    return TzelDirectoryTreeView::GetFullPath(Tree->currentItem());
}

QTreeWidgetItem *TMainForm::FindTreeItem(const QString &path) const
{
    // ".." is never a node: a start parameter must not reach outside the tree.
    QString relative = path;
    relative.replace(u'\\', u'/');
    if (relative.split(u'/').contains(QStringLiteral("..")))
        return nullptr;
    if (QTreeWidgetItem *node = Tree->FindNode(relative))
        return node;
    // A project named without its extension.
    for (const char *extension : {".seq", ".mseq"})
        if (QTreeWidgetItem *node = Tree->FindNode(relative + QLatin1String(extension)))
            return node;
    return nullptr;
}

void TMainForm::SelectTreeItem(QTreeWidgetItem *item)
{
    if (Tree->currentItem() == item) {
        TreeChange(); // selecting the node again signals nothing
        return;
    }
    Tree->setCurrentItem(item); // its change signal loads it, once
}

bool TMainForm::SelectTreePath(const QString &path)
{
    QTreeWidgetItem *item = FindTreeItem(path);
    if (!item)
        return false;
    SelectTreeItem(item);
    return true;
}

void TMainForm::TreeChange()
{
    ClearPage();
    TKXProject &project = FApp->Project();
    const QFileInfo node(SelectedTreePath());
    if (IsProjectFile(node)) {
        const TSEQResults results = project.LoadFromFile(node.absoluteFilePath());
        SetDisplayMode();
        if (!results.IsEmpty())
            KXMsg::ShowMsg(KXConst::SEQResultsToText(results, node.absoluteFilePath()));
        ReloadFiles();
        if (FMode == kxmMonitor)
            FApp->Report().SetKXMFileName(kx::ChangeFileExt(node.absoluteFilePath(), u".kxm"));
        SetStatusFileName(node.fileName());
        GoToPage(FDefaultPage);
    } else {
        project.Clear();
        FApp->Report().SetKXMFileName(QString());
        SetStatusFileName(QString());
        SetDisplayMode();
        GoToPage(1);
    }
    UpdateMenus();
}

void TMainForm::UpdateFilterPanels()
{
    // The date window's panel shows for the mode that uses it; filter n shows while
    // n is within the settings' filter count.
    const TKXDateTimeFilter mode = FApp->Project().Data().DateTimeFilter();
    PnlFilterDate->setVisible(mode == dtfDate);
    PnlFilterDays->setVisible(mode == dtfDays || mode == dtfShifts);
    if (auto *days = PnlFilterDays->findChild<QLabel *>(QStringLiteral("LDays")))
        days->setText(ZelLang::LangText(mode == dtfShifts ? ZelLang::txtWorkShifts : ZelLang::txtDays));
    for (int i = 0; i < FilterPanelCount; ++i)
        PnlFilter[i]->setVisible(i < FApp->Settings().FilterCount);
    LFileCount->setVisible(FApp->Settings().ShowFileCount);
}

void TMainForm::ProjectAfterLoad()
{
    // The filter panels and the feature list come with the file list's filters.
}

void TMainForm::ReloadFiles()
{
    TKXData &data = FApp->Project().Data();
    data.LoadFiles(FApp->Project().SubSEQNames(), lmUpdateAll);
    data.UpdateFilter();
    data.SelectRecentFiles(FApp->RecentSampleCount());
    LoadSelection();
    UpdateFileCount();
}

void TMainForm::LoadSelection()
{
    FApp->Project().Data().OpenSelectedFiles(false);
    FilesGrid->resizeColumnToContents(1);
    FilesGrid->viewport()->update();
    UpdateFileCount();
}

void TMainForm::SetRecentMode(int count)
{
    FApp->SetRecentSampleCount(count);
    for (int i = 0; i < RecentButtonCount; ++i)
        if (RecentBtn[i]->property("Tag").toInt() == count && count >= 0) {
            RecentBtn[i]->setChecked(true);
            return;
        }
    // Manual selection, or a count no button offers: no button is down.
    RecentGroup->setExclusive(false);
    for (QAbstractButton *button : RecentGroup->buttons())
        button->setChecked(false);
    RecentGroup->setExclusive(true);
}

void TMainForm::ClearPage()
{
    FApp->Report().Objects().Clear();
    FApp->Report().SetPageNo(0);
    FPageView->SetPageVisible(false);
}

void TMainForm::SetStatusFileName(const QString &fileName)
{
    FFileName = fileName;
    StatusPanelFileName->setText(fileName);
}

void TMainForm::UpdateFileCount()
{
    const TKXData &data = FApp->Project().Data();
    LFileCount->setText(QStringLiteral("%1/%2/%3").arg(data.SelectedCount()).arg(data.LoadedCount()).arg(data.TotalCount()));
}

void TMainForm::BindFileList()
{
    auto *model = FApp->Project().Data().NewFileGridModel(FilesGrid);
    FilesGrid->setModel(model);
    FilesGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FilesGrid->horizontalHeader()->setStretchLastSection(false);
    if (model->columnCount() >= 3) {
        FilesGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        FilesGrid->setColumnWidth(1, 110);
        FilesGrid->setColumnWidth(2, 24);
    }
}
