/*
 * Builds and runs the project browser. A folder tree of .seq and .mseq project files sits in a
 * splitter above the files panel. That panel holds the measurement list, the recent-count buttons,
 * the file count, and a date window and field filter panels that are made only when first needed.
 * The widgets are made in the constructor, but nothing that reads data may run before Bind hands
 * over the app. Tree changes, recent buttons, grid clicks and keys, and filter inputs each end in
 * SelectionChanged with the kind of change, and listeners do the loading.
 */
#include "app/main/KXMProjectBrowser.h"

#include "app/controls/ZelControls.h"
#include "app/main/KXMCaptions.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMFilesGrid.h"
#include "app/model/KXMViewRules.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxRecordTableModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace KXMControls;
using ZelLang::LangText;

// The days (or shifts) field takes what is, or is on the way to, a count from 1 to
// Max: anything else is refused as it is typed.
class TKXFilterCountValidator : public QValidator
{
public:
    explicit TKXFilterCountValidator(QObject *parent) : QValidator(parent) {}
    State validate(QString &input, int &) const override
    {
        // Blank input is Intermediate, so the field can be emptied while typing. Anything else
        // must give a count within Max, or the keystroke is refused.
        if (input.trimmed().isEmpty())
            return Intermediate;
        return KXMViewRules::FilterCountOf(input, Max) ? Acceptable : Invalid;
    }

    // Starts at the days limit for today. UpdateFilterPanels sets it again for days or shifts each
    // time it fills the field.
    int Max = KXMViewRules::MaxFilterDays(kx::Date());
};

namespace {

// Tree node states: project files ".seq" and ".mseq"; everything else is a folder.
constexpr int StateSEQ = 1;
constexpr int StateMSEQ = 2;

// The suffix test ignores case, so "A.MSEQ" counts.
bool IsMSEQFile(const QString &path) { return QFileInfo(path).suffix().compare(u"mseq", Qt::CaseInsensitive) == 0; }

// Whether `path` lies inside `folder` (both resolved).
bool LiesInside(const QString &path, const QString &folder)
{
    const QString inner = QFileInfo(path).absoluteFilePath();
    QString outer = QDir(folder).absolutePath();
    // The trailing slash keeps a sibling such as "/x/seq2/a" from counting as inside "/x/seq".
    if (!outer.endsWith(u'/'))
        outer += u'/';
    return inner.startsWith(outer);
}

// Caption rows for the date and recent labels, keyed by the object names those labels are given
// below.
constexpr KXMCaptions::TCaptionRow Captions[] = {
    {"LDateFilter", ZelLang::txtDate, false, KXMCaptions::ckCaption},
    {"LRecentMeasurements", ZelLang::txtMeasurements, false, KXMCaptions::ckCaption},
};

} // namespace

TKXMProjectBrowser::TKXMProjectBrowser(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PnlTree"));
    // The panel's colour comes from the visual style, which paints the background of
    // a plain QWidget only unless told.
    setAttribute(Qt::WA_StyledBackground);
    setMinimumWidth(FilesPanelMinWidth);
    auto *layout = Column(this);
    m_splitterFiles = Named<QSplitter>("SplitterFiles", this, Qt::Vertical);
    // Neither the tree nor the files panel can be dragged to nothing.
    m_splitterFiles->setChildrenCollapsible(false);
    m_splitterFiles->setHandleWidth(4);

    m_tree = Named<TzelDirectoryTreeView>("Tree", m_splitterFiles);
    m_tree->setHeaderHidden(true);
    m_tree->SetShowFiles(true);
    m_tree->SetFileMask(QStringLiteral("*.seq;*.mseq"));
    // Images by node state: none for folders, then one for StateSEQ (1) and one for StateMSEQ (2).
    m_tree->SetStateImages({QIcon(), TKXDMImages::Icon(QStringLiteral("Tree Icons\\KX dark_red")),
                            TKXDMImages::Icon(QStringLiteral("Tree Icons\\Trovane"))});
    m_tree->SetFolderImage(TKXDMImages::Icon(QStringLiteral("Tree Icons\\Tree Collapsed negative"),
                                             QStringLiteral("Tree Icons\\Tree Expanded negative")));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setMinimumHeight(60);
    m_splitterFiles->addWidget(m_tree);
    m_splitterFiles->addWidget(CreateFilesPanel());
    // On resize the tree takes the growth and the files panel keeps its height. ApplyFilesHeight
    // later replaces these starting sizes.
    m_splitterFiles->setStretchFactor(0, 1);
    m_splitterFiles->setStretchFactor(1, 0);
    m_splitterFiles->setSizes({400, FilesPanelHeight});
    layout->addWidget(m_splitterFiles);
    // Runs last, because it connects to the tree, the recent group and the grid made above.
    ConnectControls();
}

TKXMProjectBrowser::~TKXMProjectBrowser() = default;

QWidget *TKXMProjectBrowser::CreateFilesPanel()
{
    m_pnlFiles = Named<QWidget>("PnlFiles", this);
    m_pnlFiles->setMinimumSize(FilesPanelMinWidth, FilesPanelMinHeight);
    m_pnlFiles->setAttribute(Qt::WA_StyledBackground);
    m_filesColumn = Column(m_pnlFiles, 0, 0);
    // The date window and the field filters come above the recent buttons when they
    // are first shown (MakeDateWindow, MakeFilterPanels).
    m_filesColumn->addWidget(CreateRecentPanel());

    m_filesGrid = Named<TKXMFilesGrid>("FilesGrid", m_pnlFiles);
    // The grid gets all spare height in the files column.
    m_filesColumn->addWidget(m_filesGrid, 1);

    m_lFileCount = Named<QLabel>("LFileCount", m_pnlFiles);
    m_lFileCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lFileCount->setContentsMargins(4, 2, 6, 2);
    m_filesColumn->addWidget(m_lFileCount);
    return m_pnlFiles;
}

void TKXMProjectBrowser::MakeAllControls()
{
    // Makes every lazily made part at once. Each maker skips what already exists.
    MakeDateWindow();
    MakeFilterPanels(FilterPanelCount);
}

void TKXMProjectBrowser::MakeDateWindow()
{
    // The date window is made once. m_pnlFilterDate also serves other methods as the sign that it
    // exists.
    if (m_pnlFilterDate)
        return;
    // One holder for both panels, so a single insert at index 0 puts them at the top of the files
    // column.
    auto *holder = new QWidget(m_pnlFiles);
    auto *column = Column(holder);

    m_pnlFilterDate = Named<QWidget>("PnlFilterDate", holder);
    auto *dateRow = Row(m_pnlFilterDate, 4, 4);
    m_lDateFilter = Named<QLabel>("LDateFilter", m_pnlFilterDate);
    m_startDatePicker = Named<QDateEdit>("StartDatePicker", m_pnlFilterDate);
    m_startDatePicker->setCalendarPopup(true);
    m_startDatePicker->setMaximumWidth(110);
    auto *separator = Named<QLabel>("LDateSeparator", m_pnlFilterDate);
    separator->setText(QStringLiteral("-"));
    m_endDatePicker = Named<QDateEdit>("EndDatePicker", m_pnlFilterDate);
    m_endDatePicker->setCalendarPopup(true);
    m_endDatePicker->setMaximumWidth(110);
    dateRow->addWidget(m_lDateFilter);
    dateRow->addWidget(m_startDatePicker, 1);
    dateRow->addWidget(separator);
    dateRow->addWidget(m_endDatePicker, 1);
    column->addWidget(m_pnlFilterDate);

    m_pnlFilterDays = Named<QWidget>("PnlFilterDays", holder);
    auto *daysRow = Row(m_pnlFilterDays, 4, 4);
    auto *days = Named<QLabel>("LDays", m_pnlFilterDays);
    m_editFilterDays = Named<QLineEdit>("EditFilterDays", m_pnlFilterDays);
    m_editFilterDays->setMaximumWidth(60);
    m_editFilterDays->setAlignment(Qt::AlignRight);
    // Parented to the edit, so it goes with it. UpdateFilterPanels changes its Max.
    m_daysValidator = new TKXFilterCountValidator(m_editFilterDays);
    m_editFilterDays->setValidator(m_daysValidator);
    daysRow->addWidget(days);
    daysRow->addStretch(1);
    auto *decDays = ToolRowButton("BtnDecDays", QStringLiteral("-"), m_pnlFilterDays);
    auto *incDays = ToolRowButton("BtnIncDays", QStringLiteral("+"), m_pnlFilterDays);
    daysRow->addWidget(decDays);
    daysRow->addWidget(m_editFilterDays);
    daysRow->addWidget(incDays);
    column->addWidget(m_pnlFilterDays);
    // Both panels hidden until the date window's mode shows one.
    m_pnlFilterDate->hide();
    m_pnlFilterDays->hide();
    m_filesColumn->insertWidget(0, holder);
    PutInTabOrder(*holder);
    KXMCaptions::Apply(*holder, Captions);

    // m_updatingDateFilter is set while UpdateFilterPanels writes the index's values into these
    // inputs. Filling the inputs is then not taken as a user change.
    const auto dateChanged = [this] {
        if (!m_updatingDateFilter)
            FilterInputChanged();
    };
    connect(m_startDatePicker, &QDateEdit::dateChanged, this, dateChanged);
    connect(m_endDatePicker, &QDateEdit::dateChanged, this, dateChanged);
    // Every accepted keystroke in the days field applies the filter again.
    connect(m_editFilterDays, &QLineEdit::textChanged, this, dateChanged);
    // DecDays and IncDays work the new count out from the typed text, the current count and the
    // limit. Setting the text fires textChanged, which applies it.
    connect(decDays, &QToolButton::clicked, this, [this] {
        m_editFilterDays->setText(
            QString::number(KXMViewRules::DecDays(m_editFilterDays->text(), CurrentFilterCount(), MaxFilterCount())));
    });
    connect(incDays, &QToolButton::clicked, this, [this] {
        m_editFilterDays->setText(
            QString::number(KXMViewRules::IncDays(m_editFilterDays->text(), CurrentFilterCount(), MaxFilterCount())));
    });
    // Resizes of both panels go to PnlFilterResize through eventFilter.
    m_pnlFilterDate->installEventFilter(this);
    m_pnlFilterDays->installEventFilter(this);
}

void TKXMProjectBrowser::MakeFilterPanels(int count)
{
    // Only missing panels are made. MakeFilterPanels(2) and then (4) adds panels 3 and 4.
    for (int index = 0; index < count; ++index)
        if (!m_pnlFilter[index])
            CreateFilterPanel(index);
}

void TKXMProjectBrowser::CreateFilterPanel(int index)
{
    const QString n = QString::number(index + 1);
    auto *panel = NamedString<QWidget>(QStringLiteral("PnlFilter") + n, m_pnlFiles);
    // Tags on the panel, button and combo are 1-based filter numbers.
    panel->setProperty("Tag", index + 1);
    panel->hide(); // until UpdateFilterPanels shows it
    auto *row = Row(panel, 4, 4);
    auto *label = NamedString<QLabel>(QStringLiteral("LFilterField") + n, panel);
    auto *button = NamedString<QToolButton>(QStringLiteral("BtnFilterField") + n, panel);
    button->setProperty("Tag", index + 1);
    button->setArrowType(Qt::DownArrow);
    button->setAutoRaise(true);
    auto *combo = NamedString<TKXMFilterCombo>(QStringLiteral("ComboFilter") + n, panel);
    combo->setProperty("Tag", index + 1);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(label, 1);
    row->addWidget(button);
    row->addWidget(combo, 1);
    m_pnlFilter[index] = panel;
    m_lFilterField[index] = label;
    m_comboFilter[index] = combo;
    // In their order, below the date window: the panels are made lowest number first.
    m_filesColumn->insertWidget(m_filesColumn->indexOf(m_pnlRecent), panel);
    PutInTabOrder(*panel);

    // Each change narrows the list and selects anew.
    connect(combo, &QComboBox::activated, this, [this] { FilterInputChanged(); });
    // Picking from the list or pressing Return applies the filter. Typing alone does not.
    connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [this] { FilterInputChanged(); });
    // The list holds the values in the index when it opens.
    combo->OnDropDown = [this, index] { ComboFilterDropDown(index); };
    connect(button, &QToolButton::clicked, this, [this, button, index] {
        // The one field menu serves every filter. Its 1-based Tag tells the aboutToShow handler
        // and PopupFilterClick which filter opened it.
        m_popupFilterFields->setProperty("Tag", index + 1);
        m_popupFilterFields->popup(button->mapToGlobal(QPoint(0, 25)));
    });
    panel->installEventFilter(this);
}

void TKXMProjectBrowser::PutInTabOrder(QWidget &part)
{
    // After the tree and the parts above it in the files panel.
    QList<QWidget *> above;
    // Gathers the widgets above `part` in the files column, skipping layout items that hold no
    // widget. They go with the tree to KXMControls::PutInTabOrder.
    for (int i = 0; i < m_filesColumn->indexOf(&part); ++i)
        if (QWidget *widget = m_filesColumn->itemAt(i)->widget())
            above << widget;
    KXMControls::PutInTabOrder(part, above, m_tree);
}

QWidget *TKXMProjectBrowser::CreateRecentPanel()
{
    auto *panel = Named<QWidget>("PnlRecent", m_pnlFiles);
    m_pnlRecent = panel;
    auto *row = Row(panel, 4, 2);
    row->addWidget(Named<QLabel>("LRecentMeasurements", panel), 1);
    // Button ids are 1-based, so id - 1 indexes m_recentBtn.
    m_recentGroup = new QButtonGroup(panel);
    m_recentGroup->setExclusive(true);
    for (int i = 0; i < RecentButtonCount; ++i) {
        auto *button = NamedString<QToolButton>(QStringLiteral("Recent%1Btn").arg(i + 1), panel);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setMinimumWidth(34);
        m_recentGroup->addButton(button, i + 1);
        m_recentBtn[i] = button;
        row->addWidget(button);
    }
    return panel;
}

void TKXMProjectBrowser::ConnectControls()
{
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this] { emit SelectionChanged(TKXMSelectionChange::Node); });
    connect(m_recentGroup, &QButtonGroup::idClicked, this, [this](int id) {
        // The clicked button's Tag holds its sample count, set by SetRecentCounts, with 0 meaning
        // all.
        SetRecentMode(m_recentBtn[id - 1]->property("Tag").toInt());
        emit SelectionChanged(TKXMSelectionChange::RecentMode);
    });

    connect(m_filesGrid, &TKXMFilesGrid::CellClicked, this, &TKXMProjectBrowser::FilesGridCellClick);
    connect(m_filesGrid, &TKXMFilesGrid::KeyPressed, this,
            [this](int key, Qt::KeyboardModifiers modifiers) { m_selection->KeyDown(key, modifiers); });
    connect(m_filesGrid, &TKXMFilesGrid::KeyReleased, this, &TKXMProjectBrowser::FilesGridKeyUp);
}

void TKXMProjectBrowser::SetFilterFieldMenu(QMenu *menu)
{
    m_popupFilterFields = menu;
    // The field list marks the field of the filter it is open for.
    connect(m_popupFilterFields, &QMenu::aboutToShow, this, [this] {
        // Tag - 1 is the filter's index. The item's position maps to a field through
        // FilterFieldFromIndex, as in PopupFilterClick. Without that filter every item is
        // unchecked.
        const TKXFilter *filter = m_app->Project().Data().GetFilter(m_popupFilterFields->property("Tag").toInt() - 1);
        const QList<QAction *> items = m_popupFilterFields->actions();
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked(filter && TKXData::FilterFieldFromIndex(i) == filter->Field());
    });
}

void TKXMProjectBrowser::Bind(TKXMApp &app)
{
    // Methods that read m_app or m_selection must not run before this.
    m_app = &app;
    TKXData &data = app.Project().Data();
    m_selection = std::make_unique<TKXMFileSelection>(data);
    m_filesGrid->setModel(data.NewFileGridModel(m_filesGrid));
    TKXMFilesGridDelegate::TContext context;
    // The delegate reads these at paint time, and SEQName gives an empty name once m_app is null.
    context.SEQName = [this] { return m_app ? m_app->Project().SEQName() : QString(); };
    context.NodeSelected = [this] { return m_tree->currentItem() != nullptr; };
    m_filesGrid->setItemDelegate(new TKXMFilesGridDelegate(data, context, m_filesGrid));
    m_filesGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Keeps the grid's own cursor on the view's current row.
    connect(m_filesGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_filesGrid->SyncCursorFromView(); });
    // The viewport narrows when the scroll bar comes: the columns follow it.
    m_filesGrid->viewport()->installEventFilter(this);
    SizeFileColumns();
}

void TKXMProjectBrowser::Unbind()
{
    // The grid lets go of the model before the selection and app go. Afterwards, the methods that
    // dereference m_app or m_selection must not run.
    m_filesGrid->setModel(nullptr);
    m_selection.reset();
    m_app = nullptr;
}

void TKXMProjectBrowser::Translate() { KXMCaptions::Apply(*this, Captions); }

bool TKXMProjectBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // A resize of the grid's viewport resizes the columns. Any other watched widget goes to
    // PnlFilterResize, which ignores widgets it does not know.
    if (event->type() == QEvent::Resize) {
        if (watched == m_filesGrid->viewport())
            SizeFileColumns();
        else if (auto *panel = qobject_cast<QWidget *>(watched))
            PnlFilterResize(panel);
    }
    return QWidget::eventFilter(watched, event);
}

void TKXMProjectBrowser::PnlFilterResize(QWidget *panel)
{
    for (int i = 0; i < FilterPanelCount; ++i)
        if (panel == m_pnlFilter[i]) {
            // Label and combo share the panel, the field button between them.
            const int column = KXMViewRules::FilterPanelColumnWidth(panel->width());
            m_lFilterField[i]->setFixedWidth(column);
            m_comboFilter[i]->setFixedWidth(column);
            return;
        }
    // The date window is not yet made, so there is nothing more to size.
    if (!m_pnlFilterDate)
        return;
    if (panel == m_pnlFilterDate) {
        auto *separator = m_pnlFilterDate->findChild<QLabel *>(QStringLiteral("LDateSeparator"));
        // Each picker gets half of what the separator leaves, at most 110. A 260 pixel panel with
        // a 10 pixel separator gives 110, a 150 pixel one gives 70. The pickers never go below 40.
        const int width = std::min(110, (panel->width() - (separator ? separator->width() : 0)) / 2);
        // DatePickerFormat picks a display format, from the short date format, that fits this
        // width. It is set only when it differs.
        const QString format = KXMViewRules::DatePickerFormat(kx::FormatSettings().ShortDateFormat, width);
        for (QDateEdit *picker : {m_startDatePicker, m_endDatePicker}) {
            picker->setFixedWidth(std::max(40, width));
            if (picker->displayFormat() != format)
                picker->setDisplayFormat(format);
        }
        // The caption only where it fits before the pickers.
        m_lDateFilter->setVisible(panel->width() - 2 * width - (separator ? separator->width() : 0) - 24
                                  >= m_lDateFilter->sizeHint().width());
    } else if (panel == m_pnlFilterDays) {
        auto *days = m_pnlFilterDays->findChild<QLabel *>(QStringLiteral("LDays"));
        auto *minus = m_pnlFilterDays->findChild<QToolButton *>(QStringLiteral("BtnDecDays"));
        if (days && minus)
            days->setVisible(8 + days->sizeHint().width() <= minus->x() || minus->x() == 0);
    }
}

// Keeps the user's files panel height for ApplyFilesHeight.
void TKXMProjectBrowser::KeepFilesHeight() { m_filesHeight = m_pnlFiles->height(); }

void TKXMProjectBrowser::ApplyFilesHeight()
{
    // The height left for the two parts after the handle.
    const int down = m_splitterFiles->height() - m_splitterFiles->handleWidth();
    // Without a height of the user's, the file list, which is worked in all day, gets
    // the larger share of the column; the tree of a few projects needs little room.
    // A height kept from a larger screen still leaves the tree a few rows.
    const int files = m_filesHeight > 0 ? KXMViewRules::ClampPanelPart(m_filesHeight, down)
                                        : std::max(FilesPanelHeight, down * 3 / 5);
    // When the files panel would take all of the height, the sizes stay as they are.
    if (down > files)
        m_splitterFiles->setSizes({down - files, files});
}

// --- the tree ---------------------------------------------------------------------------------------

void TKXMProjectBrowser::InitTree()
{
    // Signals are blocked, so building the tree sends no currentItemChanged and therefore no
    // SelectionChanged.
    const QSignalBlocker blocker(m_tree);
    m_tree->SetRoot(m_app->Settings().SeqDir);
    if (QTreeWidgetItem *top = m_tree->topLevelItem(0))
        m_tree->expandItem(top);
}

TKXMTreeNode TKXMProjectBrowser::CurrentNode() const
{
    TKXMTreeNode node;
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return node;
    const int state = TzelDirectoryTreeView::StateIndex(item);
    node.Exists = true;
    node.Path = SelectedTreePath();
    node.ProjectFile = state == StateSEQ || state == StateMSEQ;
    // Only .seq children count, through NodeHasChildStates, so a folder of .mseq files alone does
    // not hold projects.
    node.HoldsProjects = !node.ProjectFile && TzelDirectoryTreeView::NodeHasChildStates(item, {StateSEQ});
    // Also true when nothing is selected.
    node.Single = m_tree->selectedItems().size() <= 1;
    return node;
}

QStringList TKXMProjectBrowser::ProjectNamesOfNode() const
{
    // Only .seq children are listed, with the extension cut off in any case: "Line.SEQ" becomes
    // "Line".
    QStringList names = TzelDirectoryTreeView::ChildNames(m_tree->currentItem(), {StateSEQ});
    for (QString &name : names)
        if (name.endsWith(QStringLiteral(".seq"), Qt::CaseInsensitive))
            name.chop(4);
    return names;
}

QString TKXMProjectBrowser::NodeText() const
{
    const QTreeWidgetItem *node = m_tree->currentItem();
    return node ? node->text(0) : QString();
}

QString TKXMProjectBrowser::SelectedTreePath() const
{
    return TzelDirectoryTreeView::GetFullPath(m_tree->currentItem());
}

QTreeWidgetItem *TKXMProjectBrowser::FindTreeItem(const QString &path) const
{
    // ".." is never a node: a start parameter must not reach outside the tree.
    QString relative = path;
    relative.replace(u'\\', u'/');
    // Backslashes become slashes first, so "a\..\b" is refused too. Any ".." part refuses the
    // path.
    if (relative.split(u'/').contains(QStringLiteral("..")))
        return nullptr;
    if (QTreeWidgetItem *node = m_tree->FindNode(relative))
        return node;
    // A project named without its extension.
    for (const char *extension : {".seq", ".mseq"})
        if (QTreeWidgetItem *node = m_tree->FindNode(relative + QLatin1String(extension)))
            return node;
    return nullptr;
}

void TKXMProjectBrowser::SelectTreeItem(QTreeWidgetItem *item)
{
    // setCurrentItem with the same item sends nothing, so each successful call ends in exactly one
    // Node signal.
    if (m_tree->currentItem() == item) {
        emit SelectionChanged(TKXMSelectionChange::Node); // selecting the node again signals nothing
        return;
    }
    m_tree->setCurrentItem(item); // its change signal tells of it, once
}

bool TKXMProjectBrowser::SelectTreePath(const QString &path)
{
    QTreeWidgetItem *item = FindTreeItem(path);
    if (!item)
        return false;
    SelectTreeItem(item);
    return true;
}

void TKXMProjectBrowser::MenuNodeAt(const QPoint &pos)
{
    const QTreeWidgetItem *node = m_tree->NodeAt(pos);
    // The node under the cursor, or the current node when the click hits empty space. It is kept
    // until MenuClosed.
    m_menuNodePath = TzelDirectoryTreeView::GetFullPath(node ? node : m_tree->currentItem());
}

void TKXMProjectBrowser::MenuClosed() { m_menuNodePath.clear(); }

QString TKXMProjectBrowser::MenuNodePath() const
{
    // With no menu open the selection stands in, so menu actions also work on the selected node.
    return m_menuNodePath.isEmpty() ? SelectedTreePath() : m_menuNodePath;
}

bool TKXMProjectBrowser::MenuNodeIsMultiPartProject() const
{
    const QString path = MenuNodePath();
    return !path.isEmpty() && IsMSEQFile(path);
}

void TKXMProjectBrowser::DeleteMenuNodeFile()
{
    const QString path = MenuNodePath();
    QTreeWidgetItem *node = nullptr;
    // Finds the node by comparing the full path of every item in the tree.
    for (QTreeWidgetItemIterator it(m_tree); *it && !node; ++it)
        if (TzelDirectoryTreeView::GetFullPath(*it) == path)
            node = *it;
    if (!node)
        return;
    // Only a project file of the tree's own folder goes, and only when it is gone the
    // node goes with it.
    if (!IsMSEQFile(path) || !QFileInfo(path).isFile() || !LiesInside(path, m_app->Settings().SeqDir))
        return;
    QFile file(path);
    if (!file.remove()) {
        // The message names the path and the system's error, and the node stays.
        KXMsg::ShowMsg(LangText(ZelLang::txtFileNotDeleted) + QStringLiteral(":\r\n") + path + QStringLiteral("\r\n")
                       + file.errorString());
        return;
    }
    delete node; // when it was the node shown, the tree chooses another and loads it
}

bool TKXMProjectBrowser::RefreshNodes()
{
    // The project shown stays shown, read again, rather than being closed with its node.
    const QString shown = SelectedTreePath();
    {
        // The rebuild runs with signals blocked, and a single SelectTreeItem afterwards sends one
        // Node signal.
        const QSignalBlocker blocker(m_tree);
        m_tree->RefreshNodes();
    }
    if (QTreeWidgetItem *node = shown.isEmpty() ? nullptr : m_tree->FindNode(shown)) {
        SelectTreeItem(node);
        return true;
    }
    // True when the shown node came back or nothing was shown. False when the shown node is gone.
    return shown.isEmpty();
}

void TKXMProjectBrowser::NodeShown()
{
    m_tree->viewport()->update();
    // The name column's width depends on the node's name, so it is worked out again.
    SizeFileColumns();
}

// --- the files ----------------------------------------------------------------------------------------

void TKXMProjectBrowser::SetRecentMode(int count)
{
    // -1 is manual mode, and no button stays down.
    m_app->SetRecentSampleCount(count);
    // Exactly the button of this count is down; none in manual mode.
    m_recentGroup->setExclusive(false);
    for (int i = 0; i < RecentButtonCount; ++i)
        m_recentBtn[i]->setChecked(count >= 0 && m_recentBtn[i]->property("Tag").toInt() == count);
    m_recentGroup->setExclusive(true);
}

void TKXMProjectBrowser::SetRecentCounts(const int (&counts)[RecentButtonCount])
{
    for (int i = 0; i < RecentButtonCount; ++i) {
        m_recentBtn[i]->setProperty("Tag", counts[i]);
        // A count of 0 is shown as the "all" caption.
        m_recentBtn[i]->setText(counts[i] == 0 ? LangText(ZelLang::txtAll) : QString::number(counts[i]));
    }
}

void TKXMProjectBrowser::SelectRecentFiles()
{
    m_app->Project().Data().SelectRecentFiles(m_app->RecentSampleCount());
    // Anchors the selection at the cursor, so a later shift-click extends from there. The view
    // then follows the data cursor.
    m_selection->SetAnchorToCurrent();
    m_filesGrid->SyncViewFromCursor();
    m_filesGrid->viewport()->update();
    UpdateFileCount();
}

void TKXMProjectBrowser::LoadSelection()
{
    TKXProject &project = m_app->Project();
    // The files open in bottom-up order when the project's load order says so.
    project.Data().OpenSelectedFiles(project.LoadOrder() == loBottomUp);
    m_filesGrid->viewport()->update();
    UpdateFileCount();
}

void TKXMProjectBrowser::FollowPickedRow()
{
    // Reading the chosen files walks the index; the list stays on the row picked.
    m_filesGrid->SyncCursorFromView();
    m_filesGrid->viewport()->update();
    UpdateFileCount();
}

void TKXMProjectBrowser::ShowNoFiles()
{
    // Clears the count text and repaints the grid.
    m_lFileCount->clear();
    m_filesGrid->viewport()->update();
}

void TKXMProjectBrowser::FilesGridCellClick(int column, Qt::KeyboardModifiers modifiers)
{
    m_selection->Click(column, modifiers);
    // A pick by hand no longer matches a recent count, so recent mode turns off.
    SetRecentMode(-1);
    emit SelectionChanged(TKXMSelectionChange::FilesClicked);
}

void TKXMProjectBrowser::FilesGridKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    m_selection->KeyUp(key, modifiers);
    SetRecentMode(-1);
    emit SelectionChanged(TKXMSelectionChange::FilesKeyed);
}

void TKXMProjectBrowser::UpdateFileCount()
{
    const TKXData &data = m_app->Project().Data();
    // FileCountText builds the label from the selected, loaded and total counts.
    m_lFileCount->setText(KXMViewRules::FileCountText(data.SelectedCount(), data.LoadedCount(), data.TotalCount()));
}

void TKXMProjectBrowser::SizeFileColumns()
{
    constexpr int CheckWidth = 30;
    const int client = m_filesGrid->viewport()->width();
    const TKXData &data = m_app->Project().Data();
    const QFont nameFont = TKXMFilesGridDelegate::NameFont(m_filesGrid->font());
    const QFont dateFont = TKXMFilesGridDelegate::DateFont(m_filesGrid->font());
    // 150 without a record. Otherwise the width of the current record's name part plus 12.
    int nameWidth = 150;
    if (data.DataSet().HasRecord()) {
        // The widest part of a name the column shows: the file name less the tree
        // node's name in front of it, when it is there (a ".mseq" project's name
        // seldom is).
        QString name = KXMViewRules::MeasurementDisplayName(data.DataSet().AsString(TKXData::dfFileName), QString());
        // With node "Line A.seq" and name "Line A 0012", only " 0012" is measured.
        const QString node = QFileInfo(NodeText()).completeBaseName();
        if (!node.isEmpty() && name.startsWith(node, Qt::CaseInsensitive))
            name.remove(0, node.size());
        nameWidth = QFontMetrics(nameFont).horizontalAdvance(name) + 12;
    }
    // The date column gets what the name and check columns leave, never below 0.
    int dateWidth = std::max(0, client - nameWidth - CheckWidth);
    const kx::TFormatSettings &formats = kx::FormatSettings();
    const int fullDate =
        QFontMetrics(dateFont).horizontalAdvance(formats.ShortDateFormat + u' ' + formats.ShortTimeFormat);
    // When the full date and time fit in that rest, the date column shrinks to them and the name
    // column takes the remainder. With client 300, name 100 and date text 120, the date gets 120
    // and the name 150.
    if (fullDate < dateWidth) {
        dateWidth = fullDate;
        nameWidth = std::max(0, client - dateWidth - CheckWidth);
    }
    m_filesGrid->setColumnWidth(0, nameWidth);
    m_filesGrid->setColumnWidth(1, dateWidth);
    m_filesGrid->setColumnWidth(2, CheckWidth);
}

// --- filters and the date window ------------------------------------------------------------------

void TKXMProjectBrowser::UpdateFilterPanels()
{
    TKXData &data = m_app->Project().Data();
    const TKXDateTimeFilter mode = data.DateTimeFilter();
    // The date window is made only for the date, days and shifts modes.
    const bool dateWindow = mode == dtfDate || mode == dtfDays || mode == dtfShifts;
    if (dateWindow)
        MakeDateWindow();
    // Once it exists, each panel shows only in its own mode, and both hide when the filter is off.
    if (m_pnlFilterDate) {
        m_pnlFilterDate->setVisible(mode == dtfDate);
        m_pnlFilterDays->setVisible(mode == dtfDays || mode == dtfShifts);
    }
    if (dateWindow) {
        // The rollback clears the flag at the end of the block, even on early exit.
        const QScopedValueRollback<bool> updating(m_updatingDateFilter, true);
        if (mode == dtfDate) {
            const QDate today = QDate::currentDate();
            for (QDateEdit *picker : {m_startDatePicker, m_endDatePicker})
                picker->setDateRange(QDate(100, 1, 1), QDate(today.year(), 12, 31));
            m_startDatePicker->setDate(kx::DateTimeToQDateTime(data.StartDate()).date());
            m_endDatePicker->setDate(kx::DateTimeToQDateTime(data.EndDate()).date());
        } else {
            if (auto *days = m_pnlFilterDays->findChild<QLabel *>(QStringLiteral("LDays")))
                days->setText(LangText(mode == dtfShifts ? ZelLang::txtWorkShifts : ZelLang::txtDays));
            // Only a count whose window starts on a real date can be typed.
            m_daysValidator->Max = MaxFilterCount();
            m_editFilterDays->setText(QString::number(CurrentFilterCount()));
        }
    }

    // The fields a filter can filter by: none, the trace id, the user fields.
    m_popupFilterFields->clear();
    const TKXProject &project = m_app->Project();
    QStringList captions{QString(), LangText(ZelLang::txtKXTraceID)};
    for (int field = phfUser1; field <= phfUser10; ++field)
        captions << project.GetFieldLabel(TKXField(field));
    for (int i = 0; i < captions.size(); ++i) {
        QAction *item = m_popupFilterFields->addAction(captions[i]);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, i] { PopupFilterClick(i); });
    }

    // The settings' count is held to 0..FilterPanelCount, so a negative count shows none.
    const int shownFilters = std::clamp(m_app->Settings().FilterCount, 0, int(FilterPanelCount));
    MakeFilterPanels(shownFilters);
    // Panels exist in one unbroken run from 0, so the loop stops at the first panel not yet made.
    for (int i = 0; i < FilterPanelCount && m_pnlFilter[i]; ++i) {
        TKXFilter *filter = data.GetFilter(i);
        const bool shown = i < shownFilters;
        m_pnlFilter[i]->setVisible(shown);
        const QString label = filter ? project.GetFieldLabel(filter->Field()) : QString();
        // The text is cleared when the panel is hidden or its field's label changed. Otherwise it
        // shows the filter's value. The label is set only after this compare.
        if (!shown || label != m_lFilterField[i]->text())
            m_comboFilter[i]->setEditText(QString());
        else if (filter)
            m_comboFilter[i]->setEditText(filter->Value());
        m_lFilterField[i]->setText(label);
    }
    m_lFileCount->setVisible(m_app->Settings().ShowFileCount);
}

void TKXMProjectBrowser::ApplyFilterInputs()
{
    TKXData &data = m_app->Project().Data();
    // A filter whose panel is hidden or not yet made gets an empty value.
    for (int i = 0; i < FilterPanelCount; ++i)
        if (TKXFilter *filter = data.GetFilter(i))
            filter->SetValue(m_pnlFilter[i] && m_pnlFilter[i]->isVisibleTo(m_pnlFiles) ? m_comboFilter[i]->currentText()
                                                                                       : QString());
    // The date window's inputs, once it has been shown; before, the index's own values hold.
    switch (m_pnlFilterDate ? data.DateTimeFilter() : dtfOff) {
    case dtfDate:
        data.SetStartDate(kx::QDateTimeToDateTime(m_startDatePicker->date().startOfDay()));
        data.SetEndDate(kx::QDateTimeToDateTime(m_endDatePicker->date().startOfDay()) + 1 - kx::OneSecond);
        break;
    case dtfDays:
        // Text that gives no valid count leaves the stored days unchanged.
        if (const auto days = KXMViewRules::FilterCountOf(m_editFilterDays->text(), MaxFilterCount()))
            data.SetFilterDays(*days);
        break;
    case dtfShifts:
        if (const auto shifts = KXMViewRules::FilterCountOf(m_editFilterDays->text(), MaxFilterCount()))
            data.SetFilterShifts(*shifts);
        break;
    default: break;
    }
    // The index filters again once every value is set.
    data.UpdateFilter();
}

int TKXMProjectBrowser::CurrentFilterCount() const
{
    const TKXData &data = m_app->Project().Data();
    return data.DateTimeFilter() == dtfShifts ? data.FilterShifts() : data.FilterDays();
}

int TKXMProjectBrowser::MaxFilterCount() const
{
    return m_app->Project().Data().DateTimeFilter() == dtfShifts ? KXMViewRules::MaxFilterShifts(kx::Date())
                                                                 : KXMViewRules::MaxFilterDays(kx::Date());
}

void TKXMProjectBrowser::SetDaysText(int days)
{
    // The edit may not exist yet. Setting the text fires textChanged, which applies the filter.
    MakeDateWindow();
    m_editFilterDays->setText(QString::number(days));
}

void TKXMProjectBrowser::FilterInputChanged()
{
    ApplyFilterInputs();
    emit SelectionChanged(TKXMSelectionChange::Filter);
}

void TKXMProjectBrowser::PopupFilterClick(int itemIndex)
{
    // The menu's 1-based Tag names the filter it was opened for.
    const int filterNo = m_popupFilterFields->property("Tag").toInt();
    TKXFilter *filter = m_app->Project().Data().GetFilter(filterNo - 1);
    if (!filter)
        return;
    const TKXField field = TKXData::FilterFieldFromIndex(itemIndex);
    filter->SetField(field);
    if (QLabel *label = m_lFilterField[filterNo - 1]) // a filter not offered has no panel yet
        label->setText(m_app->Project().GetFieldLabel(field));
    // The value stays: the same text may well mean something in the new field.
    m_app->Project().Data().UpdateFilter();
    emit SelectionChanged(TKXMSelectionChange::Filter);
}

void TKXMProjectBrowser::ComboFilterDropDown(int index)
{
    TKXFilter *filter = m_app->Project().Data().GetFilter(index);
    if (!filter)
        return;
    QComboBox *combo = m_comboFilter[index];
    const QString text = combo->currentText();
    // Signals are blocked while the list is refilled, and the typed text is put back afterwards.
    const QSignalBlocker blocker(combo);
    combo->clear();
    QStringList values =
        m_app->Project().Data().GetFieldValues(filter->Field(), floDistinctRecords).split(QStringLiteral("\r\n"));
    // A trailing CRLF leaves an empty last entry, which is dropped: "A\r\nB\r\n" gives A and B.
    if (!values.isEmpty() && values.constLast().isEmpty())
        values.removeLast();
    combo->addItems(values);
    combo->setEditText(text);
    // The open list is as wide as its longest entry, beyond the narrow field: values
    // alike at both ends (trace ids) stay apart.
    int widest = 0;
    for (const QString &value : values)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(value));
    // The open list's width is the widest value plus both frame widths, the scroll bar's width and
    // 12 pixels.
    combo->view()->setMinimumWidth(widest + 2 * combo->view()->frameWidth()
                                   + combo->view()->verticalScrollBar()->sizeHint().width() + 12);
}

void TKXMFilterCombo::showPopup()
{
    // The list is filled with fresh values before it opens.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}
