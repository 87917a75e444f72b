// Arbitrary bytes as a TCP client sends them: the first byte picks the end marker and
// how the rest is cut into chunks; the chunks go into one connection's buffer and every
// complete message is read as a notice. Properties: nothing crashes or hangs; the
// buffer never holds more than its cap; the messages plus what waits give back the
// bytes sent, markers cut out, as long as the buffer never overflowed; a message holds
// no end marker; texts for display hold no control character and respect their length.
#include "app/model/KXMLiveMessage.h"
#include "fuzz/FuzzText.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

void CheckDisplay(const QString &text, qsizetype limit)
{
    Check(text.size() <= limit);
    for (const QChar c : text)
        Check(c.category() != QChar::Other_Control);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QByteArray markers[] = {"\r\n", "", "\n", "<END>"};
    const QByteArray marker = markers[data[0] % 4];
    const qsizetype chunkSize = 1 + (data[0] >> 2);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TKXMLiveMessageBuffer buffer(marker);
    QByteArray joined;
    bool overflow = false;
    for (qsizetype at = 0; at < bytes.size(); at += chunkSize) {
        const TKXMLiveMessageBuffer::TReceived received = buffer.Append(bytes.mid(at, chunkSize));
        Check(buffer.Pending().size() <= TKXMLiveMessageBuffer::MaxBufferSize);
        overflow = overflow || received.Overflow;
        for (const QByteArray &message : received.Messages) {
            Check(marker.isEmpty() || !message.contains(marker));
            joined += message + marker;
            const TKXMLiveNotice notice = KXMLive::ParseNotice(KXMLive::DecodeMessage(message));
            CheckDisplay(notice.Warning, KXMLive::MaxDisplayLength);
            CheckDisplay(KXMLive::ReceivedText(notice.Message), KXMLive::MaxDisplayLength + 10);
            Check(!KXMLive::SelectPattern(notice.FileName).contains(u'*'));
            Check(notice.FileName.isEmpty() == notice.Message.isEmpty());
        }
    }
    if (!overflow && !marker.isEmpty())
        Check(joined + buffer.Pending() == bytes);
    return 0;
}
