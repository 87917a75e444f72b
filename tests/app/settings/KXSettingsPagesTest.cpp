// The settings dialog's pages on their own: what a page is loaded with, it gives back.
#include "app/model/KXSettingsRules.h"
#include "app/settings/KXSettingsAdvancedPage.h"
#include "app/settings/KXSettingsChartsPage.h"
#include "app/settings/KXSettingsGeneralPage.h"
#include "app/settings/KXSettingsViewPage.h"
#include "core/platform/KxIniFile.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A record in which every value a page shows differs from its default.
TKXStationSettings EveryShownValueChanged()
{
    // Each page reads its own part of this record, so the fields cover the station settings, the
    // language, the object settings and the page setup. A page that dropped any of them would then
    // show up in the comparisons at the end of the test.
    TKXStationSettings v;
    TKXSettings &s = v.Settings;
    s.SeqDir = "/data/seq";
    s.SEQEncoding = 2;
    s.MeasDir = "/data/meas";
    s.FMSFile = "/data/x.fms";
    s.MeasMaxFileCount = 500;
    s.MeasEncoding = 1;
    s.ScanDir = "/data/scans";
    s.Decimals = 3;
    s.UnmeasuredChars = ucRatedNOK;
    s.CharsWithoutSpecs = ucUnrated;
    s.MaskUnreasonable = true;
    s.ScanFileNameFormat = sffCharLabel;
    s.CustomColors = "ColorA=0000ff";
    s.FilterCount = 4;
    s.ClearFiltersAfterProjectChange = true;
    s.Recent1Count = 7;
    s.Recent2Count = 8;
    s.Recent3Count = 9;
    s.Recent4Count = 0;
    s.ShowFileCount = true;
    s.UseSysLanguage = false;
    s.LiveMethod = lmTCP;
    s.LiveInterval = 30;
    s.LiveTCPPort = 7777;
    s.LiveTCPMessageEnd = "END";
    s.LiveMessage_FileNotFound = "gone\r\n";
    s.ScriptDir = "/opt/scripts";
    s.LiveContent = lcfNOKChars;
    s.LiveSampleOffset = 3;
    s.MeasCharIdentification = ciLabel;
    v.Language = 7;

    TKXObjSettings &obj = v.ObjectSettings;
    obj.OKPercentLimit = 75.5;
    obj.ConnectorPenSize = 1.5f;
    obj.ConnectorColor = 0x123456;
    obj.FeatTableEmptyValueColor = 0x00FF00;
    obj.FeatTableColumns = csEvenWidths;
    obj.FeatTableSpecsAsDeviation = false;
    // Slots 1 to 4 get statMin+1 to statMin+4, so no two slots hold the same result and a page
    // that swapped two slots would not give back the same record.
    for (int i = 1; i <= 4; ++i)
        obj.SetStatsResult(i, TStatResult(statMin + i));
    obj.LineChart_M = 12;
    obj.LineChart_VScale = 3;
    obj.LineChart_Regression = true;
    obj.LineChart_ShowGaps = true;
    obj.LineChart_HideUnplausible = true;
    // The three line-chart slots likewise get distinct results, statOKPercent+1 to
    // statOKPercent+3.
    for (int i = 1; i <= 3; ++i)
        obj.SetLineChart_Result(i, TStatResult(statOKPercent + i));
    obj.ScanResolution = 0.25;

    TKXPageSetup &page = v.PageSetup;
    page.PageSize = 257;
    // Both heights come from text through HeightFromText rather than from literals, so the
    // expected values are exactly what that conversion yields for these texts.
    page.HeaderHeight = KXSettingsRules::HeightFromText(u"20", 0, u'.', 13);
    page.FooterHeight = KXSettingsRules::HeightFromText(u"7", 0, u'.', 0);
    page.DifferentFirstPage = false;
    return v;
}

// Writes the whole record into an in-memory ini and returns its lines. Two records can then be
// compared by what would be saved, including the object settings and page setup, which the test
// never compares field by field.
QStringList FileLines(const TKXStationSettings &values)
{
    kx::TMemIniFile ini;
    KXSettings::WriteStationSettings(ini, values);
    return ini.GetStrings();
}

TEST(KXSettingsPages, EachPageOnItsOwnGivesBackWhatItWasLoadedWith)
{
    const TKXStationSettings shown = EveryShownValueChanged();
    // Checks the test itself: if the changed record saved like the defaults, a page that ignored
    // its values would still pass.
    ASSERT_NE(FileLines(shown), FileLines(TKXStationSettings{}));
    // One instance of each of the four pages, constructed with the arguments 0 and an empty list
    // as they stand.
    std::unique_ptr<TKXSettingsPage> pages[] = {
        std::make_unique<TKXSettingsGeneralPage>(), std::make_unique<TKXSettingsChartsPage>(0),
        std::make_unique<TKXSettingsViewPage>(QStringList{}), std::make_unique<TKXSettingsAdvancedPage>()};
    // Into a record of defaults: every value the pages show comes from them.
    TKXStationSettings back;
    // One reader is shared by all four Apply calls, so a refusal by any page stays recorded and is
    // checked once after the loop.
    TKXFieldReader fields(KXSettingsControls::DecimalMark());
    // Each page loads the changed record and applies into the same back record before the next
    // page runs, so together the pages must restore every shown value.
    for (const auto &page : pages) {
        page->Load(shown);
        page->Apply(back, fields);
    }
    // On a refusal, the message names the control's object name, which points to the field that
    // could not be read back.
    ASSERT_FALSE(fields.Failed()) << fields.Refused()->Field->objectName().toStdString();
    EXPECT_TRUE(back.Settings == shown.Settings);
    EXPECT_EQ(back.Language, shown.Language);
    // The saved lines are joined into one string so that a failure prints both files whole, and
    // differences in parts compared nowhere else become visible.
    EXPECT_EQ(FileLines(back).join("\n").toStdString(), FileLines(shown).join("\n").toStdString());
}

} // namespace
