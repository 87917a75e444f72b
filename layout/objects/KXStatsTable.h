#pragma once
// The statistics table ("Statistics"): four statistics results for every
// characteristic of a feature, one column per characteristic and one row per
// result, with the results' short captions on the left:
//
//   |      Gap    Flush |
//   | Cp   1.52   0.98  |
//   | Cpk  1.40   0.91  |
//   | Xbar 3.5    0.1   |
//   | S    0.11   0.17  |
//
// Values outside their limit are red. The renderer creates one per feature of a page
// whose layout is the statistics table and sets the results and the OK limit from
// its object settings on every load; neither is stored in the object string.
#include "core/common/KXConst.h"
#include "layout/objects/KXFeatureObj.h"

#include <array>

class TKXMeasIndexView;

class TKXStatsTable : public TKXFeatureObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    // The number of result rows.
    static constexpr int ResultCount = 4;

    explicit TKXStatsTable(TKXProject *project = nullptr);

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }

    // --- options, set by the renderer ------------------------------------------------
    // The OK percentage from which the OK share is black; the NOK share is black up
    // to 100 - OKLimit.
    double OKLimit() const { return m_okLimit; }
    void SetOKLimit(double limit) { m_okLimit = limit; }
    // The result of row `index`, 1..ResultCount; statNone outside. Writing outside
    // is ignored.
    TStatResult StatResults(int index) const;
    void SetStatResults(int index, TStatResult result);

    // The measurement index whose newest selected measurement gives the last value
    // and its deviation; not owned. Without one those results are empty.
    const TKXMeasIndexView *MeasIndex() const { return m_measIndex; }
    void SetMeasIndex(const TKXMeasIndexView *index) { m_measIndex = index; }

    // --- layout object ---------------------------------------------------------------------
    void DrawContent(TZelGraphics &g) override;
    TObjType ObjType() const override { return otStatsTable; }
    // Takes the alignment and the line point; with a canvas also the size that fits
    // the feature's characteristics (measured independently of the device); then
    // places the object with AdjustPosition.
    void Resize(QPainter *canvas, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align) override;

private:
    void useFont(TZelGraphics &g, int delta) const;

    double m_okLimit = 80.0;
    std::array<TStatResult, ResultCount> m_statResults{statCp, statCpk, statXBar, statStdDev};
    const TKXMeasIndexView *m_measIndex = nullptr;
};
