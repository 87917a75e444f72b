/*
 * Checks the KXLib file and path helpers against real files in a temporary folder. The tests cover
 * path texts (trailing separator, relative paths, parent folders, cleaned file names), folder
 * existence, wildcard masks, folder listings, modification dates, the XDG-based user folders and
 * adding files to a zip writer. Each test owns a kxtest::TempDir, so its files, links and pipes go
 * away afterwards. EnvOverride points XDG and TMPDIR variables into that folder for one test only.
 * ArchiveNames reads a committed archive back with libzip to show what was actually stored.
 */
#include "core/common/KXLibFiles.h"

#include "core/platform/KxError.h"
#include "core/platform/KxZip.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

using namespace KXLib;

namespace {

// Converts to std::string so gtest failure messages can show the input that failed.
std::string Str(const QString &s) { return s.toStdString(); }

// Sets an environment variable for one test and restores it afterwards.
class EnvOverride
{
public:
    // Records whether the variable was set before reading its value, because qgetenv gives an
    // empty array both for an unset variable and for one set to empty, and the destructor must
    // tell these apart.
    EnvOverride(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    // Objects are destroyed in reverse order, so when two overrides touch the same variable the
    // later one restores first and the earlier one then restores the value from before the test.
    ~EnvOverride()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Keeps the caller's pointer rather than a copy, so the name must outlive the object; string
    // literals do.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Returns entry names in archive index order, or an empty list if the archive cannot be opened, so
// a missing archive fails the comparison instead of crashing.
QStringList ArchiveNames(const QString &path)
{
    QStringList names;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)));
    zip_close(archive);
    return names;
}

} // namespace

// AddBackSlash appends '/' unless the text already ends in '/' or '\\'; an empty path gives "/".
TEST(KXLibFiles, PathTexts)
{
    EXPECT_EQ(AddBackSlash("/data"), "/data/");
    EXPECT_EQ(AddBackSlash("/data/"), "/data/");
    EXPECT_EQ(AddBackSlash("C:\\Data\\"), "C:\\Data\\");
    EXPECT_EQ(AddBackSlash(""), "/");

    struct RelativeCase
    {
        QString path;
        bool relative;
    };
    // Drive letters, server paths, a leading separator, a doubled separator anywhere and a colon
    // all make a path non-relative; the empty path counts as relative.
    const RelativeCase relativeCases[] = {
        {"Data\\SEQ", true},    {"Pictures/door.kxb", true},  {"", true},
        {"C:\\Data", false},    {"\\\\server\\share", false}, {"Data//SEQ", false},
        {"Data\\\\SEQ", false}, {"/home/qa/door.kxb", false}, {"\\Pictures\\door.kxb", false},
        {"door:1.kxb", false},
    };
    for (const RelativeCase &c : relativeCases)
        EXPECT_EQ(PathIsRelative(c.path), c.relative) << Str(c.path);

    struct ParentCase
    {
        QString name, parent;
    };
    // The expectations drop the file name and then the folder holding it, but never go above the
    // first folder: "/a/f.txt" stays "/a" and "/f.txt" gives "/". Doubled separators count as one,
    // both separator kinds are accepted, and a server path keeps "\\\\srv\\share".
    const ParentCase parentCases[] = {
        {"/a/b/f.txt", "/a"},
        {"/a/b/", "/a"},
        {"/a/f.txt", "/a"},
        {"/f.txt", "/"},
        {"/a//b//f.txt", "/a"},
        {"a/b/f.txt", "a"},
        {"a/f.txt", "a"},
        {"f.txt", ""},
        {"seq\\line\\door.seq", "seq"},
        {"C:\\a\\b\\f.txt", "C:\\a"},
        {"C:\\a\\b\\", "C:\\a"},
        {"C:\\a\\f.txt", "C:\\a"},
        {"\\\\srv\\share\\dir\\f.txt", "\\\\srv\\share"},
    };
    for (const ParentCase &c : parentCases)
        EXPECT_EQ(ParentDir(c.name), c.parent) << Str(c.name);

    // Characters not allowed in file names and control characters (tab, newline, NUL) are removed,
    // while spaces and non-ASCII letters are kept.
    EXPECT_EQ(StrToFileName("Door: Gap? <left>/right|\"x\"*\\"), "Door Gap leftrightx");
    EXPECT_EQ(StrToFileName(QString::fromUtf8("Tür é 漢")), QString::fromUtf8("Tür é 漢"));
    EXPECT_EQ(StrToFileName(QString("a\tb\nc") + QChar(0) + "d"), "abcd");
}

// A symlink to a folder counts as a folder; regular files, missing paths and the empty path do
// not.
TEST(KXLibFiles, PathExistsOnlyForFolders)
{
    kxtest::TempDir dir;
    const QString file = dir.write("sub/file.txt", "x");
    QFile::link(dir.file("sub"), dir.file("link"));
    EXPECT_TRUE(PathExists(dir.file("sub")));
    EXPECT_TRUE(PathExists(dir.file("link")));
    EXPECT_FALSE(PathExists(file));
    EXPECT_FALSE(PathExists(dir.file("missing")));
    EXPECT_FALSE(PathExists(""));
}

TEST(KXLibFiles, FileMasks)
{
    struct Case
    {
        QString name, mask;
        bool matches;
    };
    // Matching ignores case. '?' takes exactly one character and '*' any run. A trailing ".*" also
    // matches a name without a dot, brackets are literal, "*" matches the empty name, and an empty
    // mask matches nothing.
    const Case cases[] = {
        {"Door.seq", "*.seq", true},
        {"DOOR.SEQ", "*.seq", true},
        {"Door.seqx", "*.seq", false},
        {"Door.seq", "D??r.*", true},
        {"Dor.seq", "D??r.*", false},
        {"README", "*.*", true},
        {"README", "README.*", true},
        {"a.b.c", "*.c", true},
        {"abc", "a*b*c", true},
        {"abxc", "a*b", false},
        {"Door_1.txt", "Door_*.txt", true},
        {"[x].seq", "[x].seq", true},
        {"", "*", true},
        {"x", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << Str(c.name) << " / " << Str(c.mask);
}

// Only regular files and links to them are listed; the folder, the dangling link and the named
// pipe all match "*.seq" but are left out, while dot-files are kept. The expected order sorts
// names ignoring case, and GetFiles joins the bare names with CRLF.
TEST(KXLibFiles, GetFilesListsMatchingFilesInNameOrder)
{
    kxtest::TempDir dir;
    for (const char *name : {"beta.seq", "Alpha.seq", "alpha.SEQ", "gamma.fmt", ".hidden.seq"})
        dir.write(name, "x");
    QDir(dir.path()).mkdir("folder.seq");
    QFile::link(dir.file("beta.seq"), dir.file("link.seq"));
    QFile::link(dir.file("missing"), dir.file("dangling.seq"));
    mkfifo(QFile::encodeName(dir.file("pipe.seq")).constData(), 0644);

    const QStringList expected{".hidden.seq", "Alpha.seq", "alpha.SEQ", "beta.seq", "link.seq"};
    EXPECT_EQ(GetFileList(dir.file("*.seq")), expected);
    EXPECT_EQ(GetFiles(dir.file("*.seq")), expected.join("\r\n"));
    EXPECT_EQ(GetFiles(dir.file("gamma.*")), "gamma.fmt");
    EXPECT_EQ(GetFiles(dir.file("*.kxm")), "");
    // A mask that is only a folder, or one in a missing folder, gives an empty text.
    EXPECT_EQ(GetFiles(dir.path() + "/"), "");
    EXPECT_EQ(GetFiles(dir.file("missing folder/*.seq")), "");
}

TEST(KXLibFiles, GetFileDateIsTheLocalModificationTime)
{
    kxtest::TempDir dir;
    const QString file = dir.write("a.txt", "x");
    kxtest::TempDir::setModified(file, QDateTime(QDate(2024, 5, 1), QTime(10, 15, 0)));
    // A missing file gives 0 instead of a date.
    EXPECT_EQ(GetFileDate(file), kx::EncodeDateTime(2024, 5, 1, 10, 15, 0));
    EXPECT_EQ(GetFileDate(dir.file("missing.txt")), 0);
}

TEST(KXLibFiles, FoldersFollowTheXdgFolders)
{
    kxtest::TempDir home;
    const QString config = home.file("config");
    const QString data = home.file("data");
    EnvOverride configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
    EnvOverride dataHome("XDG_DATA_HOME", QFile::encodeName(data));
    EnvOverride tmp("TMPDIR", QFile::encodeName(home.path()));
    // user-dirs.dirs inside the redirected config folder supplies the documents folder.
    home.write("config/user-dirs.dirs",
               QByteArray("XDG_DOCUMENTS_DIR=\"") + QFile::encodeName(home.file("Docs")) + "\"\n");

    EXPECT_EQ(GetDocumentsDir(), home.file("Docs"));
    EXPECT_EQ(GetPublicDir(), data);
    EXPECT_EQ(DefaultProgramDataDir(), data + "/Zel/KX Monitor");
    // The temp folder is expected in canonical form with a trailing '/', so links in TMPDIR are
    // resolved.
    EXPECT_EQ(GetUserTempDir(), QDir(home.path()).canonicalPath() + "/");

    const QString userIni = UserIniFileName();
    EXPECT_EQ(userIni, config + "/Zel/KX Monitor/User.ini");
    EXPECT_TRUE(QFileInfo(config + "/Zel/KX Monitor").isDir()) << "the folder is created";
    EXPECT_FALSE(QFile::exists(userIni)) << "the file itself is not";

    // With TMPDIR naming a folder that does not exist, GetUserTempDir throws EInOutError instead
    // of returning a path.
    EnvOverride noTmp("TMPDIR", QFile::encodeName(home.file("gone")));
    EXPECT_THROW(GetUserTempDir(), EInOutError);
}

// Entries are stored under the bare file name without their folders. Names are compared ignoring
// case, so "Other/DOOR.SEQ" collides with the stored "Door.seq". A missing path or a folder gives
// NoFile, while a named pipe throws EInOutError.
TEST(KXLibFiles, AddFileToZipStoresBareNamesOnce)
{
    kxtest::TempDir dir;
    const QString archive = dir.file("export.zip");
    const QString seq = dir.write("SEQ/Door.seq", "$NAME Door");
    const QString data = dir.write("Data/Door_20240501_101500.txt", "1;2");
    const QString sameName = dir.write("Other/DOOR.SEQ", "another project");
    QDir().mkpath(dir.file("SEQ/Door.kxm"));

    kx::TKxZipWriter zip(archive);
    EXPECT_EQ(AddFileToZip(zip, seq), TZipAddResult::Added);
    EXPECT_EQ(AddFileToZip(zip, data), TZipAddResult::Added);
    EXPECT_EQ(AddFileToZip(zip, dir.file("SEQ/missing.fmt")), TZipAddResult::NoFile);
    EXPECT_EQ(AddFileToZip(zip, dir.file("SEQ/Door.kxm")), TZipAddResult::NoFile) << "a folder";
    // Asked to skip a taken name: skipped quietly. Not asked: skipped and reported.
    EXPECT_EQ(AddFileToZip(zip, sameName, true), TZipAddResult::Skipped);
    EXPECT_TRUE(zip.SkippedFiles().isEmpty());
    EXPECT_EQ(AddFileToZip(zip, sameName, false), TZipAddResult::Skipped);
    EXPECT_EQ(zip.SkippedFiles(), QStringList{sameName});

    const QString fifo = dir.file("Data/pipe.txt");
    mkfifo(QFile::encodeName(fifo).constData(), 0644);
    EXPECT_THROW(AddFileToZip(zip, fifo), EInOutError);

    // The archive is read back only after Commit; the expected list holds just the two files that
    // returned Added.
    zip.Commit();
    EXPECT_EQ(ArchiveNames(archive), (QStringList{"Door.seq", "Door_20240501_101500.txt"}));
}
