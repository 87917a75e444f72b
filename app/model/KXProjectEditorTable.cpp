/*
 * Holds the characteristic rows in a vector, with a RowId-to-position hash rebuilt lazily, and
 * records one undo step per command. A TCommand opens a pending record: StartCommand notes the
 * RowId order and the first RowId the command may add. Edit and Remove call BeforeChange, which
 * copies each pre-existing row once before its first change; outside a command, Append, Sort, Edit
 * and Remove drop the history instead. When the command ends, TakeStep turns the pending record
 * into runs of the old order, removed rows and changed fields. EndCommand stores that step and
 * trims the history to the budget, and Apply plays a step back for Undo or for a rollback after an
 * exception.
 */
#include "app/model/KXProjectEditorTable.h"

#include <algorithm>
#include <exception>

namespace {

// Indexed by TKXCharField, so its order must follow the enum; CharFieldName and CharFieldByName
// both read it.
const char *const kFieldNames[CharFieldCount] = {
    "GROUPID",   "POINTID",   "CHARID",     "PROJECT",    "SHORTDESC", "SEQNAME",  "GROUPNAME", "POINTNAME",
    "LABEL",     "FEATURE",   "GAGE",       "ID",         "BMP_IMAGE", "BMP_COL",  "BMP_ROW",   "MIN_VALUE",
    "MAX_VALUE", "NOM_VALUE", "RMIN_VALUE", "RMAX_VALUE", "BMLABELX",  "BMLABELY", "AMBIGUOUS", "READSTATE"};

// Entry i is the table field written in project file column i; for example, column 0 holds
// SEQNAME.
const TKXCharField kProjectFields[KXProjectEditor::ProjectFieldCount] = {
    cfSeqName,  cfProject,  cfGroupName, cfPointName, cfLabel,    cfFeature, cfMinValue,
    cfNomValue, cfMaxValue, cfRMinValue, cfRMaxValue, cfBmpImage, cfBmpCol,  cfBmpRow,
    cfBmLabelX, cfBmLabelY, cfShortDesc, cfID,        cfGage};

// A strict weak order on the SEQ name text, then the group, point and characteristic ids. All
// other fields are ignored, so rows that tie on these four compare equal and keep their arrival
// order under stable_sort.
bool IdLess(const TKXCharRow &a, const TKXCharRow &b)
{
    // QString::compare without a case option is case-sensitive and compares UTF-16 code units.
    if (int c = a.Text[cfSeqName].compare(b.Text[cfSeqName]); c != 0)
        return c < 0;
    if (a.GroupID != b.GroupID)
        return a.GroupID < b.GroupID;
    if (a.PointID != b.PointID)
        return a.PointID < b.PointID;
    return a.CharID < b.CharID;
}

} // namespace

namespace KXProjectEditor {

QString CharFieldName(int field)
{
    return field >= 0 && field < CharFieldCount ? QString::fromLatin1(kFieldNames[field]) : QString();
}

std::optional<TKXCharField> CharFieldByName(const QString &name)
{
    // Linear scan over the names. The names are distinct, so at most one entry can match.
    for (int f = 0; f < CharFieldCount; ++f)
        if (name.compare(QLatin1String(kFieldNames[f]), Qt::CaseInsensitive) == 0)
            return TKXCharField(f);
    return std::nullopt;
}

bool IsIntegerField(int field)
{
    switch (field) {
    case cfGroupID:
    case cfPointID:
    case cfCharID:
    case cfBmpCol:
    case cfBmpRow:
    case cfBmLabelX:
    case cfBmLabelY:
    case cfAmbiguous:
    case cfReadState: return true;
    default: return false;
    }
}

QString ProjectFieldName(int index)
{
    return index >= 0 && index < ProjectFieldCount ? CharFieldName(kProjectFields[index]) : QString();
}

// Unlike ProjectFieldName, this does not check the index; it must lie in 0..ProjectFieldCount-1.
TKXCharField ProjectField(int index) { return kProjectFields[index]; }

} // namespace KXProjectEditor

QString TKXCharRow::Value(TKXCharField f) const
{
    switch (f) {
    case cfGroupID: return QString::number(GroupID);
    case cfPointID: return QString::number(PointID);
    case cfCharID: return QString::number(CharID);
    case cfAmbiguous: return QString::number(Ambiguous);
    case cfReadState: return QString::number(ReadState);
    // The five numeric fields take the cases above, so their Text slots are never read here.
    default: return Text[f];
    }
}

bool TKXCharFilter::Matches(const TKXCharRow &row) const
{
    // A part of the filter that is unset matches any row, so an empty filter matches every row.
    return (!SeqName || row.Text[cfSeqName] == *SeqName) && (!GroupName || row.Text[cfGroupName] == *GroupName)
           && (!PointName || row.Text[cfPointName] == *PointName);
}

namespace {

// The fields a row holds as numbers rather than text.
int *NumberField(TKXCharRow &row, int field)
{
    switch (field) {
    case cfGroupID: return &row.GroupID;
    case cfPointID: return &row.PointID;
    case cfCharID: return &row.CharID;
    case cfAmbiguous: return &row.Ambiguous;
    case cfReadState: return &row.ReadState;
    default: return nullptr;
    }
}

// What a text keeps in memory of its own (shared texts are counted as if they were not).
qsizetype TextBytes(const QString &text) { return text.isNull() ? 0 : qsizetype(sizeof(QChar)) * text.capacity() + 32; }

qsizetype RowBytes(const TKXCharRow &row)
{
    // The estimate is the struct size plus, for each non-null text, its capacity in QChars times
    // two plus 32. A 10-character text with capacity 10 counts 52 bytes. Origin's texts are not
    // counted.
    qsizetype bytes = sizeof(TKXCharRow);
    for (const QString &text : row.Text)
        bytes += TextBytes(text);
    return bytes;
}

} // namespace

// The default member initialisers leave m_pending empty and m_positionsValid false, so the first
// IndexOf on the copy rebuilds its own map.
TKXCharTable::TKXCharTable(const TKXCharTable &other)
    : m_rows(other.m_rows), m_undo(other.m_undo), m_undoBytes(other.m_undoBytes), m_undoBudget(other.m_undoBudget),
      m_nextRowId(other.m_nextRowId)
{}

TKXCharTable &TKXCharTable::operator=(const TKXCharTable &other)
{
    if (this != &other) {
        m_rows = other.m_rows;
        m_undo = other.m_undo;
        m_undoBytes = other.m_undoBytes;
        m_undoBudget = other.m_undoBudget;
        // A command running on this table loses its record; when its TCommand ends, EndCommand or
        // RollBack finds no record and returns.
        m_pending.reset();
        m_nextRowId = other.m_nextRowId;
        m_positionsValid = false;
    }
    return *this;
}

int TKXCharTable::Append(TKXCharRow row)
{
    if (!m_pending)
        ClearUndo(); // the history no longer leads back from this table
    // m_nextRowId only grows, and Clear does not reset it, so RowIds are never reused. This is
    // what lets a command recognise added rows by FirstNewRowId.
    row.RowId = m_nextRowId++;
    m_rows.push_back(std::move(row));
    m_positionsValid = false;
    return m_rows.back().RowId;
}

void TKXCharTable::Sort()
{
    // A table already in order changes nothing, so the undo history survives.
    if (std::is_sorted(m_rows.begin(), m_rows.end(), IdLess))
        return;
    if (!m_pending)
        ClearUndo();
    std::stable_sort(m_rows.begin(), m_rows.end(), IdLess);
    m_positionsValid = false;
}

void TKXCharTable::Clear()
{
    m_rows.clear();
    // Dropping the record makes a running command's end a no-op.
    m_pending.reset();
    ClearUndo();
    m_positionsValid = false;
}

int TKXCharTable::IndexOf(int rowId) const
{
    // Any change of positions clears the flag. The next lookup then rebuilds the whole map once in
    // O(n), and later lookups are hash hits.
    if (!m_positionsValid) {
        m_positions.clear();
        m_positions.reserve(int(m_rows.size()));
        for (int i = 0; i < int(m_rows.size()); ++i)
            m_positions.insert(m_rows[i].RowId, i);
        m_positionsValid = true;
    }
    return m_positions.value(rowId, -1);
}

const TKXCharRow *TKXCharTable::Find(int rowId) const
{
    const int i = IndexOf(rowId);
    // The pointer is into the vector and becomes invalid when the vector reallocates or shifts.
    return i < 0 ? nullptr : &m_rows[i];
}

TKXCharRow *TKXCharTable::Edit(int rowId)
{
    const int i = IndexOf(rowId);
    if (i < 0)
        return nullptr;
    // The snapshot must come before the caller writes through the pointer, otherwise Before would
    // hold the new values.
    BeforeChange(m_rows[i]);
    return &m_rows[i];
}

std::vector<int> TKXCharTable::View(const TKXCharFilter &filter) const
{
    std::vector<int> ids;
    for (const TKXCharRow &row : m_rows)
        if (filter.Matches(row))
            ids.push_back(row.RowId);
    return ids;
}

void TKXCharTable::Remove(const std::vector<int> &rowIds)
{
    if (rowIds.empty())
        return;
    // Duplicate ids collapse in the set, and ids of no row simply match nothing.
    QSet<int> gone(rowIds.begin(), rowIds.end());
    std::erase_if(m_rows, [&](const TKXCharRow &r) {
        if (!gone.contains(r.RowId))
            return false;
        // BeforeChange runs while the row is still intact, before erase_if moves later rows over
        // it, so the snapshot holds the full removed row.
        BeforeChange(r);
        return true;
    });
    m_positionsValid = false;
}

// --- undo ------------------------------------------------------------------------------

void TKXCharTable::BeforeChange(const TKXCharRow &row)
{
    if (!m_pending) {
        ClearUndo();
        return;
    }
    // Rows the command added need no snapshot, because their absence from Order undoes them. Only
    // the first snapshot is kept, since it alone holds the state before the command.
    if (row.RowId >= m_pending->FirstNewRowId || m_pending->Before.contains(row.RowId))
        return;
    m_pending->Before.insert(row.RowId, row);
}

TKXCharTable::TCommand::TCommand(TKXCharTable &table)
    : m_table(table), m_outer(!table.m_pending), m_exceptions(std::uncaught_exceptions())
{
    if (m_outer)
        m_table.StartCommand();
}

TKXCharTable::TCommand::~TCommand()
{
    if (!m_outer)
        return;
    // Comparing counts detects unwinding even when an exception was already in flight when the
    // command began.
    if (std::uncaught_exceptions() > m_exceptions)
        m_table.RollBack();
    else
        m_table.EndCommand();
}

void TKXCharTable::StartCommand()
{
    m_pending.emplace();
    m_pending->Order.reserve(m_rows.size());
    for (const TKXCharRow &row : m_rows)
        m_pending->Order.push_back(row.RowId);
    m_pending->FirstNewRowId = m_nextRowId;
}

bool TKXCharTable::TUndoStep::IsEmpty() const
{
    // The order is unchanged when there are no runs (an empty table) or when one kept run covers
    // every row from position 0.
    const bool sameOrder =
        Order.empty()
        || (Order.size() == 1 && !Order[0].Removed && Order[0].Start == 0 && Order[0].Length == CountAfter);
    return Changes.empty() && Removed.empty() && sameOrder;
}

TKXCharTable::TUndoStep TKXCharTable::TakeStep()
{
    // The record is moved out and reset, so the table is no longer inside a command while the step
    // is built.
    TPending pending = std::move(*m_pending);
    m_pending.reset();
    TUndoStep step;
    step.CountAfter = int(m_rows.size());
    // The same RowId sequence means the command did not add, remove or reorder rows.
    const bool sameRows = pending.Order.size() == m_rows.size()
                          && std::equal(pending.Order.begin(), pending.Order.end(), m_rows.begin(),
                                        [](int rowId, const TKXCharRow &row) { return rowId == row.RowId; });
    if (sameRows && !m_rows.empty()) // most commands change rows in place
        step.Order.push_back({false, 0, step.CountAfter});
    // Otherwise each old RowId becomes either its new position or, when removed, an index into
    // Removed, and adjacent entries merge into runs. For old order A B C with B removed:
    // {kept,0,1}, {removed,0,1}, {kept,1,1}.
    for (int rowId : sameRows ? std::vector<int>() : pending.Order) {
        const int pos = IndexOf(rowId);
        const bool removed = pos < 0;
        int start = pos;
        if (removed) {
            start = int(step.Removed.size());
            // Remove snapshots every row it takes out, so Before holds it. Taking it out also
            // leaves only surviving rows for the field loop below.
            step.Removed.push_back(pending.Before.take(rowId));
        }
        TOrderRun *last = step.Order.empty() ? nullptr : &step.Order.back();
        if (last && last->Removed == removed && last->Start + last->Length == start)
            ++last->Length;
        else
            step.Order.push_back({removed, start, 1});
    }
    // Each row still in Before survived the command; only fields whose value differs now are
    // recorded, with their old value.
    for (auto it = pending.Before.begin(); it != pending.Before.end(); ++it) {
        TKXCharRow &before = it.value();
        TKXCharRow &now = m_rows[IndexOf(it.key())];
        for (int f = 0; f < CharFieldCount; ++f) {
            if (const int *number = NumberField(before, f)) {
                if (*number != *NumberField(now, f))
                    step.Changes.push_back({before.RowId, f, *number, QString()});
            } else if (before.Text[f] != now.Text[f]) {
                // The snapshot is discarded after this, so its text can be moved out.
                step.Changes.push_back({before.RowId, f, 0, std::move(before.Text[f])});
            }
        }
    }
    // Bytes counts the step itself, the capacities of its vectors, the removed rows and the saved
    // texts; m_undoBytes is the sum of these.
    step.Bytes = qsizetype(sizeof(TUndoStep)) + qsizetype(step.Order.capacity() * sizeof(TOrderRun))
                 + qsizetype(step.Changes.capacity() * sizeof(TFieldChange));
    for (const TKXCharRow &row : step.Removed)
        step.Bytes += RowBytes(row);
    for (const TFieldChange &change : step.Changes)
        step.Bytes += TextBytes(change.Text);
    return step;
}

void TKXCharTable::EndCommand()
{
    if (!m_pending)
        return; // the table was cleared meanwhile
    TUndoStep step = TakeStep();
    // A command that changed nothing leaves no step, so CanUndo and UndoCount stay as they were.
    if (step.IsEmpty())
        return;
    m_undoBytes += step.Bytes;
    m_undo.push_back(std::move(step));
    KeepWithinBudget();
}

void TKXCharTable::SetUndoBudget(qsizetype bytes)
{
    m_undoBudget = bytes;
    KeepWithinBudget();
}

void TKXCharTable::KeepWithinBudget()
{
    // The oldest steps go first, but the last one stays even when it alone exceeds the budget; a
    // budget of 0 keeps exactly one step.
    while (m_undoBytes > m_undoBudget && m_undo.size() > 1) {
        m_undoBytes -= m_undo.front().Bytes;
        m_undo.pop_front();
    }
}

void TKXCharTable::RollBack()
{
    if (!m_pending)
        return;
    TUndoStep step = TakeStep();
    // The step is applied at once instead of being stored, which puts the table back as the
    // command found it.
    Apply(step);
}

bool TKXCharTable::Apply(TUndoStep &step)
{
    // The row count is a cheap check that the table is still the state the step was built from.
    if (step.CountAfter != int(m_rows.size()))
        return false; // not the table the step was taken from
    const bool sameRows = step.Order.empty() ? m_rows.empty()
                                             : step.Order.size() == 1 && !step.Order[0].Removed
                                                   && step.Order[0].Length == int(m_rows.size());
    if (!sameRows) {
        std::vector<TKXCharRow> rows;
        rows.reserve(m_rows.size() + step.Removed.size());
        for (const TOrderRun &run : step.Order)
            for (int k = run.Start; k < run.Start + run.Length; ++k)
                rows.push_back(std::move(run.Removed ? step.Removed[k] : m_rows[k]));
        m_rows = std::move(rows);
        m_positionsValid = false;
    }
    for (TFieldChange &change : step.Changes) {
        // When the order was rebuilt, IndexOf first rebuilds the map from the restored rows.
        TKXCharRow &row = m_rows[IndexOf(change.RowId)];
        if (int *number = NumberField(row, change.Field))
            *number = change.Number;
        else
            row.Text[change.Field] = std::move(change.Text);
    }
    return true;
}

bool TKXCharTable::CanUndo() const { return !m_undo.empty(); }

bool TKXCharTable::Undo()
{
    // Undo is refused while a command runs, because the pending record describes the current rows.
    if (m_undo.empty() || m_pending)
        return false;
    // The step leaves the history before it is applied. If it does not fit, the older steps cannot
    // fit either, so the whole history is cleared.
    TUndoStep step = std::move(m_undo.back());
    m_undo.pop_back();
    m_undoBytes -= step.Bytes;
    if (!Apply(step)) {
        ClearUndo();
        return false;
    }
    return true;
}

void TKXCharTable::ClearUndo()
{
    m_undo.clear();
    m_undoBytes = 0;
}
