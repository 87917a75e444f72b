#include "layout/drawing/ZelGraphicsBarFill.h"

#include "layout/drawing/ZelGraphics.h"
#include "layout/drawing/ZelGraphicsColumnStrips.h"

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

TFixed fixedMultiply(TFixed a, TFixed b)
{
    return TFixed((static_cast<long long>(a) * static_cast<long long>(b)) >> 16);
}

// Below this many pixels to blend at once, sharing them out among threads costs more
// than it saves.
constexpr size_t MinSharedPixels = size_t(1) << 16;

// Whether two coordinates fall within the same 1/64 pixel, as the rasterizer decides.
bool samePosition(double a, double b) { return int((b - a) * 64.) == 0; }

} // namespace

TZelBarFill::TZelBarFill(TZelGraphics &g) : m_g(g), m_pixels(g)
{
    const QPainter &painter = g.GPGraphics();
    const QColor color = g.Brush().color();
    m_quick = m_pixels.Usable() && g.Brush().style() == Qt::SolidPattern && color.alpha() == 255
              && painter.testRenderHint(QPainter::Antialiasing);
    m_color = color.rgba() | 0xFF000000u;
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
    if (!AddSpans(QRectF(x, y, width, height).normalized())) {
        Flush(); // the bars before go first
        m_g.FillRectangle(rect);
        return;
    }
    for (const TSpan &span : m_rectSpans) {
        m_spans.push_back(span);
        m_reach = std::max(m_reach, span.Length);
        m_spanPixels += size_t(span.Length) * size_t(span.Bottom - span.Top + 1);
    }
}

// Blends the spans waiting, in their order; many pixels of bars from left to right
// are shared out among threads by strips of columns.
void TZelBarFill::Flush()
{
    ZelGraphics::BlendInColumnStrips(
        m_spans.size(), m_reach, m_spanPixels >= MinSharedPixels, [&](size_t i) { return m_spans[i].X; },
        [&](size_t first, size_t last, int left, int right) {
            for (size_t i = first; i < last; ++i) {
                const TSpan &span = m_spans[i];
                const int from = std::max(span.X, left);
                const int to = std::min(span.X + span.Length, right);
                if (from >= to)
                    continue;
                const uint32_t pixel =
                    span.Coverage == 255 ? m_color : TZelDirectPixels::ByteMultiply(m_color, span.Coverage);
                if (to - from == 1) {
                    m_pixels.BlendColumn(from, span.Top, span.Bottom, pixel);
                    continue;
                }
                for (int row = span.Top; row <= span.Bottom; ++row)
                    m_pixels.BlendRun(from, row, to - from, pixel);
            }
        });
    m_spans.clear();
    m_reach = 0;
    m_spanPixels = 0;
}

// The spans Qt's rasterizer makes of an antialiased rectangle under a scaling
// transform: the rectangle becomes a line through the middles of its left and right
// sides, as thick as the rectangle is high, and that line a vertical one; the
// coverage of a pixel is its row's share times its column's share, in fixed point.
// False when the rectangle comes near the safe bounds, where Qt could cut it.
bool TZelBarFill::AddSpans(const QRectF &area)
{
    m_rectSpans.clear();
    if (area.isEmpty())
        return true;
    const QPointF a = m_pixels.ToDevice().map((area.topLeft() + area.bottomLeft()) * 0.5f);
    const QPointF b = m_pixels.ToDevice().map((area.topRight() + area.bottomRight()) * 0.5f);
    qreal width = area.height() / area.width();
    if (a == b || !(width > 0.0))
        return true;
    const QRect &bounds = m_pixels.Safe();
    const QRectF safe(bounds.left(), bounds.top(), bounds.width(), bounds.height());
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
