/*
 * Tests TZelGraphics: unit conversions, the world-to-port mapping, the surface transform stacked
 * on a painter, pens and dashes, text measuring and placement, shapes and clips, translucent
 * fills, and pictures from files, streams and decoded images. Most tests draw with DrawOn on a
 * page from MakePage in a chosen page unit, then probe single pixels with a tolerance (Near,
 * IsDark) or measure the ink's bounds. The fill tests compare with a plain QPainter fill of the
 * same rectangle under the same transform and clip. Picture tests write their files into a
 * temporary directory and clear the picture cache first, so each starts with nothing decoded.
 */
#include "layout/drawing/ZelGraphics.h"

#include "RenderProbe.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QRegion>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace ZelGraphics;
using kxtest::DrawOn;
using kxtest::MakePage;
using kxtest::Near;

namespace {

const QRgb white = qRgb(255, 255, 255);
const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);

// Encodes the image in memory; the bytes are written to files or fed to DrawImage as a stream.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solidPicture(int width, int height, QColor colour)
{
    // RGB32 has no alpha, so the picture is opaque everywhere.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Left half red, right half blue: shows mirrored or shifted drawing.
QImage twoColourPicture(int width, int height)
{
    QImage picture = solidPicture(width, height, Qt::red);
    // The right half is width - width / 2 wide, so an odd width is covered to its last column.
    QPainter(&picture).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return picture;
}

} // namespace

// --- unit conversions --------------------------------------------------------------------------------

TEST(UnitConversions, MillimetresToLayoutUnitsRoundHalvesToEven)
{
    // Layout units are 300 per inch, about 11.811 per millimetre: 6 mm gives 70.87, rounded to 71;
    // 0.1 mm gives 1.18, rounded to 1.
    const struct
    {
        float mm;
        int units;
    } cases[] = {
        {1, 12},   {2, 24},   {6, 71},   {7, 83},   {10, 118}, {13, 154},
        {30, 354}, {40, 472}, {0.5f, 6}, {0.1f, 1}, {-2, -24}, {0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MMToUnits(LayoutPageUnit, c.mm), c.units) << c.mm << " mm";

    // Millimetres stay millimetres, rounded halves to even.
    EXPECT_EQ(MMToUnits(zpuMillimeter, 2.5f), 2);
    EXPECT_EQ(MMToUnits(zpuMillimeter, 3.5f), 4);
    EXPECT_EQ(MMToUnits(zpuMillimeter, -2.5f), -2);
}

TEST(UnitConversions, EveryUnitUsesItsFactor)
{
    // 25.4 mm is one inch, so 96 pixels.
    EXPECT_EQ(MMToUnits(zpuPixel, 25.4f), 96); // ScreenDPI, whatever the device
    // 10 mm is 28.35 points, rounded to 28.
    EXPECT_EQ(MMToUnits(zpuPoint, 10), 28);
    // 38 mm is 1.496 inches, rounded to 1.
    EXPECT_EQ(MMToUnits(zpuInch, 38), 1);
    // 7.5 is a half, rounded to the even 8.
    EXPECT_EQ(MMToUnits(zpuWorld, 7.5f), 8);

    EXPECT_EQ(InchToPageUnits(1), 300);
    EXPECT_EQ(InchToPageUnits(0.5f), 150);

    // 10 points is 10 / 72 inch, times 300 layout units per inch.
    EXPECT_FLOAT_EQ(PointsToUnits(zpuDocument, 10), 41.666668f);
    EXPECT_FLOAT_EQ(PointsToUnits(zpuPixel, 72), 96);
    EXPECT_FLOAT_EQ(PointsToUnits(zpuMillimeter, 72), 25.4f);
    EXPECT_FLOAT_EQ(PointsToUnits(zpuInch, 36), 0.5f);
    EXPECT_FLOAT_EQ(PointsToUnits(zpuPoint, 5), 5);
    EXPECT_FLOAT_EQ(PointsToUnits(zpuDisplay, 5), 5);

    // 118 units are 9.99 mm, rounded to 10; 96 pixels are 25.4 mm, rounded to 25; 2 inches are
    // 50.8 mm, rounded to 51.
    EXPECT_EQ(UnitsToMM(118, zpuDocument), 10);
    EXPECT_EQ(UnitsToMM(96, zpuPixel), 25);
    EXPECT_EQ(UnitsToMM(2, zpuInch), 51);
    EXPECT_EQ(UnitsToMM(7, zpuMillimeter), 7);
    // 118 / 300 = 0.3933 inch: the inch conversion returns a fraction.
    EXPECT_NEAR(UnitsToInch(118, zpuDocument), 0.393333, 1e-6); // not rounded to 0
    EXPECT_DOUBLE_EQ(UnitsToInch(48, zpuPixel), 0.5);
    EXPECT_DOUBLE_EQ(UnitsToInch(3, zpuWorld), 3);
}

TEST(UnitConversions, PointsAndRectanglesScaleInDoublePrecision)
{
    EXPECT_EQ(MMToUnits(TPoint{10, -20}, zpuDocument), (TPoint{118, -236}));
    EXPECT_EQ(MMToUnits(TPoint{10, 20}, zpuMillimeter), (TPoint{10, 20}));

    // About the scaled centre, every value truncated.
    EXPECT_EQ(MMToUnits(TRect{10, 10, 50, 30}, zpuDocument), (TRect{118, 118, 590, 354}));
    EXPECT_EQ(MMToUnits(TRect{10, 10, 50, 30}, zpuMillimeter), (TRect{10, 10, 50, 30}));
    EXPECT_EQ(MMToUnits(TRect{-10, -10, 10, 10}, zpuDocument), (TRect{-118, -118, 118, 118}));

    // Rectangles from hostile files saturate instead of overflowing.
    const int big = std::numeric_limits<int>::max();
    // Every corner is far past the range; the left edge comes back as the smallest int rather than
    // wrapping round.
    const TRect huge = MMToUnits(TRect{-big, -big, big, big}, zpuDocument);
    EXPECT_EQ(huge.Left, std::numeric_limits<int>::min());
    EXPECT_EQ(MMToUnits(TPoint{big, 0}, zpuDocument).X, big);
    // A value that is not a number converts to 0.
    EXPECT_EQ(MMToUnits(zpuDocument, std::nanf("")), 0);
}

TEST(AlphaColors, RedAndBlueSwapBitwise)
{
    // The red and blue bytes of the colour reference trade places and the given alpha fills the
    // top byte: 0x00332211 with 0x80 gives 0x80112233.
    EXPECT_EQ(MakeAlphaColor(0x00332211, 0x80), 0x80112233u);
    // A system colour is not resolved: its top byte is replaced by the alpha.
    EXPECT_EQ(MakeAlphaColor(TColor(0xFF000008), 255), 0xFF080000u);
    // The top byte is kept as it is.
    EXPECT_EQ(AlphaColorToColor(0x80112233), TColor(0x80332211));
    // The conversion back swaps red and blue again and leaves the top byte as it was, here 0.
    EXPECT_EQ(AlphaColorToColor(0x00FF0000), TColor(0x000000FF));
}

// --- world mapping ---------------------------------------------------------------------------------------

TEST(WorldMapping, MapsLinearlyAndFlipsWhenTopIsLarger)
{
    TZelGraphics g(zpuDocument);
    // Port from 100 to 300 across and from 100 to 500 down.
    g.SetPort(TRectF(100, 100, 300, 500));
    g.SetWorld(TRectF(0, 10, 10, 0)); // values grow upward
    // x maps at 200 / 10 = 20 units per world value: 5 goes to 100 + 5 * 20 = 200.
    EXPECT_FLOAT_EQ(g.TransX(0), 100);
    EXPECT_FLOAT_EQ(g.TransX(5), 200);
    // The world's top value 10 maps to the port's top; 7.5 lies 2.5 below it, at 100 + 2.5 * 40 =
    // 200.
    EXPECT_FLOAT_EQ(g.TransY(10), 100);
    EXPECT_FLOAT_EQ(g.TransY(0), 500);
    EXPECT_FLOAT_EQ(g.TransY(7.5f), 200);
    EXPECT_EQ(g.TransRect(TRectF(0, 10, 5, 0)), TRectF(100, 100, 200, 500));
    EXPECT_EQ(g.TransPoints({{0, 0}, {10, 10}}), (TPolygon{{100, 500}, {300, 100}}));
    EXPECT_FLOAT_EQ(g.WorldScaleX(), 20);
    // The y scale is negative because world values grow upward while device rows grow downward.
    EXPECT_FLOAT_EQ(g.WorldScaleY(), 400.0f / -10);
}

TEST(WorldMapping, EdgeCases)
{
    TZelGraphics g(zpuDocument);
    // No world yet: the input comes back, and the scales stay 1.
    g.SetPort(TRectF(0, 0, 100, 100));
    EXPECT_FLOAT_EQ(g.TransX(42), 42);
    EXPECT_FLOAT_EQ(g.TransY(-7), -7);
    EXPECT_FLOAT_EQ(g.WorldScaleX(), 1);

    // Results beyond the integer range, and results that are not numbers, are clamped.
    g.SetWorld(TRectF(0, 0, 1, 1));
    // 5e7 times 100 is 5e9, beyond the int range; as a float the largest int rounds to 2147483648.
    EXPECT_FLOAT_EQ(g.TransX(5e7f), 2147483648.0f);
    EXPECT_FLOAT_EQ(g.TransY(-5e7f), -2147483648.0f);
    // A NaN comes out at the positive limit, and minus infinity at the negative one.
    EXPECT_FLOAT_EQ(g.TransX(std::nanf("")), 2147483648.0f);
    EXPECT_FLOAT_EQ(g.TransX(-std::numeric_limits<float>::infinity()), -2147483648.0f);

    // A world of height 0 maps x but returns y; TransRect then maps x only. A world
    // of width 0 leaves the whole rectangle as it is, even with a height.
    g.SetWorld(TRectF(0, 5, 10, 5));
    EXPECT_FLOAT_EQ(g.TransX(5), 50);
    EXPECT_FLOAT_EQ(g.TransY(3), 3);
    // The world spans 0 to 10 across a port 100 wide: x doubles tenfold, y is left as given.
    EXPECT_EQ(g.TransRect(TRectF(0, 1, 10, 2)), TRectF(0, 1, 100, 2));
    g.SetWorld(TRectF(5, 0, 5, 10));
    EXPECT_EQ(g.TransRect(TRectF(1, 1, 2, 2)), TRectF(1, 1, 2, 2));
    // With zero width the rectangle is left alone, yet TransY alone still maps: 5 of 10 gives 50.
    EXPECT_FLOAT_EQ(g.TransY(5), 50);

    // The four-number form stores the world only: the mapping uses it, the scales do not change.
    TZelGraphics h(zpuDocument);
    h.SetPort(TRectF(0, 0, 100, 100));
    // The four-number form takes doubles; only the TRectF form below updates the scales.
    h.SetWorld(0.0, 0.0, 10.0, 10.0);
    EXPECT_FLOAT_EQ(h.TransX(5), 50);
    EXPECT_FLOAT_EQ(h.WorldScaleX(), 1);
    h.SetWorld(TRectF(0, 0, 10, 10));
    EXPECT_FLOAT_EQ(h.WorldScaleX(), 10);
}

// --- transform -------------------------------------------------------------------------------------------------

TEST(SurfaceTransform, PageUnitPageScaleAndZoomStackOnThePaintersTransform)
{
    QImage page = MakePage(300, 200);
    QPainter painter(&page);
    // The caller's own translation; the surface's scaling must go on top of it and be taken off
    // again.
    painter.translate(50, 20);
    {
        TZelGraphics g(painter, zpuMillimeter); // 300 dpi: 11.81 pixels per millimetre
        g.SetPageScale(2);
        g.SetZoom(1.5f); // 35.43 pixels per millimetre
        g.SetBrushColor(TAlphaColor(0xFFFF0000));
        g.FillRectangle(1, 1, 2, 2); // pixels 85.4 to 156.3, 55.4 to 126.3
    }
    // Destroying the surface gives the painter back exactly the transform it had before.
    EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(50, 20)); // restored
    painter.end();
    // Each probe lies about 3 pixels inside or outside the edges given in the comment above, clear
    // of antialiased edge pixels.
    EXPECT_TRUE(Near(page.pixel(88, 58), red));
    EXPECT_TRUE(Near(page.pixel(153, 123), red));
    EXPECT_TRUE(Near(page.pixel(82, 90), white));
    EXPECT_TRUE(Near(page.pixel(160, 90), white));
    EXPECT_TRUE(Near(page.pixel(120, 52), white));
    EXPECT_TRUE(Near(page.pixel(120, 130), white));
}

TEST(SurfaceTransform, InvalidScalesAreIgnored)
{
    // Zero, NaN, negative and infinite scales are each rejected, so both scales keep their initial
    // 1.
    TZelGraphics g(zpuDocument);
    g.SetPageScale(0);
    g.SetPageScale(std::nanf(""));
    g.SetZoom(-1);
    g.SetZoom(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(g.PageScale(), 1);
    EXPECT_FLOAT_EQ(g.Zoom(), 1);
}

// --- pens -------------------------------------------------------------------------------------------------------

TEST(Pens, TheThreeWidthRules)
{
    // Lines are drawn at device row 100 and their thickness is counted at column 150.
    const struct
    {
        const char *name;
        TZelPageUnit unit;
        float pageScale;
        std::function<void(TZelGraphics &)> setPen;
        int pixels;
    } cases[] = {
        {"SetPen, page units", zpuDocument, 1, [](TZelGraphics &g) { g.SetPen(0, 6); }, 6},
        {"SetPen times page scale", zpuDocument, 2, [](TZelGraphics &g) { g.SetPen(0, 6); }, 24},
        {"SetPen in millimetres", zpuMillimeter, 1, [](TZelGraphics &g) { g.SetPen(0, 1); }, 12},
        // 3.6 pt = 15 layout units, times the page scale, times the page scale of the transform.
        {"SetPenPt times page scale", zpuDocument, 2, [](TZelGraphics &g) { g.SetPenPt(0, 255, 3.6f); }, 60},
        {"SetPenWidthPt without page scale", zpuDocument, 2, [](TZelGraphics &g) { g.SetPenWidthPt(3.6f); }, 30},
        // Points to pixels with the device's 300 dpi, not the screen's 96 (9.6 pixels).
        {"SetPenPt in pixels of the device", zpuPixel, 1, [](TZelGraphics &g) { g.SetPenPt(0, 255, 7.2f); }, 30},
    };
    for (const auto &c : cases) {
        QImage page = MakePage(300, 200);
        DrawOn(page, c.unit, [&c](TZelGraphics &g) {
            g.SetPageScale(c.pageScale);
            c.setPen(g);
            // The line's y is the page position of device row 100.5, the centre of row 100,
            // whatever unit and scale apply.
            const QTransform toDevice = g.GPGraphics().worldTransform();
            const float y = float(toDevice.inverted().map(QPointF(0, 100.5)).y());
            g.DrawLine(0, y, 1000, y);
        });
        // The dark run counted down column 150 may be one pixel off the expected width.
        EXPECT_NEAR(kxtest::DarkRunAcross(page, 150, 100), c.pixels, 1) << c.name;
    }
}

TEST(Pens, FlatCapsAndMiterJoins)
{
    QImage page = MakePage(400, 400);
    DrawOn(page, zpuDocument, [](TZelGraphics &g) {
        g.SetPen(0, 40);
        g.DrawLine(100, 50, 200, 50);
        g.SetPen(0, 20);
        // The rectangle spans 100 to 300 across and 150 to 350 down, so with a 20-unit pen its
        // outer edges lie at 90, 310, 140 and 360.
        g.DrawRectangle(100, 150, 200, 200);
    });
    // Flat: the line ends where it ends (a square cap would reach 20 further).
    EXPECT_TRUE(kxtest::IsDark(page, 197, 50));
    // 203 is past the line's end at 200; a square cap would reach to 220.
    EXPECT_FALSE(kxtest::IsDark(page, 203, 50));
    EXPECT_FALSE(kxtest::IsDark(page, 97, 50));
    // Mitred: the outer corner is square (a bevel would cut it off along the diagonal).
    EXPECT_TRUE(kxtest::IsDark(page, 92, 142));
    EXPECT_TRUE(kxtest::IsDark(page, 308, 358));
}

TEST(Pens, DashPatternsInMultiplesOfTheWidth)
{
    // A 10-unit pen from x = 20: dashes of 30, gaps and dots of 10.
    const struct
    {
        TZelDashStyle style;
        std::vector<int> ink;
        std::vector<int> gaps;
    } cases[] = {
        {zdsSolid, {25, 55, 75, 95}, {}},
        {zdsDash, {35, 75, 115}, {55, 95}},
        {zdsDot, {25, 45, 65}, {35, 55, 75}},
        {zdsDashDot, {35, 65, 95}, {55, 75, 115}},
        {zdsDashDotDot, {35, 65, 85, 115}, {55, 75, 95, 135}},
    };
    // Each pattern repeats from x = 20: dash is 30 ink and 10 gap, so ink at 20-50 and 60-90, gap
    // at 50-60 and 90-100; dash-dot adds a dot at 60-70, with gaps at 50-60 and 70-80.
    for (const auto &c : cases) {
        QImage page = MakePage(300, 100);
        DrawOn(page, zpuDocument, [&c](TZelGraphics &g) {
            g.SetPen(0, 10, c.style);
            g.DrawLine(20, 50, 290, 50);
        });
        for (int x : c.ink)
            EXPECT_TRUE(kxtest::IsDark(page, x, 50)) << "style " << int(c.style) << " at " << x;
        for (int x : c.gaps)
            EXPECT_FALSE(kxtest::IsDark(page, x, 50)) << "style " << int(c.style) << " at " << x;
    }
}

TEST(Pens, DashSizeRewritesTheFirstTwoEntries)
{
    QImage page = MakePage(300, 100);
    DrawOn(page, zpuDocument, [](TZelGraphics &g) {
        g.SetPen(0, 10, zdsSolid);
        // A solid pen has no pattern, so its dash size is 0.
        EXPECT_FLOAT_EQ(g.PenDashSize(), 0);
        g.SetPenDashSize(5); // no pattern: nothing changes
        EXPECT_EQ(g.PenDashStyle(), zdsSolid);
        g.DrawLine(20, 20, 290, 20);

        g.SetPenDashStyle(zdsDash);
        // The dash is 30 units over a 10-unit pen, so the dash size reads as 3.
        EXPECT_FLOAT_EQ(g.PenDashSize(), 3);
        g.SetPenDashSize(2); // dashes and gaps of 20
        EXPECT_FLOAT_EQ(g.PenDashSize(), 2);
        EXPECT_EQ(g.PenDashStyle(), zdsCustom);
        g.DrawLine(20, 60, 290, 60);
    });
    for (int x : {35, 45, 55})
        EXPECT_TRUE(kxtest::IsDark(page, x, 20)) << x;
    // With dashes and gaps of 20 from x = 20: ink at 20-40 and 60-80, gap at 40-60.
    EXPECT_TRUE(kxtest::IsDark(page, 30, 60));
    EXPECT_FALSE(kxtest::IsDark(page, 50, 60));
    EXPECT_TRUE(kxtest::IsDark(page, 70, 60));
}

TEST(Pens, ColourSettersAgree)
{
    TZelGraphics g(zpuDocument);
    g.SetPenColor(0x00332211, 0x40);
    EXPECT_EQ(g.PenColor(), 0x40112233u);
    // Only the low three bytes count, read as a colour reference with red in the lowest byte.
    g.SetPenColorRef(0xFF332211); // a colour reference is opaque, its top byte ignored
    EXPECT_EQ(g.PenColor(), 0xFF112233u);
    g.SetPen(0x0000FF, 2.0f);
    // 0x0000FF as a colour reference is pure red, which comes back as 0xFFFF0000.
    EXPECT_EQ(g.PenColor(), 0xFFFF0000u);
    // Alpha first, then red, green and blue, packed in that order from the top byte down.
    g.SetFontColor(0x80, 1, 2, 3);
    EXPECT_EQ(g.GetFontColor(), 0x80010203u);
    // As with the pen, the top byte of the reference is ignored and replaced by full alpha.
    g.SetFontColorRef(0x00030201);
    EXPECT_EQ(g.GetFontColor(), 0xFF010203u);
}

// --- text ------------------------------------------------------------------------------------------------------

TEST(Text, MeasuredSizesDoNotDependOnDeviceOrZoom)
{
    const QString text = QStringLiteral("Gap 12.34 mm, Flush -0.5");
    // Measured without any painter or device, to serve as the reference for every device below.
    TZelGraphics reference(zpuDocument);
    reference.SetFont("Arial", 12);
    const float width = reference.GetTextWidth(text);
    const float lineHeight = reference.GetFontLineHeight();
    ASSERT_GT(width, 0);

    const struct
    {
        int dpi;
        float zoom;
    } devices[] = {{300, 1}, {96, 2.5f}, {600, 0.5f}, {72, 1}};
    // Resolutions from 72 to 600 dpi and zooms from 0.5 to 2.5 must all give the reference width
    // and line height in page units.
    for (const auto &d : devices) {
        QImage page = MakePage(10, 10, d.dpi);
        DrawOn(page, zpuDocument, [&](TZelGraphics &g) {
            g.SetZoom(d.zoom);
            g.SetFont("Arial", 12);
            EXPECT_FLOAT_EQ(g.GetTextWidth(text), width) << d.dpi << " dpi, zoom " << d.zoom;
            EXPECT_FLOAT_EQ(g.GetFontLineHeight(), lineHeight) << d.dpi << " dpi, zoom " << d.zoom;
        });
    }

    // Other page units measure the same text in their own unit.
    TZelGraphics pixels(zpuPixel);
    pixels.SetFont("Arial", 12);
    // A pixel is 300 / 96 layout units, so the width in pixels, scaled by that factor, must match
    // the width in layout units.
    EXPECT_NEAR(pixels.GetTextWidth(text) * 300 / 96, width, width * 1e-5);
}

TEST(Text, SizesScaleLinearlyWithPointsAndPageScale)
{
    const QString text = QStringLiteral("Cpk 1.33");
    TZelGraphics g(zpuDocument);
    g.SetFont("Arial", 10);
    const float at10 = g.GetTextWidth(text);
    g.SetFont("Arial", 20);
    // Doubling the point size doubles the width, within a relative error of 1e-5.
    EXPECT_NEAR(g.GetTextWidth(text), 2 * at10, at10 * 1e-5);
    // The page scale multiplies the font size, and the transform multiplies again:
    // in page units the text keeps its size.
    g.SetPageScale(2);
    g.SetFont("Arial", 10);
    EXPECT_FLOAT_EQ(g.FontSize(), 20);
    EXPECT_NEAR(g.GetTextWidth(text), at10, at10 * 1e-5);
}

TEST(Text, FontMetricsOfArial)
{
    TZelGraphics g(zpuDocument);
    EXPECT_EQ(g.FontFamily(), "Arial"); // the initial font: Arial 10 pt
    EXPECT_FLOAT_EQ(g.FontSize(), 10);
    // Arial's metrics (ascent 1854 + descent 434 over line spacing 2355), which its
    // metric-compatible replacement shares.
    EXPECT_NEAR(g.GetFontHeight(), 10.0 * 2288 / 2355, 0.01);
    // 41.6667 is 10 points in layout units (10 / 72 * 300); times 2355 / 2048 that gives a line
    // height of about 47.9.
    EXPECT_NEAR(g.GetFontLineHeight(), 41.6667 * 2355 / 2048, 0.05);
    // The CR LF pair counts as one line break, so there are two lines of text.
    const TRectF twoLines = g.MeasureString("Line 1\r\nLine 2  ");
    EXPECT_NEAR(twoLines.Height(), 2 * g.GetFontLineHeight(), 1e-3);
    EXPECT_FLOAT_EQ(twoLines.Width(), g.GetTextWidth("Line 2")); // trailing blanks not counted
    // An empty string measures as an empty rectangle.
    EXPECT_EQ(g.MeasureString(QString()), TRectF());
}

TEST(Text, UnknownFamiliesBecomeArialAndBadSizesKeepTheFont)
{
    const QString text = QStringLiteral("Measurement");
    TZelGraphics g(zpuDocument);
    g.SetFont("Arial", 14);
    const float arial = g.GetTextWidth(text);

    // An unknown name and an empty name both fall back to the initial family and measure alike.
    g.SetFont("No Such Family 42", 14);
    EXPECT_EQ(g.FontFamily(), "Arial");
    EXPECT_FLOAT_EQ(g.GetTextWidth(text), arial);
    g.SetFont(QString(), 14);
    EXPECT_EQ(g.FontFamily(), "Arial");

    // A name the font configuration maps to an installed face is kept.
    g.SetFont("Times New Roman", 14);
    EXPECT_EQ(g.FontFamily(), "Times New Roman");
    EXPECT_NE(g.GetTextWidth(text), arial);

    g.SetFont("Arial", 14);
    // Zero, negative, NaN and infinite sizes leave the 14-point font in force.
    for (float bad : {0.0f, -3.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        g.SetFont("Arial", bad);
        EXPECT_FLOAT_EQ(g.GetTextWidth(text), arial) << bad;
    }
    g.SetFont("Arial", 1e9f);
    // An oversized request is clamped to MaxFontPoints.
    EXPECT_FLOAT_EQ(g.FontSize(), TZelGraphics::MaxFontPoints);
}

TEST(Text, DrawnTextScalesExactlyLikeGeometry)
{
    // The same text at zoom 1 and 2 on a 300-dpi page, and at zoom 1 on a 96-dpi page.
    const QString text = QStringLiteral("HHHHHHHH");
    // Draws the text at (20, 20) on a page of the given resolution and zoom, and returns its ink
    // width in device pixels.
    const auto inkWidth = [&text](int dpi, float zoom) {
        QImage page = MakePage(1200, 300, dpi);
        DrawOn(page, zpuDocument, [&](TZelGraphics &g) {
            g.SetZoom(zoom);
            g.SetFont("Arial", 20);
            g.DrawString(20, 20, text);
        });
        return kxtest::InkBounds(page).width();
    };
    const int atZoom1 = inkWidth(300, 1);
    TZelGraphics measure(zpuDocument);
    measure.SetFont("Arial", 20);
    const float measured = measure.GetTextWidth(text);
    // At 300 dpi and zoom 1 a page unit is one pixel, so the ink width and the measured width
    // agree within 6 %.
    EXPECT_NEAR(atZoom1, measured, measured * 0.06); // ink lacks only the side bearings
    EXPECT_NEAR(inkWidth(300, 2), 2 * atZoom1, 2 * atZoom1 * 0.02);
    // At 96 dpi the same text covers 96 / 300 as many pixels.
    EXPECT_NEAR(inkWidth(96, 1), atZoom1 * 96.0 / 300, atZoom1 * 96.0 / 300 * 0.04);
}

TEST(Text, RectangleTextIsAlignedWrappedAndClipped)
{
    const auto draw = [](TZelStringAlignment h, TZelStringAlignment v, const QString &text) {
        QImage page = MakePage(500, 300);
        DrawOn(page, zpuDocument, [&](TZelGraphics &g) {
            g.SetFont("Arial", 12);
            g.SetHTextAlign(h);
            g.SetVTextAlign(v);
            g.DrawString(TRectF(50, 50, 450, 250), text);
        });
        return page;
    };

    // Far in both directions puts the ink in the box's bottom right corner; the box spans 50 to
    // 450 across and 50 to 250 down.
    const QRect farFar = kxtest::InkBounds(draw(zsaFar, zsaFar, "OK"));
    EXPECT_GT(farFar.left(), 350);
    EXPECT_LE(farFar.right(), 450);
    EXPECT_GT(farFar.top(), 180);
    EXPECT_LE(farFar.bottom(), 250);

    const QRect centred = kxtest::InkBounds(draw(zsaCenter, zsaCenter, "OK"));
    // The box's centre is (250, 150).
    EXPECT_NEAR(centred.center().x(), 250, 3);
    EXPECT_NEAR(centred.center().y(), 150, 6);

    // An out-of-range alignment from a file acts as centre.
    const QRect odd = kxtest::InkBounds(draw(TZelStringAlignment(7), TZelStringAlignment(-1), "OK"));
    // Alignments of 7 and -1 give exactly the ink that centre and centre give.
    EXPECT_EQ(odd, centred);

    // Long text wraps inside the width (a word too long for a line breaks inside it)
    // and never leaves the rectangle.
    const QString longText = QStringLiteral("Characteristics_without_any_blank and several short words "
                                            "that go on and on until the box is full and beyond it");
    const QRect wrapped = kxtest::InkBounds(draw(zsaNear, zsaNear, longText));
    // Every edge of the ink stays inside the box, while the height and width show that several
    // lines filled most of it.
    EXPECT_GE(wrapped.left(), 50);
    EXPECT_LE(wrapped.right(), 450);
    EXPECT_GE(wrapped.top(), 50);
    EXPECT_LE(wrapped.bottom(), 250);
    EXPECT_GT(wrapped.height(), 150); // several lines
    EXPECT_GT(wrapped.width(), 350);
}

TEST(Text, PointTextIsPlacedByTheAlignments)
{
    const auto inkAround = [](TZelStringAlignment h, TZelStringAlignment v) {
        QImage page = MakePage(600, 300);
        DrawOn(page, zpuDocument, [&](TZelGraphics &g) {
            g.SetFont("Arial", 12);
            g.SetFontColorA(0xFF0000FF);
            g.SetHTextAlign(h);
            g.SetVTextAlign(v);
            g.DrawString(300, 150, "Line one\nLine two");
        });
        return kxtest::InkBounds(page);
    };
    const QRect nearNear = inkAround(zsaNear, zsaNear);
    // Near puts the point at the text's top left, far at its bottom right, centre in its middle.
    EXPECT_GE(nearNear.left(), 300);
    EXPECT_GE(nearNear.top(), 150);
    const QRect centred = inkAround(zsaCenter, zsaCenter);
    EXPECT_NEAR(centred.center().x(), 300, 4);
    EXPECT_NEAR(centred.center().y(), 150, 8);
    const QRect farFar = inkAround(zsaFar, zsaFar);
    EXPECT_LE(farFar.right(), 300);
    EXPECT_LE(farFar.bottom(), 150);
    EXPECT_GT(farFar.height(), 60); // two lines of about 48 units
}

TEST(Text, RectanglesWithoutWidthOrHeightDoNotBoundTheText)
{
    const auto draw = [](const std::function<void(TZelGraphics &)> &drawText) {
        QImage page = MakePage(600, 300);
        DrawOn(page, zpuDocument, [&](TZelGraphics &g) {
            g.SetFont("Arial", 12);
            g.SetHTextAlign(zsaCenter);
            g.SetVTextAlign(zsaFar);
            drawText(g);
        });
        return page;
    };
    const QString text = QStringLiteral("Nominal value 12.5");
    const QImage atPoint = draw([&](TZelGraphics &g) { g.DrawString(300, 150, text); });
    // A rectangle with neither width nor height draws exactly the same pixels as the point form.
    EXPECT_EQ(draw([&](TZelGraphics &g) { g.DrawString(TRectF(300, 150, 300, 150), text); }), atPoint);

    // Zero width: centred on x, not wrapped; zero height: ending at y, wrapped at the width.
    const QRect narrow =
        kxtest::InkBounds(draw([&](TZelGraphics &g) { g.DrawString(TRectF(300, 100, 300, 200), text); }));
    // No width: one line centred on x = 300, under 60 units high.
    EXPECT_NEAR(narrow.center().x(), 300, 4);
    EXPECT_LT(narrow.height(), 60);
    const QRect flat =
        kxtest::InkBounds(draw([&](TZelGraphics &g) { g.DrawString(TRectF(200, 150, 400, 150), text); }));
    // No height: the text ends at y = 150 and wraps at the 200-unit width onto more than one line.
    EXPECT_LE(flat.bottom(), 150);
    EXPECT_GT(flat.height(), 60);
}

// --- shapes and clipping ------------------------------------------------------------------------------------------

TEST(Shapes, PolygonIsClosed)
{
    QImage page = MakePage(300, 300);
    DrawOn(page, zpuDocument, [](TZelGraphics &g) {
        g.SetPen(0, 6);
        g.DrawPolygon({{50, 50}, {250, 50}, {150, 250}});
    });
    EXPECT_TRUE(kxtest::IsDark(page, 150, 50));
    EXPECT_TRUE(kxtest::IsDark(page, 200, 150));
    // (100, 150) lies on the side from (150, 250) back to (50, 50), which only closing the polygon
    // draws.
    EXPECT_TRUE(kxtest::IsDark(page, 100, 150)); // the closing side
    // Only the outline is drawn, so a point inside the triangle stays light.
    EXPECT_FALSE(kxtest::IsDark(page, 150, 110));
}

TEST(Shapes, WorldShapesFollowTheMapping)
{
    QImage page = MakePage(400, 200);
    DrawOn(page, zpuDocument, [](TZelGraphics &g) {
        g.SetPort(TRectF(0, 0, 400, 200));
        g.SetWorld(TRectF(0, 10, 10, 0)); // 40 units per x, 20 per y, y upward
        g.SetBrushColor(TAlphaColor(0xFFFF0000));
        g.FillCircleW(2.5f, 5, 1, zroHorizontal); // radius 40
        g.FillCircleW(7.5f, 5, 1, zroVertical);   // radius 20
        g.SetBrushColor(TAlphaColor(0xFF0000FF));
        g.FillRectangleW(4, 1, 2, 2); // y 1..3 maps to 180..140: drawn although upside down
    });
    // The first circle's centre (2.5, 5) maps to (100, 100), and its radius of 1 world unit is 40
    // across: 35 pixels right is inside.
    EXPECT_TRUE(Near(page.pixel(100 + 35, 100), red));
    // The second circle at (300, 100) takes its radius from y, 20 rows: 15 pixels out is inside
    // and 25 is outside.
    EXPECT_TRUE(Near(page.pixel(300 + 15, 100), red));
    EXPECT_TRUE(Near(page.pixel(300 + 25, 100), white));
    // The rectangle from (4, 1) spans x 160 to 240 and rows 140 to 180, so (200, 160) is blue and
    // row 130 is not.
    EXPECT_TRUE(Near(page.pixel(200, 160), blue));
    EXPECT_TRUE(Near(page.pixel(200, 130), white));
}

// Tall translucent fills are blended in bands of device rows (see fillInBands): the
// result is the one plain fill gives, without seams where the bands meet.
TEST(Shapes, TallTranslucentFillsEqualOnePlainFill)
{
    const QRectF rect(10.3, 7.7, 300.5, 1100.2);
    QImage reference = MakePage(400, 1200);
    {
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill's page rectangle, 7.7 to 1107.9 down, covers device rows from about 7 to about
        // 1030 at this scale.
        painter.scale(1.37, 0.93); // a zoom that puts the fill's edges between pixels
        painter.fillRect(rect, QColor(0, 0, 200, 120));
    }
    QImage page = MakePage(400, 1200);
    {
        QPainter painter(&page);
        painter.scale(1.37, 0.93);
        TZelGraphics g(painter, zpuPixel);
        // Alpha 0x78 is 120 and blue 0xC8 is 200, the same colour as the reference fill.
        g.SetBrushColor(TAlphaColor(0x780000C8));
        g.FillRectangle(float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height()));
    }
    int differing = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            differing += Near(page.pixel(x, y), reference.pixel(x, y), 2) ? 0 : 1;
    EXPECT_EQ(differing, 0);
}

TEST(Shapes, NonFiniteCoordinatesDrawNothing)
{
    QImage page = MakePage(100, 100);
    DrawOn(page, zpuDocument, [](TZelGraphics &g) {
        // Each call below has one non-finite coordinate, and none of them may leave a mark.
        const float nan = std::nanf("");
        g.SetBrushColor(TAlphaColor(0xFF000000));
        g.FillRectangle(nan, 0, 50, 50);
        g.DrawLine(0, 0, std::numeric_limits<float>::infinity(), 50);
        g.FillPolygon({{0, 0}, {nan, 50}, {50, 50}});
        g.DrawString(TRectF(0, 0, nan, 50), "x");
    });
    EXPECT_TRUE(kxtest::IsBlank(page));
}

TEST(Shapes, DashedLineToTheClampedInfinityFinishes)
{
    // A wild value maps to 2^31; a dashed line to it must be drawn (clipped) at once.
    QImage page = MakePage(200, 100);
    DrawOn(page, zpuDocument, [](TZelGraphics &g) {
        g.SetPort(TRectF(0, 0, 200, 100));
        g.SetWorld(TRectF(0, 0, 1, 1));
        g.SetPen(0, 2, zdsDot);
        // 1e12 in a world of 0 to 1 maps far past the int range and is clamped to 2^31; the dotted
        // line from x = 0 must still be drawn, starting with a dot at the image's left edge.
        g.DrawLineW(0, 0.5f, 1e12f, 0.5f);
    });
    EXPECT_TRUE(kxtest::IsDark(page, 1, 50));
}

// Tall translucent fills are blended band by band on raster devices; every pixel must
// come out as one antialiased fill of the whole rectangle makes it, whatever the
// resolution, pixel ratio and clip.
TEST(Fills, TranslucentRectanglesBlendExactlyAsOneFill)
{
    struct Case
    {
        const char *name;
        int dpi;
        int pixelRatio;
        bool callerClip;   // a rectangle the caller clips to
        bool callerRegion; // two rectangles the caller clips to
        bool ownClip;
        bool callerScale = false; // the caller scales across and down unevenly
    };
    const Case cases[] = {
        {"plain", 300, 1, false, false, false},          {"screen resolution", 96, 1, false, false, false},
        {"pixel ratio 2", 300, 2, false, false, false},  {"caller's clip", 300, 1, true, false, false},
        {"own clip", 96, 1, false, false, true},         {"caller's and own clip", 300, 2, true, false, true},
        {"caller's region", 300, 1, false, true, false}, {"caller's uneven scale", 300, 1, true, false, false, true},
    };
    // A fixed seed, so the 320 fills are the same on every run.
    QRandomGenerator random(20240607);
    // Every background pixel is at least half opaque and premultiplied, so blending errors show.
    QImage background(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x)
            background.setPixel(x, y,
                                qPremultiply(qRgba(int(random.bounded(256)), int(random.bounded(256)),
                                                   int(random.bounded(256)), 128 + int(random.bounded(128)))));
    const auto uniform = [&random](double low, double high) { return low + random.generateDouble() * (high - low); };

    for (const Case &c : cases) {
        for (int i = 0; i < 40; ++i) {
            const float zoom = float(uniform(0.3, 3));
            // Corners are drawn independently, so right may lie left of left and bottom above top;
            // the reference normalizes the rectangle.
            const TRectF rect(float(uniform(-200, 600)), float(uniform(-200, 500)), float(uniform(-200, 900)),
                              float(uniform(-200, 800)));
            const TRectF clip(float(uniform(0, 200)), float(uniform(0, 150)), float(uniform(200, 500)),
                              float(uniform(150, 400)));
            // Alpha from 1 to 254, so every fill is translucent and takes the banded path.
            const TAlphaColor colour = TAlphaColor(random.bounded(1, 255)) << 24 | (random.generate() & 0xFFFFFF);
            SCOPED_TRACE(testing::Message() << c.name << ", fill " << i);

            const auto page = [&] {
                QImage image = background.copy();
                // Dots per inch converted to dots per metre, the unit QImage stores.
                const int dotsPerMeter = int(std::lround(c.dpi / 0.0254));
                image.setDotsPerMeterX(dotsPerMeter);
                image.setDotsPerMeterY(dotsPerMeter);
                image.setDevicePixelRatio(c.pixelRatio);
                return image;
            };
            // Sets the caller's own scale and clips; both images receive this same setup before
            // the surface is involved.
            const auto setUpAsCaller = [&](QPainter &painter) {
                if (c.callerScale)
                    painter.scale(1.37, 0.93);
                if (c.callerClip)
                    painter.setClipRect(QRect(30, 20, 120, 100));
                if (c.callerRegion)
                    painter.setClipRegion(QRegion(0, 0, 150, 150) + QRegion(100, 50, 100, 80));
            };

            QImage banded = page();
            QTransform pageTransform;
            {
                QPainter painter(&banded);
                setUpAsCaller(painter);
                TZelGraphics g(painter, zpuDocument);
                g.SetZoom(zoom);
                if (c.ownClip)
                    g.SetClip(clip);
                g.SetBrushColor(colour);
                g.FillRectangle(rect);
                // Read while the surface is still alive, so the reference uses the very transform
                // the fill ran under.
                pageTransform = painter.worldTransform();
            }
            QImage whole = page();
            {
                QPainter painter(&whole);
                setUpAsCaller(painter);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setWorldTransform(pageTransform);
                if (c.ownClip)
                    painter.setClipRect(clip.toQRectF(), painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
                painter.fillRect(rect.toQRectF().normalized(), QColor::fromRgba(colour));
            }
            // Exact equality of every pixel, stopping at the first fill that differs.
            ASSERT_EQ(banded, whole);
        }
    }
}

TEST(Clipping, RectangleEllipseAndTheCallersClip)
{
    QImage page = MakePage(400, 400);
    {
        QPainter painter(&page);
        // Clips away everything right of x = 250 before the surface exists.
        painter.setClipRect(0, 0, 250, 400); // the caller's clip stays in force
        TZelGraphics g(painter, zpuDocument);
        g.SetClip(TRectF(100, 100, 300, 300), zelEllipse);
        g.SetBrushColor(TAlphaColor(0xFFFF0000));
        g.FillRectangle(0, 0, 400, 400);
        // Removes only the surface's own ellipse; the caller's clip still cuts the blue square at
        // (350, 350) away completely.
        g.ResetClip();
        g.SetBrushColor(TAlphaColor(0xFF0000FF));
        g.FillRectangle(0, 0, 50, 50);
        g.FillRectangle(350, 350, 50, 50);
    }
    EXPECT_TRUE(Near(page.pixel(200, 200), red));
    EXPECT_TRUE(Near(page.pixel(110, 110), white)); // inside the rectangle, outside the ellipse
    EXPECT_TRUE(Near(page.pixel(280, 200), white)); // inside the ellipse, outside the caller's clip
    EXPECT_TRUE(Near(page.pixel(25, 25), blue));
    EXPECT_TRUE(Near(page.pixel(375, 375), white));
}

// --- pictures --------------------------------------------------------------------------------------------------

class Pictures : public testing::Test
{
protected:
    // Clears pictures decoded by earlier tests, so the cache test below starts with nothing
    // stored.
    void SetUp() override { ClearPictureCache(); }

    // Draws one picture file into a box on a 400 by 300 page, in document units at the given zoom.
    QImage drawFile(const QString &fileName, TRectF box, TZelStringAlignment h, TZelStringAlignment v, float zoom = 1)
    {
        QImage page = MakePage(400, 300);
        DrawOn(page, zpuDocument, [&](TZelGraphics &g) {
            g.SetZoom(zoom);
            g.DrawImage(fileName, box, h, v);
        });
        return page;
    }

    kxtest::TempDir dir;
};

TEST_F(Pictures, FittedKeepingTheRatioAndAligned)
{
    const QString wide = dir.write("wide.png", encoded(solidPicture(200, 100, Qt::red), "PNG"));
    const QString tall = dir.write("tall.png", encoded(solidPicture(100, 200, Qt::red), "PNG"));
    // A square box from 100 to 200 on each axis.
    const TRectF box(100, 100, 200, 200);
    const struct
    {
        QString file;
        TZelStringAlignment h, v;
        QRect expected; // where the picture lands inside the box
    } cases[] = {
        {wide, zsaNear, zsaCenter, QRect(100, 125, 100, 50)}, // 100 x 50, moved down by 25
        {wide, zsaCenter, zsaNear, QRect(100, 100, 100, 50)}, {wide, zsaNear, zsaFar, QRect(100, 150, 100, 50)},
        {tall, zsaNear, zsaNear, QRect(100, 100, 50, 100)},   {tall, zsaCenter, zsaNear, QRect(125, 100, 50, 100)},
        {tall, zsaFar, zsaFar, QRect(150, 100, 50, 100)},
    };
    for (const auto &c : cases) {
        const QImage page = drawFile(c.file, box, c.h, c.v);
        // Probes 3 pixels inside the expected place must be red, and 3 pixels outside must be
        // white when they still lie in the box.
        const QRect inner = c.expected.adjusted(3, 3, -3, -3);
        for (QPoint p : {inner.topLeft(), inner.bottomRight(), inner.center()})
            EXPECT_TRUE(Near(page.pixel(p), red)) << c.expected.x() << "," << c.expected.y();
        const QRect outer = c.expected.adjusted(-3, -3, 3, 3);
        for (QPoint p : {QPoint(outer.left(), inner.center().y()), QPoint(outer.right(), inner.center().y()),
                         QPoint(inner.center().x(), outer.top()), QPoint(inner.center().x(), outer.bottom())})
            if (QRect(100, 100, 100, 100).contains(p)) {
                EXPECT_TRUE(Near(page.pixel(p), white)) << c.expected.x() << "," << c.expected.y();
            }
    }
}

TEST_F(Pictures, IntegerBoxRoundsSizeAndOffsets)
{
    // 200 x 100 in 101 x 101: height 50.5 gives 50, the offset 25.5 gives 26.
    const QString wide = dir.write("wide.png", encoded(solidPicture(200, 100, Qt::red), "PNG"));
    QImage page = MakePage(200, 200);
    // The picture lands on rows 26 to 75.
    DrawOn(page, zpuDocument, [&](TZelGraphics &g) { g.DrawImage(wide, 0, 0, 101, 101, zsaCenter, zsaCenter); });
    EXPECT_TRUE(Near(page.pixel(50, 25), white, 10));
    EXPECT_TRUE(Near(page.pixel(50, 26), red, 10));
    EXPECT_TRUE(Near(page.pixel(50, 75), red, 10));
    EXPECT_TRUE(Near(page.pixel(50, 76), white, 10));
}

TEST_F(Pictures, KxbPicturesAreDrawnThroughThePictureLoader)
{
    // 3 x 2: red, red, red / red, blue, blue.
    const QString kxb = dir.write("part.kxb", QByteArray::fromHex("030002000004"
                                                                  "0c0209"));
    // Each source pixel is stretched over 100 by 100 units of the 300 by 200 box, and the probes
    // sit at the cells' centres.
    const QImage page = drawFile(kxb, TRectF(0, 0, 300, 200), zsaNear, zsaNear);
    for (QPoint p : {QPoint(50, 50), QPoint(150, 50), QPoint(250, 50), QPoint(50, 150)})
        EXPECT_TRUE(Near(page.pixel(p), red)) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(150, 150), QPoint(250, 150)})
        EXPECT_TRUE(Near(page.pixel(p), blue)) << p.x() << "," << p.y();
}

TEST_F(Pictures, LargeAndSmallPicturesAtSeveralZooms)
{
    // Drawn smaller than they are (a scaled copy on raster pages) and larger.
    const QString large = dir.write("large.png", encoded(twoColourPicture(2000, 1000), "PNG"));
    const QString small = dir.write("small.bmp", encoded(twoColourPicture(20, 10), "BMP"));
    for (const QString &file : {large, small}) {
        for (float zoom : {1.0f, 0.5f}) {
            // The 2:1 picture fills the box's width at 200 by 100 and is centred down it, on rows
            // 90 to 190.
            const QImage page = drawFile(file, TRectF(40, 40, 240, 240), zsaNear, zsaCenter, zoom);
            // Device box: 200 x 100 units at (40, 90), times the zoom.
            const auto at = [zoom](double x, double y) { return QPoint(int(x * zoom), int(y * zoom)); };
            EXPECT_TRUE(Near(page.pixel(at(60, 140)), red)) << file.toStdString() << " zoom " << zoom;
            EXPECT_TRUE(Near(page.pixel(at(220, 140)), blue)) << file.toStdString() << " zoom " << zoom;
            EXPECT_TRUE(Near(page.pixel(at(140, 80)), white)) << file.toStdString() << " zoom " << zoom;
            EXPECT_TRUE(Near(page.pixel(at(140, 200)), white)) << file.toStdString() << " zoom " << zoom;
        }
    }
}

TEST_F(Pictures, WhatCannotBeReadDrawsNothing)
{
    const QString fifo = dir.file("pipe.png");
    // The named pipe has to exist for its case to test anything.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder.png");
    // A missing file, text, a cut-off PNG, two malformed picture-loader files, a directory, a
    // named pipe and an empty name: each must leave the page blank.
    const QString unreadable[] = {
        dir.file("missing.png"),
        dir.write("text.png", "this is not a picture"),
        dir.write("truncated.png", encoded(solidPicture(50, 50, Qt::red), "PNG").left(40)),
        dir.write("empty.kxb", QByteArray::fromHex("0000050000")), // width 0, no runs
        dir.write("overrun.kxb", QByteArray::fromHex("0200010000"
                                                     "09ff")),
        dir.file("folder.png"),
        fifo,
        QString(),
    };
    for (const QString &file : unreadable) {
        const QImage page = drawFile(file, TRectF(0, 0, 300, 200), zsaCenter, zsaCenter);
        EXPECT_TRUE(kxtest::IsBlank(page)) << file.toStdString();
    }
}

TEST_F(Pictures, BoxesWithoutAreaDrawNothing)
{
    const QString wide = dir.write("wide.png", encoded(solidPicture(200, 100, Qt::red), "PNG"));
    // Zero width, zero height, and right and bottom above left and top.
    for (const TRectF &box : {TRectF(10, 10, 10, 100), TRectF(10, 10, 100, 10), TRectF(100, 100, 10, 10)})
        EXPECT_TRUE(kxtest::IsBlank(drawFile(wide, box, zsaNear, zsaNear)));
    QImage page = MakePage(100, 100);
    DrawOn(page, zpuDocument, [&](TZelGraphics &g) { g.DrawImage(wide, 0, 0, 0, 50, zsaNear, zsaNear); });
    EXPECT_TRUE(kxtest::IsBlank(page));
}

TEST_F(Pictures, FilesAreDecodedOnceAndReadAgainWhenTheyChange)
{
    // An hour in the past, so the later stamp 60 seconds on is a different time and no future.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-3600);
    const QString file = dir.write("part.bmp", encoded(solidPicture(200, 100, Qt::red), "BMP"));
    kxtest::TempDir::setModified(file, stamp);
    const TRectF box(0, 0, 200, 100);
    EXPECT_TRUE(Near(drawFile(file, box, zsaNear, zsaNear).pixel(100, 50), red));

    // Same size, same time: the decoded picture is used, the file is not read again.
    dir.write("part.bmp", encoded(solidPicture(200, 100, Qt::blue), "BMP"));
    kxtest::TempDir::setModified(file, stamp);
    // The cache still hands out the red picture, so it decided by size and time alone.
    EXPECT_TRUE(Near(drawFile(file, box, zsaNear, zsaNear).pixel(100, 50), red));

    // A new time: read again.
    kxtest::TempDir::setModified(file, stamp.addSecs(60));
    EXPECT_TRUE(Near(drawFile(file, box, zsaNear, zsaNear).pixel(100, 50), blue));

    // Gone: nothing, although it was decoded before.
    QFile::remove(file);
    EXPECT_TRUE(kxtest::IsBlank(drawFile(file, box, zsaNear, zsaNear)));
}

TEST_F(Pictures, StreamsAndDecodedPictures)
{
    // An in-memory stream holding a PNG of 200 by 100, left red and right blue.
    QBuffer picture;
    picture.setData(encoded(twoColourPicture(200, 100), "PNG"));
    picture.open(QIODevice::ReadOnly);
    QBuffer garbage;
    // Starts like a GIF but holds no picture, so it must decode to nothing.
    garbage.setData("GIF89a but nothing else");
    garbage.open(QIODevice::ReadOnly);

    QImage page = MakePage(400, 300);
    DrawOn(page, zpuDocument, [&](TZelGraphics &g) {
        g.DrawImage(picture, 0, 0, 200, 200, zsaNear, zsaNear);
        g.DrawImage(garbage, 200, 0, 200, 200, zsaNear, zsaNear);
        g.DrawImage(QImage(), TRectF(0, 200, 100, 300), zsaNear, zsaNear);
        g.DrawImage(solidPicture(10, 10, Qt::blue), TRectF(300, 200, 400, 300), zsaNear, zsaNear);
    });
    // The picture fills the box's width at 200 by 100 from its top left, so x 50 is red, x 150 is
    // blue and the box below row 100 stays white.
    EXPECT_TRUE(Near(page.pixel(50, 50), red));
    EXPECT_TRUE(Near(page.pixel(150, 50), blue));
    EXPECT_TRUE(Near(page.pixel(100, 150), white));
    EXPECT_TRUE(kxtest::IsBlank(page.copy(200, 0, 200, 200)));
    EXPECT_TRUE(kxtest::IsBlank(page.copy(0, 200, 100, 100)));
    // A 10 by 10 decoded picture stretched over the 100 by 100 box fills it with blue.
    EXPECT_TRUE(Near(page.pixel(350, 250), blue));
}
