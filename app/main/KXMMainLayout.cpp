// The main window's controls: every panel, button, list and timer, with the names
// scripts and tests find them by, their fixed sizes and their places. What they do
// is wired in the theme files.
#include "app/main/KXMMain.h"

#include "app/controls/KXCaptionButton.h"
#include "app/controls/KXImages.h"
#include "app/controls/ZelControls.h"
#include "app/editors/KXObjectEditing.h"
#include "app/main/KXMFilesGrid.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMMainWidgets.h"
#include "app/main/KXMStatusPanels.h"
#include "app/main/KXMTopBand.h"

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

using namespace KXMControls;

namespace {

// Both tool rows use these icon keys: the monitor row and the dashboard row each get a refresh
// button and an edit button with the same icons.
const QString RefreshIcon = QStringLiteral("Large Icons\\Refresh negative");
const QString EditIcon = QStringLiteral("Large Icons\\Pen negative");
const QString NewIcon = QStringLiteral("New negativ");

} // namespace

// The central column holds the top band above SplitterTree, which holds the project browser and
// SplitterShapeProps; the latter holds the main panel and the design panel.
void TMainForm::CreateControls()
{
    auto *central = Named<QWidget>("PnlClient", this);
    auto *layout = Column(central);
    FTopBand = new TKXMTopBand(this);
    layout->addWidget(FTopBand);

    SplitterTree = Named<QSplitter>("SplitterTree", central, Qt::Horizontal);
    // Non-collapsible children cannot be dragged down to zero width, so the browser and the page
    // side stay reachable.
    SplitterTree->setChildrenCollapsible(false);
    SplitterTree->setHandleWidth(4);
    FBrowser = new TKXMProjectBrowser(this);
    SplitterTree->addWidget(FBrowser);

    SplitterShapeProps = Named<QSplitter>("SplitterShapeProps", SplitterTree, Qt::Horizontal);
    SplitterShapeProps->setChildrenCollapsible(false);
    SplitterShapeProps->setHandleWidth(4);
    SplitterShapeProps->addWidget(CreateMainPanel());
    SplitterShapeProps->addWidget(CreateDesignPanel());
    // Index 0 is the main panel and index 1 the design panel; the stretch factors give all extra
    // width to the page side, so the design panel keeps its width when the window is resized.
    SplitterShapeProps->setStretchFactor(0, 1);
    SplitterShapeProps->setStretchFactor(1, 0);
    SplitterTree->addWidget(SplitterShapeProps);
    SplitterTree->setStretchFactor(0, 0);
    SplitterTree->setStretchFactor(1, 1);
    // QSplitter spreads any room these sizes do not match in proportion to them, so 1000 only
    // weights the page side against the tree's width until the splitter is laid out.
    SplitterTree->setSizes({TKXMProjectBrowser::TreePanelWidth, 1000});
    // Stretch 1 lets the splitter take all the height below the top band.
    layout->addWidget(SplitterTree, 1);
    setCentralWidget(central);

    // statusBar() creates the window's status bar on its first call; the panels are placed in it.
    FStatus = new TKXMStatusPanels(statusBar());
    CreateNonVisual();
}

QWidget *TMainForm::CreateMainPanel()
{
    PnlMain = Named<QWidget>("PnlMain", this);
    auto *layout = Column(PnlMain);
    // The order of the pages fixes their indices: 0 monitor, 1 scans, 2 SEQ, 3 measurement file, 4
    // the empty TabSheet5. The bottom bar's button ids and ShowPageCtrlPage follow the same order.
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
    // PnlMonitor stacks the monitor tool row, the dashboard tool row and the page; only the page
    // gets stretch, so the tool rows keep their own height.
    PnlMonitor = Named<QWidget>("PnlMonitor", tab);
    auto *monitorLayout = Column(PnlMonitor);
    monitorLayout->addWidget(CreateMonitorTools());
    monitorLayout->addWidget(CreateDashboardTools());

    PnlPage = Named<QWidget>("PnlPage", PnlMonitor);
    // WA_StyledBackground lets a style sheet paint the background of a plain QWidget.
    PnlPage->setAttribute(Qt::WA_StyledBackground);
    CreatePageView(PnlPage);
    monitorLayout->addWidget(PnlPage, 1);

    // Created hidden and added to no layout; it is only a named child of PnlMonitor.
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

    // Exclusive: checking one layout button unchecks the others. Each button carries its TObjType
    // value twice, as its id in the group and as its "Tag" property.
    LayoutGroup = new QButtonGroup(PnlMonitorTools);
    LayoutGroup->setExclusive(true);
    // The order of this table is the order of the buttons in the row.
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
    // The feature combo starts hidden.
    ComboFeatures->hide();
    row->addWidget(ComboFeatures);
    // The stretch pushes the refresh and edit buttons to the right end of the row.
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
    // The tab bar takes all spare width of the row; without the drawn base no line runs under the
    // tabs.
    auto *tabs = Named<QTabBar>("TabCtrlDashboards", PnlDashboardTools);
    tabs->setDrawBase(false);
    row->addWidget(tabs, 1);
    row->addWidget(ToolRowButton("BtnNewDashboard", QStringLiteral("+"), PnlDashboardTools, false, NewIcon));
    row->addWidget(ToolRowButton("BtnRefreshDashboard", QString(), PnlDashboardTools, false, RefreshIcon));
    row->addWidget(ToolRowButton("Btn_PageEdit2", QString(), PnlDashboardTools, true, EditIcon));
    // The whole dashboard row starts hidden, so the monitor row shows first.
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
    // StrongFocus lets the scan paint box take keyboard focus by Tab and by click.
    PaintBoxScan->setFocusPolicy(Qt::StrongFocus);
    scanLayout->addWidget(PaintBoxScan, 1);
    auto *memo = Named<QPlainTextEdit>("MemoScan", scanPanel);
    memo->setReadOnly(true);
    // The scan memo is read-only and starts hidden.
    memo->hide();
    scanLayout->addWidget(memo);
    splitter->addWidget(scanPanel);
    // The list keeps its width when the window's changes; the user's choice is kept.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // FScanListWidth is only a weight until the page is laid out; ShowPageCtrlPage applies it
    // again once the scans page shows.
    splitter->setSizes({FScanListWidth, 800});
    // Every drag stores the list's width, so the next showing of the scans page restores what the
    // user chose.
    connect(splitter, &QSplitter::splitterMoved, this, [this] { FScanListWidth = ScanListBox->width(); });
    layout->addWidget(splitter);
    return tab;
}

QWidget *TMainForm::CreateSEQPage()
{
    auto *tab = Named<QWidget>("TabSEQ", PageCtrl);
    auto *layout = Column(tab);
    // Vertical: the header memo sits above the grid, weighted 120 to 600.
    auto *splitter = new QSplitter(Qt::Vertical, tab);
    SEQHeaderMemo = Named<QPlainTextEdit>("SEQHeaderMemo", splitter);
    SEQHeaderMemo->setReadOnly(true);
    // The tab stop distance is given in pixels.
    SEQHeaderMemo->setTabStopDistance(160);
    SEQGrid = Named<QTableWidget>("SEQGrid", splitter);
    // No edit triggers: the grid cannot be edited by the user.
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
    // Without wrapping, long lines of the file scroll sideways instead of breaking.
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
    // Ids run from 0 in this order and reach BottomBarClick unchanged, so BtnScan sends 1; they
    // match the PageCtrl indices of the pages built in CreateMainPanel.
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
    // findChild searches the window's whole object tree, so the buttons made as children of
    // PnlBottom are found by name. BtnMonitor starts checked because the stacked widget first
    // shows its first page, the monitor page.
    findChild<QToolButton *>(QStringLiteral("BtnMonitor"))->setChecked(true);
    findChild<QToolButton *>(QStringLiteral("BtnSEQ"))->setText(QStringLiteral("SEQ"));
    findChild<QToolButton *>(QStringLiteral("BtnMeasFile"))->setText(QStringLiteral("TXT"));
    // The measurement file and dashboard buttons start hidden.
    findChild<QToolButton *>(QStringLiteral("BtnMeasFile"))->hide();
    findChild<QToolButton *>(QStringLiteral("BtnDashboard"))->hide();
    // idClicked passes the id given when the button was added above.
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
    // Only object types with a NewObjButton name get a button, and cell counts only the buttons
    // made. The third one made has cell 2 and lands in row 1, column 0; the sixth has cell 5 and
    // lands in row 2, column 1.
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes()) {
        if (!row.NewObjButton)
            continue;
        QToolButton *button = ToolRowButton(row.NewObjButton, QString(), buttons, true, QString::fromUtf8(row.Icon));
        // Expanding horizontally, the two buttons of a row share the grid's width equally.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(button, cell / 2, cell % 2);
        ++cell;
    }
    objectsLayout->addWidget(buttons);
    objectsLayout->addSpacerItem(new QSpacerItem(200, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(objects);
    layout->addStretch(1);
    // The design panel starts hidden.
    PnlDesign->hide();
    return PnlDesign;
}

void TMainForm::CreateNonVisual()
{
    // The refresh timer is owned by the window and named so that it can be found; it is not
    // started here.
    RefreshTimer = new QTimer(this);
    RefreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
    // Stand-ins that carry the names scripts know; the dialogs themselves come from
    // the dialog service when they are needed.
    for (const char *name : {"AppEvents", "PrintDialog", "SavePdfDlg", "PDF", "DSrcFiles"}) {
        // Each holder is a plain QObject child of the window and goes when the window goes.
        auto *holder = new QObject(this);
        holder->setObjectName(QLatin1String(name));
    }
}

void TMainForm::ShowPageCtrlPage(int index)
{
    PageCtrl->setCurrentIndex(index);
    // A page is laid out once it is shown: the scan list gets its width then.
    auto *scan = PageCtrl->currentWidget()->findChild<QSplitter *>(QStringLiteral("SplitterScan"));
    // With FScanListWidth 150 and a splitter 900 wide the sizes become 150 and 750. A splitter
    // that is not wider than the stored width is left as it is.
    if (scan && scan->width() > FScanListWidth)
        scan->setSizes({FScanListWidth, scan->width() - FScanListWidth});
    const char *const buttons[] = {"BtnMonitor", "BtnScan", "BtnSEQ", "BtnMeasFile"};
    // Only indices 0 to 3 have a bottom button to check, in CreateBottomBar's order; since the
    // group is exclusive, checking one unchecks the others.
    if (index >= 0 && index < 4)
        if (auto *button = findChild<QToolButton *>(QLatin1String(buttons[index])))
            button->setChecked(true);
}
