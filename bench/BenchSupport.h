#pragma once
// Shared by the benchmark programs.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kxbench {

// True when the test run only checks that a benchmark still runs: use small data.
inline bool smokeRun() { return qEnvironmentVariableIsSet("KX_BENCH_SMOKE"); }

// n in a real run, a small stand-in in a smoke run.
inline long long scaled(long long n, long long smokeN = 10) { return smokeRun() ? smokeN : n; }

#ifdef KX_SOURCE_DIR
// The source tree, where the example project lies (KX_SOURCE_DIR in the environment
// points a benchmark built elsewhere at another tree).
inline QString SourceDir()
{
    if (qEnvironmentVariableIsSet("KX_SOURCE_DIR"))
        return qEnvironmentVariable("KX_SOURCE_DIR");
    return QStringLiteral(KX_SOURCE_DIR);
}
#endif

// Writes a fixture file, making its folder; a benchmark cannot go on without it.
inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The median of `values`; 0 when there are none.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reports the median of a benchmark's rounds as counter `name`, their range as
// `name_min` and `name_max` (all 0 when there were no rounds).
inline void ReportSpread(benchmark::State &state, const std::string &name, const std::vector<double> &values)
{
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    state.counters[name] = Median(values);
    state.counters[name + "_min"] = values.empty() ? 0 : *lowest;
    state.counters[name + "_max"] = values.empty() ? 0 : *highest;
}

} // namespace kxbench

// The entry point of a benchmark program that draws: painting text needs a Qt
// application (of the class given; widgets need a QApplication), which stays
// offscreen unless a platform is asked for.
#define KX_BENCHMARK_MAIN_WITH_APP(ApplicationClass)                                                                   \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        ApplicationClass app(argc, argv);                                                                              \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }

#define KX_BENCHMARK_MAIN_WITH_GUI() KX_BENCHMARK_MAIN_WITH_APP(QGuiApplication)
