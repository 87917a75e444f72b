/*
 * Checks the geometry and text helpers: fonts written as four separated fields in parentheses,
 * points and rectangles as scaled coordinates in parentheses, page-to-device mapping on a
 * QPainter, fitting a rectangle to a ratio, where a line meets a rectangle's border, the page
 * format table, locale info and header cells. Many cases fix the rounding rule (halves to even in
 * texts, away from zero in device mapping), saturation at the int limits, and what NaN or infinite
 * scales give. fontText builds the layout-file font form so each field is visible. sampleFont
 * gives a non-default starting font so a test can see which fields a read overwrites.
 */
#include "core/common/KXLibGeometry.h"

#include "core/platform/KXLibConvert.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace KXLib;

namespace {

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
// Placed between the four font fields; the comments below call it the unit separator.
const QChar US = FontFieldSeparator;

QString fontText(const QString &name, const QString &size, const QString &style, const QString &color)
{
    return u'(' + name + US + size + US + style + US + color + u')';
}

// Every field differs from a default TFontSpec, which writes as Arial size 10, so a read that
// keeps a field is told apart from one that resets it.
TFontSpec sampleFont()
{
    TFontSpec font;
    font.Name = "Verdana";
    font.Size = 14;
    font.Style = TFontStyle::fsItalic;
    font.Color = 0x00FF00;
    return font;
}

} // namespace

// --- fonts ------------------------------------------------------------------------------

TEST(FontText, WritesTheLayoutFileForm)
{
    TFontSpec font;
    font.Style = TFontStyle::fsBold;
    font.Color = -16777208; // the window-text system colour
    // Bold is written as style number 1 and the colour as a signed decimal.
    EXPECT_EQ(FontToStr(font), fontText("Arial", "10", "1", "-16777208"));
}

TEST(FontText, RoundTripsEveryStyle)
{
    // The values 0 to 15 cover every combination of the four style bits.
    for (int bits = 0; bits <= 15; ++bits) {
        TFontSpec written = sampleFont();
        written.Style = TFontStyles::fromInt(bits);
        written.Color = -16777201;
        TFontSpec read;
        StrToFont(FontToStr(written), read);
        EXPECT_EQ(read, written) << bits;
    }
}

TEST(FontText, StyleNumberKeepsOnlyTheFourStyleBits)
{
    // The number is cut to its low four bits, so "16" gives 0 and "31" gives 15; "-1" has all bits
    // set and also gives 15. "$A" is read as hex 10, which is 2 | 8, while unreadable or
    // overflowing text gives 0. FontStylesToStr writes decimal, and bold | underline gives "5", so
    // underline is 4.
    const struct
    {
        const char *text;
        int expected;
    } cases[] = {
        {"5", 1 | 4}, {"16", 0}, {"31", 15}, {"-1", 15}, {"$A", 2 | 8}, {"abc", 0}, {"", 0}, {"99999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrToFontStyles(QString::fromLatin1(c.text)).toInt(), c.expected) << c.text;
    EXPECT_EQ(FontStylesToStr(TFontStyle::fsBold | TFontStyle::fsUnderline), "5");
}

TEST(FontText, PartialAndBlankTexts)
{
    // Bold replaces the sample's italic so that style replacement can be seen in each case.
    TFontSpec boldRed = sampleFont();
    boldRed.Style = TFontStyle::fsBold;

    const struct
    {
        QString text;
        TFontSpec expected;
    } cases[] = {
        // Blank texts (up to the blank, the unit separator included) change nothing.
        {"", boldRed},
        {"   ", boldRed},
        {QString(US) + US, boldRed},
        // An empty name keeps the name; unreadable size and colour keep theirs; the
        // styles are always replaced.
        {fontText("", "12", "2", "255"), {"Verdana", 12, TFontStyle::fsItalic, 255}},
        {fontText("Courier New", "abc", "x", "zz"), {"Courier New", 14, {}, 0x00FF00}},
        {"(Times)", {"Times", 14, {}, 0x00FF00}},
        {"(Times", {"Times", 14, {}, 0x00FF00}},
        // Without "(" everything is dropped as the part before the font.
        {"Courier", {"Verdana", 14, {}, 0x00FF00}},
        {fontText("Arial", "99999999999", "1", "$FF000008"), {"Arial", 14, TFontStyle::fsBold, -16777208}},
    };
    // The colour "$FF000008" is read as a signed 32-bit value: 0xFF000008 is 4278190088, and minus
    // 2^32 that is -16777208. The size "99999999999" does not fit an int, so the old size 14 is
    // kept.
    for (const auto &c : cases) {
        TFontSpec font = boldRed;
        StrToFont(c.text, font);
        EXPECT_EQ(font, c.expected) << qPrintable(c.text);
    }
}

// --- points and rectangles ---------------------------------------------------------------------

TEST(PointText, WritingScalesAndRoundsHalvesToEven)
{
    // CoordsToStr divides by the scale and rounds halves to even: (15, 45) / 10 is (1.5, 4.5),
    // which gives (2, 4). A scale of 0.5 doubles, and kIntMax * 2 saturates. At scale 0, x = 1
    // gives 2147483647 and y = 0 gives 0.
    const struct
    {
        int x, y;
        double scale;
        const char *expected;
    } cases[] = {
        {15, 45, 10, "(2 4)"},                              // 1.5 -> 2, 4.5 -> 4
        {15, 45, 1, "(15 45)"},      {25, 35, 10, "(2 4)"}, // 2.5 -> 2, 3.5 -> 4
        {-15, -25, 10, "(-2 -2)"},   {-1, -1, 1, "(-1 -1)"},
        {7, -7, 0.5, "(14 -14)"},    {kIntMax, kIntMin, 0.5, "(2147483647 -2147483648)"}, // saturated, not overflowed
        {1, 0, 0, "(2147483647 0)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CoordsToStr(c.x, c.y, c.scale), QString::fromLatin1(c.expected)) << c.expected;
    EXPECT_EQ(PointToStr({120, 450}), "(120 450)");
}

// StrToPoint multiplies only non-negative values by the scale, so (12, 34) at 2 gives (24, 68). A
// missing or unreadable coordinate becomes -1, and "(-1, -1)" is the unassigned point. A missing
// ')' is accepted. 2000000000 * 2 = 4e9 exceeds an int, so it reads as -1. A NaN or infinite scale
// makes both coordinates -1.
TEST(PointText, ReadingScalesOnlyNonNegativeCoordinates)
{
    const struct
    {
        const char *text;
        double scale;
        TPoint expected;
    } cases[] = {
        {"(12 34)", 2, {24, 68}},
        {"(-1 5)", 2, {-1, 10}},
        {"(-4 -4)", 2, {-4, -4}}, // negative values stay unscaled, as written
        {"", 2, {-1, -1}},
        {"(120 450)", 1, {120, 450}},
        {"(5 7)", 0.5, {2, 4}}, // 2.5 -> 2, 3.5 -> 4
        {"(12)", 1, {12, -1}},
        {"(12 34", 1, {12, 34}},
        {"( 12 34)", 1, {-1, 12}}, // a blank ends the first coordinate
        {"(a 3)", 1, {-1, 3}},
        {"(99999999999 3)", 1, {-1, 3}},
        {"(2000000000 1)", 2, {-1, 2}}, // scaled beyond int: unreadable, not overflowed
        {"(10 10)", std::nan(""), {-1, -1}},
        {"(10 10)", std::numeric_limits<double>::infinity(), {-1, -1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrToPoint(QString::fromLatin1(c.text), c.scale), c.expected) << c.text << " scale " << c.scale;
}

TEST(RectText, WritesEmptyRectanglesAsParentheses)
{
    // A rectangle with zero or negative width or height is written as "()", as with Right 100 =
    // Left 100 or Bottom 199 < Top 200. At scale 10, (15, 25, 35, 45) becomes (1.5, 2.5, 3.5,
    // 4.5), which gives (2, 2, 4, 4).
    EXPECT_EQ(RectToStr({100, 200, 572, 554}), "(100 200 572 554)");
    EXPECT_EQ(RectToStr({100, 200, 100, 554}), "()");
    EXPECT_EQ(RectToStr({100, 200, 572, 199}), "()");
    EXPECT_EQ(RectToStr({15, 25, 35, 45}, 10), "(2 2 4 4)");
}

TEST(RectText, Reading)
{
    // Unlike StrToPoint, negative values are scaled: (-3, -1, 5, 7) * 0.5 is (-1.5, -0.5, 2.5,
    // 3.5), which rounds to (-2, 0, 2, 4). Missing values become 0 and an unreadable one becomes 0
    // alone. A scaled value beyond int, such as -2000000000 * 1.5 = -3e9, or a NaN or infinite
    // scale empties the whole rectangle.
    const struct
    {
        const char *text;
        double scale;
        TRect expected;
    } cases[] = {
        {"(100 200 572 554)", 1, {100, 200, 572, 554}},
        {"()", 1, {}},
        {"()", 2, {}},
        {"", 1, {}},
        {"(1 2 3 4)", 2.5, {2, 5, 8, 10}},   // 2.5 -> 2, 7.5 -> 8
        {"(-3 -1 5 7)", 0.5, {-2, 0, 2, 4}}, // negative values are scaled too
        {"(1 2)", 1, {1, 2, 0, 0}},
        {"(99999999999 5 6 7)", 1, {0, 5, 6, 7}},
        {"(2000000000 0 0 0)", 2, {}},
        {"(1 2 3 -2000000000)", 1.5, {}},
        {"(1 2 3 4)", std::nan(""), {}},
        {"(1 2 3 4)", -std::numeric_limits<double>::infinity(), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrToRect(QString::fromLatin1(c.text), c.scale), c.expected) << c.text << " scale " << c.scale;
}

TEST(RectText, RoundTripsAtScaleOne)
{
    // kIntMax and a negative edge survive the round trip because scale 1 neither scales nor
    // saturates.
    const TRect r{-5, 0, kIntMax, 3};
    EXPECT_EQ(StrToRect(RectToStr(r)), r);
}

TEST(Points, UnassignedIsMinusOneInBothCoordinates)
{
    // A point is unassigned only when both coordinates are -1; one -1 still counts as assigned.
    EXPECT_TRUE(PointAssigned({-1, 5}));
    EXPECT_TRUE(PointAssigned({0, 0}));
    EXPECT_FALSE(PointAssigned({-1, -1}));
    EXPECT_TRUE(PointFAssigned({-1.0f, -0.5f}));
    EXPECT_FALSE(PointFAssigned({-1.0f, -1.0f}));
}

// --- device mapping --------------------------------------------------------------------------

TEST(DeviceMapping, ExtentIsTheCeilingOfTheProductInDoublePrecision)
{
    // The extent is the ceiling of the third argument times the fourth, computed in double. 0.37f
    // is about 0.3700000048, and times 300 that gives 111.0000014, so the ceiling is 112. A zero
    // or NaN factor gives 1, and 1e30 * 1e30 saturates at kIntMax.
    EXPECT_EQ(TPageMapping::Make(0, 0, 0.37f, 300.0f, 96, 96).WindowExtent, 112);
    EXPECT_EQ(TPageMapping::Make(0, 0, 1.0f, 300.0f, 96, 96).WindowExtent, 300);
    EXPECT_EQ(TPageMapping::Make(0, 0, 0.0f, 300.0f, 96, 96).WindowExtent, 1);
    EXPECT_EQ(TPageMapping::Make(0, 0, std::nanf(""), 300.0f, 96, 96).WindowExtent, 1);
    EXPECT_EQ(TPageMapping::Make(0, 0, 1e30f, 1e30f, 96, 96).WindowExtent, kIntMax);
}

TEST(DeviceMapping, PainterMapsOneInchOfPageUnitsToTheDeviceResolution)
{
    QImage image(400, 300, QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(7559); // 192 dpi
    QPainter painter(&image);
    const TPageMapping mapping = SetDCMapping(painter, 10, 20, 1.0f, 300.0f);
    EXPECT_EQ(mapping, (TPageMapping{10, 20, 300, 96, 192}));
    // A device coordinate is the origin plus page units * dpi / extent: 10 + 300 * 96 / 300 = 106
    // and 20 + 300 * 192 / 300 = 212.
    EXPECT_EQ(painter.combinedTransform().map(QPointF(300, 300)), QPointF(106, 212));
    EXPECT_EQ(painter.combinedTransform(), mapping.Transform());
}

TEST(DeviceMapping, PointsRoundToTheNearestPixelAndBack)
{
    // (300, 600) maps to (10 + 96, 20 + 192 * 2) = (106, 404). Back again, (11 - 10) * 300 / 96 =
    // 3.125 gives 3 and (21 - 20) * 300 / 192 = 1.5625 gives 2.
    const TPageMapping mapping{10, 20, 300, 96, 192};
    EXPECT_EQ(LogicalToDevicePoint(mapping, {300, 600}), (TPoint{106, 404}));
    EXPECT_EQ(LogicalToDevicePoint(mapping, {5, -5}), (TPoint{12, 17})); // 1.6 -> 2, -3.2 -> -3
    EXPECT_EQ(DeviceToLogicalPoint(mapping, {106, 404}), (TPoint{300, 600}));
    EXPECT_EQ(DeviceToLogicalPoint(mapping, {11, 21}), (TPoint{3, 2})); // 3.125, 1.5625

    // With dpi 2 and extent 4 each unit maps to 0.5, so 1 and -1 give ±0.5 and show how halves
    // round. kIntMax / 2 = 1073741823.5 rounds up to 1073741824.
    const TPageMapping halves{0, 0, 4, 2, 2};
    EXPECT_EQ(LogicalToDevicePoint(halves, {1, -1}), (TPoint{1, -1})); // halves away from zero
    EXPECT_EQ(LogicalToDevicePoint(halves, {kIntMax, kIntMin}), (TPoint{1073741824, -1073741824}));
    const TPageMapping huge{kIntMax, kIntMin, 1, 1000, 1000};
    EXPECT_EQ(LogicalToDevicePoint(huge, {kIntMax, kIntMin}), (TPoint{kIntMax, kIntMin})); // saturated
}

// --- fitting and intersection -------------------------------------------------------------------

TEST(FitRectToRatio, CentresTheLargestRectangleOfTheRatio)
{
    const struct
    {
        TRect rect;
        int cx, cy;
        TRect expected;
    } cases[] = {
        {{0, 0, 100, 100}, 2, 1, {0, 25, 100, 75}},
        {{0, 0, 100, 100}, 1, 2, {25, 0, 75, 100}},
        {{10, 10, 110, 60}, 1, 1, {35, 10, 85, 60}},
        {{0, 0, 100, 51}, 2, 1, {0, 0, 100, 50}},   // half of an odd difference is rounded down
        {{0, 0, 100, 100}, 3, 1, {0, 33, 100, 66}}, // 33.33 truncated
        {{0, 0, 100, 100}, 7, 7, {0, 0, 100, 100}},
        // Without a ratio or without area the rectangle stays as it is.
        {{0, 0, 100, 100}, 0, 1, {0, 0, 100, 100}},
        {{0, 0, 100, 100}, 1, 0, {0, 0, 100, 100}},
        {{0, 0, 100, 100}, -2, 1, {0, 0, 100, 100}},
        {{0, 0, 100, 100}, 2, -1, {0, 0, 100, 100}},
        {{5, 5, 5, 100}, 2, 1, {5, 5, 5, 100}},
        {{5, 5, 100, 5}, 2, 1, {5, 5, 100, 5}},
        {{100, 100, 0, 0}, 2, 1, {100, 100, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitRectToRatio(c.rect, c.cx, c.cy), c.expected) << c.cx << ":" << c.cy;
    // The size 640 × 320 acts as the ratio 2:1.
    EXPECT_EQ(FitRectToSize({0, 0, 100, 100}, {640, 320}), (TRect{0, 25, 100, 75}));
}

TEST(FitRectToRatio, HugeRectanglesStayInside)
{
    // The width kIntMax - kIntMin does not fit an int, so these cases only require a fitted
    // rectangle that lies inside and is not inverted.
    const TRect huge{kIntMin, kIntMin, kIntMax, kIntMax};
    for (const auto &[cx, cy] : {std::pair{1, kIntMax}, {kIntMax, 1}, {3, 1}, {1, 3}, {kIntMax, kIntMax}}) {
        const TRect fitted = FitRectToRatio(huge, cx, cy);
        EXPECT_GE(fitted.Left, huge.Left);
        EXPECT_LE(fitted.Right, huge.Right);
        EXPECT_GE(fitted.Top, huge.Top);
        EXPECT_LE(fitted.Bottom, huge.Bottom);
        EXPECT_LE(fitted.Left, fitted.Right);
        EXPECT_LE(fitted.Top, fitted.Bottom);
    }
}

TEST(RectBorderIntersection, MeetsTheBorderTowardsTheTarget)
{
    // The line runs from the origin toward the target, and the result is where it leaves the box,
    // truncated toward zero. For (150, 60) the slope is 10 / 100, so at x = 100 the result is y =
    // 50 + 5 = 55. For (43, -450), x at y = 0 is 50 - 7 * 50 / 500 = 49.3, which gives 49. A
    // target equal to the origin gives the bottom-centre point.
    const TRect box{0, 0, 100, 100};
    const TPoint centre{50, 50};
    const struct
    {
        TPoint target;
        TPoint expected;
    } cases[] = {
        {{150, 60}, {100, 55}},   {{50, 300}, {50, 100}}, // vertical line
        {{50, -300}, {50, 0}},    {{-50, 40}, {0, 44}},   // the single-precision slope 0.1 is a little more than 0.1
        {{60, 150}, {55, 100}},                           // steep: through the bottom
        {{43, -450}, {49, 0}},                            // 50 - 0.7
        {{150, 150}, {100, 100}},                         // diagonal: the corner, through the bottom
        {{150, 50}, {100, 50}},                           // horizontal
        {{-150, 50}, {0, 50}},    {{50, 50}, {50, 100}},  // target at the origin
    };
    for (const auto &c : cases)
        EXPECT_EQ(RectBorderIntersection(c.target, centre, box), c.expected) << c.target.X << "," << c.target.Y;
}

TEST(RectBorderIntersection, OriginOnTheBorderGivesABorderPoint)
{
    const struct
    {
        TPoint target, origin;
        TRect rect;
        TPoint expected;
    } cases[] = {
        // A box of no height with a horizontal line: 0 / 0 without the guard.
        {{150, 50}, {50, 50}, {0, 50, 100, 50}, {100, 50}},
        {{-20, 50}, {50, 50}, {0, 50, 100, 50}, {0, 50}},
        {{150, 50}, {50, 50}, {0, 0, 100, 50}, {100, 50}},
        // Origin on the right side, on a corner, and in a box of no width.
        {{200, 60}, {100, 50}, {0, 0, 100, 100}, {100, 50}},
        {{200, 160}, {100, 100}, {0, 0, 100, 100}, {100, 100}},
        {{60, 200}, {50, 50}, {50, 0, 50, 100}, {50, 50}},
        // Coordinates are truncated toward zero: -1.4 gives -1.
        {{-7, -500}, {0, 0}, {-100, -100, 100, 100}, {-1, -100}},
        // Far outside the box: a point beyond what an int holds becomes the end of the side.
        {{kIntMax, kIntMin + 1}, {100, kIntMin}, {0, kIntMin, 1, kIntMax}, {1, kIntMax}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RectBorderIntersection(c.target, c.origin, c.rect), c.expected)
            << c.target.X << "," << c.target.Y << " from " << c.origin.X << "," << c.origin.Y;
}

// --- page formats ------------------------------------------------------------------------------

TEST(PageFormats, NamesAndSizesAtScaleOne)
{
    // The portrait width of each monitor format is 210 and its height is 210 * cx / cy: 16:9 gives
    // 373.3, so 373, and 8:9 gives 186.7, so 187. Landscape swaps the two sides.
    const struct
    {
        uint16_t code;
        const char *name, *shortName;
        TSize portrait;
    } cases[] = {
        {1, "US Letter", "Letter", {216, 279}},    {9, "A4", "A4", {210, 297}},
        {257, "Monitor 4:3", "4:3", {210, 280}},   {258, "Monitor 8:5", "8:5", {210, 336}},
        {259, "Monitor 16:9", "16:9", {210, 373}}, {260, "Monitor 32:9", "32:9", {210, 747}},
        {261, "Monitor 8:9", "8:9", {210, 187}},
    };
    // Asserted, so the indexed loop below cannot read past PageFormatCodes.
    ASSERT_EQ(std::size(cases), PageFormatCodes.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(PageFormatCodes[i], c.code);
        EXPECT_EQ(PageFormatName(c.code), QString::fromLatin1(c.name));
        EXPECT_EQ(PageFormatShortName(c.code), QString::fromLatin1(c.shortName));
        EXPECT_EQ(GetPageSize(c.code, false, 1), c.portrait) << c.name;
        EXPECT_EQ(GetPageSize(c.code, true, 1), (TSize{c.portrait.cy, c.portrait.cx})) << c.name;
        EXPECT_EQ(PageFormatFromShortName(QString::fromLatin1(c.shortName)), c.code);
        EXPECT_TRUE(IsValidPageFormat(c.code));
        EXPECT_EQ(ValidPageFormat(c.code), c.code);
    }
}

TEST(PageFormats, SizesRoundHalvesToEven)
{
    // A4 at 300 / 25.4 per unit is 297 * 11.811 = 3507.9, which gives 3508, and 210 * 11.811 =
    // 2480.3, which gives 2480, with the sides swapped for landscape.
    EXPECT_EQ(GetPageSize(PageFormatA4, false, 0.5f), (TSize{105, 148})); // 148.5 -> 148
    EXPECT_EQ(GetPageSize(PageFormatA4, false, 1.5f), (TSize{315, 446})); // 445.5 -> 446
    EXPECT_EQ(GetPageSize(PageFormatA4, true, 300 / 25.4f), (TSize{3508, 2480}));
}

TEST(PageFormats, UnknownCodesAndNamesGiveA4OrNoSize)
{
    // 65545 is 65536 + 9 and 65537 is 65536 + 1, so cutting to 16 bits would wrongly give A4 or
    // Letter.
    for (const int code : {-1, 65545, 65536 + 1}) { // beyond 16 bits: not the format of the low bits
        EXPECT_FALSE(IsValidPageFormat(code)) << code;
        EXPECT_EQ(ValidPageFormat(code), PageFormatA4) << code;
    }
    for (const uint16_t code : {0, 2, 5, 8, 10, 256, 262, 1000, 65535}) {
        EXPECT_FALSE(IsValidPageFormat(code)) << code;
        EXPECT_EQ(ValidPageFormat(code), PageFormatA4) << code;
        EXPECT_EQ(PageFormatName(code), QString()) << code;
        EXPECT_EQ(PageFormatShortName(code), QString()) << code;
        EXPECT_EQ(GetPageSize(code, true, 1), TSize{}) << code;
    }
    // A size that overflows, or a NaN scale, gives an empty size instead of a saturated one.
    EXPECT_EQ(GetPageSize(PageFormatA4, false, 1e38f), TSize{});
    EXPECT_EQ(GetPageSize(PageFormatA4, false, std::nanf("")), TSize{});

    // Short names match ignoring case but otherwise exactly, so " A4" fails; an unknown or empty
    // name gives A4 (9).
    const struct
    {
        const char *text;
        uint16_t expected;
    } names[] = {
        {"letter", 1}, {"LETTER", 1}, {"a4", 9}, {"16:9", 259}, {"", 9}, {"A5", 9}, {" A4", 9}, {"16:10", 9},
    };
    for (const auto &n : names)
        EXPECT_EQ(PageFormatFromShortName(QString::fromLatin1(n.text)), n.expected) << n.text;
}

TEST(PageFormats, StartParameterTextGivesAKnownFormat)
{
    // A code or short name from the command line: numbers outside the table and
    // empty or unknown names all give A4.
    const struct
    {
        const char *text;
        uint16_t expected;
    } cases[] = {
        {"16:9", 259}, {"259", 259}, {"a4", 9}, {"9", 9},  {"Letter", 1},     {"1", 1},
        {"", 9},       {"5", 9},     {"2", 9},  {"-1", 9}, {"2147483647", 9}, {"xyz", 9},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // StrToIntOrName turns the text into a number when it is one and otherwise looks it up as
        // a short name. ValidPageFormat then turns codes not in the table, such as 5, -1 or
        // 2147483647, into A4.
        EXPECT_EQ(ValidPageFormat(StrToIntOrName(text, PageFormatFromShortName)), c.expected) << c.text;
    }
}

// --- locale and header cells ------------------------------------------------------------------

TEST(UserLocaleInfo, MeasurementSystem)
{
    EXPECT_EQ(GetUserLocaleInfo(LOCALE_IMEASURE, QLocale("en_US")), "1");
    EXPECT_EQ(GetUserLocaleInfo(LOCALE_IMEASURE, QLocale("en_GB")), "0");
    EXPECT_EQ(GetUserLocaleInfo(LOCALE_IMEASURE, QLocale("de_DE")), "0");
    // An info code the function does not handle gives an empty string.
    EXPECT_EQ(GetUserLocaleInfo(14, QLocale("en_US")), QString());
    const QString system = GetUserLocaleInfo(LOCALE_IMEASURE);
    // The result for the system locale is not fixed, so only its two possible values are checked.
    EXPECT_TRUE(system == "0" || system == "1");
}

TEST(HdrCellInfo, InitSetsFieldFontAndBordersOnly)
{
    TKXHdrCellInfo cell;
    cell.Alignment = TAlignment::taCenter;
    cell.Caption = "Date";
    cell.ShowLabel = true;
    cell.Text = "x";
    cell.Width = 15;

    // InitHdrCellInfo sets only the field, the font fields and the border flags; alignment,
    // caption, label, text and width set earlier must survive.
    InitHdrCellInfo(cell, TKXField(1), "Arial", 16, TFontStyle::fsBold, 0x5);
    EXPECT_EQ(int(cell.FieldID), 1);
    EXPECT_EQ(cell.FontName, "Arial");
    EXPECT_EQ(cell.FontSize, 16);
    EXPECT_EQ(cell.FontStyle, TFontStyles(TFontStyle::fsBold));
    EXPECT_EQ(cell.BorderFlags, 0x5);
    EXPECT_EQ(cell.Alignment, TAlignment::taCenter);
    EXPECT_EQ(cell.Caption, "Date");
    EXPECT_TRUE(cell.ShowLabel);
    EXPECT_EQ(cell.Text, "x");
    EXPECT_EQ(cell.Width, 15);

    // SetHdrCellFont replaces only the three font fields, so an empty style set clears the bold
    // style while FieldID stays 1.
    SetHdrCellFont(cell, "Times", 9, {});
    EXPECT_EQ(cell.FontName, "Times");
    EXPECT_EQ(cell.FontSize, 9);
    EXPECT_EQ(cell.FontStyle, TFontStyles());
    EXPECT_EQ(int(cell.FieldID), 1);
}
