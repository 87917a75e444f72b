#include "core/common/KXLibGeometry.h"

#include "core/platform/KXLibConvert.h"

#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>

namespace KXLib {

namespace {

constexpr double kIntMin = std::numeric_limits<int>::min();
constexpr double kIntMax = std::numeric_limits<int>::max();

// Rounds halves to the even neighbour; nothing when the result is no int. Checked
// before converting: a floating-point value outside the int range has no int value.
std::optional<int> roundedToInt(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= kIntMin && rounded <= kIntMax))
        return std::nullopt; // NaN fails both comparisons
    return static_cast<int>(rounded);
}

int saturatedToInt(int64_t value)
{
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A coordinate as written to a point or rectangle text.
int scaledForWriting(int value, double scale)
{
    if (scale == 1)
        return value;
    if (scale != 0) {
        if (const auto rounded = roundedToInt(value / scale))
            return *rounded;
    }
    // A quotient beyond the int range, or a scale of 0 or NaN.
    const double direction = scale == 0 ? value : value / scale;
    if (std::isnan(direction) || direction == 0)
        return 0;
    return direction < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

// Delphi-style Trim: every character up to the blank counts as blank, the unit
// separator of font texts included.
bool isBlankText(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= u' '; });
}

// The texts of points and rectangles: the part up to "(" is dropped, then each
// coordinate ends at a blank or ")".
class CoordinateTokens
{
public:
    explicit CoordinateTokens(const QString &text) : m_rest(text) { GetNextToken(m_rest, QStringLiteral("(")); }
    QString Next() { return GetNextToken(m_rest, QStringLiteral(" )")); }

private:
    QString m_rest;
};

QString coordinatesText(std::initializer_list<int> values)
{
    QString text(u'(');
    for (const int value : values) {
        if (text.size() > 1)
            text += u' ';
        text += QString::number(value);
    }
    text += u')';
    return text;
}

// Integer a x b / c rounded half away from zero, saturated to int; c > 0. Every use
// keeps |a| below 2^32 and b below 2^31, so the product fits 64 bits.
int mulDivRounded(int64_t a, int64_t b, int64_t c)
{
    const int64_t product = a * b;
    const uint64_t magnitude = product < 0 ? uint64_t(0) - uint64_t(product) : uint64_t(product);
    const uint64_t divisor = uint64_t(c);
    const uint64_t quotient = magnitude / divisor + (2 * (magnitude % divisor) >= divisor ? 1 : 0);
    return saturatedToInt(product < 0 ? -int64_t(quotient) : int64_t(quotient));
}

// A coordinate on a side of the rectangle between `low` and `high`; `fallback` (the
// origin's coordinate) when there is none, the nearer end of the side when it lies
// beyond what an int holds.
int borderCoordinate(double value, int low, int high, int fallback)
{
    if (std::isnan(value))
        return fallback;
    const double truncated = std::trunc(value);
    if (truncated >= kIntMin && truncated <= kIntMax)
        return static_cast<int>(truncated);
    return truncated < 0 ? std::min(low, high) : std::max(low, high);
}

struct PageFormatInfo
{
    uint16_t code;
    const char16_t *name;
    const char16_t *shortName;
    long double widthMM;
    long double heightMM; // of the paper formats
    int ratioNum;         // of the screen formats: height = width x num / den
    int ratioDen;
};

constexpr PageFormatInfo kPageFormats[] = {
    {1, u"US Letter", u"Letter", 215.9L, 279.4L, 0, 0}, {9, u"A4", u"A4", 210.0L, 297.0L, 0, 0},
    {257, u"Monitor 4:3", u"4:3", 210.0L, 0, 4, 3},     {258, u"Monitor 8:5", u"8:5", 210.0L, 0, 8, 5},
    {259, u"Monitor 16:9", u"16:9", 210.0L, 0, 16, 9},  {260, u"Monitor 32:9", u"32:9", 210.0L, 0, 32, 9},
    {261, u"Monitor 8:9", u"8:9", 210.0L, 0, 8, 9},
};
static_assert(std::size(kPageFormats) == PageFormatCodes.size());

const PageFormatInfo *findPageFormat(int32_t code)
{
    for (const PageFormatInfo &info : kPageFormats) {
        if (info.code == code)
            return &info;
    }
    return nullptr;
}

std::optional<int> roundedPageLength(long double length)
{
    const long double rounded = std::nearbyint(length);
    if (!(rounded >= kIntMin && rounded <= kIntMax))
        return std::nullopt;
    return static_cast<int>(rounded);
}

constexpr char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

bool equalsIgnoringAsciiCase(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
               return asciiUpper(x.unicode()) == asciiUpper(y.unicode());
           });
}

} // namespace

// --- fonts ----------------------------------------------------------------------------------

QString FontStylesToStr(TFontStyles styles) { return QString::number(styles.toInt()); }

TFontStyles StrToFontStyles(QStringView s)
{
    constexpr int32_t kStyleBits = 0xF;
    return TFontStyles::fromInt(StrToIntDef(s, 0) & kStyleBits);
}

QString FontToStr(const TFontSpec &font)
{
    return u'(' + font.Name + FontFieldSeparator + QString::number(font.Size) + FontFieldSeparator
           + FontStylesToStr(font.Style) + FontFieldSeparator + QString::number(font.Color) + u')';
}

void StrToFont(const QString &s, TFontSpec &font)
{
    if (isBlankText(s))
        return;
    QString rest = s;
    GetNextToken(rest, QStringLiteral("("));
    const QString stops = QString(FontFieldSeparator) + u')';
    const QString name = GetNextToken(rest, stops);
    const QString size = GetNextToken(rest, stops);
    const QString style = GetNextToken(rest, stops);
    const QString color = GetNextToken(rest, stops);

    if (!name.isEmpty())
        font.Name = name;
    font.Size = StrToIntDef(size, font.Size);
    font.Style = StrToFontStyles(style);
    font.Color = StrToIntDef(color, font.Color);
}

// --- points and rectangles ---------------------------------------------------------------------

QString CoordsToStr(int x, int y, double scale)
{
    return coordinatesText({scaledForWriting(x, scale), scaledForWriting(y, scale)});
}

QString PointToStr(TPoint point, double scale) { return CoordsToStr(point.X, point.Y, scale); }

TPoint StrToPoint(const QString &s, double scale)
{
    const auto read = [scale](const QString &token) {
        const int value = StrToIntDef(token, -1);
        if (scale == 1 || value < 0)
            return value;
        return roundedToInt(value * scale).value_or(-1);
    };
    CoordinateTokens tokens(s);
    const int x = read(tokens.Next());
    const int y = read(tokens.Next());
    return {x, y};
}

QString RectToStr(const TRect &rect, double scale)
{
    if (rect.IsEmpty())
        return QStringLiteral("()");
    return coordinatesText({scaledForWriting(rect.Left, scale), scaledForWriting(rect.Top, scale),
                            scaledForWriting(rect.Right, scale), scaledForWriting(rect.Bottom, scale)});
}

TRect StrToRect(const QString &s, double scale)
{
    CoordinateTokens tokens(s);
    int coords[4];
    for (int &coord : coords) {
        const auto scaled = roundedToInt(StrToIntDef(tokens.Next(), 0) * scale);
        if (!scaled)
            return {};
        coord = *scaled;
    }
    return {coords[0], coords[1], coords[2], coords[3]};
}

void GetRectCoords(const TRect &rect, int &left, int &top, int &right, int &bottom)
{
    left = rect.Left;
    top = rect.Top;
    right = rect.Right;
    bottom = rect.Bottom;
}

// --- device mapping -------------------------------------------------------------------------

TPageMapping TPageMapping::Make(int orgX, int orgY, float factor1, float factor2, int dpiX, int dpiY)
{
    const double extent = std::ceil(double(factor1) * double(factor2));
    TPageMapping mapping;
    mapping.OrgX = orgX;
    mapping.OrgY = orgY;
    mapping.WindowExtent = extent >= 1 ? (extent <= kIntMax ? int(extent) : std::numeric_limits<int>::max()) : 1;
    mapping.DpiX = std::max(1, dpiX);
    mapping.DpiY = std::max(1, dpiY);
    return mapping;
}

QTransform TPageMapping::Transform() const
{
    return QTransform(double(DpiX) / WindowExtent, 0, 0, double(DpiY) / WindowExtent, OrgX, OrgY);
}

void TPageMapping::ApplyTo(QPainter &painter) const
{
    painter.setWindow(0, 0, WindowExtent, WindowExtent);
    painter.setViewport(OrgX, OrgY, DpiX, DpiY);
}

TPageMapping SetDCMapping(QPainter &painter, int orgX, int orgY, float factor1, float factor2)
{
    const QPaintDevice *device = painter.device();
    const TPageMapping mapping = TPageMapping::Make(orgX, orgY, factor1, factor2, device ? device->logicalDpiX() : 96,
                                                    device ? device->logicalDpiY() : 96);
    mapping.ApplyTo(painter);
    return mapping;
}

TPoint LogicalToDevicePoint(const TPageMapping &mapping, TPoint logical)
{
    return {saturatedToInt(int64_t(mapping.OrgX) + mulDivRounded(logical.X, mapping.DpiX, mapping.WindowExtent)),
            saturatedToInt(int64_t(mapping.OrgY) + mulDivRounded(logical.Y, mapping.DpiY, mapping.WindowExtent))};
}

TPoint DeviceToLogicalPoint(const TPageMapping &mapping, TPoint device)
{
    return {mulDivRounded(int64_t(device.X) - mapping.OrgX, mapping.WindowExtent, mapping.DpiX),
            mulDivRounded(int64_t(device.Y) - mapping.OrgY, mapping.WindowExtent, mapping.DpiY)};
}

// --- fitting and intersection ------------------------------------------------------------------

TRect FitRectToRatio(const TRect &rect, int cx, int cy)
{
    const int64_t width = int64_t(rect.Right) - rect.Left;
    const int64_t height = int64_t(rect.Bottom) - rect.Top;
    if (cx <= 0 || cy <= 0 || width <= 0 || height <= 0)
        return rect;

    const float ratio = float(double(cy) / double(cx));
    TRect result = rect;
    if (float(double(height) / double(width)) >= ratio) {
        // Rounding of the single-precision ratio could overshoot by a unit; the
        // result never leaves the rectangle.
        const auto fitted = int64_t(std::trunc(std::min(double(height), double(ratio) * double(width))));
        result.Top = int(rect.Top + (height - fitted) / 2);
        result.Bottom = int(result.Top + fitted);
    } else {
        const auto fitted = int64_t(std::trunc(std::min(double(width), double(height) / double(ratio))));
        result.Left = int(rect.Left + (width - fitted) / 2);
        result.Right = int(result.Left + fitted);
    }
    return result;
}

TRect FitRectToSize(const TRect &rect, TSize size) { return FitRectToRatio(rect, size.cx, size.cy); }

TPoint RectBorderIntersection(TPoint target, TPoint origin, const TRect &rect)
{
    const int dx = origin.X <= target.X ? 1 : -1;
    const int dy = origin.Y <= target.Y ? 1 : -1;
    const int sideX = dx > 0 ? rect.Right : rect.Left;
    const int edgeY = dy > 0 ? rect.Bottom : rect.Top;
    // Reaches from the origin to the sides the line heads for (in double: the
    // differences of two ints need 33 bits).
    const double a = dx > 0 ? double(rect.Right) - origin.X : double(origin.X) - rect.Left;
    const double b = dy > 0 ? double(rect.Bottom) - origin.Y : double(origin.Y) - rect.Top;

    if (origin.X == target.X)
        return {origin.X, edgeY};

    const float m = float((double(target.Y) - origin.Y) / (double(target.X) - origin.X));
    // The corner ratio b / a against |m|; a reach a of 0 makes it +infinity for a
    // positive b, and for a b of 0 or less never greater.
    const bool leavesThroughSide = m == 0 || (a != 0 ? float(b / a) > std::fabs(m) : b > 0);
    if (leavesThroughSide)
        return {sideX, borderCoordinate(origin.Y + dx * a * m, rect.Top, rect.Bottom, origin.Y)};
    return {borderCoordinate(origin.X + dy * b / m, rect.Left, rect.Right, origin.X), edgeY};
}

// --- page formats -----------------------------------------------------------------------------

bool IsValidPageFormat(int32_t code) { return findPageFormat(code) != nullptr; }

uint16_t ValidPageFormat(int32_t code) { return IsValidPageFormat(code) ? uint16_t(code) : PageFormatA4; }

TSize GetPageSize(uint16_t pageFormat, bool landscape, float scale)
{
    const PageFormatInfo *info = findPageFormat(pageFormat);
    if (!info)
        return {};
    const long double width = info->widthMM * scale;
    const long double height = info->ratioDen != 0 ? width * info->ratioNum / info->ratioDen : info->heightMM * scale;
    const auto w = roundedPageLength(width);
    const auto h = roundedPageLength(height);
    if (!w || !h)
        return {};
    return landscape ? TSize{*h, *w} : TSize{*w, *h};
}

QString PageFormatName(uint16_t pageFormat)
{
    const PageFormatInfo *info = findPageFormat(pageFormat);
    return info ? QString::fromUtf16(info->name) : QString();
}

QString PageFormatShortName(uint16_t pageFormat)
{
    const PageFormatInfo *info = findPageFormat(pageFormat);
    return info ? QString::fromUtf16(info->shortName) : QString();
}

uint16_t PageFormatFromShortName(const QString &text)
{
    // Only the page formats have short names, and the table is in code order, so
    // the first match is the lowest code. The empty text matches none.
    for (const PageFormatInfo &info : kPageFormats) {
        if (equalsIgnoringAsciiCase(text, QStringView(info.shortName)))
            return info.code;
    }
    return PageFormatA4;
}

// --- locale ---------------------------------------------------------------------------------

QString GetUserLocaleInfo(int lcType) { return GetUserLocaleInfo(lcType, QLocale::system()); }

QString GetUserLocaleInfo(int lcType, const QLocale &locale)
{
    if (lcType == LOCALE_IMEASURE)
        return locale.measurementSystem() == QLocale::ImperialUSSystem ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

// --- page-header cells of old layouts ------------------------------------------------------------

void SetHdrCellFont(TKXHdrCellInfo &cell, const QString &fontName, int32_t fontSize, TFontStyles fontStyle)
{
    cell.FontName = fontName;
    cell.FontSize = fontSize;
    cell.FontStyle = fontStyle;
}

void InitHdrCellInfo(TKXHdrCellInfo &cell, TKXField fieldID, const QString &fontName, int32_t fontSize,
                     TFontStyles fontStyle, uint16_t borderFlags)
{
    cell.FieldID = fieldID;
    SetHdrCellFont(cell, fontName, fontSize, fontStyle);
    cell.BorderFlags = borderFlags;
}

} // namespace KXLib
