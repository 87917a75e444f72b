#pragma once
// The page view of the main window ("PaintBox"): draws the renderer's current page,
// fitted into the view and centred, the same way printing and the PDF export place
// it. It holds no page rules: what page and layout it shows is the renderer's.
#include "app/controls/ZelControls.h"
#include "core/common/KXLibGeometry.h"
#include "core/platform/KxTypes.h"

#include <QColor>

class TKXReport;

// Where the renderer's page lands on a device: the page fitted into a device
// rectangle, the page areas in layout units, the zoom DrawPage takes, and the
// device mapping of page units. Invalid while the rectangle or the page has no
// size: nothing is drawn and no mouse position is mapped then.
struct TKXMPageMapping
{
    bool Valid = false;
    TRect Viewport;     // device pixels, grown as the printer and PDF paths expect it
    TRect PageRect;     // layout units
    TRect PageMainRect; // layout units
    double PageZoom = 1;
    KXLib::TPageMapping Mapping;
};

class TKXMPageView : public TzelPaintBox
{
    Q_OBJECT

public:
    explicit TKXMPageView(QWidget *parent = nullptr);

    // The renderer whose page is drawn; none: only the background. Not owned.
    void SetReport(TKXReport *report);
    TKXReport *Report() const { return m_report; }
    // Whether a page is shown at all (a project is loaded).
    void SetPageVisible(bool visible);
    bool PageVisible() const { return m_pageVisible; }
    // The colour around the page.
    void SetBackground(const QColor &colour);
    // While the page is edited a frame in the selection colour runs round the view,
    // EditingFrameWidth pixels wide, so the mode is plain at a glance.
    static constexpr int EditingFrameWidth = 7;
    // The system's selection colour itself ($9D7D5B as a stored colour): no text is
    // written on the frame, so it needs no darkening for contrast.
    static constexpr QRgb EditingFrameColor = qRgb(0x5B, 0x7D, 0x9D);
    void SetEditingFrame(bool shown);
    bool EditingFrame() const { return m_editingFrame; }

    // The device rectangle the page lands in at the current size; empty when the
    // view or the page has no size (nothing is drawn then).
    TRect PageViewport() const;

    // Layout page units per inch of the global layout unit (the document unit).
    static double LayoutUnitsPerInch() { return 300; }
    // The page of `report` on a device of `resolution` pixels per inch, fitted into
    // `rect`, enlarged by `scale`.
    static TKXMPageMapping ComputePageMapping(const TKXReport &report, int resolution, const TRect &rect,
                                              double scale = 1);
    // Pages drawn so far (paints without a page not counted).
    int PagePaintCount() const { return m_pagePaintCount; }

private:
    void PaintPage(QPainter &painter);

    TKXReport *m_report = nullptr;
    bool m_pageVisible = false;
    bool m_editingFrame = false;
    QColor m_background = Qt::white;
    int m_pagePaintCount = 0;
};
