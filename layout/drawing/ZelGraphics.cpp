/*
 * Provides TZelGraphics, a drawing surface over a QPainter that works in page units (millimetres,
 * points, inches, document dots or pixels), together with free functions that convert between
 * those units. Pen, brush, font and alignment are held in the object and handed to the painter by
 * each drawing call, since text drawing and banded fills change the painter's pen, transform and
 * clip. The constructor saves the painter and records its transform and clip as a base. Page unit,
 * page scale and zoom become one world transform over that base, and the destructor's restore
 * undoes everything. Text is laid out at a fixed reference size and scaled; the W variants map
 * world coordinates into a port first.
 */
#include "layout/drawing/ZelGraphics.h"

#include "layout/drawing/ZelGraphicsPictures.h"
#include "layout/drawing/ZelGraphicsTextCache.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// --- numbers ----------------------------------------------------------------------------

// Halves to even; saturated at the integer range; not a number gives 0.
int roundToInt(double value)
{
    // Converting a NaN to int is undefined behaviour, so NaN is answered before any rounding.
    if (std::isnan(value))
        return 0;
    // nearbyint follows the current rounding mode, round half to even by default: 2.5 gives 2, 3.5
    // gives 4.
    const double rounded = std::nearbyint(value);
    // INT_MAX is exact in a double, so anything at or beyond it saturates instead of overflowing
    // in the cast; 3e9 gives 2147483647.
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

// Toward zero; saturated like roundToInt.
int truncToInt(double value) { return roundToInt(std::trunc(value)); }

// Floats passed here are widened to double; a single NaN or infinite value makes the whole set
// fail.
bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Page units per inch of the units with a physical size; 0 for the others.
double unitsPerInch(TZelPageUnit unit)
{
    // Pixels have no fixed size here; devicePixelsPerUnitX/Y treat a 0 as one device pixel per
    // unit.
    switch (unit) {
    case zpuPoint: return 72;
    case zpuInch: return 1;
    case zpuDocument: return 300;
    case zpuMillimeter: return 25.4;
    default: return 0;
    }
}

// Units per inch as the conversions count them: pixels at ScreenDPI whatever the
// device; 0 for units without a physical size, which convert with the factor 1.
double conversionUnitsPerInch(TZelPageUnit unit)
{
    // Conversions that must not depend on the device count a pixel at ScreenDPI; drawing uses the
    // device's own resolution.
    return unit == zpuPixel ? double(ZelGraphics::ScreenDPI) : unitsPerInch(unit);
}

// The factor from `per` of a unit to the unit: unitsPerInch / per, or 1.
double conversionFactor(TZelPageUnit unit, double per, bool inverse = false)
{
    // For example, conversionFactor(zpuPoint, 25.4) is 72 / 25.4, about 2.835 points per
    // millimetre; with inverse it is 25.4 / 72.
    const double perInch = conversionUnitsPerInch(unit);
    // The negated test also catches a NaN, so units without a physical size pass through
    // unchanged.
    if (!(perInch > 0))
        return 1;
    return inverse ? per / perInch : perInch / per;
}

// --- alignment ------------------------------------------------------------------------------

// The share of the spare space placed before the item: near 0, far 1, else centre.
double alignmentShare(TZelStringAlignment align)
{
    // For example, 10 units of spare space place 0 before a near item, 10 before a far one and 5
    // before a centred one.
    switch (align) {
    case zsaNear: return 0;
    case zsaFar: return 1;
    default: return 0.5;
    }
}

// Any value other than near or far centres, as in alignmentShare.
Qt::Alignment horizontalAlignment(TZelStringAlignment align)
{
    switch (align) {
    case zsaNear: return Qt::AlignLeft;
    case zsaFar: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
    }
}

Qt::Alignment verticalAlignment(TZelStringAlignment align)
{
    switch (align) {
    case zsaNear: return Qt::AlignTop;
    case zsaFar: return Qt::AlignBottom;
    default: return Qt::AlignVCenter;
    }
}

// --- pens ---------------------------------------------------------------------------------------

constexpr float MaxPenWidth = 1e6f; // page units; far beyond any page, still safe to stroke

// Dash patterns in multiples of the pen width, drawn with flat ends.
QList<qreal> dashPattern(TZelDashStyle style)
{
    // Qt multiplies each entry by the pen width: a 2-unit zdsDash pen draws 6 on and 2 off. Flat
    // caps, set in initialise, keep dots from growing into dashes.
    switch (style) {
    case zdsDash: return {3, 1};
    case zdsDot: return {1, 1};
    case zdsDashDot: return {3, 1, 1, 1};
    case zdsDashDotDot: return {3, 1, 1, 1, 1, 1};
    default: return {};
    }
}

// fromRgba reads 0xAARRGGBB, the layout TAlphaColor is held in.
QColor toQColor(TAlphaColor argb) { return QColor::fromRgba(argb); }

// The top byte of the reference is dropped and the colour is made fully opaque through
// MakeAlphaColor.
TAlphaColor opaqueFromColorRef(TColorRef color) { return ZelGraphics::MakeAlphaColor(TColor(color & 0x00FFFFFF), 255); }

// --- fonts ----------------------------------------------------------------------------------------

// Text is laid out and measured with fonts of this pixel size and scaled to the page:
// layout and metrics then never depend on the device's resolution or hinting.
constexpr int ReferenceEm = 256;

const QString &defaultFontFamily()
{
    // Built once on first use; every family that is not installed falls back to this one.
    static const QString family = QStringLiteral("Arial");
    return family;
}

// Installed, or a name the font configuration maps to an installed face (Arial to a
// metric-compatible face, for instance): such a name resolves to another family than
// a name nobody knows.
bool isFontFamilyInstalled(const QString &family)
{
    // Answers are kept by case-folded name for the life of the program, so "Arial" and "arial"
    // share one entry and the font database is asked once per name.
    static QHash<QString, bool> known;
    const QString key = family.toCaseFolded();
    const auto found = known.constFind(key);
    if (found != known.cend())
        return *found;
    bool installed = false;
    // An empty or blank name counts as not installed and leads to the default family.
    if (!family.trimmed().isEmpty()) {
        // A family name that no font carries: whatever Qt resolves it to is the fallback face, and
        // a name that resolves to anything else maps onto a real face.
        static const QString unknownResolvesTo = QFontInfo(QFont(QStringLiteral("Kx No Such Family 7f3c"))).family();
        // The exact list catches installed families; the comparison catches aliases of the font
        // configuration.
        installed = QFontDatabase::families().contains(family, Qt::CaseInsensitive)
                    || QFontInfo(QFont(family)).family().compare(unknownResolvesTo, Qt::CaseInsensitive) != 0;
    }
    known.insert(key, installed);
    return installed;
}

QFont referenceFont(const QString &family, TFontStyles style)
{
    // Only the pixel size, the hinting and the styles are set; the page size is applied by scaling
    // in drawText and MeasureString.
    QFont font(family);
    font.setPixelSize(ReferenceEm);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setBold(style.testFlag(TFontStyle::fsBold));
    font.setItalic(style.testFlag(TFontStyle::fsItalic));
    font.setUnderline(style.testFlag(TFontStyle::fsUnderline));
    font.setStrikeOut(style.testFlag(TFontStyle::fsStrikeOut));
    return font;
}

// --- fills ----------------------------------------------------------------------------------------

// Qt's raster engine hands the spans (row pieces) of a translucent fill to its thread
// pool once a batch holds about a hundred of them, and waits for the pool: on a busy
// machine the hand-over costs many times the blending itself, and a page of translucent
// object backgrounds took tens of milliseconds. A fill clipped to a band of whole device
// rows yields exactly the spans of those rows, so a tall translucent rectangle is filled
// band by band, each band few enough rows (up to two partly covered ones more, three
// spans a row at most) to be blended on the painting thread.
constexpr int FillBandRows = 24;
// Band limits far beyond any device: the first band reaches up, the last down, without end.
constexpr int BandReach = 1 << 28;

} // namespace

// --- unit conversions --------------------------------------------------------------------------

namespace ZelGraphics {

// Millimetres convert to each unit by its units per inch over 25.4; units without a physical size
// keep their numbers.
int MMToUnits(TZelPageUnit unit, float x)
{
    // Already millimetres: only rounded, so 12.6 gives 13.
    if (unit == zpuMillimeter)
        return roundToInt(x);
    // For example, zpuDocument has the factor 300 / 25.4, about 11.81, so 10 mm give 118 dots.
    return roundToInt(double(x) * conversionFactor(unit, 25.4));
}

TPoint MMToUnits(TPoint point, TZelPageUnit unit)
{
    if (unit == zpuMillimeter)
        return point;
    const double factor = conversionFactor(unit, 25.4);
    // Both coordinates are scaled and rounded on their own; a point in millimetres is returned
    // unchanged.
    return {roundToInt(point.X * factor), roundToInt(point.Y * factor)};
}

TRect MMToUnits(const TRect &rect, TZelPageUnit unit)
{
    if (unit == zpuMillimeter)
        return rect;
    const double factor = conversionFactor(unit, 25.4);
    // Converted by centre and size, each truncated: (0, 0, 10, 10) mm to points has a width of
    // 28.35 and a centre of 14.17, giving (0, 0, 28, 28).
    const double width = (double(rect.Right) - rect.Left) * factor;
    const double height = (double(rect.Bottom) - rect.Top) * factor;
    const double centerX = (double(rect.Left) + rect.Right) / 2 * factor;
    const double centerY = (double(rect.Top) + rect.Bottom) / 2 * factor;
    return TRect::Bounds(truncToInt(centerX - width / 2), truncToInt(centerY - height / 2), truncToInt(width),
                         truncToInt(height));
}

// Inches to LayoutPageUnit, rounded half to even.
int InchToPageUnits(float x) { return roundToInt(double(x) * conversionFactor(LayoutPageUnit, 1)); }

// Not rounded; for zpuPixel the factor is ScreenDPI / 72.
float PointsToUnits(TZelPageUnit unit, float x) { return float(double(x) * conversionFactor(unit, 72)); }

int UnitsToMM(int x, TZelPageUnit unit)
{
    if (unit == zpuMillimeter)
        return x;
    // The inverse factor: for points, 25.4 / 72, so 72 points give 25 mm after rounding.
    return roundToInt(x * conversionFactor(unit, 25.4, true));
}

// Not rounded, unlike UnitsToMM.
double UnitsToInch(int x, TZelPageUnit unit) { return x * conversionFactor(unit, 1, true); }

// The picture functions only hand on to ZelGraphicsPictures, which owns the caches.
QImage CachedPicture(const QString &fileName) { return ZelGraphicsPictures::FilePicture(fileName); }

void CachedPictureAhead(const QString &fileName) { ZelGraphicsPictures::LoadFilePictureAhead(fileName); }

void ClearPictureCache() { ZelGraphicsPictures::ClearCaches(); }

} // namespace ZelGraphics

using namespace ZelGraphics;

// --- creation ------------------------------------------------------------------------------------

TZelGraphics::TZelGraphics(QPainter &painter, TZelPageUnit pageUnit) : m_painter(&painter) { initialise(pageUnit); }

// Without a target, a 1×1 image serves as the device, so fonts, metrics and measuring still work.
TZelGraphics::TZelGraphics(TZelPageUnit pageUnit)
    : m_ownDevice(std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied))
{
    // 72 dpi is 72 / 0.0254, about 2834.6 dots per metre; with 2835 the image's logical resolution
    // reads as 72, so one point is one pixel.
    constexpr int dotsPerMeterAt72Dpi = 2835;
    m_ownDevice->setDotsPerMeterX(dotsPerMeterAt72Dpi);
    m_ownDevice->setDotsPerMeterY(dotsPerMeterAt72Dpi);
    m_ownPainter = std::make_unique<QPainter>(m_ownDevice.get());
    m_painter = m_ownPainter.get();
    initialise(pageUnit);
}

// Matches the save in initialise: pen, brush, font, transform and clip changed through this object
// all return to the caller's state.
TZelGraphics::~TZelGraphics() { m_painter->restore(); }

void TZelGraphics::initialise(TZelPageUnit pageUnit)
{
    // Must come before any change to the painter, or the destructor's restore would not undo them.
    m_painter->save();
    // Page unit, scale and zoom are composed on top of this; ResetClip reinstalls the base clip
    // under it.
    m_baseTransform = m_painter->worldTransform();
    // Recorded only when the painter already clips; the clip path is in the painter's logical
    // coordinates at this moment.
    if (m_painter->hasClipping())
        m_baseClip = m_painter->clipPath();
    const QPaintEngine *engine = m_painter->paintEngine();
    // At most one rectangle in both the system clip and the existing clip; fillInBands needs a
    // rectangular clip.
    m_baseClipIsRect =
        (!engine || engine->systemClip().rectCount() <= 1) && (!m_baseClip || m_painter->clipRegion().rectCount() <= 1);
    m_clipIsRect = m_baseClipIsRect;
    m_painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // The page unit is set before the pen width below, which PointToPageUnits computes in this
    // unit.
    m_pageUnit = pageUnit;
    SetBrushColor(TAlphaColor(0xFFFFFFFF));
    m_fontColor = 0xFF000000;
    m_hAlign = zsaNear;
    m_vAlign = zsaNear;
    // Goes through the full SetFont path, so metrics and line spacing exist before any measuring.
    SetFont(defaultFontFamily(), 10);

    // Flat caps keep dash lengths exact; the miter limit 10 keeps sharp joins pointed up to a
    // fairly steep angle.
    m_pen.setCapStyle(Qt::FlatCap);
    m_pen.setJoinStyle(Qt::MiterJoin);
    m_pen.setMiterLimit(10);
    SetPenColorA(0xFF000000);
    SetPenDashStyle(zdsSolid);
    SetPenWidth(PointToPageUnits(1));

    // Last, so that the transform reflects the page unit just set.
    applyTransform();
}

QPaintDevice *TZelGraphics::Handle() const { return m_painter->device(); }

// --- page unit, page scale, zoom -----------------------------------------------------------------

void TZelGraphics::SetPageUnit(TZelPageUnit unit)
{
    // Pen width and font size already set keep their numbers and are read in the new unit
    // afterwards.
    m_pageUnit = unit;
    applyTransform();
}

void TZelGraphics::SetPageScale(float scale)
{
    // Zero, negative, NaN or infinite scales are ignored and the previous scale stays.
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    m_pageScale = scale;
    applyTransform();
}

void TZelGraphics::SetZoom(float zoom)
{
    if (!(zoom > 0) || !std::isfinite(zoom))
        return;
    m_zoom = zoom;
    applyTransform();
}

double TZelGraphics::devicePixelsPerUnitX() const
{
    // For example, millimetres on a 96 dpi device give 96 / 25.4, about 3.78 pixels per
    // millimetre; pixels give 1.
    const double perInch = unitsPerInch(m_pageUnit);
    return perInch > 0 ? m_painter->device()->logicalDpiX() / perInch : 1;
}

double TZelGraphics::devicePixelsPerUnitY() const
{
    const double perInch = unitsPerInch(m_pageUnit);
    return perInch > 0 ? m_painter->device()->logicalDpiY() / perInch : 1;
}

void TZelGraphics::applyTransform()
{
    // Page scale and zoom multiply; the scale is applied before the base transform, so page
    // coordinates are scaled first. Millimetres at 96 dpi with page scale 2 and zoom 1 give about
    // 7.56 pixels per millimetre.
    const double scale = double(m_pageScale) * m_zoom;
    m_painter->setWorldTransform(QTransform::fromScale(devicePixelsPerUnitX() * scale, devicePixelsPerUnitY() * scale)
                                 * m_baseTransform);
}

// --- pen ------------------------------------------------------------------------------------------

void TZelGraphics::SetPen(TColor color, uint8_t alpha, float width, TZelDashStyle dashStyle, float /*dashSize*/)
{
    SetPenColor(color, alpha);
    SetPenDashStyle(dashStyle);
    // The width is multiplied by the page scale here, unlike SetPenWidth, which takes it as given.
    SetPenWidth(m_pageScale * width);
}

void TZelGraphics::SetPen(TColor color, float width, TZelDashStyle dashStyle, float dashSize)
{
    SetPen(color, 255, width, dashStyle, dashSize);
}

void TZelGraphics::SetPenPt(TColor color, uint8_t alpha, float width, TZelDashStyle dashStyle, float /*dashSize*/)
{
    SetPenColor(color, alpha);
    SetPenDashStyle(dashStyle);
    // Points become page units through the device (see devicePointsToUnits), then the page scale
    // applies.
    SetPenWidth(devicePointsToUnits(width) * m_pageScale);
}

// No page scale here, unlike SetPenPt.
void TZelGraphics::SetPenWidthPt(float width) { SetPenWidth(devicePointsToUnits(width)); }

float TZelGraphics::devicePointsToUnits(float points) const
{
    // Pixel units take the device's own logical resolution, not ScreenDPI: at 144 dpi, 1 point is
    // 2 pixels.
    if (m_pageUnit == zpuPixel)
        return float(double(m_painter->device()->logicalDpiX()) * points / 72);
    return PointsToUnits(m_pageUnit, points);
}

void TZelGraphics::SetPenWidth(float width)
{
    // Negative, NaN or infinite widths become 0, which Qt draws as a one-pixel cosmetic pen; huge
    // widths are capped at MaxPenWidth.
    m_pen.setWidthF(width >= 0 && std::isfinite(width) ? std::min(width, MaxPenWidth) : 0);
}

void TZelGraphics::SetPenColor(TColor color, uint8_t alpha) { SetPenColorA(MakeAlphaColor(color, alpha)); }

void TZelGraphics::SetPenColorA(TAlphaColor color)
{
    // Kept as given for the getter; the painter sees the QColor.
    m_penColor = color;
    m_pen.setColor(toQColor(color));
}

void TZelGraphics::SetPenColorRef(TColorRef color) { SetPenColorA(opaqueFromColorRef(color)); }

void TZelGraphics::SetPenDashStyle(TZelDashStyle style)
{
    m_dashStyle = style;
    // zdsCustom brings back the last pattern made by SetPenDashSize.
    setPenDashPattern(style == zdsCustom ? m_customDashPattern : dashPattern(style));
}

void TZelGraphics::setPenDashPattern(QList<qreal> pattern)
{
    // An empty pattern means a solid line; it is not handed to setDashPattern.
    if (pattern.isEmpty())
        m_pen.setStyle(Qt::SolidLine);
    else
        m_pen.setDashPattern(pattern); // also makes the pen dashed
}

float TZelGraphics::PenDashSize() const
{
    // The first dash length in multiples of the pen width; 0 for a solid pen.
    return m_pen.style() == Qt::SolidLine ? 0 : float(m_pen.dashPattern().value(0));
}

void TZelGraphics::SetPenDashSize(float size)
{
    // A solid pen has no dash to resize, and sizes that are not positive and finite are ignored.
    if (m_pen.style() == Qt::SolidLine || !(size > 0) || !std::isfinite(size))
        return;
    QList<qreal> pattern = m_pen.dashPattern();
    // Dash and first gap both take the size: zdsDashDot {3, 1, 1, 1} with size 2 becomes {2, 2, 1,
    // 1}, and the style becomes zdsCustom.
    pattern[0] = size;
    if (pattern.size() >= 2)
        pattern[1] = size;
    m_customDashPattern = pattern;
    m_dashStyle = zdsCustom;
    setPenDashPattern(pattern);
}

// --- brush ------------------------------------------------------------------------------------------

void TZelGraphics::SetBrushColor(TColor color, uint8_t alpha) { SetBrushColor(MakeAlphaColor(color, alpha)); }

void TZelGraphics::SetBrushColor(TAlphaColor color)
{
    // The brush is rebuilt here and read by useFill and FillRectangle.
    m_brushColor = color;
    m_brush = QBrush(toQColor(color));
}

// --- font and text ------------------------------------------------------------------------------------

void TZelGraphics::SetFont(const QString &family, float size, TFontStyles style)
{
    // Sizes that are not positive and finite are ignored before anything changes.
    if (!(size > 0) || !std::isfinite(size))
        return; // no font of that size: keep the current one
    // The stored size includes the page scale; textScale divides it out again.
    m_fontPoints = m_pageScale * std::min(size, MaxFontPoints);
    // The same family and style as asked for last: the installed check and the font are not needed
    // again.
    if (m_metrics && style == m_requestedStyle && family == m_requestedFamily)
        return; // the font asked for last, at another size: nothing else changes
    m_requestedFamily = family;
    m_requestedStyle = style;
    // Families that are not installed draw and measure in the default family.
    const QString &drawnFamily = isFontFamilyInstalled(family) ? family : defaultFontFamily();
    QFont font = referenceFont(drawnFamily, style);
    // Different names that resolve to the same font, such as two unknown families, keep the
    // metrics already made.
    if (m_metrics && font == m_font)
        return; // only the size changed: the reference font and its metrics stay valid
    m_font = std::move(font);
    m_fontHash = qHash(m_font);
    // Metrics are at the reference size, and the painter's font must be set again by painterFont.
    m_metrics.emplace(m_font);
    m_lineSpacing = m_metrics->lineSpacing();
    m_painterFontKnown = false;
}

void TZelGraphics::SetFontColor(TColor color, uint8_t alpha) { m_fontColor = MakeAlphaColor(color, alpha); }

void TZelGraphics::SetFontColorA(TAlphaColor color) { m_fontColor = color; }

void TZelGraphics::SetFontColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    // Packs the channels as 0xAARRGGBB.
    m_fontColor = TAlphaColor(a) << 24 | TAlphaColor(r) << 16 | TAlphaColor(g) << 8 | b;
}

void TZelGraphics::SetFontColorRef(TColorRef color) { m_fontColor = opaqueFromColorRef(color); }

double TZelGraphics::textScale() const
{
    // Page units per reference pixel: 10 points at page scale 1 in millimetres are about 3.528 mm,
    // so one reference pixel is about 0.0138 mm. The page scale inside m_fontPoints is divided out
    // because the world transform applies it.
    return double(PointsToUnits(m_pageUnit, m_fontPoints)) / m_pageScale / ReferenceEm;
}

float TZelGraphics::GetFontHeight() const
{
    // In points: the font size times the share of the line spacing taken by ascent and descent, so
    // 10 points with that share at 0.9 give 9.
    return float(m_fontPoints * (m_metrics->ascent() + m_metrics->descent()) / m_lineSpacing);
}

// In page units, unlike GetFontHeight.
float TZelGraphics::GetFontLineHeight() const { return float(m_lineSpacing * textScale()); }

float TZelGraphics::GetTextWidth(const QString &text) const { return MeasureString(text).Width(); }

TRectF TZelGraphics::MeasureString(const QString &text) const
{
    // Empty text is not measured and gives an empty rectangle.
    if (text.isEmpty())
        return {};
    // The cache and the direct measurement give the same extent; the cache only avoids measuring
    // the same text again.
    const TTextExtent extent = TTextCache::Usable()
                                   ? TTextCache::Instance().Extent(*m_metrics, m_font, m_fontHash, text)
                                   : MeasureText(*m_metrics, text);
    const double scale = textScale();
    // The width is the widest line's advance; the height counts whole line spacings, so a trailing
    // empty line adds height.
    return {0, 0, float(extent.WidestAdvance * scale), float(extent.LineCount * m_lineSpacing * scale)};
}

float TZelGraphics::PointToPageUnits(float value) const { return PointsToUnits(m_pageUnit, value); }

void TZelGraphics::DrawString(float x, float y, const QString &text)
{
    const TRectF size = MeasureString(text);
    // The point is the text's left, right or centre by alignment: a text 20 wide aligned far
    // starts at x - 20.
    const double left = x - size.Width() * alignmentShare(m_hAlign);
    const double top = y - size.Height() * alignmentShare(m_vAlign);
    // Without wrapping or clipping, the text keeps its measured lines.
    drawText(QRectF(left, top, size.Width(), size.Height()), text, false);
}

// World coordinates are mapped through the port first.
void TZelGraphics::DrawStringW(float x, float y, const QString &text) { DrawString(TransX(x), TransY(y), text); }

void TZelGraphics::DrawString(const TRectF &rect, const QString &text)
{
    const QRectF area = rect.toQRectF().normalized();
    // A side of length 0 does not bound the text that way: a rectangle without
    // width and height places the text like a point.
    if (area.width() == 0 && area.height() == 0)
        DrawString(rect.Left, rect.Top, text);
    else
        drawText(area, text, true);
}

void TZelGraphics::drawText(const QRectF &pageRect, const QString &text, bool wrapAndClip)
{
    const double scale = textScale();
    // A zero, NaN or infinite text scale (a font size of 0 in points, for instance) or any
    // non-finite coordinate draws nothing.
    if (text.isEmpty() || !(scale > 0) || !std::isfinite(scale)
        || !allFinite({pageRect.x(), pageRect.y(), pageRect.width(), pageRect.height()}))
        return;

    // Laid out at the reference size and scaled onto the page, so that line breaks and
    // sizes agree with MeasureString on every device.
    const QTransform pageTransform = m_painter->worldTransform();
    // The reference scale is put in front of the page transform; dividing the rectangle by it
    // below brings the text back to page positions.
    m_painter->setWorldTransform(QTransform::fromScale(scale, scale) * pageTransform);
    // Text uses the font colour; outline calls set the pen again through useOutline.
    m_painter->setPen(toQColor(m_fontColor));
    // In reference pixels: a 50 mm wide rectangle at a scale of 0.0138 mm is about 3628 reference
    // pixels wide.
    const QRectF rect(pageRect.x() / scale, pageRect.y() / scale, pageRect.width() / scale, pageRect.height() / scale);
    const Qt::Alignment alignment = horizontalAlignment(m_hAlign) | verticalAlignment(m_vAlign);
    // Wrapping and clipping only with a rectangle of two non-zero sides.
    if (wrapAndClip && rect.width() != 0 && rect.height() != 0) {
        QTextOption option(alignment);
        // Breaks between words, and within a word longer than the line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tabs are expanded in some alignments of wrapped text: those texts are left to Qt.
        if (const TLaidOutText *laidOut = keptLayout(text, option.textDirection(), option.wrapMode(),
                                                     std::max<qreal>(0, rect.width()), !text.contains(u'\t'))) {
            // The kept layout is drawn clipped to the rectangle with the same alignment.
            laidOut->DrawClipped(*m_painter, rect, alignment);
        } else {
            m_painter->setFont(m_font);
            // Drawn directly by Qt with the same wrap mode whenever no kept layout is available.
            m_painter->drawText(rect, WithUniformLineBreaks(text), option);
        }
    } else {
        // A rectangle without width does not bound the text across; one without
        // height wraps it at its width.
        const bool wrapped = wrapAndClip && rect.width() != 0;
        if (const TLaidOutText *laidOut = keptLayout(text, m_painter->layoutDirection(), QTextOption::WordWrap,
                                                     wrapped ? std::max<qreal>(0, rect.width()) : -1, true)) {
            laidOut->Draw(*m_painter, rect, alignment);
        } else {
            m_painter->setFont(m_font);
            // TextDontClip: the text may run past the rectangle.
            m_painter->drawText(rect, int(alignment) | Qt::TextDontClip | (wrapped ? Qt::TextWordWrap : 0),
                                WithUniformLineBreaks(text));
        }
    }
    // Only the transform is put back; the painter keeps the font colour as its pen until the next
    // drawing call sets its own.
    m_painter->setWorldTransform(pageTransform);
}

const TLaidOutText *TZelGraphics::keptLayout(const QString &text, Qt::LayoutDirection direction,
                                             QTextOption::WrapMode wrap, qreal lineWidth, bool eligible)
{
    // Screens and images repaint all the time; printers, PDF and SVG files draw a page once.
    const QPaintEngine *engine = m_painter->paintEngine();
    // Only raster devices keep layouts, and only while the text cache can be used; otherwise the
    // caller draws through Qt.
    if (!eligible || !engine || engine->type() != QPaintEngine::Raster || !TTextCache::Usable())
        return nullptr;
    const QFont &font = painterFont();
    // Texts that TLaidOutText::StandsIn refuses are drawn by Qt instead.
    if (!TLaidOutText::StandsIn(text, font, direction))
        return nullptr;
    // The layout is keyed by the painter's resolved font, its hash, the text, direction, wrap mode
    // and line width.
    return &TTextCache::Instance().Layout(font, m_painterFontHash, text, direction, wrap, lineWidth);
}

const QFont &TZelGraphics::painterFont()
{
    // The painter completes the font from its device (resolution, defaults); layouts
    // are made with the font as it holds it, as its own text drawing does.
    if (!m_painterFontKnown) {
        // Done once per font change; m_painterFontKnown is cleared by SetFont.
        m_painter->setFont(m_font);
        m_painterFont = m_painter->font();
        // Layouts of one font made for devices of other resolutions are kept apart.
        m_painterFontHash = qHashMulti(0, m_painterFont, m_painter->device()->logicalDpiY());
        // The hash includes the device's vertical resolution, so layouts for devices of other
        // resolutions do not collide.
        m_painterFontKnown = true;
    }
    return m_painterFont;
}

// --- lines and shapes ---------------------------------------------------------------------------------

void TZelGraphics::useOutline()
{
    // Set on every outline call, because text drawing and fills leave other pens and brushes in
    // the painter.
    m_painter->setPen(m_pen);
    m_painter->setBrush(Qt::NoBrush);
}

void TZelGraphics::useFill()
{
    // Fills use no outline; the DrawAndFill calls add it as a second step.
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(m_brush);
}

void TZelGraphics::DrawLine(float x1, float y1, float x2, float y2)
{
    // A non-finite coordinate drops the whole line.
    if (!allFinite({x1, y1, x2, y2}))
        return;
    useOutline();
    m_painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void TZelGraphics::DrawLineW(float x1, float y1, float x2, float y2)
{
    DrawLine(TransX(x1), TransY(y1), TransX(x2), TransY(y2));
}

void TZelGraphics::DrawRectangle(float x, float y, float width, float height)
{
    if (!allFinite({x, y, width, height}))
        return;
    useOutline();
    // Normalised, so a negative width or height draws the same rectangle.
    m_painter->drawRect(QRectF(x, y, width, height).normalized());
}

void TZelGraphics::DrawRectangle(const TRectF &rect)
{
    DrawRectangle(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TZelGraphics::DrawRectangle(const TRect &rect) { DrawRectangle(TRectF(rect)); }

void TZelGraphics::DrawRectangleW(float left, float top, float width, float height)
{
    DrawRectangleW(TRectF(left, top, left + width, top + height));
}

void TZelGraphics::DrawRectangleW(const TRectF &rect) { DrawRectangle(TransRect(rect)); }

void TZelGraphics::FillRectangle(float x, float y, float width, float height)
{
    if (!allFinite({x, y, width, height}))
        return;
    // Normalised so fillInBands and fillRect both see positive sizes.
    const QRectF area = QRectF(x, y, width, height).normalized();
    // fillInBands returns false whenever it filled nothing, leaving the fill to a single fillRect.
    if (!fillInBands(area))
        m_painter->fillRect(area, m_brush);
}

bool TZelGraphics::fillInBands(const QRectF &area)
{
    // Opaque fills are blended on the painting thread anyway. Clipping the sides of a
    // fill changes how Qt computes its edges, so a clip that is not one rectangle
    // (whose sides a band keeps) rules the bands out.
    if (m_brush.color().alpha() == 255 || !m_clipIsRect)
        return false;
    const QPaintEngine *engine = m_painter->paintEngine();
    // Only raster painting, with no view transform and with the world matrix in use, since bands
    // are computed from the world transform alone.
    if (!engine || engine->type() != QPaintEngine::Raster || m_painter->viewTransformEnabled()
        || !m_painter->worldMatrixEnabled())
        return false;
    const QPaintDevice *device = m_painter->device();
    const qreal ratio = device->devicePixelRatio();
    const int pixelRatio = int(ratio);
    const QTransform page = m_painter->worldTransform();
    // The device pixel ratio must be a whole number, and the page transform only scales and moves,
    // with positive factors (no flips or rotation).
    if (pixelRatio < 1 || pixelRatio != ratio || page.type() > QTransform::TxScale || !(page.m11() > 0)
        || !(page.m22() > 0))
        return false;

    // Band limits lie on device rows that the rectangle covers fully, so that each band
    // holds at least one whole row; rows off the device need no bands.
    const QRectF onDevice = page.mapRect(area);
    // For a ratio of 1 and a fill from 10.3 to 100.6 on the device: first limit ceil(10.3) + 1 =
    // 12, last floor(100.6) - 1 = 99, also kept on the device.
    const double firstLimit = std::max(std::ceil(onDevice.top() * pixelRatio) + 1, 0.0);
    const double lastLimit =
        std::min(std::floor(onDevice.bottom() * pixelRatio) - 1, double(device->height()) * pixelRatio);
    // Fills that span no more than FillBandRows rows between the limits go in one piece.
    if (!(lastLimit - firstLimit > FillBandRows))
        return false;

    // Band limits in the painter's logical rows, which are whole device rows.
    const auto logicalLimit = [pixelRatio](int deviceRow) { return (deviceRow + pixelRatio - 1) / pixelRatio; };
    const int first = int(firstLimit);
    const int last = int(lastLimit);
    const bool clipped = m_painter->hasClipping();
    // The first band reaches far up, so the fill's partly covered top rows land in it.
    int bandTop = -BandReach;
    // In the example the limits are 36, 60, 84; row 108 passes 99, so four fills are made: up to
    // 36, 36 to 60, 60 to 84, and 84 down without end.
    for (int row = first + FillBandRows;; row += FillBandRows) {
        const bool lastBand = row > last || logicalLimit(row) * pixelRatio > last;
        const int bandBottom = lastBand ? BandReach : logicalLimit(row);
        // With a clip in place each band is intersected with it, and the save and restore keep the
        // intersections from piling up band after band.
        if (clipped)
            m_painter->save();
        // The band is set under the identity transform, so its limits are in logical device rows.
        m_painter->setWorldTransform(QTransform());
        m_painter->setClipRect(QRect(-BandReach, bandTop, 2 * BandReach, bandBottom - bandTop),
                               clipped ? Qt::IntersectClip : Qt::ReplaceClip);
        m_painter->setWorldTransform(page);
        // The whole area is filled each time; the band clip lets only its rows through.
        m_painter->fillRect(area, m_brush);
        if (clipped)
            m_painter->restore();
        if (lastBand)
            break;
        bandTop = bandBottom;
    }
    // Without a clip before, the last band's clip is switched off again.
    if (!clipped)
        m_painter->setClipping(false);
    return true;
}

void TZelGraphics::FillRectangle(const TRectF &rect)
{
    FillRectangle(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TZelGraphics::FillRectangle(const TRect &rect) { FillRectangle(TRectF(rect)); }

void TZelGraphics::FillRectangleW(float x, float y, float width, float height)
{
    FillRectangleW(TRectF(x, y, x + width, y + height));
}

void TZelGraphics::FillRectangleW(const TRectF &rect) { FillRectangle(TransRect(rect)); }

void TZelGraphics::DrawAndFillRectangle(float x, float y, float width, float height)
{
    // Fill first, so the outline lies on top.
    FillRectangle(x, y, width, height);
    DrawRectangle(x, y, width, height);
}

void TZelGraphics::DrawAndFillRectangle(const TRectF &rect)
{
    DrawAndFillRectangle(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TZelGraphics::DrawEllipse(float x, float y, float radX, float radY)
{
    if (!allFinite({x, y, radX, radY}))
        return;
    useOutline();
    m_painter->drawEllipse(QPointF(x, y), qreal(radX), qreal(radY));
}

void TZelGraphics::DrawEllipseW(float x, float y, float radX, float radY)
{
    // Radii are mapped as differences, so the world offset cancels and only the scale applies.
    DrawEllipse(TransX(x), TransY(y), TransX(radX) - TransX(0), TransY(radY) - TransY(0));
}

void TZelGraphics::FillEllipse(float x, float y, float radX, float radY)
{
    if (!allFinite({x, y, radX, radY}))
        return;
    useFill();
    m_painter->drawEllipse(QPointF(x, y), qreal(radX), qreal(radY));
}

void TZelGraphics::FillEllipse(const TRectF &rect)
{
    if (!allFinite({rect.Left, rect.Top, rect.Right, rect.Bottom}))
        return;
    // Ellipses given by a rectangle are normalised, so flipped corners fill the same shape.
    useFill();
    m_painter->drawEllipse(rect.toQRectF().normalized());
}

void TZelGraphics::FillEllipseW(float x, float y, float width, float height)
{
    FillEllipseW(TRectF(x, y, x + width, y + height));
}

void TZelGraphics::FillEllipseW(const TRectF &rect) { FillEllipse(TransRect(rect)); }

void TZelGraphics::DrawAndFillEllipse(float x, float y, float radX, float radY)
{
    FillEllipse(x, y, radX, radY);
    DrawEllipse(x, y, radX, radY);
}

void TZelGraphics::FillCircle(float centerX, float centerY, float radius)
{
    FillEllipse(centerX, centerY, radius, radius);
}

void TZelGraphics::FillCircleW(float centerX, float centerY, float radius, TZelRadiusOrientation orientation)
{
    // The radius comes from one axis only, so the circle stays round even when the world scales
    // the axes differently.
    const float pageRadius = orientation == zroVertical ? TransY(centerY) - TransY(centerY - radius)
                                                        : TransX(centerX) - TransX(centerX - radius);
    FillCircle(TransX(centerX), TransY(centerY), pageRadius);
}

namespace {

// A single non-finite point empties the whole polygon, and the callers then draw nothing.
QPolygonF toQPolygon(const TPolygon &points)
{
    QPolygonF polygon;
    polygon.reserve(points.size());
    for (const TPointF &p : points) {
        if (!allFinite({p.X, p.Y}))
            return {};
        polygon.append(p.toQPointF());
    }
    return polygon;
}

} // namespace

void TZelGraphics::DrawPolygon(const TPolygon &points)
{
    const QPolygonF polygon = toQPolygon(points);
    if (polygon.isEmpty())
        return;
    useOutline();
    m_painter->drawPolygon(polygon);
}

void TZelGraphics::DrawPolygonW(const TPolygon &points) { DrawPolygon(TransPoints(points)); }

void TZelGraphics::FillPolygon(const TPolygon &points)
{
    const QPolygonF polygon = toQPolygon(points);
    if (polygon.isEmpty())
        return;
    useFill();
    // Odd-even filling leaves the overlap of a self-crossing polygon unfilled.
    m_painter->drawPolygon(polygon, Qt::OddEvenFill);
}

// --- pictures ---------------------------------------------------------------------------------------------

void TZelGraphics::DrawImage(const QString &fileName, int left, int top, int width, int height,
                             TZelStringAlignment hAlignment, TZelStringAlignment vAlignment)
{
    // The picture comes from the file cache.
    const QImage picture = ZelGraphicsPictures::FilePicture(fileName);
    if (picture.isNull())
        return;
    const QRectF box(left, top, width, height);
    const QRectF fitted = fittedPictureRect(picture.size(), box, hAlignment, vAlignment);
    if (fitted.isEmpty())
        return;
    // Whole units: the size rounded, then the offsets of the rounded size.
    const double fittedWidth = std::nearbyint(fitted.width());
    const double fittedHeight = std::nearbyint(fitted.height());
    const double x = left + std::nearbyint((width - fittedWidth) * alignmentShare(hAlignment));
    const double y = top + std::nearbyint((height - fittedHeight) * alignmentShare(vAlignment));
    // The picture is drawn at the rounded whole-unit offsets, not at the fitted rectangle's
    // fractional ones.
    drawPicture(picture, QRectF(x, y, fittedWidth, fittedHeight));
}

void TZelGraphics::DrawImage(const QString &fileName, float left, float top, float width, float height,
                             TZelStringAlignment hAlignment, TZelStringAlignment vAlignment)
{
    DrawImage(fileName, TRectF(left, top, left + width, top + height), hAlignment, vAlignment);
}

void TZelGraphics::DrawImage(const QString &fileName, const TRectF &rect, TZelStringAlignment hAlignment,
                             TZelStringAlignment vAlignment)
{
    // This variant keeps fractional positions and sizes.
    DrawImage(ZelGraphicsPictures::FilePicture(fileName), rect, hAlignment, vAlignment);
}

void TZelGraphics::DrawImage(QIODevice &stream, float left, float top, float width, float height,
                             TZelStringAlignment hAlignment, TZelStringAlignment vAlignment)
{
    // The whole stream is read and decoded; undecodable data gives a null picture, which draws
    // nothing.
    const QImage picture = ZelGraphicsPictures::DecodePictureData(stream.readAll());
    DrawImage(picture, TRectF(left, top, left + width, top + height), hAlignment, vAlignment);
}

void TZelGraphics::DrawImage(const QImage &picture, const TRectF &rect, TZelStringAlignment hAlignment,
                             TZelStringAlignment vAlignment)
{
    if (picture.isNull())
        return;
    drawPicture(picture, fittedPictureRect(picture.size(), rect.toQRectF(), hAlignment, vAlignment));
}

QRectF TZelGraphics::fittedPictureRect(QSizeF picture, const QRectF &box, TZelStringAlignment hAlignment,
                                       TZelStringAlignment vAlignment) const
{
    // A picture or box without area has no ratio to keep: nothing is drawn.
    if (!(picture.width() > 0) || !(picture.height() > 0) || !(box.width() > 0) || !(box.height() > 0)
        || !allFinite({box.x(), box.y(), box.width(), box.height()}))
        return {};
    // The picture's height per width; the box's ratio decides which side fills.
    const double ratio = picture.height() / picture.width();
    double width = box.width();
    double height = box.height();
    // A box at least as tall for its width as the picture keeps the full width: 50/100 ≥ 100/400,
    // so the height becomes 25.
    if (box.height() / box.width() >= ratio)
        height = ratio * width;
    else
        width = height / ratio;
    return {box.x() + (box.width() - width) * alignmentShare(hAlignment),
            box.y() + (box.height() - height) * alignmentShare(vAlignment), width, height};
}

void TZelGraphics::drawPicture(const QImage &picture, const QRectF &target)
{
    if (picture.isNull() || target.isEmpty())
        return;
    // Page, base and view transforms together, as the device sees them.
    const QTransform toDevice = m_painter->combinedTransform();
    const QPaintEngine *engine = m_painter->paintEngine();
    // Only on raster devices with a scale-only transform whose factors are positive can device
    // rows and columns be worked out.
    if (engine && engine->type() == QPaintEngine::Raster && toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0
        && toDevice.m22() > 0) {
        // On raster devices a picture drawn smaller than it is uses a copy scaled to
        // its device size once; printers, PDF and SVG get the picture itself.
        const QRectF device = toDevice.mapRect(target);
        // Device coordinates far out are drawn by Qt, so lround and the differences below stay in
        // int range.
        constexpr double reach = 1 << 30;
        if (std::abs(device.left()) < reach && std::abs(device.top()) < reach && std::abs(device.right()) < reach
            && std::abs(device.bottom()) < reach) {
            const int left = int(std::lround(device.left()));
            const int top = int(std::lround(device.top()));
            const int width = int(std::lround(device.right())) - left;
            const int height = int(std::lround(device.bottom())) - top;
            // Only shrinking in both directions uses the scaled copy; enlarging is left to the
            // painter.
            if (width > 0 && height > 0 && width < picture.width() && height < picture.height()) {
                const QImage scaled = ZelGraphicsPictures::ScaledPicture(picture, QSize(width, height));
                m_painter->save();
                // Without a transform the copy lands pixel for pixel at its device position;
                // restore brings the transform back.
                m_painter->resetTransform();
                m_painter->drawImage(QPoint(left, top), scaled);
                m_painter->restore();
                return;
            }
        }
    }
    // Printers, PDF, SVG and enlarged pictures are scaled by the painter itself.
    m_painter->drawImage(target, picture);
}

// --- clipping ---------------------------------------------------------------------------------------------

void TZelGraphics::SetClip(const TRect &rect, TZelClippingShape shape) { SetClip(TRectF(rect), shape); }

void TZelGraphics::SetClip(const TRectF &rect, TZelClippingShape shape)
{
    // The new clip replaces the previous one instead of narrowing it.
    ResetClip();
    // An ellipse is not one rectangle, so banded fills stay off while it is set.
    m_clipIsRect = m_baseClipIsRect && shape != zelEllipse;
    // With a base clip the new clip is intersected with it, so drawing never leaves the caller's
    // area.
    const Qt::ClipOperation operation = m_baseClip ? Qt::IntersectClip : Qt::ReplaceClip;
    const QRectF area = rect.toQRectF().normalized();
    if (shape == zelEllipse) {
        QPainterPath ellipse;
        ellipse.addEllipse(area);
        m_painter->setClipPath(ellipse, operation);
    } else {
        m_painter->setClipRect(area, operation);
    }
}

void TZelGraphics::ResetClip()
{
    m_clipIsRect = m_baseClipIsRect;
    if (!m_baseClip) {
        // Without a base clip, resetting means no clipping at all.
        m_painter->setClipping(false);
        return;
    }
    const QTransform pageTransform = m_painter->worldTransform();
    // The base clip was recorded under the base transform and must be set under it again.
    m_painter->setWorldTransform(m_baseTransform);
    m_painter->setClipPath(*m_baseClip, Qt::ReplaceClip);
    m_painter->setWorldTransform(pageTransform);
}

// --- world mapping ------------------------------------------------------------------------------------------

void TZelGraphics::SetPort(const TRect &rect) { SetPort(TRectF(rect)); }

void TZelGraphics::SetPort(float x, float y, float width, float height)
{
    SetPort(TRectF(x, y, x + width, y + height));
}

void TZelGraphics::SetPort(const TRectF &rect)
{
    m_port = rect;
    // The scales are recomputed once both rectangles have positive size, so port and world can be
    // set in either order.
    if (m_world.Width() > 0 && m_world.Height() > 0)
        updateWorldScales();
}

void TZelGraphics::SetWorld(const TRectF &rect)
{
    m_world = rect;
    if (m_port.Width() > 0 && m_port.Height() > 0)
        updateWorldScales();
}

void TZelGraphics::SetWorld(double left, double top, double right, double bottom)
{
    m_world = TRectF(float(left), float(top), float(right), float(bottom));
}

void TZelGraphics::updateWorldScales()
{
    // Port units per world unit for each axis.
    m_worldScaleX = m_port.Width() / m_world.Width();
    m_worldScaleY = m_port.Height() / m_world.Height();
    applyTransform();
}

namespace {

// Keeps a mapped coordinate within the int range so that later rounding to whole units cannot
// overflow: 3e9 gives 2147483648.0f.
float clampMapped(double value)
{
    if (!(value <= 2147483647.0))
        return 2147483648.0f; // also for a result that is not a number
    if (value < -2147483647.0)
        return -2147483648.0f;
    return float(value);
}

} // namespace

float TZelGraphics::TransX(float x) const
{
    const double worldWidth = double(m_world.Right) - m_world.Left;
    // A world without width maps nothing: x is returned unchanged.
    if (worldWidth == 0)
        return x;
    // World 0 to 100 on port 10 to 60: x = 50 maps to 10 + 50 × 50 / 100 = 35.
    return clampMapped(m_port.Left + (double(x) - m_world.Left) * (double(m_port.Right) - m_port.Left) / worldWidth);
}

float TZelGraphics::TransY(float y) const
{
    const double worldHeight = double(m_world.Bottom) - m_world.Top;
    if (worldHeight == 0)
        return y;
    // A world with top above bottom turns the axis over: world 100 down to 0 on port 0 to 200 maps
    // y = 25 to (25 - 100) × 200 / -100 = 150.
    return clampMapped(m_port.Top + (double(y) - m_world.Top) * (double(m_port.Bottom) - m_port.Top) / worldHeight);
}

TRectF TZelGraphics::TransRect(const TRectF &rect) const
{
    if (double(m_world.Right) - m_world.Left == 0)
        return rect;
    // Each corner is mapped on its own, so a turned axis gives a rectangle with swapped edges,
    // which the drawing calls normalise.
    return {TransX(rect.Left), TransY(rect.Top), TransX(rect.Right), TransY(rect.Bottom)};
}

TPolygon TZelGraphics::TransPoints(const TPolygon &points) const
{
    TPolygon mapped;
    mapped.reserve(points.size());
    // Every point is mapped; non-finite ones are left for DrawPolygon and FillPolygon to reject.
    for (const TPointF &p : points)
        mapped.append({TransX(p.X), TransY(p.Y)});
    return mapped;
}
