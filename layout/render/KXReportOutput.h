#pragma once
// Pages of the renderer on devices: where a page lands on a device and at which zoom
// it is drawn, one page drawn fitted into a device area, a page as an image, and the
// pages of every group of the project as one PDF file. Printing, the PDF export and
// the page view all place the page the same way, so a page looks the same on each.
#include "core/platform/KxTypes.h"
#include "layout/render/KXReport.h"

#include <QImage>
#include <QSize>
#include <QString>

class QPainter;

namespace KXReport {

// A page on a device: the largest rectangle of the page's shape inside the device
// area, centred (device pixels), and the zoom DrawPage takes for it.
struct TKXPageFit
{
    TRect Viewport;
    double Zoom = 1;
};

// The fit of the renderer's page into `deviceRect` of a device with `dpi` pixels per
// inch; `scale` enlarges the page beyond the area (1: it fills the area).
TKXPageFit FitPage(const TKXReport &report, const TRect &deviceRect, double dpi, double scale = 1);

// Draws the current page fitted into `deviceRect` of the painter's device.
void DrawPageFitted(TKXReport &report, QPainter &painter, const TRect &deviceRect, TKXOutputTarget target);

// The current page as an image of the page's shape: `zoom` times its size at `dpi`
// (zoom 1 at 300 dpi: one pixel per layout unit), on white.
QImage RenderPageImage(TKXReport &report, double dpi, double zoom = 1);

// The PDF writer's settings.
struct TKXPdfOptions
{
    QString Title;                                  // the document title (the project's name)
    QString Creator = QStringLiteral("KX Monitor"); // the program that made it
    int Resolution = 600;                           // dots per inch of the drawing
};

// Writes the page of every group of the renderer's project, in group order, into
// one PDF file: one landscape page of the page format per group. The file is written
// under a temporary name beside `fileName` and replaces it only when it is complete,
// so a failed export never destroys an earlier file. The project and the renderer
// return to the page they showed, also after an error. Raises EInOutError when the
// file cannot be written; writes nothing without a project.
void ExportPdf(TKXReport &report, const QString &fileName, const TKXPdfOptions &options);

} // namespace KXReport
