// The main window's live refresh and output on a station of its own (offscreen):
//   - a TCP notice with SEQ (the project loaded again, its index of 125 files rebuilt)
//     from the client's write to the repainted page, and a notice with FILENAME only;
//   - a refresh-timer tick that finds no new file among 20,000 in the data folder,
//     the decision not to repaint included: the usual tick, where the folder has not
//     changed, and a tick that lists the folder all the same; and a tick that finds a
//     new file among them and shows it;
//   - a burst of 1,000 notices in one write: the longest time the window does not
//     serve its event loop;
//   - the PDF export of a project of 20 pages through the main window (compare with
//     ReportBench's BM_ExportPdf, the renderer alone).
//
//   build/release/bench/LiveOutputBench
#include "BenchStation.h"

#include "app/dialogs/KXApplication.h"
#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMLiveRefresh.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageView.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/project/KXProject.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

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
        WaitFor([this] { return Form.PageArea().PageView()->PagePaintCount() > 0; });
        Form.Live().Toggle();
        Client.connectToHost(QHostAddress::LocalHost, quint16(station.Port));
        if (!Client.waitForConnected(5000))
            qFatal("no connection to the live server");
        WaitFor([this] { return Form.Live().Refresh().ConnectionCount() == 1; });
    }
    template <typename F>
    static void WaitFor(F done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Sends a notice and waits until it is handled and the page painted again.
    void Notice(const QByteArray &message)
    {
        const int notices = Form.Live().NoticeCount();
        const int paints = Form.PageArea().PageView()->PagePaintCount();
        Client.write(message + "\r\n");
        Client.flush();
        WaitFor([&] {
            return Form.Live().NoticeCount() > notices && Form.PageArea().PageView()->PagePaintCount() > paints;
        });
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
// stays as it is included: the folder is listed at every tick, whatever its time says.
void BM_TimerTickWithoutNewFile20000(benchmark::State &state)
{
    static TLiveStation station(int(kxbench::scaled(20000, 50)));
    TMainForm form({QStringLiteral("PROJECT=Door")}, station.Exe());
    form.resize(1600, 900);
    form.show();
    TLiveWindow::WaitFor([&] { return form.PageArea().PageView()->PagePaintCount() > 0; });
    form.Live().Tick();
    const int paints = form.PageArea().PageView()->PagePaintCount();
    for (auto _ : state) {
        form.Live().Tick();
        QCoreApplication::processEvents(); // a repaint, if one was asked for
    }
    state.counters["refreshes"] = form.Live().RefreshCount();
    state.counters["repaints"] = form.PageArea().PageView()->PagePaintCount() - paints;
}
BENCHMARK(BM_TimerTickWithoutNewFile20000)->Unit(benchmark::kMillisecond);

// A timer tick over 20,000 files when a new measurement came since the last tick: the
// folder listed, the new file indexed and selected, the page painted again.
void BM_TimerTickNewFile20000(benchmark::State &state)
{
    static TLiveStation station(int(kxbench::scaled(20000, 50)));
    TMainForm form({QStringLiteral("PROJECT=Door")}, station.Exe());
    form.resize(1600, 900);
    form.show();
    TLiveWindow::WaitFor([&] { return form.PageArea().PageView()->PagePaintCount() > 0; });
    form.Live().SetOn(true);
    const QString data = station.Path("data");
    const QStringList files = QDir(data).entryList({"Door*.txt"}, QDir::Files, QDir::Name);
    QFile newest(QDir(data).filePath(files.last()));
    newest.open(QIODevice::ReadOnly);
    const QByteArray model = newest.readAll();
    form.Live().Tick();      // the live refresh's first look
    static int arrivals = 0; // over repetitions too: each file newer than all before
    for (auto _ : state) {
        state.PauseTiming();
        // Stamped a second apart, later than any file before: the newest each time.
        const QDateTime when = QDateTime::currentDateTime().addSecs(60 + ++arrivals);
        const QString name = QStringLiteral("Door_%1.txt").arg(when.toString(QStringLiteral("yyMMdd HHmmss")));
        kxbench::WriteFile(QDir(data).filePath(name), model);
        QFile file(QDir(data).filePath(name));
        file.open(QIODevice::ReadWrite);
        file.setFileTime(when, QFileDevice::FileModificationTime);
        file.close();
        state.ResumeTiming();
        form.Live().Tick();
        QCoreApplication::processEvents(); // the repaint it asked for
    }
    state.counters["refreshes"] = form.Live().RefreshCount();
    state.counters["indexed files"] = form.App().Project().Data().TotalCount();
}
BENCHMARK(BM_TimerTickNewFile20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 notices with SEQ in one write, as a gauge's buffer sends them after a network
// outage: how long the window goes at most without serving its event loop (a zero
// timer's longest gap, from the write until the last notice's file is shown), and how
// long the whole burst takes.
void BM_BurstOf1000Notices(benchmark::State &state)
{
    TLiveStation &station = Station125();
    TLiveWindow window(station);
    const QStringList files = QDir(station.Path("data")).entryList({"Door*.txt"}, QDir::Files, QDir::Name);
    TKXData &data = window.Form.App().Project().Data();
    const auto shown = [&data] {
        return data.DataSet().Eof() ? QString() : data.DataSet().AsString(TKXData::dfMeasID);
    };
    double longestStall = 0;
    int burst = 0;
    for (auto _ : state) {
        // Each burst ends on another file, so its end shows.
        const QString last = files[files.size() - 1 - (++burst % 2)];
        QByteArray notices;
        for (int i = 0; i < 999; ++i)
            notices += "SEQ=Door.seq FILENAME=\"" + files[i % files.size()].toUtf8() + "\"\r\n";
        notices += "SEQ=Door.seq FILENAME=\"" + last.toUtf8() + "\"\r\n";
        QElapsedTimer sinceTurn;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, double(sinceTurn.nsecsElapsed()) / 1e6);
            sinceTurn.restart();
        });
        turns.start();
        window.Client.write(notices);
        window.Client.flush();
        sinceTurn.start();
        TLiveWindow::WaitFor([&] { return shown() == last && window.Form.Live().Refresh().Notices().IsEmpty(); });
        longestStall = std::max(longestStall, double(sinceTurn.nsecsElapsed()) / 1e6);
    }
    state.counters["longest stall ms"] = longestStall;
    state.counters["notices handled"] = window.Form.Live().NoticeCount();
}
BENCHMARK(BM_BurstOf1000Notices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::smokeRun() ? 1 : 5);

// The main window's PDF export of a project of 20 pages at 600 dpi.
void BM_ExportPdf20Pages(benchmark::State &state)
{
    TLiveStation &station = Station125();
    TMainForm form({}, station.Exe());
    if (!form.Browser().SelectTreePath(QStringLiteral("Door20.seq")))
        qFatal("the project of 20 pages is not in the tree");
    KXDialogs::TKXQueuedDialogService dialogs;
    KXDialogs::TKXDialogServiceScope scope(dialogs);
    const QString fileName = station.Path("out/Door20.pdf");
    QDir().mkpath(station.Path("out"));
    for (auto _ : state) {
        dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(fileName));
        form.Output().ExportPdf();
    }
    state.counters["pages"] = form.App().Project().GroupCount();
    state.counters["PDF KiB"] = double(QFileInfo(fileName).size()) / 1024;
}
BENCHMARK(BM_ExportPdf20Pages)->Unit(benchmark::kMillisecond)->Iterations(kxbench::smokeRun() ? 1 : 3);

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(TKXApplication)
