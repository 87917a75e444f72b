// The dashboard objects on every repaint: 10,000 selected measurements of 500
// characteristics (100 points of 5), one measurement every 30 seconds over about
// three and a half days of the default shifts. Reports milliseconds per call:
//   - the selected measurements with their statuses, first after a data change (cold)
//     and then as a repaint finds them (warm);
//   - what a shift table of two days does with them on a repaint (warm) and after a
//     data change (cold);
//   - the Pareto list over the last three shifts, and over all selected values, after a
//     data change (cold) and as a repaint finds it (warm);
//   - the KPI box's figure at the value level, with the characteristics' figures kept
//     (warm) and made anew (cold), and at the measurement level (cold);
//   - a dashboard page of the four objects (Pareto, KPI box, shift table, line-cycle
//     chart) over 125 measurements of 400 characteristics, repainted at 1920 x 1080
//     after its first paint (warm) and after a data change (cold).
// Every benchmark that times a kept result says "Warm"; its "Cold" counterpart makes
// the result anew.
#include "BenchSupport.h"
#include "core/features/KXFeature.h"
#include "core/shifts/KXShift.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxRecordTable.h"
#include "layout/dashboard/KXDashboardObj.h"
#include "layout/dashboard/KXKPIBox.h"
#include "layout/dashboard/KXLineCycleChart.h"
#include "layout/dashboard/KXPareto.h"
#include "layout/dashboard/KXShiftTable.h"
#include "layout/drawing/ZelGraphics.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

const kx::TDateTime kNow = kx::EncodeDateTime(2022, 11, 28, 12, 0, 0);

class TBenchData
{
public:
    TBenchData(int points, int measurements)
        : m_fields({{"MEASID", kx::TKxFieldType::String, QString()},
                    {"DATE", kx::TKxFieldType::DateTime, QString()},
                    {"SELECTED", kx::TKxFieldType::Integer, QString()}}),
          Table(std::make_shared<kx::TKxRecordTable>(
              m_fields, kx::TKxRecordTable::OrderByFields(m_fields, {{1, true}, {0, true}}))),
          Records(Table)
    {
        const int charsPerPoint = 5;
        std::vector<TChar *> chars;
        for (int p = 0; p < points; ++p) {
            TFeature *feature = Points.NewFeature(QString(), QStringLiteral("Doors"), QStringLiteral("P%1").arg(p));
            for (int c = 0; c < charsPerPoint; ++c) {
                TChar *ch = feature->Chars().NewChar(QStringLiteral("P%1_C%2").arg(p).arg(c));
                ch->KX().SetMin_Value(-0.5);
                ch->KX().SetMax_Value(0.5);
                ch->KX().SetRMin_Value(-5);
                ch->KX().SetRMax_Value(5);
                chars.push_back(ch);
            }
        }
        std::mt19937 random(42);
        std::normal_distribution<double> deviation(0, 0.2);
        std::uniform_int_distribution<int> percent(0, 99);
        kx::TKxUpdateHold hold(*Table);
        for (int m = 0; m < measurements; ++m) {
            const QString id = QStringLiteral("Door_%1").arg(m, 6, 10, QLatin1Char('0'));
            const kx::TDateTime date = kx::IncSecond(kNow, -30 * std::int64_t(m));
            Records.Append();
            Records.SetString(0, id);
            Records.SetDateTime(1, date);
            Records.SetInteger(2, 1);
            Records.Post();
            for (TChar *ch : chars) {
                const double value = percent(random) == 0 ? std::nan("") : deviation(random);
                ch->AddActual(id, date, value, QString());
            }
        }
        Points.UpdateStats(true);
    }

    TFeatureList Points;

private:
    QList<kx::TKxFieldDef> m_fields;

public:
    std::shared_ptr<kx::TKxRecordTable> Table;
    kx::TKxCursor Records;
    TKXShiftConfig Shifts;
};

// 10,000 measurements of 500 characteristics.
TBenchData &Data()
{
    static TBenchData data(int(kxbench::scaled(100, 4)), int(kxbench::scaled(10000, 50)));
    return data;
}

// A station's usual selection: 125 measurements of 400 characteristics.
TBenchData &DashboardPageData()
{
    static TBenchData data(int(kxbench::scaled(80, 4)), int(kxbench::scaled(125, 20)));
    return data;
}

template <class T>
void Prepare(T &obj, TBenchData &data = Data())
{
    obj.SetDataSource(&data.Points, &data.Records);
    obj.SetShiftConfig(&data.Shifts); // empty: receives the default schemas
    obj.SetShiftType(QStringLiteral("Shifts"));
}

void BM_RatedMeasurementsCold(benchmark::State &state)
{
    kx::ClockOverride clock(kNow);
    TKXCustomShiftObj obj;
    Prepare(obj);
    for (auto _ : state) {
        obj.UpdateData();
        benchmark::DoNotOptimize(obj.RatedMeasurements().size());
    }
    state.counters["measurements"] = double(obj.RatedMeasurements().size());
}
BENCHMARK(BM_RatedMeasurementsCold)->Unit(benchmark::kMillisecond);

void BM_RatedMeasurementsWarm(benchmark::State &state)
{
    kx::ClockOverride clock(kNow);
    TKXCustomShiftObj obj;
    Prepare(obj);
    obj.RatedMeasurements();
    for (auto _ : state)
        benchmark::DoNotOptimize(obj.RatedMeasurements().size());
}
BENCHMARK(BM_RatedMeasurementsWarm)->Unit(benchmark::kMillisecond);

// A shift table of two days of three shifts, counted as the table does on a repaint
// ("Warm"), and after a data change, which rates the measurements anew ("Cold").
void ShiftTableCounts(benchmark::State &state, bool warm)
{
    kx::ClockOverride clock(kNow);
    TKXCustomShiftObj obj;
    Prepare(obj);
    obj.RatedMeasurements();
    for (auto _ : state) {
        if (!warm)
            obj.UpdateData();
        std::vector<TKXShiftWindow> windows;
        std::vector<TKXPercentValues> cells;
        const std::optional<TKXShiftWindow> current = obj.CurrentShift(obj.ShiftType());
        const int c = current ? obj.ShiftPosition(obj.ShiftType(), current->Id) : -1;
        for (int day = 0; day < 2 && c >= 0; ++day)
            for (int s = 0; s < obj.ShiftCount(obj.ShiftType()); ++s)
                if (auto w = obj.FindShift(obj.ShiftType(), kx::IncDay(KXDashboardObj::CurrentTime(), -day), s - c))
                    windows.push_back(*w);
        cells.resize(windows.size());
        for (const TKXRatedMeasurement &m : obj.RatedMeasurements()) {
            if (m.Status == 0)
                continue;
            for (size_t i = 0; i < windows.size(); ++i)
                if (windows[i].ContainsSecond(m.DateSecond))
                    obj.CountMeasurement(m.Status, cells[i]);
        }
        benchmark::DoNotOptimize(cells.data());
    }
}
void BM_ShiftTableCountsWarm(benchmark::State &state) { ShiftTableCounts(state, true); }
BENCHMARK(BM_ShiftTableCountsWarm)->Unit(benchmark::kMillisecond);
void BM_ShiftTableCountsCold(benchmark::State &state) { ShiftTableCounts(state, false); }
BENCHMARK(BM_ShiftTableCountsCold)->Unit(benchmark::kMillisecond);

// A Pareto list is kept until the data or its shift window change: "Warm" builds it as
// a repaint finds it, "Cold" after a data change.
void Pareto(benchmark::State &state, int shiftCount, bool warm)
{
    kx::ClockOverride clock(kNow);
    TKXParetoObj pareto;
    Prepare(pareto);
    pareto.SetShiftCount(shiftCount);
    pareto.BuildList();
    for (auto _ : state) {
        if (!warm)
            pareto.UpdateData();
        pareto.BuildList();
        benchmark::DoNotOptimize(pareto.Entries().size());
    }
    state.counters["entries"] = double(pareto.Entries().size());
}

void BM_ParetoLastThreeShiftsCold(benchmark::State &state) { Pareto(state, 3, false); }
BENCHMARK(BM_ParetoLastThreeShiftsCold)->Unit(benchmark::kMillisecond);
void BM_ParetoLastThreeShiftsWarm(benchmark::State &state) { Pareto(state, 3, true); }
BENCHMARK(BM_ParetoLastThreeShiftsWarm)->Unit(benchmark::kMillisecond);
void BM_ParetoAllSelectedCold(benchmark::State &state) { Pareto(state, 0, false); }
BENCHMARK(BM_ParetoAllSelectedCold)->Unit(benchmark::kMillisecond);
void BM_ParetoAllSelectedWarm(benchmark::State &state) { Pareto(state, 0, true); }
BENCHMARK(BM_ParetoAllSelectedWarm)->Unit(benchmark::kMillisecond);

// The KPI box counts on every UpdateData. At the value level it adds up the figures of
// the characteristics, which are kept until their values change: "Warm" with the
// figures kept, "Cold" after the values changed (every figure is made again). At the
// measurement level it rates the measurements anew (always cold).
void KPIBox(benchmark::State &state, TKXAggregation aggregation, bool warm)
{
    kx::ClockOverride clock(kNow);
    TKXKPIBox box;
    Prepare(box);
    box.SetAggregation(aggregation);
    box.UpdateData();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            Data().Points.InvalidateStats();
            state.ResumeTiming();
        }
        box.UpdateData();
        benchmark::DoNotOptimize(box.KPIValue());
    }
}

void BM_KPIBoxValueLevelWarm(benchmark::State &state) { KPIBox(state, agActual, true); }
BENCHMARK(BM_KPIBoxValueLevelWarm)->Unit(benchmark::kMillisecond);
void BM_KPIBoxValueLevelCold(benchmark::State &state) { KPIBox(state, agActual, false); }
BENCHMARK(BM_KPIBoxValueLevelCold)->Unit(benchmark::kMillisecond);
void BM_KPIBoxMeasurementLevelCold(benchmark::State &state) { KPIBox(state, agItem, true); }
BENCHMARK(BM_KPIBoxMeasurementLevelCold)->Unit(benchmark::kMillisecond);

// The four dashboard objects side by side on an A4 landscape page (layout units),
// shown on a 1920 x 1080 screen as the page view does: "Warm" repaints what the first
// paint computed, "Cold" repaints after a data change (UpdateData on every object).
void DashboardPageRepaint(benchmark::State &state, bool warm)
{
    kx::ClockOverride clock(kNow);
    TBenchData &data = DashboardPageData();
    TKXParetoObj pareto;
    TKXKPIBox kpi;
    TKXShiftTable shiftTable;
    TKXRiruLineCycleChart lineCycle;
    const std::pair<TKXCustomShiftObj *, TRect> objects[] = {
        {&pareto, {118, 118, 1700, 1200}},
        {&kpi, {1800, 118, 3390, 1200}},
        {&shiftTable, {118, 1300, 1700, 2362}},
        {&lineCycle, {1800, 1300, 3390, 2362}},
    };
    for (const auto &[obj, bounds] : objects) {
        Prepare(*obj, data);
        obj->SetBoundsRect(bounds);
    }
    constexpr float pageHeight = 2480;
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const auto repaint = [&] {
        screen.fill(Qt::white);
        QPainter painter(&screen);
        TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
        g.SetZoom(float(screen.height()) / (pageHeight * 96.0f / 300));
        for (const auto &[obj, bounds] : objects)
            obj->Draw(g);
    };
    repaint(); // the first paint rates the measurements
    for (auto _ : state) {
        if (!warm)
            for (const auto &[obj, bounds] : objects)
                obj->UpdateData();
        repaint();
    }
    state.counters["measurements"] = double(pareto.RatedMeasurements().size());
}

void BM_DashboardPageRepaintWarm(benchmark::State &state) { DashboardPageRepaint(state, true); }
BENCHMARK(BM_DashboardPageRepaintWarm)->Unit(benchmark::kMillisecond);
void BM_DashboardPageRepaintCold(benchmark::State &state) { DashboardPageRepaint(state, false); }
BENCHMARK(BM_DashboardPageRepaintCold)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_GUI()
