// Repainting the shift dashboards: a shift table of a week of twelve rounds and a
// line-cycle chart of four cycles with twelve detail rounds, over 10,000 selected
// measurements of 50 characteristics spread over the week. Dashboards are repainted
// on every mouse move while a page is edited, so the figure that matters is the warm
// one: the measurement statuses are kept until the data change, and each repaint only
// finds the shift windows and assigns the measurements to them. The cold figure
// includes rating every measurement once. A table of a year of rounds shows the cost
// of finding the largest number of shift windows a layout file can ask for.
#include "BenchSupport.h"
#include "DrawingSupport.h"
#include "layout/dashboard/KXLineCycleChart.h"
#include "layout/dashboard/KXShiftTable.h"
#include "tests/layout/DashboardFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using kxtest::At;

constexpr int CharCount = 50;

const kx::TDateTime Now = At(2022, 11, 29, 2, 0);

struct TWeekOfData
{
    TWeekOfData()
    {
        for (int f = 0; f < CharCount / 5; ++f) {
            TFeature &feature = Data.AddFeature("Doors", QStringLiteral("P%1").arg(f));
            for (int c = 0; c < 5; ++c)
                Chars.push_back(&Data.AddChar(feature, QStringLiteral("P%1_%2").arg(f).arg(c), 3, 4, 0, 10));
        }
        const long long measurements = kxbench::scaled(10000, 50);
        const kx::TDateTime step = 7.0 / double(measurements);
        for (long long m = 0; m < measurements; ++m) {
            const QString id = QStringLiteral("M%1").arg(m);
            const kx::TDateTime date = kx::TruncToSecond(Now - double(m) * step);
            Data.AddMeasurement(id, date, {}, true, QString::number(m % 4 + 1));
            for (size_t c = 0; c < Chars.size(); ++c)
                Chars[c]->AddActual(id, date, (m + static_cast<long long>(c)) % 37 == 0 ? 4.5 : 3.5, QString());
        }
        Config =
            kxtest::ShiftConfigOf({"[Shifts]", "1=06:00;14:30;Early", "2=14:30;22:00;Late", "3=22:00;06:00;Night",
                                   "[Rounds]", "1=06:00;08:13;", "2=08:13;10:30;", "3=10:30;12:42;", "4=12:42;14:30;",
                                   "5=14:30;16:42;", "6=16:42;19:00;", "7=19:00;20:42;", "8=20:42;22:00;",
                                   "9=22:00;00:00;", "10=00:00;02:30;", "11=02:30;04:30;", "12=04:30;06:00;"});
    }

    kxtest::TDashboardData Data;
    std::vector<TChar *> Chars;
    std::unique_ptr<TKXShiftConfig> Config;
};

TWeekOfData &Week()
{
    static TWeekOfData week;
    return week;
}

template <class T>
void Prepare(T &object)
{
    object.SetDataSource(&Week().Data.Points, &Week().Data.Records);
    object.SetShiftConfig(Week().Config.get());
    object.SetBoundsRect(TRect::Bounds(0, 0, 3000, 1500));
}

void ShiftTableOfAWeek(TKXShiftTable &table)
{
    Prepare(table);
    table.SetShiftType("Rounds");
    table.SetDayCount(7);
}

// The largest table a layout file can ask for: a year of days.
void ShiftTableOfAYear(TKXShiftTable &table)
{
    ShiftTableOfAWeek(table);
    table.SetDayCount(KXDashboardObj::MaxDayCount);
}

void LineCycleChartOfTheNight(TKXRiruLineCycleChart &chart)
{
    Prepare(chart);
    chart.SetShiftType("Shifts");
    chart.SetDetailShiftType("Rounds");
    chart.SetDetailShiftCount(12);
    chart.SetCycleFieldId(3);
}

template <class T>
void Compute(benchmark::State &state, void (*setUp)(T &), bool warm)
{
    kx::ClockOverride clock(Now);
    T object;
    setUp(object);
    object.CalcResults();
    for (auto _ : state) {
        if (!warm)
            object.UpdateData(); // the data changed: rate every measurement again
        object.CalcResults();
        benchmark::DoNotOptimize(object.Results().data());
    }
}

// A repaint: "Warm" with the statuses and texts of the paint before kept, "Cold" after
// a data change with no text kept.
template <class T>
void Repaint(benchmark::State &state, void (*setUp)(T &), bool warm)
{
    kx::ClockOverride clock(Now);
    T object;
    setUp(object);
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (!warm) {
            object.UpdateData();
            kxbench::ForgetDrawings();
        }
        screen.fill(Qt::white);
        QPainter painter(&screen);
        TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
        g.SetZoom(0.5f);
        object.Draw(g);
    }
}

void BM_ShiftTableWarm(benchmark::State &state) { Compute<TKXShiftTable>(state, &ShiftTableOfAWeek, true); }
void BM_ShiftTableCold(benchmark::State &state) { Compute<TKXShiftTable>(state, &ShiftTableOfAWeek, false); }
void BM_ShiftTableRepaintWarm(benchmark::State &state) { Repaint<TKXShiftTable>(state, &ShiftTableOfAWeek, true); }
void BM_ShiftTableRepaintCold(benchmark::State &state) { Repaint<TKXShiftTable>(state, &ShiftTableOfAWeek, false); }
void BM_ShiftTableYearWarm(benchmark::State &state) { Compute<TKXShiftTable>(state, &ShiftTableOfAYear, true); }
void BM_LineCycleWarm(benchmark::State &state)
{
    Compute<TKXRiruLineCycleChart>(state, &LineCycleChartOfTheNight, true);
}
void BM_LineCycleCold(benchmark::State &state)
{
    Compute<TKXRiruLineCycleChart>(state, &LineCycleChartOfTheNight, false);
}
void BM_LineCycleRepaintWarm(benchmark::State &state)
{
    Repaint<TKXRiruLineCycleChart>(state, &LineCycleChartOfTheNight, true);
}
void BM_LineCycleRepaintCold(benchmark::State &state)
{
    Repaint<TKXRiruLineCycleChart>(state, &LineCycleChartOfTheNight, false);
}

BENCHMARK(BM_ShiftTableWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftTableCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftTableRepaintWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftTableRepaintCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftTableYearWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCycleWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCycleCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCycleRepaintWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCycleRepaintCold)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_GUI()
