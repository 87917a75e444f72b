#pragma once
// An in-memory table of records: typed fields fixed at creation, stable record ids
// that serve as bookmarks, and one sort order that inserts, deletes and changes keep
// up to date. Records are read, walked, filtered and changed through cursors
// (KxCursor.h); a Qt model shows a cursor's records in a grid (KxRecordTableModel.h).
//
//   auto table = std::make_shared<kx::TKxRecordTable>(fields,
//       kx::TKxRecordTable::OrderByFields(fields, {{dateField, true}, {nameField, true}}));
//   kx::TKxCursor files(table);      // walks all records in sort order
//   kx::TKxCursor shown(files);      // a clone: own position, own filter
//
// Empty fields: a text field is empty when it holds the empty text; an empty integer
// or date-time field reads as 0, as a dataset field does (IsNull tells them apart).
// Texts have no length limit.
//
// Everything runs on one thread. Listeners are told of every change (except while
// updates are held, see BeginUpdate) and must not change the table from a notice.
#include "core/platform/KxDateTime.h"
#include "core/platform/KxError.h"

#include <QList>
#include <QTypeInfo>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// Misuse of a record table or cursor: an unknown field, a value of the wrong type, a
// change without Edit or Append, an operation that needs a current record.
class EKxRecordError : public EKXError
{
public:
    using EKXError::EKXError;
};

namespace kx {

class TKxCursor;
class TKxRecordBatch;
class TKxRecordTable;

enum class TKxFieldType { Integer, String, DateTime };

struct TKxFieldDef
{
    QString Name;
    TKxFieldType Type = TKxFieldType::String;
    // Date-time fields: how DisplayText shows the value, in FormatDateTime's codes
    // (empty: "c", the short date and the long time).
    QString DisplayFormat;
};

// Identifies one record for as long as it exists, so it serves as a bookmark. An id
// is never given to another record, also not after Clear; the null id names none.
class TKxRecordId
{
public:
    constexpr TKxRecordId() = default;
    constexpr bool IsNull() const { return m_serial == 0; }
    friend constexpr bool operator==(TKxRecordId, TKxRecordId) = default;

private:
    friend class TKxRecordTable;
    friend class TKxRecordBatch;
    constexpr TKxRecordId(std::uint32_t slot, std::uint64_t serial) : m_slot(slot), m_serial(serial) {}
    std::uint32_t m_slot = 0;
    std::uint64_t m_serial = 0;
};

// Read access to one stored record. A view, and the texts it returns, are valid until
// the table next changes. Reading a field as another type than its own raises
// EKxRecordError.
class TKxRecordView
{
public:
    TKxRecordId Id() const;
    bool IsNull(int field) const;
    const QString &AsString(int field) const;
    qint64 AsInteger(int field) const;     // 0 when empty
    TDateTime AsDateTime(int field) const; // 0 when empty

private:
    friend class TKxRecordTable;
    friend class TKxCursor;
    TKxRecordView(const TKxRecordTable *table, std::uint32_t slot) : m_table(table), m_slot(slot) {}
    const TKxRecordTable *m_table;
    std::uint32_t m_slot;
};

// The values of one record outside the table: the buffer of a record being edited or
// appended. It knows which fields were set, so storing an edit touches only those.
class TKxRecordBuffer
{
public:
    explicit TKxRecordBuffer(const QList<TKxFieldDef> &fields);
    // Every field empty and not set.
    void Reset();
    bool IsSet(int field) const;
    bool IsNull(int field) const;
    const QString &AsString(int field) const;
    qint64 AsInteger(int field) const;     // 0 when empty
    TDateTime AsDateTime(int field) const; // 0 when empty
    // Setting the empty text, or a NaN or infinite date-time, empties the field.
    void SetString(int field, const QString &value);
    void SetInteger(int field, qint64 value);
    void SetDateTime(int field, TDateTime value);
    void SetNull(int field);

private:
    friend class TKxRecordTable;
    struct TCell
    {
        QString Text;
        qint64 Integer = 0;
        TDateTime Date = 0;
        bool Null = true;
        bool Set = false;
    };
    const TCell &Cell(int field) const;
    const TCell &Cell(int field, TKxFieldType type) const;
    TCell &SetCell(int field, TKxFieldType type);
    const QList<TKxFieldDef> *m_fields;
    std::vector<TCell> m_cells;
};

// Orders records: negative when `a` comes before `b`, positive when after, 0 when the
// order does not tell them apart (the table then keeps them in insertion order).
using TKxRecordCompare = std::function<int(const TKxRecordView &a, const TKxRecordView &b)>;

// One key of a field order: empty values come first in ascending order.
struct TKxSortKey
{
    int Field = 0;
    bool Descending = false;
    bool CaseInsensitive = false; // texts only
};

// Told of changes to a table. Notices of one record come in pairs around the change,
// so a listener can find the record at its old place first.
class TKxRecordTableListener
{
public:
    virtual ~TKxRecordTableListener() = default;
    virtual void RecordInserted(TKxRecordId) {}
    virtual void RecordAboutToBeRemoved(TKxRecordId) {}
    virtual void RecordAboutToChange(TKxRecordId) {}
    virtual void RecordChanged(TKxRecordId) {}
    // Everything may have changed: the table was cleared, or held updates ended after
    // changes.
    virtual void TableReset() {}
    virtual void CursorFilterChanged(const TKxCursor &) {}
    virtual void CursorDestroyed(const TKxCursor &) {}
};

class TKxRecordTable
{
public:
    // Without an order, records keep their insertion order.
    explicit TKxRecordTable(QList<TKxFieldDef> fields, TKxRecordCompare order = {});
    ~TKxRecordTable();
    TKxRecordTable(const TKxRecordTable &) = delete;
    TKxRecordTable &operator=(const TKxRecordTable &) = delete;

    // An order by the given fields of `fields`, the first key deciding first. A table
    // given this order compares its records by the keys straight on its stored values.
    static TKxRecordCompare OrderByFields(const QList<TKxFieldDef> &fields, const QList<TKxSortKey> &keys);

    const QList<TKxFieldDef> &Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    // The field's index, the name compared without regard to case; -1 when there is none.
    int FieldIndex(QStringView name) const;
    // As FieldIndex, but raises EKxRecordError for an unknown name.
    int FieldByName(QStringView name) const;

    qsizetype RecordCount() const { return m_recordCount; }
    bool Contains(TKxRecordId id) const;
    // The stored record; raises EKxRecordError when the id names no record.
    TKxRecordView Record(TKxRecordId id) const;
    // The sort order of two records: -1, 0 (the same record) or 1. Ids that name no
    // record come before all others.
    int Compare(TKxRecordId a, TKxRecordId b) const;
    // A field's value as a grid shows it: integers in decimals, texts as they are,
    // date-times by the field's DisplayFormat; empty fields, and date-times that are
    // no valid dates, as the empty text.
    QString DisplayText(const TKxRecordView &record, int field) const;

    // Removes every record; cursors become empty.
    void Clear();

    // Held updates: while held, listeners get no notices; the last EndUpdate sends
    // TableReset when anything changed meanwhile. Calls nest.
    void BeginUpdate();
    void EndUpdate();
    bool UpdatesHeld() const { return m_updateHold > 0; }

    void AddListener(TKxRecordTableListener *listener);
    void RemoveListener(TKxRecordTableListener *listener);

    // Counts every change of records (also of values), for caches of derived data.
    std::uint64_t DataVersion() const { return m_dataVersion; }

private:
    friend class TKxCursor;
    friend class TKxRecordView;
    friend class TKxRecordBatch;

    // The records in sort order: slot numbers in blocks of bounded size, so inserts
    // and removals anywhere move at most one block, and both ends cost O(1).
    class TSlotOrder
    {
    public:
        struct TPos
        {
            qsizetype Block = -1;
            qsizetype Offset = 0;
            bool IsValid() const { return Block >= 0; }
        };
        // `less` orders slots; defined in the source, the table's only user.
        template <class Less>
        TPos Insert(std::uint32_t slot, const Less &less);
        template <class Less>
        TPos Find(std::uint32_t slot, const Less &less) const;
        // Adds slots that are sorted by `less`, in one pass over the order.
        template <class Less>
        void Merge(const std::vector<std::uint32_t> &sorted, const Less &less);
        bool IsEmpty() const { return m_blocks.empty(); }
        bool Holds(TPos pos, std::uint32_t slot) const;
        void Erase(TPos pos);
        void Clear() { m_blocks.clear(); }
        TPos First() const;
        TPos Last() const;
        TPos Next(TPos pos) const;
        TPos Prior(TPos pos) const;
        std::uint32_t At(TPos pos) const { return m_blocks[size_t(pos.Block)][size_t(pos.Offset)]; }

    private:
        static constexpr size_t MaxBlockSize = 1024;
        std::vector<std::vector<std::uint32_t>> m_blocks;
    };
    using TPos = TSlotOrder::TPos;

    static constexpr std::uint32_t NoSlot = UINT32_MAX;

    // The values of a column by slot, in blocks of a fixed size: a table that grows moves
    // none of its values (a load of thousands of records would copy every text and
    // number many times over), and a slot's value is found by a shift and a mask. The
    // table adds blocks to all its columns at once, as its slots run out.
    static constexpr unsigned SlotBlockBits = 8;
    static constexpr std::uint32_t SlotBlockSize = 1u << SlotBlockBits;
    template <class T>
    class TSlotArray
    {
    public:
        // The slots of new blocks hold `empty`.
        explicit TSlotArray(T empty = T()) : m_empty(std::move(empty)) {}

        // Writing a slot gives its block memory of its own; until then a block reads as
        // one shared block of empty values, so columns a table never fills (most user
        // fields) cost no memory per record.
        T &operator[](std::uint32_t slot)
        {
            const size_t block = slot >> SlotBlockBits;
            if (!m_owned[block])
                OwnBlock(block);
            return m_blocks[block][slot & (SlotBlockSize - 1)];
        }
        const T &operator[](std::uint32_t slot) const
        {
            return m_blocks[slot >> SlotBlockBits][slot & (SlotBlockSize - 1)];
        }
        // Empties a slot; a slot of the shared empty block is empty already.
        void Reset(std::uint32_t slot)
        {
            if (m_owned[slot >> SlotBlockBits])
                (*this)[slot] = m_empty;
        }
        // The blocks of the slots `from` … `from` + `count` - 1, owned, and those of all
        // others, as bytes: ArrangeLastSlots relocates values as bytes, as Qt's
        // containers relocate them (no copies, no reference counts touched).
        std::vector<std::byte *> OwnedBytes(std::uint32_t from, size_t count)
        {
            static_assert(QTypeInfo<T>::isRelocatable);
            if (count > 0)
                for (size_t block = from >> SlotBlockBits; block <= ((from + count - 1) >> SlotBlockBits); ++block)
                    if (!m_owned[block])
                        OwnBlock(block);
            std::vector<std::byte *> bytes;
            bytes.reserve(m_blocks.size());
            for (T *block : m_blocks)
                bytes.push_back(reinterpret_cast<std::byte *>(block));
            return bytes;
        }
        void AddBlock()
        {
            if (!m_emptyBlock) {
                m_emptyBlock = std::make_unique<T[]>(SlotBlockSize);
                if (!(m_empty == T()))
                    std::fill_n(m_emptyBlock.get(), SlotBlockSize, m_empty);
            }
            m_blocks.push_back(m_emptyBlock.get());
            m_owned.emplace_back();
        }

    private:
        void OwnBlock(size_t block)
        {
            m_owned[block] = std::make_unique<T[]>(SlotBlockSize);
            if (!(m_empty == T()))
                std::fill_n(m_owned[block].get(), SlotBlockSize, m_empty);
            m_blocks[block] = m_owned[block].get();
        }

        std::vector<T *> m_blocks; // each an owned block or the shared empty one
        std::vector<std::unique_ptr<T[]>> m_owned;
        std::unique_ptr<T[]> m_emptyBlock;
        T m_empty;
    };

    struct TTypedSortKey
    {
        TKxSortKey Key;
        TKxFieldType Type;
    };
    class TFieldOrder;
    class TSlotRecord;
    // The order of two records by sort keys, read through `TRecord` (a checked view, or
    // the stored values of a slot): negative when `a` comes first.
    template <class TRecord>
    static int CompareByKeys(const std::vector<TTypedSortKey> &keys, const TRecord &a, const TRecord &b);

    struct TColumn
    {
        explicit TColumn(TKxFieldType type) : Type(type), Dates(NAN), IntegerNull(true) {}
        TKxFieldType Type;
        TSlotArray<QString> Strings;
        TSlotArray<qint64> Integers;
        TSlotArray<TDateTime> Dates; // NaN: empty
        TSlotArray<bool> IntegerNull;
        // A few recent distinct texts of the column, which new values that equal one
        // share: file name parts, user fields and ids repeat, and a shared text costs no
        // memory. Kept by value, so finding one costs no look-up of a cell.
        QString Recent[4];
        unsigned NextRecent = 0;
        std::uint32_t Misses = 0; // texts stored in a row that no recent text matched
    };

    // --- used by cursors ---
    void AttachCursor(TKxCursor *cursor);
    void DetachCursor(TKxCursor *cursor);
    TKxRecordId IdOfSlot(std::uint32_t slot) const { return {slot, m_serials[slot]}; }
    bool SlotLess(std::uint32_t a, std::uint32_t b) const;
    // The position of an existing record: `hint` when it still holds the record (a
    // cursor's last position, O(1)), else found by binary search.
    TPos PositionOf(TKxRecordId id, TPos hint) const;
    QString DisplayText(const TKxRecordBuffer &buffer, int field) const;
    template <class TRecordLike>
    QString DisplayTextOf(const TRecordLike &record, int field) const;
    TKxRecordId Insert(const TKxRecordBuffer &buffer);
    // A slot for a new record, its fields empty and its serial 0 (no record yet).
    std::uint32_t TakeSlot();
    // Used by a batch: puts new slots, which have their serials, in the sort order (best
    // given in that order) and notifies once; or gives them back. New records that fill
    // the last slots of the table are moved so that their slots run in the sort order:
    // walks over the table then read its storage front to back. `batchSlots` follows.
    // `fieldsSet` tells the fields a batch set: the others hold no values to move.
    void CommitSlots(std::vector<std::uint32_t> added, std::vector<std::uint32_t> &batchSlots,
                     const std::vector<char> &fieldsSet);
    void ArrangeLastSlots(const std::vector<std::uint32_t> &sorted, std::vector<std::uint32_t> &batchSlots,
                          const std::vector<char> &fieldsSet);
    void ReleaseSlots(const std::vector<std::uint32_t> &unused);
    void Update(TKxRecordId id, const TKxRecordBuffer &buffer, TPos hint);
    void Remove(TKxRecordId id, TPos hint);
    void NotifyFilterChanged(const TKxCursor &cursor);
    void NotifyCursorDestroyed(const TKxCursor &cursor);

    void CheckField(int field) const;
    void CheckField(int field, TKxFieldType type) const;
    // A field's column; raises as CheckField does.
    const TColumn &Column(int field) const;
    const TColumn &Column(int field, TKxFieldType type) const;
    // Writes the buffer's set fields, or all of them.
    void WriteCells(std::uint32_t slot, const TKxRecordBuffer &buffer, bool onlySet);
    void ReleaseSlot(std::uint32_t slot);
    // Stores a text in a cell, sharing a recent text of the column that equals it; a
    // view is copied only when no recent text equals it.
    void StoreText(TColumn &column, std::uint32_t slot, const QString &value);
    void StoreText(TColumn &column, std::uint32_t slot, QStringView value);
    static const QString *RecentText(const TColumn &column, QStringView value);
    // RecentText, asked only while the column's texts repeat now and then.
    static const QString *SharedText(TColumn &column, QStringView value);
    // Whether a text the column takes now is worth keeping among its recent ones.
    static bool RemembersNewTexts(const TColumn &column);
    static void Remember(TColumn &column, const QString &text);
    void Changed();
    template <class Notice>
    void Notify(Notice notice);

    QList<TKxFieldDef> m_fields;
    TKxRecordCompare m_order;
    // The keys of an order made by OrderByFields for these fields; empty for any other.
    std::vector<TTypedSortKey> m_sortKeys;
    std::vector<TColumn> m_columns;
    std::vector<std::uint64_t> m_serials; // per slot; 0: free
    std::vector<std::uint32_t> m_freeSlots;
    std::uint64_t m_lastSerial = 0;
    qsizetype m_recordCount = 0;
    TSlotOrder m_slots;
    std::uint64_t m_dataVersion = 0;
    int m_updateHold = 0;
    bool m_changedWhileHeld = false;
    std::vector<TKxCursor *> m_cursors;
    std::vector<TKxRecordTableListener *> m_listeners;
    TKxRecordBatch *m_batch = nullptr; // the open batch, if any
};

// Adds many records at once, as a load of thousands of files does. The values go
// straight into the table's storage, without a cursor or record buffer, and Commit
// puts all records in their places in the order in one step and tells the listeners
// once (TableReset; while updates are held, the hold's end does). Until then the new
// records are no part of the table: no cursor, count or id sees them.
//
//   kx::TKxRecordBatch batch(*table);
//   for (const File &file : files) {
//       const qsizetype record = batch.Append();
//       batch.SetString(record, nameField, file.Name);
//   }
//   batch.Commit();
//
// Records appended in the order they sort in cost least. A table has one open batch
// at a time, which must not outlive it. A batch that ends without Commit adds nothing;
// Clear empties it.
class TKxRecordBatch
{
public:
    explicit TKxRecordBatch(TKxRecordTable &table);
    ~TKxRecordBatch();
    TKxRecordBatch(const TKxRecordBatch &) = delete;
    TKxRecordBatch &operator=(const TKxRecordBatch &) = delete;

    // Starts a record with every field empty; returns its number in the batch, from 0.
    qsizetype Append();
    qsizetype Count() const { return qsizetype(m_slots.size()); }

    // The fields of a record of the batch, as a cursor sets them: the empty text, or a
    // NaN or infinite date-time, leaves the field empty. A text equal to one of the
    // field's recent texts shares its storage, so a view is copied only when it is new.
    void SetString(qsizetype record, int field, const QString &value);
    void SetString(qsizetype record, int field, QStringView value);
    void SetInteger(qsizetype record, int field, qint64 value);
    void SetDateTime(qsizetype record, int field, TDateTime value);
    // Adds the records to the table. The batch then takes no more records. Records
    // cost least in the order they sort in: `likelyOrder` may list the records (by
    // their numbers) in the order they most likely sort in, else the order of Append
    // serves. It is checked, and the records are sorted only when it is wrong.
    void Commit(std::span<const qsizetype> likelyOrder = {});
    // A record's id once committed; null before.
    TKxRecordId Id(qsizetype record) const;

private:
    friend class TKxRecordTable;
    std::uint32_t Slot(qsizetype record) const;
    // The slot of a record whose field is set.
    std::uint32_t SlotToSet(qsizetype record, int field, TKxFieldType type);
    // A QString is shared, a view copied unless a recent text equals it.
    template <class TText>
    void SetText(qsizetype record, int field, const TText &value);
    // The table was cleared: the records are gone.
    void Forget() { m_slots.clear(); }

    TKxRecordTable &m_table;
    std::vector<std::uint32_t> m_slots; // in the order of Append
    std::vector<char> m_fieldsSet;      // by any record
    std::uint64_t m_firstSerial = 0;    // of the first record, once committed
    bool m_committed = false;
};

// Holds the updates of a table for its lifetime.
class TKxUpdateHold
{
public:
    explicit TKxUpdateHold(TKxRecordTable &table) : m_table(table) { m_table.BeginUpdate(); }
    ~TKxUpdateHold() { m_table.EndUpdate(); }
    TKxUpdateHold(const TKxUpdateHold &) = delete;
    TKxUpdateHold &operator=(const TKxUpdateHold &) = delete;

private:
    TKxRecordTable &m_table;
};

} // namespace kx
