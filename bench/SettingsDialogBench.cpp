// Opening the settings dialog over an application object (built, filled from the
// settings, shown and laid out), and the session log view over a log of 100,000
// lines: opening it, and scrolling from its top to its end.
//
//   build/release/bench/SettingsDialogBench
#include "BenchSupport.h"

#include "app/service/KXSessionLogView.h"
#include "app/settings/KXMApp.h"
#include "app/settings/KXSettingsDlg.h"
#include "core/KXSessionLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>

namespace {

// A user of its own, so the application object finds and writes its folders there.
class TUserFolder
{
public:
    TUserFolder()
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            qputenv(name, QFile::encodeName(m_dir.path() + "/home"));
        QDir().mkpath(m_dir.path() + "/bin");
        QFile exe(m_dir.path() + "/bin/kxmonitor");
        exe.open(QIODevice::WriteOnly);
    }
    QString Exe() const { return m_dir.path() + "/bin/kxmonitor"; }

private:
    QTemporaryDir m_dir;
};

void BM_OpenSettingsDialog(benchmark::State &state)
{
    TUserFolder user;
    TKXMApp app(user.Exe(), nullptr);
    for (auto _ : state) {
        TKXSettingsDlg dialog(app.StationSettings(), KXSettingsDialog::ShiftSchemas(app), nullptr, 0);
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.CurrentPage());
    }
}
BENCHMARK(BM_OpenSettingsDialog)->Unit(benchmark::kMillisecond);

TKXSessionLog &BigLog()
{
    static TKXSessionLog log;
    if (log.Count() == 0)
        for (long long i = 0; i < kxbench::scaled(TKXSessionLog::DefaultMaxLines, 100); ++i)
            log.Add(QStringLiteral("File filter updated"), QStringLiteral("(DATE >= %1)").arg(i));
    return log;
}

void BM_OpenSessionLog100k(benchmark::State &state)
{
    TKXSessionLog &log = BigLog();
    for (auto _ : state) {
        TKXSessionLogDlg dialog(log);
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.List()->model()->rowCount());
    }
    state.counters["lines"] = log.Count();
}
BENCHMARK(BM_OpenSessionLog100k)->Unit(benchmark::kMillisecond);

void BM_ScrollSessionLog100k(benchmark::State &state)
{
    TKXSessionLog &log = BigLog();
    TKXSessionLogDlg dialog(log);
    dialog.show();
    QApplication::processEvents();
    QScrollBar *bar = dialog.List()->verticalScrollBar();
    for (auto _ : state) {
        // Top to end in page steps, each painted.
        for (int value = bar->minimum(); value <= bar->maximum(); value += std::max(1, bar->maximum() / 20)) {
            bar->setValue(value);
            dialog.List()->viewport()->repaint();
        }
    }
}
BENCHMARK(BM_ScrollSessionLog100k)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(QApplication)
