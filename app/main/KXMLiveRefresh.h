#pragma once
// The live refresh of the main window: the refresh timer that rescans the data folder,
// and the TCP server that receives a notice per new measurement file.
//
// The controller knows sockets and the timer, not the page: it hands each complete
// notice to OnNotice and each tick to OnTick, and reports the TCP state as the
// texts of status panel 3 through OnStatus.
//
// The timer is stopped while OnTick works, so ticks never pile up, and started again
// afterwards, however OnTick ends, as long as the timer refresh is on.
//
// Every connection has its own buffer (see TKXMLiveMessageBuffer); a connection that
// overflows it is closed. Notices are handled one after the other: while one is being
// handled (a message box may be open), bytes that arrive stay with their socket and
// are read when it is done.
#include "app/main/KXMLiveMessage.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

// Tells a refresh whether a folder may hold files it did not hold at the last scan,
// from the folder's modification time: adding, removing or renaming an entry changes
// it. A scan of tens of thousands of files is skipped only while the folder's last
// change lies well before the last scan began, so a file system that keeps times in
// whole seconds (or two), or a share that reports them a moment late, loses nothing.
class TKXMFolderWatch
{
public:
    // Seconds a change must lie before the last scan for the folder to count as seen.
    static constexpr qint64 MarginMs = 3000;

    // Whether `folder` must be scanned at `nowMs` (milliseconds since the epoch); a
    // scan is then taken to begin now.
    bool MustScan(const QString &folder, qint64 nowMs);
    // The next look scans whatever the folder says.
    void Reset() { m_folder.clear(); }

private:
    QString m_folder;
    qint64 m_modifiedMs = 0;
    qint64 m_scanStartMs = 0;
};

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
    // Whether the data folder changed since the timer's last scan.
    TKXMFolderWatch &FolderWatch() { return m_folderWatch; }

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

    // --- events --------------------------------------------------------------------------------
    std::function<void()> OnTick;
    std::function<void(const TKXMLiveNotice &notice)> OnNotice;
    std::function<void(const QString &text)> OnStatus;

private:
    void TimerTick();
    void Accept();
    void ClientRead(QTcpSocket *socket);
    void ClientDisconnect(QTcpSocket *socket);
    void ClientError(QTcpSocket *socket, int error);
    // Reads what the sockets hold and handles the complete messages, unless a
    // notice is being handled already.
    void ReadAll();
    void SetStatus(const QString &text);

    QTimer *m_timer;
    QTcpServer *m_server;
    QByteArray m_messageEnd = QByteArrayLiteral("\r\n");
    QHash<QTcpSocket *, TKXMLiveMessageBuffer> m_connections;
    bool m_handling = false;
    bool m_timerOn = false; // the timer refresh is on: the timer runs between ticks
    TKXMFolderWatch m_folderWatch;
};
