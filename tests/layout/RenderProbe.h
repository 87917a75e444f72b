#pragma once
// Rendering fixtures of the layout tests: pages rendered into QImages whose pixels
// are probed at computed positions (no golden images, which break with font
// rasterisation).
#include "layout/drawing/ZelGraphics.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <cmath>
#include <functional>

namespace kxtest {

// A page of `width` x `height` pixels at `dpi`. At 300 dpi one layout unit is one
// pixel at zoom 1.
inline QImage MakePage(int width, int height, int dpi = 300, QColor fill = Qt::white)
{
    QImage page(width, height, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    page.fill(fill);
    return page;
}

// Draws on `page` through a surface in `unit` that lives for the call.
inline void DrawOn(QImage &page, TZelPageUnit unit, const std::function<void(TZelGraphics &)> &draw)
{
    QPainter painter(&page);
    TZelGraphics g(painter, unit);
    draw(g);
}

inline bool Near(QRgb actual, QRgb expected, int tolerance = 40)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
           && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

inline bool IsDark(const QImage &page, int x, int y) { return qGray(page.pixel(x, y)) < 128; }

// Rows of dark pixels through (x, y), counted up and down from it.
inline int DarkRunAcross(const QImage &page, int x, int y)
{
    if (!IsDark(page, x, y))
        return 0;
    int top = y;
    while (top > 0 && IsDark(page, x, top - 1))
        --top;
    int bottom = y;
    while (bottom + 1 < page.height() && IsDark(page, x, bottom + 1))
        ++bottom;
    return bottom - top + 1;
}

// The bounding box of the pixels that differ clearly from `background`.
inline QRect InkBounds(const QImage &page, QRgb background = qRgb(255, 255, 255))
{
    QRect bounds;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!Near(page.pixel(x, y), background, 60))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline bool IsBlank(const QImage &page, QRgb background = qRgb(255, 255, 255))
{
    return InkBounds(page, background).isNull();
}

} // namespace kxtest
