// Start parameters as the main window applies them at its first show, and User.ini
// from one run to the next.
#include "MainFormFixture.h"
#include "support/SmallDisk.h"

#include "core/measurements/KXData.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxIniFile.h"
#include "app/model/KXMViewRules.h"
#include "layout/render/KXReport.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

using namespace kxtest;

namespace {

// What the window shows after its first show with some start parameters.
struct TShown
{
    // Project holds the SEQ name of the project the start opened, or stays empty when none was
    // found; the table compares Page only when it is not empty.
    QString Project;
    int Page = 0;
    int Layout = 0;
    // PageSize holds the page format code as the report's page setup keeps it: 259 is what
    // PAGESIZE=16:9 gives, 1 is Letter, and 9 is what an unknown name falls back to (A4).
    int PageSize = 0;
    int TCPPort = 0;
    // ScreenMode holds the navigation's screen mode, which the cases expect as smNormal,
    // smFullWindow or smFullScreen.
    int ScreenMode = 0;
};

} // namespace

// Each case builds a fresh form through the fixture's NewForm with its start parameters and reads
// back, in one TShown, what the window then shows.
class MainFormParamsTest : public MainFormFixture
{
protected:
    // Each start as the first: User.ini of an earlier one would keep its layout.
    TShown ShowWith(const QStringList &params)
    {
        // Without this, the User.ini the previous case wrote when its form closed would be read at
        // the next start, and its layout or page size could hide what LAYOUT or PAGESIZE did.
        QFile::remove(UserIni());
        auto form = NewForm(params);
        form->resize(780, 560);
        form->show();
        // Pending events run so that the first show has finished its own handling before the view
        // parameter is applied.
        QApplication::processEvents();
        form->StartParams().ApplyView(); // what the first activation does
        // Everything is read before the screen mode is reset below, so the value returned is the
        // one the parameters gave.
        TShown shown{form->App().Project().SEQName(),           form->CurrentPage(),   form->App().Report().Layout(),
                     form->App().Report().PageSetup().PageSize, form->App().TCPPort(), form->Navigation().ScreenMode()};
        // Set back to normal only after the mode was captured in shown, so the form goes away in
        // normal mode whichever VIEW the case used.
        form->Navigation().SetScreenMode(smNormal);
        return shown;
    }
};

TEST_F(MainFormParamsTest, TheStartParameterTable)
{
    // With no parameters the defaults show: no project and otFeatTable. Its PageSize and TCPPort
    // are the values the refused cases below expect to stay.
    const TShown plain = ShowWith({});
    EXPECT_EQ(Str(plain.Project), "");
    EXPECT_EQ(plain.Layout, otFeatTable);
    struct Case
    {
        QStringList Params;
        QString Project;
        int Page, Layout, PageSize, ScreenMode;
    };
    // Traced examples: PAGE=0 and PAGE=two both open page 1; PAGE=99 is held to 3, Door's last
    // page; PAGESIZE=12345 and LAYOUT=16 leave the default; VIEW=3 and VIEW=full give smNormal.
    const Case cases[] = {
        {{"PROJECT=Door"}, "Door", 1, otFeatTable, plain.PageSize, 0},
        {{"project=\"Door.seq\"", "Page=2"}, "Door", 2, otFeatTable, plain.PageSize, 0},
        {{"SEQ=Door", "PAGE=3"}, "Door", 3, otFeatTable, plain.PageSize, 0},
        {{"PROJECT=Door", "PAGE=0"}, "Door", 1, otFeatTable, plain.PageSize, 0},   // PAGE <= 0 is 1
        {{"PROJECT=Door", "PAGE=two"}, "Door", 1, otFeatTable, plain.PageSize, 0}, // no number: 1
        {{"PROJECT=Door", "PAGE=99"}, "Door", 3, otFeatTable, plain.PageSize, 0},  // the last page
        {{"PROJECT=Nowhere", "PAGE=2"}, "", 0, otFeatTable, plain.PageSize, 0},    // not found: no page
        {{"PROJECT=../seq/Door"}, "", 0, otFeatTable, plain.PageSize, 0},          // ".." is never a node
        {{"LAYOUT=4"}, "", 0, otStatsTable, plain.PageSize, 0},
        {{"LAYOUT=16"}, "", 0, otFeatTable, plain.PageSize, 0}, // outside 0..15: kept
        {{"LAYOUT=x"}, "", 0, otFeatTable, plain.PageSize, 0},
        {{"PAGESIZE=16:9"}, "", 0, otFeatTable, 259, 0},
        {{"PAGESIZE=259"}, "", 0, otFeatTable, 259, 0},
        {{"PAGESIZE=Letter"}, "", 0, otFeatTable, 1, 0},
        {{"PAGESIZE=Tabloid"}, "", 0, otFeatTable, 9, 0},            // unknown name: A4
        {{"PAGESIZE=12345"}, "", 0, otFeatTable, plain.PageSize, 0}, // unknown code: kept
        {{"VIEW=1"}, "", 0, otFeatTable, plain.PageSize, smFullWindow},
        {{"VIEW=2"}, "", 0, otFeatTable, plain.PageSize, smFullScreen},
        {{"VIEW=3"}, "", 0, otFeatTable, plain.PageSize, smNormal}, // outside 0..2: normal
        {{"VIEW=full"}, "", 0, otFeatTable, plain.PageSize, smNormal},
    };
    for (const Case &c : cases) {
        const TShown shown = ShowWith(c.Params);
        const std::string what = Str(c.Params.join(' '));
        EXPECT_EQ(Str(shown.Project), Str(c.Project)) << what;
        // Without a project there is no page, so the 0 in those rows is never compared.
        if (!c.Project.isEmpty()) {
            EXPECT_EQ(shown.Page, c.Page) << what;
        }
        EXPECT_EQ(shown.Layout, c.Layout) << what;
        EXPECT_EQ(shown.PageSize, c.PageSize) << what;
        EXPECT_EQ(shown.ScreenMode, c.ScreenMode) << what;
    }
    // TCPPORT is checked apart from the table because Case has no port field; a port that is no
    // number keeps the default.
    EXPECT_EQ(ShowWith({"TCPPORT=47777"}).TCPPort, 47777);
    EXPECT_EQ(ShowWith({"TCPPORT=port"}).TCPPort, plain.TCPPort);
}

TEST_F(MainFormParamsTest, ViewActsAtTheFirstActivationOnly)
{
    // VIEW=1 asks for smFullWindow at the first activation.
    auto form = NewForm({"VIEW=1"});
    form->show();
    form->StartParams().ApplyView();
    EXPECT_EQ(form->Navigation().ScreenMode(), smFullWindow);
    // Once applied, VIEW is removed from the app's start parameters; that is why the second
    // ApplyView below finds nothing and leaves the mode the user set.
    EXPECT_FALSE(form->App().StartParams().join(' ').contains("VIEW"));
    form->Navigation().SetScreenMode(smNormal);
    form->StartParams().ApplyView();
    EXPECT_EQ(form->Navigation().ScreenMode(), smNormal);
}

TEST_F(MainFormParamsTest, DaysAndShiftsSetTheDateWindow)
{
    {
        auto form = NewForm({"DAYS=7"});
        form->show();
        // DAYS selects the days filter (dtfDays) with its count, and the edit field shows the same
        // number.
        EXPECT_EQ(form->App().Project().Data().DateTimeFilter(), dtfDays);
        EXPECT_EQ(form->App().Project().Data().FilterDays(), 7);
        EXPECT_EQ(Str(Find<QLineEdit>(*form, "EditFilterDays")->text()), "7");

        // What is typed is refused at once unless the window would start on a real date.
        auto *edit = Find<QLineEdit>(*form, "EditFilterDays");
        edit->selectAll();
        // keyClicks replaces the selected text; letters are refused, so the field still reads 7.
        QTest::keyClicks(edit, "abc");
        EXPECT_EQ(Str(edit->text()), "7") << "letters";
        edit->selectAll();
        // An eight-digit count would start the window before any real date, so the value kept is
        // at most MaxFilterDays for today, and the data's FilterDays follows the edit.
        QTest::keyClicks(edit, "99999999");
        EXPECT_LE(edit->text().toInt(), KXMViewRules::MaxFilterDays(kx::Date())) << "a number past the calendar";
        EXPECT_EQ(form->App().Project().Data().FilterDays(), edit->text().toInt());
    }
    {
        auto form = NewForm({"SHIFTS=2"});
        form->show();
        // SHIFTS selects the shift filter (dtfShifts) instead.
        EXPECT_EQ(form->App().Project().Data().DateTimeFilter(), dtfShifts);
        EXPECT_EQ(form->App().Project().Data().FilterShifts(), 2);
    }
}

// A file-list height kept on a large screen, shown at 1366 x 768: the project tree
// above it keeps a few rows.
TEST_F(MainFormParamsTest, StoredSplitterSizesAreClampedOnASmallScreen)
{
    auto form = NewForm();
    form->resize(1366, 768);
    form->show();
    // 900 stands for a height stored on a larger screen, more than a 768-pixel window can give the
    // file list.
    form->Browser().SetFilesHeight(900);
    // Applying the stored sizes must split the splitter so that each of its two parts keeps at
    // least MinPanelPart.
    form->ApplyPanelSizes();
    auto *splitter = Find<QSplitter>(*form, "SplitterFiles");
    ASSERT_EQ(splitter->sizes().size(), 2);
    EXPECT_GE(splitter->sizes()[0], KXMViewRules::MinPanelPart) << "the tree";
    EXPECT_GE(splitter->sizes()[1], KXMViewRules::MinPanelPart) << "the file list";
}

TEST_F(MainFormParamsTest, WindowParametersMoveAndSizeTheWindowWithinTheScreen)
{
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Fifty pixels less than the screen's width and three quarters of its height fit inside the
    // available area, so the requested geometry is expected back exactly.
    const int width = screen.width() - 50, height = screen.height() * 3 / 4;
    auto form = NewForm({"LEFT=10", "TOP=20", QString("WIDTH=%1").arg(width), QString("HEIGHT=%1").arg(height)});
    form->show();
    EXPECT_EQ(form->geometry(), QRect(10, 20, width, height));

    // A size of 99999 asks for more than the screen has; the window is held within the available
    // area.
    auto huge = NewForm({"LEFT=0", "TOP=0", "WIDTH=99999", "HEIGHT=99999"});
    huge->show();
    EXPECT_LE(huge->width(), screen.width());
    EXPECT_LE(huge->height(), screen.height());

    // LEFT=ten and the empty WIDTH are ignored, so the width stays at the one set by resize, while
    // HEIGHT, being a number, sets the height.
    auto words = NewForm({"LEFT=ten", "WIDTH=", QString("HEIGHT=%1").arg(height)});
    words->resize(width - 10, height - 10);
    words->show();
    EXPECT_EQ(words->width(), width - 10); // not a number, empty: kept
    EXPECT_EQ(words->height(), height);
}

TEST_F(MainFormParamsTest, UserIniKeepsTheWindowFromOneRunToTheNext)
{
    {
        auto form = NewForm();
        form->resize(780, 560);
        form->show();
        QApplication::processEvents();
        // Layout, recent mode, days and a filter field are changed here so that each one can be
        // found in User.ini after the close.
        form->SelectLayout(otStatsTable);
        form->Browser().SetRecentMode(10);
        form->App().Project().Data().SetFilterDays(14);
        // The second filter set to no field (the empty first entry of its field list).
        auto *fields = Find<QMenu>(*form, "PopupFilterFields");
        // Tag 2 names the second filter, which User.ini stores as Filter1 and GetFilter(1) reads
        // back.
        fields->setProperty("Tag", 2);
        fields->actions()[0]->trigger();
        form->close();
    } // the window writes User.ini and the station's settings when it goes
    ASSERT_TRUE(QFileInfo::exists(UserIni()));
    kx::TMemIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadInteger("Monitor", "Recent Object", 0), otStatsTable);
    EXPECT_EQ(ini.ReadInteger("Monitor", "Recent Selection Mode", -5), 10);
    EXPECT_EQ(ini.ReadInteger("Monitor", "Days", 0), 14);
    EXPECT_EQ(ini.ReadInteger("Monitor", "Filter0", -1), phfTraceID);
    EXPECT_EQ(ini.ReadInteger("Monitor", "Filter1", -1), phfNone);
    // The tree width was not changed, so the width written is TreePanelWidth.
    EXPECT_EQ(ini.ReadInteger("File List", "Width", 0), TKXMProjectBrowser::TreePanelWidth);
    EXPECT_TRUE(ini.SectionExists("Window"));
    EXPECT_FALSE(ini.ReadString("General", "Last saved", "").isEmpty());
    // Shape Props Width is read at the start but must not appear in the written file.
    EXPECT_FALSE(ini.ValueExists("Shape Props", "Width")); // read, never written
    EXPECT_TRUE(QFileInfo::exists(StationFile()));

    // A second form started from that User.ini takes back every value the first one changed.
    auto again = NewForm();
    EXPECT_EQ(again->App().Report().Layout(), otStatsTable);
    EXPECT_EQ(again->App().RecentSampleCount(), 10);
    EXPECT_EQ(again->App().Project().Data().FilterDays(), 14);
    EXPECT_EQ(again->App().Project().Data().GetFilter(1)->Field(), phfNone);
    EXPECT_EQ(again->App().Project().Data().GetFilter(2)->Field(), phfUser2);
    // The restored recent mode of 10 shows as the Recent3Btn button being checked.
    EXPECT_TRUE(Find<QToolButton>(*again, "Recent3Btn")->isChecked());
}

TEST_F(MainFormParamsTest, AManualSelectionIsNotWritten)
{
    {
        auto form = NewForm();
        // Mode 5 is written on close; the second run's -1, a manual selection, must leave that 5
        // in place.
        form->Browser().SetRecentMode(5);
    }
    {
        auto form = NewForm();
        form->Browser().SetRecentMode(-1);
    }
    kx::TMemIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadInteger("Monitor", "Recent Selection Mode", -5), 5);
}

TEST_F(MainFormParamsTest, AUserIniBesideTheProgramIsReadWhenTheUserHasNone)
{
    // The user has no User.ini yet, so this file beside the program is read; Recent Object=5 gives
    // otProfileChart, and Width and Height set the two panels.
    env.dir().write("bin/User.ini", "[Monitor]\r\nRecent Object=5\r\n[File List]\r\nWidth=300\r\nHeight=200\r\n");
    {
        auto form = NewForm();
        EXPECT_EQ(form->App().Report().Layout(), otProfileChart);
        form->resize(780, 560);
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(Find<QWidget>(*form, "PnlTree")->width(), 300);
        EXPECT_EQ(Find<QWidget>(*form, "PnlFiles")->height(), 200);
    }
    // Written to the user's folder; the file beside the program stays as it was.
    kx::TMemIniFile written(UserIni());
    EXPECT_EQ(written.ReadInteger("Monitor", "Recent Object", 0), otProfileChart);
    // On close the settings go only to the user's folder; the file beside the program keeps its
    // exact bytes.
    EXPECT_EQ(Str(QString::fromUtf8(readBytes(env.dir().file("bin/User.ini")))),
              "[Monitor]\r\nRecent Object=5\r\n[File List]\r\nWidth=300\r\nHeight=200\r\n");
}

TEST_F(MainFormParamsTest, GarbageInUserIniGivesDefaultsAndMinimumSizes)
{
    // Negative, non-numeric and out-of-range values throughout the file.
    env.dir().write("home/.config/Zel/KX Monitor/User.ini",
                    "[File List]\r\nWidth=-40\r\nHeight=abc\r\n[Monitor]\r\nRecent Object=77\r\nDays=x\r\n"
                    "[Window]\r\nLeft=zz\r\nWidth=-5\r\n");
    auto form = NewForm();
    form->resize(780, 560);
    form->show();
    QApplication::processEvents();
    // Recent Object=77 names no layout, so the default otFeatTable is used; the panel sizes fall
    // back to their minimums of 190 and 50.
    EXPECT_EQ(form->App().Report().Layout(), otFeatTable);
    EXPECT_GE(Find<QWidget>(*form, "PnlTree")->width(), 190);
    EXPECT_GE(Find<QWidget>(*form, "PnlFiles")->height(), 50);
    EXPECT_GT(form->width(), 0);
}

TEST_F(MainFormParamsTest, UserIniIsWrittenWhenTheStationSettingsCannotBe)
{
    // A plain file sits where a folder would have to be created, so the program data folder below
    // it cannot be made and the station's settings cannot be saved.
    env.dir().write("blocker", "a file where the program data folder should be");
    env.dir().write("bin/sysdata", ("[Test]\r\nProgDataDir=" + env.dir().file("blocker/pd") + "\r\n").toUtf8());
    {
        auto form = NewForm();
        form->SelectLayout(otStatsTable);
        // Cleared after the start, so the single message counted below is the one from closing.
        messages.Clear();
    }
    kx::TMemIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadInteger("Monitor", "Recent Object", 0), otStatsTable);
    // The user is told that the settings were not saved.
    ASSERT_EQ(messages.Messages().size(), 1);
}

TEST_F(MainFormParamsTest, AFirstStartKeepsTheMonitorsDefaults)
{
    ASSERT_FALSE(QFileInfo::exists(UserIni()));
    {
        auto form = NewForm();
        const TKXData &data = form->App().Project().Data();
        // With no User.ini, the monitor's defaults apply: 30 days and 1 shift.
        EXPECT_EQ(data.FilterDays(), 30);
        EXPECT_EQ(data.FilterShifts(), 1);
    }
    kx::TMemIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadInteger("Monitor", "Days", 0), 30);
    EXPECT_EQ(ini.ReadInteger("Monitor", "Shifts", 0), 1);
    kx::TDateTime start = 0;
    kx::TDateTime end = 0;
    ASSERT_TRUE(kx::TryStrToDateTime(ini.ReadString("Monitor", "StartDate", ""), start));
    ASSERT_TRUE(kx::TryStrToDateTime(ini.ReadString("Monitor", "EndDate", ""), end));
    // StartDate is today minus 29 days, so the 30-day window includes today.
    EXPECT_EQ(kx::DateOf(start), kx::IncDay(kx::Date(), -29)) << "today - Days + 1";
    EXPECT_EQ(kx::DateOf(end), kx::Date()) << "today";
}

TEST_F(MainFormParamsTest, TheScanListKeepsItsWidthFromUserIni)
{
    // This User.ini holds only the scan list's width.
    env.dir().write("home/.config/Zel/KX Monitor/User.ini", "[Scan]\r\nScanListBox.Width=230\r\n");
    {
        // Never shown: the width read is the width written.
        auto form = NewForm();
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
    }
    EXPECT_EQ(kx::TMemIniFile(UserIni()).ReadInteger("Scan", "ScanListBox.Width", 0), 230);
    {
        auto form = NewForm();
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
        // Clicking the scan button shows the list, which must take the width of 230 from User.ini.
        Find<QToolButton>(*form, "BtnScan")->click();
        QApplication::processEvents();
        EXPECT_EQ(Find<QWidget>(*form, "ScanListBox")->width(), 230);
        // Moved by the user: that width is kept.
        auto *splitter = Find<QSplitter>(*form, "SplitterScan");
        // setSizes does not emit splitterMoved, so the signal a user's drag sends is emitted here;
        // that signal is what makes the form keep the new width of 180.
        splitter->setSizes({180, splitter->width() - 180});
        emit splitter->splitterMoved(180, 1);
    }
    EXPECT_EQ(kx::TMemIniFile(UserIni()).ReadInteger("Scan", "ScanListBox.Width", 0), 180);
}

// The program data and user folders on a full disk: closing leaves the station's
// settings and User.ini byte for byte, says so, and the program's end is no success.
TEST_F(MainFormParamsTest, AFullDiskKeepsTheSettingsFilesAndSaysSo)
{
    // Two 64 KB file systems: one for the program data folder and one for the user's configuration
    // folder.
    SmallDisk data(env.dir().file("disk"), 64 * 1024);
    SmallDisk user(env.userConfigDir(), 64 * 1024);
    if (!data.Mounted() || !user.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    const QString station = env.dir().file("disk/Config/" + QSysInfo::machineHostName() + ".ini");
    const QByteArray stationBytes = readBytes(StationFile());
    env.dir().write("disk/Config/" + QSysInfo::machineHostName() + ".ini", stationBytes);
    env.dir().write("disk/Config/Shifts.ini", "[Early]\r\n1=06:00;14:00;Early\r\n");
    // The station file and Shifts.ini are copied onto the small disk, and sysdata points
    // ProgDataDir there before the disks are filled.
    env.dir().write("bin/sysdata", ("[Test]\r\nProgDataDir=" + env.dir().file("disk") + "\r\n").toUtf8());
    const QByteArray userBytes = "[Monitor]\r\nDays=3\r\n";
    env.dir().write(QDir(env.dir().path()).relativeFilePath(UserIni()), userBytes);
    data.Fill();
    user.Fill();

    auto form = NewForm();
    form->SelectLayout(otStatsTable);
    messages.Clear();
    // FormDestroy returns false when the settings could not be saved; that is the end being no
    // success.
    EXPECT_FALSE(form->FormDestroy());
    EXPECT_EQ(readBytes(station), stationBytes);
    EXPECT_EQ(readBytes(UserIni()), userBytes);
    ASSERT_EQ(messages.Messages().size(), 1);
    // The message carries the system's error text for a full device, and the debug log records
    // that the settings were not saved.
    EXPECT_TRUE(messages.Messages().front().Msg.contains("No space left on device"))
        << Str(messages.Messages().front().Msg);
    EXPECT_TRUE(KXConst::DebugLog().contains("Settings not saved"));
}

// A settings file that is no text (binary, or UTF-16 without its byte-order mark) is
// reported once, at the start; the program works with defaults and never writes to it.
TEST_F(MainFormParamsTest, SettingsFilesThatAreNoTextAreReportedOnceAndNeverWritten)
{
    const QString text = "[Settings]\r\nLanguage=9\r\nSEQ Directory=" + SeqDir() + "\r\n";
    // The text's UTF-16 units are taken without a byte-order mark.
    const QByteArray markless(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // The length is given because the literal holds zero bytes, and construction from the pointer
    // alone would stop at the first one.
    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The two cases swap which file gets which kind of bytes.
    const std::pair<QByteArray, QByteArray> cases[] = {{markless, binary}, {binary, markless}};
    for (const auto &[stationBytes, userBytes] : cases) {
        env.dir().write(QDir(env.dir().path()).relativeFilePath(StationFile()), stationBytes);
        env.dir().write(QDir(env.dir().path()).relativeFilePath(UserIni()), userBytes);
        messages.Clear();
        auto form = NewForm();
        // Errors found during the start are queued and only shown once events run.
        QApplication::processEvents(); // errors of the start are shown once the program runs
        ASSERT_EQ(messages.Messages().size(), 2);
        for (const QString &file : {StationFile(), UserIni()}) {
            const auto told = std::count_if(messages.Messages().cbegin(), messages.Messages().cend(),
                                            [&](const auto &m) { return m.Msg.contains(file); });
            EXPECT_EQ(told, 1) << Str(file);
        }
        EXPECT_TRUE(messages.Messages().front().Msg.startsWith("The settings file cannot be read"));
        // The station file could not be read, so SeqDir keeps its default instead of the folder
        // written into it.
        EXPECT_NE(Str(form->App().Settings().SeqDir), Str(SeqDir())) << "the defaults";

        form->SelectLayout(otStatsTable);
        // Closing must neither report the two files again nor overwrite either one.
        EXPECT_FALSE(form->FormDestroy());
        EXPECT_EQ(messages.Messages().size(), 2) << "not said again at the end";
        EXPECT_EQ(readBytes(StationFile()), stationBytes);
        EXPECT_EQ(readBytes(UserIni()), userBytes);
    }
}
