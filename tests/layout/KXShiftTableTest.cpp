#include "layout/dashboard/KXShiftTable.h"

#include "DashboardFixture.h"
#include "RenderProbe.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxFormatSettings.h"
#include "layout/dashboard/KXDashboardText.h"

#include <gtest/gtest.h>

using kxtest::At;
using kxtest::NoValue;

namespace {

const char *ruleName(TUnmeasuredChars rule)
{
    static const char *names[] = {"ucIgnore", "ucUnrated", "ucRatedOK", "ucRatedNOK"};
    return names[rule];
}

// A day row as "id count/total" per shift.
QStringList rowText(const std::vector<TKXShiftResult> &row)
{
    QStringList result;
    for (const TKXShiftResult &shift : row)
        result << QString("%1 %2/%3").arg(shift.Id).arg(shift.Count).arg(shift.Total);
    return result;
}

// The plant's day (early and late shift of 28 November, the night shift across
// midnight) and the day before it:
//
//   Y1  27.11. 10:00     early 27.    OK
//   Y2  27.11. 23:00     night 27/28  OK
//   Y3  28.11. 05:59:59  night 27/28  NOK (P1_Gap), before the production day's start
//   M01 .. M09           see TPlantDay: M01..M04 NOK; in the night M05 and M08 have
//                        a missing value and are otherwise OK, M06 and M07 are NOK
//   M10 29.11. 01:30     night        only a missing value (P2_Gap), no other rated one
//
// Measurement statuses by rule (KPI $20):
//   rule        M05   M08   M10
//   ucIgnore    $20   $20   0 (skipped)
//   ucUnrated   1     1     1      (counted in the total only)
//   ucRatedOK   $20   $20   $20
//   ucRatedNOK  $100  $100  $100
class ShiftTableTest : public ::testing::Test
{
protected:
    ShiftTableTest()
    {
        kx::FormatSettings() = kx::TFormatSettings{};
        data.AddMeasurement("Y1", At(2022, 11, 27, 10, 0), {{day.P1Gap, 3.5}, {day.P2Gap, 3.5}});
        data.AddMeasurement("Y2", At(2022, 11, 27, 23, 0), {{day.P1Gap, 3.6}, {day.P2Gap, 3.5}});
        data.AddMeasurement("Y3", At(2022, 11, 28, 5, 59, 59), {{day.P1Gap, 4.8}, {day.P2Gap, 3.5}});
        data.AddMeasurement("M10", At(2022, 11, 29, 1, 30), {{day.P2Gap, NoValue}, {day.P3Len, 50}});
        table.SetDataSource(&data.Points, &data.Records);
        table.SetShiftConfig(config.get());
        table.SetShiftType("Shifts");
    }

    std::vector<QStringList> results(kx::TDateTime now)
    {
        kx::ClockOverride at(now);
        table.CalcResults();
        std::vector<QStringList> rows;
        for (const std::vector<TKXShiftResult> &row : table.Results())
            rows.push_back(rowText(row));
        return rows;
    }

    kx::FormatSettingsGuard formats;
    kxtest::TDashboardData data;
    kxtest::TPlantDay day{data};
    std::unique_ptr<TKXShiftConfig> config = kxtest::ShiftConfigOf(kxtest::PlantShiftLines());
    TKXShiftTable table;
};

TEST_F(ShiftTableTest, CountsOKMeasurementsPerShiftAndDayForEachRating)
{
    struct TCase
    {
        TUnmeasuredChars Rule;
        QStringList Today;
    };
    // Early and late shift hold two NOK measurements each whatever the rule; the night
    // shift depends on how missing values are rated.
    const TCase cases[] = {
        {ucIgnore, {"1 0/2", "2 0/2", "3 2/4"}},
        {ucUnrated, {"1 0/2", "2 0/2", "3 0/5"}},
        {ucRatedOK, {"1 0/2", "2 0/2", "3 3/5"}},
        {ucRatedNOK, {"1 0/2", "2 0/2", "3 0/5"}},
    };
    const QStringList yesterday = {"1 1/1", "2 0/0", "3 1/2"};
    for (const TCase &c : cases) {
        table.SetUnmeasuredChars(c.Rule);
        const std::vector<QStringList> rows = results(kxtest::TPlantDay::Now());
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], c.Today) << ruleName(c.Rule);
        EXPECT_EQ(rows[1], yesterday) << ruleName(c.Rule);
    }

    // The windows: today's row runs from the early shift of 28 November to the night
    // shift ending on the 29th, offsets counted from the current (night) shift.
    const TKXShiftResult &early = table.Results()[0][0];
    EXPECT_EQ(early.Caption, "Early Shift");
    EXPECT_EQ(early.Offset, -2);
    EXPECT_EQ(early.StartTime, At(2022, 11, 28, 6, 0));
    EXPECT_EQ(early.EndTime, At(2022, 11, 28, 14, 30));
    const TKXShiftResult &night = table.Results()[1][2];
    EXPECT_EQ(night.Offset, 0);
    EXPECT_EQ(night.StartTime, At(2022, 11, 27, 22, 0));
    EXPECT_EQ(night.EndTime, At(2022, 11, 28, 6, 0));
}

TEST_F(ShiftTableTest, EveryMomentAroundAShiftChangeBelongsToExactlyOneShift)
{
    struct TCase
    {
        kx::TDateTime Now;
        std::vector<QStringList> Rows;
    };
    const QStringList plantDay = {"1 0/2", "2 0/2", "3 2/4"};
    const QStringList dayBefore = {"1 1/1", "2 0/0", "3 1/2"};
    const QStringList empty = {"1 0/0", "2 0/0", "3 0/0"};
    const TCase cases[] = {
        // The last millisecond of the late shift is still the late shift; the night
        // shift starts at 22:00:00. Either way the day's row is the same.
        {At(2022, 11, 28, 21, 59, 59, 999), {plantDay, dayBefore}},
        {At(2022, 11, 28, 22, 0, 0), {plantDay, dayBefore}},
        // Across midnight the night shift still belongs to the plant's day.
        {At(2022, 11, 29, 0, 0, 0), {plantDay, dayBefore}},
        {At(2022, 11, 29, 5, 59, 59, 999), {plantDay, dayBefore}},
        // At 06:00 a new production day starts: the plant's day becomes yesterday.
        {At(2022, 11, 29, 6, 0, 0), {empty, plantDay}},
        {At(2022, 11, 29, 6, 0, 0, 1), {empty, plantDay}},
    };
    for (const TCase &c : cases) {
        const std::vector<QStringList> rows = results(c.Now);
        EXPECT_EQ(rows, c.Rows) << kx::FormatDateTime(u"dd.mm. hh:nn:ss.zzz", c.Now).toStdString();
    }
}

TEST_F(ShiftTableTest, SchemasOfAnyIdsAndShiftsAcrossTheDayStart)
{
    // Ids that are not numbers: the current shift's place in the schema counts, so
    // the letters give the figures of the numbered schema.
    table.SetShiftType("Letters");
    EXPECT_EQ(results(kxtest::TPlantDay::Now()),
              (std::vector<QStringList>{{"E 0/2", "L 0/2", "N 2/4"}, {"E 1/1", "L 0/0", "N 1/2"}}));

    // A = 04:00-12:00 crosses the production day's start; C = 20:00-04:00 midnight.
    // Y3 (05:59:59) falls in A of the 28th, Y2 in C of the 27th; the day's row keeps
    // its shifts on both sides of 06:00, and changes at 04:00 when A starts.
    table.SetShiftType("Across");
    const std::vector<QStringList> untilFour = {{"A 0/1", "B 0/3", "C 2/5"}, {"A 1/1", "B 0/0", "C 1/1"}};
    const std::vector<QStringList> fromFour = {{"A 0/0", "B 0/0", "C 0/0"}, {"A 0/1", "B 0/3", "C 2/5"}};
    EXPECT_EQ(results(At(2022, 11, 29, 3, 59, 59, 999)), untilFour);
    EXPECT_EQ(results(At(2022, 11, 29, 4, 0, 0)), fromFour);
    EXPECT_EQ(results(At(2022, 11, 29, 5, 59, 59)), fromFour);
    EXPECT_EQ(results(At(2022, 11, 29, 6, 0, 0)), fromFour);
    const TKXShiftResult &dawn = table.Results()[1][0];
    EXPECT_EQ(dawn.StartTime, At(2022, 11, 28, 4, 0));
    EXPECT_EQ(dawn.EndTime, At(2022, 11, 28, 12, 0));
}

// Each day's row holds the shifts found at the same time that many days earlier,
// counted from the current shift; checked against the look-ups themselves for
// moments all around the clock, in regular schemas and odd ones (a shift of a whole
// day, a shift across 06:00, overlapping shifts, a gap).
TEST_F(ShiftTableTest, DayRowsAreTheShiftsFoundThatManyDaysEarlier)
{
    config->SetStrings(kxtest::PlantShiftLines()
                       + QStringList{"[Odd]", "1=05:00;07:00;Across six", "2=07:00;07:00;All day",
                                     "3=12:00;18:00;Overlap", "4=18:00;05:00;Night", "[Gap]", "1=06:00;14:00;Day",
                                     "2=22:00;06:00;Night"});
    table.SetDayCount(4);
    for (const char *schema : {"Shifts", "Across", "Letters", "Odd", "Gap"}) {
        table.SetShiftType(schema);
        for (int minute = 0; minute < 2 * 24 * 60; minute += 37) {
            const kx::TDateTime now = kx::IncMinute(At(2022, 11, 28, 0, 0, 0, 250), minute);
            kx::ClockOverride at(now);
            table.CalcResults();
            const kx::TDateTime second = kx::TruncToSecond(now);
            const std::optional<TKXShiftWindow> current = table.FindShift(schema, second, 0);
            const int c = current ? table.ShiftPosition(schema, current->Id) : -1;
            for (int d = 0; d < 4; ++d) {
                for (int s = 0; s < table.ShiftsPerDay(); ++s) {
                    const TKXShiftResult &result = table.Results()[size_t(d)][size_t(s)];
                    const std::optional<TKXShiftWindow> expected =
                        c < 0 ? std::nullopt : table.FindShift(schema, kx::IncDay(second, -d), s - c);
                    const QString where = QString("%1 minute %2 day %3 shift %4").arg(schema).arg(minute).arg(d).arg(s);
                    ASSERT_EQ(result.Id, expected ? expected->Id : QString()) << where.toStdString();
                    ASSERT_EQ(result.Offset, expected ? expected->Offset : 0) << where.toStdString();
                    ASSERT_EQ(result.StartSecond, expected ? expected->StartSecond : 0) << where.toStdString();
                    ASSERT_EQ(result.EndSecond, expected ? expected->EndSecond : 0) << where.toStdString();
                    ASSERT_EQ(result.StartTime, expected ? expected->StartTime : 0) << where.toStdString();
                }
            }
        }
    }
}

TEST_F(ShiftTableTest, WithoutSchemaOrShiftEverythingStaysCleared)
{
    // No schema name: one shift per day, nothing looked up or counted.
    table.SetShiftType(QString());
    EXPECT_EQ(table.ShiftsPerDay(), 1);
    EXPECT_EQ(results(kxtest::TPlantDay::Now()), (std::vector<QStringList>{{" 0/0"}, {" 0/0"}}));

    // A schema the configuration does not have: no shifts at all.
    table.SetShiftType("Nowhere");
    EXPECT_EQ(table.ShiftsPerDay(), 0);
    EXPECT_EQ(results(kxtest::TPlantDay::Now()), (std::vector<QStringList>{{}, {}}));

    // An unreadable schema: reported once, then evaluated as if there were no shift.
    KXDashboardObj::ForgetShiftConfigProblems();
    table.SetShiftType("Broken");
    const std::vector<QStringList> rows = results(kxtest::TPlantDay::Now());
    ASSERT_EQ(rows.size(), 2u);
    for (const TKXShiftResult &shift : table.Results()[0]) {
        EXPECT_EQ(shift.Total, 0);
        EXPECT_EQ(shift.EndSecond, 0);
    }
    results(kxtest::TPlantDay::Now());
    EXPECT_EQ(KXDashboardObj::ShiftConfigProblems().size(), 1);
    KXDashboardObj::ForgetShiftConfigProblems();

    // A gap in the schema: a moment in no shift leaves every entry cleared.
    config->SetStrings({"[Gap]", "1=06:00;14:00;Day"});
    table.SetShiftType("Gap");
    results(At(2022, 11, 28, 15, 0));
    EXPECT_EQ(table.Results()[0][0].Total, 0);
    EXPECT_EQ(table.Results()[0][0].StartTime, 0);
}

TEST_F(ShiftTableTest, DayRowsFollowTheDayCount)
{
    struct TCase
    {
        int DayCount;
        size_t Rows;
    };
    for (const TCase &c : {TCase{0, 1}, TCase{1, 1}, TCase{2, 2}, TCase{7, 7}}) {
        table.SetDayCount(c.DayCount);
        EXPECT_EQ(results(kxtest::TPlantDay::Now()).size(), c.Rows) << c.DayCount;
    }
    table.SetDayCount(-3);
    EXPECT_EQ(table.DayCount(), 0);
    table.SetDayCount(100000);
    EXPECT_EQ(table.DayCount(), KXDashboardObj::MaxDayCount);
    const std::vector<QStringList> rows = results(kxtest::TPlantDay::Now());
    ASSERT_EQ(rows.size(), 366u);
    EXPECT_EQ(rows[1], QStringList({"1 1/1", "2 0/0", "3 1/2"}));
    EXPECT_EQ(rows[365], QStringList({"1 0/0", "2 0/0", "3 0/0"}));
    EXPECT_EQ(table.Results()[365][0].StartTime, At(2021, 11, 28, 6, 0));
}

TEST_F(ShiftTableTest, ASharePercentIsDecidedOnTheExactQuotient)
{
    // 29 OK of 50 is exactly 58 %: with the limit at 58 the cell is OK, although
    // 29 / 50 * 100 is 57.99999... in floating point.
    const TKXPercentValues exact{29, 50};
    const TKXPercentValues below{28, 50};
    EXPECT_EQ(exact.Percent(), 58.0);
    table.SetOKLimit(58);
    EXPECT_EQ(table.OKLimitColor(exact.Percent()), table.OKColor());
    EXPECT_EQ(table.OKLimitColor(below.Percent()), table.NOKColor());
    table.SetOKLimit(kxtest::NoValue);
    EXPECT_EQ(table.OKLimitColor(100), table.NOKColor());
}

TEST(ShiftTable, ObjectStringRoundTripAndBoundedCounts)
{
    const QChar us(31);
    const QString font = "(Arial" + QString(us) + "10" + us + "0" + us + "0)";
    const QString stored = "None,(),12,15," + font
                           + ",,,,,,,(-1 -1),1,14,Shifts,2,Total,,,,,,,,61440,240,E5FFFFFF,(118 118 3390 2362),0,4.0.0";
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObjFromString(nullptr, stored);
    auto *table = dynamic_cast<TKXShiftTable *>(obj.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ShiftType(), "Shifts");
    EXPECT_EQ(table->DayCount(), 2);
    EXPECT_TRUE(table->ShowTotal());
    EXPECT_EQ(table->TotalCaption(), "Total");
    EXPECT_EQ(table->OKColor(), 0x00F000);
    EXPECT_EQ(table->NOKColor(), 0x0000F0);
    EXPECT_EQ(table->PropsToString(), stored);

    table->SetOptions(0);
    EXPECT_FALSE(table->ShowTotal());
    EXPECT_EQ(KXGraphObjects::SplitObjectString(table->PropsToString())[ofOptions], "0");
    table->SetFieldAsString(ofOptions, "3");
    EXPECT_TRUE(table->ShowTotal());

    struct TCase
    {
        const char *Text;
        int DayCount;
    };
    // Out of range is bounded, unreadable is one day.
    const TCase cases[] = {{"5", 5}, {"0", 0}, {"366", 366}, {"-5", 0}, {"2147483647", 366}, {"x", 1}, {"", 1}};
    for (const TCase &c : cases) {
        table->SetFieldAsString(ofCustom2, c.Text);
        EXPECT_EQ(table->DayCount(), c.DayCount) << c.Text;
    }

    TKXShiftTable fresh;
    EXPECT_EQ(fresh.DayCount(), 2);
    EXPECT_TRUE(fresh.ShowTotal());
    EXPECT_EQ(fresh.TotalCaption(), ZelLang::LangText(338));
    EXPECT_EQ(fresh.KPI(), 0x20u);
    EXPECT_EQ(fresh.ObjType(), otShiftTable);
    EXPECT_EQ(fresh.OKColor(), 0x00F000);
    EXPECT_EQ(fresh.NOKColor(), 0x0000F0);
    EXPECT_EQ(fresh.OKLimit(), 80.0);

    std::unique_ptr<TKXCustomObj> made = KXGraphObjects::CreateGraphObj(nullptr, otShiftTable);
    EXPECT_NE(dynamic_cast<TKXShiftTable *>(made.get()), nullptr);
    EXPECT_TRUE(made->IsDashboardObj());
}

// The percentage of a cell is tried at the font's size and four smaller sizes, then
// without its decimal, then without its sign, and left out when nothing fits.
TEST(ShiftTableText, PercentTextShrinksThenShortensThenIsLeftOut)
{
    kx::FormatSettingsGuard formats;
    kx::FormatSettings() = kx::TFormatSettings{};
    TZelGraphics g(zpuDocument);
    const TFontSpec font; // Arial 10
    const auto widthAt = [&](const QString &text, int size) {
        g.SetFont(font.Name, float(size), font.Style);
        return g.GetTextWidth(text);
    };
    const double percent = 7.0 * 100.0 / 9.0;
    EXPECT_EQ(KXDashboardText::PercentText(percent), "77.8%");
    struct TCase
    {
        float Width;
        std::optional<QString> Text;
        float Size;
    };
    const TCase cases[] = {
        {widthAt("77.8%", 10) + 1, "77.8%", 10},  {widthAt("77.8%", 10), "77.8%", 9}, // not narrower: one point smaller
        {widthAt("77.8%", 7) + 0.5f, "77.8%", 7}, {widthAt("77.8%", 6) + 0.5f, "77.8%", 6},
        {widthAt("77.8%", 6), "78%", 6},          {widthAt("78%", 6), "78", 6},
        {widthAt("78", 6), std::nullopt, 6},      {1, std::nullopt, 6},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(KXDashboardText::FitPercentText(g, font, percent, c.Width), c.Text) << c.Width;
        EXPECT_EQ(g.FontSize(), c.Size) << c.Width;
    }

    // A font too small to be made smaller keeps its smallest size.
    TFontSpec tiny;
    tiny.Size = 2;
    EXPECT_EQ(KXDashboardText::FitPercentText(g, tiny, percent, 1000), "77.8%");
    EXPECT_FALSE(KXDashboardText::FitPercentText(g, tiny, percent, 0.5f));

    // What a cell leaves its text: never up to its border lines.
    EXPECT_EQ(KXDashboardText::TextRoom(20), 18.0f);
    EXPECT_EQ(KXDashboardText::TextRoom(200), 184.0f);
    EXPECT_EQ(KXDashboardText::TextRoom(1.5f), 0.0f);
}

// Rendering at 300 dpi, one layout unit per pixel. A 1000 x 400 table with the total
// column and two days has a world of five columns of 200 pixels (captions 0..2, the
// total 2..3, today 3..4, yesterday 4..5) and four rows of 100 pixels (header, then
// the early, late and night shift).
class ShiftTableDrawTest : public ShiftTableTest
{
protected:
    QImage draw(kx::TDateTime now = kxtest::TPlantDay::Now())
    {
        kx::ClockOverride at(now);
        table.SetBoundsRect(TRect::Bounds(0, 0, 1000, 400));
        table.SetPenSize(0); // a hairline frame
        QImage page = kxtest::MakePage(1000, 400);
        kxtest::DrawOn(page, zpuDocument, [&](TZelGraphics &g) { table.Draw(g); });
        return page;
    }

    // A pixel of the cell at world (column, row) away from its text and lines, and
    // whether the middle of the cell holds pixels near `ink`.
    static QRgb fill(const QImage &page, int column, int row) { return page.pixel(column * 200 + 12, row * 100 + 12); }
    static bool hasInk(const QImage &page, int column, int row, QRgb ink)
    {
        for (int y = row * 100 + 30; y < row * 100 + 70; ++y)
            for (int x = column * 200 + 20; x < column * 200 + 180; ++x)
                if (kxtest::Near(page.pixel(x, y), ink, 60))
                    return true;
        return false;
    }

    // True when the cell at world (column, row) shows exactly `text` centred in
    // `textColor` on `color`, as drawn alone on a cell of the same size.
    static bool cellShows(const QImage &page, int column, int row, TColor color, TColor textColor, const QString &text)
    {
        QImage cell = kxtest::MakePage(200, 100);
        kxtest::DrawOn(cell, zpuDocument, [&](TZelGraphics &g) {
            g.SetBrushColor(color, 255);
            g.FillRectangle(TRectF(0, 0, 200, 100));
            g.SetFont("Arial", 10);
            g.SetFontColor(textColor, 255);
            g.SetHTextAlign(zsaCenter);
            g.SetVTextAlign(zsaCenter);
            g.DrawString(100, 50, text);
        });
        return page.copy(column * 200 + 4, row * 100 + 4, 192, 92) == cell.copy(4, 4, 192, 92);
    }

    static constexpr int captions = 0;
    static constexpr int totals = 2;
    static constexpr int today = 3;
    static constexpr int yesterday = 4;
    const QRgb red = qRgb(0xF0, 0, 0);
    const QRgb green = qRgb(0, 0xF0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    const QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
};

TEST_F(ShiftTableDrawTest, CellsAreColouredAgainstTheOKLimitWithReadableTexts)
{
    table.SetOKLimit(50);
    const QImage page = draw();
    // Today: early and late shift 0 % (NOK, white text), night 2 of 4 = 50 % (OK,
    // black text). Yesterday: early 100 %, late without measurements (white, no
    // text), night 1 of 2 = 50 %.
    EXPECT_TRUE(kxtest::Near(fill(page, today, 1), red, 8));
    EXPECT_TRUE(hasInk(page, today, 1, white));
    EXPECT_TRUE(kxtest::Near(fill(page, today, 2), red, 8));
    EXPECT_TRUE(kxtest::Near(fill(page, today, 3), green, 8));
    EXPECT_TRUE(hasInk(page, today, 3, black));
    EXPECT_TRUE(kxtest::Near(fill(page, yesterday, 1), green, 8));
    EXPECT_TRUE(kxtest::Near(fill(page, yesterday, 2), white, 8));
    EXPECT_FALSE(hasInk(page, yesterday, 2, black));
    EXPECT_TRUE(kxtest::Near(fill(page, yesterday, 3), green, 8));
    // The texts, exactly.
    EXPECT_TRUE(cellShows(page, today, 1, 0x0000F0, 0xFFFFFF, "0.0%"));
    EXPECT_TRUE(cellShows(page, today, 3, 0x00F000, 0x000000, "50.0%"));
    EXPECT_FALSE(cellShows(page, today, 3, 0x00F000, 0x000000, "50%"));
    EXPECT_TRUE(cellShows(page, yesterday, 1, 0x00F000, 0x000000, "100.0%"));
    EXPECT_TRUE(cellShows(page, yesterday, 2, 0xFFFFFF, 0x000000, QString()));
    EXPECT_TRUE(cellShows(page, totals, 3, 0xFFFFFF, 0x000000, "4"));

    // Captions on grey with white text; totals and day headers in the font colour.
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(kxtest::Near(fill(page, captions, row), grey, 8)) << row;
        EXPECT_TRUE(hasInk(page, captions, row, white)) << row;
        EXPECT_TRUE(hasInk(page, totals, row, black)) << row;
    }
    EXPECT_TRUE(hasInk(page, totals, 0, black));    // "Total"
    EXPECT_TRUE(hasInk(page, today, 0, black));     // "Current"
    EXPECT_TRUE(hasInk(page, yesterday, 0, black)); // "Yesterday"
    EXPECT_FALSE(hasInk(page, captions, 0, black)); // the schema's name is white on white

    // Silver grid lines under the rows of the total column.
    for (int y : {100, 200, 300}) {
        bool line = false;
        for (int dy = -2; dy <= 2; ++dy)
            line = line || kxtest::Near(page.pixel(420, y + dy), silver, 40); // antialiased
        EXPECT_TRUE(line) << y;
    }
}

TEST_F(ShiftTableDrawTest, AtTheDayChangeTheFiguresMoveToYesterday)
{
    table.SetOKLimit(50);
    const QImage before = draw(At(2022, 11, 29, 5, 59, 59, 999));
    EXPECT_TRUE(kxtest::Near(fill(before, today, 3), green, 8));
    EXPECT_TRUE(kxtest::Near(fill(before, yesterday, 2), white, 8));
    const QImage after = draw(At(2022, 11, 29, 6, 0, 0));
    EXPECT_TRUE(kxtest::Near(fill(after, today, 3), white, 8));
    EXPECT_TRUE(kxtest::Near(fill(after, yesterday, 3), green, 8));
    EXPECT_TRUE(kxtest::Near(fill(after, yesterday, 2), red, 8));
}

TEST_F(ShiftTableDrawTest, WithoutTotalsOrDaysTheColumnsMove)
{
    // No total column: today 400..600 of 4 columns of 250 pixels, so today's night
    // cell is column 500..750.
    table.SetShowTotal(false);
    table.SetDayCount(2);
    table.SetOKLimit(50);
    QImage page = draw();
    EXPECT_TRUE(kxtest::Near(page.pixel(512, 312), green, 8));
    EXPECT_TRUE(kxtest::Near(page.pixel(512, 112), red, 8));

    // No day at all: captions and totals only, across two and one columns.
    table.SetShowTotal(true);
    table.SetDayCount(0);
    page = draw();
    EXPECT_TRUE(kxtest::Near(page.pixel(12, 112), grey, 8));
    EXPECT_FALSE(kxtest::IsBlank(page.copy(700, 130, 200, 40))); // today's total

    // An unknown schema: no rows, no caption cells, still no failure.
    table.SetShiftType("Nowhere");
    page = draw();
    EXPECT_TRUE(kxtest::Near(page.pixel(12, 112), white, 8));
}

TEST_F(ShiftTableDrawTest, ANarrowColumnLeavesTheTextOut)
{
    table.SetOKLimit(50);
    table.SetDayCount(60); // columns of 1000 / 63 pixels: too narrow for "50"
    const QImage page = draw();
    // Today's night cell spans pixels 48..63; the total "4" left of it reaches 51.
    EXPECT_TRUE(kxtest::Near(page.pixel(56, 320), green, 8));
    bool ink = false;
    for (int y = 310; y < 390; ++y)
        for (int x = 53; x < 62; ++x)
            ink = ink || kxtest::Near(page.pixel(x, y), black, 100);
    EXPECT_FALSE(ink);
    // Its early-shift cell holds "0", which fits.
    bool zero = false;
    for (int y = 110; y < 190; ++y)
        for (int x = 50; x < 62; ++x)
            zero = zero || kxtest::Near(page.pixel(x, y), white, 40);
    EXPECT_TRUE(zero);
}

} // namespace
