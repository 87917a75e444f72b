#include "layout/drawing/ZelGraphicsDirectPixels.h"

#include "layout/drawing/ZelGraphics.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

TZelDirectPixels::TZelDirectPixels(TZelGraphics &g)
{
    QPainter &painter = g.GPGraphics();
    const QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = painter.device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image)
        return;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return;
    const QTransform toDevice = painter.deviceTransform();
    if (image->devicePixelRatio() != 1 || painter.viewTransformEnabled() || toDevice != painter.worldTransform()
        || toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0) || !(toDevice.m22() > 0))
        return;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !g.ClipIsRect())
        return;

    // Qt rounds a clip rectangle to whole pixels: its bounds are taken a pixel inside.
    QRect safe = image->rect();
    const QRegion systemClip = engine->systemClip();
    if (!systemClip.isEmpty())
        safe &= systemClip.boundingRect();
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
    }
    if (safe.isEmpty())
        return;
    m_image = image;
    // The buffer the paint engine draws in (bits() would copy an image shared since).
    m_bits = const_cast<uchar *>(image->constBits());
    m_bytesPerLine = image->bytesPerLine();
    m_toDevice = toDevice;
    m_safe = safe;
}
