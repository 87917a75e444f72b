#pragma once
// Fills many small rectangles one after the other with the opaque brush of a surface,
// pixel for pixel as TZelGraphics::FillRectangle fills each of them.
//
// A dense line chart fills one bar per pixel column of its plot, thousands per
// repaint. Qt fills each antialiased rectangle row by row through its general
// rasterizer, which costs far more than the few pixels of a bar. On an image the
// filler works out the same coverage Qt would give every pixel (the same floating
// point steps and the same fixed-point rounding) and blends a run of neighbouring
// bars in one image draw, which blends each pixel with the same integer formula as
// Qt's span filler. Rectangles the quick way cannot promise to match (other
// devices, transforms, clips, colours, or a rectangle near the clip's edge) are
// filled by FillRectangle itself, in their turn.
#include "core/platform/KxTypes.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <vector>

class TZelGraphics;

class TZelBarFill
{
public:
    explicit TZelBarFill(TZelGraphics &g);
    // Draws what is still pending.
    ~TZelBarFill();
    TZelBarFill(const TZelBarFill &) = delete;
    TZelBarFill &operator=(const TZelBarFill &) = delete;

    // The rectangle in page units, as FillRectangle takes it, with the brush the
    // surface had when the filler was made.
    void Fill(const TRectF &rect);
    // Draws the bars filled so far; the filler can go on filling.
    void Flush();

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

    // The images a run of bars is blended in, over each other, and their pixels.
    struct TLayers
    {
        QRect Bounds;
        std::vector<QImage> Images;
        std::vector<uint32_t *> Pixels;
        void Add();
    };

    bool AddSpans(const QRectF &area);
    void Blend(TLayers &layers, size_t offset, uint32_t pixel) const;

    TZelGraphics &m_g;
    bool m_quick = false;
    QTransform m_toDevice;
    QRect m_safe;          // device pixels every clip in force surely includes
    uint32_t m_color = 0;  // premultiplied, opaque
    std::vector<TSpan> m_spans;
    std::vector<TSpan> m_rectSpans; // the spans of the rectangle being added
    int m_firstColumn = 0;
    int m_lastColumn = 0;
};
