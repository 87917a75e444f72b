// Repainting trend charts on a 1920 x 1080 screen image: one chart of 1,000, 10,000
// or 100,000 values, and a page of 60 charts of 125 values each, with the measurement index read
// through its record table. The arguments: the chart's M (0 puts every value on the
// x axis, 5, the settings' default, only the newest five), and whether the charts
// are filled opaque instead of with the translucent default colour of layout
// objects (translucent fills are blended pixel by pixel with the page beneath; Qt
// would hand large ones to its thread pool, which the drawing layer avoids).
// Reports milliseconds per repaint: "Warm" with what the paint before kept (the index
// snapshot, the statistics, the laid-out texts), "Cold" after the values and the index
// changed, with nothing kept.
#include "BenchSupport.h"
#include "DrawingSupport.h"
#include "core/features/KXFeature.h"
#include "core/platform/KxCursor.h"
#include "layout/objects/KXMeasIndexView.h"
#include "layout/objects/KXTrendChart.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int PageWidth = 3508; // A4 landscape in layout units
constexpr int PageHeight = 2480;

// A project of `features` points with one characteristic each, measured in
// `measurements` files, every file selected: the index (newest first) and the
// values, near nominal with a few outside tolerance.
class TrendPage
{
public:
    TrendPage(int features, int measurements)
        : m_table(std::make_shared<kx::TKxRecordTable>(
            fields(), kx::TKxRecordTable::OrderByFields(fields(), {{DateField, true}}))),
          m_cursor(m_table)
    {
        for (int f = 0; f < features; ++f) {
            auto feature = std::make_unique<TFeature>();
            feature->SetName(QStringLiteral("P%1").arg(f + 1));
            TChar *c = feature->Chars().NewChar(QStringLiteral("P%1_Gap").arg(f + 1));
            c->KX().SetFeature(QStringLiteral("Gap"));
            c->KX().SetNom_Value(3.5);
            c->KX().SetMin_Value(3.0);
            c->KX().SetMax_Value(4.0);
            c->KX().SetRMin_Value(0);
            c->KX().SetRMax_Value(10);
            c->SetDecimals(2);
            m_features.push_back(std::move(feature));
        }
        kx::TKxUpdateHold hold(*m_table);
        m_view = std::make_unique<TKXCursorMeasIndexView>(m_cursor);
        for (int m = 0; m < measurements; ++m) {
            const QString id = QStringLiteral("Door_%1.txt").arg(m, 6, 10, QLatin1Char('0'));
            const kx::TDateTime date = 44890 + m / 1440.0;
            for (int f = 0; f < features; ++f) {
                const double wave = 0.35 * std::sin(m * 0.37 + f) + 0.1 * std::sin(m * 2.3);
                const double value = std::round((3.5 + wave + (m % 97 == 0 ? 0.8 : 0)) * 100) / 100;
                m_features[size_t(f)]->Chars().GetItem(0)->AddActual(id, date, value, QString());
            }
            m_cursor.Append();
            m_cursor.SetString(MeasIdField, id);
            m_cursor.SetInteger(SelectedField, 1);
            m_cursor.SetDateTime(DateField, date);
            m_cursor.Post();
        }
    }

    // One chart per point, in a grid of `columns` over the page, `m` positions on the
    // x axis, with a regression line and two statistic results; filled with the
    // objects' translucent default colour or, with `opaque`, opaque white.
    std::vector<std::unique_ptr<TKXLineChart>> MakeCharts(int columns, int m, bool opaque) const
    {
        std::vector<std::unique_ptr<TKXLineChart>> charts;
        const int count = int(m_features.size());
        const int rows = (count + columns - 1) / columns;
        const int cellWidth = PageWidth / columns;
        const int cellHeight = PageHeight / rows;
        for (int i = 0; i < count; ++i) {
            auto chart = std::make_unique<TKXLineChart>();
            chart->SetFeature(m_features[size_t(i)].get());
            chart->SetMeasIndex(m_view.get());
            chart->SetCharType(QStringLiteral("Gap"));
            chart->SetDecimals(2);
            chart->SetM(m);
            chart->SetVScale(18);
            chart->SetShowRegressionLine(true);
            chart->SetStatResults(1, statCpk);
            chart->SetStatResults(2, statNOKPercent);
            if (opaque)
                chart->SetColor(0xFFFFFFFF);
            chart->SetBoundsRect(TRect::Bounds(i % columns * cellWidth + 12, i / columns * cellHeight + 12,
                                               cellWidth - 24, cellHeight - 24));
            charts.push_back(std::move(chart));
        }
        return charts;
    }

    // The values and the index as after a change: the statistics are made anew and the
    // charts read the index through a new view, which takes its snapshot again.
    void DataChanged(const std::vector<std::unique_ptr<TKXLineChart>> &charts)
    {
        for (const auto &feature : m_features)
            for (TChar *c : feature->Chars())
                c->InvalidateStats();
        m_view = std::make_unique<TKXCursorMeasIndexView>(m_cursor);
        for (const auto &chart : charts)
            chart->SetMeasIndex(m_view.get());
    }

private:
    static constexpr int MeasIdField = 0;
    static constexpr int SelectedField = 1;
    static constexpr int DateField = 2;
    static QList<kx::TKxFieldDef> fields()
    {
        return {{"MEASID", kx::TKxFieldType::String, {}},
                {"SELECTED", kx::TKxFieldType::Integer, {}},
                {"DATE", kx::TKxFieldType::DateTime, {}}};
    }

    std::vector<std::unique_ptr<TFeature>> m_features;
    std::shared_ptr<kx::TKxRecordTable> m_table;
    kx::TKxCursor m_cursor;
    std::unique_ptr<TKXCursorMeasIndexView> m_view;
};

void Repaint(QImage &screen, const std::vector<std::unique_ptr<TKXLineChart>> &charts)
{
    screen.fill(Qt::lightGray);
    QPainter painter(&screen);
    TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
    // The screen's 96 dpi shows the page 794 pixels high; zoom it to the screen's height.
    g.SetZoom(float(screen.height()) / (PageHeight * 96.0f / 300));
    g.SetBrushColor(TAlphaColor(0xFFFFFFFF));
    g.FillRectangle(0, 0, PageWidth, PageHeight);
    for (const auto &chart : charts)
        chart->Draw(g);
}

void RunRepaints(benchmark::State &state, int features, int measurements, int columns, int m, bool opaque, bool warm)
{
    TrendPage page(features, measurements);
    const auto charts = page.MakeCharts(columns, m, opaque);
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    Repaint(screen, charts); // the first paint takes the index snapshot
    for (auto _ : state) {
        if (!warm) {
            page.DataChanged(charts);
            kxbench::ForgetDrawings();
        }
        Repaint(screen, charts);
    }
    state.counters["charts"] = double(charts.size());
    state.counters["values"] = double(measurements);
}

// One chart of 1,000, 10,000 or 100,000 values: "per_value" is the repaint's time
// per value.
void TrendChart(benchmark::State &state, bool warm)
{
    const int values = int(kxbench::scaled(state.range(0), 50));
    RunRepaints(state, 1, values, 1, int(state.range(1)), state.range(2) != 0, warm);
    state.counters["per_value"] =
        benchmark::Counter(double(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_RepaintTrendChartWarm(benchmark::State &state) { TrendChart(state, true); }
BENCHMARK(BM_RepaintTrendChartWarm)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 5}, {0, 1}})
    ->ArgNames({"values", "M", "opaque"})
    ->Unit(benchmark::kMillisecond);
void BM_RepaintTrendChartCold(benchmark::State &state) { TrendChart(state, false); }
BENCHMARK(BM_RepaintTrendChartCold)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 5}, {0, 1}})
    ->ArgNames({"values", "M", "opaque"})
    ->Unit(benchmark::kMillisecond);

void PageOf60TrendCharts(benchmark::State &state, bool warm)
{
    RunRepaints(state, int(kxbench::scaled(60, 6)), int(kxbench::scaled(125, 20)), 10, int(state.range(0)),
                state.range(1) != 0, warm);
}
void BM_RepaintPageOf60TrendChartsWarm(benchmark::State &state) { PageOf60TrendCharts(state, true); }
BENCHMARK(BM_RepaintPageOf60TrendChartsWarm)
    ->ArgsProduct({{0, 5}, {0, 1}})
    ->ArgNames({"M", "opaque"})
    ->Unit(benchmark::kMillisecond);
void BM_RepaintPageOf60TrendChartsCold(benchmark::State &state) { PageOf60TrendCharts(state, false); }
BENCHMARK(BM_RepaintPageOf60TrendChartsCold)
    ->ArgsProduct({{0, 5}, {0, 1}})
    ->ArgNames({"M", "opaque"})
    ->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_GUI()
