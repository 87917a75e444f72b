#include "app/settings/KXMApp.h"

#include "support/SettingsTestEnv.h"
#include "app/model/ZelSysInfo.h"
#include "core/project/KXProject.h"
#include "core/shifts/KXShift.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxIniFile.h"
#include "layout/page/KXCompatibility.h"
#include "layout/dashboard/KXKPIBox.h"
#include "layout/render/KXReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

std::string Str(const QString &s) { return s.toStdString(); }

// A program installed in a folder of its own, with a user of its own.
class KXMAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLanguage = ZelLang::CurrentLanguage();
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
        exe = env.dir().write("bin/kxmonitor", "#!/bin/sh\n");
    }
    void TearDown() override { ZelLang::SetCurrentLanguage(m_savedLanguage); }

    QString binFile(const QString &name) const { return env.dir().file("bin/" + name); }
    QString writeBin(const QString &name, const QByteArray &text) const { return env.dir().write("bin/" + name, text); }
    QString configFile(const TKXMApp &app, const QString &name) const
    {
        return app.ProgramDataDir() + "/Config/" + name;
    }

    kxtest::SettingsTestEnv env;
    QString exe;

private:
    ZelLang::TLanguageCode m_savedLanguage = ZelLang::LangEnglish;
};

} // namespace

TEST_F(KXMAppTest, WithoutProfileFileTheDataFolderIsTheUsersAndIsCreated)
{
    int asked = 0;
    TKXMApp app(exe, [&](const QStringList &, QString &) { ++asked; });
    EXPECT_EQ(Str(app.ProgramDataDir()), Str(env.defaultProgramDataDir()));
    EXPECT_TRUE(QFileInfo(app.ProgramDataDir()).isDir());
    EXPECT_EQ(Str(app.BinaryDir()), Str(env.dir().file("bin") + "/"));
    EXPECT_EQ(Str(app.AppName()), "KX Monitor");
    EXPECT_EQ(Str(app.VendorFileName()), Str(env.defaultProgramDataDir() + "/Config/Vendors"));
    EXPECT_EQ(Str(app.ScriptDir()), Str(env.defaultProgramDataDir() + "/Script"));
    EXPECT_EQ(Str(app.Settings().SeqDir), Str(env.documents() + "/Kestrix/SEQ"));
    EXPECT_FALSE(app.LocalStationName().isEmpty());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(app.PendingErrorCount(), 0);
    EXPECT_FALSE(app.ServiceMode());
    EXPECT_EQ(app.RecentSampleCount(), 0);
    EXPECT_EQ(Str(app.GetShiftTypes()), "") << "an empty shift configuration has no schemas";
    ASSERT_NE(app.ShiftConfig(), nullptr);
    EXPECT_EQ(app.Project().Data().ShiftConfig(), app.ShiftConfig());
}

TEST_F(KXMAppTest, ProfileFileChoosesTheDataFolder)
{
    const QString a = env.dir().file("pd-a");
    const QString b = env.dir().file("pd-b");
    const QByteArray three =
        "[Line A]\r\nProgDataDir=" + a.toUtf8() + "\r\n[Line B]\r\nProgDataDir=" + b.toUtf8() + "\r\n[Lab]\r\n";
    struct Case
    {
        const char *what;
        QByteArray sysdata;
        QString answer;      // the handler's choice; empty: keeps what it was given
        QString expectedDir; // empty: the default folder
        int expectedAsks;
    };
    const Case cases[] = {
        {"one section", "[Line A]\nProgDataDir=" + a.toUtf8() + "\n", "", a, 0},
        {"one section without the key", "[Line A]\nOther=1\n", "", "", 0},
        {"one section with an empty key", "[Line A]\nProgDataDir=\n", "", "", 0},
        {"no section", "", "", "", 0},
        {"three sections, the user picks B", three, "Line B", b, 1},
        {"three sections, no choice keeps the first", three, "", a, 1},
        {"three sections, a name that is no section", three, "Nope", "", 1},
        {"three sections, one without the key", three, "Lab", "", 1},
    };
    for (const Case &c : cases) {
        writeBin("sysdata", c.sysdata);
        int asks = 0;
        QStringList offered;
        QString firstGiven;
        TKXMApp app(exe, [&](const QStringList &profiles, QString &profile) {
            ++asks;
            offered = profiles;
            firstGiven = profile;
            if (!c.answer.isEmpty())
                profile = c.answer;
        });
        const QString expected = c.expectedDir.isEmpty() ? env.defaultProgramDataDir() : c.expectedDir;
        EXPECT_EQ(Str(app.ProgramDataDir()), Str(expected)) << c.what;
        EXPECT_EQ(asks, c.expectedAsks) << c.what;
        if (asks) {
            EXPECT_EQ(offered, QStringList({"Line A", "Line B", "Lab"})) << c.what;
            EXPECT_EQ(Str(firstGiven), "Line A") << c.what;
        }
    }

    writeBin("sysdata", three);
    TKXMApp withoutHandler(exe, nullptr);
    EXPECT_EQ(Str(withoutHandler.ProgramDataDir()), Str(env.defaultProgramDataDir()))
        << "several profiles and nobody to choose: the default";
}

TEST_F(KXMAppTest, AFolderThatCannotBeCreatedIsReportedOnceTheProgramRuns)
{
    const QString blocker = env.dir().write("not-a-folder", "x");
    writeBin("sysdata", "[Line A]\nProgDataDir=" + blocker.toUtf8() + "/pd\n");
    TKXMApp app(exe, nullptr);
    EXPECT_EQ(app.PendingErrorCount(), 1) << "kept until someone listens";

    std::vector<std::pair<TKXMErrorCode, QString>> reported;
    app.SetOnError([&](TKXMApp *sender, TKXMErrorCode code, const QString &info) {
        EXPECT_EQ(sender, &app);
        reported.emplace_back(code, info);
    });
    EXPECT_TRUE(reported.empty()) << "not in the middle of the window's creation";
    QCoreApplication::processEvents();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, ecProgramDataDirNotFound);
    EXPECT_EQ(Str(reported[0].second), Str(blocker + "/pd"));
    EXPECT_EQ(app.PendingErrorCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(reported.size(), 1u) << "delivered once";
}

TEST_F(KXMAppTest, FirstStartFollowsTheSystemLanguageAndWritesAStationFile)
{
    TKXMApp app(exe, nullptr);
    EXPECT_TRUE(app.Settings().UseSysLanguage);
    EXPECT_EQ(ZelLang::CurrentLanguage(), ZelLang::GetDefaultLanguage());
    EXPECT_EQ(app.TCPPort(), 777) << "the default port when no file names one";

    QString station;
    EXPECT_FALSE(app.FindClientIni(station));
    EXPECT_EQ(Str(station), Str(configFile(app, app.LocalStationName() + ".ini")));
    app.WriteSettings();
    ASSERT_TRUE(QFileInfo::exists(station));
    kx::TMemIniFile written(station);
    EXPECT_EQ(Str(written.ReadString("Settings", "Language", "")), "-1");
    EXPECT_EQ(Str(written.ReadString("Settings", "TCP Message End", "")), "#13#10");
    EXPECT_FALSE(QFileInfo::exists(configFile(app, "Default.ini"))) << "Default.ini is never written";
}

TEST_F(KXMAppTest, TheStationFileWinsOverDefaultIni)
{
    const QString config = env.defaultProgramDataDir() + "/Config/";
    // Station files copied from other systems may carry the name in upper case.
    env.dir().write("home/.local/share/Zel/KX Monitor/Config/" + ZelSysInfo::GetComputerNameWmi().toUpper() + ".ini",
                    "[Settings]\r\nDecimals=3\r\nTCP Port=1234\r\n");
    env.dir().write("home/.local/share/Zel/KX Monitor/Config/Default.ini", "[Settings]\r\nDecimals=5\r\n");
    TKXMApp app(exe, nullptr);
    EXPECT_EQ(app.Settings().Decimals, 3);
    EXPECT_EQ(app.TCPPort(), 1234);
    EXPECT_EQ(app.Project().Decimals(), 3) << "the project has the settings read";
    QString station;
    EXPECT_TRUE(app.FindClientIni(station));
    EXPECT_EQ(Str(QFileInfo(station).fileName()), Str(ZelSysInfo::GetComputerNameWmi().toUpper() + ".ini"));
}

TEST_F(KXMAppTest, OldSettingsBesideTheProgramBecomeDefaultIni)
{
    const QString old = writeBin("KXMonitor.ini", "[Settings]\r\nDecimals=4\r\nLanguage=7\r\n");
    {
        TKXMApp app(exe, nullptr);
        EXPECT_EQ(app.Settings().Decimals, 4);
        EXPECT_EQ(ZelLang::CurrentLanguage(), ZelLang::LangGerman);
        EXPECT_FALSE(QFileInfo::exists(old)) << "moved";
        EXPECT_TRUE(QFileInfo::exists(configFile(app, "Default.ini")));
        app.WriteSettings();
        QString station;
        EXPECT_TRUE(app.FindClientIni(station)) << "the station gets its own file at exit";
        EXPECT_TRUE(QFileInfo::exists(configFile(app, "Default.ini"))) << "and Default.ini stays";
    }
    TKXMApp again(exe, nullptr);
    EXPECT_EQ(again.Settings().Decimals, 4);
}

TEST_F(KXMAppTest, WritingKeepsWhatTheStationFileHoldsBesideTheSettings)
{
    const QString station = env.dir().write(
        "home/.local/share/Zel/KX Monitor/Config/" + ZelSysInfo::GetComputerNameWmi() + ".ini",
        "; station 4, do not edit\r\n[Settings]\r\nDecimals=2\r\nSite = Plant 4 \r\n[Extra]\r\nkey=value\r\n");
    TKXMApp app(exe, nullptr);
    TKXSettings s = app.Settings();
    s.LiveTCPMessageEnd = "\x03";
    app.SetSettings(s);
    app.WriteSettings();
    const QByteArray bytes = kxtest::readBytes(station);
    EXPECT_TRUE(bytes.startsWith("; station 4, do not edit\r\n[Settings]\r\nDecimals=2\r\nSite = Plant 4 \r\n"));
    EXPECT_TRUE(bytes.contains("[Extra]\r\nkey=value\r\n"));
    EXPECT_TRUE(bytes.contains("TCP Message End=#03\r\n"));
    EXPECT_FALSE(bytes.contains('\n' + QByteArray("\x03")));
}

TEST_F(KXMAppTest, SystemIniNamesTheShiftConfiguration)
{
    const QString shifts = env.dir().write("shifts/MyShifts.ini", "[Shifts]\r\n1=06:00;14:00;Early\r\n[Rounds]\r\n");
    env.dir().write("home/.local/share/Zel/KX Monitor/Config/System.ini",
                    "[General]\r\nShiftConfigFile=" + shifts.toUtf8() + "\r\n");
    {
        TKXMApp app(exe, nullptr);
        ASSERT_NE(app.ShiftConfig(), nullptr);
        EXPECT_EQ(Str(app.ShiftConfig()->FileName()), Str(shifts));
        EXPECT_EQ(Str(app.GetShiftTypes()), "Shifts\r\nRounds\r\n");
        EXPECT_EQ(app.Report().ShiftConfig(), app.ShiftConfig());
    }
    env.dir().write("home/.local/share/Zel/KX Monitor/Config/System.ini", "[General]\r\nShiftConfigFile=\r\n");
    {
        TKXMApp app(exe, nullptr);
        EXPECT_EQ(Str(app.ShiftConfig()->FileName()), Str(configFile(app, "Shifts.ini"))) << "empty: the default";
    }
    env.dir().write("home/.local/share/Zel/KX Monitor/Config/System.ini", "[General]\r\nShiftConfigFile=My.ini\r\n");
    {
        TKXMApp app(exe, nullptr);
        EXPECT_EQ(Str(app.ShiftConfig()->FileName()), Str(configFile(app, "My.ini"))) << "relative: in Config";
    }
    // A device where the file belongs is not read (it would never end).
    env.dir().write("home/.local/share/Zel/KX Monitor/Config/System.ini", "[General]\r\nShiftConfigFile=/dev/zero\r\n");
    TKXMApp app(exe, nullptr);
    ASSERT_NE(app.ShiftConfig(), nullptr);
    EXPECT_EQ(Str(app.GetShiftTypes()), "");
}

TEST_F(KXMAppTest, DefaultLayoutOpensOnlyInTheStationsFolder)
{
    QDir().mkpath(env.documents() + "/Kestrix/SEQ"); // the default folder exists
    const QString seq = env.dir().file("plant/SEQ");
    QDir().mkpath(seq);
    env.dir().write("home/.local/share/Zel/KX Monitor/Config/" + ZelSysInfo::GetComputerNameWmi() + ".ini",
                    "[Settings]\r\nSEQ Directory=" + seq.toUtf8() + "\r\nPage Size=1\r\n");
    TKXMApp app(exe, nullptr);
    EXPECT_FALSE(QFileInfo::exists(env.documents() + "/Kestrix/SEQ/Default.kxm"))
        << "the default folder is not touched";
    ASSERT_TRUE(QFileInfo::exists(seq + "/Default.kxm"));
    kx::TMemIniFile layout(seq + "/Default.kxm");
    EXPECT_TRUE(KXCompatibility::HasHeaderSection(layout)) << "a new Default.kxm receives the standard header";
    EXPECT_EQ(app.Report().PageSetup().PageSize, 1) << "the station's page before the header was made";
}

TEST_F(KXMAppTest, CustomColorsStayInMemory)
{
    TKXMApp app(exe, nullptr);
    app.SetCustomColors("ColorA=0000ff");
    EXPECT_EQ(Str(app.Settings().CustomColors), "ColorA=0000ff");
    QString station;
    EXPECT_FALSE(app.FindClientIni(station));
}

TEST_F(KXMAppTest, DashboardObjectsOnAPageGetTheStationsRules)
{
    env.dir().write("home/.local/share/Zel/KX Monitor/Config/" + ZelSysInfo::GetComputerNameWmi() + ".ini",
                    "[Settings]\r\nUnmeasured Chars=3\r\nCharsWithoutSpecs=1\r\nOK Percent Limit=95\r\n");
    TKXMApp app(exe, nullptr);
    app.Report().Objects().Add(std::make_unique<TKXKPIBox>(&app.Project()));
    auto *kpi = dynamic_cast<TKXKPIBox *>(app.Report().Objects().GetItem(app.Report().ObjectCount() - 1));
    ASSERT_NE(kpi, nullptr);
    EXPECT_EQ(kpi->ShiftConfig(), app.ShiftConfig());
    EXPECT_EQ(kpi->UnmeasuredChars(), ucRatedNOK);
    EXPECT_EQ(kpi->CharsWithoutSpecs(), ucUnrated);
    EXPECT_DOUBLE_EQ(kpi->OKLimit(), 95.0);
    EXPECT_EQ(Str(app.GetShiftTypes()), "Shifts\r\nRounds\r\n") << "the first shift object brings the default schemas";
    EXPECT_TRUE(QFileInfo::exists(app.ShiftConfig()->FileName()));
}

TEST_F(KXMAppTest, ScriptsReachTheSimpleMembersAsProperties)
{
    TKXMApp app(exe, nullptr);
    EXPECT_EQ(Str(app.property("AppName").toString()), "KX Monitor");
    EXPECT_EQ(Str(app.property("ProgramDataDir").toString()), Str(app.ProgramDataDir()));
    EXPECT_EQ(app.property("Language").toInt(), ZelLang::CurrentLanguage());
    EXPECT_TRUE(app.setProperty("RecentSampleCount", -1));
    EXPECT_EQ(app.RecentSampleCount(), -1);
    EXPECT_TRUE(app.setProperty("TCPPort", 8080));
    EXPECT_EQ(app.TCPPort(), 8080);
    EXPECT_FALSE(app.setProperty("ProgramDataDir", "/tmp")) << "fixed at construction";
}
