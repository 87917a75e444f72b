/*
 * Implements a scrollable panel of caption-and-image buttons laid out in a grid, which highlights
 * the button under the mouse, keeps one selected in group style and lets buttons be reordered by
 * dragging. TzelButtonGroupGeometry is a plain snapshot of viewport size, button size, item count
 * and scrolled rows, from which layout, hit testing, drop places and key navigation are computed;
 * the group builds a new one for each use. TzelGrpButtonItems owns the items and reports changes
 * to the group per item or, between BeginUpdate and EndUpdate, once at the end, with the selection
 * followed by item ID. Scrolling moves whole rows, and m_hiddenRows mirrors the vertical bar's
 * value.
 */
#include "app/controls/ZelButtonGroup.h"

#include "app/controls/ZelGraphUtil.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QGesture>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

using ZelGraphUtil::GetHighLightColor;
using ZelGraphUtil::GetShadowColor;

// ===== TzelButtonGroupGeometry ==========================================================

int TzelButtonGroupGeometry::Columns() const
{
    // Full-size buttons fill the client width, so there is one column; otherwise as many whole
    // buttons as fit, at least one. A 250-pixel client with 80-pixel buttons gives 3 columns and a
    // 30-pixel remainder.
    if (FullSize || ButtonWidth <= 0)
        return 1;
    return std::max(1, ClientWidth / ButtonWidth);
}

int TzelButtonGroupGeometry::VisibleRows() const
{
    // Only whole rows count: a 95-pixel client with 20-pixel buttons shows 4 rows, and the partial
    // fifth is neither drawn nor hit.
    if (ButtonHeight <= 0 || ClientHeight <= 0)
        return 0;
    return ClientHeight / ButtonHeight;
}

int TzelButtonGroupGeometry::TotalRows() const
{
    const int columns = Columns();
    // Rounds up: 7 items in 3 columns take 3 rows; no items take none.
    return Count / columns + (Count % columns ? 1 : 0);
}

// The bar's page step: the visible rows capped at the total, and 0 when there is no bar.
int TzelButtonGroupGeometry::PageRows() const { return NeedsScrollBar() ? std::min(VisibleRows(), TotalRows()) : 0; }

// How many rows may scroll out at the top: 10 rows with 4 visible allow 6.
int TzelButtonGroupGeometry::MaxHiddenRows() const { return NeedsScrollBar() ? TotalRows() - PageRows() : 0; }

TRect TzelButtonGroupGeometry::ButtonRect(int index) const
{
    const int columns = Columns();
    // Positions are relative to the first visible button, so a button above it gets a negative top
    // and one below the view a top past the client height.
    const int i = index - FirstVisible();
    TRect rect;
    rect.Top = (i / columns) * ButtonHeight;
    rect.Bottom = rect.Top + ButtonHeight;
    if (FullSize) {
        rect.Left = 0;
        rect.Right = ClientWidth;
    } else {
        rect.Left = (i % columns) * ButtonWidth;
        rect.Right = rect.Left + ButtonWidth;
    }
    return rect;
}

int TzelButtonGroupGeometry::IndexAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= ClientWidth || y >= ClientHeight || ButtonHeight <= 0)
        return -1;
    const int columns = Columns();
    const int row = y / ButtonHeight;
    const int column = FullSize ? 0 : x / ButtonWidth;
    // In the 250-pixel client with 80-pixel buttons, x = 245 gives column 3 of 3, so no button is
    // hit.
    if (column >= columns)
        return -1;
    // A partly visible row is not drawn, so it is not hit either.
    if ((row + 1) * ButtonHeight > ClientHeight)
        return -1;
    const int index = FirstVisible() + row * columns + column;
    return index < Count ? index : -1;
}

int TzelButtonGroupGeometry::DropTargetAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= ClientWidth || y >= ClientHeight)
        return -1;
    const int index = IndexAt(x, y);
    if (index >= 0) {
        const TRect rect = ButtonRect(index);
        // In one column the place is chosen by the vertical half, in several columns by the
        // horizontal half. With 20-pixel rows, the button at top 40 and y = 52 gives the place
        // after it.
        const bool pastMiddle = Columns() == 1 ? y >= rect.Top + rect.Height() / 2 : x >= rect.Left + rect.Width() / 2;
        return pastMiddle ? index + 1 : index;
    }
    // Anywhere in an empty group is place 0.
    if (Count == 0)
        return 0;
    // The free place after the last button: right of it in its row (anywhere in
    // that row in full-size mode) or below that row.
    const TRect last = ButtonRect(Count - 1);
    const bool inLastRow = y >= last.Top && y < last.Bottom;
    // Count means after the last button; other free places, such as the remainder right of a full
    // row, are no target (-1).
    if ((inLastRow && (FullSize || x >= last.Right)) || y >= last.Bottom)
        return Count;
    return -1;
}

int TzelButtonGroupGeometry::KeyTarget(int current, int key) const
{
    if (Count <= 0)
        return -1;
    int step = 0;
    switch (key) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -Columns(); break;
    case Qt::Key_Down: step = Columns(); break;
    case Qt::Key_PageUp: step = -VisibleRows(); break;
    case Qt::Key_PageDown: step = VisibleRows(); break;
    case Qt::Key_Home: step = -current; break;
    case Qt::Key_End: step = Count - 1 - current; break;
    default: return -1;
    }
    // Every step is clamped into 0..Count-1, and a key that leaves the index where it is gives -1,
    // so the caller does nothing at an edge. From no current button (-1), Left, Right and Home all
    // land on 0.
    const int target = std::clamp(current + step, 0, Count - 1);
    return target == current ? -1 : target;
}

// ===== TzelGrpButtonItem ================================================================

TzelGrpButtonItem::TzelGrpButtonItem(TzelGrpButtonItems *collection, int id) : m_collection(collection), m_id(id) {}

// Found by a linear search of the collection, so it stays right after inserts, deletes and moves.
int TzelGrpButtonItem::Index() const { return m_collection->IndexOf(this); }

TzelButtonGroup *TzelGrpButtonItem::ButtonGroup() const { return m_collection->Group(); }

// Setting the same value again reports nothing and repaints nothing.
void TzelGrpButtonItem::SetCaption(const QString &value)
{
    if (m_caption == value)
        return;
    m_caption = value;
    Changed();
}

void TzelGrpButtonItem::SetImageIndex(int value)
{
    if (m_imageIndex == value)
        return;
    m_imageIndex = value;
    Changed();
}

void TzelGrpButtonItem::SetAction(QAction *value)
{
    // SetAction always reports a change, even for the same action, and keeps a caption already
    // set; clearing the action keeps a caption taken from it.
    m_action = value;
    // An action lends its text to an item without a caption of its own.
    if (value && m_caption.isEmpty())
        m_caption = value->text();
    Changed();
}

void TzelGrpButtonItem::ScrollIntoView()
{
    if (TzelButtonGroup *group = ButtonGroup())
        group->ScrollIntoView(Index());
}

// While the collection is being updated single-item repaints are dropped, as EndUpdate reports the
// whole collection once.
void TzelGrpButtonItem::Changed()
{
    if (m_collection->m_updateCount == 0)
        if (TzelButtonGroup *group = ButtonGroup())
            group->ItemChanged(Index());
}

// ===== TzelGrpButtonItems ===============================================================

int TzelGrpButtonItems::IndexOf(const TzelGrpButtonItem *item) const
{
    // Items are compared by address; the search is linear in the item count.
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == item)
            return i;
    return -1;
}

TzelGrpButtonItem *TzelGrpButtonItems::Add() { return Insert(-1); }

TzelGrpButtonItem *TzelGrpButtonItems::Insert(int index)
{
    // Each new item takes the next ID of the collection; IDs are what selection and focus are
    // found again by when positions change.
    auto item = std::make_unique<TzelGrpButtonItem>(this, m_nextID++);
    TzelGrpButtonItem *result = item.get();
    // A negative or too large index appends; Add passes -1.
    const int at = index < 0 || index > Count() ? Count() : index;
    m_items.insert(m_items.begin() + at, std::move(item));
    Changed();
    return result;
}

void TzelGrpButtonItems::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TzelGrpButtonItems::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    Changed();
}

void TzelGrpButtonItems::Move(int from, int to)
{
    MoveQuietly(from, to);
    Changed();
}

void TzelGrpButtonItems::MoveQuietly(int from, int to)
{
    // Out-of-range or equal positions are ignored. The move reports nothing, so its caller must
    // fix its own indexes and repaint, as DropAt does.
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // The item is taken out and put back at `to`, so `to` is its index in the final list: moving 1
    // to 3 among five items gives the order 0, 2, 3, 1, 4.
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
}

void TzelGrpButtonItems::BeginUpdate()
{
    // Only the outermost call records the selected item's ID, before positions change;
    // ItemsChanged then finds the item again by that ID. Nested calls only count.
    if (m_updateCount++ == 0) {
        m_selectedItemID = -1;
        if (m_group) {
            const int selected = m_group->EffectiveItemIndex();
            if (selected >= 0)
                m_selectedItemID = Items(selected)->ID();
        }
    }
}

void TzelGrpButtonItems::EndUpdate()
{
    // A surplus EndUpdate is ignored; the report goes out when the count returns to zero.
    if (m_updateCount > 0 && --m_updateCount == 0)
        Changed();
}

void TzelGrpButtonItems::Changed()
{
    // Without a group, as after the group's destructor has run, changes go nowhere.
    if (m_updateCount == 0 && m_group)
        m_group->ItemsChanged();
}

// ===== TzelButtonGroup ==================================================================

TzelButtonGroup::TzelButtonGroup(QWidget *parent)
    : QAbstractScrollArea(parent), m_items(this), m_autoScrollTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("zelButtonGroup"));
    viewport()->setObjectName(QStringLiteral("Viewport"));
    verticalScrollBar()->setObjectName(QStringLiteral("VertScrollBar"));
    horizontalScrollBar()->setObjectName(QStringLiteral("HorzScrollBar"));
    m_autoScrollTimer->setObjectName(QStringLiteral("AutoScrollTimer"));
    setFrameStyle(QFrame::NoFrame);
    // Both bars start off; UpdateScrollRange turns the vertical bar on when the rows need it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking lets mouseMoveEvent set the hot button with no button pressed; the
    // opaque-paint flag relies on paintEvent filling the whole viewport first.
    viewport()->setMouseTracking(true);
    viewport()->grabGesture(Qt::PanGesture);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The background starts as the palette's button colour; SetColor also derives the caption
    // colour from it.
    SetColor(palette().color(QPalette::Button));
    resize(100, 100);
    connect(m_autoScrollTimer, &QTimer::timeout, this, &TzelButtonGroup::AutoScrollStep);
}

TzelButtonGroup::~TzelButtonGroup()
{
    // The items must not call back into a half-destroyed control.
    m_items.m_group = nullptr;
}

void TzelButtonGroup::SetButtonOptions(TzelGrpButtonOptions value)
{
    if (m_options == value)
        return;
    m_options = value;
    // Leaving group style clears the selection, since only group style keeps one.
    if (!(value & gboGroupStyle))
        m_itemIndex = -1;
    UpdateScrollRange();
    viewport()->update();
}

void TzelButtonGroup::SetButtonWidth(int value)
{
    // Zero, negative and unchanged sizes are ignored.
    if (value <= 0 || value == m_buttonWidth)
        return;
    m_buttonWidth = value;
    // The rows change with the size: the scroll range must follow at once, not
    // only at the next resize.
    UpdateScrollRange();
}

void TzelButtonGroup::SetButtonHeight(int value)
{
    if (value <= 0 || value == m_buttonHeight)
        return;
    m_buttonHeight = value;
    // The rows change with the size: the scroll range must follow at once, not
    // only at the next resize.
    UpdateScrollRange();
}

void TzelButtonGroup::SetBorderStyle(TBorderStyle value)
{
    if (m_borderStyle == value)
        return;
    m_borderStyle = value;
    // A single border draws a sunken styled frame, which narrows the viewport and so can change
    // the rows.
    setFrameStyle(value == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    UpdateScrollRange();
}

void TzelButtonGroup::SetColor(const QColor &value)
{
    m_color = value;
    m_captionColor = ZelGraphUtil::CaptionColorFor(value);
    viewport()->update();
}

void TzelButtonGroup::SetImages(const QList<QPixmap> &value)
{
    m_images = value;
    viewport()->update();
}

void TzelButtonGroup::SetItemIndex(int value)
{
    // Outside group style there is no selection to set. The old selection, old focus and new
    // button are repainted, as focus moves with the selection; OnChange fires for each real
    // change, by keyboard or by click.
    if (!(m_options & gboGroupStyle) || value == m_itemIndex)
        return;
    const int oldIndex = m_itemIndex;
    const int oldFocus = m_focusIndex;
    m_itemIndex = value;
    m_focusIndex = value;
    UpdateButton(oldIndex);
    UpdateButton(oldFocus);
    UpdateButton(value);
    if (OnChange)
        OnChange(this);
}

void TzelButtonGroup::SetDragIndex(int value)
{
    m_dragIndex = value;
    // A valid index marks a drag in progress, which ItemsChanged then leaves alone.
    m_dragStarted = value >= 0;
}

TzelButtonGroupGeometry TzelButtonGroup::Geometry() const
{
    // A fresh snapshot on each call, so it reflects the current viewport size, options, count and
    // scroll position.
    TzelButtonGroupGeometry g;
    g.ClientWidth = viewport()->width();
    g.ClientHeight = viewport()->height();
    g.ButtonWidth = m_buttonWidth;
    g.ButtonHeight = m_buttonHeight;
    g.FullSize = bool(m_options & gboFullSize);
    g.Count = m_items.Count();
    g.HiddenRows = m_hiddenRows;
    return g;
}

int TzelButtonGroup::IndexOfButton(const QString &ACaption) const
{
    // First exact caption match, -1 when none.
    for (int i = 0; i < m_items.Count(); ++i)
        if (m_items[i]->Caption() == ACaption)
            return i;
    return -1;
}

int TzelButtonGroup::IndexOfButtonAt(int X, int Y) const { return Geometry().IndexAt(X, Y); }

TRect TzelButtonGroup::GetButtonRect(int Index) const { return Geometry().ButtonRect(Index); }

void TzelButtonGroup::ScrollIntoView(int Index)
{
    if (!ValidIndex(Index))
        return;
    TzelButtonGroupGeometry g = Geometry();
    const int columns = g.Columns();
    // Example with one column, 5 hidden rows and index 2: the loop stops at 1 hidden row, leaving
    // button 2 in the second visible row.
    if (Index < g.FirstVisible()) {
        // Up one row at a time while the first visible button is still at or after
        // the index, so the button ends in the second visible row when possible.
        while (m_hiddenRows > 0 && m_hiddenRows * columns >= Index)
            if (!ScrollBy(-1))
                break;
        return;
    }
    const int visible = g.VisibleRows() * columns;
    // Otherwise scroll down a row at a time until the index falls within the whole visible rows;
    // ScrollBy returning false at the end of the range stops either loop.
    while (Index >= m_hiddenRows * columns + visible)
        if (!ScrollBy(1))
            break;
}

bool TzelButtonGroup::ScrollBy(int rows)
{
    // Returns whether the rows moved, which is false at either end of the range.
    const int before = m_hiddenRows;
    SetHiddenRows(m_hiddenRows + rows);
    return m_hiddenRows != before;
}

void TzelButtonGroup::SetHiddenRows(int rows)
{
    // Clamped to 0..MaxHiddenRows, so callers may ask past either end.
    const int clamped = std::clamp(rows, 0, Geometry().MaxHiddenRows());
    if (clamped == m_hiddenRows)
        return;
    // The scroll bar reports back through scrollContentsBy.
    verticalScrollBar()->setValue(clamped);
    // The bar's signal normally sets m_hiddenRows through scrollContentsBy first; this covers the
    // case where it did not, such as a bar whose range could not hold the value.
    if (m_hiddenRows != clamped) {
        m_hiddenRows = clamped;
        viewport()->update();
    }
}

void TzelButtonGroup::scrollContentsBy(int, int)
{
    // The pixel deltas are ignored: the bar's value is the number of hidden rows.
    const int value = verticalScrollBar()->value();
    if (value == m_hiddenRows)
        return;
    m_hiddenRows = value;
    viewport()->update();
}

void TzelButtonGroup::Assign(const TzelButtonGroup &source)
{
    // Between BeginUpdate and EndUpdate the copied items report nothing, and EndUpdate sends one
    // ItemsChanged. Captions, hints, images, actions, tags and item click handlers are copied;
    // sizes are set directly and options through their setter, which updates the scroll range.
    m_items.BeginUpdate();
    m_items.Clear();
    for (int i = 0; i < source.m_items.Count(); ++i) {
        const TzelGrpButtonItem *from = source.m_items[i];
        TzelGrpButtonItem *to = m_items.Add();
        to->SetCaption(from->Caption());
        to->SetHint(from->Hint());
        to->SetImageIndex(from->ImageIndex());
        to->SetAction(from->Action());
        to->SetTag(from->Tag());
        to->OnClick = from->OnClick;
    }
    m_buttonHeight = source.m_buttonHeight;
    m_buttonWidth = source.m_buttonWidth;
    SetButtonOptions(source.m_options);
    m_items.EndUpdate();
}

void TzelButtonGroup::DoClick(int Index)
{
    if (!ValidIndex(Index))
        return;
    // The focus moves to the clicked button before any handler runs, repainting old and new focus.
    const int oldFocus = m_focusIndex;
    m_focusIndex = Index;
    UpdateButton(oldFocus);
    UpdateButton(Index);
    TzelGrpButtonItem *item = m_items[Index];
    // Exactly one handler runs: the item's own before its action, the group's only
    // for an item with neither.
    if (item->OnClick && item->Action())
        item->OnClick(item);
    else if (QAction *action = item->Action())
        action->trigger();
    else if (item->OnClick)
        item->OnClick(item);
    else if (OnButtonClicked)
        OnButtonClicked(this, Index);
}

void TzelButtonGroup::ItemsChanged()
{
    int selected = -1;
    // The item recorded by BeginUpdate is looked up by ID; if it is gone, or none was recorded,
    // selection and focus are cleared. An item found outside group style leaves the selection as
    // it is.
    if (m_items.m_selectedItemID >= 0)
        for (int i = 0; i < m_items.Count(); ++i)
            if (m_items[i]->ID() == m_items.m_selectedItemID)
                selected = i;
    if (selected < 0) {
        m_itemIndex = -1;
        m_focusIndex = -1;
    } else if (m_options & gboGroupStyle) {
        m_itemIndex = selected;
    }
    // Indexes of the mouse may name other buttons now.
    m_hotIndex = -1;
    m_downIndex = -1;
    // A drag in progress keeps its index; otherwise a press waiting to become a drag is forgotten.
    if (!m_dragStarted)
        m_dragIndex = -1;
    UpdateScrollRange();
    viewport()->update();
}

void TzelButtonGroup::ItemChanged(int index) { UpdateButton(index); }

void TzelButtonGroup::UpdateScrollRange()
{
    // Changing the bar policy resizes the viewport, which comes back here through resizeEvent; the
    // flag turns those nested calls away. Resetting m_hiddenRows means every range update scrolls
    // back to the top.
    static thread_local bool updating = false;
    if (updating)
        return;
    updating = true;
    // Showing or hiding the bar changes the client width, and so the columns of a
    // group that is not full-size: a second pass settles it.
    for (int pass = 0; pass < 2; ++pass) {
        m_hiddenRows = 0;
        const TzelButtonGroupGeometry g = Geometry();
        QScrollBar *bar = verticalScrollBar();
        // Blocking the bar's signals keeps setRange and setValue from reaching scrollContentsBy
        // while rows are being reset.
        const QSignalBlocker block(bar);
        if (!g.NeedsScrollBar()) {
            bar->setRange(0, 0);
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        } else {
            bar->setRange(0, g.MaxHiddenRows());
            bar->setPageStep(g.PageRows());
            bar->setSingleStep(1);
            bar->setValue(0);
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
    }
    updating = false;
    viewport()->update();
}

void TzelButtonGroup::UpdateButton(int index)
{
    if (!ValidIndex(index))
        return;
    const TRect r = GetButtonRect(index);
    viewport()->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TzelButtonGroup::SetHotIndex(int index)
{
    if (index == m_hotIndex)
        return;
    const int old = m_hotIndex;
    m_hotIndex = index;
    UpdateButton(old);
    UpdateButton(index);
    // OnHotButton hears every change of the hot button, including -1 when the mouse leaves all
    // buttons.
    if (OnHotButton)
        OnHotButton(this, index);
}

TButtonDrawState TzelButtonGroup::StateOf(int index) const
{
    TButtonDrawState state;
    // A button looks down only while the mouse is also over it, so moving off a pressed button
    // shows it unpressed.
    if (index == m_hotIndex) {
        state |= bdsHot;
        if (index == m_downIndex)
            state |= bdsDown;
    }
    if (index == EffectiveItemIndex())
        state |= bdsSelected;
    // A button shows at most one insert mark, checked in this order.
    if (index == m_insertTop)
        state |= bdsInsertTop;
    else if (index == m_insertBottom)
        state |= bdsInsertBottom;
    else if (index == m_insertRight)
        state |= bdsInsertRight;
    else if (index == m_insertLeft)
        state |= bdsInsertLeft;
    // The focus mark shows only while the group has the keyboard focus.
    if (index == m_focusIndex && hasFocus())
        state |= bdsFocused;
    return state;
}

void TzelButtonGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_color);
    const TzelButtonGroupGeometry g = Geometry();
    const int first = g.FirstVisible();
    // Only whole visible rows are drawn, matching IndexAt, which does not hit a partial row.
    const int last = std::min(m_items.Count(), first + g.VisibleRows() * g.Columns());
    for (int i = first; i < last; ++i)
        DrawButton(painter, i, g.ButtonRect(i), StateOf(i));
    // The drag image follows the pointer, offset by the hot spot StartDrag computed, and is hidden
    // while the pointer is outside the viewport.
    if (m_dragStarted && !m_dragImage.isNull() && viewport()->rect().contains(m_dragPos))
        painter.drawPixmap(m_dragPos - m_dragHotSpot, m_dragImage);
}

void TzelButtonGroup::DrawButton(QPainter &painter, int index, const TRect &rect, TButtonDrawState state)
{
    // An OnDrawButton handler replaces all of the drawing below.
    if (OnDrawButton) {
        OnDrawButton(this, index, painter, rect, state);
        return;
    }
    const TzelGrpButtonItem *item = m_items[index];
    painter.setFont(font());
    QColor fill = m_color;
    // Hot wins over selected, focused and down for the fill colour.
    if (state & bdsHot)
        fill = GetShadowColor(m_color, -25);
    else if (state & (bdsSelected | bdsFocused | bdsDown))
        fill = GetHighLightColor(m_color, 19);
    if (OnBeforeDrawButton)
        OnBeforeDrawButton(this, index, painter, rect, state);

    painter.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), fill);
    // Content is laid out 2 pixels in from the sides and 1 from the top and bottom; a pressed
    // button shifts text and image one pixel right and down.
    const TRect inset{rect.Left + 2, rect.Top + 1, rect.Right - 2, rect.Bottom - 1};
    const bool down = state & bdsDown;
    const int textHeight = painter.fontMetrics().height();
    int textLeft = inset.Left + 4;
    // Text is centred vertically, but never above the inset's top when the font is taller than the
    // button.
    int textTop = std::max(inset.Top, inset.Top + (inset.Height() - textHeight) / 2);
    if (down) {
        ++textLeft;
        ++textTop;
    }

    int textOffset = 0;
    // OnDrawIcon draws the image itself and sets textOffset to push the caption right; otherwise
    // an image index outside the image list draws no image.
    if (OnDrawIcon) {
        OnDrawIcon(this, index, painter, inset, state, textOffset);
    } else if (item->ImageIndex() >= 0 && item->ImageIndex() < m_images.size()) {
        const QPixmap &image = m_images.at(item->ImageIndex());
        const int imageTop = std::max(inset.Top, inset.Top + (inset.Height() - image.height()) / 2) + (down ? 1 : 0);
        painter.drawPixmap(textLeft - 1, imageTop, image);
        textOffset = image.width() + 1;
    }

    // Insert marks are 2-pixel bars in a shade of the button's own fill, on the side where the
    // dragged button would land.
    const QColor markColor = GetShadowColor(fill, -50);
    if (state & bdsInsertLeft)
        painter.fillRect(QRect(inset.Left - 2, inset.Top, 2, inset.Height()), markColor);
    else if (state & bdsInsertTop)
        painter.fillRect(QRect(inset.Left, inset.Top - 1, inset.Width(), 2), markColor);
    else if (state & bdsInsertRight)
        painter.fillRect(QRect(inset.Right, inset.Top, 2, inset.Height()), markColor);
    else if (state & bdsInsertBottom)
        painter.fillRect(QRect(inset.Left, inset.Bottom - 1, inset.Width(), 2), markColor);

    // A separator is a 1-pixel line across the middle, inset by the image offset on both sides,
    // and has no caption.
    if (item->IsSeparator()) {
        const int y = inset.Top + inset.Height() / 2;
        painter.fillRect(QRect(inset.Left + textOffset, y, inset.Width() - 2 * textOffset, 1),
                         GetHighLightColor(m_color, 19));
    } else if (m_options & gboShowCaptions) {
        const QRect textRect(QPoint(textLeft + textOffset, textTop), QPoint(inset.Right - 2, inset.Bottom - 2));
        painter.setPen(m_captionColor);
        // Captions are names from files as well: plain text, cut with an ellipsis.
        const QString text = painter.fontMetrics().elidedText(item->Caption(), Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    if (OnAfterDrawButton)
        OnAfterDrawButton(this, index, painter, rect, state);
    painter.setBrush(m_color);
}

void TzelButtonGroup::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size can change the columns and visible rows; UpdateScrollRange also scrolls
    // back to the top.
    UpdateScrollRange();
}

void TzelButtonGroup::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A press always takes the focus and cancels any drag left over; its position is kept for the
    // drag threshold.
    setFocus(Qt::MouseFocusReason);
    m_dragStarted = false;
    const QPoint pos = event->position().toPoint();
    const int index = IndexOfButtonAt(pos.x(), pos.y());
    // A press on the selected button presses nothing, so its release clicks nothing.
    m_downIndex = index >= 0 && index == EffectiveItemIndex() ? -1 : index;
    UpdateButton(m_downIndex);
    if (m_options & gboAllowReorder)
        m_dragIndex = index;
    m_dragStartPos = pos;
    event->accept();
}

void TzelButtonGroup::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_mouseInside = viewport()->rect().contains(pos);
    // While dragging, moves only steer the drag; the hot button is not tracked.
    if (m_dragStarted) {
        DragMove(pos);
        return;
    }
    if ((m_options & gboAllowReorder) && m_dragIndex >= 0 && (event->buttons() & Qt::LeftButton)) {
        const int threshold = QApplication::startDragDistance();
        const QPoint delta = pos - m_dragStartPos;
        // Either axis reaching the threshold starts the drag, not the diagonal distance.
        if (std::abs(delta.x()) >= threshold || std::abs(delta.y()) >= threshold) {
            StartDrag(pos);
            return;
        }
    }
    int hot = IndexOfButtonAt(pos.x(), pos.y());
    // Separators never become hot.
    if (hot >= 0 && m_items[hot]->IsSeparator())
        hot = -1;
    SetHotIndex(hot);
}

void TzelButtonGroup::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (m_dragStarted) {
        DropAt(pos);
        EndDrag();
        return;
    }
    // A click needs press and release on the same non-separator button; moving off and back on
    // before release still clicks.
    const int index = m_downIndex;
    m_downIndex = -1;
    m_dragIndex = -1;
    // The QPointer notices if a click handler deletes the group, after which no member may be
    // touched.
    const QPointer<TzelButtonGroup> self(this);
    if (index >= 0 && index == IndexOfButtonAt(pos.x(), pos.y()) && !m_items[index]->IsSeparator()) {
        UpdateButton(index);
        const int itemID = m_items[index]->ID();
        DoClick(index);
        // The handler may have changed the buttons: select the clicked one only
        // when it is still where it was.
        if (!self)
            return;
        if ((m_options & gboGroupStyle) && ValidIndex(index) && m_items[index]->ID() == itemID)
            SetItemIndex(index);
    }
    // The group's OnClick fires for each left release that ends no drag, including one off any
    // button.
    if (self && OnClick)
        OnClick(this);
}

void TzelButtonGroup::wheelEvent(QWheelEvent *event)
{
    SetHotIndex(-1);
    const QPoint angle = event->angleDelta();
    // Sideways wheels scroll the one direction there is.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Each 120 units of wheel angle is one step; smaller high-resolution deltas still give one
    // step in their direction: 240 gives 2, 60 gives 1, -30 gives -1.
    const int steps = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
    if (steps != 0 && Geometry().NeedsScrollBar()) {
        // Ctrl makes each step a page of rows; a positive delta, the wheel turned away from the
        // user, scrolls up.
        const int rows = event->modifiers() & Qt::ControlModifier ? Geometry().PageRows() : 1;
        ScrollBy(-steps * rows);
    }
    // The event is accepted even when nothing scrolls, so the wheel never passes to a parent.
    event->accept();
}

void TzelButtonGroup::keyPressEvent(QKeyEvent *event)
{
    const bool groupStyle = m_options & gboGroupStyle;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // Enter and Space click the selected button in group style, else the focused one; with
        // neither, or on a separator, the key goes to the base class.
        int target = groupStyle ? EffectiveItemIndex() : -1;
        if (target < 0 && ValidIndex(m_focusIndex))
            target = m_focusIndex;
        if (target >= 0 && !m_items[target]->IsSeparator()) {
            DoClick(target);
            event->accept();
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Navigation starts from the selection in group style and from the focus otherwise; from
        // -1 it lands on the first button.
        const int current = groupStyle ? EffectiveItemIndex() : m_focusIndex;
        const int target = Geometry().KeyTarget(current, key);
        if (target >= 0) {
            ScrollIntoView(target);
            // The keyboard selects without clicking: OnChange, no handler.
            if (groupStyle) {
                SetItemIndex(target);
            } else {
                const int old = m_focusIndex;
                m_focusIndex = target;
                UpdateButton(old);
                UpdateButton(target);
            }
        }
        // The key is consumed even at an edge where nothing moves.
        event->accept();
        return;
    }
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void TzelButtonGroup::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The first button takes the focus mark when the group gains focus with none; the mark is
    // repainted on gaining and on losing focus.
    if (m_focusIndex < 0 && m_items.Count() > 0)
        m_focusIndex = 0;
    UpdateButton(m_focusIndex);
}

void TzelButtonGroup::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    UpdateButton(m_focusIndex);
}

QString TzelButtonGroup::ButtonHint(int Index) const
{
    if (!ValidIndex(Index))
        return {};
    const TzelGrpButtonItem *item = m_items[Index];
    // The item's own hint comes first, then its action's tool tip, then its caption.
    if (!item->Hint().isEmpty())
        return item->Hint();
    if (item->Action() && !item->Action()->toolTip().isEmpty())
        return item->Action()->toolTip();
    return item->Caption();
}

bool TzelButtonGroup::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int index = IndexOfButtonAt(help->pos().x(), help->pos().y());
        // Over empty space or a separator any shown tip is hidden and the event is still consumed.
        if (index < 0 || m_items[index]->IsSeparator()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const TRect r = GetButtonRect(index);
        // The hint stays while the mouse stays in the button.
        QToolTip::showText(help->globalPos(), ButtonHint(index), viewport(),
                           QRect(r.Left, r.Top, r.Width(), r.Height()));
        return true;
    }
    case QEvent::Gesture:
        // Only the sign of the vertical move counts, not its distance; events without a pan
        // gesture go to the base class.
        if (auto *pan = static_cast<QPanGesture *>(static_cast<QGestureEvent *>(event)->gesture(Qt::PanGesture))) {
            // Each step of a pan scrolls one row: up when the finger moves down.
            if (pan->state() == Qt::GestureUpdated && pan->delta().y() != 0)
                ScrollBy(pan->delta().y() > 0 ? -1 : 1);
            event->accept();
            return true;
        }
        break;
    case QEvent::Leave:
        m_mouseInside = false;
        SetHotIndex(-1);
        // Leaving the viewport during a drag removes the insert marks and stops the auto-scroll;
        // the drag goes on until the release.
        if (m_dragStarted) {
            ClearInsertMarks();
            m_autoScrollTimer->stop();
        }
        break;
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ----- reordering ------------------------------------------------------------------------

void TzelButtonGroup::StartDrag(const QPoint &pos)
{
    if (!ValidIndex(m_dragIndex))
        return;
    const int threshold = QApplication::startDragDistance();
    const TRect rect = GetButtonRect(m_dragIndex);
    // The hot spot is the pointer's offset within the button at the press, less the start distance
    // on both axes.
    m_dragHotSpot = m_dragStartPos - QPoint(rect.Left, rect.Top) - QPoint(threshold, threshold);
    m_dragStarted = true;
    // From here m_dragStartPos holds the pointer position where the drag began.
    m_dragStartPos = pos;
    // The pressed and hot looks are cleared so the dragged button does not show as clicked.
    m_downIndex = -1;
    SetHotIndex(-1);
    // The drag image: the button as it looks, marked as dragged.
    m_dragImage = QPixmap(std::max(1, rect.Width()), std::max(1, rect.Height()));
    m_dragImage.fill(m_color);
    {
        QPainter painter(&m_dragImage);
        TButtonDrawState state = bdsDragged;
        if (m_dragIndex == EffectiveItemIndex())
            state |= bdsSelected;
        // The image uses the normal button drawing, so OnDrawButton and the other draw handlers
        // shape it too.
        DrawButton(painter, m_dragIndex, TRect{0, 0, rect.Width(), rect.Height()}, state);
    }
    DragMove(pos);
}

void TzelButtonGroup::DragMove(const QPoint &pos)
{
    m_dragPos = pos;
    viewport()->update();
    // Outside the viewport nothing is marked or scrolled, and a release there drops nothing.
    if (!viewport()->rect().contains(pos)) {
        ClearInsertMarks();
        m_autoScrollTimer->stop();
        m_autoScrollDirection = 0;
        return;
    }
    const TzelButtonGroupGeometry g = Geometry();
    const int height = viewport()->height();
    int direction = 0;
    int distance = 0;
    // Within AutoScrollMargin of the bottom or top edge, and only while rows remain to scroll that
    // way, the list scrolls instead of showing a drop place; closer than FastAutoScrollMargin it
    // uses the faster interval.
    if (pos.y() >= height - AutoScrollMargin && m_hiddenRows < g.MaxHiddenRows()) {
        direction = 1;
        distance = height - 1 - pos.y();
    } else if (pos.y() < AutoScrollMargin && m_hiddenRows > 0) {
        direction = -1;
        distance = pos.y();
    }
    if (direction != 0) {
        ClearInsertMarks();
        const int interval = distance < FastAutoScrollMargin ? FastAutoScrollInterval : AutoScrollInterval;
        // A new direction or a stopped timer scrolls one row at once and restarts the timer;
        // otherwise only the interval is adjusted, so a steady pointer keeps its rhythm.
        if (direction != m_autoScrollDirection || !m_autoScrollTimer->isActive()) {
            m_autoScrollDirection = direction;
            ScrollBy(direction);
            m_autoScrollTimer->start(interval);
        } else if (m_autoScrollTimer->interval() != interval) {
            m_autoScrollTimer->setInterval(interval);
        }
        return;
    }
    m_autoScrollTimer->stop();
    m_autoScrollDirection = 0;
    const int target = g.DropTargetAt(pos.x(), pos.y());
    // Dropping at the dragged button's own place or just after it leaves the order unchanged, so
    // neither is marked; a group of one item has nothing to reorder.
    const bool accepted = target >= 0 && target != m_dragIndex && target != m_dragIndex + 1 && m_items.Count() > 1;
    if (accepted)
        SetInsertMarks(target);
    else
        ClearInsertMarks();
}

void TzelButtonGroup::AutoScrollStep()
{
    // Stops once the drag has ended or the end of the range is reached.
    if (!m_dragStarted || !ScrollBy(m_autoScrollDirection)) {
        m_autoScrollTimer->stop();
        m_autoScrollDirection = 0;
    }
}

void TzelButtonGroup::DropAt(const QPoint &pos)
{
    ClearInsertMarks();
    if (!viewport()->rect().contains(pos) || !ValidIndex(m_dragIndex))
        return;
    const int target = Geometry().DropTargetAt(pos.x(), pos.y());
    if (target < 0 || target == m_dragIndex || target == m_dragIndex + 1 || m_items.Count() <= 1)
        return;
    const int oldIndex = m_dragIndex;
    // A target after the dragged button still counts the button itself, which leaves its place
    // first: dragging index 1 to target 4 moves it to index 3.
    const int newIndex = target > oldIndex ? target - 1 : target;
    const int selected = EffectiveItemIndex();
    // Selection and focus are recorded by ID and found again after the move, instead of a full
    // ItemsChanged that would also reset the scroll position.
    const int selectedID = selected >= 0 ? m_items[selected]->ID() : -1;
    const int focusID = ValidIndex(m_focusIndex) ? m_items[m_focusIndex]->ID() : -1;
    m_items.MoveQuietly(oldIndex, newIndex);
    for (int i = 0; i < m_items.Count(); ++i) {
        if (m_items[i]->ID() == selectedID)
            m_itemIndex = i;
        if (m_items[i]->ID() == focusID)
            m_focusIndex = i;
    }
    viewport()->update();
    if (OnReorderButton)
        OnReorderButton(this, oldIndex, newIndex);
}

void TzelButtonGroup::EndDrag()
{
    // Runs after each drop, accepted or not, resetting drag state, image, timer and marks in one
    // place.
    m_dragStarted = false;
    m_dragIndex = -1;
    m_dragImage = QPixmap();
    m_autoScrollTimer->stop();
    m_autoScrollDirection = 0;
    ClearInsertMarks();
    viewport()->update();
}

void TzelButtonGroup::SetInsertMarks(int target)
{
    ClearInsertMarks();
    // In one column the marks go above the target and below the button before it; in several
    // columns left of the target and right of the one before. Target 3 marks button 3's top and
    // button 2's bottom; target Count marks only the last button.
    if (Geometry().Columns() == 1) {
        m_insertTop = target < m_items.Count() ? target : -1;
        m_insertBottom = target - 1;
    } else {
        m_insertLeft = target < m_items.Count() ? target : -1;
        m_insertRight = target - 1;
    }
    viewport()->update();
}

void TzelButtonGroup::ClearInsertMarks()
{
    // Repaints only when a mark was set.
    if (m_insertLeft < 0 && m_insertTop < 0 && m_insertRight < 0 && m_insertBottom < 0)
        return;
    m_insertLeft = m_insertTop = m_insertRight = m_insertBottom = -1;
    viewport()->update();
}
