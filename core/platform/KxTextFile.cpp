/*
 * Converts between file bytes and text, and splits and joins lines. DecodeText picks the encoding
 * from a byte-order mark, then tries plain ASCII, then strict UTF-8, and otherwise falls back to
 * the Windows-1252 table. EncodeText turns the text back into bytes in that same encoding, so
 * ReadTextFile and WriteTextFile pair up around these two. The Windows-1252 table and its reverse
 * lookup, Windows1252Byte, both rest on the one 32-entry array for the bytes 0x80..0x9F.
 * WriteTextFile encodes the whole text before WriteFileAtomically is called, so a conversion error
 * is thrown before any file is opened.
 */
#include "core/platform/KxTextFile.h"

#include "core/platform/KxError.h"
#include "core/platform/KxSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>
#include <cstring>
#include <optional>

namespace kx {

namespace {

// Characters of the bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// Built at compile time: bytes below 0x80 and from 0xA0 up map to the code point of the same
// number, and only the 32 bytes between come from the array.
constexpr std::array<char16_t, 256> MakeWindows1252Table()
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = (b >= 0x80 && b <= 0x9F) ? kHighControlRange[b - 0x80] : char16_t(b);
    return table;
}

constexpr std::array<char16_t, 256> kWindows1252 = MakeWindows1252Table();

// The byte of a character, or -1 when the code page has none.
int Windows1252Byte(char16_t c)
{
    // These ranges map to themselves, so they need no lookup. Anything else goes through a linear
    // search of the 32 entries, and a code point found nowhere returns -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < int(kHighControlRange.size()); ++i)
        if (kHighControlRange[i] == c)
            return 0x80 + i;
    return -1;
}

bool IsAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: whole measurement files are tested.
    const char *data = bytes.data();
    qsizetype i = 0;
    // Eight bytes are tested at once against the high bit of each byte. memcpy avoids an unaligned
    // or aliasing read, and the loop below handles the last 0..7 bytes.
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

// Unpaired surrogates are kept as they are, so the text encodes back to the same
// bytes. A stray last byte (an odd byte count) cannot be kept as a code unit.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    // Rounds up so that an odd byte count leaves room for the replacement unit. For example, 5
    // bytes give 3 units: two pairs and one U+FFFD.
    const qsizetype units = (bytes.size() + 1) / 2;
    QString text(units, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        *out++ = QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
    }
    if (bytes.size() % 2 != 0)
        *out = QChar::ReplacementCharacter;
    return text;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian)
{
    QByteArray bytes;
    // Two bytes per code unit, plus two for the byte-order mark written first.
    bytes.reserve(2 * (text.size() + 1));
    auto put = [&](char16_t unit) {
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    };
    put(0xFEFF);
    // Every code unit is written as it stands, unpaired surrogates included, so DecodeUtf16
    // followed by EncodeUtf16 gives back the same bytes.
    for (QChar c : text)
        put(c.unicode());
    return bytes;
}

bool HasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair skips its low unit. A lone low unit, or a high unit without a low one after
        // it, counts as unpaired.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// The text of bytes that are valid UTF-8 throughout; nothing otherwise. A further
// byte-order mark at the start is text (U+FEFF), so it is written back too.
std::optional<QString> DecodeValidUtf8(QByteArrayView bytes)
{
    // Stateless keeps no partial sequence between calls, so the input is decoded in one piece.
    // ConvertInitialBom keeps a leading mark as U+FEFF instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString DecodeWindows1252(QByteArrayView bytes)
{
    // One byte always gives one code unit, so the size is known in advance.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char b : bytes)
        *out++ = QChar(kWindows1252[static_cast<unsigned char>(b)]);
    return text;
}

QByteArray EncodeWindows1252(QStringView text)
{
    // Encoding stops at the first character that has no byte. Nothing is written, because the
    // caller only receives bytes when the whole text fits.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = Windows1252Byte(text[i].unicode());
        if (b < 0)
            throw EConvertError(QStringLiteral("The character U+%1 cannot be written in Windows-1252")
                                    .arg(text[i].unicode(), 4, 16, QChar('0')));
        bytes[i] = char(b);
    }
    return bytes;
}

QByteArray EncodeWindows1252Lossy(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The pair's high unit has no byte and becomes '?', and the skipped low unit adds nothing
        // further.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character in two code units: one "?"
        const int b = Windows1252Byte(c.unicode());
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

bool FitsWindows1252(QStringView text)
{
    for (QChar c : text)
        if (Windows1252Byte(c.unicode()) < 0)
            return false;
    return true;
}

TDecodedText DecodeText(QByteArrayView bytes)
{
    // The body behind the mark is checked on its own. If it is not valid UTF-8, it is kept as
    // Windows-1252 and recorded as Windows1252Bom, so EncodeText puts the mark back.
    if (bytes.startsWith(QByteArrayView(kUtf8Bom))) {
        const QByteArrayView body = bytes.sliced(3);
        if (std::optional<QString> utf8 = DecodeValidUtf8(body))
            return {std::move(*utf8), TTextEncoding::Utf8Bom};
        return {DecodeWindows1252(body), TTextEncoding::Windows1252Bom};
    }
    if (bytes.startsWith("\xFF\xFE"))
        return {DecodeUtf16(bytes.sliced(2), false), TTextEncoding::Utf16LE};
    if (bytes.startsWith("\xFE\xFF"))
        return {DecodeUtf16(bytes.sliced(2), true), TTextEncoding::Utf16BE};
    // ASCII is the same in Latin-1 and Windows-1252, so the fast Latin-1 conversion gives the same
    // text. Empty input ends here as Windows1252.
    if (IsAscii(bytes))
        return {QString::fromLatin1(bytes), TTextEncoding::Windows1252};
    if (std::optional<QString> utf8 = DecodeValidUtf8(bytes))
        return {std::move(*utf8), TTextEncoding::Utf8};
    // Reached only for bytes with a high bit set that are not valid UTF-8. For example, a lone
    // byte 0xFC lands here.
    return {DecodeWindows1252(bytes), TTextEncoding::Windows1252};
}

bool CanEncode(QStringView text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Windows1252:
    case TTextEncoding::Windows1252Bom: return FitsWindows1252(text);
    case TTextEncoding::Utf8:
    case TTextEncoding::Utf8Bom: return !HasUnpairedSurrogate(text);
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: return true;
    }
    // Reached only for a value outside the enum.
    return false;
}

QByteArray EncodeText(QStringView text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Windows1252: return EncodeWindows1252(text);
    case TTextEncoding::Windows1252Bom: return QByteArray(kUtf8Bom) + EncodeWindows1252(text);
    case TTextEncoding::Utf8:
    case TTextEncoding::Utf8Bom:
        if (HasUnpairedSurrogate(text))
            throw EConvertError(QStringLiteral("The text holds an unpaired surrogate and cannot be written in UTF-8"));
        return encoding == TTextEncoding::Utf8Bom ? QByteArray(kUtf8Bom) + text.toUtf8() : text.toUtf8();
    case TTextEncoding::Utf16LE: return EncodeUtf16(text, false);
    case TTextEncoding::Utf16BE: return EncodeUtf16(text, true);
    }
    // As in CanEncode, reached only for a value outside the enum.
    throw EConvertError(QStringLiteral("Unknown text encoding"));
}

QStringView LineBreakText(TLineBreak lineBreak)
{
    switch (lineBreak) {
    case TLineBreak::CRLF: return u"\r\n";
    case TLineBreak::LF: return u"\n";
    case TLineBreak::CR: return u"\r";
    case TLineBreak::None: break;
    }
    // None gives an empty separator, so JoinLines then simply concatenates the lines.
    return {};
}

std::vector<TTextLine> SplitLinesWithBreaks(QStringView text)
{
    std::vector<TTextLine> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // LF followed by CR is two breaks, not one. For example, "a\r\nb\n\rc" gives "a" with
        // CRLF, "b" with LF, "" with CR, and "c" with None.
        TLineBreak lineBreak = c == u'\n' ? TLineBreak::LF : TLineBreak::CR;
        const qsizetype end = i;
        // The LF of a CR LF pair is consumed here, so it does not end a second, empty line.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            lineBreak = TLineBreak::CRLF;
            ++i;
        }
        lines.push_back({text.sliced(start, end - start).toString(), lineBreak});
        start = i + 1;
    }
    // Only text after the last break becomes a line. A break at the very end adds no empty line.
    if (start < n)
        lines.push_back({text.sliced(start).toString(), TLineBreak::None});
    return lines;
}

QStringList SplitLines(QStringView text)
{
    QStringList result;
    for (TTextLine &line : SplitLinesWithBreaks(text))
        result.append(std::move(line.Text));
    return result;
}

QString JoinLines(const QStringList &lines, TLineBreak lineBreak)
{
    const QStringView separator = LineBreakText(lineBreak);
    QString text;
    qsizetype size = 0;
    // Counting first lets the result be reserved once, avoiding a reallocation per line.
    for (const QString &line : lines)
        size += line.size() + separator.size();
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += separator;
    }
    return text;
}

TDecodedText ReadTextFile(const QString &path)
{
    const QFileInfo info(path);
    // Checked first to give "not found" rather than the less specific open error.
    if (!info.exists())
        throw EInOutError(QStringLiteral("File not found: %1").arg(path));
    // A FIFO or a device would block or never end; only regular files are read.
    if (!info.isFile())
        throw EInOutError(QStringLiteral("Not a file: %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Unable to read file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns what it managed to read, so a read failure is only visible through error().
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Unable to read file %1: %2").arg(path, file.errorString()));
    return DecodeText(bytes);
}

void WriteFileAtomically(const QString &path, QByteArrayView bytes)
{
    TKxSaveFile file(path);
    // Write comes before Commit, and Commit is only reached when Write did not throw.
    file.Write(bytes);
    file.Commit();
}

void WriteTextFile(const QString &path, QStringView text, TTextEncoding encoding)
{
    WriteFileAtomically(path, EncodeText(text, encoding));
}

} // namespace kx
