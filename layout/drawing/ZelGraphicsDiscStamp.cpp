#include "layout/drawing/ZelGraphicsDiscStamp.h"

#include "layout/drawing/ZelGraphicsColumnStrips.h"
#include "layout/drawing/ZelGraphicsDirectPixels.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double MaxStampRadius = 48; // device pixels
// Below this many stamps to blend at once, sharing them out among threads costs more
// than it saves.
constexpr size_t MinSharedStamps = 2048;

// Blends `length` premultiplied pixels over `target` as Qt does (source over): a
// transparent pixel leaves its target as it is, an opaque one replaces it. Four
// pixels at a time where the processor has the instructions; the same integer
// formula gives the same pixels.
void blendRow(uint32_t *target, const uint32_t *source, int length)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(0x80);
    const auto scale = [&](__m128i channels, __m128i alpha) { // channels * alpha / 255, rounded as Qt does
        const __m128i t = _mm_mullo_epi16(channels, alpha);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    for (; i + 4 <= length; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + i));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i *>(target + i));
        __m128i inverse = _mm_srli_epi32(src, 24);
        inverse = _mm_sub_epi16(full, _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16)));
        const __m128i low = scale(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(inverse, inverse));
        const __m128i high = scale(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(inverse, inverse));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(target + i), _mm_add_epi8(src, _mm_packus_epi16(low, high)));
    }
#endif
    for (; i < length; ++i) {
        const uint32_t pixel = source[i];
        if ((pixel >> 24) == 255)
            target[i] = pixel;
        else if (pixel != 0)
            target[i] = TZelDirectPixels::SourceOver(pixel, target[i]);
    }
}

// std::round of a value well inside the range of int.
int roundHalfAway(double v)
{
    const int r = int(std::fabs(v) + 0.5);
    return v < 0 ? -r : r;
}

} // namespace

TZelDiscStamper::TZelDiscStamper(TZelGraphics &g, float radius) : m_g(g), m_radius(radius)
{
    QPainter &painter = g.GPGraphics();
    const QTransform t = painter.worldTransform();
    const bool plainScale =
        t.type() <= QTransform::TxScale && t.m11() > 0 && std::fabs(t.m11() - t.m22()) <= 1e-6 * t.m11();
    m_pixelRatio = painter.device()->devicePixelRatio();
    m_deviceRadius = radius * t.m11() * m_pixelRatio;
    m_stamp = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster
              && !painter.viewTransformEnabled() && plainScale && std::isfinite(m_deviceRadius) && m_deviceRadius > 0
              && m_deviceRadius <= MaxStampRadius;
    m_toDevice = t;
    if (m_stamp)
        painter.setWorldTransform(QTransform());
}

TZelDiscStamper::~TZelDiscStamper()
{
    if (m_stamp)
        m_g.GPGraphics().setWorldTransform(m_toDevice);
}

void TZelDiscStamper::Fill(TPointF centre, TColor color)
{
    if (!m_stamp) {
        m_g.SetBrushColor(color, 255);
        m_g.FillCircle(centre.X, centre.Y, m_radius);
        return;
    }
    const QImage &stamp = Stamp(color).Image;
    if (const std::optional<QPointF> topLeft = StampTopLeft(centre, stamp.width()))
        m_g.GPGraphics().drawImage(*topLeft, stamp);
}

void TZelDiscStamper::FillAll(const std::vector<TPointF> &centres, const std::vector<TColor> &colors)
{
    m_stamped = 0;
    if (!m_stamp) {
        for (size_t i = 0; i < centres.size(); ++i)
            Fill(centres[i], colors[i]);
        m_stamped = centres.size();
        return;
    }
    const size_t count = centres.size();
    const int side = StampSide();
    TZelDirectPixels pixels(m_g);
    const bool direct = pixels.Usable() && m_pixelRatio == 1;
    // Where stamps are blended here, in the stamper's device pixels (a widget's, where
    // the image is its window's).
    const QPoint offset = direct ? pixels.Offset() : QPoint();
    QRect bounds = direct ? pixels.Safe().translated(-offset) : QRect();
    // Kept from paint to paint: fresh memory for many discs costs more than filling it.
    static thread_local TDiscs discs;
    discs.Stamps.resize(count);
    discs.Corners.resize(count);
    discs.Ways.assign(count, TWay::None);
    size_t byQt = 0;
    for (size_t i = 0; i < count; ++i) {
        const TPointF c = centres[i];
        if (!std::isfinite(c.X) || !std::isfinite(c.Y))
            continue;
        const double x = (m_toDevice.m11() * c.X + m_toDevice.dx()) * m_pixelRatio;
        const double y = (m_toDevice.m22() * c.Y + m_toDevice.dy()) * m_pixelRatio;
        if (std::fabs(x) > 1e8 || std::fabs(y) > 1e8)
            continue;
        // Where StampTopLeft puts the stamp.
        const QPoint corner(roundHalfAway(x - side / 2.0), roundHalfAway(y - side / 2.0));
        discs.Stamps[i] = &Stamp(colors[i]);
        discs.Corners[i] = corner;
        const bool inside = direct && corner.x() >= bounds.left() && corner.y() >= bounds.top()
                            && corner.x() + side - 1 <= bounds.right() && corner.y() + side - 1 <= bounds.bottom();
        discs.Ways[i] = inside ? TWay::Blended : TWay::ByQt;
        byQt += inside ? 0 : 1;
    }
    // Stamps across the edge of the safe part are cut where the clip cuts them, if Qt
    // tells where that is.
    if (byQt > 0 && direct) {
        if (const std::optional<QRect> &clip = pixels.Clip()) {
            bounds = clip->translated(-offset);
            for (size_t i = 0; i < count; ++i)
                if (discs.Ways[i] == TWay::ByQt)
                    discs.Ways[i] = bounds.intersects(QRect(discs.Corners[i], QSize(side, side))) ? TWay::Blended
                                                                                                  : TWay::None;
        }
    }
    const QPaintDevice *device = m_g.GPGraphics().device();
    const size_t first = PackDrawn(discs, int(std::ceil(device->height() * m_pixelRatio)));
    m_stamped = count - first;
    // The discs Qt draws in their turn between runs of discs blended here.
    size_t run = first;
    for (size_t i = first; i <= count; ++i) {
        if (i < count && discs.Ways[i] == TWay::Blended)
            continue;
        BlendStamps(pixels, bounds, discs, run, i);
        if (i < count) {
            const QPoint corner = discs.Corners[i];
            m_g.GPGraphics().drawImage(QPointF(corner.x() / m_pixelRatio, corner.y() / m_pixelRatio),
                                       discs.Stamps[i]->Image);
        }
        run = i + 1;
    }
}

// Leaves out the discs not drawn and every disc whose stamp a later disc puts on the
// same pixel of a device `height` pixels high, and packs the others in their order
// at the end of the lists; returns where they start. The discs go from left to
// right, so those on one pixel follow each other in a run of discs in the same pixel
// column.
size_t TZelDiscStamper::PackDrawn(TDiscs &discs, int height) const
{
    const int side = StampSide();
    const int rowBase = -side;
    const int rows = std::max(0, height + 2 * side);
    std::vector<uint32_t> seen(size_t(rows), 0); // the column run that last stamped the row
    uint32_t columnRun = 0;
    std::optional<int> column;
    size_t packed = discs.Ways.size();
    for (size_t i = discs.Ways.size(); i-- > 0;) {
        if (discs.Ways[i] == TWay::None)
            continue;
        const QPoint corner = discs.Corners[i];
        if (corner.x() != column) {
            column = corner.x();
            ++columnRun;
        }
        const int row = corner.y() - rowBase;
        if (row >= 0 && row < rows) {
            if (seen[size_t(row)] == columnRun)
                continue;
            seen[size_t(row)] = columnRun;
        }
        // Never ahead of the disc being read: every place from here on was read.
        --packed;
        discs.Stamps[packed] = discs.Stamps[i];
        discs.Corners[packed] = corner;
        discs.Ways[packed] = discs.Ways[i];
    }
    return packed;
}

// Blends the stamps of the discs from `begin` to before `end`, all blended here, in
// their order, cut at the bounds (in the stamper's device pixels).
void TZelDiscStamper::BlendStamps(TZelDirectPixels &pixels, const QRect &bounds, const TDiscs &discs, size_t begin,
                                  size_t end) const
{
    if (begin >= end)
        return;
    const int side = StampSide();
    const QPoint offset = pixels.Offset();
    ZelGraphics::BlendInColumnStrips(
        end - begin, side, end - begin >= MinSharedStamps, [&](size_t i) { return discs.Corners[begin + i].x(); },
        [&](size_t first, size_t last, int left, int right) {
            left = std::max(left, bounds.left());
            right = std::min(right, bounds.right() + 1);
            for (size_t i = begin + first; i < begin + last; ++i) {
                const QPoint corner = discs.Corners[i];
                for (const TStampRow &row : discs.Stamps[i]->Rows) {
                    const int y = corner.y() + row.Y;
                    const int from = std::max(corner.x() + row.X, left);
                    const int to = std::min(corner.x() + row.X + row.Length, right);
                    if (y >= bounds.top() && y <= bounds.bottom() && from < to)
                        blendRow(pixels.Line(y + offset.y()) + offset.x() + from,
                                 row.Pixels + (from - corner.x() - row.X), to - from);
                }
            }
        });
}

int TZelDiscStamper::StampSide() const { return int(std::ceil(2 * m_deviceRadius)) + 2; }

// Where a stamp's top left corner goes for a disc at `centre`: the stamp's centre
// on the pixel nearest the disc's centre. None for a disc far off any device.
std::optional<QPointF> TZelDiscStamper::StampTopLeft(TPointF centre, int side) const
{
    if (!std::isfinite(centre.X) || !std::isfinite(centre.Y))
        return std::nullopt;
    // Physical pixels, then back to the painter's.
    const QPointF device = m_toDevice.map(QPointF(centre.X, centre.Y)) * m_pixelRatio;
    const double half = side / 2.0;
    if (std::fabs(device.x()) > 1e8 || std::fabs(device.y()) > 1e8)
        return std::nullopt;
    return QPointF(std::round(device.x() - half) / m_pixelRatio, std::round(device.y() - half) / m_pixelRatio);
}

const TZelDiscStamper::TStamp &TZelDiscStamper::FindStamp(TColor color)
{
    const auto held = std::find_if(m_held.cbegin(), m_held.cend(), [color](const auto &h) { return h.first == color; });
    if (held != m_held.cend()) {
        m_lastColor = color;
        m_lastStamp = held->second.get();
        return *m_lastStamp;
    }
    // Stamps are kept across paints: a page uses few colours and radii.
    static QHash<QPair<TAlphaColor, int>, std::shared_ptr<const TStamp>> stamps;
    const TAlphaColor argb = ZelGraphics::MakeAlphaColor(color, 255);
    const int radiusKey = int(std::lround(m_deviceRadius * 16));
    const QPair<TAlphaColor, int> key(argb, radiusKey);
    auto found = stamps.constFind(key);
    if (found == stamps.cend()) {
        if (stamps.size() >= 256)
            stamps.clear();
        found = stamps.insert(key, std::make_shared<const TStamp>(MakeStamp(argb)));
    }
    m_held.emplace_back(color, *found);
    m_lastColor = color;
    m_lastStamp = found->get();
    return *m_lastStamp;
}

TZelDiscStamper::TStamp TZelDiscStamper::MakeStamp(TAlphaColor argb) const
{
    const int side = StampSide();
    TStamp stamp;
    stamp.Image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    stamp.Image.fill(Qt::transparent);
    {
        QPainter painter(&stamp.Image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(argb));
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), m_deviceRadius, m_deviceRadius);
    }
    for (int y = 0; y < side; ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(stamp.Image.constScanLine(y));
        int first = 0, last = side - 1;
        while (first <= last && line[first] == 0)
            ++first;
        while (last >= first && line[last] == 0)
            --last;
        if (first <= last)
            stamp.Rows.push_back({first, y, last - first + 1, line + first});
    }
    stamp.Image.setDevicePixelRatio(m_pixelRatio);
    return stamp;
}
