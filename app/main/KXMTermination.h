#pragma once
// Ends the program cleanly when the system asks it to (SIGTERM, SIGINT, SIGHUP): the
// signal only writes a byte into a socket pair, and the event loop then closes the
// main window as the user would, so User.ini and the settings are written as on a
// normal close. Further signals may be handled the same way, on the event loop.
#include <QObject>
#include <functional>
#include <map>

class QSocketNotifier;

class TKXMTermination : public QObject
{
    Q_OBJECT

public:
    // `onTerminate` runs on the GUI thread, once per signal received.
    explicit TKXMTermination(std::function<void()> onTerminate, QObject *parent = nullptr);
    ~TKXMTermination() override;

    // `handler` runs on the GUI thread, once per `signal` received.
    void Handle(int signal, std::function<void()> handler);

private:
    void readSignal();

    std::map<int, std::function<void()>> m_handlers;
    QSocketNotifier *m_notifier = nullptr;
};
