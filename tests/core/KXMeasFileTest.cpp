/*
 * Tests, with GoogleTest, how KXMeasFile finds gauge measurement files in a folder, reads the
 * header of their first counting line, and adds their values to the characteristics of a
 * TFeatureList. The groups run in that order: file masks and generated names, folder scans with
 * ScanFolder and TKXMeasFolder, date and time parsing, headers through TKXMeasFileReader, then
 * values through ReadValues and ReadValuesFromText. Most tests share the door project's ten-column
 * format, its sample file, DoorReader, DoorFeatures and DoorRef. File-system cases write into a
 * kxtest::TempDir and add folders, FIFOs and links; clock and format-settings overrides fix the
 * century and the separators.
 */
#include "core/measurements/KXMeasFile.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/features/ZelStatistics.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>

using namespace KXMeasFile;

namespace {

// Builds a QDateTime from its parts without a time spec, so it is in local time; tests pass it to
// TempDir::setModified to set file times.
QDateTime Local(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// Converts to std::string so gtest can stream a QString into a failure message.
std::string Str(const QString &text) { return text.toStdString(); }

// The format of the door project: ";" between ten columns.
const QStringList kDoorColumns = {"TRACE",     "DATE",      "TIME",  "USER1", "USER2",
                                  "GROUPNAME", "POINTNAME", "LABEL", "VALUE", "PROFILE"};

// The gauge writes a ";" after the last field too, which adds the (empty) tenth field.
const QByteArray kDoorFile = "A1001;11/28/2022;10:15:00;Line 1;Anna;Front;P1;P1_Gap;4.104;\r\n"
                             "A1001;11/28/2022;10:15:00;Line 1;Anna;Front;P1;P1_Flush;-0.25;\r\n"
                             "A1001;11/28/2022;10:15:00;Line 1;Anna;Rear;P2;P2_Gap;5,07;\r\n"
                             "A1001;11/28/2022;10:15:00;Line 1;Anna;Front;P1;P1_Gap;9.999;\r\n"
                             "short;line\r\n";

// Sets up a reader for the door format: ten named columns split at ';'. Everything else stays at
// the reader's defaults, which the header tests show read dates month first.
TKXMeasFileReader DoorReader()
{
    TKXMeasFileReader reader;
    reader.SetColumns(kDoorColumns);
    reader.SetFieldSeparator(u';');
    return reader;
}

// Points P1 (group Front: P1_Gap, P1_Flush) and P2 (group Rear: P2_Gap) of project Door.
struct DoorFeatures
{
    // The TChar pointers below are taken from characteristics created inside this list; tests read
    // the added actuals back through them.
    TFeatureList points;
    TChar *p1Gap = nullptr;
    TChar *p1Flush = nullptr;
    TChar *p2Gap = nullptr;

    // Gives the three characteristics ids 1, 2 and 3, which generated scan names print (id 1 gives
    // _0001.sgs), and 2, 2 and 1 decimals, which values are rounded to (4.104 on P1_Gap reads
    // 4.10, 5,07 on P2_Gap reads 5.1).
    DoorFeatures()
    {
        TFeature *p1 = points.NewFeature("Door", "Front", "P1");
        TFeature *p2 = points.NewFeature("Door", "Rear", "P2");
        p1Gap = AddChar(p1, "P1_Gap", 1, 2);
        p1Flush = AddChar(p1, "P1_Flush", 2, 2);
        p2Gap = AddChar(p2, "P2_Gap", 3, 1);
    }

    // Static so a test can add a further characteristic, such as P3 Gap, to a feature made outside
    // the constructor.
    static TChar *AddChar(TFeature *point, const QString &label, int id, int decimals)
    {
        TChar *c = point->Chars().NewChar(label);
        // This id is what the sffCharId scan format and ScanFileName(name, char, format) print.
        c->KX().SetID(id);
        c->SetDecimals(decimals);
        return c;
    }
};

// Describes the door file as the readers take it: its name twice, project Door, and the date each
// added actual gets when no header date replaces it; tests pass another date to tell the two
// apart.
TKXMeasFileRef DoorRef(kx::TDateTime date = kx::EncodeDateTime(2022, 11, 28, 10, 15, 0))
{
    return {"Door_221128 101500.txt", "Door_221128 101500.txt", "Door", date};
}

} // namespace

// --- names and the folder scan --------------------------------------------------------------

TEST(KXMeasFileNames, MaskMatchesProjectUnderscoreAnythingExtensionIgnoringCase)
{
    struct Case
    {
        const char *file;
        const char *seq;
        const char *ext;
        bool matches;
    };
    // A name matches when it starts with the project, then '_', any run of characters and the
    // extension, letters compared without case. 'Door_txt' fails for extension '_txt' because its
    // one '_' cannot be both the mark after the project and the start of the extension;
    // 'Door__txt' has one for each. Project and extension are literal text, so '[' and '*' in a
    // project match only themselves.
    const Case cases[] = {
        {"Door_221128 101500.txt", "Door", ".txt", true},
        {"door_x.TXT", "Door", ".txt", true},
        {"Door_.txt", "Door", ".txt", true},       // "*" may be empty
        {"Door_Left_1.txt", "Door", ".txt", true}, // another project's files match too
        {"DoorX_1.txt", "Door", ".txt", false},
        {"Door.txt", "Door", ".txt", false},
        {"Door_1.txtx", "Door", ".txt", false},
        {"Door_1.csv", "Door", ".txt", false},
        {"Door_anything", "Door", "", true},
        {"Door_txt", "Door", "_txt", false}, // "_" cannot serve name and extension
        {"Door__txt", "Door", "_txt", true},
        {"[Door]_1.txt", "[Door]", ".txt", true}, // "[" stands for itself
        {"D_1.txt", "[D]", ".txt", false},
        {"*_1.txt", "*", ".txt", true},
        {"Door_1.txt", "*", ".txt", false},
        {"_1.txt", "", ".txt", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.matches,
                  MatchesFileMask(QString::fromUtf8(c.file), QString::fromUtf8(c.seq), QString::fromUtf8(c.ext)))
            << c.file << " / " << c.seq << " / " << c.ext;
}

TEST(KXMeasFileNames, MeasIdIsTheNameWithExtensionWithoutFolder)
{
    // Both '/' and '\' end a folder here, whatever the platform; a name without either comes back
    // whole.
    EXPECT_EQ("Door_1.txt", GetMeasID(u"/data/meas/Door_1.txt"));
    EXPECT_EQ("Door_1.txt", GetMeasID(u"C:\\Data\\Door_1.txt"));
    EXPECT_EQ("Door_1.txt", GetMeasID(u"Door_1.txt"));
}

TEST(KXMeasFileNames, MasksBeyondAsciiIgnoreCaseAsQtDoes)
{
    // Compared character by character where both are ASCII, by Qt's case folding from the
    // first character that is not.
    const std::pair<const char *, const char *> cases[] = {
        {"T\u00FCr_1.txt", "T\u00DCR"}, {"T\u00FCr_1.txt", "TUR"},
        {"kx_1.txt", "\u212Ax"}, // the Kelvin sign folds to k
        {"\u00C4x_1.TXT", "\u00E4X"},   {"\u03A3_1.txt", "\u03C3"},
        {"\u00DF_1.txt", "SS"},
    };
    for (const auto &[file, seq] : cases) {
        const QString name = QString::fromUtf8(file);
        const QString project = QString::fromUtf8(seq);
        // The expected result is recomputed with Qt's own case-insensitive startsWith and endsWith
        // plus a '_' right after the project's length, so the mask must agree with Qt for each
        // pair: 'Tür_1.txt' against 'TÜR' matches, against 'TUR' it does not.
        const bool expected = name.startsWith(project, Qt::CaseInsensitive) && name[project.size()] == u'_'
                              && name.endsWith(u".txt", Qt::CaseInsensitive);
        EXPECT_EQ(expected, MatchesFileMask(name, project, u".txt")) << file << " / " << seq;
    }
    // Asserted outright as well: the loop only checks agreement with Qt, this line requires the
    // match itself.
    EXPECT_TRUE(MatchesFileMask(u"kx_1.txt", u"\u212Ax", u".txt"));
}

TEST(KXMeasFileNames, AFolderlessNameIsItsOwnMeasId)
{
    const QString name = QStringLiteral("Door_1.txt");
    // Comparing constData pointers requires GetMeasID to hand back the shared text of a name with
    // no folder rather than a new string.
    EXPECT_EQ(name.constData(), GetMeasID(name).constData()) << "the same text, not a copy";
    // '\' counts as a folder separator even inside what reads as the name, so only 'b.txt'
    // remains.
    EXPECT_EQ("b.txt", GetMeasID(QStringLiteral("Door_a\\b.txt")));
}

TEST(KXMeasFileNames, ScanFileNames)
{
    struct Case
    {
        const char *file;
        int id;
        const char *label;
        TKXScanFileNameFormat format;
        const char *expected;
    };
    // Ids are padded with zeros to four digits and longer ids are kept whole (12345 stays 12345);
    // with sffCharLabel the label replaces the id. The folder and only the last extension are
    // dropped ('Door_1.2.txt' keeps '.2'), then '_', the id or label and '.sgs' are appended.
    const Case cases[] = {
        {"Door_221128 101500.txt", 7, "P1_Gap", sffCharId, "Door_221128 101500_0007.sgs"},
        {"Door_221128 101500.txt", 12345, "P1_Gap", sffCharId, "Door_221128 101500_12345.sgs"},
        {"Door_221128 101500.txt", 0, "P1_Gap", sffCharId, "Door_221128 101500_0000.sgs"},
        {"Door_221128 101500.txt", 7, "P1_Gap", sffCharLabel, "Door_221128 101500_P1_Gap.sgs"},
        {"/data/Door_1.2.txt", 42, "", sffCharId, "Door_1.2_0042.sgs"}, // no folder, last extension
        {"Door_1", 7, "", sffCharId, "Door_1_0007.sgs"},                // no extension: "_" appended
    };
    for (const Case &c : cases)
        EXPECT_EQ(QString::fromUtf8(c.expected),
                  ScanFileName(QString::fromUtf8(c.file), c.id, QString::fromUtf8(c.label), c.format))
            << c.file;

    DoorFeatures door;
    // The overload taking a TChar reads id and label from it: P2_Gap has id 3, giving _0003, or
    // its label with sffCharLabel.
    EXPECT_EQ("Door_2_0003.sgs", ScanFileName(u"Door_2.txt", *door.p2Gap, sffCharId));
    EXPECT_EQ("Door_2_P2_Gap.sgs", ScanFileName(u"Door_2.txt", *door.p2Gap, sffCharLabel));
}

TEST(KXMeasFileScan, FindsMatchingRegularFilesWithTheirTimeStamps)
{
    kxtest::TempDir dir;
    // Seven regular files share one time stamp; four of them match a project listed in the scan
    // below.
    const QStringList files = {"Door_221128 101500.txt", "door_lower.TXT", "Door_Left_1.txt", "DoorX_1.txt",
                               "[Door]_1.txt",           "D_1.txt",        "Door_1.csv"};
    for (const QString &name : files)
        kxtest::TempDir::setModified(dir.write(name, "x;y\r\n"), Local(2022, 11, 28, 10, 15, 0));
    // Gives one file that will be found a different time stamp, so the checks at the end can tell
    // entries apart.
    kxtest::TempDir::setModified(dir.file("Door_Left_1.txt"), Local(2023, 3, 1, 6, 0, 59));
    // A folder, a FIFO and a dangling link all carry names that match 'Door' with '.txt'; the
    // expected list shows none of them is found.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Door_dir.txt"));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir.file("Door_fifo.txt")).constData(), 0600));
    ASSERT_TRUE(QFile::link(dir.file("gone"), dir.file("Door_dangling.txt")));
    // A link whose target is a regular file is found under the link's own name, even though the
    // target's name DoorX_1.txt matches no project.
    ASSERT_TRUE(QFile::link(dir.file("DoorX_1.txt"), dir.file("Door_link.txt")));

    // Door_Left_1.txt matches both 'Door' (with 'Left_1' as the free part) and 'Door_Left', so it
    // gives one entry per matching project name.
    std::vector<TKXMeasFileEntry> found = ScanFolder(dir.path(), {"Door", "[Door]", "Door_Left"}, u".txt");
    // Sorting by file name and then project name fixes the order for the comparison. QString
    // compares by UTF-16 code, so 'D' (0x44) sorts before '[' (0x5B), which sorts before 'd'
    // (0x64).
    std::sort(found.begin(), found.end(), [](const TKXMeasFileEntry &a, const TKXMeasFileEntry &b) {
        return std::tie(a.FileName, a.SEQName) < std::tie(b.FileName, b.SEQName);
    });
    std::vector<std::pair<QString, QString>> names;
    for (const TKXMeasFileEntry &f : found)
        names.emplace_back(f.FileName, f.SEQName);
    const std::vector<std::pair<QString, QString>> expected = {
        {"Door_221128 101500.txt", "Door"}, {"Door_Left_1.txt", "Door"},
        {"Door_Left_1.txt", "Door_Left"},   {"Door_link.txt", "Door"}, // a link to a regular file is a file
        {"[Door]_1.txt", "[Door]"},         {"door_lower.TXT", "Door"},
    };
    EXPECT_EQ(expected, names);

    // Each entry's time stamp must equal what kx::FileModifiedTime gives for that file.
    for (const TKXMeasFileEntry &f : found)
        EXPECT_EQ(kx::FileModifiedTime(dir.file(f.FileName)), f.TimeStamp) << f.FileName.toStdString();
    // After the sort, front() is Door_221128 101500.txt and [1] is the first Door_Left_1.txt
    // entry, whose time was set apart above.
    EXPECT_EQ(kx::EncodeDateTime(2022, 11, 28, 10, 15, 0), found.front().TimeStamp);
    EXPECT_EQ(kx::EncodeDateTime(2023, 3, 1, 6, 0, 59), found[1].TimeStamp);
}

TEST(KXMeasFileScan, AScanThatOpensFindsTheSameFilesReadyToRead)
{
    kxtest::TempDir dir;
    // Unlike ScanFolder, TKXMeasFolder::Scan can open each found file and hand it to the callback,
    // which here reads its header through the open handle.
    const TKXMeasFileReader reader = DoorReader();
    kxtest::TempDir::setModified(dir.write("Door_1.txt", kDoorFile), Local(2022, 11, 28, 10, 15, 0));
    kxtest::TempDir::setModified(dir.write("Door_Left_2.txt", "short\r\n"), Local(2023, 3, 1, 6, 0, 59));
    // Hood_3 holds a valid door file but matches no listed project, so its contents must not bring
    // it into the results.
    dir.write("Hood_3.txt", kDoorFile);
    ASSERT_TRUE(QDir(dir.path()).mkdir("Door_dir.txt"));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir.file("Door_fifo.txt")).constData(), 0600));
    ASSERT_TRUE(QFile::link(dir.file("gone"), dir.file("Door_dangling.txt")));
    // This link points at Door_1.txt, so its header must read the same trace A1001.
    ASSERT_TRUE(QFile::link(dir.file("Door_1.txt"), dir.file("Door_link.txt")));

    struct Seen
    {
        QStringList Names;
        kx::TDateTime TimeStamp = 0;
        QString Trace; // "-" without a header
    };
    // Keyed by file name; the callback fails if a name comes twice.
    std::map<QString, Seen> seen;
    const QStringList seqNames = {"Door", "Door_Left"};
    TKXMeasFolder folder(dir.path());
    ASSERT_TRUE(folder.IsOpen());
    // Arguments: project names, extension, whether to open files, an empty skip, and the callback
    // that gets each TFile.
    folder.Scan(seqNames, u".txt", true, {}, [&](const TKXMeasFolder::TFile &file) {
        EXPECT_EQ(0u, seen.count(file.FileName)) << "once per file";
        Seen &entry = seen[file.FileName];
        // Names holds indices into seqNames, one per project the file matches, so Door_Left_2.txt
        // gets both 0 and 1 in a single call.
        for (const int name : file.Names)
            entry.Names << seqNames[name];
        entry.TimeStamp = file.TimeStamp;
        // Opened is set because the scan was asked to open files; it is the handle ReadHeaderView
        // reads.
        ASSERT_NE(nullptr, file.Opened) << Str(file.FileName);
        const std::optional<TKXMeasHeaderView> header = reader.ReadHeaderView(*file.Opened);
        // Door_Left_2.txt holds only the one-field line 'short', so it has no counting line and no
        // header, recorded as '-'.
        entry.Trace = header ? header->TraceID.toString() : QStringLiteral("-");
    });

    // Door_1.txt, Door_Left_2.txt and the link; Hood_3, the folder, the FIFO and the dangling link
    // are left out.
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(QStringList({"Door"}), seen["Door_1.txt"].Names);
    EXPECT_EQ("A1001", seen["Door_1.txt"].Trace);
    EXPECT_EQ(QStringList({"Door", "Door_Left"}), seen["Door_Left_2.txt"].Names);
    EXPECT_EQ("-", seen["Door_Left_2.txt"].Trace);
    EXPECT_EQ("A1001", seen["Door_link.txt"].Trace) << "a link is read through";
    // The time stamps of the open files are those a scan that opens none finds.
    for (const TKXMeasFileEntry &entry : ScanFolder(dir.path(), seqNames, u".txt"))
        EXPECT_EQ(entry.TimeStamp, seen[entry.FileName].TimeStamp) << Str(entry.FileName);
    // Besides agreeing with ScanFolder, the opening scan must give the very time set on
    // Door_Left_2.txt.
    EXPECT_EQ(kx::EncodeDateTime(2023, 3, 1, 6, 0, 59), seen["Door_Left_2.txt"].TimeStamp);

    // Files of the folder by name: a folder is no file, and a FIFO is never read.
    TKXMeasFileHandle file = folder.Open("Door_1.txt");
    // Open takes a name inside the folder; Read means a handle ready for the reader.
    ASSERT_EQ(TKXMeasFileState::Read, file.State());
    const std::optional<TKXMeasHeaderView> view = reader.ReadHeaderView(file);
    // The header read through the open handle, converted by ToHeader, must match the one
    // ReadHeader gets from the path in trace, users and date.
    const std::optional<TKXMeasHeader> header = reader.ReadHeader(dir.file("Door_1.txt"));
    ASSERT_TRUE(view && header);
    const TKXMeasHeader fromView = view->ToHeader();
    EXPECT_EQ(header->TraceID, fromView.TraceID);
    EXPECT_EQ(header->Users, fromView.Users);
    EXPECT_EQ(header->Date, fromView.Date);
    // A name with no entry and a name that is a folder both give Missing; the FIFO exists but
    // gives Unreadable instead of being read.
    EXPECT_EQ(TKXMeasFileState::Missing, folder.Open("Door_none.txt").State());
    EXPECT_EQ(TKXMeasFileState::Missing, folder.Open("Door_dir.txt").State());
    EXPECT_EQ(TKXMeasFileState::Unreadable, folder.Open("Door_fifo.txt").State());

    // A folder that does not exist leaves the object not open; Scan then calls nothing and Open
    // reports Missing.
    TKXMeasFolder missing(dir.file("missing"));
    EXPECT_FALSE(missing.IsOpen());
    missing.Scan(seqNames, u".txt", true, {}, [](const TKXMeasFolder::TFile &) { ADD_FAILURE(); });
    EXPECT_EQ(TKXMeasFileState::Missing, missing.Open("Door_1.txt").State());
}

// A found file's seconds are those of its time stamp, however far apart the files lie.
TEST(KXMeasFileScan, FoundFilesComeWithTheSecondsOfTheirTimeStamps)
{
    kxtest::TempDir dir;
    // Times far apart, including two one second apart, all written as local times.
    const QDateTime times[] = {Local(1901, 1, 1, 0, 0, 1), Local(1971, 2, 3, 4, 5, 6), Local(2022, 11, 28, 10, 15, 0),
                               Local(2022, 11, 28, 10, 15, 1), Local(2040, 6, 30, 23, 59, 59)};
    for (int i = 0; i < int(std::size(times)); ++i)
        kxtest::TempDir::setModified(dir.write(QStringLiteral("Door_%1.txt").arg(i), "x;y\r\n"), times[i]);
    int seen = 0;
    // Both kinds of scan run, without and with opening the files, so the callback runs twice per
    // file: 2 × 5 = 10 calls.
    for (const bool openFiles : {false, true})
        TKXMeasFolder(dir.path()).Scan({"Door"}, u".txt", openFiles, {}, [&](const TKXMeasFolder::TFile &file) {
            ++seen;
            // Seconds must be the whole-second form of TimeStamp as kx::DateTimeToSeconds computes
            // it, and TimeStamp the file's modification time.
            EXPECT_EQ(kx::DateTimeToSeconds(file.TimeStamp), file.Seconds) << Str(file.FileName);
            EXPECT_EQ(kx::FileModifiedTime(dir.file(file.FileName)), file.TimeStamp) << Str(file.FileName);
        });
    EXPECT_EQ(2 * int(std::size(times)), seen);
}

// A big folder's status queries are shared out among threads a block at a time: the
// files still come one by one in the order listed, with the times one query at a time
// finds (a skip that leaves out nothing takes that way), and what is no file is left out.
TEST(KXMeasFileScan, ABigFolderGivesTheFilesAsListedWithTheirTimes)
{
    kxtest::TempDir dir;
    const int count = 9000; // more than one block
    const std::int64_t base = 1669630500; // 28 November 2022
    // 9000 empty files named Door_0.txt to Door_8999.txt.
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(dir.write(QStringLiteral("Door_%1.txt").arg(i), QByteArray()));
        // Access time is base; modification time is base plus (i × 7919) mod 86400 seconds, so the
        // times differ within one day: i = 1 gives base + 7919, i = 2 base + 15838, and i = 11,
        // the first to wrap past 86400, base + 709.
        const timespec times[2] = {{time_t(base), 0}, {time_t(base + (i * 7919) % 86400), 0}};
        // A failure here stops the test, since the time checks below would then compare against
        // times that were never set.
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.constData(), times, 0));
    }
    // Hood_1, a folder, a FIFO and a dangling link are there to be left out; the link to
    // Door_7.txt is the one extra file found.
    dir.write("Hood_1.txt", "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir("Door_dir.txt"));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir.file("Door_fifo.txt")).constData(), 0600));
    ASSERT_TRUE(QFile::link(dir.file("gone"), dir.file("Door_dangling.txt")));
    ASSERT_TRUE(QFile::link(dir.file("Door_7.txt"), dir.file("Door_link.txt")));

    using TSeen = std::tuple<QString, std::int64_t, kx::TDateTime, std::uint64_t>;
    // Runs one scan without opening files and collects name, seconds, time stamp and inode in the
    // order the callback gives them.
    const auto scan = [&](const TKXMeasFolder::TSkip &skip) {
        std::vector<TSeen> seen;
        TKXMeasFolder(dir.path()).Scan({"Door"}, u".txt", false, skip, [&](const TKXMeasFolder::TFile &file) {
            seen.emplace_back(file.FileName, file.Seconds, file.TimeStamp, file.Inode);
        });
        return seen;
    };
    const std::vector<TSeen> shared = scan({});
    // This skip gets a name and an inode and answers false, so it leaves nothing out; the two
    // vectors must still match element by element, order and inodes included.
    const std::vector<TSeen> oneByOne = scan([](const QString &, std::uint64_t) { return false; });
    // 9000 files plus Door_link.txt.
    ASSERT_EQ(size_t(count + 1), shared.size());
    EXPECT_TRUE(shared == oneByOne);
    // Spot checks at the first, second, a middle and the last name, against the time read for that
    // file on its own.
    for (const int i : {0, 1, 4567, count - 1}) {
        const QString name = QStringLiteral("Door_%1.txt").arg(i);
        const auto found = std::find_if(shared.begin(), shared.end(),
                                        [&](const TSeen &seen) { return std::get<0>(seen) == name; });
        ASSERT_NE(shared.end(), found) << Str(name);
        EXPECT_EQ(kx::FileModifiedTime(dir.file(name)), std::get<2>(*found)) << Str(name);
    }
}

TEST(KXMeasFileScan, MissingFolderOrNoNamesFindNothing)
{
    kxtest::TempDir dir;
    dir.write("Door_1.txt", "x");
    // A missing folder, an empty path, an empty list of project names and a path to a regular file
    // all give an empty result rather than an error; the same folder with a name finds its one
    // file.
    EXPECT_TRUE(ScanFolder(dir.file("missing"), {"Door"}, u".txt").empty());
    EXPECT_TRUE(ScanFolder(QString(), {"Door"}, u".txt").empty());
    EXPECT_TRUE(ScanFolder(dir.path(), {}, u".txt").empty());
    EXPECT_TRUE(ScanFolder(dir.file("Door_1.txt"), {"Door"}, u".txt").empty()); // a file, no folder
    EXPECT_EQ(1u, ScanFolder(dir.path(), {"Door"}, u".txt").size());
}

// --- dates and times ------------------------------------------------------------------------

TEST(KXMeasFileDates, DatesByFormat)
{
    // The clock is pinned so that the two-digit years below land in the 2000s.
    const kx::ClockOverride clock(kx::EncodeDateTime(2026, 6, 15, 12, 0, 0));
    struct Case
    {
        const char *text;
        const char *format;
        int year, month, day;
    };
    // Separators in the text need not match those of the format ('11.28.2022' reads with
    // 'MM/DD/YYYY'), and format letters count without case ('dd.mm.yyyy'). Runs without separators
    // are read at fixed places, '?' stands for any one character, and one-digit parts such as
    // '1/2/2022' read where separators divide them.
    const Case cases[] = {
        {"11/28/2022", "MM/DD/YYYY", 2022, 11, 28},
        {"11.28.2022", "MM/DD/YYYY", 2022, 11, 28},
        {"11-28-2022", "MM/DD/YYYY", 2022, 11, 28},
        {"11/28/2022", "MM.DD.YYYY", 2022, 11, 28},
        {"28.11.2022", "dd.mm.yyyy", 2022, 11, 28},
        {"2022\\11\\28", "YYYY-MM-DD", 2022, 11, 28},
        {"1/2/2022", "MM/DD/YYYY", 2022, 1, 2},
        {"11/28/22", "MM/DD/YY", 2022, 11, 28},
        {"20221128", "YYYYMMDD", 2022, 11, 28},
        {"28112022", "DDMMYYYY", 2022, 11, 28},
        {"221128", "YYMMDD", 2022, 11, 28}, // a two-digit year in the current century
        {"000101", "YYMMDD", 2000, 1, 1},
        {"20221128 101500", "YYYYMMDD", 2022, 11, 28}, // characters after the runs are not read
        {"x2022y11z28", "?YYYY?MM?DD", 2022, 11, 28},
        {"\u00DF20221128", "?YYYYMMDD", 2022, 11, 28}, // no upper case moves the places ("SS")
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.format);
        EXPECT_EQ(kx::EncodeDate(c.year, c.month, c.day),
                  DateStrToDate(QString::fromUtf8(c.text), QString::fromUtf8(c.format)));
    }
}

TEST(KXMeasFileDates, TwoDigitYearsLieInTheClocksCenturyInBothForms)
{
    // With the clock at 2150, '22' becomes 2122 whether the year sits at fixed places or between
    // separators.
    const kx::ClockOverride clock(kx::EncodeDate(2150, 1, 1));
    EXPECT_EQ(kx::EncodeDate(2122, 11, 28), DateStrToDate(u"221128", u"YYMMDD"));
    EXPECT_EQ(kx::EncodeDate(2122, 11, 28), DateStrToDate(u"11/28/22", u"MM/DD/YY"));
    // Four written digits are a year as it stands.
    EXPECT_EQ(kx::EncodeDate(2022, 11, 28), DateStrToDate(u"20221128", u"YYYYMMDD"));
}

TEST(KXMeasFileDates, DatesReadAgainByOtherFormatsClocksAndDays)
{
    const kx::ClockOverride clock(kx::EncodeDate(2026, 6, 15));
    // The same text gives 2 January or 1 February by the format alone, and reading with the first
    // format again gives the first result, so nothing of an earlier call carries over.
    EXPECT_EQ(kx::EncodeDate(2022, 1, 2), DateStrToDate(u"01/02/2022", u"MM/DD/YYYY"));
    EXPECT_EQ(kx::EncodeDate(2022, 2, 1), DateStrToDate(u"01/02/2022", u"DD/MM/YYYY"));
    EXPECT_EQ(kx::EncodeDate(2022, 1, 2), DateStrToDate(u"01/02/2022", u"MM/DD/YYYY"));
    // The days of a folder come mixed.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 28; ++i) {
            // (i × 11) mod 28 takes each value 0 to 27 once for i = 0 to 27, so days 1 to 28 come
            // in a mixed order: i = 1 gives 12, i = 2 gives 23, i = 3 gives 6.
            const int day = 1 + i * 11 % 28;
            EXPECT_EQ(kx::EncodeDate(2022, 11, day),
                      DateStrToDate(QStringLiteral("11/%1/2022").arg(day, 2, 10, QChar(u'0')), u"MM/DD/YYYY"));
        }
    // A two-digit year follows the clock however often it is read.
    for (const int year : {2150, 2026, 2150}) {
        // Each override sets the clock for one pass only; the sequence 2150, 2026, 2150 checks
        // that the century is taken anew on each read.
        const kx::ClockOverride century(kx::EncodeDate(year, 1, 1));
        // Century of the clock plus 22: 2150 gives 2122, 2026 gives 2022.
        const int expected = year / 100 * 100 + 22;
        EXPECT_EQ(kx::EncodeDate(expected, 11, 28), DateStrToDate(u"11/28/22", u"MM/DD/YY")) << year;
        EXPECT_EQ(kx::EncodeDate(expected, 11, 28), DateStrToDate(u"221128", u"YYMMDD")) << year;
    }
}

TEST(KXMeasFileDates, TimesOfTheGaugesFormReadAsTheTimeReaderReadsThem)
{
    // A copy of the current settings with the gauge's 'hh:nn:ss' form and ':' separator, passed to
    // kx::TryStrToTime as the reference reader.
    kx::FormatSettingsGuard formats;
    kx::TFormatSettings settings = kx::FormatSettings();
    settings.LongTimeFormat = "hh:nn:ss";
    settings.TimeSeparator = u':';
    // Hours, minutes and seconds include out-of-range values (24, 99, 60), so accepted and
    // rejected texts are both compared: where TryStrToTime fails, TimeStrToTime must throw
    // EConvertError, otherwise it must give the same value.
    for (const int hour : {0, 1, 9, 10, 12, 13, 23, 24, 99})
        for (const int minute : {0, 5, 59, 60})
            for (const int second : {0, 30, 59, 60}) {
                const QString text = QStringLiteral("%1:%2:%3")
                                         .arg(hour, 2, 10, QChar(u'0'))
                                         .arg(minute, 2, 10, QChar(u'0'))
                                         .arg(second, 2, 10, QChar(u'0'));
                kx::TDateTime expected = 0;
                if (kx::TryStrToTime(text, expected, settings))
                    EXPECT_EQ(expected, TimeStrToTime(text)) << Str(text);
                else
                    EXPECT_THROW(TimeStrToTime(text), EConvertError) << Str(text);
            }
    // An AM text that can stand before the digits takes part of them: "1" leaves the
    // hour 0, which no AM time has.
    kx::FormatSettings().TimeAMString = "1";
    // This changes the process-wide AM string, not the copy above; with '1', the text fails.
    EXPECT_THROW(TimeStrToTime(u"10:15:00"), EConvertError);
    // Setting it back to 'AM' gives 10:15 again.
    kx::FormatSettings().TimeAMString = "AM";
    EXPECT_EQ(kx::EncodeTime(10, 15, 0, 0), TimeStrToTime(u"10:15:00"));
}

TEST(KXMeasFileDates, TextsThatAreNoDateRaise)
{
    const kx::ClockOverride clock(kx::EncodeDate(2026, 6, 15));
    // Each must throw EConvertError: an impossible month or day, extra text after a date with
    // separators, too few parts, empty or non-digit text, misplaced digits at fixed places,
    // formats lacking a day or a year, and an empty format.
    const std::pair<const char *, const char *> cases[] = {
        {"13/28/2022", "MM/DD/YYYY"},
        {"02/30/2022", "MM/DD/YYYY"},
        {"11/28/2022 10:15", "MM/DD/YYYY"},
        {"11/28", "MM/DD/YYYY"},
        {"", "MM/DD/YYYY"},
        {"abc", "MM/DD/YYYY"},
        {"2022/11/28", "YYYYMMDD"}, // "/1" is no month at its fixed place
        {"2022112", "YYYYMMDD"},    // too short for the day
        {"20221332", "YYYYMMDD"},
        {"202211", "YYYYMM"}, // a format without a day gives day 0
        {"1128", "MMDD"},     // nor without a year
        {"AB1128", "YYMMDD"}, // a year that does not read is not placed in a century
        {"20221128", ""},
    };
    for (const auto &[text, format] : cases)
        EXPECT_THROW(DateStrToDate(QString::fromUtf8(text), QString::fromUtf8(format)), EConvertError)
            << text << " / " << format;
}

TEST(KXMeasFileDates, TimesWithSeparatorsOrAtFixedPlaces)
{
    struct Case
    {
        const char *text;
        int hour, minute, second, msec;
    };
    // Without separators the text is read two digits each for hour, minute and second, then three
    // for milliseconds: '101530123' is 10:15:30.123. Each of '.', '-', '/', '\', ''', '"' and
    // blank divides parts as ':' does, and parts left out are 0 ('10:15', '0:00').
    const Case cases[] = {
        {"101500", 10, 15, 0, 0},       {"1015", 10, 15, 0, 0},
        {"10155", 10, 15, 0, 0},                                  // a part the text is too short for is 0
        {"101530123", 10, 15, 30, 123}, {"10ab30", 10, 0, 30, 0}, // a part without digits is 0
        {"10:15:00", 10, 15, 0, 0},     {"10:15", 10, 15, 0, 0},
        {"10.15.30", 10, 15, 30, 0},    {"10-15-30", 10, 15, 30, 0},
        {"10/15/30", 10, 15, 30, 0},    {"10\\15\\30", 10, 15, 30, 0},
        {"10'15'30", 10, 15, 30, 0},    {"10\"15\"30", 10, 15, 30, 0},
        {"10 15 30", 10, 15, 30, 0},    {"0:00", 0, 0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kx::EncodeTime(c.hour, c.minute, c.second, c.msec), TimeStrToTime(QString::fromUtf8(c.text)))
            << c.text;

    // Out-of-range parts, letters where a part should be, a trailing ' PM' and an empty part
    // between two separators each throw.
    for (const char *bad : {"2400", "1060", "101575", "10:75", "25:00", "ab:cd", "10:15 PM", "10::15"})
        EXPECT_THROW(TimeStrToTime(QString::fromUtf8(bad)), EConvertError) << bad;
    // The constant equals 86399/86400 of a day, one second before midnight.
    EXPECT_DOUBLE_EQ(0.999988425925926, LastSecondOfDay);
}

// --- headers -----------------------------------------------------------------------------------

TEST(KXMeasFileHeader, TakenFromTheFirstCountingLine)
{
    kxtest::TempDir dir;
    const TKXMeasFileReader reader = DoorReader();
    // The first line has three fields and the second none, so the third line is the first with the
    // format's ten fields; the fourth line, with other values, must not be used.
    const QString path = dir.write("Door_1.txt", "too;few;fields\r\n"
                                                 "\r\n"
                                                 " B7 ;11/28/2022;10:15:30;Line 2;Bob;Front;P1;P1_Gap;4.1;\r\n"
                                                 "C9;12/01/2022;11:00:00;Line 3;Cid;Front;P1;P1_Gap;4.1;\r\n");
    const std::optional<TKXMeasHeader> header = reader.ReadHeader(path);
    ASSERT_TRUE(header);
    EXPECT_EQ("B7", header->TraceID); // trimmed
    EXPECT_EQ("Line 2", header->Users[0]);
    EXPECT_EQ("Bob", header->Users[1]);
    for (int i = 2; i < 10; ++i)
        EXPECT_TRUE(header->Users[i].isEmpty()); // not in the format
    ASSERT_TRUE(header->Date);
    // Date and time fields combine into one value, seconds included.
    EXPECT_EQ(kx::EncodeDateTime(2022, 11, 28, 10, 15, 30), *header->Date);
}

TEST(KXMeasFileHeader, DatesThatDoNotReadAreLeftOut)
{
    struct Case
    {
        const char *date;
        const char *time;
    };
    // Cases: an empty date, an empty time, a day-first date that gives month 28, an hour of 25,
    // and text that is no date.
    const Case cases[] = {{"", "10:15:00"},
                          {"11/28/2022", ""},
                          {"28/11/2022", "10:15:00"},
                          {"11/28/2022", "25:00"},
                          {"garbage", "garbage"}};
    const TKXMeasFileReader reader = DoorReader();
    for (const Case &c : cases) {
        const QString line = QStringLiteral("T1;%1;%2;u1;u2;Front;P1;P1_Gap;4.1;").arg(c.date, c.time);
        // The header is still returned with its trace; only its Date is empty when the date or the
        // time does not read.
        const std::optional<TKXMeasHeader> header = reader.ReadHeaderFromText(line);
        ASSERT_TRUE(header) << c.date << " " << c.time;
        EXPECT_EQ("T1", header->TraceID);
        EXPECT_FALSE(header->Date) << c.date << " " << c.time;
    }
}

// The file's decimal separator reads a time's fraction of a second wherever the header
// is read: alone, as the index reads it, and with the values.
TEST(KXMeasFileHeader, ATimesFractionReadsWithTheFilesSeparatorAloneAndWithTheValues)
{
    const kx::FormatSettingsGuard restore;
    // The process-wide separator is '.', the reader's ',', so the fraction in '10:0:0,5' reads
    // only with the reader's setting.
    kx::FormatSettings().DecimalSeparator = u'.';
    TKXMeasFileReader reader = DoorReader();
    reader.SetDecimalSeparator(u',');
    const QString text = QStringLiteral("T1;11/28/2022;10:0:0,5;u1;u2;Front;P1;P1_Gap;4,1;\r\n");
    const std::optional<TKXMeasHeader> alone = reader.ReadHeaderFromText(text);
    TFeatureList points;
    points.NewFeature("Door", "Front", "P1")->Chars().NewChar("P1_Gap");
    const TKXMeasFileRef file{"Door_1.txt", "Door_1.txt", "Door", 44893.5};
    // Passing true asks ReadValuesFromText to return the header read alongside the values.
    const TKXMeasValuesResult withValues = reader.ReadValuesFromText(text, file, points, true);
    ASSERT_TRUE(alone && alone->Date);
    ASSERT_TRUE(withValues.Header && withValues.Header->Date);
    // The date read alone and with the values must be the same.
    EXPECT_EQ(*alone->Date, *withValues.Header->Date);
    EXPECT_EQ(kx::FormatSettings().DecimalSeparator, u'.') << "the process-wide separator is left as it was";
}

TEST(KXMeasFileHeader, DateFormatWithoutSeparatorsAndBeforeDayZero)
{
    TKXMeasFileReader reader = DoorReader();
    reader.SetDateFormat("YYYYMMDD");
    // 'T' then nine ';' gives ten fields; '101530' reads at fixed places as 10:15:30.
    std::optional<TKXMeasHeader> header = reader.ReadHeaderFromText(u"T;20221128;101530;;;;;;;");
    ASSERT_TRUE(header && header->Date);
    EXPECT_EQ(kx::EncodeDateTime(2022, 11, 28, 10, 15, 30), *header->Date);
    // Before 30 December 1899 the day counts down but the time of day still runs forward.
    header = reader.ReadHeaderFromText(u"T;18991229;060000;;;;;;;");
    ASSERT_TRUE(header && header->Date);
    EXPECT_EQ(kx::EncodeDateTime(1899, 12, 29, 6, 0, 0), *header->Date);
}

TEST(KXMeasFileHeader, FilesWithoutCountingLineOrThatCannotBeReadGiveNone)
{
    kxtest::TempDir dir;
    const TKXMeasFileReader reader = DoorReader();
    // Its first line has nine fields, one short of the format's ten, and the second one; with no
    // counting line there is no header.
    EXPECT_FALSE(reader.ReadHeader(dir.write("Door_short.txt", "a;b;c;d;e;f;g;h;i\r\nx\r\n")));
    EXPECT_FALSE(reader.ReadHeader(dir.write("Door_empty.txt", "")));
    // A missing file, an empty file and a folder give no header rather than an error.
    EXPECT_FALSE(reader.ReadHeader(dir.file("Door_missing.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Door_dir.txt"));
    EXPECT_FALSE(reader.ReadHeader(dir.file("Door_dir.txt")));
    // A FIFO is never opened for a read that could wait for a writer forever.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir.file("Door_fifo.txt")).constData(), 0600));
    EXPECT_FALSE(reader.ReadHeader(dir.file("Door_fifo.txt")));
}

TEST(KXMeasFileHeader, FoundBeyondTheFirstReadAndNeverFromACutLine)
{
    kxtest::TempDir dir;
    // User field 1 is the last column: a line cut inside it would still count.
    TKXMeasFileReader reader;
    reader.SetColumns({"TRACE", "USER1"});
    reader.SetFieldSeparator(u';');
    // 303 characters ending in 'end', so a user field cut short shows as a different string.
    const QString longValue = QString(300, u'v') + QStringLiteral("end");

    // Short lines filling far more than the first read, then the counting line.
    QByteArray late;
    // Each 'short' line has one field, so none counts; 5715 of them at 7 bytes make 40005 bytes
    // before the line 'T1;u1'.
    while (late.size() < 40000)
        late += "short\r\n";
    std::optional<TKXMeasHeader> header = reader.ReadHeader(dir.write("Door_late.txt", late + "T1;u1\r\n"));
    ASSERT_TRUE(header);
    EXPECT_EQ("T1", header->TraceID);

    // The first read ends at several places in and around the counting line.
    for (qsizetype pad : {8192 - 100, 8192 - 6, 8192 - 2, 8192 - 1, 8192}) {
        // The blanks form a one-field line, then CRLF starts 'T2;' and the long user value, so the
        // counting line begins at byte pad + 2 and runs to the end of the file with no final line
        // break.
        const QByteArray bytes = QByteArray(pad, ' ') + "\r\nT2;" + longValue.toLatin1();
        header = reader.ReadHeader(dir.write("Door_cut.txt", bytes));
        ASSERT_TRUE(header) << pad;
        // The user field must be the whole value for each pad, so the header is never taken from
        // part of the counting line.
        EXPECT_EQ(longValue, header->Users[0]) << pad;
    }

    // In UTF-16 a character can hold the byte of a line feed (U+0A41 is 41 0A): the
    // text up to it is no whole line.
    const QString text = QString(4000, u' ') + QStringLiteral("\r\nT3;ab\u0A41") + longValue + QStringLiteral("\r\n");
    // FF FE is the UTF-16 little-endian byte-order mark; the text's 16-bit units follow as they
    // are stored in memory.
    QByteArray wide("\xFF\xFE");
    wide.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    header = reader.ReadHeader(dir.write("Door_wide.txt", wide));
    ASSERT_TRUE(header);
    EXPECT_EQ("T3", header->TraceID);
    // The user field must keep U+0A41 and everything after it.
    EXPECT_EQ(QStringLiteral("ab\u0A41") + longValue, header->Users[0]);
}

TEST(KXMeasFileHeader, LinesSplitAsDelimitedText)
{
    // Trimmed as the reader trims: control characters and blanks.
    const auto trimmed = [](QStringView text) {
        while (!text.isEmpty() && text.front().unicode() <= u' ')
            text = text.sliced(1);
        while (!text.isEmpty() && text.back().unicode() <= u' ')
            text.chop(1);
        return text.toString();
    };
    // Cases include trailing separators, blanks and tabs around fields, empty fields, too few
    // fields, quoted fields holding the separator or a doubled quote, quotes inside a field, and
    // separators that are themselves quote or '$' characters.
    const std::pair<char16_t, const char16_t *> cases[] = {
        {u';', u"T1;u1;u2"},
        {u';', u"T1;u1;u2;"},
        {u';', u" T1 ;\tu1\t; u2 ;x"},
        {u';', u"T1;;"},
        {u';', u"T1;u1"},
        {u';', u""},
        {u';', u";;"},
        {u';', u"\"T;1\";u1;u2"},
        {u';', u"T1;\"u\"\"1\";u2"},
        {u';', u"'T1';u1;u2"},
        {u';', u"T'1;u1;u2"},
        {u';', u"T$D$A1;u1;u2"},
        {u';', u"T1;u1;u2\"tail;x"},
        {u'$', u"T1$u1$u2"},
        {u'"', u"T1\"u1\"u2"},
        {u'\'', u"T1'u1'u2"},
        {u'\t', u"T1\tu1\tu2"},
    };
    TKXMeasFileReader reader;
    reader.SetColumns({"TRACE", "USER1", "USER2"});
    // For each case KXLib::DelimitedStrToArray gives the expected split: fewer than three items
    // must give no header, otherwise the three fields must match after trimming.
    for (const auto &[separator, text] : cases) {
        const QStringView line(text);
        SCOPED_TRACE(Str(line.toString()));
        reader.SetFieldSeparator(QChar(separator));
        QStringList items;
        KXLib::DelimitedStrToArray(line, QChar(separator), items, false);
        const std::optional<TKXMeasHeader> header = reader.ReadHeaderFromText(line);
        if (items.size() < 3) {
            EXPECT_FALSE(header);
            continue;
        }
        ASSERT_TRUE(header);
        EXPECT_EQ(trimmed(items[0]), header->TraceID);
        EXPECT_EQ(trimmed(items[1]), header->Users[0]);
        EXPECT_EQ(trimmed(items[2]), header->Users[1]);
    }
}

// A line is split many characters at a time: a separator, and a quote that calls for
// the general splitting, count at every place of a long line.
TEST(KXMeasFileHeader, LongLinesSplitAsDelimitedTextAtEveryPlace)
{
    // Five fields of letters, digits and blanks, so an inserted character can fall at any position
    // of any field.
    const QString line = QStringLiteral("T0123456789;user one  two;u2 abcdefghij;rest of the line;x");
    TKXMeasFileReader reader;
    reader.SetColumns({"TRACE", "USER1", "USER2"});
    reader.SetFieldSeparator(u';');
    const auto expectLikeDelimitedText = [&reader](const QString &text) {
        SCOPED_TRACE(Str(text));
        QStringList items;
        KXLib::DelimitedStrToArray(text, u';', items, false);
        const std::optional<TKXMeasHeader> header = reader.ReadHeaderFromText(text);
        if (items.size() < 3) {
            EXPECT_FALSE(header);
            return;
        }
        ASSERT_TRUE(header);
        EXPECT_EQ(items[0].trimmed(), header->TraceID);
        EXPECT_EQ(items[1].trimmed(), header->Users[0]);
        EXPECT_EQ(items[2].trimmed(), header->Users[1]);
    };
    expectLikeDelimitedText(line);
    // Each of ';', '"', ''' and '$' goes in at every position from 0 to the line's length, (length
    // + 1) × 4 texts in all, each compared with DelimitedStrToArray.
    for (const QChar inserted : {QChar(u';'), QChar(u'"'), QChar(u'\''), QChar(u'$')})
        for (qsizetype at = 0; at <= line.size(); ++at)
            expectLikeDelimitedText(QString(line).insert(at, inserted));
}

TEST(KXMeasFileHeader, Encodings)
{
    struct Case
    {
        const char *name;
        TKXFileEncoding encoding;
        QByteArray user1; // as bytes in the file
        QString expected;
    };
    const QString umlaut = QStringLiteral("M\u00FCller \u20AC");
    // feAnsi reads each byte as a Windows-1252 character, so 0x80 is the euro sign and each UTF-8
    // pair comes out as two characters; feUTF8 decodes UTF-8; feDefault takes valid UTF-8 as UTF-8
    // and falls back to Windows-1252 otherwise.
    const Case cases[] = {
        {"ANSI", feAnsi, "M\xFCller \x80", umlaut},
        {"ANSI reads UTF-8 bytes as they are", feAnsi, "M\xC3\xBCller", QStringLiteral("M\u00C3\u00BCller")},
        {"UTF-8", feUTF8, "M\xC3\xBCller \xE2\x82\xAC", umlaut},
        {"default, valid UTF-8", feDefault, "M\xC3\xBCller \xE2\x82\xAC", umlaut},
        {"default, Windows-1252", feDefault, "M\xFCller \x80", umlaut},
    };
    kxtest::TempDir dir;
    TKXMeasFileReader reader = DoorReader();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reader.SetFileEncoding(c.encoding);
        // The file is rewritten under the same name each round with the case's bytes in the USER1
        // field.
        const QString path = dir.write("Door_enc.txt", "T;11/28/2022;10:15:00;" + c.user1 + ";;G;P;L;1;\r\n");
        const std::optional<TKXMeasHeader> header = reader.ReadHeader(path);
        ASSERT_TRUE(header);
        EXPECT_EQ(c.expected, header->Users[0]);
        EXPECT_EQ("T", header->TraceID);
    }

    // By content: a first read that ends inside a two-byte character does not make the
    // valid UTF-8 look like Windows-1252.
    reader.SetFileEncoding(feDefault);
    QByteArray longFile = "T;11/28/2022;10:15:00;M\xC3\xBCller;;G;P;L;1;\r\n";
    if (longFile.size() % 2 == 0)
        longFile.prepend("\r\n");
    // Appends two-byte UTF-8 characters until the file has at least 20000 bytes, so it stays valid
    // UTF-8 throughout.
    while (longFile.size() < 20000)
        longFile += "\xC3\xBC";
    // The header line itself must decode as UTF-8.
    EXPECT_EQ(QStringLiteral("M\u00FCller"), reader.ReadHeader(dir.write("Door_long.txt", longFile))->Users[0]);

    // A byte-order mark decides whatever the setting, and is no part of the first field.
    const QByteArray line = "T\xC3\xA9;11/28/2022;10:15:00;u;;G;P;L;1;\r\n";
    const QString wideText = QStringLiteral("T\u00E9;11/28/2022;10:15:00;u;;G;P;L;1;\r\n");
    QByteArray utf16le("\xFF\xFE");
    utf16le.append(reinterpret_cast<const char *>(wideText.utf16()), wideText.size() * 2);
    // Each setting is tried with a UTF-8 mark before the line and with a UTF-16 little-endian
    // file; both must give the trace 'Té' with the mark removed.
    for (TKXFileEncoding encoding : {feAnsi, feUTF8, feDefault}) {
        reader.SetFileEncoding(encoding);
        EXPECT_EQ(QStringLiteral("T\u00E9"),
                  reader.ReadHeader(dir.write("Door_bom.txt", "\xEF\xBB\xBF" + line))->TraceID)
            << encoding;
        EXPECT_EQ(QStringLiteral("T\u00E9"), reader.ReadHeader(dir.write("Door_u16.txt", utf16le))->TraceID)
            << encoding;
    }
}

TEST(KXMeasFileHeader, AFileAndItsTextGiveTheSameHeader)
{
    // A UTF-8 byte-order mark holds for the whole file, broken bytes after the header
    // line included: the header reads alike whether that line or the whole is decoded.
    const QByteArray bomThenBroken = "\xEF\xBB\xBFT;11/28/2022;10:15:00;M\xC3\xBCller;;G;P;L;1;\r\n"
                                     "T;;;x\x9B\x8C\xF2\xF5;;G;P;L2;2;\r\n";
    kxtest::TempDir dir;
    TKXMeasFileReader reader = DoorReader();
    for (TKXFileEncoding encoding : {feAnsi, feUTF8, feDefault}) {
        reader.SetFileEncoding(encoding);
        const std::optional<TKXMeasHeader> fromFile = reader.ReadHeader(dir.write("Door_bom.txt", bomThenBroken));
        // DecodeText decodes the whole byte array with the reader's setting; ReadHeaderFromText on
        // that result must agree with ReadHeader on the file.
        const std::optional<TKXMeasHeader> fromText = reader.ReadHeaderFromText(reader.DecodeText(bomThenBroken));
        ASSERT_TRUE(fromFile && fromText) << encoding;
        EXPECT_EQ(QStringLiteral("M\u00FCller"), fromFile->Users[0]) << encoding;
        EXPECT_EQ(fromText->Users[0], fromFile->Users[0]) << encoding;
    }

    // A fuzzed file with NULs, quotes and broken bytes, read as UTF-8 at ","
    reader.SetFileEncoding(feUTF8);
    reader.SetFieldSeparator(u',');
    // 'user2' in lower case still names the second user column.
    reader.SetColumns(
        {"TRACE", "DATE", "TIME", "USER1", "user2", "GROUPNAME", "POINTNAME", "LABEL", "VALUE", "PROFILE"});
    // Given in hex so that NULs and invalid byte sequences can sit in the literal.
    const QByteArray fuzzed = QByteArray::fromHex(
        "efbbbf542c31312f32382f32303231303a3135322c3a30302c4dc3bc6c6c65722c2c46726f6e742c50312c50310000000000000"
        "05f4761702c22342c35222c7363616e262e7367730d0a542c2c2c2c722c50322c50325f47617012542c316f6e742c32222c7363"
        "616e2e739b8cf2f5542c2c2c2c2c526561722c50322c50325f4761702c782c2c526561722e50322c50325f4761702c782c0a");
    const std::optional<TKXMeasHeader> fromFile = reader.ReadHeader(dir.write("Door_fuzz.txt", fuzzed));
    const std::optional<TKXMeasHeader> fromText = reader.ReadHeaderFromText(reader.DecodeText(fuzzed));
    ASSERT_TRUE(fromFile && fromText);
    EXPECT_EQ(QStringLiteral("M\u00FCller"), fromText->Users[0]);
    // Both the first user field and the trace must agree between the file and its decoded text.
    EXPECT_EQ(fromText->Users[0], fromFile->Users[0]);
    EXPECT_EQ(fromText->TraceID, fromFile->TraceID);
}

TEST(KXMeasFileHeader, ColumnsAreFoundByNameIgnoringCase)
{
    TKXMeasFileReader reader;
    reader.SetColumns({"seqname", "Label", "trace", "User10", "user1", "TRACE"});
    // 'trace' at index 2 and 'TRACE' at 5 are equal without case; the lookup gives the first.
    EXPECT_EQ(2, reader.ColumnIndex(u"TRACE")); // the first of equal names
    // 'User10' comes earlier but is a different name; USER1 is at index 4.
    EXPECT_EQ(4, reader.ColumnIndex(u"USER1"));
    EXPECT_EQ(-1, reader.ColumnIndex(u"VALUE"));
    // No separator is set and the fields split at ','. Fields map by the column list: 'T5' at 2 is
    // the trace, 'one' at 4 is user 1 and 'ten' at 3 is user 10, stored at Users[9].
    const std::optional<TKXMeasHeader> header = reader.ReadHeaderFromText(u"Door,L,T5,ten,one,other");
    ASSERT_TRUE(header);
    EXPECT_EQ("T5", header->TraceID);
    EXPECT_EQ("one", header->Users[0]);
    EXPECT_EQ("ten", header->Users[9]);
}

// --- values ---------------------------------------------------------------------------------------

TEST(KXMeasFileValues, TheDoorFile)
{
    kxtest::TempDir dir;
    DoorFeatures door;
    const TKXMeasFileReader reader = DoorReader();
    const TKXMeasValuesResult result =
        reader.ReadValues(dir.write("Door_221128 101500.txt", kDoorFile), DoorRef(), door.points);
    EXPECT_EQ(TKXMeasFileState::Read, result.State);
    // Four lines have the ten fields; 'short;line' has two.
    EXPECT_EQ(4, result.CountingLines);
    // The second P1_Gap line (9.999) is dropped because P1_Gap already got a value from this file,
    // so 3 of the 4 lines add.
    EXPECT_EQ(3, result.ValuesAdded);
    // ReadValues was called without asking for the header.
    EXPECT_FALSE(result.Header); // not asked for

    struct Expected
    {
        TChar *c;
        double value;
        const char *scanName;
    };
    // Values are rounded to the characteristic's decimals: 4.104 with 2 gives 4.10, 5,07 with 1
    // gives 5.1. Scan names come from the file name and the characteristic's id padded to four
    // digits.
    const Expected expected[] = {
        {door.p1Gap, 4.10, "Door_221128 101500_0001.sgs"}, // the first of two lines wins
        {door.p1Flush, -0.25, "Door_221128 101500_0002.sgs"},
        {door.p2Gap, 5.1, "Door_221128 101500_0003.sgs"}, // "," found, one decimal
    };
    for (const Expected &e : expected) {
        ASSERT_EQ(1, e.c->Actuals().Count()) << e.c->Name().toStdString();
        const auto a = e.c->Actuals().GetItem(0);
        EXPECT_DOUBLE_EQ(e.value, a->Value);
        // Each actual records the file's id and, with no header asked for, the date from DoorRef.
        EXPECT_EQ("Door_221128 101500.txt", a->MeasID);
        EXPECT_EQ(kx::EncodeDateTime(2022, 11, 28, 10, 15, 0), a->Date);
        EXPECT_EQ(QString::fromUtf8(e.scanName), a->ScanFileName);
    }

    // Reading the file again adds nothing: each characteristic holds this id already.
    EXPECT_EQ(0, reader.ReadValues(dir.file("Door_221128 101500.txt"), DoorRef(), door.points).ValuesAdded);
    EXPECT_EQ(1, door.p1Gap->Actuals().Count());
}

TEST(KXMeasFileValues, LinesOfTheWrongProjectGroupOrFieldCountAreIgnored)
{
    DoorFeatures door;
    TKXMeasFileReader reader = DoorReader();
    const QString text = "T;;;;;Rear;P1;P1_Gap;4.1;\r\n"   // P1 is in group Front
                         "T;;;;;Front;P1;P1_Gap;4.2\r\n"   // no trailing ";": nine fields
                         "T;;;;;Front;P1;P1_Nope;4.3;\r\n" // no such characteristic
                         "T;;;;;Front;P1;p1_gap;4.4;\r\n"; // names compare with case
    // Here group, point and label must all match and the line must have ten fields, so none of
    // these four lines adds.
    EXPECT_EQ(0, reader.ReadValuesFromText(text, DoorRef(), door.points).ValuesAdded);

    TKXMeasFileRef otherProject = DoorRef();
    // A reference naming project Hood leaves the Door features untouched even for a line that
    // matches by group, point and label.
    otherProject.SEQName = "Hood";
    EXPECT_EQ(0, reader.ReadValuesFromText(u"T;;;;;Front;P1;P1_Gap;4.1;", otherProject, door.points).ValuesAdded);

    // Identified by label only, the group does not matter.
    reader.SetCharIdentification(ciLabel);
    // With ciLabel the first line, in group Rear, now finds P1_Gap; the nine-field line, the
    // unknown label and the lower-case label still add nothing.
    EXPECT_EQ(1, reader.ReadValuesFromText(text, DoorRef(), door.points).ValuesAdded);
    EXPECT_DOUBLE_EQ(4.1, door.p1Gap->Actuals().GetItem(0)->Value);
}

TEST(KXMeasFileValues, ValuesThatDoNotReadAreMissing)
{
    // The values go to P1_Gap with 2 decimals: ' 4,125 ' is trimmed, read with ',' and rounded to
    // 4.13, and '-0.125' to -0.13. Empty, non-numeric, infinite, NaN and out-of-range texts and
    // those with two separators give NaN.
    const std::pair<const char *, double> cases[] = {
        {"4.104", 4.10}, {" 4,125 ", 4.13}, {"-0.125", -0.13}, {"4", 4.0},     {"1e1", 10.0},  {"", NAN},
        {"abc", NAN},    {"inf", NAN},      {"nan", NAN},      {"1e999", NAN}, {"4.1.2", NAN}, {"1,000.5", NAN},
    };
    const TKXMeasFileReader reader = DoorReader();
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        // Fresh features each round, so each value is the first and only actual of P1_Gap.
        DoorFeatures door;
        const QString line = QStringLiteral("T;;;;;Front;P1;P1_Gap;%1;").arg(QString::fromUtf8(text));
        // A value that does not read still adds one actual, marked missing.
        ASSERT_EQ(1, reader.ReadValuesFromText(line, DoorRef(), door.points).ValuesAdded);
        const auto a = door.p1Gap->Actuals().GetItem(0);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(a->Value));
            EXPECT_TRUE(a->Status & ZelStatistics::asMissing);
        } else {
            EXPECT_DOUBLE_EQ(expected, a->Value);
        }
    }
}

TEST(KXMeasFileValues, DecimalSeparatorIsTheReadersOnlyWhileReading)
{
    DoorFeatures door;
    TKXMeasFileReader reader = DoorReader();
    // ''' is the reader's separator while the process-wide one is '.'; after the read the
    // process-wide one must still be '.'.
    reader.SetDecimalSeparator(u'\'');
    const kx::FormatSettingsGuard restore;
    kx::FormatSettings().DecimalSeparator = u'.';
    reader.ReadValuesFromText(u"T;;;;;Front;P1;P1_Gap;4'25;", DoorRef(), door.points);
    EXPECT_DOUBLE_EQ(4.25, door.p1Gap->Actuals().GetItem(0)->Value);
    EXPECT_EQ(u'.', kx::FormatSettings().DecimalSeparator);
}

TEST(KXMeasFileValues, ProfilesLabelsQuotesAndTrimming)
{
    DoorFeatures door;
    // A point name holding the separator, which the file must quote to match.
    TFeature *quoted = door.points.NewFeature("Door", "Front", "P;3");
    TChar *quotedGap = DoorFeatures::AddChar(quoted, "P3 Gap", 4, 1);
    TKXMeasFileReader reader = DoorReader();
    // Generated scan names use the label instead of the id.
    reader.SetScanFileNameFormat(sffCharLabel);
    // The first text line has blanks and a tab around group and point plus a profile field; the
    // second has an empty profile; the third quotes the point name.
    const QString text = "T;;;;; Front ;\tP1 ;P1_Gap;1.0; scans/p1.sgs \r\n"
                         "T;;;;;Front;P1;P1_Flush;2.0;\r\n"
                         "T;;;;;Front;\"P;3\";P3 Gap;3.0;\r\n";
    EXPECT_EQ(3, reader.ReadValuesFromText(text, DoorRef(), door.points).ValuesAdded);
    // A non-empty profile field, trimmed, is taken as the scan file name as written.
    EXPECT_EQ("scans/p1.sgs", door.p1Gap->Actuals().GetItem(0)->ScanFileName);
    // An empty profile falls back to a generated name: the file name without extension, '_', the
    // label and '.sgs'.
    EXPECT_EQ("Door_221128 101500_P1_Flush.sgs", door.p1Flush->Actuals().GetItem(0)->ScanFileName);
    ASSERT_EQ(1, quotedGap->Actuals().Count());
    // The label keeps its blank in the generated name.
    EXPECT_EQ("Door_221128 101500_P3 Gap.sgs", quotedGap->Actuals().GetItem(0)->ScanFileName);
}

TEST(KXMeasFileValues, FormatsWithoutValueOrProfileColumns)
{
    DoorFeatures door;
    TKXMeasFileReader reader;
    // Only point and label columns: the third field lies outside the format and is ignored, there
    // is no value column so the value is NaN, and there is no profile so the scan name is
    // generated from id 1. Fields split at ','.
    reader.SetColumns({"pointname", "label"});
    EXPECT_EQ(1, reader.ReadValuesFromText(u"P1,P1_Gap,4.1,extra", DoorRef(), door.points).ValuesAdded);
    const auto a = door.p1Gap->Actuals().GetItem(0);
    EXPECT_TRUE(std::isnan(a->Value));
    EXPECT_EQ("Door_221128 101500_0001.sgs", a->ScanFileName);
}

TEST(KXMeasFileValues, HeaderDateIsTheDateOfTheValuesWhenTakenTogether)
{
    DoorFeatures door;
    const TKXMeasFileReader reader = DoorReader();
    const kx::TDateTime fileTime = kx::EncodeDateTime(2023, 1, 2, 3, 4, 5);
    const QString text = "short\r\n"
                         "A1;11/28/2022;10:15:00;u1;u2;Front;P1;P1_Gap;4.1;\r\n"
                         "A2;12/28/2022;10:15:00;v1;v2;Front;P1;P1_Flush;0.1;\r\n";
    // 'short' is not a counting line, so A1 gives the header. With the header asked for, its date
    // replaces DoorRef's date for every value of the file, including P1_Flush on the line with a
    // later date.
    TKXMeasValuesResult result = reader.ReadValuesFromText(text, DoorRef(fileTime), door.points, true);
    ASSERT_TRUE(result.Header);
    EXPECT_EQ("A1", result.Header->TraceID);
    EXPECT_EQ(kx::EncodeDateTime(2022, 11, 28, 10, 15, 0), door.p1Gap->Actuals().GetItem(0)->Date);
    EXPECT_EQ(kx::EncodeDateTime(2022, 11, 28, 10, 15, 0), door.p1Flush->Actuals().GetItem(0)->Date);

    // Without the header the record's date stays, also when the file has a date.
    DoorFeatures other;
    // Fresh features and no header asked for: the values take fileTime from DoorRef.
    result = reader.ReadValuesFromText(text, DoorRef(fileTime), other.points);
    EXPECT_FALSE(result.Header);
    EXPECT_EQ(fileTime, other.p1Gap->Actuals().GetItem(0)->Date);

    // A header whose date does not read leaves the record's date too.
    DoorFeatures bad;
    // Month 99 leaves the header without a date, so the value takes fileTime.
    result = reader.ReadValuesFromText(u"A1;99/99/2022;10:15:00;;;Front;P1;P1_Gap;4.1;", DoorRef(fileTime), bad.points,
                                       true);
    ASSERT_TRUE(result.Header);
    EXPECT_FALSE(result.Header->Date);
    EXPECT_EQ(fileTime, bad.p1Gap->Actuals().GetItem(0)->Date);
}

TEST(KXMeasFileValues, FilesThatAreMissingOrCannotBeRead)
{
    kxtest::TempDir dir;
    DoorFeatures door;
    const TKXMeasFileReader reader = DoorReader();
    // A path that does not exist and a folder both report Missing.
    EXPECT_EQ(TKXMeasFileState::Missing, reader.ReadValues(dir.file("Door_none.txt"), DoorRef(), door.points).State);
    ASSERT_TRUE(QDir(dir.path()).mkdir("Door_dir.txt"));
    EXPECT_EQ(TKXMeasFileState::Missing, reader.ReadValues(dir.file("Door_dir.txt"), DoorRef(), door.points).State);
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir.file("Door_fifo.txt")).constData(), 0600));
    // The FIFO is reported Unreadable.
    EXPECT_EQ(TKXMeasFileState::Unreadable, reader.ReadValues(dir.file("Door_fifo.txt"), DoorRef(), door.points).State);
    // An empty file still counts as read: state Read, no header although one was asked for, and no
    // values.
    const TKXMeasValuesResult empty = reader.ReadValues(dir.write("Door_empty.txt", ""), DoorRef(), door.points, true);
    EXPECT_EQ(TKXMeasFileState::Read, empty.State);
    EXPECT_FALSE(empty.Header);
    EXPECT_EQ(0, door.p1Gap->Actuals().Count());
}
