#pragma once
// A cursor: one position in a record table, with its own filter, that walks the
// records in the table's sort order and reads and changes them.
//
// Any number of cursors share a table; each keeps its own position and filter, and
// stays valid when others change the table: a record that moves keeps the cursors on
// it, and a removed record's cursors move on as after their own Delete. A copy is a
// clone (same table, position and filter) and is cheap, so a temporary cursor costs
// little.
//
//   for (cursor.First(); !cursor.Eof(); cursor.Next())    // every visible record
//       if (cursor.AsInteger(selected) == 0) {
//           cursor.Edit();
//           cursor.SetInteger(selected, 1);
//           cursor.Post();
//       }
//
// Positions follow the dataset rules:
//   - First sets Bof, Last sets Eof; an empty cursor has both and no current record.
//   - Next on the last visible record sets Eof and stays on it; Prior on the first
//     sets Bof and stays. Any other move clears both.
//   - Delete moves to the next visible record; after the last one it moves to the new
//     last record and sets Eof, so "while (!Eof()) Delete or Next" ends.
//   - A record that stops passing the filter through a change stays current until the
//     cursor moves; moves go on from its place in the order.
//   - Switching the filter on or off, or changing the one in force, goes to the first
//     visible record.
//   - Moving, filtering or Append while a record is being edited or appended posts
//     it first; Delete and Cancel discard it.
#include "core/platform/KxRecordTable.h"

#include <memory>

namespace kx {

class TKxFilterExpr;

class TKxCursor
{
public:
    enum class TState { Browse, Edit, Insert };

    // A cursor on the first record of `table`, unfiltered.
    explicit TKxCursor(std::shared_ptr<TKxRecordTable> table);
    TKxCursor(const TKxCursor &other);
    TKxCursor &operator=(const TKxCursor &other);
    ~TKxCursor();

    TKxRecordTable &Table() const { return *m_table; }
    const std::shared_ptr<TKxRecordTable> &SharedTable() const { return m_table; }

    // --- filter ------------------------------------------------------------------------
    // Parses the expression (KxFilterExpr.h); an unreadable one raises EKxFilterError
    // and leaves the filter as it was. The empty text filters nothing.
    void SetFilter(const QString &text);
    const QString &Filter() const { return m_filterText; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return m_filtered; }
    // True when the record exists and passes the filter in force.
    bool IsVisible(TKxRecordId id) const;

    // --- position ------------------------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool HasRecord() const { return !m_current.IsNull(); }
    bool IsEmpty() const;
    // Visible records (cached until the table or the filter changes).
    qsizetype RecordCount() const;
    // The ids of the visible records in sort order.
    std::vector<TKxRecordId> VisibleIds() const;
    // Goes to the first visible record whose field holds the value and returns true;
    // returns false and stays when there is none.
    bool Locate(int field, const QString &value, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    bool Locate(int field, qint64 value);

    // --- bookmarks -------------------------------------------------------------------------
    // The current record's id; null when there is none.
    TKxRecordId GetBookmark() const { return m_current; }
    // Goes to a visible record and returns true; false, staying, for one that is gone or
    // filtered out.
    bool GotoBookmark(TKxRecordId id);
    // -1, 0 or 1 by the sort order; ids that name no record come first.
    int CompareBookmarks(TKxRecordId a, TKxRecordId b) const { return m_table->Compare(a, b); }
    bool BookmarkValid(TKxRecordId id) const { return m_table->Contains(id); }

    // --- fields of the current record (of the buffer while editing or appending) --------
    // Without a current record every field is empty.
    int FieldIndex(QStringView name) const { return m_table->FieldIndex(name); }
    int FieldByName(QStringView name) const { return m_table->FieldByName(name); }
    bool IsNull(int field) const;
    QString AsString(int field) const;
    qint64 AsInteger(int field) const;     // 0 when empty
    TDateTime AsDateTime(int field) const; // 0 when empty
    QString DisplayText(int field) const;
    // Only while editing or appending (else EKxRecordError). The empty text, or a NaN or
    // infinite date-time, empties the field.
    void SetString(int field, const QString &value);
    void SetInteger(int field, qint64 value);
    void SetDateTime(int field, TDateTime value);
    void SetNull(int field);

    // --- changes -----------------------------------------------------------------------------
    TState State() const { return m_state; }
    // Starts editing the current record (EKxRecordError without one); nothing while
    // already editing or appending.
    void Edit();
    // Starts a new record with every field empty; Post adds it at its place in the
    // order and makes it current.
    void Append();
    // Stores the edited or appended record; nothing in browse state. An edit stores
    // the fields set since Edit (the others keep what they hold, also a value another
    // cursor stored meanwhile). A record whose sort key changed moves, and the cursor
    // stays on it.
    void Post();
    void Cancel();
    // Removes the current record (EKxRecordError without one); while appending it
    // only cancels the new record.
    void Delete();

private:
    friend class TKxRecordTable;
    using TPos = TKxRecordTable::TPos;

    void CheckBrowseMode();
    void SetEmpty();
    void MoveTo(TKxRecordId id, TPos pos);
    bool Passes(std::uint32_t slot) const;
    bool FilterActive() const { return m_filtered && m_expr; }
    TPos CurrentPos() const;
    TPos NextVisible(TPos pos) const;
    TPos PriorVisible(TPos pos) const;
    TKxRecordBuffer &WritableBuffer();
    const TKxRecordBuffer *BufferFor(int field) const;
    template <class Match>
    bool LocateIf(Match match);
    // Called by the table around the removal of the current record.
    TKxRecordId SuccessorForRemoval(TPos pos, bool &atEnd) const;
    void RecordRemoved(TKxRecordId successor, bool atEnd);
    void TableCleared();

    std::shared_ptr<TKxRecordTable> m_table;
    TKxRecordId m_current;
    mutable TPos m_pos; // where m_current was last seen
    bool m_eof = true;
    bool m_bof = true;
    QString m_filterText;
    std::shared_ptr<const TKxFilterExpr> m_expr; // immutable, shared by clones
    bool m_filtered = false;
    TState m_state = TState::Browse;
    TKxRecordBuffer m_buffer; // the edited or appended record's values
    struct TCountCache
    {
        std::uint64_t DataVersion = 0;
        qsizetype Count = -1;
    };
    mutable TCountCache m_countCache;
};

} // namespace kx
