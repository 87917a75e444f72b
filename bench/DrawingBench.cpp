// Repainting a page on a 1920 x 1080 screen image: 100 text fields (background,
// frame, wrapped text in their rectangles) drawn through the drawing layer, and the
// same page over a 4000 x 3000 photograph as group picture. Reports milliseconds
// per repaint: "Warm" with what the drawing layer keeps from the paint before (laid-out
// texts, the decoded picture), "Cold" with nothing kept.
#include "BenchSupport.h"
#include "DrawingSupport.h"
#include "layout/drawing/ZelGraphObj.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A text field as the layout objects draw one: font, colour, alignment, text in the bounds.
class BenchTextField : public TzelChartObj
{
public:
    explicit BenchTextField(QString text) : m_text(std::move(text)) {}

    void DrawContent(TZelGraphics &g) override
    {
        g.SetFont(QStringLiteral("Arial"), 10);
        g.SetFontColor(0, 255);
        g.SetHTextAlign(zsaCenter);
        g.SetVTextAlign(zsaCenter);
        g.ResetClip();
        g.DrawString(TRectF(BoundsRect()), m_text);
    }

private:
    QString m_text;
};

constexpr int PageWidth = 3508; // A4 landscape in layout units
constexpr int PageHeight = 2480;

std::vector<std::unique_ptr<BenchTextField>> MakeFields(int count)
{
    std::vector<std::unique_ptr<BenchTextField>> fields;
    const int columns = 10;
    const int cellWidth = PageWidth / columns;
    const int cellHeight = PageHeight / ((count + columns - 1) / columns);
    for (int i = 0; i < count; ++i) {
        auto field = std::make_unique<BenchTextField>(
            QStringLiteral("Point P%1\r\nGap %2 mm, Flush -0.%3 mm").arg(i).arg(1 + i % 7).arg(i % 10));
        field->SetBoundsRect(TRect::Bounds(i % columns * cellWidth + 12, i / columns * cellHeight + 12, cellWidth - 24,
                                           cellHeight - 24));
        field->SetColor(0xE5FFFFFF);
        field->SetPenColor(0xFFA9A9A9);
        field->SetPenSize(0.5f);
        fields.push_back(std::move(field));
    }
    return fields;
}

// One repaint of the page: white page, optional group picture, every field.
void Repaint(QImage &screen, const std::vector<std::unique_ptr<BenchTextField>> &fields, const QString &picture)
{
    screen.fill(Qt::lightGray);
    QPainter painter(&screen);
    TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
    // The screen's 96 dpi shows the page 794 pixels high; zoom it to the screen's height.
    g.SetZoom(float(screen.height()) / (PageHeight * 96.0f / 300));
    g.SetBrushColor(TAlphaColor(0xFFFFFFFF));
    g.FillRectangle(0, 0, PageWidth, PageHeight);
    if (!picture.isEmpty())
        g.DrawImage(picture, TRectF(590, 626, 2918, 2008), zsaCenter, zsaCenter);
    for (const auto &field : fields)
        field->Draw(g);
}

QImage Screen() { return QImage(1920, 1080, QImage::Format_ARGB32_Premultiplied); }

void RepaintTextFields(benchmark::State &state, bool warm)
{
    const auto fields = MakeFields(int(kxbench::scaled(100, 10)));
    QImage screen = Screen();
    Repaint(screen, fields, QString());
    for (auto _ : state) {
        if (!warm)
            kxbench::ForgetDrawings();
        Repaint(screen, fields, QString());
    }
    state.counters["fields"] = double(fields.size());
}
void BM_RepaintTextFieldsWarm(benchmark::State &state) { RepaintTextFields(state, true); }
BENCHMARK(BM_RepaintTextFieldsWarm)->Unit(benchmark::kMillisecond);
void BM_RepaintTextFieldsCold(benchmark::State &state) { RepaintTextFields(state, false); }
BENCHMARK(BM_RepaintTextFieldsCold)->Unit(benchmark::kMillisecond);

void RepaintTextFieldsOverGroupPicture(benchmark::State &state, bool warm)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("Group.jpg");
    QImage photo(int(kxbench::scaled(4000, 400)), int(kxbench::scaled(3000, 300)), QImage::Format_RGB32);
    QPainter(&photo).fillRect(photo.rect(), QLinearGradient(0, 0, photo.width(), photo.height()));
    photo.save(picture, "JPG");

    const auto fields = MakeFields(int(kxbench::scaled(100, 10)));
    QImage screen = Screen();
    Repaint(screen, fields, picture); // the first paint decodes the picture
    for (auto _ : state) {
        if (!warm)
            kxbench::ForgetDrawings();
        Repaint(screen, fields, picture);
    }
    state.counters["fields"] = double(fields.size());
}
void BM_RepaintTextFieldsOverGroupPictureWarm(benchmark::State &state)
{
    RepaintTextFieldsOverGroupPicture(state, true);
}
BENCHMARK(BM_RepaintTextFieldsOverGroupPictureWarm)->Unit(benchmark::kMillisecond);
void BM_RepaintTextFieldsOverGroupPictureCold(benchmark::State &state)
{
    RepaintTextFieldsOverGroupPicture(state, false);
}
BENCHMARK(BM_RepaintTextFieldsOverGroupPictureCold)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_GUI()
