#include "core/platform/KxFormatSettings.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace kx {

namespace {

bool IsInvisibleMark(QChar c) { return c.category() == QChar::Other_Format; }

// Characters around Qt's time zone code that go with it: "HH:mm:ss t", "H:mm:ss (t)",
// "h:mm:ss AP, t", "t HH:mm:ss".
bool IsTimeZoneFiller(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('(') || c == QLatin1Char(')')
           || c == QLatin1Char('[') || c == QLatin1Char(']');
}

// Characters that the program's formats read as codes, so literal text must quote them.
bool NeedsQuotes(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'/' || u == u':' || u == u'\'';
}

// Writes literal text so that the program's formatter gives it back unchanged.
void AppendLiteral(QString &out, QStringView literal)
{
    bool quoted = false;
    for (const QChar c : literal) {
        if (NeedsQuotes(c)) {
            if (!quoted)
                out += QLatin1Char('"');
            quoted = true;
            out += c;
            continue;
        }
        if (quoted)
            out += QLatin1Char('"');
        quoted = false;
        if (c == QLatin1Char('"'))
            out += QLatin1String("'\"'");
        else
            out += c;
    }
    if (quoted)
        out += QLatin1Char('"');
}

qsizetype RunLength(QStringView text, qsizetype pos)
{
    qsizetype end = pos + 1;
    while (end < text.size() && text[end] == text[pos])
        ++end;
    return end - pos;
}

// A numeric short date with Qt's order of day, month and year ("d MMM yyyy" → dd/mm/yyyy).
QString NumericShortDate(QStringView qtPattern)
{
    struct TPart
    {
        qsizetype Pos;
        const char *Code;
    };
    auto firstPos = [&](QChar letter) {
        const qsizetype p = qtPattern.indexOf(letter);
        return p < 0 ? qtPattern.size() : p;
    };
    std::array<TPart, 3> parts = {TPart{firstPos(QLatin1Char('M')), "mm"}, TPart{firstPos(QLatin1Char('d')), "dd"},
                                  TPart{firstPos(QLatin1Char('y')), "yyyy"}};
    std::stable_sort(parts.begin(), parts.end(), [](const TPart &a, const TPart &b) { return a.Pos < b.Pos; });
    return QLatin1String(parts[0].Code) + QLatin1Char('/') + QLatin1String(parts[1].Code) + QLatin1Char('/')
           + QLatin1String(parts[2].Code);
}

// Whether the readers can take back what a format writes: nothing but the given code
// letters, AM/PM codes, separators and blanks ("d.MM.yy 'г'." or "H時mm分ss秒" cannot).
bool IsReadableFormat(QString format, QStringView codeLetters)
{
    format.remove(QLatin1String("am/pm"), Qt::CaseInsensitive);
    for (const QChar c : std::as_const(format)) {
        if (c != QLatin1Char('/') && c != QLatin1Char(':') && c != QLatin1Char(' ')
            && !codeLetters.contains(c, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

QChar QtPatternSeparator(QStringView qtPattern)
{
    bool quoted = false;
    for (const QChar c : qtPattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetterOrNumber() && !c.isSpace() && !IsInvisibleMark(c))
            return c;
    }
    return QChar();
}

QString QtPatternToFormat(QStringView qtPattern, QChar dateSeparator, QChar timeSeparator)
{
    QString out;
    QString literal; // pending literal text, written when a code follows or at the end
    bool skipZoneFiller = false;
    auto flushLiteral = [&] {
        AppendLiteral(out, literal);
        literal.clear();
    };
    auto emitCode = [&](QStringView code) {
        flushLiteral();
        out += code;
    };

    qsizetype pos = 0;
    while (pos < qtPattern.size()) {
        const QChar c = qtPattern[pos];
        if (IsInvisibleMark(c)) {
            ++pos;
            continue;
        }
        if (skipZoneFiller && IsTimeZoneFiller(c)) {
            ++pos;
            continue;
        }
        skipZoneFiller = false;

        if (c == QLatin1Char('\'')) {
            // Quoted text; "''" is one apostrophe, inside quotes and outside.
            ++pos;
            if (pos < qtPattern.size() && qtPattern[pos] == QLatin1Char('\'')) {
                literal += QLatin1Char('\'');
                ++pos;
                continue;
            }
            while (pos < qtPattern.size()) {
                if (qtPattern[pos] == QLatin1Char('\'')) {
                    if (pos + 1 < qtPattern.size() && qtPattern[pos + 1] == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                if (!IsInvisibleMark(qtPattern[pos]))
                    literal += qtPattern[pos];
                ++pos;
            }
            continue;
        }

        const qsizetype run = RunLength(qtPattern, pos);
        switch (c.unicode()) {
        case u'd': emitCode(QString(std::min<qsizetype>(run, 4), QLatin1Char('d'))); break;
        case u'M': emitCode(QString(std::min<qsizetype>(run, 4), QLatin1Char('m'))); break;
        case u'y': emitCode(run >= 4 ? u"yyyy" : u"yy"); break;
        case u'h':
        case u'H': emitCode(run >= 2 ? u"hh" : u"h"); break;
        case u'm': emitCode(run >= 2 ? u"nn" : u"n"); break;
        case u's': emitCode(run >= 2 ? u"ss" : u"s"); break;
        case u'z': emitCode(run >= 3 ? u"zzz" : u"z"); break;
        case u'A':
        case u'a': {
            emitCode(c == QLatin1Char('A') ? u"AM/PM" : u"am/pm");
            const bool withP = pos + 1 < qtPattern.size()
                               && (qtPattern[pos + 1] == QLatin1Char('P') || qtPattern[pos + 1] == QLatin1Char('p'));
            pos += withP ? 2 : 1;
            continue;
        }
        case u't':
            // The time zone: the program's times are local and carry none.
            while (!literal.isEmpty() && IsTimeZoneFiller(literal.back()))
                literal.chop(1);
            skipZoneFiller = true;
            break;
        default:
            if (!dateSeparator.isNull() && c == dateSeparator)
                emitCode(u"/");
            else if (!timeSeparator.isNull() && c == timeSeparator)
                emitCode(u":");
            else
                literal += qtPattern.mid(pos, run);
            break;
        }
        pos += run;
    }
    flushLiteral();
    return out;
}

void InitFormatSettingsFromSystem()
{
    const QLocale locale = QLocale::system();
    TFormatSettings &fs = FormatSettings();
    const QString point = locale.decimalPoint();
    fs.DecimalSeparator = point.isEmpty() ? QChar('.') : point.at(0);

    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtLongTime = locale.timeFormat(QLocale::LongFormat);
    const QChar dateSeparator = QtPatternSeparator(qtShortDate);
    const QChar timeSeparator = QtPatternSeparator(qtLongTime);
    fs.DateSeparator = dateSeparator.isNull() ? QChar('/') : dateSeparator;
    fs.TimeSeparator = timeSeparator.isNull() ? QChar(':') : timeSeparator;

    // Dates and times are typed and read back in the short date and long time formats
    // (the sample-file generator's start time, shift times), so those must be plain
    // numbers and separators; a locale that writes more gets the plain form in its order.
    const QString shortDate = QtPatternToFormat(qtShortDate, dateSeparator);
    fs.ShortDateFormat = !dateSeparator.isNull() && IsReadableFormat(shortDate, u"dmy")
                                 && !shortDate.contains(QLatin1String("mmm"), Qt::CaseInsensitive)
                                 && !shortDate.contains(QLatin1String("ddd"), Qt::CaseInsensitive)
                             ? shortDate
                             : NumericShortDate(qtShortDate);
    const QString longTime = QtPatternToFormat(qtLongTime, QChar(), timeSeparator);
    const bool amPm = longTime.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    fs.LongTimeFormat = IsReadableFormat(longTime, u"hnsz") ? longTime : QString(amPm ? "h:nn:ss AM/PM" : "hh:nn:ss");
    // The long date and the short time are for reading by people: kept as the locale has them.
    fs.LongDateFormat = QtPatternToFormat(locale.dateFormat(QLocale::LongFormat));
    fs.ShortTimeFormat = QtPatternToFormat(locale.timeFormat(QLocale::ShortFormat), QChar(), timeSeparator);
    fs.TimeAMString = locale.amText();
    fs.TimePMString = locale.pmText();
}

} // namespace kx
