/*
 * Registers the frame type with the factory, makes each new frame transparent in the
 * default-header scope, and decides what a mouse point hits. HitDetect first tries the resize
 * buttons in ButtonCodes order, each widened by HitReach, and then tests the border. The border
 * test uses 64-bit rectangles, so widening coordinates near the integer limits cannot overflow.
 */
#include "layout/objects/KXFrame.h"

#include "core/common/ZelLang.h"

#include <array>

namespace {

// The order in which overlapping buttons are tried: the lower code wins.
constexpr std::array<int, 8> ButtonCodes = {1, 2, 3, 4, 6, 8, 9, 12};

// A rectangle in 64 bits: widening one near the integer limits must not overflow.
struct TWideRect
{
    int64_t Left, Top, Right, Bottom;

    TWideRect Inflated(int64_t d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
    // Half-open: a point on the right or bottom edge is outside.
    bool Contains(TPoint p) const { return Left <= p.X && p.X < Right && Top <= p.Y && p.Y < Bottom; }
    bool Overlaps(const TWideRect &r) const
    {
        return Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom;
    }
    bool Inside(const TWideRect &r) const
    {
        return r.Left <= Left && Right <= r.Right && r.Top <= Top && Bottom <= r.Bottom;
    }
};

TWideRect wide(const TRect &r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

} // namespace

constinit const TKXObjClassInfo TKXFrame::ClassInfo{"TKXFrame", &TKXCustomObj::ClassInfo,
                                                    &KXGraphObjects::CreateObjOf<TKXFrame>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({otFrame, &TKXFrame::ClassInfo, u"Frame",
                                                            ZelLang::txtFrameObj});

TKXFrame::TKXFrame(TKXProject *project) : TKXCustomObj(project)
{
    SetColor(0x00FFFFFF); // transparent: only the border shows
    SetScope(ScopeDefaultHeader);
}

int TKXFrame::HitReach() { return ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, 1); }

int TKXFrame::HitDetect(TPoint point) const
{
    const int reach = HitReach();
    // The first widened button that holds the point wins, so where buttons overlap the code listed
    // earlier is returned.
    for (const int code : ButtonCodes)
        if (wide(GetResizeButtons(code)).Inflated(reach).Contains(point))
            return code;
    const int64_t halfSide = int64_t(reach) + ResizeBtnRadius();
    const TWideRect around{point.X - halfSide, point.Y - halfSide, point.X + halfSide, point.Y + halfSide};
    // Right and bottom are summed in 64 bits, like the square around the point.
    const TWideRect bounds{Left(), Top(), int64_t(Left()) + Width(), int64_t(Top()) + Height()};
    // With HitReach 10 and ResizeBtnRadius 5 the half side is 15. For bounds 0..100 on both axes,
    // a point at (10, 50) gives x from -5 to 25, which crosses the left edge and hits. A point at
    // (50, 50) gives 35..65 on both axes, which lies wholly inside the bounds and hits nothing.
    return around.Overlaps(bounds) && !around.Inside(bounds) ? ZelGraphObj::HitInside : ZelGraphObj::HitNothing;
}
