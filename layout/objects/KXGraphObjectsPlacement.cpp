// Placement of layout objects: moving and resizing for the page editor, the page
// side an object stands against, and the line point where the connector line from
// the feature's spot on the part picture meets it.
#include "layout/objects/KXGraphObjects.h"

#include <cmath>
#include <optional>
#include <limits>

namespace {

// Border points of a rectangle by resize-button code: the middles of the edges
// (1 left, 2 top, 4 right, 8 bottom) and the corners (3, 6, 9, 12).
std::optional<TPoint> borderPoint(const TRect &r, int code)
{
    const TPoint c = r.CenterPoint();
    switch (code) {
    case 1: return TPoint{r.Left, c.Y};
    case 2: return TPoint{c.X, r.Top};
    case 3: return TPoint{r.Left, r.Top};
    case 4: return TPoint{r.Right, c.Y};
    case 6: return TPoint{r.Right, r.Top};
    case 8: return TPoint{c.X, r.Bottom};
    case 9: return TPoint{r.Left, r.Bottom};
    case 12: return TPoint{r.Right, r.Bottom};
    default: return std::nullopt;
    }
}

// The border point facing a feature at slope `n` (rise over run towards the feature,
// scaled by the object's aspect, y growing downwards), for a feature to the right of
// the centre or not.
int borderCodeTowards(float n, bool featureRight)
{
    if (featureRight) {
        if (n < -1.2f)
            return 8; // bottom middle
        if (n < -0.8f)
            return 12; // bottom-right
        if (n < 0.8f)
            return 4; // right middle
        if (n < 1.2f)
            return 6; // top-right
        return 2;     // top middle
    }
    if (n < -1.2f)
        return 2; // top middle
    if (n < -0.8f)
        return 3; // top-left
    if (n < 0.8f)
        return 1; // left middle
    if (n < 1.2f)
        return 9; // bottom-left
    return 8;     // bottom middle
}

} // namespace

void TKXCustomObj::Move(int dX, int dY)
{
    SetLeft(Left() + dX);
    SetTop(Top() + dY);
}

void TKXCustomObj::StartMouseOperation(TPoint mousePos)
{
    m_refMousePos = mousePos;
    m_refBoundsRect = BoundsRect();
}

void TKXCustomObj::MoveTo(TPoint mousePos)
{
    SetLeft(m_refBoundsRect.Left + (mousePos.X - m_refMousePos.X));
    SetTop(m_refBoundsRect.Top + (mousePos.Y - m_refMousePos.Y));
}

void TKXCustomObj::ChangeSize(int resizeButtons, int dX, int dY)
{
    TRect r = BoundsRect();
    if (resizeButtons & 1)
        r.Left += dX;
    if (resizeButtons & 2)
        r.Top += dY;
    if (resizeButtons & 4)
        r.Right += dX;
    if (resizeButtons & 8)
        r.Bottom += dY;
    SetBoundsRect(r);
}

void TKXCustomObj::ChangeSizeTo(int resizeButton, TPoint mousePos)
{
    const int dX = mousePos.X - m_refMousePos.X;
    const int dY = mousePos.Y - m_refMousePos.Y;
    const TRect &ref = m_refBoundsRect;
    if (resizeButton & 1) {
        SetLeft(ref.Left + dX);
        SetWidth(ref.Width() - dX);
    }
    if (resizeButton & 4)
        SetWidth(ref.Width() + dX);
    if (resizeButton & 2) {
        SetTop(ref.Top + dY);
        SetHeight(ref.Height() - dY);
    }
    if (resizeButton & 8)
        SetHeight(ref.Height() + dY);
}

void TKXCustomObj::MoveToLinePoint(TPoint linePoint, const TRect &inner, TSize size)
{
    const int x = linePoint.X;
    const int y = linePoint.Y;
    m_linePoint = linePoint;
    if (x == inner.Left) {
        m_align = oalLeft;
        SetBoundsRect(TRect::Bounds(x - size.cx, y - size.cy / 2, size.cx, size.cy));
    } else if (x == inner.Right) {
        m_align = oalRight;
        SetBoundsRect(TRect::Bounds(x, y - size.cy / 2, size.cx, size.cy));
    } else if (y == inner.Top) {
        m_align = oalTop;
        SetBoundsRect(TRect::Bounds(x - size.cx / 2, y - size.cy, size.cx, size.cy));
    } else if (y == inner.Bottom) {
        m_align = oalBottom;
        SetBoundsRect(TRect::Bounds(x - size.cx / 2, y, size.cx, size.cy));
    } else {
        m_align = oalNone;
    }
}

void TKXCustomObj::InitPosition(const TRect &pageRect)
{
    const TPoint centre = pageRect.CenterPoint();
    SetLeft(centre.X < m_linePoint.X ? m_linePoint.X : m_linePoint.X - Width());
    SetTop(centre.Y < m_linePoint.Y ? m_linePoint.Y : m_linePoint.Y - Height());
}

void TKXCustomObj::Realign(const TRect &page)
{
    // Gaps to the sides in the order left, top, right, bottom; the first strictly
    // smallest below 100 units wins.
    const int gaps[] = {Left() - page.Left, Top() - page.Top, page.Right - (Left() + Width()),
                        page.Bottom - (Top() + Height())};
    const TObjAlign sides[] = {oalLeft, oalTop, oalRight, oalBottom};
    int best = 100;
    TObjAlign align = oalNone;
    for (int i = 0; i < 4; ++i) {
        if (gaps[i] < best) {
            best = gaps[i];
            align = sides[i];
        }
    }
    m_align = align;
    UpdateLinePoint(page);
}

void TKXCustomObj::UpdateLinePoint(const TRect &)
{
    const TRect bounds = BoundsRect();
    if (m_linePos != 0) {
        if (const auto fixed = borderPoint(bounds, m_linePos))
            m_linePoint = *fixed;
        return;
    }
    if (m_featurePos == TPoint{0, 0})
        return;
    const TPoint c = bounds.CenterPoint();
    if (bounds.Contains(m_featurePos)) {
        m_linePoint = c;
        return;
    }

    const double rise = double(m_featurePos.Y) - c.Y;
    const double slope = m_featurePos.X == c.X ? rise * 1000 : rise / (double(c.X) - m_featurePos.X);
    const double aspect = Width() == 0 ? 1000.0 : double(Height()) / Width();
    float n;
    if (aspect != 0)
        n = float(slope / aspect);
    else // a flat object: the steepest slope there is, by its sign
        n = slope > 0   ? std::numeric_limits<float>::infinity()
            : slope < 0 ? -std::numeric_limits<float>::infinity()
                        : 0.0f;
    m_linePoint = *borderPoint(bounds, borderCodeTowards(n, c.X < m_featurePos.X));

    // An object aligned to a side keeps its line point on the edge facing the feature.
    switch (m_align) {
    case oalLeft:
        if (bounds.Right < m_featurePos.X)
            m_linePoint.X = bounds.Right;
        break;
    case oalTop:
        if (bounds.Bottom < m_featurePos.Y)
            m_linePoint.Y = bounds.Bottom;
        break;
    case oalRight:
        if (m_featurePos.X < bounds.Left)
            m_linePoint.X = bounds.Left;
        break;
    case oalBottom:
        if (m_featurePos.Y < bounds.Top)
            m_linePoint.Y = bounds.Top;
        break;
    default: break;
    }
}

void TKXCustomObj::AdjustPosition(const TRect &inner, const TRect &outer, TObjAlign align)
{
    m_align = align;
    if (Left() < outer.Left)
        SetLeft(outer.Left);
    if (outer.Right - Width() < Left())
        SetLeft(outer.Right - Width());
    if (Top() < outer.Top)
        SetTop(outer.Top);
    if (outer.Bottom - Height() < Top())
        SetTop(outer.Bottom - Height());

    switch (align) {
    case oalNone: m_linePoint = BoundsRect().CenterPoint(); break;
    case oalLeft:
    case oalRight: {
        if (align == oalLeft)
            SetLeft(outer.Left);
        else
            SetLeft(outer.Right - Width());
        const TRect bounds = BoundsRect();
        TPoint lp{align == oalLeft ? bounds.Right : bounds.Left, bounds.Top + bounds.Height() / 2};
        if (lp.Y < inner.Top)
            lp.Y = bounds.Bottom;
        if (lp.Y > inner.Bottom)
            lp.Y = bounds.Top;
        m_linePoint = lp;
        break;
    }
    case oalTop:
    case oalBottom: {
        if (align == oalTop)
            SetTop(outer.Top);
        else
            SetTop(outer.Bottom - Height());
        const TRect bounds = BoundsRect();
        TPoint lp{bounds.Left + bounds.Width() / 2, align == oalTop ? bounds.Bottom : bounds.Top};
        if (lp.X < inner.Left)
            lp.X = bounds.Right;
        if (lp.X > inner.Right)
            lp.X = bounds.Left;
        m_linePoint = lp;
        break;
    }
    default: // oalCenter keeps the line point
        break;
    }
}
