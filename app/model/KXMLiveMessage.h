#pragma once
// The live notices gauges send over TCP: how the bytes of one connection are cut into
// messages, and what a message says.
//
// A connection's bytes collect in its own buffer. Every end marker in it closes one
// message; the messages are handed out in the order they arrived and whatever
// follows the last marker waits for more bytes. A buffer that grows beyond
// MaxBufferSize without a marker belongs to a client that does not speak the
// protocol: it is dropped and the connection is to be closed. An empty end marker
// makes every chunk a message of its own.
//
// A message is read as UTF-8 when it is valid UTF-8, else in the stations' code page
// (Windows-1252). Its entries are NAME=value items (see KXLib::GetParamValue):
// FILENAME the measurement file or a mask with "*" (the whole message when absent),
// SEQ the project as the tree knows it, WARNING a text drawn across the page.
//
// Main thread only; no Qt object, so it can be fed from a fuzzer.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <deque>

class TKXMLiveMessageBuffer
{
public:
    // Most bytes a connection may send without an end marker.
    static constexpr qsizetype MaxBufferSize = 64 * 1024;

    explicit TKXMLiveMessageBuffer(QByteArray endMarker = QByteArrayLiteral("\r\n"));

    struct TReceived
    {
        QList<QByteArray> Messages; // complete messages, end markers cut off, in order
        bool Overflow = false;      // the buffer went beyond MaxBufferSize and was dropped
    };

    // Appends a chunk and takes out every complete message.
    TReceived Append(const QByteArray &chunk);
    // The bytes waiting for their end marker.
    const QByteArray &Pending() const { return m_buffer; }
    void Clear() { m_buffer.clear(); }
    const QByteArray &EndMarker() const { return m_endMarker; }

private:
    QByteArray m_endMarker;
    QByteArray m_buffer;
};

// What one notice asks for.
struct TKXMLiveNotice
{
    QString Message;  // the whole message as text
    QString FileName; // FILENAME, or the whole message
    QString Seq;      // SEQ; empty: stay with the project shown
    QString Warning;  // WARNING, made fit for display; empty clears the page's warning
};

// The notices received and not handled yet, in the order they came. Of the notices
// waiting, only the last per project counts: each notice shows its project's page
// afresh, so a later one for the same project makes an earlier one pointless. A new
// notice therefore takes the place of a waiting one for the same project, moving to
// the end, and takes over its SEQ when it names none (a notice without SEQ is for
// the project the notices before it switched to). A burst of notices costs one
// reload per project, however many there are.
//
// The project of a notice is its SEQ as sent ("\" and "/" alike); a notice without
// SEQ belongs to the project of the notice received before it. At most MaxWaiting
// notices wait; beyond that the oldest are dropped.
class TKXMLiveNoticeQueue
{
public:
    static constexpr int MaxWaiting = 1000;

    void Push(TKXMLiveNotice notice);
    // The oldest notice waiting; the queue must not be empty.
    TKXMLiveNotice Pop();
    bool IsEmpty() const { return m_waiting == 0; }
    int Count() const { return m_waiting; }
    void Clear();

    // Notices that gave way to a later one of their project, and notices dropped
    // because too many waited, since the queue was made.
    int ReplacedCount() const { return m_replaced; }
    int DroppedCount() const { return m_dropped; }

private:
    struct TEntry
    {
        TKXMLiveNotice Notice;
        QString Project;
        bool Waiting = true;
    };
    static QString ProjectKey(const QString &seq);
    void DropOldest();
    void TrimFront();

    std::deque<TEntry> m_entries; // waiting and given-way entries, oldest first
    qint64 m_firstId = 0;         // the id of m_entries.front()
    QHash<QString, qint64> m_waitingByProject;
    QString m_lastProject;
    int m_waiting = 0;
    int m_replaced = 0;
    int m_dropped = 0;
};

namespace KXMLive {

// Most characters a text from a client is shown with.
constexpr qsizetype MaxDisplayLength = 500;

// The text of a message's bytes: UTF-8 when valid, else Windows-1252.
QString DecodeMessage(const QByteArray &bytes);
// Reads the entries of a message.
TKXMLiveNotice ParseNotice(const QString &message);
// A text from a client as the status bar and the page show it: every control
// character a blank, at most MaxDisplayLength characters.
QString DisplayText(const QString &text);
// The pattern the index selects by: "*" becomes "%", the index's only wildcard
// ("_" and every other character stay literal).
QString SelectPattern(const QString &fileName);

// Texts of status panel 3.
QString ListeningText(int port);           // "Listening on port N..."
QString ConnectedText(int port);           // "Listening on port N (connected)"
QString ReceivedText(const QString &text); // "Received: " + the text fit for display

} // namespace KXMLive
