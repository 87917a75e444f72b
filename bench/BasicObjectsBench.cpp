// Repainting a page of 100 text and data fields on a 1920 x 1080 screen image
// through the real layout objects: background, wrapped text in the object's font,
// frame; the data fields ask the project for their values on every paint. Reports
// milliseconds per repaint: "Warm" with the texts the drawing layer laid out on the
// paint before, "Cold" with nothing kept.
#include "BenchSupport.h"
#include "DrawingSupport.h"
#include "core/project/KXProject.h"
#include "layout/objects/KXDataField.h"
#include "layout/objects/KXTextField.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int PageWidth = 3508; // A4 landscape in layout units
constexpr int PageHeight = 2480;

// Half text fields with two lines each, half data fields of the project, page and
// layout, in a grid of ten columns.
std::vector<std::unique_ptr<TKXTextField>> MakeFields(TKXProject &project, int count)
{
    const TKXField dataFields[] = {phfProject, phfLayout, phfSEQName, phfCurrentDate, phfImage};
    std::vector<std::unique_ptr<TKXTextField>> fields;
    const int columns = 10;
    const int cellWidth = PageWidth / columns;
    const int cellHeight = PageHeight / ((count + columns - 1) / columns);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TKXTextField> field;
        if (i % 2 == 0) {
            field = std::make_unique<TKXTextField>(&project);
            field->SetText(QStringLiteral("Point P%1\r\nGap %2 mm, Flush -0.%3 mm").arg(i).arg(1 + i % 7).arg(i % 10));
        } else {
            auto dataField = std::make_unique<TKXDataField>(&project);
            dataField->SetField(dataFields[i / 2 % std::size(dataFields)]);
            dataField->SetCurrentLayout(otFeatTable);
            field = std::move(dataField);
        }
        field->SetBoundsRect(TRect::Bounds(i % columns * cellWidth + 12, i / columns * cellHeight + 12, cellWidth - 24,
                                           cellHeight - 24));
        field->Font().Size = 10;
        fields.push_back(std::move(field));
    }
    return fields;
}

void Repaint(QImage &screen, const std::vector<std::unique_ptr<TKXTextField>> &fields)
{
    screen.fill(Qt::lightGray);
    QPainter painter(&screen);
    TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
    // The screen's 96 dpi shows the page 794 pixels high; zoom it to the screen's height.
    g.SetZoom(float(screen.height()) / (PageHeight * 96.0f / 300));
    g.SetBrushColor(TAlphaColor(0xFFFFFFFF));
    g.FillRectangle(0, 0, PageWidth, PageHeight);
    for (const auto &field : fields)
        field->Draw(g);
}

void RepaintTextAndDataFields(benchmark::State &state, bool warm)
{
    TKXProject project;
    project.SetName(QStringLiteral("Body in white, line 1"));
    const auto fields = MakeFields(project, int(kxbench::scaled(100, 10)));
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    Repaint(screen, fields);
    for (auto _ : state) {
        if (!warm)
            kxbench::ForgetDrawings();
        Repaint(screen, fields);
    }
    state.counters["fields"] = double(fields.size());
}
void BM_RepaintTextAndDataFieldsWarm(benchmark::State &state) { RepaintTextAndDataFields(state, true); }
BENCHMARK(BM_RepaintTextAndDataFieldsWarm)->Unit(benchmark::kMillisecond);
void BM_RepaintTextAndDataFieldsCold(benchmark::State &state) { RepaintTextAndDataFields(state, false); }
BENCHMARK(BM_RepaintTextAndDataFieldsCold)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_GUI()
