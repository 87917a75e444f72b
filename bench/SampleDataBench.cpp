// Writing sample measurements: each iteration writes 100 files of 300 lines (a large
// project) in the example format into an empty folder, so the time per iteration is
// the time for 30,000 lines; a user asking for 1,000 files waits ten times as long.
#include "BenchSupport.h"
#include "core/samples/KXSampleData.h"
#include "core/platform/KxDateTime.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <optional>

namespace {

std::vector<TKXSampleChar> largeProject(int count)
{
    std::vector<TKXSampleChar> chars;
    for (int i = 0; i < count; ++i) {
        TKXSampleChar &c = chars.emplace_back();
        c.SEQName = "Door";
        c.GroupName = QStringLiteral("Group %1").arg(i / 60);
        c.PointName = QStringLiteral("P%1").arg(i / 3, 3, 10, QChar(u'0'));
        c.Label = c.PointName + (i % 3 == 0 ? "_Gap" : i % 3 == 1 ? "_Flush" : "_MinGap");
        c.Feature = i % 3 == 1 ? "Flush" : "Gap";
        c.Decimals = 2;
        c.Nominal = i % 3 == 1 ? 0.0 : 4.0;
        c.MinSpec = c.Nominal - 0.7;
        c.MaxSpec = c.Nominal + 0.7;
        c.MinReasonable = c.Nominal - 10;
        c.MaxReasonable = c.Nominal + 10;
    }
    return chars;
}

void BM_CreateSampleFiles(benchmark::State &state)
{
    const auto chars = largeProject(int(kxbench::scaled(300, 30)));
    TKXSampleFormat format;
    format.Layout.FieldSeparator = u';';
    format.Layout.Columns = {"SEQNAME",      "TRACE",        "DATE",      "TIME",   "USER1",   "USER2",
                             "USER3",        "GROUPNAME",    "POINTNAME", "LABEL",  "FEATURE", "NOMINAL",
                             "MINSPECLIMIT", "MAXSPECLIMIT", "VALUE",     "STATUS", "PROFILE"};
    std::optional<QTemporaryDir> dir;
    for (auto _ : state) {
        state.PauseTiming(); // removing the last folder and making a new one are not measured
        dir.emplace();
        TKXSampleOptions options;
        options.Directory = dir->path();
        options.SEQNames = {"Door"};
        options.StartTime = kx::EncodeDateTime(2024, 5, 6, 6, 0, 0);
        options.Count = int(kxbench::scaled(100, 2));
        options.Seed = 1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(KXSampleData::CreateSampleFiles(chars, format, options));
    }
}
BENCHMARK(BM_CreateSampleFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
