#include "app/main/KXMPageView.h"

#include "layout/KXReport.h"
#include "layout/KXReportOutput.h"

#include <QPainter>

namespace {
// Room between the page and the edges of the view.
constexpr int PageInset = 7;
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

TRect TKXMPageView::PageViewport() const
{
    if (!m_report || width() <= 2 * PageInset || height() <= 2 * PageInset || m_report->PageRect().IsEmpty())
        return {};
    const TRect area = TRect::Bounds(PageInset, PageInset, width() - 2 * PageInset, height() - 2 * PageInset);
    return KXReport::FitPage(*m_report, area, logicalDpiX()).Viewport;
}

void TKXMPageView::PaintPage(QPainter &painter)
{
    painter.fillRect(rect(), m_background);
    if (!m_pageVisible || !m_report || m_report->PageNo() <= 0)
        return;
    // A collapsed view or a page without size has nothing to map the page to.
    const TRect viewport = PageViewport();
    if (viewport.IsEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const TRect area = TRect::Bounds(PageInset, PageInset, width() - 2 * PageInset, height() - 2 * PageInset);
    KXReport::DrawPageFitted(*m_report, painter, area, tgtScreen);
    // The sheet's edge, so a white page stands out on a white view too.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(0xc4, 0xca, 0xd0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewport.Left - 1, viewport.Top - 1, viewport.Width() + 1, viewport.Height() + 1);
    ++m_pagePaintCount;
}
