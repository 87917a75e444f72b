#include "core/features/KXActuals.h"

#include "core/platform/KXLibConvert.h"

#include <QReadWriteLock>
#include <atomic>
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

bool Effective(uint8_t flags, double value) { return (flags & 1) != 0 && KXLib::IsDoubleOK(value); }

// --- the ids of the process -------------------------------------------------------------------

// The texts lie in blocks that never move, reached through a table of a fixed size, so
// that reading a text needs no lock: a number is only known once its text is there.
constexpr size_t kBlockBits = 12;
constexpr size_t kBlockSize = size_t(1) << kBlockBits;
constexpr size_t kBlocks = size_t(1) << 16; // 268 million ids

struct TMeasIDPool
{
    QReadWriteLock lock;
    std::unique_ptr<std::atomic<QString *>[]> blocks{new std::atomic<QString *>[kBlocks]()};
    size_t count = 0;
    QHash<QString, TMeasIDs::TRef> refs;
};

TMeasIDPool &Pool()
{
    // Left to the end of the process: freeing every id at exit only costs time.
    static TMeasIDPool *pool = new TMeasIDPool;
    return *pool;
}

} // namespace

TMeasIDs::TRef TMeasIDs::Intern(const QString &measID)
{
    TMeasIDPool &pool = Pool();
    {
        QReadLocker reading(&pool.lock);
        const auto known = pool.refs.constFind(measID);
        if (known != pool.refs.constEnd())
            return *known;
    }
    QWriteLocker writing(&pool.lock);
    const auto known = pool.refs.constFind(measID);
    if (known != pool.refs.constEnd())
        return *known;
    const size_t ref = pool.count;
    Q_ASSERT(ref < kBlocks * kBlockSize && ref < None);
    std::atomic<QString *> &block = pool.blocks[ref >> kBlockBits];
    if (!block.load(std::memory_order_relaxed))
        block.store(new QString[kBlockSize], std::memory_order_release);
    block.load(std::memory_order_relaxed)[ref & (kBlockSize - 1)] = measID;
    ++pool.count;
    pool.refs.insert(measID, TRef(ref));
    return TRef(ref);
}

TMeasIDs::TRef TMeasIDs::Lookup(const QString &measID)
{
    TMeasIDPool &pool = Pool();
    QReadLocker reading(&pool.lock);
    return pool.refs.value(measID, None);
}

void TMeasIDs::Reserve(int more)
{
    TMeasIDPool &pool = Pool();
    QWriteLocker writing(&pool.lock);
    pool.refs.reserve(pool.refs.size() + std::max(more, 0));
}

const QString &TMeasIDs::Text(TRef ref)
{
    return Pool().blocks[ref >> kBlockBits].load(std::memory_order_acquire)[ref & (kBlockSize - 1)];
}

// --- the list ------------------------------------------------------------------------------------

TActuals::TActuals() = default;
TActuals::~TActuals() = default;

QStringView TActuals::ScanStem(QStringView measID)
{
    const qsizetype slash = std::max(measID.lastIndexOf(u'/'), measID.lastIndexOf(u'\\'));
    const QStringView name = measID.sliced(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.first(dot);
}

int TActuals::Add(const QString &AMeasID, uint32_t Status, const QString &AScanFileName, double AValue,
                  kx::TDateTime ADate)
{
    return Add(TMeasIDs::Intern(AMeasID), Status, AScanFileName, AValue, ADate);
}

int TActuals::Add(TMeasIDs::TRef measID, uint32_t Status, QStringView AScanFileName, double AValue,
                  kx::TDateTime ADate)
{
    const uint32_t known = ArrivalOf(measID);
    if (known != NoArrival)
        return IndexOfArrival(known);
    // A name formed from the measurement's is kept as the number of its suffix. A reader
    // adds the values of one file to every characteristic in turn: the stem of the
    // last id is kept.
    thread_local TMeasIDs::TRef stemOf = TMeasIDs::None;
    thread_local QStringView lastStem;
    if (stemOf != measID) {
        lastStem = ScanStem(TMeasIDs::Text(measID)); // the id's text stays where it is
        stemOf = measID;
    }
    const QStringView stem = lastStem;
    const bool formed = AScanFileName.size() > stem.size() && AScanFileName.startsWith(stem)
                        && AScanFileName[stem.size()] == u'_';
    const uint8_t scan = formed ? ScanFlags(AScanFileName.sliced(stem.size() + 1)) : 0;
    const int index = Insert(measID, Status, AValue, ADate, uint8_t(SelectedFlag | scan));
    if (scan == 0 && !AScanFileName.isEmpty())
        m_wholeScanNames.insert(uint32_t(m_ids.size() - 1), AScanFileName.toString());
    return index;
}

int TActuals::AddFormed(TMeasIDs::TRef measID, uint32_t Status, QStringView scanSuffix, double AValue,
                        kx::TDateTime ADate)
{
    const uint32_t known = ArrivalOf(measID);
    if (known != NoArrival)
        return IndexOfArrival(known);
    const uint8_t scan = ScanFlags(scanSuffix);
    const int index = Insert(measID, Status, AValue, ADate, uint8_t(SelectedFlag | scan));
    if (scan == 0) // more suffixes than the flags number: kept whole
        m_wholeScanNames.insert(uint32_t(m_ids.size() - 1),
                                ScanStem(TMeasIDs::Text(measID)).toString().append(u'_').append(scanSuffix));
    return index;
}

// The number of that suffix among the list's, in the flags' bits; 0 (kept whole) once
// the list has met more suffixes than the bits hold.
uint8_t TActuals::ScanFlags(QStringView suffix)
{
    if (m_lastSuffix >= 0 && m_suffixes[size_t(m_lastSuffix)] == suffix)
        return uint8_t((m_lastSuffix + 1) << SuffixShift);
    const auto known = std::find(m_suffixes.begin(), m_suffixes.end(), suffix);
    if (known != m_suffixes.end())
        m_lastSuffix = int(known - m_suffixes.begin());
    else if (m_suffixes.size() < size_t(MaxSuffixes)) {
        m_suffixes.push_back(suffix.toString());
        m_lastSuffix = int(m_suffixes.size() - 1);
    } else
        return 0;
    return uint8_t((m_lastSuffix + 1) << SuffixShift);
}

int TActuals::Insert(TMeasIDs::TRef measID, uint32_t status, double value, kx::TDateTime date, uint8_t flags)
{
    const auto at = uint32_t(m_ids.size());
    m_ids.push_back(measID);
    m_idCeiling = std::max(m_idCeiling, measID + 1);
    m_dates.push_back(date);
    m_values.push_back(value);
    m_status.push_back(status);
    m_flags.push_back(flags);
    TableInsert(at);
    // Before the first later value: values of the same date keep the order of arrival.
    // Files are read newest first, or oldest first in live mode: try the ends first.
    const auto later = [&](kx::TDateTime d, uint32_t other) { return Earlier(d, m_dates[other]); };
    auto place = m_order.end();
    if (!m_order.empty() && later(date, m_order.front()))
        place = m_order.begin();
    else if (!m_order.empty() && later(date, m_order.back()))
        place = std::upper_bound(m_order.begin(), m_order.end(), date, later);
    const auto index = place - m_order.begin();
    m_order.insert(place, at);
    ++m_selectedCount;
    MarkListChanged();
    return static_cast<int>(index);
}

void TActuals::Reserve(int count)
{
    auto wanted = size_t(std::max(count, 0)) + m_deleted;
    if (wanted <= m_ids.capacity())
        return;
    // A live station asks for a few more on every tick: grow by half at least.
    wanted = std::max(wanted, m_ids.capacity() + m_ids.capacity() / 2);
    m_ids.reserve(wanted);
    m_dates.reserve(wanted);
    m_values.reserve(wanted);
    m_status.reserve(wanted);
    m_flags.reserve(wanted);
    if (wanted * 4 > m_table.size() * 3)
        RebuildTable(wanted);
}

// --- the id table: open addressing by the id's number, arrival numbers in the cells -----------------

namespace {
// The cell an id starts its search at: its number scattered over 32 bits, scaled to the
// table (of any size, so that a large list's table is no more than a third too large).
size_t Cell(TMeasIDs::TRef ref, size_t size) { return size_t((uint64_t(ref * 2654435761u) * size) >> 32); }
size_t NextCell(size_t cell, size_t size) { return cell + 1 == size ? 0 : cell + 1; }
} // namespace

void TActuals::PrepareAdd(TMeasIDs::TRef measID) const
{
    if (!m_table.empty())
        __builtin_prefetch(&m_table[Cell(measID, m_table.size())], 1);
}

void TActuals::RebuildTable(size_t capacity)
{
    // Filled at most to three quarters.
    const size_t size = std::max<size_t>(16, capacity + capacity / 3 + 1);
    m_table.assign(size, Vacant);
    m_tableUsed = 0;
    for (uint32_t at = 0; at < m_ids.size(); ++at) {
        if (m_flags[at] & DeletedFlag)
            continue;
        size_t cell = Cell(m_ids[at], size);
        while (m_table[cell] != Vacant)
            cell = NextCell(cell, size);
        m_table[cell] = at;
        ++m_tableUsed;
    }
}

void TActuals::TableInsert(uint32_t at)
{
    if ((m_tableUsed + 1) * 4 > m_table.size() * 3) {
        RebuildTable(std::max<size_t>(m_ids.size() - m_deleted, m_ids.capacity()) * 2);
        return; // the rebuild took the new value in
    }
    const size_t size = m_table.size();
    size_t cell = Cell(m_ids[at], size);
    while (m_table[cell] != Vacant)
        cell = NextCell(cell, size);
    m_table[cell] = at;
    ++m_tableUsed;
}

uint32_t TActuals::ArrivalOf(TMeasIDs::TRef measID) const
{
    if (measID >= m_idCeiling || m_table.empty()) // also None
        return NoArrival;
    // The value added last, as a reader selects a file's values right after adding them.
    if (!m_ids.empty() && m_ids.back() == measID && !(m_flags.back() & DeletedFlag))
        return uint32_t(m_ids.size() - 1);
    const size_t size = m_table.size();
    for (size_t cell = Cell(measID, size);; cell = NextCell(cell, size)) {
        const uint32_t at = m_table[cell];
        if (at == Vacant)
            return NoArrival;
        if (at != Gone && m_ids[at] == measID)
            return at;
    }
}

uint32_t TActuals::ArrivalOf(const QString &AMeasID) const
{
    return m_table.empty() ? NoArrival : ArrivalOf(TMeasIDs::Lookup(AMeasID));
}

// --- taking values out ---------------------------------------------------------------------------------

void TActuals::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    const uint32_t at = m_order[size_t(index)];
    if (m_flags[at] & SelectedFlag)
        --m_selectedCount;
    m_flags[at] = DeletedFlag;
    m_wholeScanNames.remove(at);
    const size_t size = m_table.size();
    for (size_t cell = Cell(m_ids[at], size);; cell = NextCell(cell, size))
        if (m_table[cell] == at) {
            m_table[cell] = Gone;
            break;
        }
    m_order.erase(m_order.begin() + index);
    ++m_deleted;
    if (m_deleted > 64 && m_deleted > m_order.size())
        Compact();
    MarkListChanged();
}

// Drops the deleted values from the columns; the others keep their order of arrival.
void TActuals::Compact()
{
    std::vector<uint32_t> moved(m_ids.size(), NoArrival);
    QHash<uint32_t, QString> whole;
    uint32_t to = 0;
    for (uint32_t from = 0; from < m_ids.size(); ++from) {
        if (m_flags[from] & DeletedFlag)
            continue;
        moved[from] = to;
        m_ids[to] = m_ids[from];
        m_dates[to] = m_dates[from];
        m_values[to] = m_values[from];
        m_status[to] = m_status[from];
        m_flags[to] = m_flags[from];
        if (const auto name = m_wholeScanNames.constFind(from); name != m_wholeScanNames.constEnd())
            whole.insert(to, *name);
        ++to;
    }
    m_ids.resize(to);
    m_dates.resize(to);
    m_values.resize(to);
    m_status.resize(to);
    m_flags.resize(to);
    m_wholeScanNames = std::move(whole);
    for (uint32_t &at : m_order)
        at = moved[at];
    m_deleted = 0;
    RebuildTable(to);
}

void TActuals::DeleteMeasID(const QString &AMeasID)
{
    const uint32_t at = ArrivalOf(AMeasID);
    if (at != NoArrival)
        Delete(IndexOfArrival(at));
}

void TActuals::Clear()
{
    // The room goes too: a project change may leave far fewer values.
    m_ids = {};
    m_dates = {};
    m_values = {};
    m_status = {};
    m_flags = {};
    m_order = {};
    m_table = {};
    m_trendPositions = {};
    m_places = {};
    m_selectedIndexes = {};
    m_tableUsed = 0;
    m_idCeiling = 0;
    m_deleted = 0;
    m_suffixes.clear();
    m_lastSuffix = -1;
    m_wholeScanNames.clear();
    m_selectedCount = 0;
    MarkListChanged();
}

// --- reading values -------------------------------------------------------------------------------------

QString TActuals::ScanFileNameOf(uint32_t at) const
{
    const int suffix = (m_flags[at] >> SuffixShift) - 1;
    if (suffix < 0)
        return m_wholeScanNames.value(at);
    const QStringView stem = ScanStem(TMeasIDs::Text(m_ids[at]));
    const QString &rest = m_suffixes[size_t(suffix)];
    QString name(stem.size() + 1 + rest.size(), Qt::Uninitialized);
    QChar *out = std::copy(stem.begin(), stem.end(), name.data());
    *out++ = u'_';
    std::copy(rest.begin(), rest.end(), out);
    return name;
}

TActual TActuals::Make(uint32_t at) const
{
    return TActual{m_dates[at],
                   TMeasIDs::Text(m_ids[at]),
                   ScanFileNameOf(at),
                   (m_flags[at] & SelectedFlag) != 0,
                   m_status[at],
                   m_values[at]};
}

std::optional<TActual> TActuals::Find(const QString &AMeasID) const
{
    const uint32_t at = ArrivalOf(AMeasID);
    if (at == NoArrival)
        return std::nullopt;
    return Make(at);
}

int TActuals::IndexOf(const QString &AMeasID) const
{
    const uint32_t at = ArrivalOf(AMeasID);
    return at == NoArrival ? -1 : IndexOfArrival(at);
}

// Charts and tables look many values up one after the other: after enough look-ups
// since the list changed, a pass notes every value's index.
int TActuals::IndexOfArrival(uint32_t at) const
{
    if (!m_placesKnown && ++m_lookupsSinceChange >= std::max(16, Count() / 8)) {
        m_places.assign(m_ids.size(), -1);
        int place = 0;
        for (const uint32_t other : m_order)
            m_places[other] = place++;
        m_placesKnown = true;
    }
    if (m_placesKnown)
        return m_places[at];
    const kx::TDateTime date = m_dates[at];
    const auto place = std::lower_bound(m_order.begin(), m_order.end(), at, [&](uint32_t other, uint32_t) {
        if (Earlier(m_dates[other], date))
            return true;
        return !Earlier(date, m_dates[other]) && other < at;
    });
    return static_cast<int>(place - m_order.begin());
}

std::optional<TActual> TActuals::GetItem(int I) const
{
    if (I < 0 || I >= Count())
        return std::nullopt;
    return Make(m_order[size_t(I)]);
}

double TActuals::GetValue(const QString &MeasID) const
{
    const uint32_t at = ArrivalOf(MeasID);
    return at == NoArrival ? NaN : m_values[at];
}

std::optional<TActual> TActuals::GetSelected(int Index) const
{
    if (Index < 0 || Index >= m_selectedCount)
        return std::nullopt;
    return GetItem(SelectedIndexes()[size_t(Index)]);
}

// --- selection ------------------------------------------------------------------------------------------

void TActuals::SetSelectedAt(uint32_t at, bool selected)
{
    if (at == NoArrival || ((m_flags[at] & SelectedFlag) != 0) == selected)
        return;
    m_flags[at] ^= SelectedFlag;
    m_selectedCount += selected ? 1 : -1;
    MarkChanged();
}

void TActuals::SelectMeasID(const QString &AMeasID) { SetSelectedAt(ArrivalOf(AMeasID), true); }

void TActuals::UnselectMeasID(const QString &AMeasID) { SetSelectedAt(ArrivalOf(AMeasID), false); }

void TActuals::SetSelected(TMeasIDs::TRef measID, bool selected) { SetSelectedAt(ArrivalOf(measID), selected); }

void TActuals::UnselectAll()
{
    for (uint8_t &flags : m_flags)
        flags &= uint8_t(~SelectedFlag);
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
    m_placesKnown = false;
    m_lookupsSinceChange = 0;
    MarkChanged();
}

void TActuals::MarkChanged()
{
    ++m_revision;
    m_statsDirty = true;
    m_selectedIndexesStale = true;
    m_trendPositionsStale = true;
}

// --- figures ------------------------------------------------------------------------------------------------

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

    for (const uint32_t at : m_order) {
        const double x = m_values[at];
        if (!Effective(m_flags[at], x))
            continue;
        ++effectiveCount;
        const uint32_t status = m_status[at];
        if (!IsReasonableStatus(status) || (status & asOutsideMask) != 0)
            continue;

        const int n = ++reasonableCount;
        sumX += x;
        sumXSqr += x * x;
        sumIX += n * x;
        if (std::isnan(max) || x > max)
            max = x;
        if (std::isnan(min) || x < min)
            min = x;
        if (IsOKStatus(status))
            ++okCount;
        else if (IsNOKStatus(status))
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
}

const std::vector<int> &TActuals::SelectedIndexes() const
{
    if (m_selectedIndexesStale) {
        m_selectedIndexes.clear();
        m_selectedIndexes.reserve(size_t(m_selectedCount));
        int index = 0;
        for (const uint32_t at : m_order) {
            if (m_flags[at] & SelectedFlag)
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
    m_trendPositions.assign(m_ids.size(), 0);
    int position = 0;
    for (const uint32_t at : m_order)
        if (Effective(m_flags[at], m_values[at]) && IsReasonableStatus(m_status[at]))
            m_trendPositions[at] = ++position;
    m_trendPositionsStale = false;
}

double TActuals::Mean() const
{
    const Figures &f = Stats();
    return f.reasonableCount > 0 ? f.sumX / f.reasonableCount : NaN;
}

double TActuals::GetRegressionValue(const QString &AMeasID) const
{
    const uint32_t at = ArrivalOf(AMeasID);
    return at == NoArrival ? NaN : RegressionValue(at);
}

double TActuals::GetRegressionValueAt(int I) const
{
    return I >= 0 && I < Count() ? RegressionValue(m_order[size_t(I)]) : NaN;
}

double TActuals::RegressionValue(uint32_t at) const
{
    if (Count() < 2)
        return NaN;
    const Figures &f = Stats();
    if (m_trendPositionsStale)
        UpdateTrendPositions();
    const int position = m_trendPositions[at];
    if (position == 0 || std::isnan(f.trendSlope) || std::isnan(f.trendIntercept))
        return NaN;
    return position * f.trendSlope + f.trendIntercept;
}
