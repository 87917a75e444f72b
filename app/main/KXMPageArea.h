#pragma once
// The centre of the main window ("PnlMain"): the page control with the monitor page
// (the tool row, the dashboards' row and the page view), the scan view, the SEQ view
// of the project file and the TXT view of a measurement file, and below it the bar
// of buttons that switch between them. It shows what it is given; which page and
// layout the page view shows, and what a button means, is the window's business.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolButton;
class TKXMMonitorTools;
class TKXMPageView;
class TKXMScanPage;

class TKXMPageArea : public QWidget
{
    Q_OBJECT

public:
    // The pages of the page control.
    enum TTab { TabMonitor, TabScans, TabSEQ, TabMeasFile };
    // The buttons of the bottom bar.
    enum TView { ViewMonitor, ViewScans, ViewSEQ, ViewMeasFile, ViewDashboard };
    static constexpr int BottomBarHeight = 25;

    explicit TKXMPageArea(QWidget *parent);

    TKXMPageView *PageView() const { return m_pageView; }
    TKXMMonitorTools *Tools() const { return m_tools; }
    TKXMScanPage *ScanPage() const { return m_scanPage; }
    // The panel that holds the page view inside the window ("PnlPage"), and the
    // monitor page's panel around it ("PnlMonitor").
    QWidget *PagePanel() const { return m_pagePanel; }
    QWidget *MonitorPanel() const { return m_monitorPanel; }
    // A button of the bottom bar (TView).
    QAbstractButton *ViewButton(int view) const;
    // The page view back in its panel (from the full-window and full-screen host).
    void TakeBackPageView();

    int CurrentTab() const;
    // Shows a page of the page control; its bottom button goes down.
    void ShowTab(int tab);
    // The tool row of the monitor or of the dashboards.
    void ShowDashboardTools(bool dashboards);
    // Both edit buttons (monitor and dashboards) down while editing.
    void SetEditChecked(bool editing);
    // The TXT view and its button exist in service mode only.
    void SetServiceViews(bool service);

    // The project file's "$" lines as text, its table as a grid.
    void ShowSEQView(const QStringList &lines);
    void ShowMeasFileText(const QString &text);
    void ClearMeasFileView();

    void Translate();
    // The controls of the scan, SEQ and TXT views are made when the views are first
    // shown; scripts reach every control by name, so a start with a script makes them
    // at once.
    void MakeAllControls();

signals:
    // A button of the bottom bar (TView).
    void ViewChosen(int view);
    // A dashboard tab chosen; its name is a plain file name.
    void DashboardChosen(const QString &name);
    void DashboardRefreshClicked();
    void DashboardEditClicked();

private:
    QWidget *CreateMonitorPage(QStackedWidget *pages);
    QWidget *CreateDashboardTools();
    void MakeScanView();
    void MakeSEQView();
    void MakeMeasFileView();
    // A view made after the window: its controls where Tab finds them, between the
    // pages before and after it.
    void PutInTabOrder(QWidget &view);
    QWidget *CreateBottomBar();
    void BtnNewDashboardClick();
    void TabCtrlDashboardsChange();

    QStackedWidget *m_pageCtrl = nullptr;
    QWidget *m_monitorPanel = nullptr;
    QWidget *m_pagePanel = nullptr;
    TKXMPageView *m_pageView = nullptr;
    TKXMMonitorTools *m_tools = nullptr;
    QWidget *m_dashboardTools = nullptr;
    QTabBar *m_dashboards = nullptr;
    QToolButton *m_dashboardEdit = nullptr;
    TKXMScanPage *m_scanPage = nullptr;
    QWidget *m_seqTab = nullptr;
    QWidget *m_measFileTab = nullptr;
    QPlainTextEdit *m_seqHeaderMemo = nullptr;
    QTableWidget *m_seqGrid = nullptr;
    QPlainTextEdit *m_memoMeasFile = nullptr;
    QButtonGroup *m_views = nullptr;
};
