/*
 * Checks TKxZipWriter from the outside. Each test adds source files under entry names and commits,
 * then reads the result back with libzip through ReadArchive and lists the target folder with
 * FolderContents, so a half-written archive or a leftover temporary file shows up. The fixture
 * gives every test a fresh temporary folder with an "out" subfolder and a fixed target path inside
 * it. The tests pin down the call order the writer expects: AddFile checks a source at once,
 * nothing appears on disk until Commit, and Commit works once. They also cover deflate
 * compression, UTF-8 names, case-insensitive duplicates, symbolic links, empty archives and
 * unwritable targets.
 */
#include "core/platform/KxZip.h"

#include "core/platform/KxError.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

using kx::TKxZipWriter;

namespace {

struct ZipEntry
{
    QString Name;       // as libzip guesses the encoding
    QString StrictName; // decoded strictly by the archive's UTF-8 flag (else CP437)
    int Method = -1;
    QByteArray Data;
};

// Reads an archive back with libzip; fails the test when it cannot be opened.
std::vector<ZipEntry> ReadArchive(const QString &path)
{
    std::vector<ZipEntry> entries;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening it, so a malformed
    // directory fails here and the message carries libzip's error code.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(archive, nullptr) << "libzip error " << error << " for " << path.toStdString();
    // Returning an empty list lets the caller's size assertion report the failure instead of using
    // a null archive.
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        ZipEntry entry;
        entry.Name = QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
        entry.StrictName = QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_STRICT));
        entry.Method = st.comp_method;
        // The buffer is sized to the uncompressed size from zip_stat, and the read must return
        // exactly that many bytes, so a truncated entry or one that cannot be decompressed fails
        // the test.
        entry.Data.resize(qsizetype(st.size));
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, entry.Data.data(), st.size), zip_int64_t(st.size));
        zip_fclose(file);
        entries.push_back(entry);
    }
    zip_close(archive);
    return entries;
}

// The names in a folder, hidden ones too: a temporary file left behind shows here.
QStringList FolderContents(const QString &folder)
{
    // Sorting by name makes the result comparable with a literal list; Hidden and System take in
    // dot-files, while NoDotAndDotDot keeps "." and ".." out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class KxZipWriterTest : public testing::Test
{
protected:
    // Must stay declared before archive: members are initialised in declaration order, and
    // archive's initialiser already calls dir.file.
    kxtest::TempDir dir;
    QString archive = dir.file("out/export.zip");

    // Only the folder is created, so the target file does not exist when a test starts.
    void SetUp() override { QDir().mkpath(dir.file("out")); }
};

} // namespace

TEST_F(KxZipWriterTest, WritesDeflatedEntriesThatReadBack)
{
    const QByteArray text = QByteArray("Gap;Flush\r\n").repeated(200);
    const QString seq = dir.write("src/Door.seq", text);
    const QString umlaut = dir.write("src/Tür.kxm", "[Header]\r\n");
    {
        TKxZipWriter zip(archive);
        EXPECT_TRUE(zip.AddFile(seq, "Door.seq"));
        EXPECT_TRUE(zip.AddFile(umlaut, "Tür.kxm"));
        // The writer creates nothing at construction or on AddFile; the archive appears only in
        // Commit.
        EXPECT_FALSE(QFile::exists(archive)) << "nothing is in place before the commit";
        zip.Commit();
        EXPECT_TRUE(zip.Committed());
    }
    const std::vector<ZipEntry> entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), 2u);
    // Entries come back in the order AddFile was called.
    EXPECT_EQ(entries[0].Name, "Door.seq");
    EXPECT_EQ(entries[0].Method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries[0].Data, text);
    EXPECT_EQ(entries[1].Method, ZIP_CM_DEFLATE);
    // Read strictly, a name without the UTF-8 flag would come out as CP437.
    EXPECT_EQ(entries[1].StrictName, QString("Tür.kxm"));
    // Only the archive is left in the target folder, so nothing the writer used while writing
    // remains after Commit.
    EXPECT_EQ(FolderContents(dir.file("out")), QStringList{"export.zip"});
}

TEST_F(KxZipWriterTest, KeepsTheFirstOfEntriesThatDifferOnlyInCase)
{
    const QString first = dir.write("a/Door.kxm", "first");
    const QString second = dir.write("b/DOOR.KXM", "second");
    TKxZipWriter zip(archive);
    EXPECT_TRUE(zip.AddFile(first, "Door.kxm"));
    // Contains compares names without regard to case, so the mixed-case query finds "Door.kxm".
    EXPECT_TRUE(zip.Contains("door.KXM"));
    // A name clash is no exception: AddFile returns false, the first entry stays, and SkippedFiles
    // lists the refused source path.
    EXPECT_FALSE(zip.AddFile(second, "DOOR.KXM"));
    EXPECT_EQ(zip.SkippedFiles(), QStringList{second});
    EXPECT_EQ(zip.EntryNames(), QStringList{"Door.kxm"});
    zip.Commit();

    const std::vector<ZipEntry> entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Data, "first");
}

TEST_F(KxZipWriterTest, RefusesWhatIsNotAReadableFile)
{
    const QString fifo = dir.file("src/pipe.txt");
    QDir().mkpath(dir.file("src"));
    // mkfifo makes a named pipe, which exists but is no regular file.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

    TKxZipWriter zip(archive);
    // AddFile checks each source when it is added, so these refusals throw before any Commit.
    EXPECT_THROW(zip.AddFile(fifo, "pipe.txt"), EInOutError); // opening it would block
    EXPECT_THROW(zip.AddFile(dir.file("src/missing.txt"), "missing.txt"), EInOutError);
    EXPECT_THROW(zip.AddFile(dir.file("src"), "src"), EInOutError);

    // Missing read permission only stops a non-root user, so the locked-file case is skipped for
    // root.
    if (geteuid() != 0) { // root reads everything
        const QString locked = dir.write("src/locked.txt", "secret");
        // Leaves only the owner's write bit, so the file cannot be opened for reading.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        EXPECT_THROW(zip.AddFile(locked, "locked.txt"), EInOutError);
    }
    // A refused source adds no entry.
    EXPECT_TRUE(zip.EntryNames().isEmpty());
}

TEST_F(KxZipWriterTest, LeavesNoPartialArchive)
{
    const QString old = dir.write("out/export.zip", "the previous archive");
    const QString data = dir.write("src/a.txt", "a");

    { // abandoned without commit, as when the export stops on an error
        TKxZipWriter zip(archive);
        // The return value is ignored; what is tested is only what the destructor does without a
        // Commit.
        zip.AddFile(data, "a.txt");
    }
    EXPECT_EQ(kxtest::readBytes(old), "the previous archive");
    EXPECT_EQ(FolderContents(dir.file("out")), QStringList{"export.zip"});

    { // a source that vanishes before the archive is written
        const QString vanishing = dir.write("src/b.txt", "b");
        TKxZipWriter zip(archive);
        zip.AddFile(data, "a.txt");
        // AddFile only checks the source, and its content is read at Commit, so removing the file
        // now makes Commit throw.
        zip.AddFile(vanishing, "b.txt");
        QFile::remove(vanishing);
        EXPECT_THROW(zip.Commit(), EInOutError);
        // A failed Commit leaves the writer uncommitted, the old archive intact and no temporary
        // file in the folder.
        EXPECT_FALSE(zip.Committed());
    }
    EXPECT_EQ(kxtest::readBytes(old), "the previous archive");
    EXPECT_EQ(FolderContents(dir.file("out")), QStringList{"export.zip"});
}

TEST_F(KxZipWriterTest, ReplacesAnExistingArchiveOnCommit)
{
    dir.write("out/export.zip", "the previous archive");
    TKxZipWriter zip(archive);
    zip.AddFile(dir.write("src/a.txt", "a"), "a.txt");
    zip.Commit();
    EXPECT_EQ(ReadArchive(archive).size(), 1u);
    // Like any new file: readable for the group and others as the umask allows.
    EXPECT_TRUE(QFile::permissions(archive) & QFileDevice::ReadOwner);
    // A second Commit on the same writer throws, even after a successful first one.
    EXPECT_THROW(zip.Commit(), EInOutError) << "a writer commits once";
}

TEST_F(KxZipWriterTest, ALinkKeepsPointingToTheNewArchive)
{
    const QString real = dir.write("store/real.zip", "the previous archive");
    ASSERT_TRUE(QFile::link(real, archive));
    TKxZipWriter zip(archive);
    zip.AddFile(dir.write("src/a.txt", "a"), "a.txt");
    zip.Commit();
    // Commit writes through the link: the link stays, real.zip gets the new content, and no
    // temporary file is left beside it.
    EXPECT_TRUE(QFileInfo(archive).isSymLink());
    EXPECT_EQ(ReadArchive(real).size(), 1u);
    EXPECT_EQ(FolderContents(dir.file("store")), QStringList{"real.zip"});
}

TEST_F(KxZipWriterTest, AnArchiveWithoutEntriesIsStillAnArchive)
{
    TKxZipWriter zip(archive);
    zip.Commit();
    // Commit with no entries still writes a file that libzip opens as an empty archive.
    EXPECT_TRUE(ReadArchive(archive).empty());
    EXPECT_EQ(FolderContents(dir.file("out")), QStringList{"export.zip"});
}

TEST_F(KxZipWriterTest, RefusesTargetsThatCannotBeWritten)
{
    // The constructor checks the target. A missing folder, a folder and a read-only file all
    // throw, and the read-only file keeps its content.
    EXPECT_THROW(TKxZipWriter(dir.file("no such folder/export.zip")), EInOutError);
    EXPECT_THROW(TKxZipWriter(dir.file("out")), EInOutError); // a folder
    const QString readOnly = dir.write("out/readonly.zip", "keep");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    EXPECT_THROW(TKxZipWriter{readOnly}, EInOutError);
    EXPECT_EQ(kxtest::readBytes(readOnly), "keep");
}
