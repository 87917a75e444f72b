#pragma once
// What the command line asks of the main window: the layout, date window, project,
// page, live mode, window bounds and page format at the first show, and the view
// (full window, full screen) at the first activation. The application object holds
// the parameters; the rules that read them are the model's (KXStartParams).
#include <QObject>
#include <QString>

class QTreeWidgetItem;
class QWidget;
class TKXMHost;
class TKXMPageNavigation;
class TKXMProjectBrowser;
class TKXMTopBand;

class TKXMStartParams : public QObject
{
    Q_OBJECT

public:
    // The pieces of the window the parameters act on; `Window` takes the bounds.
    struct TParts
    {
        QWidget &Window;
        TKXMHost &Host;
        TKXMProjectBrowser &Browser;
        TKXMPageNavigation &Navigation;
        TKXMTopBand &TopBand;
    };
    explicit TKXMStartParams(const TParts &parts);

    // At the first show.
    void Apply();
    // At the first activation, once: "VIEW" is removed once it is applied.
    void ApplyView();
    // One of LEFT, TOP, WIDTH, HEIGHT (KXStartParams::TWindowParam), held to the
    // screen and the window's smallest size.
    void ApplyWindowParam(int kind, const QString &value);

    // The page "PAGE" asked for; the first without.
    int DefaultPage() const { return m_defaultPage; }

signals:
    // "SEQ" named the project to show (`node` of the tree); unless `readValuesNow`
    // (a start in live mode) its values may follow its first page.
    void ProjectChosen(QTreeWidgetItem *node, bool readValuesNow);

private:
    QWidget &m_window;
    TKXMHost &m_host;
    TKXMProjectBrowser &m_browser;
    TKXMPageNavigation &m_navigation;
    TKXMTopBand &m_topBand;
    int m_defaultPage = 1;
};
