#pragma once
// The Pareto object: a dashboard table of the characteristics with the most NOK
// values, over the last shifts of a shift schema or over all selected values, with
// chosen identifying fields of each characteristic as columns.
#include "layout/dashboard/KXDashboardObj.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct TActual;
class TChar;

// One characteristic with NOK values.
struct TKXParetoEntry
{
    int Count = 0;        // its NOK values
    int FeatureIndex = 0; // of its point in the project's list
    int CharIndex = 0;    // in its point
    const TChar *Char = nullptr;
};

class TKXParetoObj final : public TKXCustomShiftObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXParetoObj(TKXProject *project = nullptr);
    ~TKXParetoObj() override;

    TKXCustomObjClass ClassType() const override;

    // --- properties ------------------------------------------------------------------------
    const QString &Title() const { return m_title; }
    void SetTitle(const QString &value) { m_title = value; }
    // The characteristic fields shown as columns, one bit each (bits 1 to 512): 1 project,
    // 2 project short description, 4 group, 16 point, 64 label, 256 feature, 512 id
    // text; 8, 32 and 128 are columns without content. Default 786.
    uint32_t Fields() const { return m_fields; }
    void SetFields(uint32_t value) { m_fields = value; }
    // The number of rows; at least 1.
    int TopCount() const { return m_topCount; }
    void SetTopCount(int value);
    // The number of shifts counted, the current one and those before it; 0 counts all
    // selected values. Kept within 0..KXDashboardObj::MaxShiftCount.
    int ShiftCount() const { return m_shiftCount; }
    void SetShiftCount(int value);
    // Captions of the columns of bits 2 and 512.
    const QString &ShortDescCaption() const { return m_shortDescCaption; }
    void SetShortDescCaption(const QString &value) { m_shortDescCaption = value; }
    const QString &IdTextCaption() const { return m_idTextCaption; }
    void SetIdTextCaption(const QString &value) { m_idTextCaption = value; }

    // --- the list --------------------------------------------------------------------------
    // The counting window: from the start of the shift ShiftCount - 1 shifts before the
    // current one of ShiftType to the end of the current one, both ends included.
    // Nothing without a schema or shift count, or when a shift cannot be found.
    struct TWindow
    {
        kx::TDateTime Start = 0;
        kx::TDateTime End = 0;
        bool operator==(const TWindow &) const = default;
    };
    std::optional<TWindow> Window() const;
    // Counts the NOK values of every characteristic that takes part: selected values
    // within the window (all selected values without one) that are not unreasonable,
    // rated $100 or $800, or under ucRatedNOK also rated 0, 1 or $400. Done at the
    // start of every drawing; the counts are kept while the data and the window stay.
    void BuildList();
    // The characteristics with NOK values in table order: the most first; among equal
    // counts the one whose "feature;characteristic" index text is greater by character
    // codes ("9;1" before "10;0").
    const std::vector<TKXParetoEntry> &Entries() const { return m_entries; }

    // --- layout object ---------------------------------------------------------------------
    void DrawContent(TZelGraphics &g) override;
    QString GetFieldAsString(TObjField field) const override;
    uint32_t Options() const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    void SetOptions(uint32_t options) override;
    TObjType ObjType() const override;

private:
    bool CountsAsNOK(bool selected, uint32_t status) const;
    void CountNOKValues(const std::optional<TWindow> &window);

    QString m_title;
    uint32_t m_fields = 786;
    int m_topCount = 5;
    int m_shiftCount = 0;
    QString m_shortDescCaption;
    QString m_idTextCaption;
    std::vector<TKXParetoEntry> m_entries;
    // What m_entries were counted for: counting visits every value of the project.
    std::uint64_t m_entriesGeneration = 0; // 0: never counted
    std::optional<TWindow> m_entriesWindow;
};
