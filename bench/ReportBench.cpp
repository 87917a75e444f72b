// The page renderer on the paths users wait for: repainting a page of 100 feature
// tables around a 4000 x 3000 JPEG part picture on a 1920 x 1080 screen (every mouse
// move of a drag repaints), loading a page whose section holds 300 objects (every
// page change), and writing a PDF file of 20 pages. A generated project of 20 pages
// (the front page and 19 groups of 100 points, one of them of 300) with two
// characteristics per point and ten measurements.
#include "BenchSupport.h"
#include "DrawingSupport.h"
#include "core/project/KXFormatFile.h"
#include "core/project/KXProject.h"
#include "core/samples/KXSampleData.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxTextFile.h"
#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"
#include "tests/support/WriteCounter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

const QString kSEQName = QStringLiteral("Bench");

int groupCount() { return int(kxbench::scaled(19, 2)); }
int pointsPerGroup() { return int(kxbench::scaled(100, 10)); }
int pointsOfLoadedPage() { return int(kxbench::scaled(300, 30)); }
QSize pictureSize() { return kxbench::smokeRun() ? QSize(400, 300) : QSize(4000, 3000); }

// A part picture with edges, saved as JPEG.
void writePicture(const QString &fileName)
{
    const QSize size = pictureSize();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(230, 230, 230));
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, size.width() / 200.0));
    painter.setBrush(QColor(190, 190, 200));
    painter.drawRoundedRect(QRectF(size.width() * 0.1, size.height() * 0.1, size.width() * 0.8, size.height() * 0.8),
                            40, 40);
    painter.setBrush(QColor(150, 200, 240));
    painter.drawRect(QRectF(size.width() * 0.3, size.height() * 0.2, size.width() * 0.4, size.height() * 0.25));
    painter.end();
    picture.save(fileName, "JPG", 85);
}

// The point `i` of `n` on the border of the part, in picture pixels.
QPoint borderSpot(int i, int n)
{
    const QSize size = pictureSize();
    const double t = double(i) / n * 4;
    const double x0 = size.width() * 0.1, y0 = size.height() * 0.1;
    const double w = size.width() * 0.8, h = size.height() * 0.8;
    const double f = t - std::floor(t);
    switch (int(t)) {
    case 0: return QPoint(int(x0 + f * w), int(y0));
    case 1: return QPoint(int(x0 + w), int(y0 + f * h));
    case 2: return QPoint(int(x0 + w - f * w), int(y0 + h));
    default: return QPoint(int(x0), int(y0 + h - f * h));
    }
}

QString projectText()
{
    QStringList lines{
        QStringLiteral("$PROJECTNAME Report benchmark"), QStringLiteral("$FORMAT Bench.fmt"),
        QStringLiteral("ID\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tNDECIMALS\tALGORITHM\tFORMULA\tGAGE\t"
                       "BMP_Image\tBMP_Col\tBMP_Row\tBMLabelX\tBMLabelY\tNOM_VALUE\tMIN_VALUE\tMAX_VALUE\t"
                       "RMIN_VALUE\tRMAX_VALUE")};
    int id = 0;
    for (int g = 1; g <= groupCount(); ++g) {
        const int points = g == 2 ? pointsOfLoadedPage() : pointsPerGroup();
        for (int p = 0; p < points; ++p) {
            const QPoint spot = borderSpot(p, points);
            const QString point = QStringLiteral("G%1P%2").arg(g).arg(p);
            for (const char *feature : {"Gap", "Flush"}) {
                const bool gap = qstrcmp(feature, "Gap") == 0;
                lines.append(QStringLiteral("%1\tG%2\t%3\t%3_%4\t%4\t2\tHYBRID(2)\t=S%5\tG1\tpart.jpg\t%6\t%7\t%6\t%7\t"
                                            "%8\t%9\t%10\t-10.00\t15.00")
                                 .arg(++id)
                                 .arg(g)
                                 .arg(point, QLatin1String(feature))
                                 .arg(gap ? 1 : 7)
                                 .arg(spot.x())
                                 .arg(spot.y())
                                 .arg(gap ? "4.00" : "0.00", gap ? "3.30" : "-0.80", gap ? "4.70" : "0.80"));
            }
        }
    }
    return kx::JoinLines(lines);
}

// The project loaded with its measurements selected, and a renderer with its layout
// files, on the feature-table layout.
class BenchProject
{
public:
    BenchProject() : m_report(&m_project)
    {
        const QDir dir(m_dir.path());
        dir.mkpath(QStringLiteral("Data"));
        kx::WriteTextFile(dir.filePath(QStringLiteral("Bench.fmt")),
                          QStringLiteral("$EXT=txt\r\n|:$SEQNAME;$TRACE;$DATE;$TIME;$GROUPNAME;$POINTNAME;$LABEL;"
                                         "$FEATURE;$NOMINAL;$MINSPECLIMIT;$MAXSPECLIMIT;$VALUE;$STATUS:|\r\n"),
                          kx::TTextEncoding::Windows1252);
        kx::WriteTextFile(dir.filePath(kSEQName + ".seq"), projectText(), kx::TTextEncoding::Windows1252);
        writePicture(dir.filePath(QStringLiteral("part.jpg")));

        TKXProjectSettings settings;
        settings.SeqDir = dir.path();
        settings.MeasDir = dir.filePath(QStringLiteral("Data"));
        m_project.ApplySettings(settings);
        m_project.LoadFromFile(dir.filePath(kSEQName + ".seq"));
        writeMeasurements(dir.filePath(QStringLiteral("Data")));
        m_project.Data().LoadFiles(m_project.SubSEQNames(), lmUpdateAll);
        m_project.Data().UpdateFilter();
        m_project.Data().SelectRecentFiles(0);

        m_report.ApplySettings({dir.path(), 1, QString()});
        m_report.SetKXMFileName(dir.filePath(kSEQName + ".kxm"));
        m_report.SetLayout(otFeatTable);
    }

    TKXProject &Project() { return m_project; }
    TKXReport &Report() { return m_report; }
    QString KXMFileName() const { return m_report.KXMFileName(); }
    QString TempFile(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    void GoToPage(int page)
    {
        m_project.SetGroupIndex(page - 1);
        m_report.SetPageNo(page);
        m_report.LoadObjects();
    }

private:
    void writeMeasurements(const QString &dataDir)
    {
        const auto layout = KXFormatFile::ReadFormatFile(TempFile(QStringLiteral("Bench.fmt")));
        TKXSampleFormat format;
        format.Layout = *layout;
        TKXSampleOptions options;
        options.Directory = dataDir;
        options.SEQNames = {kSEQName};
        options.StartTime = kx::EncodeDateTime(2025, 3, 3, 6, 0, 0);
        options.Count = 10;
        options.IntervalSeconds = 600;
        options.StdDev = NAN;
        options.Seed = 1;
        KXSampleData::CreateSampleFiles(KXSampleData::SampleChars(m_project.Points()), format, options);
    }

    QTemporaryDir m_dir;
    TKXProject m_project;
    TKXReport m_report;
};

BenchProject &project()
{
    static BenchProject instance;
    return instance;
}

// Repaints of page 2 (100 feature tables around the JPEG picture) on a 1920 x 1080
// screen image, after the first paint has decoded the picture and placed the tables:
// "Warm" with what the drawing layer keeps from that paint, "Cold" with nothing kept
// (the picture is decoded and scaled, the texts laid out again).
void DrawPageRepaint(benchmark::State &state, bool warm)
{
    BenchProject &bench = project();
    bench.GoToPage(2);
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    const TRect viewport{0, 0, screen.width(), screen.height()};
    {
        QPainter painter(&screen);
        KXReport::DrawPageFitted(bench.Report(), painter, viewport, tgtScreen);
    }
    for (auto _ : state) {
        if (!warm)
            kxbench::ForgetDrawings();
        QPainter painter(&screen);
        KXReport::DrawPageFitted(bench.Report(), painter, viewport, tgtScreen);
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["objects"] = bench.Report().ObjectCount();
}
void BM_DrawPageRepaintWarm(benchmark::State &state) { DrawPageRepaint(state, true); }
BENCHMARK(BM_DrawPageRepaintWarm)->Unit(benchmark::kMillisecond);
void BM_DrawPageRepaintCold(benchmark::State &state) { DrawPageRepaint(state, false); }
BENCHMARK(BM_DrawPageRepaintCold)->Unit(benchmark::kMillisecond);

// Loading page 3, whose section holds 300 feature tables (placed by an earlier
// paint): every key is read, made into an object and written back, in one write.
void BM_LoadObjects300(benchmark::State &state)
{
    BenchProject &bench = project();
    bench.GoToPage(3);
    QImage scratch(200, 140, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&scratch);
        KXReport::DrawPageFitted(bench.Report(), painter, {0, 0, 200, 140}, tgtScreen); // places them
    }
    kxtest::WriteCounter writes(bench.KXMFileName());
    int loads = 0;
    for (auto _ : state) {
        bench.Report().LoadObjects();
        ++loads;
    }
    state.counters["objects"] = bench.Report().ObjectCount();
    state.counters["file writes per load"] = double(writes.Count()) / std::max(loads, 1);
}
BENCHMARK(BM_LoadObjects300)->Unit(benchmark::kMillisecond);

// Every page of the project into one PDF file at 600 dpi.
void BM_ExportPdf(benchmark::State &state)
{
    BenchProject &bench = project();
    const QString fileName = bench.TempFile(QStringLiteral("Bench.pdf"));
    for (auto _ : state)
        KXReport::ExportPdf(bench.Report(), fileName, {QStringLiteral("Report benchmark")});
    state.counters["pages"] = bench.Project().GroupCount();
}
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->Iterations(kxbench::smokeRun() ? 1 : 3);

} // namespace

KX_BENCHMARK_MAIN_WITH_GUI()
