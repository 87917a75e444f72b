/*
 * Tests the text layer. It covers Windows-1252 conversion, detecting a byte string's encoding and
 * re-encoding it exactly, splitting text into lines with their breaks, and files written
 * atomically through a temporary file. The round-trip cases feed the Encoding that DecodeText
 * reports back into EncodeText, so every detected encoding must give back the original bytes. File
 * tests run in a TempDir, and on a mounted SmallDisk where a full disk is needed; they skip when
 * it cannot be mounted. After each failed write the old file must be unchanged and only the
 * expected names left in the folder.
 */
#include "core/platform/KxError.h"
#include "core/platform/KxSaveFile.h"
#include "core/platform/KxTextFile.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using kx::TLineBreak;
using kx::TTextEncoding;

namespace {

// Returns the bytes 0 to 255 in order, so decoding it maps each byte to exactly one character.
QByteArray AllBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

TEST(Windows1252, EveryByteRoundTripsAndTheHighRangeMapsToItsCharacters)
{
    const QString text = kx::DecodeWindows1252(AllBytes());
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(kx::EncodeWindows1252(text), AllBytes());
    EXPECT_EQ(text[0x80], QChar(0x20AC)); // euro sign
    EXPECT_EQ(text[0x8A], QChar(0x0160));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    EXPECT_EQ(text[0xE9], QChar(0x00E9));
    // Bytes the code page leaves unassigned decode to the code point of the same number, which
    // lets every byte round-trip.
    for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text[undefined], QChar(undefined)) << undefined;
    EXPECT_TRUE(kx::FitsWindows1252(text));
}

TEST(Windows1252, CharactersOutsideTheCodePageAreRefusedNeverReplaced)
{
    // U+0080 is not the euro sign's character; the code page has no byte for it.
    for (const QString &text : {QString(QChar(0x03A9)), QString(QChar(0x0080)), QStringLiteral("ok \u4E2D")}) {
        // FitsWindows1252 gives the answer without throwing; EncodeWindows1252 throws
        // EConvertError instead of writing a substitute byte.
        EXPECT_FALSE(kx::FitsWindows1252(text)) << text.toStdString();
        EXPECT_THROW(kx::EncodeWindows1252(text), EConvertError);
    }
}

TEST(TextEncoding, DetectsDecodesAndEncodesBackToTheSameBytes)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        TTextEncoding encoding;
        QString text;
    };
    // Each case gives the input bytes, the encoding DecodeText must report and the text it must
    // return. A leading mark is reported in the encoding and dropped from the text. Bytes that are
    // not valid UTF-8 are read as Windows-1252 as a whole.
    const Case cases[] = {
        {"empty", QByteArray(), TTextEncoding::Windows1252, QString()},
        {"ASCII counts as the stations' code page", "a=1\r\n", TTextEncoding::Windows1252, "a=1\r\n"},
        {"valid UTF-8", "M\xC3\xBCller", TTextEncoding::Utf8, QStringLiteral("M\u00FCller")},
        {"Windows-1252 bytes", "M\xFCller \x80", TTextEncoding::Windows1252, QStringLiteral("M\u00FCller \u20AC")},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF", TTextEncoding::Windows1252, QStringLiteral("\u00C0\u00AF")},
        {"truncated UTF-8 is not UTF-8", "a\xC3", TTextEncoding::Windows1252, QStringLiteral("a\u00C3")},
        {"UTF-8 with BOM", "\xEF\xBB\xBFx\xC3\xA9", TTextEncoding::Utf8Bom, QStringLiteral("x\u00E9")},
        {"UTF-16LE",
         QByteArray("\xFF\xFE"
                    "a\0\xA9\x03",
                    6),
         TTextEncoding::Utf16LE, QStringLiteral("a\u03A9")},
        {"UTF-16BE", QByteArray("\xFE\xFF\0a\x03\xA9", 6), TTextEncoding::Utf16BE, QStringLiteral("a\u03A9")},
        {"NUL bytes", QByteArray("a\0b\xFF", 4), TTextEncoding::Windows1252, QString::fromUtf16(u"a\0b\u00FF", 4)},
        // A mark does not vouch for the bytes behind it; none of them is lost.
        {"UTF-8 mark before Windows-1252", "\xEF\xBB\xBFName=M\xFCller \x80", TTextEncoding::Windows1252Bom,
         QStringLiteral("Name=M\u00FCller \u20AC")},
        {"UTF-8 mark before truncated UTF-8",
         "\xEF\xBB\xBF"
         "a\xC3",
         TTextEncoding::Windows1252Bom, QStringLiteral("a\u00C3")},
        {"UTF-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBFx", TTextEncoding::Utf8Bom, QStringLiteral("\uFEFFx")},
        {"UTF-16 unpaired surrogate",
         QByteArray("\xFF\xFE\x00\xD8"
                    "a\0",
                    6),
         TTextEncoding::Utf16LE,
         QString::fromUtf16(u"\xD800"
                            "a",
                            2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const kx::TDecodedText decoded = kx::DecodeText(c.bytes);
        EXPECT_EQ(decoded.Encoding, c.encoding);
        EXPECT_EQ(decoded.Text, c.text);
        // Re-encoding with the reported encoding must restore the input. For that reason a mark in
        // front of non-UTF-8 bytes comes back as Windows1252Bom, and a second mark stays in the
        // text as U+FEFF.
        EXPECT_EQ(kx::EncodeText(decoded.Text, decoded.Encoding), c.bytes);
    }
}

// UTF-8 has no form for a lone surrogate, so CanEncode refuses it and EncodeText throws; UTF-16
// keeps it unit for unit, and a proper pair such as U+1F600 encodes to UTF-8.
TEST(TextEncoding, UnpairedSurrogatesFitOnlyUtf16)
{
    const QString lone = QString(QChar(0xD800)) + u'x';
    EXPECT_FALSE(kx::CanEncode(lone, TTextEncoding::Utf8));
    EXPECT_THROW(kx::EncodeText(lone, TTextEncoding::Utf8), EConvertError);
    EXPECT_TRUE(kx::CanEncode(lone, TTextEncoding::Utf16LE));
    EXPECT_EQ(kx::DecodeText(kx::EncodeText(lone, TTextEncoding::Utf16LE)).Text, lone);
    EXPECT_TRUE(kx::CanEncode(QStringLiteral("\U0001F600"), TTextEncoding::Utf8));
}

TEST(TextLines, SplitsAtEveryKindOfBreakAndJoinsBackExactly)
{
    struct Case
    {
        QString text;
        QStringList lines;
        std::vector<TLineBreak> breaks;
    };
    // An empty text has no lines, a final break adds no empty line, and "\r\n" is one break while
    // "\n\r" is two. A last line without a break carries TLineBreak::None.
    const Case cases[] = {
        {"", {}, {}},
        {"a", {"a"}, {TLineBreak::None}},
        {"a\r\n", {"a"}, {TLineBreak::CRLF}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}, {TLineBreak::CRLF, TLineBreak::LF, TLineBreak::CR, TLineBreak::None}},
        {"\r\r\n\n", {"", "", ""}, {TLineBreak::CR, TLineBreak::CRLF, TLineBreak::LF}},
        {"\n\r", {"", ""}, {TLineBreak::LF, TLineBreak::CR}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(kx::SplitLines(c.text), c.lines);
        QString joined;
        std::vector<TLineBreak> breaks;
        for (const kx::TTextLine &line : kx::SplitLinesWithBreaks(c.text)) {
            // Appending each line's own break must rebuild the text exactly, mixed breaks
            // included.
            joined += line.Text + kx::LineBreakText(line.Break).toString();
            breaks.push_back(line.Break);
        }
        EXPECT_EQ(breaks, c.breaks);
        EXPECT_EQ(joined, c.text);
    }
    // JoinLines ends every line with the break, the last line included; the break is CRLF unless
    // another is given.
    EXPECT_EQ(kx::JoinLines({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(kx::JoinLines({"a"}, TLineBreak::LF), "a\n");
}

TEST(TextFile, WritesAndReadsBackInEveryEncoding)
{
    kxtest::TempDir dir;
    const QString text = QStringLiteral("Name=M\u00FCller \u20AC\r\n");
    // Each pass writes ü and € in one encoding and reads the file back, expecting the same text
    // and the encoding it was written in.
    for (TTextEncoding encoding : {TTextEncoding::Windows1252, TTextEncoding::Utf8, TTextEncoding::Utf8Bom,
                                   TTextEncoding::Utf16LE, TTextEncoding::Utf16BE, TTextEncoding::Windows1252Bom}) {
        // The same path serves every pass, so each write replaces the previous file.
        const QString path = dir.file("text.txt");
        kx::WriteTextFile(path, text, encoding);
        const kx::TDecodedText read = kx::ReadTextFile(path);
        EXPECT_EQ(read.Text, text);
        EXPECT_EQ(read.Encoding, encoding);
    }
    // The temporary file of the atomic replace never stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"text.txt"});
}

TEST(TextFile, ReadingRefusesWhatIsNoRegularFile)
{
    kxtest::TempDir dir;
    EXPECT_THROW(kx::ReadTextFile(dir.file("missing.txt")), EInOutError);
    // A folder is refused like a missing file.
    EXPECT_THROW(kx::ReadTextFile(dir.path()), EInOutError);
    // A FIFO would block a reader for ever.
    const QString fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(kx::ReadTextFile(fifo), EInOutError);
}

TEST(TextFile, WriteFailuresRaiseAndLeaveTheOldFile)
{
    kxtest::TempDir dir;
    // The parent folder does not exist, so the write raises EInOutError.
    EXPECT_THROW(kx::WriteTextFile(dir.file("no/such/folder/a.txt"), u"x", TTextEncoding::Utf8), EInOutError);

    const QString path = dir.write("readonly.txt", "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // A read-only target is refused and keeps its content.
    EXPECT_THROW(kx::WriteTextFile(path, u"new", TTextEncoding::Utf8), EInOutError);
    EXPECT_EQ(kxtest::readBytes(path), "old");

    // The conversion fails before anything is created, so x.txt never appears.
    EXPECT_THROW(kx::WriteTextFile(dir.file("x.txt"), u"\u03A9", TTextEncoding::Windows1252), EConvertError);
    EXPECT_FALSE(QFile::exists(dir.file("x.txt")));
}

// What a save finds on a disk that is full, or a few KB short: the bytes that fit go to
// the temporary file, the rest waits in a buffer that only the final flush writes.
TEST(TextFile, AFullDiskRaisesAndKeepsTheOldFileByteForByte)
{
    kxtest::TempDir dir;
    struct Case
    {
        qint64 RoomLeft;
        qsizetype Bytes;
    };
    // Pairs of room left and bytes written on a 64 KiB file system, from no room at all to writes
    // far larger than the room.
    const Case cases[] = {{0, 100}, {0, 5000}, {0, 100000}, {4096, 5000}, {8192, 20000}, {8192, 100000}};
    for (const Case &c : cases) {
        // Each case gets its own mount folder named after both numbers, for example
        // disk8192-20000.
        const QString folder = dir.file(QStringLiteral("disk%1-%2").arg(c.RoomLeft).arg(c.Bytes));
        kxtest::SmallDisk disk(folder, 64 * 1024);
        if (!disk.Mounted())
            GTEST_SKIP() << "no permission to mount a small file system";
        const QByteArray old = "[Settings]\r\nSEQ Directory=/srv/seq\r\n";
        // dir.write takes a path below the temporary folder, so only the last part of the mount
        // folder's path is used.
        const QString path = dir.write(folder.section(u'/', -1) + "/vm.ini", old);
        disk.Fill(c.RoomLeft);
        try {
            kx::WriteFileAtomically(path, QByteArray(c.Bytes, 'n'));
            ADD_FAILURE() << c.Bytes << " bytes with " << c.RoomLeft << " left: no error";
        } catch (const EInOutError &error) {
            // The message must name the target file and carry the system's text for the full disk.
            EXPECT_TRUE(error.Message().contains(path)) << error.what();
            EXPECT_TRUE(error.Message().contains("No space left on device")) << error.what();
        }
        EXPECT_EQ(kxtest::readBytes(path), old) << c.Bytes << " bytes with " << c.RoomLeft << " left";
        // Only the disk's filler and the original remain, so no temporary file survives the
        // failure.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "vm.ini"}));
    }
}

TEST(TextFile, ASaveFileCanBeDroppedAndIsWrittenOnlyOnCommit)
{
    kxtest::TempDir dir;
    const QString path = dir.write("a.txt", "old");
    {
        // Writes go to a temporary file, and the target keeps "old" until Commit.
        kx::TKxSaveFile file(path);
        file.Write("new");
        EXPECT_EQ(kxtest::readBytes(path), "old");
    } // dropped without Commit
    EXPECT_EQ(kxtest::readBytes(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
    kx::TKxSaveFile file(path);
    file.Write("new");
    file.Commit();
    EXPECT_EQ(kxtest::readBytes(path), "new");
    // After Commit the save file takes no more writes.
    EXPECT_THROW(file.Write("more"), EInOutError);
}

// A text stream drops what the disk did not take of a write without a word; the save
// file's device marks the file failed, so the commit refuses.
TEST(TextFile, AWriterThatIgnoresShortWritesCannotCommitAHalfFile)
{
    kxtest::TempDir dir;
    kxtest::SmallDisk disk(dir.file("disk"), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    const QString path = dir.write("disk/page.svg", "old");
    // Only 8192 bytes of room against 100000 characters, so the stream's writes fall short.
    disk.Fill(8192);
    kx::TKxSaveFile file(path);
    {
        // The stream flushes into the save file's device when it is destroyed at the end of the
        // block, before Commit.
        QTextStream stream(&file.Device());
        stream << QString(100000, u'x');
    }
    // Only EKxDiskWriteError is caught; any other exception type escapes and fails the test.
    try {
        file.Commit();
        ADD_FAILURE() << "committed";
    } catch (const EKxDiskWriteError &error) {
        EXPECT_TRUE(error.Message().contains("No space left on device")) << error.what();
    }
    EXPECT_EQ(kxtest::readBytes(path), "old");
    EXPECT_EQ(QDir(dir.file("disk")).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "page.svg"}));
}
