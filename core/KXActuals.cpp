#include "core/KXActuals.h"

#include "core/KXLibConvert.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ZelStatistics;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Date order of the list. A missing date sorts after every real one, so the list
// stays ordered and can be searched by halving.
bool Earlier(kx::TDateTime a, kx::TDateTime b)
{
    if (std::isnan(b))
        return !std::isnan(a);
    if (std::isnan(a))
        return false;
    return a < b;
}

} // namespace

TActuals::TActuals() = default;
TActuals::~TActuals() = default;

int TActuals::Add(const QString &AMeasID, uint32_t Status, const QString &AScanFileName, double AValue,
                  kx::TDateTime ADate)
{
    if (const Entry *known = m_byMeasID.value(AMeasID, nullptr))
        return IndexOfEntry(*known);

    const uint64_t arrival = m_nextArrival++;
    auto entry = std::make_unique<Entry>(Entry{TActual{ADate, AMeasID, AScanFileName, true, Status, AValue}, arrival});
    // Before the first later value: values of the same date keep the order of arrival.
    const auto at = std::upper_bound(m_slots.begin(), m_slots.end(), ADate,
                                     [](kx::TDateTime date, const Slot &slot) { return Earlier(date, slot.date); });
    const auto index = at - m_slots.begin();
    m_slots.insert(at, Slot{ADate, AValue, arrival, Status, true});
    m_byMeasID.insert(AMeasID, entry.get());
    m_entries.insert(m_entries.begin() + index, std::move(entry));
    ++m_selectedCount;
    m_statsDirty = true;
    return static_cast<int>(index);
}

void TActuals::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    const auto at = m_entries.begin() + index;
    const TActual &actual = (*at)->actual;
    if (actual.Selected)
        --m_selectedCount;
    m_byMeasID.remove(actual.MeasID);
    m_entries.erase(at);
    m_slots.erase(m_slots.begin() + index);
    m_statsDirty = true;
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
    m_slots.clear();
    m_selectedCount = 0;
    m_statsDirty = true;
}

const TActual *TActuals::Find(const QString &AMeasID) const
{
    const Entry *entry = m_byMeasID.value(AMeasID, nullptr);
    return entry ? &entry->actual : nullptr;
}

int TActuals::IndexOf(const QString &AMeasID) const
{
    const Entry *entry = m_byMeasID.value(AMeasID, nullptr);
    return entry ? IndexOfEntry(*entry) : -1;
}

// The list is ordered by date, then arrival, so a value's place is found by halving.
int TActuals::IndexOfEntry(const Entry &entry) const
{
    const kx::TDateTime date = entry.actual.Date;
    const auto at = std::lower_bound(m_slots.begin(), m_slots.end(), entry.arrival,
                                     [date](const Slot &slot, uint64_t arrival) {
                                         if (Earlier(slot.date, date))
                                             return true;
                                         return !Earlier(date, slot.date) && slot.arrival < arrival;
                                     });
    return static_cast<int>(at - m_slots.begin());
}

const TActual *TActuals::GetItem(int I) const
{
    return I >= 0 && I < Count() ? &m_entries[I]->actual : nullptr;
}

double TActuals::GetValue(const QString &MeasID) const
{
    const TActual *actual = Find(MeasID);
    return actual ? actual->Value : NaN;
}

const TActual *TActuals::GetSelected(int Index) const
{
    if (Index < 0 || Index >= m_selectedCount)
        return nullptr;
    return &m_entries[Stats().selected[Index]]->actual;
}

void TActuals::SetSelected(const QString &AMeasID, bool selected)
{
    Entry *entry = m_byMeasID.value(AMeasID, nullptr);
    if (!entry || entry->actual.Selected == selected)
        return;
    entry->actual.Selected = selected;
    m_slots[IndexOfEntry(*entry)].selected = selected;
    m_selectedCount += selected ? 1 : -1;
    m_statsDirty = true;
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
    m_statsDirty = true;
}

void TActuals::SetDecimals(int decimals)
{
    if (decimals == m_decimals)
        return;
    m_decimals = decimals;
    m_statsDirty = true; // the deviations are taken on the decimal grid
}

void TActuals::UpdateStats()
{
    Rebuild();
}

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
    std::vector<int> &selected = m_figures.selected;
    std::vector<int> &trendPositions = m_figures.trendPositions;
    selected.clear();
    selected.reserve(m_selectedCount);
    trendPositions.assign(m_slots.size(), 0);

    int index = 0;
    int trendPosition = 0;
    for (auto slot = m_slots.cbegin(); slot != m_slots.cend(); ++slot, ++index) {
        if (!slot->selected)
            continue;
        selected.push_back(index);
        if (!KXLib::IsDoubleOK(slot->value))
            continue;
        ++effectiveCount;
        if (!IsReasonableStatus(slot->status))
            continue;
        trendPositions[index] = ++trendPosition;
        if (slot->status & asOutsideMask)
            continue;

        const double x = slot->value;
        const int n = ++reasonableCount;
        sumX += x;
        sumXSqr += x * x;
        sumIX += n * x;
        if (std::isnan(max) || x > max)
            max = x;
        if (std::isnan(min) || x < min)
            min = x;
        if (IsOKStatus(slot->status))
            ++okCount;
        else if (IsNOKStatus(slot->status))
            ++nokCount;
        moments.Add(x);
    }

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
    m_statsDirty = false;
    m_entryTrendPositionsStale = true;
}

// Lets a trend value be looked up from its measurement id alone; done only when a
// trend value is asked for, so rebuilds stay within the packed slots.
void TActuals::CopyTrendPositionsToEntries() const
{
    const std::vector<int> &positions = m_figures.trendPositions;
    for (size_t i = 0; i < positions.size(); ++i)
        m_entries[i]->trendPosition = positions[i];
    m_entryTrendPositionsStale = false;
}

double TActuals::Mean() const
{
    const Figures &f = Stats();
    return f.reasonableCount > 0 ? f.sumX / f.reasonableCount : NaN;
}

double TActuals::GetRegressionValue(const QString &AMeasID) const
{
    if (Count() < 2)
        return NaN;
    const Entry *entry = m_byMeasID.value(AMeasID, nullptr);
    if (!entry)
        return NaN;
    const Figures &f = Stats();
    if (m_entryTrendPositionsStale)
        CopyTrendPositionsToEntries();
    if (entry->trendPosition == 0 || std::isnan(f.trendSlope) || std::isnan(f.trendIntercept))
        return NaN;
    return entry->trendPosition * f.trendSlope + f.trendIntercept;
}
