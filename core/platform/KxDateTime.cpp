/*
 * Converts between TDateTime values (whole days counted from day 0, with the time of day as the
 * fraction) and calendar parts, millisecond counts, Qt date-times, file times and texts. Every
 * conversion goes through a millisecond count on one linear timeline (TryToMSecs and
 * MSecsToDateTime), which absorbs the rule that a negative value's fraction still counts forward
 * from midnight; calendar parts then come from floor division of that count. Formatting walks a
 * format string with TDateTimeFormatter, expanding setting formats nested in it at most two levels
 * deep. Parsing reads with TDateTimeScanner, taking day, month and year in the order the short
 * date format shows them. Now and everything built on it, two-digit year expansion included, read
 * a replaceable process-wide clock that ClockOverride sets and restores.
 */
#include "core/platform/KxDateTime.h"

#include "core/platform/KxError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>

namespace kx {

namespace {

// --- calendar arithmetic on day numbers ---------------------------------------------------

// Day 0 of TDateTime (30 December 1899) counted from 1 January 1970.
constexpr std::int64_t UnixDayOfDateZero = -25569;
// Years 1 to 9999 as day numbers from day 0; TryToMSecs and MSecsToDateTime reject every value
// outside FirstMSec..LastMSec.
constexpr std::int64_t FirstDay = -693593; // 1 January 0001
constexpr std::int64_t LastDay = 2958465;  // 31 December 9999
// FirstMSec is midnight of the first day and LastMSec the last millisecond of the last day, so the
// range is inclusive at both ends.
constexpr std::int64_t FirstMSec = FirstDay * MSecsPerDay;
constexpr std::int64_t LastMSec = (LastDay + 1) * MSecsPerDay - 1;

// Division rounded toward negative infinity, which C++ division (truncating toward zero) is not:
// FloorDiv(-7, 2) first gives q = -3, the remainder -1 is non-zero and the signs differ, so the
// result is -4. Without this a moment before day 0 would land on the wrong day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Remainder taking the divisor's sign: FloorMod(-7, 2) = -7 - (-4 * 2) = 1, so a time of day taken
// modulo MSecsPerDay never comes out negative.
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts the year as starting in March, so the leap day ends the year and the day-of-year
    // formula below needs no leap-year test; January and February belong to the year before.
    y -= m <= 2;
    // The era division floors for negative years by subtracting 399 first; yoe is then the year
    // within its 400-year era, 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within the shifted year, March being month 0; (153 * m + 2) / 5 gives the days before
    // each month of the repeating 31/30 pattern.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct TCivilDate
{
    int Year;
    int Month;
    int Day;
};

// Inverse of DaysFromCivil: the same March-based era arithmetic run backwards, with the year moved
// on by one at the end for January and February.
TCivilDate CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Day number relative to day 0: DaysFromCivil gives -25569 for the date of day 0, and subtracting
// UnixDayOfDateZero turns that into 0.
std::int64_t DayNumber(int year, int month, int day)
{
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - UnixDayOfDateZero;
}

// Limits the year to 1..9999 to match FirstDay and LastDay, and relies on DaysInMonth so that a
// 29th of February passes only in leap years.
bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int msec)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0
           && msec < 1000;
}

// Widened to 64 bits before multiplying; valid parts give at most 23:59:59.999, which is 86399999
// ms.
std::int64_t TimeMSecs(int hour, int minute, int second, int msec)
{
    return ((std::int64_t(hour) * 60 + minute) * 60 + second) * MSecsPerSec + msec;
}

// The millisecond count, or nothing for NaN, infinities and values outside years 1..9999.
std::optional<std::int64_t> TryToMSecs(TDateTime value)
{
    // NaN and infinities are refused first, since trunc and the integer casts below give no
    // meaningful result for them.
    if (!std::isfinite(value))
        return std::nullopt;
    // The day range is checked on the double before any cast to an integer, so a huge value cannot
    // overflow the conversion.
    const double dayPart = std::trunc(value);
    if (dayPart < double(FirstDay) || dayPart > double(LastDay))
        return std::nullopt;
    // The fraction is exact (value and dayPart are close); its absolute value is the
    // time of day for negative dates as well.
    const double timePart = std::fabs(value - dayPart);
    // Rounded half away from zero, as llround does, without its call (every file the
    // index takes in converts its dates): the scaled part is not negative, and taking
    // its whole part off it is exact.
    const double scaled = timePart * double(MSecsPerDay);
    // Example: value -1.25 gives dayPart -1 and timePart 0.25; scaled is 21600000 (six hours), so
    // msecs is -86400000 + 21600000 = -64800000, six in the morning of the day before day 0.
    std::int64_t timeMSecs = static_cast<std::int64_t>(scaled);
    if (scaled - double(timeMSecs) >= 0.5)
        ++timeMSecs;
    const std::int64_t msecs = static_cast<std::int64_t>(dayPart) * MSecsPerDay + timeMSecs;
    // A fraction that rounds up to a full day can carry the last day past LastMSec, which this
    // second check catches.
    if (msecs < FirstMSec || msecs > LastMSec)
        return std::nullopt;
    return msecs;
}

struct TDecoded
{
    TCivilDate Date;
    int Hour;
    int Minute;
    int Second;
    int MSec;
};

// DateTimeToMSecs throws EConvertError for an invalid value, so every caller that decodes throws
// too. Floor division keeps the -64800000 example on day -1, at 21600000 ms after midnight.
TDecoded Decode(TDateTime value)
{
    const std::int64_t msecs = DateTimeToMSecs(value);
    std::int64_t t = FloorMod(msecs, MSecsPerDay);
    TDecoded result{CivilFromDays(FloorDiv(msecs, MSecsPerDay) + UnixDayOfDateZero), 0, 0, 0, 0};
    result.MSec = int(t % 1000);
    t /= 1000;
    result.Second = int(t % 60);
    t /= 60;
    result.Minute = int(t % 60);
    result.Hour = int(t / 60);
    return result;
}

// Writes the sign, then zero padding, then the digits, so AppendNumber(out, 7, 2) gives "07" and
// AppendNumber(out, -5, 3) gives "-005". Digits are collected lowest first and written back in
// reverse; 24 places hold the 19 digits of any 64-bit value.
void AppendNumber(QString &out, std::int64_t value, int minDigits)
{
    if (value < 0) {
        out += QLatin1Char('-');
        value = -value;
    }
    std::array<char16_t, 24> digits{};
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < minDigits; ++i)
        out += QLatin1Char('0');
    while (count > 0)
        out += QChar(digits[--count]);
}

// Builds messages such as "Invalid date: year 1, month 13, day 1", putting the first part after a
// colon and the rest after commas.
QString EncodeError(const char *what, std::initializer_list<std::pair<const char *, int>> parts)
{
    QString message = QString::fromLatin1(what);
    const char *separator = ": ";
    for (const auto &[name, value] : parts) {
        message += QLatin1String(separator) + QLatin1String(name) + QLatin1Char(' ');
        AppendNumber(message, value, 1);
        separator = ", ";
    }
    return message;
}

// --- the clock --------------------------------------------------------------------------

TClock &ClockSlot()
{
    // One clock for the whole process, created on first use; an empty one makes Now fall back to
    // SystemNow.
    static TClock clock;
    return clock;
}

// --- names ------------------------------------------------------------------------------

constexpr std::array<const char *, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char *, 12> LongMonthNames = {"January",   "February", "March",    "April",
                                                         "May",       "June",     "July",     "August",
                                                         "September", "October",  "November", "December"};
constexpr std::array<const char *, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char *, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

// Only ASCII a..z are folded, by subtracting 32; every other character is returned unchanged.
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool IsAsciiLetter(char16_t c) { return UpperAscii(c) >= u'A' && UpperAscii(c) <= u'Z'; }

// Case-insensitive test of whether `prefix` sits in `text` at `pos`; it fails when fewer
// characters remain than the prefix has.
bool StartsWithNoCase(QStringView text, qsizetype pos, QStringView prefix)
{
    if (text.size() - pos < prefix.size())
        return false;
    // Most texts differ at once (an AM/PM text looked for before the digits of a time),
    // and two ASCII characters that differ in ASCII letter case differ in any.
    if (!prefix.isEmpty()) {
        const char16_t first = text[pos].unicode();
        const char16_t wanted = prefix.front().unicode();
        if (first < 0x80 && wanted < 0x80 && UpperAscii(first) != UpperAscii(wanted))
            return false;
    }
    // Only the prefix's length is sliced, so a longer text matches as long as it begins with the
    // prefix.
    return text.mid(pos, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// --- formatting ---------------------------------------------------------------------------

class TDateTimeFormatter
{
public:
    // Decodes the value once; Decode and DayOfWeek raise EConvertError for an invalid value before
    // anything is formatted. The settings are held by reference and must outlive the formatter.
    TDateTimeFormatter(TDateTime value, const TFormatSettings &settings)
        : m_parts(Decode(value)), m_dayOfWeek(DayOfWeek(value)), m_settings(settings)
    {}

    QString Format(QStringView format)
    {
        // An empty format means "c": the short date, followed by the long time when the value has
        // one.
        AppendFormat(format.isEmpty() ? QStringView(u"c") : format, 0);
        return m_out;
    }

private:
    // Formats nested in formats ("c" in the short date format…) go at most this deep.
    static constexpr int MaxNesting = 2;

    // Level 0 is the caller's format and nested formats run at levels 1 and 2; a nesting code met
    // at level 2 writes nothing, so a setting format that names itself cannot recurse without end.
    void AppendNested(QStringView format, int level)
    {
        if (level < MaxNesting)
            AppendFormat(format, level + 1);
    }

    // Used by "c": a value at exactly midnight shows only its date.
    bool HasTime() const
    {
        return m_parts.Hour != 0 || m_parts.Minute != 0 || m_parts.Second != 0 || m_parts.MSec != 0;
    }

    // Whether the hour at `pos` is on a 12-hour clock: the next code letter after it (an
    // "a" or an "h", literals skipped) begins an AM/PM code.
    static bool HourHasAmPm(QStringView format, qsizetype pos)
    {
        // Example: in "h:nn ampm" the scan from after the h passes ':', 'n', 'n' and the blank,
        // reaches the 'a' and finds "ampm", so the hour is on a 12-hour clock; in "hh:nn:ss" it
        // reaches the end and returns false.
        while (pos < format.size()) {
            const char16_t c = UpperAscii(format[pos].unicode());
            if (c == u'\'' || c == u'"') {
                const qsizetype close = format.indexOf(QChar(c), pos + 1);
                // An unclosed quote makes the rest of the format literal, so no AM/PM code can
                // follow it.
                if (close < 0)
                    return false;
                pos = close + 1;
                continue;
            }
            if (c == u'A')
                return StartsWithNoCase(format, pos, u"am/pm") || StartsWithNoCase(format, pos, u"a/p")
                       || StartsWithNoCase(format, pos, u"ampm");
            // A later hour code claims any AM/PM after it for itself.
            if (c == u'H')
                return false;
            ++pos;
        }
        return false;
    }

    // Walks the format left to right, taking each letter run as one code and every other character
    // on its own; `level` counts nesting for AppendNested.
    void AppendFormat(QStringView format, int level)
    {
        // lastToken changes only on letters, so in "hh:mm" the ':' leaves it at H and the m run
        // becomes minutes (N); in "dd/mm" it stays D and mm stays a month.
        char16_t lastToken = u' ';
        qsizetype pos = 0;
        while (pos < format.size()) {
            const char16_t starter = format[pos].unicode();
            char16_t token = UpperAscii(starter);
            // A run is the letter repeated, in either case.
            qsizetype count = 1;
            // Only letters form runs; any other character is handled singly, with count 1.
            if (IsAsciiLetter(starter)) {
                while (pos + count < format.size() && UpperAscii(format[pos + count].unicode()) == token)
                    ++count;
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            switch (token) {
            case u'Y':
                // One or two letters give the year within its century padded to two digits; three
                // or more give the full year with at least four digits.
                if (count <= 2)
                    AppendNumber(m_out, m_parts.Date.Year % 100, 2);
                else
                    AppendNumber(m_out, m_parts.Date.Year, 4);
                break;
            case u'M':
                // m and mm give the month number (mm padded to two digits), mmm the short name,
                // and four or more letters the long name.
                if (count <= 2)
                    AppendNumber(m_out, m_parts.Date.Month, int(count));
                else
                    m_out += QLatin1String(count == 3 ? ShortMonthNames[m_parts.Date.Month - 1]
                                                      : LongMonthNames[m_parts.Date.Month - 1]);
                break;
            case u'D':
                // d and dd give the day number; ddd and dddd the weekday name, indexed from
                // DayOfWeek's 1 for Sunday; ddddd the short date format and six or more letters
                // the long date format.
                if (count <= 2)
                    AppendNumber(m_out, m_parts.Date.Day, int(count));
                else if (count == 3)
                    m_out += QLatin1String(ShortDayNames[m_dayOfWeek - 1]);
                else if (count == 4)
                    m_out += QLatin1String(LongDayNames[m_dayOfWeek - 1]);
                else if (count == 5)
                    AppendNested(m_settings.ShortDateFormat, level);
                else
                    AppendNested(m_settings.LongDateFormat, level);
                break;
            case u'H': {
                // Once an hour or AM/PM code has chosen the 12-hour clock, m_use12Hour stays set
                // for the rest of the text, nested formats included.
                if (HourHasAmPm(format, pos + count))
                    m_use12Hour = true;
                int hour = m_parts.Hour;
                // Hour 0 shows as 12, hours 13..23 as 1..11, and 12 stays 12.
                if (m_use12Hour)
                    hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
                AppendNumber(m_out, hour, count >= 2 ? 2 : 1);
                break;
            }
            case u'N': AppendNumber(m_out, m_parts.Minute, count >= 2 ? 2 : 1); break;
            case u'S': AppendNumber(m_out, m_parts.Second, count >= 2 ? 2 : 1); break;
            // z gives the milliseconds unpadded, zz padded to two digits, and zzz or more padded
            // to three.
            case u'Z': AppendNumber(m_out, m_parts.MSec, count >= 3 ? 3 : int(count)); break;
            // t gives the short time format; tt or any longer run gives the long time format.
            case u'T': AppendNested(count == 1 ? m_settings.ShortTimeFormat : m_settings.LongTimeFormat, level); break;
            case u'C':
                AppendNested(m_settings.ShortDateFormat, level);
                if (HasTime()) {
                    m_out += QLatin1Char(' ');
                    AppendNested(m_settings.LongTimeFormat, level);
                }
                break;
            // AppendAmPm returns the characters it consumed, replacing the letter run's length,
            // since a code such as "am/pm" holds characters other than a.
            case u'A': count = AppendAmPm(format, pos); break;
            case u'/':
                // A null separator setting makes '/' or ':' write nothing.
                if (!m_settings.DateSeparator.isNull())
                    m_out += m_settings.DateSeparator;
                break;
            case u':':
                if (!m_settings.TimeSeparator.isNull())
                    m_out += m_settings.TimeSeparator;
                break;
            case u'\'':
            case u'"': {
                // Text up to the same quote character is copied without interpretation, and an
                // unclosed quote runs to the end of the format; for 'at' at pos 0, close is 3,
                // "at" is copied and count becomes 4.
                qsizetype close = format.indexOf(QChar(starter), pos + 1);
                if (close < 0)
                    close = format.size();
                m_out += format.mid(pos + 1, close - pos - 1);
                count = std::min(close + 1, format.size()) - pos;
                break;
            }
            default:
                // A letter that is no code stands for itself, as often as it is written.
                m_out += format.mid(pos, count);
                break;
            }
            pos += count;
        }
    }

    // The AM/PM codes; returns how many characters of the format were used.
    qsizetype AppendAmPm(QStringView format, qsizetype pos)
    {
        // The literal codes copy their own text in the case the format writes it: "am/pm" shows am
        // or pm and "A/P" shows A or P, the part after the slash being taken from hour 12 on.
        const bool pm = m_parts.Hour >= 12;
        if (StartsWithNoCase(format, pos, u"am/pm")) {
            m_out += format.mid(pm ? pos + 3 : pos, 2); // in the case written
            m_use12Hour = true;
            return 5;
        }
        if (StartsWithNoCase(format, pos, u"a/p")) {
            m_out += format.mid(pm ? pos + 2 : pos, 1);
            m_use12Hour = true;
            return 3;
        }
        if (StartsWithNoCase(format, pos, u"ampm")) {
            // The "ampm" code writes the settings' AM or PM string instead of text from the
            // format.
            m_out += pm ? m_settings.TimePMString : m_settings.TimeAMString;
            m_use12Hour = true;
            return 4;
        }
        // An a that begins no code is written as itself and consumes one character, even when more
        // a's follow.
        m_out += format[pos];
        return 1;
    }

    const TDecoded m_parts;
    const int m_dayOfWeek;
    const TFormatSettings &m_settings;
    bool m_use12Hour = false; // once an AM/PM code is seen, later hours follow it too
    QString m_out;
};

// --- parsing ------------------------------------------------------------------------------

// Reads a date or time text from the front; every Scan skips blanks before its part.
class TDateTimeScanner
{
public:
    // Holds only a view, so the text must outlive the scanner.
    explicit TDateTimeScanner(QStringView text) : m_text(text) {}

    qsizetype Pos() const { return m_pos; }
    void SetPos(qsizetype pos) { m_pos = pos; }

    // Skips blanks; returns how many were skipped.
    qsizetype SkipBlanks()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(' '))
            ++m_pos;
        return m_pos - start;
    }

    bool AtEnd()
    {
        SkipBlanks();
        return m_pos == m_text.size();
    }

    // A blank as the wanted character matches when at least one blank was skipped before it, so a
    // blank date separator accepts one or more blanks.
    bool ScanChar(QChar c)
    {
        const qsizetype blanks = SkipBlanks();
        if (c == QLatin1Char(' '))
            return blanks > 0;
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // A number of 1..maxDigits ASCII digits; `digits` tells how many were read.
    bool ScanNumber(int maxDigits, int &value, int &digits)
    {
        // Leading blanks are skipped; a digit run longer than maxDigits fails instead of being
        // split, e.g. ScanNumber(2) on "123" reads 1 and 2 and fails at the third digit. A failure
        // does not restore the position.
        SkipBlanks();
        const qsizetype start = m_pos;
        int number = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= QLatin1Char('0') && m_text[m_pos] <= QLatin1Char('9')) {
            if (m_pos - start == maxDigits)
                return false;
            number = number * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
        }
        digits = int(m_pos - start);
        if (digits == 0)
            return false;
        value = number;
        return true;
    }

    bool ScanNumber(int maxDigits, int &value)
    {
        int digits = 0;
        return ScanNumber(maxDigits, value, digits);
    }

    // A text in any letter case; an empty text never matches.
    bool ScanText(QStringView text)
    {
        // Unlike ScanNumber, a failed match restores the position, blanks included, so callers can
        // try one text after another.
        const qsizetype start = m_pos;
        SkipBlanks();
        if (!text.isEmpty() && StartsWithNoCase(m_text, m_pos, text)) {
            m_pos += text.size();
            return true;
        }
        m_pos = start;
        return false;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

enum class TDatePart { Day, Month, Year };

// The order of day, month and year in a short date format, by their first letters;
// a part the format does not show comes after those it shows (month, day, year).
std::array<TDatePart, 3> DateOrder(QStringView shortDateFormat)
{
    struct TEntry
    {
        TDatePart Part;
        qsizetype Pos;
    };
    // No character but the letter in either case folds to d, m or y.
    auto firstPos = [&](char16_t letter) {
        for (qsizetype p = 0; p < shortDateFormat.size(); ++p)
            if (UpperAscii(shortDateFormat[p].unicode()) == letter)
                return p;
        return shortDateFormat.size();
    };
    // Entries start in the order month, day, year, and the stable sort keeps that order among
    // ties, which occur only between parts the format does not show. Example: "dd/mm/yyyy" gives
    // positions M 3, D 0, Y 6 and so day, month, year; an empty format keeps month, day, year.
    std::array<TEntry, 3> entries = {TEntry{TDatePart::Month, firstPos(u'M')}, TEntry{TDatePart::Day, firstPos(u'D')},
                                     TEntry{TDatePart::Year, firstPos(u'Y')}};
    // Three entries: an insertion sort, stable, and without the buffer std::stable_sort
    // takes (dates are read for every file the index takes in).
    for (size_t i = 1; i < entries.size(); ++i)
        for (size_t j = i; j > 0 && entries[j].Pos < entries[j - 1].Pos; --j)
            std::swap(entries[j], entries[j - 1]);
    return {entries[0].Part, entries[1].Part, entries[2].Part};
}

// Reads three numbers of up to four digits joined by the date separator, assigns them by
// DateOrder, and yields the millisecond count of that date at midnight; on false, msecs is left
// unchanged.
bool ScanDate(TDateTimeScanner &scanner, const TFormatSettings &settings, std::int64_t &msecs)
{
    std::array<int, 3> numbers{};
    std::array<int, 3> digits{};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !scanner.ScanChar(settings.DateSeparator))
            return false;
        if (!scanner.ScanNumber(4, numbers[i], digits[i]))
            return false;
    }
    // A trailing separator, as some regions write dates ("2024. 05. 01.").
    const qsizetype afterDate = scanner.Pos();
    if (!scanner.ScanChar(settings.DateSeparator))
        scanner.SetPos(afterDate);

    int year = 0, month = 0, day = 0;
    const auto order = DateOrder(settings.ShortDateFormat);
    for (int i = 0; i < 3; ++i) {
        switch (order[i]) {
        case TDatePart::Day:
            day = numbers[i];
            // Day and month allow at most two digits; only the year may be written with four.
            if (digits[i] > 2)
                return false;
            break;
        case TDatePart::Month:
            month = numbers[i];
            if (digits[i] > 2)
                return false;
            break;
        // A year of one or two digits is moved into the current century, so "05" and "5" read
        // alike, while "0005" stays year 5.
        case TDatePart::Year: year = digits[i] <= 2 ? ExpandTwoDigitYear(numbers[i]) : numbers[i]; break;
        }
    }
    // Rejects impossible combinations such as month 13, 31 April or year 0 from "0000".
    if (!IsValidDate(year, month, day))
        return false;
    msecs = DayNumber(year, month, day) * MSecsPerDay;
    return true;
}

// Which half of the day an AM/PM text names: 0 AM, 12 PM, -1 none.
int ScanAmPm(TDateTimeScanner &scanner, const TFormatSettings &settings)
{
    // The settings' strings are tried before the English ones; an empty settings string never
    // matches, so AM and PM are accepted in every case.
    if (scanner.ScanText(settings.TimeAMString) || scanner.ScanText(u"AM"))
        return 0;
    if (scanner.ScanText(settings.TimePMString) || scanner.ScanText(u"PM"))
        return 12;
    return -1;
}

bool ScanTime(TDateTimeScanner &scanner, const TFormatSettings &settings, std::int64_t &msecs)
{
    // An AM/PM text may stand before the time as well as after it; the later one is looked for
    // only when none came first.
    int baseHour = ScanAmPm(scanner, settings);
    int hour = 0, minute = 0, second = 0, msec = 0;
    // Hour and minute are both required, each one or two digits, so "9:05" and "09:5" read but "9"
    // alone fails.
    if (!scanner.ScanNumber(2, hour) || !scanner.ScanChar(settings.TimeSeparator) || !scanner.ScanNumber(2, minute))
        return false;
    if (scanner.ScanChar(settings.TimeSeparator)) {
        if (!scanner.ScanNumber(2, second))
            return false;
        // Milliseconds are a decimal fraction of the second: ".5" is 500 ms.
        const qsizetype afterSeconds = scanner.Pos();
        int digits = 0;
        // Example with '.' as decimal separator: ".5" reads 5 with one digit and scales to 500,
        // ".05" reads 5 with two digits and scales to 50.
        if (scanner.ScanChar(settings.DecimalSeparator) && scanner.ScanNumber(3, msec, digits)) {
            for (; digits < 3; ++digits)
                msec *= 10;
        } else {
            // A decimal separator without digits is not consumed here; it stays in the text and
            // the caller's end check then refuses it.
            msec = 0;
            scanner.SetPos(afterSeconds);
        }
    }
    if (baseHour < 0)
        baseHour = ScanAmPm(scanner, settings);
    if (baseHour >= 0) {
        // With AM/PM the hour must be 1..12; hour % 12 + baseHour maps 12 AM to 0, 12 PM to 12 and
        // 1 PM to 13.
        if (hour == 0 || hour > 12)
            return false;
        hour = hour % 12 + baseHour;
    }
    // Checks minute, second and hour ranges; a two-digit hour of 24..99 without AM/PM fails here.
    if (!IsValidTime(hour, minute, second, msec))
        return false;
    msecs = TimeMSecs(hour, minute, second, msec);
    return true;
}

// Gives messages such as "'31/02' is not a valid date", quoting the whole rejected text.
QString InvalidTextMessage(QStringView text, const char *what)
{
    return QLatin1Char('\'') + text.toString() + QLatin1String("' is not a valid ") + QLatin1String(what);
}

} // namespace

// --- calendar -------------------------------------------------------------------------------

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

// Returns 0 for a month outside 1..12, so IsValidDate refuses every day in it; February gets 29
// days only when IsLeapYear holds (1900 no, 2000 yes).
int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
}

// --- encoding and decoding -----------------------------------------------------------------

bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    // The date part only: a whole day number with no fraction, meaning midnight.
    if (!IsValidDate(year, month, day))
        return false;
    value = TDateTime(DayNumber(year, month, day));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    // The throwing forms differ from the Try forms only in raising EConvertError, with the
    // rejected parts named in the message.
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError(EncodeError("Invalid date", {{"year", year}, {"month", month}, {"day", day}}));
    return value;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &value)
{
    if (!IsValidTime(hour, minute, second, msec))
        return false;
    // A fraction of a day: 12:00 gives 43200000 / 86400000 = 0.5.
    value = TDateTime(TimeMSecs(hour, minute, second, msec)) / TDateTime(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime value = 0;
    if (!TryEncodeTime(hour, minute, second, msec, value))
        throw EConvertError(EncodeError(
            "Invalid time", {{"hour", hour}, {"minute", minute}, {"second", second}, {"millisecond", msec}}));
    return value;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime &value)
{
    if (!IsValidDate(year, month, day) || !IsValidTime(hour, minute, second, msec))
        return false;
    // Adds date and time as milliseconds and converts once, so a date before day 0 keeps its time
    // as a forward fraction: day -1 at 06:00 becomes -1.25, not -0.75.
    value = MSecsToDateTime(DayNumber(year, month, day) * MSecsPerDay + TimeMSecs(hour, minute, second, msec));
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    // Date and time are validated separately, each raising its own message, then joined as
    // milliseconds for the same reason as in TryEncodeDateTime.
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, msec);
    return MSecsToDateTime(DateTimeToMSecs(date) + DateTimeToMSecs(time));
}

// Valid means finite and within years 1..9999 after rounding to the millisecond.
bool IsValidDateTime(TDateTime value) { return TryToMSecs(value).has_value(); }

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    const TDecoded parts = Decode(value);
    year = parts.Date.Year;
    month = parts.Date.Month;
    day = parts.Date.Day;
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec)
{
    const TDecoded parts = Decode(value);
    hour = parts.Hour;
    minute = parts.Minute;
    second = parts.Second;
    msec = parts.MSec;
}

void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute, int &second, int &msec)
{
    const TDecoded parts = Decode(value);
    year = parts.Date.Year;
    month = parts.Date.Month;
    day = parts.Date.Day;
    hour = parts.Hour;
    minute = parts.Minute;
    second = parts.Second;
    msec = parts.MSec;
}

// Floors the moment to its day: -1.25 gives -1 and 3.75 gives 3.
TDateTime DateOf(TDateTime value) { return TDateTime(FloorDiv(DateTimeToMSecs(value), MSecsPerDay)); }

TDateTime TimeOf(TDateTime value)
{
    // The time of day, at least 0 and below 1, also for negative values: -1.25 gives 0.25.
    return TDateTime(FloorMod(DateTimeToMSecs(value), MSecsPerDay)) / TDateTime(MSecsPerDay);
}

// Returns 1 for Sunday up to 7 for Saturday, the base the formatter's day-name arrays use: day 0
// gives (0 + 6) mod 7 + 1 = 7 and day 1 gives 1.
int DayOfWeek(TDateTime value)
{
    // Day 0 was a Saturday.
    return int(FloorMod(FloorDiv(DateTimeToMSecs(value), MSecsPerDay) + 6, 7)) + 1;
}

// --- the linear timeline ----------------------------------------------------------------

std::int64_t DateTimeToMSecs(TDateTime value)
{
    // Raises EConvertError for NaN, infinities and values outside the calendar; IsValidDateTime
    // tests the same condition without throwing.
    if (const auto msecs = TryToMSecs(value))
        return *msecs;
    throw EConvertError(QStringLiteral("Invalid date and time value"));
}

TDateTime MSecsToDateTime(std::int64_t msecs)
{
    if (msecs < FirstMSec || msecs > LastMSec)
        throw EConvertError(QStringLiteral("Invalid date and time value"));
    const std::int64_t day = FloorDiv(msecs, MSecsPerDay);
    const TDateTime time = TDateTime(msecs - day * MSecsPerDay) / TDateTime(MSecsPerDay);
    // Negative days subtract the time so the fraction still counts forward from midnight, the form
    // TryToMSecs reads back: -64800000 ms gives day -1 and time 0.25, hence -1.25.
    return day >= 0 ? TDateTime(day) + time : TDateTime(day) - time;
}

// Floors, so -1500 ms gives -2 seconds, the second that contains the moment.
std::int64_t DateTimeToSeconds(TDateTime value) { return FloorDiv(DateTimeToMSecs(value), MSecsPerSec); }

TDateTime SecondsToDateTime(std::int64_t seconds) { return MSecsToDateTime(seconds * MSecsPerSec); }

// Drops the milliseconds by flooring to the containing second, toward the earlier moment for
// negative values too.
TDateTime TruncToSecond(TDateTime value) { return SecondsToDateTime(DateTimeToSeconds(value)); }

TDateTime RoundToSecond(TDateTime value)
{
    const std::int64_t msecs = DateTimeToMSecs(value);
    // Adds half a second before flooring, so .500 rounds up for negative counts as well: -1500 ms
    // gives -1 second.
    const std::int64_t seconds = FloorDiv(msecs + MSecsPerSec / 2, MSecsPerSec);
    // Capped at the last whole second of the calendar, so rounding the final half second does not
    // make MSecsToDateTime throw.
    return SecondsToDateTime(std::min(seconds, LastMSec / MSecsPerSec));
}

int CompareSeconds(TDateTime a, TDateTime b)
{
    // Compares by whole seconds as DateTimeToSeconds floors them, so two moments within the same
    // second compare equal.
    const std::int64_t diff = SecondsDiff(a, b);
    return diff < 0 ? -1 : (diff > 0 ? 1 : 0);
}

bool SameSecond(TDateTime a, TDateTime b) { return SecondsDiff(a, b) == 0; }

std::int64_t SecondsDiff(TDateTime a, TDateTime b) { return DateTimeToSeconds(a) - DateTimeToSeconds(b); }

namespace {
TDateTime IncMSecs(TDateTime value, std::int64_t count, std::int64_t unit)
{
    // Counts beyond the calendar's whole range raise before they could overflow.
    const std::int64_t limit = (LastMSec - FirstMSec) / unit + 1;
    if (count > limit || count < -limit)
        throw EConvertError(QStringLiteral("Invalid date and time value"));
    // Results that leave the calendar still raise EConvertError in MSecsToDateTime.
    return MSecsToDateTime(DateTimeToMSecs(value) + count * unit);
}
} // namespace

TDateTime IncDay(TDateTime value, std::int64_t days) { return IncMSecs(value, days, MSecsPerDay); }

TDateTime IncHour(TDateTime value, std::int64_t hours) { return IncMSecs(value, hours, 3600 * MSecsPerSec); }

TDateTime IncMinute(TDateTime value, std::int64_t minutes) { return IncMSecs(value, minutes, 60 * MSecsPerSec); }

TDateTime IncSecond(TDateTime value, std::int64_t seconds) { return IncMSecs(value, seconds, MSecsPerSec); }

// --- the clock ------------------------------------------------------------------------------

TClock SetClock(TClock clock)
{
    // Hands back the clock that was in force, possibly empty, so the caller can reinstate it.
    TClock previous = std::move(ClockSlot());
    ClockSlot() = std::move(clock);
    return previous;
}

TDateTime Now()
{
    const TClock &clock = ClockSlot();
    return clock ? clock() : SystemNow();
}

TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

TDateTime SystemNow() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }

// Freezes Now() at one moment for as long as the override lives.
ClockOverride::ClockOverride(TDateTime fixedMoment) : ClockOverride(TClock([fixedMoment] { return fixedMoment; })) {}

// Installs the clock at once; the destructor puts back the one it replaced, so nested overrides
// restore correctly when destroyed in the reverse order of their creation.
ClockOverride::ClockOverride(TClock clock) : m_previous(SetClock(std::move(clock))) {}

ClockOverride::~ClockOverride() { SetClock(std::move(m_previous)); }

int ExpandTwoDigitYear(int year)
{
    // Only 0..99 are changed; any other value is returned as it is.
    if (year < 0 || year > 99)
        return year;
    int currentYear = 0, month = 0, day = 0;
    // Reads Now(), so a ClockOverride also fixes the century used.
    DecodeDate(Now(), currentYear, month, day);
    // Keeps the current century: a current year of 1987 gives 1987 / 100 * 100 = 1900, so 5
    // becomes 1905.
    return currentYear / 100 * 100 + year;
}

// --- Qt and file times ---------------------------------------------------------------------

TDateTime QDateTimeToDateTime(const QDateTime &dateTime)
{
    // An invalid Qt date-time, and one whose local date lies outside years 1..9999, give 0 (day 0
    // at midnight) instead of raising.
    if (!dateTime.isValid())
        return 0;
    // The value is taken in local time, the same zone DateTimeToQDateTime uses on the way back.
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    if (!IsValidDate(date.year(), date.month(), date.day()))
        return 0;
    return MSecsToDateTime(DayNumber(date.year(), date.month(), date.day()) * MSecsPerDay
                           + local.time().msecsSinceStartOfDay());
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    // Raises EConvertError for an invalid value, through Decode.
    const TDecoded parts = Decode(value);
    return QDateTime(QDate(parts.Date.Year, parts.Date.Month, parts.Date.Day),
                     QTime(parts.Hour, parts.Minute, parts.Second, parts.MSec), Qt::LocalTime);
}

TDateTime FileModifiedTime(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gives 0; the times of existing files are truncated to whole seconds.
    if (!info.exists())
        return 0;
    return TruncToSecond(QDateTimeToDateTime(info.lastModified()));
}

bool SetFileModifiedTime(const QString &path, TDateTime value)
{
    // Invalid values are refused before the file is opened, so the conversion below cannot throw.
    if (!IsValidDateTime(value))
        return false;
    QFile file(path);
    // Opening for reading is enough to set the time, and leaves read-only files usable.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.setFileTime(DateTimeToQDateTime(value), QFileDevice::FileModificationTime);
}

// --- texts ---------------------------------------------------------------------------------

QString FormatDateTime(QStringView format, TDateTime value, const TFormatSettings &settings)
{
    // Each call builds a fresh formatter, so the 12-hour state of one text never carries into the
    // next.
    return TDateTimeFormatter(value, settings).Format(format);
}

QString DateToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

QString TimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    // The "c" format: short date, with the long time only when the value is not at midnight.
    return FormatDateTime(u"c", value, settings);
}

bool TryStrToDate(QStringView text, TDateTime &value, const TFormatSettings &settings)
{
    TDateTimeScanner scanner(text);
    std::int64_t msecs = 0;
    // The whole text must be a date; any characters other than trailing blanks make it fail.
    if (!ScanDate(scanner, settings, msecs) || !scanner.AtEnd())
        return false;
    value = MSecsToDateTime(msecs);
    return true;
}

bool TryStrToTime(QStringView text, TDateTime &value, const TFormatSettings &settings)
{
    TDateTimeScanner scanner(text);
    std::int64_t msecs = 0;
    if (!ScanTime(scanner, settings, msecs) || !scanner.AtEnd())
        return false;
    value = MSecsToDateTime(msecs);
    return true;
}

bool TryStrToDateTime(QStringView text, TDateTime &value, const TFormatSettings &settings)
{
    TDateTimeScanner scanner(text);
    std::int64_t date = 0;
    // Text that does not begin with a date is read from its start as a time alone, giving a value
    // on day 0.
    if (!ScanDate(scanner, settings, date))
        return TryStrToTime(text, value, settings);
    // A time needs a blank before it (the date's trailing separator may have been one).
    const qsizetype afterDate = scanner.Pos();
    // A blank date separator consumes the blanks before the time through its optional trailing
    // match, so the character before the current position counts as a separating blank too.
    const bool separated = scanner.SkipBlanks() > 0 || (afterDate > 0 && text[afterDate - 1] == QLatin1Char(' '));
    // A date with nothing after it is accepted as that date at midnight.
    if (scanner.AtEnd()) {
        value = MSecsToDateTime(date);
        return true;
    }
    std::int64_t time = 0;
    if (!separated)
        return false;
    if (!ScanTime(scanner, settings, time) || !scanner.AtEnd())
        return false;
    // A time is under one day and the date is at most LastDay, so the sum stays within LastMSec.
    value = MSecsToDateTime(date + time);
    return true;
}

TDateTime StrToDate(QStringView text, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "date"));
    return value;
}

TDateTime StrToTime(QStringView text, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToTime(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "time"));
    return value;
}

TDateTime StrToDateTime(QStringView text, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "date and time"));
    return value;
}

// --- fixed-position texts ------------------------------------------------------------------

TFormatRun FindFormatRun(QStringView format, QChar letter)
{
    // Finds the first occurrence in either letter case; a missing letter gives the
    // default-constructed run.
    const qsizetype pos = format.indexOf(letter, 0, Qt::CaseInsensitive);
    if (pos < 0)
        return {};
    qsizetype end = pos + 1;
    // The run extends over the same letter in either case: "Yyyy" gives position 0 and length 4.
    while (end < format.size() && format[end].toUpper() == letter.toUpper())
        ++end;
    return {pos, end - pos};
}

std::optional<int> ReadDigitsAt(QStringView text, qsizetype pos, qsizetype count)
{
    // At most nine digits, so the value (at most 999999999) fits in an int; a range not lying
    // wholly within the text gives nothing.
    if (count < 1 || count > 9 || pos < 0 || pos > text.size() - count)
        return std::nullopt;
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char16_t c = text[i].unicode();
        // A single non-digit refuses the whole field; neither sign nor blank is accepted.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace kx
