// The main window's daily road at a station's scale, offscreen:
//
//   - a repaint of the page view at 1920 x 1080 (example project, feature-table
//     layout), after the first paint;
//   - the file list over 100,000 indexed files: scrolling a screen and drawing the
//     rows that show, and the item model's answer for a row anywhere;
//   - switching the tree from one project to another with 20,000 files in the data
//     folder, to the first painted page;
//   - a selection change of 125 files (Ctrl+A, then a click on one) to the repainted
//     page.
//
// Run a release build: build/release/bench/MainViewsBench. The data folders are made
// once per run in a temporary folder (100,000 files take a while).
#include "BenchStation.h"

#include "app/main/KXMFilesGrid.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageView.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/platform/KxRecordTableModel.h"
#include "layout/render/KXReport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>
#include <random>

namespace {

// A station of its own: the example project (and a copy of it named "Door2"), a data
// folder with `files` measurements of each project named, and settings keeping
// `maxFiles` of them in the index (0: all).
class TStation : public kxbench::TBenchStation
{
public:
    TStation(int files, int maxFiles, const QStringList &projects)
    {
        QFile::copy(Path("seq/Door.seq"), Path("seq/Door2.seq"));
        for (const QString &project : projects)
            WriteCopiedSamples(project, files);
        WriteSettings(QStringLiteral("Max File Count=%1\r\nRecentFiles1=125\r\n").arg(maxFiles));
    }

private:
    // A few hundred real sample files, then copies of them under further names: the
    // index reads every file's header all the same.
    void WriteCopiedSamples(const QString &project, int files)
    {
        QTemporaryDir samples;
        WriteSamples(project, std::min(files, 200), samples.path());
        const QStringList names = QDir(samples.path()).entryList(QDir::Files, QDir::Name);
        if (names.isEmpty())
            qFatal("no sample files for %s", qPrintable(project));
        for (int i = 0; i < files; ++i)
            QFile::copy(samples.filePath(names[i % names.size()]),
                        Path(QStringLiteral("data/%1_%2.txt").arg(project).arg(i, 6, 10, QLatin1Char('0'))));
    }
};

// The main window of a station, shown, with `project` chosen.
std::unique_ptr<TMainForm> ShownForm(const TStation &station, const QString &project, QSize size = {1600, 900})
{
    auto form = std::make_unique<TMainForm>(QStringList{}, station.Exe());
    form->resize(size);
    form->show();
    QApplication::processEvents();
    // The 125 newest files chosen, as a station keeping 125 files has them (all of
    // 100,000 would be read otherwise).
    form->Browser().SetRecentMode(125);
    if (!form->Browser().SelectTreePath(project))
        qFatal("no project %s", qPrintable(project));
    QApplication::processEvents();
    return form;
}

// Waits until the page view has painted a page more than `before`.
void WaitForPaint(const TMainForm &form, int before)
{
    while (form.PageArea().PageView()->PagePaintCount() <= before)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Message boxes go nowhere during the run.
struct TQuiet
{
    KXMsg::TKXRecordingMsgSink Sink;
    KXMsg::TKXMsgSinkScope Scope{Sink};
};

void BM_PageRepaint1080p(benchmark::State &state)
{
    TQuiet quiet;
    static TStation station(int(kxbench::scaled(125, 20)), 125, {QStringLiteral("Door")});
    auto form = ShownForm(station, QStringLiteral("Door"));
    form->SelectLayout(otFeatTable, true);
    QWidget *view = form->PageArea().PageView();
    view->setFixedSize(1920, 1080);
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&image); // the first paint lays out and caches
    for (auto _ : state) {
        view->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["objects"] = form->App().Report().ObjectCount();
}
BENCHMARK(BM_PageRepaint1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

TStation &BigStation()
{
    static TStation station(int(kxbench::scaled(100000, 300)), 0, {QStringLiteral("Door")});
    return station;
}

void BM_FileListScrollAScreen100000(benchmark::State &state)
{
    TQuiet quiet;
    auto form = ShownForm(BigStation(), QStringLiteral("Door"));
    auto *grid = form->findChild<TKXMFilesGrid *>(QStringLiteral("FilesGrid"));
    QScrollBar *bar = grid->verticalScrollBar();
    QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    grid->viewport()->render(&image);
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        grid->viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["rows"] = grid->model()->rowCount();
    state.counters["rows_shown"] = grid->viewport()->height() / std::max(1, grid->rowHeight(0));
}
BENCHMARK(BM_FileListScrollAScreen100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileListModelDataAnywhere100000(benchmark::State &state)
{
    TQuiet quiet;
    auto form = ShownForm(BigStation(), QStringLiteral("Door"));
    auto *grid = form->findChild<TKXMFilesGrid *>(QStringLiteral("FilesGrid"));
    QAbstractItemModel *model = grid->model();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> row(0, std::max(0, model->rowCount() - 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(model->data(model->index(row(random), 1)));
    state.counters["rows"] = model->rowCount();
}
BENCHMARK(BM_FileListModelDataAnywhere100000)->Unit(benchmark::kMicrosecond);

void BM_TreeSwitchTo20000FilesFolder(benchmark::State &state)
{
    TQuiet quiet;
    static TStation station(int(kxbench::scaled(10000, 30)), 125, {QStringLiteral("Door"), QStringLiteral("Door2")});
    auto form = ShownForm(station, QStringLiteral("Door"));
    bool other = true;
    for (auto _ : state) {
        const int before = form->PageArea().PageView()->PagePaintCount();
        form->Browser().SelectTreePath(other ? QStringLiteral("Door2") : QStringLiteral("Door"));
        WaitForPaint(*form, before);
        other = !other;
    }
    state.counters["files_in_folder"] = double(QDir(station.Path("data")).count() - 2);
}
BENCHMARK(BM_TreeSwitchTo20000FilesFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectionChangeOf125Files(benchmark::State &state)
{
    TQuiet quiet;
    static TStation station(int(kxbench::scaled(400, 130)), 125, {QStringLiteral("Door")});
    auto form = ShownForm(station, QStringLiteral("Door"));
    auto *grid = form->findChild<TKXMFilesGrid *>(QStringLiteral("FilesGrid"));
    const QPoint firstRow = grid->visualRect(grid->model()->index(0, 0)).center();
    bool all = true;
    for (auto _ : state) {
        const int before = form->PageArea().PageView()->PagePaintCount();
        if (all) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
            QApplication::sendEvent(grid, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
            QApplication::sendEvent(grid, &release);
        } else {
            QMouseEvent press(QEvent::MouseButtonPress, firstRow, grid->viewport()->mapToGlobal(firstRow),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, firstRow, grid->viewport()->mapToGlobal(firstRow),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &release);
        }
        WaitForPaint(*form, before);
        all = !all;
    }
    state.counters["selected_max"] = form->App().Project().Data().LoadedCount();
}
BENCHMARK(BM_SelectionChangeOf125Files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A user of its own: nothing of the real user's User.ini is read or written.
    QTemporaryDir home;
    kxbench::UseOwnUser(home);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
