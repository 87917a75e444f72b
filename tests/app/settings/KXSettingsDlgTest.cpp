// The settings dialog over a real application object in a user folder of its own:
// every control round-trips through the dialog into the station's settings file and
// back, bad input commits nothing, Cancel writes nothing.
#include "app/dialogs/KXDialogService.h"
#include "app/model/KXSettingsRules.h"
#include "app/settings/KXMApp.h"
#include "app/settings/KXSettingsDlg.h"
#include "app/ProgramLook.h"
#include "app/WheelTurn.h"
#include "support/SettingsTestEnv.h"
#include "core/common/KXLibColors.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxIniFile.h"
#include "layout/render/KXReport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>
#include "support/CaptionFit.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Converts to std::string so that gtest prints readable text for failed comparisons and trace
// labels.
std::string Str(const QString &s) { return s.toStdString(); }

// A file that cannot be opened reads as an empty array. A before-and-after comparison therefore
// treats an unreadable file as empty content rather than failing.
QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets its own folder environment, an application object started from a fake executable,
// and a recording message sink and queued dialog service. The scope members install the sink and
// the service for the fixture's lifetime. Members are built in declaration order and destroyed in
// reverse. So messageScope and dialogScope are built after the sink and service they take, and are
// torn down before them.
class KXSettingsDlgTest : public ::testing::Test
{
protected:
    // The current language is process-wide, so it is saved for TearDown and forced to English.
    // Expected captions and combo positions then do not depend on the machine.
    void SetUp() override
    {
        m_language = ZelLang::CurrentLanguage();
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
        // The executable is only a one-line shell script written into the test folder. It gives
        // the application a location inside that folder.
        exe = env.dir().write("bin/kxmonitor", "#!/bin/sh\n");
        app = std::make_unique<TKXMApp>(exe, nullptr);
        // stationFile is filled only here, through FindClientIni. Every helper below reads and
        // rewrites the file at that path.
        app->FindClientIni(stationFile);
        // The station starts from a written file, as after its first run.
        app->WriteSettings();
    }
    // Restores the language saved in SetUp, because several tests switch to German and the setting
    // outlives the fixture.
    void TearDown() override { ZelLang::SetCurrentLanguage(m_language); }

    // Rewrites the station's file with `lines` in [Settings] and reads it again.
    void StationFile(const QStringList &lines)
    {
        // stationFile must lie inside the test folder. The prefix plus one separator is cut to get
        // the relative name that write expects, so "/t/x" with file "/t/x/a.ini" gives "a.ini".
        // The whole file is replaced, so sections not named in `lines` are gone from disk.
        env.dir().write(stationFile.mid(env.dir().path().size() + 1),
                        ("[Settings]\r\n" + lines.join("\r\n") + "\r\n").toUtf8());
        // The application rereads the file just written, so the next dialog opens from these
        // values.
        app->ReadSettings();
    }
    QString Key(const QString &section, const QString &key)
    {
        kx::TMemIniFile ini(stationFile);
        return ini.ReadString(section, key, "<none>");
    }
    std::unique_ptr<TKXSettingsDlg> Dialog()
    {
        // Each call builds a fresh dialog from the application's current station settings and
        // shift schemas. Tests therefore see the effect of the previous ReadSettings or apply.
        return std::make_unique<TKXSettingsDlg>(app->StationSettings(), KXSettingsDialog::ShiftSchemas(*app), nullptr,
                                                0);
    }
    // OK as the user gives it; what the dialog then returns is put in force as the main
    // window does.
    void Confirm(TKXSettingsDlg &dlg)
    {
        // accept() may leave the dialog open when input is rejected. ConfirmedValues is therefore
        // dereferenced and applied only after result() reports Accepted.
        dlg.accept();
        if (dlg.result() == QDialog::Accepted)
            KXSettingsDialog::ApplySettings(*app, *dlg.ConfirmedValues(), &dlg);
    }
    // The dialog run through the dialog service, as the main window runs it.
    bool EditSettings(QWidget *parent)
    {
        // EditSettings yields an empty optional on cancel. Only a filled one is applied, and the
        // return value tells the test which happened.
        const auto edited = KXSettingsDialog::EditSettings(*app, parent);
        if (edited)
            KXSettingsDialog::ApplySettings(*app, *edited, parent);
        return edited.has_value();
    }

    template <typename T>
    static T *Find(const TKXSettingsDlg &dlg, const QString &name)
    {
        // A non-fatal expectation records the missing object name and lets the test go on. The
        // caller still receives the null pointer.
        T *widget = dlg.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << Str(name);
        return widget;
    }
    // Sets a control as a user would: an edit's text, "#n" a list's item, "1"/"0" a box.
    static void Set(TKXSettingsDlg &dlg, const QString &name, const QString &value)
    {
        // ASSERT in a void helper only leaves this helper, not the calling test.
        QWidget *widget = dlg.findChild<QWidget *>(name);
        ASSERT_NE(widget, nullptr) << Str(name);
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setText(value);
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // "#n" drops the '#' and reads the rest as an index, so "#12" selects item 12.
            const int index = value.mid(1).toInt();
            combo->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, which Qt sends only for user choices. It is
            // emitted by hand so the dialog's handlers for a user selection run as well.
            emit combo->activated(index);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // Only a box whose state differs from the wanted one is clicked, so the dialog's own
            // toggle handling runs exactly once. "1" means checked and any other text means
            // unchecked.
            if (button->isChecked() != (value == "1"))
                button->click();
        } else {
            FAIL() << "no way to set " << Str(name);
        }
    }
    static QString Shown(const TKXSettingsDlg &dlg, const QString &name)
    {
        // Uses the same encoding as Set ("#n" for lists, "1"/"0" for boxes), so a round trip
        // compares like with like. An unknown name yields "<no control>".
        QWidget *widget = dlg.findChild<QWidget *>(name);
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            return edit->text();
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            return "#" + QString::number(combo->currentIndex());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return button->isChecked() ? "1" : "0";
        return "<no control>";
    }

    // Declared first, so the folder exists before the application members and is removed last.
    kxtest::SettingsTestEnv env;
    // Collects messages raised while the scope below is installed.
    KXMsg::TKXRecordingMsgSink messages;
    KXMsg::TKXMsgSinkScope messageScope{messages};
    // Answers the dialogs raised during a test from its queue and records each request. Tests read
    // the requests with Requests() and reset them with Clear().
    KXDialogs::TKXQueuedDialogService dialogs;
    KXDialogs::TKXDialogServiceScope dialogScope{dialogs};
    QString exe;
    QString stationFile;
    std::unique_ptr<TKXMApp> app;

private:
    // The language in force before SetUp, put back by TearDown.
    ZelLang::TLanguageCode m_language = ZelLang::LangEnglish;
};

// --- every control into the file and back ----------------------------------------------------

struct TRoundTrip
{
    // Object name of the control, as Set and Shown look it up.
    const char *Control;
    QString Input; // as Set takes it
    // Section and key in the station file. Nested sections are written with backslashes, and one
    // keeps a trailing one.
    const char *Section;
    const char *Key;
    // Expected text in the file, which can differ from the input: "75.26" is stored as "75.3",
    // "All" as "0", and "0.5" as "0.50".
    QString Stored;                 // the value in the file
    // A null QString means "expect Input again". That differs from an explicit "", so the rows
    // with empty input spell out what is shown next time.
    QString ShownAgain = QString(); // what the next dialog shows; empty: Input
};

TEST_F(KXSettingsDlgTest, EveryControlReachesItsKeyAndComesBack)
{
    // The SEQ folder must exist, because a nonexistent folder is rejected in
    // BadInputKeepsTheDialogOpenAndCommitsNothing. The space in its name is part of the round
    // trip.
    const QString seq = env.dir().file("my seq");
    QDir().mkpath(seq);
    // Rows are not independent. Each one rewrites the file with only Language=9, yet the VScale
    // and Refresh Interval rows rely on what the row before left in force. Reordering the table
    // changes their expected values.
    const TRoundTrip cases[] = {
        {"EditSEQDir", seq, "Settings", "SEQ Directory", seq},
        {"ComboSEQEncoding", "#2", "Settings", "SEQ Encoding", "2"},
        {"EditMeasDir", "/data/meas", "Settings", "Data Directory", "/data/meas"},
        {"EditFMSFile", "/data/x.fms", "Settings", "FMS File", "/data/x.fms"},
        {"EditMeasMaxFileCount", "500", "Settings", "Max File Count", "500"},
        {"ComboMeasEncoding", "#1", "Settings", "Data Encoding", "1"},
        {"EditScanDir", "/data/scans", "Settings", "Scan Directory", "/data/scans"},
        {"EditDecimals", "3", "Settings", "Decimals", "3"},
        {"EditOKPercentLimit", "75.26", "Settings", "OK Percent Limit", "75.3", "75.3"},
        {"ComboUnmeasuredChars", "#3", "Settings", "Unmeasured Chars", "3"},
        {"ComboCharsWithoutSpecs", "#2", "Settings", "CharsWithoutSpecs", "2"},
        {"ChkMaskUnreasonable", "1", "Settings", "Mask Unreasonable", "1"},
        {"ComboPageSize", "#0", "Settings", "Page Size", "1"},
        {"ComboPageSize", "#6", "Settings", "Page Size", "261"},
        {"EditHdrHeight", "20", "Settings", "Page Header", "20"},
        {"EditFootHeight", "7", "Settings", "Page Footer", "7"},
        {"EditFootHeight", "", "Settings", "Page Footer", "0", "0"},
        {"ChkFirstPageDifferent", "0", "Settings\\Header\\", "FirstPageDifferent", "0"},
        {"EditConnectorPenSize", "1.5", "Settings\\Connector", "PenSize", "1.5"},
        {"ComboFeatShowSpecsAs", "#0", "Settings\\Feature Table", "SpecsAsDeviation", "0"},
        {"ChkFeatTableColsEvenly", "1", "Settings\\Feature Table", "Columns", "1"},
        {"ComboStatResult1", "#12", "Settings\\Stats", "Result1", "12"},
        {"ComboStatResult4", "#0", "Settings\\Stats", "Result4", "0"},
        {"EditLineChartM", "12", "Settings\\Line Chart", "M", "12"},
        {"EditLineChartM", "All", "Settings\\Line Chart", "M", "0"},
        {"ComboLineChartVScale", "#2", "Settings\\Line Chart", "VScale", "19"},
        {"ChkTrendChartBestFit", "0", "Settings\\Line Chart", "VScale", "3"} /* item 2 from the row before */,
        {"ChkTrendChartRegression", "1", "Settings\\Line Chart", "RegressionGraph", "1"},
        {"ChkTrendChartShowGaps", "1", "Settings\\Line Chart", "Show Gaps", "1"},
        {"ChkTrendChartHideUnreasonable", "1", "Settings\\Line Chart", "Hide unplausible", "1"},
        {"ComboTrendResult3", "#6", "Settings\\Line Chart", "Result3", "6"},
        {"EditScanResolution", "0.5", "Settings\\Scan Chart", "Resolution", "0.50", "0.5"},
        {"ChkScanFileNameLabel", "1", "Settings", "Scan FileNameFormat", "1"},
        {"EditFilterCount", "4", "Settings", "Filter Count", "4"},
        {"ChkClearFiltersAfterProjectChange", "1", "Settings", "ClearFiltersAfterProjectChange", "1"},
        {"EditRecent1", "0", "Settings", "RecentFiles1", "0"},
        {"EditRecent4", "100", "Settings", "RecentFiles4", "100"},
        {"EditRecent2", "", "Settings", "RecentFiles2", "5", "5"},
        {"ChkDateFilterDays", "1", "Settings", "Filter DateTime", "2"},
        {"ChkDateFilterDate", "1", "Settings", "Filter DateTime", "1"},
        {"ChkFilterShowFileCount", "1", "Settings", "ShowFileCount", "1"},
        {"ChkTCP", "1", "Settings", "Live Method", "1"},
        {"EditRefreshInterval", "30", "Settings", "Refresh Interval", "30"},
        {"EditRefreshInterval", "", "Settings", "Refresh Interval", "30", "30"} /* no number: kept */,
        {"EditTCPPort", "7777", "Settings", "TCP Port", "7777"},
        {"EditTCPMessageEnd", "#03", "Settings", "TCP Message End", "#03"},
        {"EditTCPMessageEnd", "END", "Settings", "TCP Message End", "END"},
        {"EditTCPFileError", "missing", "Settings", "Live FileErrorMsg", "missing"},
        {"ChkAutoNOKChars", "1", "Settings", "Live Content", "2"},
        {"EditScriptDir", "/opt/scripts", "Settings", "Script Directory", "/opt/scripts"},
        {"ChkAdvKeyField_Char", "1", "Settings", "MeasCharIdent", "1"},
    };
    for (const TRoundTrip &c : cases) {
        SCOPED_TRACE(c.Control + std::string(" = ") + Str(c.Input));
        // Resets the file before each row, so every row starts from the same single key on disk.
        StationFile({"Language=9"});
        {
            // The inner block destroys the confirmed dialog before the file is checked and a
            // second dialog is opened.
            auto dlg = Dialog();
            Set(*dlg, c.Control, c.Input);
            Confirm(*dlg);
            // On rejection, the texts of the dialog requests are printed to show why.
            ASSERT_EQ(dlg->result(), QDialog::Accepted) << Str(dialogs.Messages().join("|"));
        }
        // The file is checked before the reread below, so this checks what the confirm wrote and
        // not a reloaded value.
        EXPECT_EQ(Str(Key(c.Section, c.Key)), Str(c.Stored));
        // What the file holds is what the program now works with, and what the next
        // dialog shows.
        app->ReadSettings();
        // A fresh dialog built after ReadSettings shows what the program now holds for the
        // control.
        auto again = Dialog();
        EXPECT_EQ(Str(Shown(*again, c.Control)), Str(c.ShownAgain.isNull() ? c.Input : c.ShownAgain));
    }
    // After all rows, the queued service reports no unanswered requests.
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(KXSettingsDlgTest, ShowsDefaultsForValuesOutOfRangeAndTheMessageEndEscaped)
{
    // Each value lies outside what the dialog accepts, or is one the dialog does not show as such.
    // The expectations below pin what is displayed instead: Decimals=300 shows 1, TCP Port=70000
    // shows 777, and Filter Count=9 shows 0.
    StationFile({"Language=9", "Decimals=300", "TCP Port=70000", "Refresh Interval=0", "Filter Count=9",
                 "RecentFiles1=-1", "Page Size=5", "Live Content=7"});
    auto dlg = Dialog();
    EXPECT_EQ(Str(Shown(*dlg, "EditDecimals")), "1");
    EXPECT_EQ(Str(Shown(*dlg, "EditTCPPort")), "777");
    EXPECT_EQ(Str(Shown(*dlg, "EditRefreshInterval")), "10");
    EXPECT_EQ(Str(Shown(*dlg, "EditFilterCount")), "0");
    EXPECT_EQ(Str(Shown(*dlg, "EditRecent1")), "3");
    // Live Content=7 leaves the automatic choice on its show-all box.
    EXPECT_EQ(Str(Shown(*dlg, "ChkAutoShowAll")), "1");
    // The message end is absent from the file and shows as its default in the "#n" form that the
    // TCP Message End round-trip rows use.
    EXPECT_EQ(Str(Shown(*dlg, "EditTCPMessageEnd")), "#13#10");
    EXPECT_EQ(Str(Shown(*dlg, "ComboLanguage")), "#2"); // English after German in code order
}

TEST_F(KXSettingsDlgTest, OkWithoutChangesKeepsWhatTheControlsCannotShow)
{
    // The last hours, an OK colouring of text and a NOK colouring of the text have no
    // exact picture in the controls: confirming untouched keeps them.
    env.dir().write(stationFile.mid(env.dir().path().size() + 1),
                    "[Settings]\r\nLanguage=9\r\nFilter DateTime=3\r\nFilter Shift Schema=Nights\r\n"
                    "[Settings\\Feature Table]\r\nOKColor=1\r\nNOKColor=0\r\n");
    // Reading and writing once first puts the file in the program's own written form. The byte
    // comparison after OK is then not thrown off by the hand-written layout.
    app->ReadSettings();
    app->WriteSettings();
    const QByteArray before = ReadAll(stationFile);
    auto dlg = Dialog();
    Confirm(*dlg);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Str(QString::fromUtf8(ReadAll(stationFile))), Str(QString::fromUtf8(before)));
    // Filter DateTime=3 read from the file is the hours filter, and it stays in force after the
    // untouched OK.
    EXPECT_EQ(app->Project().Data().DateTimeFilter(), dtfHours);

    // Touching a pair commits what it shows.
    auto touched = Dialog();
    // The colour cell reacts to a released left button. The event is sent synchronously straight
    // to the label, so no window needs to be shown.
    QLabel *nokCell = Find<QLabel>(*touched, "PnlNOKColorCell");
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(nokCell, &click);
    Confirm(*touched);
    // After one click on the NOK cell, NOKColor is written as 2 while OKColor keeps the 1 it had.
    EXPECT_EQ(Str(Key("Settings\\Feature Table", "NOKColor")), "2");
    EXPECT_EQ(Str(Key("Settings\\Feature Table", "OKColor")), "1");
}

TEST_F(KXSettingsDlgTest, BadInputKeepsTheDialogOpenAndCommitsNothing)
{
    struct TBad
    {
        const char *Control;
        QString Input;
        // Index of the page the dialog must switch to in order to show the offending control.
        int Page;
    };
    // Cases include an empty number, a lone ".", values above or below range, and one too large
    // for an int. Each must be rejected with a message.
    const TBad cases[] = {
        {"EditSEQDir", "/no/such/folder", 0},
        {"EditTCPPort", "", 3},
        {"EditTCPPort", "70000", 3},
        {"EditTCPPort", "0", 3},
        {"EditScanResolution", "", 1},
        {"EditScanResolution", ".", 1},
        {"EditDecimals", "16", 1},
        {"EditFilterCount", "6", 2},
        {"EditRefreshInterval", "0", 3},
        {"EditOKPercentLimit", "120", 1},
        {"EditRecent3", "70000", 2},
        {"EditMeasMaxFileCount", "99999999999", 0},
    };
    // Snapshots of the file bytes and of the in-memory settings. Every rejected confirm must leave
    // both exactly as they were.
    const QByteArray before = ReadAll(stationFile);
    const TKXSettings settings = app->Settings();
    for (const TBad &c : cases) {
        SCOPED_TRACE(c.Control + std::string(" = ") + Str(c.Input));
        // Requests from the previous case are dropped, so the size check below counts only this
        // case's message.
        dialogs.Clear();
        auto dlg = Dialog();
        // Earlier fields changed as well: none of them may be applied.
        Set(*dlg, "EditSEQDir", env.dir().path());
        Set(*dlg, "ChkFirstPageDifferent", "0");
        Set(*dlg, c.Control, c.Input);
        Confirm(*dlg);
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(dlg->CurrentPage(), c.Page);
        // Exactly one message, with text, per rejected confirm.
        ASSERT_EQ(dialogs.Requests().size(), 1);
        EXPECT_FALSE(dialogs.Requests()[0].Text.isEmpty());
        EXPECT_TRUE(ReadAll(stationFile) == before);
        EXPECT_TRUE(app->Settings() == settings);
        // ChkFirstPageDifferent was cleared above, so a partial apply would turn this off.
        EXPECT_TRUE(app->Report().PageSetup().DifferentFirstPage);
    }
}

TEST_F(KXSettingsDlgTest, AChangedTCPPortIsSaidToWaitForTheNextStart)
{
    auto dlg = Dialog();
    // The note label saying the port takes effect at the next start.
    auto *note = dlg->findChild<QLabel *>("LTCPPortNote");
    ASSERT_NE(note, nullptr);
    // isVisible is true only when the widget and all its ancestors are shown. The dialog is
    // therefore shown, on the page holding the port.
    dlg->ShowPage(3);
    dlg->show();
    EXPECT_FALSE(note->isVisible());
    const QString port = Shown(*dlg, "EditTCPPort");
    Set(*dlg, "EditTCPPort", "47123");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(Str(note->text()), Str(ZelLang::LangText(ZelLang::txtTcpPortNextStart)));
    // Typing back the shown port hides the note again. The note follows the difference from the
    // port in use, not the mere fact of an edit.
    Set(*dlg, "EditTCPPort", port);
    EXPECT_FALSE(note->isVisible()) << "back to the port in use";
}

TEST_F(KXSettingsDlgTest, CancelWritesNothingAndGivesBackTheLanguage)
{
    StationFile({"Language=9"});
    const QByteArray before = ReadAll(stationFile);
    const TKXSettings settings = app->Settings();
    {
        auto dlg = Dialog();
        Set(*dlg, "EditDecimals", "2");
        Set(*dlg, "ChkTCP", "1");
        Set(*dlg, "ChkDateFilterDays", "1");
        // The language combo takes effect while the dialog is open. The test checks this through
        // the current language and the German window title.
        Set(*dlg, "ComboLanguage", "#1"); // Deutsch: in force at once
        EXPECT_EQ(ZelLang::CurrentLanguage(), ZelLang::LangGerman);
        EXPECT_EQ(Str(dlg->windowTitle()), Str(ZelLang::LoadText(111, ZelLang::LangGerman)));
        // Reject must hand back English and discard the other edits, including the date filter,
        // which stays off in the project.
        dlg->reject();
    }
    EXPECT_EQ(ZelLang::CurrentLanguage(), ZelLang::LangEnglish);
    EXPECT_TRUE(ReadAll(stationFile) == before);
    EXPECT_TRUE(app->Settings() == settings);
    EXPECT_EQ(app->Project().Data().DateTimeFilter(), dtfOff);

    // Through the dialog service, as the main window runs it.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Cancel());
    EXPECT_FALSE(EditSettings(nullptr));
    EXPECT_TRUE(ReadAll(stationFile) == before);
}

TEST_F(KXSettingsDlgTest, ConfirmedLanguageIsWrittenAndAResultChosenSurvivesRetranslation)
{
    StationFile({"Language=9"});
    // The Acting answer runs in place of the user while the dialog is executed. Its return value
    // is taken as the dialog's result.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Acting([](QDialog &dialog) {
        auto &dlg = static_cast<TKXSettingsDlg &>(dialog);
        Set(dlg, "ComboStatResult2", "#9");
        // Switching to German retranslates the dialog. The next line checks that item 9 chosen
        // just before is still selected afterwards.
        Set(dlg, "ComboLanguage", "#1");
        EXPECT_EQ(Str(Shown(dlg, "ComboStatResult2")), "#9");
        dlg.accept();
        return dlg.result();
    }));
    EXPECT_TRUE(EditSettings(nullptr));
    EXPECT_EQ(ZelLang::CurrentLanguage(), ZelLang::LangGerman);
    // Confirming writes the chosen language to the file as well as putting it in force.
    EXPECT_EQ(Str(Key("Settings", "Language")), "7");
    EXPECT_EQ(Str(Key("Settings\\Stats", "Result2")), "9");
    // A service that closes it as "OK" without its button still commits through it.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Button(QDialog::Accepted));
    EXPECT_TRUE(EditSettings(nullptr));
}

TEST_F(KXSettingsDlgTest, ReturnsWhatWasConfirmedAndLeavesPuttingItInForceToTheCaller)
{
    StationFile({"Language=9"});
    const QByteArray before = ReadAll(stationFile);
    // The values the dialog opens with. The application's own settings are later compared against
    // this copy to show that nothing was applied.
    const TKXStationSettings values = app->StationSettings();
    std::vector<int> chosen;
    // Execute reports each language choice through this callback, so the test records the order of
    // the calls.
    const auto recordLanguage = [&chosen](int language) { chosen.push_back(language); };
    auto editWith = [](bool confirm) {
        return KXDialogs::TKXDialogAnswer::Acting([confirm](QDialog &dialog) {
            auto &dlg = static_cast<TKXSettingsDlg &>(dialog);
            Set(dlg, "EditDecimals", "3");
            Set(dlg, "ChkDateFilterDays", "1");
            Set(dlg, "ComboLanguage", "#1"); // Deutsch
            confirm ? dlg.accept() : dlg.reject();
            return dlg.result();
        });
    };
    dialogs.Queue(editWith(true));
    // Execute is called directly with empty shift schemas and no parent, so nothing but the
    // returned values can carry the edits.
    const auto edited = TKXSettingsDlg::Execute(values, {}, nullptr, recordLanguage);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->Settings.Decimals, 3);
    EXPECT_EQ(edited->DateTimeFilter, dtfDays);
    EXPECT_EQ(edited->Language, ZelLang::LangGerman);
    // Choosing a language in the combo turns off UseSysLanguage in the returned settings.
    EXPECT_FALSE(edited->Settings.UseSysLanguage);
    EXPECT_EQ(chosen, std::vector<int>{ZelLang::LangGerman});
    // Nothing is in force or written before the caller applies it.
    EXPECT_EQ(ZelLang::CurrentLanguage(), ZelLang::LangEnglish);
    EXPECT_TRUE(app->Settings() == values.Settings);
    EXPECT_EQ(app->Project().Data().DateTimeFilter(), dtfOff);
    EXPECT_TRUE(ReadAll(stationFile) == before);

    // Cancel gives the language the dialog opened with back to the callback.
    chosen.clear();
    dialogs.Queue(editWith(false));
    EXPECT_FALSE(TKXSettingsDlg::Execute(values, {}, nullptr, recordLanguage).has_value());
    // On cancel the callback is called twice: first German from the combo, then English, the
    // language the dialog opened with.
    EXPECT_EQ(chosen, (std::vector<int>{ZelLang::LangGerman, ZelLang::LangEnglish}));
}

TEST_F(KXSettingsDlgTest, ColourBoxesUseTheColourChooserAndKeepItsCustomColours)
{
    // The chooser is replaced by a stub that always picks 0x00FF00 and sets the first custom
    // colour. The previous chooser is restored before the checks.
    const auto previous = KXLib::SetColorDialogFunction([](TColor &colour, KXLib::TCustomColors &custom) {
        colour = 0x00FF00;
        custom[0] = 0x123456;
        return true;
    });
    auto dlg = Dialog();
    Find<QPushButton>(*dlg, "PnlConnectorColor")->click();
    // Both buttons open the same stub, so both colours come out as 0x00FF00.
    Find<QPushButton>(*dlg, "BtnEmptyCell")->click();
    Confirm(*dlg);
    KXLib::SetColorDialogFunction(previous);
    EXPECT_EQ(app->Report().ObjectSettings().ConnectorColor, 0x00FF00);
    EXPECT_EQ(app->Report().ObjectSettings().FeatTableEmptyValueColor, 0x00FF00);
    // The chooser's custom colours reach the settings' CustomColors text, compared without regard
    // to case.
    EXPECT_TRUE(app->Settings().CustomColors.contains("123456", Qt::CaseInsensitive))
        << Str(app->Settings().CustomColors);
}

TEST_F(KXSettingsDlgTest, TheInstalledChooserAsksTheDialogServiceAndKeepsStoredCustomColours)
{
    StationFile({"Custom Colors=ColorA=123456"});
    // The chooser is cleared first, so InstallColourChooser is what routes the button to the
    // dialog service.
    const auto previous = KXLib::SetColorDialogFunction({});
    KXDialogs::InstallColourChooser();
    // The service answers the single ChooseColour request with pure green.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::ChosenColour(QColor(0, 0xFF, 0)));
    auto dlg = Dialog();
    Find<QPushButton>(*dlg, "PnlConnectorColor")->click();
    Confirm(*dlg);
    KXLib::SetColorDialogFunction(previous);
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(dialogs.Requests().front().Kind, KXDialogs::TKXDialogKind::ChooseColour);
    EXPECT_EQ(app->Report().ObjectSettings().ConnectorColor, 0x00FF00);
    const QString custom = app->Settings().CustomColors;
    // The stored ColorA stays first. The next line checks that ColorB, which the chooser never
    // set, keeps its unset value.
    EXPECT_TRUE(custom.startsWith("ColorA=123456,", Qt::CaseInsensitive)) << Str(custom);
    EXPECT_TRUE(custom.contains("ColorB=ffffffff", Qt::CaseInsensitive)) << "unset stays unset: " << Str(custom);
}

TEST_F(KXSettingsDlgTest, TheWheelChangesAListOnlyWithFocusAndScrollsThePageOtherwise)
{
    auto dlg = Dialog();
    // 760x480 makes the page with the result lists taller than the dialog, which the scroll bar
    // check below requires.
    dlg->resize(760, 480);
    dlg->show();
    // Without an active window, setFocus below would not give the list focus.
    QApplication::setActiveWindow(dlg.get());
    dlg->ShowPage(1);
    auto *scroll = qobject_cast<QScrollArea *>(Find<QStackedWidget>(*dlg, "PageCtrl")->currentWidget());
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the Charts page is longer than the dialog";
    auto *results = Find<QComboBox>(*dlg, "ComboStatResult1");
    // Index 5 leaves room for the wheel to move the selection either way, so any change shows.
    results->setCurrentIndex(5);
    // Scrolling the list into view moves the page down. A positive wheel turn can then scroll it
    // back up, and top > 0 guards that.
    scroll->ensureWidgetVisible(results);
    const int top = scroll->verticalScrollBar()->value();
    ASSERT_GT(top, 0);
    const int before = results->currentIndex();
    kxtest::TurnWheel(results, 1);
    EXPECT_EQ(results->currentIndex(), before) << "the pointer only rested on the list";
    EXPECT_LT(scroll->verticalScrollBar()->value(), top) << "the page scrolled instead";
    // A WheelFocus list would take focus from the wheel and change its item, which the first turn
    // must not do.
    EXPECT_NE(results->focusPolicy(), Qt::WheelFocus);

    results->setFocus();
    ASSERT_TRUE(results->hasFocus());
    kxtest::TurnWheel(results, 1);
    EXPECT_NE(results->currentIndex(), before) << "with the focus the wheel chooses";
}

TEST_F(KXSettingsDlgTest, EveryPageShowsItsCaptionsWholeInEnglishAndGerman)
{
    // The checks run under the program's look scope, so captions are measured as the program
    // renders them.
    const kxtest::ProgramLookScope look;
    for (const ZelLang::TLanguageCode language : {ZelLang::LangEnglish, ZelLang::LangGerman}) {
        ZelLang::SetCurrentLanguage(language);
        auto dlg = Dialog();
        dlg->show();
        for (int page = 0; page < 4; ++page) {
            dlg->ShowPage(page);
            // Lets the layout settle before the scroll bar and caption checks.
            QApplication::processEvents();
            auto *scroll = qobject_cast<QScrollArea *>(Find<QStackedWidget>(*dlg, "PageCtrl")->currentWidget());
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "page " << page << " in " << int(language);
            // CaptionFaults returns an empty string when every caption fits whole. Otherwise the
            // text describes what does not fit.
            EXPECT_EQ(kxtest::CaptionFaults(scroll->widget()), "") << "page " << page << " in " << int(language);
        }
        EXPECT_EQ(kxtest::CaptionFaults(dlg->Panel()), "");
    }
}

TEST_F(KXSettingsDlgTest, ArrowKeysInThePageListShowTheHighlightedPage)
{
    auto dlg = Dialog();
    auto *pages = Find<QWidget>(*dlg, "BtnGroup");
    // Trace: Down goes from 0 to 1 and then 2, Up goes back to 1, End jumps to 3 (the last of the
    // four pages), and Home returns to 0.
    for (const auto &[key, page] : {std::pair{Qt::Key_Down, 1}, std::pair{Qt::Key_Down, 2}, std::pair{Qt::Key_Up, 1},
                                    std::pair{Qt::Key_End, 3}, std::pair{Qt::Key_Home, 0}}) {
        QTest::keyClick(pages, key);
        EXPECT_EQ(dlg->CurrentPage(), page) << key;
    }
}

TEST_F(KXSettingsDlgTest, OpensCentredOnItsOwnerAndAlwaysOnTheFirstPage)
{
    // An owner as large as the screen: the dialog fits over its centre.
    QWidget owner;
    // The owner fills the available screen area, so a centred dialog fits completely over its
    // centre.
    owner.setGeometry(QApplication::primaryScreen()->availableGeometry());
    owner.show();
    QRect shownAt;
    int openedOn = -1;
    auto confirmOn = [&](int page) {
        // openedOn and shownAt are captured by reference and filled while the dialog runs. page is
        // copied, because the lambda outlives the confirmOn call.
        return KXDialogs::TKXDialogAnswer::Acting([&, page](QDialog &dialog) {
            auto &settings = static_cast<TKXSettingsDlg &>(dialog);
            openedOn = settings.CurrentPage();
            settings.show();
            shownAt = settings.frameGeometry();
            settings.ShowPage(page);
            settings.accept();
            return settings.result();
        });
    };
    dialogs.Queue(confirmOn(2));
    EXPECT_TRUE(EditSettings(&owner));
    // Up to the few pixels of the window frame.
    EXPECT_LE((shownAt.center() - owner.frameGeometry().center()).manhattanLength(), 8)
        << shownAt.x() << "," << shownAt.y() << " " << shownAt.width() << "x" << shownAt.height();
    EXPECT_EQ(openedOn, 0);
    dialogs.Queue(confirmOn(0));
    EXPECT_TRUE(EditSettings(&owner));
    // Although the previous run confirmed on page 2, the dialog opens on page 0 again.
    EXPECT_EQ(openedOn, 0) << "confirmed on View, opened again on General";
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Cancel());
    EXPECT_FALSE(EditSettings(&owner));
    // One request for each of the three runs, the cancelled one included.
    EXPECT_EQ(dialogs.Requests().size(), 3);
}

TEST_F(KXSettingsDlgTest, ButtonGroupSwitchesPagesAndSmallButtonsStep)
{
    auto dlg = Dialog();
    EXPECT_EQ(dlg->CurrentPage(), 0);
    // The ActAdvanced action selects page 3.
    dlg->findChild<QAction *>("ActAdvanced")->trigger();
    EXPECT_EQ(dlg->CurrentPage(), 3);
    Set(*dlg, "EditLineChartM", "1");
    // The down button wraps: 1 steps to "All", then "All" steps to 25. The StepSamplesM rows below
    // show the same sequence.
    Find<QPushButton>(*dlg, "BtnLineChartMDown")->click();
    EXPECT_EQ(Str(Shown(*dlg, "EditLineChartM")), "All");
    Find<QPushButton>(*dlg, "BtnLineChartMDown")->click();
    EXPECT_EQ(Str(Shown(*dlg, "EditLineChartM")), "25");
    Set(*dlg, "EditDecimals", "3");
    // 3 is the highest number of decimals, so the up button leaves it at 3.
    Find<QPushButton>(*dlg, "BtnDecUp")->click();
    EXPECT_EQ(Str(Shown(*dlg, "EditDecimals")), "3");
    Set(*dlg, "ChkSampleOffset", "0");
    // The offset edit is enabled only while its box is checked.
    EXPECT_FALSE(Find<QLineEdit>(*dlg, "EditSampleOffset")->isEnabled());
    Set(*dlg, "ChkSampleOffset", "1");
    Set(*dlg, "EditSampleOffset", "3");
    Set(*dlg, "ChkSampleOffset", "0");
    Confirm(*dlg);
    // An offset typed while the box was on is not kept once the box is cleared, so 0 is applied.
    EXPECT_EQ(app->Settings().LiveSampleOffset, 0);
}

TEST(KXSettingsRules, Steps)
{
    using namespace KXSettingsRules;
    struct TStep
    {
        const char *Text;
        int Delta;
        int Decimals;
        int Filters;
    };
    for (const TStep &s :
         {TStep{"3", 1, 3, 4}, TStep{"0", -1, 0, 0}, TStep{"x", 1, 1, 1}, TStep{"5", 1, 3, 5}, TStep{"9", -1, 2, 4}}) {
        EXPECT_EQ(StepDecimals(QString(s.Text), s.Delta), s.Decimals) << s.Text;
        EXPECT_EQ(StepFilterCount(QString(s.Text), s.Delta), s.Filters) << s.Text;
    }
    struct TM
    {
        const char *Text;
        int Delta;
        const char *Result;
    };
    // M wraps in both directions: 1 goes down to "All", "All" and "0" go down to 25, 25 goes up to
    // "All", and "All" goes up to 1.
    for (const TM &m : {TM{"2", -1, "1"}, TM{"1", -1, "All"}, TM{"All", -1, "25"}, TM{"0", -1, "25"},
                        TM{"25", 1, "All"}, TM{"All", 1, "1"}, TM{"7", 1, "8"}})
        EXPECT_EQ(Str(StepSamplesM(QString(m.Text), m.Delta, "All")), m.Result) << m.Text << m.Delta;
    // Vertical scale 18 is list item 1 with best fit on, and VScaleOf maps that pair back to 18.
    EXPECT_EQ(VScaleItem(18), 1);
    EXPECT_TRUE(VScaleBestFit(18));
    EXPECT_EQ(VScaleOf(1, true), 18);
    EXPECT_EQ(VScaleOf(-1, false), 1);
    // Inches: to the nearest hundredth, and back.
    EXPECT_EQ(Str(HeightToText(150, 1, u'.')), "0.50");
    // Reading "0.50" back returns the 150 that HeightToText turned into it, so the conversion
    // round-trips.
    EXPECT_EQ(HeightFromText(u"0.50", 1, u'.', 0.5), 150);
    // An empty text yields the value derived from the default passed in, while a non-number yields
    // -1.
    EXPECT_EQ(HeightFromText(u"", 0, u'.', 13), 154);
    EXPECT_EQ(HeightFromText(u"x", 0, u'.', 13), -1);
    EXPECT_EQ(ReadWholeNumber(u" 12 ", 0, 20).Value, 12);
    EXPECT_EQ(ReadWholeNumber(u"21", 0, 20).State, TNumberState::OutOfRange);
    EXPECT_EQ(ReadWholeNumber(u"1a", 0, 20).State, TNumberState::NoNumber);
    // A number too large for an int is reported as out of range, not as no number, as the
    // EditMeasMaxFileCount bad-input case expects.
    EXPECT_EQ(ReadWholeNumber(u"99999999999", 0, 20).State, TNumberState::OutOfRange);
}

} // namespace

namespace {

TEST_F(KXSettingsDlgTest, Renders)
{
    auto dlg = Dialog();
    // Tall enough that most of each page fits in the saved picture.
    dlg->resize(760, 900);
    dlg->show();
    for (int page = 0; page < 4; ++page) {
        dlg->ShowPage(page);
        QApplication::processEvents();
        // Saves each page as a PNG in the current directory and expects each save to succeed.
        EXPECT_FALSE(dlg->grab().save(QDir::currentPath() + QString("/KXSettingsDlg%1.png").arg(page)) == false);
    }
}

} // namespace
