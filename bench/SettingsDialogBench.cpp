// Opening the settings dialog over an application object (built, filled from the
// settings, shown and laid out).
//
//   build/release/bench/SettingsDialogBench
#include "BenchSupport.h"

#include "app/settings/KXMApp.h"
#include "app/settings/KXSettingsDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(QApplication)
