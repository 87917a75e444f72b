/*
 * Tests how the per-user ini values are read and written. The checks cover a round trip through an
 * in-memory ini and a date window that ended on the day of the last save, which is shifted to end
 * on the current day. They also show that damaged entries fall back to the current values or to
 * the minimums, and which User.ini path is chosen for reading and for writing. The fixture sets
 * one fixed date and time format, because both writing and reading dates go through the global
 * format settings that the expected strings depend on.
 */
#include "app/model/KXUserIni.h"

#include "support/SettingsTestEnv.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxIniFile.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace KXUserIni;
using kx::EncodeDate;
using kx::EncodeDateTime;

namespace {

std::string Str(const QString &s) { return s.toStdString(); }

// Dates in one fixed format, whatever the machine's.
class KXUserIniTest : public ::testing::Test
{
protected:
    // The written "Last saved" text such as "11/28/2022 6:15:02 PM" only matches with these
    // separators and formats.
    void SetUp() override
    {
        kx::TFormatSettings &f = kx::FormatSettings();
        f.ShortDateFormat = "m/d/yyyy";
        f.LongTimeFormat = "h:nn:ss AM/PM";
        f.DateSeparator = '/';
        f.TimeSeparator = ':';
    }
    kx::FormatSettingsGuard guard;
};

} // namespace

TEST_F(KXUserIniTest, ValuesRoundTrip)
{
    TUserIniValues v;
    v.TreeWidth = 260;
    v.FilesHeight = 356;
    v.RecentObject = 3;
    v.Days = 7;
    v.Shifts = 2;
    v.StartDate = EncodeDate(2022, 11, 1);
    v.EndDate = EncodeDateTime(2022, 11, 10, 23, 59, 59);
    // The filters are in no sorted order, and the round trip must keep that order.
    v.Filters = {phfUser3, phfTraceID, phfUser1, phfUser2, phfUser10};
    v.RecentSelectionMode = 10;
    v.ScanListWidth = 120;

    kx::TMemIniFile ini;
    // The third argument is the save time, stored under General as "Last saved".
    WriteUserIniValues(ini, v, EncodeDateTime(2022, 11, 28, 18, 15, 2));
    EXPECT_EQ(Str(ini.ReadString("General", "Last saved", "")), "11/28/2022 6:15:02 PM");
    EXPECT_FALSE(ini.SectionExists("Shape Props")) << "read, never written";

    // The end, Nov 10, lies before the save day of Nov 28, so reading on Dec 1 keeps both dates as
    // stored.
    const TUserIniValues r = ReadUserIniValues(ini, TUserIniValues{}, EncodeDate(2022, 12, 1));
    EXPECT_EQ(r.TreeWidth, 260);
    EXPECT_EQ(r.FilesHeight, 356);
    EXPECT_EQ(r.RecentObject, 3);
    EXPECT_EQ(r.Days, 7);
    EXPECT_EQ(r.Shifts, 2);
    EXPECT_EQ(r.StartDate, v.StartDate) << "the end lay on an older day: both dates kept";
    EXPECT_EQ(r.EndDate, v.EndDate);
    EXPECT_EQ(r.Filters, v.Filters);
    EXPECT_EQ(r.RecentSelectionMode, 10);
    EXPECT_EQ(r.ScanListWidth, 120);
}

TEST_F(KXUserIniTest, AWindowEndingOnTheDayItWasSavedEndsToday)
{
    // The end falls on the save day, Nov 28, so on Nov 29 it moves to Nov 29 23:59:59. The start
    // becomes Nov 29 - 7 + 1 = Nov 23, with Days=-7 counted as 7.
    kxtest::IniOf ini({"[General]", "Last saved=11/28/2022 6:15:02 PM", "[Monitor]", "Days=-7", "StartDate=11/22/2022",
                       "EndDate=11/28/2022 11:59:59 PM"});
    const TUserIniValues r = ReadUserIniValues(ini, TUserIniValues{}, EncodeDate(2022, 11, 29));
    EXPECT_EQ(r.Days, 7) << "days count whatever their sign";
    EXPECT_EQ(r.EndDate, EncodeDateTime(2022, 11, 29, 23, 59, 59));
    EXPECT_EQ(r.StartDate, EncodeDate(2022, 11, 23));
}

TEST_F(KXUserIniTest, AFileWithoutSaveTimeCountsAsSavedToday)
{
    // Without "Last saved" the save day is taken as today, Mar 10. The end, already on that day,
    // becomes Mar 10 23:59:59, and the start becomes Mar 10 - 3 + 1 = Mar 8.
    kxtest::IniOf ini({"[Monitor]", "Days=3", "StartDate=3/1/2023", "EndDate=3/10/2023 11:59:59 PM"});
    const TUserIniValues r = ReadUserIniValues(ini, TUserIniValues{}, EncodeDate(2023, 3, 10));
    EXPECT_EQ(r.EndDate, EncodeDateTime(2023, 3, 10, 23, 59, 59));
    EXPECT_EQ(r.StartDate, EncodeDate(2023, 3, 8));
}

TEST_F(KXUserIniTest, ManualSelectionIsNotWritten)
{
    TUserIniValues v;
    // -1 marks a manual selection, and writing it leaves the stored 25 in place.
    v.RecentSelectionMode = -1;
    kxtest::IniOf ini({"[Monitor]", "Recent Selection Mode=25"});
    WriteUserIniValues(ini, v, EncodeDate(2022, 1, 1));
    EXPECT_EQ(Str(ini.file.ReadString("Monitor", "Recent Selection Mode", "")), "25") << "the stored mode stays";
}

TEST_F(KXUserIniTest, DamagedValuesKeepTheCurrentOnes)
{
    kxtest::IniOf ini({"[General]", "Last saved=yesterday", "[File List]", "Width=-500", "Height=wide", "[Monitor]",
                       "Recent Object=40", "Days=0", "Shifts=-2", "EndDate=soon", "StartDate=13/45/2022", "Filter0=99",
                       "Filter1=-3", "Recent Selection Mode=-9", "[Scan]", "ScanListBox.Width=5"});
    TUserIniValues current;
    current.TreeWidth = 300;
    current.FilesHeight = 200;
    current.EndDate = EncodeDateTime(2023, 3, 1, 23, 59, 59);
    current.RecentSelectionMode = 5;
    // The last argument gives minimums; the first (50) applies to the tree width and the fourth
    // (20) to the scan list width. A width of -500 is raised to 50, and 5 is raised to 20. The
    // start date is unreadable, so it is derived from today: Mar 10 - 30 + 1 = Feb 9.
    const TUserIniValues r = ReadUserIniValues(ini, current, EncodeDate(2023, 3, 10), {50, 60, 50, 20});
    EXPECT_EQ(r.TreeWidth, 50) << "raised to the panel's minimum";
    EXPECT_EQ(r.FilesHeight, 200);
    EXPECT_EQ(r.RecentObject, 2);
    EXPECT_EQ(r.Days, 30);
    EXPECT_EQ(r.Shifts, 1);
    EXPECT_EQ(r.EndDate, current.EndDate);
    EXPECT_EQ(r.StartDate, EncodeDate(2023, 2, 9)) << "today - Days + 1";
    EXPECT_EQ(r.Filters[0], phfTraceID);
    EXPECT_EQ(r.Filters[1], phfUser1);
    EXPECT_EQ(r.RecentSelectionMode, 5);
    EXPECT_EQ(r.ScanListWidth, 20);
}

// UserIniPath takes a for-writing flag and the program folder. The test builds up the files step
// by step, so the order of the checks matters.
TEST(KXUserIniPath, TheUsersFileFirstThenTheOneBesideTheProgramForReadingOnly)
{
    kxtest::SettingsTestEnv env;
    const QString bin = env.dir().file("bin");
    const QString userFile = env.userConfigDir() + "/User.ini";

    // With neither file present, the user's path is returned even for reading.
    EXPECT_EQ(Str(UserIniPath(false, bin)), Str(userFile)) << "neither exists";
    const QString beside = env.dir().write("bin/User.ini", "[Monitor]\r\nDays=3\r\n");
    EXPECT_EQ(Str(UserIniPath(false, bin)), Str(beside));
    // Asking for the writing path also creates the user's config folder, which the next line
    // checks.
    EXPECT_EQ(Str(UserIniPath(true, bin)), Str(userFile)) << "writing always goes to the user's folder";
    EXPECT_TRUE(QFileInfo(env.userConfigDir()).isDir());
    // Once the user's file exists, it wins over the one beside the program.
    env.dir().write("home/.config/Zel/KX Monitor/User.ini", "[Monitor]\r\nDays=4\r\n");
    EXPECT_EQ(Str(UserIniPath(false, bin)), Str(userFile));
}
