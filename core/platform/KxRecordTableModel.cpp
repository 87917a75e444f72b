/*
 * Keeps `m_rows`, a vector of record ids in the table's `Compare` order, in step with the table
 * through listener callbacks, and answers Qt's row and column requests from it. The constructor
 * registers the model as a listener and copies the cursor's visible ids, and the destructor
 * unregisters it. Single-record notices patch `m_rows` between matching begin/end row calls,
 * finding places by binary search through `InsertionRow`. A table reset, a filter change or the
 * cursor's destruction rebuilds the list whole. `RecordAboutToChange` must come before
 * `RecordChanged`, because it stores the record's old row in `m_changingRow` for `RecordChanged`
 * to use.
 */
#include "core/platform/KxRecordTableModel.h"

#include <algorithm>

namespace kx {

KxRecordTableModel::KxRecordTableModel(TKxCursor &cursor, QObject *parent)
    : QAbstractTableModel(parent), m_table(cursor.SharedTable()), m_cursor(&cursor)
{
    // By default every field becomes a column, captioned with its own name.
    for (int field = 0; field < m_table->FieldCount(); ++field) {
        m_fields.append(field);
        m_captions.append(m_table->Fields()[field].Name);
    }
    m_table->AddListener(this);
    m_rows = m_cursor->VisibleIds();
}

KxRecordTableModel::~KxRecordTableModel() { m_table->RemoveListener(this); }

void KxRecordTableModel::SetColumns(const QStringList &fieldNames)
{
    // The names are resolved before `beginResetModel`, so a failing `FieldByName` leaves columns
    // and captions unchanged and no reset half begun.
    QList<int> fields;
    for (const QString &name : fieldNames)
        fields.append(m_table->FieldByName(name));
    beginResetModel();
    m_fields = fields;
    m_captions = fieldNames;
    endResetModel();
}

void KxRecordTableModel::SetHeaderCaption(int column, const QString &caption)
{
    if (column < 0 || column >= m_captions.size())
        return;
    m_captions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

TKxRecordId KxRecordTableModel::RecordIdAt(int row) const
{
    // A row outside `m_rows` gives a default-constructed id.
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : TKxRecordId{};
}

int KxRecordTableModel::RowOf(TKxRecordId id) const
{
    if (!m_table->Contains(id))
        return -1;
    if (m_table->UpdatesHeld()) {
        // The rows may hold removed or moved records: only a search is sure.
        const auto found = std::find(m_rows.begin(), m_rows.end(), id);
        return found == m_rows.end() ? -1 : int(found - m_rows.begin());
    }
    // Without held updates `m_rows` is sorted, so a binary search finds the place and an id check
    // confirms it: with rows [A, C, D] and id B, the place is 1, `m_rows[1]` is C, and the result
    // is -1.
    const int row = InsertionRow(id, 0, int(m_rows.size()));
    return size_t(row) < m_rows.size() && m_rows[size_t(row)] == id ? row : -1;
}

int KxRecordTableModel::CurrentRow() const { return m_cursor ? RowOf(m_cursor->GetBookmark()) : -1; }

bool KxRecordTableModel::SetCurrentRow(int row) { return m_cursor && m_cursor->GotoBookmark(RecordIdAt(row)); }

int KxRecordTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int KxRecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant KxRecordTableModel::data(const QModelIndex &index, int role) const
{
    // Only display text is served; other roles and columns past `m_fields` give an empty QVariant.
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= m_fields.size())
        return {};
    const TKxRecordId id = RecordIdAt(index.row());
    if (!m_table->Contains(id))
        return {}; // removed while updates are held
    try {
        return m_table->DisplayText(m_table->Record(id), m_fields[index.column()]);
    } catch (const EKXError &) {
        return {}; // exceptions must not reach the view's event handling
    }
}

QVariant KxRecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// --- following the table ---------------------------------------------------------------------------

int KxRecordTableModel::InsertionRow(TKxRecordId id, int first, int last) const
{
    // The range must be sorted by `Compare`; the result is an index into the whole of `m_rows`,
    // not an offset from `first`.
    const auto found = std::lower_bound(m_rows.begin() + first, m_rows.begin() + last, id,
                                        [this](TKxRecordId a, TKxRecordId b) { return m_table->Compare(a, b) < 0; });
    return int(found - m_rows.begin());
}

void KxRecordTableModel::InsertRow(TKxRecordId id)
{
    const int row = InsertionRow(id, 0, int(m_rows.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, id);
    endInsertRows();
}

void KxRecordTableModel::RecordInserted(TKxRecordId id)
{
    // With the cursor gone, or the record filtered out, no row is added.
    if (m_cursor && m_cursor->IsVisible(id))
        InsertRow(id);
}

void KxRecordTableModel::RecordAboutToBeRemoved(TKxRecordId id)
{
    // This runs before the record leaves the table, while `RowOf`'s `Contains` check still finds
    // it.
    const int row = RowOf(id);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void KxRecordTableModel::RecordAboutToChange(TKxRecordId id) { m_changingRow = RowOf(id); }

void KxRecordTableModel::RecordChanged(TKxRecordId id)
{
    // The stored row is cleared at once so that a later change notice without a matching
    // about-to-change notice cannot reuse it.
    const int oldRow = m_changingRow;
    m_changingRow = -1;
    const bool visible = m_cursor && m_cursor->IsVisible(id);
    if (oldRow < 0) {
        if (visible)
            InsertRow(id);
        return;
    }
    if (!visible) {
        beginRemoveRows(QModelIndex(), oldRow, oldRow);
        m_rows.erase(m_rows.begin() + oldRow);
        endRemoveRows();
        return;
    }
    // The new place among the other rows, which are still in order.
    int newRow = InsertionRow(id, 0, oldRow);
    // The record lands at `oldRow` among the left rows, so its place is searched among the right
    // rows. The subtraction of 1 accounts for the moved row leaving its slot. Example: in [A, B,
    // X, D, E], X now sorts between D and E; the right search returns 4 and `newRow` is 3.
    if (newRow == oldRow)
        newRow = InsertionRow(id, oldRow + 1, int(m_rows.size())) - 1;
    if (newRow != oldRow) {
        // Qt's destination counts positions before the move, so a move down must name the slot
        // after the target: `oldRow` 2 to `newRow` 3 gives 4.
        const int destination = newRow > oldRow ? newRow + 1 : newRow;
        beginMoveRows(QModelIndex(), oldRow, oldRow, QModelIndex(), destination);
        if (newRow > oldRow)
            std::rotate(m_rows.begin() + oldRow, m_rows.begin() + oldRow + 1, m_rows.begin() + newRow + 1);
        else
            std::rotate(m_rows.begin() + newRow, m_rows.begin() + oldRow, m_rows.begin() + oldRow + 1);
        endMoveRows();
    }
    // The row's values changed even if it did not move, so the view repaints it.
    emit dataChanged(index(newRow, 0), index(newRow, columnCount() - 1));
}

void KxRecordTableModel::Rebuild()
{
    beginResetModel();
    m_rows = m_cursor ? m_cursor->VisibleIds() : std::vector<TKxRecordId>{};
    endResetModel();
}

void KxRecordTableModel::TableReset() { Rebuild(); }

void KxRecordTableModel::CursorFilterChanged(const TKxCursor &cursor)
{
    // Other cursors over the same table also notify; only this model's cursor matters.
    if (&cursor == m_cursor)
        Rebuild();
}

void KxRecordTableModel::CursorDestroyed(const TKxCursor &cursor)
{
    if (&cursor != m_cursor)
        return;
    // The cursor is cleared first, so `Rebuild` yields no rows and later notices skip cursor
    // calls.
    m_cursor = nullptr;
    Rebuild();
}

} // namespace kx
