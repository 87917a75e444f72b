#pragma once
// Fills many small rectangles one after the other with the opaque brush of a surface,
// pixel for pixel as TZelGraphics::FillRectangle fills each of them.
//
// A dense line chart fills one bar per pixel column of its plot, thousands per
// repaint. Qt fills each antialiased rectangle row by row through its general
// rasterizer, which costs far more than the pixels of a bar. On a plain image (see
// TZelDirectPixels) the filler works out the coverage Qt would give every pixel (the
// same floating point steps and the same fixed-point rounding) and blends the
// pixels with Qt's integer formula, by several threads at once for many bars from
// left to right. Rectangles it cannot promise to match (other devices and surfaces,
// or a rectangle near the clip's edge) are filled by FillRectangle itself, in their
// turn. Everything is filled when the filler goes.
#include "core/platform/KxTypes.h"
#include "layout/drawing/ZelGraphicsDirectPixels.h"

#include <QRectF>

#include <cstdint>
#include <vector>

class TZelGraphics;

class TZelBarFill
{
public:
    explicit TZelBarFill(TZelGraphics &g);
    ~TZelBarFill();
    TZelBarFill(const TZelBarFill &) = delete;
    TZelBarFill &operator=(const TZelBarFill &) = delete;

    // The rectangle in page units, as FillRectangle takes it, with the brush the
    // surface had when the filler was made.
    void Fill(const TRectF &rect);

    // Whether the filler works out the pixels itself (else every bar goes to
    // FillRectangle). For tests.
    bool WorksOutPixels() const { return m_quick; }

private:
    // Pixels of equal coverage of one rectangle: columns X to X + Length - 1 of the
    // rows Top to Bottom, in device pixels.
    struct TSpan
    {
        int X;
        int Length;
        int Top;
        int Bottom;
        uint8_t Coverage;
    };

    bool AddSpans(const QRectF &area);
    void Flush();

    TZelGraphics &m_g;
    TZelDirectPixels m_pixels;
    bool m_quick = false;
    uint32_t m_color = 0;           // premultiplied, opaque
    std::vector<TSpan> m_rectSpans; // the spans of the rectangle being filled
    std::vector<TSpan> m_spans;     // the spans waiting to be blended
    int m_reach = 0;                // the longest of them
    size_t m_spanPixels = 0;        // the pixels they cover
};
