// The main window's settings command, session log, about box and service functions,
// on a copy of the example project.
#include "MainFormFixture.h"
#include "support/SmallDisk.h"

#include "app/dialogs/KXAbout.h"
#include "app/model/KXMeasFileText.h"
#include "app/service/KXSampleFilesDlg.h"
#include "app/service/KXSessionLogView.h"
#include "app/settings/KXSettingsDlg.h"
#include "core/KXData.h"
#include "core/KXSessionLog.h"
#include "core/platform/KxIniFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <stdexcept>

namespace {

using KXDialogs::TKXDialogAnswer;
using kxtest::Str;

class MainFormServiceTest : public kxtest::MainFormFixture
{
protected:
    static bool MenuShown(const TMainForm &form, const char *name)
    {
        return form.findChild<QMenu *>(QLatin1String(name))->menuAction()->isVisible();
    }
    QStringList DataFiles() const { return QDir(env.dir().file("data")).entryList(QDir::Files, QDir::Name); }
};

TEST_F(MainFormServiceTest, ServiceModeShowsAndHidesItsItems)
{
    auto form = NewForm();
    auto *txt = Find<QToolButton>(*form, "BtnMeasFile");
    EXPECT_FALSE(MenuShown(*form, "MIExtraService"));
    EXPECT_FALSE(MenuShown(*form, "MITools"));
    EXPECT_TRUE(txt->isHidden());

    form->ToggleServiceMode();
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
    form->ToggleServiceMode();
    Find<QAction>(*form, "ForceException1")->trigger();
    ASSERT_FALSE(dialogs.Requests().isEmpty());
    EXPECT_EQ(dialogs.Requests().last().Kind, KXDialogs::TKXDialogKind::ShowException);
    EXPECT_EQ(Str(dialogs.Requests().last().Text), "Exception");
}

TEST_F(MainFormServiceTest, TxtShowsTheFirstSelectedFileAndNothingWithoutSelection)
{
    auto form = NewForm();
    form->ToggleServiceMode();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    TKXData &data = form->App().Project().Data();
    auto *memo = Find<QPlainTextEdit>(*form, "MemoMeasFile");

    ASSERT_TRUE(data.LocateFirstSelected());
    const QString first = data.FilesData().AsString(TKXData::dfFileName);
    Find<QToolButton>(*form, "BtnMeasFile")->click();
    // The view shows line breaks as its own.
    EXPECT_EQ(Str(memo->toPlainText()),
              Str(KXMeasFileText::ReadForView(env.dir().file("data") + "/" + first).replace("\r\n", "\n")));
    EXPECT_FALSE(memo->toPlainText().isEmpty());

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
    const QString big = dir.write("big.txt", QByteArray(100, 'x'));
    const QString text = KXMeasFileText::ReadForView(big, 40);
    EXPECT_TRUE(text.startsWith(QString(40, u'x') + "\r\n["));
    EXPECT_EQ(Str(KXMeasFileText::ReadForView(big)), std::string(100, 'x'));
    EXPECT_THROW(KXMeasFileText::ReadForView(dir.file("missing.txt")), EInOutError);
    EXPECT_THROW(KXMeasFileText::ReadForView(dir.path()), EInOutError);
}

TEST_F(MainFormServiceTest, SessionLogIsShownAndSavedInItsLayout)
{
    auto form = NewForm();
    KXConst::AddLog("File filter updated", "(DATE >= 44893)");
    const QString saved = env.dir().file("out/KXMonitor.log");
    QDir().mkpath(env.dir().file("out"));

    // Cancel in the save dialog writes nothing.
    dialogs.Queue(TKXDialogAnswer::Button(QDialog::Accepted));
    dialogs.Queue(TKXDialogAnswer::Cancel());
    Find<QAction>(*form, "MIHelpSystemLog")->trigger();
    EXPECT_FALSE(QFile::exists(saved));
    ASSERT_EQ(dialogs.Requests().size(), 2);
    EXPECT_EQ(Str(dialogs.Requests()[1].Text), "KXMonitor.log");

    dialogs.Queue(TKXDialogAnswer::Button(QDialog::Accepted));
    dialogs.Queue(TKXDialogAnswer::FileName(saved));
    Find<QAction>(*form, "MIHelpSystemLog")->trigger();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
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
    kxtest::SmallDisk disk(env.dir().file("out"), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    auto form = NewForm();
    for (int i = 0; i < 400; ++i)
        KXConst::AddLog("File filter updated", QStringLiteral("(DATE >= %1)").arg(44893 + i));
    const QString saved = env.dir().write("out/KXMonitor.log", "the earlier log");
    disk.Fill(4096);
    dialogs.Queue(TKXDialogAnswer::Button(QDialog::Accepted));
    dialogs.Queue(TKXDialogAnswer::FileName(saved));
    Find<QAction>(*form, "MIHelpSystemLog")->trigger();
    EXPECT_EQ(kxtest::readBytes(saved), "the earlier log");
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages().front().contains("No space left on device")) << Str(dialogs.Messages().front());
    EXPECT_EQ(QDir(env.dir().file("out")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "KXMonitor.log"}));
}

TEST(KXSessionLogView, AModelOverAHundredThousandLines)
{
    TKXSessionLog log;
    for (int i = 0; i < TKXSessionLog::DefaultMaxLines; ++i)
        log.Add("Line", QString::number(i));
    TKXSessionLogDlg dialog(log);
    QAbstractItemModel *model = dialog.List()->model();
    EXPECT_EQ(model->rowCount(), TKXSessionLog::DefaultMaxLines);
    EXPECT_TRUE(model->index(0, 0).data().toString().endsWith(" 99999"));
    log.Add("Line", "newest");
    EXPECT_EQ(model->rowCount(), TKXSessionLog::DefaultMaxLines); // capped: the oldest went
    EXPECT_TRUE(model->index(0, 0).data().toString().endsWith(" newest"));
}

TEST_F(MainFormServiceTest, AboutBoxFromTheMenu)
{
    auto form = NewForm();
    Find<QAction>(*form, "MIHelpAbout")->trigger();
    TKXAboutBox *box = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *about = qobject_cast<TKXAboutBox *>(widget); about && about->isVisible())
            box = about;
    ASSERT_NE(box, nullptr);
    box->close();
}

TEST_F(MainFormServiceTest, SampleFilesAreCheckedWrittenAndListed)
{
    auto form = NewForm();
    form->ToggleServiceMode();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    const QStringList before = DataFiles();
    auto answer = [](const QString &count) {
        return TKXDialogAnswer::Acting([count](QDialog &dialog) {
            dialog.findChild<QLineEdit *>("EditCount")->setText(count);
            dialog.accept();
            return dialog.result();
        });
    };
    // Not a whole number from 1 to 10,000: a message, the dialog stays, nothing is written.
    for (const QString &bad : {QString("0"), QString("abc"), QString("10001"), QString("2.5"), QString("")}) {
        dialogs.Clear();
        dialogs.Queue(answer(bad));
        Find<QAction>(*form, "MIExtraSampleData")->trigger();
        ASSERT_EQ(dialogs.Messages().size(), 1) << Str(bad);
        EXPECT_EQ(Str(dialogs.Messages()[0]), Str(ZelLang::LangText(503)));
        EXPECT_EQ(DataFiles(), before);
    }
    dialogs.Clear();
    dialogs.Queue(answer("3"));
    Find<QAction>(*form, "MIExtraSampleData")->trigger();
    EXPECT_EQ(DataFiles().size(), before.size() + 3);
    // Every file there before is still there, unchanged in name.
    for (const QString &name : before)
        EXPECT_TRUE(DataFiles().contains(name));
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST(KXSampleFiles, ReadsTheRequest)
{
    kxtest::TempDir dir;
    QString error;
    QString field;
    const QString start = KXSampleFiles::StartTimeText(kx::EncodeDateTime(2026, 3, 4, 5, 6, 7));
    auto request = KXSampleFiles::ReadRequest("10000", start, "0.5", dir.path(), error, field);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Count, 10000);
    EXPECT_EQ(request->StartTime, kx::EncodeDateTime(2026, 3, 4, 5, 6, 7));
    EXPECT_EQ(request->StdDev, 0.5);
    EXPECT_FALSE(KXSampleFiles::ReadRequest("5", "yesterday", "0.5", dir.path(), error, field));
    EXPECT_EQ(Str(field), "EditStartTime");
    EXPECT_FALSE(KXSampleFiles::ReadRequest("5", start, "-1", dir.path(), error, field));
    EXPECT_EQ(Str(field), "EditStdDev");
    EXPECT_FALSE(KXSampleFiles::ReadRequest("5", start, "0.5", dir.file("none"), error, field));
    EXPECT_EQ(Str(field), "EditTargetDir");
}

TEST_F(MainFormServiceTest, SettingsCommandAppliesAndRetranslates)
{
    auto form = NewForm();
    const QString station = StationFile();
    const QByteArray before = [&] {
        QFile f(station);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    dialogs.Queue(TKXDialogAnswer::Cancel());
    Find<QAction>(*form, "MISettings")->trigger();
    QFile unchanged(station);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_TRUE(unchanged.readAll() == before);

    dialogs.Queue(TKXDialogAnswer::Acting([](QDialog &dialog) {
        auto *language = dialog.findChild<QComboBox *>("ComboLanguage");
        language->setCurrentIndex(1);
        emit language->activated(1);
        dialog.findChild<QLineEdit *>("EditFilterCount")->setText("3");
        dialog.accept();
        return dialog.result();
    }));
    Find<QAction>(*form, "MISettings")->trigger();
    EXPECT_EQ(Str(Find<QAction>(*form, "MISettings")->text().remove('&')), "Einstellungen...");
    EXPECT_EQ(form->App().Settings().FilterCount, 3);
    kx::TMemIniFile ini(station);
    EXPECT_EQ(Str(ini.ReadString("Settings", "Filter Count", "")), "3");
    EXPECT_EQ(Str(ini.ReadString("Settings", "Language", "")), "7");
}

} // namespace
