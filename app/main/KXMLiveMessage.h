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
#include <QList>
#include <QString>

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
QString ListeningText(int port);             // "Listening on port N..."
QString ConnectedText(int port);             // "Listening on port N (connected)"
QString ReceivedText(const QString &text);   // "Received: " + the text fit for display

} // namespace KXMLive
