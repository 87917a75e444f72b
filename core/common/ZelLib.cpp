/*
 * Conversion helpers shared across the program: numbers to and from text, bytes packed into
 * strings and sets, variants to numbers, text padding and title case, name=value configuration
 * lines in string lists, and colour lightness. The number parsers hand their work to KXLib and
 * then round through Rnd. Byte strings are big-endian, while sets and IntToBytes are
 * little-endian. Brightness changes convert a colour to hue, saturation and lightness, replace the
 * lightness, and convert back.
 */
#include "core/common/ZelLib.h"

#include "core/platform/KxError.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxTextFile.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace ZelLib {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Every code unit up to the blank counts, so tabs, line breaks and other control characters are
// trimmed like blanks.
bool isBlankOrControl(QChar c) { return c.unicode() <= u' '; }

QStringView trimmedBlanksAndControls(QStringView s)
{
    while (!s.isEmpty() && isBlankOrControl(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlankOrControl(s.back()))
        s.chop(1);
    return s;
}

constexpr char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

constexpr char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

} // namespace

// --- KXLib routines on paths -------------------------------------------------------------------

kx::TDateTime GetFileDate(const QString &fileName) { return KXLib::GetFileDate(kx::ToLocalSeparators(fileName)); }

// Separators are converted before KXLib sees the filter, so callers may write either kind of
// slash.
QString GetFiles(const QString &filter) { return KXLib::GetFiles(kx::ToLocalSeparators(filter)); }

// --- differing from KXLib ------------------------------------------------------------------------

int8_t BoolToInt(bool value) { return value ? 1 : 0; }

float RGBBrightness(TColor color)
{
    // Without the top byte the value is never a system colour, so KXLib takes the
    // three bytes as they are.
    return KXLib::RGBBrightness(TColor(uint32_t(color) & 0x00FFFFFFu));
}

double StrToDouble(QStringView s, int decimals, bool autoDetectSeparator)
{
    // Reads the full value first, then rounds half away from zero; a value that cannot be read
    // stays NaN, because Rnd turns any non-finite value into NaN.
    return Rnd(StrToDouble(s, autoDetectSeparator), decimals);
}

double StrToDouble(QStringView s, bool autoDetectSeparator)
{
    return KXLib::StrToDouble(s, KXLib::NoRounding, autoDetectSeparator);
}

double StrToDouble(QStringView s, const kx::TFormatSettings &formatSettings)
{
    return KXLib::ReadRoundedFloat(s, formatSettings.DecimalSeparator, KXLib::NoRounding);
}

double StrToDouble(QStringView s, int decimals, const kx::TFormatSettings &formatSettings)
{
    return Rnd(StrToDouble(s, formatSettings), decimals);
}

// --- truth values and numbers ----------------------------------------------------------------------

QString BoolToParamStr(bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); }

bool IsInteger(QStringView value)
{
    const std::optional<int32_t> number = KXLib::ReadInteger(value);
    // A text holding exactly the largest 32-bit integer reports false, like a text that is not an
    // integer at all.
    return number && *number != std::numeric_limits<int32_t>::max();
}

bool IsNumeric(QStringView value) { return IsDoubleOK(StrToDouble(value, false)); }

double Rnd(double value, int decimals)
{
    // Infinities also become NaN, so callers need only one test for a bad result.
    if (!std::isfinite(value))
        return NaN;
    return KXLib::RoundHalfAwayFromZero(value, decimals);
}

double StrToSysFloat(QStringView value, double def)
{
    // The decimal separator is always '.', whatever the locale; a text that cannot be read, or
    // reads as infinite, gives `def`.
    const double number = KXLib::ReadRoundedFloat(value, u'.', KXLib::NoRounding);
    return std::isfinite(number) ? number : def;
}

QString SysFloatToStr(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    // The value to 15 significant digits: d.dddddddddddddde±x.
    char text[64];
    // Precision 14 in scientific form means one digit before the point and 14 after, 15
    // significant digits in all. For example, 1234.5 gives "1.23450000000000e+03".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    const char *p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[15];
    int count = 0;
    for (; p < result.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    // The exponent's sign is skipped when it is '+' and kept when it is '-', so from_chars reads a
    // signed value.
    std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);
    // Trailing zeros are dropped, keeping at least one digit: "123450000000000" becomes "12345".
    while (count > 1 && digits[count - 1] == '0')
        --count;

    QString out;
    if (negative)
        out.append(u'-');
    const auto appendDigits = [&out, &digits](int from, int to) {
        for (int k = from; k < to; ++k)
            out.append(QChar(char16_t(digits[k])));
    };
    if (exponent >= 15 || exponent < -5) {
        // 0.00001 itself is 1E-5 and stays fixed; anything smaller goes scientific.
        appendDigits(0, 1);
        if (count > 1) {
            out.append(u'.');
            appendDigits(1, count);
        }
        out.append(u'E');
        out.append(QString::number(exponent));
        return out;
    }
    // A negative exponent -k needs k-1 zeros after "0.": 1.2E-4 gives "0.00012".
    if (exponent < 0) {
        out.append(u"0.");
        out.append(QString(-exponent - 1, u'0'));
        appendDigits(0, count);
        return out;
    }
    // With exponent e there are e+1 digits before the point. For 1234.5, e=3 gives "1234", then
    // ".5". For 1.2E3 the missing whole digits are padded, giving "1200".
    const int whole = exponent + 1;
    appendDigits(0, std::min(whole, count));
    if (count < whole)
        out.append(QString(whole - count, u'0'));
    if (count > whole) {
        out.append(u'.');
        appendDigits(whole, count);
    }
    return out;
}

QString DateTimeToCaption(kx::TDateTime dateTime)
{
    // The negated test also rejects NaN, which fails every comparison, as well as zero and
    // negative values.
    if (!(dateTime > 0) || !kx::IsValidDateTime(dateTime))
        return QString();
    return kx::DateTimeToStr(dateTime); // "c": the time left out at midnight
}

// --- bytes ------------------------------------------------------------------------------------------

int32_t ByteStrToInt(QByteArrayView s, int len)
{
    // A `len` of 0 or less, or a text shorter than `len`, gives 0.
    if (len < 1 || s.size() < len)
        return 0;
    // Shifting in 32 bits keeps the low 32 bits of the whole big-endian value.
    uint32_t value = 0;
    for (int i = 0; i < len; ++i)
        value = (value << 8) | uint8_t(s[i]);
    return int32_t(value);
}

char ByteToAnsiChar(uint8_t value) { return char(value); }

QByteArray IntToByteStr(int32_t value)
{
    const auto v = uint32_t(value);
    // Most significant byte first, matching ByteStrToInt; SetToInt and IntToBytes use the opposite
    // order.
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray SmallIntToByteStr(int16_t value) { return WordToByteStr(uint16_t(value)); }

QByteArray WordToByteStr(uint16_t value)
{
    const char bytes[2] = {char(value >> 8), char(value)};
    return QByteArray(bytes, 2);
}

void IntToBytes(int32_t value, std::span<uint8_t> bytes)
{
    const auto v = uint32_t(value);
    // Least significant byte first, writing at most four bytes; a shorter span receives only the
    // low bytes.
    const size_t count = std::min<size_t>(bytes.size(), 4);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(v >> (8 * i));
}

void IntToSet(int32_t value, std::span<uint8_t> set, int size)
{
    // The size is clamped to 0..4 and to the span's length, so neither the caller's size nor the
    // span can make the write run past four bytes.
    IntToBytes(value, set.first(std::min<size_t>(set.size(), size_t(std::clamp(size, 0, 4)))));
}

int32_t SetToInt(std::span<const uint8_t> set, int size)
{
    const size_t count = std::min<size_t>(set.size(), size_t(std::clamp(size, 0, 4)));
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= uint32_t(set[i]) << (8 * i);
    return int32_t(value);
}

QString StreamToStr(QIODevice &stream) { return kx::DecodeWindows1252(stream.readAll()); }

// --- Variants ----------------------------------------------------------------------------------------

namespace {

bool isOrdinalType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool isFloatType(int typeId) { return typeId == QMetaType::Double || typeId == QMetaType::Float; }

} // namespace

int32_t VarToInt(const QVariant &value)
{
    // Floating-point variants, texts and every other non-ordinal type give 0, not a truncated
    // value.
    if (!value.isValid() || value.isNull() || !isOrdinalType(value.typeId()))
        return 0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    return int32_t(value.toLongLong());
}

double VarToDouble(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return NaN;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (isOrdinalType(value.typeId()) || isFloatType(value.typeId()))
        return value.toDouble();
    return NaN;
}

// --- texts ---------------------------------------------------------------------------------------------

bool IsEmptyString(QStringView s) { return trimmedBlanksAndControls(s).isEmpty(); }

namespace {

qsizetype paddingLength(const QString &s, int totalWidth)
{
    // Only the upper bound is checked; a width of zero or below, or one shorter than the text,
    // adds no padding.
    if (totalWidth > MaxPaddedLength)
        throw EConvertError(QStringLiteral("The width %1 is too large for a text (at most %2 characters).")
                                .arg(totalWidth)
                                .arg(MaxPaddedLength));
    return std::max<qsizetype>(qsizetype(totalWidth) - s.size(), 0);
}

} // namespace

QString PadLeft(const QString &s, int totalWidth, QChar paddingChar)
{
    return QString(paddingLength(s, totalWidth), paddingChar) + s;
}

QString PadRight(const QString &s, int totalWidth, QChar paddingChar)
{
    return s + QString(paddingLength(s, totalWidth), paddingChar);
}

QString Capitalize(const QString &s)
{
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Only ASCII letters are raised, at the start and after each '-': "jean-luc" becomes
        // "Jean-Luc". Every other character keeps its case.
        if (i == 0 || out[i - 1] == u'-')
            out[i] = QChar(asciiUpper(out[i].unicode()));
    }
    return out;
}

namespace {

bool isTitleCaseDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'!':
    case u'(':
    case u')':
    case u',':
    case u'.':
    case u'/':
    case u':':
    case u'?': return true;
    default: return false;
    }
}

bool isSmallWord(QStringView word)
{
    static const std::array<QStringView, 10> smallWords = {u"a",   u"an",  u"the", u"or", u"and",
                                                           u"but", u"for", u"nor", u"to", u"as"};
    return std::any_of(smallWords.begin(), smallWords.end(),
                       [word](QStringView small) { return word.compare(small, Qt::CaseInsensitive) == 0; });
}

QString asciiLowerText(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    std::transform(s.begin(), s.end(), out.begin(), [](QChar c) { return QChar(asciiLower(c.unicode())); });
    return out;
}

} // namespace

QString TitleCase(const QString &s)
{
    QString out;
    out.reserve(s.size());
    const auto addPiece = [&out](QStringView piece) {
        if (piece.isEmpty())
            return;
        // The first piece is always capitalised, even when it is a small word. Later small words
        // are lowered in ASCII, so "war AND peace" becomes "War and Peace".
        if (!out.isEmpty() && isSmallWord(piece))
            out.append(asciiLowerText(piece));
        else
            out.append(Capitalize(piece.toString()));
    };
    qsizetype wordStart = 0;
    const QStringView text(s);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isTitleCaseDelimiter(text[i])) {
            // The word before a delimiter and the delimiter itself go in as separate pieces.
            // Delimiters never match a small word, and Capitalize leaves them unchanged.
            addPiece(text.sliced(wordStart, i - wordStart));
            addPiece(text.sliced(i, 1));
            wordStart = i + 1;
        }
    }
    addPiece(text.sliced(wordStart));
    return out;
}

QString GetFirstPlaceholder(QStringView text, QChar startChar, QChar endChar)
{
    if (!text.contains(startChar) || !text.contains(endChar))
        return QString();
    // The search for `endChar` starts after the first `startChar`. "a[b]c" gives "b"; "]x[y" gives
    // "y", running to the end because no ']' follows the '['.
    const qsizetype start = text.indexOf(startChar) + 1;
    const qsizetype end = text.indexOf(endChar, start);
    return (end < 0 ? text.sliced(start) : text.sliced(start, end - start)).toString();
}

void SeparatorStrToArray(QString s, QChar separator, QStringList &values)
{
    values.clear();
    qsizetype from = 0;
    for (qsizetype at = s.indexOf(separator); at >= 0; at = s.indexOf(separator, from)) {
        // Pieces between separators are kept exactly as they are; only the last piece is trimmed
        // of blanks and controls. "a, b ,c " with ',' gives "a", " b ", "c". An empty text gives
        // one empty item.
        values << s.sliced(from, at - from);
        from = at + 1;
    }
    values << trimmedBlanksAndControls(QStringView(s).sliced(from)).toString();
}

// --- string lists and configuration lines -------------------------------------------------------------

int AddDistinctStringListItem(kx::TStringList &list, const QString &value)
{
    const int index = list.IndexOf(value);
    return index >= 0 ? index : list.Add(value);
}

void RemoveEmptyStrings(kx::TStringList &strings, bool trimLines)
{
    // The loop walks backwards, so deleting an item does not shift the items still to be visited.
    for (int i = strings.Count() - 1; i >= 0; --i) {
        const QString &line = strings.Strings(i);
        if (line.isEmpty() || (trimLines && IsEmptyString(line)))
            strings.Delete(i);
    }
}

bool ReadCfgBool(const kx::TStringList &strings, const QString &name, bool def)
{
    const int index = strings.IndexOfName(name);
    return index >= 0 ? ParamStrToBool(strings.ValueFromIndex(index)) : def;
}

int32_t ReadCfgInteger(const kx::TStringList &strings, const QString &name, int32_t def)
{
    return KXLib::StrToIntDef(strings.Values(name), def);
}

QString ReadCfgString(const kx::TStringList &strings, const QString &name, const QString &def)
{
    const int index = strings.IndexOfName(name);
    return index >= 0 ? strings.ValueFromIndex(index) : def;
}

namespace {

void setCfgValue(kx::TStringList &strings, const QString &name, const QString &value)
{
    const QString line = name + u'=' + value;
    const int index = strings.IndexOfName(name);
    if (index >= 0)
        strings.SetStrings(index, line);
    else
        strings.Add(line);
}

} // namespace

void WriteCfgBool(kx::TStringList &strings, const QString &name, bool value)
{
    setCfgValue(strings, name, BoolToParamStr(value));
}

void WriteCfgInteger(kx::TStringList &strings, const QString &name, int32_t value)
{
    setCfgValue(strings, name, QString::number(value));
}

void WriteCfgString(kx::TStringList &strings, const QString &name, const QString &value, const QVariant &object)
{
    const int index = strings.IndexOfName(name);
    // Unlike setCfgValue, the old line is deleted and the new one appended, so the entry moves to
    // the end and carries `object`.
    if (index >= 0)
        strings.Delete(index);
    strings.Add(name + u'=' + value, object);
}

// --- versions and colours ----------------------------------------------------------------------------------

TProductVersion EncodeProdVersion(uint32_t major, uint32_t minor, uint32_t release, uint32_t build)
{
    return {major, minor, release, build};
}

namespace {

struct Hsl
{
    double H = 0; // 0 to 1
    double S = 0;
    double L = 0;
};

Hsl rgbToHsl(double r, double g, double b)
{
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    Hsl hsl;
    hsl.L = (maxC + minC) / 2;
    const double d = maxC - minC;
    if (d == 0)
        return hsl; // grey: no hue, no saturation
    // The saturation formula depends on which half of the lightness range L lies in. Hue comes
    // from the largest channel and is scaled to 0..1, so pure red (1,0,0) gives H 0, S 1, L 0.5.
    hsl.S = hsl.L > 0.5 ? d / (2 - maxC - minC) : d / (maxC + minC);
    double h = 0;
    if (maxC == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (maxC == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    hsl.H = h / 6;
    return hsl;
}

double hueToChannel(double p, double q, double t)
{
    // Hue offsets of ±1/3 can fall just outside 0..1; wrapping them keeps each channel on the hue
    // circle.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

TColor withLightness(TColor color, double lightness)
{
    // In alpha-colour order red is the third byte and blue the low one.
    const TAlphaColor argb = ColorToAlphaColor(color);
    Hsl hsl = rgbToHsl(double(argb >> 16 & 0xFF) / 255, double(argb >> 8 & 0xFF) / 255, double(argb & 0xFF) / 255);
    // Outside 0 to 1 the channels would leave their bytes.
    hsl.L = std::isfinite(lightness) ? std::clamp(lightness, 0.0, 1.0) : hsl.L;
    double r = hsl.L;
    double g = hsl.L;
    double b = hsl.L;
    if (hsl.S != 0) {
        const double q = hsl.L < 0.5 ? hsl.L * (1 + hsl.S) : hsl.L + hsl.S - hsl.L * hsl.S;
        const double p = 2 * hsl.L - q;
        // Red with lightness 0.25: q=0.5, p=0. Red (t=1/3) gives q=0.5, which rounds to byte 128.
        // Green (t=0) gives 0. Blue (t wraps to 2/3) gives p=0. The result is (128,0,0).
        r = hueToChannel(p, q, hsl.H + 1.0 / 3);
        g = hueToChannel(p, q, hsl.H);
        b = hueToChannel(p, q, hsl.H - 1.0 / 3);
    }
    const auto toByte = [](double channel) { return uint32_t(std::clamp(std::nearbyint(channel * 255), 0.0, 255.0)); };
    // The bytes are written with red in the low byte, the reverse of the alpha-colour order read
    // above.
    return TColor(toByte(r) | toByte(g) << 8 | toByte(b) << 16);
}

double lightnessOf(TColor color)
{
    const TAlphaColor argb = ColorToAlphaColor(color);
    return rgbToHsl(double(argb >> 16 & 0xFF) / 255, double(argb >> 8 & 0xFF) / 255, double(argb & 0xFF) / 255).L;
}

} // namespace

TColor IncreaseBrightness(TColor color, float delta)
{
    // The sum is clamped in withLightness, so a large delta stops at white or black: for example,
    // 0.5 + 0.7 gives lightness 1.
    return withLightness(color, lightnessOf(color) + double(delta));
}

TColor SetBrightness(TColor color, float brightness) { return withLightness(color, double(brightness)); }

} // namespace ZelLib
