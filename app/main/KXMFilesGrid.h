#pragma once
// The file list of the main window ("FilesGrid"): the measurement index's files,
// newest first, drawn by the window's own rules (the name without the project's
// prefix, the date shortened to the column, a check box), and the rules by which a
// click or a key chooses files (TKXMFileSelection).
#include "app/model/KXMViewRules.h"
#include "core/platform/KxRecordTable.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class TKXData;

namespace kx {
class KxRecordTableModel;
}

// How clicks and keys in the file list choose files. It works on the index's
// DataSet, whose current record is the list's current row; the anchor is the record
// a range starts from.
class TKXMFileSelection
{
public:
    explicit TKXMFileSelection(TKXData &data) : m_data(data) {}

    // The anchor := the index's current record.
    void SetAnchorToCurrent();
    kx::TKxRecordId AnchorBookmark() const { return m_anchorBookmark; }
    const QString &AnchorMeasID() const { return m_anchorMeasID; }
    void SetAnchorMeasID(const QString &measID) { m_anchorMeasID = measID; }

    // A click on the current record in `column`: the check box column or Ctrl toggle
    // it, Shift selects from the anchor to it, else it alone is selected. The anchor
    // moves to it, and the index's FilesData to the first selected record.
    void Click(int column, Qt::KeyboardModifiers modifiers);
    // A key before the list moves its current row.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A key after the list has moved.
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);
    Qt::KeyboardModifiers RecentShift() const { return m_recentShift; }

private:
    // Where the current record lies from the anchor: -1 before, 1 after, 0 at it or
    // when there is no anchor.
    int CompareWithAnchor() const;

    TKXData &m_data;
    kx::TKxRecordId m_anchorBookmark;
    QString m_anchorMeasID;
    Qt::KeyboardModifiers m_recentShift;
};

// Draws the cells of the file list.
class TKXMFilesGridDelegate : public QStyledItemDelegate
{
public:
    // What the cells need to know beyond their record.
    struct TContext
    {
        std::function<QString()> SEQName;   // the prefix the names drop
        std::function<bool()> NodeSelected; // a tree node is selected
        std::function<kx::TDateTime()> Now = [] { return kx::Now(); };
    };

    TKXMFilesGridDelegate(TKXData &data, TContext context, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The fonts of the name and date columns.
    static QFont NameFont(const QFont &base);
    static QFont DateFont(const QFont &base);
    // The format the date column uses at `width` (kept per width and font).
    QString DateFormat(int width, const QFont &font) const;
    int DateFormatsMeasured() const { return m_dateFormats.CachedCount(); }

private:
    TKXData &m_data;
    TContext m_context;
    mutable KXMViewRules::TKXMDateColumnFormat m_dateFormats;
};

// The list itself: a table without titles, grid lines or Qt's own selection; clicks
// and keys go to the window's handlers.
class TKXMFilesGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TKXMFilesGrid(QWidget *parent = nullptr);

    kx::KxRecordTableModel *RecordModel() const;
    // Moves the index's DataSet to the list's current row and back.
    void SyncCursorFromView();
    void SyncViewFromCursor();

signals:
    // A click on a row (`column` the column clicked); a key before and after the list
    // moved.
    void CellClicked(int column, Qt::KeyboardModifiers modifiers);
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void KeyReleased(int key, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    int m_pressedRow = -1;
    int m_pressedColumn = -1;
};
