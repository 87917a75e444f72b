#pragma once
// Ends the program cleanly when the system asks it to (SIGTERM, SIGINT, SIGHUP): the
// signal only writes a byte into a socket pair, and the event loop then closes the
// main window as the user would, so User.ini and the settings are written as on a
// normal close.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TKXMTermination : public QObject
{
    Q_OBJECT

public:
    // `onTerminate` runs on the GUI thread, once per signal received.
    explicit TKXMTermination(std::function<void()> onTerminate, QObject *parent = nullptr);
    ~TKXMTermination() override;

private:
    void readSignal();

    std::function<void()> m_onTerminate;
    QSocketNotifier *m_notifier = nullptr;
};
