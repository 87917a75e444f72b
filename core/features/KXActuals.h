#pragma once
// The measured values of one characteristic and their statistics.
#include "core/features/ZelStatistics.h"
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
#include <optional>
#include <vector>

// One measured value, as the list hands it out (a copy: the list keeps its values
// packed, see TActuals).
struct TActual
{
    kx::TDateTime Date = 0;
    QString MeasID;       // the measurement file's name; unique within one list
    QString ScanFileName; // the scan profile that belongs to this value
    bool Selected = false;
    uint32_t Status = 0; // ZelStatistics::as* bits
    double Value = 0;    // NaN when the measurement held none
};

// The measurement ids of the process, each text kept once and known by a number: every
// characteristic holds a value of the same files, so a list keeps the number (four
// bytes) rather than a text of its own. Ids are never forgotten (a station's files
// number in the hundreds of thousands, a few dozen bytes each). Thread-safe.
class TMeasIDs
{
public:
    using TRef = uint32_t;
    static constexpr TRef None = 0xFFFFFFFFu;
    // The number of that id, taking it in when it is new.
    static TRef Intern(const QString &measID);
    // The number of that id; None when no list ever held it.
    static TRef Lookup(const QString &measID);
    // The text of a number Intern gave; it stays where it is for the life of the process.
    static const QString &Text(TRef ref);
    // Room for that many more ids, so that taking in the ids of a long read grows nothing.
    static void Reserve(int more);
};

// The values of one characteristic, oldest first, with the figures over the values
// of the current selection.
//
// A value enters the sums when it is selected, valid, reasonable and not outside
// the mask limits. Every change of the list or of a selection marks the figures
// out of date and every reader rebuilds them first, so no figure ever belongs to an
// earlier selection; a rebuild is one pass over the list.
//
// A station selects every file of its folder at times: a hundred thousand files of
// sixty values. So the values lie packed, a column per field in the order they
// arrived, with no allocation of their own: the measurement id as its number in
// TMeasIDs, and the scan-file name, which nearly always is the id's stem with a
// suffix the characteristic repeats for every file, as a small number of that
// suffix. The list order (by date, then arrival) is a list of arrival numbers, and
// an open-addressing table of arrival numbers finds a value by its id.
class TActuals
{
public:
    TActuals();
    ~TActuals();
    TActuals(const TActuals &) = delete;
    TActuals &operator=(const TActuals &) = delete;

    // --- the list -------------------------------------------------------------------------
    int Count() const { return static_cast<int>(m_order.size()); }
    // Adds a selected value in date order, after values of the same date. When the
    // measurement id is already in the list, returns its index and changes nothing.
    int Add(const QString &AMeasID, uint32_t Status, const QString &AScanFileName, double AValue, kx::TDateTime ADate);
    // The same for an id TMeasIDs knows: what a reader of many files calls, without a
    // text per value.
    int Add(TMeasIDs::TRef measID, uint32_t Status, QStringView AScanFileName, double AValue, kx::TDateTime ADate);
    // The same for a value whose scan-file name is formed from the id: its stem
    // (ScanStem), "_" and `scanSuffix`.
    int AddFormed(TMeasIDs::TRef measID, uint32_t Status, QStringView scanSuffix, double AValue, kx::TDateTime ADate);
    // Room for that many values in all, so that a long read grows nothing.
    void Reserve(int count);
    // Brings in what adding a value of that id touches first: a reader of many files
    // asks this of every characteristic of a file before adding its values, so that
    // their lists are fetched from memory together rather than one after the other.
    void PrepareAdd(TMeasIDs::TRef measID) const;
    // Frees the value at `index`; nothing outside the list.
    void Delete(int index);
    void DeleteMeasID(const QString &AMeasID);
    void Clear();

    std::optional<TActual> Find(const QString &AMeasID) const;
    bool Exists(const QString &AMeasID) const { return ArrivalOf(AMeasID) != NoArrival; }
    int IndexOf(const QString &AMeasID) const;
    std::optional<TActual> GetItem(int I) const;
    // The value of that measurement, NaN when it is not in the list.
    double GetValue(const QString &MeasID) const;
    // The Index-th selected value in list order, nothing outside 0..SelectedCount-1.
    std::optional<TActual> GetSelected(int Index) const;
    // The fields of the value at list index I (0 <= I < Count), without copying texts:
    // for charts that walk thousands of values on every paint.
    kx::TDateTime DateAt(int I) const { return m_dates[m_order[size_t(I)]]; }
    double ValueAt(int I) const { return m_values[m_order[size_t(I)]]; }
    uint32_t StatusAt(int I) const { return m_status[m_order[size_t(I)]]; }
    bool SelectedAt(int I) const { return (m_flags[m_order[size_t(I)]] & SelectedFlag) != 0; }
    // What a scan-file name formed from the measurement file's name begins with: the
    // name up to its extension (without folders); "_" follows it.
    static QStringView ScanStem(QStringView measID);

    // Walks over every value of many lists (the dashboards count millions of values)
    // read packed copies of what they need, in list order: visit(status, selected) for
    // each value, visit(date, status, selected) for the values of a date range, or
    // visit(measID, status) with a view of the value's id (valid for the life of the
    // process; the texts of ids that are one text lie at one place).
    template <class Visit>
    void VisitStatuses(Visit visit) const
    {
        for (const uint32_t at : m_order)
            visit(m_status[at], (m_flags[at] & SelectedFlag) != 0);
    }
    // The values dated from `first` to `last` (the list is in date order, so they lie
    // together).
    template <class Visit>
    void VisitStatusesDated(kx::TDateTime first, kx::TDateTime last, Visit visit) const
    {
        const auto from = std::lower_bound(m_order.begin(), m_order.end(), first,
                                           [&](uint32_t at, kx::TDateTime date) { return m_dates[at] < date; });
        const auto to = std::upper_bound(from, m_order.end(), last, [&](kx::TDateTime date, uint32_t at) {
            return date < m_dates[at] || std::isnan(m_dates[at]); // NaN last
        });
        for (auto order = from; order != to; ++order)
            visit(m_dates[*order], m_status[*order], (m_flags[*order] & SelectedFlag) != 0);
    }
    template <class Visit>
    void VisitStatusesByID(Visit visit) const
    {
        for (const uint32_t at : m_order)
            visit(QStringView(TMeasIDs::Text(m_ids[at])), m_status[at]);
    }

    // --- selection --------------------------------------------------------------------------
    void SelectMeasID(const QString &AMeasID);
    void UnselectMeasID(const QString &AMeasID);
    void SetSelected(TMeasIDs::TRef measID, bool selected);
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
    double GetRegressionValue(const TActual &actual) const { return GetRegressionValue(actual.MeasID); }
    // The same for the value at list index I, without looking its measurement up.
    double GetRegressionValueAt(int I) const;

private:
    static constexpr uint32_t NoArrival = 0xFFFFFFFFu;
    static constexpr uint32_t Vacant = 0xFFFFFFFFu; // a free cell of the id table
    static constexpr uint32_t Gone = 0xFFFFFFFEu;   // a cell whose value was deleted
    // m_flags: whether the value is selected or deleted; the rest tells how its scan-file
    // name is kept: 0 whole in m_wholeScanNames, else the stem and suffix number - 1.
    static constexpr uint8_t SelectedFlag = 1;
    static constexpr uint8_t DeletedFlag = 2;
    static constexpr int SuffixShift = 2;
    static constexpr int MaxSuffixes = 255 >> SuffixShift;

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

    int Insert(TMeasIDs::TRef measID, uint32_t status, double value, kx::TDateTime date, uint8_t flags);
    uint8_t ScanFlags(QStringView suffix);
    TActual Make(uint32_t at) const;
    QString ScanFileNameOf(uint32_t at) const;
    uint32_t ArrivalOf(const QString &AMeasID) const;
    uint32_t ArrivalOf(TMeasIDs::TRef measID) const;
    // The list index of a value; by halving, the list being ordered by date and arrival.
    int IndexOfArrival(uint32_t at) const;
    void TableInsert(uint32_t at);
    void RebuildTable(size_t capacity);
    void Compact();
    void SetSelectedAt(uint32_t at, bool selected);

    // Every change of the values or the selection ends up here; one that adds or
    // removes values through MarkListChanged.
    void MarkChanged();
    void MarkListChanged();
    const Figures &Stats() const;
    void Rebuild() const;
    const std::vector<int> &SelectedIndexes() const;
    void UpdateTrendPositions() const;
    double RegressionValue(uint32_t at) const;

    // The values in the order they arrived (a deleted one stays until enough are).
    std::vector<TMeasIDs::TRef> m_ids;
    std::vector<kx::TDateTime> m_dates;
    std::vector<double> m_values;
    std::vector<uint32_t> m_status;
    std::vector<uint8_t> m_flags;
    // The list: arrival numbers by date, then arrival. A deque keeps both ends cheap:
    // values arrive newest first when files are read from the top of the index and
    // oldest first in live mode.
    std::deque<uint32_t> m_order;
    std::vector<uint32_t> m_table; // arrival numbers by id
    // One past the highest id number the list ever held: ids are numbered as files are
    // first read, so a read of many files adds ids above it, which need no search.
    TMeasIDs::TRef m_idCeiling = 0;
    size_t m_tableUsed = 0;        // cells not Vacant
    size_t m_deleted = 0;          // values deleted but still in the columns
    std::vector<QString> m_suffixes;
    int m_lastSuffix = -1;
    QHash<uint32_t, QString> m_wholeScanNames; // by arrival number
    uint64_t m_revision = 0;
    int m_selectedCount = 0;
    int m_decimals = 0;

    // Derived from the list on demand, each by one pass over it. The figures of
    // an empty list are the defaults.
    mutable bool m_statsDirty = false;
    mutable Figures m_figures;
    mutable bool m_selectedIndexesStale = false;
    mutable std::vector<int> m_selectedIndexes; // list indexes of the selected values
    // By arrival number, filled on demand only (charts and tables ask): the 1-based
    // place on the trend line (0 when not on it) and the list index.
    mutable bool m_trendPositionsStale = true;
    mutable std::vector<int> m_trendPositions;
    mutable bool m_placesKnown = false;
    mutable std::vector<int> m_places;
    mutable int m_lookupsSinceChange = 0;
};
