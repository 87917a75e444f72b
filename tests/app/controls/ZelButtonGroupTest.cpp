/*
 * Tests the button group in two layers. The colour helpers work on a 0..240 hue, luminance and
 * saturation scale. TzelButtonGroupGeometry is a plain value, built by Layout from a client size,
 * button size, count and hidden rows; it gives columns, rectangles, hit tests, scroll ranges, key
 * targets and drop targets without any widget. The ButtonGroup fixture then drives a shown control
 * with mouse, key and wheel events. It records the order of its handlers in log, and checks
 * selection, scrolling, reordering by drag, hints and painting.
 */
#include "app/controls/ZelButtonGroup.h"
#include "app/controls/ZelGraphUtil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// ----- colours ---------------------------------------------------------------------------

struct LumaCase
{
    QRgb color;
    // Luminance change on the 240 scale, added to the colour's HLS luminance.
    int delta;
    QRgb expected;
};

// Red (255, 0, 0) has luminance 120. Minus 50 gives 70, and at full saturation below the middle
// the strongest channel is 70 × 255 / 120 = 148.75. That rounds to the expected 149, while green
// and blue stay 0. White and black show that the result is clamped to 0..240.
TEST(ZelGraphUtil, LuminanceShiftsOnThe240Scale)
{
    const LumaCase cases[] = {
        {qRgb(0x3B, 0x3B, 0x3B), -25, qRgb(32, 32, 32)}, // hot on the dark lists
        {qRgb(0x3B, 0x3B, 0x3B), 19, qRgb(79, 79, 79)},  // selected on the dark lists
        {qRgb(255, 0, 0), -50, qRgb(149, 0, 0)},         // hue and saturation kept
        {qRgb(255, 255, 255), 19, qRgb(255, 255, 255)},  // clamped at the top
        {qRgb(0, 0, 0), -25, qRgb(0, 0, 0)},             // and at the bottom
        {qRgb(0xF0, 0xF0, 0xF0), -25, qRgb(213, 213, 213)},
        {qRgb(0x12, 0x34, 0x56), 0, qRgb(0x12, 0x34, 0x56)},
    };
    for (const LumaCase &c : cases)
        EXPECT_EQ(ZelGraphUtil::ColorAdjustLuma(QColor(c.color), c.delta).rgb(), c.expected)
            << std::hex << c.color << " " << std::dec << c.delta;
}

TEST(ZelGraphUtil, HLSRoundTripOfPureColours)
{
    for (const QRgb rgb : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)})
        EXPECT_EQ(ZelGraphUtil::HLSToRGB(ZelGraphUtil::RGBToHLS(QColor(rgb))).rgb(), rgb) << std::hex << rgb;
    // 241 luminance steps cannot hold 256 grey levels: others come back within one step.
    for (const QRgb rgb : {qRgb(128, 128, 128), qRgb(0x5B, 0x7D, 0x9D)}) {
        const QColor back = ZelGraphUtil::HLSToRGB(ZelGraphUtil::RGBToHLS(QColor(rgb)));
        // The sum of the three channel differences must stay at most 3, about one luminance step
        // per channel. One step on the 240 scale is about 1.06 of 255.
        EXPECT_LE(std::abs(back.red() - qRed(rgb)) + std::abs(back.green() - qGreen(rgb))
                      + std::abs(back.blue() - qBlue(rgb)),
                  3)
            << std::hex << rgb;
    }
    // Pure red sits at hue 0, exactly mid-scale luminance (240 / 2) and full saturation 240.
    const ZelGraphUtil::THLS red = ZelGraphUtil::RGBToHLS(QColor(255, 0, 0));
    EXPECT_EQ(red.Hue, 0);
    EXPECT_EQ(red.Luminance, 120);
    EXPECT_EQ(red.Saturation, 240);
}

// For greys the switch from white to black captions lies between levels 127 and 128.
TEST(ZelGraphUtil, CaptionColourFollowsTheBackground)
{
    EXPECT_EQ(ZelGraphUtil::CaptionColorFor(QColor(0x3B, 0x3B, 0x3B)), QColor(Qt::white));
    EXPECT_EQ(ZelGraphUtil::CaptionColorFor(QColor(0xF0, 0xF0, 0xF0)), QColor(Qt::black));
    EXPECT_EQ(ZelGraphUtil::CaptionColorFor(QColor(128, 128, 128)), QColor(Qt::black)); // 128 > 127.5
    EXPECT_EQ(ZelGraphUtil::CaptionColorFor(QColor(127, 127, 127)), QColor(Qt::white));
}

// ----- layout arithmetic -----------------------------------------------------------------

TzelButtonGroupGeometry Layout(int width, int height, int bw, int bh, bool fullSize, int count, int hidden = 0)
{
    // Only these seven fields are set. HiddenRows is the number of whole rows scrolled off the
    // top, and the geometry methods below read nothing else.
    TzelButtonGroupGeometry g;
    g.ClientWidth = width;
    g.ClientHeight = height;
    g.ButtonWidth = bw;
    g.ButtonHeight = bh;
    g.FullSize = fullSize;
    g.Count = count;
    g.HiddenRows = hidden;
    return g;
}

// In full size there is one column as wide as the client, and rows are ButtonHeight tall. So 200 /
// 35 gives 5 visible rows, and button 3 spans y 105..140; with 2 hidden rows it spans 35..70.
// Otherwise columns = 100 / 24 = 4, so button 5 is in row 1, column 1 at (24, 24, 48, 48). A
// client narrower than one button still gets one column.
TEST(ZelButtonGroupGeometry, ColumnsRowsAndRectangles)
{
    struct Case
    {
        TzelButtonGroupGeometry g;
        int index, columns, visibleRows;
        TRect rect;
    };
    const Case cases[] = {
        {Layout(100, 200, 24, 35, true, 10), 0, 1, 5, {0, 0, 100, 35}},
        {Layout(100, 200, 24, 35, true, 10), 3, 1, 5, {0, 105, 100, 140}},
        {Layout(100, 200, 24, 35, true, 10, 2), 3, 1, 5, {0, 35, 100, 70}}, // scrolled by two rows
        {Layout(100, 100, 24, 24, false, 10), 5, 4, 4, {24, 24, 48, 48}},   // 4 columns of 24
        {Layout(100, 100, 24, 24, false, 10, 1), 5, 4, 4, {24, 0, 48, 24}},
        {Layout(10, 100, 24, 24, false, 3), 2, 1, 4, {0, 48, 24, 72}}, // narrower than a button
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.g.Columns(), c.columns);
        EXPECT_EQ(c.g.VisibleRows(), c.visibleRows);
        const TRect r = c.g.ButtonRect(c.index);
        EXPECT_EQ(r.Left, c.rect.Left) << c.index;
        EXPECT_EQ(r.Top, c.rect.Top) << c.index;
        EXPECT_EQ(r.Right, c.rect.Right) << c.index;
        EXPECT_EQ(r.Bottom, c.rect.Bottom) << c.index;
    }
}

// Only whole visible rows are hit. At y 175 the row is 175 / 35 = 5, the sixth row, which is only
// partly visible, so the result is -1. Right and bottom edges are exclusive (x 100 misses). In the
// grid, x 97 is column 4 of 4 and misses. The point (60, 50) is row 2, column 2, which is index 2
// × 4 + 2 = 10, past the 10 buttons.
TEST(ZelButtonGroupGeometry, HitTest)
{
    struct Case
    {
        TzelButtonGroupGeometry g;
        int x, y, expected;
    };
    const Case cases[] = {
        {Layout(100, 200, 24, 35, true, 10), 50, 0, 0},
        {Layout(100, 200, 24, 35, true, 10), 99, 34, 0},
        {Layout(100, 200, 24, 35, true, 10), 0, 35, 1},
        {Layout(100, 200, 24, 35, true, 10), 50, 174, 4},
        {Layout(100, 200, 24, 35, true, 10), 50, 175, -1}, // the partly visible sixth row
        {Layout(100, 200, 24, 35, true, 10), 100, 10, -1}, // outside the width
        {Layout(100, 200, 24, 35, true, 10), -1, 10, -1},
        {Layout(100, 200, 24, 35, true, 10, 5), 50, 0, 5}, // scrolled
        {Layout(100, 200, 24, 35, true, 3), 50, 110, -1},  // below the last button
        {Layout(100, 100, 24, 24, false, 10), 30, 30, 5},
        {Layout(100, 100, 24, 24, false, 10), 97, 5, -1},  // right of the fourth column
        {Layout(100, 100, 24, 24, false, 10), 60, 50, -1}, // row 2, column 2: index 10 does not exist
        {Layout(100, 100, 24, 24, false, 10), 40, 50, 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.g.IndexAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

// TotalRows = count / columns rounded up; 17 buttons in 4 columns need 5 rows, with 100 / 24 = 4
// visible, so at most 1 row is hidden. MaxHiddenRows is total minus visible rows. PageRows is 0
// when no bar is needed. In the 20 px tall case no whole row is visible, so the page is 0 and both
// rows can be hidden.
TEST(ZelButtonGroupGeometry, ScrollRanges)
{
    struct Case
    {
        TzelButtonGroupGeometry g;
        bool needsBar;
        int totalRows, page, maxHidden;
    };
    const Case cases[] = {
        {Layout(100, 200, 24, 35, true, 10), true, 10, 5, 5},
        {Layout(100, 200, 24, 35, true, 5), false, 5, 0, 0},
        {Layout(100, 200, 24, 35, true, 6), true, 6, 5, 1},
        {Layout(100, 100, 24, 24, false, 17), true, 5, 4, 1}, // 4 columns: 5 rows, the last partial
        {Layout(100, 100, 24, 24, false, 16), false, 4, 0, 0},
        {Layout(100, 20, 24, 24, true, 2), true, 2, 0, 2}, // not even one whole row visible
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.g.NeedsScrollBar(), c.needsBar) << c.g.Count;
        EXPECT_EQ(c.g.TotalRows(), c.totalRows) << c.g.Count;
        EXPECT_EQ(c.g.PageRows(), c.page) << c.g.Count;
        EXPECT_EQ(c.g.MaxHiddenRows(), c.maxHidden) << c.g.Count;
    }
}

// KeyTarget returns -1 when the target equals the current index, for example Up on 0 or End on 3.
// With no current button (-1), any move starts at 0 or, for End, at the last. Up and Down move by
// the column count (grid 1 → 5), and Left and Right move by one. Page keys move by the number of
// visible rows, clamped to 0 and Count - 1. From 1, PageDown is 1 + 4 = 5, which becomes 3.
TEST(ZelButtonGroupGeometry, KeyboardTargets)
{
    const TzelButtonGroupGeometry list = Layout(100, 100, 24, 24, true, 4);  // 4 rows of 1
    const TzelButtonGroupGeometry grid = Layout(100, 48, 24, 24, false, 10); // 4 columns, 2 visible rows
    struct Case
    {
        const TzelButtonGroupGeometry &g;
        int current, key, expected;
    };
    const Case cases[] = {
        {list, -1, Qt::Key_End, 3},
        {list, -1, Qt::Key_Home, 0},
        {list, -1, Qt::Key_Down, 0},
        {list, -1, Qt::Key_Left, 0},
        {list, 0, Qt::Key_Up, -1}, // a zero step moves nothing
        {list, 3, Qt::Key_End, -1},
        {list, 1, Qt::Key_PageDown, 3}, // clamped to the last
        {list, 2, Qt::Key_PageUp, 0},
        {list, 1, Qt::Key_Right, 2},
        {list, 1, Qt::Key_Escape, -1},
        {grid, 1, Qt::Key_Down, 5},
        {grid, 6, Qt::Key_Down, 9}, // clamped
        {grid, 6, Qt::Key_Up, 2},
        {grid, 0, Qt::Key_PageDown, 2}, // page = visible rows, not rows of buttons
        {Layout(100, 100, 24, 24, true, 0), -1, Qt::Key_Home, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.g.KeyTarget(c.current, c.key), c.expected) << c.current << " key " << std::hex << c.key;
}

// A drop target is an insert position from 0 to Count. The first half of a button (upper in a
// list, left in a grid) gives its index, and the second half gives the next. Free space inside the
// client after the last button gives Count. A point right of the last column in a row that is not
// the last gives -1, for example x 99 ≥ 4 × 24.
TEST(ZelButtonGroupGeometry, DropTargets)
{
    const TzelButtonGroupGeometry list = Layout(100, 200, 24, 35, true, 3);
    const TzelButtonGroupGeometry grid = Layout(100, 100, 24, 24, false, 6);
    EXPECT_EQ(list.DropTargetAt(50, 10), 0);  // upper half of button 0
    EXPECT_EQ(list.DropTargetAt(50, 20), 1);  // lower half: after it
    EXPECT_EQ(list.DropTargetAt(50, 104), 3); // lower half of the last
    EXPECT_EQ(list.DropTargetAt(50, 150), 3); // the free place below
    EXPECT_EQ(list.DropTargetAt(100, 150), -1);
    EXPECT_EQ(grid.DropTargetAt(5, 30), 4);   // left half of button 4
    EXPECT_EQ(grid.DropTargetAt(20, 30), 5);  // right half
    EXPECT_EQ(grid.DropTargetAt(60, 30), 6);  // right of the last in its row
    EXPECT_EQ(grid.DropTargetAt(5, 60), 6);   // below that row
    EXPECT_EQ(grid.DropTargetAt(99, 10), -1); // right of the last column, not the last row
}

// ----- the control -----------------------------------------------------------------------

void SendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = {})
{
    // Both positions are filled from the widget's mapping, and sendEvent delivers the event at
    // once, so each check after it already sees the result.
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

class ButtonGroup : public testing::Test
{
protected:
    // Full-size 35 px buttons in 100 × 200 give 5 whole visible rows. Each handler appends a tag
    // to log so the tests can check their order.
    void SetUp() override
    {
        group.SetButtonOptions(TzelGrpButtonOptions(gboFullSize) | gboGroupStyle | gboShowCaptions);
        group.SetButtonHeight(35);
        group.resize(100, 200);
        group.show();
        group.OnButtonClicked = [this](TzelButtonGroup *, int index) { log << QStringLiteral("button%1").arg(index); };
        group.OnChange = [this](TzelButtonGroup *g) { log << QStringLiteral("change%1").arg(g->ItemIndex()); };
        group.OnClick = [this](TzelButtonGroup *) { log << QStringLiteral("click"); };
    }
    // The adds go inside one BeginUpdate/EndUpdate block. The selection test below shows that such
    // a block keeps a selection noted at its start.
    void AddButtons(const QStringList &captions)
    {
        group.Items().BeginUpdate();
        for (const QString &caption : captions)
            group.Items().Add()->SetCaption(caption);
        group.Items().EndUpdate();
    }
    // The midpoint of the button's rectangle is used so the clicks do not depend on the layout
    // numbers.
    QPoint Center(int index) const
    {
        const TRect r = group.GetButtonRect(index);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Click(int index)
    {
        const QPoint p = Center(index);
        // Mouse events go to the viewport, where a scroll area receives them, while key events in
        // Key go to the group itself.
        SendMouse(group.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        SendMouse(group.viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    void Key(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&group, &event);
    }

    TzelButtonGroup group;
    QStringList log;
};

// A click on a new button runs OnButtonClicked, then OnChange, then OnClick. Here no button lies
// at y 150 with 3 buttons of 35, yet the release still ends in OnClick.
TEST_F(ButtonGroup, ClickRunsTheHandlerThenSelectsThenOnClick)
{
    AddButtons({"A", "B", "C"});
    Click(1);
    EXPECT_EQ(log, QStringList({"button1", "change1", "click"}));
    EXPECT_EQ(group.ItemIndex(), 1);
    log.clear();
    // The selected button again: no handler, no change, only the control's OnClick.
    Click(1);
    EXPECT_EQ(log, QStringList({"click"}));
    log.clear();
    // A release beside the buttons still ends in OnClick.
    SendMouse(group.viewport(), QEvent::MouseButtonPress, {50, 150}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(group.viewport(), QEvent::MouseButtonRelease, {50, 150}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, QStringList({"click"}));
}

// Only one handler runs per click. The item's OnClick comes first (item 2 has an action too), then
// the item's action, and the group's OnButtonClicked only when the item has neither. DoClick also
// moves the focus to the clicked index.
TEST_F(ButtonGroup, ExactlyOneHandlerRunsPerClick)
{
    AddButtons({"action", "onclick", "both", "neither"});
    QAction action;
    QStringList ran;
    QObject::connect(&action, &QAction::triggered, [&] { ran << "action"; });
    group.Items()[0]->SetAction(&action);
    group.Items()[1]->OnClick = [&](TzelGrpButtonItem *) { ran << "item1"; };
    group.Items()[2]->SetAction(&action);
    group.Items()[2]->OnClick = [&](TzelGrpButtonItem *) { ran << "item2"; };
    group.OnButtonClicked = [&](TzelButtonGroup *, int index) { ran << QStringLiteral("group%1").arg(index); };
    for (int i = 0; i < 4; ++i)
        group.DoClick(i);
    EXPECT_EQ(ran, QStringList({"action", "item1", "item2", "group3"}));
    EXPECT_EQ(group.FocusIndex(), 3);
}

// A caption of "-" makes a separator. Moving over it reports hot -1, and clicking it selects
// nothing but still runs OnClick. The two Down keys go from no selection to 0 and then onto the
// separator at 1.
TEST_F(ButtonGroup, SeparatorIsNeitherHotNorClickableButReachableByKeys)
{
    AddButtons({"A", "-", "B"});
    QList<int> hot;
    group.OnHotButton = [&](TzelButtonGroup *, int index) { hot << index; };
    SendMouse(group.viewport(), QEvent::MouseMove, Center(0), Qt::NoButton, Qt::NoButton);
    SendMouse(group.viewport(), QEvent::MouseMove, Center(1), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(hot, QList<int>({0, -1}));
    Click(1);
    EXPECT_EQ(log, QStringList({"click"}));
    EXPECT_EQ(group.ItemIndex(), -1);
    log.clear();
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(log, QStringList({"change0", "change1"}));
}

// Navigation keys change ItemIndex and raise OnChange but no click. Return and Space click the
// focused button 0 through OnButtonClicked only; no change or OnClick is logged.
TEST_F(ButtonGroup, KeysSelectWithoutClickingAndEnterClicks)
{
    AddButtons({"A", "B", "C", "D"});
    Key(Qt::Key_End);
    EXPECT_EQ(group.ItemIndex(), 3);
    Key(Qt::Key_Home);
    EXPECT_EQ(group.ItemIndex(), 0);
    Key(Qt::Key_Home); // a zero step: nothing
    EXPECT_EQ(log, QStringList({"change3", "change0"}));
    log.clear();
    Key(Qt::Key_Return);
    Key(Qt::Key_Space);
    EXPECT_EQ(log, QStringList({"button0", "button0"}));
}

// An ItemIndex past the buttons is kept as set. Return then clicks nothing, and Down lands on 0,
// as from no selection.
TEST_F(ButtonGroup, ItemIndexOutsideTheButtonsSelectsAndClicksNothing)
{
    AddButtons({"A", "B"});
    group.SetItemIndex(7); // kept as written
    EXPECT_EQ(group.ItemIndex(), 7);
    log.clear();
    Key(Qt::Key_Return); // the focus button instead, no crash
    EXPECT_EQ(log, QStringList({}));
    (void)group.grab(); // painting with it is safe too
    Key(Qt::Key_Down);
    EXPECT_EQ(group.ItemIndex(), 0);
}

TEST_F(ButtonGroup, CollectionChangesKeepTheSelectionOnlyWhenItWasNoted)
{
    AddButtons({"A", "B", "C"});
    group.SetItemIndex(2);
    // Never noted at the start of an update block: adding resets the selection.
    group.Items().Add()->SetCaption("D");
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(2);
    log.clear();
    // Noted at the start of the block: survives it, at its new place, without OnChange.
    group.Items().BeginUpdate();
    group.Items().Insert(0)->SetCaption("first");
    group.Items().EndUpdate();
    // Inserting at 0 shifts the noted button C from 2 to 3. Deleting it then clears the selection,
    // and log stays empty because neither step raised OnChange.
    EXPECT_EQ(group.ItemIndex(), 3);
    EXPECT_EQ(group.Items()[3]->Caption(), "C");
    // The noted item deleted: no selection.
    group.Items().Delete(3);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_TRUE(log.isEmpty());
}

// Ten rows of 35 px with 5 visible give a bar range of 0..5 and a page of 5. One notch down hides
// 1 row. With Ctrl a notch is a page, 1 + 5 = 6, which is clamped to 5, so the first visible
// button is 5. Scrolling into view of button 9 leaves 5 hidden because rows 5..9 are the visible
// ones.
TEST_F(ButtonGroup, TenButtonsScrollByBarWheelAndScrollIntoView)
{
    AddButtons({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    const QScrollBar *bar = group.verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(group.Geometry().VisibleRows(), 5);
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(bar->pageStep(), 5);
    QWheelEvent down(QPointF(50, 50), group.viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(group.viewport(), &down);
    EXPECT_EQ(group.HiddenRows(), 1);
    QWheelEvent pageDown(QPointF(50, 50), group.viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120),
                         Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(group.viewport(), &pageDown);
    EXPECT_EQ(group.HiddenRows(), 5); // clamped at the largest value
    EXPECT_EQ(bar->value(), 5);
    EXPECT_EQ(group.IndexOfButtonAt(50, 0), 5);
    group.ScrollIntoView(2); // ends in the second visible row
    EXPECT_EQ(group.HiddenRows(), 1);
    group.ScrollIntoView(9);
    EXPECT_EQ(group.HiddenRows(), 5);
    Key(Qt::Key_Home); // keyboard moves scroll too
    EXPECT_EQ(group.HiddenRows(), 0);
    // Smaller buttons: the range follows at once.
    group.SetButtonHeight(20);
    EXPECT_EQ(group.HiddenRows(), 0);
    EXPECT_FALSE(group.verticalScrollBar()->isVisible()); // 10 rows of 20 fit in 200
    group.SetButtonHeight(35);
    EXPECT_EQ(group.verticalScrollBar()->maximum(), 5);
    // Fewer buttons: no bar.
    group.Items().Clear();
    AddButtons({"A"});
    EXPECT_FALSE(group.verticalScrollBar()->isVisible());
}

// Each drag presses on a button, moves 20 px, moves to the target and releases. A dropped after C
// moves from 0 to 2, reported once as (0, 2). ItemIndex follows the moved button. Dropping D on
// its own upper half (target 3) or after itself (target 4, y 170 being below the 4 × 35 px of
// buttons) leaves it in place and reports nothing.
TEST_F(ButtonGroup, DraggingReordersAndRefusesTheOwnPlace)
{
    group.SetButtonOptions(group.ButtonOptions() | gboAllowReorder);
    AddButtons({"A", "B", "C", "D"});
    group.SetItemIndex(0);
    QList<QPair<int, int>> moves;
    group.OnReorderButton = [&](TzelButtonGroup *, int from, int to) { moves << qMakePair(from, to); };
    QWidget *vp = group.viewport();
    const auto drag = [&](int from, const QPoint &to) {
        SendMouse(vp, QEvent::MouseButtonPress, Center(from), Qt::LeftButton, Qt::LeftButton);
        SendMouse(vp, QEvent::MouseMove, Center(from) + QPoint(0, 20), Qt::NoButton, Qt::LeftButton);
        SendMouse(vp, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        SendMouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    };
    // A onto the lower half of C: after C.
    drag(0, Center(2) + QPoint(0, 5));
    QStringList order;
    for (int i = 0; i < 4; ++i)
        order << group.Items()[i]->Caption();
    EXPECT_EQ(order.join(""), "BCAD");
    EXPECT_EQ(moves, (QList<QPair<int, int>>{{0, 2}}));
    EXPECT_EQ(group.ItemIndex(), 2); // the selection follows A
    // D onto its own upper half, then onto the free place after itself: refused.
    drag(3, Center(3) - QPoint(0, 10));
    drag(3, QPoint(50, 170));
    EXPECT_EQ(moves.size(), 1);
    EXPECT_FALSE(group.Dragging());
    // A drag clicks nothing.
    EXPECT_EQ(log.filter("button").size(), 0);
}

// Eight buttons with 5 visible allow up to 3 hidden rows. A drag 2 px above the bottom edge
// scrolls one row at once, and the timer named AutoScrollTimer keeps scrolling; the test waits up
// to 10 s for a second row. Releasing ends the drag and must stop that timer.
TEST_F(ButtonGroup, DragNearTheBottomEdgeScrolls)
{
    group.SetButtonOptions(group.ButtonOptions() | gboAllowReorder);
    AddButtons({"0", "1", "2", "3", "4", "5", "6", "7"});
    QWidget *vp = group.viewport();
    SendMouse(vp, QEvent::MouseButtonPress, Center(0), Qt::LeftButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, Center(0) + QPoint(0, 20), Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, QPoint(50, vp->height() - 2), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(group.HiddenRows(), 1);                                             // at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return group.HiddenRows() >= 2; }, 10000)); // then by the timer
    SendMouse(vp, QEvent::MouseButtonRelease, QPoint(50, 300), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(group.findChild<QTimer *>("AutoScrollTimer")->isActive());
}

// SetColor sets CaptionColor by the same rule as CaptionColorFor.
TEST_F(ButtonGroup, ColourSetsTheCaptionColour)
{
    group.SetColor(QColor(0x3B, 0x3B, 0x3B));
    EXPECT_EQ(group.CaptionColor(), QColor(Qt::white));
    group.SetColor(QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(group.CaptionColor(), QColor(Qt::black));
}

// The item's own hint comes first. Without one, an assigned action's tooltip wins over the
// caption. An index with no button gives an empty hint.
TEST_F(ButtonGroup, HintIsTheHintElseTheCaption)
{
    AddButtons({"A", "B"});
    group.Items()[0]->SetHint("first page");
    EXPECT_EQ(group.ButtonHint(0), "first page");
    EXPECT_EQ(group.ButtonHint(1), "B");
    QAction action("Run");
    action.setToolTip("Runs it");
    group.Items()[1]->SetAction(&action);
    EXPECT_EQ(group.ButtonHint(1), "Runs it");
    EXPECT_EQ(group.ButtonHint(5), "");
}

// The image is saved to the working folder for inspection; only the three pixels below are
// checked. Button 0 is selected and button 1 is hot, and (50, 190) lies below the 4 × 35 px of
// buttons.
TEST_F(ButtonGroup, RendersAsAPageList)
{
    group.SetColor(QColor(0x3B, 0x3B, 0x3B));
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    group.setFont(font);
    AddButtons({"Project", "Characteristics", "-", "A caption that is far too long for the list"});
    group.SetItemIndex(0);
    SendMouse(group.viewport(), QEvent::MouseMove, Center(1), Qt::NoButton, Qt::NoButton);
    const QImage image = group.grab().toImage();
    const QString dir = QDir::currentPath();
    image.save(dir + "/ZelButtonGroup.png");
    // Selected lighter than the background, hot darker.
    const QColor background = image.pixelColor(50, 190);
    const QColor selected = image.pixelColor(3, 5);
    const QColor hot = image.pixelColor(3, 40);
    EXPECT_EQ(background, QColor(0x3B, 0x3B, 0x3B));
    // These are the two dark-list cases of the luminance test: 0x3B plus 19 gives 79 for the
    // selected button, and 0x3B minus 25 gives 32 for the hot one.
    EXPECT_EQ(selected, QColor(79, 79, 79));
    EXPECT_EQ(hot, QColor(32, 32, 32));
}

} // namespace
