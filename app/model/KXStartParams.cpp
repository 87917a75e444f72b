/*
 * Reads command-line lines NAME=value. A name is the whole text before the first '=', matched
 * without regard to case, and the first matching line gives the value. Each value then goes
 * through its own reader, which yields a usable value, falls back to the caller's current value or
 * gives nothing. ResolveStartParams gathers these into one TStartValues, while ApplyWindowParam
 * changes a rectangle.
 */
#include "app/model/KXStartParams.h"

#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibGeometry.h"

#include <algorithm>

namespace KXStartParams {

namespace {

// The name of a line NAME=value (the whole line when it has no '=').
QStringView nameOf(const QString &line)
{
    // A line without '=' is a name alone, so "VIEW" counts as present with an empty value.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QStringView(line) : QStringView(line).left(eq);
}

// The whole name must match: "layout=3" is LAYOUT, "LAYOUTS=3" is not.
bool isParam(const QString &line, QStringView name) { return nameOf(line).compare(name, Qt::CaseInsensitive) == 0; }

constexpr int MaxLayout = 15;
constexpr int MaxScreenMode = 2;

} // namespace

QStringList ReadCommandLine(const QStringList &arguments)
{
    QStringList params = arguments;
    // Quotes are removed wherever they stand, inside values too.
    for (QString &line : params)
        line.remove(u'"');
    return params;
}

bool HasParam(const QStringList &params, QStringView name)
{
    return std::any_of(params.begin(), params.end(), [name](const QString &line) { return isParam(line, name); });
}

QString ParamValue(const QStringList &params, QStringView name)
{
    for (const QString &line : params) {
        if (isParam(line, name)) {
            const qsizetype eq = line.indexOf(u'=');
            // Only the first '=' splits, so "PROJECT=a=b" gives "a=b"; later lines of the same
            // name are ignored.
            return eq < 0 ? QString() : line.mid(eq + 1);
        }
    }
    return QString();
}

void RemoveParam(QStringList &params, QStringView name)
{
    params.removeIf([name](const QString &line) { return isParam(line, name); });
}

std::optional<int> ParamNumber(const QString &value) { return KXLib::ReadInteger(value.trimmed()); }

std::optional<int> LayoutParam(const QString &value)
{
    const std::optional<int> n = ParamNumber(value);
    if (n && *n >= 0 && *n <= MaxLayout)
        return n;
    return std::nullopt;
}

int ViewParam(const QString &value)
{
    const std::optional<int> n = ParamNumber(value);
    return n && *n >= 0 && *n <= MaxScreenMode ? *n : 0;
}

int PageParam(const QString &value)
{
    const std::optional<int> n = ParamNumber(value);
    return n && *n >= 1 ? *n : 1;
}

std::uint16_t PageSizeParam(const QString &value, std::uint16_t current)
{
    // A readable integer never reaches the name lookup, so "4" is judged as a code only.
    if (const std::optional<int> n = ParamNumber(value))
        return KXLib::IsValidPageFormat(*n) ? std::uint16_t(*n) : current;
    return KXLib::PageFormatFromShortName(value.trimmed());
}

int TCPPortParam(const QString &value, int current)
{
    const std::optional<int> n = ParamNumber(value);
    return n && *n >= 1 && *n <= 65535 ? *n : current;
}

std::optional<int> CountParam(const QString &value)
{
    const std::optional<int> n = ParamNumber(value);
    if (n && *n >= 1)
        return n;
    return std::nullopt;
}

bool AutoRefreshParam(const QString &value) { return KXLib::ParamStrToBool(value.trimmed()); }

bool ApplyWindowParam(TWindowParam kind, const QString &value, TRect &bounds, const TRect &screen, TSize minimum)
{
    const std::optional<int> n = ParamNumber(value);
    if (!n)
        return false;
    // Width and height are taken before the switch, so a move keeps the size and a resize keeps
    // Left and Top.
    const int width = bounds.Right - bounds.Left;
    const int height = bounds.Bottom - bounds.Top;
    // The screen's size bounds the window's; a minimum larger than the screen wins.
    const auto clampSize = [](int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(hi, lo))); };
    switch (kind) {
    case wpLeft: bounds = TRect::Bounds(*n, bounds.Top, width, height); break;
    case wpTop: bounds = TRect::Bounds(bounds.Left, *n, width, height); break;
    case wpWidth:
        bounds = TRect::Bounds(bounds.Left, bounds.Top, clampSize(*n, minimum.cx, screen.Right - screen.Left), height);
        break;
    case wpHeight:
        bounds = TRect::Bounds(bounds.Left, bounds.Top, width, clampSize(*n, minimum.cy, screen.Bottom - screen.Top));
        break;
    }
    return true;
}

TStartValues ResolveStartParams(const QStringList &params, std::uint16_t currentPageSize, int currentTCPPort)
{
    TStartValues v;
    // Each reader runs only when its name is present, as ParamValue gives an empty text for an
    // absent name and PAGE, for one, would then read as 1.
    if (HasParam(params, u"LAYOUT"))
        v.Layout = LayoutParam(ParamValue(params, u"LAYOUT"));
    if (HasParam(params, u"DAYS"))
        v.Days = CountParam(ParamValue(params, u"DAYS"));
    if (HasParam(params, u"SHIFTS"))
        v.Shifts = CountParam(ParamValue(params, u"SHIFTS"));
    // PROJECT wins when both are given.
    if (HasParam(params, u"PROJECT"))
        v.Project = ParamValue(params, u"PROJECT");
    else if (HasParam(params, u"SEQ"))
        v.Project = ParamValue(params, u"SEQ");
    if (HasParam(params, u"TCPPORT"))
        v.TCPPort = TCPPortParam(ParamValue(params, u"TCPPORT"), currentTCPPort);
    if (HasParam(params, u"PAGE"))
        v.Page = PageParam(ParamValue(params, u"PAGE"));
    if (HasParam(params, u"AUTOREFRESH"))
        v.AutoRefresh = AutoRefreshParam(ParamValue(params, u"AUTOREFRESH"));
    if (HasParam(params, u"PAGESIZE"))
        v.PageSize = PageSizeParam(ParamValue(params, u"PAGESIZE"), currentPageSize);
    if (HasParam(params, u"VIEW"))
        v.View = ViewParam(ParamValue(params, u"VIEW"));
    return v;
}

} // namespace KXStartParams
