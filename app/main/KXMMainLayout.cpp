// The main window's controls: every panel, button, list and timer, with the names
// scripts and tests find them by, their fixed sizes and their places. What they do
// is wired in the theme files.
#include "app/main/KXMMain.h"

#include "app/controls/KXCaptionButton.h"
#include "app/controls/KXImages.h"
#include "app/controls/ZelControls.h"
#include "app/editors/KXObjectEditing.h"
#include "app/main/KXMFilesGrid.h"
#include "app/main/KXMMainWidgets.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

template<typename T, typename... Args>
T *Named(const char *name, QWidget *parent, Args &&...args)
{
    auto *widget = new T(std::forward<Args>(args)..., parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template<typename T>
T *NamedString(const QString &name, QWidget *parent)
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

QHBoxLayout *Row(QWidget *panel, int margin = 0, int spacing = 4)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout *Column(QWidget *panel, int margin = 0, int spacing = 0)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// A flat button of a tool row: a glyph of the image collection, else its text.
template<typename TButton = QToolButton>
TButton *ToolRowButton(const char *name, const QString &text, QWidget *parent, bool checkable = false,
                       const QString &icon = QString())
{
    auto *button = Named<TButton>(name, parent);
    button->setText(text);
    if (!icon.isEmpty()) {
        button->setIcon(TKXDMImages::Icon(icon));
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

const QString RefreshIcon = QStringLiteral("Large Icons\\Refresh negative");
const QString EditIcon = QStringLiteral("Large Icons\\Pen negative");
const QString NewIcon = QStringLiteral("New negativ");

} // namespace

void TMainForm::CreateControls()
{
    auto *central = Named<QWidget>("PnlClient", this);
    auto *layout = Column(central);
    layout->addWidget(CreateTopBand());

    SplitterTree = Named<QSplitter>("SplitterTree", central, Qt::Horizontal);
    SplitterTree->setChildrenCollapsible(false);
    SplitterTree->setHandleWidth(4);
    SplitterTree->addWidget(CreateTreePanel());

    SplitterShapeProps = Named<QSplitter>("SplitterShapeProps", SplitterTree, Qt::Horizontal);
    SplitterShapeProps->setChildrenCollapsible(false);
    SplitterShapeProps->setHandleWidth(4);
    SplitterShapeProps->addWidget(CreateMainPanel());
    SplitterShapeProps->addWidget(CreateDesignPanel());
    SplitterShapeProps->setStretchFactor(0, 1);
    SplitterShapeProps->setStretchFactor(1, 0);
    SplitterTree->addWidget(SplitterShapeProps);
    SplitterTree->setStretchFactor(0, 0);
    SplitterTree->setStretchFactor(1, 1);
    SplitterTree->setSizes({TreePanelWidth, 1000});
    layout->addWidget(SplitterTree, 1);
    setCentralWidget(central);

    CreateStatusBar();
    CreateNonVisual();
}

QWidget *TMainForm::CreateTopBand()
{
    PnlTop = Named<QWidget>("PnlTop", this);
    PnlTop->setFixedHeight(TopBandHeight);
    PnlTop->setAttribute(Qt::WA_StyledBackground);
    auto *layout = Row(PnlTop, 0, 0);

    ToolBar = Named<QToolBar>("ToolBar", PnlTop);
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto toolButton = [this](const char *name, bool checkable = false, const char *icon = nullptr) {
        auto *button = Named<QToolButton>(name, ToolBar);
        button->setIcon(TKXDMImages::Icon(QStringLiteral("Large Icons\\%1 negative").arg(QLatin1String(icon))));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(ToolButtonSize, ToolButtonSize);
        button->setCheckable(checkable);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFocusPolicy(Qt::NoFocus);
        ToolBar->addWidget(button);
        return button;
    };
    toolButton("ToolBtnClose", false, "CloseX");
    toolButton("ToolBtnOpen", false, "Open");
    // Opening a project is the tree's job; the button is kept for scripts.
    ToolBar->actions().constLast()->setVisible(false);
    toolButton("ToolBtnSave", false, "Save");
    toolButton("ToolBtnPrint", false, "Printer");
    ToolBar->addSeparator();
    ToolBtnTimer = toolButton("ToolBtnTimer", true, "Timer");
    ToolBtnFullScreen = toolButton("ToolBtnFullScreen", false, "FullScreen");
    ToolBtnFullScreen->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBtnFullScreen->setFixedSize(ToolButtonSize + 14, ToolButtonSize);
    layout->addWidget(ToolBar);
    layout->addStretch(1);

    auto *logo = Named<TKXMLogo>("Image1", PnlTop);
    layout->addWidget(logo);
    return PnlTop;
}

QWidget *TMainForm::CreateTreePanel()
{
    PnlTree = Named<QWidget>("PnlTree", this);
    PnlTree->setMinimumWidth(FilesPanelMinWidth);
    auto *layout = Column(PnlTree);
    SplitterFiles = Named<QSplitter>("SplitterFiles", PnlTree, Qt::Vertical);
    SplitterFiles->setChildrenCollapsible(false);
    SplitterFiles->setHandleWidth(4);

    Tree = Named<TzelDirectoryTreeView>("Tree", SplitterFiles);
    Tree->setHeaderHidden(true);
    Tree->SetShowFiles(true);
    Tree->SetFileMask(QStringLiteral("*.seq;*.mseq"));
    Tree->SetStateImages({QIcon(), TKXDMImages::Icon(QStringLiteral("Tree Icons\\KX dark_red")),
                          TKXDMImages::Icon(QStringLiteral("Tree Icons\\Trovane"))});
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->setMinimumHeight(60);
    SplitterFiles->addWidget(Tree);
    SplitterFiles->addWidget(CreateFilesPanel());
    SplitterFiles->setStretchFactor(0, 1);
    SplitterFiles->setStretchFactor(1, 0);
    SplitterFiles->setSizes({400, FilesPanelHeight});
    layout->addWidget(SplitterFiles);
    return PnlTree;
}

QWidget *TMainForm::CreateFilesPanel()
{
    PnlFiles = Named<QWidget>("PnlFiles", this);
    PnlFiles->setMinimumSize(FilesPanelMinWidth, FilesPanelMinHeight);
    PnlFiles->setAttribute(Qt::WA_StyledBackground);
    auto *layout = Column(PnlFiles, 0, 0);
    layout->addWidget(CreateFilterDatePanels());
    for (int i = 0; i < FilterPanelCount; ++i)
        layout->addWidget(CreateFilterPanel(i));
    layout->addWidget(CreateRecentPanel());

    FilesGrid = Named<TKXMFilesGrid>("FilesGrid", PnlFiles);
    layout->addWidget(FilesGrid, 1);

    LFileCount = Named<QLabel>("LFileCount", PnlFiles);
    LFileCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LFileCount->setContentsMargins(4, 2, 6, 2);
    layout->addWidget(LFileCount);
    return PnlFiles;
}

QWidget *TMainForm::CreateFilterDatePanels()
{
    auto *holder = new QWidget(PnlFiles);
    auto *column = Column(holder);

    PnlFilterDate = Named<QWidget>("PnlFilterDate", holder);
    auto *dateRow = Row(PnlFilterDate, 4, 4);
    LDateFilter = Named<QLabel>("LDateFilter", PnlFilterDate);
    StartDatePicker = Named<QDateEdit>("StartDatePicker", PnlFilterDate);
    StartDatePicker->setCalendarPopup(true);
    StartDatePicker->setMaximumWidth(110);
    auto *separator = Named<QLabel>("LDateSeparator", PnlFilterDate);
    separator->setText(QStringLiteral("-"));
    EndDatePicker = Named<QDateEdit>("EndDatePicker", PnlFilterDate);
    EndDatePicker->setCalendarPopup(true);
    EndDatePicker->setMaximumWidth(110);
    dateRow->addWidget(LDateFilter);
    dateRow->addWidget(StartDatePicker, 1);
    dateRow->addWidget(separator);
    dateRow->addWidget(EndDatePicker, 1);
    column->addWidget(PnlFilterDate);

    PnlFilterDays = Named<QWidget>("PnlFilterDays", holder);
    auto *daysRow = Row(PnlFilterDays, 4, 4);
    auto *days = Named<QLabel>("LDays", PnlFilterDays);
    EditFilterDays = Named<QLineEdit>("EditFilterDays", PnlFilterDays);
    EditFilterDays->setMaximumWidth(60);
    EditFilterDays->setAlignment(Qt::AlignRight);
    daysRow->addWidget(days);
    daysRow->addStretch(1);
    daysRow->addWidget(ToolRowButton("BtnDecDays", QStringLiteral("-"), PnlFilterDays));
    daysRow->addWidget(EditFilterDays);
    daysRow->addWidget(ToolRowButton("BtnIncDays", QStringLiteral("+"), PnlFilterDays));
    column->addWidget(PnlFilterDays);
    return holder;
}

QWidget *TMainForm::CreateFilterPanel(int index)
{
    const QString n = QString::number(index + 1);
    auto *panel = NamedString<QWidget>(QStringLiteral("PnlFilter") + n, PnlFiles);
    panel->setProperty("Tag", index + 1);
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
    PnlFilter[index] = panel;
    LFilterField[index] = label;
    ComboFilter[index] = combo;
    return panel;
}

QWidget *TMainForm::CreateRecentPanel()
{
    auto *panel = Named<QWidget>("PnlRecent", PnlFiles);
    auto *row = Row(panel, 4, 2);
    LRecentMeasurements = Named<QLabel>("LRecentMeasurements", panel);
    row->addWidget(LRecentMeasurements, 1);
    RecentGroup = new QButtonGroup(panel);
    RecentGroup->setExclusive(true);
    for (int i = 0; i < RecentButtonCount; ++i) {
        auto *button = NamedString<QToolButton>(QStringLiteral("Recent%1Btn").arg(i + 1), panel);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setMinimumWidth(34);
        RecentGroup->addButton(button, i + 1);
        RecentBtn[i] = button;
        row->addWidget(button);
    }
    return panel;
}

QWidget *TMainForm::CreateMainPanel()
{
    PnlMain = Named<QWidget>("PnlMain", this);
    auto *layout = Column(PnlMain);
    PageCtrl = Named<QStackedWidget>("PageCtrl", PnlMain);
    PageCtrl->addWidget(CreateMonitorPage());
    PageCtrl->addWidget(CreateScansPage());
    PageCtrl->addWidget(CreateSEQPage());
    PageCtrl->addWidget(CreateMeasFilePage());
    PageCtrl->addWidget(Named<QWidget>("TabSheet5", PageCtrl));
    layout->addWidget(PageCtrl, 1);
    layout->addWidget(CreateBottomBar());
    return PnlMain;
}

QWidget *TMainForm::CreateMonitorPage()
{
    auto *tab = Named<QWidget>("TabMonitor", PageCtrl);
    auto *layout = Column(tab);
    PnlMonitor = Named<QWidget>("PnlMonitor", tab);
    auto *monitorLayout = Column(PnlMonitor);
    monitorLayout->addWidget(CreateMonitorTools());
    monitorLayout->addWidget(CreateDashboardTools());

    PnlPage = Named<QWidget>("PnlPage", PnlMonitor);
    PnlPage->setAttribute(Qt::WA_StyledBackground);
    CreatePageView(PnlPage);
    monitorLayout->addWidget(PnlPage, 1);

    auto *nextPage = Named<QWidget>("PnlNextPage", PnlMonitor);
    nextPage->hide();
    layout->addWidget(PnlMonitor);
    return tab;
}

QWidget *TMainForm::CreateMonitorTools()
{
    PnlMonitorTools = Named<QWidget>("PnlMonitorTools", this);
    PnlMonitorTools->setAttribute(Qt::WA_StyledBackground);
    // A narrow window cuts the row off at the right rather than growing wider than
    // the screen.
    PnlMonitorTools->setMinimumWidth(120);
    auto *row = Row(PnlMonitorTools, 4, 2);
    row->addWidget(ToolRowButton("BtnFirst", QStringLiteral("\u00ab"), PnlMonitorTools));
    row->addWidget(ToolRowButton("BtnPrior", QStringLiteral("\u2039"), PnlMonitorTools));
    EditPageNo = Named<QLineEdit>("EditPageNo", PnlMonitorTools);
    EditPageNo->setFixedWidth(64);
    EditPageNo->setAlignment(Qt::AlignCenter);
    row->addWidget(EditPageNo);
    row->addWidget(ToolRowButton("BtnNext", QStringLiteral("\u203a"), PnlMonitorTools));
    row->addWidget(ToolRowButton("BtnLast", QStringLiteral("\u00bb"), PnlMonitorTools));
    row->addSpacing(16);

    LayoutGroup = new QButtonGroup(PnlMonitorTools);
    LayoutGroup->setExclusive(true);
    const struct
    {
        const char *Name;
        TObjType Layout;
    } layouts[] = {
        {"BtnLayout_FeatBox", otFeatTable},          {"BtnLayout_LineChart", otTrendChartGroup},
        {"BtnLayout_StatsTable", otStatsTable},      {"BtnLayout_ProfileChart", otProfileChart},
        {"BtnLayout_ShiftTable", otShiftTable},      {"BtnLayout_LineCycleChart", otLineCycleChart},
    };
    for (const auto &entry : layouts) {
        // In a narrow window the captions give way with "..." instead of being cut.
        auto *button = ToolRowButton<TKXCaptionButton>(entry.Name, QString(), PnlMonitorTools, true);
        button->setProperty("Tag", int(entry.Layout));
        LayoutGroup->addButton(button, int(entry.Layout));
        row->addWidget(button);
    }
    ComboFeatures = Named<QComboBox>("ComboFeatures", PnlMonitorTools);
    ComboFeatures->setMinimumWidth(120);
    ComboFeatures->hide();
    row->addWidget(ComboFeatures);
    row->addStretch(1);
    row->addWidget(ToolRowButton("BtnRefreshMonitor", QString(), PnlMonitorTools, false, RefreshIcon));
    row->addWidget(ToolRowButton("Btn_PageEdit", QString(), PnlMonitorTools, true, EditIcon));
    return PnlMonitorTools;
}

QWidget *TMainForm::CreateDashboardTools()
{
    PnlDashboardTools = Named<QWidget>("PnlDashboardTools", this);
    PnlDashboardTools->setAttribute(Qt::WA_StyledBackground);
    PnlDashboardTools->setMinimumWidth(120);
    auto *row = Row(PnlDashboardTools, 4, 2);
    auto *tabs = Named<QTabBar>("TabCtrlDashboards", PnlDashboardTools);
    tabs->setDrawBase(false);
    row->addWidget(tabs, 1);
    row->addWidget(ToolRowButton("BtnNewDashboard", QStringLiteral("+"), PnlDashboardTools, false, NewIcon));
    row->addWidget(ToolRowButton("BtnRefreshDashboard", QString(), PnlDashboardTools, false, RefreshIcon));
    row->addWidget(ToolRowButton("Btn_PageEdit2", QString(), PnlDashboardTools, true, EditIcon));
    PnlDashboardTools->hide();
    return PnlDashboardTools;
}

QWidget *TMainForm::CreateScansPage()
{
    auto *tab = Named<QWidget>("TabScans", PageCtrl);
    auto *layout = Row(tab, 0, 0);
    auto *splitter = Named<QSplitter>("SplitterScan", tab, Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    ScanListBox = Named<QListWidget>("ScanListBox", splitter);
    ScanListBox->setMinimumWidth(80);
    splitter->addWidget(ScanListBox);

    auto *scanPanel = Named<QWidget>("PnlScan", splitter);
    auto *scanLayout = Column(scanPanel);
    auto *measurement = Named<QLabel>("LScanMeasurement", scanPanel);
    measurement->setContentsMargins(8, 4, 8, 4);
    scanLayout->addWidget(measurement);
    PaintBoxScan = Named<TzelPaintBox>("PaintBoxScan", scanPanel);
    PaintBoxScan->setFocusPolicy(Qt::StrongFocus);
    scanLayout->addWidget(PaintBoxScan, 1);
    auto *memo = Named<QPlainTextEdit>("MemoScan", scanPanel);
    memo->setReadOnly(true);
    memo->hide();
    scanLayout->addWidget(memo);
    splitter->addWidget(scanPanel);
    // The list keeps its width when the window's changes; the user's choice is kept.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({FScanListWidth, 800});
    connect(splitter, &QSplitter::splitterMoved, this, [this] { FScanListWidth = ScanListBox->width(); });
    layout->addWidget(splitter);
    return tab;
}

QWidget *TMainForm::CreateSEQPage()
{
    auto *tab = Named<QWidget>("TabSEQ", PageCtrl);
    auto *layout = Column(tab);
    auto *splitter = new QSplitter(Qt::Vertical, tab);
    SEQHeaderMemo = Named<QPlainTextEdit>("SEQHeaderMemo", splitter);
    SEQHeaderMemo->setReadOnly(true);
    SEQHeaderMemo->setTabStopDistance(160);
    SEQGrid = Named<QTableWidget>("SEQGrid", splitter);
    SEQGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitter->addWidget(SEQHeaderMemo);
    splitter->addWidget(SEQGrid);
    splitter->setSizes({120, 600});
    layout->addWidget(splitter);
    return tab;
}

QWidget *TMainForm::CreateMeasFilePage()
{
    auto *tab = Named<QWidget>("TabMeasFile", PageCtrl);
    auto *layout = Column(tab);
    MemoMeasFile = Named<QPlainTextEdit>("MemoMeasFile", tab);
    MemoMeasFile->setReadOnly(true);
    MemoMeasFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(MemoMeasFile);
    return tab;
}

QWidget *TMainForm::CreateBottomBar()
{
    PnlBottom = Named<QWidget>("PnlBottom", this);
    PnlBottom->setFixedHeight(BottomBarHeight);
    PnlBottom->setAttribute(Qt::WA_StyledBackground);
    auto *row = Row(PnlBottom, 0, 0);
    auto *views = new QButtonGroup(PnlBottom);
    views->setExclusive(true);
    const char *const names[] = {"BtnMonitor", "BtnScan", "BtnSEQ", "BtnMeasFile", "BtnDashboard"};
    int id = 0;
    for (const char *name : names) {
        auto *button = ToolRowButton(name, QString(), PnlBottom, true);
        button->setFixedHeight(BottomBarHeight);
        button->setMinimumWidth(80);
        views->addButton(button, id++);
        row->addWidget(button);
    }
    row->addStretch(1);
    findChild<QToolButton *>(QStringLiteral("BtnMonitor"))->setChecked(true);
    findChild<QToolButton *>(QStringLiteral("BtnSEQ"))->setText(QStringLiteral("SEQ"));
    findChild<QToolButton *>(QStringLiteral("BtnMeasFile"))->setText(QStringLiteral("TXT"));
    findChild<QToolButton *>(QStringLiteral("BtnMeasFile"))->hide();
    findChild<QToolButton *>(QStringLiteral("BtnDashboard"))->hide();
    connect(views, &QButtonGroup::idClicked, this, [this](int button) { BottomBarClick(button); });
    return PnlBottom;
}

QWidget *TMainForm::CreateDesignPanel()
{
    // As wide as its buttons and the properties frame need, at least 200 pixels.
    PnlDesign = Named<QWidget>("PnlDesign", this);
    PnlDesign->setAttribute(Qt::WA_StyledBackground);
    auto *layout = Column(PnlDesign);
    auto *objects = Named<QWidget>("PnlObjects", PnlDesign);
    auto *objectsLayout = Column(objects, 0, 0);
    PnlObjectsTitle = Named<QLabel>("PnlObjectsTitle", objects);
    PnlObjectsTitle->setContentsMargins(8, 4, 8, 4);
    objectsLayout->addWidget(PnlObjectsTitle);
    auto *buttons = new QWidget(objects);
    // Two captioned buttons a row: the captions stay readable in the panel's width.
    auto *grid = new QGridLayout(buttons);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(2);
    int cell = 0;
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes()) {
        if (!row.NewObjButton)
            continue;
        QToolButton *button = ToolRowButton(row.NewObjButton, QString(), buttons, true, QString::fromUtf8(row.Icon));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(button, cell / 2, cell % 2);
        ++cell;
    }
    objectsLayout->addWidget(buttons);
    objectsLayout->addSpacerItem(new QSpacerItem(200, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(objects);
    layout->addStretch(1);
    PnlDesign->hide();
    return PnlDesign;
}

void TMainForm::CreateStatusBar()
{
    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    StatusPanelWarning = Named<TKXMStatusWarning>("StatusPanel0", bar);
    StatusPanelWarning->setFixedWidth(StatusPanelWidths[0]);
    StatusPanelFileName = Named<QLabel>("StatusPanel1", bar);
    StatusPanelFileName->setFixedWidth(StatusPanelWidths[1]);
    StatusPanelStation = Named<QLabel>("StatusPanel2", bar);
    StatusPanelStation->setFixedWidth(StatusPanelWidths[2]);
    StatusPanelStation->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusPanelLive = Named<QLabel>("StatusPanel3", bar);
    // The last panel takes the rest of the bar, as status bars do: the live state
    // ("Listening on port 777 (connected)", "Received: ...") needs the room.
    StatusPanelLive->setMinimumWidth(StatusPanelWidths[3]);
    bar->addWidget(StatusPanelWarning);
    bar->addWidget(StatusPanelFileName);
    bar->addWidget(StatusPanelStation);
    bar->addWidget(StatusPanelLive, 1);
}

void TMainForm::CreateNonVisual()
{
    RefreshTimer = new QTimer(this);
    RefreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
    // Stand-ins that carry the names scripts know; the dialogs themselves come from
    // the dialog service when they are needed.
    for (const char *name : {"AppEvents", "PrintDialog", "SavePdfDlg", "PDF", "DSrcFiles"}) {
        auto *holder = new QObject(this);
        holder->setObjectName(QLatin1String(name));
    }
}

void TMainForm::ShowPageCtrlPage(int index)
{
    PageCtrl->setCurrentIndex(index);
    // A page is laid out once it is shown: the scan list gets its width then.
    auto *scan = PageCtrl->currentWidget()->findChild<QSplitter *>(QStringLiteral("SplitterScan"));
    if (scan && scan->width() > FScanListWidth)
        scan->setSizes({FScanListWidth, scan->width() - FScanListWidth});
    const char *const buttons[] = {"BtnMonitor", "BtnScan", "BtnSEQ", "BtnMeasFile"};
    if (index >= 0 && index < 4)
        if (auto *button = findChild<QToolButton *>(QLatin1String(buttons[index])))
            button->setChecked(true);
}
