#pragma once
// Shared by the benchmark programs.
#include <QGuiApplication>
#include <QtGlobal>
#include <benchmark/benchmark.h>

namespace kxbench {

// True when the test run only checks that a benchmark still runs: use small data.
inline bool smokeRun() { return qEnvironmentVariableIsSet("KX_BENCH_SMOKE"); }

// n in a real run, a small stand-in in a smoke run.
inline long long scaled(long long n, long long smokeN = 10) { return smokeRun() ? smokeN : n; }

} // namespace kxbench

// The entry point of a benchmark program that draws: painting text needs a Qt
// application (of the class given; widgets need a QApplication), which stays
// offscreen unless a platform is asked for.
#define KX_BENCHMARK_MAIN_WITH_APP(ApplicationClass)                                                        \
    int main(int argc, char **argv)                                                                        \
    {                                                                                                      \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                       \
        benchmark::Initialize(&argc, argv);                                                                \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                            \
            return 1;                                                                                      \
        ApplicationClass app(argc, argv);                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                               \
        benchmark::Shutdown();                                                                             \
        return 0;                                                                                          \
    }

#define KX_BENCHMARK_MAIN_WITH_GUI() KX_BENCHMARK_MAIN_WITH_APP(QGuiApplication)
