/*
 * Tests the ZelLib helpers and, where ZelLib has a namesake in KXLib, where the two agree or
 * differ. Many tests change the process-wide kx::FormatSettings() to fix the decimal separator or
 * the date formats, and the fixture holds a kx::FormatSettingsGuard around those changes for the
 * whole test. ExpectSameNumber lets a NaN expectation match any NaN, since NaN never equals
 * itself. The cases run from paths, folders, mounts and encodings through number parsing, rounding
 * and byte packing to text helpers, configuration lines, versions and colour brightness.
 */
#include "core/common/ZelLib.h"

#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ZelLib;

namespace {

// This value can only be checked through ExpectSameNumber or std::isnan, because NaN == NaN is
// false.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class ZelLibTest : public ::testing::Test
{
protected:
    kx::FormatSettingsGuard m_restore;
};

// Wraps a QStringList in kx::TStringList so cases can be written as brace lists.
kx::TStringList Lines(const QStringList &lines) { return kx::TStringList(lines); }

void ExpectSameNumber(double expected, double actual, const std::string &what)
{
    // Every other value, infinities included, must match exactly.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
    else
        EXPECT_EQ(expected, actual) << what;
}

} // namespace

// --- namesakes ---------------------------------------------------------------------------------

TEST_F(ZelLibTest, NamesakesThatDifferFromKXLib)
{
    constexpr auto script = KXLib::TPathReading::Script;
    // Read as a script path, an empty folder stays empty, while the default reading turns it into
    // the root "/".
    EXPECT_EQ(KXLib::AddBackSlash("", script), "");
    EXPECT_EQ(KXLib::AddBackSlash(""), "/");
    EXPECT_EQ(KXLib::AddBackSlash("/data", script), "/data/");
    EXPECT_EQ(KXLib::AddBackSlash("C:\\Data", script), "C:/Data/"); // "\" from a script is a separator

    // The static_assert fixes the return type as int8_t at compile time, so a change of type
    // breaks the build rather than a test.
    static_assert(std::is_same_v<decltype(BoolToInt(true)), int8_t>);
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(BoolToInt(false), 0);

    // A system colour is taken as its three low bytes, not resolved.
    EXPECT_FLOAT_EQ(RGBBrightness(KXLib::clWindowText), RGBBrightness(0x000008)); // $FF000008
    // The low byte alone, 8, gives 8 times the square root of 0.241, so that byte weighs 0.241
    // under the root; white gives 255.
    EXPECT_NEAR(RGBBrightness(0x000008), 8 * std::sqrt(0.241f), 1e-4);
    // ZelLib does not resolve clWindow the way KXLib does, so the two brightnesses differ, yet
    // both pick the same text colour.
    EXPECT_NE(RGBBrightness(KXLib::clWindow), KXLib::RGBBrightness(KXLib::clWindow));
    EXPECT_FLOAT_EQ(RGBBrightness(KXLib::clWhite), 255);
    EXPECT_EQ(BackgroundToTextColor(KXLib::clWindow), KXLib::BackgroundToTextColor(KXLib::clWindow));
    // A black background gets white text.
    EXPECT_EQ(BackgroundToTextColor(KXLib::clBlack), KXLib::clWhite);

    // Versions read like KXLib, so three parts read back as written.
    const QString cases[] = {"1.2.3.4", "1.2.3", "1.2", "7", "", "1.2.3.4.5"};
    // Both libraries must read each text to the same version, including the empty text and one
    // with five parts.
    for (const QString &text : cases)
        EXPECT_EQ(StrToProdVersion(text), KXLib::StrToProdVersion(text)) << text.toStdString();
    // Missing parts read as 0.
    EXPECT_EQ(StrToProdVersion("1.2.3"), (TProductVersion{1, 2, 3, 0}));
    EXPECT_EQ(ProdVersionToStr(StrToProdVersion("3.5.0.17"), true), "3.5.0.17");
    // An empty file name yields a default-constructed version, not an exception.
    EXPECT_EQ(GetAppVersion(""), TProductVersion{});
}

struct StrToDoubleCase
{
    const char16_t *Text;
    int Decimals;
    bool AutoDetect;
    double Expected;
};

TEST_F(ZelLibTest, StrToDoubleRoundsTheValueAsTheDoubleHoldsIt)
{
    // Fixes the global separator that the cases rely on; the fixture's guard is held around this
    // change.
    kx::FormatSettings().DecimalSeparator = u'.';
    // With one decimal, 1.25 is held exactly and its half goes away from zero, giving 1.3. With
    // auto-detection a comma reads as the decimal mark, but a text with both a comma and a point
    // gives NaN, as do overflow, blanks and letters.
    const StrToDoubleCase cases[] = {
        {u"1.25", 1, true, 1.3},
        {u"1,25", 1, true, 1.3},
        {u"2.5", 0, false, 3.0},
        {u"-2.5", 0, false, -3.0},
        // The doubles nearest to 2.675 and 1.005 lie below the half: they round down
        // (Rnd of the value read); 8.345 lies above it, 0.125 is held exactly.
        {u"2.675", 2, false, 2.67},
        {u"8.345", 2, false, 8.35},
        {u"1.005", 2, false, 1.00},
        {u"0.125", 2, false, 0.13},
        {u"-2.675", 2, false, -2.67},
        {u"1250", -2, false, 1300.0},
        {u"1e400", 2, false, NaN},
        {u"-1e400", 0, false, NaN},
        {u"  ", 2, false, NaN},
        {u"abc", 2, false, NaN},
        {u"1,234.5", 1, true, NaN},
    };
    for (const StrToDoubleCase &c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        ExpectSameNumber(c.Expected, StrToDouble(text, c.Decimals, c.AutoDetect), text.toStdString());
    }
    // ZelLib rounds the parsed double, so it equals Rnd on the same double, while the KXLib
    // namesake gets 2.68.
    EXPECT_EQ(StrToDouble(u"2.675", 2, false), Rnd(2.675, 2));
    EXPECT_EQ(KXLib::StrToDouble(u"2.675", 2), 2.68); // the namesake rounds the text's digits

    // Form 2: no rounding.
    EXPECT_EQ(StrToDouble(u"1.25", true), 1.25);
    // With the flag set, a comma is read as the decimal mark, and nothing is rounded.
    EXPECT_EQ(StrToDouble(u"3,14159", true), 3.14159);
    // Out-of-range and empty texts give NaN.
    EXPECT_TRUE(std::isnan(StrToDouble(u"1e400", false)));
    EXPECT_TRUE(std::isnan(StrToDouble(u"", false)));

    // Forms 3 and 4: the record's separator, no detection.
    kx::TFormatSettings comma;
    // A settings record passed in is used as given: only its comma is accepted, and the global
    // setting is neither used nor changed, as the last check confirms.
    comma.DecimalSeparator = u',';
    EXPECT_EQ(StrToDouble(u"2,675", comma), 2.675);
    EXPECT_TRUE(std::isnan(StrToDouble(u"2.675", comma)));
    EXPECT_TRUE(std::isnan(StrToDouble(u" ", comma)));
    // With decimals, the record forms round like form 1: 2.675 is held just below the half and
    // drops to 2.67, while -1.25 goes away from zero to -1.3.
    EXPECT_EQ(StrToDouble(u"2,675", 2, comma), 2.67);
    EXPECT_EQ(StrToDouble(u"-1,25", 1, comma), -1.3);
    EXPECT_EQ(kx::FormatSettings().DecimalSeparator, u'.');
}

TEST_F(ZelLibTest, PathNamesakesReadBackslashesAsSeparators)
{
    kxtest::TempDir dir;
    dir.write("a.txt", "x");
    // Turns the temporary folder's path into one with backslashes, as a script would write it.
    const QString windowsStyle = QString(dir.path()).replace(u'/', u'\\');
    EXPECT_TRUE(KXLib::PathExists(windowsStyle, KXLib::TPathReading::Script));
    // PathExists asks for a folder, so an existing file gives false.
    EXPECT_FALSE(KXLib::PathExists(windowsStyle + "\\a.txt", KXLib::TPathReading::Script)); // a file is no folder
    EXPECT_GT(GetFileDate(windowsStyle + "\\a.txt"), 0);
    // GetFiles returns the matching names as text, and here only one name matches.
    EXPECT_EQ(GetFiles(windowsStyle + "\\*.txt"), "a.txt");
    // A backslash path without a leading root is relative, while "/a" is not.
    EXPECT_TRUE(PathIsRelative(u"a\\b"));
    EXPECT_FALSE(PathIsRelative(u"/a"));
}

// --- files and folders ----------------------------------------------------------------------------

TEST_F(ZelLibTest, SlashesParentsAndRelativeNames)
{
    // AddSlash leaves exactly one trailing slash, turns a trailing backslash into it, and leaves
    // the empty text empty.
    const std::pair<const char *, const char *> slashes[] = {{"a//", "a/"}, {"a", "a/"}, {"", ""},
                                                             {"a\\", "a/"}, {"/", "/"},  {"/data/x", "/data/x/"}};
    for (const auto &[in, out] : slashes)
        EXPECT_EQ(AddSlash(in), out) << in;

    // The root is compared without regard to case and only as whole leading folders, so "/data"
    // does not match "/data2", and an empty root leaves the name unchanged.
    const std::tuple<const char *, const char *, const char *> relative[] = {
        {"C:\\Data", "c:\\data\\x\\y.txt", "x\\y.txt"},
        {"/data", "/DATA/x/y.txt", "x/y.txt"},
        {"/data/", "/data/y.txt", "y.txt"},
        {"/data", "/data2/y.txt", "/data2/y.txt"},
        {"", "/data/y.txt", "/data/y.txt"},
        // Only a leading root goes: the same name deeper down stays.
        {"/data", "/backup/data/y.txt", "/backup/data/y.txt"},
    };
    for (const auto &[root, name, expected] : relative)
        EXPECT_EQ(GetRelativeFileName(root, name), expected) << root << " " << name;

    EXPECT_EQ(ParentDir("/a/b/f.txt"), "/a");
    EXPECT_EQ(ParentDir("/a/b/"), "/a");
    EXPECT_EQ(ParentDir("/a/f.txt"), "/a");
}

TEST_F(ZelLibTest, FoldersAreMadeAndProbedWithoutLeavingFiles)
{
    kxtest::TempDir dir;
    // Mixed separators are accepted because the backslash also separates, so one call makes three
    // nested folders.
    const QString deep = dir.path() + "/x/y\\z";
    EXPECT_TRUE(CheckDir(deep));
    EXPECT_TRUE(QFileInfo(dir.path() + "/x/y/z").isDir());
    EXPECT_TRUE(CheckDir(deep)); // exists already
    // An empty name makes no folder and gives false.
    EXPECT_FALSE(CheckDir(""));

    // A file of the probe's old fixed name does not make the folder read-only.
    dir.write("chk.tmp", "keep");
    EXPECT_TRUE(IsDirectoryWriteable(dir.path()));
    // The probe leaves nothing behind and does not touch the existing file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"chk.tmp"});
    EXPECT_FALSE(IsDirectoryWriteable(dir.path() + "/missing"));
    // A file is not a writeable directory, and neither is a missing folder or an empty name.
    EXPECT_FALSE(IsDirectoryWriteable(dir.path() + "/chk.tmp"));
    EXPECT_FALSE(IsDirectoryWriteable(""));
}

TEST_F(ZelLibTest, TheMountThatHoldsAFile)
{
    // The table has the layout of a Linux mount table: device, mount point, type, options. A space
    // in a mount point is written as \040. A later line for the same mount point wins, as the
    // tmpfs line does over the nfs4 one.
    const QByteArray table = "/dev/sda1 / ext4 rw 0 0\n"
                             "srv:/export /mnt/data nfs4 rw 0 0\n"
                             "//srv/share /mnt/data/win cifs rw 0 0\n"
                             "u@h:/ /mnt/my\\040disk fuse.sshfs rw 0 0\n"
                             "tmpfs /mnt/data tmpfs rw 0 0\n"; // mounted over the first
    // The longest mount point that is a whole-folder prefix of the path decides.
    const std::pair<const char *, const char *> cases[] = {
        {"/home/a.txt", "ext4"},         {"/mnt/data/x.txt", "tmpfs"},
        {"/mnt/data", "tmpfs"},          {"/mnt/database/x.txt", "ext4"}, // a longer name is no folder below
        {"/mnt/data/win/x.txt", "cifs"}, {"/mnt/my disk/x.txt", "fuse.sshfs"},
    };
    for (const auto &[path, type] : cases)
        EXPECT_EQ(MountTypeOf(path, table), type) << path;
    // An empty table yields an empty type.
    EXPECT_EQ(MountTypeOf("/a", ""), "");
}

TEST_F(ZelLibTest, NetworkNamesAndLocalFiles)
{
    // Both the backslash form and the slash form of a share name count as network names.
    EXPECT_TRUE(IsNetworkFile("\\\\srv\\share\\f.txt"));
    EXPECT_TRUE(IsNetworkFile("//srv/share/f.txt"));
    kxtest::TempDir dir;
    // Relies on the temporary folder lying on a local disk.
    EXPECT_FALSE(IsNetworkFile(dir.file("f.txt")));
    // The result is ignored; the call only has to return.
    IsInternetConnected(); // whatever the machine has: it answers without hanging
}

TEST_F(ZelLibTest, EncodingsByNameAndCodePage)
{
    // Numbers are read as code pages and names without regard to case. An empty, negative, unknown
    // or unsupported value falls back to UTF-8, while "0" gives windows-1252.
    const std::pair<const char *, const char *> cases[] = {
        {"", "UTF-8"},
        {"utf-8", "UTF-8"},
        {"65001", "UTF-8"},
        {"1252", "windows-1252"},
        {"Windows-1252", "windows-1252"},
        {"0", "windows-1252"},
        {"850", "IBM850"},
        {"28592", "ISO-8859-2"},
        {"1200", "UTF-16LE"},
        {"-5", "UTF-8"},
        {"no such encoding", "UTF-8"},
        {"99999", "UTF-8"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(GetEncodingByName(name).Name(), expected) << name;

    // Every byte of the ANSI code page comes back, the undefined ones too.
    const TZelEncoding ansi = GetEncodingByName("1252");
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Decoding and then encoding all 256 bytes must give them back unchanged.
    EXPECT_EQ(ansi.Encode(ansi.Decode(all)), all);
    EXPECT_EQ(ansi.Decode("\x80"), QString(QChar(0x20AC)));
    // A character the code page lacks is encoded as "?".
    EXPECT_EQ(ansi.Encode(u"a\u4E00b"), "a?b");

    const TZelEncoding latin2 = GetEncodingByName("ISO-8859-2");
    EXPECT_EQ(latin2.Decode("\xB1"), QString(QChar(0x0105))); // a with ogonek
    EXPECT_EQ(latin2.Encode(QString(QChar(0x0105))), "\xB1");
    EXPECT_EQ(GetEncodingByName("utf-8").Encode(u"\u00E9"), "\xC3\xA9");
    // Code page 1200 is UTF-16 little-endian with no byte-order mark, so "A" becomes its letter
    // byte followed by a zero byte.
    EXPECT_EQ(GetEncodingByName("1200").Encode(u"A"), QByteArray("A\0", 2));
}

// --- truth values, numbers and bytes ----------------------------------------------------------------

TEST_F(ZelLibTest, IntegersNumbersAndRounding)
{
    EXPECT_EQ(BoolToParamStr(true), "YES");
    EXPECT_EQ(BoolToParamStr(false), "NO");

    // "$" marks a hexadecimal number, while a decimal point, an empty text or a trailing blank
    // makes no integer.
    const std::pair<const char *, bool> integers[] = {{"2147483647", false}, {"12", true},  {"1.5", false},
                                                      {"-2147483648", true}, {"$10", true}, {"", false},
                                                      {"12 ", false}};
    for (const auto &[text, expected] : integers)
        EXPECT_EQ(IsInteger(QString(text)), expected) << text;

    kx::FormatSettings().DecimalSeparator = u'.';
    // The global separator is '.', so "1,5" is not numeric, and infinity and out-of-range texts
    // are refused.
    const std::pair<const char *, bool> numerics[] = {{"1.5", true},  {"1,5", false},   {"1e3", true},
                                                      {"inf", false}, {"1e400", false}, {" ", false}};
    for (const auto &[text, expected] : numerics)
        EXPECT_EQ(IsNumeric(QString(text)), expected) << text;

    // NaN and infinity pass through unchanged.
    EXPECT_TRUE(std::isnan(Rnd(NaN, 2)));
    EXPECT_TRUE(std::isnan(Rnd(std::numeric_limits<double>::infinity(), 2)));
    // Halves go away from zero on both sides, and negative decimals round to tens, hundreds and so
    // on: 1234.5 to -2 gives 1200.
    EXPECT_EQ(Rnd(2.5, 0), 3.0);
    EXPECT_EQ(Rnd(-2.5, 0), -3.0);
    EXPECT_EQ(Rnd(1234.5, -2), 1200.0);
    EXPECT_EQ(Rnd(0.125, 2), 0.13);

    kx::FormatSettings().DecimalSeparator = u',';
    // StrToSysFloat reads the invariant '.' whatever the global separator is. A text it cannot
    // read gives the default passed in, 7 here, and without one an overflow gives 0.
    EXPECT_EQ(StrToSysFloat(u"1,5", 7), 7);
    EXPECT_EQ(StrToSysFloat(u"1.5", 7), 1.5);
    EXPECT_EQ(StrToSysFloat(u"", 7), 7);
    EXPECT_EQ(StrToSysFloat(u"1e999"), 0);
    EXPECT_EQ(StrToSysFloat(u"-2.5e-3"), -0.0025);
}

TEST_F(ZelLibTest, SysFloatToStrInTheInvariantGeneralForm)
{
    kx::FormatSettings().DecimalSeparator = u',';
    // Up to 15 significant digits, always with '.'. For example, 1/3 prints as fifteen threes and
    // 2/3 rounds its last digit up. A 16-digit integer switches to the E form, as do values below
    // 1E-5.
    const std::pair<long double, const char *> cases[] = {
        {0, "0"},
        {1.5L, "1.5"},
        {-12.25L, "-12.25"},
        {100, "100"},
        {0.1L, "0.1"},
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {123456789012345.0L, "123456789012345"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {1e20L, "1E20"},
        {0.00001L, "0.00001"},
        {0.000001L, "1E-6"},
        {-1.5e-7L, "-1.5E-7"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(SysFloatToStr(value), expected) << expected;
}

TEST_F(ZelLibTest, DateTimeCaptions)
{
    // Fixed formats make the caption predictable; the expected text shows "nn" giving the minutes.
    kx::FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    kx::FormatSettings().DateSeparator = u'-';
    kx::FormatSettings().LongTimeFormat = "hh:nn:ss";
    // Zero, negative, non-finite and huge values give an empty caption.
    EXPECT_EQ(DateTimeToCaption(0), "");
    EXPECT_EQ(DateTimeToCaption(-1), "");
    EXPECT_EQ(DateTimeToCaption(NaN), "");
    EXPECT_EQ(DateTimeToCaption(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(DateTimeToCaption(1e300), "");
    EXPECT_EQ(DateTimeToCaption(kx::EncodeDateTime(2024, 5, 1, 10, 15, 30)), "2024-05-01 10:15:30");
    // A value with no time of day shows the date alone.
    EXPECT_EQ(DateTimeToCaption(kx::EncodeDate(2024, 5, 1)), "2024-05-01");
}

TEST_F(ZelLibTest, ByteTexts)
{
    // Four bytes, most significant first: 258 is 0x00000102.
    const QByteArray bytes258("\0\0\1\2", 4);
    EXPECT_EQ(IntToByteStr(258), bytes258);
    // The count says how many leading bytes to read. A count larger than the text, zero or
    // negative gives 0, and 3 reads 00 00 01, which is 1.
    EXPECT_EQ(ByteStrToInt(bytes258, 4), 258);
    EXPECT_EQ(ByteStrToInt(bytes258, 5), 0); // too few bytes
    EXPECT_EQ(ByteStrToInt(bytes258, 0), 0);
    EXPECT_EQ(ByteStrToInt(bytes258, -3), 0);
    EXPECT_EQ(ByteStrToInt(bytes258, 3), 1);
    // The bytes are taken as a signed 32-bit value, so FF FF FF FE is -2.
    EXPECT_EQ(ByteStrToInt(QByteArray("\xFF\xFF\xFF\xFE", 4), 4), -2);
    // Beyond four bytes the low 32 bits stay: the value of the last four.
    EXPECT_EQ(ByteStrToInt(QByteArray("\x7F\x00\x00\x01\x02", 5), 5), 0x00000102);
    EXPECT_EQ(ByteStrToInt(QByteArray("\x01\x02\x03\x04\x05\x06", 6), 6), 0x03040506);

    EXPECT_EQ(IntToByteStr(-2), QByteArray("\xFF\xFF\xFF\xFE", 4));
    // The two-byte forms also put the most significant byte first.
    EXPECT_EQ(SmallIntToByteStr(-2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(WordToByteStr(0x1234), QByteArray("\x12\x34", 2));
    // The byte comes back as the char of the same value.
    EXPECT_EQ(ByteToAnsiChar(0x80), char(0x80));

    // IntToBytes fills the array least significant byte first, so 258 gives 2, 1, 0, 0.
    std::array<uint8_t, 4> four{};
    IntToBytes(258, four);
    EXPECT_EQ(four, (std::array<uint8_t, 4>{2, 1, 0, 0}));
    std::array<uint8_t, 2> two{9, 9};
    IntToBytes(0x01020304, two); // only what the array holds
    // The two-byte array gets the low two bytes, 4 and then 3.
    EXPECT_EQ(two, (std::array<uint8_t, 2>{4, 3}));
    // The call only has to return without writing anything.
    IntToBytes(1, std::span<uint8_t>()); // an empty array stays as it is
}

TEST_F(ZelLibTest, SetsAreBoundedByBothSizes)
{
    // IntToSet writes the smaller of the count and the set's size, low byte first; the 0xAA bytes
    // show where writing stopped.
    std::array<uint8_t, 4> set{0xAA, 0xAA, 0xAA, 0xAA};
    IntToSet(0x00000105, set, 2);
    EXPECT_EQ(set, (std::array<uint8_t, 4>{0x05, 0x01, 0xAA, 0xAA}));
    EXPECT_EQ(SetToInt(set, 2), 0x0105);
    EXPECT_EQ(SetToInt(set, 1), 0x05);
    EXPECT_EQ(SetToInt(set, 0), 0);
    // Read with a count of 100, the four bytes 05 01 AA AA give 0xAAAA0105 as a signed value.
    EXPECT_EQ(SetToInt(set, 100), int32_t(0xAAAA0105u)); // capped at 4
    std::array<uint8_t, 1> small{0};
    IntToSet(0x7F7F7F7F, small, 4); // capped at what the set holds
    EXPECT_EQ(small[0], 0x7F);
    EXPECT_EQ(SetToInt(small, 4), 0x7F);
    // A negative count writes nothing, so the first byte keeps 0x05.
    IntToSet(1, set, -1);
    EXPECT_EQ(set[0], 0x05);
}

TEST_F(ZelLibTest, StreamToStrGivesOneCharacterPerByte)
{
    QByteArray data("ab\x80\xFF", 4);
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Reading starts at the device's current position, so the first byte is skipped and three
    // characters come back.
    buffer.seek(1);
    const QString text = StreamToStr(buffer);
    ASSERT_EQ(text.size(), 3);
    // Each byte becomes one character, as the expected text shows for the two high bytes.
    EXPECT_EQ(text, QString::fromUtf16(u"b\u20AC\u00FF"));
}

TEST_F(ZelLibTest, Variants)
{
    // Only ordinal variants convert. Empty, text and floating-point variants give 0, and true
    // gives -1.
    EXPECT_EQ(VarToInt(QVariant()), 0);
    EXPECT_EQ(VarToInt(QVariant(QStringLiteral("12"))), 0); // a text is not ordinal
    EXPECT_EQ(VarToInt(QVariant(12.7)), 0);
    EXPECT_EQ(VarToInt(QVariant(42)), 42);
    EXPECT_EQ(VarToInt(QVariant(qlonglong(-7))), -7);
    EXPECT_EQ(VarToInt(QVariant(true)), -1);
    EXPECT_EQ(VarToInt(QVariant(false)), 0);
    // VarToDouble gives NaN for an empty or text variant and converts integers and doubles.
    EXPECT_TRUE(std::isnan(VarToDouble(QVariant())));
    EXPECT_TRUE(std::isnan(VarToDouble(QVariant(QStringLiteral("12")))));
    EXPECT_EQ(VarToDouble(QVariant(12.5)), 12.5);
    EXPECT_EQ(VarToDouble(QVariant(3)), 3.0);
}

// --- texts and lists ---------------------------------------------------------------------------------

TEST_F(ZelLibTest, TextsPaddedCapitalizedAndInTitleCase)
{
    // Text made only of blanks, tabs and line breaks counts as empty.
    EXPECT_TRUE(IsEmptyString(u" \t\r\n"));
    EXPECT_TRUE(IsEmptyString(u""));
    EXPECT_FALSE(IsEmptyString(u" x "));

    // Padding never cuts a longer text, and a negative width changes nothing.
    EXPECT_EQ(PadLeft("7", 3, u'0'), "007");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadLeft("abcdef", 3), "abcdef");
    EXPECT_EQ(PadRight("ab", -5), "ab");
    // A width this large throws EConvertError instead of padding.
    EXPECT_THROW(PadLeft("x", std::numeric_limits<int>::max()), EConvertError);

    // Capitalize raises the first letter and any letter after a hyphen and leaves the rest as
    // written. Words after a blank keep their case, and an accented first letter stays as it is.
    const std::pair<const char *, const char *> capitals[] = {
        {"jean-luc", "Jean-Luc"}, {"hELLO", "HELLO"}, {"", ""}, {"éa", "éa"}, {"-x", "-X"}, {"a b", "A b"}};
    for (const auto &[in, out] : capitals)
        EXPECT_EQ(Capitalize(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // Words split at blanks, brackets and the marks . / : ? ! , but not at tabs. "the" and "and"
    // go to lower case unless the text starts with them, "of" is capitalised like other words, and
    // remaining letters stay as written.
    const std::pair<const char *, const char *> titles[] = {
        {"the lord of the rings", "The Lord Of the Rings"},
        {" the end", " the End"}, // a leading blank: the first word is like any other
        {"war and peace", "War and Peace"},
        {"AN OLD (AND NEW) TALE", "AN OLD (and NEW) TALE"},
        {"a.b/c:d?e!f,g", "A.B/C:D?E!F,G"},
        {"x\ty", "X\ty"}, // the tab is no delimiter
        {"", ""},
    };
    for (const auto &[in, out] : titles)
        EXPECT_EQ(TitleCase(in), out) << in;
}

TEST_F(ZelLibTest, PlaceholdersAndSeparatedTexts)
{
    // The first opening mark that a closing mark follows decides. A closing mark before any
    // opening one is skipped, and an unclosed placeholder gives an empty result.
    EXPECT_EQ(GetFirstPlaceholder(u"Dear {Name},", u'{', u'}'), "Name");
    EXPECT_EQ(GetFirstPlaceholder(u"{a} {b}", u'{', u'}'), "a");
    EXPECT_EQ(GetFirstPlaceholder(u"no braces", u'{', u'}'), "");
    EXPECT_EQ(GetFirstPlaceholder(u"only {open", u'{', u'}'), "");
    EXPECT_EQ(GetFirstPlaceholder(u"} then {rest", u'{', u'}'), "rest");

    // The list is replaced, not appended to. Blanks around the pieces stay, except that the last
    // piece here loses its trailing blank.
    QStringList values{"old"};
    SeparatorStrToArray("a ; b ; c ", u';', values);
    EXPECT_EQ(values, (QStringList{"a ", " b ", "c"}));
    // An empty text still yields one empty item, and a trailing separator yields a trailing empty
    // item.
    SeparatorStrToArray("", u';', values);
    EXPECT_EQ(values, QStringList{""});
    SeparatorStrToArray("a;", u';', values);
    EXPECT_EQ(values, (QStringList{"a", ""}));
}

TEST_F(ZelLibTest, DistinctItemsAndEmptyLines)
{
    kx::TStringList list = Lines({"b", "a"});
    // The result is the index of the matching item or of the one just added. By default the match
    // ignores case, so "A" finds "a" at index 1.
    EXPECT_EQ(AddDistinctStringListItem(list, "A"), 1); // case ignored
    EXPECT_EQ(AddDistinctStringListItem(list, "c"), 2);
    list.SetCaseSensitive(true);
    // Once the list is case-sensitive, "A" is a new item appended at index 3.
    EXPECT_EQ(AddDistinctStringListItem(list, "A"), 3);
    kx::TStringList sorted = Lines({"d", "b"});
    sorted.SetSorted(true);
    // A sorted list inserts the new item at its sorted place, index 1.
    EXPECT_EQ(AddDistinctStringListItem(sorted, "c"), 1);
    EXPECT_EQ(sorted.Lines(), (QStringList{"b", "c", "d"}));

    kx::TStringList lines = Lines({"a", "  ", "", "b", "\t"});
    // With false only truly empty lines go; with true, lines holding only blanks go as well.
    RemoveEmptyStrings(lines, false);
    EXPECT_EQ(lines.Lines(), (QStringList{"a", "  ", "b", "\t"}));
    RemoveEmptyStrings(lines, true);
    EXPECT_EQ(lines.Lines(), (QStringList{"a", "b"}));
}

TEST_F(ZelLibTest, ConfigurationLines)
{
    kx::TStringList cfg = Lines({"Debug=yes", "Count=$10", "Name=", "Text"});
    // Names are matched without regard to case, and "yes" reads as true.
    EXPECT_TRUE(ReadCfgBool(cfg, "debug", false));
    EXPECT_TRUE(ReadCfgBool(cfg, "missing", true));
    // An empty value reads as false, even with a true default.
    EXPECT_FALSE(ReadCfgBool(cfg, "Name", true)); // present: its value decides
    // "$10" is read as hexadecimal, 16; a value that is not an integer gives the default.
    EXPECT_EQ(ReadCfgInteger(cfg, "Count", 0), 16);
    EXPECT_EQ(ReadCfgInteger(cfg, "Debug", 5), 5);
    EXPECT_EQ(ReadCfgInteger(cfg, "missing", 5), 5);
    EXPECT_EQ(ReadCfgString(cfg, "Name", "x"), "");
    EXPECT_EQ(ReadCfgString(cfg, "missing", "x"), "x");
    EXPECT_EQ(ReadCfgString(cfg, "Text", "x"), "x"); // a line without "=" has no name

    // An existing line is rewritten in place, under the name as spelled in this call.
    WriteCfgInteger(cfg, "debug", 3); // in place, the name as written now
    EXPECT_EQ(cfg.Strings(0), "debug=3");
    // A missing name is appended, with booleans written as YES and NO. A second write in other
    // letter case replaces that same line.
    WriteCfgBool(cfg, "Flag", true);
    EXPECT_EQ(cfg.Strings(cfg.Count() - 1), "Flag=YES");
    WriteCfgBool(cfg, "flag", false);
    EXPECT_EQ(cfg.Strings(cfg.Count() - 1), "flag=NO");
    // WriteCfgString moves the line to the end even when its value is empty, and attaches the
    // QVariant as the line's object.
    WriteCfgString(cfg, "DEBUG", "", QVariant(7)); // moves to the end, empty value too
    EXPECT_EQ(cfg.Lines(), (QStringList{"Count=$10", "Name=", "Text", "flag=NO", "DEBUG="}));
    EXPECT_EQ(cfg.Objects(cfg.Count() - 1), QVariant(7));
}

// --- versions and colours ------------------------------------------------------------------------------

TEST_F(ZelLibTest, VersionsAndBrightness)
{
    // The four parts are stored in the order given.
    EXPECT_EQ(EncodeProdVersion(1, 2, 3, 4), (TProductVersion{1, 2, 3, 4}));

    struct Case
    {
        TColor Color;
        float Value;
        bool Set;
        TColor Expected;
    };
    // Black raised by 0.5 is 0x80 in every channel. Pure red raised by 0.25 keeps its full channel
    // and lifts the other two to 0x80, and pure blue set to 0.25 falls to 0x80. Results stay
    // between black and white.
    const Case cases[] = {
        {0x000000, 0.5f, false, 0x808080},  // black half way up: grey
        {0x0000FF, 0.25f, false, 0x8080FF}, // pure red (low byte) lightened
        {0x0000FF, 0.9f, false, 0xFFFFFF},  // capped at white
        {0x0000FF, -0.9f, false, 0x000000}, // never below black
        {0xFF0000, 0.25f, true, 0x800000},  // pure blue set to a quarter
        {0x00FF00, 2.0f, true, 0xFFFFFF},   // beyond 1: white
        {0x00FF00, -1.0f, true, 0x000000},
        {TColor(0xFF000005), 0.0f, false, 0x000005}, // a system colour's bytes, top byte dropped
    };
    for (const Case &c : cases) {
        // Set picks SetBrightness; otherwise IncreaseBrightness raises the colour's current
        // brightness by the value.
        const TColor result = c.Set ? SetBrightness(c.Color, c.Value) : IncreaseBrightness(c.Color, c.Value);
        EXPECT_EQ(result, c.Expected) << std::hex << c.Color << " " << c.Value;
    }
}
