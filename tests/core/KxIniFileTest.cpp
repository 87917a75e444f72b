/*
 * Tests the INI reader and writer against files as other writers leave them. TKxIniFile rereads
 * its file when it has changed on disk and writes each change at once, unless a BatchScope defers
 * writing to its Commit. TMemIniFile keeps the text in memory and writes only on UpdateFile. The
 * tests check lookup rules, edits that touch only their own lines, kept line breaks and encodings,
 * refused names and values, skipped writes when nothing changes, and how read and write failures
 * are reported without harming the file.
 */
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxIniFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

using kx::TKxIniFile;
using kx::TMemIniFile;
using kx::TTextEncoding;

namespace {

// A layout file as another station's writer leaves it: a comment, blank lines, odd
// spacing, a duplicate key, quoted values, lines that hold no key, section names
// with '=', '|' and '\', and no line break after the last line.
const QByteArray kForeignFile = "; written by another station\r\n"
                                "\r\n"
                                "[Default]\r\n"
                                "Scope=0\r\n"
                                "\r\n"
                                "[Header]\r\n"
                                "Def2 = None,(),6,15\r\n"
                                "  Def3=  spaced value  \r\n"
                                "def2=duplicate\r\n"
                                "Quoted=\"  inside  \"\r\n"
                                "Single='x'\r\n"
                                "Mixed=\"x'\r\n"
                                "=no key\r\n"
                                "just text\r\n"
                                "; comment=with equals\r\n"
                                "\r\n"
                                "[Doors=Door.kxb]\r\n"
                                "Zoom=3\r\n"
                                "[ Dashboard|12 ] trailing text\r\n"
                                "Obj2=a\r\n"
                                "Obj3=b\r\n"
                                "[Settings\\Header\\R1C2]\r\n"
                                "Width=40";

class IniFileTest : public ::testing::Test
{
protected:
    // Writes the bytes into the temporary folder under the given name and returns the full path.
    QString WriteFile(const QByteArray &bytes, const QString &name = "Default.kxm") { return m_dir.write(name, bytes); }
    // The file changes under the program's feet, as when another station writes it.
    void ChangeExternally(const QString &path, const QByteArray &bytes)
    {
        // The path is made relative again because the folder's write helper takes a name inside
        // the folder.
        m_dir.write(QDir(m_dir.path()).relativeFilePath(path), bytes);
        // The time is set an hour back, earlier than when the program read the file, so noticing
        // the change cannot rely on the time moving forward.
        kxtest::TempDir::setModified(path, QDateTime::currentDateTime().addSecs(-3600));
    }

    kxtest::TempDir m_dir;
};

} // namespace

TEST_F(IniFileTest, ReadsWithProfileSemantics)
{
    TKxIniFile ini(WriteFile(kForeignFile));
    struct Case
    {
        QString section, key, expected;
    };
    // Lookups treat '=', '|' and '\\' as ordinary characters of a section name, and ignore the
    // spaces inside '[ Dashboard|12 ]'.
    const Case cases[] = {
        {"HEADER", "DEF2", "None,(),6,15"}, // names without regard to case; first duplicate wins
        {"Header", "Def3", "spaced value"}, // value trimmed
        {"Header", "Quoted", "  inside  "}, // one pair of matching quotes removed
        {"Header", "Single", "x"},
        {"Header", "Mixed", "\"x'"}, // quotes that do not match stay
        {"Header", "", "<default>"}, // an empty key never matches
        {"Header", "just text", "<default>"},
        {"Header", "; comment", "<default>"},
        {"doors=door.KXB", "zoom", "3"},
        {"dashboard|12", "obj3", "b"},
        {"settings\\header\\r1c2", "Width", "40"},
        {"Missing", "Scope", "<default>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected)
            << c.section.toStdString() << "/" << c.key.toStdString();

    // Keys come in file order with their file spelling. The second def2 is left out as a
    // duplicate, and '=no key', 'just text' and the comment give no key.
    EXPECT_EQ(ini.ReadSection("header"), (QStringList{"Def2", "Def3", "Quoted", "Single", "Mixed"}));
    EXPECT_EQ(ini.ReadSectionValues("Dashboard|12"), (QStringList{"Obj2=a", "Obj3=b"}));
    // Sections are listed with their header's spelling, trimmed, and without the text after ']'.
    EXPECT_EQ(ini.ReadSections(),
              (QStringList{"Default", "Header", "Doors=Door.kxb", "Dashboard|12", "Settings\\Header\\R1C2"}));
    EXPECT_TRUE(ini.ValueExists("header", "def3"));
    EXPECT_FALSE(ini.ValueExists("header", "just text"));
    // A name that is only the start of a longer section name, up to a backslash, is no section of
    // its own.
    EXPECT_FALSE(ini.SectionExists("Settings"));
}

TEST_F(IniFileTest, ReadingAndRewritingEqualValuesLeaveTheFileByteIdentical)
{
    const QString path = WriteFile(kForeignFile);
    {
        TKxIniFile ini(path);
        ini.ReadSections();
        // The written text equals Def3's stored value before trimming, and 3 equals 'Zoom=3', so
        // neither write changes any byte.
        ini.WriteString("Header", "def3", "  spaced value  ");
        ini.WriteInteger("Doors=Door.kxb", "Zoom", 3);
        ini.UpdateFile();
    }
    EXPECT_EQ(kxtest::readBytes(path), kForeignFile);

    TMemIniFile mem;
    mem.LoadFromBytes(kForeignFile);
    // Loading and saving in memory also keeps the CRLF breaks and the missing final break.
    EXPECT_EQ(mem.SaveToBytes(), kForeignFile);
}

TEST_F(IniFileTest, WritesChangeOnlyTheLinesTheyConcern)
{
    const QString path = WriteFile(kForeignFile);
    TKxIniFile ini(path);
    ini.WriteString("header", "DEF3", "new");       // in place, key spelling and indent kept
    ini.WriteString("Default", "Version", "4.0.0"); // after the last non-blank line of its section
    ini.WriteString("Header", "Def9", "n");         // after the comment, before the blank line
    ini.DeleteKey("Dashboard|12", "Obj2");
    ini.WriteString("Dashboard|12", "Obj2", "a2"); // deleted and rewritten: moves to the end
    ini.DeleteKey("doors=door.kxb", "Zoom");       // the header stays
    // The header goes with its one line. Since that line had no break, the file now ends with the
    // Dashboard section.
    ini.EraseSection("Settings\\Header\\R1C2");
    ini.WriteString("Shifts", "1", "06:00;14:30;Early Shift"); // appended, no blank line

    // Def3 keeps its indent and the header with trailing text stays as it was. The last line of
    // the file now ends in CRLF.
    const QByteArray expected = "; written by another station\r\n"
                                "\r\n"
                                "[Default]\r\n"
                                "Scope=0\r\n"
                                "Version=4.0.0\r\n"
                                "\r\n"
                                "[Header]\r\n"
                                "Def2 = None,(),6,15\r\n"
                                "  Def3=new\r\n"
                                "def2=duplicate\r\n"
                                "Quoted=\"  inside  \"\r\n"
                                "Single='x'\r\n"
                                "Mixed=\"x'\r\n"
                                "=no key\r\n"
                                "just text\r\n"
                                "; comment=with equals\r\n"
                                "Def9=n\r\n"
                                "\r\n"
                                "[Doors=Door.kxb]\r\n"
                                "[ Dashboard|12 ] trailing text\r\n"
                                "Obj3=b\r\n"
                                "Obj2=a2\r\n"
                                "[Shifts]\r\n"
                                "1=06:00;14:30;Early Shift\r\n";
    EXPECT_EQ(kxtest::readBytes(path), expected);
    EXPECT_TRUE(ini.SectionExists("Doors=Door.kxb"));
    EXPECT_FALSE(ini.SectionExists("Settings\\Header\\R1C2"));
}

TEST_F(IniFileTest, TheFirstOfDuplicatesWins)
{
    TKxIniFile ini(WriteFile(kForeignFile));
    ini.DeleteKey("Header", "Def2");
    EXPECT_EQ(ini.ReadString("Header", "Def2", ""), "duplicate"); // the next one surfaces

    // Two sections differ only in letter case. Reads, writes and the section list see only the
    // first, while EraseSection removes both.
    const QString path = WriteFile("[A]\r\nx=1\r\n[a]\r\nx=2\r\ny=3\r\n[B]\r\n", "dup.ini");
    TKxIniFile dup(path);
    EXPECT_EQ(dup.ReadString("a", "x", ""), "1");
    EXPECT_EQ(dup.ReadString("A", "y", "hidden"), "hidden");
    EXPECT_EQ(dup.ReadSections(), (QStringList{"A", "B"}));
    // y goes into the first [A], after its last key, although the second section already has a y.
    dup.WriteString("a", "y", "4");
    EXPECT_EQ(kxtest::readBytes(path), "[A]\r\nx=1\r\ny=4\r\n[a]\r\nx=2\r\ny=3\r\n[B]\r\n");
    dup.EraseSection("A"); // every section of the name, so none remains
    EXPECT_EQ(kxtest::readBytes(path), "[B]\r\n");
}

TEST_F(IniFileTest, LineBreaksOfOtherWritersAreReadAndKept)
{
    struct Case
    {
        const char *name;
        QByteArray before, after;
    };
    const Case cases[] = {
        {"LF", "[A]\nx=1\n\n[B]\ny=2\n", "[A]\nx=1\nz=3\r\n\n[B]\ny=2\n"},
        {"CR", "[A]\rx=1\r\r[B]\ry=2\r", "[A]\rx=1\rz=3\r\n\r[B]\ry=2\r"},
        {"no final break", "[A]\r\nx=1", "[A]\r\nx=1\r\nz=3\r\n"},
        {"empty file", "", "[A]\r\nz=3\r\n"},
        {"only a comment", "; c", "; c\r\n[A]\r\nz=3\r\n"},
        {"section at the end without break", "[B]\r\n[A]", "[B]\r\n[A]\r\nz=3\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(c.before, QStringLiteral("lines.ini"));
        TKxIniFile ini(path);
        EXPECT_EQ(ini.ReadString("B", "y", "2"), "2");
        // Existing lines keep their LF or CR breaks, while the new line is always followed by
        // CRLF. An unbroken last line gets a CRLF before it, and a file without the section gets
        // the header appended.
        ini.WriteString("A", "z", "3");
        EXPECT_EQ(kxtest::readBytes(path), c.after);
    }
}

TEST_F(IniFileTest, NamesAndValuesThatCannotReadBackAreRefused)
{
    const QString path = WriteFile(kForeignFile);
    TKxIniFile ini(path);
    struct Case
    {
        QString section, key, value;
    };
    // Each would read back differently or not at all. A break splits the line, an empty or blank
    // key never matches, '=' ends the key early, '[' or ';' at the start turns the line into a
    // header or comment, and ']' or a break cuts a section name.
    const Case cases[] = {
        {"Header", "Text", "line 1\nline 2"},
        {"Header", "Text", "line 1\r\nline 2"},
        {"Header", "Text", "cr\r"},
        {"Header", "", "v"},
        {"Header", "  ", "v"},
        {"Header", "a=b", "v"},
        {"Header", "[x", "v"},
        {"Header", ";x", "v"},
        {"", "Key", "v"},
        {"a]b", "Key", "v"},
        {"Line\nBreak", "Key", "v"},
        {"Header", "Text", QString::fromUtf16(u"a\0b", 3)},
    };
    for (const Case &c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EKxIniWriteError)
            << c.section.toStdString() << "/" << c.key.toStdString();
    // Every refusal comes before writing, so the file keeps its bytes.
    EXPECT_EQ(kxtest::readBytes(path), kForeignFile);
}

TEST_F(IniFileTest, TypedValuesUseTheProgramsNumberTexts)
{
    kx::FormatSettingsGuard guard;
    // With ',' as decimal separator, float texts must use a comma both when read and when written.
    kx::FormatSettings().DecimalSeparator = ',';
    TMemIniFile ini;
    // One section of ten keys; mid(10) below skips them to leave only the written keys.
    ini.SetStrings({"[Settings]", "Show Label=1", "Flag=true", "Zero=0", "Hex=$1F", "CHex=0x10", "Blank= 7 ",
                    "Bad=12abc", "Big=99999999999", "Float=0,25", "Dot=0.25"});
    EXPECT_TRUE(ini.ReadBool("Settings", "Show Label", false));
    EXPECT_FALSE(ini.ReadBool("Settings", "Flag", false)); // "true" is no integer: the default
    EXPECT_TRUE(ini.ReadBool("Settings", "Flag", true));
    EXPECT_FALSE(ini.ReadBool("Settings", "Zero", true));
    // '$' and '0x' both mark hexadecimal: $1F is 31 and 0x10 is 16.
    EXPECT_EQ(ini.ReadInteger("Settings", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Settings", "CHex", 0), 16);
    EXPECT_EQ(ini.ReadInteger("Settings", "Blank", 0), 7);
    // Trailing letters, or a value as large as 99999999999, give the default instead of a part of
    // the number.
    EXPECT_EQ(ini.ReadInteger("Settings", "Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Settings", "Big", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Settings", "Missing", 5), 5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Settings", "Float", 0), 0.25);
    // With ',' set as separator a dot is not read, so the default comes back.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Settings", "Dot", 1.5), 1.5);

    ini.WriteBool("Settings", "On", true);
    ini.WriteBool("Settings", "Off", false);
    ini.WriteInteger("Settings", "Negative", -5);
    ini.WriteFloat("Settings", "Tenth", 0.1);
    // NaN is written as an empty value.
    ini.WriteFloat("Settings", "Missing", std::nan(""));
    EXPECT_EQ(ini.ReadSectionValues("Settings").mid(10),
              (QStringList{"On=1", "Off=0", "Negative=-5", "Tenth=0,1", "Missing="}));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Settings", "Tenth", 0), 0.1);
}

TEST_F(IniFileTest, Windows1252FilesKeepTheirBytes)
{
    // Every byte from 0x80 to 0xFF, including those Windows-1252 leaves undefined, must survive a
    // rewrite unchanged.
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(char(b));
    const QByteArray before = "[Text]\r\nHigh=" + high + "\r\n";
    const QString path = WriteFile(before);
    TKxIniFile ini(path);
    // 0x80 reads as the euro sign and 0x81, undefined in Windows-1252, as U+0081, so each byte
    // maps to one character and back.
    EXPECT_EQ(ini.ReadString("Text", "High", "").left(2), QStringLiteral("\u20AC\u0081"));
    ini.WriteString("Text", "Name", QStringLiteral("M\u00FCller \u20AC"));
    EXPECT_EQ(ini.Encoding(), TTextEncoding::Windows1252);
    // ü and € are written as the single bytes 0xFC and 0x80.
    EXPECT_EQ(kxtest::readBytes(path), before + "Name=M\xFCller \x80\r\n");

    // A new file is Windows-1252 as well.
    const QString fresh = m_dir.file("fresh.ini");
    TKxIniFile(fresh).WriteString("A", "Name", QStringLiteral("\u00E9"));
    EXPECT_EQ(kxtest::readBytes(fresh), "[A]\r\nName=\xE9\r\n");
}

TEST_F(IniFileTest, AMarkBeforeWindows1252BytesKeepsEveryByteOfUntouchedLines)
{
    // A UTF-8 byte-order mark sits before bytes that are not valid UTF-8, so the text is read as
    // Windows-1252 and the mark is kept.
    const QByteArray before = "\xEF\xBB\xBF[User]\r\nName=M\xFCller\r\nCity=K\xF6ln \x80\r\n";
    const QString path = WriteFile(before, "User.ini");
    TKxIniFile ini(path);
    EXPECT_EQ(ini.ReadString("User", "Name", ""), QStringLiteral("M\u00FCller"));
    ini.WriteString("User", "Station", "3");
    EXPECT_EQ(ini.Encoding(), TTextEncoding::Windows1252Bom);
    EXPECT_EQ(kxtest::readBytes(path), before + "Station=3\r\n");

    // TMemIniFile keeps the encoding too and replaces the Station value in place.
    TMemIniFile mem(path);
    mem.WriteString("User", "Station", "4");
    mem.UpdateFile();
    EXPECT_EQ(kxtest::readBytes(path), before + "Station=4\r\n");
}

TEST_F(IniFileTest, AWriteThatLeavesTheTextAsOnDiskDoesNotTouchTheFile)
{
    const QByteArray before = "[Page]\r\nObj2=a\r\nObj3=b\r\n";
    const QString path = WriteFile(before);
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    // The old time shows whether the file was touched at all, not just whether its bytes match.
    kxtest::TempDir::setModified(path, old);
    int writes = 0;
    // Counts each write and still performs it, so skipped writes show as a count of zero.
    kx::IniWriterOverride counting([&](const QString &fileName, QByteArrayView bytes) {
        ++writes;
        kx::WriteFileAtomically(fileName, bytes);
    });

    TKxIniFile ini(path);
    {
        // Each key deleted and written again: the order and the values come back.
        TKxIniFile::BatchScope batch(ini);
        // The loop walks the key list taken before any change. Deleting and rewriting each key in
        // turn puts the lines back in their order.
        for (const QString &key : ini.ReadSection("Page")) {
            const QString value = ini.ReadString("Page", key, "");
            ini.DeleteKey("Page", key);
            ini.WriteString("Page", key, value);
        }
        batch.Commit();
    }
    ini.WriteString("Page", "Obj2", "a");
    TMemIniFile mem(path);
    mem.WriteString("Page", "Obj3", "b");
    mem.UpdateFile();
    // The batch, the repeated value and the in-memory file all produce the text already on disk,
    // so none of them writes.
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(kxtest::readBytes(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    ini.WriteString("Page", "Obj2", "changed");
    EXPECT_EQ(writes, 1);
}

TEST_F(IniFileTest, ACommitReportsAFailedWriteWithItsFileAndAnUncommittedEndRaisesNothing)
{
    const QString path = WriteFile("[A]\r\nx=1\r\n");
    // Every write fails, as on a read-only file system.
    kx::IniWriterOverride readOnly([](const QString &fileName, QByteArrayView) {
        throw EInOutError(QStringLiteral("Unable to write file %1: read-only file system").arg(fileName));
    });
    TKxIniFile ini(path);
    try {
        TKxIniFile::BatchScope batch(ini);
        ini.WriteString("A", "y", "2");
        // Within the batch, the unwritten value can already be read.
        EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
        batch.Commit();
        ADD_FAILURE() << "the commit should have failed";
    } catch (const EKxIniWriteError &e) {
        // The commit reports the failure as EKxIniWriteError, naming the file.
        EXPECT_EQ(e.FileName(), path);
    }
    // After the failed commit the text is read from disk again, so y is gone.
    EXPECT_FALSE(ini.ValueExists("A", "y")); // read from disk again
    // Outside a batch a failed write raises at once.
    EXPECT_THROW(ini.WriteString("A", "z", "3"), EKxIniWriteError);

    // Ended by another exception: the batch tries to write and lets that one pass.
    EXPECT_THROW(
        {
            TKxIniFile::BatchScope batch(ini);
            ini.WriteString("A", "w", "4");
            throw std::runtime_error("object failed");
        },
        std::runtime_error);
    // The batch's write was refused as well, so the file keeps its bytes.
    EXPECT_EQ(kxtest::readBytes(path), "[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, ACharacterOutsideWindows1252SwitchesTheFileToUtf16)
{
    const QByteArray before = "; \xE9t\xE9\r\n[Text]\r\nA=\x80\r\n";
    const QString path = WriteFile(before);
    TKxIniFile ini(path);
    // Ω has no Windows-1252 byte, so the whole file is re-encoded. The earlier é and € bytes are
    // decoded and written as UTF-16LE.
    ini.WriteString("Text", "Greek", QStringLiteral("\u03A9"));
    EXPECT_EQ(ini.Encoding(), TTextEncoding::Utf16LE);

    const kx::TDecodedText onDisk = kx::ReadTextFile(path);
    EXPECT_EQ(onDisk.Encoding, TTextEncoding::Utf16LE);
    EXPECT_EQ(onDisk.Text, QStringLiteral("; \u00E9t\u00E9\r\n[Text]\r\nA=\u20AC\r\nGreek=\u03A9\r\n"));
    EXPECT_EQ(TKxIniFile(path).ReadString("Text", "Greek", ""), QStringLiteral("\u03A9"));

    // UTF-8 files hold every character and stay UTF-8.
    const QString utf8 = WriteFile("[T]\r\nA=M\xC3\xBCller\r\n", "utf8.ini");
    TKxIniFile(utf8).WriteString("T", "Greek", QStringLiteral("\u03A9"));
    // Ω goes out as its two UTF-8 bytes and the other lines stay as they were.
    EXPECT_EQ(kxtest::readBytes(utf8), "[T]\r\nA=M\xC3\xBCller\r\nGreek=\xCE\xA9\r\n");
}

TEST_F(IniFileTest, ABatchWritesTheFileOnceAtItsEnd)
{
    const QString path = WriteFile("[Page]\r\n");
    TKxIniFile ini(path);
    {
        TKxIniFile::BatchScope batch(ini);
        // Each nested scope commits into the outer one, which holds back all 100 keys, Obj2 to
        // Obj101.
        for (int i = 2; i < 102; ++i) {
            TKxIniFile::BatchScope nested(ini);
            ini.DeleteKey("Page", QStringLiteral("Obj%1").arg(i));
            ini.WriteString("Page", QStringLiteral("Obj%1").arg(i), QStringLiteral("v%1").arg(i));
            nested.Commit();
        }
        EXPECT_EQ(ini.ReadString("Page", "Obj50", ""), "v50");
        EXPECT_EQ(kxtest::readBytes(path), "[Page]\r\n"); // nothing on disk yet
        batch.Commit();
    }
    // A fresh reader sees all 100 keys after the single write.
    EXPECT_EQ(TKxIniFile(path).ReadSection("Page").size(), 100);

    // The writes made before an exception still reach the disk; the exception passes.
    EXPECT_THROW(
        {
            TKxIniFile::BatchScope batch(ini);
            ini.WriteString("Page", "Late", "1");
            throw std::runtime_error("object failed");
        },
        std::runtime_error);
    // The write made before the exception reached the disk as the batch ended.
    EXPECT_EQ(TKxIniFile(path).ReadString("Page", "Late", ""), "1");
}

TEST_F(IniFileTest, AFileChangedByAnotherStationIsReadAgainBeforeUse)
{
    const QString path = WriteFile("[Header]\r\nDef2=mine\r\n");
    TKxIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Header", "Def2", ""), "mine");

    ChangeExternally(path, "[Header]\r\nDef2=theirs\r\nDef3=added elsewhere\r\n");
    // The reader returns the other station's value without being reopened.
    EXPECT_EQ(ini.ReadString("Header", "Def2", ""), "theirs");

    ChangeExternally(path, "[Header]\r\nDef4=newer\r\n");
    // The write goes into the file as changed elsewhere, so Def4 stays and the old Def2 does not
    // come back.
    ini.WriteString("Header", "Def5", "mine");
    EXPECT_EQ(kxtest::readBytes(path), "[Header]\r\nDef4=newer\r\nDef5=mine\r\n");

    // Once the file is gone, reads find no sections.
    QFile::remove(path);
    EXPECT_FALSE(ini.SectionExists("Header"));
}

TEST_F(IniFileTest, WriteFailuresRaiseAndAreNeverReadBackAsWritten)
{
    const QString path = WriteFile("[A]\r\nx=1\r\n");
    // Read-only permissions make every write to this file fail.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TKxIniFile ini(path);
    EXPECT_THROW(ini.WriteString("A", "x", "2"), EKxIniWriteError);
    // A failed write is not kept in memory, so the old value still reads back.
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_THROW(ini.DeleteKey("A", "x"), EKxIniWriteError);
    EXPECT_EQ(ini.ReadSection("A"), QStringList{"x"});
    EXPECT_THROW(
        {
            TKxIniFile::BatchScope batch(ini);
            ini.WriteString("A", "y", "2");
            batch.Commit();
        },
        EKxIniWriteError);
    EXPECT_FALSE(ini.ValueExists("A", "y"));
    EXPECT_EQ(kxtest::readBytes(path), "[A]\r\nx=1\r\n");

    // A file in a folder that does not exist reads as empty, and writing to it raises.
    TKxIniFile inMissingFolder(m_dir.file("no/such/folder/User.ini"));
    EXPECT_EQ(inMissingFolder.ReadString("A", "x", "default"), "default");
    EXPECT_THROW(inMissingFolder.WriteString("A", "x", "1"), EKxIniWriteError);

    TMemIniFile mem;
    mem.WriteString("A", "x", "1");
    EXPECT_THROW(mem.UpdateFile(), EKxIniWriteError); // no file name
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    // A folder, a FIFO, a binary file and UTF-16 text without a mark each stand where an INI file
    // is expected.
    const QString folder = m_dir.file("Shifts.ini");
    ASSERT_TRUE(QDir().mkpath(folder)); // a folder where the file should be
    const QString fifo = m_dir.file("Layout.kxm");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // No text: a binary file, and UTF-16 without its byte-order mark.
    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[Shifts]\r\n", 26);
    const QString picture = WriteFile(binary, "picture.ini");
    const QString text = QStringLiteral("[Shifts]\r\n1=06:00\r\n");
    // The code units are copied raw, in the machine's byte order, with no mark.
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QString markless = WriteFile(utf16, "utf16.ini");
    for (const QString &path : {folder, fifo, picture, markless}) {
        SCOPED_TRACE(path.toStdString());
        TKxIniFile ini(path);
        // The reason the file could not be read is kept and can be queried.
        EXPECT_FALSE(ini.ReadError().isEmpty());
        EXPECT_EQ(ini.ReadString("Shifts", "1", "default"), "default");
        EXPECT_THROW(ini.WriteString("Shifts", "1", "06:00;14:30;"), EKxIniWriteError);
        EXPECT_NO_THROW(ini.EraseSection("Shifts")) << "nothing to erase, nothing to write";
        // In a batch the refusal comes with the commit; nothing written is kept.
        TKxIniFile::BatchScope batch(ini);
        ini.WriteString("Shifts", "1", "06:00;14:30;");
        EXPECT_THROW(batch.Commit(), EKxIniWriteError);
        EXPECT_EQ(ini.ReadString("Shifts", "1", "default"), "default");
        // By default TMemIniFile refuses an unreadable file by throwing EInOutError.
        EXPECT_THROW(TMemIniFile{path}, EInOutError);
        // Kept empty instead: edits stay in memory and are never saved over the file.
        TMemIniFile kept(path, TMemIniFile::TUnreadable::KeepEmpty);
        EXPECT_FALSE(kept.ReadError().isEmpty());
        kept.WriteString("Shifts", "1", "06:00;14:30;");
        EXPECT_EQ(kept.ReadString("Shifts", "1", "default"), "06:00;14:30;");
        // The edits can be read back, but saving them over the unreadable file is refused.
        EXPECT_THROW(kept.UpdateFile(), EKxIniWriteError);
    }
    // The same bytes in memory hold nothing either.
    TMemIniFile fromBytes;
    // Loading the same bytes directly also yields no sections.
    fromBytes.LoadFromBytes(binary);
    EXPECT_TRUE(fromBytes.ReadSections().isEmpty());
    fromBytes.LoadFromBytes(utf16);
    EXPECT_TRUE(fromBytes.ReadSections().isEmpty());
    // Afterwards every file is as it was. The FIFO still exists and is still not a regular file.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(kxtest::readBytes(picture), binary);
    EXPECT_EQ(kxtest::readBytes(markless), utf16);
    EXPECT_EQ(QFileInfo(fifo).isFile(), false);
    EXPECT_TRUE(QFileInfo(fifo).exists());
}

TEST_F(IniFileTest, MemIniFileLoadsEditsAndSavesOnRequest)
{
    const QString path = WriteFile("[Shifts]\r\n1=06:00;14:30;Early\r\n2=14:30;22:00;Late\r\n", "Shifts.ini");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadSection("shifts"), (QStringList{"1", "2"}));
    ini.WriteString("Shifts", "3", "22:00;06:00;Night");
    ini.WriteString("Rounds", "1", "06:00;08:13;");
    // The writes stay in memory, so the file is unchanged until UpdateFile.
    EXPECT_EQ(kxtest::readBytes(path), "[Shifts]\r\n1=06:00;14:30;Early\r\n2=14:30;22:00;Late\r\n");
    ini.UpdateFile();
    // The new key follows the last key of its section, the new section is appended, and each line
    // ends in CRLF.
    EXPECT_EQ(kxtest::readBytes(path),
              "[Shifts]\r\n1=06:00;14:30;Early\r\n2=14:30;22:00;Late\r\n3=22:00;06:00;Night\r\n"
              "[Rounds]\r\n1=06:00;08:13;\r\n");
    // Six lines: two headers and four keys.
    EXPECT_EQ(ini.GetStrings().size(), 6);

    // Clear empties the text. SetStrings takes lines without breaks, and SaveToBytes ends each of
    // them with CRLF.
    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.SetStrings({"[X]", "a=1"});
    EXPECT_EQ(ini.ReadString("x", "A", ""), "1");
    EXPECT_EQ(ini.SaveToBytes(), "[X]\r\na=1\r\n");
}
