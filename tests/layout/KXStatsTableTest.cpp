/*
 * Tests the statistics table object: its defaults and factory creation, the text and colour
 * StatValueText gives each statistic result, where the drawn band, captions, names, values and
 * column lines fall, how Resize sizes and places it, that senseless settings still draw, and that
 * its object string and layout file entry read back unchanged. Drawing tests render the table onto
 * an image and look for ink or red pixels in rectangles that StatsGeometry works out from the
 * table's bounds and font. The fixture pins the decimal separator and language, and makeTable
 * wires the fixture's feature and fake measurement index into the table before a test draws it.
 */
#include "layout/objects/KXStatsTable.h"

#include "TableTestSupport.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/objects/KXStatValueText.h"
#include "support/TempDir.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <climits>

using namespace kxtest;
using KXStatValueText::StatValueText;
using KXStatValueText::TStatTextForm;

namespace {

const QRgb Silver = qRgb(0xC0, 0xC0, 0xC0);
// Colours as StatValueText returns them in its Color field; the drawing tests look at pixels
// instead, through Silver and RedPixels.
constexpr TColor Black = 0x000000;
constexpr TColor Red = 0x0000F0;
constexpr TColor Grey = 0x808080;
constexpr TColor DarkGrey = 0x3B3B3B;

// Where the table's parts lie on the page, worked out as the table does: a header
// band of one title line, four body lines, the captions in a column as wide as
// "Xbar ", and one column per characteristic in the rest.
struct StatsGeometry
{
    // The table's rectangle in page units; Header, Line and Caption are measured from its font by
    // geometryOf, and Columns counts the value columns.
    TRect Bounds;
    float Header = 0;
    float Line = 0;
    float Caption = 0;
    int Columns = 1;

    // World y runs from this value at the table's top, through 0 at the band's bottom, to 4 at the
    // table's bottom, in units of a body line. With a header of 40 and a line of 32 units it is
    // -1.25, so the band takes 1.25 of the 5.25 units of height.
    float WorldTop() const { return -Header / Line; }
    float Y(float worldY) const
    {
        // A linear map of world y onto the bounds: WorldTop lands on Bounds.Top and 4 on Top +
        // Height. Continuing the example with a height of 300, Y(0) = Top + 1.25 × 300 / 5.25 ≈
        // Top + 71.4.
        return float(Bounds.Top) + (worldY - WorldTop()) * float(Bounds.Height()) / (4 - WorldTop());
    }
    float X(float column) const
    {
        // The caption column comes first and the rest of the width is shared equally, so X(q) is
        // column q's left line and X(Columns) the right edge. For a two-characteristic table at
        // left 40, width 500, with a caption of 30 units, X(0) = 70, X(1) = 305 and X(2) = 540.
        return float(Bounds.Left) + Caption + column * (float(Bounds.Width()) - Caption) / float(Columns);
    }
    // The inside of the cell of column q and result row k (1..4), clear of the
    // column lines.
    QRect Cell(int q, int k) const { return PixelRect(X(float(q)) + 3, Y(k - 0.95f), X(q + 1.0f) - 2, Y(k - 0.05f)); }
};

// Measures with a fresh graphics object in document units: the band's font is the table's two
// points larger with its line height rounded up, the body lines use the table's font itself. A
// table without a feature, or whose feature has no characteristics, still gets one column, so X
// never divides by zero.
StatsGeometry geometryOf(const TKXStatsTable &table)
{
    TZelGraphics g(zpuDocument);
    StatsGeometry geometry;
    geometry.Bounds = table.BoundsRect();
    g.SetFont(table.Font().Name, float(table.Font().Size + 2), table.Font().Style);
    geometry.Header = std::ceil(g.GetFontLineHeight());
    g.SetFont(table.Font().Name, float(table.Font().Size), table.Font().Style);
    geometry.Line = g.GetFontLineHeight();
    geometry.Caption = g.GetTextWidth("Xbar ");
    geometry.Columns = table.Feature() ? std::max(table.Feature()->CharCount(), 1) : 1;
    return geometry;
}

// A characteristic with `ok` values in tolerance and `nok` outside it.
TChar &addCounted(TFeature &feature, const QString &name, int ok, int nok)
{
    // Nominal 3.5 with limits 3.0 to 4.0: the values 3.5 lie inside, the values 4.3 above the
    // upper limit.
    TChar &c = AddChar(feature, {name, "Gap", 3.5, 3.0, 4.0});
    AddValues(c, name + "ok", ok, 3.5);
    AddValues(c, name + "nok", nok, 4.3);
    return c;
}

class StatsTableTest : public ::testing::Test
{
protected:
    // Pins the decimal point and the English language, so expected texts such as "3.6" and the
    // English captions measured by geometryOf do not depend on the machine's settings.
    void SetUp() override
    {
        kx::FormatSettings().DecimalSeparator = u'.';
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
        feature.SetName("P1");
    }

    // The table of `feature` at (40, 40), 200 units per column besides its captions.
    TKXStatsTable &makeTable()
    {
        table.SetFeature(&feature);
        table.SetMeasIndex(&index);
        // Width 100 plus 200 per characteristic, at least one, and height 300: with two
        // characteristics the table covers x 40 to 540 and y 40 to 340.
        table.SetBoundsRect(TRect::Bounds(40, 40, 100 + 200 * std::max(feature.CharCount(), 1), 300));
        return table;
    }

    // A member, so it is constructed before SetUp changes the format settings.
    kx::FormatSettingsGuard formats;
    TFeature feature;
    // M2 is the newest selected measurement; M3, newer, is not selected.
    FakeMeasIndex index{{{"M3", false}, {"M2", true}, {"M1", true}}};
    TKXStatsTable table;
};

} // namespace

// --- the object ------------------------------------------------------------------------------

TEST_F(StatsTableTest, ANewTableHasItsDefaultsAndIsMadeByTheFactory)
{
    EXPECT_EQ(table.Font().Name, "Arial");
    EXPECT_EQ(table.Font().Size, 9);
    EXPECT_EQ(table.OKLimit(), 80.0);
    // Rows are numbered 1 to 4, so row k holds defaults[k - 1].
    const TStatResult defaults[] = {statCp, statCpk, statXBar, statStdDev};
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(table.StatResults(k), defaults[k - 1]);
    EXPECT_FALSE(table.HideOKChars());
    EXPECT_EQ(table.ObjType(), otStatsTable);
    EXPECT_TRUE(table.IsSatelliteObj());

    // Rows outside 1..4 read as none and take no result.
    for (const int outside : {INT_MIN, -1, 0, 5, INT_MAX}) {
        table.SetStatResults(outside, statMeff);
        EXPECT_EQ(table.StatResults(outside), statNone);
    }
    // A valid row takes the new result and leaves the other rows as they were: row 3 keeps its
    // default Xbar.
    table.SetStatResults(4, statMeff);
    EXPECT_EQ(table.StatResults(4), statMeff);
    EXPECT_EQ(table.StatResults(3), statXBar);

    // The factory, given the stats table type and a null first argument, makes this class, and the
    // class info places it under the feature object class.
    const auto made = KXGraphObjects::CreateGraphObj(nullptr, otStatsTable);
    ASSERT_NE(dynamic_cast<TKXStatsTable *>(made.get()), nullptr);
    EXPECT_EQ(made->ClassType(), &TKXStatsTable::ClassInfo);
    EXPECT_TRUE(TKXStatsTable::ClassInfo.InheritsFrom(&TKXFeatureObj::ClassInfo));
}

// --- value texts and colours ---------------------------------------------------------------------

TEST_F(StatsTableTest, ValueTextsAndColours)
{
    // Values 3.4, 3.5, 3.6, 3.9 of a Gap 3.5 (3.0..4.0): mean 3.6, range 0.5.
    TChar &gap = AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0});
    // Four values, each under its own id "V" followed by the value.
    for (const double v : {3.4, 3.5, 3.6, 3.9})
        gap.AddActual("V" + QString::number(v), 44000 + v, v, QString());
    // A gage name, read back by the charGage case.
    gap.KX().SetGage("G-7");
    // Mean 4.2 above the limit; its range 0.8 of limits 4.0 - 3.0 = 1.0 spread.
    TChar &high = AddChar(feature, {"High", "Gap", 3.5, 3.0, 4.0});
    // Two values 0.8 apart have a sample standard deviation of 0.8 / √2 ≈ 0.57, shown with one
    // decimal as "0.6".
    for (const double v : {3.8, 4.6})
        high.AddActual("V" + QString::number(v), 44000 + v, v, QString());
    TChar &wide = AddChar(feature, {"Wide", "Gap", 3.5, 3.0, 4.0});
    // 3.1 and 4.3 lie 1.2 apart, more than the tolerance of 1.0, so their range is red.
    for (const double v : {3.1, 4.3})
        wide.AddActual("V" + QString::number(v), 44000 + v, v, QString());
    TChar &open = AddChar(feature, {"Open", "Len"}); // no nominal, no limits
    // Two values of 55.2 without limits: the range 0.0 cannot be judged and stays dark grey, and
    // with no nominal the deviation falls back to the value.
    AddValues(open, "M", 2, 55.2);
    // No values at all: results that need values come back as an empty text in grey.
    TChar &empty = AddChar(feature, {"Empty", "Gap", 3.5, 3.0, 4.0});

    struct Case
    {
        const char *name;
        TStatResult result;
        const TChar &c;
        double last;
        const char *text;
        TColor colour;
    };
    // Cp of gap worked through: deviations from the mean 3.6 are -0.2, -0.1, 0 and 0.3, their
    // squares summing to 0.14, so s = √(0.14 / 3) ≈ 0.216 and Cp = 1.0 / (6 × 0.216) ≈ 0.77.
    // Deviations are value minus nominal, 3.6 - 3.5 = 0.1 and 4.3 - 3.5 = 0.8, and their colour
    // follows whether the value itself lies within 3.0..4.0.
    const Case cases[] = {
        {"mean inside", statXBar, gap, NaN, "3.6", Black},
        {"mean outside", statXBar, high, NaN, "4.2", Red},
        {"no mean", statXBar, empty, NaN, "", Grey},
        {"min", statMin, gap, NaN, "3.4", Black},
        {"max outside", statMax, high, NaN, "4.6", Red},
        {"range within the tolerance", statRange, gap, NaN, "0.5", Black},
        {"range beyond the tolerance", statRange, wide, NaN, "1.2", Red},
        {"range without limits", statRange, open, NaN, "0.0", DarkGrey},
        {"standard deviation", statStdDev, high, NaN, "0.6", DarkGrey},
        {"Cp below 1.33", statCp, gap, NaN, "0.77", Red},
        {"no Cpk without values", statCpk, empty, NaN, "", Grey},
        {"effective count", statMeff, gap, NaN, "4", DarkGrey},
        {"last value", statLastActual, gap, 3.6, "3.6", Black},
        {"last value outside", statLastActual, gap, 4.3, "4.3", Red},
        {"no last value", statLastActual, gap, NaN, "", Grey},
        {"deviation", statLastDeviation, gap, 3.6, "0.1", Black},
        {"deviation judged by the value", statLastDeviation, gap, 4.3, "0.8", Red},
        {"deviation without a nominal: the value", statLastDeviation, open, 55.2, "55.2", Black},
        {"gage", charGage, gap, NaN, "G-7", DarkGrey},
        {"none", statNone, gap, 3.6, "", DarkGrey},
        {"unknown result", TStatResult(99), gap, 3.6, "", DarkGrey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last value is passed in rather than looked up, so each case states it; 80 is the OK
        // limit.
        const auto value = StatValueText(c.result, c.c, c.last, 80, 1, TStatTextForm::StatsTable);
        EXPECT_EQ(value.Text, c.text);
        EXPECT_EQ(value.Color, c.colour);
    }
}

// The OK and NOK shares are computed as count x 100 / total: 29 of 50 is exactly
// 58, so at a limit of 58 the text "58.0%" and its colour agree.
TEST_F(StatsTableTest, PercentagesAndTheirColoursAgreeAtTheLimit)
{
    struct Case
    {
        int ok, nok;
        double okLimit;
        const char *okText;
        TColor okColour;
        const char *nokText;
        TColor nokColour;
    };
    // Worked through: 29 × 100 / 50 = 58 meets the limit 58, both texts black; 579 × 100 / 1000 =
    // 57.9 falls short, and the NOK share turns red too, so both colours follow the OK share
    // against the limit. 800 of 1000 is exactly 80, black; 799 gives 79.9, red.
    const Case cases[] = {
        {29, 21, 58, "58.0%", Black, "42.0%", Black},
        {579, 421, 58, "57.9%", Red, "42.1%", Red},
        {799, 201, 80, "79.9%", Red, "20.1%", Red},
        {800, 200, 80, "80.0%", Black, "20.0%", Black},
        {7, 0, 80, "100.0%", Black, "0.0%", Black},
        {0, 3, 80, "0.0%", Red, "100.0%", Red},
        {0, 0, 80, "", Grey, "", Grey},              // no effective value
        {1, 1, NaN, "50.0%", Black, "50.0%", Black}, // no limit: nothing is judged
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ok << " OK, " << c.nok << " NOK, limit " << c.okLimit);
        // A fresh feature per case, so the characteristic holds only that case's counts.
        TFeature f;
        const TChar &counted = addCounted(f, "C", c.ok, c.nok);
        const auto ok = StatValueText(statOKPercent, counted, NaN, c.okLimit, 1, TStatTextForm::StatsTable);
        const auto nok = StatValueText(statNOKPercent, counted, NaN, c.okLimit, 1, TStatTextForm::StatsTable);
        EXPECT_EQ(ok.Text, c.okText);
        EXPECT_EQ(ok.Color, c.okColour);
        EXPECT_EQ(nok.Text, c.nokText);
        EXPECT_EQ(nok.Color, c.nokColour);
    }
}

// The same agreement on the drawn table: no red in the cells at the limit.
TEST_F(StatsTableTest, DrawnPercentagesAreRedOnlyBelowTheLimit)
{
    // Column 0 sits exactly at the limit, 58.0 %, column 1 just below it, 57.9 %.
    addCounted(feature, "AtLimit", 29, 21);
    addCounted(feature, "Below", 579, 421);
    makeTable();
    table.SetOKLimit(58);
    table.SetStatResults(1, statOKPercent);
    table.SetStatResults(2, statNOKPercent);
    table.SetStatResults(3, statMeff);
    // Row 3 shows the counts 50 and 1000; row 4 stays empty.
    table.SetStatResults(4, statNone);
    const QImage page = RenderContent(table, 600, 400);
    const StatsGeometry geometry = geometryOf(table);

    // Every cell of rows 1 to 3 has ink, so the zero red counts below cannot pass on an empty
    // cell.
    for (const int k : {1, 2, 3}) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(InkIn(page, geometry.Cell(0, k)).isNull());
        EXPECT_FALSE(InkIn(page, geometry.Cell(1, k)).isNull());
    }
    // At the limit neither share is red.
    EXPECT_EQ(RedPixels(page, geometry.Cell(0, 1)), 0);
    EXPECT_EQ(RedPixels(page, geometry.Cell(0, 2)), 0);
    // Below it both are, by more than a few antialiased pixels.
    EXPECT_GT(RedPixels(page, geometry.Cell(1, 1)), 10);
    EXPECT_GT(RedPixels(page, geometry.Cell(1, 2)), 10);
    EXPECT_EQ(RedPixels(page, geometry.Cell(1, 3)), 0); // counts are never judged
}

TEST_F(StatsTableTest, TheLastValueIsTheNewestSelectedMeasurements)
{
    TChar &gap = AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0});
    gap.AddActual("M1", 44001, 3.6, QString());
    gap.AddActual("M2", 44002, 4.3, QString()); // outside: red
    gap.AddActual("M3", 44003, 3.7, QString()); // newest, not selected
    TChar &other = AddChar(feature, {"Flush", "Flush", 0, -0.5, 0.5});
    other.AddActual("M1", 44001, 0.1, QString()); // nothing of M2
    makeTable();
    for (int k = 1; k <= 4; ++k)
        table.SetStatResults(k, k <= 2 ? statLastActual : statLastDeviation);
    const StatsGeometry geometry = geometryOf(table);

    // The last value comes from M2, the newest selected measurement, not from each
    // characteristic's newest value: Flush's only value, of M1, is not shown.
    QImage page = RenderContent(table, 600, 400);
    EXPECT_GT(RedPixels(page, geometry.Cell(0, 1)), 10);    // 4.3
    EXPECT_GT(RedPixels(page, geometry.Cell(0, 3)), 10);    // its deviation +0.8, judged by 4.3
    EXPECT_TRUE(InkIn(page, geometry.Cell(1, 1)).isNull()); // no value of M2
    EXPECT_TRUE(InkIn(page, geometry.Cell(1, 3)).isNull());
    EXPECT_EQ(index.Asked, 1); // asked once per paint

    // With nothing selected, and without an index, the last value is empty.
    for (const bool withIndex : {true, false}) {
        // Every row of column 0 must be blank with no measurement selected, and again with the
        // index removed; the geometry stays valid because bounds and font do not change.
        index.UnselectAll();
        table.SetMeasIndex(withIndex ? &index : nullptr);
        page = RenderContent(table, 600, 400);
        for (int k = 1; k <= 4; ++k)
            EXPECT_TRUE(InkIn(page, geometry.Cell(0, k)).isNull()) << k << withIndex;
    }
}

// --- layout --------------------------------------------------------------------------------------

TEST_F(StatsTableTest, BandCaptionsNamesValuesAndLinesStandWhereTheyBelong)
{
    // Two columns; row 2 is emptied, rows 1, 3 and 4 keep their defaults.
    addCounted(feature, "Gap", 8, 2);
    addCounted(feature, "Flush", 10, 0);
    makeTable();
    table.SetStatResults(2, statNone); // an empty row to see the lines through
    const StatsGeometry geometry = geometryOf(table);
    const QImage page = RenderContent(table, 600, 400);

    // The band fills the full width above the first body line (the rows share out
    // the height the band leaves).
    EXPECT_TRUE(Near(page.pixel(42, 42), Silver, 2));
    // Two points along the band's top, then one just above world y 0 that must be silver and one
    // just below that must not be, even with a tolerance of 20.
    EXPECT_TRUE(Near(page.pixel(337, 42), Silver, 2));
    EXPECT_TRUE(Near(page.pixel(42, int(geometry.Y(0)) - 2), Silver, 2));
    EXPECT_FALSE(Near(page.pixel(42, int(geometry.Y(0)) + 2), Silver, 20));

    // Captions left, vertically centred on their rows: "Cp", (none), "Xbar", "S".
    for (const int k : {1, 3, 4}) {
        // The probe spans row k, world y k - 1 to k, across the caption column up to 2 units short
        // of the first column line.
        const QRect caption = InkIn(page, PixelRect(40, geometry.Y(k - 1.0f), geometry.X(0) - 2, geometry.Y(k)));
        ASSERT_FALSE(caption.isNull()) << k;
        EXPECT_NEAR(caption.left(), 41, 3);
        EXPECT_NEAR(caption.center().y(), geometry.Y(k - 0.5f), 4);
    }
    // Row 2 holds no result, so it has no caption.
    EXPECT_TRUE(InkIn(page, PixelRect(40, geometry.Y(1), geometry.X(0) - 2, geometry.Y(2))).isNull());

    for (int q = 0; q < 2; ++q) {
        SCOPED_TRACE(q);
        // The name centred over its column, standing on the band's bottom.
        const QRect name =
            InkIn(page, PixelRect(geometry.X(q) + 2, 40, geometry.X(q + 1.0f) - 2, geometry.Y(0)), Silver);
        // InkIn with Silver ignores the band's own fill, so the ink found within the column's
        // lines is the characteristic's name.
        ASSERT_FALSE(name.isNull());
        EXPECT_NEAR(name.center().x(), geometry.X(q + 0.5f), 4);
        // The name's bottom lies in the band's lower half.
        EXPECT_GT(name.bottom(), geometry.Y(0) - geometry.Header / 2);
        // Values end at the column's right (the next column's line is lighter).
        const QRect value = InkIn(page, geometry.Cell(q, 3).adjusted(0, 0, 4, 0), qRgb(255, 255, 255), 100);
        // Only ink differing from white by more than 100 counts, which finds the text and passes
        // over the lighter line; the cell was widened by 4 so text running up to the column's
        // right line is still found.
        ASSERT_FALSE(value.isNull());
        EXPECT_NEAR(value.right(), geometry.X(q + 1.0f), 4);
        // A silver line at the column's left, from top to bottom.
        const int x = int(std::lround(geometry.X(float(q))));
        // The column line at X(q), looked for in a strip 3 pixels wide across the middle of the
        // empty row 2, then near the table's bottom at y 340.
        const QRgb line = StrongestInk(page, QRect(x - 1, int(geometry.Y(1.5f)), 3, 1), qRgb(255, 255, 255));
        EXPECT_GT(ColourDistance(line, qRgb(255, 255, 255)), 20);
        EXPECT_FALSE(InkIn(page, QRect(x - 1, 300 + 40 - 4, 3, 3), qRgb(255, 255, 255), 15).isNull());
    }
}

TEST_F(StatsTableTest, AFeatureWithoutCharacteristicsShowsBandAndCaptionsOnly)
{
    // No characteristics: geometryOf falls back to one column.
    makeTable();
    const StatsGeometry geometry = geometryOf(table);
    const QImage page = RenderContent(table, 600, 400);
    const QRect ink = InkBounds(page);
    // The band is drawn even without characteristics.
    EXPECT_TRUE(Near(page.pixel(42, 42), Silver, 2));
    // Below the band only the captions.
    EXPECT_TRUE(InkIn(page, PixelRect(geometry.X(0) + 10, geometry.Y(0) + 1, 340, 340)).isNull());
    // The caption column below the band still has ink: the captions of the four default rows.
    EXPECT_FALSE(InkIn(page, PixelRect(40, geometry.Y(0) + 1, geometry.X(0), 340)).isNull());
    // Nothing beyond the table's right edge at x 340 (left 40, width 100 + 200).
    EXPECT_LE(ink.right(), 40 + 300);

    // Resize gives one column of the sample width.
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    // Resize is given a painter on a 1 × 1 image; without a painter it keeps the size, as
    // ResizeFitsTheColumnsAndPlacesTheTable shows.
    table.Resize(&painter, {-1, -1}, TRect{0, 0, 3000, 2000}, TRect{0, 0, 3000, 2000}, oalNone);
    TZelGraphics g(zpuDocument);
    g.SetFont("Arial", 9);
    // Each part is rounded up on its own before the two are added.
    EXPECT_EQ(table.Width(), int(std::ceil(g.GetTextWidth("88,88 "))) + int(std::ceil(g.GetTextWidth("Xbar "))));
}

TEST_F(StatsTableTest, WithoutResultsOnlyTheColumnHeadersShow)
{
    addCounted(feature, "Gap", 8, 2);
    makeTable();
    // Every row set to none.
    for (int k = 1; k <= 4; ++k)
        table.SetStatResults(k, statNone);
    const StatsGeometry geometry = geometryOf(table);
    const QImage page = RenderContent(table, 600, 400);
    // The characteristic's name still stands in the band.
    EXPECT_FALSE(InkIn(page, PixelRect(geometry.X(0) + 2, 40, geometry.X(1) - 2, geometry.Y(0)), Silver).isNull());
    // Nothing in the body but the column's line.
    EXPECT_TRUE(InkIn(page, PixelRect(40, geometry.Y(0) + 1, geometry.X(0) - 3, 340)).isNull());
    // The two probes stop 3 units either side of X(0), leaving out only the column line.
    EXPECT_TRUE(InkIn(page, PixelRect(geometry.X(0) + 3, geometry.Y(0) + 1, 340, 340)).isNull());
}

TEST_F(StatsTableTest, HiddenOKCharacteristicsLeaveTheirColumnEmpty)
{
    // A has 2 values out of tolerance, C has 5, B none: only B counts as OK.
    addCounted(feature, "A", 8, 2);
    addCounted(feature, "B", 10, 0); // OK
    addCounted(feature, "C", 5, 5);
    makeTable();
    table.SetHideOKChars(true);
    const StatsGeometry geometry = geometryOf(table);
    // 800 wide because the three-column table reaches x 740.
    const QImage page = RenderContent(table, 800, 400);
    auto columnInk = [&](int q) {
        // Silver with tolerance 100 is treated as background, so band and column lines are not
        // counted; each probe keeps 5 % of a column clear of its lines.
        return InkIn(page, PixelRect(geometry.X(q + 0.05f), 40, geometry.X(q + 0.95f), 340), Silver, 100);
    };
    EXPECT_FALSE(columnInk(0).isNull());
    // B's column stays in place but holds neither name nor values: A and C keep columns 0 and 2
    // rather than closing up.
    EXPECT_TRUE(columnInk(1).isNull());
    EXPECT_FALSE(columnInk(2).isNull());
    EXPECT_TRUE(InkIn(page, geometry.Cell(1, 3)).isNull());
}

// --- size -----------------------------------------------------------------------------------------

TEST_F(StatsTableTest, ResizeFitsTheColumnsAndPlacesTheTable)
{
    addCounted(feature, "Gap", 8, 2);
    addCounted(feature, "A-rather-long-characteristic-name", 8, 2);
    addCounted(feature, "Flush", 8, 2);
    table.SetFeature(&feature);
    table.SetMeasIndex(&index);
    // A start position and size far from the result, so the checks below come from Resize.
    table.SetBoundsRect(TRect::Bounds(0, 3000, 10, 10));

    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const TRect outer{100, 100, 3000, 2000};
    const TRect inner{500, 400, 2600, 1600};
    table.Resize(&painter, {5, 6}, inner, outer, oalBottom);

    TZelGraphics g(zpuDocument);
    g.SetFont("Arial", 11);
    // The band's font is two points above the table's 9, as the table measures it.
    const float header = std::ceil(g.GetFontLineHeight());
    const int longName = int(std::ceil(g.GetTextWidth("A-rather-long-characteristic-name")));
    g.SetFont("Arial", 9);
    // One band plus four body lines, the sum rounded up once.
    EXPECT_EQ(table.Height(), int(std::ceil(header + 4 * g.GetFontLineHeight())));
    // Every column takes the width of the widest name, here the long one, so three columns are
    // three times that, plus the caption column.
    EXPECT_EQ(table.Width(), 3 * longName + int(std::ceil(g.GetTextWidth("Xbar "))));
    EXPECT_EQ(table.Align(), oalBottom);
    // Bottom alignment puts the table's bottom on the outer rectangle's bottom, and the line
    // point's y comes out at the table's top.
    EXPECT_EQ(table.BoundsRect().Bottom, outer.Bottom);
    EXPECT_EQ(table.LinePoint().Y, table.Top());

    // What Resize measured holds what DrawContent draws.
    QImage page = MakePage(3100, 2100);
    // Drawn on a page larger than the outer rectangle, so ink outside the measured rectangle would
    // be seen.
    DrawOn(page, zpuDocument, [&](TZelGraphics &surface) { table.DrawContent(surface); });
    EXPECT_TRUE(QRect(table.Left(), table.Top(), table.Width(), table.Height()).contains(InkBounds(page)));

    // Without a canvas the size stays.
    const TSize size = table.Size();
    // Left alignment still moves the table to the outer rectangle's left edge.
    table.Resize(nullptr, {1, 2}, inner, outer, oalLeft);
    EXPECT_EQ(table.Size(), size);
    EXPECT_EQ(table.Left(), outer.Left);
}

TEST_F(StatsTableTest, ValuesThatMakeNoSenseStillDraw)
{
    addCounted(feature, "Gap", 8, 2);
    makeTable();
    // A NaN OK limit, an unknown result kind in row 1 and extreme decimal counts must still leave
    // ink on the page.
    table.SetOKLimit(NaN);
    table.SetStatResults(1, TStatResult(-7));
    table.SetStatResults(2, statOKPercent);
    for (const int decimals : {INT_MIN, -1, 30, INT_MAX}) {
        table.SetDecimals(decimals);
        EXPECT_FALSE(IsBlank(RenderContent(table, 600, 400))) << decimals;
    }
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    // Extreme font sizes: drawing must not fail, and the size Resize measures stays between 0 and
    // MaxCoordinate.
    for (const int size : {INT_MIN, -3, 0, 1, 2, INT_MAX}) {
        table.Font().Size = size;
        RenderContent(table, 600, 400);
        table.Resize(&painter, {-1, -1}, TRect{0, 0, 3000, 2000}, TRect{0, 0, 3000, 2000}, oalNone);
        EXPECT_GE(table.Width(), 0) << size;
        EXPECT_LE(table.Width(), KXGraphObjects::MaxCoordinate);
        EXPECT_LE(table.Height(), KXGraphObjects::MaxCoordinate);
    }
    // Narrower than its caption column and lower than its band.
    table.Font().Size = 9;
    // With the font back at 9, bounds of 3 × 2 are smaller than both the caption column and the
    // band; drawing must still come through.
    table.SetBoundsRect(TRect::Bounds(40, 40, 3, 2));
    RenderContent(table, 600, 400);
}

// --- object string and layout files -----------------------------------------------------------------

TEST_F(StatsTableTest, TheObjectStringHoldsOnlyTheBaseFieldsAndRoundTrips)
{
    // Non-default values in the base fields set here, so a round trip has something to lose.
    table.SetBoundsRect(TRect::Bounds(100, 200, 480, 300));
    table.SetLinePoint({580, 350});
    table.SetLinePos(4);
    table.SetBorderFlags(5);
    table.SetColor(0x80FFFF00);
    table.Font().Size = 11;
    ExpectFieldsRoundTrip(table);

    // The string has ObjFieldCount fields, indexed by the of... constants.
    const QStringList fields = KXGraphObjects::SplitObjectString(table.PropsToString());
    ASSERT_EQ(fields.size(), ObjFieldCount);
    EXPECT_EQ(fields[ofObjType], "4");
    // The fields other objects use for their own data stay empty for the table.
    for (const TObjField own :
         {ofDataField, ofContent, ofHAlign, ofVAlign, ofMeasDataView, ofCustom1, ofCustom10, ofColor1, ofColor2})
        EXPECT_EQ(fields[own], "") << own;

    // The OK limit, the result rows and the hiding of OK characteristics are not written: changing
    // them leaves the string as it was.
    const QString before = table.PropsToString();
    table.SetOKLimit(50);
    table.SetStatResults(1, statMeff);
    table.SetHideOKChars(true);
    EXPECT_EQ(table.PropsToString(), before);
}

TEST_F(StatsTableTest, ATableComesBackFromItsLayoutFile)
{
    TempDir dir;
    const QString fileName = dir.file("Door.kxm");
    QString written;
    {
        // The saved table and its ini object live only in this block; the string it writes is kept
        // for the comparison below.
        kx::TKxIniFile ini(fileName);
        TKXStatsTable saved;
        saved.SetBoundsRect(TRect::Bounds(300, 400, 520, 260));
        saved.SetScope(ScopeDefaultPage);
        saved.SetIniSection("Doors|4");
        saved.SetIniFile(&ini);
        saved.SetObjName("Door|Doors|P1");
        written = saved.PropsToString();
    }
    // A fresh ini object on the same file reads what was written; section and scope match those
    // given to the saved table.
    kx::TKxIniFile ini(fileName);
    const auto loaded = KXLayoutFile::LoadSectionObjects(ini, "Doors|4", ScopeDefaultPage, nullptr);
    ASSERT_EQ(loaded.Objects.size(), 1u);
    // The entry comes back as a stats table, its string and bounds unchanged.
    const auto *reread = dynamic_cast<const TKXStatsTable *>(loaded.Objects.front().get());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->PropsToString().toStdString(), written.toStdString());
    EXPECT_EQ(reread->BoundsRect(), TRect::Bounds(300, 400, 520, 260));
}
