/*
 * Turns numbers and argument lists into text for the script engine: FloatToStr gives a number with
 * up to 15 significant digits, FormatFloat fills a picture format such as "#,##0.00;(0.00)", and
 * Format expands printf-like specifiers such as "%-8.2f". The helper significant rounds a finite
 * value to its significant digits and first-digit exponent. FloatToStr, exponentNumber and
 * scientificText build on it, and fixed decimals come from KXLib::DoubleToStr through fixedText.
 * FormatFloat picks a section, reads it into a Picture, builds the bare number, then placeNumber
 * sets that number among the section's literals. Format walks the format with a FormatReader that
 * holds the position and the next argument index, and it raises EConvertError on bad input. The
 * Formats argument supplies the decimal and thousands separators.
 */
#include "script/engine/KxsFormat.h"

#include "core/platform/KXLibConvert.h"
#include "script/engine/KxsError.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kxs {

namespace {

// The decimal digits of |x| rounded to `precision` significant digits: digits
// without trailing zeros and the exponent of the first one.
struct Digits
{
    std::string Text; // at least one digit
    int Exponent = 0;
};

// The most significant digits a double has to show.
constexpr int kMaxSignificant = 17;

// `x` must be finite: nan and infinities have no digits (see nonFiniteText).
Digits significant(double x, int precision)
{
    // to_chars writes precision-1 digits after the point, so the clamp keeps at least one digit;
    // 17 digits are enough to tell any two doubles apart. For example, 1234.5 at precision 3 gives
    // "1.23e+03", so Text is "123" and Exponent is 3.
    precision = std::clamp(precision, 1, kMaxSignificant);
    char buf[64];
    // A non-finite value is replaced by 0.0, so the scientific output always contains digits and
    // an 'e'. 64 bytes hold 17 digits, a point and the exponent.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::isfinite(x) ? std::fabs(x) : 0.0,
                                 std::chars_format::scientific, precision - 1);
    std::string s(buf, r.ptr);
    const auto e = s.find('e');
    Digits d;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.Text.push_back(s[i]);
    d.Exponent = std::stoi(s.substr(e + 1));
    // One digit is always kept, so zero comes out as Text "0". 1200 at precision 15 trims to "12"
    // with Exponent 3.
    while (d.Text.size() > 1 && d.Text.back() == '0')
        d.Text.pop_back();
    return d;
}

// The text of a number without digits.
QString nonFiniteText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NAN");
    return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// At most 18 decimals; DoubleToStr rounds halves away from zero, as the dialect's
// Format does.
QString fixedText(double x, int decimals, QChar mark) { return KXLib::DoubleToStr(x, decimals, mark); }

QString groupThousands(const QString &intDigits, QChar separator)
{
    QString out;
    const int n = int(intDigits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(separator);
        out.append(intDigits[i]);
    }
    return out;
}

} // namespace

QString FloatToStr(double x, const Formats &formats)
{
    if (!std::isfinite(x))
        return nonFiniteText(x);
    // -0.0 compares equal to 0, so it also gives "0" with no sign.
    if (x == 0)
        return QStringLiteral("0");
    const QChar decimalMark = formats.Base.DecimalSeparator;
    const Digits d = significant(x, 15);
    QString out;
    if (x < 0)
        out.append(u'-');
    const QString digits = QString::fromLatin1(d.Text.data(), qsizetype(d.Text.size()));
    // Scientific form is used when the exponent is at least 15 or below -5. 1.5e20 gives "1.5E20"
    // and 1e-6 gives "1E-6", while 0.0000123 (exponent -5) stays fixed.
    if (d.Exponent >= 15 || d.Exponent < -5) {
        out.append(digits[0]);
        if (digits.size() > 1) {
            out.append(decimalMark);
            out.append(digits.mid(1));
        }
        out.append(u'E');
        out.append(QString::number(d.Exponent));
        return out;
    }
    if (d.Exponent < 0) {
        out.append(u'0');
        out.append(decimalMark);
        // Exponent -5 puts 4 zeros after the mark: "0." + "0000" + "123".
        out.append(QString(-d.Exponent - 1, u'0'));
        out.append(digits);
        return out;
    }
    // For 1234.5 the digits are "12345" and intLen is 4, giving "1234.5". For 1200 the digits are
    // "12", padded to "1200".
    const int intLen = d.Exponent + 1;
    if (digits.size() <= intLen) {
        out.append(digits);
        out.append(QString(intLen - digits.size(), u'0'));
    } else {
        out.append(digits.left(intLen));
        out.append(decimalMark);
        out.append(digits.mid(intLen));
    }
    return out;
}

namespace {

// A FormatFloat format's sections, cut at each ';' outside quotes: positive, negative, zero.
QStringList splitSections(const QString &format)
{
    // Quote characters stay in the sections, so later passes can still tell literals apart. There
    // is always at least one section, and "0;;" gives three with the last two empty.
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(cur);
            cur.clear();
            continue;
        }
        cur.append(c);
    }
    sections.append(cur);
    return sections;
}

// What a section asks of the number: digits before and after the point, thousands
// separators, an exponent, and where the number stands among the literals.
struct Picture
{
    int IntDigits = 0;  // '0' and '#' before the point
    int IntZeros = 0;   // places before the point always shown, from the first '0' on
    int FracZeros = 0;  // decimals always shown
    int FracHashes = 0; // further decimals, shown unless zero
    bool Thousands = false;
    bool HasExp = false;
    bool ExpPlus = false;
    int ExpDigits = 0;
    int FirstDigitPos = -1, LastDigitPos = -1;
};

// The places before the point from the first '0' on: leading '#' do not count.
int leadingIntZeros(const QString &section, bool hasExp)
{
    // Commas are not counted. "#,##0" gives 1 and "0##" gives 3. Counting stops at the point, or
    // at an E when the picture has an exponent.
    int zeros = 0;
    bool any = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'.' || ((c == u'E' || c == u'e') && hasExp))
            break;
        if (c == u'0')
            any = true;
        if (any && (c == u'0' || c == u'#'))
            ++zeros;
    }
    return zeros;
}

Picture analysePicture(const QString &section)
{
    Picture p;
    bool seenPoint = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (p.HasExp) {
            continue;
        } else if (c == u'0' || c == u'#') {
            if (p.FirstDigitPos < 0)
                p.FirstDigitPos = i;
            p.LastDigitPos = i;
            if (!seenPoint)
                ++p.IntDigits;
            else if (c == u'0')
                p.FracZeros = p.FracZeros + p.FracHashes + 1, p.FracHashes = 0;
            else
                ++p.FracHashes;
        } else if (c == u'.') {
            if (p.FirstDigitPos < 0)
                p.FirstDigitPos = i;
            p.LastDigitPos = i;
            seenPoint = true;
        } else if (c == u',') {
            p.Thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            p.HasExp = true;
            p.ExpPlus = section[i + 1] == u'+';
            int j = i + 2;
            while (j < section.size() && section[j] == u'0')
                ++j, ++p.ExpDigits;
            // The digit span ends at the exponent's last '0', so placeNumber replaces "E+00"
            // together with the mantissa places.
            p.LastDigitPos = j - 1;
        }
    }
    p.IntZeros = leadingIntZeros(section, p.HasExp);
    return p;
}

// |x| with an exponent, as the picture asks ("0.00E+00").
QString exponentNumber(double v, const Picture &p, QChar decimalMark)
{
    const int maxFrac = p.FracZeros + p.FracHashes;
    const int sig = std::max(1, p.IntDigits) + maxFrac;
    int exponent = 0;
    QString mant;
    if (v != 0) {
        const Digits d = significant(v, std::min(sig, 18));
        // The exponent is chosen so the mantissa keeps max(1, IntDigits) integer digits. For 12345
        // with "0.00E+00", sig is 3, significant gives exponent 4, m is 1.2345, and the result is
        // "1.23E+04".
        exponent = d.Exponent - (std::max(1, p.IntDigits) - 1);
        double m = v / std::pow(10.0, exponent);
        mant = fixedText(m, maxFrac, decimalMark);
        // If the mantissa rounds up to 10 while only one integer place is wanted, it is formatted
        // again with the exponent one higher.
        if (mant.startsWith(QStringLiteral("10")) && p.IntDigits <= 1) { // rounding carried over
            ++exponent;
            mant = fixedText(v / std::pow(10.0, exponent), maxFrac, decimalMark);
        }
    } else {
        mant = fixedText(0, maxFrac, decimalMark);
    }
    // Drop optional fraction zeros.
    if (maxFrac > p.FracZeros) {
        const int point = int(mant.indexOf(decimalMark));
        if (point >= 0) {
            int keep = int(mant.size());
            while (keep > point + 1 + p.FracZeros && mant[keep - 1] == u'0')
                --keep;
            // When no decimal is left, the mark goes too, so "1." becomes "1".
            if (keep == point + 1)
                --keep;
            mant.truncate(keep);
        }
    }
    // ExpDigits is a minimum width: "E+00" with exponent 4 shows "04". A positive exponent gets a
    // sign only with "E+", and a negative one always gets "-".
    QString e = QString::number(std::abs(exponent)).rightJustified(p.ExpDigits, u'0');
    return mant + u'E' + (exponent < 0 ? QStringLiteral("-") : (p.ExpPlus ? QStringLiteral("+") : QString())) + e;
}

// |x| without an exponent, as the picture asks ("#,##0.0#").
QString fixedNumber(double v, const Picture &p, const Formats &formats)
{
    const QChar decimalMark = formats.Base.DecimalSeparator;
    QString fixed = fixedText(v, p.FracZeros + p.FracHashes, decimalMark);
    const int point = int(fixed.indexOf(decimalMark));
    QString ip = point >= 0 ? fixed.left(point) : fixed;
    QString fp = point >= 0 ? fixed.mid(point + 1) : QString();
    while (fp.size() > p.FracZeros && fp.endsWith(u'0'))
        fp.chop(1);
    // A lone zero before the point is dropped when the picture has no required integer place, so
    // 0.5 with "#.##" gives ".5".
    if (ip == QStringLiteral("0") && p.IntZeros == 0)
        ip.clear();
    // Padding comes before grouping: "000" with 7 gives "007".
    if (ip.size() < p.IntZeros)
        ip = QString(p.IntZeros - ip.size(), u'0') + ip;
    if (p.Thousands)
        ip = groupThousands(ip, formats.ThousandSeparator);
    QString number = ip;
    if (!fp.isEmpty())
        number += decimalMark + fp;
    return number;
}

// Lets FormatFloat leave out the minus when a negative value rounds to all zeros, so -0.001 with
// "0.00" gives "0.00".
bool isZeroText(const QString &number)
{
    for (QChar c : number)
        if (c >= u'1' && c <= u'9')
            return false;
    return true;
}

// The section's literals, with the number where its digit places stand.
QString placeNumber(const QString &section, const QString &number, const Picture &p, bool minus)
{
    QString out;
    if (minus)
        out.append(u'-');
    QChar quote;
    bool numberDone = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.append(c);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        // Every unquoted character from the first digit place to the last is replaced by the
        // number once. Quoted literals inside that span are still copied, because the quote branch
        // runs first.
        if (p.FirstDigitPos >= 0 && i >= p.FirstDigitPos && i <= p.LastDigitPos) {
            if (!numberDone) {
                out.append(number);
                numberDone = true;
            }
            continue;
        }
        // Commas outside the digit span only signal grouping, so they are not copied.
        if (c == u',')
            continue;
        out.append(c);
    }
    // A section with literals and no digit places gets the number appended at the end.
    if (!numberDone && p.FirstDigitPos < 0 && !p.HasExp)
        out.append(number);
    return out;
}

} // namespace

QString FormatFloat(const QString &format, double x, const Formats &formats)
{
    if (!std::isfinite(x))
        return nonFiniteText(x);
    const QStringList sections = splitSections(format);
    QString section = sections[0];
    bool negativeSection = false;
    // A negative section is used only when it exists and is not empty. It then supplies its own
    // sign text, so no '-' is added later.
    if (x < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        negativeSection = true;
    }
    // Only an entirely empty format falls back to FloatToStr. An empty first section in a longer
    // format goes through the picture path.
    if (section.isEmpty() && sections.size() == 1 && format.isEmpty())
        return FloatToStr(x, formats);
    const Picture picture = analysePicture(section);
    const double v = std::fabs(x);
    const QString number =
        picture.HasExp ? exponentNumber(v, picture, formats.Base.DecimalSeparator) : fixedNumber(v, picture, formats);
    // The zero section applies only when x is exactly zero, not when the value rounds to zero. It
    // is formatted as a format of its own.
    if (x == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return FormatFloat(sections[2], 0, formats);
    return placeNumber(section, number, picture, x < 0 && !negativeSection && !isZeroText(number));
}

namespace {

// The widest field and the longest precision a format may ask for, written or taken
// from the arguments with "*".
constexpr int kMaxFieldWidth = 100000;

[[noreturn]] void formatError(const QString &format)
{
    Raise("EConvertError", QStringLiteral("Invalid argument index in format \"%1\"").arg(format));
}

[[noreturn]] void invalidArgument(const QString &format)
{
    Raise("EConvertError", QStringLiteral("Invalid argument to format \"%1\"").arg(format));
}

// One specifier of Format: "%" [index ":"] ["-"] [width] ["." precision] type.
struct FormatSpec
{
    int Width = -1;
    int Precision = -1;
    bool LeftAlign = false;
    QChar Type; // lower case
};

// Walks a Format format: the place in it and the argument the next specifier takes.
struct FormatReader
{
    // Both members are references, so the format and the arguments must outlive the reader. Format
    // binds its loop counter to I, so readSpec advances the same position.
    const QString &Format;
    const ValueList &Args;
    int I = 0;
    int ArgIndex = 0;

    const Value &arg(int index) const
    {
        if (index < 0 || index >= int(Args.size()))
            formatError(Format);
        return Args[size_t(index)];
    }

    // A number written, or "*" for the next argument's.
    bool readNumber(int &value)
    {
        const int n = int(Format.size());
        // Callers check I < n before this call. "*" takes the next argument, clamped to the range
        // -1 to kMaxFieldWidth.
        if (Format[I] == u'*') {
            // A negative width pads nothing, as a missing one.
            value = int(std::clamp<std::int64_t>(arg(ArgIndex++).toInt(), -1, kMaxFieldWidth));
            ++I;
            return true;
        }
        if (!Format[I].isDigit())
            return false;
        value = 0;
        while (I < n && Format[I].isDigit()) {
            // Clamping while the digits accumulate keeps a long digit run from overflowing.
            value = std::min(value * 10 + (Format[I].unicode() - u'0'), kMaxFieldWidth);
            ++I;
        }
        return true;
    }

    // The specifier from just after its "%" up to its type, where it leaves I.
    FormatSpec readSpec()
    {
        const int n = int(Format.size());
        FormatSpec spec;
        int num = -1;
        // A leading number followed by ':' is an argument index: "%1:s" sets ArgIndex to 1, and
        // later specifiers continue from there. Without a ':' that number is the width, as in
        // "%10d".
        if (I < n && readNumber(num) && I < n && Format[I] == u':') {
            ArgIndex = num;
            ++I;
            num = -1;
        } else if (num >= 0) {
            spec.Width = num;
        }
        if (spec.Width < 0) {
            // In "%-5d" readNumber fails on '-', so num stays -1 and the '-' and the width are
            // read here.
            if (I < n && Format[I] == u'-') {
                spec.LeftAlign = true;
                ++I;
            }
            if (I < n)
                readNumber(spec.Width);
        }
        if (I < n && Format[I] == u'.') {
            ++I;
            // A '.' with no digits after it means precision 0.
            spec.Precision = 0;
            if (I < n)
                readNumber(spec.Precision);
        }
        // Running out of text before the type letter, as in "%5", raises an error.
        if (I >= n)
            formatError(Format);
        spec.Type = Format[I].toLower();
        return spec;
    }
};

// %d and %u: at least `prec` digits.
QString integerText(const Value &arg, int prec, const QString &format)
{
    if (arg.type() != VType::Int && arg.type() != VType::Bool && !(arg.isString() || arg.isUnassigned()))
        invalidArgument(format);
    const std::int64_t v = arg.toInt();
    // The magnitude is computed in unsigned form so that the lowest Int64 has one too. For -5,
    // -(-5+1) is 4, plus 1 gives 5.
    QString digits = QString::number(v < 0 ? -(v + 1) + std::uint64_t(1) : std::uint64_t(v));
    // Precision pads the digits only, after the sign: "%.4d" with -5 gives "-0005".
    if (prec > 0 && digits.size() < prec)
        digits = QString(prec - digits.size(), u'0') + digits;
    return (v < 0 ? QStringLiteral("-") : QString()) + digits;
}

// %x: a negative value shows its two's complement in all 64 bits an Integer holds.
QString hexText(const Value &arg, int prec)
{
    // -1 gives "FFFFFFFFFFFFFFFF". Precision pads with leading zeros.
    QString text = QString::number(std::uint64_t(arg.toInt()), 16).toUpper();
    if (prec > 0 && text.size() < prec)
        text = QString(prec - text.size(), u'0') + text;
    return text;
}

// %f and %n (with thousands separators): `prec` decimals, 2 when none is given.
QString decimalText(const Value &arg, int prec, bool grouped, const Formats &formats, const QString &format)
{
    if (!arg.isNumber() && !arg.isString())
        invalidArgument(format);
    const double v = arg.toDouble();
    if (!std::isfinite(v))
        return nonFiniteText(v);
    const QChar decimalMark = formats.Base.DecimalSeparator;
    QString text = fixedText(v, prec < 0 ? 2 : prec, decimalMark);
    if (grouped) {
        // The sign is taken off before grouping and put back after, so no separator lands next to
        // it. 1234567.891 with "%n" gives "1,234,567.89" when the separator is ','.
        const bool neg = text.startsWith(u'-');
        if (neg)
            text.remove(0, 1);
        const int point = int(text.indexOf(decimalMark));
        text = groupThousands(point >= 0 ? text.left(point) : text, formats.ThousandSeparator)
               + (point >= 0 ? text.mid(point) : QString());
        if (neg)
            text.prepend(u'-');
    }
    return text;
}

// %e: `prec` significant digits (15 when none is given) and a three-digit exponent.
QString scientificText(const Value &arg, int prec, QChar decimalMark)
{
    const double v = arg.toDouble();
    if (!std::isfinite(v))
        return nonFiniteText(v);
    const int p = prec < 0 ? 15 : std::clamp(prec, 1, kMaxSignificant);
    const Digits d = significant(v == 0 ? 0.0 : v, p);
    QString mant = QString::fromLatin1(d.Text.data(), qsizetype(d.Text.size()));
    // Trailing zeros that significant trimmed are put back to reach p digits. 1234.5 with "%.3e"
    // gives "1.23E+003", and zero gives an exponent of "+000".
    mant = mant.leftJustified(p, u'0');
    return (v < 0 ? QStringLiteral("-") : QString()) + mant.left(1) + decimalMark + mant.mid(1) + u'E'
           + (d.Exponent < 0 ? u'-' : u'+')
           + QString::number(std::abs(v == 0 ? 0 : d.Exponent)).rightJustified(3, u'0');
}

QString argumentText(const FormatSpec &spec, const Value &arg, const Formats &formats, const QString &format)
{
    switch (spec.Type.unicode()) {
    case u'd':
    case u'u': return integerText(arg, spec.Precision, format);
    case u'x': return hexText(arg, spec.Precision);
    case u's': {
        QString text = arg.toString();
        // For %s, the precision is a maximum length and cuts the text.
        if (spec.Precision >= 0 && text.size() > spec.Precision)
            text.truncate(spec.Precision);
        return text;
    }
    case u'f':
    case u'n': return decimalText(arg, spec.Precision, spec.Type == u'n', formats, format);
    case u'e': return scientificText(arg, spec.Precision, formats.Base.DecimalSeparator);
    // %g ignores the precision and uses FloatToStr.
    case u'g': return FloatToStr(arg.toDouble(), formats);
    // %p shows the address of the held object as 16 upper-case hex digits.
    case u'p': return QString::number(quintptr(arg.keepAlive().get()), 16).toUpper().rightJustified(16, u'0');
    default: Raise("EConvertError", QStringLiteral("Invalid format specifier in \"%1\"").arg(format));
    }
}

} // namespace

QString Format(const QString &format, const ValueList &args, const Formats &formats)
{
    QString out;
    FormatReader reader{format, args};
    const int n = int(format.size());
    // readSpec leaves i on the type letter, and the loop's ++i then steps past it.
    for (int &i = reader.I; i < n; ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out.append(c);
            continue;
        }
        // A '%' at the very end of the format raises an error.
        if (++i >= n)
            formatError(format);
        if (format[i] == u'%') {
            out.append(u'%');
            continue;
        }
        const FormatSpec spec = reader.readSpec();
        // Each specifier takes the argument at ArgIndex and moves ArgIndex on, so after "%2:d" the
        // next plain specifier takes argument 3.
        QString text = argumentText(spec, reader.arg(reader.ArgIndex++), formats, format);
        // Width pads with spaces on the chosen side, and longer text is never cut.
        if (spec.Width > 0 && text.size() < spec.Width)
            text = spec.LeftAlign ? text.leftJustified(spec.Width) : text.rightJustified(spec.Width);
        out.append(text);
    }
    return out;
}

} // namespace kxs
