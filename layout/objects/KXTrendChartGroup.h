#pragma once
// The trend chart group: one trend chart for every characteristic of its feature,
// stacked in rows of equal height. Each row is drawn by a trend chart bound to its
// characteristic, with the group's font, colour and chart options.
#include "layout/objects/KXTrendChart.h"

class TKXTrendChartGroup : public TKXTrendChartBase
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXTrendChartGroup(TKXProject *project = nullptr);

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }
    TObjType ObjType() const override { return otTrendChartGroup; }

    // Each chart draws its own frame: the group's own borders are switched off (the
    // group's BorderFlags become 0). Rows of characteristics hidden by HideOKChars
    // stay empty; the shown rows move towards the line point.
    void DrawContent(TZelGraphics &g) override;
    // Sets the alignment and the line point and, with a canvas, the size a row per
    // characteristic needs at the font size; it does not move the group.
    void Resize(QPainter *canvas, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align) override;
};
