#pragma once
// The KPI box: one key figure of a dashboard, the OK or NOK percentage of all selected
// data counted at one of four levels (values, measurements, features,
// characteristics), shown as a coloured box with the percentage or as a bar. The
// figure is computed in UpdateData, which the container calls when the data change
// and after a page is loaded; drawing shows the figure last computed.
#include "core/common/KXConst.h"
#include "layout/dashboard/KXDashboardObj.h"

#include <array>
#include <memory>

class TKXFilter;

// How the KPI box shows its figure.
enum TObjShape : int { shpText, shpBar, shpStackedBar };

class TKXKPIBox final : public TKXCustomShiftObj
{
public:
    static const TKXObjClassInfo ClassInfo;
    static constexpr int FilterCount = 3;

    explicit TKXKPIBox(TKXProject *project = nullptr);
    ~TKXKPIBox() override;

    TKXCustomObjClass ClassType() const override;

    // --- properties ------------------------------------------------------------------------
    TKXAggregation Aggregation() const { return m_aggregation; }
    void SetAggregation(TKXAggregation value) { m_aggregation = value; }
    // statOKPercent or statNOKPercent give a figure; any other gives none.
    TStatResult StatResult() const { return m_statResult; }
    void SetStatResult(TStatResult value) { m_statResult = value; }
    // The percentage that decides the colour (20); NaN when missing.
    double Target() const { return m_target; }
    void SetTarget(double value) { m_target = value; }
    // shpText: a coloured box with the figure; shpBar: a bar. shpStackedBar draws
    // only the background.
    TObjShape Shape() const { return m_shape; }
    void SetShape(TObjShape value) { m_shape = value; }
    // Kept for the properties frame and scripts; the figure does not depend on them.
    int ShiftID() const { return m_shiftID; }
    void SetShiftID(int value) { m_shiftID = value; }
    int ShiftOffset() const { return m_shiftOffset; }
    void SetShiftOffset(int value) { m_shiftOffset = value; }
    // Three field filters, kept for the properties frame and scripts (not consulted).
    // None outside 0..FilterCount - 1. Setting copies `value` into the box's filter,
    // so handing the box its own filter again changes nothing.
    TKXFilter *Filters(int index) const;
    void SetFilters(int index, const TKXFilter &value);

    // --- the figure ------------------------------------------------------------------------
    // The percentage last computed: 0 before the first UpdateData, NaN when there is
    // no figure (nothing counted, or a StatResult or Aggregation that gives none).
    double KPIValue() const { return m_kpi; }
    int OKCount() const { return m_okCount; }
    int NOKCount() const { return m_nokCount; }
    int ResidualCount() const { return m_residualCount; }
    int TotalCount() const { return m_totalCount; }

    // The figure's text: one decimal and "%".
    QString FigureText() const;
    // The colour of the shpText box: green $00F000 when the figure meets the target,
    // else red $0000F0 (OK: not below the target; NOK: below it, or no target).
    TColor FigureColor() const;

    // --- layout object ---------------------------------------------------------------------
    void UpdateData() override;
    void DrawContent(TZelGraphics &g) override;
    QString GetFieldAsString(TObjField field) const override;
    uint32_t Options() const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    void SetOptions(uint32_t options) override;
    TObjType ObjType() const override;

private:
    void CountValues();
    void CountMeasurements();
    void CountFeatures();
    void CountCharacteristics();
    void DrawBar(TZelGraphics &g, const QString &text);

    TKXAggregation m_aggregation = agActual;
    TStatResult m_statResult = statNOKPercent;
    double m_target = 20.0;
    TObjShape m_shape = shpText;
    int m_shiftID = 0;
    int m_shiftOffset = 0;
    std::array<std::unique_ptr<TKXFilter>, FilterCount> m_filters;

    double m_kpi = 0;
    int m_okCount = 0;
    int m_nokCount = 0;
    int m_residualCount = 0;
    int m_totalCount = 0;
};
