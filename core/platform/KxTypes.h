#pragma once
// The small value types of the layout layer: integer and floating-point points,
// sizes and rectangles, and the class library's font description and text alignment.
//
// Rectangles follow the class library's rule, not QRect's: Right and Bottom are
// EXCLUSIVE, so Width() = Right - Left and a point is inside when
// Left <= X < Right and Top <= Y < Bottom. Stored geometry (layout files, object
// bounds) is always a TRect; convert to Qt only at the drawing boundary, and never
// through QRect::right()/bottom() (they are Left + Width - 1).
#include <QFlags>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <cstdint>

class QFont;

// A class-library colour value: $00BBGGRR, red in the low byte; a top byte of $FF
// marks a system colour, which makes the value negative.
using TColor = int32_t;

struct TPoint
{
    int X = 0;
    int Y = 0;

    constexpr QPoint toQPoint() const { return {X, Y}; }
    constexpr QPointF toQPointF() const { return {double(X), double(Y)}; }
    static constexpr TPoint fromQPoint(const QPoint &p) { return {p.x(), p.y()}; }
    friend constexpr bool operator==(const TPoint &, const TPoint &) = default;
};

// Single precision, as the drawing layer's floating-point points.
struct TPointF
{
    float X = 0;
    float Y = 0;

    constexpr QPointF toQPointF() const { return {double(X), double(Y)}; }
    friend constexpr bool operator==(const TPointF &, const TPointF &) = default;
};

// Width cx and height cy, the class library's field names.
struct TSize
{
    int cx = 0;
    int cy = 0;

    constexpr QSize toQSize() const { return {cx, cy}; }
    friend constexpr bool operator==(const TSize &, const TSize &) = default;
};

struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;  // exclusive
    int Bottom = 0; // exclusive

    // A rectangle from its top-left corner and its size.
    static constexpr TRect Bounds(int left, int top, int width, int height)
    {
        return {left, top, wrappingAdd(left, width), wrappingAdd(top, height)};
    }

    // Width and height wrap around like 32-bit integer arithmetic for rectangles
    // whose extent does not fit an int (hostile input), instead of being undefined.
    constexpr int Width() const { return wrappingSub(Right, Left); }
    constexpr int Height() const { return wrappingSub(Bottom, Top); }
    constexpr TSize Size() const { return {Width(), Height()}; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }

    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    constexpr TPoint CenterPoint() const
    {
        return {int((int64_t(Left) + Right) / 2), int((int64_t(Top) + Bottom) / 2)};
    }

    constexpr bool Contains(TPoint p) const { return Left <= p.X && p.X < Right && Top <= p.Y && p.Y < Bottom; }
    constexpr bool IntersectsWith(const TRect &r) const
    {
        return Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom;
    }
    // The common part of two rectangles; (0, 0, 0, 0) when they do not overlap.
    static constexpr TRect Intersect(const TRect &a, const TRect &b)
    {
        const TRect common{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
                           a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
        return common.IsEmpty() ? TRect{} : common;
    }
    constexpr void Offset(int dx, int dy)
    {
        Left = wrappingAdd(Left, dx);
        Right = wrappingAdd(Right, dx);
        Top = wrappingAdd(Top, dy);
        Bottom = wrappingAdd(Bottom, dy);
    }

    constexpr QRect toQRect() const { return {Left, Top, Width(), Height()}; }
    constexpr QRectF toQRectF() const { return {QPointF(Left, Top), QPointF(Right, Bottom)}; }
    static constexpr TRect fromQRect(const QRect &r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

    friend constexpr bool operator==(const TRect &, const TRect &) = default;

private:
    static constexpr int wrappingAdd(int a, int b) { return int(uint32_t(a) + uint32_t(b)); }
    static constexpr int wrappingSub(int a, int b) { return int(uint32_t(a) - uint32_t(b)); }
};

// Single precision, right and bottom exclusive like TRect.
struct TRectF
{
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;

    constexpr TRectF() = default;
    constexpr TRectF(float left, float top, float right, float bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom)
    {}
    constexpr explicit TRectF(const TRect &r)
        : Left(float(r.Left)), Top(float(r.Top)), Right(float(r.Right)), Bottom(float(r.Bottom))
    {}

    constexpr float Width() const { return Right - Left; }
    constexpr float Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return !(Right > Left) || !(Bottom > Top); }

    constexpr QRectF toQRectF() const { return {QPointF(Left, Top), QPointF(Right, Bottom)}; }
    static constexpr TRectF fromQRectF(const QRectF &r)
    {
        return {float(r.left()), float(r.top()), float(r.left() + r.width()), float(r.top() + r.height())};
    }

    friend constexpr bool operator==(const TRectF &, const TRectF &) = default;
};

// The class library's text alignment.
enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// Font styles; the values are the bits of the style number in font texts.
enum class TFontStyle : uint8_t {
    fsBold = 0x1,
    fsItalic = 0x2,
    fsUnderline = 0x4,
    fsStrikeOut = 0x8,
};
using TFontStyles = QFlags<TFontStyle>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// The class library's font: a QFont has no colour, and layout files store the size
// as whole points. The defaults are those of a new layout object.
struct TFontSpec
{
    QString Name = QStringLiteral("Arial");
    int Size = 10; // points
    TFontStyles Style;
    TColor Color = 0; // black

    // The font to draw with, at `Size` points (a size of 0 or less keeps Qt's default).
    QFont toQFont() const;

    friend bool operator==(const TFontSpec &, const TFontSpec &) = default;
};
