/*
 * Turns termination signals into calls on the GUI thread. The handler only writes the signal
 * number as one byte into a Unix socket pair; a socket notifier on the other end wakes the event
 * loop, and readSignal runs the function registered for that number. The pair is process-wide, so
 * only the first live instance sets it up; any other gets no notifier, and Handle does nothing on
 * it.
 */
#include "app/main/KXMTermination.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket pair of the one instance: [0] written by the handler, [1] read by the loop.
int SignalFds[2] = {-1, -1};

extern "C" void OnSignal(int signal)
{
    const char byte = char(signal);
    // Only async-signal-safe calls here; a full pipe means a close is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(SignalFds[0], &byte, 1);
}

} // namespace

TKXMTermination::TKXMTermination(std::function<void()> onTerminate, QObject *parent) : QObject(parent)
{
    if (SignalFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalFds) != 0)
        return;
    m_notifier = new QSocketNotifier(SignalFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TKXMTermination::readSignal);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        Handle(signal, onTerminate);
}

TKXMTermination::~TKXMTermination()
{
    if (!m_notifier)
        return;
    for (const auto &[signal, handler] : m_handlers)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(SignalFds[0]);
    ::close(SignalFds[1]);
    // Back to -1 so that a later instance can make the pair anew.
    SignalFds[0] = SignalFds[1] = -1;
}

void TKXMTermination::Handle(int signal, std::function<void()> handler)
{
    if (!m_notifier)
        return;
    m_handlers[signal] = std::move(handler);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

void TKXMTermination::readSignal()
{
    char byte = 0;
    if (::read(SignalFds[1], &byte, 1) != 1)
        return;
    const auto handler = m_handlers.find(int(byte));
    if (handler != m_handlers.end() && handler->second)
        handler->second();
}
