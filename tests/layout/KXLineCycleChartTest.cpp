#include "layout/dashboard/KXLineCycleChart.h"

#include "DashboardFixture.h"
#include "RenderProbe.h"
#include "core/platform/KxFormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using kxtest::At;
using kxtest::NoValue;
using kxtest::TDashboardData;

namespace {

const char *ruleName(TUnmeasuredChars rule)
{
    static const char *names[] = {"ucIgnore", "ucUnrated", "ucRatedOK", "ucRatedNOK"};
    return names[rule];
}

// An entry as "id count/total count/total ...", one pair per cycle.
QString entryText(const TKXLineCycleResult &result)
{
    QString text = result.Id;
    for (const TKXPercentValues &cycle : result.Cycles)
        text += QString(" %1/%2").arg(cycle.Count).arg(cycle.Total);
    return text;
}

QStringList shiftLines()
{
    return kxtest::PlantShiftLines()
           + QStringList{"[Rounds]",        "1=06:00;08:13;",  "2=08:13;10:30;", "3=10:30;12:42;", "4=12:42;14:30;",
                         "5=14:30;16:42;",  "6=16:42;19:00;",  "7=19:00;20:42;", "8=20:42;22:00;", "9=22:00;00:00;",
                         "10=00:00;02:30;", "11=02:30;04:30;", "12=04:30;06:00;"};
}

// The plant's day (TPlantDay) with the line's cycle in USER3:
//
//   measurement  date          round  cycle  status (ucIgnore)
//   M04          28.11. 21:59  8      1      $100
//   M05          28.11. 22:00  9      1      $20  (a missing value: 1 unrated, $100 rated NOK)
//   M06          28.11. 23:30  9      2      $100
//   M07          29.11. 00:30  10     2      $100
//   M08          29.11. 01:00  10     3      $20  (a missing value, as M05)
//   M10          29.11. 01:30  10     4      0    (only a missing value: skipped when ignored)
//   K1..K5       29.11. 01:40  10     "", "0", "abc", "5", "99999999999": in no cycle; OK
//
// "Now" is 29 November 02:00: the night shift and round 10 (00:00 to 02:30).
class LineCycleChartTest : public ::testing::Test
{
protected:
    LineCycleChartTest()
    {
        kx::FormatSettings() = kx::TFormatSettings{};
        data.AddMeasurement("M10", At(2022, 11, 29, 1, 30), {{day.P2Gap, NoValue}, {day.P3Len, 50}});
        const char *otherCycles[] = {"", "0", "abc", "5", "99999999999"};
        for (int i = 0; i < 5; ++i)
            data.AddMeasurement(QString("K%1").arg(i + 1), At(2022, 11, 29, 1, 40, i), {{day.P1Gap, 3.5}}, true,
                                otherCycles[i]);
        const std::pair<const char *, const char *> cycles[] = {{"M04", "1"}, {"M05", "1"}, {"M06", "2"},
                                                                {"M07", "2"}, {"M08", "3"}, {"M10", "4"}};
        for (const auto &[measID, cycle] : cycles)
            setCycle(measID, cycle);

        chart.SetDataSource(&data.Points, &data.Records);
        chart.SetShiftConfig(config.get());
        chart.SetShiftType("Shifts");
        chart.SetDetailShiftType("Rounds");
        chart.SetCycleFieldId(3);
    }

    void setCycle(const QString &measID, const QString &cycle)
    {
        kx::TKxCursor cursor(data.Table);
        ASSERT_TRUE(cursor.Locate(TDashboardData::fMeasID, measID));
        cursor.Edit();
        cursor.SetString(TDashboardData::fUser3, cycle);
        cursor.Post();
    }

    QStringList results(kx::TDateTime now = kxtest::TPlantDay::Now())
    {
        kx::ClockOverride at(now);
        chart.CalcResults();
        QStringList entries;
        for (const TKXLineCycleResult &result : chart.Results())
            entries << entryText(result);
        return entries;
    }

    kx::FormatSettingsGuard formats;
    TDashboardData data;
    kxtest::TPlantDay day{data};
    std::unique_ptr<TKXShiftConfig> config = kxtest::ShiftConfigOf(shiftLines());
    TKXRiruLineCycleChart chart;
};

TEST_F(LineCycleChartTest, CountsPerCycleForTheCurrentShiftAndTheDetailShifts)
{
    struct TCase
    {
        TUnmeasuredChars Rule;
        QStringList Entries; // the night shift, then rounds 10, 9, 8, 7
    };
    const TCase cases[] = {
        {ucIgnore,
         {"3 1/1 0/2 1/1 0/0", "10 0/0 0/1 1/1 0/0", "9 1/1 0/1 0/0 0/0", "8 0/1 0/0 0/0 0/0", "7 0/0 0/0 0/0 0/0"}},
        {ucUnrated,
         {"3 0/1 0/2 0/1 0/1", "10 0/0 0/1 0/1 0/1", "9 0/1 0/1 0/0 0/0", "8 0/1 0/0 0/0 0/0", "7 0/0 0/0 0/0 0/0"}},
        {ucRatedOK,
         {"3 1/1 0/2 1/1 1/1", "10 0/0 0/1 1/1 1/1", "9 1/1 0/1 0/0 0/0", "8 0/1 0/0 0/0 0/0", "7 0/0 0/0 0/0 0/0"}},
        {ucRatedNOK,
         {"3 0/1 0/2 0/1 0/1", "10 0/0 0/1 0/1 0/1", "9 0/1 0/1 0/0 0/0", "8 0/1 0/0 0/0 0/0", "7 0/0 0/0 0/0 0/0"}},
    };
    for (const TCase &c : cases) {
        chart.SetUnmeasuredChars(c.Rule);
        EXPECT_EQ(results(), c.Entries) << ruleName(c.Rule);
    }

    const std::vector<TKXLineCycleResult> &entries = chart.Results();
    EXPECT_EQ(entries[0].Caption, "Night Shift");
    EXPECT_EQ(entries[0].StartTime, At(2022, 11, 28, 22, 0));
    EXPECT_EQ(entries[0].EndTime, At(2022, 11, 29, 6, 0));
    EXPECT_EQ(entries[1].Offset, 0);
    EXPECT_EQ(entries[3].Offset, -2);
    EXPECT_TRUE(entries[3].Caption.isEmpty());
    EXPECT_EQ(entries[2].StartTime, At(2022, 11, 28, 22, 0));
    EXPECT_EQ(entries[2].EndTime, At(2022, 11, 29, 0, 0));
}

TEST_F(LineCycleChartTest, WithoutACycleFieldEveryMeasurementCountsInOneCycle)
{
    // The night shift: M05, M08 and K1..K5 OK, M06 and M07 NOK, M10 skipped: 7 of 9.
    struct TCase
    {
        int FieldId;
        int CycleCount;
    };
    const TCase cases[] = {{0, 4}, {7, 4}, {-3, 4}, {3, 0}};
    for (const TCase &c : cases) {
        chart.SetCycleFieldId(c.FieldId);
        chart.SetCycleCount(c.CycleCount);
        const QStringList entries = results();
        EXPECT_EQ(entries[0], "3 7/9") << c.FieldId << " " << c.CycleCount;
        EXPECT_EQ(entries[1], "10 6/7") << c.FieldId << " " << c.CycleCount;
    }
    chart.SetCycleFieldId(7);
    EXPECT_EQ(chart.CycleField(), -1);
    chart.SetCycleFieldId(3);
    EXPECT_EQ(chart.CycleField(), int(TDashboardData::fUser3));
}

TEST_F(LineCycleChartTest, EveryMomentAroundAShiftChangeBelongsToExactlyOneShift)
{
    // At 02:30 round 11 begins: the rounds move one column to the right.
    const QStringList beforeRound = results(At(2022, 11, 29, 2, 29, 59, 999));
    EXPECT_EQ(beforeRound.mid(1, 2), QStringList({"10 0/0 0/1 1/1 0/0", "9 1/1 0/1 0/0 0/0"}));
    const QStringList fromRound = results(At(2022, 11, 29, 2, 30));
    EXPECT_EQ(fromRound, QStringList({"3 1/1 0/2 1/1 0/0", "11 0/0 0/0 0/0 0/0", "10 0/0 0/1 1/1 0/0",
                                      "9 1/1 0/1 0/0 0/0", "8 0/1 0/0 0/0 0/0"}));

    // At 22:00 the night shift begins; the last millisecond before belongs to the late
    // shift, which holds M04 (and M03, which has no cycle).
    EXPECT_EQ(results(At(2022, 11, 28, 21, 59, 59, 999))[0], "2 0/1 0/0 0/0 0/0");
    EXPECT_EQ(results(At(2022, 11, 28, 22, 0, 0))[0], "3 1/1 0/2 1/1 0/0");

    // Across midnight and up to 06:00 the night shift stays current.
    EXPECT_EQ(results(At(2022, 11, 29, 5, 59, 59, 999))[0], "3 1/1 0/2 1/1 0/0");
    EXPECT_EQ(results(At(2022, 11, 29, 6, 0, 0))[0], "1 0/0 0/0 0/0 0/0");
}

TEST_F(LineCycleChartTest, SchemasOfAnyIdsAndShiftsAcrossTheDayStart)
{
    // Letters for the shifts; A = 04:00-12:00 (across 06:00), B, C = 20:00-04:00 for
    // the detail.
    chart.SetShiftType("Letters");
    chart.SetDetailShiftType("Across");
    chart.SetDetailShiftCount(3);
    EXPECT_EQ(results(),
              QStringList({"N 1/1 0/2 1/1 0/0", "C 1/2 0/2 1/1 0/0", "B 0/0 0/0 0/0 0/0", "A 0/0 0/0 0/0 0/0"}));
    // At 04:00 A begins and the detail columns move on; the night shift goes on.
    const QStringList fromFour = results(At(2022, 11, 29, 4, 0));
    EXPECT_EQ(fromFour,
              QStringList({"N 1/1 0/2 1/1 0/0", "A 0/0 0/0 0/0 0/0", "C 1/2 0/2 1/1 0/0", "B 0/0 0/0 0/0 0/0"}));
    EXPECT_EQ(chart.Results()[1].StartTime, At(2022, 11, 29, 4, 0));
    EXPECT_EQ(chart.Results()[1].EndTime, At(2022, 11, 29, 12, 0));
    // At 06:00 the early shift begins; A, across 06:00, goes on.
    EXPECT_EQ(results(At(2022, 11, 29, 6, 0)), QStringList({"E 0/0 0/0 0/0 0/0"}) + fromFour.mid(1));
}

TEST_F(LineCycleChartTest, MissingSchemasAndUnreadableConfigurationsLeaveEntriesCleared)
{
    chart.SetShiftType(QString());
    EXPECT_EQ(results().mid(0, 2), QStringList({" 0/0 0/0 0/0 0/0", "10 0/0 0/1 1/1 0/0"}));
    chart.SetShiftType("Shifts");
    chart.SetDetailShiftType(QString());
    EXPECT_EQ(results(), QStringList({"3 1/1 0/2 1/1 0/0", " 0/0 0/0 0/0 0/0", " 0/0 0/0 0/0 0/0", " 0/0 0/0 0/0 0/0",
                                      " 0/0 0/0 0/0 0/0"}));

    KXDashboardObj::ForgetShiftConfigProblems();
    chart.SetDetailShiftType("Broken");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(results()[1], " 0/0 0/0 0/0 0/0");
    EXPECT_EQ(KXDashboardObj::ShiftConfigProblems().size(), 1);
    KXDashboardObj::ForgetShiftConfigProblems();

    TKXRiruLineCycleChart alone; // no configuration, no data
    alone.CalcResults();
    ASSERT_EQ(alone.Results().size(), 5u);
    EXPECT_EQ(entryText(alone.Results()[0]), " 0/0");
}

TEST(LineCycleChart, ObjectStringRoundTripAndBoundedCounts)
{
    const QChar us(31);
    const QString font = "(Arial" + QString(us) + "10" + us + "0" + us + "0)";
    const QString stored = "None,(),13,15," + font
                           + ",,,,,,,(-1 -1),0,14,Shifts,Rounds,AP ,3,4,4,,,,,61440,240,E5FFFFFF,"
                             "(118 118 3390 2362),0,4.0.0";
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObjFromString(nullptr, stored);
    auto *chart = dynamic_cast<TKXRiruLineCycleChart *>(obj.get());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->ShiftType(), "Shifts");
    EXPECT_EQ(chart->DetailShiftType(), "Rounds");
    EXPECT_EQ(chart->CyclePrefix(), "AP ");
    EXPECT_EQ(chart->CycleFieldId(), 3);
    EXPECT_EQ(chart->CycleCount(), 4);
    EXPECT_EQ(chart->DetailShiftCount(), 4);
    EXPECT_EQ(chart->PropsToString(), stored);

    struct TCase
    {
        TObjField Field;
        const char *Text;
        int FieldId, CycleCount, DetailShiftCount;
    };
    // Counts are bounded; unreadable texts read as 0.
    const TCase cases[] = {
        {ofCustom4, "x", 0, 4, 4},           {ofCustom4, "-2", -2, 4, 4}, {ofCustom5, "100000000", 3, 99, 4},
        {ofCustom5, "-1", 3, 0, 4},          {ofCustom5, "abc", 3, 0, 4}, {ofCustom5, "99", 3, 99, 4},
        {ofCustom6, "100000000", 3, 4, 100}, {ofCustom6, "-7", 3, 4, 0},  {ofCustom6, "", 3, 4, 0},
        {ofCustom6, "100", 3, 4, 100},
    };
    for (const TCase &c : cases) {
        chart->SetCycleFieldId(3);
        chart->SetCycleCount(4);
        chart->SetDetailShiftCount(4);
        chart->SetFieldAsString(c.Field, c.Text);
        EXPECT_EQ(chart->CycleFieldId(), c.FieldId) << c.Text;
        EXPECT_EQ(chart->CycleCount(), c.CycleCount) << c.Text;
        EXPECT_EQ(chart->DetailShiftCount(), c.DetailShiftCount) << c.Text;
    }

    // The largest counts a file can give make a chart of bounded size.
    chart->SetFieldAsString(ofCustom5, "2147483647");
    chart->SetFieldAsString(ofCustom6, "2147483647");
    kxtest::TDashboardData data;
    chart->SetDataSource(&data.Points, &data.Records);
    chart->CalcResults();
    ASSERT_EQ(chart->Results().size(), 101u);
    EXPECT_EQ(chart->Results()[0].Cycles.size(), 99u);

    TKXRiruLineCycleChart fresh;
    EXPECT_EQ(fresh.CyclePrefix(), "AP ");
    EXPECT_EQ(fresh.CycleFieldId(), 0);
    EXPECT_EQ(fresh.CycleCount(), 4);
    EXPECT_EQ(fresh.DetailShiftCount(), 4);
    EXPECT_TRUE(fresh.DetailShiftType().isEmpty());
    EXPECT_EQ(fresh.ChartMargins(), (TRect{3, 3, 3, 3}));
    EXPECT_EQ(fresh.KPI(), 0x20u);
    EXPECT_EQ(fresh.OKLimit(), 80.0);
    EXPECT_EQ(fresh.OKColor(), 0x00F000);
    EXPECT_EQ(fresh.NOKColor(), 0x0000F0);
    EXPECT_EQ(fresh.ObjType(), otLineCycleChart);

    std::unique_ptr<TKXCustomObj> made = KXGraphObjects::CreateGraphObj(nullptr, otLineCycleChart);
    EXPECT_NE(dynamic_cast<TKXRiruLineCycleChart *>(made.get()), nullptr);
    EXPECT_TRUE(made->IsDashboardObj());
}

// Rendering at 300 dpi, one layout unit per pixel. A 1200 x 600 chart has the chart
// area 3..1197 x 3..597 and, with four cycles, a world of y -0.7 .. 4.5: cycle r is
// centred at 3 + (r + 0.7) x 594 / 5.2 pixels. The bars end at 600 (half the chart
// area), the detail area starts 3 mm (35 units) further, at 635, with four columns
// of 140.5 pixels.
class LineCycleChartDrawTest : public LineCycleChartTest
{
protected:
    QImage draw(int width = 1200, int height = 600)
    {
        kx::ClockOverride at(kxtest::TPlantDay::Now());
        chart.SetBoundsRect(TRect::Bounds(0, 0, width, height));
        chart.SetPenSize(0);
        QImage page = kxtest::MakePage(width, height);
        kxtest::DrawOn(page, zpuDocument, [&](TZelGraphics &g) { chart.Draw(g); });
        return page;
    }

    static int rowY(int cycle, int cycles = 4, int height = 600)
    {
        return int(std::lround(3 + (cycle + 0.7) * (height - 6) / (cycles + 1.2)));
    }
    static int detailX(int column) { return int(std::lround(635 + (column - 0.5) * 140.5)); }

    // Whether the box holds a pixel near `ink`.
    static bool hasInk(const QImage &page, const QRect &box, QRgb ink, int tolerance = 60)
    {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (kxtest::Near(page.pixel(x, y), ink, tolerance))
                    return true;
        return false;
    }

    const QRgb red = qRgb(0xF0, 0, 0);
    const QRgb green = qRgb(0, 0xF0, 0);
    const QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
};

TEST_F(LineCycleChartDrawTest, BarsOfTheCurrentShiftAndCellsOfTheDetailShifts)
{
    const QImage page = draw();
    // Bars: cycle 1 and 3 at 100 % (green, black text at the bar's end), cycle 2 at
    // 0 % (a grey row with the red bar's white text at its start), cycle 4 unrated.
    EXPECT_TRUE(kxtest::Near(page.pixel(590, rowY(1) - 35), green, 8));
    EXPECT_TRUE(hasInk(page, QRect(450, rowY(1) - 20, 145, 40), black));
    EXPECT_TRUE(kxtest::Near(page.pixel(590, rowY(2) - 35), silver, 8));
    EXPECT_TRUE(hasInk(page, QRect(150, rowY(2) - 20, 150, 40), white, 20));
    EXPECT_TRUE(kxtest::Near(page.pixel(590, rowY(3) - 35), green, 8));
    EXPECT_TRUE(kxtest::Near(page.pixel(590, rowY(4) - 35), silver, 8));
    EXPECT_FALSE(hasInk(page, QRect(150, rowY(4) - 20, 440, 40), black, 100));
    // Between the areas: nothing.
    EXPECT_TRUE(kxtest::Near(page.pixel(617, rowY(1)), white, 8));

    // Detail cells: round 10 (cycle 2 NOK, 3 OK), round 9 (1 OK, 2 NOK), round 8
    // (1 NOK), round 7 empty; cells without rated measurements are grey.
    const struct
    {
        int Column, Cycle;
        QRgb Fill;
    } cells[] = {{1, 1, silver}, {1, 2, red}, {1, 3, green},  {1, 4, silver}, {2, 1, green}, {2, 2, red},
                 {2, 3, silver}, {3, 1, red}, {3, 2, silver}, {4, 1, silver}, {4, 4, silver}};
    for (const auto &cell : cells)
        EXPECT_TRUE(kxtest::Near(page.pixel(detailX(cell.Column) - 55, rowY(cell.Cycle) - 30), cell.Fill, 8))
            << cell.Column << " " << cell.Cycle;
    // Their texts: white on red, black on green.
    EXPECT_TRUE(hasInk(page, QRect(detailX(1) - 40, rowY(2) - 15, 80, 30), white, 20));
    EXPECT_TRUE(hasInk(page, QRect(detailX(1) - 40, rowY(3) - 15, 80, 30), black));
    // Outlines in grey at the cells' edges.
    EXPECT_TRUE(hasInk(page, QRect(detailX(4) - 10, rowY(1) - 48, 20, 6), grey, 30));

    // Labels "AP 1" .. "AP 4" left of the bars, headers and windows above.
    for (int cycle = 1; cycle <= 4; ++cycle)
        EXPECT_TRUE(hasInk(page, QRect(5, rowY(cycle) - 15, 60, 30), black)) << cycle;
    // The headers end at world y 0.2 (pixel 106), the windows start there.
    EXPECT_TRUE(hasInk(page, QRect(300, 65, 150, 30), black));              // "Night Shift"
    EXPECT_TRUE(hasInk(page, QRect(300, 112, 150, 25), black));             // "22:00-06:00"
    EXPECT_TRUE(hasInk(page, QRect(detailX(1) - 60, 112, 120, 20), black)); // "00:00-02:30"
    EXPECT_TRUE(hasInk(page, QRect(detailX(3) - 30, 65, 60, 30), black));   // "-2"
    EXPECT_TRUE(hasInk(page, QRect(800, 20, 200, 30), black));              // "Rounds"
}

TEST_F(LineCycleChartDrawTest, OneCycleTakesTheWholeHeightAndNoLabels)
{
    // 7 of 9 OK is 77.8 %, below the limit of 80: a red bar to 77.8 % of 3..600.
    chart.SetCycleFieldId(0);
    chart.SetDetailShiftType(QString()); // the bars take the whole width
    const QImage page = draw();
    const int y = rowY(1, 1);
    const int barEnd = int(3 + 0.778 * 1194);
    EXPECT_TRUE(kxtest::Near(page.pixel(5, y + 100), red, 8)); // no label column
    EXPECT_TRUE(kxtest::Near(page.pixel(barEnd - 4, y + 100), red, 8));
    EXPECT_TRUE(kxtest::Near(page.pixel(barEnd + 4, y + 100), silver, 8));
    EXPECT_TRUE(kxtest::Near(page.pixel(1190, y + 100), silver, 8));
    EXPECT_TRUE(hasInk(page, QRect(barEnd - 200, y - 20, 195, 40), white, 20));
}

TEST_F(LineCycleChartDrawTest, DetailAreaAloneAndHeadersThatDoNotFit)
{
    // Without ShiftType: the label column, then the detail area right after it.
    chart.SetShiftType(QString());
    QImage page = draw();
    // Round 10's cell of cycle 2 (red) now starts where the bars would have started.
    EXPECT_TRUE(hasInk(page, QRect(130, rowY(2) - 30, 100, 1), red, 8));
    EXPECT_FALSE(hasInk(page, QRect(130, rowY(2) - 30, 100, 1), silver, 8));

    // One narrow detail column: "Current" is left out when it is at least one and a
    // half times as wide as the column, the window "00:00-02:30" and then "00:00"
    // when they are not narrower. A caption is always drawn.
    chart.SetCycleFieldId(0); // one cycle: no label column
    chart.SetDetailShiftCount(1);
    const auto headerInk = [&](const QImage &page, int top, int bottom) {
        return hasInk(page, QRect(3, top, page.width() - 6, bottom - top), black, 100);
    };
    // Heights 600: world y -0.7 .. 1.5, 270 pixels a unit; the headers end at y 0.2
    // (246), their windows start there.
    page = draw(400, 600);
    EXPECT_TRUE(headerInk(page, 160, 240));
    EXPECT_TRUE(headerInk(page, 250, 320));
    page = draw(60, 600);
    EXPECT_FALSE(headerInk(page, 160, 240));
    EXPECT_FALSE(headerInk(page, 250, 320));
    config->SetStrings(shiftLines().replaceInStrings("10=00:00;02:30;", "10=00:00;02:30;Ten"));
    page = draw(60, 600);
    EXPECT_TRUE(headerInk(page, 160, 240));

    // A detail schema that is not found: "Current" over a grey cell, and no window.
    chart.SetDetailShiftType("Nowhere");
    page = draw(400, 600);
    EXPECT_TRUE(headerInk(page, 160, 240));
    EXPECT_FALSE(headerInk(page, 250, 320));
    EXPECT_TRUE(kxtest::Near(page.pixel(200, rowY(1, 1) + 100), silver, 8));
}

} // namespace
