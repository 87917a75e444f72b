#include "script/engine/KxsFormat.h"

#include "core/KXLibConvert.h"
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
    precision = std::clamp(precision, 1, kMaxSignificant);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::isfinite(x) ? std::fabs(x) : 0.0,
                                 std::chars_format::scientific, precision - 1);
    std::string s(buf, r.ptr);
    const auto e = s.find('e');
    Digits d;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.Text.push_back(s[i]);
    d.Exponent = std::stoi(s.substr(e + 1));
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
    if (x == 0)
        return QStringLiteral("0");
    const QChar decimalMark = formats.Base.DecimalSeparator;
    const Digits d = significant(x, 15);
    QString out;
    if (x < 0)
        out.append(u'-');
    const QString digits = QString::fromLatin1(d.Text.data(), qsizetype(d.Text.size()));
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
        out.append(QString(-d.Exponent - 1, u'0'));
        out.append(digits);
        return out;
    }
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

QString FormatFloat(const QString &format, double x, const Formats &formats)
{
    if (!std::isfinite(x))
        return nonFiniteText(x);
    const QChar decimalMark = formats.Base.DecimalSeparator;
    // Split into sections at ';' outside quotes.
    QStringList sections;
    {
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
    }
    QString section = sections[0];
    bool negativeSection = false;
    if (x < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        negativeSection = true;
    }
    if (section.isEmpty() && sections.size() == 1 && format.isEmpty())
        return FloatToStr(x, formats);

    // Analyse the picture: digits before/after the point, thousands, exponent.
    int intZeros = 0, intDigits = 0, fracZeros = 0, fracHashes = 0;
    bool seenPoint = false, thousands = false;
    int expDigits = 0;
    bool expPlus = false, hasExp = false;
    int firstDigitPos = -1, lastDigitPos = -1;
    {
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
            } else if (hasExp) {
                continue;
            } else if (c == u'0' || c == u'#') {
                if (firstDigitPos < 0)
                    firstDigitPos = i;
                lastDigitPos = i;
                if (seenPoint) {
                    if (c == u'0')
                        fracZeros = fracZeros + fracHashes + 1, fracHashes = 0;
                    else
                        ++fracHashes;
                } else {
                    ++intDigits;
                    if (c == u'0' || intZeros > 0)
                        intZeros += (c == u'0') ? 1 : 0;
                }
            } else if (c == u'.') {
                if (firstDigitPos < 0)
                    firstDigitPos = i;
                lastDigitPos = i;
                seenPoint = true;
            } else if (c == u',') {
                thousands = true;
            } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                       && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
                hasExp = true;
                expPlus = section[i + 1] == u'+';
                int j = i + 2;
                while (j < section.size() && section[j] == u'0')
                    ++j, ++expDigits;
                lastDigitPos = j - 1;
            }
        }
    }
    // Count the zeros before the point properly: leading '#' then '0's.
    {
        intZeros = 0;
        bool any = false;
        QChar quote;
        for (int i = 0; i < section.size(); ++i) {
            const QChar c = section[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'') { quote = c; continue; }
            if (c == u'.' || ((c == u'E' || c == u'e') && hasExp)) break;
            if (c == u'0') any = true;
            if (any && (c == u'0' || c == u'#')) ++intZeros;
        }
    }
    const int maxFrac = fracZeros + fracHashes;
    double v = std::fabs(x);
    QString number;
    if (hasExp) {
        const int sig = std::max(1, intDigits) + maxFrac;
        int exponent = 0;
        QString mant;
        if (v != 0) {
            const Digits d = significant(v, std::min(sig, 18));
            exponent = d.Exponent - (std::max(1, intDigits) - 1);
            double m = v / std::pow(10.0, exponent);
            mant = fixedText(m, maxFrac, decimalMark);
            if (mant.startsWith(QStringLiteral("10")) && intDigits <= 1) { // rounding carried over
                ++exponent;
                mant = fixedText(v / std::pow(10.0, exponent), maxFrac, decimalMark);
            }
        } else {
            mant = fixedText(0, maxFrac, decimalMark);
        }
        // Drop optional fraction zeros.
        if (maxFrac > fracZeros) {
            const int point = int(mant.indexOf(decimalMark));
            if (point >= 0) {
                int keep = int(mant.size());
                while (keep > point + 1 + fracZeros && mant[keep - 1] == u'0')
                    --keep;
                if (keep == point + 1)
                    --keep;
                mant.truncate(keep);
            }
        }
        QString e = QString::number(std::abs(exponent)).rightJustified(expDigits, u'0');
        number = mant + u'E' + (exponent < 0 ? QStringLiteral("-") : (expPlus ? QStringLiteral("+") : QString())) + e;
    } else {
        QString fixed = fixedText(v, maxFrac, decimalMark);
        const int point = int(fixed.indexOf(decimalMark));
        QString ip = point >= 0 ? fixed.left(point) : fixed;
        QString fp = point >= 0 ? fixed.mid(point + 1) : QString();
        while (fp.size() > fracZeros && fp.endsWith(u'0'))
            fp.chop(1);
        if (ip == QStringLiteral("0") && intZeros == 0)
            ip.clear();
        if (ip.size() < intZeros)
            ip = QString(intZeros - ip.size(), u'0') + ip;
        if (thousands)
            ip = groupThousands(ip, formats.ThousandSeparator);
        number = ip;
        if (!fp.isEmpty())
            number += decimalMark + fp;
        if (number.isEmpty() && firstDigitPos < 0)
            number.clear();
    }
    const bool isZeroText = [&] {
        for (QChar c : number)
            if (c >= u'1' && c <= u'9')
                return false;
        return true;
    }();
    if (x == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        return FormatFloat(sections[2], 0, formats);
    }
    // Assemble: literals before the first digit position, the number, literals after.
    QString out;
    if (x < 0 && !negativeSection && !isZeroText)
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
        if (firstDigitPos >= 0 && i >= firstDigitPos && i <= lastDigitPos) {
            if (!numberDone) {
                out.append(number);
                numberDone = true;
            }
            continue;
        }
        if (c == u',')
            continue;
        out.append(c);
    }
    if (!numberDone && firstDigitPos < 0 && !hasExp)
        out.append(number);
    return out;
}

namespace {

// The widest field and the longest precision a format may ask for, written or taken
// from the arguments with "*".
constexpr int kMaxFieldWidth = 100000;

[[noreturn]] void formatError(const QString &format)
{
    Raise("EConvertError", QStringLiteral("Invalid argument index in format \"%1\"").arg(format));
}

} // namespace

QString Format(const QString &format, const ValueList &args, const Formats &formats)
{
    const QChar decimalMark = formats.Base.DecimalSeparator;
    QString out;
    int argIndex = 0;
    const int n = int(format.size());
    auto nextArg = [&](int index) -> const Value & {
        if (index < 0 || index >= int(args.size()))
            formatError(format);
        return args[size_t(index)];
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out.append(c);
            continue;
        }
        if (++i >= n)
            formatError(format);
        if (format[i] == u'%') {
            out.append(u'%');
            continue;
        }
        // [index:] [-] [width] [.prec] type
        auto readNumber = [&](int &value) -> bool {
            if (format[i] == u'*') {
                // A negative width pads nothing, as a missing one.
                value = int(std::clamp<std::int64_t>(nextArg(argIndex++).toInt(), -1, kMaxFieldWidth));
                ++i;
                return true;
            }
            if (!format[i].isDigit())
                return false;
            value = 0;
            while (i < n && format[i].isDigit()) {
                value = std::min(value * 10 + (format[i].unicode() - u'0'), kMaxFieldWidth);
                ++i;
            }
            return true;
        };
        int num = -1;
        int width = -1, prec = -1;
        bool left = false;
        if (i < n && readNumber(num) && i < n && format[i] == u':') {
            argIndex = num;
            ++i;
            num = -1;
        } else if (num >= 0) {
            width = num;
        }
        if (width < 0) {
            if (i < n && format[i] == u'-') {
                left = true;
                ++i;
            }
            if (i < n)
                readNumber(width);
        }
        if (i < n && format[i] == u'.') {
            ++i;
            prec = 0;
            if (i < n)
                readNumber(prec);
        }
        if (i >= n)
            formatError(format);
        const QChar type = format[i].toLower();
        const Value &arg = nextArg(argIndex++);
        QString text;
        switch (type.unicode()) {
        case u'd':
        case u'u': {
            if (arg.type() != VType::Int && arg.type() != VType::Bool && !(arg.isString() || arg.isUnassigned()))
                Raise("EConvertError", QStringLiteral("Invalid argument to format \"%1\"").arg(format));
            const std::int64_t v = arg.toInt();
            QString digits = QString::number(v < 0 ? -(v + 1) + std::uint64_t(1) : std::uint64_t(v));
            if (prec > 0 && digits.size() < prec)
                digits = QString(prec - digits.size(), u'0') + digits;
            text = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case u'x': {
            text = QString::number(std::uint64_t(arg.toInt()), 16).toUpper();
            if (arg.toInt() < 0 && arg.toInt() >= INT32_MIN)
                text = QString::number(std::uint32_t(arg.toInt()), 16).toUpper();
            if (prec > 0 && text.size() < prec)
                text = QString(prec - text.size(), u'0') + text;
            break;
        }
        case u's':
            text = arg.toString();
            if (prec >= 0 && text.size() > prec)
                text.truncate(prec);
            break;
        case u'f':
        case u'n': {
            if (!arg.isNumber() && !arg.isString())
                Raise("EConvertError", QStringLiteral("Invalid argument to format \"%1\"").arg(format));
            const double v = arg.toDouble();
            if (!std::isfinite(v)) {
                text = nonFiniteText(v);
                break;
            }
            text = fixedText(v, prec < 0 ? 2 : prec, decimalMark);
            if (type == u'n') {
                const bool neg = text.startsWith(u'-');
                if (neg)
                    text.remove(0, 1);
                const int point = int(text.indexOf(decimalMark));
                text = groupThousands(point >= 0 ? text.left(point) : text, formats.ThousandSeparator)
                       + (point >= 0 ? text.mid(point) : QString());
                if (neg)
                    text.prepend(u'-');
            }
            break;
        }
        case u'e': {
            const double v = arg.toDouble();
            if (!std::isfinite(v)) {
                text = nonFiniteText(v);
                break;
            }
            const int p = prec < 0 ? 15 : std::clamp(prec, 1, kMaxSignificant);
            const Digits d = significant(v == 0 ? 0.0 : v, p);
            QString mant = QString::fromLatin1(d.Text.data(), qsizetype(d.Text.size()));
            mant = mant.leftJustified(p, u'0');
            text = (v < 0 ? QStringLiteral("-") : QString()) + mant.left(1) + decimalMark + mant.mid(1) + u'E'
                   + (d.Exponent < 0 ? u'-' : u'+') + QString::number(std::abs(v == 0 ? 0 : d.Exponent)).rightJustified(3, u'0');
            break;
        }
        case u'g':
            text = FloatToStr(arg.toDouble(), formats);
            break;
        case u'p':
            text = QString::number(quintptr(arg.keepAlive().get()), 16).toUpper().rightJustified(16, u'0');
            break;
        default:
            Raise("EConvertError", QStringLiteral("Invalid format specifier in \"%1\"").arg(format));
        }
        if (width > 0 && text.size() < width)
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out.append(text);
    }
    return out;
}

} // namespace kxs
