// Drawing a page: the objects in drawing order with the connectors from the features'
// spots on the part picture, then the editor's aids, the watermark and the warning.
#include "layout/render/KXReport.h"

#include "core/common/KXLibGeometry.h"
#include "core/project/KXProject.h"
#include "core/platform/KxError.h"
#include "layout/objects/KXDataField.h"
#include "layout/objects/KXFeatureObj.h"
#include "layout/objects/KXImageObj.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/objects/KXTrendChart.h"
#include "layout/drawing/ZelGraphics.h"

#include <QPainter>
#include <cmath>
#include <optional>
#include <vector>

using ZelGraphics::LayoutPageUnit;
using ZelGraphics::MMToUnits;

namespace {

// Colours of the editing guides and snap lines, the watermark text, the warning text and its
// frame, and the rubber band.
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor WatermarkColor = 0x808080;
constexpr TColor WarningColor = 0x1B15AF;
constexpr TColor SelectionBoxColor = 0x9D7D5B;

// While it lives, no object is drawn as focused, selected or pressed: paper, PDF
// and SVG show the page, not the editor's state of it. The states come back after.
class TEditingStatesHidden
{
public:
    // Saves each object's full state before clearing the focused, selected and pressed bits, so
    // the destructor puts back exactly what was there; other state bits are untouched.
    explicit TEditingStatesHidden(TKXGraphObjects &objects)
    {
        for (int i = 0; i < objects.Count(); ++i) {
            TKXCustomObj *obj = objects.GetItem(i);
            m_saved.push_back({obj, obj->State()});
            obj->SetState(obj->State() & ~TGraphObjStates(gosFocused | gosSelected | gosPressed));
        }
    }
    ~TEditingStatesHidden()
    {
        for (const auto &[obj, state] : m_saved)
            obj->SetState(state);
    }
    TEditingStatesHidden(const TEditingStatesHidden &) = delete;
    TEditingStatesHidden &operator=(const TEditingStatesHidden &) = delete;

private:
    std::vector<std::pair<TKXCustomObj *, TGraphObjStates>> m_saved;
};

// The spot of the object's feature on the group picture: the first characteristic's
// picture position in layout units; (0, 0) without picture or without a position
// (a column or row below 0 means the feature has none).
TPoint featureSpot(const TKXCustomObj *obj, const TKXImageObj *groupImage)
{
    // Without a feature, `first` is null and the spot is (0, 0), which connectFeatureObject treats
    // as no spot at all.
    const TFeature *feature = obj->Feature();
    const TChar *first = feature ? feature->Chars().GetItem(0) : nullptr;
    if (!groupImage || !first)
        return {0, 0};
    const int col = first->KX().BMP_Col();
    const int row = first->KX().BMP_Row();
    if (col < 0 || row < 0)
        return {0, 0};
    // The image object maps picture pixels onto the page, so the spot follows wherever and however
    // large the picture is drawn.
    return groupImage->PixelsToPage(col, row);
}

// Both (-1, -1) and (0, 0) count as no line point yet, so such an object is placed around the
// picture on its next drawing.
bool unplaced(TPoint linePoint) { return linePoint == TPoint{-1, -1} || linePoint == TPoint{0, 0}; }

} // namespace

// Only satellite objects are filtered. The checks run in order: no feature, line chart without
// characteristic, profile chart without algorithm, then the content filter. Under lcfNOKChars a
// line chart is judged by its own characteristic's actuals; other objects by the feature as a
// whole.
bool TKXReport::IsShown(const TKXCustomObj *obj) const
{
    if (!obj)
        return false;
    if (!obj->IsSatelliteObj())
        return true;
    const TFeature *feature = obj->Feature();
    if (!feature)
        return false;
    const auto *lineChart = dynamic_cast<const TKXLineChart *>(obj);
    const TChar *chartChar = lineChart ? lineChart->Char() : nullptr;
    if (lineChart && !chartChar)
        return false;
    if (obj->ObjType() == otProfileChart && feature->Algorithm().isEmpty())
        return false;
    switch (m_contentFilter) {
    case lcfNOKFeatures: return feature->HasNOKChars();
    case lcfNOKChars: return lineChart ? chartChar->HasNOKActuals() : feature->HasNOKChars();
    default: return true;
    }
}

void TKXReport::DrawPage(QPainter &canvas, const TRect &rect, double zoom, TKXOutputTarget target)
{
    if (m_pageNo < 1)
        return;
    const bool onScreen = target == tgtScreen;
    // For paper and files, the editing states stay cleared until the optional is destroyed at
    // return, which is after storePlacements.
    std::optional<TEditingStatesHidden> statesHidden;
    if (!onScreen)
        statesHidden.emplace(m_objects);

    std::vector<TKXCustomObj *> placed;
    {
        TZelGraphics g(canvas, LayoutPageUnit);
        // A zero, negative, NaN or infinite zoom keeps the default page scale rather than dividing
        // by it. Zoom 2 gives page scale 0.5.
        if (zoom > 0 && std::isfinite(zoom))
            g.SetPageScale(float(1.0 / zoom));
        // The white sheet is filled only when the project has data; otherwise the canvas
        // background shows.
        if (m_project && !m_project->IsEmpty()) {
            g.SetBrushColor(TAlphaColor(0xFFFFFFFF));
            g.FillRectangle(rect);
        }

        for (int i = 0; i < m_objects.Count(); ++i) {
            TKXCustomObj *obj = m_objects.GetItem(i);
            if (!IsShown(obj))
                continue;
            if (obj->IsSatelliteObj()) {
                // Set on every pass, so a filter change shows on the next paint without a reload.
                if (auto *featureObj = dynamic_cast<TKXFeatureObj *>(obj))
                    featureObj->SetHideOKChars(m_contentFilter == lcfNOKChars);
                // The connector is drawn before the object, so the object covers the line's end.
                if (connectFeatureObject(obj, canvas, g))
                    placed.push_back(obj);
            }
            if (auto *field = dynamic_cast<TKXDataField *>(obj))
                field->SetCurrentLayout(m_layout);
            obj->Draw(g);
        }
        // The focus frame is drawn after all objects so it lies above any that overlap it.
        if (TKXCustomObj *focused = m_objects.FocusedItem(); focused && IsShown(focused))
            focused->DrawFrame(g);
        // Clears any clip left by the objects' drawing, so the page aids are not cut to the last
        // object.
        g.ResetClip();

        if (onScreen)
            drawEditingGuides(g, rect);
        drawWatermark(g);
        drawWarning(g);
        if (onScreen)
            drawSelectionBox(g);
    }
    // Runs after the graphics object is gone, once all placements of this drawing are known.
    storePlacements(placed);
}

// Unlike DrawPage, it ignores the page number and the project and always fills white.
void TKXReport::DrawEmptyPage(QPainter &canvas, const TRect &rect, double zoom)
{
    TZelGraphics g(canvas, LayoutPageUnit);
    if (zoom > 0 && std::isfinite(zoom))
        g.SetPageScale(float(1.0 / zoom));
    g.SetBrushColor(TAlphaColor(0xFFFFFFFF));
    g.FillRectangle(rect);
    drawWatermark(g);
    drawWarning(g);
}

bool TKXReport::connectFeatureObject(TKXCustomObj *obj, QPainter &canvas, TZelGraphics &g)
{
    const TPoint spot = featureSpot(obj, m_objects.GroupImage());
    if (spot == TPoint{0, 0})
        return false;
    const TKXObjSettings &s = m_objectSettings;
    g.SetPen(s.ConnectorColor, 255, s.ConnectorPenSize, zdsSolid);
    g.SetBrushColor(s.ConnectorColor, 255);
    const float radius = float(MMToUnits(LayoutPageUnit, 1));
    g.FillEllipse(float(spot.X), float(spot.Y), radius, radius);
    // Set on every drawing, so the object follows a moved or resized picture.
    obj->SetFeaturePos(spot);

    bool placedNow = false;
    if (unplaced(obj->LinePoint())) {
        // Outside the picture, where the ray from its centre through the spot leaves it.
        const TRect picture = GetPictureRect();
        const TRect main = PageMainRect();
        // Example: picture (1000, 500)-(2000, 1500) has centre (1500, 1000); a spot at (1800,
        // 1000) gives q = (2000, 1000), so the object goes right of the picture.
        const TPoint q = KXLib::RectBorderIntersection(spot, picture.CenterPoint(), picture);
        // The object is moved first, Resize may then change its frame within the main area, and
        // only afterwards is the line point taken from the final frame.
        obj->MoveToLinePoint(q, picture, obj->Size());
        obj->Resize(&canvas, q, picture, main, obj->Align());
        obj->UpdateLinePoint(main);
        placedNow = true;
    }
    const TPoint lp = obj->LinePoint();
    g.DrawLine(float(spot.X), float(spot.Y), float(lp.X), float(lp.Y));
    return placedNow;
}

void TKXReport::storePlacements(const std::vector<TKXCustomObj *> &placed)
{
    // Most drawings place nothing, and then no layout file is written.
    if (placed.empty())
        return;
    // A refused write goes to warnUnwritable; drawing is not interrupted, and the placement lives
    // only in the object.
    try {
        KXLayoutFile::SaveObjects(placed);
    } catch (const EKxIniWriteError &e) {
        warnUnwritable(e);
    }
}

void TKXReport::drawEditingGuides(TZelGraphics &g, const TRect &rect)
{
    // Header and footer outlines appear only in editing mode; snap lines do not depend on the
    // mode.
    if (m_displayMode == dpmEditing) {
        g.SetPen(Silver, 255, 1, zdsDot);
        g.DrawRectangle(PageHeaderRect());
        g.DrawRectangle(PageFooterRect());
    }
    if (m_showSnapLines) {
        g.SetPen(Silver, 255, float(MMToUnits(LayoutPageUnit, 0.1f)), zdsDot);
        // Only positive coordinates are drawn, so -1 (no snap line) and 0 draw nothing.
        if (m_snapLines.X > 0)
            g.DrawLine(float(m_snapLines.X), float(rect.Top), float(m_snapLines.X), float(rect.Bottom));
        if (m_snapLines.Y > 0)
            g.DrawLine(float(rect.Left), float(m_snapLines.Y), float(rect.Right), float(m_snapLines.Y));
    }
}

void TKXReport::drawWatermark(TZelGraphics &g)
{
    if (m_watermark.isEmpty())
        return;
    g.SetFont(QStringLiteral("Arial"), 10);
    g.SetFontColor(WatermarkColor, 255);
    g.SetHTextAlign(zsaCenter);
    g.SetVTextAlign(zsaNear);
    // 1 mm below the footer band's bottom, centred on the main area; near vertical alignment puts
    // the text's top there.
    const float below = float(PageFooterRect().Bottom + MMToUnits(LayoutPageUnit, 1));
    g.DrawString(float(PageMainRect().CenterPoint().X), below, m_watermark);
}

void TKXReport::drawWarning(TZelGraphics &g)
{
    if (m_warning.isEmpty())
        return;
    g.SetFont(QStringLiteral("Arial"), 32);
    g.SetFontColor(WarningColor, 255);
    g.SetHTextAlign(zsaCenter);
    g.SetVTextAlign(zsaCenter);
    const TPoint centre = PageMainRect().CenterPoint();
    // The frame is the measured text size, centred on the main area's centre like the
    // centre-aligned text drawn over it.
    const TRectF box = g.MeasureString(m_warning);
    const float width = box.Right - box.Left;
    const float height = box.Bottom - box.Top;
    g.SetBrushColor(TAlphaColor(0xFFFFFFFF));
    g.SetPen(WarningColor, 255, 1, zdsSolid);
    g.DrawAndFillRectangle(float(centre.X) - width / 2, float(centre.Y) - height / 2, width, height);
    g.DrawString(float(centre.X), float(centre.Y), m_warning);
}

void TKXReport::drawSelectionBox(TZelGraphics &g)
{
    // Equal corners mean there is no rubber band.
    if (m_selectionBox.TopLeft() == m_selectionBox.BottomRight())
        return;
    const TRect &b = m_selectionBox;
    // While dragging, the corners can come in any order, so min and abs normalise them; the int64
    // subtraction avoids int overflow. Left 900 and Right 300 give left 300 and width 600.
    const float left = float(std::min(b.Left, b.Right));
    const float top = float(std::min(b.Top, b.Bottom));
    const float width = float(std::abs(int64_t(b.Right) - b.Left));
    const float height = float(std::abs(int64_t(b.Bottom) - b.Top));
    g.SetPen(SelectionBoxColor, 255, 0.5f, zdsSolid);
    // An alpha of 127 lets objects under the band stay visible.
    g.SetBrushColor(SelectionBoxColor, 127);
    g.DrawAndFillRectangle(left, top, width, height);
}
