// Reading archives from elsewhere: entry names that try to leave their folder, links,
// devices, too many entries, bombs, encryption and damage.
#include "core/platform/KxZipReader.h"

#include "core/platform/KxError.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

using kx::SafeZipEntryPath;
using kx::TKxZipReader;

namespace {

// One archive entry as WriteArchive stores it.
struct TestEntry
{
    QByteArray Name;
    QByteArray Data;
    mode_t Mode = 0;    // Unix file type and rights; 0: none stored
    bool Store = false; // not compressed
};

// Writes an archive with libzip, entry names exactly as given.
void WriteArchive(const QString &path, const std::vector<TestEntry> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE starts a fresh archive each time, since the tests reuse one path.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const TestEntry &entry : entries) {
        // The last argument 0 leaves the buffer with the caller, so entry.Data must outlive
        // zip_close; the caller's vector does.
        zip_source_t *source = zip_source_buffer(archive, entry.Data.constData(), zip_uint64_t(entry.Data.size()), 0);
        // ZIP_FL_ENC_RAW stores the name bytes unchanged, so hostile names reach the archive
        // exactly as written.
        const zip_int64_t index = zip_file_add(archive, entry.Name.constData(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << entry.Name.constData();
        if (entry.Mode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(entry.Mode) << 16);
        if (entry.Store)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // libzip writes the file only here. An ASSERT in this helper returns from the helper alone,
    // and the calling test goes on.
    ASSERT_EQ(zip_close(archive), 0);
}

// Every file and folder below `folder`, relative, sorted; hidden ones too.
QStringList Tree(const QString &folder)
{
    QStringList names;
    // Hidden and system entries are listed too, so dot files, FIFOs and links left behind still
    // show.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

class KxZipReaderTest : public testing::Test
{
protected:
    // Declared before archive, so it already exists when archive's initializer asks it for a path.
    kxtest::TempDir dir;
    QString archive = dir.file("in.zip");
    // Unpacks everything into "dest".
    QStringList ExtractAll(TKxZipReader &reader)
    {
        // Every entry goes to "dest", whatever its name.
        return reader.Extract([this](const kx::TKxZipEntry &) { return dir.file("dest"); });
    }
};

} // namespace

TEST(SafeZipEntryPathTest, KeepsRelativeNamesAndRefusesEverythingElse)
{
    // Backslashes become slashes, "." parts and doubled slashes are dropped, and a trailing slash
    // marks a folder and stays. Names that merely start with ".." are kept. Refused are empty and
    // dot-only names, any ".." part, absolute, drive-letter and UNC paths, and control characters.
    const struct
    {
        const char *Name;
        const char *Path; // nullptr: refused
    } cases[] = {
        {"Door.seq", "Door.seq"},
        {"sub/deep.kxm", "sub/deep.kxm"},
        {"sub\\deep.kxm", "sub/deep.kxm"},
        {"./a.txt", "a.txt"},
        {"a//b.txt", "a/b.txt"},
        {"folder/", "folder/"},
        {"..a.txt", "..a.txt"},
        {"a..b/c", "a..b/c"},
        {"", nullptr},
        {".", nullptr},
        {"./", nullptr},
        {"../evil.txt", nullptr},
        {"a/../../b.kxm", nullptr},
        {"a\\..\\..\\b.kxm", nullptr},
        {"a/..", nullptr},
        {"..", nullptr},
        {"/abs.seq", nullptr},
        {"\\abs.seq", nullptr},
        {"C:\\Windows\\win.ini", nullptr},
        {"c:relative.txt", nullptr},
        {"\\\\server\\share\\x.txt", nullptr},
        {"//server/share/x.txt", nullptr},
        {"bell\x07.txt", nullptr},
        {"line\nbreak.txt", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QString> path = SafeZipEntryPath(QString::fromUtf8(c.Name));
        // The failure message is built only when the check fails, that is when path holds a value,
        // so dereferencing it is reached only then.
        if (c.Path)
            EXPECT_EQ(path.value_or("(refused)").toStdString(), c.Path) << c.Name;
        else
            EXPECT_FALSE(path.has_value()) << c.Name << " -> " << path->toStdString();
    }
    // 255 characters are the most a name may have.
    EXPECT_FALSE(SafeZipEntryPath(QString(256, u'x')));
    EXPECT_TRUE(SafeZipEntryPath(QString(255, u'x')));
}

TEST_F(KxZipReaderTest, HostileEntriesAreSkippedAndListedAndNothingLeavesTheFolder)
{
    WriteArchive(archive, {
                              {"Door.seq", "project"},
                              {"../evil.txt", "evil"},
                              {"/abs.seq", "evil"},
                              {"a\\..\\..\\b.kxm", "evil"},
                              {"C:\\win.ini", "evil"},
                              {"\\\\server\\x.txt", "evil"},
                              {"link.kxm", "/etc/passwd", S_IFLNK | 0777},
                              {"fifo", "", S_IFIFO | 0644},
                              {"sub\\deep.kxm", "deep"},
                              {"DOOR.SEQ", "second of the name"},
                              {"plain.txt", "data", S_IFREG | 0644},
                          });
    TKxZipReader reader(archive);
    // Entries lists all 11, hostile ones included; only extracting filters them.
    EXPECT_EQ(reader.Entries().size(), 11);
    const QStringList written = ExtractAll(reader);
    // Door.seq, sub/deep.kxm and plain.txt.
    EXPECT_EQ(written.size(), 3);
    EXPECT_EQ(Tree(dir.path()),
              (QStringList{"dest", "dest/Door.seq", "dest/plain.txt", "dest/sub", "dest/sub/deep.kxm", "in.zip"}));
    EXPECT_EQ(kxtest::readBytes(dir.file("dest/Door.seq")), "project");
    EXPECT_EQ(kxtest::readBytes(dir.file("dest/sub/deep.kxm")), "deep");
    const QStringList skipped = reader.Skipped();
    // Eight skips: five unsafe names, the link, the FIFO, and DOOR.SEQ as a second entry named
    // Door.seq when case is ignored. Each is listed as its name followed by ": " and a reason.
    ASSERT_EQ(skipped.size(), 8);
    for (const char *name : {"../evil.txt", "/abs.seq", "C:\\win.ini", "link.kxm", "fifo", "DOOR.SEQ"})
        EXPECT_EQ(skipped.filter(QString::fromUtf8(name) + ": ").size(), 1) << name;
    EXPECT_TRUE(skipped.filter("link.kxm").front().contains("symbolic link"));
}

TEST_F(KxZipReaderTest, ALinkInTheDestinationCarriesNothingOut)
{
    QDir().mkpath(dir.file("dest"));
    QDir().mkpath(dir.file("outside"));
    // dest/sub points at a folder outside dest.
    ASSERT_TRUE(QFile::link(dir.file("outside"), dir.file("dest/sub")));
    WriteArchive(archive, {{"sub/x.kxm", "evil"}, {"ok.kxm", "fine"}});
    TKxZipReader reader(archive);
    // Only ok.kxm is written; sub/x.kxm would pass through the link and is skipped.
    EXPECT_EQ(ExtractAll(reader).size(), 1);
    EXPECT_TRUE(QDir(dir.file("outside")).isEmpty());
    EXPECT_EQ(reader.Skipped().size(), 1);
}

TEST_F(KxZipReaderTest, ArchivesBeyondTheLimitsAreRefusedWhole)
{
    std::vector<TestEntry> many;
    // 100000 empty entries, refused as too many when the reader is built.
    for (int i = 0; i < 100000; ++i)
        many.push_back({"f" + QByteArray::number(i) + ".txt", ""});
    WriteArchive(archive, many);
    EXPECT_THROW(TKxZipReader{archive}, EFormatError);

    // A bomb: a few kilobytes that unpack to more than a project ever holds.
    WriteArchive(archive, {{"a.txt", "a"}, {"bomb.txt", QByteArray(3 << 20, '\0')}});
    // 3<<20 = 3145728 zero bytes compress to far less than 64 KiB.
    EXPECT_LT(QFileInfo(archive).size(), 64 * 1024);
    // The second limit, 2<<20 = 2097152, is below the 3145728 bytes the entries unpack to, so the
    // constructor refuses the archive before anything is written.
    EXPECT_THROW((TKxZipReader{archive, {100, 2 << 20}}), EFormatError);
    EXPECT_EQ(Tree(dir.path()), QStringList{"in.zip"});
}

TEST_F(KxZipReaderTest, AnEntryThatClaimsAGigabyteIsRefused)
{
    // Stored without compression, so the header fields can be edited in place.
    WriteArchive(archive, {{"big.txt", QByteArray(1000, 'x'), 0, true}});
    // Claim 1 GB in the central directory's "uncompressed size" (and the local header).
    QByteArray bytes = kxtest::readBytes(archive);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    // By the zip format, offset 24 of the central directory header and offset 22 of the local
    // header (the only entry, at the start of the file) hold the uncompressed size. Bytes 00 00 00
    // 40, little-endian, give 0x40000000 = 1073741824.
    for (const qsizetype at : {qsizetype(central + 24), qsizetype(22)}) {
        bytes[at] = 0;
        bytes[at + 1] = 0;
        bytes[at + 2] = 0;
        bytes[at + 3] = 0x40;
    }
    kxtest::TempDir::setModified(dir.write("in.zip", bytes), QDateTime::currentDateTime());
    EXPECT_THROW(TKxZipReader{archive}, EFormatError);
}

TEST_F(KxZipReaderTest, ADamagedEntryUnpacksNothingAtAll)
{
    // b.kxm is stored, so its 1000 'B' bytes appear verbatim and can be found in the file.
    WriteArchive(archive, {{"a.seq", QByteArray(5000, 'A')}, {"b.kxm", QByteArray(1000, 'B'), 0, true}});
    QByteArray bytes = kxtest::readBytes(archive);
    const qsizetype data = bytes.indexOf(QByteArray(1000, 'B'));
    ASSERT_GT(data, 0);
    // One changed byte in stored data no longer matches the entry's CRC-32.
    bytes[data + 500] = 'C';
    dir.write("in.zip", bytes);
    TKxZipReader reader(archive);
    EXPECT_THROW(ExtractAll(reader), EFormatError);
    // a.seq decodes, yet nothing goes in place: a damaged entry stops the whole extraction.
    EXPECT_EQ(Tree(dir.path()), (QStringList{"dest", "in.zip"})) << "a.seq read fine, but is not put in place";

    // The file starts with the local header signature but is no archive: a format error, while a
    // missing file is an I/O error.
    dir.write("in.zip", "PK\x03\x04 not really an archive");
    EXPECT_THROW(TKxZipReader{archive}, EFormatError);
    EXPECT_THROW(TKxZipReader{dir.file("missing.zip")}, EInOutError);
}

TEST_F(KxZipReaderTest, AnEncryptedArchiveIsRefused)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const QByteArray data = "secret";
    const zip_int64_t index = zip_file_add(zip, "a.seq", zip_source_buffer(zip, data.constData(), data.size(), 0), 0);
    // A nonzero result means this libzip cannot encrypt; zip_discard closes without writing
    // anything.
    if (zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, "password") != 0) {
        zip_discard(zip);
        GTEST_SKIP() << "this libzip cannot encrypt";
    }
    ASSERT_EQ(zip_close(zip), 0);
    EXPECT_THROW(TKxZipReader{archive}, EFormatError);
}

TEST_F(KxZipReaderTest, ReplacesFilesAndSkipsEntriesWithoutAFolder)
{
    dir.write("dest/a.seq", "old");
    WriteArchive(archive, {{"a.seq", "new"}, {"b.seq", "b"}, {"dir/", ""}});
    TKxZipReader reader(archive);
    const QStringList written = reader.Extract(
        [this](const kx::TKxZipEntry &entry) { return entry.Name == "b.seq" ? QString() : dir.file("dest"); });
    EXPECT_EQ(written, QStringList{dir.file("dest/a.seq")});
    EXPECT_EQ(kxtest::readBytes(dir.file("dest/a.seq")), "new");
    EXPECT_FALSE(QFile::exists(dir.file("dest/b.seq")));
    EXPECT_TRUE(reader.Skipped().isEmpty());
}

TEST_F(KxZipReaderTest, AFolderInTheWayIsReportedNotReplaced)
{
    // A folder with the entry's name already exists in dest.
    QDir().mkpath(dir.file("dest/a.kxm"));
    WriteArchive(archive, {{"a.kxm", "file"}});
    TKxZipReader reader(archive);
    EXPECT_TRUE(ExtractAll(reader).isEmpty());
    EXPECT_TRUE(QFileInfo(dir.file("dest/a.kxm")).isDir());
    ASSERT_EQ(reader.Skipped().size(), 1);
    EXPECT_TRUE(reader.Skipped().front().contains("folder of that name"));
}

// An existing measurement file, then a file "a", then "a/c": "a/c" cannot be put in
// place once "a" is a file. It is found out before anything is written, so the rest of
// the archive is unpacked and the clash is listed; the reverse order likewise.
TEST_F(KxZipReaderTest, AFileWhereAnotherEntryNeedsAFolderIsSkippedBeforeAnythingIsWritten)
{
    const struct
    {
        std::vector<TestEntry> Entries;
        QStringList Tree;
        const char *Skipped;
    } cases[] = {
        {{{"m.txt", "new data"}, {"a", "file a"}, {"a/c", "file c"}},
         {"data", "data/m.txt", "dest", "dest/a", "in.zip"},
         "a/c: the archive's entry a is a file where this entry needs a folder"},
        {{{"m.txt", "new data"}, {"a/c", "file c"}, {"A", "file A"}},
         {"data", "data/m.txt", "dest", "dest/a", "dest/a/c", "in.zip"},
         "A: the archive's entry a/c needs a folder of that name"},
    };
    for (const auto &c : cases) {
        // Each pass starts without dest and with m.txt reset to "old data", so its replacement is
        // seen every time.
        QDir(dir.file("dest")).removeRecursively();
        dir.write("data/m.txt", "old data");
        WriteArchive(archive, c.Entries);
        TKxZipReader reader(archive);
        reader.Extract(
            [this](const kx::TKxZipEntry &entry) { return dir.file(entry.Name.endsWith(".txt") ? "data" : "dest"); });
        EXPECT_EQ(Tree(dir.path()), c.Tree);
        EXPECT_EQ(kxtest::readBytes(dir.file("data/m.txt")), "new data");
        // In the second case "A" clashes with the folder "a" that a/c needs, the names compared
        // without case.
        EXPECT_EQ(reader.Skipped(), QStringList{c.Skipped});
    }
}

TEST_F(KxZipReaderTest, TargetsTakenOnTheDiskAreSkippedAndTheRestIsUnpacked)
{
    // Three targets are taken on the disk: a file where sub needs a folder, a read-only file and a
    // FIFO.
    dir.write("dest/sub", "a file where the archive has a folder");
    dir.write("dest/locked.kxm", "read-only");
    QFile::setPermissions(dir.file("dest/locked.kxm"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("dest/pipe.kxm")).constData(), 0600), 0);
    WriteArchive(archive, {{"sub/x.kxm", "x"}, {"locked.kxm", "new"}, {"pipe.kxm", "new"}, {"ok.kxm", "ok"}});
    TKxZipReader reader(archive);
    // Only ok.kxm is written; the skips are listed in archive order.
    EXPECT_EQ(ExtractAll(reader), QStringList{dir.file("dest/ok.kxm")});
    EXPECT_EQ(kxtest::readBytes(dir.file("dest/locked.kxm")), "read-only");
    EXPECT_EQ(reader.Skipped(), (QStringList{"sub/x.kxm: a file is in the way of its folder " + dir.file("dest/sub"),
                                             "locked.kxm: the file there is read-only",
                                             "pipe.kxm: something that is no file is in the way"}));
}

// Something changes the disk after the checks (another program): the files put in
// place before are put back, new ones removed, and the error names the file.
TEST_F(KxZipReaderTest, AFailureWhilePuttingFilesInPlacePutsBackWhatWasReplaced)
{
    dir.write("data/m.txt", "old data");
    WriteArchive(archive, {{"m.txt", "new data"}, {"n.txt", "new file"}, {"sub/b.kxm", "b"}});
    TKxZipReader reader(archive);
    // Called with each target just before it is put in place; here it turns b.kxm's target into a
    // folder that is not empty.
    reader.BeforePutInPlace = [this](const QString &target) {
        if (target.endsWith("b.kxm")) // a folder that is not empty cannot be replaced by a file
            dir.write("dest/sub/b.kxm/inside", "x");
    };
    try {
        reader.Extract(
            [this](const kx::TKxZipEntry &entry) { return dir.file(entry.Name.endsWith(".txt") ? "data" : "dest"); });
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &error) {
        EXPECT_TRUE(error.Message().contains("b.kxm")) << error.what();
        EXPECT_TRUE(error.Message().contains("Is a directory")) << error.what();
    }
    // m.txt has its old data back and the new n.txt is gone. Only the folder the hook made
    // remains.
    EXPECT_EQ(kxtest::readBytes(dir.file("data/m.txt")), "old data");
    EXPECT_EQ(Tree(dir.path()), (QStringList{"data", "data/m.txt", "dest", "dest/sub", "dest/sub/b.kxm",
                                             "dest/sub/b.kxm/inside", "in.zip"}));
}

TEST_F(KxZipReaderTest, AFullDiskSaysSoAndChangesNothing)
{
    // dest is a 64 KiB file system mounted for this test.
    kxtest::SmallDisk disk(dir.file("dest"), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    dir.write("dest/a.kxm", "old");
    disk.Fill(8192);
    // 40000 bytes cannot fit in the 8192 left, so big.kxm fails after a.kxm was prepared.
    WriteArchive(archive, {{"a.kxm", "new"}, {"big.kxm", QByteArray(40000, 'b')}});
    TKxZipReader reader(archive);
    try {
        ExtractAll(reader);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &error) {
        EXPECT_TRUE(error.Message().contains("No space left on device")) << error.what();
        EXPECT_TRUE(error.Message().contains("big.kxm")) << error.what();
    }
    EXPECT_EQ(kxtest::readBytes(dir.file("dest/a.kxm")), "old");
    // a.kxm keeps "old", and no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.file("dest")).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.kxm", "filler"}));
}

TEST_F(KxZipReaderTest, AnArchiveHoldingANameTwiceSaysSo)
{
    WriteArchive(archive, {{"Door.kxm", "first"}, {"Door.seq", "project"}});
    // libzip writes no archive with a name twice; other programs do (the second
    // "Door.kxm" overwrites the name of the entry after it).
    QByteArray bytes = kxtest::readBytes(archive);
    // Every occurrence changes, in the local and the central headers alike, and the length stays
    // the same, so no offset moves.
    bytes.replace("Door.seq", "Door.kxm");
    dir.write("in.zip", bytes);
    try {
        // The doubled name is found when the reader opens the archive.
        TKxZipReader reader(archive);
        ADD_FAILURE() << "opened";
    } catch (const EFormatError &error) {
        EXPECT_TRUE(error.Message().contains("holds the entry name \"Door.kxm\" twice")) << error.what();
    }
}
