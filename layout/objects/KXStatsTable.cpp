/*
 * Registers the statistics table as a layout object, then draws and sizes it from its feature.
 * DrawContent works in world coordinates with one unit per result row and, for the values, one per
 * characteristic, with the header band at negative y. Resize measures the same header and line
 * heights, rounded up, so the box it sets fits that grid. The rows are read through StatResults,
 * and the results, OK limit and measurement index the renderer sets are read at every draw.
 */
#include "layout/objects/KXStatsTable.h"

#include "core/features/KXFeature.h"
#include "core/common/ZelLang.h"
#include "core/features/ZelStatistics.h"
#include "layout/objects/KXStatValueText.h"
#include "layout/objects/KXTableDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace KXTableDrawing;

constinit const TKXObjClassInfo TKXStatsTable::ClassInfo{"TKXStatsTable", &TKXFeatureObj::ClassInfo,
                                                         &KXGraphObjects::CreateObjOf<TKXStatsTable>};

namespace {

// Makes otStatsTable known under the name "Statistics" with its language text when this file is
// initialised.
const KXGraphObjects::TKXObjTypeRegistrar registrar({otStatsTable, &TKXStatsTable::ClassInfo, u"Statistics",
                                                     ZelLang::txtStatsTable});

// The caption column is as wide as the widest short caption with a blank; a result
// column at least as wide as a sample value with a blank.
const QString CaptionSample = QStringLiteral("Xbar ");
const QString ValueSample = QStringLiteral("88,88 ");

} // namespace

TKXStatsTable::TKXStatsTable(TKXProject *project) : TKXFeatureObj(project)
{
    Font().Name = QStringLiteral("Arial");
    Font().Size = TableFontSize;
}

TStatResult TKXStatsTable::StatResults(int index) const
{
    return index >= 1 && index <= ResultCount ? m_statResults[index - 1] : statNone;
}

void TKXStatsTable::SetStatResults(int index, TStatResult result)
{
    if (index >= 1 && index <= ResultCount)
        m_statResults[index - 1] = result;
}

void TKXStatsTable::useFont(TZelGraphics &g, int delta) const { UseFont(g, Font(), delta); }

void TKXStatsTable::DrawContent(TZelGraphics &g)
{
    useFont(g, +2);
    // Rounded up as Resize rounds it, so the band drawn is the band measured.
    const float headerHeight = std::ceil(g.GetFontLineHeight());
    useFont(g, 0);
    const float lineHeight = g.GetFontLineHeight();
    const float captionWidth = g.GetTextWidth(CaptionSample);
    // Also stops on a NaN height, since the world's top is divided by it.
    if (!(lineHeight > 0))
        return;

    // One world row per body line; the header band is the area above y 0.
    const float worldTop = -headerHeight / lineHeight;
    const TRectF bounds(BoundsRect());
    g.SetPort(bounds);
    g.SetWorld(TRectF(0, worldTop, 1, ResultCount));
    g.SetBrushColor(TitleBandColor, OpaqueAlpha);
    g.FillRectangleW(TRectF(0, worldTop, 1, 0));

    g.SetFontColor(Font().Color, BodyTextAlpha);
    g.SetHTextAlign(zsaNear);
    g.SetVTextAlign(zsaCenter);
    for (int k = 1; k <= ResultCount; ++k)
        g.DrawStringW(0, float(k) - 0.5f, ZelStatistics::StatResultCaption(StatResults(k), true));

    TFeature *feature = Feature();
    const int columnCount = feature ? feature->CharCount() : 0;
    if (columnCount == 0)
        return;
    // This port starts after the caption column, so world x from q to q+1 is characteristic q's
    // column.
    g.SetPort(TRectF(bounds.Left + captionWidth, bounds.Top, bounds.Right, bounds.Bottom));
    g.SetWorld(TRectF(0, worldTop, float(columnCount), ResultCount));
    g.SetPen(GridColor, 1.0f);

    // The last value of every column comes from the same measurement: asked once.
    const std::optional<QString> measID = NewestSelectedMeasID(m_measIndex);
    for (int q = 0; q < columnCount; ++q) {
        TChar &c = *feature->Chars().GetItem(q);
        if (HideOKChars() && !c.HasNOKActuals())
            continue; // the column keeps its place, empty
        if (!c.StatsValid())
            c.UpdateStats(false);

        useFont(g, +2);
        g.SetFontColor(Font().Color, OpaqueAlpha);
        g.SetHTextAlign(zsaCenter);
        g.SetVTextAlign(zsaFar);
        g.DrawStringW(float(q) + 0.5f, 0, c.Name());

        useFont(g, 0);
        g.SetHTextAlign(zsaFar);
        g.SetVTextAlign(zsaCenter);
        const std::optional<TActual> last = measID ? c.Actuals().Find(*measID) : std::nullopt;
        // NaN when no measurement is selected or the characteristic has no value for it.
        const double lastValue = last ? last->Value : std::numeric_limits<double>::quiet_NaN();
        for (int k = 1; k <= ResultCount; ++k) {
            const KXStatValueText::TStatValue value = KXStatValueText::StatValueText(
                StatResults(k), c, lastValue, m_okLimit, Decimals(), KXStatValueText::TStatTextForm::StatsTable);
            if (value.Text.isEmpty())
                continue;
            g.SetFontColor(value.Color, OpaqueAlpha);
            g.DrawStringW(float(q + 1), float(k) - 0.5f, value.Text);
        }
        // Each drawn column gets a line at its left edge through band and body; a skipped column
        // gets none.
        g.DrawLineW(float(q), worldTop, float(q), ResultCount);
    }
}

void TKXStatsTable::Resize(QPainter *canvas, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align)
{
    SetAlign(align);
    SetLinePoint(linePoint);
    if (canvas) {
        // Measured on a separate surface in layout page units, so the canvas serves only to ask
        // for a new size.
        TZelGraphics g(ZelGraphics::LayoutPageUnit);
        useFont(g, +2);
        const int headerHeight = CeilUnits(g.GetFontLineHeight());
        QList<int> nameWidths;
        const TFeature *feature = Feature();
        if (feature) {
            for (const TChar *c : feature->Chars())
                nameWidths.append(CeilUnits(g.GetTextWidth(c->Name())));
        }

        useFont(g, 0);
        SetHeight(CeilUnits(headerHeight + ResultCount * double(g.GetFontLineHeight())));
        const int captionWidth = CeilUnits(g.GetTextWidth(CaptionSample));
        int columnWidth = CeilUnits(g.GetTextWidth(ValueSample));
        for (const int nameWidth : nameWidths)
            columnWidth = std::max(columnWidth, nameWidth);
        // All columns share the widest name or the value sample: three columns of 40 with a
        // caption of 30 give 150. The sum is taken in 64 bits before the cap, and without
        // characteristics one empty column still gets its width.
        const int64_t width = int64_t(std::max(int(nameWidths.size()), 1)) * columnWidth + captionWidth;
        SetWidth(int(std::min<int64_t>(width, KXGraphObjects::MaxCoordinate)));
    }
    AdjustPosition(inner, outer, align);
}
