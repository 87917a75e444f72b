/*
 * Tests how station settings are saved to and loaded from an INI file, and the escaping of control
 * characters in stored strings. Most tests build a settings value from Defaults(), write it with
 * WriteStationSettings or read an inline INI with ReadStationSettings, then compare fields.
 * Reading always takes a current settings value, and the read tests show that keys that are
 * missing or out of range keep that value. Writing is checked against a golden file, and also
 * against hand-made files whose extra lines must survive.
 */
#include "app/model/KXSettings.h"

#include "support/SettingsTestEnv.h"

#include "core/common/ZelLang.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxIniFile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KXSettings;

namespace {

// Converts to std::string so gtest can print both sides of a failed comparison as readable text.
std::string Str(const QString &s) { return s.toStdString(); }

// Fixed home and data folders make every derived path predictable, so the golden file below can
// list exact directories.
TKXStationSettings Defaults()
{
    TKXStationSettings s;
    s.Settings = DefaultSettings("/home/u/Documents", "/home/u/.local/share/Zel/KX Monitor");
    return s;
}

} // namespace

TEST(KXSettingsEscape, ControlCharactersRoundTripAndPlainValuesStay)
{
    struct Case
    {
        QString value;
        QString stored;
    };
    // Each stored form is a '#' plus two decimal digits of the character code, e.g. CR is 13 and
    // LF is 10, giving "#13#10". A literal '#' becomes "#35" only when the text after it would
    // otherwise decode: "Room #13" is stored as "Room #3513", while "#99", "#FF" and "#1" are left
    // alone.
    const Case cases[] = {
        {"\r\n", "#13#10"},
        {"end\x03", "end#03"},
        {"a\tb", "a#09b"},
        {"/home/u/Documents/Kestrix/SEQ", "/home/u/Documents/Kestrix/SEQ"},
        {"Line #1", "Line #1"},
        {"#FF0000", "#FF0000"},
        {"50 #99", "50 #99"},
        // A '#' that would read as an escape is itself escaped, so it comes back as typed.
        {"Room #13", "Room #3513"},
        {"#35", "#3535"},
        {"", ""},
    };
    // Checks both directions for every case, so each escape must also be read back to the exact
    // input.
    for (const Case &c : cases) {
        EXPECT_EQ(Str(EscapeControlChars(c.value)), Str(c.stored)) << Str(c.value);
        EXPECT_EQ(Str(UnescapeControlChars(c.stored)), Str(c.value)) << Str(c.stored);
    }
    // Unescaping a lone digit after '#' must not consume it or fail.
    EXPECT_EQ(UnescapeControlChars("#1"), "#1") << "one digit is no escape";
}

TEST(KXSettingsFile, DefaultsWriteTheGoldenFile)
{
    // The guard restores the global number format when the test ends, so the changed separator
    // cannot leak into other tests.
    kx::FormatSettingsGuard guard;
    // The expected floats still use '.', which shows that writing ignores the locale's decimal
    // separator.
    kx::FormatSettings().DecimalSeparator = u','; // a German station writes the same file
    kx::TMemIniFile ini;
    WriteStationSettings(ini, Defaults());
    // "Language=-1" is what a default that follows the system language writes; the sections and
    // keys appear in the order the writer emits them.
    const QStringList expected = {
        "[Settings]",
        "Language=-1",
        "CharsWithoutSpecs=0",
        "ClearFiltersAfterProjectChange=0",
        "Custom Colors=",
        "MeasCharIdent=0",
        "Data Directory=/home/u/Documents/Kestrix/Data",
        "Data Encoding=0",
        "Max File Count=125",
        "Filter Count=0",
        "FMS File=",
        "Live Content=0",
        "Refresh Interval=10",
        "Live Offset=0",
        "Live FileErrorMsg=File not found",
        "Live Method=0",
        "TCP Message End=#13#10",
        "TCP Port=777",
        "Scan Directory=/home/u/Documents/Kestrix/Scans",
        "SEQ Directory=/home/u/Documents/Kestrix/SEQ",
        "SEQ Encoding=0",
        "Decimals=1",
        "Logo File=",
        "Mask Unreasonable=0",
        "RecentFiles1=3",
        "RecentFiles2=5",
        "RecentFiles3=10",
        "RecentFiles4=25",
        "Script Directory=/home/u/.local/share/Zel/KX Monitor/Script",
        "ShowFileCount=0",
        "Unmeasured Chars=0",
        "Filter DateTime=0",
        "Filter Shift Schema=",
        "OK Percent Limit=80",
        "Scan FileNameFormat=0",
        "Page Size=9",
        "Page Footer=0",
        "Page Header=13",
        "[Settings\\Connector]",
        "PenColor=8388608",
        "PenSize=0.5",
        "[Settings\\Feature Table]",
        "Columns=0",
        "EmptyValueColor=16777215",
        "NOKColor=1",
        "OKColor=0",
        "SpecsAsDeviation=1",
        "[Settings\\Line Chart]",
        "M=5",
        "VScale=18",
        "RegressionGraph=0",
        "Result1=0",
        "Result2=0",
        "Result3=0",
        "Show Gaps=0",
        "Hide unplausible=0",
        "[Settings\\Scan Chart]",
        "Resolution=0.30",
        "[Settings\\Stats]",
        "Result1=6",
        "Result2=7",
        "Result3=1",
        "Result4=5",
        "[Settings\\Header\\]",
        "FirstPageDifferent=1",
    };
    // The whole file is compared as one string, so any change in key order or section naming fails
    // this test.
    EXPECT_EQ(Str(ini.GetStrings().join('\n')), Str(expected.join('\n')));
}

TEST(KXSettingsFile, WrittenFileReadsBackTheSameValues)
{
    TKXStationSettings s = Defaults();
    s.Settings.UseSysLanguage = false;
    s.Language = ZelLang::LangGerman;
    // ETX and the CRLF below force the escaping path through a real write and read.
    s.Settings.LiveTCPMessageEnd = "\x03";
    s.Settings.LiveMessage_FileNotFound = "Datei fehlt:\r\nbitte prüfen";
    s.Settings.Decimals = 3;
    s.Settings.LiveMethod = lmTCP;
    s.DateTimeFilter = dtfShifts;
    s.FilterShiftSchema = "Shifts";
    s.ObjectSettings.ConnectorPenSize = 1.25f;
    s.ObjectSettings.ScanResolution = 0.25;
    s.ObjectSettings.SetStatsResult(2, statOKPercent);
    s.PageSetup.PageSize = 259;
    s.PageSetup.DifferentFirstPage = false;

    kx::TMemIniFile ini;
    WriteStationSettings(ini, s);
    // Defaults() is passed as the current value. Any field the file omitted would come back from
    // it, so equal results prove the file carried the changes.
    const TKXStationSettings r = ReadStationSettings(ini, Defaults());
    EXPECT_EQ(r.Settings, s.Settings);
    EXPECT_EQ(r.Language, ZelLang::LangGerman);
    EXPECT_EQ(r.DateTimeFilter, dtfShifts);
    EXPECT_EQ(Str(r.FilterShiftSchema), "Shifts");
    EXPECT_FLOAT_EQ(r.ObjectSettings.ConnectorPenSize, 1.25f);
    EXPECT_DOUBLE_EQ(r.ObjectSettings.ScanResolution, 0.25);
    EXPECT_EQ(r.ObjectSettings.GetStatsResult(2), statOKPercent);
    EXPECT_EQ(r.PageSetup.PageSize, 259);
    EXPECT_FALSE(r.PageSetup.DifferentFirstPage);
    // HeaderHeight was never set on s, so this value comes from the default "Page Header=13"
    // making a trip through the file.
    EXPECT_EQ(r.PageSetup.HeaderHeight, 154) << "13 mm";
}

TEST(KXSettingsFile, AFileWithoutLanguageKeepsTheLanguageAndStopsFollowingTheSystem)
{
    kxtest::IniOf ini({"[Settings]", "Unmeasured Chars=2"});
    TKXStationSettings current = Defaults();
    current.Language = ZelLang::LangItalian;
    // With no Language key, the current language is kept and UseSysLanguage is turned off rather
    // than taken from the current settings.
    const TKXStationSettings r = ReadStationSettings(ini, current);
    EXPECT_FALSE(r.Settings.UseSysLanguage);
    EXPECT_EQ(r.Language, ZelLang::LangItalian);
    EXPECT_EQ(r.Settings.UnmeasuredChars, ucRatedOK);
    EXPECT_EQ(r.Settings.CharsWithoutSpecs, ucRatedOK) << "defaults to what Unmeasured Chars read";
}

TEST(KXSettingsFile, LanguageCodesWithoutTextsGiveTheSystemLanguage)
{
    // Codes with no language texts fall back to the system default. Only "-1" also leaves the
    // settings following the system.
    for (const char *code : {"22", "5", "255", "-1"}) {
        kxtest::IniOf ini({"[Settings]", QString("Language=%1").arg(code)});
        const TKXStationSettings r = ReadStationSettings(ini, Defaults());
        EXPECT_EQ(r.Language, ZelLang::GetDefaultLanguage()) << code;
        EXPECT_EQ(r.Settings.UseSysLanguage, QString(code) == "-1") << code;
    }
    // A supported code maps to its language, here 7 to German.
    kxtest::IniOf german({"[Settings]", "Language=7"});
    EXPECT_EQ(ReadStationSettings(german, Defaults()).Language, ZelLang::LangGerman);
}

TEST(KXSettingsFile, ValuesOutOfRangeKeepTheCurrentValue)
{
    // Most of these keys are out of range or not numbers. Filter DateTime=3, VScale=19 and
    // NOKColor=3 are legal and must be taken.
    kxtest::IniOf ini({
        "[Settings]",
        "Language=9",
        "TCP Port=70000",
        "Refresh Interval=0",
        "Decimals=300",
        "Live Method=7",
        "Page Size=5",
        "RecentFiles1=-1",
        "Max File Count=lots",
        "Filter Count=6",
        "Unmeasured Chars=9",
        "Filter DateTime=3",
        "Page Header=-4",
        "OK Percent Limit=250",
        "[Settings\\Line Chart]",
        "Result1=14",
        "Result2=135", // 135 & 127 = 7: the low seven bits count
        "VScale=19",
        "[Settings\\Feature Table]",
        "NOKColor=3",
    });
    const TKXStationSettings d = Defaults();
    const TKXStationSettings r = ReadStationSettings(ini, d);
    EXPECT_EQ(r.Settings.LiveTCPPort, 777);
    EXPECT_EQ(r.Settings.LiveInterval, 10);
    EXPECT_EQ(r.Settings.Decimals, 1);
    EXPECT_EQ(r.Settings.LiveMethod, lmDirectoryScan);
    EXPECT_EQ(r.PageSetup.PageSize, 9);
    EXPECT_EQ(r.Settings.Recent1Count, 3);
    EXPECT_EQ(r.Settings.MeasMaxFileCount, 125);
    EXPECT_EQ(r.Settings.FilterCount, 0);
    EXPECT_EQ(r.Settings.UnmeasuredChars, ucIgnore);
    EXPECT_EQ(r.DateTimeFilter, dtfHours) << "a legal value is taken";
    EXPECT_EQ(r.PageSetup.HeaderHeight, 154);
    EXPECT_DOUBLE_EQ(r.ObjectSettings.OKPercentLimit, 80.0);
    // Result1=14 yields statNone instead of the current value, so line chart results follow their
    // own rule rather than keep-current.
    EXPECT_EQ(r.ObjectSettings.GetLineChartResult(1), statNone);
    EXPECT_EQ(r.ObjectSettings.GetLineChartResult(2), statCpk);
    EXPECT_EQ(r.ObjectSettings.LineChart_VScale, 19) << "tolerance multiple 3, best fit";
    EXPECT_EQ(r.ObjectSettings.FeatTableNOKColor, ccmStopLightText);
}

TEST(KXSettingsFile, FloatsReadWithEitherDecimalMark)
{
    // Comma and dot decimal marks are both accepted, whatever the locale.
    kxtest::IniOf ini({"[Settings\\Connector]", "PenSize=0,75", "[Settings\\Scan Chart]", "Resolution=0,25",
                       "[Settings]", "OK Percent Limit=92.5"});
    const TKXStationSettings r = ReadStationSettings(ini, Defaults());
    EXPECT_FLOAT_EQ(r.ObjectSettings.ConnectorPenSize, 0.75f);
    EXPECT_DOUBLE_EQ(r.ObjectSettings.ScanResolution, 0.25);
    EXPECT_DOUBLE_EQ(r.ObjectSettings.OKPercentLimit, 92.5);

    kxtest::IniOf bad({"[Settings\\Scan Chart]", "Resolution=fine"});
    // An unparsable float gives NaN. This differs from integer keys, which keep the current value.
    EXPECT_TRUE(std::isnan(ReadStationSettings(bad, Defaults()).ObjectSettings.ScanResolution));
}

TEST(KXSettingsFile, TheMessageEndSurvivesTheFile)
{
    kxtest::IniOf empty({"[Settings]", "TCP Message End="});
    // An empty stored marker is replaced by CRLF rather than kept.
    EXPECT_EQ(Str(ReadStationSettings(empty, Defaults()).Settings.LiveTCPMessageEnd), "\r\n")
        << "an empty marker would make every chunk a message";
    // The stored escape is decoded on reading into the single control character.
    kxtest::IniOf etx({"[Settings]", "TCP Message End=#03"});
    EXPECT_EQ(Str(ReadStationSettings(etx, Defaults()).Settings.LiveTCPMessageEnd), "\x03");
}

TEST(KXSettingsFile, WritingKeepsLinesItDoesNotOwn)
{
    // The hand-written comment, the unknown key "Site" and the foreign section must all survive a
    // write.
    kxtest::IniOf ini({"; written by hand", "[Settings]", "Decimals=2", "Site=Plant 4", "[Other]", "x = 1"});
    WriteStationSettings(ini, Defaults());
    // QStringList::value returns an empty string for a missing index, so a shortened file fails
    // the checks instead of crashing.
    const QStringList lines = ini.file.GetStrings();
    EXPECT_EQ(Str(lines.value(0)), "; written by hand");
    EXPECT_EQ(Str(lines.value(1)), "[Settings]");
    // An owned key is rewritten on its own line instead of being appended again.
    EXPECT_EQ(Str(lines.value(2)), "Decimals=1");
    EXPECT_EQ(Str(lines.value(3)), "Site=Plant 4");
    EXPECT_TRUE(lines.contains("x = 1"));
}

TEST(KXSettingsDefaults, FoldersAndPageSize)
{
    // The measurement, sequence and scan folders go under Documents/Kestrix, while the script
    // folder goes under the data folder.
    const TKXSettings s = DefaultSettings("/home/u/Documents", "/data/pd");
    EXPECT_EQ(Str(s.SeqDir), "/home/u/Documents/Kestrix/SEQ");
    EXPECT_EQ(Str(s.MeasDir), "/home/u/Documents/Kestrix/Data");
    EXPECT_EQ(Str(s.ScanDir), "/home/u/Documents/Kestrix/Scans");
    EXPECT_EQ(Str(s.ScriptDir), "/data/pd/Script");
    EXPECT_TRUE(s.UseSysLanguage);
    EXPECT_EQ(DefaultPageSize("1"), 1) << "U.S. units: Letter";
    // Any code other than "1", including an empty one, gives page size 9.
    EXPECT_EQ(DefaultPageSize("0"), 9);
    EXPECT_EQ(DefaultPageSize(""), 9);
}
