/*
 * Keeps a position in a shared TKxRecordTable and moves it over the table's slot order, skipping
 * slots that fail the cursor's filter while filtering is on. The position is a record id plus a
 * cached TPos hint, with eof/bof flags that tell whether Next or Prior can still move. Reads come
 * from the edit buffer while a record is edited or inserted, and from the table otherwise.
 * Navigation and filter changes first post any pending edit. The table calls back through
 * SuccessorForRemoval, RecordRemoved and TableCleared so that its cursors can follow removals.
 */
#include "core/platform/KxCursor.h"

#include "core/platform/KxFilterExpr.h"

namespace kx {

namespace {
// Runs inside the constructor's initializer list, so a null table throws here before m_buffer's
// initializer dereferences m_table.
const std::shared_ptr<TKxRecordTable> &Checked(const std::shared_ptr<TKxRecordTable> &table)
{
    if (!table)
        throw EKxRecordError(QStringLiteral("A cursor needs a table"));
    return table;
}
} // namespace

TKxCursor::TKxCursor(std::shared_ptr<TKxRecordTable> table) : m_table(Checked(table)), m_buffer(m_table->Fields())
{
    // The table must know the cursor before First, and until the destructor detaches it.
    m_table->AttachCursor(this);
    First();
}

// Copies position, filter and count cache but not the other cursor's edit buffer: the copy gets an
// empty buffer shaped by the table's fields.
TKxCursor::TKxCursor(const TKxCursor &other)
    : m_table(other.m_table), m_current(other.m_current), m_pos(other.m_pos), m_eof(other.m_eof), m_bof(other.m_bof),
      m_filterText(other.m_filterText), m_expr(other.m_expr), m_filtered(other.m_filtered), m_buffer(m_table->Fields()),
      m_countCache(other.m_countCache)
{
    m_table->AttachCursor(this);
}

TKxCursor &TKxCursor::operator=(const TKxCursor &other)
{
    if (this == &other)
        return *this;
    // Only a change of table needs detaching, re-attaching and a buffer for the new table's
    // fields.
    if (m_table != other.m_table) {
        m_table->NotifyCursorDestroyed(*this);
        m_table->DetachCursor(this);
        m_table = other.m_table;
        m_table->AttachCursor(this);
        m_buffer = TKxRecordBuffer(m_table->Fields());
    }
    m_current = other.m_current;
    m_pos = other.m_pos;
    m_eof = other.m_eof;
    m_bof = other.m_bof;
    m_filterText = other.m_filterText;
    m_expr = other.m_expr;
    m_filtered = other.m_filtered;
    // Any edit or insert in progress on this cursor is dropped, not posted.
    Cancel();
    m_countCache = other.m_countCache;
    m_table->NotifyFilterChanged(*this);
    return *this;
}

TKxCursor::~TKxCursor()
{
    m_table->NotifyCursorDestroyed(*this);
    m_table->DetachCursor(this);
}

// --- filter ----------------------------------------------------------------------------------------

void TKxCursor::SetFilter(const QString &text)
{
    // Posts a pending edit first. The expression is parsed before any member changes, so a text
    // that fails to parse leaves the old filter in place.
    CheckBrowseMode();
    std::shared_ptr<const TKxFilterExpr> expr;
    if (!text.isEmpty())
        expr = std::make_shared<const TKxFilterExpr>(text, m_table->Fields());
    m_filterText = text;
    m_expr = std::move(expr);
    m_countCache = {};
    // With filtering off, the new text is only stored; the position is kept.
    if (m_filtered) {
        First();
        m_table->NotifyFilterChanged(*this);
    }
}

void TKxCursor::SetFiltered(bool filtered)
{
    CheckBrowseMode();
    // Setting the same value keeps the position and the count cache.
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    m_countCache = {};
    First();
    m_table->NotifyFilterChanged(*this);
}

bool TKxCursor::Passes(std::uint32_t slot) const
{
    return !FilterActive() || m_expr->Matches(TKxRecordView(m_table.get(), slot));
}

bool TKxCursor::IsVisible(TKxRecordId id) const
{
    // Contains is checked first, so an unknown id never reaches the filter.
    return m_table->Contains(id) && (!FilterActive() || m_expr->Matches(m_table->Record(id)));
}

// --- position ----------------------------------------------------------------------------------------

TKxCursor::TPos TKxCursor::CurrentPos() const
{
    // m_pos serves as a hint for the lookup and is refreshed with its result; MoveTo with an empty
    // TPos makes the next call look the id up afresh.
    m_pos = m_table->PositionOf(m_current, m_pos);
    return m_pos;
}

TKxCursor::TPos TKxCursor::NextVisible(TPos pos) const
{
    const TKxRecordTable::TSlotOrder &order = m_table->m_slots;
    // The do-while always steps at least once, so the starting position is never returned, even
    // when it passes.
    do
        pos = order.Next(pos);
    while (pos.IsValid() && !Passes(order.At(pos)));
    return pos;
}

TKxCursor::TPos TKxCursor::PriorVisible(TPos pos) const
{
    const TKxRecordTable::TSlotOrder &order = m_table->m_slots;
    do
        pos = order.Prior(pos);
    while (pos.IsValid() && !Passes(order.At(pos)));
    return pos;
}

// Clears both flags; First, Last and the table callbacks set one again afterwards.
void TKxCursor::MoveTo(TKxRecordId id, TPos pos)
{
    m_current = id;
    m_pos = pos;
    m_eof = false;
    m_bof = false;
}

void TKxCursor::SetEmpty()
{
    m_current = {};
    m_pos = {};
    m_eof = true;
    m_bof = true;
}

void TKxCursor::First()
{
    CheckBrowseMode();
    const TKxRecordTable::TSlotOrder &order = m_table->m_slots;
    TPos pos = order.First();
    // First is tested by itself because NextVisible would skip it.
    if (pos.IsValid() && !Passes(order.At(pos)))
        pos = NextVisible(pos);
    if (!pos.IsValid())
        return SetEmpty();
    MoveTo(m_table->IdOfSlot(order.At(pos)), pos);
    // The cursor sits on the first record and is also at bof, so a following Prior does not move.
    m_bof = true;
}

void TKxCursor::Last()
{
    CheckBrowseMode();
    const TKxRecordTable::TSlotOrder &order = m_table->m_slots;
    TPos pos = order.Last();
    if (pos.IsValid() && !Passes(order.At(pos)))
        pos = PriorVisible(pos);
    if (!pos.IsValid())
        return SetEmpty();
    MoveTo(m_table->IdOfSlot(order.At(pos)), pos);
    m_eof = true;
}

void TKxCursor::Next()
{
    CheckBrowseMode();
    // At eof Next does nothing; otherwise it leaves bof.
    if (m_eof)
        return;
    m_bof = false;
    const TPos pos = HasRecord() ? NextVisible(CurrentPos()) : TPos{};
    // With no visible successor only eof is set; the current record stays where it was.
    if (!pos.IsValid()) {
        m_eof = true;
        return;
    }
    MoveTo(m_table->IdOfSlot(m_table->m_slots.At(pos)), pos);
}

void TKxCursor::Prior()
{
    CheckBrowseMode();
    if (m_bof)
        return;
    // Mirrors Next: leaving eof, and at the first visible record only setting bof.
    m_eof = false;
    const TPos pos = HasRecord() ? PriorVisible(CurrentPos()) : TPos{};
    if (!pos.IsValid()) {
        m_bof = true;
        return;
    }
    MoveTo(m_table->IdOfSlot(m_table->m_slots.At(pos)), pos);
}

bool TKxCursor::IsEmpty() const
{
    if (!FilterActive())
        return m_table->RecordCount() == 0;
    const TKxRecordTable::TSlotOrder &order = m_table->m_slots;
    const TPos first = order.First();
    // Filtered: empty unless some slot in the order passes, found by testing the first slot and
    // then searching onward.
    return !first.IsValid() || (!Passes(order.At(first)) && !NextVisible(first).IsValid());
}

qsizetype TKxCursor::RecordCount() const
{
    if (!FilterActive())
        return m_table->RecordCount();
    // The cache is used while the table's data version is unchanged; a negative count means
    // nothing is cached.
    if (m_countCache.Count >= 0 && m_countCache.DataVersion == m_table->DataVersion())
        return m_countCache.Count;
    // Order does not matter for a count: run through the order as they lie.
    qsizetype count = 0;
    const std::vector<std::uint64_t> &serials = m_table->m_serials;
    for (std::uint32_t slot = 0; slot < serials.size(); ++slot)
        if (serials[slot] != 0 && Passes(slot))
            ++count;
    m_countCache = {m_table->DataVersion(), count};
    return count;
}

std::vector<TKxRecordId> TKxCursor::VisibleIds() const
{
    std::vector<TKxRecordId> ids;
    // A filtered list's size is unknown in advance, so nothing is reserved.
    ids.reserve(size_t(FilterActive() ? 0 : m_table->RecordCount()));
    const TKxRecordTable::TSlotOrder &order = m_table->m_slots;
    for (TPos pos = order.First(); pos.IsValid(); pos = order.Next(pos)) {
        const std::uint32_t slot = order.At(pos);
        if (Passes(slot))
            ids.push_back(m_table->IdOfSlot(slot));
    }
    return ids;
}

template <class Match>
bool TKxCursor::LocateIf(Match match)
{
    CheckBrowseMode();
    const TKxRecordTable::TSlotOrder &order = m_table->m_slots;
    for (TPos pos = order.First(); pos.IsValid(); pos = order.Next(pos)) {
        const TKxRecordView record(m_table.get(), order.At(pos));
        // Passes is tested only after the field match. On no match the position is unchanged,
        // apart from a pending edit posted by CheckBrowseMode.
        if (match(record) && Passes(order.At(pos))) {
            MoveTo(record.Id(), pos);
            return true;
        }
    }
    return false;
}

bool TKxCursor::Locate(int field, const QString &value, Qt::CaseSensitivity cs)
{
    m_table->CheckField(field, TKxFieldType::String);
    return LocateIf([&](const TKxRecordView &record) {
        const QString &text = record.AsString(field);
        // Case-insensitively, texts of different lengths never match.
        return cs == Qt::CaseSensitive ? text == value
                                       : text.size() == value.size() && CompareTextIgnoreCase(text, value) == 0;
    });
}

bool TKxCursor::Locate(int field, qint64 value)
{
    m_table->CheckField(field, TKxFieldType::Integer);
    return LocateIf(
        [&](const TKxRecordView &record) { return !record.IsNull(field) && record.AsInteger(field) == value; });
}

bool TKxCursor::GotoBookmark(TKxRecordId id)
{
    CheckBrowseMode();
    if (!IsVisible(id))
        return false;
    // The TPos is left empty and found by CurrentPos when it is next needed.
    MoveTo(id, {});
    return true;
}

// --- fields --------------------------------------------------------------------------------------------

// The buffer when it holds the field's value: every field of a new record, the fields
// set so far of an edited one.
const TKxRecordBuffer *TKxCursor::BufferFor(int field) const
{
    if (m_state == TState::Insert || (m_state == TState::Edit && m_buffer.IsSet(field)))
        return &m_buffer;
    return nullptr;
}

bool TKxCursor::IsNull(int field) const
{
    // Accessors share one pattern: the buffer when it holds the field, a typed default after
    // checking the field when there is no record, else the table's stored record.
    if (const TKxRecordBuffer *buffer = BufferFor(field))
        return buffer->IsNull(field);
    if (!HasRecord()) {
        m_table->CheckField(field);
        return true;
    }
    return m_table->Record(m_current).IsNull(field);
}

QString TKxCursor::AsString(int field) const
{
    if (const TKxRecordBuffer *buffer = BufferFor(field))
        return buffer->AsString(field);
    if (!HasRecord()) {
        m_table->CheckField(field, TKxFieldType::String);
        return {};
    }
    return m_table->Record(m_current).AsString(field);
}

qint64 TKxCursor::AsInteger(int field) const
{
    if (const TKxRecordBuffer *buffer = BufferFor(field))
        return buffer->AsInteger(field);
    if (!HasRecord()) {
        m_table->CheckField(field, TKxFieldType::Integer);
        return 0;
    }
    return m_table->Record(m_current).AsInteger(field);
}

TDateTime TKxCursor::AsDateTime(int field) const
{
    if (const TKxRecordBuffer *buffer = BufferFor(field))
        return buffer->AsDateTime(field);
    if (!HasRecord()) {
        m_table->CheckField(field, TKxFieldType::DateTime);
        return 0;
    }
    return m_table->Record(m_current).AsDateTime(field);
}

QString TKxCursor::DisplayText(int field) const
{
    if (const TKxRecordBuffer *buffer = BufferFor(field))
        return m_table->DisplayText(*buffer, field);
    if (!HasRecord()) {
        m_table->CheckField(field);
        return {};
    }
    return m_table->DisplayText(m_table->Record(m_current), field);
}

TKxRecordBuffer &TKxCursor::WritableBuffer()
{
    // Setters work only in Edit or Insert; in Browse they throw instead of starting an edit.
    if (m_state == TState::Browse)
        throw EKxRecordError(QStringLiteral("The record is not being edited: call Edit or Append first"));
    return m_buffer;
}

void TKxCursor::SetString(int field, const QString &value) { WritableBuffer().SetString(field, value); }
void TKxCursor::SetInteger(int field, qint64 value) { WritableBuffer().SetInteger(field, value); }
void TKxCursor::SetDateTime(int field, TDateTime value) { WritableBuffer().SetDateTime(field, value); }
void TKxCursor::SetNull(int field) { WritableBuffer().SetNull(field); }

// --- changes ----------------------------------------------------------------------------------------------

void TKxCursor::CheckBrowseMode()
{
    // Any move or filter change thus posts an edit in progress; if Post throws, the move does not
    // happen.
    if (m_state != TState::Browse)
        Post();
}

void TKxCursor::Edit()
{
    // Already editing or inserting: the buffer is kept as it is.
    if (m_state != TState::Browse)
        return;
    if (!HasRecord())
        throw EKxRecordError(QStringLiteral("There is no current record to edit"));
    // An emptied buffer makes every field read from the record until it is set.
    m_buffer.Reset();
    m_state = TState::Edit;
}

void TKxCursor::Append()
{
    CheckBrowseMode();
    m_buffer.Reset();
    m_state = TState::Insert;
}

void TKxCursor::Post()
{
    switch (m_state) {
    case TState::Browse: return;
    case TState::Insert: {
        // If Insert throws, Cancel is skipped and the cursor stays in Insert with its buffer, so
        // the values can be corrected and posted again.
        const TKxRecordId id = m_table->Insert(m_buffer);
        Cancel();
        MoveTo(id, {});
        return;
    }
    case TState::Edit:
        // m_pos is passed as a hint for the current record's place in the order.
        m_table->Update(m_current, m_buffer, m_pos);
        Cancel();
        m_eof = false;
        m_bof = false;
        return;
    }
}

void TKxCursor::Cancel()
{
    if (m_state != TState::Browse)
        m_buffer.Reset(); // let go of the texts
    m_state = TState::Browse;
}

void TKxCursor::Delete()
{
    // Deleting during Append only discards the new record; the table is not touched.
    const bool appending = m_state == TState::Insert;
    Cancel();
    if (appending)
        return;
    if (!HasRecord())
        throw EKxRecordError(QStringLiteral("There is no current record to delete"));
    // An edit in progress is discarded before the record is removed.
    m_table->Remove(m_current, CurrentPos());
}

// --- called by the table ------------------------------------------------------------------------------------

TKxRecordId TKxCursor::SuccessorForRemoval(TPos pos, bool &atEnd) const
{
    const TKxRecordTable::TSlotOrder &order = m_table->m_slots;
    // The next visible record is preferred; at the end of the order the prior one is used and
    // atEnd reports that.
    TPos successor = NextVisible(pos);
    atEnd = !successor.IsValid();
    if (atEnd)
        successor = PriorVisible(pos);
    // A null id means no visible record would remain.
    return successor.IsValid() ? m_table->IdOfSlot(order.At(successor)) : TKxRecordId{};
}

void TKxCursor::RecordRemoved(TKxRecordId successor, bool atEnd)
{
    // Only an edit is cancelled; an insert in progress does not depend on the removed record and
    // is kept.
    if (m_state == TState::Edit)
        Cancel(); // the record being edited is gone
    if (successor.IsNull())
        return SetEmpty();
    MoveTo(successor, {});
    // The cursor lands on the successor, at eof when it took the prior record.
    m_eof = atEnd;
}

void TKxCursor::TableCleared()
{
    // As with a removal, only an edit is cancelled; a pending insert survives the clearing.
    if (m_state == TState::Edit)
        Cancel();
    SetEmpty();
}

} // namespace kx
