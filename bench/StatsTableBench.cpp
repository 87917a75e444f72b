// Repainting a statistics table of 500 characteristics on a 1920 x 1080 screen
// image: the table spans an A4 landscape page zoomed to the screen's height, each
// characteristic with 50 selected values. Once with the default results (Cp, Cpk,
// Xbar, S), once with results that read the newest selected measurement. Reports
// milliseconds per repaint: "Warm" as on a page that is shown again (the statistics and
// laid-out texts of the first paint kept), "Cold" after the values changed (every
// statistic made again) with no text kept.
#include "BenchSupport.h"
#include "DrawingSupport.h"
#include "core/features/KXFeature.h"
#include "layout/objects/KXMeasIndexView.h"
#include "layout/objects/KXStatsTable.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int PageWidth = 3508; // A4 landscape in layout units
constexpr int PageHeight = 2480;
constexpr int Measurements = 50;

class BenchMeasIndex : public TKXMeasIndexView
{
public:
    BenchMeasIndex()
    {
        for (int m = Measurements; m >= 1; --m) // newest first
            m_records.push_back({QStringLiteral("M%1").arg(m), true});
    }
    const std::vector<TRecord> &Records() const override { return m_records; }

private:
    std::vector<TRecord> m_records;
};

// A feature of `count` characteristics, each with values around 3.5 in 3.0..4.0.
void FillFeature(TFeature &feature, int count)
{
    feature.SetName(QStringLiteral("P1"));
    for (int i = 0; i < count; ++i) {
        TChar &c = *feature.Chars().NewChar(QStringLiteral("Gap%1").arg(i));
        c.KX().SetFeature(QStringLiteral("Gap"));
        c.KX().SetNom_Value(3.5);
        c.KX().SetMin_Value(3.0);
        c.KX().SetMax_Value(4.0);
        c.SetDecimals(1);
        for (int m = 1; m <= Measurements; ++m)
            c.AddActual(QStringLiteral("M%1").arg(m), 44000 + m, 3.0 + ((i + m) % 12) / 10.0, QString());
    }
}

void Repaint(QImage &screen, TKXStatsTable &table)
{
    screen.fill(Qt::lightGray);
    QPainter painter(&screen);
    TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
    // The screen's 96 dpi shows the page 794 pixels high; zoom it to the screen's height.
    g.SetZoom(float(screen.height()) / (PageHeight * 96.0f / 300));
    g.SetBrushColor(TAlphaColor(0xFFFFFFFF));
    g.FillRectangle(0, 0, PageWidth, PageHeight);
    table.Draw(g);
}

void RunRepaints(benchmark::State &state, const std::vector<TStatResult> &results, bool warm)
{
    TFeature feature;
    const int count = int(kxbench::scaled(500, 20));
    FillFeature(feature, count);
    BenchMeasIndex index;
    TKXStatsTable table;
    table.SetFeature(&feature);
    table.SetMeasIndex(&index);
    for (int k = 1; k <= int(results.size()); ++k)
        table.SetStatResults(k, results[k - 1]);
    table.SetBoundsRect(TRect::Bounds(118, 118, PageWidth - 2 * 118, 600));

    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    Repaint(screen, table); // builds the statistics
    for (auto _ : state) {
        if (!warm) {
            for (TChar *c : feature.Chars())
                c->InvalidateStats();
            kxbench::ForgetDrawings();
        }
        Repaint(screen, table);
    }
    state.counters["characteristics"] = double(count);
}

const std::vector<TStatResult> DefaultResults = {statCp, statCpk, statXBar, statStdDev};
const std::vector<TStatResult> LastValueResults = {statOKPercent, statNOKPercent, statLastActual, statLastDeviation};

void BM_RepaintStatsTableWarm(benchmark::State &state) { RunRepaints(state, DefaultResults, true); }
BENCHMARK(BM_RepaintStatsTableWarm)->Unit(benchmark::kMillisecond);
void BM_RepaintStatsTableCold(benchmark::State &state) { RunRepaints(state, DefaultResults, false); }
BENCHMARK(BM_RepaintStatsTableCold)->Unit(benchmark::kMillisecond);

void BM_RepaintStatsTableWithLastValuesWarm(benchmark::State &state) { RunRepaints(state, LastValueResults, true); }
BENCHMARK(BM_RepaintStatsTableWithLastValuesWarm)->Unit(benchmark::kMillisecond);
void BM_RepaintStatsTableWithLastValuesCold(benchmark::State &state) { RunRepaints(state, LastValueResults, false); }
BENCHMARK(BM_RepaintStatsTableWithLastValuesCold)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_GUI()
