// The script host's hot paths on a window of the main window's size (300 named
// controls): loading and compiling a main script of 2,000 lines (the host prepares
// the window's names first), and the window's "OnNewFile" dispatch from the call to
// the script's first statement. And the main window's script reading the statistics
// of 400 characteristics (125 measurements selected) through "App.Project": as a
// repaint leaves them (warm) and after new data, every figure computed anew (cold).
#include "BenchStation.h"
#include "app/main/KXMMain.h"
#include "app/settings/KXMApp.h"
#include "core/features/KXFeature.h"
#include "script/host/ZelScripter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using kxbench::scaled;

// A window with named buttons and menu items, as scripts see the main window.
std::unique_ptr<QMainWindow> NamedWindow(int controls)
{
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("MainForm"));
    auto *central = new QWidget(window.get());
    window->setCentralWidget(central);
    auto *menu = new QMenu(window.get());
    menu->setObjectName(QStringLiteral("MITools"));
    for (int i = 0; i < controls; ++i) {
        if (i % 2) {
            auto *button = new QPushButton(central);
            button->setObjectName(QStringLiteral("Btn%1").arg(i));
        } else {
            auto *action = new QAction(menu);
            action->setObjectName(QStringLiteral("MIItem%1").arg(i));
            menu->addAction(action);
        }
    }
    return window;
}

// A main script of `lines` lines: routines that touch controls and compute.
QString MainScript(int lines)
{
    QString text = QStringLiteral("var Count: Integer;\n");
    int n = 1;
    for (int r = 0; n < lines - 8; ++r) {
        text +=
            QStringLiteral("procedure Routine%1(A: Integer);\nvar I, S: Integer;\nbegin\n  S := 0;\n"
                           "  for I := 1 to A do S := S + I * %1;\n  if S > 10 then MIItem0.Caption := IntToStr(S);\n"
                           "  Count := Count + S mod 7;\nend;\n")
                .arg(r);
        n += 8;
    }
    text += QStringLiteral("procedure OnNewFile(TimerEnabled: Boolean);\nbegin\n  Count := Count + 1;\nend;\n");
    return text;
}

void BM_LoadAndCompileMainScript(benchmark::State &state)
{
    const auto window = NamedWindow(300);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KXMMain"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(MainScript(int(scaled(2000, 50))).toUtf8());
    file.close();
    for (auto _ : state) {
        TzelFormScripter host(window.get());
        host.LoadScriptFile(path);
        benchmark::DoNotOptimize(host.ExistsScriptRoutine(QStringLiteral("OnNewFile")));
    }
}
BENCHMARK(BM_LoadAndCompileMainScript)->Unit(benchmark::kMillisecond);

void BM_OnNewFileDispatch(benchmark::State &state)
{
    const auto window = NamedWindow(300);
    TzelFormScripter host(window.get());
    host.SetScriptSource(MainScript(int(scaled(2000, 50))), QStringLiteral("KXMMain"));
    host.ExistsScriptRoutine(QStringLiteral("OnNewFile")); // compiled at start, as in the program
    for (auto _ : state) {
        if (host.ExistsScriptRoutine(QStringLiteral("OnNewFile")))
            host.ExecuteMethod(QStringLiteral("OnNewFile"), {kxs::Value(false)});
    }
}
BENCHMARK(BM_OnNewFileDispatch)->Unit(benchmark::kMicrosecond);

// A station with the project "Chars400" (the example's rows over 400
// characteristics), 125 sample measurements of it and a main script.
class TScriptStation : public kxbench::TBenchStation
{
public:
    TScriptStation()
    {
        WriteSettings(
            QStringLiteral("Script Directory=%1\r\nRecentFiles1=%2\r\n").arg(Path("script")).arg(Measurements()));
        WriteExampleCopies(QStringLiteral("Chars400"), int(scaled(400, 60)));
        WriteSamples(QStringLiteral("Chars400"), Measurements());
        kxbench::WriteFile(Path("script/KXMMain"), "procedure OnCreate;\nbegin\nend;\n");
    }
    static int Measurements() { return int(scaled(125, 10)); }
};

void ReadCharStatistics(benchmark::State &state, bool cold)
{
    QTemporaryDir home;
    kxbench::UseOwnUser(home);
    static TScriptStation station;
    TMainForm form({}, station.Exe());
    TzelFormScripter *host = form.Script().Scripter();
    TFeatureList &points = form.App().Project().Points();
    if (!host || !form.Browser().SelectTreePath(QStringLiteral("Chars400.seq"))) {
        state.SkipWithError("the main window has no script host or no project");
        return;
    }
    host->SetScriptSource(QStringLiteral("function ReadStats: Double;\n"
                                         "var P, C: Integer; S: Double;\n"
                                         "begin\n"
                                         "  S := 0;\n"
                                         "  for P := 0 to App.Project.PointCount - 1 do\n"
                                         "    for C := 0 to App.Project.CharCount(P) - 1 do\n"
                                         "      S := S + App.Project.CharMean(P, C) + App.Project.CharStdDev(P, C)\n"
                                         "             + App.Project.CharCpk(P, C);\n"
                                         "  Result := S;\n"
                                         "end;\n"),
                          QStringLiteral("KXMMain"));
    host->ExecuteMethod(QStringLiteral("ReadStats"), {}); // compiled, and the figures made once
    std::vector<TChar *> chars;
    for (int p = 0; p < points.Count(); ++p)
        for (int c = 0; c < points.GetItem(p)->CharCount(); ++c)
            chars.push_back(points.GetItem(p)->Chars().GetItem(c));
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (TChar *ch : chars)
                ch->InvalidateStats();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(host->ExecuteMethod(QStringLiteral("ReadStats"), {}));
    }
    state.counters["chars"] = double(chars.size());
    state.counters["values per char"] = double(chars.front()->OKCount() + chars.front()->NOKCount());
}
void BM_Read400CharStatisticsWarm(benchmark::State &state) { ReadCharStatistics(state, false); }
BENCHMARK(BM_Read400CharStatisticsWarm)->Unit(benchmark::kMillisecond);
void BM_Read400CharStatisticsCold(benchmark::State &state) { ReadCharStatistics(state, true); }
BENCHMARK(BM_Read400CharStatisticsCold)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(QApplication)
