// Live refresh of the main window: switching it, the refresh timer, and notices over
// real TCP connections.
#include "MainFormFixture.h"

#include "app/main/KXMLiveRefresh.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMStatusPanels.h"
#include "core/measurements/KXData.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxError.h"
#include "layout/render/KXReport.h"
#include "support/TempDir.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTcpServer>
#include <QTcpSocket>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kxtest;

namespace {

// Sets a folder's modification time (TempDir's routine opens files, not folders).
void SetFolderTime(const QString &folder, const QDateTime &when)
{
    const struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}

// A port nothing listens on right now.
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class MainFormLiveTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        port = FreePort();
        WriteStationSettings({"Live Method=1", QStringLiteral("TCP Port=%1").arg(port), "Refresh Interval=1"});
    }

    QStringList DataFiles() const { return QDir(env.dir().file("data")).entryList({"*.txt"}, QDir::Files, QDir::Name); }
    // A second project beside the first, with the same pages.
    void AddSecondProject() { QFile::copy(SeqDir() + "/Door.seq", SeqDir() + "/Door2.seq"); }

    // A connected client.
    std::unique_ptr<QTcpSocket> Connect()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(port));
        EXPECT_TRUE(socket->waitForConnected(5000));
        return socket;
    }
    // Sends bytes and waits until the window has handled `notices` notices in all.
    static bool Send(QTcpSocket &socket, const QByteArray &bytes, const TMainForm &form, int notices)
    {
        socket.write(bytes);
        socket.flush();
        return QTest::qWaitFor([&] { return form.Live().NoticeCount() >= notices; }, 5000);
    }
    static QString Status(const TMainForm &form) { return Find<QLabel>(form, "StatusPanel3")->text(); }
    static QString CurrentMeasID(TMainForm &form)
    {
        TKXData &data = form.App().Project().Data();
        return data.DataSet().Eof() ? QString() : data.DataSet().AsString(TKXData::dfMeasID);
    }
    static bool FileMenuEnabled(const TMainForm &form)
    {
        return Find<QMenu>(form, "MIFile")->menuAction()->isEnabled();
    }

    // A FILENAME value: the sample files' names hold a blank.
    static QByteArray Quoted(const QString &name) { return '"' + name.toUtf8() + '"'; }

    // A new measurement that sorts after the others, stamped a little in the future
    // so that it is the newest; returns its name.
    QString AddNewestFile(const QString &suffix = "Z")
    {
        const QStringList files = DataFiles();
        const QString arrival = files.last().chopped(5) + suffix + ".txt";
        QFile::copy(env.dir().file("data/" + files.last()), env.dir().file("data/" + arrival));
        TempDir::setModified(env.dir().file("data/" + arrival), QDateTime::currentDateTime().addSecs(5));
        return arrival;
    }
    // The page as the view draws it: its pixels of the warning's red.
    static int WarningPixels(TMainForm &form)
    {
        const QImage shot = form.PageArea().PageView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 140 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    }
    // The colour around the page, in the view's top-left corner.
    static QColor BackgroundColour(TMainForm &form)
    {
        return form.PageArea().PageView()->grab(QRect(0, 0, 1, 1)).toImage().pixelColor(0, 0);
    }
    static bool PageShown(TMainForm &form)
    {
        return static_cast<TKXMPageView *>(form.PageArea().PageView())->PageVisible() && form.CurrentPage() > 0;
    }
    static int LogLines(const QString &caption) { return int(KXConst::SessionLog().Text().count(caption)); }

    int port = 0;
};

} // namespace

TEST_F(MainFormLiveTest, TheToolButtonOpensAndClosesTheServer)
{
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    auto *button = Find<QToolButton>(*form, "ToolBtnTimer");
    button->click();
    EXPECT_TRUE(form->Live().IsOn());
    EXPECT_TRUE(button->isChecked());
    EXPECT_FALSE(FileMenuEnabled(*form));
    EXPECT_TRUE(form->Live().Refresh().Listening());
    EXPECT_EQ(Status(*form), QStringLiteral("Listening on port %1...").arg(port));

    auto client = Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Live().Refresh().ConnectionCount() == 1; }, 5000));
    EXPECT_EQ(Status(*form), QStringLiteral("Listening on port %1 (connected)").arg(port));
    client->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Live().Refresh().ConnectionCount() == 0; }, 5000));
    EXPECT_EQ(Status(*form), QStringLiteral("Listening on port %1...").arg(port));

    form->App().Report().SetWarning("Check gauge 2");
    button->click();
    EXPECT_FALSE(form->Live().IsOn());
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(FileMenuEnabled(*form));
    EXPECT_FALSE(form->Live().Refresh().Listening());
    EXPECT_TRUE(form->App().Report().Warning().isEmpty()) << "switching live mode off removes the warning";
    EXPECT_EQ(Status(*form), "");
}

TEST_F(MainFormLiveTest, APortThatIsTakenLeavesLiveModeOffAndNamesThePort)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, quint16(port)));
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    try {
        form->Live().Toggle();
        FAIL() << "no error";
    } catch (const EInOutError &error) {
        EXPECT_TRUE(error.Message().contains(QString::number(port))) << Str(error.Message());
    }
    EXPECT_FALSE(form->Live().IsOn());
    EXPECT_FALSE(Find<QToolButton>(*form, "ToolBtnTimer")->isChecked());
    EXPECT_TRUE(FileMenuEnabled(*form));
    EXPECT_FALSE(form->Live().Refresh().Listening());
    // Freed, the next click works.
    squatter.close();
    form->Live().Toggle();
    EXPECT_TRUE(form->Live().IsOn());
}

TEST_F(MainFormLiveTest, APrivilegedPortSaysWhatItNeeds)
{
    // Taken, for a user with the rights to listen there; refused, for anyone else.
    QTcpServer squatter;
    squatter.listen(QHostAddress::Any, 777);
    WriteStationSettings({"Live Method=1", "TCP Port=777"});
    auto form = NewForm();
    try {
        form->Live().Toggle();
        FAIL() << "no error";
    } catch (const EInOutError &error) {
        EXPECT_TRUE(error.Message().contains("777"));
        EXPECT_TRUE(error.Message().contains("1024"));
    }
    EXPECT_FALSE(form->Live().IsOn());
}

TEST_F(MainFormLiveTest, ANoticeSelectsItsFileAndKeepsThePage)
{
    const QStringList files = DataFiles();
    ASSERT_GE(files.size(), 3);
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->GoToPage(2);
    form->Live().Toggle();
    auto client = Connect();

    ASSERT_TRUE(Send(*client, "FILENAME=" + Quoted(files[1]) + " WARNING=\"Check\tgauge 2\"\r\n", *form, 1));
    TKXData &data = form->App().Project().Data();
    EXPECT_EQ(data.SelectedCount(), 1);
    EXPECT_EQ(CurrentMeasID(*form), files[1]);
    EXPECT_EQ(form->CurrentPage(), 2) << "the page shown stays";
    EXPECT_EQ(Str(form->App().Report().Warning()), "Check gauge 2");
    EXPECT_EQ(Str(Status(*form)), Str("Received: FILENAME=\"" + files[1] + "\" WARNING=\"Check gauge 2\""));

    // The whole message as the name, and a mask: every match selected, the first shown.
    ASSERT_TRUE(Send(*client, files[0].toUtf8() + "\r\n", *form, 2)); // the blank is part of the name
    EXPECT_EQ(CurrentMeasID(*form), files[0]);
    EXPECT_TRUE(form->App().Report().Warning().isEmpty()) << "no WARNING clears it";
    const QString prefix = files[0].left(files[0].size() - 6);
    const int matching = int(files.filter(prefix).size());
    ASSERT_TRUE(Send(*client, "FILENAME=" + Quoted(prefix + "*") + "\r\n", *form, 3));
    EXPECT_EQ(data.SelectedCount(), matching);

    // "_" is no wildcard: a name with another character in its place finds nothing.
    QString lookalike = files[0];
    const qsizetype underscore = lookalike.indexOf(u'_');
    ASSERT_GE(underscore, 0);
    lookalike[underscore] = u'X';
    ASSERT_TRUE(Send(*client, "FILENAME=" + Quoted(lookalike) + "\r\n", *form, 4));
    EXPECT_EQ(data.SelectedCount(), 0);
    EXPECT_EQ(Str(form->App().Report().Warning()), Str("File not found\r\n" + lookalike.chopped(4)));
}

TEST_F(MainFormLiveTest, NoticesWaitingTogetherGiveWayToTheLastPerProject)
{
    AddSecondProject();
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto client = Connect();
    // Two for the project shown: only the last is handled.
    ASSERT_TRUE(Send(*client, "FILENAME=" + Quoted(files[2]) + "\r\nFILENAME=" + Quoted(files[1]) + "\r\n", *form, 1));
    EXPECT_EQ(CurrentMeasID(*form), files[1]);
    EXPECT_EQ(form->Live().Refresh().Notices().ReplacedCount(), 1);

    // Two projects: each shows its page, in order; a notice without SEQ belongs to the
    // project switched to before it, and takes over its SEQ when that one gives way.
    KXConst::SessionLog().Clear();
    ASSERT_TRUE(Send(*client,
                     "SEQ=Door2.seq FILENAME=*\r\nSEQ=Door.seq FILENAME=" + Quoted(files[2])
                         + "\r\nFILENAME=" + Quoted(files[0]) + "\r\n",
                     *form, 3));
    EXPECT_EQ(form->Live().NoticeCount(), 3);
    const QString log = KXConst::SessionLog().Text(); // newest first
    EXPECT_GT(log.indexOf("Door2.seq"), log.indexOf("Door.seq")) << "Door2 came first";
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");
    EXPECT_EQ(CurrentMeasID(*form), files[0]);
}

TEST_F(MainFormLiveTest, AMessageInTwoChunksWaitsForItsEnd)
{
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto client = Connect();
    client->write("FILEN");
    client->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*form) == "Received: FILEN"; }, 5000));
    EXPECT_EQ(form->Live().NoticeCount(), 0) << "nothing else changes";
    ASSERT_TRUE(Send(*client, "AME=" + Quoted(files[0]) + "\r\n", *form, 1));
    EXPECT_EQ(CurrentMeasID(*form), files[0]);
}

// Gauges and scripts send a notice and close at once: the bytes that come with the
// close are read before the connection goes. The messages complete by then are
// handled; a part after the last message end is only shown, as any part is.
TEST_F(MainFormLiveTest, AClientThatClosesAtOnceIsHeardToItsLastMessageEnd)
{
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    for (int i = 1; i <= 5; ++i) {
        auto client = Connect();
        client->write("FILENAME=" + Quoted(files[i]) + "\r\nFILENAME=" + Quoted(files[0]));
        client->disconnectFromHost();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Live().NoticeCount() >= i; }, 5000)) << i;
        EXPECT_EQ(CurrentMeasID(*form), files[i]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Live().Refresh().ConnectionCount() == 0; }, 5000));
    }
    QTest::qWait(100);
    EXPECT_EQ(form->Live().NoticeCount(), 5) << "the parts after the message ends are no notices";
    EXPECT_EQ(CurrentMeasID(*form), files[5]);
}

TEST_F(MainFormLiveTest, EachConnectionHasItsOwnBuffer)
{
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto first = Connect();
    auto second = Connect();
    first->write("FILENAME=" + Quoted(files[0]));
    first->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*form).startsWith("Received: FILENAME="); }, 5000));
    // Another client comes, sends and goes: the first one's half notice is untouched.
    ASSERT_TRUE(Send(*second, "FILENAME=" + Quoted(files[2]) + "\r\n", *form, 1));
    EXPECT_EQ(CurrentMeasID(*form), files[2]);
    second->disconnectFromHost();
    auto third = Connect();
    third->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Live().Refresh().ConnectionCount() == 1; }, 5000));
    ASSERT_TRUE(Send(*first, "\r\n", *form, 2));
    EXPECT_EQ(CurrentMeasID(*form), files[0]);
}

TEST_F(MainFormLiveTest, AFloodWithoutMarkerClosesOnlyThatConnection)
{
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto good = Connect();
    auto flood = Connect();
    const QByteArray block(256 * 1024, 'x');
    flood->write(block);
    flood->write(QByteArray("\0\x01\xff", 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood->state() == QAbstractSocket::UnconnectedState; }, 10000))
        << "the server closes a connection that never ends its message";
    EXPECT_LE(Status(*form).size(), 10 + 500);
    EXPECT_EQ(form->Live().NoticeCount(), 0);
    ASSERT_TRUE(Send(*good, "FILENAME=" + Quoted(files[1]) + "\r\n", *form, 1));
    EXPECT_EQ(CurrentMeasID(*form), files[1]);
    EXPECT_TRUE(KXConst::DebugLog().contains("without a message end"));
}

TEST_F(MainFormLiveTest, SeqSwitchesTheProjectFoundInTheTreeOnly)
{
    AddSecondProject();
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto client = Connect();

    // The tree switches to the other project; the data folder holds none of its
    // measurements, so nothing is selected and the project view is cleared.
    ASSERT_TRUE(Send(*client, "SEQ=Door2.seq FILENAME=*\r\n", *form, 1));
    EXPECT_TRUE(form->Browser().SelectedTreePath().endsWith("/Door2.seq"));
    EXPECT_EQ(Str(form->App().Project().SEQName()), "");
    EXPECT_EQ(Str(Find<QLabel>(*form, "StatusPanel1")->text()), "");

    ASSERT_TRUE(Send(*client, "seq=Door filename=" + Quoted(files[0]) + "\r\n", *form, 2));
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");
    EXPECT_EQ(CurrentMeasID(*form), files[0]);

    // No such node, or one outside the tree: the index is emptied and the page says so.
    for (const char *seq : {"Nope.seq", "../seq/Door.seq", "/etc/passwd"}) {
        const int count = form->Live().NoticeCount();
        ASSERT_TRUE(
            Send(*client, "SEQ=" + QByteArray(seq) + " FILENAME=" + Quoted(files[0]) + "\r\n", *form, count + 1));
        EXPECT_EQ(form->App().Project().Data().SelectedCount(), 0) << seq;
        EXPECT_EQ(Str(form->App().Report().Warning()), "File not found:\r\n" + std::string(seq));
    }
    // A WARNING sent along wins over the texts of a failed notice.
    const int count = form->Live().NoticeCount();
    ASSERT_TRUE(Send(*client, "SEQ=Nope WARNING=Gauge\r\n", *form, count + 1));
    EXPECT_EQ(Str(form->App().Report().Warning()), "Gauge");
}

TEST_F(MainFormLiveTest, TheTimerPicksUpANewFileWhateverTheFolderTimeAndIgnoresQuietTicks)
{
    WriteStationSettings({"Live Method=0", "Refresh Interval=1"});
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    int newFiles = 0;
    bool timerRanDuringNewFile = true;
    form->Live().OnNewFile = [&](bool timerEnabled) {
        ++newFiles;
        timerRanDuringNewFile = timerEnabled;
    };
    form->Live().Toggle();
    EXPECT_TRUE(form->Live().IsOn());
    EXPECT_EQ(Str(Status(*form)), "") << "the panel holds the TCP state only";
    auto *timer = Find<QTimer>(*form, "RefreshTimer");
    EXPECT_TRUE(timer->isActive());
    timer->setInterval(40);

    // Quiet ticks: nothing reloaded.
    QTest::qWait(200);
    EXPECT_EQ(form->Live().RefreshCount(), 0);
    EXPECT_TRUE(timer->isActive());

    // A new measurement, the newest of all, arrives; the folder keeps an old time, as a
    // share or a coarse file system may.
    const QString data = env.dir().file("data");
    SetFolderTime(data, QDateTime::currentDateTime().addSecs(-600));
    QTest::qWait(200);
    const QStringList files = DataFiles();
    const QString newest = files.last();
    const QString arrival = newest.left(newest.size() - 5) + "Z.txt"; // sorts after, same project
    QFile::copy(env.dir().file("data/" + newest), env.dir().file("data/" + arrival));
    TempDir::setModified(env.dir().file("data/" + arrival), QDateTime::currentDateTime().addSecs(5));
    SetFolderTime(data, QDateTime::currentDateTime().addSecs(-600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Live().RefreshCount() >= 1; }, 2000));
    EXPECT_EQ(CurrentMeasID(*form), arrival);
    EXPECT_EQ(newFiles, 1);
    EXPECT_FALSE(timerRanDuringNewFile) << "the timer is stopped while it works";
    QTest::qWait(200);
    EXPECT_EQ(form->Live().RefreshCount(), 1);
    EXPECT_TRUE(timer->isActive());

    form->Live().Toggle();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(form->Live().IsOn());
    EXPECT_EQ(Str(Status(*form)), "");
}

TEST_F(MainFormLiveTest, AnErrorInARefreshIsReportedAndTheTimerGoesOn)
{
    WriteStationSettings({"Live Method=0", "Refresh Interval=1"});
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().OnNewFile = [](bool) { throw EInOutError("the gauge's share is gone"); };
    form->Live().Toggle();
    auto *timer = Find<QTimer>(*form, "RefreshTimer");
    timer->setInterval(40);
    const QStringList files = DataFiles();
    const QString arrival = files.last().chopped(5) + "Z.txt";
    QFile::copy(env.dir().file("data/" + files.last()), env.dir().file("data/" + arrival));
    TempDir::setModified(env.dir().file("data/" + arrival), QDateTime::currentDateTime().addSecs(5));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &request : dialogs.Requests())
                if (request.Kind == KXDialogs::TKXDialogKind::ShowException)
                    return true;
            return false;
        },
        3000));
    EXPECT_TRUE(KXConst::DebugLog().contains("the gauge's share is gone"));
    EXPECT_TRUE(timer->isActive()) << "refreshing goes on after an error";
}

TEST_F(MainFormLiveTest, AProjectThatFailsToLoadDuringANoticeOpensNoBox)
{
    // A project whose format file is missing: loading it by hand shows a message.
    QByteArray broken = readBytes(SeqDir() + "/Door.seq");
    broken.replace("$FORMAT Door.fmt", "$FORMAT Missing.fmt");
    env.dir().write("seq/Broken.seq", broken);
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto client = Connect();
    KXConst::SessionLog().Clear();
    messages.Clear();
    const qsizetype requests = dialogs.Requests().size();

    ASSERT_TRUE(Send(*client, "SEQ=Broken.seq FILENAME=*\r\n", *form, 1));
    EXPECT_TRUE(messages.Messages().isEmpty()) << "no box on the network path";
    EXPECT_EQ(dialogs.Requests().size(), requests);
    const QString log = KXConst::SessionLog().Text();
    EXPECT_TRUE(log.contains(QRegularExpression("Live notice +Error\\(s\\) found:"))) << Str(log);
    EXPECT_TRUE(form->Status().Warnings().contains("Live notice: Error(s) found")) << Str(form->Status().Warnings());

    // The next notice is handled as usual, and its success clears the warning.
    ASSERT_TRUE(Send(*client, "SEQ=Door FILENAME=" + Quoted(files[1]) + "\r\n", *form, 2));
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");
    EXPECT_EQ(CurrentMeasID(*form), files[1]);
    EXPECT_FALSE(form->Status().Warnings().contains("Live notice")) << Str(form->Status().Warnings());
}

TEST_F(MainFormLiveTest, TheNoticeAfterAMissStartsAfresh)
{
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto client = Connect();

    // Announced before it is written: a miss, the page says so.
    const QString arrival = files.last().chopped(5) + "Z.txt";
    ASSERT_TRUE(Send(*client, "FILENAME=" + Quoted(arrival) + "\r\n", *form, 1));
    EXPECT_EQ(form->App().Project().Data().SelectedCount(), 0);
    EXPECT_EQ(Str(form->App().Report().Warning()), Str("File not found\r\n" + arrival.chopped(4)));

    // Written, announced again: shown.
    EXPECT_EQ(AddNewestFile(), arrival);
    ASSERT_TRUE(Send(*client, "FILENAME=" + Quoted(arrival) + "\r\n", *form, 2));
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");
    EXPECT_EQ(CurrentMeasID(*form), arrival);
    EXPECT_TRUE(PageShown(*form));
    EXPECT_GT(form->App().Report().ObjectCount(), 0) << "the page's objects";
    EXPECT_TRUE(form->App().Report().Warning().isEmpty());

    // After another miss, a notice for a file the list held all along.
    ASSERT_TRUE(Send(*client, "FILENAME=Nope.txt\r\n", *form, 3));
    EXPECT_FALSE(PageShown(*form));
    ASSERT_TRUE(Send(*client, "FILENAME=" + Quoted(files[1]) + "\r\n", *form, 4));
    EXPECT_EQ(CurrentMeasID(*form), files[1]);
    EXPECT_TRUE(PageShown(*form));
}

TEST_F(MainFormLiveTest, AMissShowsAnEmptyPageWithItsWarning)
{
    auto form = NewForm();
    form->resize(1000, 700);
    form->show();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto client = Connect();
    EXPECT_EQ(WarningPixels(*form), 0);

    const struct
    {
        const char *Case;
        QByteArray Notice;
    } cases[] = {
        {"file not found", "FILENAME=Nope.txt\r\n"},
        {"a warning sent along", "FILENAME=Nope.txt WARNING=\"Check gauge 2\"\r\n"},
        {"an unknown project", "SEQ=Nope.seq FILENAME=Nope.txt\r\n"},
    };
    int notices = 0;
    for (const auto &c : cases) {
        ASSERT_TRUE(Send(*client, c.Notice, *form, ++notices)) << c.Case;
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->App().Report().Warning().isEmpty()) << c.Case;
        EXPECT_GT(WarningPixels(*form), 100) << c.Case << ": the warning is drawn";
        EXPECT_EQ(BackgroundColour(*form), QColor(Qt::white)) << c.Case << ": the project's node is still selected";
    }
    // Live mode off: the warning goes, and with it the empty page.
    form->Live().Toggle();
    QCoreApplication::processEvents();
    EXPECT_EQ(WarningPixels(*form), 0);
}

TEST_F(MainFormLiveTest, TheSameNoticeAgainIsHandledAgain)
{
    // A gauge that writes a file anew announces it again; the folder's time may stay.
    const QString data = env.dir().file("data");
    SetFolderTime(data, QDateTime::currentDateTime().addSecs(-600));
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto client = Connect();
    const QByteArray notice = "FILENAME=*\r\n";
    ASSERT_TRUE(Send(*client, notice, *form, 1));
    EXPECT_EQ(CurrentMeasID(*form), files.last());
    const int loads = LogLines("Meas. files loaded");

    ASSERT_TRUE(Send(*client, notice, *form, 2));
    EXPECT_EQ(LogLines("Meas. files loaded"), loads + 1) << "the folder looked at again";
    const QString arrival = AddNewestFile();
    SetFolderTime(data, QDateTime::currentDateTime().addSecs(-600));
    ASSERT_TRUE(Send(*client, notice, *form, 3));
    EXPECT_EQ(LogLines("Meas. files loaded"), loads + 2);
    EXPECT_EQ(CurrentMeasID(*form), arrival);
}

TEST_F(MainFormLiveTest, ABurstOfNoticesLeavesTheEventLoopServed)
{
    AddSecondProject();
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    auto client = Connect();

    // 1,000 notices in one write, for two projects by turns; the last one shows a file.
    QByteArray burst;
    for (int i = 0; i < 999; ++i)
        burst += i % 2 ? "SEQ=Door2.seq FILENAME=*\r\n" : "SEQ=Door.seq FILENAME=" + Quoted(files[i % 3]) + "\r\n";
    burst += "SEQ=Door.seq FILENAME=" + Quoted(files[1]) + "\r\n";
    const auto lastShown = [&] {
        return form->App().Project().SEQName() == "Door" && CurrentMeasID(*form) == files[1]
               && form->Live().Refresh().Notices().IsEmpty() && form->Live().Refresh().UnreadBytes() == 0;
    };
    // A timer of the window's event loop, as a menu click or a repaint would be served.
    int servedDuringBurst = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (form->Live().NoticeCount() > 0 && !lastShown())
            ++servedDuringBurst;
    });
    ticker.start();
    client->write(burst);
    client->flush();
    ASSERT_TRUE(QTest::qWaitFor(lastShown, 20000));
    ticker.stop();
    EXPECT_GE(servedDuringBurst, 1) << "the event loop had its turn between the two projects";
    EXPECT_LE(form->Live().NoticeCount(), 10) << "only the last notice per project is handled";
    EXPECT_GE(form->Live().Refresh().Notices().ReplacedCount(), 990);
}

TEST_F(MainFormLiveTest, ANewConnectionBeyondTheLimitTakesThePlaceOfTheSilentLongestAndIdleOnesGo)
{
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->Live().Toggle();
    KXConst::SessionLog().Clear();
    const int limit = TKXMLiveRefresh::ConnectionLimit();
    ASSERT_GE(limit, 1);
    ASSERT_LE(limit, 64);

    // Connected one by one while the window serves its event loop, as clients of their
    // own would. Once all places are taken, the first one speaks (a part of a message):
    // it is then no longer the silent longest.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < limit + 5; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->Live().Refresh().ConnectionCount() + form->Live().Refresh().MadeRoomCount() == i + 1; },
            5000));
        if (i == limit - 1) {
            clients[0]->write("FILENAME=");
            clients[0]->flush();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*form).startsWith("Received: FILENAME="); }, 5000));
        }
    }
    EXPECT_EQ(form->Live().Refresh().MadeRoomCount(), 5);
    EXPECT_EQ(form->Live().Refresh().ConnectionCount(), limit);
    const auto closed = [&](size_t i) { return clients[i]->state() == QAbstractSocket::UnconnectedState; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed(1) && closed(5); }, 10000)) << "the silent longest made room";
    EXPECT_FALSE(closed(0)) << "the one that spoke stays";
    EXPECT_FALSE(closed(6));
    EXPECT_EQ(LogLines("TCP connection closed"), 1) << "one line for a run of them";
    EXPECT_TRUE(KXConst::SessionLog().Text().contains("silent longest"));
    // The newest connection and the one that spoke are heard.
    ASSERT_TRUE(Send(*clients.back(), "FILENAME=" + Quoted(files[1]) + "\r\n", *form, 1));
    EXPECT_EQ(CurrentMeasID(*form), files[1]);
    ASSERT_TRUE(Send(*clients.front(), Quoted(files[2]) + "\r\n", *form, 2));
    EXPECT_EQ(CurrentMeasID(*form), files[2]);

    // Idle connections go after the time-out; a connection that speaks stays.
    form->Live().Refresh().SetIdleTimeout(300);
    QTcpSocket *talker = clients.front().get();
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [&] {
        talker->write("partial");
        talker->flush();
    });
    chatter.start(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Live().Refresh().ConnectionCount() == 1; }, 10000));
    chatter.stop();
    EXPECT_EQ(talker->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(LogLines("TCP connections closed"), 1) << "the run is counted once it is over";
    EXPECT_TRUE(KXConst::SessionLog().Text().contains("sent nothing for"));
}

TEST_F(MainFormLiveTest, AutoRefreshOnAfterAFilePickedByHandShowsTheNewest)
{
    WriteStationSettings({"Live Method=0", "Refresh Interval=1"});
    const QStringList files = DataFiles();
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    TKXData &data = form->App().Project().Data();
    // A file picked by hand: manual selection.
    ASSERT_TRUE(data.DataSet().Locate(TKXData::dfMeasID, files[0]));
    form->Browser().SetRecentMode(-1);
    data.UnselectAllRecords();
    data.SelectRecord(&data.DataSet());
    form->LoadSelection();
    ASSERT_EQ(data.SelectedCount(), 1);

    form->Live().Toggle();
    EXPECT_EQ(data.SelectedCount(), 1) << "the page is never left empty";
    data.LocateFirstSelected();
    EXPECT_EQ(Str(CurrentMeasID(*form)), Str(files.last()));
    EXPECT_EQ(form->App().RecentSampleCount(), 1);

    // A click in the list while live: the next tick selects the newest again, even
    // though nothing new came.
    ASSERT_TRUE(data.DataSet().Locate(TKXData::dfMeasID, files[2]));
    form->Browser().SetRecentMode(-1);
    data.UnselectAllRecords();
    data.SelectRecord(&data.DataSet());
    form->Live().Tick();
    data.LocateFirstSelected();
    EXPECT_EQ(Str(CurrentMeasID(*form)), Str(files.last()));
    EXPECT_EQ(form->App().RecentSampleCount(), 1);
}

TEST_F(MainFormLiveTest, TimerLiveModeAcrossProjectsStartsFromAnEmptyDataFolder)
{
    // A folder of projects shown together needs their shared format file.
    const QString line = SeqDir() + "/Line1";
    QDir().mkpath(line);
    QFile::copy(SeqDir() + "/Door.seq", line + "/Door.seq");
    QFile::copy(SeqDir() + "/Door.fmt", line + "/Door.fmt");
    const QStringList files = DataFiles();
    QDir().mkpath(env.dir().file("stock"));
    for (const QString &name : files)
        QFile::rename(env.dir().file("data/" + name), env.dir().file("stock/" + name));
    WriteStationSettings({"Live Method=0", "Refresh Interval=1", "FMS File=" + line + "/Door.fmt"});
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Line1"));
    EXPECT_EQ(form->App().Project().Data().TotalCount(), 0);
    form->Live().Toggle();
    auto *timer = Find<QTimer>(*form, "RefreshTimer");
    timer->setInterval(40);

    QFile::rename(env.dir().file("stock/" + files[3]), env.dir().file("data/" + files[3]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentMeasID(*form) == files[3]; }, 5000));
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door") << "the project of the first arrival";
    EXPECT_TRUE(PageShown(*form));
}
