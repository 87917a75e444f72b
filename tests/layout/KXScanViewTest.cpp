/*
 * Tests how a scan view lists the scan files that belong to the current measurement, parses the
 * chosen one into a chart, paints it, and lets the chart be zoomed and panned. Each test starts
 * from a fixed scan folder in a temporary directory with one measurement already current and
 * records present. The fixture's paint helper lays the chart out in a pixel box, and some checks
 * depend on that layout having happened. Zoom, pan and repaint checks run only after a file is
 * chosen.
 */
#include "layout/objects/KXScanView.h"

#include "layout/RenderProbe.h"
#include "support/TempDir.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace kxtest;

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class KXScanViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing the profile cache here and in TearDown keeps a file parsed in one test from
        // carrying over into the next.
        KXScanProfile::ClearCache();
        // Its x values run from -12 to 8 (range 20) and its y values from -1 to -6 (centre -3.5);
        // the POINT line is drawn as the blue marker at (0, -3).
        dir.write("Scans/Door_221128 101500_0001.sgs", "PROFILE\n-12 -1 12\n8 -6 12\nPOINT 0 -3 0 9\n");
        dir.write("Scans/door_221128 101500_0002.SGS", "PROFILE\n-2 0 12\n2 0 12\n");
        dir.write("Scans/Door_221128 101500.txt", "a copy of the measurement\n");
        dir.write("Scans/Door_221128 111500_0001.sgs", "PROFILE\n0 0 12\n");
        dir.write("Scans/Door_[1]_0001.sgs", "PROFILE\n0 0 12\n");
        dir.write("Scans/Tür 3_0001.sgs", "PROFILE\n-7 0 12\n7 0 12\n");
        // A folder whose name matches the mask must not appear in the list.
        dir.write("Scans/Door_221128 101500_sub/x.sgs", "PROFILE\n0 0 12\n"); // a folder: not listed
        view.SetScanDir(dir.path() + "/Scans");
        view.SetShown(true);
        view.SetCurrentMeasurement("Door_221128 101500.txt", true);
    }
    void TearDown() override { KXScanProfile::ClearCache(); }

    // The page starts black, so a white result shows that the view filled its whole box itself.
    QImage paint(QSize size = {600, 400})
    {
        QImage image = MakePage(size.width(), size.height(), 96, Qt::black);
        QPainter painter(&image);
        view.Paint(painter, size);
        return image;
    }

    TempDir dir;
    TKXScanView view;
};

} // namespace

TEST_F(KXScanViewTest, ListsTheScanFilesOfTheCurrentMeasurement)
{
    // The mask is the measurement's name without its extension, followed by "*.*".
    EXPECT_EQ(view.FileMask(), "Door_221128 101500*.*");
    // Matching ignores case: the lower-case "door_…SGS" file is listed. The 111500 file and the
    // folder are not.
    EXPECT_EQ(view.ScanFiles(),
              QStringList({"Door_221128 101500.txt", "Door_221128 101500_0001.sgs", "door_221128 101500_0002.SGS"}));

    // Brackets in a name are plain characters.
    view.SetCurrentMeasurement("Door_[1].txt", true);
    EXPECT_EQ(view.ScanFiles(), QStringList({"Door_[1]_0001.sgs"}));

    // Blanks and letters outside ASCII.
    view.SetCurrentMeasurement("Tür 3.txt", true);
    ASSERT_EQ(view.ScanFiles(), QStringList({"Tür 3_0001.sgs"}));
    view.ChooseFile(view.ScanFiles().front());
    EXPECT_EQ(view.Chart().ScaleLeft(), -7);

    view.SetCurrentMeasurement(QString(), false);
    EXPECT_TRUE(view.ScanFiles().isEmpty());
    EXPECT_FALSE(view.ListEnabled());
}

TEST_F(KXScanViewTest, ListIsEnabledWhileShownWithRecords)
{
    // The list is enabled only while the view is shown and the measurement's second argument
    // (records) is true.
    EXPECT_TRUE(view.ListEnabled());
    view.SetShown(false);
    EXPECT_FALSE(view.ListEnabled());
    view.SetShown(true);
    view.SetCurrentMeasurement("Door_221128 101500.txt", false);
    EXPECT_FALSE(view.ListEnabled());
}

TEST_F(KXScanViewTest, ChosenFileIsShownScaledWithItsText)
{
    const QImage blank = paint();
    EXPECT_TRUE(IsBlank(blank)) << "no file chosen: plain white";

    view.ChooseFile("Door_221128 101500_0001.sgs");
    EXPECT_EQ(view.ChosenFile(), "Door_221128 101500_0001.sgs");
    // The file's "\n" line ends come back as "\r\n".
    EXPECT_EQ(view.Text(), "PROFILE\r\n-12 -1 12\r\n8 -6 12\r\nPOINT 0 -3 0 9\r\n");
    EXPECT_EQ(view.Chart().ScaleLeft(), -12);
    EXPECT_EQ(view.Chart().ScaleRight(), 8);

    // The view's chart: white, one decimal, no frame; drawn over the whole box in
    // pixels, the marker included.
    EXPECT_EQ(view.Chart().Decimals(), 1);
    const QImage shown = paint();
    EXPECT_FALSE(IsBlank(shown));
    EXPECT_EQ(view.Chart().BoundsRect(), TRect::Bounds(0, 0, 600, 400));
    const TRect port = view.Chart().ChartRect();
    // k is pixels per unit across the 20-unit range. With a 600-pixel port, k = 30, top = -3.5 +
    // 400 / 30 / 2 ≈ 3.17, and the marker lands at (360, 185).
    const double k = port.Width() / 20.0;
    const double top = -3.5 + port.Height() / k / 2;
    const QPoint marker(int(port.Left + 12 * k), int(port.Top + (top + 3) * k));
    // A 13 × 13 window allows for rounding of the marker's pixel position.
    bool blue = false;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            blue |= Near(shown.pixel(marker + QPoint(dx, dy)), qRgb(0, 0, 255));
    EXPECT_TRUE(blue);

    // Choosing the file again undoes panning and zooming.
    view.ZoomScan(1);
    view.ChooseFile("Door_221128 101500_0001.sgs");
    EXPECT_EQ(view.Chart().ScaleLeft(), -12);

    // Another measurement: its list no longer holds the file, and the view is white.
    view.SetCurrentMeasurement("Door_221128 111500.txt", true);
    EXPECT_TRUE(view.ChosenFile().isEmpty());
    EXPECT_TRUE(IsBlank(paint()));

    // Shown only while the list is enabled.
    view.SetCurrentMeasurement("Door_221128 101500.txt", true);
    view.SetShown(false);
    EXPECT_TRUE(IsBlank(paint()));
}

TEST_F(KXScanViewTest, ZoomStopsAtItsLimits)
{
    // The range is already 4 (-2..2), the smallest allowed, so zooming in is refused and the scale
    // is unchanged.
    view.ChooseFile("door_221128 101500_0002.SGS"); // range 4: no further in
    EXPECT_FALSE(view.ZoomScan(1));
    EXPECT_EQ(view.Chart().ScaleLeft(), -2);
    // A step of -1 widens each side by one unit. A step of 0.2 narrows each side by 0.2.
    EXPECT_TRUE(view.ZoomScan(-1));
    EXPECT_EQ(view.Chart().ScaleLeft(), -3);
    EXPECT_EQ(view.Chart().ScaleRight(), 3);
    EXPECT_TRUE(view.ZoomScan(0.2f)); // range 6 > 4
    EXPECT_FLOAT_EQ(view.Chart().ScaleLeft(), -2.8f);

    view.Chart().SetScaleLeft(-50);
    view.Chart().SetScaleRight(50); // range 100: no further out
    EXPECT_FALSE(view.ZoomScan(-1));
    EXPECT_TRUE(view.ZoomScan(1));
    EXPECT_EQ(view.Chart().ScaleLeft(), -49);
}

TEST_F(KXScanViewTest, PanningFollowsTheMouseInUnitsOfTheHorizontalScale)
{
    view.ChooseFile("Door_221128 101500_0001.sgs");
    // ChartRect has its pixel size only after a paint.
    paint(); // lays the chart out in the box
    const float width = float(view.Chart().ChartRect().Width());
    const float unitsPerPixel = 20 / width;

    EXPECT_FALSE(view.MouseMove({10, 10})) << "no button held";
    view.MousePress({100, 100});
    EXPECT_TRUE(view.MouseMove({110, 95}));
    // Dragging 10 pixels right moves both edges left by 10 pixels' worth of units. The 5-pixel
    // upward move shifts the vertical centre by the same horizontal units per pixel.
    EXPECT_FLOAT_EQ(view.Chart().ScaleLeft(), -12 - 10 * unitsPerPixel);
    EXPECT_FLOAT_EQ(view.Chart().ScaleRight(), 8 - 10 * unitsPerPixel);
    EXPECT_FLOAT_EQ(view.Chart().ScaleVertCenter(), -3.5f - 5 * unitsPerPixel);
    // From the last position on.
    EXPECT_TRUE(view.MouseMove({100, 95}));
    EXPECT_NEAR(view.Chart().ScaleLeft(), -12, 1e-5);
    view.MouseRelease();
    EXPECT_FALSE(view.MouseMove({0, 0}));
    EXPECT_NEAR(view.Chart().ScaleLeft(), -12, 1e-5);
}
