/*
 * Prints pages of the project and writes the renderer's current page as SVG, both drawn through
 * KXReport::DrawPageFitted. PagesToPrint turns a print range into page numbers, PrinterRange reads
 * that range from a QPrinter, and SetPrinterPaper sets landscape paper with no margins. PrintPages
 * then moves the project's group and the renderer's page to each listed page in turn through
 * ShowPage, and draws it on its own sheet.
 */
#include "app/main/KXMPageOutput.h"

#include "core/common/KXLibGeometry.h"
#include "core/project/KXProject.h"
#include "core/platform/KxError.h"
#include "core/platform/KxSaveFile.h"
#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"

#include <QBuffer>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSvgGenerator>
#include <optional>

namespace KXMPageOutput {

namespace {

// The page format's landscape size in millimetres.
TSize PageSizeMM(const TKXReport &report)
{
    // The format goes through ValidPageFormat first, and the size is scaled by the report's
    // scaling.
    return KXLib::GetPageSize(KXLib::ValidPageFormat(report.PageSetup().PageSize), true, float(report.Scaling()));
}

void ShowPage(TKXReport &report, int page)
{
    // Groups count from 0 and pages from 1, so page 3 is group 2. Objects load only after the
    // group and page number are set, so they belong to the new page.
    report.Project()->SetGroupIndex(page - 1);
    report.SetPageNo(page);
    report.LoadObjects();
}

} // namespace

QList<int> PagesToPrint(TPrintRange range, int from, int to, int current, int pageCount)
{
    QList<int> pages;
    // With no pages the list is empty whatever the range.
    if (pageCount <= 0)
        return pages;
    switch (range) {
    case TPrintRange::All:
        from = 1;
        to = pageCount;
        break;
    case TPrintRange::Selection:
        // Selection gives only the current page, and nothing when that page lies outside
        // 1..pageCount.
        if (current >= 1 && current <= pageCount)
            pages.append(current);
        return pages;
    case TPrintRange::Pages:
        // A range the print dialog leaves open (0) means from the first, or to the last.
        if (from <= 0)
            from = 1;
        // From 0 to 0 in 5 pages becomes 1..5, and from 2 to 9 becomes 2..5. A from after to, such
        // as 4 to 2, leaves the loop below empty.
        if (to <= 0 || to > pageCount)
            to = pageCount;
        break;
    }
    for (int page = from; page <= to; ++page)
        pages.append(page);
    return pages;
}

TPrintRange PrinterRange(const QPrinter &printer)
{
    switch (printer.printRange()) {
    case QPrinter::Selection:
    // A printer's selection and its current page both mean the page shown.
    case QPrinter::CurrentPage: return TPrintRange::Selection;
    case QPrinter::PageRange: return TPrintRange::Pages;
    default: return TPrintRange::All;
    }
}

void SetPrinterPaper(QPrinter &printer, int pageFormat)
{
    const std::uint16_t format = KXLib::ValidPageFormat(pageFormat);
    QPageSize size;
    // Letter and A4 use the named page sizes. Other formats get a custom size in millimetres from
    // GetPageSize, with the flag false and scale 1.
    if (format == 1) {
        size = QPageSize(QPageSize::Letter);
    } else if (format == 9) {
        size = QPageSize(QPageSize::A4);
    } else {
        const TSize mm = KXLib::GetPageSize(format, false, 1);
        size = QPageSize(QSizeF(mm.cx, mm.cy), QPageSize::Millimeter);
    }
    printer.setPageLayout(QPageLayout(size, QPageLayout::Landscape, QMarginsF()));
}

bool PrintPages(TKXReport &report, QPrinter &printer, const QList<int> &pages, const QString &title)
{
    if (!report.Project())
        return false;
    printer.setDocName(title);
    // Full page puts the painter's origin at the paper's corner rather than at the printable
    // area's.
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    // A printer that starts no job returns false before any page is shown.
    if (!painter.begin(&printer))
        return false;
    // The whole sheet in device pixels at the printer's resolution. Each page is fitted into a
    // rectangle of this size from 0,0.
    const QRect sheet = printer.pageLayout().fullRectPixels(printer.resolution());
    const TRect deviceRect = TRect::Bounds(0, 0, sheet.width(), sheet.height());
    bool first = true;
    for (const int page : pages) {
        // A new sheet is started only between pages, so no blank sheet comes first.
        if (!first)
            printer.newPage();
        first = false;
        ShowPage(report, page);
        // The sheet is filled white from the origin before each page is drawn.
        painter.fillRect(sheet.translated(-sheet.topLeft()), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        KXReport::DrawPageFitted(report, painter, deviceRect, tgtPrinter);
    }
    painter.end();
    return true;
}

bool SaveDebugSvg(TKXReport &report, const QString &fileName, const QString &title)
{
    const TSize mm = PageSizeMM(report);
    // Three pixels per millimetre: a 297 by 210 mm page becomes an image of 891 by 630 pixels.
    const QSize size(mm.cx * 3, mm.cy * 3);
    if (size.isEmpty())
        return false;
    // The save file sits in an optional so that an EInOutError from its constructor can be caught
    // and returned as false.
    std::optional<kx::TKxSaveFile> file;
    try {
        file.emplace(fileName);
    } catch (const EInOutError &) {
        return false;
    }
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&file->Device());
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(96);
        svg.setTitle(title);
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        KXReport::DrawPageFitted(report, painter, TRect::Bounds(0, 0, size.width(), size.height()), tgtSvg);
        painter.end();
    }
    try {
        // The file is committed only after drawing, and a failed commit returns false.
        file->Commit();
    } catch (const EInOutError &) {
        return false;
    }
    return true;
}

} // namespace KXMPageOutput
