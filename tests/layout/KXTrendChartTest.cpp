/*
 * Tests the trend line chart and the chart group of one chart per characteristic: where values,
 * lines, labels, regression line and statistic panel fall and in which colours, gaps and hidden
 * values, Resize, object strings, layout files and degenerate input. TrendData keeps a feature
 * with a record table of measurements read through a cursor and the index view the charts consume;
 * place hands both to a chart and render draws it onto a page image. Pixel probes use positions
 * from expectedPlot, which repeats the chart's layout arithmetic from its font. The last tests
 * compare image drawing with Qt's widget painting pixel for pixel, and a redrawn chart with a
 * fresh one.
 */
#include "layout/objects/KXTrendChart.h"
#include "layout/objects/KXTrendChartGroup.h"

#include "RenderProbe.h"
#include "support/TempDir.h"
#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/objects/KXMeasIndexView.h"
#include "layout/objects/KXStatValueText.h"

#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QRandomGenerator>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <limits>

using namespace KXGraphObjects;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The value colours as they reach the page.
const QRgb Green = qRgb(0, 240, 0);
const QRgb Red = qRgb(240, 0, 0);
const QRgb Magenta = qRgb(255, 0, 255);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Silver = qRgb(192, 192, 192);

// A feature with characteristics and a measurement index (MEASID, SELECTED, DATE,
// newest first) as the charts read them.
class TrendData
{
public:
    // The record table is ordered by DATE, giving the newest-first order the class comment names;
    // m_table, m_cursor and m_view are declared in this order, so each exists before the next is
    // built from it.
    TrendData()
        : m_table(std::make_shared<kx::TKxRecordTable>(
            fields(), kx::TKxRecordTable::OrderByFields(fields(), {{DateField, true}}))),
          m_cursor(m_table), m_view(m_cursor)
    {
        Feature.SetName("P1");
    }

    // rmin and rmax are the reasonable limits, NaN unless given; SetFeature stores the
    // characteristic's type, which the charts select by, and one decimal makes labels and texts
    // read with one decimal.
    TChar *AddChar(const QString &name, const QString &type, double nominal, double lsl, double usl, double rmin = NaN,
                   double rmax = NaN)
    {
        TChar *c = Feature.Chars().NewChar(name);
        c->KX().SetFeature(type);
        c->KX().SetNom_Value(nominal);
        c->KX().SetMin_Value(lsl);
        c->KX().SetMax_Value(usl);
        c->KX().SetRMin_Value(rmin);
        c->KX().SetRMax_Value(rmax);
        c->SetDecimals(1);
        return c;
    }

    // The next measurement, later than every one before; `values` holds the values it
    // has (a characteristic left out has no value of it).
    QString AddMeasurement(std::initializer_list<std::pair<TChar *, double>> values, bool selected = true)
    {
        // Ids M0001, M0002 and so on in order of adding; each date lies 1/24 of a date unit after
        // the one before, so the third measurement is M0003 at 44890.125 and the DATE order
        // matches the order of adding.
        const QString id = QStringLiteral("M%1").arg(++m_count, 4, 10, QLatin1Char('0'));
        const kx::TDateTime date = 44890 + m_count / 24.0;
        for (const auto &[c, value] : values) {
            c->AddActual(id, date, value, QString());
            // An unselected measurement is unselected on each characteristic it has a value of, as
            // well as marked 0 in the index.
            if (!selected)
                c->UnselectMeasID(id);
        }
        // Then the index record: one per measurement, even one without any value.
        m_cursor.Append();
        m_cursor.SetString(MeasIdField, id);
        m_cursor.SetInteger(SelectedField, selected ? 1 : 0);
        m_cursor.SetDateTime(DateField, date);
        m_cursor.Post();
        return id;
    }

    // A series of measurements of one characteristic.
    void AddValues(TChar *c, std::initializer_list<double> values)
    {
        for (const double v : values)
            AddMeasurement({{c, v}});
    }

    // Changes only the index record; a characteristic's own selection stays as it was. A failing
    // ASSERT_TRUE ends this helper, not the calling test.
    void SetSelected(const QString &id, bool selected)
    {
        ASSERT_TRUE(m_cursor.Locate(MeasIdField, id));
        m_cursor.Edit();
        m_cursor.SetInteger(SelectedField, selected ? 1 : 0);
        m_cursor.Post();
    }

    const TKXMeasIndexView &View() const { return m_view; }

    TFeature Feature;

private:
    // Field positions in the order fields() lists them.
    static constexpr int MeasIdField = 0;
    static constexpr int SelectedField = 1;
    static constexpr int DateField = 2;
    static QList<kx::TKxFieldDef> fields()
    {
        return {{"MEASID", kx::TKxFieldType::String, {}},
                {"SELECTED", kx::TKxFieldType::Integer, {}},
                {"DATE", kx::TKxFieldType::DateTime, {}}};
    }

    std::shared_ptr<kx::TKxRecordTable> m_table;
    kx::TKxCursor m_cursor;
    TKXCursorMeasIndexView m_view;
    int m_count = 0;
};

const TRect ChartBounds = TRect::Bounds(50, 40, 1200, 700);

// Works for a line chart or a group: both take a feature, a measurement index and bounds.
template <class Chart>
void place(Chart &chart, TrendData &data, const TRect &bounds = ChartBounds)
{
    chart.SetFeature(&data.Feature);
    chart.SetMeasIndex(&data.View());
    chart.SetBoundsRect(bounds);
}

// A 1300 × 800 page in layout page units, which covers ChartBounds, 50..1250 by 40..740.
QImage render(TKXCustomObj &obj)
{
    QImage page = kxtest::MakePage(1300, 800);
    kxtest::DrawOn(page, ZelGraphics::LayoutPageUnit, [&](TZelGraphics &g) { obj.Draw(g); });
    return page;
}

// Where a chart of font size `size` puts its plot area, positions and values: the
// plot lies right of the widest value label and twice the labels' gap, below the
// title band and 2 mm, left of 2 mm and the statistic panel, above a line of
// position labels.
// The value labels' distance from the axis line (0.5 mm), whose pen is 1.25 pt.
constexpr float LabelGap = 6;
// 1.25 pt at 300 units per inch is 1.25 × 300 / 72 ≈ 5.21 units wide, so half of it is ≈ 2.60.
constexpr float AxisHalfWidth = 1.25f * 300 / 72 / 2;

struct PlotGeometry
{
    TRectF Plot;
    int Positions = 3;
    double Min = -1;
    double Max = 1;

    // Positions sit at the middle of equal slots: position 1 half a slot from the left, Positions
    // half a slot from the right. With a plot 1000 wide and 5 positions, X(1) = Left + 100 and
    // X(5) = Left + 900.
    float X(double position) const { return Plot.Left + float((position - 0.5) * Plot.Width() / Positions); }
    // The range is padded by 0.1 above Max and below Min: with Min 2.5, Max 4.5 and a height of
    // 550, Y(4.5) = Top + 0.1 × 550 / 2.2 = Top + 25 and Y(2.5) = Top + 525.
    float Y(double value) const { return Plot.Top + float((Max + 0.1 - value) * Plot.Height() / (Max - Min + 0.2)); }
};

// Font sizes are relative to the chart's: the title three points larger, the panel one smaller.
// -10.0 stands for the widest value label, and the 24 units are the 2 mm of the comment above.
PlotGeometry expectedPlot(const TRect &bounds, int positions, double min, double max, bool withPanel = false,
                          int size = 8, int decimals = 1)
{
    TZelGraphics g(ZelGraphics::LayoutPageUnit);
    g.SetFont("Arial", float(size + 3));
    const float title = std::ceil(g.GetFontLineHeight());
    g.SetFont("Arial", float(size - 1));
    const float panel = withPanel ? g.GetTextWidth("XXX 100.0%") : 0;
    g.SetFont("Arial", float(size));
    const float labels = std::ceil(g.GetTextWidth(KXLib::DoubleToStr(-10.0, decimals)));
    PlotGeometry p;
    p.Plot = TRectF(bounds.Left + labels + 2 * LabelGap, bounds.Top + title + 24, bounds.Right - 24 - panel,
                    bounds.Bottom - g.GetFontLineHeight());
    p.Positions = positions;
    p.Min = min;
    p.Max = max;
    return p;
}

// Flooring, unlike a plain int cast, also puts negative coordinates in the pixel that contains
// them.
QRgb pixelAt(const QImage &page, float x, float y) { return page.pixel(int(std::floor(x)), int(std::floor(y))); }

// Pixels of `colour` inside the rectangle.
int countColour(const QImage &page, const QRect &area, QRgb colour, int tolerance = 12)
{
    // Both edges are included, as QRect's right() and bottom() are.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += kxtest::Near(page.pixel(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

class TrendChartTest : public ::testing::Test
{
protected:
    // English and a decimal point, so label texts compare as written.
    void SetUp() override
    {
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
        kx::FormatSettings().DecimalSeparator = u'.';
    }
};

// --- values --------------------------------------------------------------------------------------

TEST_F(TrendChartTest, ValueMarkersStandAtTheirPositionsInTheirStatusColours)
{
    TrendData data;
    // Nominal 3.5, limits 3.0..4.0, reasonable limits 0..4.4 and an upper mask at 4.35.
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0, 0, 4.4);
    gap->SetUMask(4.35);
    data.AddValues(gap, {3.5, 4.3, 2.8, 4.38, 4.45});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    place(chart, data);

    const QImage page = render(chart);
    // Five values on five positions; the range reaches twice the tolerance.
    const PlotGeometry p = expectedPlot(ChartBounds, 5, 2.5, 4.5);
    // 3.5 ± 1.0 gives 2.5..4.5, which still holds 4.45; 3.5 within the limits is green, 4.3 and
    // 2.8 beyond them red.
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(1), p.Y(3.5)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(2), p.Y(4.3)), Red));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(3), p.Y(2.8)), Red));
    // Outside the mask, outside the reasonable limits.
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(4), p.Y(4.38)), Magenta));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(5), p.Y(4.45)), Magenta));
    // A line joins the values: halfway between the first two.
    EXPECT_TRUE(kxtest::IsDark(page, int((p.X(1) + p.X(2)) / 2), int((p.Y(3.5) + p.Y(4.3)) / 2)));
    // The newest value, whatever its colour.
    EXPECT_EQ(chart.LastValue(), 4.45);
}

TEST_F(TrendChartTest, OnlyTheNewestPositionsAreDrawnButTheRangeCoversEveryValue)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    // Twelve values; the oldest widens the range (scale mode 18 reaches the values).
    data.AddValues(gap, {1.5, 3.1, 3.2, 3.3, 3.4, 3.5, 3.6, 3.7, 3.8, 3.9, 3.6, 3.5});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetVScale(18);
    place(chart, data);

    const QImage page = render(chart);
    // Range 1.5..4.5: widened down to the oldest value, the upper end kept from the tolerance. 1.5
    // lies below the lower limit, so if drawn it would show red in the strip checked below.
    const PlotGeometry p = expectedPlot(ChartBounds, 5, 1.5, 4.5);
    const double newestFive[] = {3.7, 3.8, 3.9, 3.6, 3.5};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(i + 1), p.Y(newestFive[i])), Green));
    }
    // The oldest value is counted in the range but not drawn.
    EXPECT_EQ(countColour(page, QRect(int(p.Plot.Left), int(p.Y(1.5)) - 3, int(p.Plot.Width()), 7), Red), 0);
}

TEST_F(TrendChartTest, FewerValuesThanPositionsStartAtTheLeftAndMZeroGivesThreePositions)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    data.AddValues(gap, {3.3, 3.7});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetM(0);
    place(chart, data);

    const QImage page = render(chart);
    // Three positions: 3.3 at position 1, 3.7 at 2, and nothing green over the third slot.
    const PlotGeometry p = expectedPlot(ChartBounds, 3, 2.5, 4.5);
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(1), p.Y(3.3)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(2), p.Y(3.7)), Green));
    EXPECT_EQ(
        countColour(page, QRect(int(p.X(2.5)), int(p.Plot.Top), int(p.X(3.5) - p.X(2.5)), int(p.Plot.Height())), Green),
        0);
}

TEST_F(TrendChartTest, UnselectedAndHiddenUnreasonableValuesAreNotDrawn)
{
    TrendData data;
    // Reasonable limits 0..10, so 12.0 counts as unreasonable and SetHideUnplausible removes it.
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0, 0, 10);
    data.AddValues(gap, {3.2, 3.4});
    data.AddMeasurement({{gap, 12.0}});
    const QString unselected = data.AddMeasurement({{gap, 3.9}});
    data.SetSelected(unselected, false);
    // Unselected in the index and on the characteristic alike.
    gap->UnselectMeasID(unselected);
    data.AddValues(gap, {3.6});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetM(3);
    chart.SetHideUnplausible(true);
    place(chart, data);

    const QImage page = render(chart);
    // Three values remain, on three positions: the newest at the right edge.
    const PlotGeometry p = expectedPlot(ChartBounds, 3, 2.5, 4.5);
    // 3.2, 3.4 and 3.6 fill positions 1 to 3; the hidden and the unselected value take none.
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(1), p.Y(3.2)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(2), p.Y(3.4)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(3), p.Y(3.6)), Green));
    // 12.0 would be magenta; none shows, so it is neither drawn nor clipped at the edge.
    EXPECT_EQ(countColour(page, ChartBounds.toQRect(), Magenta), 0);
}

TEST_F(TrendChartTest, ValuesBeyondTheRangeAreClippedOnePointOutsideThePlot)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    // 4.65 lies above the world's top at 4.5 + 0.1 = 4.6.
    data.AddValues(gap, {3.5, 4.65});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetM(2);
    place(chart, data);

    const QImage page = render(chart);
    const PlotGeometry p = expectedPlot(ChartBounds, 3, 2.5, 4.5);
    const int top = int(p.Plot.Top);
    // A column 60 units wide around position 2, reaching 60 units above and below the plot's top.
    const QRect column(int(p.X(2)) - 30, top - 60, 60, 120);
    // The disc of 4.65 is centred above the plot: only the part within one point
    // (4.17 units) of the plot's top edge shows.
    EXPECT_GT(countColour(page, QRect(column.left(), top - 3, column.width(), 3), Red), 10);
    EXPECT_EQ(countColour(page, QRect(column.left(), column.top(), column.width(), top - 5 - column.top()), Red), 0);
}

TEST_F(TrendChartTest, ALineThroughMoreValuesThanPixelsCoversTheSpanOfEveryColumn)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    // 1500 values alternating 3.1 and 3.7 on a chart 600 units wide: more positions than pixels
    // across.
    for (int i = 0; i < 1500; ++i)
        data.AddMeasurement({{gap, i % 2 == 0 ? 3.1 : 3.7}});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetM(0);
    const TRect bounds = TRect::Bounds(50, 40, 600, 700);
    place(chart, data, bounds);

    const QImage page = render(chart);
    const PlotGeometry p = expectedPlot(bounds, 1500, 2.5, 4.5);
    // 8 units in from each side keeps the axis and the outermost discs out of the scan.
    const int from = int(p.Plot.Left) + 8;
    const int to = int(p.Plot.Right) - 8;
    const auto darkAcross = [&](double value) {
        int dark = 0;
        for (int x = from; x < to; ++x)
            dark += kxtest::IsDark(page, x, int(p.Y(value))) ? 1 : 0;
        return dark;
    };
    EXPECT_EQ(darkAcross(3.4), to - from); // between the discs, the line everywhere
    EXPECT_EQ(darkAcross(3.9), 0);         // above the highest disc nothing
    // The discs of every value lie over the line.
    EXPECT_EQ(countColour(page, QRect(from, int(p.Y(3.7)), to - from, 1), Green), to - from);
}

// --- gaps ------------------------------------------------------------------------------------------

TEST_F(TrendChartTest, AMeasurementWithoutTheCharacteristicLeavesAGapThatTheLineBridges)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    TChar *flush = data.AddChar("P1_Flush", "Flush", 0, -0.5, 0.5);
    data.AddMeasurement({{gap, 3.1}, {flush, 0.1}});
    data.AddMeasurement({{flush, 0.2}}); // no gap value
    data.AddMeasurement({{gap, 3.7}, {flush, 0.3}});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetM(0);
    // With gaps shown, a measurement without a Gap value keeps its position, here position 2.
    chart.SetShowMeasGaps(true);
    place(chart, data);

    const QImage page = render(chart);
    const PlotGeometry p = expectedPlot(ChartBounds, 3, 2.5, 4.5);
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(1), p.Y(3.1)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(3), p.Y(3.7)), Green));
    // The empty position: no disc, but the line from its neighbours passes through.
    EXPECT_FALSE(kxtest::Near(pixelAt(page, p.X(2), p.Y(3.4)), Green));
    // 3.4 lies halfway between 3.1 and 3.7, so the line crosses position 2's centre there.
    EXPECT_TRUE(kxtest::IsDark(page, int(p.X(2)), int(p.Y(3.4))));
}

TEST_F(TrendChartTest, WithGapsTheNewestValueReachesTheRightEdge)
{
    // Six selected measurements: one without a value of the characteristic (a gap),
    // one whose value is missing (no position of its own), four values. The chart's
    // five positions hold exactly the five positions taken.
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    TChar *flush = data.AddChar("P1_Flush", "Flush", 0, -0.5, 0.5);
    data.AddMeasurement({{gap, 3.1}});
    data.AddMeasurement({{flush, 0.0}});
    data.AddMeasurement({{gap, 3.3}});
    data.AddMeasurement({{gap, NaN}});
    data.AddMeasurement({{gap, 3.6}});
    data.AddMeasurement({{gap, 3.9}});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetShowMeasGaps(true);
    place(chart, data);

    const QImage page = render(chart);
    // Positions: 3.1 at 1, the Flush-only gap at 2, then 3.3, 3.6 and 3.9 at 3 to 5.
    const PlotGeometry p = expectedPlot(ChartBounds, 5, 2.5, 4.5);
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(1), p.Y(3.1)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(3), p.Y(3.3)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(4), p.Y(3.6)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(5), p.Y(3.9)), Green));
    EXPECT_EQ(chart.LastValue(), 3.9);
}

// --- limits, nominal and labels ------------------------------------------------------------------

TEST_F(TrendChartTest, NominalLineIsSolidAndLimitLinesAreDashed)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    TKXLineChart chart;
    chart.SetCharType("Gap");
    place(chart, data);

    const QImage page = render(chart);
    const PlotGeometry p = expectedPlot(ChartBounds, 5, 2.5, 4.5);
    // The share of dark pixels along the row of a value, 10 units in from each side of the plot.
    const auto darkShare = [&](double value) {
        int dark = 0;
        const int y = int(std::floor(p.Y(value)));
        const int from = int(p.Plot.Left) + 10;
        const int to = int(p.Plot.Right) - 10;
        for (int x = from; x < to; ++x)
            dark += qGray(page.pixel(x, y)) < 160 ? 1 : 0;
        return double(dark) / (to - from);
    };
    // The nominal line covers nearly every pixel; the dashed limit lines cover between half and
    // nine tenths.
    EXPECT_GT(darkShare(3.5), 0.99);
    EXPECT_GT(darkShare(4.0), 0.5);
    EXPECT_LT(darkShare(4.0), 0.9);
    EXPECT_GT(darkShare(3.0), 0.5);
    EXPECT_LT(darkShare(3.0), 0.9);
    // Between the lines the plot is empty; the axis runs down its left edge.
    EXPECT_LT(darkShare(3.75), 0.01);
    // The axis at the plot's left is dark over all but 4 units of the plot's height.
    EXPECT_GT(kxtest::DarkRunAcross(page, int(p.Plot.Left), int(p.Y(3.75))), int(p.Plot.Height()) - 4);
    (void)gap;
}

TEST_F(TrendChartTest, DeviationLabelsCarryAPlusOnlyBeforeAnUpperDistanceThatIsNotNegative)
{
    struct Case
    {
        double deviation;
        bool upper;
        const char *text;
    };
    const Case cases[] = {{0.5, true, "+0.5"},   {-0.2, true, "-0.2"}, {0, true, "+0.0"},
                          {-0.5, false, "-0.5"}, {0.3, false, "0.3"},  {NaN, true, ""}};
    // DeviationLabel takes the deviation, one decimal, and whether it belongs to the upper limit.
    for (const Case &c : cases)
        EXPECT_EQ(KXTrendChart::DeviationLabel(c.deviation, 1, c.upper), c.text) << c.deviation;
}

// The value labels left of the axis, drawn on their own as the chart draws them.
QImage valueLabelsAlone(const PlotGeometry &p,
                        const QList<std::tuple<double, QString, TZelStringAlignment, int>> &labels)
{
    // The world matches PlotGeometry: x 0.5 to Positions + 0.5, y from Max + 0.1 at the top to Min
    // - 0.1 at the bottom. Labels are right-aligned LabelGap beyond the axis line's left edge;
    // alpha 255 gives the main labels at size 8, any other alpha the lighter limit labels one
    // point smaller.
    QImage page = kxtest::MakePage(1300, 800);
    kxtest::DrawOn(page, ZelGraphics::LayoutPageUnit, [&](TZelGraphics &g) {
        g.SetPort(p.Plot);
        g.SetWorld(TRectF(0.5f, float(p.Max + 0.1), float(p.Positions + 0.5), float(p.Min - 0.1)));
        g.SetHTextAlign(zsaFar);
        for (const auto &[value, text, vAlign, alpha] : labels) {
            g.SetFont("Arial", alpha == 255 ? 8 : 7);
            g.SetFontColor(0, uint8_t(alpha));
            g.SetVTextAlign(vAlign);
            g.DrawString(p.Plot.Left - AxisHalfWidth - LabelGap, g.TransY(float(value)), text);
        }
    });
    return page;
}

// The greatest difference of grey level in the column left of the plot.
int labelColumnDifference(const QImage &a, const QImage &b, const PlotGeometry &p)
{
    // Covers 20 units above to 10 below the plot, from 3 inside the chart's left to 4 short of the
    // plot, where only value labels stand.
    int worst = 0;
    for (int y = int(p.Plot.Top) - 20; y < int(p.Plot.Bottom) + 10; ++y)
        for (int x = ChartBounds.Left + 3; x < int(p.Plot.Left) - 4; ++x)
            worst = std::max(worst, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    return worst;
}

TEST_F(TrendChartTest, ValueLabelsShowRangeNominalAndDeviationsOfTheLimits)
{
    TrendData data;
    // An upper limit below the nominal value: its deviation reads "-0.2", not "+-0.2".
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 2.5, 3.3);
    data.AddValues(gap, {3.8});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetVScale(18);
    place(chart, data);
    const QImage page = render(chart);

    // Twice the tolerance around the nominal value, widened to the value: 1.5 .. 3.8.
    const PlotGeometry p = expectedPlot(ChartBounds, 5, 1.5, 3.8);
    // The limits' deviations from the nominal: 3.3 - 3.5 = -0.2 and 2.5 - 3.5 = -1.0.
    const QImage expected = valueLabelsAlone(p, {{3.8, "3.8", zsaCenter, 255},
                                                 {1.5, "1.5", zsaCenter, 255},
                                                 {3.5, "3.5", zsaCenter, 255},
                                                 {3.3, "-0.2", zsaCenter, 164},
                                                 {2.5, "-1.0", zsaCenter, 164}});
    // The same picture within 8 grey levels; the one with "+-0.2" differs by more than 60, so the
    // comparison tells the two texts apart.
    EXPECT_LE(labelColumnDifference(page, expected, p), 8);
    const QImage wrong = valueLabelsAlone(p, {{3.8, "3.8", zsaCenter, 255},
                                              {1.5, "1.5", zsaCenter, 255},
                                              {3.5, "3.5", zsaCenter, 255},
                                              {3.3, "+-0.2", zsaCenter, 164},
                                              {2.5, "-1.0", zsaCenter, 164}});
    EXPECT_GT(labelColumnDifference(page, wrong, p), 60);
}

// The axis pen keeps its size on the device, so in page units it widens with the
// page scale; the labels keep their distance from its edge at every scale.
TEST_F(TrendChartTest, ValueLabelsStandClearOfTheAxisLineAtEveryZoom)
{
    TrendData data;
    // Three values inside 2.6..5.4, so labels stand along the whole axis.
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 2.6, 5.4);
    data.AddValues(gap, {3.8, 5.0, 2.9});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    place(chart, data);
    for (float scale : {0.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        QImage page = kxtest::MakePage(int(1300 * scale), int(800 * scale));
        kxtest::DrawOn(page, ZelGraphics::LayoutPageUnit, [&](TZelGraphics &g) {
            // The page scale enlarges the drawing, so the page image is scaled with it.
            g.SetPageScale(scale);
            chart.Draw(g);
        });
        const PlotGeometry p = expectedPlot(ChartBounds, 5, 2.6, 5.4);
        // 4 units in at top and bottom, converted to pixels.
        const int top = int((p.Plot.Top + 4) * scale);
        const int bottom = int((p.Plot.Bottom - 4) * scale);
        // The axis line's left edge: the first column dark from the plot's top to its
        // bottom.
        const auto inked = [&](int x, int y) { return qGray(page.pixel(x, y)) < 160; };
        const auto darkDown = [&](int x) {
            for (int y = top; y < bottom; ++y)
                if (!inked(x, y))
                    return false;
            return true;
        };
        // Scanning right from 2 pixels inside the chart, the first column dark from top to bottom
        // is the axis line's left edge; half the page width bounds the search.
        int axisLeft = int(ChartBounds.Left * scale) + 2;
        while (axisLeft < page.width() / 2 && !darkDown(axisLeft))
            ++axisLeft;
        ASSERT_LT(axisLeft, page.width() / 2) << "the axis";
        // No ink of a label in the strip left of it (antialiasing aside).
        const int strip = std::max(1, int(LabelGap * scale) - 1);
        // The strip is one pixel less than the gap in pixels, for antialiasing, and never less
        // than one pixel.
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = axisLeft - strip; x < axisLeft; ++x)
                ink += inked(x, y);
        EXPECT_EQ(ink, 0);
        // The labels are there, left of the strip.
        int labelInk = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = int(ChartBounds.Left * scale) + 2; x < axisLeft - strip; ++x)
                labelInk += inked(x, y);
        // Label ink grows with the square of the scale.
        EXPECT_GT(labelInk, int(20 * scale * scale));
    }
}

TEST_F(TrendChartTest, LabelsNearOtherLabelsGiveWayOrMoveOffTheirLine)
{
    TrendData data;
    // Scale mode 1: the range ends are the limits, so the limit labels replace the range
    // labels; limits this close to the nominal move above and below their lines.
    data.AddChar("P1_Gap", "Gap", 3.5, 3.4, 3.6);
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetVScale(1);
    // Only 200 units high, so the limit labels lie close to the nominal's.
    place(chart, data, TRect::Bounds(50, 40, 1200, 200));
    const QImage page = render(chart);

    const PlotGeometry p = expectedPlot(TRect::Bounds(50, 40, 1200, 200), 5, 3.4, 3.6);
    const QImage expected =
        valueLabelsAlone(p, {{3.5, "3.5", zsaCenter, 255}, {3.6, "+0.1", zsaFar, 164}, {3.4, "-0.1", zsaNear, 164}});
    EXPECT_LE(labelColumnDifference(page, expected, p), 8);
}

TEST_F(TrendChartTest, PositionLabelsEveryStep)
{
    TrendData data;
    data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetM(30); // a label at every fifth position
    place(chart, data);
    const QImage page = render(chart);

    const PlotGeometry p = expectedPlot(ChartBounds, 30, 2.5, 4.5);
    const auto inkBelow = [&](int position) {
        const QRect area(int(p.X(position)) - 10, int(p.Plot.Bottom) + 2, 20, 20);
        // Pixels in a 20 × 20 box under the position that are not near white.
        return area.width() * area.height() - countColour(page, area, qRgb(255, 255, 255), 60);
    };
    for (int i = 1; i <= 30; ++i) {
        SCOPED_TRACE(i);
        // Positions 1 and 4 of each five may catch ink of the neighbouring labels and are not
        // checked.
        if (i % 5 == 0) {
            EXPECT_GT(inkBelow(i), 10);
        } else if (i % 5 == 2 || i % 5 == 3) { // clear of the neighbouring labels
            EXPECT_EQ(inkBelow(i), 0);
        }
    }
}

// Above 150 positions every 50th is labelled while the labels stand apart; where they
// would run into each other the step grows to the next round one at which they do not.
TEST_F(TrendChartTest, PositionLabelsTakeALargerRoundStepWhereEveryFiftiethWouldOverlap)
{
    TZelGraphics g(ZelGraphics::LayoutPageUnit);
    g.SetFont(QStringLiteral("Arial"), 7); // the labels' font at the default size
    const auto width = [&](int position) { return g.GetTextWidth(QString::number(position)); };
    struct Case
    {
        int Positions;
        float PlotWidth;
        int Step;
    };
    // For 151 positions across 1000 units a step of 50 spans 50 × 1000 / 151 ≈ 331 units. Steps
    // run 1, 5, 10, then 50, 100, 200, 500, 1000 and on in the same pattern.
    const Case cases[] = {
        {10, 1000, 1},         {50, 1000, 5},         {150, 1000, 10},      {151, 1000, 50},
        {200, 1000, 50},       {600, 1000, 50},       {2000, 1000, 200},    {10000, 1000, 1000},
        {10000, 4000, 500},    {100000, 1000, 20000}, {100000, 3400, 5000}, {2000000000, 1000, 500000000},
        {160, 5, 100}, // one label only: it stands apart by itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Positions);
        SCOPED_TRACE(c.PlotWidth);
        const int step = KXTrendChart::PositionLabelStep(c.Positions, c.PlotWidth, width);
        EXPECT_EQ(step, c.Step);
        const auto clear = [&](int s) { // half a digit between them
            // A step is clear when s positions are at least as wide as the label of the largest
            // multiple of s up to Positions, plus half the width of "0". With 100000 positions on
            // 1000 units, a step of 20000 spans 200 units.
            return float(s) * c.PlotWidth / float(c.Positions) >= width(c.Positions / s * s) + width(0) / 2;
        };
        // Only checked where at least two labels appear.
        if (step >= 50 && 2 * step <= c.Positions) { // neighbours clear of each other ...
            EXPECT_TRUE(clear(step));
        }
        if (step > 50) { // ... where the round step before would not be
            // The round step before: a step starting with 5 goes back to two fifths of itself (500
            // to 200), any other to its half (200 to 100, 1000 to 500).
            EXPECT_FALSE(clear(QString::number(step).startsWith(u'5') ? step / 5 * 2 : step / 2));
        }
    }

    // Drawn: 100,000 positions across the chart show a few readable labels, 200 show every 50th.
    TrendData data;
    data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    TKXLineChart chart;
    chart.SetCharType("Gap");
    place(chart, data);
    const auto inkBelow = [&](const QImage &page, const PlotGeometry &p, double position) {
        const QRect area(int(p.X(position)) - 6, int(p.Plot.Bottom) + 2, 12, 20);
        return area.width() * area.height() - countColour(page, area, qRgb(255, 255, 255), 60);
    };
    chart.SetM(100000);
    QImage page = render(chart);
    PlotGeometry p = expectedPlot(ChartBounds, 100000, 2.5, 4.5);
    const int step = KXTrendChart::PositionLabelStep(100000, p.Plot.Width(), width);
    // On this plot the step must reach at least 5000 for the labels to stand apart.
    EXPECT_GE(step, 5000);
    for (int i = step; i <= 100000; i += step) {
        SCOPED_TRACE(i);
        EXPECT_GT(inkBelow(page, p, i), 10);
        // Halfway between two labels the box is blank.
        EXPECT_EQ(inkBelow(page, p, i + step / 2.0), 0); // free between the labels
    }
    chart.SetM(200);
    page = render(chart);
    p = expectedPlot(ChartBounds, 200, 2.5, 4.5);
    // Every 25th position: the multiples of 50 are labelled, the ones between are not.
    for (int i = 25; i <= 200; i += 25) {
        SCOPED_TRACE(i);
        if (i % 50 == 0) {
            EXPECT_GT(inkBelow(page, p, i), 10);
        } else {
            EXPECT_EQ(inkBelow(page, p, i), 0);
        }
    }
}

TEST_F(TrendChartTest, TitleBandNamesTheCharacteristicTypeElseTheFeature)
{
    TrendData data;
    data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    TKXLineChart chart;
    chart.SetCharType("Gap");
    place(chart, data);
    EXPECT_EQ(chart.Title(), "Gap");
    const QImage page = render(chart);
    // The band's silver shows just inside the top-left corner.
    EXPECT_TRUE(kxtest::Near(page.pixel(ChartBounds.Left + 3, ChartBounds.Top + 3), Silver, 4));

    chart.SetCharType("Angle");
    // No characteristic has the type Angle: Char() is null and the title falls back to the
    // feature's name.
    EXPECT_EQ(chart.Char(), nullptr);
    EXPECT_EQ(chart.Title(), "P1");
    chart.SetFeature(nullptr);
    EXPECT_EQ(chart.Title(), "Unknown");
    // Without its characteristic only the title band is drawn.
    chart.SetFeature(&data.Feature);
    chart.SetCharType("Angle");
    const QImage titleOnly = render(chart);
    const PlotGeometry p = expectedPlot(ChartBounds, 5, 2.5, 4.5);
    // No axis line crosses where the nominal would be.
    EXPECT_EQ(kxtest::DarkRunAcross(titleOnly, int(p.Plot.Left), int(p.Y(3.5))), 0);
}

TEST_F(TrendChartTest, ACharacteristicWithoutLimitsOrValuesShowsTheRangeMinusOneToOne)
{
    TrendData data;
    data.AddChar("P3_Len", "Len", NaN, NaN, NaN);
    TKXLineChart chart;
    chart.SetCharType("Len");
    place(chart, data);
    const QImage page = render(chart);

    const PlotGeometry p = expectedPlot(ChartBounds, 5, -1, 1);
    // An axis line down the whole plot.
    EXPECT_GT(kxtest::DarkRunAcross(page, int(p.Plot.Left), int(p.Y(0))), int(p.Plot.Height()) - 4);
    // Only the range labels, 1.0 and -1.0: no nominal or limit labels.
    const QImage expected = valueLabelsAlone(p, {{1, "1.0", zsaCenter, 255}, {-1, "-1.0", zsaCenter, 255}});
    EXPECT_LE(labelColumnDifference(page, expected, p), 8);
    EXPECT_TRUE(std::isnan(chart.LastValue()));
}

// --- regression line ------------------------------------------------------------------------------

TEST_F(TrendChartTest, RegressionLineRunsFromTheTrendAtTheFirstToTheTrendAtTheLastPosition)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    data.AddValues(gap, {3.2, 3.8, 3.4, 3.9, 3.7});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetShowRegressionLine(true);
    // Gaps are switched on after the regression line; the last check shows they still read as off.
    chart.SetShowMeasGaps(true);
    place(chart, data);
    const QImage page = render(chart);

    // Least squares over positions 1..5.
    const double slope = (5 * (3.2 + 2 * 3.8 + 3 * 3.4 + 4 * 3.9 + 5 * 3.7) - 15 * 18.0) / (5 * 55 - 225.0);
    // With x = 1..5: Σx = 15, Σx² = 55, Σy = 18.0 and Σxy = 3.2 + 7.6 + 10.2 + 15.6 + 18.5 = 55.1,
    // so the slope is (275.5 - 270) / 50 = 0.11. The line through the means (3, 3.6) reads 3.6 -
    // 0.33 + 0.11 = 3.38 at x = 1 and 3.38 + 0.44 = 3.82 at x = 5.
    const double first = 18.0 / 5 - slope * 3 + slope;
    const double last = first + 4 * slope;
    const PlotGeometry p = expectedPlot(ChartBounds, 5, 2.5, 4.5);
    // Probes one unit inside the ends and at the middle, with a wide tolerance for antialiasing.
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(1) + 1, p.Y(first)), Blue, 60));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(5) - 1, p.Y(last)), Blue, 60));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(3), p.Y((first + last) / 2)), Blue, 60));
    // It ends at the outer values.
    EXPECT_EQ(countColour(page, QRect(int(p.X(5)) + 20, int(p.Plot.Top), 30, int(p.Plot.Height())), Blue, 60), 0);
    // A regression line does without gaps.
    EXPECT_FALSE(chart.ShowMeasGaps());
}

// --- statistic panel -------------------------------------------------------------------------------

TEST_F(TrendChartTest, StatisticPanelHasARowPerResultAndNarrowsThePlot)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    data.AddValues(gap, {4.2, 4.3});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    // Rows 1 and 3 are set, row 2 stays empty.
    chart.SetStatResults(1, statNOKPercent);
    chart.SetStatResults(3, statMeff);
    chart.SetStatResults(4, statMeff); // no such row: ignored
    // The chart takes three result rows: row 4, like row 0, reads as none.
    EXPECT_EQ(chart.StatResults(4), statNone);
    EXPECT_EQ(chart.StatResults(0), statNone);
    place(chart, data);
    const QImage page = render(chart);

    // With the panel the plot ends the panel's width further left.
    const PlotGeometry p = expectedPlot(ChartBounds, 5, 2.5, 4.5, true);
    EXPECT_TRUE(kxtest::Near(pixelAt(page, p.X(2), p.Y(4.3)), Red));
    // The separator in silver left of the panel, and the panel's two rows of text:
    // the NOK share in red in the upper half, the count in dark grey in the lower.
    TZelGraphics m(ZelGraphics::LayoutPageUnit);
    m.SetFont("Arial", 7);
    // The panel's left edge: its width in the panel's font, 7 for the chart's 8.
    const float panelLeft = float(ChartBounds.Right) - m.GetTextWidth("XXX 100.0%");
    EXPECT_TRUE(kxtest::Near(pixelAt(page, panelLeft - 1, p.Y(3.5)), Silver, 30));
    // Halfway between the plot's top and the chart's bottom splits the panel into its upper and
    // lower rows of text.
    const int middle = (int(p.Plot.Top) + ChartBounds.Bottom) / 2;
    const QRect upper(int(panelLeft) + 2, int(p.Plot.Top) - 20, ChartBounds.Right - int(panelLeft) - 4,
                      middle - int(p.Plot.Top) + 20);
    const QRect lower(upper.left(), middle, upper.width(), ChartBounds.Bottom - middle - 2);
    EXPECT_GT(countColour(page, upper, Red, 60), 10);
    EXPECT_EQ(countColour(page, lower, Red, 60), 0);
    // The neutral colour 0x3B3B3B as it reaches the page.
    EXPECT_GT(countColour(page, lower, qRgb(59, 59, 59), 30), 10);
}

TEST_F(TrendChartTest, StatisticTextsAndColours)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    // Two values above 4.0: NOK 100 %, OK 0 %, mean 4.25 shown as 4.3.
    data.AddValues(gap, {4.2, 4.3});
    // No nominal: the chart form leaves the deviation empty where the table form shows the value.
    TChar *flush = data.AddChar("P1_Flush", "Flush", NaN, -0.5, 0.5);
    // Five values, 0.6 beyond 0.5: OK 4 of 5 = 80 %, exactly at the limit 80 and so black; min
    // -0.1, range 0.6 - (-0.1) = 0.7.
    data.AddValues(flush, {0.1, 0.2, 0.3, -0.1, 0.6});
    gap->KX().SetGage("G7");
    using KXStatValueText::StatValueText;
    using KXStatValueText::TStatTextForm;
    constexpr auto chartForm = TStatTextForm::TrendChart;
    constexpr auto tableForm = TStatTextForm::StatsTable;
    const TColor black = 0, red = 0x0000F0, neutral = 0x3B3B3B;

    struct Case
    {
        TStatResult result;
        const TChar *c;
        double last;
        TStatTextForm form;
        const char *text;
        TColor colour;
    };
    // The chart form writes gap's NOK share as "100%", the table form as "100.0%"; an OK share of
    // 0 reads "0.0%" in the chart form.
    const Case cases[] = {
        {statNOKPercent, gap, 4.3, chartForm, "100%", red},
        {statNOKPercent, gap, 4.3, tableForm, "100.0%", red},
        {statOKPercent, gap, 4.3, chartForm, "0.0%", red},
        {statOKPercent, flush, 0.6, chartForm, "80.0%", black},
        {statNOKPercent, flush, 0.6, chartForm, "20.0%", black},
        {statXBar, gap, 4.3, chartForm, "4.3", red},
        {statMin, flush, 0.6, chartForm, "-0.1", black},
        {statRange, flush, 0.6, chartForm, "0.7", black},
        {statMeff, flush, 0.6, chartForm, "5", neutral},
        {statLastActual, gap, 4.3, chartForm, "4.3", red},
        {statLastActual, gap, NaN, chartForm, "", 0x808080},
        {statLastDeviation, gap, 4.3, chartForm, "0.8", red},
        {statLastDeviation, flush, 0.2, chartForm, "", black},
        {statLastDeviation, flush, 0.2, tableForm, "0.2", black},
        {charGage, gap, 4.3, chartForm, "G7", neutral},
        {statNone, gap, 4.3, chartForm, "", neutral},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.result));
        // OK limit 80, as in the table tests.
        const auto v = StatValueText(c.result, *c.c, c.last, 80, 1, c.form);
        EXPECT_EQ(v.Text, c.text);
        EXPECT_EQ(v.Color, c.colour);
    }
}

// --- the group -------------------------------------------------------------------------------------

// Rows of a group: each chart shows its own characteristic, whatever its type.
TEST_F(TrendChartTest, EachRowOfAGroupShowsItsOwnCharacteristic)
{
    TrendData data;
    // first: 3.5, green. untyped: 4.4 beyond 4.0 but within 10, red. sameType: 3.5 above its
    // reasonable maximum 3.2, magenta; sharing first's type still gives it a row of its own.
    TChar *first = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0, 0, 10);
    TChar *untyped = data.AddChar("P1_X", "", 3.5, 3.0, 4.0, 0, 10); // empty FEATURE column
    TChar *sameType = data.AddChar("P1_Gap2", "Gap", 3.5, 3.0, 4.0, 0, 3.2);
    for (int i = 0; i < 4; ++i)
        data.AddMeasurement({{first, 3.5}, {untyped, 4.4}, {sameType, 3.5}});
    TKXTrendChartGroup group;
    place(group, data, TRect::Bounds(50, 40, 1200, 720));

    const QImage page = render(group);
    // 720 shared by three rows: 240 each.
    const int h = 240;
    const QRgb expected[] = {Green, Red, Magenta};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect area(50, 40 + row * h, 1200, h);
        // Each row shows only its own colour.
        for (const QRgb colour : {Green, Red, Magenta})
            if (colour == expected[row])
                EXPECT_GT(countColour(page, area, colour), 100);
            else
                EXPECT_EQ(countColour(page, area, colour), 0);
        // Each row has its own title band.
        EXPECT_TRUE(kxtest::Near(page.pixel(53, 40 + row * h + 3), Silver, 4));
    }
    // The charts draw the frames; the group's own borders are off.
    EXPECT_EQ(group.BorderFlags(), 0);
}

TEST_F(TrendChartTest, HiddenRowsOfAGroupAreTakenFromTheSideAwayFromTheLinePoint)
{
    TrendData data;
    TChar *c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = data.AddChar(QStringLiteral("C%1").arg(i), QStringLiteral("T%1").arg(i), 3.5, 3.0, 4.0);
    // C0 at 3.5 and C2 at 3.6 are in tolerance; C1 at 4.5 and C3 at 2.5 are not.
    for (int i = 0; i < 3; ++i)
        data.AddMeasurement({{c[0], 3.5}, {c[1], 4.5}, {c[2], 3.6}, {c[3], 2.5}});

    const TRect bounds = TRect::Bounds(50, 40, 1200, 720);
    // 720 shared by four rows, tops at 40, 220, 400 and 580.
    const int h = 180;
    struct Case
    {
        TPoint linePoint;
        int firstRowTop; // of the two NOK characteristics' charts
    };
    // Line point at the bottom: the two shown charts take the bottom two slots; at the top, the
    // top two; at y 400, halfway down 40..760, one hidden row is taken from each end, leaving
    // slots 1 and 2.
    const Case cases[] = {{{650, bounds.Bottom}, 40 + 2 * h}, {{650, bounds.Top}, 40}, {{50, 400}, 40 + h}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.firstRowTop);
        TKXTrendChartGroup group;
        place(group, data, bounds);
        group.SetHideOKChars(true);
        group.SetLinePoint(k.linePoint);
        const QImage page = render(group);
        for (int row = 0; row < 4; ++row) {
            const int top = 40 + row * h;
            // Shown rows are recognised by their title band.
            const bool shown = top == k.firstRowTop || top == k.firstRowTop + h;
            EXPECT_EQ(kxtest::Near(page.pixel(53, top + 3), Silver, 4), shown) << row;
        }
        EXPECT_EQ(countColour(page, bounds.toQRect(), Green), 0);
        EXPECT_GT(countColour(page, bounds.toQRect(), Red), 100);
    }
}

TEST_F(TrendChartTest, AGroupHandsItsOptionsToEveryRow)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    TChar *flush = data.AddChar("P1_Flush", "Flush", 0, -0.5, 0.5);
    for (int i = 0; i < 4; ++i)
        data.AddMeasurement(
            {{gap, std::array{3.1, 3.6, 3.2, 3.7}[size_t(i)]}, {flush, std::array{-0.3, 0.2, -0.2, 0.3}[size_t(i)]}});
    TKXTrendChartGroup group;
    group.SetM(0);
    group.SetShowRegressionLine(true);
    place(group, data, TRect::Bounds(50, 40, 1200, 700));
    const QImage page = render(group);

    // Each row: four positions, its newest value at the right, a regression line.
    const PlotGeometry gapPlot = expectedPlot(TRect::Bounds(50, 40, 1200, 350), 4, 2.5, 4.5);
    // Each row takes half of 700; M 0 gives four positions for four values. Flush's range is its
    // nominal 0 ± its tolerance of 1.0: -1..1.
    const PlotGeometry flushPlot = expectedPlot(TRect::Bounds(50, 390, 1200, 350), 4, -1, 1);
    EXPECT_TRUE(kxtest::Near(pixelAt(page, gapPlot.X(4), gapPlot.Y(3.7)), Green));
    EXPECT_TRUE(kxtest::Near(pixelAt(page, flushPlot.X(4), flushPlot.Y(0.3)), Green));
    EXPECT_GT(countColour(page, QRect(50, 40, 1200, 350), Blue, 60), 50);
    EXPECT_GT(countColour(page, QRect(50, 390, 1200, 350), Blue, 60), 50);
}

// --- object strings and the font rule --------------------------------------------------------------

const QChar US(31);

// Builds an object string field by field: fields not set stay empty, the font field is
// parenthesised with its parts joined by the character 31, and the fields are joined by commas.
// Font size and version are what the callers vary.
QString objString(int objType, const QString &fontSize, const QString &version)
{
    QStringList parts(ObjFieldCount);
    parts[ofOblAlign] = "None"; // not read: placement decides it
    parts[ofPositionMM] = "()";
    parts[ofObjType] = QString::number(objType);
    parts[ofBorders] = "15";
    parts[ofFont] = "(Verdana" + QString(US) + fontSize + US + "1" + US + "255)";
    parts[ofFeatureName] = "P1";
    parts[ofLinePoint] = "(1250 300)";
    parts[ofOptions] = "0";
    parts[ofScope] = "14";
    parts[ofFillColor] = "E5FFFFFF";
    parts[ofPositionDoc] = "(50 40 1250 740)";
    parts[ofLinePos] = "0";
    parts[ofKXMVersion] = version;
    return KXLib::ArrayToDelimitedStr(parts, u',');
}

TEST_F(TrendChartTest, ObjectsOfVersionsBelow346ReadTheirFontAtSize8)
{
    struct Case
    {
        const char *version;
        int sizeOnReload;
    };
    // Below 3.4.6, or without a version, reloading forces size 8; from 3.4.6 on, the string's 12
    // stays.
    const Case cases[] = {{"3.4.5", 8}, {"3.3.9", 8}, {"", 8}, {"3.4.6", 12}, {"4.0.0", 12}};
    for (const int type : {int(otLineChart), int(otTrendChartGroup)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(type).arg(c.version).toStdString());
            const QString s = objString(type, "12", c.version);
            const auto obj = CreateGraphObjFromString(nullptr, s);
            ASSERT_NE(obj, nullptr);
            // A fresh object carries the running version: the size of the string stays.
            EXPECT_EQ(obj->Font().Size, 12);
            EXPECT_EQ(obj->Font().Name, "Verdana");
            // Read again, the version compared is the one the string gave it.
            obj->LoadFromString(s);
            EXPECT_EQ(obj->Font().Size, c.sizeOnReload);
        }
    }
}

TEST_F(TrendChartTest, TheFactoryMakesTrendChartsWithTheirDefaults)
{
    const auto chart = CreateGraphObj(nullptr, otLineChart);
    const auto group = CreateGraphObj(nullptr, otTrendChartGroup);
    ASSERT_NE(dynamic_cast<TKXLineChart *>(chart.get()), nullptr);
    ASSERT_NE(dynamic_cast<TKXTrendChartGroup *>(group.get()), nullptr);
    // Both types share the trend chart base and its defaults.
    for (const TKXCustomObj *obj : {chart.get(), group.get()}) {
        const auto &trend = dynamic_cast<const TKXTrendChartBase &>(*obj);
        EXPECT_EQ(trend.Font().Size, 8);
        EXPECT_EQ(trend.Font().Name, "Arial");
        EXPECT_EQ(trend.TrendOptions(), TKXTrendChartOptions{});
        EXPECT_EQ(trend.M(), 5);
        EXPECT_EQ(trend.VScale(), 2);
        EXPECT_EQ(trend.OKLimit(), 80.0);
        EXPECT_FALSE(trend.HideOKChars());
        EXPECT_TRUE(trend.IsSatelliteObj());
        EXPECT_FALSE(trend.IsCustomObj());
        EXPECT_TRUE(trend.UsesFont());
    }
    // Unreasonable values are shown by default.
    EXPECT_TRUE(dynamic_cast<TKXLineChart &>(*chart).ShowUnreasonableValues());
    EXPECT_EQ(chart->ClassType()->ClassName, std::string("TKXLineChart"));
    EXPECT_EQ(group->ClassType()->ClassName, std::string("TKXTrendChartGroup"));
}

TEST_F(TrendChartTest, ObjectStringsRoundTripFieldByFieldAndThroughALayoutFile)
{
    kxtest::TempDir dir;
    kx::TKxIniFile ini(dir.file("Line1.kxm"));
    for (const int type : {int(otLineChart), int(otTrendChartGroup)}) {
        SCOPED_TRACE(type);
        // Version 4.0.0, so the font size 10 stays as written.
        const QString s = objString(type, "10", "4.0.0");
        const auto obj = CreateGraphObjFromString(nullptr, s);
        ASSERT_NE(obj, nullptr);
        // The chart options are no part of the string: changing them changes nothing.
        auto &trend = dynamic_cast<TKXTrendChartBase &>(*obj);
        // Options set after reading: the string written afterwards must still match the one read,
        // field for field.
        trend.SetM(0);
        trend.SetShowRegressionLine(true);
        trend.SetStatResults(1, statCp);
        const QStringList written = SplitObjectString(obj->PropsToString());
        ASSERT_EQ(written.size(), ObjFieldCount);
        const QStringList given = SplitObjectString(s);
        for (int field = 0; field < ObjFieldCount; ++field) {
            SCOPED_TRACE(field);
            if (field == ofFeatureName)
                EXPECT_EQ(written[field], ""); // written from the feature, which it has none of
            else
                EXPECT_EQ(written[field], given[field]);
        }

        // Both types go into the same section of the same file; each is found again by its type.
        obj->SetIniSection("Doors");
        obj->SetObjName(QStringLiteral("Obj%1").arg(type));
        obj->SetIniFile(&ini);
        kx::TKxIniFile reopened(dir.file("Line1.kxm"));
        // Scope 14 is the scope written in the string.
        KXLayoutFile::TLoadedObjects loaded = KXLayoutFile::LoadSectionObjects(reopened, "Doors", 14, nullptr);
        const auto found = std::find_if(loaded.Objects.begin(), loaded.Objects.end(),
                                        [&](const auto &o) { return o->ObjType() == type; });
        ASSERT_NE(found, loaded.Objects.end());
        EXPECT_EQ((*found)->PropsToString(), obj->PropsToString());
        // The object read back has the same string and the same class.
        EXPECT_EQ((*found)->ClassType(), obj->ClassType());
    }
}

// --- size ---------------------------------------------------------------------------------------------

TEST_F(TrendChartTest, ResizeSizesTheChartForItsFontWithoutMovingIt)
{
    TrendData data;
    data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    data.AddChar("P1_Flush", "Flush", 0, -0.5, 0.5);
    TKXLineChart chart;
    chart.SetFeature(&data.Feature);
    chart.SetCharType("Gap");
    chart.SetBoundsRect(TRect::Bounds(300, 200, 10, 10));
    QImage canvasImage = kxtest::MakePage(10, 10);
    QPainter canvas(&canvasImage);

    // Without a canvas only alignment and line point change.
    chart.Resize(nullptr, {310, 205}, {}, {}, oalRight);
    // Without a canvas the size stays 10 × 10 and only alignment and line point take the new
    // values.
    EXPECT_EQ(chart.Align(), oalRight);
    EXPECT_EQ(chart.LinePoint(), (TPoint{310, 205}));
    EXPECT_EQ(chart.Size(), (TSize{10, 10}));

    // The line point given does not move the chart: its top-left stays at 300, 200.
    chart.Resize(&canvas, {300, 205}, {}, {}, oalLeft);
    const TSize plain = chart.Size();
    // The same measure without a panel, part by part.
    const KXTrendChart::TChartMetrics m = KXTrendChart::MeasureChart(8, 1, false);
    EXPECT_EQ(plain.cx, m.PositionsWidth + m.ValueLabelWidth);
    EXPECT_EQ(plain.cy, m.TitleHeight + m.PlotHeight + m.AxisLabelHeight);
    // 8 pt at 300 units per inch is 8 × 300 / 72 ≈ 33 units a line.
    EXPECT_GT(plain.cy, 5 * 33); // five lines of 8 pt at least
    EXPECT_EQ(chart.BoundsRect().TopLeft(), (TPoint{300, 200}));

    // The statistic panel widens the chart and, as stored layouts have it, heightens it.
    chart.SetStatResults(2, statXBar);
    chart.Resize(&canvas, {300, 205}, {}, {}, oalLeft);
    const int panel = KXTrendChart::MeasureChart(8, 1, true).PanelWidth;
    EXPECT_GT(panel, 0);
    EXPECT_EQ(chart.Size(), (TSize{plain.cx + panel, plain.cy + panel}));

    // A title wider than the plot decides the width.
    chart.SetCharType(QString(60, u'W'));
    // Sixty W's make a title wider than anything else in the chart.
    chart.Resize(&canvas, {300, 205}, {}, {}, oalLeft);
    EXPECT_EQ(chart.Width(), KXTrendChart::MeasureTitleWidth(8, {QString(60, u'W')}));

    // A group: a row per characteristic, no panel.
    TKXTrendChartGroup group;
    // Two characteristics: two rows of the plain chart's size; the result row set on the group
    // adds no panel.
    group.SetFeature(&data.Feature);
    group.SetStatResults(1, statCp);
    group.Resize(&canvas, {0, 0}, {}, {}, oalTop);
    EXPECT_EQ(group.Size(), (TSize{plain.cx, 2 * plain.cy}));
    EXPECT_EQ(group.Align(), oalTop);
}

// --- hostile input -----------------------------------------------------------------------------------

TEST_F(TrendChartTest, DegenerateChartsDrawWithoutFailing)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 4.0, 3.0); // limits the wrong way round
    // Values near the ends of double's range.
    data.AddValues(gap, {3.5, 1e300, -1e300, 3.6});
    TKXLineChart chart;
    chart.SetCharType("Gap");
    place(chart, data);
    chart.SetStatResults(1, statCpk);
    // Bounds of 1 × 1, 30 × 20, zero width and the normal size, each with negative, zero and
    // positive M; a negative M also brings a negative font size and decimals.
    for (const TRect bounds : {TRect::Bounds(50, 40, 1, 1), TRect::Bounds(50, 40, 30, 20),
                               TRect::Bounds(50, 40, 0, 500), TRect::Bounds(50, 40, 1200, 700)}) {
        for (const int m : {-5, 0, 3}) {
            chart.SetBoundsRect(bounds);
            chart.SetM(m);
            chart.Font().Size = m < 0 ? -3 : 8;
            chart.SetDecimals(m < 0 ? -2 : 1);
            render(chart);
        }
    }
    chart.SetM(2000000000); // positions are capped
    render(chart);
    // Without an index the last value is NaN.
    chart.SetMeasIndex(nullptr);
    render(chart);
    EXPECT_TRUE(std::isnan(chart.LastValue()));

    TKXTrendChartGroup group;
    // A group only 2 units high, then a group whose feature has no characteristics.
    place(group, data, TRect::Bounds(50, 40, 1200, 2));
    render(group);
    TFeature empty;
    group.SetFeature(&empty);
    render(group);
}

// --- the index view -----------------------------------------------------------------------------------

TEST_F(TrendChartTest, TheIndexViewFollowsChangesOfTheIndex)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0);
    const QString older = data.AddMeasurement({{gap, 3.1}});
    const QString newer = data.AddMeasurement({{gap, 3.2}});
    // The view's records follow the cursor's order, newest first.
    const auto &records = data.View().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].MeasID, newer); // newest first
    EXPECT_TRUE(records[1].Selected);

    // The view sees the index change: the older record, second, now reads unselected, and a new
    // measurement adds a record.
    data.SetSelected(older, false);
    EXPECT_FALSE(data.View().Records()[1].Selected);
    data.AddMeasurement({{gap, 3.3}});
    EXPECT_EQ(data.View().Records().size(), 3u);
}

TEST_F(TrendChartTest, WithoutAViewOfItsOwnAChartReadsTheIndexOfItsProject)
{
    TKXProject project;
    TKXLineChart chart(&project);
    // Made with a project, the chart has an index from that project, empty for a new project.
    ASSERT_NE(chart.MeasIndex(), nullptr);
    EXPECT_TRUE(chart.MeasIndex()->Records().empty());
    EXPECT_EQ(chart.MeasIndex(), chart.MeasIndex()); // kept, with its snapshot

    TrendData data;
    chart.SetMeasIndex(&data.View());
    EXPECT_EQ(chart.MeasIndex(), &data.View());
    // Made without a project, a chart has no index.
    EXPECT_EQ(TKXLineChart().MeasIndex(), nullptr);
}

} // namespace

// --- drawing on images ---------------------------------------------------------------------------

namespace {

// A widget that paints what it is given: Qt draws on it without the shortcuts an
// image of its own allows, so its picture is the reference.
class TPaintedWidget : public QWidget
{
public:
    // Called from paintEvent; it must be set before the widget is painted or grabbed, since
    // calling an empty std::function throws.
    std::function<void(QPainter &)> Paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Paint(painter);
    }
};

} // namespace

TEST_F(TrendChartTest, DenseChartsOnAnImageMatchQtsDrawingPixelForPixel)
{
    struct TCase
    {
        int Values;
        float Zoom;
        TRect Bounds;
        quint32 Seed;
    };
    // Many values, zooms below and above 1 and varied bounds; the seed makes each series
    // repeatable.
    const TCase cases[] = {
        {1500, 0.35f, TRect::Bounds(40, 30, 2400, 1500), 1},
        {4000, 0.6f, TRect::Bounds(10, 60, 1300, 900), 2},
        {700, 0.23f, TRect::Bounds(100, 100, 3000, 2200), 3},
        {2500, 1.1f, TRect::Bounds(-200, 20, 1000, 500), 4}, // cut by the widget's edge
    };
    for (const TCase &c : cases) {
        TrendData data;
        TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0, 0, 10);
        QRandomGenerator random(c.Seed);
        double value = 3.5;
        for (int i = 0; i < c.Values; ++i) {
            // A random walk: each step moves by -0.3 to just under +0.3, kept within 2.6..4.4, and
            // stored to two decimals.
            value = std::clamp(value + random.bounded(0.6) - 0.3, 2.6, 4.4);
            data.AddMeasurement({{gap, std::round(value * 100) / 100}});
        }
        TKXLineChart chart;
        chart.SetCharType("Gap");
        chart.SetM(0);
        chart.SetShowRegressionLine(true);
        chart.SetStatResults(1, statCpk);
        // Odd seeds also set the colour 0xFFFFFFFF; even ones keep the default.
        chart.SetColor(c.Seed % 2 ? 0xFFFFFFFF : chart.Color());
        place(chart, data, c.Bounds);
        const auto paint = [&](QPainter &painter) {
            // The grey background shows through wherever the chart leaves pixels untouched.
            painter.fillRect(QRect(0, 0, 900, 600), Qt::lightGray);
            TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
            g.SetZoom(c.Zoom);
            chart.Draw(g);
        };

        QWidget window; // made first: its child goes before it
        TPaintedWidget widget;
        widget.resize(900, 600);
        widget.Paint = paint;
        // The reference: the widget painted by Qt and grabbed.
        const QImage expected = widget.grab().toImage();
        QImage actual(expected.size(), expected.format());
        // The image takes the widget's resolution, since a QImage's dots per metre set the logical
        // DPI a painter on it measures fonts with.
        actual.setDotsPerMeterX(expected.dotsPerMeterX());
        actual.setDotsPerMeterY(expected.dotsPerMeterY());
        {
            QPainter painter(&actual);
            paint(painter);
        }
        // On screen: the widget inside a window paints into the window's image.
        window.resize(960, 650);
        widget.setParent(&window);
        widget.move(37, 23);
        window.show();
        // Waits until the window is on screen before repainting and grabbing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        widget.repaint();
        const QImage onScreen =
            window.screen()->grabWindow(window.winId()).toImage().copy(QRect(widget.pos(), widget.size()));
        const auto differing = [](const QImage &a, const QImage &b) {
            int count = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
            return count;
        };
        ASSERT_EQ(actual.size(), expected.size());
        ASSERT_EQ(onScreen.size(), expected.size());
        // Every pixel must agree, for the image and for the on-screen painting alike.
        EXPECT_EQ(differing(actual, expected), 0) << c.Values << " values at zoom " << c.Zoom;
        EXPECT_EQ(differing(onScreen, expected), 0) << c.Values << " values at zoom " << c.Zoom << " on screen";
    }
}

TEST_F(TrendChartTest, AChartDrawnAgainAfterAChangeShowsWhatANewChartShows)
{
    TrendData data;
    TChar *gap = data.AddChar("P1_Gap", "Gap", 3.5, 3.0, 4.0, 0, 10);
    QString third;
    for (int i = 0; i < 40; ++i) {
        // Values repeat with period 17: 3.2, 3.23, up to 3.68; the id of the third is kept for the
        // unselect changes.
        const QString id = data.AddMeasurement({{gap, 3.2 + 0.03 * (i % 17)}});
        if (i == 2)
            third = id;
    }
    TKXLineChart chart;
    chart.SetCharType("Gap");
    chart.SetM(0);
    chart.SetShowRegressionLine(true);
    chart.SetStatResults(1, statCpk);
    place(chart, data);
    // A chart made anew with the same trend options, reading the same data.
    const auto drawnAnew = [&] {
        TKXLineChart fresh;
        fresh.SetCharType("Gap");
        fresh.SetTrendOptions(chart.TrendOptions());
        place(fresh, data);
        return render(fresh);
    };

    struct TChange
    {
        const char *Name;
        std::function<void()> Apply;
    };
    const TChange changes[] = {
        {"a new measurement",
         [&] {
             data.AddMeasurement({{gap, 3.95}});
         }},
        {"a measurement unselected in the index", [&] { data.SetSelected(third, false); }},
        {"a value unselected", [&] { gap->UnselectMeasID(third); }},
        {"narrower limits", [&] { gap->KX().SetMax_Value(3.6); }},
        {"a mask limit", [&] { gap->SetUMask(3.5); }},
        {"unreasonable values hidden",
         [&] {
             gap->KX().SetRMax_Value(3.3);
             // The fresh chart copies only TrendOptions, so matching it counts on hiding
             // unreasonable values being among them.
             chart.SetHideUnplausible(true);
         }},
    };
    // Changes build on each other: each change's before picture is the previous change's after.
    for (const TChange &change : changes) {
        const QImage before = render(chart);
        change.Apply();
        const QImage after = render(chart);
        EXPECT_NE(after, before) << change.Name;
        // The redrawn chart must differ from before and equal a fresh one, so the change shows in
        // full and nothing of the earlier picture remains.
        EXPECT_EQ(after, drawnAnew()) << change.Name;
    }
}
