/*
 * Implements the file list. TKXMFilesGrid is a table view without headers that reports clicks and
 * keys as signals and keeps the dataset's cursor and its own current index in step.
 * TKXMFileSelection turns those clicks and keys into record selections on TKXData, keeping an
 * anchor record for Shift ranges. TKXMFilesGridDelegate paints each cell straight from the
 * dataset's record table. Qt's item selection is switched off, so each record's dfSelected field
 * is the only selection the list shows.
 */
#include "app/main/KXMFilesGrid.h"

#include "app/controls/KXMStyle.h"
#include "core/measurements/KXData.h"
#include "core/platform/KxRecordTableModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {

// The list's colours: a selected file, the dark background, the texts. The grey of
// the dates reads on the dark background only; on a selected file they are white.
const QColor SelectedColour(KXMStyle::SelectionColor);
// This background also fills the cells of rows whose record the table does not contain, so those
// rows read as empty.
const QColor BackgroundColour(0x3b, 0x3b, 0x3b);
const QColor NameColour(0xff, 0xff, 0xff);
const QColor DateColour(0xc0, 0xc0, 0xc0);

// Column indices as the delegate and the selection rules use them: a click on CheckColumn toggles
// one record instead of replacing the selection.
constexpr int NameColumn = 0;
constexpr int DateColumn = 1;
constexpr int CheckColumn = 2;

} // namespace

// --- selection rules ------------------------------------------------------------------------------

void TKXMFileSelection::SetAnchorToCurrent()
{
    const kx::TKxCursor &cursor = m_data.DataSet();
    // The bookmark is what the key rules compare positions against; the MeasID marks where a
    // Shift-click range starts. With no current record the MeasID is empty.
    m_anchorBookmark = cursor.GetBookmark();
    m_anchorMeasID = cursor.HasRecord() ? cursor.AsString(TKXData::dfMeasID) : QString();
}

int TKXMFileSelection::CompareWithAnchor() const
{
    const kx::TKxCursor &cursor = m_data.DataSet();
    // 0 also stands for no current record or an anchor bookmark that is no longer valid; the key
    // rules then neither add nor drop a record.
    if (!cursor.HasRecord() || !cursor.BookmarkValid(m_anchorBookmark))
        return 0;
    // The key rules read 1 as the current record lying below the anchor and -1 as above it.
    return cursor.CompareBookmarks(cursor.GetBookmark(), m_anchorBookmark);
}

void TKXMFileSelection::Click(int column, Qt::KeyboardModifiers modifiers)
{
    kx::TKxCursor &cursor = m_data.DataSet();
    if (!cursor.HasRecord())
        return;
    const kx::TKxRecordId clicked = cursor.GetBookmark();
    // The check column or Ctrl toggles just this record; Shift selects the range from the anchor's
    // MeasID to the clicked one; a plain click leaves only the clicked record selected.
    if (column == CheckColumn || modifiers.testFlag(Qt::ControlModifier)) {
        m_data.ToggleRecord(&cursor);
    } else if (modifiers.testFlag(Qt::ShiftModifier)) {
        m_data.Select(m_anchorMeasID, cursor.AsString(TKXData::dfMeasID));
    } else {
        m_data.UnselectAllRecords();
        m_data.SelectRecord(&cursor);
    }
    // The selection calls can leave the cursor elsewhere, so it returns to the clicked record
    // before the anchor is taken from it; every click, Shift ones included, moves the anchor here.
    cursor.GotoBookmark(clicked);
    SetAnchorToCurrent();
    // The page shows the first selected file; the list stays on the row clicked.
    m_data.LocateFirstSelected();
    cursor.GotoBookmark(clicked);
}

void TKXMFileSelection::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Runs on the key press, before the view moves its row, so the cursor is still on the record
    // being left.
    kx::TKxCursor &cursor = m_data.DataSet();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool shiftBefore = m_recentShift.testFlag(Qt::ShiftModifier);
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (!shift) {
            // A plain Up or Down clears the selection; KeyUp then selects the record reached.
            m_data.UnselectAllRecords();
        } else if (shiftBefore) {
            // Moving back towards the anchor gives up the record left behind.
            const int side = CompareWithAnchor();
            if ((key == Qt::Key_Up && side == 1) || (key == Qt::Key_Down && side == -1))
                m_data.UnselectRecord(&cursor);
        } else {
            // On the first Shift step the selection shrinks to the record being left, while the
            // anchor stays where the last click or plain move put it.
            const kx::TKxRecordId current = cursor.GetBookmark();
            m_data.UnselectAllRecords();
            cursor.GotoBookmark(current);
            m_data.SelectRecord(&cursor);
        }
    } else if (key == Qt::Key_A && modifiers.testFlag(Qt::ControlModifier)) {
        // Ctrl+A selects every record and puts the cursor back where it was.
        const kx::TKxRecordId current = cursor.GetBookmark();
        m_data.SelectAllRecords();
        cursor.GotoBookmark(current);
    }
}

void TKXMFileSelection::KeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Runs on key release, after the view has moved its row, so the cursor is on the record
    // reached.
    kx::TKxCursor &cursor = m_data.DataSet();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (shift) {
            // Moving away from the anchor takes the record reached.
            const int side = CompareWithAnchor();
            // Example: anchor on row 3. Shift+Down is pressed on row 3 with no Shift before, so
            // only row 3 stays selected; on release the cursor is on row 4, side 1, so row 4 is
            // added. A following Shift+Up press on row 4 finds side 1 and drops row 4; its release
            // on row 3 finds side 0 and changes nothing.
            if ((key == Qt::Key_Up && side == -1) || (key == Qt::Key_Down && side == 1))
                m_data.SelectRecord(&cursor);
        } else {
            m_data.SelectRecord(&cursor);
            // A plain move selects the record reached and makes it the anchor.
            SetAnchorToCurrent();
        }
    }
    // Only Shift, Ctrl and Alt are kept; the next KeyDown reads Shift from here to tell a
    // continued Shift move from a first one.
    m_recentShift = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// --- drawing ----------------------------------------------------------------------------------

TKXMFilesGridDelegate::TKXMFilesGridDelegate(TKXData &data, TContext context, QObject *parent)
    : QStyledItemDelegate(parent), m_data(data), m_context(std::move(context))
{}

QFont TKXMFilesGridDelegate::NameFont(const QFont &base)
{
    // Keeps the base font's family and style and fixes only the pixel size.
    QFont font = base;
    font.setPixelSize(16);
    return font;
}

QFont TKXMFilesGridDelegate::DateFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(13);
    return font;
}

QString TKXMFilesGridDelegate::DateFormat(int width, const QFont &font) const
{
    // The width, the font's key and a measuring function go to m_dateFormats, which picks the
    // format; paint treats an empty format as text that has to be measured before it is drawn.
    const QFontMetrics metrics(font);
    return m_dateFormats.Format(width, font.key(),
                                [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

QSize TKXMFilesGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

void TKXMFilesGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Cells of any other model are left unpainted.
    const auto *model = qobject_cast<const kx::KxRecordTableModel *>(index.model());
    if (!model)
        return;
    const QRect cell = option.rect;
    const kx::TKxRecordId id = model->RecordIdAt(index.row());
    const kx::TKxRecordTable &table = m_data.DataSet().Table();
    // An id the table does not contain gets only the dark background.
    if (!table.Contains(id)) {
        painter->fillRect(cell, BackgroundColour);
        return;
    }
    const kx::TKxRecordView record = table.Record(id);
    // The selected look comes from the record's dfSelected field being 1, not from the view.
    const bool selected = record.AsInteger(TKXData::dfSelected) == 1;
    painter->fillRect(cell, selected ? SelectedColour : BackgroundColour);

    const QString &fileName = record.AsString(TKXData::dfFileName);
    // A missing NodeSelected callback counts as selected. When it answers false, or the file name
    // is empty, the cell keeps just its background.
    if ((m_context.NodeSelected && !m_context.NodeSelected()) || fileName.isEmpty())
        return;
    // Keeps the text one pixel inside the cell's right and bottom edges.
    const QRect textRect = cell.adjusted(0, 0, -1, -1);
    painter->save();
    switch (index.column()) {
    case NameColumn: {
        painter->setFont(NameFont(option.font));
        painter->setPen(NameColour);
        // Without a SEQName callback the display name is built with an empty sequence name.
        const QString seqName = m_context.SEQName ? m_context.SEQName() : QString();
        painter->drawText(textRect.adjusted(3, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          KXMViewRules::MeasurementDisplayName(fileName, seqName));
        break;
    }
    case DateColumn: {
        const QFont font = DateFont(option.font);
        painter->setFont(font);
        painter->setPen(selected ? NameColour : DateColour);
        const QString format = DateFormat(textRect.width(), font);
        const QString text = KXMViewRules::DateCellText(record.AsDateTime(TKXData::dfDate), m_context.Now(), format);
        // Only a date that fits is drawn: a cut-off date would read as another one. A
        // date in the column's format fits (it was chosen for the widest digits); an
        // age is measured.
        if (!format.isEmpty() || painter->fontMetrics().horizontalAdvance(text) <= textRect.width())
            painter->drawText(textRect.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        break;
    }
    case CheckColumn: {
        // Example: for a 60 by 24 cell at the origin, the box becomes 56 by 20 at (4, 1). Its
        // width is then set to the height, 20, and it is centred at left 20, one pixel above the
        // cell's middle.
        QRect box = cell.adjusted(2, 2, -2, -2).translated(2, -1);
        box.setWidth(box.height());
        box.moveLeft(cell.left() + (cell.width() - box.width()) / 2);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(NameColour, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
        if (selected) {
            // The tick runs from the box's left middle down to its bottom centre and up to its top
            // right, each point 4 pixels inside the edges.
            const QPoint start(box.left() + 4, box.top() + box.height() / 2);
            const QPoint bottom(box.left() + box.width() / 2, box.bottom() - 4);
            const QPoint end(box.right() - 4, box.top() + 4);
            painter->drawPolyline(QPolygon({start, bottom, end}));
        }
        break;
    }
    default: break;
    }
    // Pairs with the save above, so the fonts, pens and antialiasing set for one cell do not carry
    // over to the next.
    painter->restore();
}

// --- the list -------------------------------------------------------------------------------------

TKXMFilesGrid::TKXMFilesGrid(QWidget *parent) : QTableView(parent)
{
    // Qt keeps no selection of its own; the data's dfSelected field, drawn by the delegate, is the
    // only selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->hide();
    setShowGrid(false);
    // Every row is 24 pixels tall, and the user cannot resize it.
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    // Tab leaves the list instead of moving between its cells.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
}

// Null when the view shows no model or a model of another type; every caller checks for it.
kx::KxRecordTableModel *TKXMFilesGrid::RecordModel() const { return qobject_cast<kx::KxRecordTableModel *>(model()); }

void TKXMFilesGrid::SyncCursorFromView()
{
    // Copies the view's current row into the model's cursor; with no current index the cursor
    // stays where it is.
    if (kx::KxRecordTableModel *records = RecordModel())
        if (currentIndex().isValid())
            records->SetCurrentRow(currentIndex().row());
}

void TKXMFilesGrid::SyncViewFromCursor()
{
    kx::KxRecordTableModel *records = RecordModel();
    if (!records)
        return;
    const int row = records->CurrentRow();
    if (row < 0)
        return;
    // The view's current column is kept, or column 0 when there is none, so the focus cell does
    // not jump.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // Moving the view's current index must not move the cursor back and forth.
    const QSignalBlocker blocker(selectionModel());
    // NoUpdate changes only the current index and selects nothing.
    selectionModel()->setCurrentIndex(records->index(row, column), QItemSelectionModel::NoUpdate);
    viewport()->update();
}

void TKXMFilesGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Press row and column are remembered: a release counts as a click only on the same row, and
    // the column reported is the one pressed.
    m_pressedRow = index.isValid() ? index.row() : -1;
    m_pressedColumn = index.isValid() ? index.column() : -1;
    if (event->button() == Qt::LeftButton && index.isValid()) {
        setFocus(Qt::MouseFocusReason);
        // The press moves the current row and the cursor at once, while the selection changes only
        // on release through CellClicked.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        SyncCursorFromView();
        event->accept();
        return;
    }
    // Other buttons, and presses that miss every row, go to the table view.
    QTableView::mousePressEvent(event);
}

void TKXMFilesGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging over the list selects nothing; the click decides.
    event->accept();
}

void TKXMFilesGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Press and release on different rows make no click; moving between the columns of one row
    // still does, reported with the pressed column.
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() == m_pressedRow) {
        SyncCursorFromView();
        emit CellClicked(m_pressedColumn, event->modifiers());
        viewport()->update();
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void TKXMFilesGrid::keyPressEvent(QKeyEvent *event)
{
    // The cursor is synced before the signal, so its handlers start from the row the key leaves.
    SyncCursorFromView();
    emit KeyPressed(event->key(), event->modifiers());
    // Ctrl+A is not passed on to the table view; the view only repaints to show what the
    // KeyPressed handlers selected.
    if (event->key() == Qt::Key_A && event->modifiers().testFlag(Qt::ControlModifier)) {
        event->accept();
        viewport()->update();
        return;
    }
    // The list moves its row without Qt's own range selection.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        // The target row is clamped: Up on row 0 stays on row 0, and with no current row both keys
        // give row 0. With no rows at all, Down gives min(-1, 0) = -1, so nothing moves.
        const int next = event->key() == Qt::Key_Up ? std::max(0, row - 1) : std::min(model()->rowCount() - 1, row + 1);
        if (next >= 0) {
            // Keeps the current column, or column 0 when there is no current index.
            const QModelIndex target = model()->index(next, std::max(0, currentIndex().column()));
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
            scrollTo(target);
        }
        event->accept();
    } else {
        QTableView::keyPressEvent(event);
    }
    // Second sync: the cursor follows the new row before the key is released.
    SyncCursorFromView();
    viewport()->update();
}

void TKXMFilesGrid::keyReleaseEvent(QKeyEvent *event)
{
    // Synced before KeyReleased, so the selection rules act on the record the key reached.
    SyncCursorFromView();
    // Releasing a modifier key leaves the state without it (platforms differ in what
    // they report for that key itself).
    Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->key() == Qt::Key_Shift)
        modifiers &= ~Qt::ShiftModifier;
    else if (event->key() == Qt::Key_Control)
        modifiers &= ~Qt::ControlModifier;
    emit KeyReleased(event->key(), modifiers);
    viewport()->update();
    // The table view still gets the release after the signal.
    QTableView::keyReleaseEvent(event);
}
