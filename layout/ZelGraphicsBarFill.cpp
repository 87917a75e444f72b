#include "layout/ZelGraphicsBarFill.h"

#include "layout/ZelGraphics.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Qt's rasterizer works in 16.16 fixed point.
using TFixed = int64_t;
constexpr TFixed FixedOne = 65536;

TFixed toFixed(double x)
{
    const double scaled = x * double(FixedOne);
    if (scaled > double(std::numeric_limits<TFixed>::max()))
        return std::numeric_limits<TFixed>::max();
    if (scaled < double(std::numeric_limits<TFixed>::min()))
        return std::numeric_limits<TFixed>::min();
    return TFixed(scaled);
}

TFixed fixedMultiply(TFixed a, TFixed b) { return TFixed((static_cast<long long>(a) * static_cast<long long>(b)) >> 16); }

// Whether two coordinates fall within the same 1/64 pixel, as the rasterizer decides.
bool samePosition(double a, double b) { return int((b - a) * 64.) == 0; }

// x * a / 255 per channel with the rounding of Qt's blending.
uint32_t byteMultiply(uint32_t x, uint32_t a)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = ((x >> shift) & 0xFF) * a;
        result |= (((t + (t >> 8) + 0x80) >> 8) & 0xFF) << shift;
    }
    return result;
}

// `source` over `destination`, both premultiplied, as Qt blends them.
uint32_t sourceOver(uint32_t source, uint32_t destination)
{
    return source + byteMultiply(destination, 255 - (source >> 24));
}

// Columns of pending bars blended in one image draw; more would make the images
// tall and mostly empty where the line climbs or falls steeply.
constexpr int ColumnsPerDraw = 64;

} // namespace

TZelBarFill::TZelBarFill(TZelGraphics &g) : m_g(g)
{
    QPainter &painter = g.GPGraphics();
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = painter.device();
    const QColor color = g.Brush().color();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image)
        return;
    const QImage &image = *static_cast<const QImage *>(device);
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return;
    m_toDevice = painter.deviceTransform();
    if (image.devicePixelRatio() != 1 || painter.viewTransformEnabled() || m_toDevice != painter.worldTransform()
        || m_toDevice.type() > QTransform::TxScale || !(m_toDevice.m11() > 0) || !(m_toDevice.m22() > 0))
        return;
    if (g.Brush().style() != Qt::SolidPattern || color.alpha() != 255 || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !painter.testRenderHint(QPainter::Antialiasing) || !g.ClipIsRect())
        return;

    // The rasterizer bounds each rectangle by the clip's bounds; a rectangle within
    // them is never cut, and only those are worked out here. Qt rounds a clip
    // rectangle to whole pixels, so its bounds are taken a pixel inside.
    m_safe = image.rect();
    const QRegion systemClip = engine->systemClip();
    if (!systemClip.isEmpty())
        m_safe &= systemClip.boundingRect();
    if (painter.hasClipping()) {
        const QRectF clip = m_toDevice.mapRect(painter.clipBoundingRect());
        if (!clip.isValid() || !std::isfinite(clip.left()) || !std::isfinite(clip.right())
            || !std::isfinite(clip.top()) || !std::isfinite(clip.bottom()))
            return;
        const double margin = 1;
        const double left = std::ceil(clip.left() + margin);
        const double top = std::ceil(clip.top() + margin);
        const double right = std::floor(clip.right() - margin);
        const double bottom = std::floor(clip.bottom() - margin);
        if (!(right > left && bottom > top) || std::fabs(left) > 1e7 || std::fabs(right) > 1e7
            || std::fabs(top) > 1e7 || std::fabs(bottom) > 1e7)
            return;
        m_safe &= QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
    }
    if (m_safe.isEmpty())
        return;
    m_color = color.rgba() | 0xFF000000u;
    m_quick = true;
}

TZelBarFill::~TZelBarFill() { Flush(); }

void TZelBarFill::Fill(const TRectF &rect)
{
    if (!m_quick) {
        m_g.FillRectangle(rect);
        return;
    }
    // The area exactly as FillRectangle makes it.
    const float x = rect.Left;
    const float y = rect.Top;
    const float width = rect.Width();
    const float height = rect.Height();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        return;
    const QRectF area = QRectF(x, y, width, height).normalized();
    if (!AddSpans(area)) {
        Flush();
        m_g.FillRectangle(rect);
        return;
    }
    if (m_rectSpans.empty())
        return;
    int first = m_rectSpans.front().X;
    int last = first;
    for (const TSpan &span : m_rectSpans) {
        first = std::min(first, span.X);
        last = std::max(last, span.X + span.Length - 1);
    }
    if (!m_spans.empty()
        && (std::max(last, m_lastColumn) - std::min(first, m_firstColumn) >= ColumnsPerDraw))
        Flush();
    if (m_spans.empty()) {
        m_firstColumn = first;
        m_lastColumn = last;
    } else {
        m_firstColumn = std::min(m_firstColumn, first);
        m_lastColumn = std::max(m_lastColumn, last);
    }
    m_spans.insert(m_spans.end(), m_rectSpans.begin(), m_rectSpans.end());
}

// The spans Qt's rasterizer makes of an antialiased rectangle under a scaling
// transform: the rectangle becomes a line through the middles of its left and right
// sides, as thick as the rectangle is high, and that line a vertical one; the
// coverage of a pixel is its row's share times its column's share, in fixed point.
// False when the rectangle comes near the safe bounds, where Qt would cut it.
bool TZelBarFill::AddSpans(const QRectF &area)
{
    m_rectSpans.clear();
    if (area.isEmpty())
        return true;
    const QPointF a = m_toDevice.map((area.topLeft() + area.bottomLeft()) * 0.5f);
    const QPointF b = m_toDevice.map((area.topRight() + area.bottomRight()) * 0.5f);
    qreal width = area.height() / area.width();
    if (a == b || !(width > 0.0))
        return true;
    const QRectF safe(m_safe.left(), m_safe.top(), m_safe.width(), m_safe.height());
    if (!safe.contains(a) || !safe.contains(b))
        return false;

    QPointF pa = a;
    QPointF pb = b;
    if (samePosition(pa.y(), pb.y())) {
        const qreal x = (pa.x() + pb.x()) * 0.5f;
        const qreal dx = std::fabs(pb.x() - pa.x()) * 0.5f;
        const qreal y = pa.y();
        const qreal dy = width * dx;
        pa = QPointF(x, y - dy);
        pb = QPointF(x, y + dy);
        width = 1 / width;
    }
    if (!samePosition(pa.x(), pb.x()))
        return false; // not a scaled rectangle
    if (pa.y() > pb.y())
        std::swap(pa, pb);
    const qreal dy = pb.y() - pa.y();
    const qreal halfWidth = 0.5f * width * dy;
    const qreal left = pa.x() - halfWidth;
    const qreal right = pa.x() + halfWidth;
    if (!(left >= safe.left() && right <= safe.right() && pa.y() >= safe.top() && pb.y() <= safe.bottom()))
        return false;
    if (samePosition(left, right) || samePosition(pa.y(), pb.y()))
        return true;

    const int iLeft = int(left);
    const int iRight = int(right);
    const TFixed leftWidth = TFixed(iLeft + 1) * FixedOne - toFixed(left);
    const TFixed rightWidth = toFixed(right) - TFixed(iRight) * FixedOne;
    TFixed coverage[3];
    int xs[3];
    int lengths[3];
    int n = 1;
    if (iLeft == iRight) {
        coverage[0] = (leftWidth + rightWidth - FixedOne) * 255;
        xs[0] = iLeft;
        lengths[0] = 1;
    } else {
        coverage[0] = leftWidth * 255;
        xs[0] = iLeft;
        lengths[0] = 1;
        if (leftWidth == FixedOne) {
            lengths[0] = iRight - iLeft;
        } else if (iRight - iLeft > 1) {
            coverage[1] = 255 * FixedOne;
            xs[1] = iLeft + 1;
            lengths[1] = iRight - iLeft - 1;
            ++n;
        }
        if (rightWidth) {
            coverage[n] = rightWidth * 255;
            xs[n] = iRight;
            lengths[n] = 1;
            ++n;
        }
    }

    const TFixed topRow = TFixed(int(pa.y())) * FixedOne;
    const TFixed bottomRow = TFixed(int(pb.y())) * FixedOne;
    const TFixed top = toFixed(pa.y());
    const TFixed bottom = toFixed(pb.y());
    // A row's coverage is its share of the height times the column's share. The
    // rows between the first and the last are covered fully: one span each.
    const auto rowValue = [&](TFixed row, int i) {
        const TFixed rowHeight = std::min(row + FixedOne, bottom) - std::max(row, top);
        return int(fixedMultiply(rowHeight, coverage[i]) >> 16);
    };
    const auto add = [&](int i, int first, int last, int value) {
        // Qt keeps a span's coverage in a byte and skips spans without any.
        if (value != 0 && lengths[i] != 0 && uint8_t(value) != 0 && first <= last)
            m_rectSpans.push_back({xs[i], lengths[i], first, last, uint8_t(value)});
    };
    const int firstRow = int(topRow >> 16);
    const int lastRow = int(bottomRow >> 16);
    for (int i = 0; i < n; ++i) {
        add(i, firstRow, firstRow, rowValue(topRow, i));
        if (lastRow > firstRow) {
            add(i, firstRow + 1, lastRow - 1, rowValue(topRow + FixedOne, i));
            add(i, lastRow, lastRow, rowValue(bottomRow, i));
        }
    }
    return true;
}

// Blends `pixel` at the place `offset` of the layers over what earlier bars left
// there. Pixels that two bars only partly cover are blended in turn: the second goes
// to the next layer, which is drawn over the first.
void TZelBarFill::Blend(TLayers &layers, size_t offset, uint32_t pixel) const
{
    size_t used = 0; // layers holding something at this pixel
    while (used < layers.Pixels.size() && layers.Pixels[used][offset] != 0)
        ++used;
    if (used == 0) {
        layers.Pixels[0][offset] = pixel;
        return;
    }
    if ((pixel >> 24) == 255) {
        layers.Pixels[0][offset] = pixel;
        for (size_t layer = 1; layer < used; ++layer)
            layers.Pixels[layer][offset] = 0;
        return;
    }
    uint32_t &below = layers.Pixels[used - 1][offset];
    if ((below >> 24) == 255) {
        below = sourceOver(pixel, below); // opaque: the same over anything
        return;
    }
    if (used == layers.Pixels.size())
        layers.Add();
    layers.Pixels[used][offset] = pixel;
}

void TZelBarFill::TLayers::Add()
{
    Images.emplace_back(Bounds.size(), QImage::Format_ARGB32_Premultiplied);
    Images.back().fill(0);
    // Rows of a premultiplied 32-bit image follow each other without padding.
    Pixels.push_back(reinterpret_cast<uint32_t *>(Images.back().bits()));
}

void TZelBarFill::Flush()
{
    if (m_spans.empty())
        return;
    int top = m_spans.front().Top;
    int bottom = m_spans.front().Bottom;
    for (const TSpan &span : m_spans) {
        top = std::min(top, span.Top);
        bottom = std::max(bottom, span.Bottom);
    }
    TLayers layers;
    layers.Bounds = QRect(QPoint(m_firstColumn, top), QPoint(m_lastColumn, bottom));
    layers.Add();
    const size_t stride = size_t(layers.Bounds.width());
    for (const TSpan &span : m_spans) {
        const uint32_t pixel = span.Coverage == 255 ? m_color : byteMultiply(m_color, span.Coverage);
        for (int y = span.Top; y <= span.Bottom; ++y) {
            const size_t offset = size_t(y - top) * stride + size_t(span.X - m_firstColumn);
            if (span.Coverage == 255) {
                // Covers whatever earlier bars left there.
                std::fill_n(layers.Pixels[0] + offset, span.Length, m_color);
                for (size_t layer = 1; layer < layers.Pixels.size(); ++layer)
                    std::fill_n(layers.Pixels[layer] + offset, span.Length, 0u);
                continue;
            }
            for (int i = 0; i < span.Length; ++i) {
                uint32_t &first = layers.Pixels[0][offset + size_t(i)];
                if (first == 0)
                    first = pixel; // mostly: nothing there yet
                else
                    Blend(layers, offset + size_t(i), pixel);
            }
        }
    }
    m_spans.clear();

    QPainter &painter = m_g.GPGraphics();
    const QTransform page = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    for (const QImage &layer : layers.Images)
        painter.drawImage(layers.Bounds.topLeft(), layer);
    painter.setWorldTransform(page);
}
