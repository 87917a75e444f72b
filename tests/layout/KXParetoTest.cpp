#include "layout/dashboard/KXPareto.h"

#include "DashboardFixture.h"
#include "RenderProbe.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"

#include <gtest/gtest.h>

using kxtest::At;

namespace {

QStringList ranking(const TKXParetoObj &pareto)
{
    QStringList result;
    for (const TKXParetoEntry &entry : pareto.Entries())
        result << entry.Char->Name() + ":" + QString::number(entry.Count);
    return result;
}

class ParetoTest : public ::testing::Test
{
protected:
    ParetoTest()
    {
        pareto.SetDataSource(&data.Points, &data.Records);
        pareto.SetShiftConfig(config.get());
        pareto.SetShiftType("Shifts");
    }

    kxtest::TDashboardData data;
    kxtest::TPlantDay day{data};
    std::unique_ptr<TKXShiftConfig> config = kxtest::ShiftConfigOf(kxtest::PlantShiftLines());
    kx::ClockOverride clock{kxtest::TPlantDay::Now()};
    TKXParetoObj pareto;
};

TEST_F(ParetoTest, CountsSelectedNOKValuesOfTheLastShifts)
{
    struct TCase
    {
        int ShiftCount;
        TUnmeasuredChars Rule;
        QStringList Ranking;
        const char *Schema = "Shifts";
    };
    const TCase cases[] = {
        // The night shift, across midnight; among equal counts the greater index text first.
        {1, ucIgnore, {"P3_Gap:1", "P2_Gap:1", "P1_Flush:1", "P1_Gap:1"}},
        // Missing values count only when rated NOK; M05 at 22:00:00 opens the night shift.
        {1, ucRatedNOK, {"P2_Gap:2", "P1_Flush:2", "P3_Gap:1", "P1_Gap:1"}},
        {1, ucUnrated, {"P3_Gap:1", "P2_Gap:1", "P1_Flush:1", "P1_Gap:1"}},
        // Late and night shift: M02 at 14:29:59 belongs to the early shift.
        {2, ucIgnore, {"P1_Flush:2", "P1_Gap:2", "P3_Gap:1", "P2_Gap:1"}},
        {3, ucIgnore, {"P1_Gap:4", "P3_Gap:2", "P1_Flush:2", "P2_Gap:1"}},
        // Without a window: every selected value, never the unselected M09, never the
        // unreasonable P2_Gap of M04, never P3_Len, which has no tolerance.
        {0, ucIgnore, {"P1_Gap:4", "P3_Gap:2", "P1_Flush:2", "P2_Gap:1"}},
        {0, ucRatedOK, {"P1_Gap:4", "P3_Gap:2", "P1_Flush:2", "P2_Gap:1"}},
        {0, ucRatedNOK, {"P1_Flush:4", "P1_Gap:4", "P3_Gap:2", "P2_Gap:2"}},
        // A schema whose shifts cross the start of the production day: 20:00 to 04:00.
        {1, ucIgnore, {"P1_Gap:2", "P3_Gap:1", "P2_Gap:1", "P1_Flush:1"}, "Across"},
        // Shift ids that are letters step like any others.
        {2, ucIgnore, {"P1_Flush:2", "P1_Gap:2", "P3_Gap:1", "P2_Gap:1"}, "Letters"},
    };
    for (const TCase &c : cases) {
        pareto.SetShiftType(c.Schema);
        pareto.SetShiftCount(c.ShiftCount);
        pareto.SetUnmeasuredChars(c.Rule);
        pareto.BuildList();
        EXPECT_EQ(ranking(pareto), c.Ranking) << c.Schema << " shifts " << c.ShiftCount << " rule " << c.Rule;
    }
}

TEST_F(ParetoTest, WindowRunsFromTheFirstCountedShiftToTheEndOfTheCurrentOne)
{
    pareto.SetShiftCount(3);
    const std::optional<TKXParetoObj::TWindow> window = pareto.Window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Start, At(2022, 11, 28, 6, 0));
    EXPECT_EQ(window->End, At(2022, 11, 29, 6, 0));

    pareto.SetShiftType(QString());
    EXPECT_FALSE(pareto.Window());
    pareto.SetShiftType("Broken"); // unreadable: no window, all selected values count
    EXPECT_FALSE(pareto.Window());
    pareto.BuildList();
    EXPECT_EQ(ranking(pareto), QStringList({"P1_Gap:4", "P3_Gap:2", "P1_Flush:2", "P2_Gap:1"}));
}

TEST_F(ParetoTest, KeptCountsFollowTheClockAndTheData)
{
    pareto.SetShiftCount(1);
    {
        kx::ClockOverride late(At(2022, 11, 29, 5, 59, 59, 999));
        pareto.BuildList();
        EXPECT_EQ(ranking(pareto), QStringList({"P3_Gap:1", "P2_Gap:1", "P1_Flush:1", "P1_Gap:1"}));
        data.SetSelected("M06", false);
        pareto.BuildList();
        EXPECT_EQ(ranking(pareto), QStringList({"P3_Gap:1", "P1_Flush:1"}));
    }
    // The early shift of 29 November has no values yet.
    kx::ClockOverride next(At(2022, 11, 29, 6, 0));
    pareto.BuildList();
    EXPECT_TRUE(pareto.Entries().empty());
}

TEST_F(ParetoTest, GroupRestriction)
{
    pareto.SetGroupName("Hood");
    pareto.BuildList();
    EXPECT_EQ(ranking(pareto), QStringList({"P3_Gap:2"}));
    EXPECT_EQ(pareto.Entries()[0].FeatureIndex, 2); // the index in the whole list
    EXPECT_EQ(pareto.Entries()[0].CharIndex, 1);
}

TEST(Pareto, EqualCountsOrderByIndexTextAndCountsByNumber)
{
    kxtest::TDashboardData data;
    QList<std::pair<TChar *, double>> values;
    for (int f = 0; f < 11; ++f) {
        TFeature &feature = data.AddFeature(QString(), "P" + QString::number(f));
        for (int c = 0; c < 2; ++c)
            data.AddChar(feature, QString("C%1_%2").arg(f).arg(c), 0, 1);
    }
    const auto nokOnce = [&](int f, int c, const QString &id) {
        data.Points.GetItem(f)->Chars().GetItem(c)->AddActual(id, At(2022, 11, 28, 8, 0), 5, QString());
    };
    nokOnce(10, 0, "A");
    nokOnce(9, 1, "A");
    nokOnce(1, 1, "A");
    nokOnce(1, 0, "A");
    TKXParetoObj pareto;
    pareto.SetDataSource(&data.Points, &data.Records);
    pareto.BuildList();
    // ";" follows the digits in character codes: "1;0" before "10;0".
    EXPECT_EQ(ranking(pareto), QStringList({"C9_1:1", "C1_1:1", "C1_0:1", "C10_0:1"}));

    // Counts of six digits order as numbers, not as padded texts.
    TChar *many = data.Points.GetItem(0)->Chars().GetItem(0);
    TChar *fewer = data.Points.GetItem(0)->Chars().GetItem(1);
    for (int i = 0; i < 100000; ++i) {
        const QString id = QString::number(i);
        many->AddActual(id, At(2022, 11, 28, 8, 0), 5, QString());
        if (i > 0)
            fewer->AddActual(id, At(2022, 11, 28, 8, 0), 5, QString());
    }
    pareto.BuildList();
    EXPECT_EQ(ranking(pareto).mid(0, 2), QStringList({"C0_0:100000", "C0_1:99999"}));
}

TEST(Pareto, ObjectStringRoundTripAndBoundedCounts)
{
    const QChar us(31);
    const QString stored = "None,(),10,15,(Arial" + QString(us) + "10" + us + "0" + us
                           + "0),,Top faults,,,,,(-1 -1),786,14,Shifts,Project Short Desc.,ID,5,3,,,,,,0,0,"
                             "E5FFFFFF,(118 118 3390 2362),0,4.0.0";
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObjFromString(nullptr, stored);
    auto *pareto = dynamic_cast<TKXParetoObj *>(obj.get());
    ASSERT_NE(pareto, nullptr);
    EXPECT_EQ(pareto->Title(), "Top faults");
    EXPECT_EQ(pareto->Fields(), 786u);
    EXPECT_EQ(pareto->ShiftType(), "Shifts");
    EXPECT_EQ(pareto->TopCount(), 5);
    EXPECT_EQ(pareto->ShiftCount(), 3);
    EXPECT_EQ(pareto->OKColor(), 0); // stored colours, also 0
    EXPECT_EQ(pareto->PropsToString(), stored);
    EXPECT_TRUE(pareto->IsDashboardObj());

    struct TCase
    {
        TObjField Field;
        const char *Text;
        int TopCount;
        int ShiftCount;
    };
    const TCase cases[] = {
        {ofCustom4, "0", 1, 3},  {ofCustom4, "-7", 1, 3},
        {ofCustom4, "x", 5, 3},  {ofCustom5, "2147483647", 5, 1000},
        {ofCustom5, "-5", 5, 0}, {ofCustom5, "1000", 5, 1000},
        {ofCustom5, "", 5, 3},
    };
    for (const TCase &c : cases) {
        pareto->SetTopCount(5);
        pareto->SetShiftCount(3);
        pareto->SetFieldAsString(c.Field, c.Text);
        EXPECT_EQ(pareto->TopCount(), c.TopCount) << c.Text;
        EXPECT_EQ(pareto->ShiftCount(), c.ShiftCount) << c.Text;
    }

    TKXParetoObj fresh;
    EXPECT_EQ(fresh.Title(), ZelLang::LangText(ZelLang::txtPareto));
    EXPECT_EQ(fresh.Fields(), 786u);
    EXPECT_EQ(fresh.TopCount(), 5);
    EXPECT_EQ(fresh.ShiftCount(), 0);
    EXPECT_EQ(fresh.OKColor(), 0x00F000);
}

// Rendering at 300 dpi, one layout unit per pixel: a 1200 x 800 table of 5 rows has
// world rows of 100 pixels: title band y 0..150, header band 150..300, rows from 300.
class ParetoDrawTest : public ParetoTest
{
protected:
    QImage draw()
    {
        pareto.SetBoundsRect(TRect::Bounds(0, 0, 1200, 800));
        pareto.SetPenSize(0); // no frame
        QImage page = kxtest::MakePage(1200, 800);
        kxtest::DrawOn(page, zpuDocument, [&](TZelGraphics &g) { pareto.Draw(g); });
        return page;
    }
    // Ink in a box of the count column of row r (1-based).
    static bool rowHasText(const QImage &page, int r, int columnLeft = 0, int columnRight = 100)
    {
        for (int y = 300 + 100 * (r - 1) + 10; y < 300 + 100 * r - 10; ++y)
            for (int x = columnLeft + 5; x < columnRight - 5; ++x)
                if (kxtest::IsDark(page, x, y))
                    return true;
        return false;
    }
};

TEST_F(ParetoDrawTest, HeaderBandColumnLinesAndOneRowPerCharacteristic)
{
    pareto.SetShiftCount(1);
    pareto.SetFields(16 | 512); // point (width 1), id text (width 2): W = 3.5
    const QImage page = draw();
    // Header band, grey, across the whole width.
    EXPECT_TRUE(kxtest::Near(page.pixel(5, 160), qRgb(0x80, 0x80, 0x80), 8));
    EXPECT_TRUE(kxtest::Near(page.pixel(1195, 290), qRgb(0x80, 0x80, 0x80), 8));
    // Column lines at x = 0.5 and 1.5 of 3.5 (pixels 171 and 514), silver, below the band.
    EXPECT_TRUE(kxtest::Near(page.pixel(171, 790), qRgb(0xC0, 0xC0, 0xC0), 30));
    EXPECT_TRUE(kxtest::Near(page.pixel(514, 790), qRgb(0xC0, 0xC0, 0xC0), 30));
    EXPECT_TRUE(kxtest::Near(page.pixel(340, 790), qRgb(255, 255, 255), 8));
    // The title above the band, at the left.
    EXPECT_FALSE(kxtest::IsBlank(page.copy(0, 0, 600, 150)));
    // Four characteristics with NOK values in the night shift: four rows of five.
    for (int r = 1; r <= 4; ++r)
        EXPECT_TRUE(rowHasText(page, r, 0, 171)) << r;
    EXPECT_FALSE(rowHasText(page, 5, 0, 171));
    EXPECT_TRUE(rowHasText(page, 1, 514, 1200)) << "the id text column";
}

TEST_F(ParetoDrawTest, WithoutNOKValuesOnlyTitleHeaderAndLines)
{
    pareto.SetGroupName("Nowhere");
    pareto.SetFields(1024); // no field column: the count column is the whole width
    const QImage page = draw();
    EXPECT_TRUE(pareto.Entries().empty());
    EXPECT_TRUE(kxtest::Near(page.pixel(1195, 160), qRgb(0x80, 0x80, 0x80), 8));
    EXPECT_TRUE(kxtest::IsBlank(page.copy(0, 300, 1200, 500)));
}

TEST_F(ParetoDrawTest, ExtremeFontAndCountsFromAFileStillDraw)
{
    pareto.Font().Size = 2147483647; // the title is drawn one point larger
    pareto.SetTopCount(2147483647);
    pareto.SetShiftCount(2147483647);
    const QImage page = draw();
    EXPECT_EQ(pareto.ShiftCount(), 1000);
    EXPECT_FALSE(pareto.Entries().empty());
    EXPECT_FALSE(kxtest::IsBlank(page));
}

TEST(Pareto, FactoryMakesTheRealClass)
{
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObj(nullptr, otPareto);
    ASSERT_NE(dynamic_cast<TKXParetoObj *>(obj.get()), nullptr);
    EXPECT_EQ(obj->ObjType(), otPareto);
    EXPECT_TRUE(obj->ClassType()->InheritsFrom(&TKXCustomShiftObj::ClassInfo));
    EXPECT_TRUE(KXGraphObjects::IsDashboardObjType(otPareto));
}

} // namespace
