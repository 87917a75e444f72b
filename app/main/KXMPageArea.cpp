/*
 * Builds the main window's central area: a stack of pages (monitor, scans, SEQ, TXT and one empty
 * page) above a bottom bar of exclusive view buttons. The monitor page holds either the monitor
 * tool row or the dashboard row above the page view. The scan, SEQ and TXT pages get their
 * controls only when first shown or through MakeAllControls, and each is then put in the tab order
 * after the pages before it. The bottom buttons and the dashboard row report the user's choices
 * through signals, and the caller answers with ShowTab and the other Show methods. ShowSEQView
 * splits a SEQ file into a header memo and a table.
 */
#include "app/main/KXMPageArea.h"

#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMCaptions.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMMonitorTools.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMScanPage.h"
#include "app/model/KXMViewRules.h"
#include "core/common/KXMsg.h"
#include "core/common/ZelLang.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLayout>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>

using namespace KXMCaptions;
using namespace KXMControls;
using namespace ZelLang;

namespace {

// Rows name controls by the object names given to them below. The SEQ and TXT buttons are not
// listed because CreateBottomBar gives them fixed texts.
constexpr TCaptionRow Captions[] = {
    {"BtnRefreshDashboard", txtRepaint, false, ckHint},
    {"Btn_PageEdit2", txtEditReport, false, ckHint},
    {"BtnNewDashboard", txtNewDashboard, false, ckHint},
    {"BtnMonitor", txtMonitor, false, ckCaption},
    {"BtnScan", txtScans, false, ckCaption},
};

const QString RefreshIcon = QStringLiteral("Large Icons\\Refresh negative");
const QString EditIcon = QStringLiteral("Large Icons\\Pen negative");
const QString NewIcon = QStringLiteral("New negativ");

} // namespace

// The order of the addWidget calls sets the stack indices (monitor 0, scans 1, SEQ 2, TXT 3, empty
// page 4), and the Tab constants passed to ShowTab must match this order.
TKXMPageArea::TKXMPageArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PnlMain"));
    auto *layout = Column(this);
    m_pageCtrl = Named<QStackedWidget>("PageCtrl", this);
    m_pageCtrl->addWidget(CreateMonitorPage(m_pageCtrl));
    m_scanPage = new TKXMScanPage(m_pageCtrl);
    m_pageCtrl->addWidget(m_scanPage);
    // The scan, SEQ and TXT views get their controls when they are first shown.
    m_seqTab = Named<QWidget>("TabSEQ", m_pageCtrl);
    m_pageCtrl->addWidget(m_seqTab);
    m_measFileTab = Named<QWidget>("TabMeasFile", m_pageCtrl);
    m_pageCtrl->addWidget(m_measFileTab);
    m_pageCtrl->addWidget(Named<QWidget>("TabSheet5", m_pageCtrl));
    layout->addWidget(m_pageCtrl, 1);
    layout->addWidget(CreateBottomBar());
}

QWidget *TKXMPageArea::CreateMonitorPage(QStackedWidget *pages)
{
    auto *tab = Named<QWidget>("TabMonitor", pages);
    auto *layout = Column(tab);
    m_monitorPanel = Named<QWidget>("PnlMonitor", tab);
    auto *monitorLayout = Column(m_monitorPanel);
    m_tools = new TKXMMonitorTools(m_monitorPanel);
    monitorLayout->addWidget(m_tools);
    // CreateDashboardTools parents its row to m_monitorPanel, so it must run after the panel is
    // made.
    monitorLayout->addWidget(CreateDashboardTools());

    m_pagePanel = Named<QWidget>("PnlPage", m_monitorPanel);
    m_pagePanel->setAttribute(Qt::WA_StyledBackground);
    auto *pageLayout = Column(m_pagePanel);
    // The page view can be lent to another layout; TakeBackPageView returns it to this panel.
    m_pageView = Named<TKXMPageView>("PaintBox", m_pagePanel);
    pageLayout->addWidget(m_pageView);
    monitorLayout->addWidget(m_pagePanel, 1);

    auto *nextPage = Named<QWidget>("PnlNextPage", m_monitorPanel);
    nextPage->hide();
    layout->addWidget(m_monitorPanel);
    return tab;
}

QWidget *TKXMPageArea::CreateDashboardTools()
{
    m_dashboardTools = Named<QWidget>("PnlDashboardTools", m_monitorPanel);
    m_dashboardTools->setAttribute(Qt::WA_StyledBackground);
    m_dashboardTools->setMinimumWidth(120);
    auto *row = Row(m_dashboardTools, 4, 2);
    m_dashboards = Named<QTabBar>("TabCtrlDashboards", m_dashboardTools);
    m_dashboards->setDrawBase(false);
    row->addWidget(m_dashboards, 1);
    QToolButton *add = ToolRowButton("BtnNewDashboard", QStringLiteral("+"), m_dashboardTools, false, NewIcon);
    row->addWidget(add);
    QToolButton *refresh = ToolRowButton("BtnRefreshDashboard", QString(), m_dashboardTools, false, RefreshIcon);
    row->addWidget(refresh);
    m_dashboardEdit = ToolRowButton("Btn_PageEdit2", QString(), m_dashboardTools, true, EditIcon);
    row->addWidget(m_dashboardEdit);
    // The dashboard row starts hidden; ShowDashboardTools swaps it with the monitor tool row.
    m_dashboardTools->hide();

    connect(add, &QToolButton::clicked, this, [this] { BtnNewDashboardClick(); });
    connect(refresh, &QToolButton::clicked, this, &TKXMPageArea::DashboardRefreshClicked);
    connect(m_dashboardEdit, &QToolButton::clicked, this, &TKXMPageArea::DashboardEditClicked);
    connect(m_dashboards, &QTabBar::currentChanged, this, [this] { TabCtrlDashboardsChange(); });
    // The first tab added is current at once, without a change: a click on the current
    // tab opens it all the same.
    connect(m_dashboards, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click beside the tabs reports index -1 and is ignored.
        if (index >= 0 && index == m_dashboards->currentIndex())
            TabCtrlDashboardsChange();
    });
    return m_dashboardTools;
}

void TKXMPageArea::MakeAllControls()
{
    // Each Make method returns early once its view exists, so calling this again does nothing.
    MakeScanView();
    MakeSEQView();
    MakeMeasFileView();
}

void TKXMPageArea::MakeScanView()
{
    // The tab order is set only when MakeControls returns true.
    if (m_scanPage->MakeControls())
        PutInTabOrder(*m_scanPage);
}

void TKXMPageArea::PutInTabOrder(QWidget &view)
{
    // After the pages before it.
    QList<QWidget *> before;
    // Collects every page that lies before the view in the stack; for the SEQ page at index 2
    // these are the monitor and scan pages.
    for (int i = 0; i < m_pageCtrl->indexOf(&view); ++i)
        before << m_pageCtrl->widget(i);
    KXMControls::PutInTabOrder(view, before);
}

void TKXMPageArea::MakeSEQView()
{
    // m_seqGrid marks the view as built; the grid and the header memo are made together.
    if (m_seqGrid)
        return;
    auto *layout = Column(m_seqTab);
    auto *splitter = new QSplitter(Qt::Vertical, m_seqTab);
    m_seqHeaderMemo = Named<QPlainTextEdit>("SEQHeaderMemo", splitter);
    m_seqHeaderMemo->setReadOnly(true);
    // The wide tab stop lines up the values behind the two tabs that ShowSEQView puts into each
    // header line.
    m_seqHeaderMemo->setTabStopDistance(160);
    m_seqGrid = Named<QTableWidget>("SEQGrid", splitter);
    m_seqGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitter->addWidget(m_seqHeaderMemo);
    splitter->addWidget(m_seqGrid);
    // The header memo starts small and the grid takes the rest of the height.
    splitter->setSizes({120, 600});
    layout->addWidget(splitter);
    PutInTabOrder(*m_seqTab);
}

void TKXMPageArea::MakeMeasFileView()
{
    // A null memo means the view has not been built yet; ClearMeasFileView relies on the same
    // check.
    if (m_memoMeasFile)
        return;
    auto *layout = Column(m_measFileTab);
    m_memoMeasFile = Named<QPlainTextEdit>("MemoMeasFile", m_measFileTab);
    m_memoMeasFile->setReadOnly(true);
    m_memoMeasFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_memoMeasFile);
    PutInTabOrder(*m_measFileTab);
}

QWidget *TKXMPageArea::CreateBottomBar()
{
    auto *bar = Named<QWidget>("PnlBottom", this);
    bar->setFixedHeight(BottomBarHeight);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = Row(bar, 0, 0);
    // The ids run from 0 in the order of the names; the View constants used below must equal them.
    m_views = new QButtonGroup(bar);
    m_views->setExclusive(true);
    const char *const names[] = {"BtnMonitor", "BtnScan", "BtnSEQ", "BtnMeasFile", "BtnDashboard"};
    int id = 0;
    for (const char *name : names) {
        auto *button = ToolRowButton(name, QString(), bar, true);
        button->setFixedHeight(BottomBarHeight);
        button->setMinimumWidth(80);
        m_views->addButton(button, id++);
        row->addWidget(button);
    }
    row->addStretch(1);
    m_views->button(ViewMonitor)->setChecked(true);
    m_views->button(ViewSEQ)->setText(QStringLiteral("SEQ"));
    m_views->button(ViewMeasFile)->setText(QStringLiteral("TXT"));
    // The TXT button is shown only through SetServiceViews(true).
    m_views->button(ViewMeasFile)->hide();
    m_views->button(ViewDashboard)->hide();
    // The id is only passed on; this widget does not switch pages itself.
    connect(m_views, &QButtonGroup::idClicked, this, &TKXMPageArea::ViewChosen);
    return bar;
}

void TKXMPageArea::TakeBackPageView() { m_pagePanel->layout()->addWidget(m_pageView); }

QAbstractButton *TKXMPageArea::ViewButton(int view) const { return m_views->button(view); }

int TKXMPageArea::CurrentTab() const { return m_pageCtrl->currentIndex(); }

void TKXMPageArea::ShowTab(int tab)
{
    // The view is built before it becomes current, so it never appears without its controls. Index
    // 4 has no bottom button, so the buttons stay as they were.
    if (tab == TabScans)
        MakeScanView();
    else if (tab == TabSEQ)
        MakeSEQView();
    else if (tab == TabMeasFile)
        MakeMeasFileView();
    m_pageCtrl->setCurrentIndex(tab);
    // Runs on every switch to the scan page, once it is the current widget.
    if (m_pageCtrl->currentWidget() == m_scanPage)
        m_scanPage->ApplyListWidth();
    // The tabs and the bottom buttons share their order up to the TXT view.
    if (tab >= TabMonitor && tab <= TabMeasFile)
        m_views->button(tab)->setChecked(true);
}

void TKXMPageArea::ShowDashboardTools(bool dashboards)
{
    // Exactly one of the two rows is visible at a time.
    m_tools->setVisible(!dashboards);
    m_dashboardTools->setVisible(dashboards);
}

void TKXMPageArea::SetEditChecked(bool editing)
{
    // Both edit buttons follow the same state, so swapping the rows never shows a stale check.
    m_tools->EditButton()->setChecked(editing);
    m_dashboardEdit->setChecked(editing);
}

void TKXMPageArea::SetServiceViews(bool service)
{
    m_views->button(ViewMeasFile)->setVisible(service);
    // Leaving the service mode leaves its view too.
    if (!service && CurrentTab() == TabMeasFile)
        ShowTab(TabMonitor);
}

void TKXMPageArea::Translate()
{
    // The monitor tools translate their own buttons and arrange the layout buttons anew.
    Apply(*this, Captions);
    m_tools->Translate();
}

// --- dashboards ------------------------------------------------------------------------------------

void TKXMPageArea::BtnNewDashboardClick()
{
    QString name;
    // A cancelled dialog or an empty name ends here without a message.
    if (!KXDialogs::DialogService().InputText(window(), LangText(txtNewDashboard), LangText(txtCaption), name)
        || name.isEmpty())
        return;
    // The name becomes a layout file in the project folder: it must be a plain name.
    if (!KXMViewRules::IsValidDashboardName(name)) {
        // The message ends with a line break followed by the name that was refused.
        KXMsg::ShowMsg(LangText(txtInvalidDashboardName) + QStringLiteral(":\r\n") + name);
        return;
    }
    const QSignalBlocker blocker(m_dashboards); // added, not chosen: no file is written yet
    // On an empty bar, addTab makes the new tab current (current was -1), and with signals blocked
    // no DashboardChosen follows; a click on that tab then opens it. Otherwise the selection
    // returns to the tab that was current before.
    const int current = m_dashboards->currentIndex();
    m_dashboards->addTab(name);
    if (current >= 0)
        m_dashboards->setCurrentIndex(current);
}

void TKXMPageArea::TabCtrlDashboardsChange()
{
    // With no tabs, the index is -1 and the text is empty, so nothing is emitted.
    const QString name = m_dashboards->tabText(m_dashboards->currentIndex());
    if (name.isEmpty() || !KXMViewRules::IsValidDashboardName(name))
        return;
    emit DashboardChosen(name);
}

// --- the SEQ and TXT views -------------------------------------------------------------------------

void TKXMPageArea::ShowSEQView(const QStringList &lines)
{
    MakeSEQView();
    const QFontMetrics metrics(m_seqGrid->font());
    // Updates stay off while the table is filled and are switched back on at the end.
    m_seqGrid->setUpdatesEnabled(false);
    m_seqHeaderMemo->clear();
    m_seqGrid->clear();
    // Even an empty file leaves a grid of 2 rows and 1 column.
    m_seqGrid->setRowCount(2);
    m_seqGrid->setColumnCount(1);
    QStringList header;
    int dollarLines = 0;
    bool tableStarted = false;
    std::vector<int> widths(1, 0);
    // shown adds up the line lengths in QChar units; the line that passes the limit and every line
    // after it are left out.
    qint64 shown = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // A huge file shows its beginning: the view is for reading, not for editing.
        shown += line.size();
        if (shown > KXMViewRules::MaxRawFileBytes)
            break;
        // "$" lines go to the memo and all other lines to the table. A table row is the line index
        // minus the "$" lines seen so far, so for "$A x", "1\t2", "$B y", "3" the table gets rows
        // 0 and 1 with no gap.
        if (line.startsWith(u'$')) {
            ++dollarLines;
            QString headerLine = KXMViewRules::EscapeControlCharacters(line);
            const qsizetype blank = headerLine.indexOf(u' ');
            // Only the first blank becomes two tabs: "$NAME value" turns into "$NAME\t\tvalue".
            if (blank >= 0)
                headerLine.replace(blank, 1, QStringLiteral("\t\t"));
            header << headerLine;
            continue;
        }
        const int row = i - dollarLines;
        if (!tableStarted) {
            // The rows are sized once at the first table line, to the lines left after the headers
            // seen so far, with at least 2.
            m_seqGrid->setRowCount(std::max(2, int(lines.size()) - dollarLines));
            tableStarted = true;
        }
        QStringList items = line.split(u'\t');
        // Items past MaxRawColumns are dropped for that line.
        if (items.size() > KXMViewRules::MaxRawColumns)
            items = items.mid(0, KXMViewRules::MaxRawColumns);
        // The column count only grows, and each new column gets a width entry starting at 0.
        if (items.size() > m_seqGrid->columnCount()) {
            m_seqGrid->setColumnCount(int(items.size()));
            widths.resize(items.size(), 0);
        }
        if (row + 1 > m_seqGrid->rowCount())
            m_seqGrid->setRowCount(row + 1);
        for (int j = 0; j < items.size(); ++j) {
            m_seqGrid->setItem(row, j, new QTableWidgetItem(KXMViewRules::EscapeControlCharacters(items[j])));
            // The width is measured on the raw item text plus two spaces of padding.
            widths[j] = std::max(widths[j], metrics.horizontalAdvance(items[j] + QStringLiteral("  ")));
        }
    }
    // Columns are only widened, never made narrower than their current width.
    for (int j = 0; j < int(widths.size()); ++j)
        if (widths[j] > m_seqGrid->columnWidth(j))
            m_seqGrid->setColumnWidth(j, widths[j]);
    m_seqHeaderMemo->setPlainText(header.join(u'\n'));
    // Moves the cursor to the start so the memo shows the first header line.
    m_seqHeaderMemo->moveCursor(QTextCursor::Start);
    m_seqGrid->setUpdatesEnabled(true);
}

void TKXMPageArea::ShowMeasFileText(const QString &text)
{
    // The view is built on demand, and the whole text is replaced.
    MakeMeasFileView();
    m_memoMeasFile->setPlainText(text);
}

void TKXMPageArea::ClearMeasFileView()
{
    // Before the view exists there is nothing to clear, and clearing does not build it.
    if (m_memoMeasFile)
        m_memoMeasFile->clear();
}
