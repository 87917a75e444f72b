/*
 * Tests the drawing, hit testing and geometry of the graph-object base through a probe subclass
 * that records the order of its drawing steps and can fill its bounds green. Drawing tests render
 * onto a 300 dpi page in document units and read pixels at positions worked out from the bounds,
 * the pen width (3 points come to 12.5 units) and the handle radius. The other tests call the
 * geometry methods directly: resize buttons, hit codes, bounds normalisation, chart margins and
 * invalidation, ending with bounds at the limits of int.
 */
#include "layout/drawing/ZelGraphObj.h"

#include "RenderProbe.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kxtest::DrawOn;
using kxtest::MakePage;
using kxtest::Near;

namespace {

const QRgb white = qRgb(255, 255, 255);
const QRgb grey = qRgb(128, 128, 128);
const QRgb green = qRgb(0, 255, 0);

// Records the drawing steps; its content fills the whole bounds green.
class ProbeObj : public TzelChartObj
{
public:
    ProbeObj(int left, int top, int width, int height) { SetBoundsRect(TRect::Bounds(left, top, width, height)); }

    // Each override appends its name before drawing, so steps holds the order in which Draw calls
    // the three stages.
    void DrawBackground(TZelGraphics &g) override
    {
        steps << "background";
        TzelChartObj::DrawBackground(g);
    }
    void DrawContent(TZelGraphics &g) override
    {
        steps << "content";
        // Off by default, so tests of frame and handles see only the base's background and
        // outline.
        if (fillContent) {
            g.SetBrushColor(TAlphaColor(0xFF00FF00));
            g.FillRectangle(BoundsRect());
        }
    }
    void DrawFrame(TZelGraphics &g) override
    {
        steps << "frame";
        TzelChartObj::DrawFrame(g);
    }

    QStringList steps;
    bool fillContent = false;
};

// A grey page lets the white handle fill stand out.
QImage drawObject(TzelCustomGraphObj &obj, int width = 300, int height = 200, QColor page = Qt::white)
{
    QImage image = MakePage(width, height, 300, page);
    DrawOn(image, zpuDocument, [&obj](TZelGraphics &g) { obj.Draw(g); });
    return image;
}

} // namespace

TEST(GraphObj, Defaults)
{
    ProbeObj obj(0, 0, 0, 0);
    EXPECT_EQ(obj.Color(), 0xFFFFFFFFu);
    EXPECT_EQ(obj.PenColor(), 0xFF000000u);
    EXPECT_FLOAT_EQ(obj.PenSize(), 0.75f);
    // Stored in class-library byte order: the focused frame of this colour is probed below as red
    // 0x0C, green 0x44, blue 0x72.
    EXPECT_EQ(obj.HotColor(), 0x0072440C);
    // 15 is all four side bits, which the next tests show to be 1 left, 2 top, 4 right and 8
    // bottom.
    EXPECT_EQ(obj.BorderFlags(), 15);
    EXPECT_EQ(obj.ResizeBtnRadius(), 4);
    EXPECT_EQ(obj.State(), TGraphObjStates());
    EXPECT_EQ(obj.ChartMargins(), TRect());
    EXPECT_TRUE(obj.ObjName().isEmpty());
}

TEST(GraphObj, BackgroundThenContentThenFrame)
{
    ProbeObj obj(50, 50, 200, 100);
    obj.fillContent = true;
    obj.SetPenSize(3); // 12.5 units
    const QImage page = drawObject(obj);
    EXPECT_EQ(obj.steps, (QStringList{"background", "content", "frame"}));
    // (150, 100) is the centre of the 50..250 x 50..150 bounds, where only the content fill
    // reaches.
    EXPECT_TRUE(Near(page.pixel(150, 100), green));
    EXPECT_TRUE(kxtest::IsDark(page, 150, 50)); // the frame lies over the content
}

TEST(GraphObj, NothingAtAllForSizesThatAreNotPositive)
{
    // The red colour and the selected and focused state would paint fill, outline and handles, so
    // an empty steps list shows that Draw stops before DrawBackground.
    for (const TSize size : {TSize{0, 100}, TSize{100, 0}, TSize{-20, 100}, TSize{100, -1}}) {
        ProbeObj obj(50, 50, 0, 0);
        obj.SetSize(size);
        obj.SetColor(0xFFFF0000);
        obj.SetState(gosSelected | gosFocused);
        const QImage page = drawObject(obj);
        EXPECT_TRUE(obj.steps.isEmpty()) << size.cx << " x " << size.cy;
        EXPECT_TRUE(kxtest::IsBlank(page)) << size.cx << " x " << size.cy;
    }
}

TEST(GraphObj, FrameSidesFollowBorderFlags)
{
    const struct
    {
        uint16_t flags;
        bool left, top, right, bottom;
    } cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, false, true, false, false},
        {4, false, false, true, false},  {8, false, false, false, true}, {5, true, false, true, false},
        {15, true, true, true, true},
    };
    for (const auto &c : cases) {
        ProbeObj obj(50, 50, 200, 100);
        obj.SetPenSize(3);
        obj.SetBorderFlags(c.flags);
        const QImage page = drawObject(obj);
        // Each probe is the midpoint of one side, for example (50, 100) on the left edge; flags 5
        // are 1 | 4, left and right.
        EXPECT_EQ(kxtest::IsDark(page, 50, 100), c.left) << "flags " << c.flags;
        EXPECT_EQ(kxtest::IsDark(page, 150, 50), c.top) << "flags " << c.flags;
        EXPECT_EQ(kxtest::IsDark(page, 250, 100), c.right) << "flags " << c.flags;
        EXPECT_EQ(kxtest::IsDark(page, 150, 150), c.bottom) << "flags " << c.flags;
    }
}

TEST(GraphObj, FrameColoursAndWidths)
{
    // The pen colour is applied as a class-library colour: ARGB red draws blue.
    ProbeObj plain(50, 50, 200, 100);
    plain.SetPenSize(3);
    plain.SetPenColor(0xFFFF0000);
    EXPECT_TRUE(Near(drawObject(plain).pixel(150, 50), qRgb(0, 0, 255)));

    // No width, no sides; a width that is not a number still draws them.
    ProbeObj noPen(50, 50, 200, 100);
    noPen.SetPenSize(0);
    EXPECT_TRUE(kxtest::IsBlank(drawObject(noPen)));
    noPen.SetPenSize(std::nanf(""));
    EXPECT_FALSE(kxtest::IsBlank(drawObject(noPen)));

    // Focused: the whole rectangle in HotColor, 1.1 times as wide, whatever the sides.
    ProbeObj focused(50, 50, 200, 100);
    focused.SetPenSize(3);
    focused.SetBorderFlags(0);
    focused.SetState(gosFocused);
    const QImage page = drawObject(focused);
    EXPECT_TRUE(Near(page.pixel(150, 50), qRgb(0x0C, 0x44, 0x72)));
    EXPECT_TRUE(Near(page.pixel(50, 100), qRgb(0x0C, 0x44, 0x72)));
    // The run counts dark rows at x = 150 across the top edge: 1.1 * 12.5 = 13.75, allowed within
    // one.
    EXPECT_NEAR(kxtest::DarkRunAcross(page, 150, 50), 1.1 * 12.5, 1);
}

TEST(GraphObj, HandlesOnlyWhenSelected)
{
    // On a grey page the white handle fill shows; the corner handle of an object at
    // (50, 50) has a radius of 4 points = 16.7 units.
    const QPoint cornerHandle(43, 43);
    // The middle handles sit at (150, 50) and (50, 100); each probe is 7 pixels outside the edge,
    // inside the 16.7 radius.
    const QPoint topMiddleHandle(150, 43);
    const QPoint leftMiddleHandle(43, 100);

    ProbeObj obj(50, 50, 200, 100);
    EXPECT_TRUE(Near(drawObject(obj, 300, 200, Qt::gray).pixel(cornerHandle), grey));

    obj.SetState(gosSelected);
    obj.SetBorderFlags(0); // a selected object is outlined whole anyway
    QImage page = drawObject(obj, 300, 200, Qt::gray);
    EXPECT_TRUE(Near(page.pixel(cornerHandle), white));
    EXPECT_TRUE(Near(page.pixel(topMiddleHandle), white));
    EXPECT_TRUE(Near(page.pixel(leftMiddleHandle), white));
    // (100, 50) lies between the corner and middle handles, so dark here is outline, not handle.
    EXPECT_TRUE(kxtest::IsDark(page, 100, 50));

    // 60 units wide at page scale 1: 16.7 is not less than 60 / 4, so corners only.
    ProbeObj small(50, 50, 60, 60);
    small.SetState(gosSelected);
    page = drawObject(small, 300, 200, Qt::gray);
    EXPECT_TRUE(Near(page.pixel(cornerHandle), white));
    // Where a top middle handle of a larger object would be, (80, 43) stays grey.
    EXPECT_TRUE(Near(page.pixel(80, 43), grey));
    EXPECT_TRUE(Near(page.pixel(43, 80), grey));
}

TEST(GraphObj, HandlesKeepTheirSizeOnScreenAtAnyPageScale)
{
    ProbeObj obj(25, 25, 100, 50);
    obj.SetState(gosSelected);
    QImage page = MakePage(300, 200, 300, Qt::gray);
    DrawOn(page, zpuDocument, [&obj](TZelGraphics &g) {
        g.SetPageScale(2); // the object lands at (50, 50), 200 x 100 pixels
        obj.Draw(g);
    });
    EXPECT_TRUE(Near(page.pixel(43, 43), white));
    // (35, 35) is 21.2 pixels from the corner at (50, 50): outside a 16.7 radius, inside a doubled
    // one of 33.
    EXPECT_TRUE(Near(page.pixel(35, 35), grey)); // a handle of twice the size would reach here
}

TEST(GraphObj, PressedFrameIsDotted)
{
    for (const bool pressed : {false, true}) {
        ProbeObj obj(50, 50, 200, 100);
        obj.SetPenSize(3);
        obj.SetState(pressed ? gosSelected | gosPressed : TGraphObjStates(gosSelected));
        const QImage page = drawObject(obj);
        int gaps = 0;
        // The corner handle reaches to 66.7 and the middle one starts at 133.3, so these 60 pixels
        // show only the frame line.
        for (int x = 70; x < 130; ++x) // between the corner and the middle handle
            gaps += kxtest::IsDark(page, x, 50) ? 0 : 1;
        EXPECT_EQ(gaps > 0, pressed);
    }
}

TEST(GraphObj, HitTestTriesButtonsInOrderThenTheInside)
{
    // The expected codes match the side bits they touch: 3 = left + top, 6 = top + right, 9 = left
    // + bottom, 12 = right + bottom, 15 = inside.
    ProbeObj obj(100, 100, 200, 100); // right 300, bottom 200, middles (200, 150)
    const struct
    {
        TPoint p;
        int code;
    } cases[] = {
        {{97, 150}, 1},   {{200, 96}, 2},   {{100, 100}, 3},  {{300, 150}, 4}, // x = right: a button, not inside
        {{300, 100}, 6},  {{200, 200}, 8},  {{100, 200}, 9},  {{300, 200}, 12}, {{92, 150}, 1},
        {{91, 150}, 0},   {{307, 150}, 4},  {{308, 150}, 0}, // buttons widened by 4 on each side
        {{200, 150}, 15}, {{280, 180}, 15}, {{150, 120}, 15}, {{0, 0}, 0},      {{200, 250}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(obj.HitDetect(c.p), c.code) << c.p.X << "," << c.p.Y;

    // Overlapping buttons of a narrow object: the lower code wins.
    ProbeObj narrow(100, 100, 6, 100);
    EXPECT_EQ(narrow.HitDetect({103, 150}), 1); // before 4
    // At x = 106 the top middle button, widened to 95..111, overlaps both top corners; 2 is
    // lowest.
    EXPECT_EQ(narrow.HitDetect({106, 100}), 2); // the top middle before the corners 3 and 6

    // Buttons answer whether or not the object is selected.
    EXPECT_FALSE(obj.State().testFlag(gosSelected));
}

TEST(GraphObj, ResizeButtonSquares)
{
    ProbeObj obj(100, 100, 201, 101);
    // Buttons are 8 x 8 squares on integer midpoints: 100 + 101 / 2 = 150 gives 146..154; the
    // bottom 201 gives 197..205.
    EXPECT_EQ(obj.GetResizeButtons(1), (TRect{96, 146, 104, 154}));
    EXPECT_EQ(obj.GetResizeButtons(8), (TRect{196, 197, 204, 205}));
    EXPECT_EQ(obj.GetResizeButtons(12), (TRect{297, 197, 305, 205}));
    EXPECT_EQ(obj.ResizeButtons(6), (TRect{297, 96, 305, 104}));
    // Indices that are not a corner or side code give an empty rectangle.
    for (int index : {0, 5, 7, 15, -1})
        EXPECT_EQ(obj.GetResizeButtons(index), TRect()) << index;
}

TEST(GraphObj, NormalizeBoundsRect)
{
    ProbeObj obj(0, 0, 0, 0);
    // Left 100 and right 90 swap; the height of 2 grows to 5 while the width of 10 is kept.
    obj.SetBoundsRect({100, 100, 90, 102});
    obj.NormalizeBoundsRect();
    EXPECT_EQ(obj.BoundsRect(), (TRect{90, 100, 100, 105}));

    obj.SetBoundsRect({50, 80, 10, 10});
    obj.NormalizeBoundsRect();
    EXPECT_EQ(obj.BoundsRect(), (TRect{10, 10, 50, 80}));
}

TEST(GraphObj, ChartRectAppliesMarginsOnlyWhenTheyFit)
{
    TzelChartObj chart;
    chart.SetBoundsRect(TRect::Bounds(100, 200, 20, 100));
    chart.SetChartMargins({10, 5, 10, 15});
    // Each axis is judged on its own: here the horizontal pair is dropped, the vertical 5 + 15
    // kept.
    EXPECT_EQ(chart.ChartRect(), (TRect{100, 205, 120, 285})); // 10 + 10 is not below 20
    chart.SetChartMargins({4, 60, 5, 40});
    EXPECT_EQ(chart.ChartRect(), (TRect{104, 200, 115, 300})); // 60 + 40 is not below 100
}

TEST(GraphObj, InvalidateCoversEverythingTheObjectDraws)
{
    ProbeObj obj(100, 80, 150, 90);
    obj.SetState(gosSelected | gosFocused);
    obj.SetPenSize(2);
    // The ink includes outline and handles, which reach outside the bounds.
    const QRect ink = kxtest::InkBounds(drawObject(obj, 400, 300, Qt::gray), grey);

    QRect invalidated;
    obj.Invalidate(QTransform(), [&invalidated](const QRect &r) { invalidated = r; });
    EXPECT_TRUE(invalidated.contains(ink))
        << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();

    // Mapped into the view's device pixels.
    obj.Invalidate(QTransform::fromTranslate(10, 20).scale(0.5, 0.5),
                   [&invalidated](const QRect &r) { invalidated = r; });
    // The map is p * 0.5 + (10, 20): the bounds 100, 80, 150 x 90 become 60, 60, 75 x 45.
    EXPECT_TRUE(invalidated.contains(QRect(10 + 50, 20 + 40, 75, 45)));
    // Below 120 the margin added to the mapped 75 stays under 45 pixels.
    EXPECT_LT(invalidated.width(), 120);

    obj.Invalidate(QTransform(), nullptr); // nobody to tell: nothing happens
}

TEST(GraphObj, DrawOnAPainterInMillimetres)
{
    ProbeObj obj(0, 0, 0, 0);
    obj.SetColor(0xFF0000FF);
    obj.SetPenSize(0);
    QImage page = MakePage(300, 300);
    {
        QPainter painter(&page);
        // The rectangle is in millimetres: 10 mm at 300 dpi is 118.1 pixels and 20 mm is 236.2.
        obj.Draw(painter, TRect{10, 10, 20, 20}); // 118 to 236 pixels at 300 dpi
    }
    // Drawing this way also stores the rectangle as the object's bounds.
    EXPECT_EQ(obj.BoundsRect(), (TRect{10, 10, 20, 20}));
    EXPECT_TRUE(Near(page.pixel(177, 177), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(page.pixel(122, 122), qRgb(0, 0, 255)));
    // 112 and 242 lie just outside the 118..236 span on either side.
    EXPECT_TRUE(Near(page.pixel(112, 177), white));
    EXPECT_TRUE(Near(page.pixel(242, 177), white));
}

TEST(GraphObj, HostileBoundsDoNotOverflow)
{
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    TzelChartObj obj;
    // Left + width and top + height pass the int range; the calls must neither fail nor wrap.
    obj.SetLeft(max - 2);
    obj.SetTop(min + 1);
    obj.SetWidth(max);
    obj.SetHeight(max);
    obj.SetChartMargins({max, max, max, max});
    (void)obj.HitDetect({max, -5});
    EXPECT_EQ(obj.HitDetect({0, 0}), 0);
    // The bottom-right button's right edge is clamped to the largest int rather than wrapping.
    EXPECT_EQ(obj.GetResizeButtons(12).Right, max);
    (void)obj.ChartRect();
    obj.NormalizeBoundsRect();
    obj.SetBoundsRect({min, min, max, max});
    // max - min does not fit an int; the width comes back clamped to max.
    EXPECT_EQ(obj.Width(), max);
    QImage page = MakePage(50, 50);
    DrawOn(page, zpuDocument, [&obj](TZelGraphics &g) { obj.Draw(g); });
}
