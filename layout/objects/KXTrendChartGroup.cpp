/*
 * Draws and sizes the trend chart group. DrawContent builds one TKXLineChart on the stack, copies
 * the group's font, feature, colour, decimals, trend options and measurement index into it once,
 * then binds it to each shown characteristic in turn, moves it to that row and draws it. Resize
 * measures the group from the metrics the charts share (without a statistic panel) and the widest
 * characteristic title.
 */
#include "layout/objects/KXTrendChartGroup.h"

#include "core/features/KXFeature.h"
#include "core/common/ZelLang.h"

#include <algorithm>
#include <cmath>

const TKXObjClassInfo TKXTrendChartGroup::ClassInfo{"TKXTrendChartGroup", &TKXFeatureObj::ClassInfo,
                                                    &KXGraphObjects::CreateObjOf<TKXTrendChartGroup>};

static const KXGraphObjects::TKXObjTypeRegistrar trendChartGroupRegistrar(
    {otTrendChartGroup, &TKXTrendChartGroup::ClassInfo, u"Trend Chart Group", ZelLang::txtTrendChart});

TKXTrendChartGroup::TKXTrendChartGroup(TKXProject *project) : TKXTrendChartBase(project) {}

void TKXTrendChartGroup::DrawContent(TZelGraphics &g)
{
    if (!Feature() || Feature()->CharCount() == 0)
        return;
    const TCharList &chars = Feature()->Chars();
    SetBorderFlags(0);

    // Every characteristic has a row, shown or not; hidden rows are taken from the
    // side away from the line point.
    const double rowHeight = double(Height()) / chars.Count();
    const int hidden = HideOKChars() ? chars.Count() - chars.NOKCount() : 0;
    const int64_t bottom = int64_t(Top()) + Height();
    double y;
    // Hidden rows' space goes above the shown rows when the line point is at the bottom, nowhere
    // when it is at the top, and half above otherwise. Example: 4 rows of 25 with 2 hidden and the
    // line point at the bottom start the first shown row at Top + 50.
    if (LinePoint().Y == bottom)
        y = Top() + rowHeight * hidden;
    else if (LinePoint().Y == Top())
        y = Top();
    else
        y = Top() + rowHeight * hidden / 2;

    TKXLineChart chart(Project());
    chart.SetFont(Font());
    chart.SetFeature(Feature());
    chart.SetColor(Color());
    chart.SetDecimals(Decimals());
    chart.SetTrendOptions(TrendOptions());
    chart.SetMeasIndex(MeasIndex());
    chart.SetLeft(Left());
    chart.SetWidth(Width());
    for (TChar *c : chars) {
        if (HideOKChars() && !c->HasNOKActuals())
            continue;
        chart.BindChar(c);
        chart.SetTop(int(std::trunc(y)));
        chart.SetHeight(int(std::trunc(rowHeight)));
        chart.Draw(g);
        y += rowHeight;
    }
}

void TKXTrendChartGroup::Resize(QPainter *canvas, TPoint linePoint, const TRect &, const TRect &, TObjAlign align)
{
    SetAlign(align);
    SetLinePoint(linePoint);
    if (!canvas)
        return;
    const KXTrendChart::TChartMetrics m = KXTrendChart::MeasureChart(FontSize(), Decimals(), false);
    QStringList titles;
    const int count = Feature() ? Feature()->CharCount() : 0;
    if (Feature())
        for (const TChar *c : Feature()->Chars())
            titles.append(KXTrendChart::CharTitle(*c));
    // Every characteristic gets a row in the height, hidden or not, because DrawContent keeps a
    // row for hidden ones too.
    SetWidth(std::max(m.PositionsWidth + m.ValueLabelWidth, KXTrendChart::MeasureTitleWidth(FontSize(), titles)));
    SetHeight(count * (m.TitleHeight + m.PlotHeight + m.AxisLabelHeight));
}
