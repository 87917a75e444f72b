#pragma once
// Dates and times of the program.
//
// A TDateTime counts days since 30 December 1899 in local time; the fraction is the
// time of day. Before that day the value is negative and the fraction's absolute
// value is still the time of day: -1.25 is 29 December 1899, 06:00. The program
// computes with these values (day numbers in filter texts, "hours as days"), so
// they stay doubles; but floating error must never move a moment into another
// second, so every decoding first rounds to the nearest millisecond, and times
// are compared and stepped in whole units on a linear millisecond timeline.
//
// Texts: FormatDateTime understands the program's own format codes (not Qt's), and
// the parsers read exactly what the process-wide FormatSettings() describe. Neither
// depends on the process locale.
#include "core/platform/KxFormatSettings.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>

class QDateTime;

namespace kx {

using TDateTime = double;

inline constexpr std::int64_t MSecsPerSec = 1000;
inline constexpr std::int64_t SecsPerDay = 86400;
inline constexpr std::int64_t MSecsPerDay = SecsPerDay * MSecsPerSec;
inline constexpr TDateTime OneHour = 1.0 / 24;
inline constexpr TDateTime OneMinute = 1.0 / (24 * 60);
inline constexpr TDateTime OneSecond = 1.0 / SecsPerDay;
inline constexpr TDateTime OneMillisecond = 1.0 / MSecsPerDay;

// --- calendar (proleptic Gregorian, years 1 to 9999) --------------------------------------
bool IsLeapYear(int year);
// Days of the month; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// --- encoding and decoding -----------------------------------------------------------------
// The Try forms return false and leave `value` alone for parts out of range; the others
// raise EConvertError. Hours run from 0 to 23: midnight at the end of a day is 00:00
// of the next one.
bool TryEncodeDate(int year, int month, int day, TDateTime &value);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &value);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime &value);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

// True for a finite value between 1 January of year 1 and the end of 31 December 9999.
bool IsValidDateTime(TDateTime value);

// Decoding rounds to the nearest millisecond first (a stored 0.24999999999 is 06:00:00.000;
// a value a hair before midnight is 00:00 of the next day). Invalid values raise
// EConvertError.
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec);
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute, int &second, int &msec);
// The day (midnight) and the time of day of a moment, both after rounding to milliseconds.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// 1 = Sunday … 7 = Saturday.
int DayOfWeek(TDateTime value);

// --- the linear timeline ----------------------------------------------------------------
// Milliseconds since 30 December 1899 00:00 on a real timeline (also before that day),
// rounded to the nearest millisecond. Invalid values raise EConvertError.
std::int64_t DateTimeToMSecs(TDateTime value);
TDateTime MSecsToDateTime(std::int64_t msecs);
// The whole second that holds the moment (the seconds that DecodeTime and "ss" show), so
// 23:59:59.800 still lies in second 23:59:59 of its day.
std::int64_t DateTimeToSeconds(TDateTime value);
TDateTime SecondsToDateTime(std::int64_t seconds);
// The start of the second that holds the moment.
TDateTime TruncToSecond(TDateTime value);
// The nearest whole second (half a second rounds up).
TDateTime RoundToSecond(TDateTime value);
// Comparisons and differences at whole seconds: -1, 0 or 1; a - b in seconds.
int CompareSeconds(TDateTime a, TDateTime b);
bool SameSecond(TDateTime a, TDateTime b);
std::int64_t SecondsDiff(TDateTime a, TDateTime b);

// Steps on the timeline (exact to the millisecond, correct across day 0).
TDateTime IncDay(TDateTime value, std::int64_t days = 1);
TDateTime IncHour(TDateTime value, std::int64_t hours = 1);
TDateTime IncMinute(TDateTime value, std::int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, std::int64_t seconds = 1);

// --- the clock ------------------------------------------------------------------------------
// The program reads the present moment only through Now(), Date() and Time(), so date
// windows, shifts and two-digit years can be tested with a fixed clock.
using TClock = std::function<TDateTime()>;
// Replaces the process-wide clock and returns the previous one; an empty clock restores
// the system clock (local time).
TClock SetClock(TClock clock);
TDateTime Now();
TDateTime Date(); // today at 00:00
TDateTime Time(); // the time of day
// The system clock in local time, whatever clock is set.
TDateTime SystemNow();

// Sets a clock for its lifetime (tests), then restores the previous one.
class ClockOverride
{
public:
    explicit ClockOverride(TDateTime fixedMoment);
    explicit ClockOverride(TClock clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;

private:
    TClock m_previous;
};

// A year of at most two digits (0..99) placed in the current century of the clock
// ("24" is 2024 in 2026); other years are returned as they are.
int ExpandTwoDigitYear(int year);

// --- Qt and file times ---------------------------------------------------------------------
// Local wall-clock time. An invalid QDateTime, or one outside years 1..9999, gives 0.
TDateTime QDateTimeToDateTime(const QDateTime &dateTime);
QDateTime DateTimeToQDateTime(TDateTime value);
// The last-modification time of a file (following links) in local time, truncated to
// whole seconds; 0 when the file does not exist.
TDateTime FileModifiedTime(const QString &path);
// Sets a file's modification time; false when the file cannot be opened or changed.
bool SetFileModifiedTime(const QString &path, TDateTime value);

// --- texts ---------------------------------------------------------------------------------
// Formats with the program's codes, letters in either case:
//   d dd         day without / with leading zero    ddd dddd  day name "Sun" / "Sunday"
//   ddddd        the short date format              dddddd    the long date format
//   m mm         month                               mmm mmmm  month name "Jan" / "January"
//   yy yyyy      year with two / four digits
//   h hh         hour (12-hour clock when an AM/PM code follows)
//   n nn         minute; "m"/"mm" right after an "h"/"hh" is the minute too
//   s ss         second                              z zzz     millisecond
//   AM/PM am/pm  "AM"/"PM" in the case written       A/P a/p   "A"/"P"
//   ampm         the TimeAMString / TimePMString of the settings
//   c            short date, then a blank and the long time unless the time is 00:00:00.000
//   t tt         the short / long time format
//   /  :         the date / time separator of the settings
//   '…' "…"      literal text; any other character stands for itself.
// An empty format means "c". Names are English whatever the locale. An invalid value
// raises EConvertError.
QString FormatDateTime(QStringView format, TDateTime value, const TFormatSettings &settings = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
QString DateTimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());

// Strict readers. A date is three numbers separated by the DateSeparator in the order of
// day, month and year in ShortDateFormat (a trailing separator is allowed, as in
// "2024. 05. 01."); a year of one or two digits lies in the current century of the clock.
// A time is hours and minutes with an optional seconds part and milliseconds after the
// DecimalSeparator, separated by the TimeSeparator, with an optional AM/PM text
// (TimeAMString/TimePMString or "AM"/"PM", any case) before or after it; hours 0..23, or
// 1..12 with AM/PM. A date and time is a date, or a time, or a date, blanks and a time.
// Blanks may stand around every part. Nothing else is accepted.
bool TryStrToDate(QStringView text, TDateTime &value, const TFormatSettings &settings = FormatSettings());
bool TryStrToTime(QStringView text, TDateTime &value, const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTime(QStringView text, TDateTime &value, const TFormatSettings &settings = FormatSettings());
// As above; raise EConvertError "'<text>' is not a valid date" (time, date and time).
TDateTime StrToDate(QStringView text, const TFormatSettings &settings = FormatSettings());
TDateTime StrToTime(QStringView text, const TFormatSettings &settings = FormatSettings());
TDateTime StrToDateTime(QStringView text, const TFormatSettings &settings = FormatSettings());

// --- fixed-position texts ------------------------------------------------------------------
// For texts whose digits stand at the places of letters in a format ("YYYYMMDD",
// "HHNNSS"): the first run of a letter in the format (the letter and the same letters
// directly after it, any case); Length 0 when the format lacks the letter.
struct TFormatRun
{
    qsizetype Pos = 0;
    qsizetype Length = 0;
    bool Found() const { return Length > 0; }
};
TFormatRun FindFormatRun(QStringView format, QChar letter);
// The number written by exactly `count` ASCII digits at `pos` of the text; nothing when
// the text is too short or holds another character there (count 1..9).
std::optional<int> ReadDigitsAt(QStringView text, qsizetype pos, qsizetype count);

} // namespace kx
