/*
 * Turns a measurement file into text for the raw view. ReadForView reads at most maxBytes and
 * BytesToViewText decodes them. Escaped then replaces every character that IsShownAsIs refuses.
 * When the file held more, a note is added at the end.
 */
#include "app/model/KXMeasFileText.h"

#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace KXMeasFileText {

namespace {

bool IsShownAsIs(char16_t c)
{
    // Besides the C0 controls and DEL, the range 0x80 to 0x9F is escaped, which the one-byte
    // fallback yields for such bytes.
    return c == u'\t' || c == u'\r' || c == u'\n' || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0));
}

QString Escaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (IsShownAsIs(c.unicode()))
            result += c;
        else
            result += QStringLiteral("#%1").arg(int(c.unicode()), 2, 10, QLatin1Char('0'));
    }
    return result;
}

} // namespace

QString BytesToViewText(const QByteArray &bytes)
{
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    // Not UTF-8 (or cut in the middle of a character): one character per byte.
    if (utf8.hasError())
        text = QString::fromLatin1(data);
    return Escaped(text);
}

QString ReadForView(const QString &fileName, qint64 maxBytes)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.read(maxBytes);
    QString text = BytesToViewText(bytes);
    // The note's "%s" becomes whole megabytes, 5 for the default bound.
    if (!file.atEnd() || file.size() > maxBytes)
        text += QStringLiteral("\r\n")
                + ZelLang::LangText(ZelLang::txtFileTruncated)
                      .replace(QStringLiteral("%s"), QString::number(maxBytes / (1024 * 1024)));
    return text;
}

} // namespace KXMeasFileText
