// The page renderer on the example project: a copy of its files in a temporary
// folder, with sample measurements written at fixed times, loaded as the program
// loads it. Pages are drawn into images at 300 dpi, where one layout unit is one
// pixel, and probed at computed positions.
#include "core/project/KXFormatFile.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/samples/KXSampleData.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxIniFile.h"
#include "layout/page/KXCompatibility.h"
#include "layout/objects/KXFrame.h"
#include "layout/objects/KXImageObj.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/objects/KXProfileChart.h"
#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"
#include "layout/objects/KXTrendChart.h"
#include "layout/RenderProbe.h"
#include "support/ExampleProject.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/WriteCounter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const QRgb ConnectorBlue = qRgb(0, 0, 128);

// Turns a QString into std::string so gtest can print it in failure messages and compare it
// readably.
std::string str(const QString &s) { return s.toStdString(); }

// The example project in a temporary folder (its layout files left behind, so every
// test starts from the program's defaults), 40 sample measurements, the project
// loaded and its files selected, and a renderer set up as the application sets it
// up: Default.kxm converted to the standard header when it has none.
class ReportTest : public ::testing::Test
{
protected:
    // The order matters: the folders and copied files must exist before WriteSampleData reads
    // Door.seq and Door.fmt. The sample files must exist before LoadFiles reads them from Data.
    void SetUp() override
    {
        QDir().mkpath(m_dir.file("Data"));
        // The list holds no .kxm file, so Door.kxm and Default.kxm in SEQ are created by the
        // renderer from its defaults.
        ASSERT_TRUE(kxtest::copyExample(m_dir.file("SEQ"),
                                        {"Door.seq", "Door.fmt", "Door.uif", "door.kxb", "bonnet.png", "logo.png"}));
        WriteSampleData();

        TKXProjectSettings settings;
        settings.SeqDir = m_dir.file("SEQ");
        settings.MeasDir = m_dir.file("Data");
        m_project.ApplySettings(settings);
        // LoadFromFile returns a value that is asserted empty; a non-empty one fails the setup and
        // the test body does not run.
        ASSERT_TRUE(m_project.LoadFromFile(SeqFile("Door.seq")).IsEmpty());
        // Loading, then filtering, then selecting: the selection works on the files that LoadFiles
        // has read for every sub-SEQ name.
        m_project.Data().LoadFiles(m_project.SubSEQNames(), lmUpdateAll);
        m_project.Data().UpdateFilter();
        m_project.Data().SelectRecentFiles(0);

        m_report = std::make_unique<TKXReport>(&m_project);
        // Runs for each loaded .kxm file. A file without a header section gets one converted from
        // the old format, with 118 as the margin, the same as the default PageSetup margins.
        m_report->OnKXMLoaded = [this](kx::TCustomIniFile *ini) {
            if (!KXCompatibility::HasHeaderSection(*ini))
                KXCompatibility::ConvertOldHeader(m_report->Objects(), {m_report->PageRect(), 118, {}}, *ini);
        };
        // Every warning is recorded, so tests can check that a problem is reported exactly once.
        m_report->OnWarning = [this](const QString &text) { m_warnings.append(text); };
        // The first value is the folder from which Default.kxm is read; the test with a FIFO as
        // Default.kxm passes another folder here.
        m_report->ApplySettings({m_dir.file("SEQ"), 1, QString()});
        m_report->SetKXMFileName(SeqFile("Door.kxm"));
        m_report->SetLayout(otFeatTable);
    }

    QString SeqFile(const QString &name) const { return m_dir.file("SEQ/" + name); }

    // Uses a second, separate project only to read the points of Door.seq. The fixture's own
    // project is loaded afterwards from the files written here.
    void WriteSampleData()
    {
        TKXProject points;
        ASSERT_TRUE(points.LoadFromFile(SeqFile("Door.seq")).IsEmpty());
        const auto layout = KXFormatFile::ReadFormatFile(SeqFile("Door.fmt"));
        ASSERT_TRUE(layout);
        TKXSampleFormat format;
        format.Layout = *layout;
        TKXSampleOptions options;
        options.Directory = m_dir.file("Data");
        options.SEQNames = {"Door"};
        // Forty measurements 600 s apart from 06:00 end at 06:00 + 39 × 600 s = 12:30 of the same
        // day.
        options.StartTime = kx::EncodeDateTime(2025, 3, 3, 6, 0, 0);
        options.Count = 40;
        options.IntervalSeconds = 600;
        options.StdDev = NAN;
        // A fixed seed gives the same measurements on every run, so pixel and placement results
        // repeat.
        options.Seed = 7;
        KXSampleData::CreateSampleFiles(KXSampleData::SampleChars(points.Points()), format, options);
    }

    // Page n shows group n − 1, so page 2 is group index 1. The group and page are set before
    // LoadObjects so it reads the section of that page.
    void GoToPage(int page)
    {
        m_project.SetGroupIndex(page - 1);
        m_report->SetPageNo(page);
        m_report->LoadObjects();
    }

    // The current page at 300 dpi and zoom 1: one pixel per layout unit.
    QImage Render(TKXOutputTarget target = tgtScreen)
    {
        // 3508 x 2480 is the A4 PageRect at 300 dpi, so page coordinates and pixels coincide at
        // zoom 1.0.
        QImage page = kxtest::MakePage(3508, 2480);
        QPainter painter(&page);
        // The target decides which output is simulated; editing aids are drawn only for tgtScreen.
        m_report->DrawPage(painter, m_report->PageRect(), 1.0, target);
        return page;
    }

    // Looks the feature up under SEQ "Door" and group "Front Door"; a missing name is reported as
    // a non-fatal failure naming it.
    TFeature &Point(const QString &name)
    {
        TFeature *feature = m_project.Points().Find("Door", "Front Door", name);
        EXPECT_TRUE(feature) << str(name);
        return *feature;
    }

    // Feature objects are keyed by SEQ, group and feature name, as "Door|Front Door|D01". The
    // result is null when the page holds no such object.
    TKXCustomObj *FeatureObject(const QString &featureName)
    {
        return m_report->Objects().FindObj(m_report->Layout(),
                                           KXLayoutFile::FeatureObjName("Door", "Front Door", featureName));
    }

    kxtest::TempDir m_dir;
    TKXProject m_project;
    // Held by pointer so a test can destroy the renderer while the project lives on.
    std::unique_ptr<TKXReport> m_report;
    // Collects the texts passed to OnWarning; tests clear it before the step they count.
    QStringList m_warnings;
};

// One named rectangle check; the name labels failures through SCOPED_TRACE.
struct TRectCase
{
    const char *Name;
    TRect Expected;
    TRect Actual;
};

// Compares each edge on its own so a failure shows which edge differs, under the name of its case.
void ExpectRects(const std::vector<TRectCase> &cases)
{
    for (const TRectCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Expected.Left, c.Actual.Left);
        EXPECT_EQ(c.Expected.Top, c.Actual.Top);
        EXPECT_EQ(c.Expected.Right, c.Actual.Right);
        EXPECT_EQ(c.Expected.Bottom, c.Actual.Bottom);
    }
}

} // namespace

// A4 at 300 dpi is 297 mm / 25.4 × 300 ≈ 3508 by 210 mm ≈ 2480. The header runs from the 118
// margin down 154 to 272, and the main area ends at 2480 − 118 = 2362. The picture area is the
// main area inset by 472 and 354, the default object size: 118 + 472 = 590, 272 + 354 = 626.
TEST(ReportGeometryTest, BandsOfAnA4PageWithAndWithoutHeader)
{
    TKXReport report;
    report.SetPageNo(2);
    ExpectRects({{"page", {0, 0, 3508, 2480}, report.PageRect()},
                 {"header", {118, 118, 3390, 272}, report.PageHeaderRect()},
                 {"main", {118, 272, 3390, 2362}, report.PageMainRect()},
                 {"footer", {118, 2362, 3390, 2362}, report.PageFooterRect()},
                 {"picture", {590, 626, 2918, 2008}, report.GetPictureRect()}});
    // The header's bottom edge at y 272 still counts as header; one pixel lower does not.
    EXPECT_TRUE(report.PointInHeaderFooter({500, 272}));
    EXPECT_FALSE(report.PointInHeaderFooter({500, 273}));
    // With a footer of height 0, its single line at 2362 still counts as header or footer.
    EXPECT_TRUE(report.PointInHeaderFooter({500, 2362}));

    report.SetPageNo(1); // the first page is different: no header, no footer
    EXPECT_FALSE(report.HeaderVisible());
    ExpectRects({{"header, page 1", {118, 118, 3390, 118}, report.PageHeaderRect()},
                 {"main, page 1", {118, 118, 3390, 2362}, report.PageMainRect()},
                 {"footer, page 1", {118, 2362, 3390, 2362}, report.PageFooterRect()}});
    // Page 0 also has no header while DifferentFirstPage is set; once it is cleared, the header is
    // shown there.
    report.SetPageNo(0);
    EXPECT_FALSE(report.HeaderVisible());
    report.PageSetup().DifferentFirstPage = false;
    EXPECT_TRUE(report.HeaderVisible());

    // 279 mm / 25.4 × 300 ≈ 3295 and 216 mm ≈ 2551 at 300 dpi.
    report.PageSetup().PageSize = KXLib::PageFormatLetter; // 279 x 216 mm
    ExpectRects({{"letter", {0, 0, 3295, 2551}, report.PageRect()}});
    // A page size with no known format falls back to the A4 rectangle.
    report.PageSetup().PageSize = 4711; // no page format: A4
    ExpectRects({{"unknown format", {0, 0, 3508, 2480}, report.PageRect()}});
}

TEST(ReportGeometryTest, ObjectSettingsAndPageSetupDefaults)
{
    const TKXReport report;
    const TKXObjSettings &s = report.ObjectSettings();
    EXPECT_EQ(s.ConnectorColor, 0x800000);
    EXPECT_FLOAT_EQ(s.ConnectorPenSize, 0.5f);
    // 472 x 354 pixels at 300 dpi is about 40 x 30 mm.
    EXPECT_EQ(s.DefaultSize(), (TSize{472, 354}));
    EXPECT_EQ(s.FeatTableColumns, csBestFit);
    EXPECT_EQ(s.FeatTableNOKColor, ccmStopLightText);
    EXPECT_EQ(s.LineChart_M, 5);
    EXPECT_EQ(s.LineChart_VScale, 18);
    EXPECT_DOUBLE_EQ(s.OKPercentLimit, 80.0);
    EXPECT_DOUBLE_EQ(s.ScanResolution, 0.3);
    // Stats results exist for indices 1 to 4, so 0 and 5 read as statNone; line chart index 1 has
    // no result by default.
    EXPECT_EQ(s.GetLineChartResult(1), statNone);
    EXPECT_EQ(s.GetStatsResult(1), statCp);
    EXPECT_EQ(s.GetStatsResult(4), statStdDev);
    EXPECT_EQ(s.GetStatsResult(5), statNone);
    EXPECT_EQ(s.GetStatsResult(0), statNone);

    const TKXPageSetup &p = report.PageSetup();
    EXPECT_EQ(p.HeaderHeight, 154);
    EXPECT_EQ(p.FooterHeight, 0);
    EXPECT_EQ(p.Margins, 118);
    EXPECT_TRUE(p.DifferentFirstPage);
    EXPECT_EQ(p.PageSize, 9);
}

// The line chart setter accepts index 3 but not 4, and the stats setter ignores index 0.
// Out-of-range writes leave the stored values unchanged, so index 1 keeps its default statCp.
TEST(ReportGeometryTest, IndexedResultsIgnoreWritesOutsideTheirRange)
{
    TKXObjSettings s;
    s.SetLineChart_Result(3, statCpk);
    s.SetLineChart_Result(4, statCp);
    s.SetStatsResult(0, statMin);
    EXPECT_EQ(s.GetLineChartResult(3), statCpk);
    EXPECT_EQ(s.GetLineChartResult(4), statNone);
    EXPECT_EQ(s.GetStatsResult(1), statCp);
}

TEST_F(ReportTest, HeaderObjectsStandOnEveryPageButTheFirst)
{
    GoToPage(2);
    struct THeaderObj
    {
        const char *Name;
        TRect Bounds;
    };
    // The header band 118..272 splits into two rows, 118..189 and 201..272, with a 12 pixel gap.
    // Every object is expected in the default header scope.
    for (const THeaderObj &h : {THeaderObj{"Hdr00", {118, 118, 608, 272}},
                                {"HdrD01", {608, 118, 2898, 189}},
                                THeaderObj{"HdrD11", {608, 201, 2898, 272}},
                                {"HdrT02", {2898, 118, 3144, 189}},
                                THeaderObj{"HdrD02", {3144, 118, 3390, 189}},
                                {"HdrD12", {3144, 201, 3390, 272}}}) {
        SCOPED_TRACE(h.Name);
        const TKXCustomObj *obj = nullptr;
        // A linear search by object name that stops at the first match.
        for (int i = 0; i < m_report->ObjectCount() && !obj; ++i)
            if (m_report->Objects().GetItem(i)->ObjName() == QLatin1String(h.Name))
                obj = m_report->Objects().GetItem(i);
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->BoundsRect(), h.Bounds);
        EXPECT_EQ(obj->Scope(), ScopeDefaultHeader);
    }

    // On the first page no object may come from the Header section.
    GoToPage(1);
    for (int i = 0; i < m_report->ObjectCount(); ++i)
        EXPECT_NE(m_report->Objects().GetItem(i)->IniSection(), "Header");
    // After clearing DifferentFirstPage, the page must be loaded again before the header objects
    // appear on page 1.
    m_report->PageSetup().DifferentFirstPage = false;
    GoToPage(1);
    EXPECT_TRUE(m_report->Objects().FindObj(otDataField, "HdrD01"));
}

TEST_F(ReportTest, GroupPictureFillsThePictureAreaKeepingItsAspect)
{
    GoToPage(1);
    EXPECT_FALSE(m_report->Objects().GroupImage()) << "the first page has no group picture";
    GoToPage(2);
    const TKXImageObj *picture = m_report->Objects().GroupImage();
    ASSERT_TRUE(picture);
    // The picture's bounds are the whole picture area of the page geometry test.
    EXPECT_EQ(picture->BoundsRect(), (TRect{590, 626, 2918, 2008}));
    EXPECT_EQ(picture->StoredFileName(), "door.kxb");
    const TRect shown = picture->ImageRect();
    EXPECT_EQ(shown.Top, 626);
    // The area is 2328 x 1382, wider than 1.6 : 1, so height limits the picture. The shown width
    // is 1382 × 1.6 ≈ 2211, leaving about 58 pixels on each side.
    EXPECT_EQ(shown.Bottom, 2008) << "the 640 x 400 picture is as high as the area";
    EXPECT_NEAR(double(shown.Width()) / shown.Height(), 640.0 / 400.0, 0.002);
    EXPECT_NEAR(shown.Left - 590, 2918 - shown.Right, 1) << "centred";

    const QImage page = Render();
    EXPECT_FALSE(kxtest::Near(page.pixel(shown.CenterPoint().X, shown.CenterPoint().Y), qRgb(255, 255, 255), 5))
        << "the part is drawn";
    // x 600 lies in the roughly 58 pixel gap left of the centred picture, so it stays white.
    EXPECT_TRUE(kxtest::Near(page.pixel(600, 1300), qRgb(255, 255, 255), 5)) << "beside the picture stays white";
}

TEST_F(ReportTest, EveryPositionedFeatureGetsADotAndAConnectorAndAPlace)
{
    // A pen of 6 makes the connector wide enough to hit at a computed pixel.
    m_report->ObjectSettings().ConnectorPenSize = 6; // thick enough to find in the image
    // D01 has no picture position: no dot, no connector, no placement.
    for (TChar *c : Point("D01").Chars())
        c->KX().SetBMP_Col(-1);
    GoToPage(2);
    const QImage page = Render();
    const TKXImageObj *picture = m_report->Objects().GroupImage();
    ASSERT_TRUE(picture);

    for (const char *name : {"D02", "D04", "D07", "D10", "D12"}) {
        SCOPED_TRACE(name);
        const TKXCustomObj *obj = FeatureObject(name);
        ASSERT_TRUE(obj);
        const TKXChar &first = Point(name).Chars().GetItem(0)->KX();
        // The first characteristic's picture column and row, mapped to page coordinates, are where
        // the dot must be.
        const TPoint spot = picture->PixelsToPage(first.BMP_Col(), first.BMP_Row());
        EXPECT_EQ(obj->FeaturePos(), spot);
        EXPECT_TRUE(kxtest::Near(page.pixel(spot.X, spot.Y), ConnectorBlue)) << "the dot";
        // Placed outside the picture area, its line point on its border.
        EXPECT_FALSE(obj->BoundsRect().IntersectsWith(m_report->GetPictureRect()));
        const TPoint lp = obj->LinePoint();
        EXPECT_TRUE(KXLib::PointAssigned(lp));
        // A quarter of the way from the dot to the line point, with integer division. For example,
        // a dot at (1000, 1000) and a line point at (600, 1400) give (900, 1100).
        const int x = spot.X + (lp.X - spot.X) / 4;
        const int y = spot.Y + (lp.Y - spot.Y) / 4;
        EXPECT_TRUE(kxtest::Near(page.pixel(x, y), ConnectorBlue)) << "the connector, a quarter of the way";
    }

    const TKXCustomObj *unpositioned = FeatureObject("D01");
    ASSERT_TRUE(unpositioned);
    EXPECT_EQ(unpositioned->FeaturePos(), (TPoint{0, 0}));
    EXPECT_EQ(unpositioned->LinePoint(), (TPoint{-1, -1}));
    // A 12 by 12 patch at the shown picture's top-left corner must hold no connector colour, even
    // with the wider tolerance of 60.
    const TRect shown = picture->ImageRect();
    for (int dy = 0; dy < 12; ++dy)
        for (int dx = 0; dx < 12; ++dx)
            ASSERT_FALSE(kxtest::Near(page.pixel(shown.Left + dx, shown.Top + dy), ConnectorBlue, 60))
                << "no dot at the picture's corner";
    // Sections are named group|page and keys SEQ|group|feature; the stored line point of D01 stays
    // unassigned.
    kx::TKxIniFile kxm(SeqFile("Door.kxm"));
    const QStringList fields =
        KXGraphObjects::SplitObjectString(kxm.ReadString("Front Door|2", "Door|Front Door|D01", QString()));
    EXPECT_EQ(fields.value(ofLinePoint), "(-1 -1)") << "its place is not stored";
}

TEST_F(ReportTest, AFeatureWithoutPositionIsDrawnTheSameOnEveryDrawing)
{
    for (TChar *c : Point("D01").Chars())
        c->KX().SetBMP_Col(-1);
    GoToPage(2);
    const TKXCustomObj *first = FeatureObject("D01");
    ASSERT_TRUE(first);
    // An object without position gets the default size at the top-left of the main area. It is
    // stored as "(118 272 590 626)", the corner of the picture area.
    const TRect place = first->BoundsRect();
    EXPECT_EQ(place.Width(), 472);
    EXPECT_EQ(place.Height(), 354);
    EXPECT_EQ(place.Left, m_report->PageMainRect().Left) << "in the page's main area";
    EXPECT_EQ(place.Top, m_report->PageMainRect().Top) << "below the header";
    const QImage firstDrawing = Render();

    // Drawn again, and loaded anew as after a restart: the same place, the same page.
    EXPECT_EQ(FeatureObject("D01")->BoundsRect(), place);
    // Images are compared whole, so any change in placement or drawing between repaints fails.
    EXPECT_EQ(Render(), firstDrawing);
    // Reloading reads the place back from Door.kxm instead of computing it again.
    m_report->LoadObjects();
    ASSERT_TRUE(FeatureObject("D01"));
    EXPECT_EQ(FeatureObject("D01")->BoundsRect(), place);
    EXPECT_EQ(Render(), firstDrawing);
    kx::TKxIniFile kxm(SeqFile("Door.kxm"));
    const QStringList fields =
        KXGraphObjects::SplitObjectString(kxm.ReadString("Front Door|2", "Door|Front Door|D01", QString()));
    EXPECT_EQ(str(fields.value(ofPositionDoc)),
              str(QStringLiteral("(%1 %2 %3 %4)").arg(place.Left).arg(place.Top).arg(place.Right).arg(place.Bottom)))
        << "stored with its size and place";
}

TEST_F(ReportTest, FeatureObjectsOfThePageOnePerFeatureOfItsGroup)
{
    GoToPage(2);
    int tables = 0;
    for (int i = 0; i < m_report->ObjectCount(); ++i) {
        const TKXCustomObj *obj = m_report->Objects().GetItem(i);
        if (obj->ObjType() != otFeatTable)
            continue;
        ++tables;
        ASSERT_TRUE(obj->Feature());
        EXPECT_EQ(obj->Feature()->GroupName(), "Front Door");
        EXPECT_EQ(obj->ObjName(), "Door|Front Door|" + obj->Feature()->Name());
        // A freshly loaded feature table keeps the default size until it is drawn.
        EXPECT_EQ(obj->Size(), (TSize{472, 354})) << "until its first drawing sizes it";
    }
    // Front Door has twelve features, D01 to D12, each with one table.
    EXPECT_EQ(tables, 12);

    // Trend charts of one characteristic type: only the features that have it.
    m_report->SetFeature("Min Gap");
    // SetFeature chooses the characteristic type before the layout switches to line charts, so
    // only features having "Min Gap" get a chart.
    m_report->SetLayout(otLineChart);
    int charts = 0;
    for (int i = 0; i < m_report->ObjectCount(); ++i) {
        if (const auto *chart = dynamic_cast<const TKXLineChart *>(m_report->Objects().GetItem(i))) {
            ++charts;
            EXPECT_EQ(chart->CharType(), "Min Gap");
            EXPECT_TRUE(chart->Char());
        }
    }
    EXPECT_EQ(charts, 6);
}

TEST_F(ReportTest, ObjectsOfOlderVersionsAndOtherLayoutsHandOverTheirPlaces)
{
    // D01 stored under the older name (the feature alone), D02 only on the statistics
    // page of the group.
    {
        kx::TKxIniFile kxm(SeqFile("Door.kxm"));
        // The literals are split after each \x1f because a hex escape would otherwise take the
        // following digit into its value.
        kxm.WriteString("Front Door|2", "D01",
                        "None,(),2,15,(Arial\x1f"
                        "9\x1f"
                        "0\x1f"
                        "0),,,,,,,(700 500),0,14,,,,,,,,,,,,,E5FFFFFF,"
                        "(300 400 700 600),0,3.9.0");
        kxm.WriteString("Front Door|4", "Door|Front Door|D02",
                        "None,(),4,15,(Arial\x1f"
                        "9\x1f"
                        "0\x1f"
                        "0),,,,,,,(700 1200),0,14,,,,,,,,,,,,,E5FFFFFF,"
                        "(200 1000 600 1200),0,4.0.0");
    }
    GoToPage(2);
    const TKXCustomObj *d01 = FeatureObject("D01");
    ASSERT_TRUE(d01);
    // The entry under the old key supplies the stored rectangle, and no table is also created
    // under the bare feature name.
    EXPECT_EQ(d01->BoundsRect(), (TRect{300, 400, 700, 600}));
    EXPECT_FALSE(m_report->Objects().FindObj(otFeatTable, "D01"));
    const TKXCustomObj *d02 = FeatureObject("D02");
    ASSERT_TRUE(d02);
    EXPECT_EQ(d02->BoundsRect().TopLeft(), (TPoint{200, 1000}));
    // The line point comes from the page-4 entry, so it is assigned before any drawing.
    EXPECT_TRUE(KXLib::PointAssigned(d02->LinePoint())) << "placed from the other page, not on drawing";

    kx::TKxIniFile kxm(SeqFile("Door.kxm"));
    // On loading, the old key is replaced by the key with SEQ and group.
    EXPECT_FALSE(kxm.ValueExists("Front Door|2", "D01"));
    EXPECT_TRUE(kxm.ValueExists("Front Door|2", "Door|Front Door|D01"));
}

TEST_F(ReportTest, LayoutFilesHoldTheSectionsAndKeysOfThePagesInTheRunningVersion)
{
    // Drawing pages 2 and 3 stores the places of their new objects, so both sections are complete.
    GoToPage(2);
    Render();
    GoToPage(3);
    Render();

    kx::TKxIniFile defaults(SeqFile("Default.kxm"));
    // Default.kxm has Scope 0 and the project's own file Scope 1.
    EXPECT_EQ(defaults.ReadString("Default", "Scope", QString()), "0");
    kx::TKxIniFile kxm(SeqFile("Door.kxm"));
    EXPECT_EQ(kxm.ReadString("Default", "Scope", QString()), "1");
    QStringList expectedKeys{"GroupImage"};
    for (int i = 1; i <= 12; ++i)
        expectedKeys.append(QStringLiteral("Door|Front Door|D%1").arg(i, 2, 10, QLatin1Char('0')));
    QStringList keys = kxm.ReadSection("Front Door|2");
    keys.sort();
    expectedKeys.sort();
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(kxm.ReadSection("Bonnet|2").size(), 9);

    struct TSectionOf
    {
        kx::TKxIniFile *Ini;
        const char *Section;
    };
    // Each entry of the header section and both page sections must have all ObjFieldCount fields
    // and the running version.
    for (const TSectionOf &s : {TSectionOf{&defaults, "Header"}, {&kxm, "Front Door|2"}, {&kxm, "Bonnet|2"}}) {
        for (const QString &key : s.Ini->ReadSection(s.Section)) {
            SCOPED_TRACE(str(key));
            const QStringList fields = KXGraphObjects::SplitObjectString(s.Ini->ReadString(s.Section, key, QString()));
            EXPECT_EQ(fields.size(), ObjFieldCount);
            EXPECT_EQ(fields.value(ofKXMVersion), "4.0.0");
        }
    }
}

TEST_F(ReportTest, ALoadWritesEachLayoutFileOnceAndARepaintWritesNothing)
{
    GoToPage(2);
    // The counters count only writes made after this point, so the load of page 2 is excluded.
    kxtest::WriteCounter defaultWrites(SeqFile("Default.kxm"));
    kxtest::WriteCounter projectWrites(SeqFile("Door.kxm"));
    GoToPage(3);
    EXPECT_LE(defaultWrites.Count(), 1);
    EXPECT_LE(projectWrites.Count(), 1);

    // The first drawing sizes and places the new objects of page 3, allowing one more write of
    // Door.kxm.
    Render(); // places the new feature objects: one write
    EXPECT_LE(projectWrites.Count(), 2);
    const int afterFirstPaint = projectWrites.Count();
    Render();
    Render(tgtPdf);
    // Repainting, including to PDF, must not write again once the places are stored.
    EXPECT_EQ(projectWrites.Count(), afterFirstPaint);
    EXPECT_LE(defaultWrites.Count(), 1);
}

TEST_F(ReportTest, EditingAidsAppearOnlyOnScreen)
{
    GoToPage(2);
    // The first drawing stores placements, so the reference image is taken from a second drawing.
    Render(); // places the feature objects
    const QImage clean = Render(tgtScreen);

    m_report->SetDisplayMode(dpmEditing);
    m_report->SetShowSnapLines(true);
    m_report->SetSnapLines({1700, 1500});
    // The box is given from bottom-right to top-left. Normalised, it covers x 1500..2000 and y
    // 1400..1700, which holds the probe at (1600, 1450).
    m_report->SetSelectionBox({2000, 1700, 1500, 1400}); // drawn from bottom-right
    TKXCustomObj *selected = FeatureObject("D04");
    ASSERT_TRUE(selected);
    m_report->Objects().SelectItem(selected, true);
    m_report->Objects().SetFocusedObj(selected);

    // Printer, PDF, SVG and image output must match the clean screen image exactly.
    for (TKXOutputTarget target : {tgtPrinter, tgtPdf, tgtSvg, tgtImage}) {
        SCOPED_TRACE(int(target));
        EXPECT_EQ(Render(target), clean);
    }
    // Drawing for another target may hide the selection only while it draws.
    EXPECT_TRUE(selected->Selected()) << "the editor's state comes back";
    EXPECT_TRUE(selected->State().testFlag(gosFocused));

    const QImage editing = Render(tgtScreen);
    EXPECT_NE(editing, clean);
    // The rubber band tints its area, the snap line crosses the page.
    EXPECT_FALSE(kxtest::Near(editing.pixel(1600, 1450), clean.pixel(1600, 1450), 10));
    int changed = 0;
    // Columns 1699 and 1700 are both probed over 300 rows, whichever the vertical line at X 1700
    // lands on. A dotted line changes well over 100 of them.
    for (int y = 300; y < 600; ++y)
        changed += editing.pixel(1699, y) != clean.pixel(1699, y) || editing.pixel(1700, y) != clean.pixel(1700, y);
    EXPECT_GT(changed, 100) << "the dotted snap line";
}

TEST_F(ReportTest, NothingIsDrawnWithoutAPage)
{
    // Page number 0 means no page: even a set warning is not drawn.
    m_report->SetPageNo(0);
    m_report->SetWarning("never shown");
    const QImage page = Render();
    EXPECT_TRUE(kxtest::IsBlank(page));
}

TEST_F(ReportTest, WarningAndWatermarkGoToEveryOutput)
{
    GoToPage(1);
    m_report->SetWarning("No data");
    m_report->SetWatermark("Sample");
    for (TKXOutputTarget target : {tgtScreen, tgtPdf}) {
        SCOPED_TRACE(int(target));
        const QImage page = Render(target);
        // Three hundred pixels across the centre of the main area are checked for the warning's
        // red text.
        const TPoint centre = m_report->PageMainRect().CenterPoint();
        int red = 0;
        for (int x = centre.X - 150; x < centre.X + 150; ++x)
            red += kxtest::Near(page.pixel(x, centre.Y), qRgb(0xAF, 0x15, 0x1B), 60) ? 1 : 0;
        EXPECT_GT(red, 10) << "the warning in the middle of the page";
        // The strip from 2362 to 2480 is the 118 bottom margin below the footer.
        const QRect below = kxtest::InkBounds(page.copy(0, 2362, 3508, 118));
        EXPECT_FALSE(below.isNull()) << "the watermark below the footer";
        EXPECT_NEAR(below.center().x(), centre.X, 10);
    }
}

TEST_F(ReportTest, ADashboardPageGetsOneFullSizeObjectOnce)
{
    GoToPage(2);
    m_report->SetLayout(otKPIObject);
    // The KPI layout uses a page section of its own, "Dashboard|11", not "Front Door|2".
    EXPECT_EQ(m_report->GetObjectIniSection(), "Dashboard|11");
    // Searches again on each call, so counts after LoadObjects see the reloaded list.
    auto kpiBoxes = [this] {
        std::vector<const TKXCustomObj *> found;
        for (int i = 0; i < m_report->ObjectCount(); ++i)
            if (m_report->Objects().GetItem(i)->ObjType() == otKPIObject)
                found.push_back(m_report->Objects().GetItem(i));
        return found;
    };
    // The dashboard gets one KPI object sized to the main area, and reloading creates no second
    // one.
    ASSERT_EQ(kpiBoxes().size(), 1u);
    EXPECT_EQ(kpiBoxes()[0]->BoundsRect(), m_report->PageMainRect());
    EXPECT_TRUE(kpiBoxes()[0]->ObjName().startsWith("Obj"));
    m_report->LoadObjects();
    EXPECT_EQ(kpiBoxes().size(), 1u);
    kx::TKxIniFile kxm(SeqFile("Door.kxm"));
    EXPECT_EQ(kxm.ReadSection("Dashboard|11").size(), 1);
}

TEST_F(ReportTest, PagesOutsideTheProjectLoadNothing)
{
    GoToPage(2);
    ASSERT_GT(m_report->ObjectCount(), 0);
    // The project has three groups, so page 4 has no group, no section and no objects.
    GoToPage(4);
    EXPECT_EQ(m_report->ObjectCount(), 0);
    EXPECT_EQ(m_report->GetObjectIniSection(), "");
    GoToPage(0);
    EXPECT_EQ(m_report->ObjectCount(), 0);
}

TEST_F(ReportTest, ContentFilterDecidesWhichFeatureObjectsAreShownAndSelectable)
{
    GoToPage(2);
    TKXCustomObj *d04 = FeatureObject("D04");
    ASSERT_TRUE(d04);
    // The expectation follows the sample data, whichever state D04 has.
    const bool hasNOK = d04->Feature()->HasNOKChars();
    m_report->SetContentFilter(lcfNOKFeatures);
    EXPECT_EQ(m_report->IsShown(d04), hasNOK);
    m_report->SetContentFilter(lcfShowAll);
    EXPECT_TRUE(m_report->IsShown(d04));

    // A feature object without feature is neither drawn nor selected by a region.
    d04->SetFeature(nullptr);
    EXPECT_FALSE(m_report->IsShown(d04));
    m_report->Objects().SelectRegion({0, 0, 3508, 2480}, false);
    EXPECT_FALSE(d04->Selected());
    // The group picture is not a feature object, so it stays shown.
    EXPECT_TRUE(m_report->IsShown(m_report->Objects().GroupImage()));
}

TEST_F(ReportTest, APageSectionThatCollidesIsReportedOnce)
{
    // Renaming group 0 makes its page section collide with the section of the default header.
    m_project.Groups().GetItem(0)->SetName("Header"); // page 1 would share the header's section
    GoToPage(1);
    // Loading the same page twice must not repeat the warning.
    GoToPage(1);
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings[0].contains("\"Header\"")) << str(m_warnings[0]);
    GoToPage(2);
    EXPECT_EQ(m_warnings.size(), 1) << "\"Front Door|2\" is a section of its own";
}

// Many plants keep the project folder on a share that stations may only read. As
// root, permissions would not stop a write, so the layout files' writer refuses.
TEST_F(ReportTest, AReadOnlyProjectFolderShowsThePagesAndSaysSoOncePerFile)
{
    int attempts = 0;
    // Every write of a layout file throws, as a file system that may only be read would.
    kx::IniWriterOverride readOnly([&](const QString &fileName, QByteArrayView) {
        ++attempts;
        throw EInOutError(QStringLiteral("Unable to write file %1: read-only file system").arg(fileName));
    });
    const QByteArray before = kxtest::readBytes(SeqFile("Door.kxm"));
    m_warnings.clear();
    // Page 2 is shown twice so a repeated load triggers another write attempt without another
    // warning.
    for (int page : {2, 3, 2}) {
        SCOPED_TRACE(page);
        ASSERT_NO_THROW(GoToPage(page)); // new feature objects and group pictures to store
        QImage image;
        ASSERT_NO_THROW(image = Render()); // their places to store
        EXPECT_TRUE(m_report->Objects().FindObj(otDataField, "HdrD01"));
        EXPECT_TRUE(m_report->Objects().GroupImage());
        int connectorPixels = 0;
        // Every second pixel of the picture area, about 1164 × 691 probes, is counted in the
        // connector colour.
        for (int y = 626; y < 2008; y += 2)
            for (int x = 590; x < 2918; x += 2)
                connectorPixels += kxtest::Near(image.pixel(x, y), ConnectorBlue, 30);
        EXPECT_GT(connectorPixels, 20) << "the feature objects are drawn and connected";
    }
    // Several writes are attempted, but only one warning is given.
    EXPECT_GT(attempts, 2);
    ASSERT_EQ(m_warnings.size(), 1) << str(m_warnings.join('\n'));
    EXPECT_TRUE(m_warnings[0].contains(SeqFile("Door.kxm"))) << str(m_warnings[0]);
    EXPECT_EQ(m_report->Warnings(), m_warnings);
    EXPECT_TRUE(KXConst::SessionLog().Text().contains(m_warnings[0]));
    EXPECT_EQ(kxtest::readBytes(SeqFile("Door.kxm")), before);
    // A refused write on a read-only folder is not listed among the refused writes.
    EXPECT_TRUE(m_report->RefusedWrites().isEmpty()) << "a folder that may only be read loses nothing";
}

// A layout file on a full disk: the places of new objects cannot be stored. The file
// keeps every byte, the user hears of it once, and the write counts as refused. Once
// room is freed, the next write that succeeds withdraws the warning; when the disk is
// full again, the user hears of it again.
TEST_F(ReportTest, AFullDiskKeepsTheLayoutFileAndWarnsUntilTheFileIsWrittenAgain)
{
    // A 64 KiB file system, skipped where it cannot be mounted.
    kxtest::SmallDisk disk(m_dir.file("Full"), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    // A minimal layout file on the small disk, so the renderer must store new objects into it.
    const QString layout = m_dir.write("Full/Door.kxm", "[Default]\r\nScope=1\r\n");
    m_report->SetKXMFileName(layout);
    const QByteArray before = kxtest::readBytes(layout);
    disk.Fill();
    m_warnings.clear();
    for (int page : {2, 3}) {
        ASSERT_NO_THROW(GoToPage(page));
        Render();
    }
    EXPECT_EQ(kxtest::readBytes(layout), before);
    ASSERT_EQ(m_warnings.size(), 1) << str(m_warnings.join('\n'));
    EXPECT_TRUE(m_warnings[0].contains(layout) && m_warnings[0].contains("No space left on device"))
        << str(m_warnings[0]);
    // The failed write is recorded under the file's path.
    EXPECT_EQ(m_report->RefusedWrites(), QStringList{layout});

    QStringList withdrawn;
    m_report->OnWarningWithdrawn = [&](const QString &text) { withdrawn.append(text); };
    const QString full = m_warnings[0];
    GoToPage(2);
    Render();
    // Without free room, showing page 2 again writes nothing and withdraws nothing.
    EXPECT_TRUE(withdrawn.isEmpty()) << "nothing written yet";
    // Removing the filler frees the room that Fill took.
    ASSERT_TRUE(QFile::remove(m_dir.file("Full/filler")));
    GoToPage(2); // its objects' places are still to be stored
    Render();
    EXPECT_NE(kxtest::readBytes(layout), before) << "written once there is room";
    EXPECT_EQ(withdrawn, QStringList{full});
    EXPECT_FALSE(m_report->Warnings().contains(full));
    // Withdrawing a warning does not add a new one.
    EXPECT_EQ(m_warnings.size(), 1) << str(m_warnings.join('\n'));
    EXPECT_TRUE(KXConst::SessionLog().Text().contains("The layout file " + layout + " is written again"));

    // After the disk fills again, the same text is warned once more and listed again among the
    // warnings.
    disk.Fill();
    GoToPage(3);
    Render();
    ASSERT_EQ(m_warnings.size(), 2) << "a full disk again is said again";
    EXPECT_EQ(m_warnings[1], full);
    EXPECT_TRUE(m_report->Warnings().contains(full));
}

TEST_F(ReportTest, ShowingUnchangedPagesLeavesTheLayoutFilesUntouched)
{
    // Every object placed and stored once, then every page loaded, as the file stands
    // after any session.
    for (int page = 1; page <= 3; ++page) {
        GoToPage(page);
        Render();
    }
    for (int page = 1; page <= 3; ++page)
        GoToPage(page);
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    struct TFileState
    {
        QString Path;
        QByteArray Bytes;
    };
    std::vector<TFileState> files;
    for (const char *name : {"Default.kxm", "Door.kxm"}) {
        files.push_back({SeqFile(name), kxtest::readBytes(SeqFile(name))});
        // Dating both files three days back lets a rewrite with the same bytes still show up as a
        // newer modification time.
        kxtest::TempDir::setModified(SeqFile(name), old);
    }
    kxtest::WriteCounter projectWrites(SeqFile("Door.kxm"));

    // Opened again as at the next start, then every page shown and printed.
    m_report->SetKXMFileName(QString());
    m_report->SetKXMFileName(SeqFile("Door.kxm"));
    for (int page = 1; page <= 3; ++page) {
        GoToPage(page);
        Render();
        Render(tgtPdf);
    }
    EXPECT_EQ(projectWrites.Count(), 0);
    for (const TFileState &file : files) {
        SCOPED_TRACE(str(file.Path));
        EXPECT_EQ(kxtest::readBytes(file.Path), file.Bytes);
        // Compared in whole seconds, the precision the file's time keeps here.
        EXPECT_EQ(QFileInfo(file.Path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    }
}

// A FIFO, a folder or a file without read permission in place of a layout file: the
// page is shown without the objects it would hold, the user is told once, and the
// thing is left as it is, never replaced by a file written from defaults.
TEST_F(ReportTest, ALayoutFileThatCannotBeReadShowsThePageWithoutItsObjects)
{
    struct TCase
    {
        const char *Name;
        std::function<bool(const QString &path)> Make;
    };
    const TCase cases[] = {
        {"FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }},
        {"folder", [](const QString &path) { return QDir().mkpath(path); }},
        {"no read permission",
         [](const QString &path) {
             QFile file(path);
             // A 20-byte file, "[Default]\r\nScope=1\r\n", left with write permission only.
             return file.open(QIODevice::WriteOnly) && file.write("[Default]\r\nScope=1\r\n") > 0
                    && file.setPermissions(QFileDevice::WriteOwner);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = SeqFile(QStringLiteral("%1.kxm").arg(c.Name));
        ASSERT_TRUE(c.Make(path));
        // Where the file can still be opened for reading, as for root, the case is skipped after
        // giving read permission back.
        if (c.Name == std::string("no read permission") && QFile(path).open(QIODevice::ReadOnly)) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            continue; // root reads it all the same; the FIFO and the folder stand in
        }
        m_warnings.clear();
        ASSERT_NO_THROW(m_report->SetKXMFileName(path));
        for (int page : {2, 3}) {
            ASSERT_NO_THROW(GoToPage(page));
            ASSERT_NO_THROW(Render());
            // Saving explicitly checks that the renderer does not replace the unreadable path with
            // a new file.
            ASSERT_NO_THROW(m_report->SaveObjects());
        }
        EXPECT_TRUE(m_report->Objects().FindObj(otDataField, "HdrD01")) << "Default.kxm's header is there";
        EXPECT_TRUE(m_report->Objects().FindObj(otFeatTable, "Door|Bonnet|B01"));
        ASSERT_EQ(m_warnings.size(), 1) << str(m_warnings.join('\n'));
        EXPECT_TRUE(m_warnings[0].contains(path)) << str(m_warnings[0]);
        const QFileInfo info(path);
        EXPECT_TRUE(info.exists());
        // A regular file of up to 40 bytes passes, so the 20-byte original counts as kept.
        EXPECT_FALSE(info.isFile() && info.size() > 40) << "not replaced";
        m_report->SetKXMFileName(QString());
        // Read permission is given back after each case.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST_F(ReportTest, ADefaultLayoutFileThatIsNoFileIsNeitherConvertedNorReplaced)
{
    const QString otherRoot = m_dir.file("Root");
    ASSERT_TRUE(QDir().mkpath(otherRoot));
    const QString fifo = otherRoot + "/Default.kxm";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    m_warnings.clear();
    // Default.kxm is looked up in the other root, where it is a FIFO.
    ASSERT_NO_THROW(m_report->ApplySettings({otherRoot, 1, QString()}));
    ASSERT_NO_THROW(GoToPage(2));
    ASSERT_NO_THROW(Render());
    EXPECT_FALSE(m_report->Objects().FindObj(otDataField, "HdrD01")) << "no header from defaults";
    // The page's own feature objects still load from Door.kxm.
    EXPECT_TRUE(m_report->Objects().FindObj(otFeatTable, "Door|Front Door|D01"));
    ASSERT_EQ(m_warnings.size(), 1) << str(m_warnings.join('\n'));
    EXPECT_TRUE(m_warnings[0].contains(fifo)) << str(m_warnings[0]);
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

TEST_F(ReportTest, TheRendererCanGoBeforeItsProject)
{
    GoToPage(2);
    m_report.reset();
    // Changing the selection fires the data-changed event with no renderer left to handle it.
    m_project.Data().SelectRecentFiles(3); // fires the data-changed event
    EXPECT_EQ(m_project.Data().SelectedCount(), 3);
}

TEST_F(ReportTest, PdfOfAllPagesReturnsToThePageShown)
{
    GoToPage(3);
    const QString pdf = m_dir.file("Door.pdf");
    // Exporting all pages goes through every group and then back to the page that was shown.
    KXReport::ExportPdf(*m_report, pdf, {"Door and Bonnet LH"});
    EXPECT_EQ(m_report->PageNo(), 3);
    EXPECT_EQ(m_project.GroupIndex(), 2);
    EXPECT_TRUE(m_report->Objects().FindObj(otFeatTable, "Door|Bonnet|B01"));
    const QString text = QString::fromLatin1(kxtest::readBytes(pdf));
    EXPECT_TRUE(text.startsWith("%PDF-"));
    // The \b keeps "/Type /Pages" from counting, since "s" after "Page" leaves no word boundary.
    EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page\\b")), 3) << "one page per group";
}

TEST(ReportSnapTest, SnappingMovesOrResizesEverySelectedObjectOnce)
{
    TKXReport report;
    TKXGraphObjects &objects = report.Objects();
    auto frame = [&](TRect bounds) {
        auto obj = std::make_unique<TKXFrame>();
        obj->SetBoundsRect(bounds);
        TKXCustomObj *raw = obj.get();
        objects.Add(std::move(obj));
        return raw;
    };
    // The first frame is the target; a's left edge is 20 to its right.
    frame({1000, 1000, 1400, 1300});                 // the object snapped to
    TKXCustomObj *a = frame({1020, 500, 1200, 600}); // left edge 20 right of 1000
    TKXCustomObj *b = frame({1500, 500, 1700, 600});
    objects.SelectItem(a, true);
    objects.SelectItem(b, false);

    const TRect page{118, 118, 3390, 2362};
    EXPECT_TRUE(report.SnapSelectedPos(page));
    EXPECT_EQ(report.SnapLines().X, 1000);
    // a moves 20 left onto 1000, and b moves by the same −20, from 1500 to 1480.
    EXPECT_EQ(a->Left(), 1000);
    EXPECT_EQ(b->Left(), 1480) << "the whole selection moves by the offset";

    a->SetBoundsRect({1000, 500, 1390, 600}); // right edge 10 left of 1400
    b->SetBoundsRect({1500, 500, 1700, 600});
    // a's right edge is 10 short of 1400, so it grows by 10, and b's right edge grows the same 10
    // to 1710.
    EXPECT_TRUE(report.SnapSelectedSize(4, page));
    EXPECT_EQ(a->BoundsRect(), (TRect{1000, 500, 1400, 600}));
    EXPECT_EQ(b->BoundsRect(), (TRect{1500, 500, 1710, 600})) << "resized once by the offset";

    report.Objects().ClearSelection();
    // With nothing selected there is nothing to snap, and the snap lines reset to (−1, −1).
    EXPECT_FALSE(report.SnapSelectedPos(page));
    EXPECT_EQ(report.SnapLines(), (TPoint{-1, -1}));
}
