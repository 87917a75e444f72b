// Page editing on the paths users feel: dragging one object across a page of 60
// objects on a 1920 x 1080 page view (each mouse move repaints once, nothing is
// written before the release), and the save after a mouse release on a page of 300
// objects (one write of the layout file). The example project in a temporary folder,
// its second page filled up with text fields and frames.
#include "BenchSupport.h"
#include "app/main/KXMPageEditor.h"
#include "app/main/KXMPageView.h"
#include "core/project/KXProject.h"
#include "layout/render/KXReport.h"
#include "tests/support/WriteCounter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The example project, the renderer on page 2 and the page view with its editor.
struct EditFixture
{
    explicit EditFixture(int objectCount)
    {
        QDir().mkpath(dir.filePath("SEQ"));
        const QDir examples(QStringLiteral(KX_SOURCE_DIR "/examples/SEQ"));
        for (const char *name : {"Door.seq", "Door.fmt", "Door.uif", "door.kxb", "bonnet.png"})
            QFile::copy(examples.filePath(QLatin1String(name)),
                        dir.filePath(QStringLiteral("SEQ/") + QLatin1String(name)));
        TKXProjectSettings settings;
        settings.SeqDir = dir.filePath("SEQ");
        settings.MeasDir = dir.filePath("Data");
        project.ApplySettings(settings);
        project.LoadFromFile(dir.filePath("SEQ/Door.seq"));
        report = std::make_unique<TKXReport>(&project);
        report->ApplySettings({dir.filePath("SEQ"), 1, QString()});
        report->SetKXMFileName(KxmFile());
        report->SetLayout(otFeatTable);
        project.SetGroupIndex(1);
        report->SetPageNo(2);
        report->LoadObjects();

        const TRect main = report->PageMainRect();
        for (int i = 0; report->ObjectCount() < objectCount; ++i) {
            const int x = main.Left + (i * 97) % (main.Width() - 300);
            const int y = main.Top + (i * 53) % (main.Height() - 120);
            TKXCustomObj *obj =
                report->Objects().CreateItem(&project, i % 2 ? otTextField : otFrame, ScopeProjectPage, QString());
            obj->SetBoundsRect(TRect{x, y, x + 280, y + 100});
            if (i % 2)
                obj->SetFieldAsString(ofContent, QStringLiteral("Text %1").arg(i));
        }
        report->Objects().SaveToIni();

        view.resize(1920, 1080);
        view.SetReport(report.get());
        view.SetPageVisible(true);
        report->SetCanvas(view.Canvas());
        editor = std::make_unique<TKXMPageEditor>(*report, project, &view);
        editor->SetEditing(true);
    }

    QString KxmFile() const { return dir.filePath("SEQ/Door.kxm"); }

    void Send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(pos), QPointF(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    // A text field of the page, pressed at its centre.
    QPoint PressOnSomeObject()
    {
        TKXCustomObj *target = nullptr;
        for (int i = report->ObjectCount() - 1; i >= 0 && !target; --i)
            if (report->Objects().GetItem(i)->ObjType() == otTextField)
                target = report->Objects().GetItem(i);
        const TRect r = target->BoundsRect();
        const QPoint pos = editor->Mapping().ToDevice({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        Send(QEvent::MouseButtonPress, pos, Qt::LeftButton);
        return pos;
    }

    QTemporaryDir dir;
    TKXProject project;
    std::unique_ptr<TKXReport> report;
    TKXMPageView view;
    std::unique_ptr<TKXMPageEditor> editor;
};

// One mouse move of a drag and the repaint it asks for (the view drawn into an image
// as the screen would draw it).
void BM_DragOneObjectOn60(benchmark::State &state)
{
    EditFixture fixture(60);
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // The first paint places the feature objects around the picture and stores them
    // once; the drag starts on a page shown before.
    fixture.view.render(&screen);
    const QPoint start = fixture.PressOnSomeObject();
    kxtest::WriteCounter writes(fixture.KxmFile());
    int step = 0;
    for (auto _ : state) {
        ++step;
        fixture.Send(QEvent::MouseMove, start + QPoint(step % 200, (step / 2) % 150), Qt::LeftButton);
        fixture.view.render(&screen);
    }
    state.counters["writes during drag"] = writes.Count();
    fixture.Send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    state.counters["writes at release"] = writes.Count() - state.counters["writes during drag"];
    state.counters["objects"] = fixture.report->ObjectCount();
}
BENCHMARK(BM_DragOneObjectOn60)->Unit(benchmark::kMillisecond);

// The release that ends a move of one object on a page of 300: normalising and
// writing every object of the page, each layout file once.
void BM_SaveAfterReleaseOn300(benchmark::State &state)
{
    EditFixture fixture(int(kxbench::scaled(300, 40)));
    kxtest::WriteCounter writes(fixture.KxmFile());
    long long releases = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QPoint pos = fixture.PressOnSomeObject();
        fixture.Send(QEvent::MouseMove, pos + QPoint(3, 2), Qt::LeftButton);
        state.ResumeTiming();
        fixture.Send(QEvent::MouseButtonRelease, pos + QPoint(3, 2), Qt::NoButton);
        ++releases;
    }
    state.counters["writes per release"] = double(writes.Count()) / double(releases);
    state.counters["objects"] = fixture.report->ObjectCount();
}
BENCHMARK(BM_SaveAfterReleaseOn300)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(QApplication)
