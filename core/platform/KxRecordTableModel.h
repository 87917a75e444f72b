#pragma once
// A Qt table model over a cursor of a record table, for a grid of its records: one
// row per record that passes the cursor's filter, in the table's sort order; one
// column per chosen field, showing the field's display text.
//
// The rows are kept in a list that follows the table notice by notice (inserts,
// removals and moves as Qt row operations), and is built anew only when the cursor's
// filter changes, the table is cleared, or held updates end after changes. While the
// table's updates are held the model sends nothing and shows its last state.
#include "core/platform/KxCursor.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

namespace kx {

class KxRecordTableModel : public QAbstractTableModel, private TKxRecordTableListener
{
    Q_OBJECT

public:
    // The cursor may be destroyed first: the model then shows no rows.
    explicit KxRecordTableModel(TKxCursor &cursor, QObject *parent = nullptr);
    ~KxRecordTableModel() override;

    // One column per field name (EKxRecordError for an unknown one), captioned with
    // the name until SetHeaderCaption. Every field until set.
    void SetColumns(const QStringList &fieldNames);
    void SetHeaderCaption(int column, const QString &caption);
    int ColumnField(int column) const { return m_fields.value(column, -1); }

    // The record shown in a row (null outside the rows) and the row of a record (-1
    // when it is not shown).
    TKxRecordId RecordIdAt(int row) const;
    int RowOf(TKxRecordId id) const;
    // The row of the cursor's current record, and moving the cursor to a row's record.
    int CurrentRow() const;
    bool SetCurrentRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void RecordInserted(TKxRecordId id) override;
    void RecordAboutToBeRemoved(TKxRecordId id) override;
    void RecordAboutToChange(TKxRecordId id) override;
    void RecordChanged(TKxRecordId id) override;
    void TableReset() override;
    void CursorFilterChanged(const TKxCursor &cursor) override;
    void CursorDestroyed(const TKxCursor &cursor) override;

    void Rebuild();
    // Where `id` belongs among rows [first, last), which are in sort order.
    int InsertionRow(TKxRecordId id, int first, int last) const;
    void InsertRow(TKxRecordId id);

    std::shared_ptr<TKxRecordTable> m_table;
    TKxCursor *m_cursor;
    QList<int> m_fields;
    QStringList m_captions;
    std::vector<TKxRecordId> m_rows;
    int m_changingRow = -1;
};

} // namespace kx
