#include "layout/drawing/ZelGraphicsDirectPixels.h"

#include "layout/drawing/ZelGraphics.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <utility>
#include <vector>

TZelDirectPixels::TZelDirectPixels(TZelGraphics &g)
{
    QPainter &painter = g.GPGraphics();
    QPaintEngine *engine = painter.paintEngine();
    // The image the engine paints in: the painter's device, or for a widget the image
    // of its window.
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image)
        return;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return;
    const QTransform toDevice = painter.deviceTransform();
    const QTransform world = painter.worldTransform();
    if (image->devicePixelRatio() != 1 || painter.viewTransformEnabled() || toDevice.type() > QTransform::TxScale
        || !(toDevice.m11() > 0) || !(toDevice.m22() > 0) || toDevice.m11() != world.m11()
        || toDevice.m22() != world.m22())
        return;
    // A widget lies in its window's image by whole pixels.
    const double offsetX = toDevice.dx() - world.dx();
    const double offsetY = toDevice.dy() - world.dy();
    if (!(std::fabs(offsetX - std::round(offsetX)) < 1e-6 && std::fabs(offsetY - std::round(offsetY)) < 1e-6
          && std::fabs(offsetX) < 1e7 && std::fabs(offsetY) < 1e7))
        return;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !g.ClipIsRect())
        return;

    // Qt rounds a clip rectangle to whole pixels: its bounds are taken a pixel inside.
    QRect safe = image->rect();
    const QRegion systemClip = engine->systemClip();
    if (!systemClip.isEmpty())
        safe &= systemClip.boundingRect();
    QRect around = safe;
    if (painter.hasClipping()) {
        const QRectF clip = toDevice.mapRect(painter.clipBoundingRect());
        const double left = std::ceil(clip.left() + 1);
        const double top = std::ceil(clip.top() + 1);
        const double right = std::floor(clip.right() - 1);
        const double bottom = std::floor(clip.bottom() - 1);
        const double limit = 1e7;
        if (!(right > left && bottom > top) || !(std::fabs(left) < limit && std::fabs(right) < limit)
            || !(std::fabs(top) < limit && std::fabs(bottom) < limit))
            return;
        safe &= QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
        around &= QRect(QPoint(int(std::floor(clip.left() - 1)), int(std::floor(clip.top() - 1))),
                        QPoint(int(std::ceil(clip.right() + 1)), int(std::ceil(clip.bottom() + 1))));
    }
    if (safe.isEmpty())
        return;
    m_painter = &painter;
    m_image = image;
    m_around = around;
    // The buffer the paint engine draws in (bits() would copy an image shared since).
    m_bits = const_cast<uchar *>(image->constBits());
    m_bytesPerLine = image->bytesPerLine();
    m_toDevice = toDevice;
    m_offset = QPoint(int(std::round(offsetX)), int(std::round(offsetY)));
    m_safe = safe;
}

const std::optional<QRect> &TZelDirectPixels::Clip()
{
    if (!m_clipAsked && m_image) {
        m_clipAsked = true;
        m_clip = AskClip();
    }
    return m_clip;
}

// Qt rounds a clip rectangle to device pixels by rules that differ between its
// versions. So the clip is asked of Qt: a row of pixels across the clip's left and
// right edges and a column across its top and bottom edges are cleared and filled
// through the painter, the pixels it filled are the clip's, and the pixels are put
// back as they were.
std::optional<QRect> TZelDirectPixels::AskClip() const
{
    if (m_around == m_safe)
        return m_safe;
    const int row = m_safe.center().y();
    const int column = m_safe.center().x();
    const QRect across(m_around.left(), row, m_around.width(), 1);
    const QRect down(column, m_around.top(), 1, m_around.height());
    std::vector<uint32_t> kept;
    kept.reserve(size_t(across.width() + down.height()));
    auto *bits = const_cast<uchar *>(m_image->constBits());
    const auto pixel = [&](int x, int y) -> uint32_t & {
        return reinterpret_cast<uint32_t *>(bits + qsizetype(y) * m_bytesPerLine)[x];
    };
    for (int x = across.left(); x <= across.right(); ++x)
        kept.push_back(std::exchange(pixel(x, row), 0));
    for (int y = down.top(); y <= down.bottom(); ++y)
        kept.push_back(std::exchange(pixel(column, y), 0));

    m_painter->save();
    m_painter->setWorldTransform(QTransform());
    m_painter->setOpacity(1);
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->fillRect(across.translated(-m_offset), QColor(Qt::white));
    m_painter->fillRect(down.translated(-m_offset), QColor(Qt::white));
    m_painter->restore();

    // The filled pixels of a line: one unbroken run of fully filled pixels.
    const auto filledRun = [](auto at, int from, int to) -> std::optional<std::pair<int, int>> {
        std::optional<std::pair<int, int>> run;
        for (int i = from; i <= to; ++i) {
            const uint32_t value = at(i);
            if (value == 0)
                continue;
            if (value != 0xFFFFFFFF || (run && run->second != i - 1))
                return std::nullopt;
            run = run ? std::pair(run->first, i) : std::pair(i, i);
        }
        return run;
    };
    const auto horizontal = filledRun([&](int x) { return pixel(x, row); }, across.left(), across.right());
    const auto vertical = filledRun([&](int y) { return pixel(column, y); }, down.top(), down.bottom());

    // Backwards: the pixel where the row and the column cross was kept twice, the
    // second time already cleared.
    auto restore = kept.crbegin();
    for (int y = down.bottom(); y >= down.top(); --y)
        pixel(column, y) = *restore++;
    for (int x = across.right(); x >= across.left(); --x)
        pixel(x, row) = *restore++;

    if (!horizontal || !vertical)
        return std::nullopt;
    const QRect clip(QPoint(horizontal->first, vertical->first), QPoint(horizontal->second, vertical->second));
    if (!clip.contains(m_safe))
        return std::nullopt;
    return clip;
}
