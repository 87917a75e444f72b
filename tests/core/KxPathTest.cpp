/*
 * Checks the kx path helpers, which accept names stored with either slash or backslash. The
 * helpers cover absolute-name checks, splitting a name into file name, folder and extension, and
 * separator conversion. They also resolve a stored name case-insensitively against real files
 * written into a temporary folder, and search long names for their last separator. Most tests run
 * a table of cases through one loop and tag each failure with the name that caused it.
 */
#include "core/platform/KxPath.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(KxPath, AbsoluteNames)
{
    struct Case
    {
        QString name;
        bool absolute;
        bool windowsAbsolute;
    };
    // The backslash-rooted "\\Pictures\\a.kxb" counts as absolute but not as a Windows name.
    // "D:relative" counts as both, and a double backslash counts as a network name. A digit before
    // the colon, as in "1:\\x", is not taken as a drive.
    const Case cases[] = {
        {"/home/a", true, false},
        {"\\Pictures\\a.kxb", true, false},
        {"C:\\Data\\a.txt", true, true},
        {"c:/Data", true, true},
        {"D:relative", true, true},
        {"\\\\server\\share\\a", true, true},
        {"Pictures\\a.kxb", false, false},
        {"./a", false, false},
        {"", false, false},
        {"1:\\x", false, false},
    };
    for (const Case &c : cases) {
        // The name is streamed into each expectation so a failure shows which row of the table
        // broke.
        EXPECT_EQ(kx::IsAbsolutePath(c.name), c.absolute) << c.name.toStdString();
        EXPECT_EQ(kx::IsWindowsAbsolutePath(c.name), c.windowsAbsolute) << c.name.toStdString();
    }
}

TEST(KxPath, PartsOfNamesWithEitherSeparator)
{
    struct Case
    {
        QString name, fileName, path, ext, asKxm;
    };
    // Either separator ends the folder, and the folder keeps its trailing separator. The extension
    // includes its dot and only the last dot counts ("x.tar.gz" gives ".gz"). A dot inside a
    // folder name is not an extension, so "a.b\\c" has none. "dir/" has an empty file name, so the
    // new extension is simply appended after the separator.
    const Case cases[] = {
        {"Pictures\\door.kxb", "door.kxb", "Pictures\\", ".kxb", "Pictures\\door.kxm"},
        {"/seq/Line 1/Door.seq", "Door.seq", "/seq/Line 1/", ".seq", "/seq/Line 1/Door.kxm"},
        {"a.b\\c", "c", "a.b\\", "", "a.b\\c.kxm"},
        {"noext", "noext", "", "", "noext.kxm"},
        {"dir/", "", "dir/", "", "dir/.kxm"},
        {"x.tar.gz", "x.tar.gz", "", ".gz", "x.tar.kxm"},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE tags all four expectations below with the case's name.
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(kx::ExtractFileName(c.name), c.fileName);
        EXPECT_EQ(kx::ExtractFilePath(c.name), c.path);
        EXPECT_EQ(kx::ExtractFileExt(c.name), c.ext);
        EXPECT_EQ(kx::ChangeFileExt(c.name, u".kxm"), c.asKxm);
    }
    // Every backslash becomes a slash, the trailing one included.
    EXPECT_EQ(kx::ToLocalSeparators(u"a\\b/c\\"), "a/b/c/");
}

TEST(KxPath, ResolvesStoredWindowsNamesCaseInsensitively)
{
    kxtest::TempDir dir;
    const QString base = dir.path();
    dir.write("Line1/Pictures/Door.KXB", "x");
    dir.write("Data/a.txt", "lower");
    // "a.txt" and "A.txt" are both written, so the folder holds two names that differ only in
    // case, and so do "b.TXT" and "B.txt".
    dir.write("Data/A.txt", "upper");
    dir.write("Data/b.TXT", "b");
    dir.write("Data/B.txt", "B");

    struct Case
    {
        QString stored;
        QString expected; // relative to the base folder
    };
    // Each component is matched on its own, and ".." is kept as written. From a missing component
    // on, the stored spelling is kept, while earlier components still resolve
    // ("Line1/Missing/Door.kxb"). "b.txt" matches neither "b.TXT" nor "B.txt" exactly, so "B.txt"
    // wins because 'B' sorts before 'b'.
    const Case cases[] = {
        {"Line1\\Pictures\\Door.KXB", "Line1/Pictures/Door.KXB"},
        {"line1\\PICTURES\\door.kxb", "Line1/Pictures/Door.KXB"},
        {"LINE1/pictures/../Pictures/DOOR.kxb", "Line1/Pictures/../Pictures/Door.KXB"},
        {"data\\A.txt", "Data/A.txt"}, // the exact name wins over a.txt
        {"data\\a.txt", "Data/a.txt"},
        {"DATA\\b.txt", "Data/B.txt"}, // no exact name: the first in sorted order
        {"line1\\Missing\\Door.kxb", "Line1/Missing/Door.kxb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kx::ResolveCaseInsensitive(c.stored, base), base + '/' + c.expected) << c.stored.toStdString();

    // An absolute local name is resolved from the root, and never joined to the base.
    EXPECT_EQ(kx::ResolveCaseInsensitive(base + "/LINE1/pictures/door.kxb", "/elsewhere"),
              base + "/Line1/Pictures/Door.KXB");
    // Drive and network names cannot exist here; only the separators change.
    EXPECT_EQ(kx::ResolveCaseInsensitive(u"C:\\Kestrix\\Door.kxb", base), "C:/Kestrix/Door.kxb");
    // The leading double backslash of a network name becomes "//", and nothing is looked up on
    // disk.
    EXPECT_EQ(kx::ResolveCaseInsensitive(u"\\\\server\\share\\x.kxb", base), "//server/share/x.kxb");
}

// Long names are searched many characters at a time: a separator is found at any
// place, the last of several counting.
TEST(KxPath, LastSeparatorAtAnyPlaceOfLongNames)
{
    // For each separator and each length from 0 to 40, an all-'x' name must give -1. A single
    // separator at each index must then be found there. For example, length 40 with '\\' at index
    // 17 gives 17.
    for (const QChar separator : {QChar(u'/'), QChar(u'\\')}) {
        for (int length = 0; length <= 40; ++length) {
            const QString plain(length, u'x');
            EXPECT_EQ(kx::LastPathSeparator(plain), -1) << length;
            for (int at = 0; at < length; ++at) {
                QString name = plain;
                name[at] = separator;
                EXPECT_EQ(kx::LastPathSeparator(name), at) << length << " " << at;
                if (at > 0) {
                    // Writing '/' at index 0 adds an earlier separator that must not win. The at >
                    // 0 guard keeps it from overwriting the separator under test.
                    name[0] = QChar(u'/');
                    EXPECT_EQ(kx::LastPathSeparator(name), at) << length << " " << at;
                }
            }
        }
    }
}
