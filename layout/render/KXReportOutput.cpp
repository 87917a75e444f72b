/*
 * Places the renderer's page on a device and draws it there, for the page view, a rendered image
 * and a multi-page PDF. FitPage is the single place that turns a device area and its dpi into a
 * centred viewport and a zoom. DrawPageFitted and RenderPageImage both draw through it. ExportPdf
 * switches the project and the renderer to each group in turn and draws every page the same way. A
 * scoped restorer returns them to the page shown before.
 */
#include "layout/render/KXReportOutput.h"

#include "core/common/KXLibGeometry.h"
#include "core/project/KXProject.h"
#include "core/platform/KxError.h"
#include "core/platform/KxSaveFile.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace KXReport {

namespace {

// Layout units per inch of the page; it appears in FitPage's zoom, where zoom 1 means one layout
// unit per pixel at 300 dpi.
constexpr double LayoutUnitsPerInch = 300;

// The page format's landscape size in units of `perMM` per millimetre.
TSize pageSize(const TKXReport &report, double perMM)
{
    // The `true` asks for the landscape size, and the report's scaling multiplies `perMM`, so
    // every size derived here grows with that scaling.
    return KXLib::GetPageSize(KXLib::ValidPageFormat(report.PageSetup().PageSize), true,
                              float(perMM * report.Scaling()));
}

// Goes back to the page shown before, however the work in between ends.
class TPageRestorer
{
public:
    // Captures the project's group index and the renderer's page number at construction, so they
    // can be put back whatever follows.
    TPageRestorer(TKXReport &report, TKXProject &project)
        : m_report(report), m_project(project), m_groupIndex(project.GroupIndex()), m_pageNo(report.PageNo())
    {}
    // Restores the group first and then the page, and reloads the page's objects so they belong to
    // the restored page and not the last one drawn.
    ~TPageRestorer()
    {
        m_project.SetGroupIndex(m_groupIndex);
        m_report.SetPageNo(m_pageNo);
        try {
            m_report.LoadObjects();
        } catch (...) {
            // The page view reloads on its next change; an error here must not hide
            // the one that ended the output.
        }
    }
    TPageRestorer(const TPageRestorer &) = delete;
    TPageRestorer &operator=(const TPageRestorer &) = delete;

private:
    TKXReport &m_report;
    TKXProject &m_project;
    int m_groupIndex;
    int m_pageNo;
};

} // namespace

// Viewport is the page shape fitted into the device rectangle. Zoom scales layout units to device
// pixels. Example: a page 3000 units wide, 96 dpi, scale 1 and a 960-pixel viewport give 3000 × 96
// / (960 × 300) = 1.
TKXPageFit FitPage(const TKXReport &report, const TRect &deviceRect, double dpi, double scale)
{
    TKXPageFit fit;
    fit.Viewport = KXLib::FitRectToSize(deviceRect, pageSize(report, 1));
    const int viewportWidth = fit.Viewport.Width();
    // A viewport of zero width leaves Zoom at its default of 1, which avoids dividing by zero.
    if (viewportWidth > 0)
        fit.Zoom = report.PageRect().Width() * dpi * scale / (viewportWidth * LayoutUnitsPerInch);
    return fit;
}

void DrawPageFitted(TKXReport &report, QPainter &painter, const TRect &deviceRect, TKXOutputTarget target)
{
    // A painter without a device measures with 96 dpi.
    const double dpi = painter.device() ? painter.device()->logicalDpiX() : 96;
    const TKXPageFit fit = FitPage(report, deviceRect, dpi);
    // save and restore keep the translation from reaching the caller's painter.
    painter.save();
    painter.translate(fit.Viewport.Left, fit.Viewport.Top);
    report.DrawPage(painter, report.PageRect(), fit.Zoom, target);
    painter.restore();
}

QImage RenderPageImage(TKXReport &report, double dpi, double zoom)
{
    // `dpi * zoom / 25.4` is pixels per millimetre; at 300 dpi and zoom 1 that is about 11.8, so
    // the image has the page format's size in millimetres times that. A non-positive size returns
    // a null image.
    const TSize size = pageSize(report, dpi * zoom / 25.4);
    if (size.cx <= 0 || size.cy <= 0)
        return QImage();
    QImage image(size.cx, size.cy, QImage::Format_ARGB32_Premultiplied);
    // 300 dpi becomes 11811 dots per metre, so viewers read the image's resolution correctly.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPageFitted(report, painter, {0, 0, size.cx, size.cy}, tgtImage);
    return image;
}

void ExportPdf(TKXReport &report, const QString &fileName, const TKXPdfOptions &options)
{
    TKXProject *project = report.Project();
    if (!project || project->GroupCount() == 0)
        return;
    // The device rectangle is the page in pixels at the PDF resolution, and the painter draws in
    // those pixels.
    const TRect deviceRect{0, 0, pageSize(report, options.Resolution / 25.4).cx,
                           pageSize(report, options.Resolution / 25.4).cy};
    const TSize mm = pageSize(report, 1);

    // Written beside the target and put in its place only when every byte is on the
    // disk: a failure leaves an earlier PDF of that name as it was.
    kx::TKxSaveFile file(fileName);
    {
        // Declared before the writer and the painter, so it is destroyed after them and switches
        // pages back only once the PDF is finished. The inner block ends before Commit.
        TPageRestorer restorer(report, *project);
        QPdfWriter writer(&file.Device());
        writer.setResolution(options.Resolution);
        writer.setTitle(options.Title);
        writer.setCreator(options.Creator);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(mm.cy, mm.cx), QPageSize::Millimeter), QPageLayout::Landscape, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EInOutError(QStringLiteral("The PDF file \"%1\" cannot be written.").arg(fileName));
        // Each group selects its page (group i is page i + 1) and reloads that page's objects
        // before drawing; newPage comes before every page except the first.
        for (int i = 0; i < project->GroupCount(); ++i) {
            if (i > 0)
                writer.newPage();
            project->SetGroupIndex(i);
            report.SetPageNo(i + 1);
            report.LoadObjects();
            DrawPageFitted(report, painter, deviceRect, tgtPdf);
        }
        // A failing end throws before Commit, so nothing replaces the target file.
        if (!painter.end())
            throw EInOutError(QStringLiteral("The PDF file \"%1\" cannot be written.").arg(fileName));
    }
    file.Commit();
}

} // namespace KXReport
