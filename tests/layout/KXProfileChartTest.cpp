#include "layout/objects/KXProfileChart.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/platform/KxDateTime.h"
#include "layout/RenderProbe.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

using namespace kxtest;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QRgb rgbOf(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

const QRgb kRed = rgbOf(0x0000FF);     // index 12
const QRgb kGreen = rgbOf(0x008000);   // index 2
const QRgb kBlue = rgbOf(0xFF0000);    // index 9
const QRgb kYellow = rgbOf(0x00FFFF);  // index 14
const QRgb kDarkRed = rgbOf(0x0000C0); // index 4
const QRgb kSilver = rgbOf(0xC0C0C0);
const QRgb kWhite = qRgb(255, 255, 255);

// The profile sketched for the gauges (see the reader's tests).
const QString kSample = "$SCANNER 2 0.05\r\n"
                        "PROFILE 1\r\n"
                        "-12.000 -1.200 12\r\n"
                        "-11.600 -1.200 12\r\n"
                        "-11.550 -1.200 12\r\n"
                        "$GAIN 2\r\n"
                        "0.000 0.000 12\r\n"
                        "1.000 -0.500 12\r\n"
                        "3.200 -2.500 2\r\n"
                        "8.000 -6.000 2\r\n"
                        "POINT -0.512 0.830 0 9\r\n"
                        "POINT 1.000 1.000 7 14\r\n"
                        "LINE -4.0 1.2 4.0 1.2 4\r\n"
                        "POLY 0 0 0 0 0.0 0.5 1.25 0 9\r\n"
                        "ENDSCAN\r\n";

// A chart on an opaque white background without a frame, so every ink is its own.
void plain(TKXProfileChart &chart, const TRect &bounds)
{
    chart.SetColor(0xFFFFFFFF);
    chart.SetPenSize(0);
    chart.SetBoundsRect(bounds);
}

// Draws the chart on a 300-dpi page: one layout unit is one pixel.
QImage render(TKXProfileChart &chart, QSize pageSize = {1400, 1000})
{
    QImage page = MakePage(pageSize.width(), pageSize.height());
    DrawOn(page, zpuDocument, [&](TZelGraphics &g) { chart.Draw(g); });
    return page;
}

// Where a profile point lands, from the chart's scale and the plot it drew in.
QPointF pixelOf(const TKXProfileChart &chart, double x, double y)
{
    const TRectF port(chart.ChartRect());
    const double k = port.Width() / (double(chart.ScaleRight()) - chart.ScaleLeft());
    const double top = chart.ScaleVertCenter() + port.Height() / k / 2;
    return {port.Left + (x - chart.ScaleLeft()) * k, port.Top + (top - y) * k};
}

QRgb colorAt(const QImage &page, QPointF p) { return page.pixel(int(std::floor(p.x())), int(std::floor(p.y()))); }

QRgb colorAt(const QImage &page, const TKXProfileChart &chart, double x, double y)
{
    return colorAt(page, pixelOf(chart, x, y));
}

::testing::AssertionResult isColor(QRgb actual, QRgb expected)
{
    if (Near(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << std::hex << actual << " is not near " << expected;
}

// The colour at a point of the profile, or right beside it: a line's antialiased edge
// may fall on the pixel that holds the exact point.
::testing::AssertionResult drawnIn(const QImage &page, const TKXProfileChart &chart, double x, double y, QRgb expected)
{
    const QPointF p = pixelOf(chart, x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Near(colorAt(page, p + QPointF(dx, dy)), expected))
                return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << std::hex << colorAt(page, p) << " is not near " << expected;
}

bool inkInRows(const QImage &page, int fromRow, int toRow)
{
    for (int y = std::max(fromRow, 0); y < std::min(toRow, page.height()); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!Near(page.pixel(x, y), kWhite, 60))
                return true;
    return false;
}

class TFakeScanSource : public TKXScanSource
{
public:
    std::optional<QString> Newest;
    std::optional<QString> NewestSelectedMeasID() const override { return Newest; }
};

} // namespace

// --- drawing --------------------------------------------------------------------------------------

TEST(KXProfileChartTest, DrawsTheSampleProfileToScale)
{
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetText(kSample);
    chart.AutoScale();
    chart.SetResolution(0.3f);
    const QImage page = render(chart);

    // The first two points are joined; the third (0.05 away) is skipped, and the
    // polyline goes on to the real point (0, 0) and on from it (a "$" line between
    // does not end the block).
    EXPECT_TRUE(drawnIn(page, chart, -11.8, -1.2, kRed));
    EXPECT_TRUE(drawnIn(page, chart, -5.8, -0.6, kRed));
    EXPECT_TRUE(drawnIn(page, chart, 0.5, -0.25, kRed));
    // The colour change starts a new polyline: nothing between the red and the green.
    EXPECT_FALSE(drawnIn(page, chart, 2.1, -1.5, kRed));
    EXPECT_FALSE(drawnIn(page, chart, 2.1, -1.5, kGreen));
    EXPECT_TRUE(drawnIn(page, chart, 5.6, -4.25, kGreen));

    // Blue square around (-0.512, 0.83): its left side is inked, its middle is not.
    EXPECT_TRUE(drawnIn(page, chart, -0.612, 0.83, kBlue));
    EXPECT_FALSE(drawnIn(page, chart, -0.512, 0.83, kBlue));
    // Style 7: a filled yellow circle.
    EXPECT_TRUE(drawnIn(page, chart, 1.0, 1.0, kYellow));
    EXPECT_TRUE(drawnIn(page, chart, 2.5, 1.2, kDarkRed));
    // The circle: its outline, not its centre.
    EXPECT_TRUE(drawnIn(page, chart, 1.25, 0.5, kBlue));
    EXPECT_TRUE(drawnIn(page, chart, 0.0, 1.75, kBlue));
    EXPECT_FALSE(drawnIn(page, chart, 0.6, 0.5, kBlue));

    // Nothing is drawn outside the plot.
    const TRect port = chart.ChartRect();
    EXPECT_TRUE(drawnIn(page, chart, -12.5, -1.2, kWhite));
    EXPECT_LT(pixelOf(chart, -12.5, -1.2).x(), port.Left);
}

TEST(KXProfileChartTest, ProfileOnlyDrawsThePolylineAlone)
{
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetText(kSample);
    chart.AutoScale();
    chart.SetProfileOnly(true);
    const QImage page = render(chart);

    EXPECT_TRUE(drawnIn(page, chart, -11.8, -1.2, kRed));
    EXPECT_TRUE(drawnIn(page, chart, 5.6, -4.25, kGreen));
    EXPECT_FALSE(drawnIn(page, chart, -0.612, 0.83, kBlue));
    EXPECT_FALSE(drawnIn(page, chart, 1.0, 1.0, kYellow));
    EXPECT_FALSE(drawnIn(page, chart, 2.5, 1.2, kDarkRed));
    EXPECT_FALSE(drawnIn(page, chart, 1.25, 0.5, kBlue));
}

TEST(KXProfileChartTest, ResolutionSkipsPointsNearTheLastOneDrawn)
{
    // (0, 0) starts the polyline, (1, 1) is joined, (1.2, 1) lies within 0.3 and is
    // skipped, (1.6, 1) is 0.6 from (1, 1) and joined to it.
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetText("PROFILE\n0 0 12\n1 1 12\n1.2 1 12\n1.6 1 12\n");
    chart.SetScaleLeft(-1);
    chart.SetScaleRight(2);
    chart.SetScaleVertCenter(0.5);
    chart.SetResolution(0.3f);
    QImage page = render(chart);
    EXPECT_TRUE(drawnIn(page, chart, 0.5, 0.5, kRed));
    EXPECT_TRUE(drawnIn(page, chart, 1.3, 1, kRed)); // on the segment to (1.6, 1)

    chart.SetText("PROFILE\n0 0 12\n1 1 12\n1.2 1 12\n");
    page = render(chart);
    EXPECT_TRUE(drawnIn(page, chart, 0.5, 0.5, kRed));
    EXPECT_FALSE(drawnIn(page, chart, 1.1, 1, kRed));

    // A resolution that is not a number joins every point.
    chart.SetResolution(std::nanf(""));
    page = render(chart);
    EXPECT_TRUE(drawnIn(page, chart, 1.1, 1, kRed));
}

TEST(KXProfileChartTest, MarkerStyles)
{
    // Large markers: the scale is two units wide, so d = 0.1 is about 55 pixels.
    struct Case
    {
        int style;
        std::vector<std::pair<double, double>> inked; // offsets from the marker in d
        std::vector<std::pair<double, double>> clear;
    };
    const Case cases[] = {
        {0, {{-1, 0}, {1, 0}, {0, 1}, {0, -1}}, {{0, 0}}},      // square
        {1, {{-0.5, 0.5}, {0.5, -0.5}}, {{0, 0}, {-0.9, 0.9}}}, // diamond
        {2, {{0, -2}, {0.5, -1}}, {{0, -1}, {0, 1}}},           // apex on top, base below
        {3, {{0, 2}, {0.5, 1}}, {{0, 1}, {0, -1}}},             // base above
        {15, {{0, 2}, {0.5, 1}}, {{0, 1}, {0, -1}}},
        {4, {{0, 0}, {-0.9, 0}, {0, 0.9}}, {{0.5, 0.5}}},   // plus
        {5, {{0, 0}, {0.5, 0.5}, {-0.5, 0.5}}, {{0, 0.5}}}, // cross
        {10, {{0, 0}}, {{0.3, 0}}},                         // a dot of one unit
        {7, {{0, 0}, {0.8, 0}, {0, 0.8}}, {{0.8, 0.8}}},    // filled circle
        {-1, {{0, 0}, {0.8, 0}}, {{0.8, 0.8}}},             // no integer: circle
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        TKXProfileChart chart;
        plain(chart, TRect::Bounds(50, 50, 1200, 800));
        chart.SetText(QString("POINT 0 0 %1 9").arg(c.style == -1 ? QString("x") : QString::number(c.style)));
        chart.SetScaleLeft(-1);
        chart.SetScaleRight(1);
        chart.SetScaleVertCenter(0);
        const QImage page = render(chart);
        for (const auto &[dx, dy] : c.inked)
            EXPECT_TRUE(drawnIn(page, chart, dx * 0.1, dy * 0.1, kBlue)) << dx << ", " << dy;
        for (const auto &[dx, dy] : c.clear)
            EXPECT_FALSE(drawnIn(page, chart, dx * 0.1, dy * 0.1, kBlue)) << dx << ", " << dy;
    }
}

TEST(KXProfileChartTest, UnknownColourIndexDrawsSilver)
{
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetText("PROFILE\n-5 3 99\n5 3 99\nLINE -5 -3 5 -3 x\n");
    chart.SetScaleLeft(-10);
    chart.SetScaleRight(10);
    chart.SetScaleVertCenter(0);
    const QImage page = render(chart);
    EXPECT_TRUE(drawnIn(page, chart, 1, 3, kSilver));
    EXPECT_TRUE(drawnIn(page, chart, 1, -3, kSilver));
}

TEST(KXProfileChartTest, GridLinesEveryFiveUnitsAndLabels)
{
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetScaleLeft(-12);
    chart.SetScaleRight(8);
    chart.SetScaleVertCenter(-3);
    const QImage page = render(chart);
    const QRgb gridGrey = qRgb(196, 196, 196); // black at alpha 59 on white
    for (double x : {-10.0, -5.0, 0.0, 5.0})
        EXPECT_TRUE(Near(colorAt(page, chart, x, -2.2), gridGrey, 20)) << x;
    for (double y : {-5.0, 0.0})
        EXPECT_TRUE(Near(colorAt(page, chart, -7.3, y), gridGrey, 20)) << y;
    EXPECT_TRUE(drawnIn(page, chart, -7.3, -2.2, kWhite));

    // Labels below the plot and left of it.
    const TRect port = chart.ChartRect();
    EXPECT_TRUE(inkInRows(page, port.Bottom + 2, chart.Top() + chart.Height()));
    const QImage leftMargin = page.copy(chart.Left(), port.Top, port.Left - chart.Left() - 1, port.Height());
    EXPECT_FALSE(IsBlank(leftMargin));
}

TEST(KXProfileChartTest, GridOfAHugeScaleThinsOut)
{
    // Every 5 units over 200,000 units would be 40,000 lines, a grey plot that takes
    // seconds to draw; the step grows instead, and most of the plot stays white.
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetScaleLeft(-100000);
    chart.SetScaleRight(100000);
    chart.SetScaleVertCenter(0);
    const QImage page = render(chart);
    const TRect port = chart.ChartRect();
    int white = 0;
    for (int x = port.Left; x < port.Right; ++x)
        white += Near(page.pixel(x, port.Top + port.Height() / 3), kWhite, 10);
    EXPECT_GT(white, port.Width() / 2);
}

TEST(KXProfileChartTest, HorizontalGridStaysInsideThePlot)
{
    // A plot from about y 13.5 to 26.5 (and the same below zero): a line at 10 (or
    // -10) and its label would lie outside, above or below the chart.
    for (float centre : {20.0f, -20.0f}) {
        SCOPED_TRACE(centre);
        TKXProfileChart chart;
        plain(chart, TRect::Bounds(100, 300, 1200, 800));
        chart.SetScaleLeft(0);
        chart.SetScaleRight(20);
        chart.SetScaleVertCenter(centre);
        const QImage page = render(chart, {1400, 1400});
        EXPECT_FALSE(inkInRows(page, 0, chart.Top()));
        EXPECT_FALSE(inkInRows(page, chart.Top() + chart.Height(), page.height()));
        // The lines inside are drawn.
        EXPECT_TRUE(Near(colorAt(page, chart, 12.5, centre), qRgb(196, 196, 196), 20));
    }
}

TEST(KXProfileChartTest, AutoScale)
{
    struct Case
    {
        const char *text;
        float left, right, centre;
    };
    const Case cases[] = {
        {"", -15, 15, -4},                                // no lines
        {"POINT 1 1 0 9\nLINE 0 0 1 1 4\n", -15, 15, -4}, // no profile point
        {"PROFILE\n-1 -1 12\n", -15, 15, -4},             // only "no point"
        {"PROFILE\n-12 -1 12\n8 -6 12\n-1 -1 12\n", -12, 8, -3.5},
        {"PROFILE\n3 2 12\n3 -4 12\n", 2, 4, -1}, // all at one x
        {"PROFILE\n3 2 12\n", 2, 4, 2},           // one point
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TKXProfileChart chart;
        chart.SetScaleLeft(100);
        chart.SetText(c.text);
        chart.AutoScale();
        EXPECT_EQ(chart.ScaleLeft(), c.left);
        EXPECT_EQ(chart.ScaleRight(), c.right);
        EXPECT_EQ(chart.ScaleVertCenter(), c.centre);
    }
}

TEST(KXProfileChartTest, ScaleWithoutWidthDrawsOnlyTheBackground)
{
    for (const auto &[left, right] : {std::pair{5.0f, 5.0f}, {5.0f, -5.0f}, {0.0f, std::nanf("")}}) {
        TKXProfileChart chart;
        plain(chart, TRect::Bounds(50, 50, 600, 400));
        chart.SetColor(0xFF00FF00);
        chart.SetText(kSample);
        chart.SetScaleLeft(left);
        chart.SetScaleRight(right);
        const QImage page = render(chart, {700, 500});
        EXPECT_TRUE(IsBlank(page.copy(50, 50, 600, 400), qRgb(0, 255, 0)));
    }
}

TEST(KXProfileChartTest, MovingObjectShowsOnlyTheGrid)
{
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetText(kSample);
    chart.AutoScale();
    chart.SetState(gosMoving);
    const QImage page = render(chart);
    EXPECT_FALSE(drawnIn(page, chart, -11.8, -1.2, kRed));
    EXPECT_TRUE(Near(colorAt(page, chart, -10, -2.2), qRgb(196, 196, 196), 20));
}

TEST(KXProfileChartTest, TitleBandWithTheFeatureName)
{
    TFeature feature;
    feature.SetName("D01");
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetFeature(&feature);
    const QImage page = render(chart);
    EXPECT_TRUE(isColor(page.pixel(55, 55), kSilver));
    EXPECT_GT(chart.ChartRect().Top, 50 + 30); // the plot starts below the band

    chart.SetFeature(nullptr);
    const QImage untitled = render(chart);
    EXPECT_TRUE(isColor(untitled.pixel(55, 55), kWhite));
}

// --- size --------------------------------------------------------------------------------------------

TEST(KXProfileChartTest, ResizeFromTheWidthOfFifteen)
{
    TZelGraphics measure(ZelGraphics::LayoutPageUnit);
    measure.SetFont("Arial", 10);
    const double n = std::ceil(measure.GetTextWidth("15"));
    const double l = std::ceil(measure.GetFontLineHeight());
    measure.SetFont("Arial", 13);
    const double t = std::ceil(measure.GetFontLineHeight());

    TKXProfileChart chart;
    const TRect outer{0, 0, 3000, 2000};
    const TRect inner{500, 500, 2500, 1500};
    chart.SetBoundsRect(TRect::Bounds(2900, 100, 10, 10));
    chart.Resize(nullptr, {2600, 900}, inner, outer, oalRight);
    EXPECT_EQ(chart.Width(), int(std::ceil(10 * n)));
    EXPECT_EQ(chart.Height(), int(std::trunc(2.0 * chart.Width() / 3)));
    EXPECT_EQ(chart.ChartMargins(),
              TRect({int(std::ceil(1.1 * n)), int(std::ceil(l / 2)), int(std::ceil(l / 2)), int(l)}));
    // Placed against the right side of the outer area.
    EXPECT_EQ(chart.Align(), oalRight);
    EXPECT_EQ(chart.Left() + chart.Width(), outer.Right);
    EXPECT_EQ(chart.LinePoint().X, chart.Left());

    TFeature feature;
    feature.SetName("D01");
    TKXProfileChart titled;
    titled.SetFeature(&feature);
    titled.SetDecimals(1);
    titled.Resize(nullptr, {}, inner, outer, oalNone);
    measure.SetFont("Arial", 10);
    const double n1 = std::ceil(measure.GetTextWidth("15.0"));
    EXPECT_EQ(titled.Width(), int(std::ceil(10 * n1)));
    EXPECT_EQ(titled.Height(), int(std::trunc(2.0 * titled.Width() / 3 + t)));
    EXPECT_EQ(titled.ChartMargins().Top, int(std::ceil(l / 2 + t)));
}

// --- loading files ------------------------------------------------------------------------------

class KXProfileChartFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KXScanProfile::ClearCache();
        scans = dir.path() + "/Scans";
        dir.write("Scans/M1_0001.sgs", "PROFILE\n-12 -1 12\n8 -6 12\n");
        dir.write("Scans/M2_0001.sgs", "PROFILE\n-2 1 12\n2 3 12\n");
        dir.write("outside.sgs", "PROFILE\n-40 -40 12\n40 40 12\n");

        feature.SetName("D01");
        gap = feature.Chars().NewChar("D01_Gap");
        gap->AddActual("M1.txt", kx::EncodeDateTime(2022, 11, 28, 10, 0, 0), 4.0, "M1_0001.sgs");
        gap->AddActual("M2.txt", kx::EncodeDateTime(2022, 11, 28, 11, 0, 0), 4.1, "m2_0001.SGS");
        gap->AddActual("M3.txt", kx::EncodeDateTime(2022, 11, 28, 12, 0, 0), 4.2, "..\\outside.sgs");
        gap->AddActual("M4.txt", kx::EncodeDateTime(2022, 11, 28, 13, 0, 0), 4.3, "D:\\Gauge\\Scans\\M1_0001.sgs");
        gap->AddActual("M5.txt", kx::EncodeDateTime(2022, 11, 28, 14, 0, 0), 4.4, "");
    }
    void TearDown() override { KXScanProfile::ClearCache(); }

    // A chart of the page, as the renderer loads it with the newest selected measurement.
    void preparePage(TKXProfileChart &chart, const std::optional<QString> &newest)
    {
        source.Newest = newest;
        chart.SetFeature(&feature);
        chart.PrepareForPage({scans, 0.3f, &source});
    }

    kxtest::TempDir dir;
    QString scans;
    TFeature feature;
    TChar *gap = nullptr;
    TFakeScanSource source;
};

TEST_F(KXProfileChartFileTest, LoadsAndScalesAndKeepsTheFileOfTheSameName)
{
    TKXProfileChart chart;
    chart.SetDirectory(scans);
    chart.LoadProfile("M1_0001.sgs");
    EXPECT_EQ(chart.FileName(), scans + "/M1_0001.sgs");
    EXPECT_EQ(chart.Text(), "PROFILE\r\n-12 -1 12\r\n8 -6 12\r\n");
    EXPECT_EQ(chart.ScaleLeft(), -12);
    EXPECT_EQ(chart.ScaleRight(), 8);
    EXPECT_EQ(chart.ScaleVertCenter(), -3.5);

    // The same name again: not read again, even when the file changed.
    chart.SetScaleLeft(-1);
    dir.write("Scans/M1_0001.sgs", "PROFILE\n0 0 12\n1 1 12\n1 1 12\n");
    chart.LoadProfile("M1_0001.sgs");
    EXPECT_EQ(chart.ScaleLeft(), -1);
    EXPECT_TRUE(chart.Text().startsWith("PROFILE\r\n-12"));

    // Another name: read and scaled; writing FileName loads too.
    chart.SetFileName(scans + "/M2_0001.sgs");
    EXPECT_EQ(chart.ScaleLeft(), -2);
    EXPECT_EQ(chart.ScaleVertCenter(), 2);

    // Writing the text keeps the scale.
    chart.SetText("PROFILE\n-50 0 12\n50 0 12");
    EXPECT_EQ(chart.ScaleLeft(), -2);
    EXPECT_EQ(chart.Profile().Items().size(), 2u);
}

TEST_F(KXProfileChartFileTest, MissingFileGivesAnEmptyChartWithTheDefaultScaleAndItsGrid)
{
    TKXProfileChart chart;
    plain(chart, TRect::Bounds(50, 50, 1200, 800));
    chart.SetDirectory(scans);
    chart.LoadProfile("M1_0001.sgs");
    chart.LoadProfile("nothing.sgs");
    EXPECT_EQ(chart.FileName(), scans + "/nothing.sgs");
    EXPECT_TRUE(chart.Text().isEmpty());
    EXPECT_EQ(chart.ScaleLeft(), -15);
    EXPECT_EQ(chart.ScaleRight(), 15);
    EXPECT_EQ(chart.ScaleVertCenter(), -4);
    const QImage page = render(chart);
    EXPECT_TRUE(Near(colorAt(page, chart, 0, -2.2), qRgb(196, 196, 196), 20));
}

TEST_F(KXProfileChartFileTest, AbsoluteLinuxNameIsUsedAsItIs)
{
    TKXProfileChart chart;
    chart.SetDirectory(scans);
    chart.LoadProfile(dir.path() + "/outside.sgs");
    EXPECT_EQ(chart.FileName(), dir.path() + "/outside.sgs");
    EXPECT_EQ(chart.ScaleLeft(), -40);
}

TEST_F(KXProfileChartFileTest, PageChartShowsTheScanOfTheNewestSelectedMeasurement)
{
    TKXProfileChart chart;
    chart.SetDecimals(3);
    preparePage(chart, "M1.txt");
    EXPECT_EQ(chart.Font().Size, 7);
    EXPECT_TRUE(chart.ProfileOnly());
    EXPECT_EQ(chart.Decimals(), 0);
    EXPECT_EQ(chart.Resolution(), 0.3f);
    EXPECT_EQ(chart.Directory(), scans);
    EXPECT_EQ(chart.FileName(), scans + "/M1_0001.sgs");
    EXPECT_EQ(chart.ScaleLeft(), -12);

    // Names from measurement files: letter case ignored.
    preparePage(chart, "M2.txt");
    EXPECT_EQ(chart.FileName(), scans + "/M2_0001.sgs");
    EXPECT_EQ(chart.ScaleLeft(), -2);

    // A Windows name of the gauge's folder: the file of that name in the scan folder.
    preparePage(chart, "M4.txt");
    EXPECT_EQ(chart.FileName(), scans + "/M1_0001.sgs");

    // A name leading out of the scan folder is not followed, though the file exists.
    preparePage(chart, "M3.txt");
    EXPECT_TRUE(chart.FileName().isEmpty());
    EXPECT_TRUE(chart.Text().isEmpty());
    EXPECT_EQ(chart.ScaleLeft(), -15);

    // A value without a scan file: the folder itself, which is no file.
    preparePage(chart, "M1.txt");
    preparePage(chart, "M5.txt");
    EXPECT_TRUE(chart.Text().isEmpty());
    EXPECT_EQ(chart.ScaleLeft(), -15);
    // A measurement the characteristic has no value for: the same.
    preparePage(chart, "M1.txt");
    preparePage(chart, "other.txt");
    EXPECT_TRUE(chart.Text().isEmpty());
}

TEST_F(KXProfileChartFileTest, PageChartClearsWhenNothingIsSelected)
{
    TKXProfileChart chart;
    preparePage(chart, "M1.txt");
    ASSERT_FALSE(chart.Text().isEmpty());
    chart.SetScaleLeft(-3);

    preparePage(chart, std::nullopt);
    EXPECT_TRUE(chart.FileName().isEmpty());
    EXPECT_TRUE(chart.Text().isEmpty());
    EXPECT_EQ(chart.ScaleLeft(), -15);
    EXPECT_EQ(chart.ScaleRight(), 15);
    EXPECT_EQ(chart.ScaleVertCenter(), -4);

    // Selected again: loaded again.
    preparePage(chart, "M1.txt");
    EXPECT_EQ(chart.FileName(), scans + "/M1_0001.sgs");

    // Without a source nothing is selected either.
    chart.SetFeature(&feature);
    chart.PrepareForPage({scans, 0.3f, nullptr});
    EXPECT_TRUE(chart.Text().isEmpty());
}

// --- the object string and the factory -----------------------------------------------------------

TEST(KXProfileChartTest, FactoryMakesProfileChartsAndTheStringRoundTrips)
{
    EXPECT_EQ(KXGraphObjects::GraphObjClass(otProfileChart), &TKXProfileChart::ClassInfo);
    EXPECT_TRUE(KXGraphObjects::IsSatelliteObjType(otProfileChart));
    EXPECT_FALSE(KXGraphObjects::IsDashboardObjType(otProfileChart));

    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObj(nullptr, otProfileChart);
    auto *chart = dynamic_cast<TKXProfileChart *>(obj.get());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Decimals(), 0);
    EXPECT_EQ(chart->Font().Name, "Arial");
    EXPECT_EQ(chart->Font().Size, 10);
    EXPECT_EQ(chart->ChartMargins(), TRect({40, 10, 20, 25}));
    EXPECT_EQ(chart->ObjType(), otProfileChart);

    chart->SetBoundsRect(TRect::Bounds(120, 240, 590, 394));
    chart->Font().Size = 7;
    chart->SetScope(ScopeProjectPage);
    chart->SetLinePos(4);
    const QString s = chart->PropsToString();
    const QStringList fields = KXGraphObjects::SplitObjectString(s);
    ASSERT_EQ(fields.size(), ObjFieldCount);
    EXPECT_EQ(fields[ofObjType], "5");
    for (int f : {ofDataField, ofContent, ofHAlign, ofVAlign, ofMeasDataView, ofCustom1, ofCustom5, ofCustom10,
                  ofColor1, ofColor2})
        EXPECT_TRUE(fields[f].isEmpty()) << f;

    const std::unique_ptr<TKXCustomObj> copy = KXGraphObjects::CreateGraphObjFromString(nullptr, s);
    ASSERT_TRUE(dynamic_cast<TKXProfileChart *>(copy.get()));
    EXPECT_EQ(copy->PropsToString(), s);
    EXPECT_EQ(copy->BoundsRect(), chart->BoundsRect());
    EXPECT_EQ(copy->Font().Size, 7);

    // Fields of other classes in a stored string are not kept.
    QStringList foreign = fields;
    foreign[ofContent] = "text";
    foreign[ofCustom3] = "7";
    const std::unique_ptr<TKXCustomObj> read =
        KXGraphObjects::CreateGraphObjFromString(nullptr, KXLib::ArrayToDelimitedStr(foreign, u','));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->PropsToString(), s);
}
