#include "app/main/KXMLiveRefresh.h"

#include "core/common/KXSessionLog.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>

namespace {

// Most bytes read from one connection in one go, and how long a slice of work goes on
// before the event loop gets its turn: a flood is read and parsed in pieces, each
// far shorter than a user notices.
constexpr qint64 ReadChunk = 16 * 1024;
constexpr int SliceMs = 20;
// Most connections, and the share of the process's limit of open files they may take.
constexpr int MaxConnections = 64;
constexpr int FileShareDivisor = 8;

// The kind text of a client error, appended to the listening text.
QString ErrorKindText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral(", connect error");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral(", lookup error");
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral(", error while receiving");
    case QAbstractSocket::DatagramTooLargeError: return QStringLiteral(", error while sending");
    default: return QStringLiteral(", general error");
    }
}

} // namespace

TKXMLiveRefresh::TKXMLiveRefresh(QTimer *timer, QObject *parent)
    : QObject(parent), m_timer(timer), m_server(new QTcpServer(this)), m_pumpTimer(new QTimer(this)),
      m_idleTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("LiveRefresh"));
    m_server->setObjectName(QStringLiteral("TCPSocket"));
    m_clock.start();
    m_pumpTimer->setSingleShot(true);
    m_pumpTimer->setInterval(0);
    connect(m_pumpTimer, &QTimer::timeout, this, &TKXMLiveRefresh::Pump);
    SetIdleTimeout(DefaultIdleTimeoutMs);
    connect(m_idleTimer, &QTimer::timeout, this, &TKXMLiveRefresh::CloseIdleConnections);
    connect(m_timer, &QTimer::timeout, this, &TKXMLiveRefresh::TimerTick);
    connect(m_server, &QTcpServer::newConnection, this, &TKXMLiveRefresh::Accept);
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        SetStatus(KXMLive::ListeningText(Port()).chopped(3) + QStringLiteral(", connection not accepted"));
    });
}

TKXMLiveRefresh::~TKXMLiveRefresh()
{
    // Closing reports no state to panels that may be gone already.
    disconnect(this, &TKXMLiveRefresh::StatusChanged, nullptr, nullptr);
    Close();
}

// --- timer ------------------------------------------------------------------------------------------

void TKXMLiveRefresh::StartTimer()
{
    m_timerOn = true;
    m_timer->start();
}

void TKXMLiveRefresh::StopTimer()
{
    m_timerOn = false;
    m_timer->stop();
}

bool TKXMLiveRefresh::TimerRunning() const { return m_timerOn; }

void TKXMLiveRefresh::TimerTick()
{
    m_timer->stop();
    // Started again however the tick ends, unless the refresh was switched off meanwhile.
    const auto restart = qScopeGuard([this] {
        if (m_timerOn)
            m_timer->start();
    });
    emit Ticked();
}

// --- TCP ----------------------------------------------------------------------------------------------

bool TKXMLiveRefresh::Listen(int port, QString &error)
{
    Close();
    if (port < 1 || port > 65535) {
        error = QStringLiteral("Unable to listen on TCP port %1: there is no such port.").arg(port);
        return false;
    }
    if (!m_server->listen(QHostAddress::Any, quint16(port))) {
        error = QStringLiteral("Unable to listen on TCP port %1: %2").arg(port).arg(m_server->errorString());
        if (port < 1024)
            error += QStringLiteral("\r\nPorts below 1024 need administrator rights (root or the capability "
                                    "CAP_NET_BIND_SERVICE); choose a port of 1024 or above in the settings or "
                                    "with the start parameter TCPPORT.");
        SetStatus(QString());
        return false;
    }
    m_idleTimer->start();
    SetStatus(KXMLive::ListeningText(Port()));
    return true;
}

void TKXMLiveRefresh::Close()
{
    const QList<QTcpSocket *> sockets = m_connections.keys();
    m_connections.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_notices.Clear();
    m_pumpTimer->stop();
    m_idleTimer->stop();
    LogMadeRoom();
    if (m_server->isListening()) {
        m_server->close();
        SetStatus(QString());
    }
}

bool TKXMLiveRefresh::Listening() const { return m_server->isListening(); }

int TKXMLiveRefresh::Port() const { return m_server->serverPort(); }

void TKXMLiveRefresh::SetMessageEnd(const QString &marker) { m_messageEnd = marker.toUtf8(); }

int TKXMLiveRefresh::ConnectionLimit()
{
    // The program needs its files (projects, measurements, layout files, fonts) whatever
    // clients do: the connections take at most a small share of what it may open.
    struct rlimit limit
    {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return MaxConnections;
    return int(std::clamp<rlim_t>(limit.rlim_cur / FileShareDivisor, 1, MaxConnections));
}

void TKXMLiveRefresh::SetIdleTimeout(int ms)
{
    m_idleTimeoutMs = std::max(1, ms);
    // Looked at a few times per time-out: a connection goes at most a quarter late.
    m_idleTimer->setInterval(std::max(1, m_idleTimeoutMs / 4));
}

qint64 TKXMLiveRefresh::UnreadBytes() const
{
    qint64 bytes = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        bytes += it.key()->bytesAvailable();
    return bytes;
}

void TKXMLiveRefresh::Accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // One client that holds connections open must not lock the gauges out: the
        // connection silent longest makes room for the new one.
        while (m_connections.size() >= ConnectionLimit() && !m_connections.isEmpty())
            MakeRoom();
        // Qt stops taking bytes from the system once this much waits unread; the rest
        // stays with the sender until the notices at hand are handled.
        socket->setReadBufferSize(TKXMLiveMessageBuffer::MaxBufferSize);
        m_connections.insert(socket, {TKXMLiveMessageBuffer(m_messageEnd), m_clock.elapsed(), ++m_heardOrder});
        connect(socket, &QTcpSocket::readyRead, this, &TKXMLiveRefresh::SchedulePump);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ClientDisconnect(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError error) { ClientError(socket, error); });
        SetStatus(KXMLive::ConnectedText(Port()));
    }
}

void TKXMLiveRefresh::MakeRoom()
{
    // Silent longest: heard of last longest ago; one that has bytes waiting is not silent.
    QTcpSocket *silent = nullptr;
    quint64 heardOrder = 0;
    qint64 lastHeard = 0;
    bool silentHasBytes = true;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        const bool hasBytes = it.key()->bytesAvailable() > 0;
        if (!silent || (silentHasBytes && !hasBytes)
            || (hasBytes == silentHasBytes && it.value().HeardOrder < heardOrder)) {
            silent = it.key();
            heardOrder = it.value().HeardOrder;
            lastHeard = it.value().LastHeardMs;
            silentHasBytes = hasBytes;
        }
    }
    // One line in the session log for the first of a run of them, one with their number
    // when the run is over.
    const QString peer = silent->peerAddress().toString();
    const double silentSeconds = double(m_clock.elapsed() - lastHeard) / 1000.0;
    if (m_madeRoomUnlogged == 0)
        KXConst::AddLog(QStringLiteral("TCP connection closed"),
                        QStringLiteral("%1 connections are open; the one silent longest (%2, %3 s) makes room "
                                       "for a new one")
                            .arg(m_connections.size())
                            .arg(peer)
                            .arg(silentSeconds, 0, 'f', 1));
    ++m_madeRoomUnlogged;
    ++m_madeRoomTotal;
    // What it sent before it goes is heard all the same.
    FinishConnection(silent);
    if (m_connections.contains(silent)) {
        RemoveConnection(silent);
        silent->abort();
        silent->deleteLater();
    }
}

void TKXMLiveRefresh::LogMadeRoom()
{
    if (m_madeRoomUnlogged <= 1) {
        m_madeRoomUnlogged = 0;
        return;
    }
    KXConst::AddLog(QStringLiteral("TCP connections closed"),
                    QStringLiteral("%1 connections silent longest closed to make room for new ones while %2 were open")
                        .arg(m_madeRoomUnlogged)
                        .arg(ConnectionLimit()));
    m_madeRoomUnlogged = 0;
}

void TKXMLiveRefresh::SchedulePump()
{
    if (!m_pumpTimer->isActive())
        m_pumpTimer->start();
}

void TKXMLiveRefresh::Pump()
{
    // A notice being handled may run an event loop; the slice under way goes on
    // once it returns.
    if (m_handling)
        return;
    m_handling = true;
    const auto done = qScopeGuard([this] {
        m_handling = false;
        if (!m_notices.IsEmpty() || UnreadBytes() > 0)
            SchedulePump();
    });
    // Whatever waits is read before a notice is handled, so that a burst gives way to
    // its last notice per project; then one notice, and the event loop has its turn.
    QElapsedTimer slice;
    slice.start();
    while (slice.elapsed() < SliceMs && ReadSome()) {
    }
    HandleNextNotice();
}

bool TKXMLiveRefresh::ReadSome()
{
    bool readSomething = false;
    QString status;
    // A notice handled below may run an event loop in which connections come and go.
    QList<QPointer<QTcpSocket>> sockets;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        if (it.key()->bytesAvailable() > 0)
            sockets.append(it.key());
    for (const QPointer<QTcpSocket> &socket : sockets) {
        if (!socket || !m_connections.contains(socket.data()))
            continue;
        const QByteArray chunk = socket->read(ReadChunk);
        if (chunk.isEmpty())
            continue;
        readSomething = true;
        TakeChunk(socket.data(), chunk, status);
    }
    // The status shows what came last; a flood sets it once per read.
    if (!status.isEmpty())
        SetStatus(status);
    return readSomething;
}

bool TKXMLiveRefresh::TakeChunk(QTcpSocket *socket, const QByteArray &chunk, QString &status)
{
    TConnection &connection = m_connections[socket];
    connection.LastHeardMs = m_clock.elapsed();
    connection.HeardOrder = ++m_heardOrder;
    const TKXMLiveMessageBuffer::TReceived received = connection.Buffer.Append(chunk);
    if (received.Overflow) {
        KXConst::AddLog(QStringLiteral("TCP connection closed"),
                        QStringLiteral("%1 sent more than %2 bytes without a message end")
                            .arg(socket->peerAddress().toString())
                            .arg(TKXMLiveMessageBuffer::MaxBufferSize));
        RemoveConnection(socket);
        socket->abort();
        socket->deleteLater();
        status = m_connections.isEmpty() ? KXMLive::ListeningText(Port()) : KXMLive::ConnectedText(Port());
        return false;
    }
    if (received.Messages.isEmpty()) {
        status = KXMLive::ReceivedText(KXMLive::DecodeMessage(connection.Buffer.Pending()));
        return true;
    }
    for (const QByteArray &bytes : received.Messages)
        m_notices.Push(KXMLive::ParseNotice(KXMLive::DecodeMessage(bytes)));
    status = KXMLive::ReceivedText(KXMLive::DecodeMessage(received.Messages.constLast()));
    return true;
}

void TKXMLiveRefresh::FinishConnection(QTcpSocket *socket)
{
    // Everything the connection still holds is read: its complete messages wait as
    // notices, what follows its last message end is shown as a part of a message, as
    // any part is, and goes with the connection.
    QString status;
    while (m_connections.contains(socket)) {
        const QByteArray chunk = socket->read(ReadChunk);
        if (chunk.isEmpty() || !TakeChunk(socket, chunk, status))
            break;
    }
    if (!status.isEmpty())
        SetStatus(status);
    if (!m_notices.IsEmpty())
        SchedulePump();
}

bool TKXMLiveRefresh::HandleNextNotice()
{
    if (m_notices.IsEmpty())
        return false;
    const TKXMLiveNotice notice = m_notices.Pop();
    SetStatus(KXMLive::ReceivedText(notice.Message));
    emit NoticeArrived(notice);
    return true;
}

void TKXMLiveRefresh::RemoveConnection(QTcpSocket *socket)
{
    if (!m_connections.remove(socket))
        return;
    socket->disconnect(this);
}

void TKXMLiveRefresh::ClientDisconnect(QTcpSocket *socket)
{
    if (!m_connections.contains(socket))
        return;
    // A gauge may send its notice and close at once; the close may be seen before the
    // bytes that came with it were read.
    FinishConnection(socket);
    if (!m_connections.contains(socket))
        return;
    RemoveConnection(socket);
    socket->deleteLater();
    SetStatus(Listening() ? KXMLive::ListeningText(Port()) : QString());
}

void TKXMLiveRefresh::CloseIdleConnections()
{
    LogMadeRoom();
    const qint64 now = m_clock.elapsed();
    QList<QTcpSocket *> idle;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        if (now - it.value().LastHeardMs >= m_idleTimeoutMs && it.key()->bytesAvailable() == 0)
            idle.append(it.key());
    if (idle.isEmpty())
        return;
    KXConst::AddLog(
        QStringLiteral("TCP connection closed"),
        QStringLiteral("%1 connection(s) sent nothing for %2 s").arg(idle.size()).arg(m_idleTimeoutMs / 1000.0));
    for (QTcpSocket *socket : idle) {
        RemoveConnection(socket);
        socket->abort();
        socket->deleteLater();
    }
    SetStatus(Listening() ? (m_connections.isEmpty() ? KXMLive::ListeningText(Port()) : KXMLive::ConnectedText(Port()))
                          : QString());
}

void TKXMLiveRefresh::ClientError(QTcpSocket *, int error)
{
    // A client that hangs up is no error: its disconnect says so.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    const QString kind = ErrorKindText(QAbstractSocket::SocketError(error));
    SetStatus(Listening() ? KXMLive::ListeningText(Port()).chopped(3) + kind : kind);
}

void TKXMLiveRefresh::SetStatus(const QString &text) { emit StatusChanged(text); }
