// Names, dates and times of measurement files.
#include "core/KXMeasFile.h"

#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxPath.h"

#include <QVarLengthArray>
#include <algorithm>
#include <optional>

namespace KXMeasFile {

namespace {

// ASCII letters in upper case (so that no character changes the length and moves the
// fixed places), every character of `separators` replaced by `unified`.
QChar NormalizedChar(QChar c, QStringView separators, QChar unified)
{
    if (c >= u'a' && c <= u'z')
        return QChar(c.unicode() - (u'a' - u'A'));
    // A plain loop: the separators are a handful, and this runs for every file.
    for (QChar separator : separators)
        if (c == separator)
            return unified;
    return c;
}

QString Normalized(QStringView text, QStringView separators, QChar unified)
{
    QString result(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), result.begin(),
                   [&](QChar c) { return NormalizedChar(c, separators, unified); });
    return result;
}

// The same in a buffer of the caller: the date and time of every file taken into the
// index are read, and a short text then costs no allocation.
using TShortText = QVarLengthArray<QChar, 32>;
QStringView NormalizedInto(TShortText &buffer, QStringView text, QStringView separators, QChar unified)
{
    buffer.resize(text.size());
    std::transform(text.begin(), text.end(), buffer.begin(),
                   [&](QChar c) { return NormalizedChar(c, separators, unified); });
    return QStringView(buffer.constData(), buffer.size());
}

// A date format as the date reader takes it, kept while the format and the system's
// settings stay the same (the files of a folder share one format): in upper case with
// "/" between the parts, and the system's settings with that short date format.
struct TDateFormat
{
    QString Format;
    kx::TFormatSettings System;
    QString UpperFormat;
    bool HasSeparator = false;
    kx::TFormatSettings Settings;
};

const TDateFormat &DateFormatOf(QStringView format)
{
    thread_local std::optional<TDateFormat> cached;
    const kx::TFormatSettings &system = kx::FormatSettings();
    if (!cached || cached->Format != format || !(cached->System == system)) {
        cached.emplace();
        cached->Format = format.toString();
        cached->System = system;
        cached->UpperFormat = Normalized(format, u".\\-", u'/');
        cached->HasSeparator = cached->UpperFormat.contains(u'/');
        cached->Settings = system;
        cached->Settings.ShortDateFormat = cached->UpperFormat;
        cached->Settings.DateSeparator = u'/';
    }
    return *cached;
}

// The settings for reading a time: the system's, with the times of measurement files'
// form "hh:nn:ss", made again only when the system's settings change.
const kx::TFormatSettings &TimeSettings()
{
    struct TCache
    {
        kx::TFormatSettings System;
        kx::TFormatSettings Settings;
    };
    thread_local std::optional<TCache> cached;
    const kx::TFormatSettings &system = kx::FormatSettings();
    if (!cached || !(cached->System == system)) {
        cached.emplace(TCache{system, system});
        cached->Settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
        cached->Settings.TimeSeparator = u':';
    }
    return cached->Settings;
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

[[noreturn]] void RaiseInvalid(QStringView text, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

QString GetMeasID(QStringView fileName)
{
    return kx::ExtractFileName(fileName);
}

bool MatchesFileMask(QStringView fileName, QStringView seqName, QStringView extension)
{
    const qsizetype prefixLength = seqName.size() + 1; // the name and "_"
    if (fileName.size() < prefixLength + extension.size())
        return false;
    return fileName.startsWith(seqName, Qt::CaseInsensitive) && fileName[seqName.size()] == u'_'
           && fileName.endsWith(extension, Qt::CaseInsensitive);
}

kx::TDateTime DateStrToDate(QStringView text, QStringView format)
{
    TShortText buffer;
    const QStringView upperText = NormalizedInto(buffer, text, u".\\-", u'/');
    const TDateFormat &dateFormat = DateFormatOf(format);
    const QStringView upperFormat = dateFormat.UpperFormat;

    if (dateFormat.HasSeparator) {
        kx::TDateTime date = 0;
        if (!kx::TryStrToDate(upperText, date, dateFormat.Settings))
            RaiseInvalid(text, "date");
        return date;
    }

    const kx::TFormatRun yearRun = kx::FindFormatRun(upperFormat, u'Y');
    const std::optional<int> writtenYear = NumberAtRun(upperText, yearRun);
    int year = writtenYear.value_or(0);
    // "YYMMDD" dates lie in the current century, as they do when written with "/". A
    // year that does not read stays 0, so the date is invalid rather than 2000.
    if (writtenYear && yearRun.Length <= 2)
        year = kx::ExpandTwoDigitYear(year);
    const int month = NumberAtRun(upperText, kx::FindFormatRun(upperFormat, u'M')).value_or(0);
    const int day = NumberAtRun(upperText, kx::FindFormatRun(upperFormat, u'D')).value_or(0);
    kx::TDateTime date = 0;
    if (!kx::TryEncodeDate(year, month, day, date))
        RaiseInvalid(text, "date");
    return date;
}

kx::TDateTime TimeStrToTime(QStringView text)
{
    TShortText buffer;
    const QStringView upperText = NormalizedInto(buffer, text, u"./\\-\"' ", u':');
    kx::TDateTime time = 0;

    if (upperText.contains(u':')) {
        if (!kx::TryStrToTime(upperText, time, TimeSettings()))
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
