#pragma once
// The surface of a drawing test that compares pixels: an image of noise under the
// drawing (so that every blend shows), a page moved and zoomed by any fraction, and
// perhaps a clip.
#include "layout/drawing/ZelGraphics.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kxtest {

struct TSurfaceScene
{
    QSize Size;
    QImage::Format Format = QImage::Format_ARGB32_Premultiplied;
    QPointF Translation;
    float Zoom = 1;
    bool Clipped = false;
    TRectF Clip;
};

// Device pixels to page units on the scene's surface.
inline QTransform ToPage(const TSurfaceScene &scene)
{
    QImage probe(std::max(1, scene.Size.width()), std::max(1, scene.Size.height()), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&probe);
    painter.translate(scene.Translation);
    TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
    g.SetZoom(scene.Zoom);
    return painter.combinedTransform().inverted();
}

// Premultiplied noise of every alpha, opaque in formats without alpha.
inline QImage NoiseImage(const TSurfaceScene &scene, quint32 seed)
{
    QImage image(scene.Size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    const bool opaque = scene.Format != QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = opaque ? 255 : random.bounded(256);
            line[x] = qRgba(random.bounded(alpha + 1), random.bounded(alpha + 1), random.bounded(alpha + 1), alpha);
        }
    }
    return image.convertToFormat(scene.Format);
}

// Draws on noise of `seed` through a surface set up as the scene says.
inline QImage DrawOnNoise(const TSurfaceScene &scene, quint32 seed, const std::function<void(TZelGraphics &)> &draw)
{
    QImage image = NoiseImage(scene, seed);
    QPainter painter(&image);
    painter.translate(scene.Translation);
    TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
    g.SetZoom(scene.Zoom);
    if (scene.Clipped)
        g.SetClip(scene.Clip);
    draw(g);
    return image;
}

inline ::testing::AssertionResult SameImages(const QImage &expected, const QImage &actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                     << actual.pixel(x, y) << ", expected " << expected.pixel(x, y);
    return ::testing::AssertionSuccess();
}

} // namespace kxtest
