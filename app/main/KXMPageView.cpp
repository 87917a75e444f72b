#include "app/main/KXMPageView.h"

#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"

#include <QPainter>

namespace {
// Room between the page and the edges of the view: the editing frame fits in it.
constexpr int PageInset = TKXMPageView::EditingFrameWidth;
} // namespace

TKXMPageView::TKXMPageView(QWidget *parent) : TzelPaintBox(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
    SetOnPaint([this](TzelPaintBox *, QPainter &painter) { PaintPage(painter); });
}

void TKXMPageView::SetReport(TKXReport *report)
{
    m_report = report;
    Invalidate();
}

void TKXMPageView::SetPageVisible(bool visible)
{
    if (visible == m_pageVisible)
        return;
    m_pageVisible = visible;
    Invalidate();
}

void TKXMPageView::SetBackground(const QColor &colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    Invalidate();
}

void TKXMPageView::SetEditingFrame(bool shown)
{
    if (shown == m_editingFrame)
        return;
    m_editingFrame = shown;
    Invalidate();
}

TRect TKXMPageView::PageViewport() const
{
    if (!m_report || width() <= 2 * PageInset || height() <= 2 * PageInset || m_report->PageRect().IsEmpty())
        return {};
    const TRect area = TRect::Bounds(PageInset, PageInset, width() - 2 * PageInset, height() - 2 * PageInset);
    return KXReport::FitPage(*m_report, area, logicalDpiX()).Viewport;
}

TKXMPageMapping TKXMPageView::ComputePageMapping(const TKXReport &report, int resolution, const TRect &rect,
                                                 double scale)
{
    TKXMPageMapping result;
    result.PageRect = report.PageRect();
    result.PageMainRect = report.PageMainRect();
    if (rect.IsEmpty() || result.PageRect.IsEmpty() || resolution <= 0)
        return result;
    const KXReport::TKXPageFit fit = KXReport::FitPage(report, rect, resolution, scale);
    if (fit.Viewport.IsEmpty())
        return result;
    result.Viewport = fit.Viewport;
    result.PageZoom = fit.Zoom;
    result.Mapping = KXLib::TPageMapping::Make(fit.Viewport.Left, fit.Viewport.Top, float(fit.Zoom),
                                               float(LayoutUnitsPerInch()), resolution, resolution);
    // The viewport grows on each side by how far the page's centre lies from its own
    // centre: the printer and PDF paths take it so.
    const TPoint centre =
        KXLib::LogicalToDevicePoint(result.Mapping, {(result.PageRect.Left + result.PageRect.Right) / 2,
                                                     (result.PageRect.Top + result.PageRect.Bottom) / 2});
    const int dx = std::abs(centre.X - (fit.Viewport.Left + fit.Viewport.Right) / 2);
    const int dy = std::abs(centre.Y - (fit.Viewport.Top + fit.Viewport.Bottom) / 2);
    result.Viewport =
        TRect{fit.Viewport.Left - dx, fit.Viewport.Top - dy, fit.Viewport.Right + dx, fit.Viewport.Bottom + dy};
    result.Valid = true;
    return result;
}

void TKXMPageView::PaintPage(QPainter &painter)
{
    painter.fillRect(rect(), m_background);
    if (m_editingFrame) {
        // The list colour of the style inside a band in the selection colour.
        painter.fillRect(rect(), palette().color(QPalette::Base));
        const int band = EditingFrameWidth;
        painter.setPen(QPen(QColor(EditingFrameColor), band, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(band / 2.0, band / 2.0, -band / 2.0, -band / 2.0));
    }
    if (!m_report)
        return;
    // Without a page the view stays empty, unless the page has something to say: a
    // live notice that found nothing tells so on an empty sheet.
    const bool pageShown = m_pageVisible && m_report->PageNo() > 0;
    if (!pageShown && m_report->Warning().isEmpty())
        return;
    // A collapsed view or a page without size has nothing to map the page to.
    const TRect viewport = PageViewport();
    if (viewport.IsEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const TRect area = TRect::Bounds(PageInset, PageInset, width() - 2 * PageInset, height() - 2 * PageInset);
    if (pageShown) {
        KXReport::DrawPageFitted(*m_report, painter, area, tgtScreen);
    } else {
        const KXReport::TKXPageFit fit = KXReport::FitPage(*m_report, area, logicalDpiX());
        painter.save();
        painter.translate(fit.Viewport.Left, fit.Viewport.Top);
        m_report->DrawEmptyPage(painter, m_report->PageRect(), fit.Zoom);
        painter.restore();
    }
    // The sheet's edge, so a white page stands out on a white view too; while editing
    // the frame marks the view and the page may touch it.
    if (!m_editingFrame) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QColor(0xc4, 0xca, 0xd0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(viewport.Left - 1, viewport.Top - 1, viewport.Width() + 1, viewport.Height() + 1);
    }
    if (pageShown)
        ++m_pagePaintCount;
}
