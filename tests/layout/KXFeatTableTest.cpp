/*
 * Checks the feature table object from its defaults to its layout file. A table shows one feature,
 * one row per characteristic, with name, nominal, limit and value columns, and takes its value
 * cells from the newest selected measurement of a FakeMeasIndex. Pixel tests render the table and
 * find each part by recomputing its layout with TableGeometry. That helper must follow the table's
 * own arithmetic: title band height, number column width and name column width. If the table's
 * layout changes, these expected positions drift with it. Other tests cover LimitText, Resize and
 * the object string, alone and through a layout file.
 */
#include "layout/objects/KXFeatTable.h"

#include "TableTestSupport.h"
#include "core/platform/KXLibConvert.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXLayoutFile.h"
#include "support/TempDir.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <climits>

using namespace kxtest;

namespace {

// The page background, and the colour the title band is filled with.
const QRgb White = qRgb(255, 255, 255);
const QRgb Silver = qRgb(0xC0, 0xC0, 0xC0);

// Where the table's parts lie on the page, worked out as the table does: the title
// band, then rows in a world whose x runs from the name column's left edge to 3
// (nominal 0..1, limits 1..2, value 2..3) and whose y counts rows from the top.
struct TableGeometry
{
    // Height of the title band: the line height at the table's font size plus 2, rounded up.
    float Title = 0;
    // The area below the title band that holds the rows.
    TRectF Port;
    // Stays -1 for even widths, so the name column is one unit wide like the others.
    float WorldLeft = -1;
    // At least 1, so a feature without characteristics still has a row.
    int Rows = 1;

    // Maps WorldLeft to Port.Left and 3 to Port.Right. With even widths on a port from 40 to 640,
    // world 1 lies at 40 + 2 * 600 / 4 = 340.
    float X(float worldX) const { return Port.Left + (worldX - WorldLeft) * Port.Width() / (3 - WorldLeft); }
    // Row r's top edge; each row is the port's height divided by Rows.
    float Y(float worldY) const { return Port.Top + worldY * Port.Height() / float(Rows); }
    // The pixels of a world rectangle, edges rounded inwards.
    QRect Area(float left, float top, float right, float bottom) const
    {
        return PixelRect(X(left), Y(top), X(right), Y(bottom));
    }
    // The inside of the value cell of `row`, away from its edges.
    QRect CellInside(int row) const { return Area(2.15f, row + 0.15f, 2.85f, row + 0.85f); }
    // The band of a value cell above its text, where only its fill shows.
    QRect CellTop(int row) const { return Area(2.15f, row + 0.12f, 2.85f, row + 0.2f); }
};

// Measures fonts in document units, as the table does when it paints.
TableGeometry geometryOf(const TKXFeatTable &table)
{
    TZelGraphics g(zpuDocument);
    const TFontSpec &font = table.Font();
    g.SetFont(font.Name, float(font.Size + 2), font.Style);
    TableGeometry geometry;
    geometry.Title = std::ceil(g.GetFontLineHeight());
    const TRect bounds = table.BoundsRect();
    geometry.Port =
        TRectF(float(bounds.Left), float(bounds.Top) + geometry.Title, float(bounds.Right), float(bounds.Bottom));
    geometry.Rows = std::max(table.Feature()->CharCount(), 1);
    if (table.Columns() == csEvenWidths)
        return geometry;
    // For best fit, a number column is as wide as "88" with one more decimal than the table shows,
    // at most a quarter of the width. The name column takes the rest. For width 600 and number
    // width 40, WorldLeft is -(600 - 120) / 40 = -12, so world 0 lies at 40 + 12 * 600 / 15 = 520.
    // bounds.Width() / 4 is integer division.
    g.SetFont(font.Name, float(font.Size), font.Style);
    const float number =
        std::min(float(bounds.Width() / 4), g.GetTextWidth(KXLib::DoubleToStr(88, table.Decimals() + 1)));
    geometry.WorldLeft = -(float(bounds.Width()) - 3 * number) / number;
    return geometry;
}

// Resizes on a 1 by 1 canvas with a 3000 by 2000 page as both rectangles, keeping the object's
// line point and no alignment.
void resize(TKXCustomObj &obj)
{
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const TRect page{0, 0, 3000, 2000};
    obj.Resize(&painter, obj.LinePoint(), page, page, oalNone);
}

class FeatTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the decimal separator so that expected texts like "+0.5" hold on any locale.
        kx::FormatSettings().DecimalSeparator = u'.';
        feature.SetName("P1");
    }

    // A table of `feature` at (40, 40), 600 units wide, with 120 units per row.
    TKXFeatTable &makeTable(TKXColumnSizing columns = csBestFit)
    {
        // Feature, index and columns are set first because geometryOf reads them to find the title
        // height. The height is that band plus 120 per characteristic, at least one row.
        table.SetFeature(&feature);
        table.SetMeasIndex(&index);
        table.SetColumns(columns);
        const TableGeometry title = geometryOf(table);
        table.SetBoundsRect(TRect::Bounds(40, 40, 600, int(title.Title) + 120 * std::max(feature.CharCount(), 1)));
        return table;
    }

    kx::FormatSettingsGuard formats;
    TFeature feature;
    // M2 is the newest selected measurement; M3, newer, is not selected.
    FakeMeasIndex index{{{"M3", false}, {"M2", true}, {"M1", true}}};
    TKXFeatTable table;
};

} // namespace

// --- the object ------------------------------------------------------------------------------

TEST_F(FeatTableTest, ANewTableHasItsDefaultsAndIsMadeByTheFactory)
{
    EXPECT_EQ(table.Font().Name, "Arial");
    EXPECT_EQ(table.Font().Size, 9);
    EXPECT_EQ(table.Columns(), csBestFit);
    EXPECT_EQ(table.OKColorMode(), ccmStandard);
    EXPECT_EQ(table.NOKColorMode(), ccmStopLightText);
    EXPECT_EQ(table.EmptyValueColor(), 0xFFFFFF);
    EXPECT_TRUE(table.SpecsAsDeviation());
    EXPECT_EQ(table.SelectedIndex(), -1);
    EXPECT_FALSE(table.HideOKChars());
    EXPECT_EQ(table.Decimals(), 1);
    EXPECT_EQ(table.ObjType(), otFeatTable);
    EXPECT_TRUE(table.IsSatelliteObj());
    EXPECT_FALSE(table.IsCustomObj());
    EXPECT_FALSE(table.IsDashboardObj());

    // The factory works without a project and yields a TKXFeatTable.
    const auto made = KXGraphObjects::CreateGraphObj(nullptr, otFeatTable);
    ASSERT_NE(dynamic_cast<TKXFeatTable *>(made.get()), nullptr);
    EXPECT_EQ(made->ClassType(), &TKXFeatTable::ClassInfo);
    EXPECT_TRUE(TKXFeatTable::ClassInfo.InheritsFrom(&TKXCustomObj::ClassInfo));
}

// --- value cells ---------------------------------------------------------------------------------

// One row per kind of value cell, each showing the newest selected measurement M2.
TEST_F(FeatTableTest, ValueCellsAreFilledAndWrittenByTheStateOfTheNewestSelectedValue)
{
    // Rows 0 to 4 cover each value state: OK, NOK, a NaN value, no value for M2, and NOK outside
    // the reasonable range.
    TChar &ok = AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0, 0, 10}); // 0: OK
    AddValues(ok, "M", 2, 3.6);
    // Row 0 still shows M2's 3.6, since M3 is not selected.
    ok.AddActual("M3", 45000, 4.3, QString());                                       // newer, but not selected
    AddValues(AddChar(feature, {"Gap2", "Gap", 3.5, 3.0, 4.0, 0, 10}), "M", 2, 4.3); // 1: NOK
    AddValues(AddChar(feature, {"Gap3", "Gap", 3.5, 3.0, 4.0, 0, 10}), "M", 2, NaN); // 2: no valid value
    AddValues(AddChar(feature, {"Gap4", "Gap", 3.5, 3.0, 4.0, 0, 10}), "X", 2, 3.6); // 3: no value of M2
    AddValues(AddChar(feature, {"Gap5", "Gap", 3.5, 3.0, 4.0, 0, 10}), "M", 2, 20);  // 4: NOK and unreasonable
    makeTable();
    // Colours here keep red in the low byte, as 0x00FFFF is expected to render yellow; SetColor
    // takes an ARGB value.
    table.SetEmptyValueColor(0x00FFFF); // yellow
    table.SetColor(0xFF4080C0);         // the object's own fill, ARGB

    const QRgb Yellow = qRgb(255, 255, 0);
    const QRgb ObjectColor = qRgb(0x40, 0x80, 0xC0);
    const QRgb Green = qRgb(0, 255, 0);
    const QRgb Red = qRgb(255, 0, 0);
    const QRgb Black = qRgb(0, 0, 0);
    const QRgb TextGreen = qRgb(0, 0x80, 0);
    struct Case
    {
        TKXCellColorMode ok, nok;
        QRgb fills[5];
        std::optional<QRgb> texts[5]; // none: the cell holds no text
    };
    // In every mode a NaN value fills with the empty value colour, a missing M2 value fills with
    // the object's colour, and neither has text. Row 4's text stays black whatever the NOK mode
    // does to its fill.
    const Case cases[] = {
        {ccmStandard,
         ccmStopLightText,
         {White, White, Yellow, ObjectColor, White},
         {Black, Red, std::nullopt, std::nullopt, Black}},
        {ccmStopLightText,
         ccmStopLightBackground,
         {White, Red, Yellow, ObjectColor, Red},
         {TextGreen, White, std::nullopt, std::nullopt, Black}},
        {ccmStopLightBackground,
         ccmStandard,
         {Green, White, Yellow, ObjectColor, White},
         {Black, Black, std::nullopt, std::nullopt, Black}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "modes " << c.ok << "/" << c.nok);
        table.SetOKColorMode(c.ok);
        table.SetNOKColorMode(c.nok);
        const QImage page = RenderContent(table, 700, 800);
        const TableGeometry geometry = geometryOf(table);
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE(row);
            const QRect top = geometry.CellTop(row);
            // The band above the text shows only the fill, so it is compared with a tolerance of
            // 8.
            EXPECT_TRUE(Near(page.pixel(top.center()), c.fills[row], 8));
            // StrongestInk is the pixel furthest from the fill. With text it must stand clearly
            // apart and match the expected text colour; without text it must stay within 10 of the
            // fill.
            const QRgb ink = StrongestInk(page, geometry.CellInside(row), c.fills[row]);
            if (c.texts[row]) {
                EXPECT_GT(ColourDistance(ink, c.fills[row]), 100);
                EXPECT_TRUE(Near(ink, *c.texts[row], 45)) << std::hex << ink;
            } else {
                EXPECT_LT(ColourDistance(ink, c.fills[row]), 10);
            }
        }
    }
}

TEST_F(FeatTableTest, TheValueIsRightAlignedInItsCellWithTheTablesDecimals)
{
    AddValues(AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0}), "M", 2, 3.61);
    makeTable();
    // Sets the decimals, renders again and expects the value's right edge near world x 2.9,
    // whatever its width.
    auto valueInk = [&](int decimals) {
        table.SetDecimals(decimals);
        const TableGeometry geometry = geometryOf(table);
        const QRect ink = InkIn(RenderContent(table, 700, 400), geometry.Area(2.1f, 0.1f, 3, 0.9f));
        EXPECT_NEAR(ink.right(), geometry.X(2.9f), 4) << decimals;
        return ink;
    };
    const QRect oneDecimal = valueInk(1);
    const QRect threeDecimals = valueInk(3);
    ASSERT_FALSE(oneDecimal.isNull());
    EXPECT_GT(oneDecimal.width(), 30);
    EXPECT_GT(threeDecimals.width(), oneDecimal.width() + 20); // "3.610" is wider than "3.6"
}

TEST_F(FeatTableTest, WithoutASelectedMeasurementNoValueCellIsDrawn)
{
    AddValues(AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0}), "M", 2, 4.3);
    makeTable();
    table.SetColor(0xFF4080C0);
    const TableGeometry geometry = geometryOf(table);

    for (const bool withSource : {true, false}) {
        SCOPED_TRACE(withSource);
        // The selection is cleared in both passes; in the second the table has no index at all.
        index.UnselectAll();
        table.SetMeasIndex(withSource ? &index : nullptr);
        const QImage page = RenderContent(table, 700, 400);
        // With no selected measurement the value cell stays blank, while name, nominal and limits
        // still draw.
        EXPECT_TRUE(InkIn(page, geometry.Area(2.02f, 0.02f, 2.98f, 0.98f)).isNull());
        // Name, nominal value and limits are still shown.
        EXPECT_FALSE(InkIn(page, geometry.Area(geometry.WorldLeft, 0, 0, 1)).isNull());
        EXPECT_FALSE(InkIn(page, geometry.Area(0, 0, 1, 1)).isNull());
        EXPECT_FALSE(InkIn(page, geometry.Area(1, 0, 2, 1)).isNull());
    }
}

TEST_F(FeatTableTest, TheCurrentMeasurementIsAskedForOncePerPaint)
{
    for (int i = 0; i < 6; ++i)
        AddValues(AddChar(feature, {"C" + QString::number(i), "Gap", 3.5, 3.0, 4.0}), "M", 2, 3.6);
    makeTable();
    RenderContent(table, 700, 1000);
    // Six rows but one paint: the index is asked once, not once per row.
    EXPECT_EQ(index.Asked, 1);
}

// --- texts of a row --------------------------------------------------------------------------------

TEST_F(FeatTableTest, LimitTexts)
{
    struct Case
    {
        double limit, nominal;
        bool asDeviation;
        int decimals;
        const char *text;
    };
    // With a nominal and deviations, the text is the limit minus the nominal with a sign, e.g. 4.0
    // - 3.5 gives "+0.5". With no nominal or absolute limits it is the limit itself, and NaN gives
    // an empty text.
    const Case cases[] = {
        {4.0, 3.5, true, 1, "+0.5"},  {3.0, 3.5, true, 1, "-0.5"},
        {3.5, 3.5, true, 1, "+0.0"},  {4.0, NaN, true, 1, "4.0"},  // no nominal: the limit itself
        {-0.5, NaN, true, 1, "-0.5"}, {NaN, 3.5, true, 1, ""},     // no limit
        {NaN, NaN, false, 1, ""},     {4.0, 3.5, false, 1, "4.0"}, // absolute limits
        {0.25, 0, true, 2, "+0.25"},  {-1.25, 0, true, 2, "-1.25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TKXFeatTable::LimitText(c.limit, c.nominal, c.asDeviation, c.decimals), c.text);
    }
    // The decimal separator comes from the format settings at call time.
    kx::FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(TKXFeatTable::LimitText(4.0, 3.5, true, 1), "+0,5");
}

// Where each text of a row stands, for both column sizings.
TEST_F(FeatTableTest, TheTextsOfARowStandInTheirColumns)
{
    AddValues(AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0}), "M", 2, 3.6);
    for (const TKXColumnSizing columns : {csBestFit, csEvenWidths}) {
        SCOPED_TRACE(columns);
        makeTable(columns);
        const TableGeometry geometry = geometryOf(table);
        const QImage page = RenderContent(table, 700, 400);

        // Ink is searched against the Silver band, and the title centre 340 is the middle of 40 to
        // 640.
        const QRect title = InkIn(page, QRect(40, 40, 600, int(geometry.Title)), Silver);
        ASSERT_FALSE(title.isNull());
        EXPECT_NEAR(title.center().x(), 340, 4); // the feature name centred in the band
        EXPECT_TRUE(Near(page.pixel(45, 42), Silver, 2));

        const QRect name = InkIn(page, geometry.Area(geometry.WorldLeft, 0, 0, 1));
        ASSERT_FALSE(name.isNull());
        // The name starts one unit right of the port's left edge, centred in the row's height.
        EXPECT_NEAR(name.left(), geometry.Port.Left + 1, 4);
        EXPECT_NEAR(name.center().y(), geometry.Y(0.5f), 4);

        const QRect nominal = InkIn(page, geometry.Area(0, 0, 1, 1));
        // The upper limit stands in the top half of the row and the lower limit in the bottom
        // half.
        const QRect upper = InkIn(page, geometry.Area(1, 0, 2, 0.5f));
        const QRect lower = InkIn(page, geometry.Area(1, 0.5f, 2, 1));
        ASSERT_FALSE(nominal.isNull());
        ASSERT_FALSE(upper.isNull());
        ASSERT_FALSE(lower.isNull());
        EXPECT_LT(upper.height(), nominal.height()); // limits in a smaller font
        // For best fit the nominal is right-aligned on the column edge, and the limits start
        // within 12 units after it.
        if (columns == csBestFit) {
            EXPECT_NEAR(nominal.right(), geometry.X(1), 4);
            // "+0.5" and "-0.5" right-aligned on each other just after x 1.
            EXPECT_NEAR(upper.right(), lower.right(), 3);
            EXPECT_LT(upper.left(), geometry.X(1) + 12);
        } else {
            EXPECT_NEAR(nominal.center().x(), geometry.X(0.5f), 4);
            EXPECT_NEAR(upper.center().x(), geometry.X(1.5f), 4);
            EXPECT_NEAR(lower.center().x(), geometry.X(1.5f), 4);
        }
        EXPECT_NEAR(upper.center().y(), geometry.Y(0.25f), 6);
        EXPECT_NEAR(lower.center().y(), geometry.Y(0.75f), 6);
    }
}

TEST_F(FeatTableTest, LongNamesAreShortenedToTheNameColumnButNeverBelowThreeCharacters)
{
    AddChar(feature, {"C1", "Characteristic-with-a-long-type-name"});
    AddChar(feature, {"C2", "WWWWWWWW"});
    index.UnselectAll();

    makeTable(csBestFit);
    TableGeometry geometry = geometryOf(table);
    QImage page = RenderContent(table, 700, 400);
    const QRect longName = InkIn(page, QRect(40, int(geometry.Y(0)), 600, int(geometry.Y(1) - geometry.Y(0))));
    ASSERT_FALSE(longName.isNull());
    // The shortened name ends at the name column's right edge, but no more than 40 units before
    // it.
    EXPECT_LE(longName.right(), geometry.X(0) + 1);
    EXPECT_GT(longName.right(), geometry.X(0) - 40); // shortened only as far as needed

    // Even widths on a narrow table: a name column of 20 units, narrower than "WWW".
    makeTable(csEvenWidths);
    // Even widths split 80 units into four columns, so the name column is 20 units wide. "WWW" is
    // wider than that, and the name keeps three characters anyway.
    table.SetWidth(80);
    geometry = geometryOf(table);
    page = RenderContent(table, 700, 400);
    TZelGraphics measure(zpuDocument);
    measure.SetFont("Arial", 9);
    const QRect shortName = InkIn(page, QRect(40, int(geometry.Y(1)), 400, int(geometry.Y(2) - geometry.Y(1))));
    EXPECT_NEAR(shortName.width(), measure.GetTextWidth("WWW"), 6);
}

TEST_F(FeatTableTest, HiddenOKCharacteristicsLeaveTheirRowEmpty)
{
    AddValues(AddChar(feature, {"A", "Gap", 3.5, 3.0, 4.0}), "M", 2, 4.3);  // NOK
    AddValues(AddChar(feature, {"B", "Flush", 0, -0.5, 0.5}), "M", 2, 0.1); // OK
    AddValues(AddChar(feature, {"C", "Gap", 3.5, 3.0, 4.0}), "M", 2, 2.0);  // NOK
    makeTable();
    // B is within -0.5 to 0.5, so its row is left empty while A and C are drawn.
    table.SetHideOKChars(true);
    const TableGeometry geometry = geometryOf(table);
    const QImage page = RenderContent(table, 700, 600);

    auto rowInk = [&](int row) { return InkIn(page, geometry.Area(geometry.WorldLeft, row + 0.05f, 3, row + 0.95f)); };
    EXPECT_FALSE(rowInk(0).isNull());
    EXPECT_TRUE(rowInk(1).isNull());
    EXPECT_FALSE(rowInk(2).isNull());
    // The row places stay: the third row is where it would be without hiding.
    EXPECT_GT(rowInk(2).top(), geometry.Y(2));
}

TEST_F(FeatTableTest, SeparatorLinesLieBetweenTheRows)
{
    for (const char *name : {"A", "B", "C"})
        AddChar(feature, {name, name});
    index.UnselectAll();
    makeTable();
    const TableGeometry geometry = geometryOf(table);
    const QImage page = RenderContent(table, 700, 600);
    // Samples the middle of the limit column at each boundary between rows, one to two rows down.
    const int x = int(geometry.X(1.5f));
    for (int row = 1; row < 3; ++row) {
        const int y = int(std::lround(geometry.Y(float(row))));
        EXPECT_GT(ColourDistance(StrongestInk(page, QRect(x, y - 2, 1, 5), White), White), 20) << row;
    }
    // Nothing is drawn in the 40 pixels below the last row's bottom.
    EXPECT_TRUE(InkIn(page, QRect(x, int(geometry.Y(3)) - 3, 1, 40), White, 15).isNull()); // none after the last
    // Lines end 0.1 columns inside the table.
    const int y = int(std::lround(geometry.Y(1)));
    const QRect line = InkIn(page, QRect(40, y - 2, 600, 5), White, 15);
    EXPECT_NEAR(line.left(), geometry.X(geometry.WorldLeft + 0.1f), 3);
    EXPECT_NEAR(line.right(), geometry.X(2.9f), 3);
}

// --- degenerate tables -------------------------------------------------------------------------------

TEST_F(FeatTableTest, ATableTooNarrowForItsColumnsDrawsOnlyItsTitleBand)
{
    AddValues(AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0}), "M", 2, 4.3);
    makeTable(csBestFit);
    const float title = geometryOf(table).Title;
    // Widths 1 to 3 divided by 4 give number columns 0 units wide, so only the title band is
    // drawn.
    for (const int width : {1, 2, 3}) {
        SCOPED_TRACE(width);
        table.SetWidth(width);
        const QImage page = RenderContent(table, 700, 400);
        const QRect ink = InkBounds(page);
        ASSERT_FALSE(ink.isNull()); // the band
        EXPECT_LE(ink.bottom(), 40 + title);
    }
    // Four units give number columns one unit wide: the rows are drawn again.
    table.SetWidth(4);
    EXPECT_GT(InkBounds(RenderContent(table, 700, 400)).bottom(), 40 + title + 10);
}

TEST_F(FeatTableTest, DegenerateTablesDrawWhatFitsAndNeverFail)
{
    // No feature: nothing at all.
    TKXFeatTable lonely;
    lonely.SetBoundsRect(TRect::Bounds(10, 10, 300, 200));
    EXPECT_TRUE(IsBlank(RenderContent(lonely, 400, 300)));

    // A feature without characteristics, and a table lower than its title band:
    // the band only.
    makeTable();
    const float title = geometryOf(table).Title;
    EXPECT_LE(InkBounds(RenderContent(table, 700, 400)).bottom(), 40 + title);
    AddValues(AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0}), "M", 2, 4.3);
    table.SetHeight(int(title) - 5);
    EXPECT_LE(InkBounds(RenderContent(table, 700, 400)).bottom(), 40 + title);

    // Values from files and settings that make no sense still draw.
    table.SetHeight(300);
    // Extreme decimals still draw something, and Resize survives them too.
    for (const int decimals : {INT_MIN, -1, 30, INT_MAX}) {
        table.SetDecimals(decimals);
        EXPECT_FALSE(IsBlank(RenderContent(table, 700, 400))) << decimals;
        resize(table);
    }
    table.SetDecimals(1);
    // Extreme font sizes must keep the resized width and height between 0 and MaxCoordinate.
    for (const int size : {INT_MIN, -3, 0, 1, 2, INT_MAX}) {
        table.Font().Size = size;
        RenderContent(table, 700, 400);
        resize(table);
        EXPECT_GE(table.Width(), 0) << size;
        EXPECT_LE(table.Width(), KXGraphObjects::MaxCoordinate);
        EXPECT_LE(table.Height(), KXGraphObjects::MaxCoordinate);
    }
    table.SetColumns(TKXColumnSizing(7)); // unknown: sized as best fit
    table.SetOKColorMode(TKXCellColorMode(-4));
    table.Font().Size = 9;
    table.SetBoundsRect(TRect::Bounds(40, 40, 600, 300));
    EXPECT_FALSE(IsBlank(RenderContent(table, 700, 400)));
}

// --- size -----------------------------------------------------------------------------------------

TEST_F(FeatTableTest, ResizeFitsTheCharacteristicsAndPlacesTheTable)
{
    AddValues(AddChar(feature, {"Gap", "Gap", 3.5, 3.0, 4.0}), "M", 2, 4.3);
    AddValues(AddChar(feature, {"Flush", "Flush", 0, -0.5, 0.5}), "M", 2, -0.1);
    AddValues(AddChar(feature, {"MinGap", "Min Gap", 3.0, 2.5, 3.5}), "M", 2, 3.1);
    table.SetFeature(&feature);
    table.SetMeasIndex(&index);
    // The bounds start far off to the right and tiny, so the size and position come from Resize
    // alone.
    table.SetBoundsRect(TRect::Bounds(3000, 50, 10, 10));

    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const TRect outer{100, 100, 2000, 1500};
    const TRect inner{500, 400, 1600, 1200};
    table.Resize(&painter, {7, 8}, inner, outer, oalRight);

    // Rebuilds the expected size with the table's default fonts: 11 for the title, 8 for the
    // limits, 9 for the rest. The default of one decimal plus one makes "88.00" the widest number.
    // The widest name is "Min Gap" with a trailing space.
    TZelGraphics g(zpuDocument);
    g.SetFont("Arial", 11);
    const float title = std::ceil(g.GetFontLineHeight());
    g.SetFont("Arial", 8);
    const float limitLine = g.GetFontLineHeight();
    g.SetFont("Arial", 9);
    const int number = int(std::ceil(g.GetTextWidth("88.00")));
    const int name = int(std::ceil(g.GetTextWidth("Min Gap ")));
    // Each row holds two limit lines, so three rows add six limit lines below the title.
    EXPECT_EQ(table.Height(), int(std::ceil(title + 2 * limitLine * 3)));
    EXPECT_EQ(table.Width(), name + 3 * number);
    // Placed against the right of the outer rectangle, the line point facing inward.
    EXPECT_EQ(table.Align(), oalRight);
    // Aligned right, the table's right edge meets outer.Right, 2000, and its line point X lies at
    // its left edge.
    EXPECT_EQ(table.BoundsRect().Right, outer.Right);
    EXPECT_EQ(table.LinePoint().X, table.Left());

    // What Resize measured holds what DrawContent draws.
    QImage page = MakePage(2200, 1600);
    // DrawContent is called directly on a page, and all its ink must lie inside the size Resize
    // measured.
    DrawOn(page, zpuDocument, [&](TZelGraphics &surface) { table.DrawContent(surface); });
    const QRect ink = InkBounds(page);
    EXPECT_TRUE(QRect(table.Left(), table.Top(), table.Width(), table.Height()).contains(ink))
        << ink.x() << "," << ink.y();

    // A feature without characteristics is one row high; without a canvas the size stays.
    TFeature empty;
    table.SetFeature(&empty);
    // The empty feature has no names, so the width is just the three number columns.
    table.Resize(&painter, {-1, -1}, inner, outer, oalNone);
    EXPECT_EQ(table.Height(), int(std::ceil(title + 2 * limitLine)));
    EXPECT_EQ(table.Width(), 3 * number);
    table.SetFeature(&feature);
    // Without a painter the width from the previous Resize stays, but the table still moves to
    // outer.Left and takes oalLeft.
    table.Resize(nullptr, {1, 2}, inner, outer, oalLeft);
    EXPECT_EQ(table.Width(), 3 * number);
    EXPECT_EQ(table.Left(), outer.Left);
    EXPECT_EQ(table.Align(), oalLeft);
}

// --- object string and layout files -----------------------------------------------------------------

TEST_F(FeatTableTest, TheObjectStringHoldsOnlyTheBaseFieldsAndRoundTrips)
{
    table.SetBoundsRect(TRect::Bounds(100, 200, 480, 300));
    table.SetLinePoint({100, 350});
    table.SetScope(14);
    table.Font().Style = TFontStyle::fsBold;
    table.Font().Color = 0x0000FF;
    ExpectFieldsRoundTrip(table);

    const QStringList fields = KXGraphObjects::SplitObjectString(table.PropsToString());
    ASSERT_EQ(fields.size(), ObjFieldCount);
    EXPECT_EQ(fields[ofObjType], "2");
    // The table-specific fields of the object string stay empty.
    for (const TObjField own : {ofDataField, ofContent, ofHAlign, ofVAlign, ofMeasDataView, ofCustom1, ofCustom5,
                                ofCustom10, ofColor1, ofColor2})
        EXPECT_EQ(fields[own], "") << own;

    // The options are the renderer's, set on every load: none is stored.
    const QString before = table.PropsToString();
    table.SetColumns(csEvenWidths);
    table.SetOKColorMode(ccmStopLightBackground);
    table.SetNOKColorMode(ccmStandard);
    table.SetEmptyValueColor(0x123456);
    table.SetSpecsAsDeviation(false);
    table.SetHideOKChars(true);
    table.SetSelectedIndex(3);
    EXPECT_EQ(table.PropsToString(), before);
}

TEST_F(FeatTableTest, ATableComesBackFromItsLayoutFile)
{
    TempDir dir;
    const QString fileName = dir.file("Door.kxm");
    QString written;
    {
        // The writing ini object and the saved table end with this block before a new TKxIniFile
        // reads the same file.
        kx::TKxIniFile ini(fileName);
        TKXFeatTable saved;
        saved.SetBoundsRect(TRect::Bounds(300, 400, 520, 260));
        saved.SetLinePoint({300, 530});
        saved.SetScope(ScopeProjectPage);
        saved.SetIniSection("Doors|2");
        // Section and file are set before SetObjName, which stores the object under its key.
        saved.SetIniFile(&ini);
        saved.SetObjName("Door|Doors|P1"); // stores the object under its key
        written = saved.PropsToString();
    }
    kx::TKxIniFile ini(fileName);
    // The section is loaded with the same scope and no project.
    const auto loaded = KXLayoutFile::LoadSectionObjects(ini, "Doors|2", ScopeProjectPage, nullptr);
    ASSERT_EQ(loaded.Objects.size(), 1u);
    const auto *reread = dynamic_cast<const TKXFeatTable *>(loaded.Objects.front().get());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->ObjName(), "Door|Doors|P1");
    EXPECT_EQ(reread->PropsToString().toStdString(), written.toStdString());
    EXPECT_EQ(reread->BoundsRect(), TRect::Bounds(300, 400, 520, 260));
    EXPECT_EQ(reread->LinePoint(), (TPoint{300, 530}));
    // The font size comes back as the default 9.
    EXPECT_EQ(reread->Font().Size, 9);
}
