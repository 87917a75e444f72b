/*
 * Tests for generating sample scan profiles. These tests cover which characteristics count as
 * scanned, the profile text drawn for a given gap and flush, and how one .sgs file is written per
 * scanned value next to a sample data file. TDoorPoints builds a fixed project of two points, and
 * addChar gives each characteristic a feature and an ID. The tests read the generated profiles
 * back through TKXScanProfile and KXScanProfile::LoadFile to check that they parse.
 */
#include "core/samples/KXSampleProfile.h"

#include "core/features/KXFeature.h"
#include "core/measurements/KXScanProfile.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace KXSampleProfile;

namespace {

// The ID becomes the four-digit suffix of the scan file name, so ID 4 gives "_0004.sgs".
TChar *addChar(TFeature *point, const QString &label, const QString &feature, int id)
{
    TChar *c = point->Chars().NewChar(label);
    c->KX().SetFeature(feature);
    c->KX().SetID(id);
    return c;
}

// Point P1 with a gap, a flush and a length; point P2 with a min gap.
struct TDoorPoints
{
    TFeatureList points;
    TChar *length = nullptr;
    TDoorPoints()
    {
        TFeature *p1 = points.NewFeature("Door", "Front", "P1");
        addChar(p1, "P1_Gap", "Gap", 1);
        addChar(p1, "P1_Flush", "Flush", 2);
        length = addChar(p1, "P1_Len", "Len", 3);
        TFeature *p2 = points.NewFeature("Door", "Front", "P2");
        addChar(p2, "P2_MinGap", "Min Gap", 4);
    }
};

} // namespace

TEST(KXSampleProfileTest, ScansGapAndFlushUnlessTheProjectMarksScannedCharacteristics)
{
    TDoorPoints door;
    // With no characteristic marked, the gap, flush and min-gap features are scanned and the
    // length is not.
    EXPECT_EQ(ScannedChars(door.points), std::vector<bool>({true, true, false, true}));
    door.length->KX().SetScanOptions("1");
    // Once any characteristic sets scan options, only the marked ones are scanned.
    EXPECT_EQ(ScannedChars(door.points), std::vector<bool>({false, false, true, false}));
}

TEST(KXSampleProfileTest, ProfileCrossesTheGapAtTheFlushHeight)
{
    // The arguments are gap 4.2, flush -0.4 and seed 7. The text uses CRLF line ends, so it is
    // split on those.
    const TKXScanProfile profile(QString(SampleProfileText(4.2, -0.4, 7)).split("\r\n"));
    // The text reads back as one profile block of two polylines, left and right.
    std::vector<const TKXScanItem *> left, right;
    int markers = 0, segments = 0, circles = 0;
    for (const TKXScanItem &item : profile.Items()) {
        switch (item.Kind) {
        case TKXScanItemKind::ProfilePoint:
            (item.Color == KXScanProfile::PaletteColor(12) ? left : right).push_back(&item);
            break;
        case TKXScanItemKind::Marker: ++markers; break;
        case TKXScanItemKind::Segment: ++segments; break;
        case TKXScanItemKind::Circle: ++circles; break;
        }
    }
    ASSERT_GT(left.size(), 20u);
    ASSERT_GT(right.size(), 20u);
    EXPECT_TRUE(left.front()->StartsPolyline);
    EXPECT_TRUE(right.front()->StartsPolyline);
    EXPECT_EQ(std::count_if(profile.Items().begin(), profile.Items().end(),
                            [](const TKXScanItem &i) { return i.StartsPolyline; }),
              2);
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(segments, 3);
    EXPECT_EQ(circles, 2);

    const auto maxX = [](const auto &points) {
        return (*std::max_element(points.begin(), points.end(), [](auto a, auto b) { return a->X < b->X; }))->X;
    };
    const auto minX = [](const auto &points) {
        return (*std::min_element(points.begin(), points.end(), [](auto a, auto b) { return a->X < b->X; }))->X;
    };
    // The horizontal space between the left polyline's last point and the right one's first point
    // equals the gap.
    EXPECT_NEAR(minX(right) - maxX(left), 4.2, 1e-3);
    EXPECT_NEAR(left.front()->Y, 0, 0.01);
    // The left side starts at height 0 and the right side ends at the flush value.
    EXPECT_NEAR(right.back()->Y, -0.4, 0.01);

    const auto extent = profile.ProfileExtent();
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->MinX, -12);
    EXPECT_GT(extent->MaxX, 11);
    EXPECT_LE(extent->MaxX, 12);

    // The same seed gives the same text; another seed other noise.
    EXPECT_EQ(SampleProfileText(4.2, -0.4, 7), SampleProfileText(4.2, -0.4, 7));
    EXPECT_NE(SampleProfileText(4.2, -0.4, 7), SampleProfileText(4.2, -0.4, 8));
}

TEST(KXSampleProfileTest, WritesOneProfilePerScannedValueNamedAsTheIndexExpects)
{
    TDoorPoints door;
    const std::vector<TKXSampleChar> chars = KXSampleData::SampleChars(door.points);
    const std::vector<bool> scanned = ScannedChars(door.points);
    kxtest::TempDir dir;
    const QString data = dir.path() + "/Data";
    const QString scans = dir.path() + "/Scans";
    ASSERT_TRUE(QDir().mkpath(scans));
    dir.write("Scans/Door_221128 101500_0004.sgs", "kept\r\n");

    TKXSampleFile file;
    file.FileName = data + "/Door_221128 101500.txt";
    // Each entry pairs an index into chars with a value. Entries 0, 1 and 3 (gap, flush, min gap)
    // are scanned and entry 2 (length) is not.
    file.Values = {{0, 4.31}, {1, 0.12}, {2, 55.0}, {3, 3.9}};
    // Min gap's file already exists and is left alone, so only two profiles are written.
    EXPECT_EQ(WriteSampleProfiles(file, chars, scanned, scans), 2);
    EXPECT_EQ(
        QDir(scans).entryList(QDir::Files, QDir::Name),
        QStringList({"Door_221128 101500_0001.sgs", "Door_221128 101500_0002.sgs", "Door_221128 101500_0004.sgs"}));
    EXPECT_EQ(kxtest::readBytes(scans + "/Door_221128 101500_0004.sgs"), "kept\r\n");

    // Gap and flush of the same point share one section, with the measured values.
    const QByteArray gapProfile = kxtest::readBytes(scans + "/Door_221128 101500_0001.sgs");
    EXPECT_EQ(gapProfile, kxtest::readBytes(scans + "/Door_221128 101500_0002.sgs"));
    // Gap and flush are written with three decimals at the top of the profile.
    EXPECT_TRUE(gapProfile.startsWith("$GAP 4.310\r\n$FLUSH 0.120\r\n")) << gapProfile.left(40).toStdString();
    // Read through the program's reader.
    const TKXScanProfilePtr read = KXScanProfile::LoadFile(scans + "/Door_221128 101500_0001.sgs");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->ProfileExtent());
}
