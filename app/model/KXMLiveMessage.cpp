/*
 * Cuts a connection's bytes into messages at an end marker, keeps waiting notices so that only the
 * latest per project remains, and turns message text into notices and status texts. Each queue
 * entry's id is m_firstId plus its position in the deque, and the hash maps a project to the id of
 * its waiting entry. A replaced entry stays in the deque, marked not waiting, until TrimFront
 * takes it off the front, so ids stay stable.
 */
#include "app/model/KXMLiveMessage.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxTextFile.h"

TKXMLiveMessageBuffer::TKXMLiveMessageBuffer(QByteArray endMarker) : m_endMarker(std::move(endMarker)) {}

TKXMLiveMessageBuffer::TReceived TKXMLiveMessageBuffer::Append(const QByteArray &chunk)
{
    TReceived received;
    if (m_endMarker.isEmpty()) {
        // Every chunk is a message; nothing waits.
        if (!chunk.isEmpty())
            received.Messages.append(chunk.left(MaxBufferSize));
        // A chunk above the limit is still delivered, cut to MaxBufferSize bytes, and flagged.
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
    if (start > 0)
        m_buffer.remove(0, start);
    // The limit is checked after the messages are taken out, so only bytes not yet closed by a
    // marker count toward it.
    if (m_buffer.size() > MaxBufferSize) {
        m_buffer.clear();
        m_buffer.squeeze();
        received.Overflow = true;
    }
    return received;
}

QString TKXMLiveNoticeQueue::ProjectKey(const QString &seq)
{
    QString key = seq;
    key.replace(u'\\', u'/');
    return key;
}

void TKXMLiveNoticeQueue::Push(TKXMLiveNotice notice)
{
    // An empty SEQ takes the project of the previous notice; an empty-SEQ notice with none before
    // it gets the empty key.
    const QString project = notice.Seq.isEmpty() ? m_lastProject : ProjectKey(notice.Seq);
    m_lastProject = project;
    if (const auto waiting = m_waitingByProject.constFind(project); waiting != m_waitingByProject.cend()) {
        TEntry &earlier = m_entries[size_t(waiting.value() - m_firstId)];
        if (notice.Seq.isEmpty())
            notice.Seq = earlier.Notice.Seq;
        earlier.Waiting = false;
        earlier.Notice = TKXMLiveNotice();
        --m_waiting;
        ++m_replaced;
    }
    m_entries.push_back({std::move(notice), project, true});
    m_waitingByProject.insert(project, m_firstId + qint64(m_entries.size()) - 1);
    ++m_waiting;
    // Pop takes the dropped notice off m_waiting, so each DropOldest lowers the count by one.
    while (m_waiting > MaxWaiting)
        DropOldest();
    TrimFront();
}

TKXMLiveNotice TKXMLiveNoticeQueue::Pop()
{
    TrimFront();
    // The front is waiting here: TrimFront removed given-way entries ahead of it, and the queue
    // must not be empty.
    TEntry &entry = m_entries.front();
    TKXMLiveNotice notice = std::move(entry.Notice);
    if (const auto waiting = m_waitingByProject.constFind(entry.Project);
        waiting != m_waitingByProject.cend() && waiting.value() == m_firstId)
        m_waitingByProject.erase(waiting);
    m_entries.pop_front();
    ++m_firstId;
    --m_waiting;
    TrimFront();
    return notice;
}

void TKXMLiveNoticeQueue::DropOldest()
{
    Pop();
    ++m_dropped;
}

void TKXMLiveNoticeQueue::TrimFront()
{
    while (!m_entries.empty() && !m_entries.front().Waiting) {
        m_entries.pop_front();
        ++m_firstId;
    }
}

void TKXMLiveNoticeQueue::Clear()
{
    // Ids keep counting past a Clear, so none is reused.
    m_firstId += qint64(m_entries.size());
    m_entries.clear();
    m_waitingByProject.clear();
    m_waiting = 0;
}

namespace KXMLive {

QString DecodeMessage(const QByteArray &bytes) { return kx::DecodeText(bytes).Text; }

TKXMLiveNotice ParseNotice(const QString &message)
{
    TKXMLiveNotice notice;
    notice.Message = message;
    notice.FileName = KXLib::GetParamValue(message, QStringLiteral("FILENAME"));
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
    // Control characters such as tab or newline become blanks, so the text stays on one line.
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

QString ListeningText(int port) { return QStringLiteral("Listening on port %1...").arg(port); }

QString ConnectedText(int port) { return QStringLiteral("Listening on port %1 (connected)").arg(port); }

QString ReceivedText(const QString &text) { return QStringLiteral("Received: ") + DisplayText(text); }

} // namespace KXMLive
