/*
 * Keeps the measured values of one characteristic in date order, values of the same date in order
 * of arrival, across parallel vectors (entries, order keys, slots, ID views) that always share one
 * index, plus a hash from measurement ID to entry. Add and Delete edit every vector at the same
 * index and call MarkListChanged; selection and decimal changes call MarkChanged. The figures, the
 * selected indexes and the trend positions are rebuilt on the first read after a change. Cached
 * places let look-ups skip the halving search, and FindEntry first tries the entry after the last
 * one found, so a walk in list order rarely reaches the hash.
 */
#include "core/KXActuals.h"

#include "core/KXLibConvert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

using namespace ZelStatistics;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Date order of the list. A missing date sorts after every real one, so the list
// stays ordered and can be searched by halving.
bool Earlier(kx::TDateTime a, kx::TDateTime b)
{
    // Two missing dates compare equal; a real date is earlier than a missing one, so adding dates
    // 5, NaN and 3 gives the order 3, 5, NaN.
    if (std::isnan(b))
        return !std::isnan(a);
    if (std::isnan(a))
        return false;
    return a < b;
}

} // namespace

bool TActuals::Slot::Effective() const { return selected && KXLib::IsDoubleOK(value); }

TActuals::TActuals() = default;
TActuals::~TActuals() = default;

int TActuals::Add(const QString &AMeasID, uint32_t Status, const QString &AScanFileName, double AValue,
                  kx::TDateTime ADate)
{
    // A known ID keeps its old value, date and status; only its current index is returned.
    if (const Entry *known = m_byMeasID.value(AMeasID, nullptr))
        return IndexOfEntry(*known);

    const uint64_t arrival = m_nextArrival++;
    auto entry = std::make_unique<Entry>(Entry{TActual{ADate, AMeasID, AScanFileName, true, Status, AValue}, arrival});
    // Before the first later value: values of the same date keep the order of arrival.
    const auto at = std::upper_bound(m_order.begin(), m_order.end(), ADate,
                                     [](kx::TDateTime date, const OrderKey &key) { return Earlier(date, key.date); });
    const auto index = at - m_order.begin();
    m_order.insert(at, OrderKey{ADate, arrival});
    // All four vectors must be inserted at the same index, or slots, entries and IDs would no
    // longer describe the same value.
    m_slots.insert(m_slots.begin() + index, Slot{AValue, Status, true});
    m_ids.insert(m_ids.begin() + index, QStringView(entry->actual.MeasID));
    m_byMeasID.insert(AMeasID, entry.get());
    m_entries.insert(m_entries.begin() + index, std::move(entry));
    // New values start selected, so the count rises with each value added.
    ++m_selectedCount;
    MarkListChanged();
    return static_cast<int>(index);
}

void TActuals::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    const auto at = m_entries.begin() + index;
    const TActual &actual = (*at)->actual;
    // Only a selected value is taken off the count, keeping m_selectedCount equal to the selected
    // slots.
    if (actual.Selected)
        --m_selectedCount;
    m_byMeasID.remove(actual.MeasID);
    m_entries.erase(at);
    m_order.erase(m_order.begin() + index);
    m_slots.erase(m_slots.begin() + index);
    m_ids.erase(m_ids.begin() + index);
    MarkListChanged();
}

void TActuals::DeleteMeasID(const QString &AMeasID)
{
    if (const Entry *entry = m_byMeasID.value(AMeasID, nullptr))
        Delete(IndexOfEntry(*entry));
}

void TActuals::Clear()
{
    m_byMeasID.clear();
    m_entries.clear();
    m_order.clear();
    m_slots.clear();
    m_ids.clear();
    m_selectedCount = 0;
    MarkListChanged();
}

const TActuals::Entry *TActuals::FindEntry(const QString &AMeasID) const
{
    // Fast path for reading in list order: m_lastFound is -1 after any list change, so the check
    // then falls through to the hash.
    if (m_lastFound >= 0 && size_t(m_lastFound) + 1 < m_entries.size()) {
        const Entry &next = *m_entries[size_t(m_lastFound) + 1];
        if (next.actual.MeasID == AMeasID) {
            ++m_lastFound;
            return &next;
        }
    }
    const Entry *entry = m_byMeasID.value(AMeasID, nullptr);
    // Places are only counted again after max(16, Count() / 8) look-ups since the last list
    // change; with 1,000 values that is 125 look-ups, so a single edit followed by few look-ups
    // costs no full pass.
    if (!m_placesKnown && ++m_lookupsSinceChange >= std::max(16, Count() / 8))
        UpdatePlaces();
    if (entry && m_placesKnown)
        m_lastFound = entry->place;
    return entry;
}

void TActuals::UpdatePlaces() const
{
    int place = 0;
    for (const auto &entry : m_entries)
        entry->place = place++;
    m_placesKnown = true;
}

const TActual *TActuals::Find(const QString &AMeasID) const
{
    const Entry *entry = FindEntry(AMeasID);
    return entry ? &entry->actual : nullptr;
}

int TActuals::IndexOf(const QString &AMeasID) const
{
    const Entry *entry = FindEntry(AMeasID);
    if (!entry)
        return -1;
    return m_placesKnown ? entry->place : IndexOfEntry(*entry);
}

// The list is ordered by date, then arrival, so a value's place is found by halving.
int TActuals::IndexOfEntry(const Entry &entry) const
{
    const kx::TDateTime date = entry.actual.Date;
    // The search key is date then arrival; arrivals are never reused, so the key found is the
    // entry's own.
    const auto at =
        std::lower_bound(m_order.begin(), m_order.end(), entry.arrival, [date](const OrderKey &key, uint64_t arrival) {
            if (Earlier(key.date, date))
                return true;
            return !Earlier(date, key.date) && key.arrival < arrival;
        });
    return static_cast<int>(at - m_order.begin());
}

const TActual *TActuals::GetItem(int I) const { return I >= 0 && I < Count() ? &m_entries[I]->actual : nullptr; }

double TActuals::GetValue(const QString &MeasID) const
{
    const TActual *actual = Find(MeasID);
    return actual ? actual->Value : NaN;
}

const TActual *TActuals::GetSelected(int Index) const
{
    if (Index < 0 || Index >= m_selectedCount)
        return nullptr;
    // The index table is rebuilt here on the first call after a change, so reading every selected
    // value costs one pass over the slots, not one per call.
    return &m_entries[SelectedIndexes()[Index]]->actual;
}

void TActuals::SetSelected(const QString &AMeasID, bool selected)
{
    Entry *entry = const_cast<Entry *>(FindEntry(AMeasID));
    if (!entry || entry->actual.Selected == selected)
        return;
    entry->actual.Selected = selected;
    // The slot's copy of the flag is kept in step with the entry, since the statistics read only
    // the slots.
    m_slots[m_placesKnown ? entry->place : IndexOfEntry(*entry)].selected = selected;
    m_selectedCount += selected ? 1 : -1;
    MarkChanged();
}

void TActuals::SelectMeasID(const QString &AMeasID) { SetSelected(AMeasID, true); }

void TActuals::UnselectMeasID(const QString &AMeasID) { SetSelected(AMeasID, false); }

void TActuals::UnselectAll()
{
    for (const auto &entry : m_entries)
        entry->actual.Selected = false;
    for (Slot &slot : m_slots)
        slot.selected = false;
    m_selectedCount = 0;
    MarkChanged();
}

void TActuals::SetDecimals(int decimals)
{
    if (decimals == m_decimals)
        return;
    m_decimals = decimals;
    MarkChanged(); // the deviations are taken on the decimal grid
}

void TActuals::MarkListChanged()
{
    // Inserting or removing moves later entries, so cached places and the look-up cursor are
    // dropped; selection changes keep them.
    m_placesKnown = false;
    m_lookupsSinceChange = 0;
    m_lastFound = -1;
    MarkChanged();
}

void TActuals::MarkChanged()
{
    ++m_revision;
    m_statsDirty = true;
    m_selectedIndexesStale = true;
    m_trendPositionsStale = true;
}

void TActuals::UpdateStats() { Rebuild(); }

const TActuals::Figures &TActuals::Stats() const
{
    if (m_statsDirty)
        Rebuild();
    return m_figures;
}

void TActuals::Rebuild() const
{
    // Accumulated in locals so that the sums stay in registers.
    int effectiveCount = 0;
    int reasonableCount = 0;
    int okCount = 0;
    int nokCount = 0;
    double sumX = 0;
    double sumXSqr = 0;
    double sumIX = 0;
    double min = NaN;
    double max = NaN;
    TStableMoments moments(m_decimals);

    // Every effective value is counted, but only reasonable, unmasked ones enter the sums; sumIX
    // weights each by its place among those, so values 4.0 and 4.2 give 1 × 4.0 + 2 × 4.2 = 12.4.
    WalkSlots([&](const Slot &slot) {
        if (!slot.Effective())
            return;
        ++effectiveCount;
        if (!slot.Reasonable() || slot.Masked())
            return;

        const double x = slot.value;
        const int n = ++reasonableCount;
        sumX += x;
        sumXSqr += x * x;
        sumIX += n * x;
        if (std::isnan(max) || x > max)
            max = x;
        if (std::isnan(min) || x < min)
            min = x;
        // OK and NOK are counted only among the reasonable, unmasked values; a status that is
        // neither adds to neither.
        if (IsOKStatus(slot.status))
            ++okCount;
        else if (IsNOKStatus(slot.status))
            ++nokCount;
        moments.Add(x);
    });

    Figures &f = m_figures;
    f.effectiveCount = effectiveCount;
    f.reasonableCount = reasonableCount;
    f.okCount = okCount;
    f.nokCount = nokCount;
    f.sumX = sumX;
    f.sumXSqr = sumXSqr;
    f.sumIX = sumIX;
    f.min = min;
    f.max = max;
    f.moments = moments;
    f.trendSlope = moments.TrendSlope();
    f.trendIntercept = moments.TrendIntercept();
    // Stats rebuilds only while this flag is set, and any call of MarkChanged sets it again.
    m_statsDirty = false;
}

const std::vector<int> &TActuals::SelectedIndexes() const
{
    if (m_selectedIndexesStale) {
        m_selectedIndexes.clear();
        // The selected count sizes the table beforehand, so filling it needs no regrowth.
        m_selectedIndexes.reserve(m_selectedCount);
        int index = 0;
        for (const Slot &slot : m_slots) {
            if (slot.selected)
                m_selectedIndexes.push_back(index);
            ++index;
        }
        m_selectedIndexesStale = false;
    }
    return m_selectedIndexes;
}

// Places on the trend line count the selected, valid and reasonable values,
// including those outside the mask limits.
void TActuals::UpdateTrendPositions() const
{
    int position = 0;
    int place = 0;
    auto entry = m_entries.begin();
    for (const Slot &slot : m_slots) {
        (*entry)->trendPosition = slot.Effective() && slot.Reasonable() ? ++position : 0;
        (*entry)->place = place++;
        ++entry;
    }
    m_trendPositionsStale = false;
    m_placesKnown = true;
}

double TActuals::Mean() const
{
    const Figures &f = Stats();
    // NaN when no value is reasonable, instead of dividing by zero.
    return f.reasonableCount > 0 ? f.sumX / f.reasonableCount : NaN;
}

double TActuals::GetRegressionValue(const QString &AMeasID) const
{
    const Entry *entry = FindEntry(AMeasID);
    return entry ? RegressionValue(*entry) : NaN;
}

double TActuals::GetRegressionValue(const TActual &actual) const
{
    // An actual of the list is the first member of its entry.
    static_assert(std::is_standard_layout_v<Entry>);
    const Entry &entry = *reinterpret_cast<const Entry *>(&actual);
    // Valid only for an actual taken from this list; the assertion checks the hash maps its ID to
    // this very entry.
    Q_ASSERT(m_byMeasID.value(actual.MeasID) == &entry);
    return RegressionValue(entry);
}

double TActuals::RegressionValue(const Entry &entry) const
{
    // Fewer than two values give no trend line.
    if (Count() < 2)
        return NaN;
    const Figures &f = Stats();
    if (m_trendPositionsStale)
        UpdateTrendPositions();
    if (entry.trendPosition == 0 || std::isnan(f.trendSlope) || std::isnan(f.trendIntercept))
        return NaN;
    // With slope 0.01, intercept 3.9 and position 5 this gives 5 × 0.01 + 3.9 = 3.95.
    return entry.trendPosition * f.trendSlope + f.trendIntercept;
}
