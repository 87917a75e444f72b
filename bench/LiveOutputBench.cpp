// The main window's live refresh and output on a station of its own (offscreen):
//   - a TCP notice with SEQ (the project loaded again, its index of 125 files rebuilt)
//     from the client's write to the repainted page, and a notice with FILENAME only;
//   - a refresh-timer tick that finds no new file among 20,000 in the data folder,
//     the decision not to repaint included: the usual tick, where the folder has not
//     changed, and a tick that lists the folder all the same;
//   - the PDF export of a project of 20 pages through the main window (compare with
//     ReportBench's BM_ExportPdf, the renderer alone).
//
//   build/release/bench/LiveOutputBench
#include "BenchStation.h"

#include "app/dialogs/KXApplication.h"
#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMLiveRefresh.h"
#include "app/main/KXMMain.h"
#include "app/settings/KXMApp.h"
#include "core/KXProject.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A program folder with the example project, a copy of it with 20 pages ("Door20":
// the example's characteristics once per group "Group 01" .. "Group 19", and the
// project's front page), `files` sample measurements of the example, and live refresh
// by TCP on a free port.
class TLiveStation : public kxbench::TBenchStation
{
public:
    explicit TLiveStation(int files) : Port(FreePort())
    {
        WriteSettings(QStringLiteral("Live Method=1\r\nTCP Port=%1\r\n").arg(Port));
        WriteExampleCopies(QStringLiteral("Door20"), 19 * ExampleChars());
        WriteSamples(QStringLiteral("Door"), files);
    }
    const int Port;
};

// The main window shown offscreen on the example project, listening.
struct TLiveWindow
{
    explicit TLiveWindow(const TLiveStation &station) : Form({QStringLiteral("PROJECT=Door")}, station.Exe())
    {
        Form.resize(1600, 900);
        Form.show();
        WaitFor([this] { return Form.PaintCount() > 0; });
        Form.ToolBtnTimerClick();
        Client.connectToHost(QHostAddress::LocalHost, quint16(station.Port));
        if (!Client.waitForConnected(5000))
            qFatal("no connection to the live server");
        WaitFor([this] { return Form.LiveRefresh().ConnectionCount() == 1; });
    }
    template<typename F>
    static void WaitFor(F done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Sends a notice and waits until it is handled and the page painted again.
    void Notice(const QByteArray &message)
    {
        const int notices = Form.LiveNoticeCount();
        const int paints = Form.PaintCount();
        Client.write(message + "\r\n");
        Client.flush();
        WaitFor([&] { return Form.LiveNoticeCount() > notices && Form.PaintCount() > paints; });
    }

    TMainForm Form;
    QTcpSocket Client;
};

TLiveStation &Station125()
{
    static TLiveStation station(int(kxbench::scaled(125, 10)));
    return station;
}

// The newest sample file's name, as a FILENAME value.
QByteArray NewestFile(const TLiveStation &station)
{
    const QStringList files = QDir(station.Path("data")).entryList({"Door*.txt"}, QDir::Files, QDir::Name);
    return '"' + files.last().toUtf8() + '"';
}

void BM_TcpNoticeWithSeqToRepaintedPage(benchmark::State &state)
{
    TLiveStation &station = Station125();
    TLiveWindow window(station);
    const QByteArray message = "SEQ=Door.seq FILENAME=" + NewestFile(station);
    for (auto _ : state)
        window.Notice(message);
    state.counters["indexed files"] = window.Form.App().Project().Data().TotalCount();
}
BENCHMARK(BM_TcpNoticeWithSeqToRepaintedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TcpNoticeFileNameOnlyToRepaintedPage(benchmark::State &state)
{
    TLiveStation &station = Station125();
    TLiveWindow window(station);
    const QByteArray message = "FILENAME=" + NewestFile(station);
    for (auto _ : state)
        window.Notice(message);
}
BENCHMARK(BM_TcpNoticeFileNameOnlyToRepaintedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// A timer tick that finds nothing new among 20,000 files, the decision that the page
// stays as it is included. `scan`: the folder changed a moment ago (a file removed, a
// temporary file renamed), so the files are listed and looked at; otherwise the
// folder's modification time says there is nothing to look for.
void TimerTickWithoutNewFile(benchmark::State &state, bool scan)
{
    static TLiveStation station(int(kxbench::scaled(20000, 50)));
    TMainForm form({QStringLiteral("PROJECT=Door")}, station.Exe());
    form.resize(1600, 900);
    form.show();
    TLiveWindow::WaitFor([&] { return form.PaintCount() > 0; });
    // A station that runs for weeks: the folder's last new file came a while ago, and
    // the timer has looked at it once since.
    const QString data = station.Path("data");
    const qint64 aMinuteAgo = QDateTime::currentSecsSinceEpoch() - 60;
    const struct timespec times[2] = {{aMinuteAgo, 0}, {aMinuteAgo, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(data).constData(), times, 0);
    form.RefreshTimerTimer();
    const int paints = form.PaintCount();
    for (auto _ : state) {
        if (scan)
            form.LiveRefresh().FolderWatch().Reset();
        form.RefreshTimerTimer();
        QCoreApplication::processEvents(); // a repaint, if one was asked for
    }
    state.counters["refreshes"] = form.LiveRefreshCount();
    state.counters["repaints"] = form.PaintCount() - paints;
}
void BM_TimerTickWithoutNewFile20000(benchmark::State &state)
{
    TimerTickWithoutNewFile(state, false);
}
BENCHMARK(BM_TimerTickWithoutNewFile20000)->Unit(benchmark::kMillisecond);
void BM_TimerTickScanWithoutNewFile20000(benchmark::State &state)
{
    TimerTickWithoutNewFile(state, true);
}
BENCHMARK(BM_TimerTickScanWithoutNewFile20000)->Unit(benchmark::kMillisecond);

// The main window's PDF export of a project of 20 pages at 600 dpi.
void BM_ExportPdf20Pages(benchmark::State &state)
{
    TLiveStation &station = Station125();
    TMainForm form({}, station.Exe());
    if (!form.SelectTreePath(QStringLiteral("Door20.seq")))
        qFatal("the project of 20 pages is not in the tree");
    KXDialogs::TKXQueuedDialogService dialogs;
    KXDialogs::TKXDialogServiceScope scope(dialogs);
    const QString fileName = station.Path("out/Door20.pdf");
    QDir().mkpath(station.Path("out"));
    for (auto _ : state) {
        dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(fileName));
        form.ExportPdf();
    }
    state.counters["pages"] = form.App().Project().GroupCount();
    state.counters["PDF KiB"] = double(QFileInfo(fileName).size()) / 1024;
}
BENCHMARK(BM_ExportPdf20Pages)->Unit(benchmark::kMillisecond)->Iterations(kxbench::smokeRun() ? 1 : 3);

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(TKXApplication)
