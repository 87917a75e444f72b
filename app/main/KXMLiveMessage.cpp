/*
 * Cuts a connection's bytes into messages at the end marker and keeps the unfinished tail in a
 * buffer bounded by MaxBufferSize. It also turns a message's text into a notice and builds the
 * status texts of the TCP live mode.
 */
#include "app/main/KXMLiveMessage.h"

#include "core/KXLibConvert.h"
#include "core/platform/KxTextFile.h"

TKXMLiveMessageBuffer::TKXMLiveMessageBuffer(QByteArray endMarker) : m_endMarker(std::move(endMarker)) {}

TKXMLiveMessageBuffer::TReceived TKXMLiveMessageBuffer::Append(const QByteArray &chunk)
{
    TReceived received;
    // Each chunk is cut to MaxBufferSize. Overflow flags a longer chunk, whose head is still
    // handed out.
    if (m_endMarker.isEmpty()) {
        // Every chunk is a message; nothing waits.
        if (!chunk.isEmpty())
            received.Messages.append(chunk.left(MaxBufferSize));
        received.Overflow = chunk.size() > MaxBufferSize;
        return received;
    }
    // Only the tail that could hold the start of a marker split across chunks is
    // searched again.
    const qsizetype searchFrom = std::max<qsizetype>(0, m_buffer.size() - (m_endMarker.size() - 1));
    m_buffer.append(chunk);
    qsizetype start = 0;
    qsizetype at = m_buffer.indexOf(m_endMarker, searchFrom);
    while (at >= 0) {
        received.Messages.append(m_buffer.mid(start, at - start));
        start = at + m_endMarker.size();
        at = m_buffer.indexOf(m_endMarker, start);
    }
    // The taken messages and their markers leave the buffer in one removal.
    if (start > 0)
        m_buffer.remove(0, start);
    // Checked after the messages are taken, so only bytes still without a marker count; all of
    // them are dropped.
    if (m_buffer.size() > MaxBufferSize) {
        m_buffer.clear();
        m_buffer.squeeze();
        received.Overflow = true;
    }
    return received;
}

namespace KXMLive {

QString DecodeMessage(const QByteArray &bytes)
{
    return kx::DecodeText(bytes).Text;
}

TKXMLiveNotice ParseNotice(const QString &message)
{
    TKXMLiveNotice notice;
    notice.Message = message;
    notice.FileName = KXLib::GetParamValue(message, QStringLiteral("FILENAME"));
    // When FILENAME yields nothing, the whole message serves as the file name.
    if (notice.FileName.isEmpty())
        notice.FileName = message;
    notice.Seq = KXLib::GetParamValue(message, QStringLiteral("SEQ"));
    notice.Warning = DisplayText(KXLib::GetParamValue(message, QStringLiteral("WARNING")));
    return notice;
}

QString DisplayText(const QString &text)
{
    QString shown = text.left(MaxDisplayLength);
    // A surrogate pair cut in half would leave half a character.
    if (shown.size() == MaxDisplayLength && shown.back().isHighSurrogate())
        shown.chop(1);
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return shown;
}

QString SelectPattern(const QString &fileName)
{
    QString pattern = fileName;
    pattern.replace(u'*', u'%');
    return pattern;
}

QString ListeningText(int port)
{
    return QStringLiteral("Listening on port %1...").arg(port);
}

QString ConnectedText(int port)
{
    return QStringLiteral("Listening on port %1 (connected)").arg(port);
}

QString ReceivedText(const QString &text)
{
    return QStringLiteral("Received: ") + DisplayText(text);
}

} // namespace KXMLive
