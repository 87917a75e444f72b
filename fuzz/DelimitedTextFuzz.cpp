// Reads any text as delimited text, writes the items back and reads them again: the
// reader must never crash or hang, and every list must survive the round trip (with
// its line breaks as CR LF). Also cuts fields and tokens from the same text.
#include "core/platform/KXLibConvert.h"
#include "fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace {

QString withCrLfBreaks(QString item)
{
    item.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return item.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

void checkRoundTrip(const QStringList &items, QChar delimiter)
{
    const QString text = KXLib::ArrayToDelimitedStr(items, delimiter);
    if (text.contains(u'\r') || text.contains(u'\n'))
        kxfuzz::invariantBroken();
    QStringList expected;
    expected.reserve(items.size());
    for (const QString &item : items)
        expected << withCrLfBreaks(item);
    QStringList read{QStringLiteral("stale")};
    KXLib::DelimitedStrToArray(text, delimiter, read, false);
    if (read != expected)
        kxfuzz::invariantBroken();
    expected.removeAll(QString());
    KXLib::DelimitedStrToArray(text, delimiter, read, true);
    if (read != expected)
        kxfuzz::invariantBroken();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: encoding, delimiter and SkipEmpty; the rest is the text.
    static const char16_t delimiters[] = {u';', u',', u'\t', u'|', u' ', u'\'', u'$', u'"'};
    const uint8_t control = data[0];
    const bool utf16 = control & 1;
    const QChar delimiter = delimiters[(control >> 1) & 7];
    const bool skipEmpty = control & 16;
    const QString text = kxfuzz::textFromBytes(data + 1, size - 1, utf16);

    QStringList items;
    KXLib::DelimitedStrToArray(text, delimiter, items, skipEmpty);
    // A double quote as delimiter cannot be told from quoting; it only must not crash.
    if (delimiter != u'"') {
        checkRoundTrip(items, delimiter);
        // Arbitrary items: the text cut at unit separators.
        checkRoundTrip(text.split(QChar(0x1F)), delimiter);
    }

    const QString field = KXLib::SubString(text, control >> 5, delimiter);
    if (field.size() > text.size())
        kxfuzz::invariantBroken();

    QString rest = text;
    qsizetype steps = 0;
    while (!rest.isEmpty()) {
        KXLib::GetNextToken(rest, QString(delimiter), QStringLiteral("a longer stop"));
        if (++steps > text.size())
            kxfuzz::invariantBroken();
    }
    return 0;
}
