// Names, dates and times of measurement files.
#include "core/KXMeasFile.h"

#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxPath.h"

namespace KXMeasFile {

namespace {

// ASCII letters in upper case (so that no character changes the length and moves the
// fixed places), every character of `separators` replaced by `unified`.
QString Normalized(QStringView text, QStringView separators, QChar unified)
{
    QString result = text.toString();
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - (u'a' - u'A'));
            continue;
        }
        // A plain loop: the separators are a handful, and this runs for every file.
        for (QChar separator : separators)
            if (c == separator) {
                c = unified;
                break;
            }
    }
    return result;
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
    const QString upperText = Normalized(text, u".\\-", u'/');
    const QString upperFormat = Normalized(format, u".\\-", u'/');

    if (upperFormat.contains(u'/')) {
        kx::TFormatSettings settings = kx::FormatSettings();
        settings.ShortDateFormat = upperFormat;
        settings.DateSeparator = u'/';
        kx::TDateTime date = 0;
        if (!kx::TryStrToDate(upperText, date, settings))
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
    const QString upperText = Normalized(text, u"./\\-\"' ", u':');
    kx::TDateTime time = 0;

    if (upperText.contains(u':')) {
        kx::TFormatSettings settings = kx::FormatSettings();
        settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
        settings.TimeSeparator = u':';
        if (!kx::TryStrToTime(upperText, time, settings))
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
