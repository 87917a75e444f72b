/*
 * Checks TKXSessionLog, which stamps each added caption and text with the current time, keeps the
 * lines newest first up to a cap, and notes how many older lines it dropped. The fixture fixes the
 * date and time formats and makes the clock read m_now, which Tick moves, so every stamp in the
 * expectations is known in advance. The last test uses the KXConst routines, which work on one
 * program-wide log.
 */
#include "core/common/KXSessionLog.h"

#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using kx::TDateTime;

namespace {

class KXSessionLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The '/' of ShortDateFormat appears as DateSeparator in the expected stamps, and nn
        // stands for minutes in these formats.
        kx::TFormatSettings &fs = kx::FormatSettings();
        fs.DateSeparator = u'.';
        fs.TimeSeparator = u':';
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    }

    // A clock that the test moves.
    TDateTime m_now = kx::EncodeDateTime(2022, 11, 28, 10, 16, 1);
    // The lambda reads m_now at each call, so a Tick between two Adds moves the next stamp by that
    // many seconds.
    kx::ClockOverride m_clock{[this] { return m_now; }};
    void Tick(int seconds = 1) { m_now = kx::IncSecond(m_now, seconds); }

private:
    // Built with the fixture, before SetUp changes the shared format settings.
    kx::FormatSettingsGuard m_savedFormats;
};

TEST_F(KXSessionLogTest, LinesStandNewestFirstInTheSystemFormat)
{
    TKXSessionLog log;
    log.Add("Meas. files loaded", "/data, mask: Door, 3 files found");
    Tick();
    log.Add("File filter updated", "(TRACEID = 'A1001')");

    // The second Add, one second later, comes first, and every line ends in CR LF, the last one
    // too.
    EXPECT_EQ(log.Text(), "28.11.2022 10:16:02\tFile filter updated            (TRACEID = 'A1001')\r\n"
                          "28.11.2022 10:16:01\tMeas. files loaded             /data, mask: Door, 3 files found\r\n");
    EXPECT_EQ(log.Count(), 2);
    EXPECT_TRUE(log.Line(0).contains("File filter updated"));

    log.Clear();
    EXPECT_EQ(log.Text(), "");
}

TEST_F(KXSessionLogTest, CaptionsAndTexts)
{
    const QString stamp = "28.11.2022 10:16:01\t";
    const struct
    {
        QString Caption;
        QString Text;
        QString Line;
    } cases[] = {
        // Padded to 30, then one blank.
        {"Features loaded", "3 groups, 2 points",
         stamp + "Features loaded" + QString(15, u' ') + " 3 groups, 2 points"},
        // A longer caption is kept whole, still followed by one blank.
        {QString(35, u'c'), "x", stamp + QString(35, u'c') + " x"},
        {"", "", stamp + QString(31, u' ')},
        // A text ending in a line break leaves an empty line after it; every break is CR LF.
        {"Project loaded", "/seq/Door.seq\r\n", stamp + "Project loaded" + QString(16, u' ') + " /seq/Door.seq\r\n"},
        {"Script error", "a\nb\rc", stamp + "Script error" + QString(18, u' ') + " a\r\nb\r\nc"},
    };
    // 'Features loaded' has 15 characters, so 15 blanks pad it to 30 and one more separates the
    // text; an empty caption gives 31 blanks. FormatLine takes the time as an argument, here the
    // unmoved m_now.
    for (const auto &c : cases)
        EXPECT_EQ(TKXSessionLog::FormatLine(m_now, c.Caption, c.Text), c.Line) << c.Caption.toStdString();
}

// The log keeps the newest lines up to its cap and says how many older ones went.
TEST_F(KXSessionLogTest, CapDropsTheOldestWithOneNote)
{
    TKXSessionLog log(3);
    for (int i = 1; i <= 5; ++i) {
        log.Add("Line", QString::number(i));
        Tick();
    }
    EXPECT_EQ(log.Count(), 3);
    EXPECT_EQ(log.DroppedCount(), 2);
    const QString pad(26, u' ');
    EXPECT_EQ(log.Text(), "28.11.2022 10:16:05\tLine" + pad
                              + " 5\r\n"
                                "28.11.2022 10:16:04\tLine"
                              + pad
                              + " 4\r\n"
                                "28.11.2022 10:16:03\tLine"
                              + pad
                              + " 3\r\n"
                                "28.11.2022 10:16:02\tSession log                    2 older lines dropped\r\n");
}

TEST_F(KXSessionLogTest, TheProgramsLogHoldsAHundredThousandLines)
{
    TKXSessionLog log;
    // 100001 Adds to a log built without a cap leave 100000 lines and drop the first one.
    for (int i = 0; i <= 100000; ++i)
        log.Add("Line", QString::number(i));
    EXPECT_EQ(log.Count(), 100000);
    EXPECT_EQ(log.DroppedCount(), 1);
    EXPECT_TRUE(log.Line(0).endsWith(" 100000"));
    EXPECT_TRUE(log.Line(99999).endsWith(" 1"));
    EXPECT_TRUE(log.Text().endsWith("1 older lines dropped\r\n"));
}

TEST_F(KXSessionLogTest, SavedFileHasTheHeaderAndIsUtf8)
{
    kxtest::TempDir dir;
    // The old content is longer than the saved text, so the match also shows that the file is
    // replaced and not overwritten from its start.
    const QString path = dir.write("KXMonitor.log", "previous content that is longer than the new one");

    TKXSessionLog log;
    log.SaveToFile(path);
    EXPECT_EQ(kxtest::readBytes(path), "Encoding:\tUTF-8\r\n\r\nLog:\r\n");

    log.Add("User fields loaded", QStringLiteral("Größe ✓"));
    Tick();
    // An unpaired surrogate must not stop the save; the expected bytes show what is written in its
    // place.
    log.Add("Broken name", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
    log.SaveToFile(path);
    EXPECT_EQ(kxtest::readBytes(path),
              QByteArray("Encoding:\tUTF-8\r\n\r\nLog:\r\n"
                         "28.11.2022 10:16:02\tBroken name                    a\xEF\xBF\xBD"
                         "b\r\n"
                         "28.11.2022 10:16:01\tUser fields loaded             Gr\xC3\xB6\xC3\x9F"
                         "e \xE2\x9C\x93\r\n"));

    EXPECT_THROW(log.SaveToFile(dir.file("missing/folder/KXMonitor.log")), EInOutError);
}

TEST_F(KXSessionLogTest, ModuleRoutinesUseTheProgramsLog)
{
    // The shared log is cleared first so its content is known, and again at the end so later tests
    // do not see these lines.
    KXConst::SessionLog().Clear();
    KXConst::AddLog("Meas. directory", "/data");
    Tick();
    KXConst::AddLog("Format file loaded", "/seq/Door.fmt");
    EXPECT_TRUE(KXConst::DebugLog().startsWith("28.11.2022 10:16:02\tFormat file loaded"));

    kxtest::TempDir dir;
    KXConst::SaveLog(dir.file("KXMonitor.log"));
    // SaveLog writes the same header as SaveToFile, then DebugLog as UTF-8.
    EXPECT_EQ(kxtest::readBytes(dir.file("KXMonitor.log")),
              "Encoding:\tUTF-8\r\n\r\nLog:\r\n" + KXConst::DebugLog().toUtf8());
    KXConst::SessionLog().Clear();
}

} // namespace
