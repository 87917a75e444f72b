/*
 * Checks the date-time serial used by kx: a double counting days from 30 December 1899, whose
 * fraction is the time of day even below zero, so -1.25 is 29 December 06:00. The helpers At and
 * Decoded turn parts into a serial and back, and TParts compares every part at once, so each round
 * trip is a single check. GermanSettings and UsSettings are the two format settings most tests
 * pass explicitly. The tests cover the calendar, stepping and second-wise comparison on that
 * timeline, the replaceable clock, Qt and file times, formatting, parsing and the fixed-position
 * helpers, and end with a randomized check of millisecond rounding.
 */
#include "core/platform/KxDateTime.h"
#include "core/platform/KxError.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

using namespace kx;

namespace {

// All seven parts of a moment; the defaulted == compares every field, so a round trip that is off
// by one millisecond still fails.
struct TParts
{
    int Year, Month, Day, Hour, Minute, Second, MSec;
    bool operator==(const TParts &) const = default;
};

// Lets gtest print a TParts as a readable date in failure messages and in SCOPED_TRACE.
std::ostream &operator<<(std::ostream &os, const TParts &p)
{
    return os << p.Year << '-' << p.Month << '-' << p.Day << ' ' << p.Hour << ':' << p.Minute << ':' << p.Second << '.'
              << p.MSec;
}

TParts Decoded(TDateTime value)
{
    // Value-initialized, so any part DecodeDateTime does not write reads as 0. An invalid serial
    // throws EConvertError from here, which InvalidValuesRaise relies on.
    TParts p{};
    DecodeDateTime(value, p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MSec);
    return p;
}

// The defaulted time parts make At(y, mo, d) midnight. It goes through the throwing
// EncodeDateTime, so a test naming an impossible date fails loudly instead of using a wrong
// serial.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// Settings of a German station: day first, "." between date parts.
TFormatSettings GermanSettings()
{
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    fs.DateSeparator = '.';
    fs.TimeSeparator = ':';
    // The "/" in a date format stands for DateSeparator, which is why "dd/mm/yyyy" writes
    // 05.03.2024 under these settings.
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongDateFormat = "dddd, d. mmmm yyyy";
    fs.ShortTimeFormat = "hh:nn";
    fs.LongTimeFormat = "hh:nn:ss";
    // Only the "ampm" code writes these texts; "AM/PM", "am/pm" and "a/p" write their own letters,
    // as the formatting cases show.
    fs.TimeAMString = "vorm.";
    fs.TimePMString = "nachm.";
    return fs;
}

// The defaults of TFormatSettings are those of a U.S. station.
const TFormatSettings UsSettings;

} // namespace

// --- encoding and decoding -----------------------------------------------------------------

TEST(KxDateTime, EncodeDecodeRoundTripsAcrossTheCalendar)
{
    struct Case
    {
        TParts Parts;
        double Serial; // NaN: only the round trip is checked
    };
    // NaN never equals itself, so the loop below spots it with isnan rather than ==.
    const double any = std::numeric_limits<double>::quiet_NaN();
    // Day 0 is 30 Dec 1899 and 31 Dec is 1, so 1 Jan 1900 is 2. January then covers 2 to 32 and a
    // 28-day February covers 33 to 60, which puts 1 March at 61.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},    {{1899, 12, 31, 12, 0, 0, 0}, 1.5},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25}, // before day 0 the fraction is still the time
        {{1899, 12, 29, 18, 0, 0, 0}, -1.75}, {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{1900, 3, 1, 0, 0, 0, 0}, 61.0}, // 1900 has no 29 February
        {{2000, 2, 29, 0, 0, 0, 0}, 36585.0}, {{2022, 11, 28, 23, 59, 59, 0}, 44893.0 + 86399.0 / 86400.0},
        {{2024, 2, 29, 14, 7, 9, 45}, any},   {{1600, 2, 29, 23, 59, 59, 999}, any},
        {{1, 1, 1, 0, 0, 0, 0}, -693593.0},   {{9999, 12, 31, 23, 59, 59, 999}, any},
    };
    for (const Case &c : cases) {
        const TParts &p = c.Parts;
        SCOPED_TRACE(testing::Message() << p);
        const TDateTime value = At(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MSec);
        if (!std::isnan(c.Serial)) {
            EXPECT_DOUBLE_EQ(value, c.Serial);
        }
        EXPECT_EQ(Decoded(value), p);
        // Every encoded case, including 1 Jan 0001 and the last millisecond of 9999, must also
        // count as valid.
        EXPECT_TRUE(IsValidDateTime(value));
    }
}

TEST(KxDateTime, CalendarRules)
{
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_TRUE(IsLeapYear(2000));
    // A century year is a leap year only when it divides by 400.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    // An impossible month yields 0 rather than throwing.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    // Day 0 is a Saturday and reads 7, so the count runs from Sunday as 1.
    EXPECT_EQ(DayOfWeek(0.0), 7);                 // 30 Dec 1899 was a Saturday
    EXPECT_EQ(DayOfWeek(At(2024, 3, 3, 23)), 1);  // Sunday
    // -1.25 lies on 29 December, one day before day 0, so the weekday comes from the date it names
    // and not from the sign of the value.
    EXPECT_EQ(DayOfWeek(At(1899, 12, 29, 6)), 6); // Friday, a negative value
}

TEST(KxDateTime, EncodeRejectsImpossibleParts)
{
    // The year must lie in 1..9999, and 1900 is rejected by the century rule.
    const int badDates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                               {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const auto &d : badDates) {
        // 42 is a sentinel: a failing Try call must not write its output.
        TDateTime value = 42;
        EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], value));
        EXPECT_EQ(value, 42); // left alone
        EXPECT_THROW(EncodeDate(d[0], d[1], d[2]), EConvertError);
    }
    // Each row puts exactly one part one step past its range.
    const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto &t : badTimes) {
        TDateTime value = 0;
        EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], value));
        EXPECT_THROW(EncodeTime(t[0], t[1], t[2], t[3]), EConvertError);
    }
    TDateTime value = 0;
    EXPECT_FALSE(TryEncodeDateTime(2024, 2, 30, 10, 0, 0, 0, value));
    // With the millisecond omitted, the minute 61 alone makes this fail.
    EXPECT_THROW(EncodeDateTime(2024, 2, 28, 10, 61, 0), EConvertError);
}

TEST(KxDateTime, DecodingAbsorbsFloatingError)
{
    struct Case
    {
        double Value;
        TParts Expected;
    };
    // 1e-11 of a day is under a microsecond. Decoding rounds to the nearest millisecond first, so
    // 0.24999999999 reads 06:00:00.000 and not 05:59:59.999. With -1.99999999999 the fraction's
    // magnitude rounds up to a whole day, which moves 29 December forward to 30 December 00:00.
    const Case cases[] = {
        {0.24999999999, {1899, 12, 30, 6, 0, 0, 0}},
        {0.25000000001, {1899, 12, 30, 6, 0, 0, 0}},
        {1.0 / 3.0, {1899, 12, 30, 8, 0, 0, 0}},
        {44893.0 + 14.5 / 24 - 1e-11, {2022, 11, 28, 14, 30, 0, 0}},
        // A hair before midnight is midnight of the next day, never "24:00".
        {44893.99999999999, {2022, 11, 29, 0, 0, 0, 0}},
        {-1.24999999999, {1899, 12, 29, 6, 0, 0, 0}},
        {-1.99999999999, {1899, 12, 30, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(Decoded(c.Value), c.Expected);
        const TParts &e = c.Expected;
        // DateOf and TimeOf must agree with the decoding, so a time that rounds up to midnight
        // also carries into the date.
        EXPECT_DOUBLE_EQ(DateOf(c.Value), EncodeDate(e.Year, e.Month, e.Day));
        EXPECT_DOUBLE_EQ(TimeOf(c.Value), EncodeTime(e.Hour, e.Minute, e.Second, e.MSec));
    }
}

TEST(KxDateTime, InvalidValuesRaise)
{
    // The last three lie one day before 1 Jan 0001, on the midnight after 31 Dec 9999, and within
    // 1e-10 of that midnight, which millisecond rounding reaches.
    const double invalid[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              1e10,
                              -693594.0,
                              2958466.0,
                              2958465.9999999999};
    for (double value : invalid) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(IsValidDateTime(value));
        EXPECT_THROW(Decoded(value), EConvertError);
        // Formatting and second conversion check their input too, not only decoding.
        EXPECT_THROW(FormatDateTime(u"yyyy", value), EConvertError);
        EXPECT_THROW(DateTimeToSeconds(value), EConvertError);
    }
}

// --- the timeline ---------------------------------------------------------------------------

TEST(KxDateTime, StepsCrossDayZeroOnTheTimeline)
{
    // Plain addition would be wrong here: 0.25 - 1 = -0.75 reads as 30 Dec 18:00.
    EXPECT_DOUBLE_EQ(IncDay(0.25, -1), -1.25);
    // 29 Dec 23:00 is about -1.9583. Adding 2/24 gives -1.875, which reads 29 Dec 21:00, so the
    // step must go through the timeline to reach 30 Dec 01:00.
    EXPECT_DOUBLE_EQ(IncHour(At(1899, 12, 29, 23), 2), At(1899, 12, 30, 1));
    EXPECT_DOUBLE_EQ(IncMinute(At(2024, 2, 28, 23, 59), 1), At(2024, 2, 29));
    EXPECT_DOUBLE_EQ(IncSecond(At(2023, 12, 31, 23, 59, 59), 1), At(2024, 1, 1));
    EXPECT_DOUBLE_EQ(IncMinute(At(2024, 3, 5, 10), 24 * 60), IncDay(At(2024, 3, 5, 10)));
    EXPECT_DOUBLE_EQ(IncDay(At(2024, 3, 5, 10), -366), At(2023, 3, 5, 10));
    // A step past 31 Dec 9999 raises rather than giving an invalid serial.
    EXPECT_THROW(IncDay(At(9999, 12, 31), 1), EConvertError);
    // The int64 extremes must raise instead of overflowing inside the step.
    EXPECT_THROW(IncSecond(At(2024, 1, 1), std::numeric_limits<std::int64_t>::max()), EConvertError);
    EXPECT_THROW(IncDay(At(2024, 1, 1), std::numeric_limits<std::int64_t>::min()), EConvertError);
}

TEST(KxDateTime, WholeSecondComparisons)
{
    const TDateTime day = At(2022, 11, 28);
    const TDateTime windowEnd = day + 86399.0 / 86400.0; // 23:59:59
    // The window end as a filter text writes it, 15 significant digits, lies a little
    // below 23:59:59; a record of that second is still inside the window.
    const TDateTime endAsWritten = 44893.9999884259;
    const TDateTime record = At(2022, 11, 28, 23, 59, 59, 800);
    // CompareSeconds compares whole seconds, so 23:59:59.800 equals the window end.
    EXPECT_EQ(CompareSeconds(record, windowEnd), 0);
    EXPECT_EQ(CompareSeconds(record, endAsWritten), 0);
    EXPECT_TRUE(SameSecond(endAsWritten, windowEnd));
    EXPECT_EQ(CompareSeconds(IncDay(day), windowEnd), 1);

    // No moment falls between a shift ending at 14:30 and the next starting then.
    const TDateTime boundary = At(2022, 11, 28, 14, 30);
    // 14:29:59.999 falls in the second before the boundary: the milliseconds are dropped, not
    // rounded up to 14:30.
    EXPECT_EQ(SecondsDiff(At(2022, 11, 28, 14, 29, 59, 999), boundary), -1);
    // 1e-12 of a day is far below a millisecond, so millisecond rounding lands on the boundary
    // itself before the whole second is taken.
    EXPECT_EQ(SecondsDiff(boundary - 1e-12, boundary), 0);
    EXPECT_EQ(SecondsDiff(boundary, At(2022, 11, 28, 14, 29, 58)), 2);
    // 06:00 on 29 Dec comes before 05:00 on 30 Dec even though its serial, -1.25, has a larger
    // fraction than 0.2083.
    EXPECT_EQ(CompareSeconds(At(1899, 12, 29, 6), At(1899, 12, 30, 5)), -1);

    EXPECT_DOUBLE_EQ(TruncToSecond(At(2024, 3, 5, 10, 0, 0, 600)), At(2024, 3, 5, 10));
    EXPECT_DOUBLE_EQ(RoundToSecond(At(2024, 3, 5, 10, 0, 0, 600)), At(2024, 3, 5, 10, 0, 1));
    EXPECT_DOUBLE_EQ(RoundToSecond(At(2024, 3, 5, 10, 0, 0, 499)), At(2024, 3, 5, 10));
    EXPECT_DOUBLE_EQ(RoundToSecond(At(2024, 3, 5, 23, 59, 59, 500)), At(2024, 3, 6));
    // Flooring the raw serial -1.2500081 to seconds would give -1.2500116, which reads 06:00:01.
    // Working on the time of day instead drops the 700 ms to 06:00:00.
    EXPECT_DOUBLE_EQ(TruncToSecond(At(1899, 12, 29, 6, 0, 0, 700)), At(1899, 12, 29, 6));
    // Rounding the last millisecond up would leave the valid range, and the result stays at
    // 23:59:59.
    EXPECT_DOUBLE_EQ(RoundToSecond(At(9999, 12, 31, 23, 59, 59, 999)), At(9999, 12, 31, 23, 59, 59));
}

// --- the clock ------------------------------------------------------------------------------

TEST(KxDateTime, ClockOverrideIsSeenAndRestored)
{
    const TDateTime outer = At(2024, 3, 5, 14, 7, 9);
    // While it lives, Now, Date and Time read this fixed moment.
    ClockOverride fixed(outer);
    EXPECT_DOUBLE_EQ(Now(), outer);
    EXPECT_DOUBLE_EQ(Date(), At(2024, 3, 5));
    EXPECT_DOUBLE_EQ(Time(), EncodeTime(14, 7, 9));
    {
        int ticks = 0;
        // The clock is called once per Now, so each call sees the next tick.
        ClockOverride running([&ticks] { return At(2030, 1, 1) + ++ticks * OneSecond; });
        EXPECT_DOUBLE_EQ(Now(), At(2030, 1, 1, 0, 0, 1));
        EXPECT_DOUBLE_EQ(Now(), At(2030, 1, 1, 0, 0, 2));
    }
    // Leaving the inner scope brings back the outer override.
    EXPECT_DOUBLE_EQ(Now(), outer);

    // nullptr selects the system clock, and the returned clock is the override that was active.
    const TClock previous = SetClock(nullptr); // the system clock
    EXPECT_TRUE(IsValidDateTime(Now()));
    EXPECT_DOUBLE_EQ(previous(), outer);
    // Handing the saved clock back makes Now the override again.
    SetClock(previous);
    EXPECT_DOUBLE_EQ(Now(), outer);
}

TEST(KxDateTime, TwoDigitYearsLieInTheClocksCentury)
{
    {
        ClockOverride clock(At(2026, 6, 15));
        // Two-digit years go into the century of the clock's year, so 99 becomes 2099 and not
        // 1999. A year of 100 or more is returned unchanged.
        EXPECT_EQ(ExpandTwoDigitYear(24), 2024);
        EXPECT_EQ(ExpandTwoDigitYear(99), 2099);
        EXPECT_EQ(ExpandTwoDigitYear(0), 2000);
        EXPECT_EQ(ExpandTwoDigitYear(2022), 2022);
    }
    ClockOverride clock(At(1999, 12, 31));
    // Under a 1999 clock the same 24 lands in the 1900s.
    EXPECT_EQ(ExpandTwoDigitYear(24), 1924);
}

// --- Qt and file times ---------------------------------------------------------------------

TEST(KxDateTime, ConvertsQDateTimeInLocalTime)
{
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9, 45), Qt::LocalTime);
    const TDateTime value = At(2024, 3, 5, 14, 7, 9, 45);
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(local), value);
    // The same instant given in UTC converts to the same local serial.
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(local.toUTC()), value);
    EXPECT_EQ(DateTimeToQDateTime(value), local);
    // Dates before 1970 convert too.
    EXPECT_EQ(DateTimeToQDateTime(At(1850, 1, 2, 3, 4, 5)).date(), QDate(1850, 1, 2));
    // An invalid QDateTime, or one past year 9999, maps to 0 rather than throwing.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(12000, 1, 1), QTime(1, 0))), 0);
}

TEST(KxDateTime, FileModificationTimesInWholeSeconds)
{
    kxtest::TempDir dir;
    const QString path = dir.write("Door_221128 101500.txt", "x");
    // 700 ms are passed in, but the file time reads back in whole seconds, truncated.
    ASSERT_TRUE(SetFileModifiedTime(path, At(2022, 11, 28, 10, 15, 0, 700)));
    EXPECT_DOUBLE_EQ(FileModifiedTime(path), At(2022, 11, 28, 10, 15));
    // A missing file reads as 0, and setting its time fails without throwing.
    EXPECT_EQ(FileModifiedTime(dir.file("missing.txt")), 0);
    EXPECT_FALSE(SetFileModifiedTime(dir.file("missing.txt"), At(2022, 1, 1)));
}

// --- formatting -------------------------------------------------------------------------------

TEST(KxDateTime, FormatDateTimeCodes)
{
    const TFormatSettings de = GermanSettings();
    const TDateTime tuesday = At(2024, 3, 5, 14, 7, 9, 45);
    struct Case
    {
        const char16_t *Format;
        const char *Expected;
    };
    // Day and month names come out English, though GermanSettings sets none. "/" and ":" become
    // the settings' separators. "mm" is a month unless it follows an hour code, and the cases
    // below show it stays a minute across literal text. "zzz" pads the milliseconds to three
    // digits, "ddddd" and "dddddd" write the short and long date, "c" and the empty format write
    // the short date and long time, quoted text is copied, and an unclosed quote runs to the end.
    const Case cases[] = {
        {u"d/m/yy", "5.3.24"},
        {u"dd/mm/yyyy", "05.03.2024"},
        {u"ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
        {u"MM/DD/YYYY", "03.05.2024"}, // codes in any case
        {u"YYMMDD HHNNSS", "240305 140709"},
        {u"mm/dd/yyyy@hh:nn:ss", "03.05.2024@14:07:09"},
        {u"h:m", "14:7"}, // "m" right after "h" is the minute
        {u"hh:mm", "14:07"},
        {u"hh' Uhr 'mm", "14 Uhr 07"}, // literals in between do not matter
        {u"hh nn mm", "14 07 03"},     // after a minute, "mm" is the month again
        {u"mm hh", "03 14"},
        {u"hh:nn:ss.zzz z zz", "14:07:09.045 45 45"},
        {u"h:nn AM/PM", "2:07 PM"},
        {u"h:nn am/pm", "2:07 pm"},
        {u"h:nn a/p", "2:07 p"},
        {u"hh:nn ampm", "02:07 nachm."},
        {u"hh 'a' nn AM/PM", "02 a 07 PM"}, // the quoted "a" is no AM/PM code
        {u"ddddd", "05.03.2024"},
        {u"dddddd", "Tuesday, 5. March 2024"},
        {u"t|tt", "14:07|14:07:09"},
        {u"c", "05.03.2024 14:07:09"},
        {u"", "05.03.2024 14:07:09"},
        {u"\"yyyy\"yyyy 'mm'", "yyyy2024 mm"},
        {u"yyyy 'open", "2024 open"},
        {u"week x", "week x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Format).toStdString());
        EXPECT_EQ(FormatDateTime(QStringView(c.Format), tuesday, de), QLatin1String(c.Expected));
    }
}

TEST(KxDateTime, FormatDateTimeEdgeMoments)
{
    const TFormatSettings de = GermanSettings();
    // At midnight "c" leaves the time out.
    EXPECT_EQ(FormatDateTime(u"c", At(2024, 3, 5), de), "05.03.2024"); // midnight: no time
    // On a 12-hour clock, hour 0 and hour 12 both show 12.
    EXPECT_EQ(FormatDateTime(u"h:nn AM/PM", At(2024, 3, 5, 0, 30), de), "12:30 AM");
    EXPECT_EQ(FormatDateTime(u"h:nn AM/PM", At(2024, 3, 5, 12, 30), de), "12:30 PM");
    EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd hh:nn", -1.25, de), "1899.12.29 06:00");
    // The year is zero-padded to four digits, and "yy" takes its last two.
    EXPECT_EQ(FormatDateTime(u"yyyy yy", At(1, 1, 1), de), "0001 01");
    // Short and long formats that name each other stop after two levels.
    TFormatSettings looping = de;
    looping.ShortDateFormat = "c";
    looping.LongTimeFormat = "tt";
    // The short date names "c", whose long time names "tt" again; the expansion must stop rather
    // than recurse without end.
    EXPECT_NO_THROW(FormatDateTime(u"c ddddd tt", At(2024, 3, 5, 1), looping));
}

TEST(KxDateTime, FormatDateTimeIgnoresTheProcessLocale)
{
    const QLocale saved;
    // The German Qt default locale must not affect the output, which comes only from UsSettings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = FormatDateTime(u"dddd mmmm h:nn", At(2024, 3, 5, 14, 7), UsSettings);
    QLocale::setDefault(saved);
    EXPECT_EQ(text, "Tuesday March 14:07");
    // The U.S. defaults write an unpadded month/day/year date and a 12-hour long time with
    // seconds.
    EXPECT_EQ(DateTimeToStr(At(2024, 3, 5, 14, 7), UsSettings), "3/5/2024 2:07:00 PM");
    EXPECT_EQ(DateToStr(At(2024, 3, 5, 14, 7), UsSettings), "3/5/2024");
    EXPECT_EQ(TimeToStr(At(2024, 3, 5, 14, 7), UsSettings), "2:07:00 PM");
}

// --- parsing ---------------------------------------------------------------------------------

class KxDateTimeParse : public testing::Test
{
protected:
    // Pins the clock to 2026 for every parse test, so two-digit years expand to 20yy.
    ClockOverride m_clock{At(2026, 6, 15, 9)};
};

TEST_F(KxDateTimeParse, DatesInTheOrderOfTheShortFormat)
{
    struct Case
    {
        const char16_t *Text;
        TDateTime Expected;
    };
    // Parts follow the m/d/y order of the short format, spaces may surround each part, and "99"
    // expands to 2099 from the clock.
    const Case us[] = {
        {u"11/28/2022", At(2022, 11, 28)},
        {u" 1/2/2024 ", At(2024, 1, 2)},
        {u"1 / 2 / 2024", At(2024, 1, 2)},
        {u"2/29/2024", At(2024, 2, 29)},
        {u"11/28/22", At(2022, 11, 28)},
        {u"1/2/99", At(2099, 1, 2)}, // the current century, not a window around today
        {u"12/29/1899", -1.0},
    };
    for (const Case &c : us) {
        SCOPED_TRACE(QString::fromUtf16(c.Text).toStdString());
        EXPECT_DOUBLE_EQ(StrToDate(QStringView(c.Text), UsSettings), c.Expected);
    }
    const TFormatSettings de = GermanSettings();
    EXPECT_DOUBLE_EQ(StrToDate(u"28.11.2022", de), At(2022, 11, 28));
    TDateTime value = 0;
    // With German settings only "." separates date parts, so "/" fails.
    EXPECT_FALSE(TryStrToDate(u"28/11/2022", value, de));

    TFormatSettings hu = de; // year first, a separator after each part
    hu.ShortDateFormat = "yyyy/mm/dd/";
    // A separator after the last part is allowed, and so are spaces after each one.
    EXPECT_DOUBLE_EQ(StrToDate(u"2024. 05. 01.", hu), At(2024, 5, 1));
    EXPECT_DOUBLE_EQ(StrToDate(u"2024.5.1", hu), At(2024, 5, 1));
}

TEST_F(KxDateTimeParse, RejectsWhatIsNoDate)
{
    // Among these, a month of 13, a three-digit month, a signed part, a full-width digit and any
    // trailing text are all rejected.
    const char16_t *texts[] = {
        u"",      u"11/28",      u"2/30/2024", u"13/1/2024", u"11-28-2022", u"11/28/2022x",   u"1/2/20245",
        u"a/b/c", u"111/2/2024", u"-1/2/2024", u"+1/2/2024", u"1/2/2024/5", u"\uFF11/2/2024", u"11/28/2022 10:00"};
    for (const char16_t *text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        // 7 is a sentinel that a failed parse must leave untouched.
        TDateTime value = 7;
        EXPECT_FALSE(TryStrToDate(QStringView(text), value, UsSettings));
        EXPECT_EQ(value, 7);
    }
    try {
        StrToDate(u"x", UsSettings);
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        // The message quotes the text that was rejected.
        EXPECT_EQ(e.Message(), "'x' is not a valid date");
    }
}

TEST_F(KxDateTimeParse, Times)
{
    struct Case
    {
        const char16_t *Text;
        TDateTime Expected;
    };
    // A fraction of a second after the decimal separator is read as milliseconds, so ".5" is 500.
    // An AM/PM marker may stand before or after the time.
    const Case cases[] = {
        {u"06:00", EncodeTime(6, 0, 0)},
        {u"6:00:30", EncodeTime(6, 0, 30)},
        {u" 23:59:59 ", EncodeTime(23, 59, 59)},
        {u"0:00", 0.0},
        {u"10:15:30.5", EncodeTime(10, 15, 30, 500)},
        {u"10:15:30.123", EncodeTime(10, 15, 30, 123)},
        {u"12:00 AM", 0.0},
        {u"12:30 PM", EncodeTime(12, 30, 0)},
        {u"1:00 pm", EncodeTime(13, 0, 0)},
        {u"PM 1:00", EncodeTime(13, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Text).toStdString());
        EXPECT_DOUBLE_EQ(StrToTime(QStringView(c.Text), UsSettings), c.Expected);
    }
    // With AM or PM the hour must be 1..12, so 13 PM and 0 AM fail. More than three fraction
    // digits fail, and so does any missing or doubled part.
    const char16_t *bad[] = {u"",         u"10",      u"24:00",         u"10:60",  u"10:00:60",
                             u"13:00 PM", u"0:00 AM", u"10:00:00.1234", u"10.00",  u"10:00 XM",
                             u":",        u"10:",     u"10:00:",        u"100:00", u"10:00 PM PM"};
    for (const char16_t *text : bad) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        TDateTime value = 7;
        EXPECT_FALSE(TryStrToTime(QStringView(text), value, UsSettings));
        EXPECT_EQ(value, 7);
    }
    EXPECT_THROW(StrToTime(u"25:00", UsSettings), EConvertError);

    // Separators and AM/PM texts come from the settings.
    TFormatSettings fi = GermanSettings();
    fi.TimeSeparator = '.';
    fi.TimeAMString = "ap.";
    fi.TimePMString = "ip.";
    // With these settings "." separates time parts and "," starts the fraction.
    EXPECT_DOUBLE_EQ(StrToTime(u"10.15.30,5", fi), EncodeTime(10, 15, 30, 500));
    EXPECT_DOUBLE_EQ(StrToTime(u"3.15 ip.", fi), EncodeTime(15, 15, 0));
    TDateTime value = 0;
    // ":" is no longer a time separator under these settings.
    EXPECT_FALSE(TryStrToTime(u"10:15", value, fi));
}

TEST_F(KxDateTimeParse, DatesWithTimes)
{
    EXPECT_DOUBLE_EQ(StrToDateTime(u"11/28/2022 10:15", UsSettings), At(2022, 11, 28, 10, 15));
    // Runs of spaces between the date and time, and after them, are accepted.
    EXPECT_DOUBLE_EQ(StrToDateTime(u"11/28/2022  10:15:30 PM ", UsSettings), At(2022, 11, 28, 22, 15, 30));
    EXPECT_DOUBLE_EQ(StrToDateTime(u"11/28/2022", UsSettings), At(2022, 11, 28));
    // A time without a date gives a serial on day 0.
    EXPECT_DOUBLE_EQ(StrToDateTime(u"10:15", UsSettings), EncodeTime(10, 15, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(u"12/29/1899 06:00", UsSettings), -1.25);
    TFormatSettings hu = GermanSettings();
    hu.ShortDateFormat = "yyyy/mm/dd/";
    EXPECT_DOUBLE_EQ(StrToDateTime(u"2024. 05. 01. 6:00", hu), At(2024, 5, 1, 6));

    // A date must be followed by whitespace and a full time with minutes; anything else rejects
    // the whole text.
    for (const char16_t *text :
         {u"11/28/2022 25:00", u"11/28/2022x10:00", u"11/28/202210:00", u"11/28/2022 10", u"x 10:00"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        TDateTime value = 7;
        EXPECT_FALSE(TryStrToDateTime(QStringView(text), value, UsSettings));
        EXPECT_EQ(value, 7);
    }
    EXPECT_THROW(
        {
            try {
                StrToDateTime(u"11/28/2022 25:00", UsSettings);
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.Message(), "'11/28/2022 25:00' is not a valid date and time");
                throw;
            }
        },
        EConvertError);
}

TEST_F(KxDateTimeParse, ProcessWideSettingsAreTheDefault)
{
    // The guard scopes the change to the process-wide settings that follows.
    FormatSettingsGuard guard;
    FormatSettings() = GermanSettings();
    // Without a settings argument the process-wide FormatSettings() are used, and "24" expands
    // through the fixture's 2026 clock.
    EXPECT_DOUBLE_EQ(StrToDateTime(u"05.03.24 14:07"), At(2024, 3, 5, 14, 7));
    EXPECT_EQ(DateTimeToStr(At(2024, 3, 5, 14, 7)), "05.03.2024 14:07:00");
}

TEST_F(KxDateTimeParse, SystemFormatsReadBackWhatTheyWrite)
{
    FormatSettingsGuard guard;
    // The settings come from the machine, so this only checks that what is written parses back.
    InitFormatSettingsFromSystem();
    // Each value carries a non-zero time, so the written text has a time part to read back.
    for (const TDateTime value : {At(2026, 6, 15, 10, 15, 30), At(2001, 12, 31, 23, 59, 59), At(2026, 1, 2, 0, 0, 1)}) {
        const QString text = DateTimeToStr(value);
        SCOPED_TRACE(text.toStdString());
        TDateTime back = 0;
        ASSERT_TRUE(TryStrToDateTime(text, back));
        EXPECT_TRUE(SameSecond(back, value));
    }
}

// --- fixed-position texts ------------------------------------------------------------------

TEST(KxDateTime, FixedPositionPrimitives)
{
    // The letter is matched in either case: 'm' finds the "MM" run at position 4.
    const TFormatRun month = FindFormatRun(u"YYYYMMDD", 'm');
    EXPECT_EQ(month.Pos, 4);
    EXPECT_EQ(month.Length, 2);
    // A run may mix cases: "yyYY" counts as one four-letter year run.
    const TFormatRun year = FindFormatRun(u"MM/dd/yyYY", 'Y');
    EXPECT_EQ(year.Pos, 6);
    EXPECT_EQ(year.Length, 4);
    EXPECT_FALSE(FindFormatRun(u"HHNN", 's').Found());

    // Reads exactly Length ASCII digits starting at Pos.
    EXPECT_EQ(ReadDigitsAt(u"20221128", 4, 2), 11);
    EXPECT_EQ(ReadDigitsAt(u"101500", 0, 2), 10);
    EXPECT_EQ(ReadDigitsAt(u"1015", 4, 2), std::nullopt); // too short: the caller takes 0
    EXPECT_EQ(ReadDigitsAt(u"2022", 2, 4), std::nullopt);
    EXPECT_EQ(ReadDigitsAt(u"20a2", 0, 4), std::nullopt);
    // A space is not a digit, and a negative position or a zero length gives nullopt rather than a
    // value.
    EXPECT_EQ(ReadDigitsAt(u" 122", 0, 2), std::nullopt);
    EXPECT_EQ(ReadDigitsAt(u"12", -1, 2), std::nullopt);
    EXPECT_EQ(ReadDigitsAt(u"12", 0, 0), std::nullopt);
}

// The time of day rounds to the nearest millisecond, halves away from zero, on both
// sides of day zero (where the fraction counts from the day's start too).
TEST(KxDateTime, MillisecondsRoundHalfAwayFromZero)
{
    const auto expected = [](double value) {
        const double day = std::trunc(value);
        // The whole days count as signed, while the time of day is the rounded magnitude of the
        // fraction. For -1.25 this gives -1 × 86400000 + 21600000 = -64800000, not -108000000.
        // llround rounds halves away from zero.
        return static_cast<std::int64_t>(day) * 86400000 + std::llround(std::fabs(value - day) * 86400000.0);
    };
    // Half a millisecond expressed in days.
    const double halfMSec = 0.5 / 86400000.0;
    // Exact halves must round up: 5 × halfMSec is 2.5 ms and gives 3. The last value lies just
    // below a half and must give 0.
    std::vector<double> values = {0,
                                  halfMSec,
                                  3 * halfMSec,
                                  5 * halfMSec,
                                  44893 + halfMSec,
                                  44893.999999994,
                                  -1 - halfMSec,
                                  -693593.5,
                                  2958465.9999999,
                                  0.49999999999999994 / 86400000.0};
    // A fixed seed makes the random moments the same on every run.
    std::mt19937_64 random(23);
    // The range runs from 1 Jan 0001 (-693593) to the last valid day of 9999 (2958465).
    std::uniform_real_distribution<double> anyMoment(-693593.0, 2958465.0);
    for (int i = 0; i < 10000; ++i)
        values.push_back(anyMoment(random));
    for (const double value : values)
        EXPECT_EQ(kx::DateTimeToMSecs(value), expected(value)) << std::setprecision(17) << value;
}
