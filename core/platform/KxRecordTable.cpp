/*
 * Keeps records column by column in numbered slots, holds the slots sorted, and lets views read
 * them, buffers edit them and batches fill them. Each column stores one value per slot in blocks
 * of SlotBlockSize, and m_serials gives each slot its record's serial; an id is valid only while
 * its slot still carries that serial. TSlotOrder keeps the slots in blocks sorted by SlotLess,
 * which compares by the field keys or the given compare and settles ties by serial. Insert, Update
 * and Remove move single positions and notify listeners and cursors. A batch writes its slots
 * directly and merges them into the order on Commit, and a text equal to one stored recently in
 * its column shares that string's data.
 */
#include "core/platform/KxRecordTable.h"

#include "core/platform/KxCursor.h"
#include "core/platform/KxFilterExpr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace kx {

namespace {

const char *TypeName(TKxFieldType type)
{
    switch (type) {
    case TKxFieldType::Integer: return "an integer";
    case TKxFieldType::String: return "a text";
    case TKxFieldType::DateTime: return "a date-time";
    }
    return "";
}

// Only operator< is used, giving -1, 0 or 1. With bools false comes first, so Sign(!nullA, !nullB)
// puts a null before a value.
template <class T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

void CheckFieldOf(const QList<TKxFieldDef> &fields, int field)
{
    if (field < 0 || field >= fields.size())
        throw EKxRecordError(QStringLiteral("There is no field %1").arg(field));
}

void CheckFieldOf(const QList<TKxFieldDef> &fields, int field, TKxFieldType type)
{
    CheckFieldOf(fields, field);
    if (fields[field].Type != type)
        throw EKxRecordError(
            QStringLiteral("Field '%1' is not %2 field").arg(fields[field].Name, QLatin1StringView(TypeName(type))));
}

} // namespace

// --- the sort order --------------------------------------------------------------------------------

template <class Less>
TKxRecordTable::TSlotOrder::TPos TKxRecordTable::TSlotOrder::Insert(std::uint32_t slot, const Less &less)
{
    if (m_blocks.empty()) {
        m_blocks.emplace_back().push_back(slot);
        return {0, 0};
    }
    // Records mostly arrive in order or in reverse order: both ends take one comparison
    // (the order is total, so a slot not before the last one comes after it).
    qsizetype block = 0;
    qsizetype offset = -1;
    if (!less(slot, m_blocks.back().back())) {
        block = qsizetype(m_blocks.size() - 1);
        offset = qsizetype(m_blocks.back().size());
    } else if (less(slot, m_blocks.front().front())) {
        block = 0;
        offset = 0;
    } else {
        // The first block whose last slot comes after the new one.
        const auto found =
            std::partition_point(m_blocks.begin(), m_blocks.end(),
                                 [&](const std::vector<std::uint32_t> &b) { return less(b.back(), slot); });
        // `found` cannot be the end: the first test failed, so the new slot sorts before the very
        // last one.
        block = found - m_blocks.begin();
    }
    std::vector<std::uint32_t> &slotList = m_blocks[size_t(block)];
    // Only the middle case still needs a search inside its block.
    if (offset < 0)
        offset = std::partition_point(slotList.begin(), slotList.end(), [&](std::uint32_t s) { return less(s, slot); })
                 - slotList.begin();
    slotList.insert(slotList.begin() + offset, slot);
    // A block past MaxBlockSize splits in two, and the returned position follows the new slot. If
    // MaxBlockSize were 8, a block grown to 9 would keep offsets 0..3, so a slot inserted at
    // offset 6 ends up at offset 2 of the next block.
    if (slotList.size() > MaxBlockSize) {
        const size_t half = slotList.size() / 2;
        std::vector<std::uint32_t> upper(slotList.begin() + qsizetype(half), slotList.end());
        slotList.resize(half);
        m_blocks.insert(m_blocks.begin() + block + 1, std::move(upper));
        if (offset >= qsizetype(half)) {
            ++block;
            offset -= qsizetype(half);
        }
    }
    return {block, offset};
}

template <class Less>
TKxRecordTable::TSlotOrder::TPos TKxRecordTable::TSlotOrder::Find(std::uint32_t slot, const Less &less) const
{
    // Both searches use the slot's current values, so they find it only while those values match
    // the place it holds; otherwise the result is an invalid TPos.
    const auto block = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                            [&](const std::vector<std::uint32_t> &b) { return less(b.back(), slot); });
    if (block == m_blocks.end())
        return {};
    const auto at = std::partition_point(block->begin(), block->end(), [&](std::uint32_t s) { return less(s, slot); });
    if (at == block->end() || *at != slot)
        return {};
    return {block - m_blocks.begin(), at - block->begin()};
}

template <class Less>
void TKxRecordTable::TSlotOrder::Merge(const std::vector<std::uint32_t> &sorted, const Less &less)
{
    // Both `sorted` and the blocks must follow `less`. std::merge then yields one sorted run,
    // which is cut into blocks of MaxBlockSize / 2, the last taking what remains.
    size_t count = sorted.size();
    for (const std::vector<std::uint32_t> &block : m_blocks)
        count += block.size();
    std::vector<std::uint32_t> present;
    present.reserve(count - sorted.size());
    for (const std::vector<std::uint32_t> &block : m_blocks)
        present.insert(present.end(), block.begin(), block.end());
    std::vector<std::uint32_t> all;
    all.reserve(count);
    std::merge(present.begin(), present.end(), sorted.begin(), sorted.end(), std::back_inserter(all), less);
    // Half-full blocks: later inserts fit without splitting at once.
    constexpr size_t blockSize = MaxBlockSize / 2;
    m_blocks.clear();
    m_blocks.reserve((all.size() + blockSize - 1) / blockSize);
    for (size_t start = 0; start < all.size(); start += blockSize)
        m_blocks.emplace_back(all.begin() + qsizetype(start),
                              all.begin() + qsizetype(qMin(all.size(), start + blockSize)));
}

bool TKxRecordTable::TSlotOrder::Holds(TPos pos, std::uint32_t slot) const
{
    // A hint goes stale when other records move; only one that still names this slot at its place
    // is used.
    return pos.Block >= 0 && size_t(pos.Block) < m_blocks.size() && pos.Offset >= 0
           && size_t(pos.Offset) < m_blocks[size_t(pos.Block)].size() && At(pos) == slot;
}

void TKxRecordTable::TSlotOrder::Erase(TPos pos)
{
    // `pos` must name an existing slot. A block left empty is removed outright.
    std::vector<std::uint32_t> &slotList = m_blocks[size_t(pos.Block)];
    slotList.erase(slotList.begin() + pos.Offset);
    if (slotList.empty()) {
        m_blocks.erase(m_blocks.begin() + pos.Block);
        return;
    }
    // Keep blocks from dwindling, so a long delete sequence does not leave many tiny ones.
    const size_t next = size_t(pos.Block) + 1;
    // Only the next block is considered, and only while this one is under an eighth of the maximum
    // and both together fit in half, so the joined block can take inserts before it splits.
    if (slotList.size() < MaxBlockSize / 8 && next < m_blocks.size()
        && slotList.size() + m_blocks[next].size() <= MaxBlockSize / 2) {
        slotList.insert(slotList.end(), m_blocks[next].begin(), m_blocks[next].end());
        m_blocks.erase(m_blocks.begin() + qsizetype(next));
    }
}

TKxRecordTable::TSlotOrder::TPos TKxRecordTable::TSlotOrder::First() const
{
    // First and Last give an invalid TPos on an empty order. Next and Prior expect a valid `pos`,
    // cross block boundaries in between, and give an invalid TPos past either end.
    return m_blocks.empty() ? TPos{} : TPos{0, 0};
}

TKxRecordTable::TSlotOrder::TPos TKxRecordTable::TSlotOrder::Last() const
{
    return m_blocks.empty() ? TPos{} : TPos{qsizetype(m_blocks.size() - 1), qsizetype(m_blocks.back().size() - 1)};
}

TKxRecordTable::TSlotOrder::TPos TKxRecordTable::TSlotOrder::Next(TPos pos) const
{
    if (size_t(pos.Offset + 1) < m_blocks[size_t(pos.Block)].size())
        return {pos.Block, pos.Offset + 1};
    if (size_t(pos.Block + 1) < m_blocks.size())
        return {pos.Block + 1, 0};
    return {};
}

TKxRecordTable::TSlotOrder::TPos TKxRecordTable::TSlotOrder::Prior(TPos pos) const
{
    if (pos.Offset > 0)
        return {pos.Block, pos.Offset - 1};
    if (pos.Block > 0)
        return {pos.Block - 1, qsizetype(m_blocks[size_t(pos.Block - 1)].size() - 1)};
    return {};
}

// --- record view and buffer ----------------------------------------------------------------------

TKxRecordId TKxRecordView::Id() const { return m_table->IdOfSlot(m_slot); }

// Views are read for every record a filter or an order looks at: the checks stay short
// (the columns know their types), and only a failing one goes the long way to raise.
inline const TKxRecordTable::TColumn &TKxRecordTable::Column(int field) const
{
    // CheckField throws here, with its message, so the return below is reached only for a good
    // field.
    if (field < 0 || size_t(field) >= m_columns.size()) [[unlikely]]
        CheckField(field);
    return m_columns[size_t(field)];
}

inline const TKxRecordTable::TColumn &TKxRecordTable::Column(int field, TKxFieldType type) const
{
    if (field < 0 || size_t(field) >= m_columns.size() || m_columns[size_t(field)].Type != type) [[unlikely]]
        CheckField(field, type);
    return m_columns[size_t(field)];
}

bool TKxRecordView::IsNull(int field) const
{
    const TKxRecordTable::TColumn &column = m_table->Column(field);
    // Nulls are kept per type: a flag beside the integer, an empty text, or a NaN date. An empty
    // text therefore reads as null.
    switch (column.Type) {
    case TKxFieldType::Integer: return column.IntegerNull[m_slot];
    case TKxFieldType::String: return column.Strings[m_slot].isEmpty();
    case TKxFieldType::DateTime: return std::isnan(column.Dates[m_slot]);
    }
    return true;
}

const QString &TKxRecordView::AsString(int field) const
{
    return m_table->Column(field, TKxFieldType::String).Strings[m_slot];
}

qint64 TKxRecordView::AsInteger(int field) const
{
    return m_table->Column(field, TKxFieldType::Integer).Integers[m_slot];
}

TDateTime TKxRecordView::AsDateTime(int field) const
{
    const TDateTime value = m_table->Column(field, TKxFieldType::DateTime).Dates[m_slot];
    // A null date reads as 0; IsNull tells it apart from a stored 0.
    return std::isnan(value) ? 0 : value;
}

// Keeps the address of `fields`, which must outlive the buffer, and holds one cell per field.
TKxRecordBuffer::TKxRecordBuffer(const QList<TKxFieldDef> &fields) : m_fields(&fields), m_cells(size_t(fields.size()))
{}

// Every cell goes back to unset, so an Update writes none of them.
void TKxRecordBuffer::Reset() { std::fill(m_cells.begin(), m_cells.end(), TCell{}); }

const TKxRecordBuffer::TCell &TKxRecordBuffer::Cell(int field) const
{
    CheckFieldOf(*m_fields, field);
    return m_cells[size_t(field)];
}

const TKxRecordBuffer::TCell &TKxRecordBuffer::Cell(int field, TKxFieldType type) const
{
    CheckFieldOf(*m_fields, field, type);
    return m_cells[size_t(field)];
}

TKxRecordBuffer::TCell &TKxRecordBuffer::SetCell(int field, TKxFieldType type)
{
    CheckFieldOf(*m_fields, field, type);
    TCell &cell = m_cells[size_t(field)];
    // Marking the cell set is what lets Update write it; a cell never set leaves the record's
    // value alone.
    cell.Set = true;
    return cell;
}

bool TKxRecordBuffer::IsSet(int field) const { return Cell(field).Set; }
bool TKxRecordBuffer::IsNull(int field) const { return Cell(field).Null; }
const QString &TKxRecordBuffer::AsString(int field) const { return Cell(field, TKxFieldType::String).Text; }
qint64 TKxRecordBuffer::AsInteger(int field) const { return Cell(field, TKxFieldType::Integer).Integer; }
TDateTime TKxRecordBuffer::AsDateTime(int field) const { return Cell(field, TKxFieldType::DateTime).Date; }

void TKxRecordBuffer::SetString(int field, const QString &value)
{
    TCell &cell = SetCell(field, TKxFieldType::String);
    // An empty text is null, as a column stores it.
    cell.Null = value.isEmpty();
    cell.Text = cell.Null ? QString() : value;
}

void TKxRecordBuffer::SetInteger(int field, qint64 value)
{
    TCell &cell = SetCell(field, TKxFieldType::Integer);
    cell.Integer = value;
    cell.Null = false;
}

void TKxRecordBuffer::SetDateTime(int field, TDateTime value)
{
    TCell &cell = SetCell(field, TKxFieldType::DateTime);
    // NaN and the infinities become null, with a date of 0.
    cell.Null = !std::isfinite(value);
    cell.Date = cell.Null ? 0 : value;
}

void TKxRecordBuffer::SetNull(int field)
{
    CheckFieldOf(*m_fields, field);
    // There is no type check, so any field can be made null. The cell is marked set, so Update
    // clears the field.
    m_cells[size_t(field)] = TCell{{}, 0, 0, true, true};
}

// --- order by fields ---------------------------------------------------------------------------------

// The stored values of a slot, read without the checks of a view: the table's own
// order reads them for every comparison.
class TKxRecordTable::TSlotRecord
{
public:
    // Does no range or type checks: the table uses it only with m_sortKeys, which its constructor
    // matched to its fields.
    TSlotRecord(const TKxRecordTable &table, std::uint32_t slot) : m_columns(table.m_columns), m_slot(slot) {}

    bool IsNull(int field) const
    {
        const TColumn &column = m_columns[size_t(field)];
        switch (column.Type) {
        case TKxFieldType::Integer: return column.IntegerNull[m_slot];
        case TKxFieldType::String: return column.Strings[m_slot].isEmpty();
        case TKxFieldType::DateTime: return std::isnan(column.Dates[m_slot]);
        }
        return true;
    }
    qint64 AsInteger(int field) const { return m_columns[size_t(field)].Integers[m_slot]; }
    TDateTime AsDateTime(int field) const { return m_columns[size_t(field)].Dates[m_slot]; }
    const QString &AsString(int field) const { return m_columns[size_t(field)].Strings[m_slot]; }

private:
    const std::vector<TColumn> &m_columns;
    std::uint32_t m_slot;
};

template <class TRecord>
int TKxRecordTable::CompareByKeys(const std::vector<TTypedSortKey> &keys, const TRecord &a, const TRecord &b)
{
    // Keys decide in turn, and the first that differs wins. For example, with keys Name ascending
    // then Size descending, records {"b", 10} and {"b", 20} tie on names; Size gives -1, reversed
    // to 1, so the first sorts after. Descending also moves nulls to the end.
    for (const TTypedSortKey &k : keys) {
        const int field = k.Key.Field;
        const bool nullA = a.IsNull(field);
        const bool nullB = b.IsNull(field);
        int order = 0;
        if (nullA || nullB) {
            order = Sign(!nullA, !nullB);
        } else {
            switch (k.Type) {
            case TKxFieldType::Integer: order = Sign(a.AsInteger(field), b.AsInteger(field)); break;
            case TKxFieldType::DateTime: order = Sign(a.AsDateTime(field), b.AsDateTime(field)); break;
            case TKxFieldType::String:
                order = k.Key.CaseInsensitive ? CompareTextIgnoreCase(a.AsString(field), b.AsString(field))
                                              : QStringView(a.AsString(field)).compare(b.AsString(field));
                // Text comparisons return any sign and size; reducing them to -1, 0 or 1 keeps the
                // negation for Descending within range.
                order = Sign(order, 0);
                break;
            }
        }
        if (order != 0)
            return k.Key.Descending ? -order : order;
    }
    return 0;
}

// The order OrderByFields makes. A table recognises it and compares by its keys on the
// stored values; anyone else calls it with views.
class TKxRecordTable::TFieldOrder
{
public:
    explicit TFieldOrder(std::vector<TTypedSortKey> keys) : m_keys(std::move(keys)) {}
    int operator()(const TKxRecordView &a, const TKxRecordView &b) const { return CompareByKeys(m_keys, a, b); }
    const std::vector<TTypedSortKey> &Keys() const { return m_keys; }

private:
    std::vector<TTypedSortKey> m_keys;
};

// --- table ------------------------------------------------------------------------------------------

TKxRecordTable::TKxRecordTable(QList<TKxFieldDef> fields, TKxRecordCompare order)
    : m_fields(std::move(fields)), m_order(std::move(order))
{
    m_columns.reserve(size_t(m_fields.size()));
    for (const TKxFieldDef &def : m_fields)
        m_columns.emplace_back(def.Type);
    // An order by fields of this table is compared on the stored values. One made for
    // other fields keeps comparing through views, which reject a wrong field.
    if (const TFieldOrder *order = m_order.target<TFieldOrder>()) {
        // A key list that fits as a whole is copied to m_sortKeys, which SlotLess prefers over
        // m_order. With no keys every record compares equal, and insertion order rules.
        const bool fitsTable = std::all_of(order->Keys().begin(), order->Keys().end(), [this](const TTypedSortKey &k) {
            return k.Key.Field < m_fields.size() && m_fields[k.Key.Field].Type == k.Type;
        });
        if (fitsTable)
            m_sortKeys = order->Keys();
    }
}

TKxRecordTable::~TKxRecordTable() = default;

TKxRecordCompare TKxRecordTable::OrderByFields(const QList<TKxFieldDef> &fields, const QList<TKxSortKey> &keys)
{
    std::vector<TTypedSortKey> typed;
    for (const TKxSortKey &key : keys) {
        // Each key takes its type from `fields`, and a bad field throws before any order is made.
        if (key.Field < 0 || key.Field >= fields.size())
            throw EKxRecordError(QStringLiteral("There is no field %1 to sort by").arg(key.Field));
        typed.push_back({key, fields[key.Field].Type});
    }
    return TFieldOrder(std::move(typed));
}

int TKxRecordTable::FieldIndex(QStringView name) const
{
    // Names match without regard to case. With duplicates the first wins, and -1 means none.
    for (int i = 0; i < m_fields.size(); ++i)
        if (QStringView(m_fields[i].Name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TKxRecordTable::FieldByName(QStringView name) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw EKxRecordError(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

void TKxRecordTable::CheckField(int field) const { CheckFieldOf(m_fields, field); }

void TKxRecordTable::CheckField(int field, TKxFieldType type) const { CheckFieldOf(m_fields, field, type); }

bool TKxRecordTable::Contains(TKxRecordId id) const
{
    // A slot reused by a later record carries a newer serial, and a released one carries 0, so an
    // old id fails here.
    return !id.IsNull() && id.m_slot < m_serials.size() && m_serials[id.m_slot] == id.m_serial;
}

TKxRecordView TKxRecordTable::Record(TKxRecordId id) const
{
    if (!Contains(id))
        throw EKxRecordError(QStringLiteral("The record no longer exists"));
    return {this, id.m_slot};
}

bool TKxRecordTable::SlotLess(std::uint32_t a, std::uint32_t b) const
{
    // m_sortKeys reads stored values with no checks, so it is preferred over m_order, which reads
    // through views.
    if (!m_sortKeys.empty()) {
        const int order = CompareByKeys(m_sortKeys, TSlotRecord(*this, a), TSlotRecord(*this, b));
        if (order != 0)
            return order < 0;
    } else if (m_order) {
        const int order = m_order(TKxRecordView(this, a), TKxRecordView(this, b));
        if (order != 0)
            return order < 0;
    }
    return m_serials[a] < m_serials[b]; // insertion order makes the order total
}

int TKxRecordTable::Compare(TKxRecordId a, TKxRecordId b) const
{
    const bool validA = Contains(a);
    const bool validB = Contains(b);
    // Ids no longer in the table sort before valid ones, and two such ids compare equal.
    if (!validA || !validB)
        return Sign(validA, validB);
    if (a == b)
        return 0;
    return SlotLess(a.m_slot, b.m_slot) ? -1 : 1;
}

template <class TRecordLike>
QString TKxRecordTable::DisplayTextOf(const TRecordLike &record, int field) const
{
    // A null shows as empty text. A date shows in its field's DisplayFormat, or as empty text when
    // it is not a valid date.
    if (record.IsNull(field))
        return {};
    switch (m_fields[field].Type) {
    case TKxFieldType::Integer: return QString::number(record.AsInteger(field));
    case TKxFieldType::String: return record.AsString(field);
    case TKxFieldType::DateTime: {
        const TDateTime value = record.AsDateTime(field);
        return IsValidDateTime(value) ? FormatDateTime(m_fields[field].DisplayFormat, value) : QString();
    }
    }
    return {};
}

QString TKxRecordTable::DisplayText(const TKxRecordView &record, int field) const
{
    return DisplayTextOf(record, field);
}

QString TKxRecordTable::DisplayText(const TKxRecordBuffer &buffer, int field) const
{
    return DisplayTextOf(buffer, field);
}

TKxRecordTable::TPos TKxRecordTable::PositionOf(TKxRecordId id, TPos hint) const
{
    // The hint is checked in constant time. Otherwise Find searches by the record's current
    // values, so this must run before those values change.
    if (m_slots.Holds(hint, id.m_slot))
        return hint;
    return m_slots.Find(id.m_slot, [this](std::uint32_t a, std::uint32_t b) { return SlotLess(a, b); });
}

namespace {
// Whether two texts of the same length are equal, compared from their ends, where texts
// that differ mostly differ (counters, times and serial numbers), a few characters at
// a time.
bool SameCharacters(const QChar *a, const QChar *b, qsizetype length)
{
    // Compares four QChars (eight bytes) per step from the end, then the rest one by one: length
    // 10 compares 6..9, then 2..5, then 1 and 0. memcpy reads the words without regard to
    // alignment.
    while (length >= 4) {
        length -= 4;
        std::uint64_t x, y;
        std::memcpy(&x, a + length, sizeof x);
        std::memcpy(&y, b + length, sizeof y);
        if (x != y)
            return false;
    }
    while (length > 0) {
        --length;
        if (a[length] != b[length])
            return false;
    }
    return true;
}
} // namespace

const QString *TKxRecordTable::RecentText(const TColumn &column, QStringView value)
{
    // Only a nonempty text of the same length can match, and the same data pointer matches without
    // comparing. The pointer returned points into the ring, so it names another text once that
    // entry is overwritten.
    for (const QString &recent : column.Recent)
        if (recent.size() == value.size() && !recent.isEmpty()
            && (recent.constData() == value.data() || SameCharacters(recent.constData(), value.data(), value.size())))
            return &recent;
    return nullptr;
}

void TKxRecordTable::Remember(TColumn &column, const QString &text)
{
    // The ring works so that each new text overwrites the oldest, with NextRecent wrapping at the
    // size of Recent.
    column.Recent[column.NextRecent] = text;
    column.NextRecent = (column.NextRecent + 1) % std::size(column.Recent);
}

namespace {
// A column of texts that never repeat (file names, ids) would compare every new text in
// vain: after this many misses in a row it is asked only every so many texts, until a
// text repeats again.
constexpr std::uint32_t GiveUpAfterMisses = 32;
} // namespace

// Suppose Recent held four texts: after giving up, the texts at miss counts 60 to 63 are
// remembered, and at 64 SharedText looks among exactly those.
bool TKxRecordTable::RemembersNewTexts(const TColumn &column)
{
    // Once a column gave up, only the texts just before its next look are worth
    // remembering: a repeat would be found among them.
    return column.Misses < GiveUpAfterMisses
           || column.Misses % GiveUpAfterMisses >= GiveUpAfterMisses - std::size(column.Recent);
}

const QString *TKxRecordTable::SharedText(TColumn &column, QStringView value)
{
    constexpr std::uint32_t giveUpAfter = GiveUpAfterMisses;
    // After 32 misses in a row, the lookup runs only when the count is a multiple of 32, and a
    // skipped text counts as a miss. So the 33rd text is looked up, texts 34 to 64 are not, and
    // the 65th is. A hit resets the count.
    if (column.Misses >= giveUpAfter && column.Misses % giveUpAfter != 0) {
        ++column.Misses;
        return nullptr;
    }
    const QString *recent = RecentText(column, value);
    column.Misses = recent ? 0 : column.Misses + 1;
    return recent;
}

namespace {
// A cell takes a text by sharing it; through a copy and a swap, which the compiler sees
// through (an assignment is a call into the library, and a batch makes many).
void ShareInto(QString &cell, const QString &text)
{
    QString copy(text);
    cell.swap(copy);
}
} // namespace

void TKxRecordTable::StoreText(TColumn &column, std::uint32_t slot, const QString &value)
{
    // RemembersNewTexts reads the count before SharedText changes it: at 63 misses the text is
    // remembered though skipped, ready for the look at 64. On a hit the cell shares the recent
    // text's data.
    const bool remember = RemembersNewTexts(column);
    if (const QString *recent = SharedText(column, value)) {
        ShareInto(column.Strings[slot], *recent);
    } else {
        ShareInto(column.Strings[slot], value);
        if (remember)
            Remember(column, value);
    }
}

void TKxRecordTable::StoreText(TColumn &column, std::uint32_t slot, QStringView value)
{
    const bool remember = RemembersNewTexts(column);
    if (const QString *recent = SharedText(column, value)) {
        ShareInto(column.Strings[slot], *recent);
    } else {
        QString &cell = column.Strings[slot];
        // A view has no data to share, so the cell gets its own copy, and the ring remembers the
        // cell's text, sharing it.
        cell = value.toString();
        if (remember)
            Remember(column, cell);
    }
}

void TKxRecordTable::WriteCells(std::uint32_t slot, const TKxRecordBuffer &buffer, bool onlySet)
{
    for (size_t field = 0; field < m_columns.size(); ++field) {
        TColumn &column = m_columns[field];
        const TKxRecordBuffer::TCell &cell = buffer.m_cells[field];
        // Update passes onlySet, which writes just the fields its buffer set; Insert writes every
        // field. The buffer must have a cell for each column.
        if (onlySet && !cell.Set)
            continue;
        switch (column.Type) {
        case TKxFieldType::Integer:
            column.Integers[slot] = cell.Null ? 0 : cell.Integer;
            column.IntegerNull[slot] = cell.Null;
            break;
        case TKxFieldType::String:
            // A null clears the cell. An equal text is left alone, so the cell keeps any data it
            // shares.
            if (cell.Null)
                column.Strings.Reset(slot);
            else if (!(column.Strings[slot] == cell.Text))
                StoreText(column, slot, cell.Text);
            break;
        case TKxFieldType::DateTime: column.Dates[slot] = cell.Null ? NAN : cell.Date; break;
        }
    }
}

void TKxRecordTable::ReleaseSlot(std::uint32_t slot)
{
    // Texts are freed at once, while numbers stay until TakeSlot reuses the slot. A serial of 0
    // makes Contains reject every id of the old record.
    for (TColumn &column : m_columns)
        if (column.Type == TKxFieldType::String)
            column.Strings.Reset(slot);
    m_serials[slot] = 0;
    m_freeSlots.push_back(slot);
}

void TKxRecordTable::Changed()
{
    // Each change bumps the version. During a hold it also flags the change, so EndUpdate sends
    // one TableReset.
    ++m_dataVersion;
    if (m_updateHold > 0)
        m_changedWhileHeld = true;
}

template <class Notice>
void TKxRecordTable::Notify(Notice notice)
{
    // Nothing is sent during a hold, not even later; EndUpdate sends a TableReset instead.
    if (m_updateHold > 0)
        return;
    // A copy: a listener may remove itself.
    const std::vector<TKxRecordTableListener *> listeners = m_listeners;
    // A listener added during a notice is not called this round, and one removed is skipped.
    for (TKxRecordTableListener *listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            notice(*listener);
}

std::uint32_t TKxRecordTable::TakeSlot()
{
    if (m_freeSlots.empty()) {
        // A new slot goes at the end. Slot 0 and every SlotBlockSize-th slot after it first give
        // every column a new block. The slot's serial stays 0 until Insert or Commit sets it.
        const auto slot = std::uint32_t(m_serials.size());
        if (slot % SlotBlockSize == 0) {
            for (TColumn &column : m_columns) {
                switch (column.Type) {
                case TKxFieldType::Integer:
                    column.Integers.AddBlock();
                    column.IntegerNull.AddBlock();
                    break;
                case TKxFieldType::String: column.Strings.AddBlock(); break;
                case TKxFieldType::DateTime: column.Dates.AddBlock(); break;
                }
            }
        }
        m_serials.push_back(0);
        return slot;
    }
    // A released slot still holds the numbers of its last record (its texts are gone).
    const std::uint32_t slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    for (TColumn &column : m_columns) {
        switch (column.Type) {
        case TKxFieldType::Integer:
            column.Integers.Reset(slot);
            column.IntegerNull.Reset(slot);
            break;
        case TKxFieldType::String: break;
        case TKxFieldType::DateTime: column.Dates.Reset(slot); break;
        }
    }
    return slot;
}

TKxRecordId TKxRecordTable::Insert(const TKxRecordBuffer &buffer)
{
    const std::uint32_t slot = TakeSlot();
    // The serial and the cells are in place before the slot is ordered, since SlotLess reads both.
    m_serials[slot] = ++m_lastSerial;
    WriteCells(slot, buffer, false);
    m_slots.Insert(slot, [this](std::uint32_t a, std::uint32_t b) { return SlotLess(a, b); });
    ++m_recordCount;
    Changed();
    const TKxRecordId id = IdOfSlot(slot);
    Notify([id](TKxRecordTableListener &l) { l.RecordInserted(id); });
    return id;
}

void TKxRecordTable::Update(TKxRecordId id, const TKxRecordBuffer &buffer, TPos hint)
{
    if (!Contains(id))
        throw EKxRecordError(QStringLiteral("The record being edited no longer exists"));
    // Listeners hear of the change before any cell changes, and PositionOf looks the record up
    // while its values still match its place.
    Notify([id](TKxRecordTableListener &l) { l.RecordAboutToChange(id); });
    const TPos pos = PositionOf(id, hint);
    WriteCells(id.m_slot, buffer, true);
    // The record stays in place when it still sorts between its neighbours.
    const TPos prior = m_slots.Prior(pos);
    const TPos next = m_slots.Next(pos);
    // `pos` still names the record's old place, so Erase removes the right entry even though the
    // values changed; Insert then searches by the new values.
    if ((prior.IsValid() && !SlotLess(m_slots.At(prior), id.m_slot))
        || (next.IsValid() && !SlotLess(id.m_slot, m_slots.At(next)))) {
        m_slots.Erase(pos);
        m_slots.Insert(id.m_slot, [this](std::uint32_t a, std::uint32_t b) { return SlotLess(a, b); });
    }
    Changed();
    Notify([id](TKxRecordTableListener &l) { l.RecordChanged(id); });
}

void TKxRecordTable::Remove(TKxRecordId id, TPos hint)
{
    if (!Contains(id))
        throw EKxRecordError(QStringLiteral("The record no longer exists"));
    const TPos pos = PositionOf(id, hint);
    // Cursors on the record move on as the dataset rules say; their new records are
    // found while the removed one still holds its place.
    struct TMove
    {
        TKxCursor *Cursor;
        TKxRecordId Successor;
        bool AtEnd;
    };
    std::vector<TMove> moves;
    for (TKxCursor *cursor : m_cursors)
        if (cursor->m_current == id) {
            TMove move{cursor, {}, false};
            move.Successor = cursor->SuccessorForRemoval(pos, move.AtEnd);
            moves.push_back(move);
        }
    Notify([id](TKxRecordTableListener &l) { l.RecordAboutToBeRemoved(id); });
    m_slots.Erase(pos);
    ReleaseSlot(id.m_slot);
    --m_recordCount;
    Changed();
    // Cursors learn their new records only after the record is gone from the order and its slot is
    // freed.
    for (const TMove &move : moves)
        move.Cursor->RecordRemoved(move.Successor, move.AtEnd);
}

void TKxRecordTable::CommitSlots(std::vector<std::uint32_t> added, std::vector<std::uint32_t> &batchSlots,
                                 const std::vector<char> &fieldsSet)
{
    if (added.empty())
        return;
    const auto less = [this](std::uint32_t a, std::uint32_t b) { return SlotLess(a, b); };
    // `added` comes in the order the batch expected, and it is sorted by SlotLess only when that
    // guess was wrong.
    if (!std::is_sorted(added.begin(), added.end(), less))
        std::sort(added.begin(), added.end(), less);
    const auto [lowest, highest] = std::minmax_element(added.begin(), added.end());
    // The new slots may be the last ones and form one unbroken range while the sorted order does
    // not follow their numbers. In that case their values are moved so that it does: slots
    // 100..104 sorted as 102, 100, 104, 101, 103 leave slot 100 holding the values of the former
    // 102, and `added` becomes 100..104.
    if (*highest + 1 == m_serials.size() && *highest - *lowest + 1 == added.size()
        && !std::is_sorted(added.begin(), added.end())) {
        ArrangeLastSlots(added, batchSlots, fieldsSet);
        std::iota(added.begin(), added.end(), *lowest);
    }
    // A few records among many go in one by one; more are merged in one pass.
    if (!m_slots.IsEmpty() && added.size() * 16 < size_t(m_recordCount)) {
        for (const std::uint32_t slot : added)
            m_slots.Insert(slot, less);
    } else {
        m_slots.Merge(added, less);
    }
    m_recordCount += qsizetype(added.size());
    Changed();
    // One TableReset covers the whole batch.
    Notify([](TKxRecordTableListener &l) { l.TableReset(); });
}

namespace {

// A column's storage as bytes: its blocks and the size of a value.
struct TRawValues
{
    std::vector<std::byte *> Blocks;
    size_t Size;
};

// Moves a value of `size` bytes; the sizes the columns have are copied inline.
void MoveValue(std::byte *to, const std::byte *from, size_t size)
{
    switch (size) {
    case 1: std::memcpy(to, from, 1); break;
    case 8: std::memcpy(to, from, 8); break;
    case sizeof(QString): std::memcpy(to, from, sizeof(QString)); break;
    default: std::memcpy(to, from, size); break;
    }
}

} // namespace

void TKxRecordTable::ArrangeLastSlots(const std::vector<std::uint32_t> &sorted, std::vector<std::uint32_t> &batchSlots,
                                      const std::vector<char> &fieldsSet)
{
    // `sorted` must hold each slot of from..from + count - 1 exactly once, and those must be the
    // last slots.
    const std::uint32_t from = *std::min_element(sorted.begin(), sorted.end());
    const size_t count = sorted.size();
    std::vector<TRawValues> columns;
    for (size_t field = 0; field < m_columns.size(); ++field) {
        if (!fieldsSet[field])
            continue; // empty in every new slot
        TColumn &column = m_columns[field];
        switch (column.Type) {
        case TKxFieldType::Integer:
            columns.push_back({column.Integers.OwnedBytes(from, count), sizeof(qint64)});
            columns.push_back({column.IntegerNull.OwnedBytes(from, count), sizeof(bool)});
            break;
        case TKxFieldType::String: columns.push_back({column.Strings.OwnedBytes(from, count), sizeof(QString)}); break;
        case TKxFieldType::DateTime:
            columns.push_back({column.Dates.OwnedBytes(from, count), sizeof(TDateTime)});
            break;
        }
    }
    columns.push_back({{}, sizeof(std::uint64_t)}); // the serials, as one block
    // m_serials is one vector, so its blocks are just offsets into it. The serials, already set by
    // Commit, move with their records.
    columns.back().Blocks.assign((m_serials.size() + SlotBlockSize - 1) / SlotBlockSize, nullptr);
    for (size_t block = 0; block < columns.back().Blocks.size(); ++block)
        columns.back().Blocks[block] =
            reinterpret_cast<std::byte *>(m_serials.data()) + block * SlotBlockSize * sizeof(std::uint64_t);

    // Slot `from` + i takes the values of slot sorted[i]. The new records came in the
    // order the folder listed them, so their sources lie scattered: a column at a time,
    // the values are gathered into a scratch row in the new order, with the sources a few
    // records ahead fetched early, and then copied back over the slots front to back.
    // Each value is moved as bytes, once out and once back.
    const auto at = [](const TRawValues &values, std::uint32_t slot) {
        // The high bits of a slot pick its block, and the low bits its place in that block, times
        // the value size.
        return values.Blocks[slot >> SlotBlockBits] + (slot & (SlotBlockSize - 1)) * values.Size;
    };
    constexpr size_t fetchAhead = 16;
    // One scratch row, reused for each column, is sized for count values of sizeof(QString) bytes.
    const auto scratch = std::make_unique_for_overwrite<std::byte[]>(count * sizeof(QString));
    for (const TRawValues &column : columns) {
        const size_t size = column.Size;
        for (size_t i = 0; i < count; ++i) {
            if (i + fetchAhead < count)
                __builtin_prefetch(at(column, sorted[i + fetchAhead]));
            MoveValue(scratch.get() + i * size, at(column, sorted[i]), size);
        }
        // Back in runs that end with the slots' blocks.
        for (size_t i = 0; i < count;) {
            const std::uint32_t slot = from + std::uint32_t(i);
            // Blocks are separate allocations, so each copy stops at a block's end. If a block
            // held 1024 slots, from = 1020 would copy 4 values, then continue at the start of the
            // next block.
            const size_t run = std::min<size_t>(count - i, SlotBlockSize - (slot & (SlotBlockSize - 1)));
            std::memcpy(at(column, slot), scratch.get() + i * size, run * size);
            i += run;
        }
    }
    std::vector<std::uint32_t> movedTo(count);
    // The inverse permutation rewrites the batch's slots. For example, sorted = 102, 100, 101 with
    // from = 100 sets movedTo to 101, 102, 100, so the batch's slot 100 becomes 101.
    for (size_t i = 0; i < count; ++i)
        movedTo[sorted[i] - from] = from + std::uint32_t(i);
    for (std::uint32_t &slot : batchSlots)
        slot = movedTo[slot - from];
}

void TKxRecordTable::ReleaseSlots(const std::vector<std::uint32_t> &unused)
{
    // The destructor of an uncommitted batch passes its slots here.
    for (const std::uint32_t slot : unused)
        ReleaseSlot(slot);
}

void TKxRecordTable::Clear()
{
    // An open batch is told first, since its slots go away with the columns.
    if (m_batch)
        m_batch->Forget();
    m_slots.Clear();
    m_columns.clear();
    for (const TKxFieldDef &def : m_fields)
        m_columns.emplace_back(def.Type);
    // m_lastSerial is kept, so records added after the clear never repeat an old serial.
    m_serials.clear();
    m_serials.shrink_to_fit();
    m_freeSlots.clear();
    m_freeSlots.shrink_to_fit();
    m_recordCount = 0;
    Changed();
    // Cursors are told before listeners hear of the reset.
    for (TKxCursor *cursor : m_cursors)
        cursor->TableCleared();
    Notify([](TKxRecordTableListener &l) { l.TableReset(); });
}

void TKxRecordTable::BeginUpdate() { ++m_updateHold; }

void TKxRecordTable::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored. Nested holds send one TableReset at the
    // outermost EndUpdate, and only if something changed.
    if (m_updateHold == 0)
        return;
    if (--m_updateHold == 0 && m_changedWhileHeld) {
        m_changedWhileHeld = false;
        Notify([](TKxRecordTableListener &l) { l.TableReset(); });
    }
}

void TKxRecordTable::AddListener(TKxRecordTableListener *listener)
{
    // Adding a listener twice keeps one entry. Removing one may happen inside a notice, which
    // Notify allows for.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TKxRecordTable::RemoveListener(TKxRecordTableListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void TKxRecordTable::AttachCursor(TKxCursor *cursor) { m_cursors.push_back(cursor); }

void TKxRecordTable::DetachCursor(TKxCursor *cursor)
{
    const auto found = std::find(m_cursors.begin(), m_cursors.end(), cursor);
    // The last cursor fills the gap, so the order of m_cursors is not kept; an unknown cursor is
    // ignored.
    if (found != m_cursors.end()) {
        *found = m_cursors.back();
        m_cursors.pop_back();
    }
}

void TKxRecordTable::NotifyFilterChanged(const TKxCursor &cursor)
{
    // A filter change leaves the data version alone but still makes EndUpdate send a TableReset.
    if (m_updateHold > 0)
        m_changedWhileHeld = true;
    Notify([&cursor](TKxRecordTableListener &l) { l.CursorFilterChanged(cursor); });
}

void TKxRecordTable::NotifyCursorDestroyed(const TKxCursor &cursor)
{
    // Also while held: a listener must never keep a destroyed cursor.
    const std::vector<TKxRecordTableListener *> listeners = m_listeners;
    for (TKxRecordTableListener *listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->CursorDestroyed(cursor);
}

// --- batch ------------------------------------------------------------------------------------------

TKxRecordBatch::TKxRecordBatch(TKxRecordTable &table) : m_table(table), m_fieldsSet(size_t(table.FieldCount()))
{
    // A table takes one batch at a time.
    if (m_table.m_batch)
        throw EKxRecordError(QStringLiteral("The table already takes a batch of records"));
    m_table.m_batch = this;
}

TKxRecordBatch::~TKxRecordBatch()
{
    // A committed batch, or one whose table was cleared, has handed over its slots. An uncommitted
    // batch frees them, and its records never appear.
    if (m_table.m_batch != this)
        return;
    m_table.ReleaseSlots(m_slots);
    m_table.m_batch = nullptr;
}

qsizetype TKxRecordBatch::Append()
{
    if (m_committed)
        throw EKxRecordError(QStringLiteral("The batch of records is committed"));
    // The slot is taken at once, but it joins no order and keeps serial 0 until Commit. The index
    // returned counts Append calls.
    m_slots.push_back(m_table.TakeSlot());
    return qsizetype(m_slots.size()) - 1;
}

namespace {
[[noreturn]] void RaiseNoRecord(qsizetype record)
{
    throw EKxRecordError(QStringLiteral("The batch has no record %1").arg(record));
}

[[noreturn]] void RaiseCommitted()
{
    throw EKxRecordError(QStringLiteral("The batch of records is committed: change its records through a cursor"));
}
} // namespace

// Both run for every field of every record of a batch: the checks stay short, and the
// messages lie out of the way.
inline std::uint32_t TKxRecordBatch::Slot(qsizetype record) const
{
    if (record < 0 || size_t(record) >= m_slots.size()) [[unlikely]]
        RaiseNoRecord(record);
    return m_slots[size_t(record)];
}

inline std::uint32_t TKxRecordBatch::SlotToSet(qsizetype record, int field, TKxFieldType type)
{
    if (m_committed) [[unlikely]]
        RaiseCommitted();
    // Called for its check, which throws on a wrong field or type. The field is then marked set,
    // which ArrangeLastSlots reads.
    m_table.Column(field, type);
    m_fieldsSet[size_t(field)] = true;
    return Slot(record);
}

template <class TText>
void TKxRecordBatch::SetText(qsizetype record, int field, const TText &value)
{
    const std::uint32_t slot = SlotToSet(record, field, TKxFieldType::String);
    TKxRecordTable::TColumn &column = m_table.m_columns[size_t(field)];
    if (value.isEmpty())
        column.Strings.Reset(slot);
    else
        m_table.StoreText(column, slot, value);
}

void TKxRecordBatch::SetString(qsizetype record, int field, const QString &value) { SetText(record, field, value); }

void TKxRecordBatch::SetString(qsizetype record, int field, QStringView value) { SetText(record, field, value); }

void TKxRecordBatch::SetInteger(qsizetype record, int field, qint64 value)
{
    const std::uint32_t slot = SlotToSet(record, field, TKxFieldType::Integer);
    TKxRecordTable::TColumn &column = m_table.m_columns[size_t(field)];
    column.Integers[slot] = value;
    column.IntegerNull[slot] = false;
}

void TKxRecordBatch::SetDateTime(qsizetype record, int field, TDateTime value)
{
    const std::uint32_t slot = SlotToSet(record, field, TKxFieldType::DateTime);
    m_table.m_columns[size_t(field)].Dates[slot] = std::isfinite(value) ? value : NAN;
}

void TKxRecordBatch::Commit(std::span<const qsizetype> likelyOrder)
{
    // A second Commit does nothing.
    if (m_committed)
        return;
    std::vector<std::uint32_t> ordered;
    if (likelyOrder.empty() || m_slots.empty()) { // a cleared table took the records
        ordered = m_slots;
    } else {
        // `likelyOrder` lists batch record numbers in their expected sorted order. A wrong size, a
        // number out of range or a repeat throws before anything changes.
        if (likelyOrder.size() != m_slots.size())
            throw EKxRecordError(QStringLiteral("The order does not list every record of the batch once"));
        std::vector<bool> listed(m_slots.size());
        ordered.reserve(m_slots.size());
        for (const qsizetype record : likelyOrder) {
            if (record < 0 || size_t(record) >= m_slots.size() || listed[size_t(record)])
                throw EKxRecordError(QStringLiteral("The order does not list every record of the batch once"));
            listed[size_t(record)] = true;
            ordered.push_back(m_slots[size_t(record)]);
        }
    }
    // Serials go in the order of Append, whatever the order given.
    m_firstSerial = m_table.m_lastSerial + 1;
    // Serials are set before CommitSlots because SlotLess breaks ties by them. Record r gets
    // m_firstSerial + r, which Id computes without a lookup.
    for (size_t record = 0; record < m_slots.size(); ++record)
        m_table.m_serials[m_slots[record]] = m_firstSerial + record;
    m_table.m_lastSerial += m_slots.size();
    // CommitSlots may move the records' values and rewrite m_slots to match, so each record's slot
    // and serial stay together.
    m_table.CommitSlots(std::move(ordered), m_slots, m_fieldsSet);
    m_committed = true;
    m_table.m_batch = nullptr;
}

TKxRecordId TKxRecordBatch::Id(qsizetype record) const
{
    const std::uint32_t slot = Slot(record);
    // A record has no id before Commit.
    return m_committed ? TKxRecordId(slot, m_firstSerial + std::uint64_t(record)) : TKxRecordId();
}

} // namespace kx
