#include "app/main/KXMPageView.h"

#include "layout/KXReport.h"
#include "layout/KXReportOutput.h"

#include <QPainter>
#include <QPaintEvent>

namespace {
// Room between the page and the edges of the view.
constexpr int PageInset = 7;
} // namespace

TKXMPageView::TKXMPageView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
}

void TKXMPageView::SetReport(TKXReport *report)
{
    m_report = report;
    update();
}

void TKXMPageView::SetPageVisible(bool visible)
{
    if (visible == m_pageVisible)
        return;
    m_pageVisible = visible;
    update();
}

void TKXMPageView::SetBackground(const QColor &colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    update();
}

TRect TKXMPageView::PageViewport() const
{
    if (!m_report || width() <= 2 * PageInset || height() <= 2 * PageInset || m_report->PageRect().IsEmpty())
        return {};
    const TRect area = TRect::Bounds(PageInset, PageInset, width() - 2 * PageInset, height() - 2 * PageInset);
    return KXReport::FitPage(*m_report, area, logicalDpiX()).Viewport;
}

void TKXMPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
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
    ++m_paintCount;
}

bool TKXMPageView::focusNextPrevChild(bool)
{
    return false;
}
