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
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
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

    // An order by the given fields of `fields`, the first key deciding first.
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
        template <class Less> TPos Insert(std::uint32_t slot, const Less &less);
        template <class Less> TPos Find(std::uint32_t slot, const Less &less) const;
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

    struct TColumn
    {
        TKxFieldType Type;
        std::vector<QString> Strings;
        std::vector<qint64> Integers;
        std::vector<TDateTime> Dates; // NaN: empty
        std::vector<bool> IntegerNull;
        // A few recent distinct texts, shared with new values that equal one of them:
        // file name parts, user fields and ids repeat, and a shared text costs no memory.
        QString Recent[4];
        unsigned NextRecent = 0;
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
    template <class TRecordLike> QString DisplayTextOf(const TRecordLike &record, int field) const;
    TKxRecordId Insert(const TKxRecordBuffer &buffer);
    void Update(TKxRecordId id, const TKxRecordBuffer &buffer, TPos hint);
    void Remove(TKxRecordId id, TPos hint);
    void NotifyFilterChanged(const TKxCursor &cursor);
    void NotifyCursorDestroyed(const TKxCursor &cursor);

    void CheckField(int field) const;
    void CheckField(int field, TKxFieldType type) const;
    // Writes the buffer's set fields, or all of them.
    void WriteCells(std::uint32_t slot, const TKxRecordBuffer &buffer, bool onlySet);
    void ReleaseSlot(std::uint32_t slot);
    QString Shared(TColumn &column, const QString &value);
    void Changed();
    template <class Notice> void Notify(Notice notice);

    QList<TKxFieldDef> m_fields;
    TKxRecordCompare m_order;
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
