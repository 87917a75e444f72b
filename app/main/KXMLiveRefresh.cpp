#include "app/main/KXMLiveRefresh.h"

#include "core/KXSessionLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The kind text of a client error, appended to the listening text.
QString ErrorKindText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral(", connect error");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral(", lookup error");
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral(", error while receiving");
    case QAbstractSocket::DatagramTooLargeError:
        return QStringLiteral(", error while sending");
    default:
        return QStringLiteral(", general error");
    }
}

} // namespace

bool TKXMFolderWatch::MustScan(const QString &folder, qint64 nowMs)
{
    const QFileInfo info(folder);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 modifiedMs = modified.isValid() ? modified.toMSecsSinceEpoch() : -1;
    const bool seen = folder == m_folder && modifiedMs >= 0 && modifiedMs == m_modifiedMs
                      && modifiedMs + MarginMs < m_scanStartMs && modifiedMs <= nowMs;
    if (seen)
        return false;
    m_folder = folder;
    m_modifiedMs = modifiedMs;
    m_scanStartMs = nowMs;
    return true;
}

TKXMLiveRefresh::TKXMLiveRefresh(QTimer *timer, QObject *parent)
    : QObject(parent), m_timer(timer), m_server(new QTcpServer(this))
{
    setObjectName(QStringLiteral("LiveRefresh"));
    m_server->setObjectName(QStringLiteral("TCPSocket"));
    connect(m_timer, &QTimer::timeout, this, &TKXMLiveRefresh::TimerTick);
    connect(m_server, &QTcpServer::newConnection, this, &TKXMLiveRefresh::Accept);
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        SetStatus(KXMLive::ListeningText(Port()).chopped(3) + QStringLiteral(", connection not accepted"));
    });
}

TKXMLiveRefresh::~TKXMLiveRefresh()
{
    OnStatus = nullptr;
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

bool TKXMLiveRefresh::TimerRunning() const
{
    return m_timerOn;
}

void TKXMLiveRefresh::TimerTick()
{
    m_timer->stop();
    // Started again however the tick ends, unless the refresh was switched off meanwhile.
    const auto restart = qScopeGuard([this] {
        if (m_timerOn)
            m_timer->start();
    });
    if (OnTick)
        OnTick();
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
    if (m_server->isListening()) {
        m_server->close();
        SetStatus(QString());
    }
}

bool TKXMLiveRefresh::Listening() const
{
    return m_server->isListening();
}

int TKXMLiveRefresh::Port() const
{
    return m_server->serverPort();
}

void TKXMLiveRefresh::SetMessageEnd(const QString &marker)
{
    m_messageEnd = marker.toUtf8();
}

void TKXMLiveRefresh::Accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Qt stops taking bytes from the system once this much waits unread; the rest
        // stays with the sender until the notice at hand is handled.
        socket->setReadBufferSize(TKXMLiveMessageBuffer::MaxBufferSize);
        m_connections.insert(socket, TKXMLiveMessageBuffer(m_messageEnd));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ClientRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ClientDisconnect(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError error) { ClientError(socket, error); });
        SetStatus(KXMLive::ConnectedText(Port()));
    }
}

void TKXMLiveRefresh::ClientRead(QTcpSocket *)
{
    ReadAll();
}

void TKXMLiveRefresh::ReadAll()
{
    if (m_handling)
        return;
    m_handling = true;
    const auto done = qScopeGuard([this] { m_handling = false; });
    bool readSomething = true;
    while (readSomething) {
        readSomething = false;
        // A notice handled below may run an event loop in which connections come and go.
        QList<QPointer<QTcpSocket>> sockets;
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
            sockets.append(it.key());
        for (const QPointer<QTcpSocket> &socket : sockets) {
            if (!socket || !m_connections.contains(socket.data()) || socket->bytesAvailable() <= 0)
                continue;
            readSomething = true;
            TKXMLiveMessageBuffer &buffer = m_connections[socket.data()];
            const TKXMLiveMessageBuffer::TReceived received = buffer.Append(socket->readAll());
            if (received.Overflow) {
                KXConst::AddLog(QStringLiteral("TCP connection closed"),
                                QStringLiteral("%1 sent more than %2 bytes without a message end")
                                    .arg(socket->peerAddress().toString())
                                    .arg(TKXMLiveMessageBuffer::MaxBufferSize));
                socket->abort(); // its disconnect drops the buffer
            } else if (received.Messages.isEmpty()) {
                SetStatus(KXMLive::ReceivedText(KXMLive::DecodeMessage(buffer.Pending())));
            }
            for (const QByteArray &bytes : received.Messages) {
                const QString message = KXMLive::DecodeMessage(bytes);
                SetStatus(KXMLive::ReceivedText(message));
                if (OnNotice)
                    OnNotice(KXMLive::ParseNotice(message));
            }
        }
    }
}

void TKXMLiveRefresh::ClientDisconnect(QTcpSocket *socket)
{
    if (!m_connections.remove(socket))
        return;
    socket->disconnect(this);
    socket->deleteLater();
    SetStatus(Listening() ? KXMLive::ListeningText(Port()) : QString());
}

void TKXMLiveRefresh::ClientError(QTcpSocket *, int error)
{
    // A client that hangs up is no error: its disconnect says so.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    const QString kind = ErrorKindText(QAbstractSocket::SocketError(error));
    SetStatus(Listening() ? KXMLive::ListeningText(Port()).chopped(3) + kind : kind);
}

void TKXMLiveRefresh::SetStatus(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}
