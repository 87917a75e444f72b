// Start of the program on the example project, from the start of its process to the
// first page painted, next to a bare Qt program that shows an empty main window, in
// the same run, also with data folders of 20,000 and 100,000 measurement files; and the
// resident memory of the process after its start. The first page shows before the
// data folder is indexed and the values of its files are read; `complete_ms` is the
// time until the page has been painted with them.
//
// Each start is a process of its own (this program, started again in a child mode):
// it creates the application, gives it the program's style, builds the main window
// with its application object (folders, station settings, User.ini, the project tree,
// the project and the page, while a thread lists the data folder) and reports once the
// page has been painted.
//
//   build/release/bench/StartupBench                      (offscreen)
//   QT_QPA_PLATFORM=xcb build/release/bench/StartupBench   (on an X display)
#include "BenchStation.h"
#include "BenchSupport.h"

#include "app/dialogs/KXApplication.h"
#include "app/controls/KXImages.h"
#include "app/main/KXMDeferredWork.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMSystemAhead.h"
#include "app/controls/KXMStyle.h"
#include "core/project/KXProject.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A program folder of its own whose station settings open a copy of the example
// project and a data folder of `files` sample measurements.
class TStation : public kxbench::TBenchStation
{
public:
    explicit TStation(int files) { WriteSamples(QStringLiteral("Door"), files); }
};

class TBareWindow : public QMainWindow
{
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        ++Paints;
    }
};

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Wakes the child's event loop now and then, so that it can wait for events without
// spinning and still see a state it waits for. Not a QTimer: the program's own timers
// run the work it leaves until the first page is on screen.
class TWaker : public QObject
{
public:
    TWaker() { startTimer(20); }

protected:
    void timerEvent(QTimerEvent *) override {}
};

// Handles events until `done` holds, sleeping while there are none.
template <class Done>
void WaitUntil(Done done)
{
    const TWaker waker;
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The child process: starts as the program does (application, style, main window
// with its image collection) or as a bare Qt program with an empty main window, and
// reports "painted <resident KiB>" on its output once the first page (the window)
// is painted, then (the program) "complete" once the page with its values is.
int RunChild(int argc, char **argv)
{
    const bool bare = QByteArray(argv[1]) == "--child-bare";
    TKXApplication app(argc, argv);
    auto report = [] {
        std::printf("painted %ld\n", ResidentKiB());
        std::fflush(stdout);
    };
    if (bare) {
        TBareWindow window;
        window.resize(1600, 900);
        window.show();
        WaitUntil([&] { return window.Paints > 0; });
        report();
        return 0;
    }
    KXMSystemAhead::Load();
    KXMStyle::ApplyStyleAndPalette(app);
    TMainForm form({QStringLiteral("PROJECT=Door")}, QString::fromLocal8Bit(argv[2]));
    KXMStyle::ApplyStyleSheet(app);
    TKXDMImages images;
    form.resize(1600, 900);
    form.show();
    TKXMPageView &view = *form.PageArea().PageView();
    WaitUntil([&] { return view.PagePaintCount() > 0; });
    report();
    // The page is complete once painted after the work left until now: a step of ours
    // after the program's notes when that work ended. A paint may come in the same turn
    // of the event loop, or none at all when the work changed nothing on the page;
    // then one more turn, and else a paint of our own shows the page as it now is.
    bool workDone = false;
    int paintsAtWorkEnd = 0;
    if (auto *work = form.findChild<TKXMDeferredWork *>(); work && work->Pending()) {
        work->Add([&] {
            workDone = true;
            paintsAtWorkEnd = view.PagePaintCount();
        });
    } else {
        workDone = true; // the paint seen shows the page with its values
        paintsAtWorkEnd = view.PagePaintCount() - 1;
    }
    WaitUntil([&] { return workDone; });
    if (view.PagePaintCount() == paintsAtWorkEnd)
        QApplication::processEvents(QEventLoop::AllEvents);
    if (view.PagePaintCount() == paintsAtWorkEnd)
        view.repaint();
    std::printf("complete\n");
    std::fflush(stdout);
    form.close();
    return 0;
}

// Starts a child (see RunChild) and waits for its reports: seconds from the start of
// the process to its first paint, and its resident memory then (KiB); for the
// program also the seconds to the page painted with its values.
struct TChildStart
{
    double Seconds = 0;
    long ResidentKiB = 0;
    double CompleteSeconds = 0;
};
TChildStart StartChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray output;
    while (!output.contains('\n')) {
        if (!child.waitForReadyRead(30000))
            qFatal("the child %s did not report its first paint", qPrintable(arguments.join(' ')));
        output += child.readAllStandardOutput();
    }
    TChildStart result{double(timer.nsecsElapsed()) / 1e9, output.trimmed().split(' ').value(1).toLong()};
    if (arguments.value(0) == QStringLiteral("--child-main")) {
        while (output.count('\n') < 2) {
            if (!child.waitForReadyRead(30000))
                qFatal("the child did not report its complete page");
            output += child.readAllStandardOutput();
        }
        result.CompleteSeconds = double(timer.nsecsElapsed()) / 1e9;
    }
    child.waitForFinished(30000);
    return result;
}

using kxbench::Median;

// The program's start on `station` and a bare Qt program's, each a process of its own,
// alternately, so both see the same machine; each round gives the program's time over
// the bare window's. Reported: the median ratio and its range over the rounds, the
// median times (ms) and the program's resident memory after its first page.
void StartVsBareWindow(benchmark::State &state, TStation &station)
{
    std::vector<double> main, complete, bare, ratio;
    long resident = 0;
    for (auto _ : state) {
        const TChildStart started = StartChild({QStringLiteral("--child-main"), station.Exe()});
        const double bareSeconds = StartChild({QStringLiteral("--child-bare")}).Seconds;
        main.push_back(started.Seconds);
        complete.push_back(started.CompleteSeconds);
        bare.push_back(bareSeconds);
        ratio.push_back(bareSeconds > 0 ? started.Seconds / bareSeconds : 0);
        resident = std::max(resident, started.ResidentKiB);
    }
    kxbench::ReportSpread(state, "ratio", ratio);
    state.counters["main_ms"] = Median(main) * 1000;
    state.counters["complete_ms"] = Median(complete) * 1000;
    state.counters["bare_ms"] = Median(bare) * 1000;
    state.counters["resident_MB"] = double(resident) / 1024.0;
}

int Rounds() { return kxbench::smokeRun() ? 1 : 9; }

// The example project with its 150 files.
void BM_StartToFirstPageVsBareWindow(benchmark::State &state)
{
    static TStation station(int(kxbench::scaled(150, 20)));
    StartVsBareWindow(state, station);
}
BENCHMARK(BM_StartToFirstPageVsBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Rounds());

// A busy data folder: the index keeps the newest of its files, up to the settings'
// file count (125), so the start depends on how fast the newest are found.
void BM_StartWith20000Files(benchmark::State &state)
{
    static TStation station(int(kxbench::scaled(20000, 50)));
    StartVsBareWindow(state, station);
}
BENCHMARK(BM_StartWith20000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Rounds());

void BM_StartWith100000Files(benchmark::State &state)
{
    static TStation station(int(kxbench::scaled(100000, 60)));
    StartVsBareWindow(state, station);
}
BENCHMARK(BM_StartWith100000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Rounds());

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && QByteArray(argv[1]).startsWith("--child-"))
        return RunChild(argc, argv);
    // A user of its own: nothing of the real user's User.ini is read or written.
    QTemporaryDir home;
    kxbench::UseOwnUser(home);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
