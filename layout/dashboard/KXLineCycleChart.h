#pragma once
// The line-cycle chart: a dashboard chart of the share of OK measurements per cycle
// of the line (a numbered position in the line's cycle, read from a user field of the
// measurement index). On the left one bar per cycle for the current shift of a
// schema; on the right a grid of cells per cycle for the current and the preceding
// shifts of a second, usually finer, schema (the detail shifts).
//
// The chart is recomputed at every drawing, at the present moment taken once and in
// whole seconds, so the bars and the detail cells of one picture belong to the same
// moment, also when a shift changes while it is drawn.
#include "layout/dashboard/KXDashboardObj.h"

#include <QString>
#include <vector>

// One shift with the shares of OK measurements of each cycle. A shift that was not
// found keeps empty texts and a window of zero that holds no moment.
struct TKXLineCycleResult : TKXShiftWindow
{
    // Per cycle, cycle 1 first; at least one.
    std::vector<TKXPercentValues> Cycles;
};

class TKXRiruLineCycleChart final : public TKXCustomShiftObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXRiruLineCycleChart(TKXProject *project = nullptr);
    ~TKXRiruLineCycleChart() override;

    TKXCustomObjClass ClassType() const override;

    // --- properties ------------------------------------------------------------------------
    // The text before the cycle number in the row labels ("AP ").
    const QString &CyclePrefix() const { return m_cyclePrefix; }
    void SetCyclePrefix(const QString &value) { m_cyclePrefix = value; }
    // n: the index field USERn holds the cycle number; 0 for none.
    int CycleFieldId() const { return m_cycleFieldId; }
    void SetCycleFieldId(int value) { m_cycleFieldId = value; }
    // The number of cycles (rows); kept within 0..KXDashboardObj::MaxCycleCount.
    int CycleCount() const { return m_cycleCount; }
    void SetCycleCount(int value);
    // The schema of the detail shifts; empty: no detail area.
    const QString &DetailShiftType() const { return m_detailShiftType; }
    void SetDetailShiftType(const QString &value) { m_detailShiftType = value; }
    // The number of detail shifts shown, the current one and those before it; kept
    // within 0..KXDashboardObj::MaxDetailShiftCount.
    int DetailShiftCount() const { return m_detailShiftCount; }
    void SetDetailShiftCount(int value);

    // --- results ---------------------------------------------------------------------------
    // The index of the field holding the cycle number in the measurement index's
    // records: USERn for CycleFieldId n > 0 when the records have that field; -1 when
    // there is none (every measurement then counts in one cycle).
    int CycleField() const;
    // Recomputes the results at the present moment (done at the start of every
    // drawing): entry 0 is the current shift of ShiftType, entries 1 .. DetailShiftCount
    // the detail shifts from the current one backwards. Every selected measurement
    // with a status other than 0 is counted, in its cycle, in each entry whose window
    // holds its date; one whose cycle number is not a cycle of the chart counts in
    // none.
    void CalcResults();
    const std::vector<TKXLineCycleResult> &Results() const { return m_results; }

    // --- layout object ---------------------------------------------------------------------
    void DrawContent(TZelGraphics &g) override;
    QString GetFieldAsString(TObjField field) const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    TObjType ObjType() const override;

private:
    void CountMeasurements(int cycleField);
    void DrawCycleLabels(TZelGraphics &g, const TRect &chart, float width, int cycles);
    void DrawCurrentShift(TZelGraphics &g, const TRectF &port, int cycles);
    void DrawDetailShifts(TZelGraphics &g, const TRectF &port, int cycles);
    void DrawHeader(TZelGraphics &g, const TKXLineCycleResult &result, float x, float width);
    void SetWorld(TZelGraphics &g, const TRectF &port, float worldWidth, int cycles);

    QString m_cyclePrefix = QStringLiteral("AP ");
    int m_cycleFieldId = 0;
    int m_cycleCount = 4;
    QString m_detailShiftType;
    int m_detailShiftCount = 4;
    std::vector<TKXLineCycleResult> m_results;
};
