#pragma once
// The measured values of one characteristic and their statistics.
#include "core/ZelStatistics.h"
#include "core/platform/KxDateTime.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

// One measured value.
struct TActual
{
    kx::TDateTime Date = 0;
    QString MeasID;       // the measurement file's name; unique within one list
    QString ScanFileName; // the scan profile that belongs to this value
    bool Selected = false;
    uint32_t Status = 0; // ZelStatistics::as* bits
    double Value = 0;    // NaN when the measurement held none
};

// The values of one characteristic, oldest first, with the figures over the values
// of the current selection.
//
// A value enters the sums when it is selected, valid, reasonable and not outside
// the mask limits. Every change of the list or of a selection marks the figures
// out of date and every reader rebuilds them first, so no figure ever belongs to an
// earlier selection; a rebuild is one pass over the list.
class TActuals
{
public:
    TActuals();
    ~TActuals();
    TActuals(const TActuals &) = delete;
    TActuals &operator=(const TActuals &) = delete;

    // --- the list -------------------------------------------------------------------------
    int Count() const { return static_cast<int>(m_entries.size()); }
    // Adds a selected value in date order, after values of the same date. When the
    // measurement id is already in the list, returns its index and changes nothing.
    int Add(const QString &AMeasID, uint32_t Status, const QString &AScanFileName, double AValue, kx::TDateTime ADate);
    // Frees the value at `index`; nothing outside the list.
    void Delete(int index);
    void DeleteMeasID(const QString &AMeasID);
    void Clear();

    const TActual *Find(const QString &AMeasID) const;
    bool Exists(const QString &AMeasID) const { return m_byMeasID.contains(AMeasID); }
    int IndexOf(const QString &AMeasID) const;
    const TActual *GetItem(int I) const;
    // The value of that measurement, NaN when it is not in the list.
    double GetValue(const QString &MeasID) const;
    // The Index-th selected value in list order, nullptr outside 0..SelectedCount-1.
    const TActual *GetSelected(int Index) const;

    // Walks over every value of many lists (the dashboards count millions of values)
    // read packed copies of what they need, in list order, a fraction of the memory the
    // values take: visit(status, selected) for each value, visit(date, status, selected)
    // for the values of a date range, or visit(measID, status) with a view of the
    // value's own id (valid while the value is in the list; the texts of ids that are
    // one text lie at one place).
    template <class Visit>
    void VisitStatuses(Visit visit) const
    {
        WalkSlots([&](const Slot &slot) { visit(slot.status, slot.selected); });
    }
    // The values dated from `first` to `last` (the list is in date order, so they lie
    // together).
    template <class Visit>
    void VisitStatusesDated(kx::TDateTime first, kx::TDateTime last, Visit visit) const
    {
        const auto from = std::lower_bound(m_order.begin(), m_order.end(), first,
                                           [](const OrderKey &key, kx::TDateTime date) { return key.date < date; });
        const auto to = std::upper_bound(from, m_order.end(), last, [](kx::TDateTime date, const OrderKey &key) {
            return date < key.date || std::isnan(key.date); // NaN last
        });
        auto slot = m_slots.begin() + (from - m_order.begin());
        for (auto order = from; order != to; ++order, ++slot)
            visit(order->date, slot->status, slot->selected);
    }
    template <class Visit>
    void VisitStatusesByID(Visit visit) const
    {
        WalkAlong(m_ids, [&](const Slot &slot, QStringView id) { visit(id, slot.status); });
    }

    // --- selection --------------------------------------------------------------------------
    void SelectMeasID(const QString &AMeasID);
    void UnselectMeasID(const QString &AMeasID);
    void UnselectAll();
    int SelectedCount() const { return m_selectedCount; }

    // --- figures ------------------------------------------------------------------------------
    // Rebuilds the figures now.
    void UpdateStats();
    // Marks the figures out of date without changing the values.
    void InvalidateStats()
    {
        m_statsDirty = true;
        ++m_revision;
    }
    // Changes with every change of the values, their selection or their figures:
    // what a reader derived from the list stays valid while it stays the same.
    uint64_t Revision() const { return m_revision; }
    bool StatsDirty() const { return m_statsDirty; }

    int Decimals() const { return m_decimals; }
    void SetDecimals(int decimals);

    int EffectiveCount() const { return Stats().effectiveCount; }   // selected and valid
    int ReasonableCount() const { return Stats().reasonableCount; } // in the sums
    double SumX() const { return Stats().sumX; }
    double SumXSqr() const { return Stats().sumXSqr; }
    // Each value times its 1-based position among the values in the sums.
    double SumIX() const { return Stats().sumIX; }
    double Min() const { return Stats().min; }
    double Max() const { return Stats().max; }
    int OKCount() const { return Stats().okCount; }
    int NOKCount() const { return Stats().nokCount; }
    // Mean and sample standard deviation of the values in the sums; NaN for none.
    double Mean() const;
    double StdDev() const { return Stats().moments.StdDev(); }
    // The least-squares line over the positions 1..ReasonableCount.
    double TrendSlope() const { return Stats().trendSlope; }
    double TrendIntercept() const { return Stats().trendIntercept; }
    // The trend line's value at that measurement: its position counts the selected,
    // valid and reasonable values up to it (values outside the mask limits are
    // counted here). NaN when the list has fewer than two values or the measurement
    // is not among the counted ones.
    double GetRegressionValue(const QString &AMeasID) const;
    // The same for a value of this list (as Find returns it), without looking its
    // measurement up again: for charts that walk thousands of values on every paint.
    double GetRegressionValue(const TActual &actual) const;

private:
    struct Entry
    {
        TActual actual;
        uint64_t arrival;      // orders values of the same date
        int trendPosition = 0; // 1-based place on the trend line, 0 when not on it
        int place = 0;         // index in the list while m_placesKnown
    };
    // The list order of a value: by date, then by arrival.
    struct OrderKey
    {
        kx::TDateTime date;
        uint64_t arrival;
    };
    // What the figures need of a value, packed, in list order: a rebuild walks
    // these instead of the values themselves.
    struct Slot
    {
        double value;
        uint32_t status;
        bool selected;

        // Selected and valid.
        bool Effective() const;
        bool Reasonable() const { return ZelStatistics::IsReasonableStatus(status); }
        bool Masked() const { return (status & ZelStatistics::asOutsideMask) != 0; }
    };
    struct Figures
    {
        int effectiveCount = 0;
        int reasonableCount = 0;
        double sumX = 0;
        double sumXSqr = 0;
        double sumIX = 0;
        double min = std::numeric_limits<double>::quiet_NaN();
        double max = std::numeric_limits<double>::quiet_NaN();
        int okCount = 0;
        int nokCount = 0;
        ZelStatistics::TStableMoments moments;
        double trendSlope = std::numeric_limits<double>::quiet_NaN();
        double trendIntercept = std::numeric_limits<double>::quiet_NaN();
    };

    // Calls step(slot) along m_slots, or step(slot, other) along m_slots and a list
    // parallel to it. The blocks of long lists lie apart in memory: the walks ask for
    // those ahead before they need them.
    template <class Step>
    void WalkSlots(Step step) const
    {
        constexpr std::ptrdiff_t ahead = 64;
        const auto count = std::ptrdiff_t(m_slots.size());
        auto slot = m_slots.begin();
        for (std::ptrdiff_t i = 0; i < count; ++i, ++slot) {
            if (i + ahead < count)
                __builtin_prefetch(&slot[ahead]);
            step(*slot);
        }
    }
    template <class TOther, class Step>
    void WalkAlong(const std::deque<TOther> &others, Step step) const
    {
        constexpr std::ptrdiff_t ahead = 64;
        const auto count = std::ptrdiff_t(m_slots.size());
        auto slot = m_slots.begin();
        auto other = others.begin();
        for (std::ptrdiff_t i = 0; i < count; ++i, ++slot, ++other) {
            if (i + ahead < count) {
                __builtin_prefetch(&slot[ahead]);
                __builtin_prefetch(&other[ahead]);
            }
            step(*slot, *other);
        }
    }

    // Every change of the values or the selection ends up here; one that adds or
    // removes values through MarkListChanged.
    void MarkChanged();
    void MarkListChanged();
    const Figures &Stats() const;
    void Rebuild() const;
    const std::vector<int> &SelectedIndexes() const;
    void UpdateTrendPositions() const;
    double RegressionValue(const Entry &entry) const;
    int IndexOfEntry(const Entry &entry) const;
    // The entry of that measurement; nullptr when it is not in the list.
    const Entry *FindEntry(const QString &AMeasID) const;
    // Refreshes every entry's place.
    void UpdatePlaces() const;
    void SetSelected(const QString &AMeasID, bool selected);

    // Deques keep both ends cheap: values arrive newest first when files are read
    // from the top of the index and oldest first in live mode.
    std::deque<std::unique_ptr<Entry>> m_entries;
    std::deque<OrderKey> m_order;  // parallel to m_entries
    std::deque<Slot> m_slots;      // parallel to m_entries
    std::deque<QStringView> m_ids; // parallel to m_entries: each entry's MeasID
    QHash<QString, Entry *> m_byMeasID;
    uint64_t m_nextArrival = 0;
    uint64_t m_revision = 0;
    int m_selectedCount = 0;
    int m_decimals = 0;

    // Derived from the list on demand, each by one pass over it. The figures of
    // an empty list are the defaults.
    mutable bool m_statsDirty = false;
    mutable Figures m_figures;
    mutable bool m_selectedIndexesStale = false;
    mutable std::vector<int> m_selectedIndexes; // list indexes of the selected values
    mutable bool m_trendPositionsStale = false;
    // Charts and tables look values up in list order, one after the other: the value
    // after the one found last is tried before the hash. That needs the entries'
    // places, refreshed after the list changed once enough look-ups pay for the pass.
    mutable bool m_placesKnown = true;
    mutable int m_lookupsSinceChange = 0;
    mutable int m_lastFound = -1; // place of the entry found last; -1: none
};
