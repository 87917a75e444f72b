#pragma once
// Live mode of the main window: switched on and off by the settings' method (the
// refresh timer or the TCP server), and what the page does on a timer tick or a TCP
// notice. The refresh controller listens and ticks; this class decides what the
// page shows then, and says through its signals when the window's selection has to
// follow.
//
// A station is left alone with live mode on for weeks, so no miss may stick: a tick
// or a notice that finds nothing leaves a page that says so, and the next tick or
// notice starts afresh from the project the tree shows.
#include <QObject>
#include <QString>
#include <functional>

class QTimer;
class QWidget;
class TKXMHost;
class TKXMLiveRefresh;
class TKXMPageNavigation;
class TKXMProjectBrowser;
class TKXMStatusPanels;
class TKXMTopBand;
struct TKXMLiveNotice;

class TKXMLiveMode : public QObject
{
    Q_OBJECT

public:
    // The pieces of the window live mode works with. The refresh timer ("RefreshTimer")
    // and the controller are children of `window`.
    struct TParts
    {
        QWidget &Window;
        TKXMHost &Host;
        TKXMProjectBrowser &Browser;
        TKXMPageNavigation &Navigation;
        TKXMTopBand &TopBand;
        TKXMStatusPanels &Status;
    };
    explicit TKXMLiveMode(const TParts &parts);

    // The timer button: down, live mode goes off; up, it comes on by the settings'
    // method (a port that cannot be opened leaves it off and raises an error that
    // names the port).
    void Toggle();
    // Off, whichever way it worked: the timer stopped, the server closed.
    void Stop();
    void SetOn(bool on);
    bool IsOn() const { return m_on; }
    // One tick of the refresh timer: new files in, the newest selected, the page shown.
    void Tick();
    // A new newest file: the full-screen host comes to the front and OnNewFile hears
    // of it.
    void NewFile();
    // Shows what a TCP notice asks for; errors go to the session log and the status
    // bar's warning, never into a box.
    void HandleNotice(const TKXMLiveNotice &notice);
    void SetInterval(int seconds);

    TKXMLiveRefresh &Refresh() const { return *m_refresh; }
    // Timer refreshes that found something new, and notices handled, so far.
    int RefreshCount() const { return m_refreshCount; }
    int NoticeCount() const { return m_noticeCount; }

    // Hears of a new newest file (the main script's "OnNewFile"); the argument is
    // whether the refresh timer runs. What it throws ends the refresh that found the
    // file.
    std::function<void(bool timerEnabled)> OnNewFile;

signals:
    // Switched on or off.
    void StateChanged(bool on);
    // New files came in: the newest are to be selected and shown.
    void NewestFilesArrived();
    // A notice selected its files in the index: the window shows them.
    void NoticeSelected();
    // A notice named a file the index does not hold: no project is shown.
    void NoticeFoundNothing();

private:
    void RefreshFiles();
    void ShowNotice(const TKXMLiveNotice &notice);
    void UpdateStatus();
    void SetWarning(const QString &text);

    TKXMHost &m_host;
    TKXMProjectBrowser &m_browser;
    TKXMPageNavigation &m_navigation;
    TKXMTopBand &m_topBand;
    TKXMStatusPanels &m_status;
    QTimer *m_timer = nullptr;
    TKXMLiveRefresh *m_refresh = nullptr;
    bool m_on = false;
    int m_refreshCount = 0;
    int m_noticeCount = 0;
};
