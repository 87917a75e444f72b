#pragma once
// The drawing layer: the one place where the layout layer draws. TZelGraphics wraps
// a QPainter that the caller has begun (widget, QImage, printer, PDF or SVG) and
// keeps one current pen, fill brush, text colour, font and text alignment, so that
// layout objects draw with short calls in one page unit. Charts add a world-to-port
// mapping: a rectangle of data values (the world) is mapped linearly onto a
// rectangle of the page (the port); the operations ending in W take world
// coordinates.
//
// The module also holds the unit of all layout geometry and the conversions
// between millimetres, inches, points and page units, and the two colour
// conversions between class-library colours and ARGB.
#include "core/platform/KxTypes.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QTextOption>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>

class QIODevice;
class QImage;
class QPaintDevice;
class QPainter;

// An ARGB colour, $AARRGGBB.
using TAlphaColor = uint32_t;
// A Windows red-green-blue value, $00BBGGRR; the top byte is ignored.
using TColorRef = uint32_t;

// The enumerations keep the numbering of the graphics platform the layout files
// were made with, so stored numbers keep their meaning. Their underlying types are
// fixed: an out-of-range number read from a file is a valid value (treated as
// described where it is used), never undefined behaviour.
enum class TZelPageUnit : int {
    zpuWorld = 0,
    zpuDisplay = 1,
    zpuPixel = 2,
    zpuPoint = 3, // 1/72 inch
    zpuInch = 4,
    zpuDocument = 5, // 1/300 inch
    zpuMillimeter = 6,
};
using enum TZelPageUnit;

enum class TZelDashStyle : int {
    zdsSolid = 0,
    zdsDash = 1,
    zdsDot = 2,
    zdsDashDot = 3,
    zdsDashDotDot = 4,
    zdsCustom = 5,
};
using enum TZelDashStyle;

// Horizontal: left, centre, right; vertical: top, middle, bottom. Any other number
// acts as centre.
enum class TZelStringAlignment : int {
    zsaNear = 0,
    zsaCenter = 1,
    zsaFar = 2,
};
using enum TZelStringAlignment;

enum class TZelRadiusOrientation : int {
    zroHorizontal = 0,
    zroVertical = 1,
};
using enum TZelRadiusOrientation;

enum class TZelClippingShape : int {
    zelRectangle = 0,
    zelEllipse = 1,
};
using enum TZelClippingShape;

using TPolygon = QList<TPointF>;

namespace ZelGraphics {

class TLaidOutText;

// The unit of every layout coordinate, size, margin and snap distance, in memory
// and in layout files: 1/300 inch. Never changed.
inline constexpr TZelPageUnit LayoutPageUnit = zpuDocument;
// The resolution the conversions assume for the pixel unit.
inline constexpr int ScreenDPI = 96;

// --- unit conversions ---------------------------------------------------------------
// Integer results are rounded halves to even; values beyond the integer range
// saturate and a value that is not a number gives 0.

// Millimetres to `unit` (1 mm = 12 layout units, 10 mm = 118). Millimetres come
// back rounded; units without a physical size (world, display) take the factor 1.
int MMToUnits(TZelPageUnit unit, float x);
// Each coordinate converted and rounded; millimetres come back unchanged.
TPoint MMToUnits(TPoint point, TZelPageUnit unit);
// The rectangle scaled about its centre: the scaled width and height, and the
// left-top corner at the scaled centre minus half the scaled size, every value
// truncated toward zero. Millimetres come back unchanged.
TRect MMToUnits(const TRect &rect, TZelPageUnit unit);
// Inches to layout units, rounded.
int InchToPageUnits(float x);
// Points to `unit`, not rounded (10 pt = 41.67 layout units).
float PointsToUnits(TZelPageUnit unit, float x);
// `unit` to millimetres, rounded (118 layout units = 10 mm).
int UnitsToMM(int x, TZelPageUnit unit);
// `unit` to inches, not rounded.
double UnitsToInch(int x, TZelPageUnit unit);

// --- colours ------------------------------------------------------------------------
// Both swap the red and blue bytes bitwise, with no palette lookup: a system colour
// (top byte $FF) is not resolved. MakeAlphaColor puts `alpha` in the top byte;
// AlphaColorToColor keeps the top byte as it is.
constexpr TAlphaColor MakeAlphaColor(TColor color, uint8_t alpha)
{
    const uint32_t bgr = uint32_t(color);
    return uint32_t(alpha) << 24 | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}
constexpr TColor AlphaColorToColor(TAlphaColor value)
{
    return TColor((value & 0xFF000000) | (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF));
}

// The picture of a file as DrawImage draws it, through the same cache: decoded
// once and kept until the file changes. A null image when the file cannot be read.
QImage CachedPicture(const QString &fileName);
// Starts decoding a picture CachedPicture will return, on a pool thread: several
// pictures asked for ahead decode side by side.
void CachedPictureAhead(const QString &fileName);

// Forgets every picture file decoded for DrawImage and every scaled copy, so the
// next drawing reads the files again. Pictures are otherwise decoded once and kept
// until their file changes (size or modification time).
void ClearPictureCache();

} // namespace ZelGraphics

// A drawing surface for one drawing pass: create it on a begun painter, draw, and
// destroy it before the painter ends. It saves the painter's state when created and
// restores it when destroyed. The painter's world transform at creation is the base
// (for instance the translation to a view's origin); the surface puts its page unit,
// page scale and zoom on top of it as one transform:
//
//   device = page coordinates x S(k x PageScale x Zoom) x base
//
// where k is the device's pixels per page unit (its logical resolution divided by
// the unit's size). Pens, fonts and pictures all scale with that transform, so text
// scales exactly like geometry. Text is measured device-independently (see
// GetTextWidth), so measured sizes are the same on screens, printers and PDF files
// and at every zoom.
//
// Screens repaint pages on every mouse move while they are edited, so on raster
// devices the surface keeps what costs most and changes least: texts are measured and
// laid out once per font (see ZelGraphicsTextCache.h), and tall translucent fills are
// blended without Qt's thread pool. Either way every pixel comes out as Qt draws it
// without these shortcuts.
class TZelGraphics
{
public:
    TZelGraphics(QPainter &painter, TZelPageUnit pageUnit);
    // A surface for measuring text without a device: it draws into a private
    // one-pixel image that nobody sees.
    explicit TZelGraphics(TZelPageUnit pageUnit);
    ~TZelGraphics();

    TZelGraphics(const TZelGraphics &) = delete;
    TZelGraphics &operator=(const TZelGraphics &) = delete;

    QPainter &GPGraphics() { return *m_painter; }
    QPaintDevice *Handle() const;

    // --- page unit, page scale, zoom ----------------------------------------------------
    TZelPageUnit PageUnit() const { return m_pageUnit; }
    void SetPageUnit(TZelPageUnit unit);
    // A page scale or zoom that is not a positive finite number is ignored.
    float PageScale() const { return m_pageScale; }
    void SetPageScale(float scale);
    float Zoom() const { return m_zoom; }
    void SetZoom(float zoom);

    // --- pen ----------------------------------------------------------------------------
    // Colour `color` with `alpha`, the dash style, width PageScale x `width` page
    // units. `dashSize` is accepted for the callers' sake and not applied.
    void SetPen(TColor color, uint8_t alpha, float width, TZelDashStyle dashStyle = zdsSolid, float dashSize = 0);
    void SetPen(TColor color, float width, TZelDashStyle dashStyle = zdsSolid, float dashSize = 0);
    // As SetPen, `width` in points converted by the device rule (below) and then
    // multiplied by PageScale.
    void SetPenPt(TColor color, uint8_t alpha, float width, TZelDashStyle dashStyle = zdsSolid, float dashSize = 0);
    // The width only, in points by the device rule, without the page scale.
    // Device rule: pixel = device dpi x w / 72, inch w / 72, document w x 300 / 72,
    // millimetre w x 25.4 / 72, other units w.
    void SetPenWidthPt(float width);
    // The width only, in page units as given (0 is one device pixel). A width that
    // is not a number, or negative, gives 0.
    void SetPenWidth(float width);
    float PenWidth() const { return float(m_pen.widthF()); }
    void SetPenColor(TColor color, uint8_t alpha);
    void SetPenColorA(TAlphaColor color);
    void SetPenColorRef(TColorRef color);
    TAlphaColor PenColor() const { return m_penColor; }
    // Dashes are flat-ended, in multiples of the pen width: dash 3-1, dot 1-1,
    // dash-dot 3-1-1-1, dash-dot-dot 3-1-1-1-1-1. zdsCustom keeps the pattern last
    // set through SetPenDashSize (solid when there is none).
    TZelDashStyle PenDashStyle() const { return m_dashStyle; }
    void SetPenDashStyle(TZelDashStyle style);
    // The first entry of the dash pattern (0 when the pen is solid). Writing sets the
    // first two entries and makes the style zdsCustom; a solid pen is left solid.
    float PenDashSize() const;
    void SetPenDashSize(float size);
    const QPen &Pen() const { return m_pen; }

    // --- brush --------------------------------------------------------------------------
    void SetBrushColor(TColor color, uint8_t alpha);
    void SetBrushColor(TAlphaColor color);
    TAlphaColor BrushColor() const { return m_brushColor; }
    const QBrush &Brush() const { return m_brush; }

    // --- font and text ------------------------------------------------------------------
    // A font of PageScale x `size` points. A family that is not installed (nor a
    // known alias of one) is replaced by "Arial"; a size that is not a positive
    // number keeps the current font; sizes above MaxFontPoints are capped.
    void SetFont(const QString &family, float size, TFontStyles style = {});
    static constexpr float MaxFontPoints = 1000;
    // The font as drawn: its pixel size is the measuring reference, not the size
    // on the page (see FontSize).
    const QFont &Font() const { return m_font; }
    QString FontFamily() const { return m_font.family(); }
    // The em size in points (PageScale x the size given to SetFont).
    float FontSize() const { return m_fontPoints; }

    void SetFontColor(TColor color, uint8_t alpha);
    void SetFontColorA(TAlphaColor color);
    void SetFontColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
    void SetFontColorRef(TColorRef color);
    TAlphaColor GetFontColor() const { return m_fontColor; }

    void SetHTextAlign(TZelStringAlignment align) { m_hAlign = align; }
    void SetVTextAlign(TZelStringAlignment align) { m_vAlign = align; }
    TZelStringAlignment HTextAlign() const { return m_hAlign; }
    TZelStringAlignment VTextAlign() const { return m_vAlign; }

    // Em size x (ascent + descent) / line spacing, in points.
    float GetFontHeight() const;
    // The line spacing in page units.
    float GetFontLineHeight() const;
    // The width of MeasureString, in page units.
    float GetTextWidth(const QString &text) const;
    // The box of the text laid out at (0, 0) without alignment or wrapping: the
    // widest line's advance (trailing blanks not counted) by the number of lines
    // times the line spacing. Measured on a fixed reference, independent of the
    // device and the zoom; lines break at CR LF, LF or CR.
    TRectF MeasureString(const QString &text) const;

    // PointsToUnits(PageUnit, value).
    float PointToPageUnits(float value) const;

    // --- lines and shapes -----------------------------------------------------------------
    // Outlines use the pen, fills the brush. Shapes with a coordinate that is not a
    // finite number are not drawn.
    void DrawLine(float x1, float y1, float x2, float y2);
    void DrawLineW(float x1, float y1, float x2, float y2);
    void DrawRectangle(float x, float y, float width, float height);
    void DrawRectangle(const TRectF &rect);
    void DrawRectangle(const TRect &rect);
    void DrawRectangleW(float left, float top, float width, float height);
    void DrawRectangleW(const TRectF &rect);
    void FillRectangle(float x, float y, float width, float height);
    void FillRectangle(const TRectF &rect);
    void FillRectangle(const TRect &rect);
    void FillRectangleW(float x, float y, float width, float height);
    void FillRectangleW(const TRectF &rect);
    void DrawAndFillRectangle(float x, float y, float width, float height);
    void DrawAndFillRectangle(const TRectF &rect);

    // Centre and radii.
    void DrawEllipse(float x, float y, float radX, float radY);
    // Centre mapped; radii mapped as TransX(radX) - TransX(0), TransY(radY) - TransY(0).
    void DrawEllipseW(float x, float y, float radX, float radY);
    void FillEllipse(float x, float y, float radX, float radY);
    // The ellipse inscribed in the rectangle.
    void FillEllipse(const TRectF &rect);
    // Top-left corner and size of the world rectangle.
    void FillEllipseW(float x, float y, float width, float height);
    void FillEllipseW(const TRectF &rect);
    void DrawAndFillEllipse(float x, float y, float radX, float radY);
    void FillCircle(float centerX, float centerY, float radius);
    // The radius measured along the chosen axis of the world.
    void FillCircleW(float centerX, float centerY, float radius, TZelRadiusOrientation orientation);

    // Closed: the last point joins the first.
    void DrawPolygon(const TPolygon &points);
    void DrawPolygonW(const TPolygon &points);
    void FillPolygon(const TPolygon &points);

    // --- text -----------------------------------------------------------------------------
    // The text placed relative to the point by the alignments (centre: centred on
    // it, far: ending at it), not clipped.
    void DrawString(float x, float y, const QString &text);
    void DrawStringW(float x, float y, const QString &text);
    // The text aligned inside the rectangle, wrapped at its width (inside a word
    // when the word alone is wider) and clipped to it. A side of length 0 bounds
    // nothing: the text is aligned to that edge, unwrapped across a width of 0.
    void DrawString(const TRectF &rect, const QString &text);

    // --- pictures -------------------------------------------------------------------------
    // The picture fitted into the box keeping its aspect ratio and aligned in it.
    // Files are read through the program's picture loader (.kxb and the common
    // formats), decoded once and kept until the file changes. A picture that cannot
    // be read, an empty picture or a box without area draws nothing and raises
    // nothing. The integer form rounds the fitted size and the offsets.
    void DrawImage(const QString &fileName, int left, int top, int width, int height, TZelStringAlignment hAlignment,
                   TZelStringAlignment vAlignment);
    void DrawImage(const QString &fileName, float left, float top, float width, float height,
                   TZelStringAlignment hAlignment, TZelStringAlignment vAlignment);
    void DrawImage(const QString &fileName, const TRectF &rect, TZelStringAlignment hAlignment,
                   TZelStringAlignment vAlignment);
    // The picture read from the stream's current position to its end (common formats).
    void DrawImage(QIODevice &stream, float left, float top, float width, float height, TZelStringAlignment hAlignment,
                   TZelStringAlignment vAlignment);
    // A picture the caller has decoded and keeps.
    void DrawImage(const QImage &picture, const TRectF &rect, TZelStringAlignment hAlignment,
                   TZelStringAlignment vAlignment);

    // --- clipping -------------------------------------------------------------------------
    // Replaces the clip region by the rectangle or the ellipse inscribed in it. A clip
    // the painter had when the surface was created always stays in force.
    void SetClip(const TRect &rect, TZelClippingShape shape = zelRectangle);
    void SetClip(const TRectF &rect, TZelClippingShape shape = zelRectangle);
    void ResetClip();
    // The clip is none or one rectangle on the device (the painter's own clip and the
    // device's included), not an ellipse or a region of several rectangles.
    bool ClipIsRect() const { return m_clipIsRect; }

    // --- world mapping --------------------------------------------------------------------
    // Port and world: when both have positive width and height, the world scales are
    // port size / world size (1 until then) and the zoom is applied again.
    const TRectF &Port() const { return m_port; }
    const TRectF &World() const { return m_world; }
    float WorldScaleX() const { return m_worldScaleX; }
    float WorldScaleY() const { return m_worldScaleY; }
    void SetPort(const TRect &rect);
    void SetPort(float x, float y, float width, float height);
    void SetPort(const TRectF &rect);
    void SetWorld(const TRectF &rect);
    // Stores the world only: scales and transform stay as they are.
    void SetWorld(double left, double top, double right, double bottom);

    // World to page. A world of width (height) 0 returns the input unchanged. A world
    // whose top holds the larger value maps larger values upward. Results above
    // 2147483647, and results that are not a number, give 2147483648; results below
    // -2147483647 give -2147483648.
    float TransX(float x) const;
    float TransY(float y) const;
    // Unchanged whenever the world width is 0.
    TRectF TransRect(const TRectF &rect) const;
    TPolygon TransPoints(const TPolygon &points) const;

private:
    void initialise(TZelPageUnit pageUnit);
    void applyTransform();
    void updateWorldScales();
    double devicePixelsPerUnitX() const;
    double devicePixelsPerUnitY() const;
    float devicePointsToUnits(float points) const;
    void setPenDashPattern(QList<qreal> pattern);

    // The text in page units: the reference em size scaled to the font's size.
    double textScale() const;
    void drawText(const QRectF &pageRect, const QString &text, bool wrapAndClip);
    // The kept layout of the text in the current font when one may be drawn instead
    // of the painter laying the text out again: on raster devices, for texts and fonts
    // it stands in for, and `eligible`. A negative line width does not wrap.
    const ZelGraphics::TLaidOutText *keptLayout(const QString &text, Qt::LayoutDirection direction,
                                                QTextOption::WrapMode wrap, qreal lineWidth, bool eligible);
    // The font as the painter holds it once set: completed from the device.
    const QFont &painterFont();
    QRectF fittedPictureRect(QSizeF picture, const QRectF &box, TZelStringAlignment hAlignment,
                             TZelStringAlignment vAlignment) const;
    void drawPicture(const QImage &picture, const QRectF &target);

    // Fills a translucent rectangle band by band on raster devices; false when it
    // must be filled at once.
    bool fillInBands(const QRectF &area);

    // Sets the painter up for an outline (pen, no brush) or a fill (brush, no pen).
    void useOutline();
    void useFill();

    std::unique_ptr<QImage> m_ownDevice; // only for a measuring surface
    std::unique_ptr<QPainter> m_ownPainter;
    QPainter *m_painter = nullptr;

    QTransform m_baseTransform;
    std::optional<QPainterPath> m_baseClip; // in base coordinates
    bool m_baseClipIsRect = true;           // no clip, or one rectangle on the device
    bool m_clipIsRect = true;               // the same of the clip in force

    TZelPageUnit m_pageUnit = zpuDocument;
    float m_pageScale = 1;
    float m_zoom = 1;

    QPen m_pen;
    TAlphaColor m_penColor = 0xFF000000;
    TZelDashStyle m_dashStyle = zdsSolid;
    QList<qreal> m_customDashPattern;

    QBrush m_brush;
    TAlphaColor m_brushColor = 0xFFFFFFFF;

    QString m_requestedFamily; // as last given to SetFont
    TFontStyles m_requestedStyle;
    QFont m_font; // at the reference em size
    size_t m_fontHash = 0;
    std::optional<QFontMetricsF> m_metrics;
    qreal m_lineSpacing = 0; // of m_metrics
    QFont m_painterFont;     // m_font as the painter holds it
    size_t m_painterFontHash = 0;
    bool m_painterFontKnown = false;
    float m_fontPoints = 10; // em size in points
    TAlphaColor m_fontColor = 0xFF000000;
    TZelStringAlignment m_hAlign = zsaNear;
    TZelStringAlignment m_vAlign = zsaNear;

    TRectF m_port;
    TRectF m_world;
    float m_worldScaleX = 1;
    float m_worldScaleY = 1;
};
