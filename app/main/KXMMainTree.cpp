// The project tree and the file list: the projects under the SEQ folder, the
// measurement files of the project chosen (or of every project of a folder), their
// filters and date window, and the files chosen for the page.
#include "app/main/KXMMain.h"

#include "app/controls/ZelControls.h"
#include "app/main/KXMDeferredWork.h"
#include "app/main/KXMFilesGrid.h"
#include "app/main/KXMMainWidgets.h"
#include "app/main/KXMPageView.h"
#include "app/model/KXMViewRules.h"
#include "app/settings/KXMApp.h"
#include "core/KXData.h"
#include "core/KXMsg.h"
#include "core/KXProject.h"
#include "core/ZelLang.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxRecordTableModel.h"
#include "layout/KXReport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

using ZelLang::LangText;

namespace {

// Tree node states: project files ".seq" and ".mseq"; everything else is a folder.
constexpr int StateSEQ = 1;
constexpr int StateMSEQ = 2;

// The hourglass while a project loads.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

bool IsMSEQFile(const QString &path)
{
    return QFileInfo(path).suffix().compare(u"mseq", Qt::CaseInsensitive) == 0;
}

// Whether `path` lies inside `folder` (both resolved).
bool LiesInside(const QString &path, const QString &folder)
{
    const QString inner = QFileInfo(path).absoluteFilePath();
    QString outer = QDir(folder).absolutePath();
    if (!outer.endsWith(u'/'))
        outer += u'/';
    return inner.startsWith(outer);
}

const QString FormatWarningPrefix = QStringLiteral("FMS/FMT");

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
    connect(Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupTreePopup();
        PopupTree->popup(Tree->viewport()->mapToGlobal(pos));
    });
    connect(findChild<QAction *>(QStringLiteral("MITreeDelete")), &QAction::triggered, this,
            [this] { MITreeDeleteClick(); });
    connect(RecentGroup, &QButtonGroup::idClicked, this, [this](int id) {
        SetRecentMode(RecentBtn[id - 1]->property("Tag").toInt());
        SelectRecentFiles();
        LoadSelection();
    });

    FilesGrid->OnCellClick = [this](int column, Qt::KeyboardModifiers modifiers) {
        FilesGridCellClick(column, modifiers);
    };
    FilesGrid->OnKeyDown = [this](int key, Qt::KeyboardModifiers modifiers) { FSelection->KeyDown(key, modifiers); };
    FilesGrid->OnKeyUp = [this](int key, Qt::KeyboardModifiers modifiers) { FilesGridKeyUp(key, modifiers); };

    // Filters and the date window: each change narrows the list and selects anew.
    for (int i = 0; i < FilterPanelCount; ++i) {
        QComboBox *combo = ComboFilter[i];
        connect(combo, &QComboBox::activated, this, [this] {
            ApplyFilterInputs();
            SelectRecentFiles();
        });
        connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            ApplyFilterInputs();
            SelectRecentFiles();
        });
        // The list holds the values in the index when it opens.
        static_cast<TKXMFilterCombo *>(combo)->OnDropDown = [this, i] { ComboFilterDropDown(i); };
        auto *button = findChild<QToolButton *>(QStringLiteral("BtnFilterField%1").arg(i + 1));
        connect(button, &QToolButton::clicked, this, [this, button, i] {
            PopupFilterFields->setProperty("Tag", i + 1);
            PopupFilterFields->popup(button->mapToGlobal(QPoint(0, 25)));
        });
    }
    const auto dateChanged = [this] {
        if (FUpdatingDateFilter)
            return;
        ApplyFilterInputs();
        SelectRecentFiles();
    };
    connect(StartDatePicker, &QDateEdit::dateChanged, this, dateChanged);
    connect(EndDatePicker, &QDateEdit::dateChanged, this, dateChanged);
    connect(EditFilterDays, &QLineEdit::textChanged, this, dateChanged);
    connect(findChild<QToolButton *>(QStringLiteral("BtnDecDays")), &QToolButton::clicked, this, [this] {
        EditFilterDays->setText(
            QString::number(KXMViewRules::DecDays(EditFilterDays->text(), FApp->Project().Data().FilterDays())));
    });
    connect(findChild<QToolButton *>(QStringLiteral("BtnIncDays")), &QToolButton::clicked, this, [this] {
        EditFilterDays->setText(
            QString::number(KXMViewRules::IncDays(EditFilterDays->text(), FApp->Project().Data().FilterDays())));
    });
    connect(ComboFeatures, &QComboBox::activated, this, [this] { ComboFeaturesChange(); });
    // The field list marks the field of the filter it is open for.
    connect(PopupFilterFields, &QMenu::aboutToShow, this, [this] {
        const TKXFilter *filter = FApp->Project().Data().GetFilter(PopupFilterFields->property("Tag").toInt() - 1);
        const QList<QAction *> items = PopupFilterFields->actions();
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked(filter && TKXData::FilterFieldFromIndex(i) == filter->Field());
    });
    for (QWidget *panel : PnlFilter)
        panel->installEventFilter(this);
    PnlFilterDate->installEventFilter(this);
    PnlFilterDays->installEventFilter(this);
}

void TMainForm::PnlFilterResize(QWidget *panel)
{
    for (int i = 0; i < FilterPanelCount; ++i)
        if (panel == PnlFilter[i]) {
            // Label and combo share the panel, the field button between them.
            const int column = KXMViewRules::FilterPanelColumnWidth(panel->width());
            LFilterField[i]->setFixedWidth(column);
            ComboFilter[i]->setFixedWidth(column);
            return;
        }
    if (panel == PnlFilterDate) {
        auto *separator = PnlFilterDate->findChild<QLabel *>(QStringLiteral("LDateSeparator"));
        const int width = std::min(110, (panel->width() - (separator ? separator->width() : 0)) / 2);
        const QString format = KXMViewRules::DatePickerFormat(kx::FormatSettings().ShortDateFormat, width);
        for (QDateEdit *picker : {StartDatePicker, EndDatePicker}) {
            picker->setFixedWidth(std::max(40, width));
            if (picker->displayFormat() != format)
                picker->setDisplayFormat(format);
        }
        // The caption only where it fits before the pickers.
        LDateFilter->setVisible(panel->width() - 2 * width - (separator ? separator->width() : 0) - 24 >=
                                LDateFilter->sizeHint().width());
    } else if (panel == PnlFilterDays) {
        auto *days = PnlFilterDays->findChild<QLabel *>(QStringLiteral("LDays"));
        auto *minus = PnlFilterDays->findChild<QToolButton *>(QStringLiteral("BtnDecDays"));
        if (days && minus)
            days->setVisible(8 + days->sizeHint().width() <= minus->x() || minus->x() == 0);
    }
}

// --- the tree ---------------------------------------------------------------------------------------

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

bool TMainForm::CanShowAcrossProjects() const
{
    const QString fms = FApp->Project().FMSFileName();
    return !fms.isEmpty() && QFileInfo(fms).isFile();
}

void TMainForm::TreeChange()
{
    ClearPage();
    QTreeWidgetItem *node = Tree->currentItem();
    if (node) {
        TKXProject &project = FApp->Project();
        const int state = TzelDirectoryTreeView::StateIndex(node);
        const QString path = SelectedTreePath();
        const bool projectFile = state == StateSEQ || state == StateMSEQ;
        project.SetCurrentDir(projectFile ? QFileInfo(path).absolutePath() : path);
        const bool single = Tree->selectedItems().size() <= 1;
        if (!projectFile && TzelDirectoryTreeView::NodeHasChildStates(node, {StateSEQ}) && CanShowAcrossProjects()) {
            TreeChangeAcrossProjects(node);
        } else if (projectFile && single) {
            TreeChangeProject(path);
        } else {
            TreeChangeNothing();
        }
    } else {
        TreeChangeNothing();
    }
    Tree->viewport()->update();
    SizeFileColumns();
    UpdateMenus();
    if (PageCtrl->currentIndex() == 2)
        ShowSEQView();
}

void TMainForm::TreeChangeAcrossProjects(QTreeWidgetItem *node)
{
    TKXProject &project = FApp->Project();
    project.Clear();
    project.SetCurrentDir(SelectedTreePath()); // whose project files the measurements load
    project.SetLoadOrder(loBottomUp);
    QStringList names = TzelDirectoryTreeView::ChildNames(node, {StateSEQ});
    for (QString &name : names)
        if (name.endsWith(QStringLiteral(".seq"), Qt::CaseInsensitive))
            name.chop(4);
    project.SetSubSEQNames(names.join(u';'));
    SetStatusFileName(QString());
    ReloadFiles();
    UpdateFormatWarning();
}

void TMainForm::TreeChangeProject(const QString &path)
{
    TKXProject &project = FApp->Project();
    if (auto *edit = findChild<QToolButton *>(QStringLiteral("Btn_PageEdit")))
        edit->setEnabled(true);
    SetDisplayMode();
    project.SetLoadOrder(loTopDown);
    {
        TWaitCursor wait;
        const TSEQResults results = project.LoadFromFile(path);
        SetDisplayMode();
        if (!results.IsEmpty())
            KXMsg::ShowMsg(KXConst::SEQResultsToText(results, path));
    }
    ReloadFiles();
    if (FMode == kxmMonitor)
        FApp->Report().SetKXMFileName(kx::ChangeFileExt(path, u".kxm"));
    SetStatusFileName(QFileInfo(path).fileName());
    GoToPage(FDefaultPage);
    UpdateFormatWarning();
}

void TMainForm::TreeChangeNothing()
{
    if (auto *edit = findChild<QToolButton *>(QStringLiteral("Btn_PageEdit")))
        edit->setEnabled(false);
    if (FEditing)
        SetEditing(false);
    ClearProjectView();
    if (FMode == kxmMonitor)
        FApp->Report().SetKXMFileName(QString());
    GoToPage(0);
    FApp->Project().Data().Clear();
    ScanListBox->setEnabled(false);
    LFileCount->clear();
    FilesGrid->viewport()->update();
}

void TMainForm::UpdateFormatWarning()
{
    if (!FApp->Project().Data().Columns().isEmpty())
        RemoveStatusWarning(FormatWarningPrefix);
    else
        SetStatusWarning(FormatWarningPrefix + QStringLiteral(": ") + LangText(ZelLang::txtNoFormatFileLoaded));
}

void TMainForm::ClearPage()
{
    TKXReport &report = FApp->Report();
    if (FEditing && report.ObjectCount() > 0)
        report.SaveObjects();
    report.Objects().Clear();
    FApp->Project().Clear();
    FPageView->SetPageVisible(false);
}

void TMainForm::ClearProjectView()
{
    SetStatusFileName(QString());
    FApp->Project().Clear();
    SetDisplayMode();
    RepaintMonitor();
}

void TMainForm::PopupTreePopup()
{
    // Only a multi-part project is edited or deleted from the tree.
    const bool mseq = Tree->currentItem() && IsMSEQFile(SelectedTreePath());
    auto action = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
    action("MITreeEditProject")->setVisible(mseq);
    action("MITreeDelete")->setVisible(mseq);
}

void TMainForm::MITreeDeleteClick()
{
    QTreeWidgetItem *node = Tree->currentItem();
    if (!node)
        return;
    const QString path = SelectedTreePath();
    // Only a project file of the tree's own folder goes, and only when it is gone the
    // node goes with it.
    if (!IsMSEQFile(path) || !QFileInfo(path).isFile() || !LiesInside(path, FApp->Settings().SeqDir))
        return;
    QFile file(path);
    if (!file.remove()) {
        KXMsg::ShowMsg(LangText(ZelLang::txtFileNotDeleted) + QStringLiteral(":\r\n") + path + QStringLiteral("\r\n") +
                       file.errorString());
        return;
    }
    delete node; // the tree selects another node and loads it
}

// --- the project and its files ------------------------------------------------------------------

void TMainForm::ProjectAfterLoad()
{
    UpdateFilterPanels();
    {
        const QSignalBlocker blocker(ComboFeatures);
        ComboFeatures->clear();
        ComboFeatures->addItem(QString());
        ComboFeatures->addItems(FApp->Project().CharTypes());
        ComboFeatures->setCurrentIndex(0);
    }
    if (FApp->Project().LoadOrder() == loBottomUp) {
        if (FMode == kxmMonitor)
            FApp->Report().SetKXMFileName(kx::ChangeFileExt(FApp->Project().LoadedFileName(), u".kxm"));
        GoToPage(FDefaultPage);
    }
}

void TMainForm::ReloadFiles()
{
    TKXData &data = FApp->Project().Data();
    data.LoadFiles(FApp->Project().SubSEQNames(), lmUpdateAll);
    data.UpdateFilter();
    SelectRecentFiles();
    SizeFileColumns();
    UpdateScanList();
    UpdateFileCount();
}

void TMainForm::SelectRecentFiles()
{
    if (FDeferStartValues) {
        // The start's first page: what follows the selection is brought up to date with it.
        FStartValues->Add([this] {
            SelectRecentFiles();
            SizeFileColumns();
            UpdateMenus();
        });
        return;
    }
    TKXData &data = FApp->Project().Data();
    data.SelectRecentFiles(FApp->RecentSampleCount());
    FSelection->SetAnchorToCurrent();
    FilesGrid->SyncViewFromCursor();
    FilesGrid->viewport()->update();
    UpdateScanList();
    RepaintMonitor();
    UpdateFileCount();
}

void TMainForm::LoadSelection()
{
    TKXData &data = FApp->Project().Data();
    data.OpenSelectedFiles(FApp->Project().LoadOrder() == loBottomUp);
    UpdateScanList();
    FilesGrid->viewport()->update();
    UpdateFileCount();
}

void TMainForm::SetRecentMode(int count)
{
    FApp->SetRecentSampleCount(count);
    // Exactly the button of this count is down; none in manual mode.
    RecentGroup->setExclusive(false);
    for (int i = 0; i < RecentButtonCount; ++i)
        RecentBtn[i]->setChecked(count >= 0 && RecentBtn[i]->property("Tag").toInt() == count);
    RecentGroup->setExclusive(true);
}

void TMainForm::FilesGridCellClick(int column, Qt::KeyboardModifiers modifiers)
{
    FSelection->Click(column, modifiers);
    SetRecentMode(-1);
    LoadSelection();
    // Reading the chosen files walks the index; the list stays on the row clicked.
    FilesGrid->SyncCursorFromView();
    FilesGrid->viewport()->update();
    UpdateScanList();
    RepaintMonitor();
    UpdateFileCount();
}

void TMainForm::FilesGridKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    FSelection->KeyUp(key, modifiers);
    SetRecentMode(-1);
    LoadSelection();
    FilesGrid->SyncCursorFromView();
    RepaintMonitor();
    UpdateFileCount();
}

void TMainForm::UpdateFileCount()
{
    const TKXData &data = FApp->Project().Data();
    LFileCount->setText(KXMViewRules::FileCountText(data.SelectedCount(), data.LoadedCount(), data.TotalCount()));
}

void TMainForm::BindFileList()
{
    FSelection = std::make_unique<TKXMFileSelection>(FApp->Project().Data());
    auto *model = FApp->Project().Data().NewFileGridModel(FilesGrid);
    FilesGrid->setModel(model);
    TKXMFilesGridDelegate::TContext context;
    context.SEQName = [this] { return FApp ? FApp->Project().SEQName() : QString(); };
    context.NodeSelected = [this] { return Tree->currentItem() != nullptr; };
    FilesGrid->setItemDelegate(new TKXMFilesGridDelegate(FApp->Project().Data(), context, FilesGrid));
    FilesGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(FilesGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { FilesGrid->SyncCursorFromView(); });
    // The viewport narrows when the scroll bar comes: the columns follow it.
    FilesGrid->viewport()->installEventFilter(this);
    SizeFileColumns();
}

void TMainForm::SizeFileColumns()
{
    constexpr int CheckWidth = 30;
    const int client = FilesGrid->viewport()->width();
    const TKXData &data = FApp->Project().Data();
    const QFont nameFont = TKXMFilesGridDelegate::NameFont(FilesGrid->font());
    const QFont dateFont = TKXMFilesGridDelegate::DateFont(FilesGrid->font());
    int nameWidth = 150;
    if (data.DataSet().HasRecord()) {
        // The widest part of a name the column shows: the file name less the tree
        // node's name in front of it, when it is there (a ".mseq" project's name
        // seldom is).
        QString name = KXMViewRules::MeasurementDisplayName(data.DataSet().AsString(TKXData::dfFileName), QString());
        const QString node = Tree->currentItem() ? QFileInfo(Tree->currentItem()->text(0)).completeBaseName() : QString();
        if (!node.isEmpty() && name.startsWith(node, Qt::CaseInsensitive))
            name.remove(0, node.size());
        nameWidth = QFontMetrics(nameFont).horizontalAdvance(name) + 12;
    }
    int dateWidth = std::max(0, client - nameWidth - CheckWidth);
    const kx::TFormatSettings &formats = kx::FormatSettings();
    const int fullDate =
        QFontMetrics(dateFont).horizontalAdvance(formats.ShortDateFormat + u' ' + formats.ShortTimeFormat);
    if (fullDate < dateWidth) {
        dateWidth = fullDate;
        nameWidth = std::max(0, client - dateWidth - CheckWidth);
    }
    FilesGrid->setColumnWidth(0, nameWidth);
    FilesGrid->setColumnWidth(1, dateWidth);
    FilesGrid->setColumnWidth(2, CheckWidth);
}

// --- filters and the date window ------------------------------------------------------------------

void TMainForm::UpdateFilterPanels()
{
    TKXData &data = FApp->Project().Data();
    const TKXDateTimeFilter mode = data.DateTimeFilter();
    PnlFilterDate->setVisible(mode == dtfDate);
    PnlFilterDays->setVisible(mode == dtfDays || mode == dtfShifts);
    {
        const QScopedValueRollback<bool> updating(FUpdatingDateFilter, true);
        if (mode == dtfDate) {
            const QDate today = QDate::currentDate();
            for (QDateEdit *picker : {StartDatePicker, EndDatePicker})
                picker->setDateRange(QDate(100, 1, 1), QDate(today.year(), 12, 31));
            StartDatePicker->setDate(kx::DateTimeToQDateTime(data.StartDate()).date());
            EndDatePicker->setDate(kx::DateTimeToQDateTime(data.EndDate()).date());
        } else if (mode == dtfDays || mode == dtfShifts) {
            if (auto *days = PnlFilterDays->findChild<QLabel *>(QStringLiteral("LDays")))
                days->setText(LangText(mode == dtfShifts ? ZelLang::txtWorkShifts : ZelLang::txtDays));
            EditFilterDays->setText(QString::number(mode == dtfShifts ? data.FilterShifts() : data.FilterDays()));
        }
    }

    // The fields a filter can filter by: none, the trace id, the user fields.
    PopupFilterFields->clear();
    const TKXProject &project = FApp->Project();
    QStringList captions{QString(), LangText(ZelLang::txtKXTraceID)};
    for (int field = phfUser1; field <= phfUser10; ++field)
        captions << project.GetFieldLabel(TKXField(field));
    for (int i = 0; i < captions.size(); ++i) {
        QAction *item = PopupFilterFields->addAction(captions[i]);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, i] { PopupFilterClick(i); });
    }

    for (int i = 0; i < FilterPanelCount; ++i) {
        TKXFilter *filter = data.GetFilter(i);
        const bool shown = i < FApp->Settings().FilterCount;
        PnlFilter[i]->setVisible(shown);
        const QString label = filter ? project.GetFieldLabel(filter->Field()) : QString();
        if (!shown || label != LFilterField[i]->text())
            ComboFilter[i]->setEditText(QString());
        else if (filter)
            ComboFilter[i]->setEditText(filter->Value());
        LFilterField[i]->setText(label);
    }
    LFileCount->setVisible(FApp->Settings().ShowFileCount);
}

void TMainForm::ApplyFilterInputs()
{
    TKXData &data = FApp->Project().Data();
    for (int i = 0; i < FilterPanelCount; ++i)
        if (TKXFilter *filter = data.GetFilter(i))
            filter->SetValue(PnlFilter[i]->isVisibleTo(PnlFiles) ? ComboFilter[i]->currentText() : QString());
    switch (data.DateTimeFilter()) {
    case dtfDate:
        data.SetStartDate(kx::QDateTimeToDateTime(StartDatePicker->date().startOfDay()));
        data.SetEndDate(kx::QDateTimeToDateTime(EndDatePicker->date().startOfDay()) + 1 - kx::OneSecond);
        break;
    case dtfDays: {
        bool ok = false;
        const int days = EditFilterDays->text().trimmed().toInt(&ok);
        if (ok)
            data.SetFilterDays(days);
        break;
    }
    case dtfShifts: {
        bool ok = false;
        const int shifts = EditFilterDays->text().trimmed().toInt(&ok);
        if (ok)
            data.SetFilterShifts(shifts);
        break;
    }
    default:
        break;
    }
    data.UpdateFilter();
}

void TMainForm::PopupFilterClick(int itemIndex)
{
    const int filterNo = PopupFilterFields->property("Tag").toInt();
    TKXFilter *filter = FApp->Project().Data().GetFilter(filterNo - 1);
    if (!filter)
        return;
    const TKXField field = TKXData::FilterFieldFromIndex(itemIndex);
    filter->SetField(field);
    LFilterField[filterNo - 1]->setText(FApp->Project().GetFieldLabel(field));
    // The value stays: the same text may well mean something in the new field.
    FApp->Project().Data().UpdateFilter();
    SelectRecentFiles();
    RepaintMonitor();
}

void TMainForm::ComboFilterDropDown(int index)
{
    TKXFilter *filter = FApp->Project().Data().GetFilter(index);
    if (!filter)
        return;
    QComboBox *combo = ComboFilter[index];
    const QString text = combo->currentText();
    const QSignalBlocker blocker(combo);
    combo->clear();
    QStringList values = FApp->Project().Data().GetFieldValues(filter->Field(), floDistinctRecords).split(
        QStringLiteral("\r\n"));
    if (!values.isEmpty() && values.constLast().isEmpty())
        values.removeLast();
    combo->addItems(values);
    combo->setEditText(text);
}

void TMainForm::ComboFeaturesChange()
{
    const QString feature = ComboFeatures->currentText();
    if (!feature.isEmpty()) {
        FApp->Report().SetFeature(feature);
        SelectLayout(otLineChart, true);
    } else {
        SelectLayout(otTrendChartGroup, true);
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == FilesGrid->viewport())
            SizeFileColumns();
        else if (auto *panel = qobject_cast<QWidget *>(watched))
            PnlFilterResize(panel);
    }
    if (PageViewEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}
