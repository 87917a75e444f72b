#pragma once
// The live refresh of the main window: the refresh timer that rescans the data folder,
// and the TCP server that receives a notice per new measurement file.
//
// The controller knows sockets and the timer, not the page: it hands each complete
// notice through NoticeArrived and each tick through Ticked, and reports the TCP state
// as the texts of status panel 3 through StatusChanged.
//
// The timer is stopped while a tick is handled, so ticks never pile up, and started
// again afterwards, however the handling ends, as long as the timer refresh is on.
//
// Every connection has its own buffer (see TKXMLiveMessageBuffer); a connection that
// overflows it is closed. A connection that closes, or is closed, is read to its end
// first: a notice sent with the close is heard. The server never runs out of file
// handles for a hostile or broken client: it keeps at most ConnectionLimit()
// connections; a new one beyond them takes the place of the one silent longest (the
// session log says so), so that a gauge that connects and sends is always heard. A
// connection that has sent nothing for the idle time-out is closed.
//
// The window stays responsive under any flood of notices: the sockets are read and the
// notices handled in slices of work that return to the event loop, and of the notices
// waiting only the last per project is handled (see TKXMLiveNoticeQueue). While one
// notice is being handled (should it run an event loop), the rest wait their turn.
#include "app/model/KXMLiveMessage.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

class TKXMLiveRefresh : public QObject
{
    Q_OBJECT

public:
    // `timer` is the window's RefreshTimer; it stays the window's child.
    TKXMLiveRefresh(QTimer *timer, QObject *parent);
    ~TKXMLiveRefresh() override;

    // --- timer ---------------------------------------------------------------------------------
    void StartTimer();
    void StopTimer();
    bool TimerRunning() const;

    // --- TCP -----------------------------------------------------------------------------------
    // Opens the listening socket on `port` (all interfaces). False with a message that
    // names the port when it cannot be opened; nothing is listening then.
    bool Listen(int port, QString &error);
    // Closes the listening socket and every connection.
    void Close();
    bool Listening() const;
    int Port() const;
    // The end marker of a message (the settings' "TCP Message End"); applies to
    // connections made afterwards.
    void SetMessageEnd(const QString &marker);
    // Open connections.
    int ConnectionCount() const { return int(m_connections.size()); }
    // Most connections kept open at once: 64, fewer when the process may open few files.
    static int ConnectionLimit();
    // Connections closed to make room for a new one because ConnectionLimit() were
    // open, so far.
    int MadeRoomCount() const { return m_madeRoomTotal; }
    // A connection that sends nothing for this long is closed.
    static constexpr int DefaultIdleTimeoutMs = 120000;
    void SetIdleTimeout(int ms);
    // Notices received and not handled yet; those that gave way to a later one.
    const TKXMLiveNoticeQueue &Notices() const { return m_notices; }
    // Bytes received and not read yet.
    qint64 UnreadBytes() const;

signals:
    void Ticked();
    void NoticeArrived(const TKXMLiveNotice &notice);
    void StatusChanged(const QString &text);

private:
    struct TConnection
    {
        TKXMLiveMessageBuffer Buffer;
        qint64 LastHeardMs = 0; // on m_clock
        quint64 HeardOrder = 0; // of the connect and the reads of all connections
    };

    void TimerTick();
    void Accept();
    // Closes the connection silent longest.
    void MakeRoom();
    // Reads what a connection still holds before it goes.
    void FinishConnection(QTcpSocket *socket);
    void ClientDisconnect(QTcpSocket *socket);
    void ClientError(QTcpSocket *socket, int error);
    void RemoveConnection(QTcpSocket *socket);
    void CloseIdleConnections();
    void LogMadeRoom();
    // One slice of work: reads what the sockets hold (for a short while at most), then
    // handles the next notice. Asks for another slice while work is left.
    void Pump();
    void SchedulePump();
    // Reads at most a chunk from each connection that has bytes; whether any did.
    bool ReadSome();
    // Takes a chunk a connection sent: its complete messages wait as notices, `status`
    // becomes what it showed. False when the connection overflowed: it is closed and gone.
    bool TakeChunk(QTcpSocket *socket, const QByteArray &chunk, QString &status);
    bool HandleNextNotice();
    void SetStatus(const QString &text);

    QTimer *m_timer;
    QTcpServer *m_server;
    QTimer *m_pumpTimer;
    QTimer *m_idleTimer;
    QElapsedTimer m_clock;
    int m_idleTimeoutMs = DefaultIdleTimeoutMs;
    QByteArray m_messageEnd = QByteArrayLiteral("\r\n");
    QHash<QTcpSocket *, TConnection> m_connections;
    TKXMLiveNoticeQueue m_notices;
    quint64 m_heardOrder = 0;
    int m_madeRoomTotal = 0;
    int m_madeRoomUnlogged = 0; // closed to make room since the last line about it
    bool m_handling = false;
    bool m_timerOn = false; // the timer refresh is on: the timer runs between ticks
};
