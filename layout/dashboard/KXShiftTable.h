#pragma once
// The shift table: a dashboard table of the share of OK measurements per shift. One
// row per shift of a schema, one column per production day back from today; each
// cell shows the percentage of measurements whose status is OK among the rated
// measurements of that shift on that day, coloured against the OK limit. An optional
// column shows today's number of rated measurements per shift.
//
// The table is recomputed at every drawing, at the present moment taken once and in
// whole seconds, so every cell of one picture belongs to the same moment, also when
// a shift changes while it is drawn.
#include "layout/dashboard/KXDashboardObj.h"

#include <QString>
#include <cstdint>
#include <vector>

// One shift of one day: its window, and how many of its rated measurements are OK.
// A shift that was not found keeps empty texts and a window of zero that holds no
// moment.
struct TKXShiftResult : TKXShiftWindow, TKXPercentValues
{};

class TKXShiftTable final : public TKXCustomShiftObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXShiftTable(TKXProject *project = nullptr);
    ~TKXShiftTable() override;

    TKXCustomObjClass ClassType() const override;

    // --- properties ------------------------------------------------------------------------
    // The number of day columns: today, yesterday, two days ago, ... Kept within
    // 0..KXDashboardObj::MaxDayCount.
    int DayCount() const { return m_dayCount; }
    void SetDayCount(int value);
    // Shows the column of today's totals (option bit 1).
    bool ShowTotal() const { return m_showTotal; }
    void SetShowTotal(bool value) { m_showTotal = value; }
    const QString &TotalCaption() const { return m_totalCaption; }
    void SetTotalCaption(const QString &value) { m_totalCaption = value; }

    // --- results ---------------------------------------------------------------------------
    // The number of shifts per day: those of ShiftType, or 1 without a schema name or a
    // configuration (0 for a schema the configuration does not have).
    int ShiftsPerDay() const;
    // Recomputes the results at the present moment (done at the start of every
    // drawing). Row d holds the shifts of the day d days back from the current
    // shift's, in the schema's key order; the current shift's index is its position in
    // that order, so schemas of any ids (1, 2, 3 or E, L, N) are evaluated alike.
    // Every selected measurement with a status other than 0 is counted in each shift
    // whose window holds its date.
    void CalcResults();
    // Rows of days (0 = today), each of ShiftsPerDay entries; at least one row.
    const std::vector<std::vector<TKXShiftResult>> &Results() const { return m_results; }

    // --- layout object ---------------------------------------------------------------------
    void DrawContent(TZelGraphics &g) override;
    QString GetFieldAsString(TObjField field) const override;
    uint32_t Options() const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    void SetOptions(uint32_t options) override;
    TObjType ObjType() const override;

private:
    void FindShiftWindows(kx::TDateTime now);
    void CountMeasurements();

    int m_dayCount = 2;
    bool m_showTotal = true;
    QString m_totalCaption;
    std::vector<std::vector<TKXShiftResult>> m_results;
};
