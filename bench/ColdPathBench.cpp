// What a user waits for, from nothing kept: the example project (three groups of 60
// characteristics on two part pictures) with 150 sample measurements in its data folder,
// of which the index keeps and selects the newest 125, as the station's defaults do.
//
//   - BM_ChooseProjectToFirstPaintCold: choosing the project until its first page is
//     painted: reading the project file, the index of the data folder, reading the
//     125 selected files' values, loading the page's objects and painting the page at
//     96 dpi, with no decoded picture and no text layout kept from before;
//   - BM_SelectionChangeToRepaintCold: with the project shown, selecting the newest 100
//     measurements, or all 125 again, until the page is painted anew: the statistics
//     and everything drawn from the selection are made again;
//   - BM_RepaintPageWarm: painting the same page again with nothing changed, for
//     comparison.
//
// The measurements are written by the sample-data tool of this build
// (tools/sampledata) into a temporary folder, at a fixed time and seed.
// Reports milliseconds per call.
#include "BenchSupport.h"
#include "DrawingSupport.h"
#include "core/project/KXProject.h"
#include "core/shifts/KXShift.h"
#include "core/platform/KxPath.h"
#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int KeptFiles = 125;

// A copy of the example project with sample measurements, made on first use.
class TExampleStation
{
public:
    TExampleStation()
    {
        const QDir target(m_dir.path());
        target.mkpath(QStringLiteral("SEQ"));
        target.mkpath(QStringLiteral("Data"));
        const QDir examples(QStringLiteral(KX_SOURCE_DIR "/examples/SEQ"));
        for (const QString &name : examples.entryList(QDir::Files))
            QFile::copy(examples.filePath(name), target.filePath(QStringLiteral("SEQ/") + name));
        const QString sampleData =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/sampledata/sampledata");
        const int exitCode = QProcess::execute(
            sampleData, {ProjectFile(), DataDir(), QStringLiteral("--count"), QString::number(kxbench::scaled(150, 30)),
                         QStringLiteral("--until"), QStringLiteral("2026-03-02 10:00"), QStringLiteral("--seed"),
                         QStringLiteral("7")});
        m_ready = exitCode == 0;
    }

    bool Ready() const { return m_ready; }
    QString ProjectFile() const { return m_dir.filePath(QStringLiteral("SEQ/Door.seq")); }
    QString SeqDir() const { return m_dir.filePath(QStringLiteral("SEQ")); }
    QString DataDir() const { return m_dir.filePath(QStringLiteral("Data")); }
    QString ShiftFile() const { return m_dir.filePath(QStringLiteral("Shifts.ini")); }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

TExampleStation &Station()
{
    static TExampleStation station;
    return station;
}

// The program's part in showing a project: the project, its index, the page renderer.
class TShownProject
{
public:
    explicit TShownProject(const TExampleStation &station)
        : m_shifts(std::make_unique<TKXShiftConfig>(station.ShiftFile())), m_report(&m_project)
    {
        m_project.Data().SetShiftConfig(m_shifts.get());
        m_report.SetShiftConfig(m_shifts.get());
        TKXProjectSettings settings;
        settings.SeqDir = station.SeqDir();
        settings.MeasDir = station.DataDir();
        settings.MeasMaxFileCount = KeptFiles;
        m_project.ApplySettings(settings);
        m_report.ApplySettings({station.SeqDir(), settings.Decimals, QString()});
    }

    // The project chosen: read, indexed, its newest files selected and read, page 1
    // loaded. False when the project did not load.
    bool Choose(const QString &projectFile)
    {
        if (m_project.LoadFromFile(projectFile).Contains(seqReadError))
            return false;
        m_project.Data().LoadFiles(m_project.SubSEQNames(), lmUpdateAll);
        m_project.Data().UpdateFilter();
        m_project.Data().SelectRecentFiles(0);
        m_report.SetKXMFileName(kx::ChangeFileExt(m_project.LoadedFileName(), u".kxm"));
        m_report.SetLayout(otFeatTable);
        m_project.SetGroupIndex(0);
        m_report.SetPageNo(1);
        m_report.LoadObjects();
        return true;
    }

    QImage Paint() { return KXReport::RenderPageImage(m_report, 96); }
    TKXProject &Project() { return m_project; }

private:
    std::unique_ptr<TKXShiftConfig> m_shifts;
    TKXProject m_project;
    TKXReport m_report;
};

void BM_ChooseProjectToFirstPaintCold(benchmark::State &state)
{
    TExampleStation &station = Station();
    if (!station.Ready()) {
        state.SkipWithError("the sample data could not be written (is tools/sampledata built?)");
        return;
    }
    int selected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kxbench::ForgetDrawings();
        auto shown = std::make_unique<TShownProject>(station);
        state.ResumeTiming();
        if (!shown->Choose(station.ProjectFile())) {
            state.SkipWithError("the project did not load");
            return;
        }
        benchmark::DoNotOptimize(shown->Paint().constBits());
        state.PauseTiming();
        selected = shown->Project().Data().SelectedCount();
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["selected"] = selected;
}
BENCHMARK(BM_ChooseProjectToFirstPaintCold)->Unit(benchmark::kMillisecond);

// The example project chosen in `shown` and its page painted once; false, with the
// benchmark skipped, when the project did not load.
bool ChosenAndPainted(benchmark::State &state, TShownProject &shown)
{
    TExampleStation &station = Station();
    if (!station.Ready() || !shown.Choose(station.ProjectFile())) {
        state.SkipWithError("the project did not load");
        return false;
    }
    shown.Paint();
    return true;
}

void BM_SelectionChangeToRepaintCold(benchmark::State &state)
{
    TShownProject shown(Station());
    if (!ChosenAndPainted(state, shown))
        return;
    int round = 0;
    for (auto _ : state) {
        shown.Project().Data().SelectRecentFiles(round++ % 2 == 0 ? 100 : 0);
        benchmark::DoNotOptimize(shown.Paint().constBits());
    }
    state.counters["selected"] = shown.Project().Data().SelectedCount();
}
BENCHMARK(BM_SelectionChangeToRepaintCold)->Unit(benchmark::kMillisecond);

void BM_RepaintPageWarm(benchmark::State &state)
{
    TShownProject shown(Station());
    if (!ChosenAndPainted(state, shown))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(shown.Paint().constBits());
}
BENCHMARK(BM_RepaintPageWarm)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_GUI()
