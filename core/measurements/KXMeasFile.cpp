// Names, dates and times of measurement files.
#include "core/measurements/KXMeasFile.h"

#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxPath.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace KXMeasFile {

namespace {

// ASCII letters in upper case (so that no character changes the length and moves the
// fixed places), and the separators of a date, or of a time, unified.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

QChar DateChar(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u'\\':
    case u'-': return u'/';
    default: return UpperAscii(c.unicode());
    }
}

QChar TimeChar(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u'/':
    case u'\\':
    case u'-':
    case u'"':
    case u'\'':
    case u' ': return u':';
    default: return UpperAscii(c.unicode());
    }
}

// A date or time text made so, in a buffer of the caller: the date and time of every
// file taken into the index are read, and a short text then costs no allocation.
using TShortText = QVarLengthArray<QChar, 32>;
QStringView NormalizedInto(TShortText &buffer, QStringView text, QChar (*normalized)(QChar))
{
    buffer.resize(text.size());
    std::transform(text.begin(), text.end(), buffer.begin(), normalized);
    return QStringView(buffer.constData(), buffer.size());
}

// A date format as the date reader takes it, kept while the format stays the same (the
// files of a folder share one): in upper case with "/" between the parts, and the
// settings that read dates by it. Reading a date takes from the settings nothing but
// the short date format and the date separator, so the system's settings do not count.
struct TDateFormat
{
    QString Format;
    QString UpperFormat;
    bool HasSeparator = false;
    kx::TFormatSettings Settings;
};

const TDateFormat &DateFormatOf(QStringView format)
{
    thread_local std::optional<TDateFormat> cached;
    if (!cached || !(QStringView(cached->Format) == format)) {
        cached.emplace();
        cached->Format = format.toString();
        TShortText buffer;
        cached->UpperFormat = NormalizedInto(buffer, format, DateChar).toString();
        cached->HasSeparator = cached->UpperFormat.contains(u'/');
        cached->Settings.ShortDateFormat = cached->UpperFormat;
        cached->Settings.DateSeparator = u'/';
    }
    return *cached;
}

// The dates of date texts lately read by one format. A folder lists its files in no
// particular order, so the files of a few days come mixed: a small table, indexed by
// the text, holds the date of each text it saw last at its place.
class TDateMemo
{
public:
    std::optional<kx::TDateTime> Find(QStringView text, QStringView format) const
    {
        const TEntry &entry = m_entries[Place(text)];
        if (entry.Known && Same(entry.Text, text) && Same(m_format, format))
            return entry.Date;
        return std::nullopt;
    }
    void Keep(QStringView text, QStringView format, kx::TDateTime date)
    {
        if (!(QStringView(m_format) == format)) {
            for (TEntry &entry : m_entries)
                entry.Known = false;
            Assign(m_format, format);
        }
        TEntry &entry = m_entries[Place(text)];
        Assign(entry.Text, text);
        entry.Date = date;
        entry.Known = true;
    }

private:
    struct TEntry
    {
        QString Text;
        kx::TDateTime Date = 0;
        bool Known = false;
    };
    static constexpr size_t Size = 256;

    static size_t Place(QStringView text)
    {
        size_t hash = size_t(text.size());
        for (const QChar c : text)
            hash = hash * 31 + c.unicode();
        return (hash ^ (hash >> 8)) % Size;
    }
    // Asked for every file the index takes in: compared in place, and a format passed
    // as the kept one itself needs no comparing.
    static bool Same(const QString &kept, QStringView text)
    {
        return kept.size() == text.size()
               && (kept.constData() == text.data()
                   || std::memcmp(kept.constData(), text.data(), size_t(text.size()) * sizeof(QChar)) == 0);
    }
    // Into the same buffer: a text of the same length costs no allocation.
    static void Assign(QString &target, QStringView text)
    {
        target.resize(0);
        target.append(text);
    }

    QString m_format;
    std::array<TEntry, Size> m_entries;
};

bool HasNumberOfThreeDigits(QStringView text)
{
    int run = 0;
    for (const QChar c : text) {
        run = c >= u'0' && c <= u'9' ? run + 1 : 0;
        if (run == 3)
            return true;
    }
    return false;
}

// The settings for reading a time: the times of measurement files have the form
// "hh:nn:ss"; of the system's settings, a time reads with the AM and PM texts and the
// decimal separator (of the milliseconds), so the settings are made again only when
// those change.
struct TTimeReading
{
    kx::TFormatSettings Settings;
    // No AM or PM text can stand before the digits of a time: a time of the gauges'
    // form "hh:nn:ss" then reads at once.
    bool PlainTimesReadAtOnce = false;
};

bool StartsWithDigit(QStringView text) { return !text.isEmpty() && text.front() >= u'0' && text.front() <= u'9'; }

const TTimeReading &TimeReading(QChar decimalSeparator)
{
    thread_local std::optional<TTimeReading> cached;
    const kx::TFormatSettings &system = kx::FormatSettings();
    if (!cached || cached->Settings.DecimalSeparator != decimalSeparator
        || cached->Settings.TimeAMString != system.TimeAMString
        || cached->Settings.TimePMString != system.TimePMString) {
        cached.emplace(TTimeReading{system});
        cached->Settings.DecimalSeparator = decimalSeparator;
        cached->Settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
        cached->Settings.TimeSeparator = u':';
        cached->PlainTimesReadAtOnce = !StartsWithDigit(system.TimeAMString) && !StartsWithDigit(system.TimePMString);
    }
    return *cached;
}

// A time of the form "hh:nn:ss" (separators made ":") as the time reader reads it, when
// nothing else could come of it: the digits come first, a valid time of day, nothing
// after it. Anything else is left to the time reader.
std::optional<kx::TDateTime> ReadPlainTime(QStringView text)
{
    if (text.size() != 8 || text[2] != u':' || text[5] != u':')
        return std::nullopt;
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const char16_t tens = text[i * 3].unicode();
        const char16_t ones = text[i * 3 + 1].unicode();
        if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9')
            return std::nullopt;
        parts[i] = (tens - u'0') * 10 + (ones - u'0');
    }
    kx::TDateTime time = 0;
    if (!kx::TryEncodeTime(parts[0], parts[1], parts[2], 0, time))
        return std::nullopt;
    return time;
}

// The number at the place of a format's run of a letter; nothing when the format has
// no such run or the text holds no digits there.
std::optional<int> NumberAtRun(QStringView text, const kx::TFormatRun &run)
{
    if (!run.Found())
        return std::nullopt;
    return kx::ReadDigitsAt(text, run.Pos, run.Length);
}

// The number written by `count` digits at `pos`, 0 when the text is shorter or holds
// something else there.
int NumberAt(QStringView text, qsizetype pos, qsizetype count)
{
    return kx::ReadDigitsAt(text, pos, count).value_or(0);
}

// Texts of the same length equal without regard to letter case, as Qt compares them.
// Names are nearly always ASCII, where the case folding of the general comparison
// (the rest of a text once it meets another character) is a case of its own.
bool SameTextIgnoringCase(QStringView a, QStringView b)
{
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        if (x != y && UpperAscii(x) != UpperAscii(y))
            return false;
    }
    return true;
}

[[noreturn]] void RaiseInvalid(QStringView text, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

QString GetMeasID(QStringView fileName) { return kx::ExtractFileName(fileName); }

QString GetMeasID(const QString &fileName)
{
    return kx::LastPathSeparator(fileName) < 0 ? fileName : GetMeasID(QStringView(fileName));
}

bool MatchesFileMask(QStringView fileName, QStringView seqName, QStringView extension)
{
    const qsizetype prefixLength = seqName.size() + 1; // the name and "_"
    if (fileName.size() < prefixLength + extension.size())
        return false;
    return SameTextIgnoringCase(fileName.first(seqName.size()), seqName) && fileName[seqName.size()] == u'_'
           && SameTextIgnoringCase(fileName.last(extension.size()), extension);
}

kx::TDateTime DateStrToDate(QStringView text, QStringView format)
{
    // The files of a day share their date text, so dates read are kept. Not one with a
    // two-digit year, whose century comes from the clock.
    thread_local TDateMemo memo;
    if (const std::optional<kx::TDateTime> known = memo.Find(text, format))
        return *known;

    TShortText buffer;
    const QStringView upperText = NormalizedInto(buffer, text, DateChar);
    const TDateFormat &dateFormat = DateFormatOf(format);
    const QStringView upperFormat = dateFormat.UpperFormat;

    if (dateFormat.HasSeparator) {
        kx::TDateTime date = 0;
        if (!kx::TryStrToDate(upperText, date, dateFormat.Settings))
            RaiseInvalid(text, "date");
        // A date that reads has at most two digits for the day and the month, so a
        // longer number is its year.
        if (HasNumberOfThreeDigits(upperText))
            memo.Keep(text, format, date);
        return date;
    }

    const kx::TFormatRun yearRun = kx::FindFormatRun(upperFormat, u'Y');
    const std::optional<int> writtenYear = NumberAtRun(upperText, yearRun);
    int year = writtenYear.value_or(0);
    // "YYMMDD" dates lie in the current century, as they do when written with "/". A
    // year that does not read stays 0, so the date is invalid rather than 2000.
    const bool twoDigitYear = writtenYear && yearRun.Length <= 2;
    if (twoDigitYear)
        year = kx::ExpandTwoDigitYear(year);
    const int month = NumberAtRun(upperText, kx::FindFormatRun(upperFormat, u'M')).value_or(0);
    const int day = NumberAtRun(upperText, kx::FindFormatRun(upperFormat, u'D')).value_or(0);
    kx::TDateTime date = 0;
    if (!kx::TryEncodeDate(year, month, day, date))
        RaiseInvalid(text, "date");
    if (!twoDigitYear)
        memo.Keep(text, format, date);
    return date;
}

kx::TDateTime TimeStrToTime(QStringView text) { return TimeStrToTime(text, kx::FormatSettings().DecimalSeparator); }

kx::TDateTime TimeStrToTime(QStringView text, QChar decimalSeparator)
{
    // Gauges write "hh:nn:ss", which normalizing leaves as it is: read it before
    // copying anything.
    if (text.size() == 8 && text[2] == u':' && text[5] == u':' && TimeReading(decimalSeparator).PlainTimesReadAtOnce)
        if (const std::optional<kx::TDateTime> plain = ReadPlainTime(text))
            return *plain;

    TShortText buffer;
    const QStringView upperText = NormalizedInto(buffer, text, TimeChar);
    kx::TDateTime time = 0;

    if (upperText.contains(u':')) {
        const TTimeReading &reading = TimeReading(decimalSeparator);
        if (reading.PlainTimesReadAtOnce)
            if (const std::optional<kx::TDateTime> plain = ReadPlainTime(upperText))
                return *plain;
        if (!kx::TryStrToTime(upperText, time, reading.Settings))
            RaiseInvalid(text, "time");
        return time;
    }

    const int hour = NumberAt(upperText, 0, 2);
    const int minute = NumberAt(upperText, 2, 2);
    const int second = NumberAt(upperText, 4, 2);
    const int msec = NumberAt(upperText, 6, 3);
    if (!kx::TryEncodeTime(hour, minute, second, msec, time))
        RaiseInvalid(text, "time");
    return time;
}

} // namespace KXMeasFile
