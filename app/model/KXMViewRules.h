#pragma once
// Rules of the main window's tree, file list and page view that need no widget:
// the texts the file list shows, the status bar's warning list, page numbers of the
// navigation, the page swipe, the names a dashboard may carry and files shown raw.
// The window's handlers only read their controls and call these.
#include "core/platform/KxDateTime.h"
#include "core/platform/KxFormatSettings.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace KXMViewRules {

// --- file list -----------------------------------------------------------------------------

// The name a measurement file is listed by: without its extension, without the
// project's name in front (letter case ignored) and without one blank, "-" or "_"
// after it: "PROJ_0012.txt" of the project "PROJ" is "0012".
QString MeasurementDisplayName(const QString &fileName, const QString &seqName);

// One step of making the date column's format narrower: the first rule that applies
// (the time and AM/PM go, then the century, then leading zeros, then the year); an
// empty result when no rule is left and the age is to be shown instead.
QString ShortenDateFormat(const QString &format);

// The age of a file as the date column shows it when not even the day and month
// fit: whole hours ("1h" for 90 minutes) while it is less than a day older than
// today, else whole days ("2D" for the day before yesterday). A date in the future
// counts as age 0.
QString FileAgeText(kx::TDateTime date, kx::TDateTime now);

// The date column's text for a column `width` pixels wide: the file's date in the
// short date format and " hh:nn", shortened while `textWidth` says it is too wide,
// else its age. The caller draws it only when it fits.
QString FileDateText(kx::TDateTime date, kx::TDateTime now, int width,
                     const std::function<int(const QString &)> &textWidth,
                     const kx::TFormatSettings &settings = kx::FormatSettings());

// The date column's format for one column width and font, found once and kept: the
// shortening measures texts, which a list of thousands of rows must not do per cell.
// The format that fits one date fits them all but for the width of its digits, so
// the widest digits stand for every date.
class TKXMDateColumnFormat
{
public:
    // The format for `width` (empty: show the age); `fontKey` names the font the
    // widths are measured in.
    QString Format(int width, const QString &fontKey, const std::function<int(const QString &)> &textWidth,
                   const kx::TFormatSettings &settings = kx::FormatSettings());
    void Clear() { m_formats.clear(); }
    int CachedCount() const { return int(m_formats.size()); }

private:
    QHash<QString, QString> m_formats;
};

// The text of a date in the column's format, or its age when the format is empty.
QString DateCellText(kx::TDateTime date, kx::TDateTime now, const QString &format,
                     const kx::TFormatSettings &settings = kx::FormatSettings());

// The count label: selected/loaded/total.
QString FileCountText(int selected, int loaded, int total);

// --- filters and the date window -------------------------------------------------------------

// The date pickers' format in Qt's codes for a picker `width` pixels wide: the short
// date format in capitals, with a two-digit year and the month's short name on a
// picker narrower than 90 pixels.
QString DatePickerFormat(const QString &shortDateFormat, int width);
// The label width, the field button's left and the combo width of a filter panel.
int FilterPanelColumnWidth(int panelWidth);
// The most days (or shifts) EditFilterDays takes on `today`: the window then starts no
// earlier than the calendar's first day. A shift recurs at least once a week, so the
// shifts' bound is a seventh of the days'.
int MaxFilterDays(kx::TDateTime today);
int MaxFilterShifts(kx::TDateTime today);
// The number `text` holds when it is a whole number from 1 to `max`.
std::optional<int> FilterCountOf(const QString &text, int max);
// The number of EditFilterDays after "-" (never below 1) and "+" (never above `max`); a
// text that is no such number counts as `current`.
int DecDays(const QString &text, int current, int max);
int IncDays(const QString &text, int current, int max);

// --- panel sizes ---------------------------------------------------------------------------------

// The least height or width each part beside a splitter keeps (a project tree shows a
// few rows, a file list a few files).
inline constexpr int MinPanelPart = 120;
// The size of one part out of `total` as stored (on a larger screen, say) or proposed:
// at most what leaves the other part `MinPanelPart`, at least `MinPanelPart`; when the
// total is too small for both, each gets half.
int ClampPanelPart(int stored, int total);

// --- status bar --------------------------------------------------------------------------------

// The status bar's warnings are one text, the warnings separated by ", ". Removes the
// warning that is `text` (even one that holds the separator), else the first that
// begins with `text`, and one separator next to it; the rest stays as it was.
QString RemoveStatusWarning(const QString &warnings, const QString &text);
// Adds a warning at the end, unless the warnings hold it already.
QString AddStatusWarning(const QString &warnings, const QString &text);

// --- page view ---------------------------------------------------------------------------------

// The page GoToPage shows for `page`: at most the group count, at least 1.
int ClampPage(int page, int groupCount);

// The page a key of the full-screen host window goes to (Home, End, Left, Right; the
// arrows wrap around); 0 when the key is no page key.
int FullScreenKeyPage(int key, int currentPage, int groupCount);

// The page swipe of a horizontal pan gesture on the page. `Start` is where the
// gesture began (moved on by a page flip); each move gives where the page panel goes
// and whether the page turns.
struct TKXMSwipe
{
    int Start = 0;
};
struct TKXMSwipeStep
{
    int PageLeft = 0;     // left of the page panel
    int NextPageLeft = 0; // left of the panel beside it
    int PageDelta = 0;    // +1 next page, -1 previous page, 0 none
};
TKXMSwipeStep PageSwipe(TKXMSwipe &swipe, int x, int width, int currentPage, int groupCount);

// Whether a new dashboard may be called `name`: the name becomes a layout file in the
// project folder, so it must be a plain file name.
bool IsValidDashboardName(const QString &name);

// --- files shown raw -----------------------------------------------------------------------

// The most of a file the SEQ view reads, and the most columns its table gets.
constexpr qint64 MaxRawFileBytes = 5 * 1024 * 1024;
constexpr int MaxRawColumns = 256;

// Control characters other than TAB and line ends shown as "\xNN".
QString EscapeControlCharacters(const QString &text);

} // namespace KXMViewRules
