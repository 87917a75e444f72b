// Statistics of measured values: rebuilding the figures of one large characteristic
// and of a whole project, the trend value of every point of a chart, reading the
// selected values in order, and adding values in either date order.
// Figures are reported per value ("per_value"); they should stay flat as the
// number of values grows.
#include "BenchSupport.h"

#include "core/features/KXFeature.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// Values of a gap around 4 mm, two decimals, a few missing and a few far off.
class ValueSource
{
public:
    double Next()
    {
        const int draw = m_percent(m_random);
        if (draw == 0)
            return std::numeric_limits<double>::quiet_NaN();
        if (draw == 1)
            return 9.0;
        return std::round(m_gap(m_random) * 100) / 100;
    }

private:
    std::mt19937 m_random{42};
    std::uniform_int_distribution<int> m_percent{0, 99};
    std::normal_distribution<double> m_gap{4.0, 0.15};
};

void SetLimits(TChar &c)
{
    c.KX().SetMin_Value(3.5);
    c.KX().SetNom_Value(4.0);
    c.KX().SetMax_Value(4.5);
    c.KX().SetRMin_Value(0);
    c.KX().SetRMax_Value(8);
    c.SetDecimals(2);
}

QStringList MeasIDs(long long count)
{
    QStringList ids;
    ids.reserve(count);
    for (long long i = 0; i < count; ++i)
        ids << QStringLiteral("Door_%1.txt").arg(i, 8, 10, QLatin1Char('0'));
    return ids;
}

void FillChar(TChar &c, const QStringList &ids, ValueSource &values)
{
    SetLimits(c);
    for (int i = 0; i < ids.size(); ++i)
        c.AddActual(ids[i], 44000 + i / 1440.0, values.Next(), QString());
}

void PerValue(benchmark::State &state, long long values)
{
    state.counters["per_value"] =
        benchmark::Counter(double(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["values"] = double(values);
}

void ValueCounts(benchmark::internal::Benchmark *b)
{
    for (long long n : {10'000LL, 100'000LL, 1'000'000LL})
        b->Arg(kxbench::scaled(n, n / 1000));
}

void BM_UpdateStatsOneCharacteristic(benchmark::State &state)
{
    const long long n = state.range(0);
    TChar c;
    ValueSource values;
    FillChar(c, MeasIDs(n), values);
    for (auto _ : state) {
        c.UpdateStats(true);
        benchmark::DoNotOptimize(c.S());
    }
    PerValue(state, n);
}
BENCHMARK(BM_UpdateStatsOneCharacteristic)->Apply(ValueCounts)->Unit(benchmark::kMillisecond);

void BM_UpdateStatsProject(benchmark::State &state)
{
    const int points = int(kxbench::scaled(50, 2));
    const int charsPerPoint = 10;
    const QStringList ids = MeasIDs(kxbench::scaled(2000, 20));
    TFeatureList features;
    ValueSource values;
    for (int p = 0; p < points; ++p) {
        TFeature *f = features.NewFeature("Door", "Front", QStringLiteral("P%1").arg(p));
        for (int k = 0; k < charsPerPoint; ++k)
            FillChar(*f->Chars().NewChar(QStringLiteral("P%1_C%2").arg(p).arg(k)), ids, values);
    }
    for (auto _ : state) {
        features.UpdateStats(true);
        benchmark::ClobberMemory();
    }
    PerValue(state, (long long)points * charsPerPoint * ids.size());
}
BENCHMARK(BM_UpdateStatsProject)->Unit(benchmark::kMillisecond);

// A trend chart after a change of selection: one rebuild, then a look-up per point.
void BM_GetRegressionValueEveryValue(benchmark::State &state)
{
    const long long n = state.range(0);
    const QStringList ids = MeasIDs(n);
    TChar c;
    ValueSource values;
    FillChar(c, ids, values);
    for (auto _ : state) {
        c.UnselectMeasID(ids.first());
        c.SelectMeasID(ids.first());
        double sum = 0;
        for (const QString &id : ids)
            sum += c.Actuals().GetRegressionValue(id);
        benchmark::DoNotOptimize(sum);
    }
    PerValue(state, n);
}
BENCHMARK(BM_GetRegressionValueEveryValue)
    ->Arg(kxbench::scaled(1'000, 10))
    ->Arg(kxbench::scaled(10'000, 10))
    ->Arg(kxbench::scaled(100'000, 10));

// A table of the selected values after a change of selection.
void BM_GetSelectedEveryValue(benchmark::State &state)
{
    const long long n = state.range(0);
    const QStringList ids = MeasIDs(n);
    TChar c;
    ValueSource values;
    FillChar(c, ids, values);
    for (auto _ : state) {
        c.UnselectMeasID(ids.first());
        c.SelectMeasID(ids.first());
        const TActuals &a = c.Actuals();
        double sum = 0;
        for (int i = 0; i < a.SelectedCount(); ++i)
            sum += a.GetSelected(i)->Value;
        benchmark::DoNotOptimize(sum);
    }
    PerValue(state, n);
}
BENCHMARK(BM_GetSelectedEveryValue)->Arg(kxbench::scaled(10'000, 10))->Arg(kxbench::scaled(100'000, 10));

// Files are read newest first from the top of the index, and oldest first in live mode.
void BM_AddActual(benchmark::State &state)
{
    const long long n = state.range(0);
    const bool newestFirst = state.range(1) != 0;
    const QStringList ids = MeasIDs(n);
    for (auto _ : state) {
        TChar c;
        SetLimits(c);
        for (long long i = 0; i < n; ++i) {
            const long long k = newestFirst ? n - 1 - i : i;
            c.AddActual(ids[k], 44000 + k / 1440.0, 4.0, QString());
        }
        benchmark::DoNotOptimize(c.Actuals().Count());
    }
    PerValue(state, n);
}
BENCHMARK(BM_AddActual)
    ->Args({kxbench::scaled(100'000, 10), 0})
    ->Args({kxbench::scaled(100'000, 10), 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
