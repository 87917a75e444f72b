#include "core/platform/KXLibConvert.h"

#include "KxVersion.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace KXLib {

namespace {

// --- character classes (ASCII only: full-width digits and the like are no digits) ---

constexpr bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

qsizetype skipBlanks(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i;
}

// --- powers of ten in extended precision ----------------------------------------

using Extended = long double;
constexpr int kExtendedDigits = std::numeric_limits<Extended>::digits;

// The largest k for which 10^k = 2^k * 5^k is exact in Extended (5^k fits the mantissa).
constexpr int computeMaxExactPow10()
{
    int k = 0;
    unsigned __int128 five = 1;
    const unsigned __int128 limit = static_cast<unsigned __int128>(1) << kExtendedDigits;
    while (five * 5 <= limit) {
        five *= 5;
        ++k;
    }
    return k;
}
constexpr int kMaxExactPow10 = computeMaxExactPow10(); // 27 for the x87 80-bit format

// 10^0 .. 10^MaxPower in T (exact while T holds them).
template <typename T, int MaxPower>
constexpr std::array<T, MaxPower + 1> makePowersOfTen()
{
    std::array<T, MaxPower + 1> table{};
    T p = 1;
    for (auto &entry : table) {
        entry = p;
        p *= 10;
    }
    return table;
}
constexpr auto kExactPow10 = makePowersOfTen<Extended, kMaxExactPow10>();

// 10^0 .. 10^22: the powers of ten a double holds exactly.
constexpr int kMaxExactPow10Double = 22;
constexpr auto kExactPow10Double = makePowersOfTen<double, kMaxExactPow10Double>();

// --- the decimal number grammar -----------------------------------------------------

// A number text taken apart: value = Significand * 10^Scale (before the sign), where
// Significand holds the first significant digits and Scale accounts for the rest.
struct DecimalParts
{
    bool Negative = false;
    uint64_t Significand = 0;      // up to 19 leading significant digits
    int64_t SignificantDigits = 0; // all significant digits, leading zeros excluded
    bool DroppedNonZero = false;   // a significant digit beyond the 19th is not 0
    int64_t Scale = 0;             // power of ten applied to Significand
    QStringView Mantissa;          // the digits and the mark, for the slow path
};

constexpr int kMaxSignificandDigits = 19;
constexpr int64_t kExponentLimit = 1'000'000; // far beyond any long double exponent

// Checks the grammar (blanks, sign, digits with at most one mark, optional exponent,
// blanks) and takes the number apart; false when the text is no number.
bool parseDecimal(QStringView text, QChar mark, DecimalParts &parts)
{
    const qsizetype n = text.size();
    qsizetype i = skipBlanks(text, 0);
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        parts.Negative = text[i] == u'-';
        ++i;
    }
    bool anyDigit = false;
    bool seenMark = false;
    int64_t scale = 0;
    const qsizetype mantissaStart = i;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (isAsciiDigit(c)) {
            anyDigit = true;
            if (parts.SignificantDigits == 0 && c == u'0') {
                if (seenMark)
                    --scale; // a leading zero after the mark only shifts the point
                continue;
            }
            ++parts.SignificantDigits;
            if (parts.SignificantDigits <= kMaxSignificandDigits) {
                parts.Significand = parts.Significand * 10 + (c - u'0');
                if (seenMark)
                    --scale;
            } else {
                parts.DroppedNonZero = parts.DroppedNonZero || c != u'0';
                if (!seenMark)
                    ++scale;
            }
        } else if (text[i] == mark && !seenMark) {
            seenMark = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    parts.Mantissa = text.sliced(mantissaStart, i - mantissaStart);
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        int64_t exponent = 0;
        bool anyExponentDigit = false;
        for (; i < n && isAsciiDigit(text[i].unicode()); ++i) {
            anyExponentDigit = true;
            exponent = std::min(exponent * 10 + (text[i].unicode() - u'0'), kExponentLimit);
        }
        if (!anyExponentDigit)
            return false;
        scale += negativeExponent ? -exponent : exponent;
    }
    if (skipBlanks(text, i) != n)
        return false;
    parts.Scale = scale;
    return true;
}

// The digits beyond the 19th make the fast path inexact; so do scales that need an
// inexact power of ten. Then the general conversion of the library decides.
std::optional<Extended> slowDecimalToExtended(const DecimalParts &parts)
{
    // Decimal exponent of the leading digit, to tell overflow from underflow.
    const int64_t leadExponent = parts.Scale + std::min<int64_t>(parts.SignificantDigits, kMaxSignificandDigits) - 1;
    constexpr int maxExp10 = std::numeric_limits<Extended>::max_exponent10;
    constexpr int minExp10 =
        std::numeric_limits<Extended>::min_exponent10 - std::numeric_limits<Extended>::digits10 - 2;
    if (leadExponent > maxExp10)
        return std::nullopt;
    if (leadExponent < minExp10)
        return Extended(0);

    // All significant digits, then the exponent that places the last one.
    const int64_t lastDigitScale = parts.Scale - std::max<int64_t>(parts.SignificantDigits - kMaxSignificandDigits, 0);
    std::string buffer;
    buffer.reserve(size_t(parts.SignificantDigits) + 24);
    for (const QChar c : parts.Mantissa) {
        if (isAsciiDigit(c.unicode()) && (!buffer.empty() || c != u'0'))
            buffer += char(c.unicode());
    }
    buffer += 'e';
    buffer += std::to_string(lastDigitScale);
    Extended value = 0;
    const auto result =
        std::from_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    if (result.ec == std::errc::result_out_of_range)
        return leadExponent < 0 ? std::optional<Extended>(Extended(0)) : std::nullopt;
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<Extended> decimalToExtended(const DecimalParts &parts)
{
    Extended value = 0;
    if (parts.SignificantDigits == 0) {
        value = 0;
    } else if (!parts.DroppedNonZero && parts.Scale >= -kMaxExactPow10 && parts.Scale <= kMaxExactPow10
               && (kExtendedDigits >= 64 || parts.Significand < (uint64_t(1) << kExtendedDigits))) {
        // Exact significand and exact power of ten: one correctly rounded operation
        // gives the correctly rounded value.
        const Extended significand = static_cast<Extended>(parts.Significand);
        value = parts.Scale >= 0 ? significand * kExactPow10[parts.Scale] : significand / kExactPow10[-parts.Scale];
    } else {
        const auto slow = slowDecimalToExtended(parts);
        if (!slow)
            return std::nullopt;
        value = *slow;
    }
    return parts.Negative ? -value : value;
}

// --- rounding a number text on its decimal digits -------------------------------------

constexpr int kMaxRoundingDecimals = 300;

constexpr auto kPow10U64 = makePowersOfTen<uint64_t, kMaxSignificandDigits>(); // 10^0 .. 10^19

bool roundsAt(int decimals) { return decimals >= -kMaxRoundingDecimals && decimals <= kMaxRoundingDecimals; }

// The double nearest to the decimal digits[0..n) * 10^scale (digits without leading
// zeros); infinite beyond the largest double, 0 below the smallest.
double digitsToNearestDouble(const char *digits, size_t n, int64_t scale)
{
    if (n == 0)
        return 0.0;
    std::string text(digits, n);
    text += 'e';
    text += std::to_string(scale);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
    if (result.ec == std::errc::result_out_of_range) {
        const int64_t leadExponent = scale + int64_t(n) - 1;
        return leadExponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

// The double nearest to n * 10^scale.
double nearestDouble(uint64_t n, int64_t scale)
{
    constexpr uint64_t maxExactInDouble = uint64_t(1) << 53;
    if (n == 0)
        return 0.0;
    // An exact integer and an exact power of ten: one correctly rounded operation.
    if (n <= maxExactInDouble && scale >= -kMaxExactPow10Double && scale <= kMaxExactPow10Double)
        return scale >= 0 ? double(n) * kExactPow10Double[scale] : double(n) / kExactPow10Double[-scale];
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return digitsToNearestDouble(digits, size_t(end - digits), scale);
}

// Texts of up to 19 significant digits (all that measurement and project files hold).
double roundedFromSignificand(const DecimalParts &parts, int decimals)
{
    uint64_t n = parts.Significand;
    int64_t scale = parts.Scale;
    const int64_t dropped = roundsAt(decimals) ? -int64_t(decimals) - scale : 0;
    if (dropped > 0) {
        if (dropped > kMaxSignificandDigits) {
            n = 0; // below 10^19 units of 10^-dropped: less than half a step
        } else {
            const uint64_t unit = kPow10U64[dropped];
            const uint64_t rest = n % unit;
            n = n / unit + (rest >= unit / 2 ? 1 : 0);
        }
        scale = -decimals;
    }
    return nearestDouble(n, scale);
}

// Texts with more significant digits: the same on the whole digit string.
double roundedFromAllDigits(const DecimalParts &parts, int decimals)
{
    std::string digits;
    digits.reserve(size_t(parts.SignificantDigits) + 1);
    for (const QChar c : parts.Mantissa) {
        if (isAsciiDigit(c.unicode()) && (!digits.empty() || c != u'0'))
            digits += char(c.unicode());
    }
    int64_t scale = parts.Scale - std::max<int64_t>(parts.SignificantDigits - kMaxSignificandDigits, 0);
    const int64_t dropped = roundsAt(decimals) ? -int64_t(decimals) - scale : 0;
    if (dropped > 0) {
        const int64_t kept = int64_t(digits.size()) - dropped;
        const bool up = kept >= 0 && digits[size_t(kept)] >= '5';
        digits.resize(size_t(std::max<int64_t>(kept, 0)));
        scale = -decimals;
        if (up) {
            auto digit = digits.rbegin();
            for (; digit != digits.rend() && *digit == '9'; ++digit)
                *digit = '0';
            if (digit == digits.rend())
                digits.insert(digits.begin(), '1');
            else
                ++*digit;
        }
    }
    return digitsToNearestDouble(digits.data(), digits.size(), scale);
}

// --- rounding ----------------------------------------------------------------------------

// a * b = hi + lo exactly (Dekker's product; exact while nothing overflows or underflows).
void exactProduct(Extended a, Extended b, Extended &hi, Extended &lo)
{
    constexpr Extended split = static_cast<Extended>((uint64_t(1) << ((kExtendedDigits + 1) / 2)) + 1);
    hi = a * b;
    const Extended ta = split * a;
    const Extended aHigh = ta - (ta - a);
    const Extended aLow = a - aHigh;
    const Extended tb = split * b;
    const Extended bHigh = tb - (tb - b);
    const Extended bLow = b - bHigh;
    lo = ((aHigh * bHigh - hi) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// n / 10^decimals as the nearest double where that is one exact division.
double scaledToDouble(Extended n, int decimals)
{
    constexpr Extended maxExactInDouble = 9007199254740992.0L; // 2^53
    if (decimals <= kMaxExactPow10Double && std::fabs(n) <= maxExactInDouble)
        return static_cast<double>(n) / kExactPow10Double[decimals];
    return static_cast<double>(n / kExactPow10[decimals]);
}

// From 2^62 on, a scaled value has no fraction a double could show: it stays as it is.
constexpr Extended kIntegralFrom = 4611686018427387904.0L;

// --- floating-point text ----------------------------------------------------------------

// The value of a double taken to 15 significant decimal digits.
struct SignificantDigits15
{
    bool Negative = false;
    std::array<char, 15> Digits{}; // '0'..'9'; Digits[0] has the weight 10^Exponent
    int Exponent = 0;
};

SignificantDigits15 toSignificantDigits15(double x)
{
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
    // text: [-]d.dddddddddddddde(+|-)dd[d]
    SignificantDigits15 out;
    const char *p = text;
    if (*p == '-') {
        out.Negative = true;
        ++p;
    }
    int count = 0;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.' && count < 15)
            out.Digits[count++] = *p;
    }
    std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, out.Exponent);
    return out;
}

void appendAscii(QString &out, const char *begin, const char *end)
{
    for (const char *p = begin; p < end; ++p)
        out.append(QChar(char16_t(*p)));
}

// Scientific form "d.dddE+XX" with the given mark: for values whose integer part
// needs more than 15 digits. Reads back with StrToDouble.
QString scientificText(double x, QChar mark)
{
    char text[40];
    std::to_chars_result result{};
    if (std::fabs(x) >= 1e308) // 15 digits could round past the largest double: keep all it needs
        result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
    else
        result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
    const char *e = std::find(static_cast<const char *>(text), static_cast<const char *>(result.ptr), 'e');
    const char *mantissaEnd = e;
    const char *point = std::find(static_cast<const char *>(text), e, '.');
    if (point != e) {
        while (mantissaEnd > point + 1 && mantissaEnd[-1] == '0')
            --mantissaEnd;
        if (mantissaEnd == point + 1)
            mantissaEnd = point;
    }
    QString out;
    out.reserve(24);
    appendAscii(out, text, point);
    if (point != mantissaEnd) {
        out.append(mark);
        appendAscii(out, point + 1, mantissaEnd);
    }
    out.append(u'E');
    appendAscii(out, e + 1, result.ptr);
    return out;
}

// --- delimited text ------------------------------------------------------------------------

constexpr char16_t kDoubleQuote = u'"';
constexpr char16_t kApostrophe = u'\'';
// A line break inside an item; written in place of CR LF, CR or LF.
constexpr QStringView kLineBreakCode = u"$D$A";

// Gives `target` room for `size` characters, reusing its buffer when nobody else
// shares it, so reading line after line into one list allocates little.
QChar *reuseBuffer(QString &target, qsizetype size)
{
    if (!target.isDetached())
        target = QString();
    target.resize(size);
    return target.data();
}

void assignReusing(QString &target, QStringView source)
{
    std::copy(source.begin(), source.end(), reuseBuffer(target, source.size()));
}

// The first position of `c` in `text` at or after `from`, -1 when there is none. A
// plain loop: fields are a few characters long, where a call into the library's
// general search costs more than the search (measurement files are split field by
// field, thousands of lines at a time).
qsizetype indexOfChar(QStringView text, QChar c, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == c)
            return i;
    return -1;
}

bool startsAndEndsWithApostrophe(QStringView text)
{
    return text.size() >= 2 && text.front() == kApostrophe && text.back() == kApostrophe;
}

// Turns a read field into its item: a field enclosed in apostrophes loses them, a
// doubled apostrophe inside becomes one and a lone one is dropped; "$D$A" becomes
// CR LF. A lone apostrophe also separates: "$D'$A" stays as the four characters, which
// is how the writer keeps an item's own "$D$A" text.
void decodeField(QStringView field, QString &item)
{
    const bool apostropheForm = startsAndEndsWithApostrophe(field);
    if (!apostropheForm && indexOfChar(field, u'$') < 0) {
        assignReusing(item, field);
        return;
    }
    const QStringView body = apostropheForm ? field.sliced(1, field.size() - 2) : field;
    QChar *out = reuseBuffer(item, body.size()); // the item is never longer than the field
    qsizetype length = 0;
    qsizetype runStart = 0; // "$D$A" is recognised only within one run
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (apostropheForm && c == kApostrophe) {
            if (i + 1 < body.size() && body[i + 1] == kApostrophe) {
                ++i;
            } else {
                runStart = length;
                continue;
            }
        }
        out[length++] = c;
        if (c == u'A' && length - runStart >= 4 && out[length - 4] == u'$' && out[length - 3] == u'D'
            && out[length - 2] == u'$') {
            out[length - 4] = u'\r';
            out[length - 3] = u'\n';
            length -= 2;
        }
    }
    item.resize(length);
}

// Stores the next item in `items`, reusing the strings already in the list.
class ItemSink
{
public:
    ItemSink(QStringList &items, bool skipEmpty) : m_items(items), m_skipEmpty(skipEmpty) {}
    ~ItemSink() { m_items.resize(m_count); }

    QString &next()
    {
        if (m_count == m_items.size())
            m_items.emplaceBack();
        return m_items[m_count++];
    }
    void commit(const QString &item)
    {
        if (m_skipEmpty && item.isEmpty())
            --m_count;
    }

private:
    QStringList &m_items;
    bool m_skipEmpty;
    qsizetype m_count = 0;
};

// Appends an item with its line breaks (CR LF, CR or LF) written as "$D$A". In the
// apostrophe form the item's apostrophes are doubled and its own "$D$A" texts are
// written "$D'$A", so that they do not turn into line breaks when read.
void appendEncodedItem(QString &out, QStringView item, bool apostropheForm)
{
    if (apostropheForm)
        out.append(kApostrophe);
    for (qsizetype i = 0; i < item.size(); ++i) {
        const QChar c = item[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < item.size() && item[i + 1] == u'\n')
                ++i;
            out.append(kLineBreakCode);
        } else if (apostropheForm && c == kApostrophe) {
            out.append(kApostrophe).append(kApostrophe);
        } else if (apostropheForm && c == u'$' && item.sliced(i).startsWith(kLineBreakCode)) {
            out.append(u"$D'$A");
            i += kLineBreakCode.size() - 1;
        } else {
            out.append(c);
        }
    }
    if (apostropheForm)
        out.append(kApostrophe);
}

void appendDelimitedItem(QString &out, QStringView item, QChar delimiter, QString &scratch)
{
    scratch.resize(0);
    const bool apostropheForm = startsAndEndsWithApostrophe(item) || item.contains(kLineBreakCode);
    appendEncodedItem(scratch, item, apostropheForm);
    if (!scratch.contains(delimiter) && !scratch.contains(kDoubleQuote)) {
        out.append(scratch);
        return;
    }
    out.append(kDoubleQuote);
    for (const QChar c : std::as_const(scratch)) {
        if (c == kDoubleQuote)
            out.append(kDoubleQuote);
        out.append(c);
    }
    out.append(kDoubleQuote);
}

// --- NAME=value entries ---------------------------------------------------------------

constexpr char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

// The value that starts at `start`: in double quotes up to the closing one (or the end),
// otherwise up to the next space (or the end).
QString entryValue(QStringView text, qsizetype start)
{
    if (start < text.size() && text[start] == kDoubleQuote) {
        const qsizetype close = text.indexOf(kDoubleQuote, start + 1);
        return text.sliced(start + 1, (close < 0 ? text.size() : close) - start - 1).toString();
    }
    const qsizetype end = text.indexOf(u' ', start);
    return text.sliced(start, (end < 0 ? text.size() : end) - start).toString();
}

// Where the entry that begins at `start` ends: at the first space outside a value in
// double quotes (a value is quoted when its first character, right after the first
// "=", is a double quote).
qsizetype entryEnd(QStringView text, qsizetype start)
{
    qsizetype i = start;
    bool seenEquals = false;
    while (i < text.size() && text[i] != u' ') {
        if (!seenEquals && text[i] == u'=') {
            seenEquals = true;
            if (i + 1 < text.size() && text[i + 1] == kDoubleQuote) {
                const qsizetype close = text.indexOf(kDoubleQuote, i + 2);
                if (close < 0)
                    return text.size();
                i = close;
            }
        }
        ++i;
    }
    return i;
}

} // namespace

// --- integers ---------------------------------------------------------------------

std::optional<int32_t> ReadInteger(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = skipBlanks(text, 0);
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= n)
        return std::nullopt;

    const char16_t first = text[i].unicode();
    bool hex = false;
    if (first == u'$' || first == u'x' || first == u'X') {
        hex = true;
        ++i;
    } else if (first == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;

    if (hex) {
        // Up to 8 digits, taken as the 32 bits of the value: colours with an alpha of
        // $80 or more read as negative numbers.
        if (n - i > 8)
            return std::nullopt;
        uint32_t value = 0;
        for (; i < n; ++i) {
            const int digit = hexDigitValue(text[i].unicode());
            if (digit < 0)
                return std::nullopt;
            value = (value << 4) | uint32_t(digit);
        }
        if (negative)
            value = 0u - value;
        return static_cast<int32_t>(value);
    }

    constexpr uint64_t limit = uint64_t(std::numeric_limits<int32_t>::max()) + 1;
    uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > limit)
            return std::nullopt;
    }
    if (!negative && value == limit)
        return std::nullopt;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
}

int32_t StrToIntDef(QStringView text, int32_t def) { return ReadInteger(text).value_or(def); }

// --- floating point -----------------------------------------------------------------------

bool IsDoubleOK(double x) { return std::isfinite(x); }

std::optional<long double> ReadFloat(QStringView text, QChar decimalMark)
{
    DecimalParts parts;
    if (!parseDecimal(text, decimalMark, parts))
        return std::nullopt;
    return decimalToExtended(parts);
}

double RoundHalfAwayFromZero(long double value, int decimals)
{
    if (!std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    if (decimals > kMaxRoundingDecimals || decimals < -kMaxRoundingDecimals) {
        const double unrounded = static_cast<double>(value);
        return std::isfinite(unrounded) ? unrounded : std::numeric_limits<double>::quiet_NaN();
    }

    const bool negative = value < 0;
    const Extended magnitude = std::fabs(value);
    double result = 0;
    if (decimals >= 0 && decimals <= kMaxExactPow10) {
        // The exact product magnitude * 10^decimals decides, so a value stored just
        // below a half (2.675 becomes 2.67499999…) rounds down and an exact half up.
        Extended hi = 0;
        Extended lo = 0;
        exactProduct(magnitude, kExactPow10[decimals], hi, lo);
        if (!(hi < kIntegralFrom)) {
            result = static_cast<double>(magnitude);
        } else {
            Extended whole = std::trunc(hi);
            const Extended half = whole + 0.5L; // exact below 2^62
            if (hi > half || (hi == half && lo >= 0))
                whole += 1;
            result = whole == 0 ? 0.0 : scaledToDouble(whole, decimals);
        }
    } else {
        // Rare scales: plain extended arithmetic is close enough here.
        const Extended factor = std::pow(Extended(10), std::abs(decimals));
        const Extended scaled = decimals > 0 ? magnitude * factor : magnitude / factor;
        if (!(scaled < kIntegralFrom))
            result = static_cast<double>(magnitude);
        else if (decimals > 0)
            result = static_cast<double>(std::trunc(scaled + 0.5L) / factor);
        else
            result = static_cast<double>(std::trunc(scaled + 0.5L) * factor);
    }
    if (!std::isfinite(result))
        return std::numeric_limits<double>::quiet_NaN();
    if (result == 0)
        return 0.0; // no negative zero
    return negative ? -result : result;
}

double ReadRoundedFloat(QStringView text, QChar decimalMark, int decimals)
{
    constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    DecimalParts parts;
    if (!parseDecimal(text, decimalMark, parts))
        return missing;
    const double magnitude =
        parts.DroppedNonZero ? roundedFromAllDigits(parts, decimals) : roundedFromSignificand(parts, decimals);
    if (!std::isfinite(magnitude))
        return missing;
    if (magnitude == 0)
        return 0.0; // no negative zero
    return parts.Negative ? -magnitude : magnitude;
}

QString DoubleToStr(double x, int decimals, QChar separator)
{
    if (!std::isfinite(x))
        return QString();
    const QChar mark = separator.isNull() ? kx::FormatSettings().DecimalSeparator : separator;
    decimals = std::clamp(decimals, 0, 18);

    const SignificantDigits15 value = toSignificantDigits15(x);
    if (value.Exponent >= 15)
        return scientificText(x, mark);

    // Digits from the leading one down to the last decimal kept, rounded half away
    // from zero on the 15-digit decimal value (2.675 gives 2.68).
    const int kept = value.Exponent + 1 + decimals; // may be <= 0 for small values
    std::array<char, 40> digits{};
    int count = 0;
    for (int k = 0; k < kept; ++k)
        digits[count++] = k < 15 ? value.Digits[k] : '0';
    const bool roundUp = kept >= 0 && kept < 15 && value.Digits[kept] >= '5';
    if (roundUp) {
        int k = count - 1;
        while (k >= 0 && digits[k] == '9')
            digits[k--] = '0';
        if (k >= 0) {
            ++digits[k];
        } else {
            std::move_backward(digits.begin(), digits.begin() + count, digits.begin() + count + 1);
            digits[0] = '1';
            ++count;
        }
    }

    // `digits` holds count digits whose last has the weight 10^-decimals.
    const bool anyNonZero = std::any_of(digits.begin(), digits.begin() + count, [](char c) { return c != '0'; });
    QString out;
    out.reserve(count + decimals + 4);
    if (value.Negative && anyNonZero)
        out.append(u'-');
    const int wholeDigits = count - decimals;
    if (wholeDigits > 0)
        appendAscii(out, digits.data(), digits.data() + wholeDigits);
    else
        out.append(u'0');
    if (decimals > 0) {
        out.append(mark);
        for (int k = wholeDigits; k < count; ++k)
            out.append(k < 0 ? QChar(u'0') : QChar(char16_t(digits[k])));
    }
    return out;
}

double StrToDouble(QStringView s, int decimals, bool autoDetectSeparator)
{
    return StrToDouble(s, decimals, autoDetectSeparator, kx::FormatSettings().DecimalSeparator);
}

double StrToDouble(QStringView s, int decimals, bool autoDetectSeparator, QChar separator)
{
    constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    const bool blank = std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= u' '; });
    if (blank)
        return missing;

    QChar mark = separator;
    if (autoDetectSeparator) {
        if (indexOfChar(s, u'.') >= 0)
            mark = u'.';
        else if (indexOfChar(s, u',') >= 0)
            mark = u',';
    }
    return ReadRoundedFloat(s, mark, decimals);
}

// --- truth values, signed integers, start parameters and entries -------------------------

bool OptionEnabled(uint32_t option, uint32_t options) { return (options & option) == option; }

int16_t BoolToInt(bool value) { return value ? 1 : 0; }

bool ParamStrToBool(const QString &value)
{
    QStringView text(value);
    while (!text.isEmpty() && text.front().unicode() <= u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back().unicode() <= u' ')
        text.chop(1);
    QString upper(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), upper.begin(), [](QChar c) { return QChar(asciiUpper(c.unicode())); });
    if (upper == u"YES")
        return true;
    if (upper == u"NO")
        return false;
    return StrToIntDef(upper, 0) != 0;
}

int32_t StrToIntOrName(const QString &text, const std::function<int32_t(const QString &)> &nameToInt)
{
    // The largest integer stands for a text that is no number: such a text is a name.
    constexpr int32_t noNumber = std::numeric_limits<int32_t>::max();
    const int32_t value = StrToIntDef(text, noNumber);
    if (value != noNumber || !nameToInt)
        return value;
    return nameToInt(text);
}

QString GetParamValue(const QString &text, const QString &name)
{
    QString key = name;
    if (!key.endsWith(u'='))
        key.append(u'=');
    if (key.contains(u' '))
        return QString(); // an entry never holds a space outside its quoted value

    // Entries are read from left to right, so a name inside an earlier entry's quoted
    // value is never taken for an entry. Letters of the text compare in ASCII upper
    // case; positions stay those of the text.
    const QStringView line(text);
    qsizetype start = 0;
    while (start < line.size()) {
        if (line[start] == u' ') {
            ++start;
            continue;
        }
        qsizetype matched = 0;
        while (matched < key.size() && start + matched < line.size()
               && asciiUpper(line[start + matched].unicode()) == key[matched].unicode())
            ++matched;
        if (matched == key.size())
            return entryValue(line, start + matched);
        start = entryEnd(line, start);
    }
    return QString();
}

QString IntToSignedStr(int32_t value)
{
    char text[16];
    char *begin = text;
    if (value > 0)
        *begin++ = '+';
    const auto result = std::to_chars(begin, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

// --- delimited text and tokens --------------------------------------------------------------------

QString ArrayToDelimitedStr(const QStringList &items, QChar delimiter)
{
    if (items.isEmpty())
        return QString();
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\""); // tells one empty item from no items
    qsizetype capacity = items.size();
    for (const QString &item : items)
        capacity += item.size() + 2;
    QString out;
    out.reserve(capacity);
    QString scratch;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(delimiter);
        appendDelimitedItem(out, items[i], delimiter, scratch);
    }
    return out;
}

void DelimitedStrToArray(QStringView text, QChar delimiter, QStringList &items, bool skipEmpty)
{
    ItemSink sink(items, skipEmpty);
    if (text.isEmpty())
        return;
    QString unquoted; // a field in double quotes, with its doubled quotes made single
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        QString &item = sink.next();
        if (text[i] == kDoubleQuote) {
            unquoted.resize(0);
            qsizetype from = i + 1;
            while (true) {
                const qsizetype close = text.indexOf(kDoubleQuote, from);
                if (close < 0) { // unclosed: the field runs to the end
                    unquoted.append(text.sliced(from));
                    i = n;
                    break;
                }
                unquoted.append(text.sliced(from, close - from));
                if (close + 1 < n && text[close + 1] == kDoubleQuote) {
                    unquoted.append(kDoubleQuote);
                    from = close + 2;
                } else {
                    i = close + 1;
                    break;
                }
            }
            decodeField(unquoted, item);
        } else {
            qsizetype end = indexOfChar(text, delimiter, i);
            if (end < 0)
                end = n;
            decodeField(text.sliced(i, end - i), item);
            i = end;
        }
        sink.commit(item);

        if (i >= n)
            break;
        if (text[i] == delimiter) {
            ++i;
            if (i == n) { // a delimiter at the very end is followed by one empty item
                sink.next().resize(0);
                sink.commit(QString());
                break;
            }
        }
        // Any other character right after a closing quote begins the next field.
    }
}

QString SubString(QStringView s, int index, QChar separator)
{
    if (index < 0)
        return QString();
    qsizetype start = 0;
    for (int field = 0; field < index; ++field) {
        const qsizetype next = s.indexOf(separator, start);
        if (next < 0)
            return QString();
        start = next + 1;
    }
    qsizetype end = s.indexOf(separator, start);
    if (end < 0)
        end = s.size();
    return s.sliced(start, end - start).toString();
}

QString GetNextToken(QString &s, const QString &separators, const QString &stop)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (separators.contains(c) || stop.contains(c)) {
            QString token = s.left(i);
            s.remove(0, i + 1);
            return token;
        }
    }
    // No stop character: the whole rest is the token, so loops that cut until the
    // text is empty always end.
    QString token = std::move(s);
    s = QString();
    return token;
}

// --- versions ------------------------------------------------------------------------------

TProductVersion StrToProdVersion(QString s)
{
    const QString separator = QStringLiteral(".");
    const auto nextPart = [&] { return static_cast<uint32_t>(StrToIntDef(GetNextToken(s, separator), 0)); };
    TProductVersion version;
    version.Major = nextPart();
    version.Minor = nextPart();
    version.Release = nextPart();
    version.Build = nextPart();
    return version;
}

QString ProdVersionToStr(const TProductVersion &version, bool includeBuild)
{
    QString text = QString::number(version.Major) + u'.' + QString::number(version.Minor) + u'.'
                   + QString::number(version.Release);
    if (includeBuild)
        text += u'.' + QString::number(version.Build);
    return text;
}

int CompareProdVersion(const TProductVersion &v1, const TProductVersion &v2)
{
    const uint32_t parts1[] = {v1.Major, v1.Minor, v1.Release, v1.Build};
    const uint32_t parts2[] = {v2.Major, v2.Minor, v2.Release, v2.Build};
    for (int i = 0; i < 4; ++i) {
        if (parts1[i] != parts2[i])
            return parts1[i] < parts2[i] ? -1 : 1;
    }
    return 0;
}

TProductVersion ProgramVersion() { return {kx::VersionMajor, kx::VersionMinor, kx::VersionRelease, kx::VersionBuild}; }

TProductVersion GetAppVersion(const QString &exeName)
{
    if (exeName.isEmpty())
        return {};
    const QFileInfo file(exeName);
    if (!file.exists())
        return {};
    // Linux executables carry no version resource: the program knows its own version,
    // and any other file has none to give.
    if (QCoreApplication::instance()) {
        const QString ownPath = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        if (!ownPath.isEmpty() && file.canonicalFilePath() == ownPath)
            return ProgramVersion();
    }
    throw EInOutError(QStringLiteral("The file \"%1\" has no version information.").arg(exeName));
}

} // namespace KXLib
