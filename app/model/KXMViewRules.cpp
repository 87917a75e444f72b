/*
 * Pure functions behind the main window's file list, filters, splitters, status bar and page view:
 * they take texts, widths, dates and page numbers and return what the widgets show. For the date
 * column, FileDateText and TKXMDateColumnFormat::Format call ShortenDateFormat for one narrower
 * format after another. Each text is measured through the caller's textWidth until it fits, or the
 * format runs out and FileAgeText takes over. TKXMDateColumnFormat holds the only state, a cache
 * of the formats it has found. The status-bar functions return a new warning text and leave the
 * one passed unchanged.
 */
#include "app/model/KXMViewRules.h"

#include "core/common/KXLibFiles.h"
#include "core/common/ZelLang.h"

#include <Qt>
#include <algorithm>
#include <cmath>

namespace KXMViewRules {

namespace {

// Removes the first `what` (letter case as given); whether there was one.
bool RemoveFirst(QString &text, const QString &what, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const qsizetype at = text.indexOf(what, 0, cs);
    if (at < 0)
        return false;
    text.remove(at, what.size());
    return true;
}

bool ReplaceFirst(QString &text, const QString &what, const QString &with)
{
    const qsizetype at = text.indexOf(what);
    if (at < 0)
        return false;
    text.replace(at, what.size(), with);
    return true;
}

// A date as wide as any: two-digit day and month, a morning hour ("AM" is the
// wider of the two marks); the digits of the fonts in use are all equally wide.
kx::TDateTime WidestSampleDate()
{
    static const kx::TDateTime date = kx::EncodeDateTime(2022, 11, 28, 10, 58, 0, 0);
    return date;
}

} // namespace

QString MeasurementDisplayName(const QString &fileName, const QString &seqName)
{
    QString name = fileName;
    // The dot counts only when no "/" follows it, so "dir/file.txt" becomes "dir/file" while
    // "run.1/file" keeps its whole name.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0 && name.indexOf(u'/', dot) < 0)
        name.truncate(dot);
    if (!seqName.isEmpty() && name.startsWith(seqName, Qt::CaseInsensitive))
        name.remove(0, seqName.size());
    // The one blank, "-" or "_" goes even when the project name did not match, so "_0012" is
    // listed as "0012".
    if (!name.isEmpty() && (name[0] == u' ' || name[0] == u'-' || name[0] == u'_'))
        name.remove(0, 1);
    return name;
}

QString ShortenDateFormat(const QString &format)
{
    QString shorter = format;
    // Each call applies one branch: "M/d/yyyy hh:nn" steps to "M/d/yyyy", then "M/d/yy", then
    // "M/d", and then to empty, as no branch matches "M/d".
    if (shorter.contains(QStringLiteral(" hh:nn"))) {
        RemoveFirst(shorter, QStringLiteral(" hh:nn"));
        // Letter case is ignored, so "am" or "pm" goes too; the trimming at the end takes the
        // blank left before it.
        RemoveFirst(shorter, QStringLiteral("AM"), Qt::CaseInsensitive);
        RemoveFirst(shorter, QStringLiteral("PM"), Qt::CaseInsensitive);
    } else if (shorter.contains(QStringLiteral("yyyy"))) {
        ReplaceFirst(shorter, QStringLiteral("yyyy"), QStringLiteral("yy"));
    } else if (shorter.contains(QStringLiteral("mm"))) {
        // Reached only without a four-digit year: "dd.mm.yy" becomes "d.m.yy" in one step.
        ReplaceFirst(shorter, QStringLiteral("mm"), QStringLiteral("m"));
        ReplaceFirst(shorter, QStringLiteral("dd"), QStringLiteral("d"));
    } else if (shorter.contains(QStringLiteral("yy"))) {
        // The separator the year leaves at one end goes with it: "yy/m/d" gives "m/d" and "d-m-yy"
        // gives "d-m".
        RemoveFirst(shorter, QStringLiteral("yy"));
        shorter = shorter.trimmed();
        if (shorter.startsWith(u'/') || shorter.startsWith(u'-'))
            shorter.remove(0, 1);
        else if (shorter.endsWith(u'/') || shorter.endsWith(u'-'))
            shorter.chop(1);
    } else {
        return QString();
    }
    shorter = shorter.trimmed();
    // A format that no rule made shorter would never end: show the age instead.
    return shorter == format ? QString() : shorter;
}

QString FileAgeText(kx::TDateTime date, kx::TDateTime now)
{
    const double today = std::floor(now);
    // The age counts in hours from midnight of the day before today onwards, so at noon a date
    // from 06:00 yesterday gives 30 hours, not one day.
    if (today - date < 1) {
        // Hours since the measurement; a clock that runs behind the gauge's gives 0,
        // never a negative age.
        const long long seconds = std::llround((now - date) * kx::SecsPerDay);
        return QString::number(std::max(0LL, seconds / 3600)) + ZelLang::LangText(ZelLang::txtHourUnit);
    }
    // Counts calendar days between midnights: a date at 23:00 three days back gives 3, whatever
    // the hour now.
    const long long days = static_cast<long long>(today - std::floor(date));
    return QString::number(days) + ZelLang::LangText(ZelLang::txtDayUnit);
}

QString DateCellText(kx::TDateTime date, kx::TDateTime now, const QString &format, const kx::TFormatSettings &settings)
{
    // An empty format is how ShortenDateFormat and Format signal that no date fits.
    if (format.isEmpty())
        return FileAgeText(date, now);
    // Any exception FormatDateTime throws gives an empty cell instead of reaching the caller.
    try {
        return kx::FormatDateTime(format, date, settings);
    } catch (...) {
        return QString();
    }
}

QString FileDateText(kx::TDateTime date, kx::TDateTime now, int width,
                     const std::function<int(const QString &)> &textWidth, const kx::TFormatSettings &settings)
{
    // The real date is measured on each round; every rule drops characters, so the format shrinks
    // each round and the loop ends.
    QString format = settings.ShortDateFormat + QStringLiteral(" hh:nn");
    for (;;) {
        const QString text = DateCellText(date, now, format, settings);
        if (textWidth(text) <= width)
            return text;
        format = ShortenDateFormat(format);
        if (format.isEmpty())
            return FileAgeText(date, now);
    }
}

QString TKXMDateColumnFormat::Format(int width, const QString &fontKey,
                                     const std::function<int(const QString &)> &textWidth,
                                     const kx::TFormatSettings &settings)
{
    // The key holds everything the fitting format depends on, as in "120|<font>|M/d/yyyy"; a new
    // width, font or short date format misses the cache and is measured anew.
    const QString key = QString::number(width) + u'|' + fontKey + u'|' + settings.ShortDateFormat;
    const auto found = m_formats.constFind(key);
    if (found != m_formats.constEnd())
        return *found;
    QString format = settings.ShortDateFormat + QStringLiteral(" hh:nn");
    // The sample date is its own "now"; an empty format stops the loop before any age is measured,
    // and that empty result is cached too, meaning the age.
    while (!format.isEmpty()
           && textWidth(DateCellText(WidestSampleDate(), WidestSampleDate(), format, settings)) > width)
        format = ShortenDateFormat(format);
    m_formats.insert(key, format);
    return format;
}

QString FileCountText(int selected, int loaded, int total)
{
    return QStringLiteral("%1/%2/%3").arg(selected).arg(loaded).arg(total);
}

QString DatePickerFormat(const QString &shortDateFormat, int width)
{
    // The program's codes in capitals are Qt's: "M/D/YYYY" reads "M/d/yyyy".
    QString format = shortDateFormat.toUpper();
    // Example: "dd.MM.yyyy" on a picker 80 pixels wide becomes "DD.MMM.YY" and then "dd.MMM.yy";
    // the month stays in capitals, Qt's code for it.
    if (width < 90) {
        ReplaceFirst(format, QStringLiteral("YYYY"), QStringLiteral("YY"));
        ReplaceFirst(format, QStringLiteral("MM"), QStringLiteral("MMM"));
    }
    // Qt writes day and year in small letters.
    format.replace(u'D', u'd');
    format.replace(u'Y', u'y');
    return format;
}

// Half the panel less 25, never negative: 300 gives 125, and 40 gives 0.
int FilterPanelColumnWidth(int panelWidth) { return std::max(0, panelWidth / 2 - 25); }

// Both ends count, so on the calendar's first day itself the bound is 1.
int MaxFilterDays(kx::TDateTime today) { return int(std::floor(today) - kx::EncodeDate(1, 1, 1)) + 1; }

int MaxFilterShifts(kx::TDateTime today) { return MaxFilterDays(today) / 7; }

std::optional<int> FilterCountOf(const QString &text, int max)
{
    bool ok = false;
    // Surrounding blanks are ignored; "0", "-3", "2.5" or a number above max give no value.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > max)
        return std::nullopt;
    return value;
}

int DecDays(const QString &text, int current, int max)
{
    const int days = FilterCountOf(text, max).value_or(current);
    // At 1 the count stays 1; the text "x" with current 5 gives 4.
    return days > 1 ? days - 1 : days;
}

int IncDays(const QString &text, int current, int max)
{
    const int days = FilterCountOf(text, max).value_or(current);
    return days < max ? days + 1 : days;
}

int ClampPanelPart(int stored, int total)
{
    // The early return also keeps std::clamp from getting a lower bound above its upper one: a
    // total of 200 gives 100; with 500, a stored 450 gives 380 and a stored 50 gives 120.
    if (total < 2 * MinPanelPart)
        return total / 2;
    return std::clamp(stored, MinPanelPart, total - MinPanelPart);
}

QString RemoveStatusWarning(const QString &warnings, const QString &text)
{
    if (text.isEmpty())
        return warnings;
    const QString separator = QStringLiteral(", ");
    // The whole warning first: it may hold the separator itself (a path with ", ").
    for (qsizetype at = warnings.indexOf(text); at >= 0; at = warnings.indexOf(text, at + 1)) {
        const qsizetype end = at + text.size();
        const bool startsEntry = at == 0 || QStringView(warnings).first(at).endsWith(separator);
        const bool endsEntry = end == warnings.size() || QStringView(warnings).sliced(end).startsWith(separator);
        if (!startsEntry || !endsEntry)
            continue;
        // "A, B, C" without "B" keeps "A, " and then "C": the separator after the warning goes.
        if (end < warnings.size())
            return warnings.first(at) + warnings.sliced(end + separator.size());
        // The last warning takes the separator before it: "A, B, C" without "C" gives "A, B", and
        // a lone warning leaves an empty text.
        return warnings.first(std::max<qsizetype>(0, at - separator.size()));
    }
    // Fallback on whole entries by prefix: "Disk low (5%)" goes for the text "Disk low".
    QStringList entries = warnings.split(separator);
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].startsWith(text)) {
            entries.removeAt(i);
            return entries.join(separator);
        }
    return warnings;
}

QString AddStatusWarning(const QString &warnings, const QString &text)
{
    const QString separator = QStringLiteral(", ");
    // Duplicates are checked against whole entries, so "B" is still added to "AB, C"; an empty
    // text is never added.
    if (text.isEmpty() || warnings.split(separator).contains(text))
        return warnings;
    return warnings.isEmpty() ? text : warnings + separator + text;
}

int ClampPage(int page, int groupCount)
{
    // No groups, or a page below 2, give 1; page 7 with 5 groups gives 5.
    page = std::min(page, groupCount);
    return page < 2 ? 1 : page;
}

int FullScreenKeyPage(int key, int currentPage, int groupCount)
{
    // last is at least 1, so End with no groups still gives page 1 rather than 0, which means no
    // page key.
    const int last = std::max(1, groupCount);
    switch (key) {
    case Qt::Key_Home: return 1;
    case Qt::Key_End: return last;
    case Qt::Key_Left: return currentPage > 1 ? currentPage - 1 : last;
    case Qt::Key_Right: return currentPage < last ? currentPage + 1 : 1;
    default: return 0;
    }
}

TKXMSwipeStep PageSwipe(TKXMSwipe &swipe, int x, int width, int currentPage, int groupCount)
{
    TKXMSwipeStep step;
    // For a page 400 wide the page turns at a 300-pixel drag and its neighbour sits 600 away. From
    // Start 100 to x -250 (d -350), before the last page, the next page comes in. The panel goes
    // to +300 and Start to -550, so the following moves continue from the new page's offset.
    const double flip = 0.75 * width;
    const int flipRounded = int(std::lround(flip));
    const int beside = int(std::lround(1.5 * width));
    int d = x - swipe.Start;
    if (d < 0) {
        if (currentPage < groupCount && d <= -flip) {
            step.PageDelta = 1;
            d = flipRounded;
            swipe.Start = x - d;
        } else if (currentPage >= groupCount) {
            // On the last page a leftward drag stops at a quarter width (-100 for 400) and no page
            // turns; the first page does the same to the right.
            d = std::max(d, -width / 4);
        }
        step.PageLeft = d;
        step.NextPageLeft = d + beside;
    } else if (d > 0) {
        if (currentPage > 1 && d >= flip) {
            step.PageDelta = -1;
            d = -flipRounded;
            swipe.Start = x - d;
        } else if (currentPage <= 1) {
            d = std::min(d, width / 4);
        }
        step.PageLeft = d;
        step.NextPageLeft = d - beside;
    } else {
        // With no movement the page stays at 0 and its neighbour waits one and a half widths to
        // the right.
        step.NextPageLeft = beside;
    }
    return step;
}

bool IsValidDashboardName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // "." and any name with ".." anywhere in it, such as "a..b", are refused before the file-name
    // check.
    if (trimmed.isEmpty() || trimmed == u'.' || trimmed.contains(QStringLiteral("..")))
        return false;
    // Every character a file name cannot hold (separators and control characters
    // among them) makes the name one that would not stay in the project folder.
    return KXLib::StrToFileName(name) == name;
}

QString EscapeControlCharacters(const QString &decoded)
{
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        // TAB, CR and LF pass; other codes below 0x20 and DEL are written as two lower-case hex
        // digits, so ESC gives "\x1b".
        return (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || u == 0x7f;
    };
    // A text without control characters comes back as it is, without building a copy.
    if (std::none_of(decoded.begin(), decoded.end(), isControl))
        return decoded;
    QString text;
    text.reserve(decoded.size());
    for (const QChar c : decoded) {
        if (isControl(c))
            text += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

} // namespace KXMViewRules
