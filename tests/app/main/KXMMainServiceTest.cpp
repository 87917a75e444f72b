// The main window's settings command, session log, about box and service functions,
// on a copy of the example project.
#include "MainFormFixture.h"
#include "support/SmallDisk.h"

#include "app/dialogs/KXAbout.h"
#include "app/model/KXMeasFileText.h"
#include "app/service/KXSampleFiles.h"
#include "app/settings/KXSettingsDlg.h"
#include "core/measurements/KXData.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxIniFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

namespace {

using KXDialogs::TKXDialogAnswer;
using kxtest::Str;

// Tests the service side of the main window built by the fixture: service mode and the items it
// reveals, the measurement-file view, saving the session log, the about box, making sample data
// files and the settings dialog. No dialog really opens. Each test queues answers in the fixture's
// dialogs recorder, runs a command and then checks the requests recorded, in order, by kind,
// caption, text and details. DataFiles lists the project's data folder so a command's effect on
// disk can be compared before and after. Two plain TEST cases check the KXMeasFileText and
// KXSampleFiles helpers without a window.
class MainFormServiceTest : public kxtest::MainFormFixture
{
protected:
    // A menu counts as shown when its menuAction is visible, since that action is its entry in the
    // menu bar.
    static bool MenuShown(const TMainForm &form, const char *name)
    {
        return form.findChild<QMenu *>(QLatin1String(name))->menuAction()->isVisible();
    }
    // Only files are listed, sorted by name, so two lists compare equal exactly when the same
    // files are present.
    QStringList DataFiles() const { return QDir(env.dir().file("data")).entryList(QDir::Files, QDir::Name); }
};

TEST_F(MainFormServiceTest, ServiceModeShowsAndHidesItsItems)
{
    auto form = NewForm();
    // BtnMeasFile is hidden outside service mode and shown within it.
    auto *txt = Find<QToolButton>(*form, "BtnMeasFile");
    EXPECT_FALSE(MenuShown(*form, "MIExtraService"));
    EXPECT_FALSE(MenuShown(*form, "MITools"));
    EXPECT_TRUE(txt->isHidden());

    // Tools appears in service mode even though no script item is visible.
    form->Service().ToggleServiceMode();
    EXPECT_TRUE(form->App().ServiceMode());
    EXPECT_TRUE(MenuShown(*form, "MIExtraService"));
    EXPECT_TRUE(MenuShown(*form, "MITools"));
    EXPECT_FALSE(txt->isHidden());

    // The key does the same while the page view does not have the focus.
    Find<QAction>(*form, "ActServiceMode")->trigger();
    EXPECT_FALSE(form->App().ServiceMode());
    EXPECT_FALSE(MenuShown(*form, "MIExtraService"));
    EXPECT_FALSE(MenuShown(*form, "MITools")); // no script items: Tools goes again
    EXPECT_TRUE(txt->isHidden());
}

TEST_F(MainFormServiceTest, ForceExceptionReachesTheErrorDialog)
{
    auto form = NewForm();
    form->Service().ToggleServiceMode();
    // The command raises an exception on purpose; it must end in the error dialog with the text
    // "Exception".
    Find<QAction>(*form, "ForceException1")->trigger();
    ASSERT_FALSE(dialogs.Requests().isEmpty());
    EXPECT_EQ(dialogs.Requests().last().Kind, KXDialogs::TKXDialogKind::ShowException);
    EXPECT_EQ(Str(dialogs.Requests().last().Text), "Exception");
}

TEST_F(MainFormServiceTest, TxtShowsTheFirstSelectedFileAndNothingWithoutSelection)
{
    auto form = NewForm();
    form->Service().ToggleServiceMode();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    TKXData &data = form->App().Project().Data();

    // The first selected record gives the file name the view is expected to show.
    ASSERT_TRUE(data.LocateFirstSelected());
    const QString first = data.FilesData().AsString(TKXData::dfFileName);
    Find<QToolButton>(*form, "BtnMeasFile")->click();
    auto *memo = Find<QPlainTextEdit>(*form, "MemoMeasFile");
    ASSERT_NE(memo, nullptr);
    // The view shows line breaks as its own.
    EXPECT_EQ(Str(memo->toPlainText()),
              Str(KXMeasFileText::ReadForView(env.dir().file("data") + "/" + first).replace("\r\n", "\n")));
    EXPECT_FALSE(memo->toPlainText().isEmpty());

    // With no record selected, the same button empties the view instead of keeping the old text.
    data.UnselectAllRecords();
    Find<QToolButton>(*form, "BtnMeasFile")->click();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST(KXMeasFileText, ShowsAnyBytesAsBoundedText)
{
    struct TCase
    {
        QByteArray Bytes;
        const char *Shown;
    };
    // A BOM is dropped. Control bytes become # with their decimal value (0x00 as #00, 0x7F as
    // #127). Valid UTF-8 is kept as it is, and text that is not UTF-8 is read as ANSI, so F6 DF
    // becomes the UTF-8 for the same two letters. The 0x81 byte ends as #129.
    const TCase cases[] = {
        {"\xEF\xBB\xBFGROUP;LABEL\r\nA\t1;\r\n", "GROUP;LABEL\r\nA\t1;\r\n"},
        {QByteArray("a\0b\x01\x7F", 5), "a#00b#01#127"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"}, // UTF-8
        {"Gr\xF6\xDF"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"}, // ANSI
        {"x\x81y", "x#129y"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Str(KXMeasFileText::BytesToViewText(c.Bytes)), c.Shown) << c.Shown;

    kxtest::TempDir dir;
    // A 100-byte file: read with a limit of 40, it is cut after 40 characters, followed by CRLF
    // and a bracketed note; read with no limit, all 100 characters come back.
    const QString big = dir.write("big.txt", QByteArray(100, 'x'));
    const QString text = KXMeasFileText::ReadForView(big, 40);
    EXPECT_TRUE(text.startsWith(QString(40, u'x') + "\r\n["));
    EXPECT_EQ(Str(KXMeasFileText::ReadForView(big)), std::string(100, 'x'));
    // A missing file and a folder both raise EInOutError instead of returning empty text.
    EXPECT_THROW(KXMeasFileText::ReadForView(dir.file("missing.txt")), EInOutError);
    EXPECT_THROW(KXMeasFileText::ReadForView(dir.path()), EInOutError);
}

TEST_F(MainFormServiceTest, SessionLogGoesStraightToTheSaveDialogAndIsSavedInItsLayout)
{
    auto form = NewForm();
    // The entry below is the newest in the log, so it is the line checked after the header.
    KXConst::AddLog("File filter updated", "(DATE >= 44893)");
    const QString saved = env.dir().file("out/KXMonitor.log");
    QDir().mkpath(env.dir().file("out"));

    // The save dialog is the first and only window; Cancel writes nothing.
    dialogs.Queue(TKXDialogAnswer::Cancel());
    // On Cancel no file is written and exactly one request was made, the save dialog itself, with
    // KXMonitor.log proposed and the log filter.
    Find<QAction>(*form, "MIHelpSystemLog")->trigger();
    EXPECT_FALSE(QFile::exists(saved));
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(dialogs.Requests()[0].Kind, KXDialogs::TKXDialogKind::SaveFileName);
    EXPECT_EQ(Str(dialogs.Requests()[0].Caption), "Session Log");
    EXPECT_EQ(Str(dialogs.Requests()[0].Text), "KXMonitor.log");
    EXPECT_EQ(Str(dialogs.Requests()[0].Details), "Log files (*.log);;All files (*)");

    dialogs.Queue(TKXDialogAnswer::FileName(saved));
    Find<QAction>(*form, "MIHelpSystemLog")->trigger();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is split on CRLF: a header line with the encoding, a blank line, "Log:", then the
    // entries.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(Str(lines[0]), "Encoding:\tUTF-8");
    EXPECT_EQ(Str(lines[1]), "");
    EXPECT_EQ(Str(lines[2]), "Log:");
    // Newest first; the caption padded to 30 characters and one blank.
    EXPECT_TRUE(lines[3].endsWith("\tFile filter updated            (DATE >= 44893)")) << Str(lines[3]);
    EXPECT_EQ(Str(lines[3]), Str(KXConst::SessionLog().Line(0)));
}

TEST_F(MainFormServiceTest, ASessionLogTheDiskCannotTakeKeepsTheEarlierFileAndSaysSo)
{
    // A 64 KiB file system mounted on "out" lets the test run out of disk space for real; without
    // permission to mount, the test is skipped.
    kxtest::SmallDisk disk(env.dir().file("out"), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    auto form = NewForm();
    // 400 entries make the log larger than the space the disk has left.
    for (int i = 0; i < 400; ++i)
        KXConst::AddLog("File filter updated", QStringLiteral("(DATE >= %1)").arg(44893 + i));
    const QString saved = env.dir().write("out/KXMonitor.log", "the earlier log");
    // After the disk is filled only the earlier file and the filler remain, so the new log cannot
    // fit.
    disk.Fill(4096);
    dialogs.Queue(TKXDialogAnswer::FileName(saved));
    Find<QAction>(*form, "MIHelpSystemLog")->trigger();
    // A failed save leaves the earlier file byte for byte, so the write does not truncate the
    // target first.
    EXPECT_EQ(kxtest::readBytes(saved), "the earlier log");
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages().front().contains("No space left on device")) << Str(dialogs.Messages().front());
    // Hidden files are listed too, so a temporary file left behind by the failed save would make
    // this check fail.
    EXPECT_EQ(QDir(env.dir().file("out")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "KXMonitor.log"}));
}

TEST_F(MainFormServiceTest, TheSessionLogsSaveDialogSpeaksTheProgramsLanguage)
{
    auto form = NewForm();
    // The language is changed after the window is built, so the dialog texts are read when the
    // command runs.
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman); // as the settings dialog sets it
    dialogs.Queue(TKXDialogAnswer::Cancel());
    Find<QAction>(*form, "MIHelpSystemLog")->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(Str(dialogs.Requests()[0].Caption), "Sitzungsprotokoll");
    EXPECT_EQ(Str(dialogs.Requests()[0].Details), "Protokolldateien (*.log);;Alle Dateien (*)");
}

TEST_F(MainFormServiceTest, AboutBoxFromTheMenu)
{
    auto form = NewForm();
    Find<QAction>(*form, "MIHelpAbout")->trigger();
    TKXAboutBox *box = nullptr;
    // The about box is found among the top-level windows as a visible TKXAboutBox and closed so it
    // does not outlive the test.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *about = qobject_cast<TKXAboutBox *>(widget); about && about->isVisible())
            box = about;
    ASSERT_NE(box, nullptr);
    box->close();
}

TEST_F(MainFormServiceTest, SampleFilesAreAskedForOneBoxAtATimeCheckedWrittenAndListed)
{
    auto form = NewForm();
    form->Service().ToggleServiceMode();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    const QStringList before = DataFiles();
    auto *item = Find<QAction>(*form, "MIExtraSampleData");

    // Cancel in any of the three boxes writes nothing.
    const QStringList answers{"3", KXSampleFiles::StartTimeText(kx::Now() - 1), "0.5"};
    // Cancel at box k comes after k answers, so exactly k + 1 requests are recorded and no file
    // appears.
    for (int cancelledAt = 0; cancelledAt < 3; ++cancelledAt) {
        dialogs.Clear();
        for (int i = 0; i < cancelledAt; ++i)
            dialogs.Queue(TKXDialogAnswer::Input(answers[i]));
        dialogs.Queue(TKXDialogAnswer::Cancel());
        item->trigger();
        EXPECT_EQ(dialogs.Requests().size(), cancelledAt + 1);
        EXPECT_EQ(DataFiles(), before) << "cancelled in box " << cancelledAt + 1;
    }

    // The boxes as the user sees them: caption, question and proposed answer.
    dialogs.Clear();
    // With no answer queued, the command stops after the first box, which proposes 25 files.
    item->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(dialogs.Requests()[0].Kind, KXDialogs::TKXDialogKind::InputText);
    EXPECT_EQ(Str(dialogs.Requests()[0].Caption), "Create Data Files");
    EXPECT_EQ(Str(dialogs.Requests()[0].Text), "Number of Files:");
    EXPECT_EQ(Str(dialogs.Requests()[0].Details), "25");

    // A count that is not a whole number from 1 to 10,000 is told in its box, which
    // asks again; nothing is written.
    for (const QString &bad : {QString("0"), QString("abc"), QString("10001"), QString("2.5"), QString("")}) {
        dialogs.Clear();
        dialogs.Queue(TKXDialogAnswer::Input(bad));
        item->trigger();
        ASSERT_EQ(dialogs.Messages().size(), 1) << Str(bad);
        EXPECT_EQ(Str(dialogs.Messages()[0]), Str(ZelLang::LangText(503)));
        ASSERT_EQ(dialogs.Requests().size(), 3) << Str(bad); // the box, the message, the box again
        EXPECT_EQ(Str(dialogs.Requests()[2].Text), "Number of Files:");
        EXPECT_EQ(DataFiles(), before);
    }

    // The start is cut to whole seconds, the precision the file names carry, so the name built
    // below matches exactly.
    const kx::TDateTime start = kx::TruncToSecond(kx::Now() - 1);
    dialogs.Clear();
    dialogs.Queue(TKXDialogAnswer::Input("3"));
    // "yesterday" is no start time: message text 508 is shown and the start time is asked again,
    // as the list of prompts shows.
    dialogs.Queue(TKXDialogAnswer::Input("yesterday"));
    dialogs.Queue(TKXDialogAnswer::Input(KXSampleFiles::StartTimeText(start)));
    dialogs.Queue(TKXDialogAnswer::Input("0.5"));
    item->trigger();
    const QStringList prompts = [&] {
        QStringList texts;
        for (const auto &request : dialogs.Requests())
            texts << request.Text;
        return texts;
    }();
    EXPECT_EQ(
        Str(prompts.join(" | ")),
        Str(QStringList{"Number of Files:", "Start Time:", ZelLang::LangText(508), "Start Time:", "Std. Dev.:"}.join(
            " | ")));
    EXPECT_EQ(DataFiles().size(), before.size() + 3);
    // Every file there before is still there; the new ones start a minute after the start.
    for (const QString &name : before)
        EXPECT_TRUE(DataFiles().contains(name));
    // For a start of 2026-03-04 05:06:07 the first file would be Door_260304 050707.txt, one
    // minute after the start.
    const QString first = "Door_" + kx::FormatDateTime(u"YYMMDD HHNNSS", kx::IncMinute(start, 1)) + ".txt";
    EXPECT_TRUE(DataFiles().contains(first)) << Str(first);
    // The list shows them.
    EXPECT_EQ(form->App().Project().Data().TotalCount(), before.size() + 3);
    // Every queued answer was used, so no box was skipped or asked for twice.
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(MainFormServiceTest, SampleFilesQuestionsSpeakTheProgramsLanguage)
{
    auto form = NewForm();
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman); // as the settings dialog sets it
    form->Service().ToggleServiceMode();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    dialogs.Queue(TKXDialogAnswer::Input("2"));
    // The count is answered and the start time cancelled, so two boxes are seen and nothing is
    // written.
    dialogs.Queue(TKXDialogAnswer::Cancel());
    Find<QAction>(*form, "MIExtraSampleData")->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 2);
    EXPECT_EQ(Str(dialogs.Requests()[0].Caption), "Datendateien erstellen");
    EXPECT_EQ(Str(dialogs.Requests()[0].Text), "Anzahl der Dateien:");
    EXPECT_EQ(Str(dialogs.Requests()[1].Text), "Startzeit:");
}

TEST_F(MainFormServiceTest, SampleFilesWithoutAProjectSaySo)
{
    auto form = NewForm();
    form->Service().ToggleServiceMode();
    auto *tree = Find<QTreeWidget>(*form, "Tree");
    // The first top-level item is the SEQ folder, which loads no project.
    form->Browser().SelectTreeItem(tree->topLevelItem(0)); // the SEQ folder: no project
    ASSERT_TRUE(form->App().Project().SEQName().isEmpty());
    Find<QAction>(*form, "MIExtraSampleData")->trigger();
    // The only request is the message; no input box is shown.
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(Str(dialogs.Messages().value(0)), Str(ZelLang::LangText(ZelLang::txtNoProjectLoaded)));
}

TEST(KXSampleFiles, ReadsEachAnswer)
{
    const kx::TDateTime start = kx::EncodeDateTime(2026, 3, 4, 5, 6, 7);
    EXPECT_EQ(KXSampleFiles::ReadStartTime(KXSampleFiles::StartTimeText(start)), start);
    // Text that is no date gives an empty result rather than some default time.
    EXPECT_FALSE(KXSampleFiles::ReadStartTime("yesterday"));
    struct TCase
    {
        const char *Text;
        std::optional<int> Count;
        std::optional<double> StdDev;
    };
    // The same text can be valid for one reader and not the other: "0" is no count but a standard
    // deviation of 0, while " 10000 " is a count, with its spaces allowed, but not a standard
    // deviation.
    const TCase cases[] = {
        {"1", 1, 1.0},
        {" 10000 ", 10000, std::nullopt},
        {"10001", std::nullopt, std::nullopt},
        {"0", std::nullopt, 0.0},
        {"-1", std::nullopt, std::nullopt},
        {"0.5", std::nullopt, 0.5},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(KXSampleFiles::ReadCount(c.Text), c.Count) << c.Text;
        EXPECT_EQ(KXSampleFiles::ReadStdDev(c.Text), c.StdDev) << c.Text;
    }
}

TEST_F(MainFormServiceTest, SettingsCommandAppliesAndRetranslates)
{
    auto form = NewForm();
    const QString station = StationFile();
    // The station file is read as raw bytes so a Cancel can be checked to leave it unchanged byte
    // for byte.
    const QByteArray before = [&] {
        QFile f(station);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    dialogs.Queue(TKXDialogAnswer::Cancel());
    Find<QAction>(*form, "MISettings")->trigger();
    QFile unchanged(station);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_TRUE(unchanged.readAll() == before);

    // The answer acts on the real dialog. setCurrentIndex alone does not emit activated, so the
    // signal is emitted as a user's choice would.
    dialogs.Queue(TKXDialogAnswer::Acting([](QDialog &dialog) {
        auto *language = dialog.findChild<QComboBox *>("ComboLanguage");
        language->setCurrentIndex(1);
        emit language->activated(1);
        dialog.findChild<QLineEdit *>("EditFilterCount")->setText("3");
        dialog.accept();
        return dialog.result();
    }));
    Find<QAction>(*form, "MISettings")->trigger();
    // The window is translated at once: the Settings item already carries the German caption.
    EXPECT_EQ(Str(Find<QAction>(*form, "MISettings")->text().remove('&')), "Einstellungen...");
    EXPECT_EQ(form->App().Settings().FilterCount, 3);
    kx::TMemIniFile ini(station);
    // Both the filter count and the language are written to the station file, not only applied in
    // memory.
    EXPECT_EQ(Str(ini.ReadString("Settings", "Filter Count", "")), "3");
    EXPECT_EQ(Str(ini.ReadString("Settings", "Language", "")), "7");
}

} // namespace
