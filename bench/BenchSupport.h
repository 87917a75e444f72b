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
