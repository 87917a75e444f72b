#include "core/measurements/KXScanProfile.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

using namespace KXScanProfile;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = TKXScanItemKind;

TKXScanProfile parse(const QString &text) { return TKXScanProfile(text.split(u'\n')); }

// The items as (kind, x, y, starts polyline) for compact comparisons.
struct TItemView
{
    Kind K;
    double X, Y;
    bool Starts;
    bool operator==(const TItemView &) const = default;
};

std::vector<TItemView> view(const TKXScanProfile &profile)
{
    std::vector<TItemView> items;
    for (const TKXScanItem &item : profile.Items())
        items.push_back({item.Kind, item.X, item.Y, item.StartsPolyline});
    return items;
}

// The profile sketched for the gauges: parameters inside the block, a colour change, a
// real (0, 0) point, one of each other kind and a closing word.
const QString kSample = "$SCANNER 2 0.05\n"
                        "PROFILE 1\n"
                        "-12.000 -1.200 12\n"
                        "-11.600 -1.200 12\n"
                        "-11.550 -1.200 12\n"
                        "$GAIN 2\n"
                        "0.000 0.000 12\n"
                        "1.000 -0.500 12\n"
                        "3.200 -2.500 2\n"
                        "8.000 -6.000 2\n"
                        "POINT -0.512 0.830 0 9\n"
                        "POINT 1.000 1.000 7 14\n"
                        "LINE -4.0 1.2 4.0 1.2 4\n"
                        "POLY 0 0 0 0 0.0 0.5 1.25 0 9\n"
                        "ENDSCAN";

} // namespace

// --- the format ----------------------------------------------------------------------------------

TEST(KXScanProfileTest, SampleProfileGivesItsItemsInLineOrder)
{
    const TKXScanProfile profile = parse(kSample);
    const std::vector<TItemView> expected = {
        {Kind::ProfilePoint, -12, -1.2, true},
        {Kind::ProfilePoint, -11.6, -1.2, false},
        {Kind::ProfilePoint, -11.55, -1.2, false},
        {Kind::ProfilePoint, 0, 0, false},
        {Kind::ProfilePoint, 1, -0.5, false},
        {Kind::ProfilePoint, 3.2, -2.5, true}, // colour 12 -> 2
        {Kind::ProfilePoint, 8, -6, false},
        {Kind::Marker, -0.512, 0.83, false},
        {Kind::Marker, 1, 1, false},
        {Kind::Segment, -4, 1.2, false},
        {Kind::Circle, 0, 0.5, false},
    };
    EXPECT_EQ(view(profile), expected);

    const auto &items = profile.Items();
    EXPECT_EQ(items[0].Color, 0x0000FF); // 12: red
    EXPECT_EQ(items[5].Color, 0x008000); // 2: green
    EXPECT_EQ(items[7].MarkerStyle, 0);
    EXPECT_EQ(items[7].Color, 0xFF0000); // 9: blue
    EXPECT_EQ(items[8].MarkerStyle, 7);
    EXPECT_EQ(items[8].Color, 0x00FFFF); // 14: yellow
    EXPECT_EQ(items[9].X2, 4.0);
    EXPECT_EQ(items[9].Y2, 1.2);
    EXPECT_EQ(items[9].Color, 0x0000C0); // 4: dark red
    EXPECT_EQ(items[10].Radius, 1.25);
    EXPECT_EQ(profile.Lines().size(), 15);
}

TEST(KXScanProfileTest, ProfileBlockEndsAtEveryLineButParametersAndEmptyLines)
{
    struct Case
    {
        const char *between; // a line between two data lines of a block
        bool blockGoesOn;
    };
    const Case cases[] = {
        {"$PARAM 1", true},
        {"", true},
        {"   ", true},
        {"ENDSCAN", false},
        {"profile", false},     // keywords are upper case
        {" 1.0 1.0 12", false}, // a leading blank: the first field is empty
        {"POINT 0 0 0 9", false},
        {"LINE 0 0 1 1 4", false},
        {"POLY 0 0 0 0 0 0 0 1 1 9", false}, // ends the block though it draws nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.between);
        const TKXScanProfile profile = parse(QString("PROFILE\n1 1 12\n%1\n2 2 12").arg(c.between));
        int points = 0;
        for (const TKXScanItem &item : profile.Items())
            points += item.Kind == Kind::ProfilePoint;
        EXPECT_EQ(points, c.blockGoesOn ? 2 : 1);
    }
}

TEST(KXScanProfileTest, PolylineRestartsOnlyAtProfileLinesAndColourChanges)
{
    // A real point at (0, 0) continues the polyline; so does a parameter line.
    const TKXScanProfile profile = parse("PROFILE\n"
                                         "-1 0 12\n"
                                         "0 0 12\n"
                                         "$X\n"
                                         "1 0 12\n"
                                         "PROFILE\n"
                                         "2 0 12\n"
                                         "3 0 99\n"  // unknown index: silver, another colour
                                         "4 0 x\n"); // silver too: the same colour
    const std::vector<bool> starts = {true, false, false, true, true, false};
    ASSERT_EQ(profile.Items().size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(profile.Items()[i].StartsPolyline, starts[i]) << "point " << i;
}

TEST(KXScanProfileTest, ColourFieldOutsideThePaletteIsSilver)
{
    EXPECT_EQ(ColorOfField(u"0"), 0x000000);
    EXPECT_EQ(ColorOfField(u"8"), 0xC0C0C0);
    EXPECT_EQ(ColorOfField(u"15"), 0xFFFFFF);
    for (const char16_t *field : {u"16", u"-1", u"99", u"2147483647", u"x", u"", u"1.5"})
        EXPECT_EQ(ColorOfField(field), UnknownColor) << QString::fromUtf16(field).toStdString();
}

TEST(KXScanProfileTest, LinesTooShortForTheirKindDrawNothingButKeepTheBlock)
{
    const TKXScanProfile profile = parse("PROFILE\n"
                                         "1 12\n" // a point needs x, y and a colour
                                         "2 2 12\n"
                                         "POINT 1 1 9\n"  // marker needs x y style colour
                                         "LINE 0 0 1 9\n" // segment needs two ends
                                         "POLY 0 0 0 0 0 0 0 9\n"
                                         "POINT 1 1 0 9");
    const std::vector<TItemView> expected = {{Kind::ProfilePoint, 2, 2, true}, {Kind::Marker, 1, 1, false}};
    EXPECT_EQ(view(profile), expected);
}

TEST(KXScanProfileTest, CircleIsDrawnOnlyWithTheFlagZero)
{
    EXPECT_EQ(parse("POLY 0 0 0 0 1 2 3 0 9").Items().size(), 1u);
    EXPECT_EQ(parse("POLY 0 0 0 0 1 2 3 1 9").Items().size(), 0u);
    EXPECT_EQ(parse("POLY 0 0 0 0 1 2 3 x 9").Items().size(), 0u);
    // Fields between those read may be many.
    const TKXScanProfile wide = parse("POLY 0 0 0 0 1 2 3 7 7 7 0 9");
    ASSERT_EQ(wide.Items().size(), 1u);
    EXPECT_EQ(wide.Items()[0].Radius, 3);
}

TEST(KXScanProfileTest, WordsReadAsZeroButNonFiniteOrHugeNumbersDropTheirLine)
{
    const TKXScanProfile profile = parse("PROFILE\n"
                                         "1 abc 12\n"       // a word: 0
                                         "2 1e999 12\n"     // dropped
                                         "3 nan 12\n"       // dropped
                                         "4 -inf 12\n"      // dropped
                                         "5 1e9999999 12\n" // dropped, even beyond extended range
                                         "6 2e6 12\n"       // beyond MaxCoordinate: dropped
                                         "1e999 1 12\n"     // a data line all the same: still in the block
                                         "7 1,5 12\n"       // "," is no decimal mark: a word
                                         "LINE 0 0 nan 1 4\n"
                                         "POINT 1.5 -2 x 9");
    const std::vector<TItemView> expected = {
        {Kind::ProfilePoint, 1, 0, true}, {Kind::ProfilePoint, 7, 0, false}, {Kind::Marker, 1.5, -2, false}};
    EXPECT_EQ(view(profile), expected);
    EXPECT_EQ(profile.Items()[2].MarkerStyle, -1);
}

TEST(KXScanProfileTest, TwoBlanksMakeAnEmptyField)
{
    // "1  2 12": fields 1, "", 2, 12: y is the empty field (0).
    const TKXScanProfile profile = parse("PROFILE\n1  2 12\n3 4 12 ");
    ASSERT_EQ(profile.Items().size(), 2u);
    EXPECT_EQ(profile.Items()[0].Y, 0);
    // A trailing blank leaves an empty colour field: silver.
    EXPECT_EQ(profile.Items()[1].Color, UnknownColor);
}

TEST(KXScanProfileTest, ExtentCoversProfilePointsOnlyAndSkipsTheNoPointMarker)
{
    const auto extent = parse("POINT -50 50 0 9\n"
                              "PROFILE\n"
                              "-12 -1 12\n"
                              "-1 -1 12\n"
                              "8 -6 12\n"
                              "LINE -40 0 40 0 4")
                            .ProfileExtent();
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->MinX, -12);
    EXPECT_EQ(extent->MaxX, 8);
    EXPECT_EQ(extent->MinY, -6);
    EXPECT_EQ(extent->MaxY, -1);

    EXPECT_FALSE(parse("POINT 1 1 0 9\nLINE 0 0 1 1 4").ProfileExtent());
    EXPECT_FALSE(parse("PROFILE\n-1 -1 12").ProfileExtent());
    EXPECT_FALSE(TKXScanProfile().ProfileExtent());
}

// --- files ---------------------------------------------------------------------------------------

class KXScanProfileFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearCache(); }
    void TearDown() override { ClearCache(); }
    kxtest::TempDir dir;
};

TEST_F(KXScanProfileFileTest, ReadsEncodingsAndLineBreaks)
{
    const QString crlf = dir.write("crlf.sgs", "PROFILE\r\n1.5 2 12\r\n3 4 12\r\n");
    const QString bom = dir.write("bom.sgs", "\xEF\xBB\xBFPROFILE\n1 2 12\r3 4 12");
    const QString utf16 = dir.write(
        "utf16.sgs", QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(u"PROFILE\r\n1 2 12"), 32));
    for (const QString &path : {crlf, bom, utf16}) {
        SCOPED_TRACE(path.toStdString());
        const TKXScanProfilePtr profile = LoadFile(path);
        ASSERT_TRUE(profile);
        ASSERT_FALSE(profile->Items().empty());
        EXPECT_EQ(profile->Lines().front(), "PROFILE");
        EXPECT_EQ(profile->Items().front().Kind, Kind::ProfilePoint);
    }
    EXPECT_EQ(LoadFile(crlf)->Lines(), QStringList({"PROFILE", "1.5 2 12", "3 4 12"}));
}

TEST_F(KXScanProfileFileTest, OnlyRegularFilesWithinTheSizeLimitAreRead)
{
    EXPECT_FALSE(LoadFile(dir.file("missing.sgs")));
    EXPECT_FALSE(LoadFile(dir.path()));
    EXPECT_FALSE(LoadFile(QString()));

    // A FIFO would block a reader forever.
    const QString fifo = dir.file("fifo.sgs");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(LoadFile(fifo));

    // One byte over the limit, as a sparse file.
    const QString huge = dir.write("huge.sgs", "PROFILE\n");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(MaxFileSize + 1));
    }
    EXPECT_FALSE(LoadFile(huge));

    // A link to a regular file is read.
    const QString target = dir.write("target.sgs", "PROFILE\n1 1 12\n");
    ASSERT_TRUE(QFile::link(target, dir.file("link.sgs")));
    EXPECT_TRUE(LoadFile(dir.file("link.sgs")));
}

TEST_F(KXScanProfileFileTest, UnchangedFileIsParsedOnceAndAChangedOneAgain)
{
    const QString path = dir.write("p.sgs", "PROFILE\n1 1 12\n");
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-100);
    kxtest::TempDir::setModified(path, t0);
    const TKXScanProfilePtr first = LoadFile(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(LoadFile(path), first); // the same parsed profile, not a copy

    // Same size and time, other content: still the kept profile (the key is the stamp).
    dir.write("p.sgs", "PROFILE\n2 2 12\n");
    kxtest::TempDir::setModified(path, t0);
    EXPECT_EQ(LoadFile(path), first);

    // A new time: read again.
    kxtest::TempDir::setModified(path, t0.addSecs(10));
    const TKXScanProfilePtr changed = LoadFile(path);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed->Items().front().X, 2);

    // A new size at the same time: read again.
    dir.write("p.sgs", "PROFILE\n33 3 12\n");
    kxtest::TempDir::setModified(path, t0.addSecs(10));
    EXPECT_EQ(LoadFile(path)->Items().front().X, 33);
}

// --- names ----------------------------------------------------------------------------------------

TEST_F(KXScanProfileFileTest, ResolvesNamesInTheScanFolder)
{
    const QString scans = dir.path() + "/Scans";
    dir.write("Scans/Door_221128 101500_0007.sgs", "PROFILE\n");
    dir.write("Scans/sub/Inner.sgs", "PROFILE\n");
    dir.write("outside.sgs", "PROFILE\n");

    struct Case
    {
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {"Door_221128 101500_0007.sgs", scans + "/Door_221128 101500_0007.sgs"},
        {"DOOR_221128 101500_0007.SGS", scans + "/Door_221128 101500_0007.sgs"}, // letter case
        {"sub\\inner.sgs", scans + "/sub/Inner.sgs"},                            // Windows separators
        {"sub/../Door_221128 101500_0007.sgs", scans + "/Door_221128 101500_0007.sgs"},
        {"../outside.sgs", ""}, // leaves the folder
        {"..\\outside.sgs", ""},
        {"sub/../../outside.sgs", ""},
        {"..", ""},
        {"C:\\Gauge\\Scans\\Door_221128 101500_0007.sgs", scans + "/Door_221128 101500_0007.sgs"},
        {"\\\\gauge7\\scans\\door_221128 101500_0007.sgs", scans + "/Door_221128 101500_0007.sgs"},
        {"C:Door_221128 101500_0007.sgs", scans + "/Door_221128 101500_0007.sgs"}, // drive-relative
        {"C:\\Scans\\..", ""},
        {dir.path() + "/outside.sgs", dir.path() + "/outside.sgs"}, // absolute stays
        {"", scans},                                                // the folder: no file
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolveFileName(c.name, scans), c.expected) << c.name.toStdString();

    // Without a scan folder relative names find nothing; absolute ones still do.
    EXPECT_EQ(ResolveFileName("Door_221128 101500_0007.sgs", QString()), QString());
    EXPECT_EQ(ResolveFileName(dir.path() + "/outside.sgs", QString()), dir.path() + "/outside.sgs");
    // A folder given with a trailing separator.
    EXPECT_EQ(ResolveFileName("../outside.sgs", scans + "/"), QString());
}
