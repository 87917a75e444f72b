#include "layout/dashboard/KXKPIBox.h"

#include "DashboardFixture.h"
#include "RenderProbe.h"
#include "core/measurements/KXData.h"
#include "core/platform/KxFormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using kxtest::At;
using kxtest::NoValue;

namespace {

struct TCounts
{
    int OK, NOK, Residual, Total;
    bool operator==(const TCounts &) const = default;
};

void PrintTo(const TCounts &c, std::ostream *os)
{
    *os << "OK " << c.OK << " NOK " << c.NOK << " residual " << c.Residual << " total " << c.Total;
}

TCounts countsOf(const TKXKPIBox &box)
{
    return {box.OKCount(), box.NOKCount(), box.ResidualCount(), box.TotalCount()};
}

class KPIBoxTest : public ::testing::Test
{
protected:
    KPIBoxTest() { box.SetDataSource(&data.Points, &data.Records); }

    TCounts evaluate(TKXAggregation aggregation, TUnmeasuredChars rule, TUnmeasuredChars withoutSpecs = ucIgnore)
    {
        box.SetAggregation(aggregation);
        box.SetUnmeasuredChars(rule);
        box.SetCharsWithoutSpecs(withoutSpecs);
        box.UpdateData();
        return countsOf(box);
    }

    kxtest::TDashboardData data;
    TKXKPIBox box;
};

// The plant day: five characteristics of three points, eight selected measurements.
class KPIBoxPlantDayTest : public KPIBoxTest
{
protected:
    kxtest::TPlantDay day{data};
};

TEST_F(KPIBoxPlantDayTest, CountsAtEachLevelForEachRating)
{
    struct TCase
    {
        TKXAggregation Aggregation;
        TUnmeasuredChars Rule;
        TCounts Counts;
        double NOKPercent;
    };
    const TCase cases[] = {
        // Values: 36 valid of 40 selected; the unreasonable P2_Gap of M04 is neither OK nor NOK.
        {agActual, ucIgnore, {26, 9, 1, 36}, 25.0},
        {agActual, ucUnrated, {26, 9, 5, 40}, 22.5},
        {agActual, ucRatedOK, {30, 9, 1, 40}, 22.5},
        {agActual, ucRatedNOK, {26, 13, 1, 40}, 32.5},
        // Measurements: M05 and M08 are OK but for a missing value.
        {agItem, ucIgnore, {2, 6, 0, 8}, 75.0},
        {agItem, ucUnrated, {0, 6, 0, 6}, 100.0},
        {agItem, ucRatedOK, {2, 6, 0, 8}, 75.0},
        {agItem, ucRatedNOK, {0, 8, 0, 8}, 100.0},
        // Features: every point has a NOK value.
        {agFeature, ucIgnore, {0, 3, 0, 3}, 100.0},
        // Characteristics: only P3_Len has no NOK value, unless its missing value is NOK.
        {agCharacteristic, ucIgnore, {1, 4, 0, 5}, 80.0},
        {agCharacteristic, ucUnrated, {1, 4, 0, 5}, 80.0},
        {agCharacteristic, ucRatedOK, {1, 4, 0, 5}, 80.0},
        {agCharacteristic, ucRatedNOK, {0, 5, 0, 5}, 100.0},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(evaluate(c.Aggregation, c.Rule), c.Counts) << c.Aggregation << " rule " << c.Rule;
        EXPECT_DOUBLE_EQ(box.KPIValue(), c.NOKPercent) << c.Aggregation << " rule " << c.Rule;
    }

    box.SetStatResult(statOKPercent);
    evaluate(agActual, ucIgnore);
    EXPECT_EQ(box.FigureText(), "72.2%");
    box.SetStatResult(statCpk);
    box.UpdateData();
    EXPECT_TRUE(std::isnan(box.KPIValue()));
    box.SetStatResult(statNOKPercent);
    box.SetAggregation(TKXAggregation(7)); // read from a file: no figure
    box.UpdateData();
    EXPECT_TRUE(std::isnan(box.KPIValue()));
}

TEST_F(KPIBoxPlantDayTest, GroupRestrictionAndSelection)
{
    box.SetGroupName("Hood");
    EXPECT_EQ(evaluate(agActual, ucIgnore), (TCounts{13, 2, 0, 15}));
    EXPECT_EQ(evaluate(agItem, ucIgnore), (TCounts{6, 2, 0, 8}));
    box.SetGroupName(QString());
    // Unselecting M06 takes its values out of every level.
    data.SetSelected("M06", false);
    EXPECT_EQ(evaluate(agItem, ucIgnore), (TCounts{2, 5, 0, 7}));
    EXPECT_EQ(evaluate(agActual, ucIgnore), (TCounts{23, 7, 1, 31}));
}

// Edge cases of the levels: A1 only missing values, B1 only an unreasonable value
// (valid, neither OK nor NOK), C without characteristics, D1 OK.
class KPIBoxEdgeTest : public KPIBoxTest
{
protected:
    KPIBoxEdgeTest()
    {
        TChar *a1 = &data.AddChar(data.AddFeature("G", "A"), "A1", 0, 1);
        TChar *b1 = &data.AddChar(data.AddFeature("G", "B"), "B1", 0, 1, 0, 2);
        data.AddFeature("G", "C");
        TChar *d1 = &data.AddChar(data.AddFeature("G", "D"), "D1", 0, 1);
        data.AddMeasurement("X1", At(2022, 11, 28, 8, 0), {{a1, NoValue}, {b1, 5}, {d1, 0.5}});
        data.AddMeasurement("X2", At(2022, 11, 28, 9, 0), {{a1, NoValue}});
    }
};

TEST_F(KPIBoxEdgeTest, UnratedValuesAndEmptyFeatures)
{
    struct TCase
    {
        TKXAggregation Aggregation;
        TUnmeasuredChars Rule;
        TUnmeasuredChars WithoutSpecs;
        TCounts Counts;
    };
    const TCase cases[] = {
        // A characteristic without a valid value is left out under ucIgnore; B1 has
        // nothing rated and is not counted.
        {agCharacteristic, ucIgnore, ucIgnore, {1, 0, 0, 1}},
        {agCharacteristic, ucUnrated, ucUnrated, {1, 0, 2, 3}},
        {agCharacteristic, ucRatedOK, ucRatedNOK, {2, 1, 0, 3}},
        {agCharacteristic, ucRatedNOK, ucRatedOK, {2, 1, 0, 3}},
        // Features without OK or NOK values, also one without characteristics: residual.
        {agFeature, ucIgnore, ucIgnore, {1, 0, 3, 4}},
        // X2 rates 0 (only an ignored missing value): residual.
        {agItem, ucIgnore, ucIgnore, {1, 0, 1, 2}},
        // Missing values leave both measurements unrated: nothing counted, no figure.
        {agItem, ucUnrated, ucIgnore, {0, 0, 0, 0}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(evaluate(c.Aggregation, c.Rule, c.WithoutSpecs), c.Counts)
            << c.Aggregation << " rule " << c.Rule << " without specs " << c.WithoutSpecs;
    EXPECT_TRUE(std::isnan(box.KPIValue()));
}

// One characteristic of 1000 values, `ok` of them in tolerance.
double figureOf(TKXKPIBox &box, kxtest::TDashboardData &data, int ok)
{
    TChar &ch = data.AddChar(data.AddFeature(QString(), "P"), "C", 0, 1);
    for (int i = 0; i < 1000; ++i)
        ch.AddActual(QString::number(i), At(2022, 11, 28, 8, 0), i < ok ? 0.5 : 2, QString());
    box.SetDataSource(&data.Points, nullptr);
    box.UpdateData();
    return box.KPIValue();
}

TEST(KPIBox, TargetDecidesTheColourAtTheExactFigure)
{
    constexpr TColor green = 0x00F000;
    constexpr TColor red = 0x0000F0;
    struct TCase
    {
        TStatResult Result;
        double Target;
        int OKValues;
        TColor Color;
    };
    const TCase cases[] = {
        {statOKPercent, 95, 950, green}, {statOKPercent, 95, 949, red},   {statOKPercent, NoValue, 0, green},
        {statNOKPercent, 5, 950, red},   {statNOKPercent, 5, 951, green}, {statNOKPercent, NoValue, 0, green},
    };
    for (const TCase &c : cases) {
        kxtest::TDashboardData data;
        TKXKPIBox box;
        box.SetStatResult(c.Result);
        box.SetTarget(c.Target);
        figureOf(box, data, c.OKValues);
        EXPECT_EQ(box.FigureColor(), c.Color) << c.Result << " " << c.Target << " " << box.KPIValue();
    }
}

TEST(KPIBox, ObjectStringRoundTripAndTheTargetSeparator)
{
    kx::FormatSettingsGuard guard;
    kx::FormatSettings().DecimalSeparator = u',';
    const QChar us(31);
    const QString head = "None,(),11,15,(Arial" + QString(us) + "10" + us + "0" + us + "0),,,,,,,(-1 -1),";
    const QString tail = ",,,,,,,,0,0,00C0C0C0,(118 118 1000 600),0,4.0.0";
    const QString stored = head + "0,14,2,10,\"20,5\"" + tail; // written on a station with ","
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObjFromString(nullptr, stored);
    auto *box = dynamic_cast<TKXKPIBox *>(obj.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Aggregation(), agFeature);
    EXPECT_EQ(box->ShiftType(), "2");
    EXPECT_EQ(box->StatResult(), statNOKPercent);
    EXPECT_DOUBLE_EQ(box->Target(), 20.5);
    EXPECT_EQ(box->Shape(), shpText);
    EXPECT_EQ(box->OKColor(), 0);
    EXPECT_EQ(box->PropsToString(), head + "0,14,2,10,20.5" + tail); // always "."

    struct TCase
    {
        const char *Text;
        double Target;
    };
    const TCase targets[] = {{"95.0", 95.0}, {"95,04", 95.0},  {"7.25", 7.3},
                             {"", NoValue},  {"abc", NoValue}, {"nan", NoValue}};
    for (const TCase &c : targets) {
        box->SetFieldAsString(ofCustom3, c.Text);
        if (std::isnan(c.Target))
            EXPECT_TRUE(std::isnan(box->Target())) << c.Text;
        else
            EXPECT_DOUBLE_EQ(box->Target(), c.Target) << c.Text;
    }
    EXPECT_EQ(box->GetFieldAsString(ofCustom3), ""); // a missing target

    box->SetFieldAsString(ofCustom1, "x"); // not a level: the level stays
    EXPECT_EQ(box->Aggregation(), agFeature);
    EXPECT_EQ(box->ShiftType(), "x");
    box->SetFieldAsString(ofCustom2, "9");
    EXPECT_EQ(box->StatResult(), statOKPercent);
    box->SetFieldAsString(ofOptions, "1");
    EXPECT_EQ(box->Shape(), shpBar);
    EXPECT_EQ(box->Options(), 1u);
    box->SetFieldAsString(ofOptions, "2");
    EXPECT_EQ(box->Shape(), shpText);
}

TEST(KPIBox, NewBoxAndItsFilters)
{
    TKXKPIBox box;
    EXPECT_EQ(box.Color(), 0x00C0C0C0u);
    EXPECT_EQ(box.KPI(), 0x100u);
    EXPECT_EQ(box.KPIValue(), 0);
    EXPECT_EQ(box.Target(), 20.0);
    EXPECT_EQ(box.ObjType(), otKPIObject);
    EXPECT_EQ(box.Filters(-1), nullptr);
    EXPECT_EQ(box.Filters(3), nullptr);

    TKXFilter filter;
    filter.SetField(phfUser2);
    filter.SetValue("A;B");
    box.SetFilters(1, filter);
    box.SetFilters(1, *box.Filters(1)); // the box's own filter again
    ASSERT_NE(box.Filters(1), nullptr);
    EXPECT_EQ(box.Filters(1)->Field(), phfUser2);
    EXPECT_EQ(box.Filters(1)->Value(), "A;B");
    box.SetFilters(5, filter); // outside: ignored

    std::unique_ptr<TKXCustomObj> made = KXGraphObjects::CreateGraphObj(nullptr, otKPIObject);
    EXPECT_NE(dynamic_cast<TKXKPIBox *>(made.get()), nullptr);
}

// Rendering at 300 dpi, one layout unit per pixel.
class KPIBoxDrawTest : public KPIBoxTest
{
protected:
    QImage draw(const TRect &bounds, int width, int height)
    {
        box.SetBoundsRect(bounds);
        box.SetPenSize(0);
        box.UpdateData();
        QImage page = kxtest::MakePage(width, height);
        kxtest::DrawOn(page, zpuDocument, [&](TZelGraphics &g) { box.Draw(g); });
        return page;
    }
    // Black text within the rectangle (the red fill is dark too, but not black).
    static bool hasInk(const QImage &page, const QRect &r)
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (kxtest::Near(page.pixel(x, y), qRgb(0, 0, 0), 60))
                    return true;
        return false;
    }
    // `nok` of `count` values outside tolerance.
    void values(int nok, int count = 20)
    {
        TChar &ch = data.AddChar(data.AddFeature(QString(), "P"), "C", 0, 1);
        for (int i = 0; i < count; ++i)
            ch.AddActual(QString::number(i), At(2022, 11, 28, 8, 0), i < nok ? 2 : 0.5, QString());
    }
    static constexpr QRgb red = qRgb(0xF0, 0, 0);
    static constexpr QRgb green = qRgb(0, 0xF0, 0);
};

TEST_F(KPIBoxDrawTest, TextBoxFilledByTargetWithTheFigureInTheMiddle)
{
    values(5); // 25 %: above the target of 20
    QImage page = draw(TRect::Bounds(0, 0, 600, 300), 600, 300);
    EXPECT_TRUE(kxtest::Near(page.pixel(5, 5), red, 4));
    EXPECT_TRUE(hasInk(page, QRect(200, 110, 200, 80)));
    EXPECT_FALSE(hasInk(page, QRect(0, 0, 150, 300)));

    box.SetTarget(30);
    page = draw(TRect::Bounds(0, 0, 600, 300), 600, 300);
    EXPECT_TRUE(kxtest::Near(page.pixel(5, 5), green, 4));
}

TEST_F(KPIBoxDrawTest, HorizontalBarWithTheTextAtItsEndOrBesideIt)
{
    values(10); // 50 %
    box.SetShape(shpBar);
    QImage page = draw(TRect::Bounds(0, 0, 1000, 200), 1000, 200);
    EXPECT_TRUE(kxtest::Near(page.pixel(20, 100), red, 4));
    EXPECT_TRUE(kxtest::Near(page.pixel(495, 5), red, 4));
    EXPECT_TRUE(kxtest::Near(page.pixel(505, 5), qRgb(255, 255, 255), 4));
    EXPECT_TRUE(hasInk(page, QRect(400, 60, 99, 80))); // right-aligned inside the bar
    EXPECT_FALSE(hasInk(page, QRect(503, 0, 497, 200)));

    box.SetStatResult(statOKPercent); // 50 % OK: a green bar
    page = draw(TRect::Bounds(0, 0, 1000, 200), 1000, 200);
    EXPECT_TRUE(kxtest::Near(page.pixel(20, 100), green, 4));
}

TEST_F(KPIBoxDrawTest, ShortHorizontalBarLeavesTheTextAtTheLeft)
{
    values(1); // 5 %: a bar of 50 pixels, narrower than "5.0%"
    box.SetShape(shpBar);
    const QImage page = draw(TRect::Bounds(0, 0, 1000, 200), 1000, 200);
    EXPECT_TRUE(kxtest::Near(page.pixel(45, 5), red, 4));
    EXPECT_TRUE(hasInk(page, QRect(55, 60, 60, 80))); // the text runs on beyond the bar
    EXPECT_FALSE(hasInk(page, QRect(300, 0, 700, 200)));
}

TEST_F(KPIBoxDrawTest, VerticalBarWithTheTextInItsMiddleOrOnTop)
{
    values(10); // 50 %: the bar fills the lower half
    box.SetShape(shpBar);
    QImage page = draw(TRect::Bounds(0, 0, 300, 1000), 300, 1000);
    EXPECT_TRUE(kxtest::Near(page.pixel(10, 990), red, 4));
    EXPECT_TRUE(kxtest::Near(page.pixel(10, 510), red, 4));
    EXPECT_TRUE(kxtest::Near(page.pixel(10, 490), qRgb(255, 255, 255), 4));
    EXPECT_TRUE(hasInk(page, QRect(60, 700, 180, 100))); // centred at 75 % of the height
    EXPECT_FALSE(hasInk(page, QRect(0, 0, 300, 495)));

    data.Points.Clear();
    values(1, 40); // 2.5 %: 25 pixels, lower than a line; the text stands on the bar
    page = draw(TRect::Bounds(0, 0, 300, 1000), 300, 1000);
    EXPECT_TRUE(kxtest::Near(page.pixel(10, 990), red, 4));
    EXPECT_TRUE(hasInk(page, QRect(60, 900, 180, 73)));
    EXPECT_FALSE(hasInk(page, QRect(0, 0, 300, 800)));
}

TEST_F(KPIBoxDrawTest, WithoutFigureOnlyTheBackground)
{
    values(0);
    data.Points.GetItem(0)->Chars().GetItem(0)->ClearSelection(); // nothing selected: total 0
    QImage page = draw(TRect::Bounds(0, 0, 600, 300), 600, 300);
    EXPECT_TRUE(std::isnan(box.KPIValue()));
    EXPECT_TRUE(kxtest::IsBlank(page));
    box.SetShape(shpStackedBar);
    data.Points.GetItem(0)->Chars().GetItem(0)->SelectMeasID("1");
    page = draw(TRect::Bounds(0, 0, 600, 300), 600, 300);
    EXPECT_TRUE(kxtest::IsBlank(page));
}

} // namespace
