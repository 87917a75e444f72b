#include "layout/drawing/ZelGraphObj.h"

#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace ZelGraphObj;

namespace {

// Layout coordinates come from files; sums of them are taken in 64 bits and saturated.
int saturated(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Half-open containment in 64 bits, so that widening a button near the integer
// limits cannot overflow.
bool containsWidened(const TRect &r, int margin, TPoint p)
{
    return int64_t(r.Left) - margin <= p.X && p.X < int64_t(r.Right) + margin && int64_t(r.Top) - margin <= p.Y
           && p.Y < int64_t(r.Bottom) + margin;
}

// The order in which overlapping buttons are tried: the lower code wins.
constexpr std::array<int, 8> ButtonCodes = {1, 2, 3, 4, 6, 8, 9, 12};

// The frame's colours are class-library colours; PenColor is held as ARGB but
// reinterpreted bit for bit.
TColor asColor(TAlphaColor value) { return TColor(value); }

} // namespace

// --- bounds ---------------------------------------------------------------------------------

void TzelCustomGraphObj::SetBoundsRect(const TRect &rect)
{
    m_left = rect.Left;
    m_top = rect.Top;
    m_width = saturated(int64_t(rect.Right) - rect.Left);
    m_height = saturated(int64_t(rect.Bottom) - rect.Top);
}

void TzelCustomGraphObj::SetSize(TSize size)
{
    m_width = size.cx;
    m_height = size.cy;
}

void TzelCustomGraphObj::NormalizeBoundsRect()
{
    const int64_t right = int64_t(m_left) + m_width;
    const int64_t bottom = int64_t(m_top) + m_height;
    const int64_t left = std::min<int64_t>(m_left, right);
    const int64_t top = std::min<int64_t>(m_top, bottom);
    const int64_t width = std::max<int64_t>(std::abs(int64_t(m_width)), MinNormalSize);
    const int64_t height = std::max<int64_t>(std::abs(int64_t(m_height)), MinNormalSize);
    SetBoundsRect({saturated(left), saturated(top), saturated(left + width), saturated(top + height)});
}

void TzelCustomGraphObj::SetObjName(const QString &name) { m_objName = name; }

// --- drawing ----------------------------------------------------------------------------------

void TzelCustomGraphObj::Draw(TZelGraphics &g)
{
    g.SetPen(asColor(m_penColor), g.PointToPageUnits(m_penSize), zdsSolid);
    if (m_width <= 0 || m_height <= 0)
        return;
    DrawBackground(g);
    DrawContent(g);
    DrawFrame(g);
}

void TzelCustomGraphObj::Draw(QPainter &painter, const TRect &rect)
{
    SetBoundsRect(rect);
    TZelGraphics g(painter, zpuMillimeter);
    Draw(g);
}

void TzelCustomGraphObj::DrawBackground(TZelGraphics &g)
{
    g.SetBrushColor(m_color);
    g.FillRectangle(BoundsRect());
}

void TzelCustomGraphObj::DrawFrame(TZelGraphics &g)
{
    TRect r = BoundsRect();
    if (r.Right < r.Left)
        std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top)
        std::swap(r.Top, r.Bottom);
    g.ResetClip();
    const TZelDashStyle dash = m_state.testFlag(gosPressed) ? zdsDot : zdsSolid;

    if (m_state.testFlag(gosFocused)) {
        g.SetPen(m_hotColor, g.PointToPageUnits(1.1f * m_penSize), dash);
        g.DrawRectangle(r);
    } else if (m_state.testFlag(gosSelected)) {
        g.SetPen(asColor(m_penColor), g.PointToPageUnits(m_penSize), dash);
        g.DrawRectangle(r);
    } else if (!(m_penSize <= 0)) { // a size that is not a number draws too
        g.SetPen(asColor(m_penColor), g.PointToPageUnits(m_penSize), dash);
        drawBorderSides(g, r);
    }

    if (m_state.testFlag(gosSelected))
        drawResizeHandles(g, r);

    g.SetPen(asColor(m_penColor), g.PointToPageUnits(m_penSize), zdsSolid);
}

void TzelCustomGraphObj::drawBorderSides(TZelGraphics &g, const TRect &r)
{
    // Each side runs on from the end of the previous one, clockwise from the top-left.
    if (m_borderFlags & BorderTop)
        g.DrawLine(r.Left, r.Top, r.Right, r.Top);
    if (m_borderFlags & BorderRight)
        g.DrawLine(r.Right, r.Top, r.Right, r.Bottom);
    if (m_borderFlags & BorderBottom)
        g.DrawLine(r.Right, r.Bottom, r.Left, r.Bottom);
    if (m_borderFlags & BorderLeft)
        g.DrawLine(r.Left, r.Bottom, r.Left, r.Top);
}

void TzelCustomGraphObj::drawResizeHandles(TZelGraphics &g, const TRect &r)
{
    // Radius and outline are divided by the page scale, which the surface multiplies
    // back: the handles keep their size on screen whatever the page scale.
    const float radius = g.PointToPageUnits(float(ResizeBtnRadius())) / g.PageScale();
    g.SetPenDashStyle(zdsSolid); // in the frame's colour

    g.SetPenWidth(g.PointToPageUnits(1) / g.PageScale());
    g.SetBrushColor(TAlphaColor(0xFFFFFFFF));

    const float left = float(r.Left);
    const float top = float(r.Top);
    const float right = float(r.Right);
    const float bottom = float(r.Bottom);
    const float centerX = float((double(r.Left) + r.Right) / 2);
    const float centerY = float((double(r.Top) + r.Bottom) / 2);
    const auto handle = [&g, radius](float x, float y) { g.DrawAndFillEllipse(x, y, radius, radius); };

    handle(left, top);
    handle(right, top);
    handle(right, bottom);
    handle(left, bottom);
    if (radius < m_width / 4.0f) {
        handle(centerX, top);
        handle(centerX, bottom);
    }
    if (radius < m_height / 4.0f) {
        handle(right, centerY);
        handle(left, centerY);
    }
    g.SetBrushColor(m_color);
}

// --- editing ------------------------------------------------------------------------------------

TRect TzelCustomGraphObj::GetResizeButtons(int index) const
{
    const int64_t right = int64_t(m_left) + m_width;
    const int64_t bottom = int64_t(m_top) + m_height;
    const int64_t centerX = m_left + int64_t(m_width) / 2;
    const int64_t centerY = m_top + int64_t(m_height) / 2;
    int64_t x = 0;
    int64_t y = 0;
    switch (index) {
    case 1:
        x = m_left;
        y = centerY;
        break;
    case 2:
        x = centerX;
        y = m_top;
        break;
    case 3:
        x = m_left;
        y = m_top;
        break;
    case 4:
        x = right;
        y = centerY;
        break;
    case 6:
        x = right;
        y = m_top;
        break;
    case 8:
        x = centerX;
        y = bottom;
        break;
    case 9:
        x = m_left;
        y = bottom;
        break;
    case 12:
        x = right;
        y = bottom;
        break;
    default: return {};
    }
    const int radius = ResizeBtnRadius();
    return {saturated(x - radius), saturated(y - radius), saturated(x + radius), saturated(y + radius)};
}

int TzelCustomGraphObj::HitDetect(TPoint point) const
{
    for (const int code : ButtonCodes)
        if (containsWidened(GetResizeButtons(code), HitMargin, point))
            return code;
    const bool inside = m_left <= point.X && point.X < int64_t(m_left) + m_width && m_top <= point.Y
                        && point.Y < int64_t(m_top) + m_height;
    return inside ? HitInside : HitNothing;
}

void TzelCustomGraphObj::Invalidate(const QTransform &toDevice, const TInvalidateRect &invalidate) const
{
    if (!invalidate)
        return;
    // The handles reach beyond the bounds by their radius in points plus half their
    // outline, and a focused frame by half its width: all of that must be repainted,
    // or traces of them stay behind when the object moves or loses the selection.
    const float handleReach = ZelGraphics::PointsToUnits(ZelGraphics::LayoutPageUnit, ResizeBtnRadius() + 0.5f);
    const float frameReach = ZelGraphics::PointsToUnits(ZelGraphics::LayoutPageUnit, 0.55f * m_penSize);
    const double margin =
        std::max<double>({double(ResizeBtnRadius()), handleReach, std::isfinite(frameReach) ? frameReach : 0.0});
    const QRectF area(double(m_left) - margin, double(m_top) - margin, double(m_width) + 2 * margin,
                      double(m_height) + 2 * margin);
    // One more pixel each way for antialiased edges.
    invalidate(toDevice.mapRect(area.normalized()).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// --- chart object ------------------------------------------------------------------------------------

void TzelChartObj::DrawContent(TZelGraphics &) {}

TRect TzelChartObj::ChartRect() const
{
    const TRect bounds = BoundsRect();
    int64_t left = bounds.Left;
    int64_t top = bounds.Top;
    int64_t right = int64_t(Left()) + Width();
    int64_t bottom = int64_t(Top()) + Height();
    const TRect &m = m_chartMargins;
    if (int64_t(m.Left) + m.Right < Width()) {
        left += m.Left;
        right -= m.Right;
    }
    if (int64_t(m.Top) + m.Bottom < Height()) {
        top += m.Top;
        bottom -= m.Bottom;
    }
    return {saturated(left), saturated(top), saturated(right), saturated(bottom)};
}
