#pragma once
// A vertical list of flat buttons used as a page or section selector: the settings
// dialog's and the project editor's page lists and the shift editor's schema list.
//
// One button can be the selected one (group style), the mouse-over button is drawn
// hot, the keyboard moves the selection without clicking, a vertical scroll bar
// appears when the buttons do not fit, and buttons can be reordered by dragging.
// A click on the selected button does nothing; any other click runs exactly one
// handler (the item's own, its action, or the group's OnButtonClicked) and only
// then moves the selection, so OnChange comes after the handler. The group's
// OnClick follows every left-button release.
//
// The arithmetic of the layout (rectangles, hit test, scroll range, keyboard and
// drop targets) is TzelButtonGroupGeometry, a value type without widgets.
#include "core/platform/KxTypes.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFlags>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QPainter;
class QTimer;
class TzelButtonGroup;

// --- options and drawing state -------------------------------------------------------

enum TzelGrpButtonOption {
    gboAllowReorder = 0x1, // buttons can be dragged to a new position
    gboFullSize = 0x2,     // one column; every button as wide as the client area
    gboGroupStyle = 0x4,   // a clicked button becomes the selected one (ItemIndex)
    gboShowCaptions = 0x8, // captions are drawn
};
Q_DECLARE_FLAGS(TzelGrpButtonOptions, TzelGrpButtonOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TzelGrpButtonOptions)

enum TButtonDrawStateFlag {
    bdsSelected = 0x1,
    bdsHot = 0x2,
    bdsFocused = 0x4,
    bdsDown = 0x8,
    bdsDragged = 0x10,
    bdsInsertLeft = 0x20,
    bdsInsertTop = 0x40,
    bdsInsertRight = 0x80,
    bdsInsertBottom = 0x100,
};
Q_DECLARE_FLAGS(TButtonDrawState, TButtonDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TButtonDrawState)

// --- the layout arithmetic -------------------------------------------------------------

// The layout of `Count` buttons of ButtonWidth x ButtonHeight in a client area of
// ClientWidth x ClientHeight with HiddenRows rows scrolled away above. Only whole
// rows are visible: a partly visible row is neither drawn nor hit.
struct TzelButtonGroupGeometry
{
    int ClientWidth = 0;
    int ClientHeight = 0;
    int ButtonWidth = 24;
    int ButtonHeight = 24;
    bool FullSize = true;
    int Count = 0;
    int HiddenRows = 0;

    // 1 in full-size mode, else the buttons that fit side by side, at least 1.
    int Columns() const;
    int VisibleRows() const;
    // Index of the first visible button.
    int FirstVisible() const { return HiddenRows * Columns(); }
    // Rows needed for all buttons (a partial row counts).
    int TotalRows() const;
    // Whether the buttons do not all fit, so a scroll bar is needed.
    bool NeedsScrollBar() const { return VisibleRows() * Columns() < Count; }
    // Rows per page (visible rows, at most the total) and the largest allowed
    // number of hidden rows; both 0 when everything fits.
    int PageRows() const;
    int MaxHiddenRows() const;

    // A button's rectangle in client coordinates (scroll position included).
    TRect ButtonRect(int index) const;
    // The button under a client point; -1 outside the client area, beyond the
    // last button, right of the last column or in a partly visible row.
    int IndexAt(int x, int y) const;
    // Where a dragged button would go when dropped at a client point: the button
    // under it, or the one after it when the point is past the button's middle;
    // Count in the free place after the last button; -1 elsewhere.
    int DropTargetAt(int x, int y) const;

    // The target of a navigation key (Qt::Key_Left, _Right, _Up, _Down, _PageUp,
    // _PageDown, _Home, _End) from `current` (-1 for none), clamped to the buttons;
    // -1 when the key moves nothing (an empty group, a zero step, another key).
    int KeyTarget(int current, int key) const;
};

// --- items -----------------------------------------------------------------------------

class TzelGrpButtonItems;

class TzelGrpButtonItem
{
public:
    using TNotifyEvent = std::function<void(TzelGrpButtonItem *Sender)>;

    explicit TzelGrpButtonItem(TzelGrpButtonItems *collection, int id);

    // A unique number within the collection, kept when the item moves.
    int ID() const { return m_id; }
    int Index() const;
    TzelButtonGroup *ButtonGroup() const;

    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    const QString &Hint() const { return m_hint; }
    void SetHint(const QString &value) { m_hint = value; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    // The action a click triggers; cleared when the action is destroyed.
    QAction *Action() const { return m_action; }
    void SetAction(QAction *value);
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }
    // The caption "-" makes the item a separator line.
    bool IsSeparator() const { return m_caption == QStringLiteral("-"); }
    void ScrollIntoView();

    TNotifyEvent OnClick;

private:
    void Changed();

    TzelGrpButtonItems *m_collection;
    int m_id;
    QString m_caption;
    QString m_hint;
    int m_imageIndex = -1;
    QPointer<QAction> m_action;
    int m_tag = 0;
};

// The buttons of a group, in display order; owns them.
class TzelGrpButtonItems
{
public:
    explicit TzelGrpButtonItems(TzelButtonGroup *group) : m_group(group) {}

    TzelButtonGroup *Group() const { return m_group; }
    int Count() const { return int(m_items.size()); }
    TzelGrpButtonItem *Items(int index) const { return m_items.at(size_t(index)).get(); }
    TzelGrpButtonItem *operator[](int index) const { return Items(index); }
    int IndexOf(const TzelGrpButtonItem *item) const;

    // A new item at the end.
    TzelGrpButtonItem *Add();
    // A new item moved to `index`, or left last when `index` is negative.
    TzelGrpButtonItem *Insert(int index);
    TzelGrpButtonItem *AddItem(int index) { return Insert(index); }
    void Delete(int index);
    void Clear();
    // Moves an item; as any change of the collection, outside an update block.
    void Move(int from, int to);

    // Changes inside an update block reach the group once, at the outermost end.
    // The outermost begin notes the selected item, so the selection survives the
    // block when that item does.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    // The item selected when the last outermost update block began; -1 for none.
    int SelectedItemID() const { return m_selectedItemID; }

private:
    friend class TzelButtonGroup;
    friend class TzelGrpButtonItem;
    void Changed();
    // Moves without telling the group (reordering by drag).
    void MoveQuietly(int from, int to);

    TzelButtonGroup *m_group;
    std::vector<std::unique_ptr<TzelGrpButtonItem>> m_items;
    int m_nextID = 0;
    int m_updateCount = 0;
    int m_selectedItemID = -1;
};

// --- the control -------------------------------------------------------------------------

class TzelButtonGroup : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using TzelGrpButtonEvent = std::function<void(TzelButtonGroup *Sender, int Index)>;
    using TNotifyEvent = std::function<void(TzelButtonGroup *Sender)>;
    using TzelGrpButtonDrawEvent = std::function<void(TzelButtonGroup *Sender, int Index, QPainter &Canvas,
                                                      const TRect &Rect, TButtonDrawState State)>;
    using TzelGrpButtonDrawIconEvent = std::function<void(TzelButtonGroup *Sender, int Index, QPainter &Canvas,
                                                          const TRect &Rect, TButtonDrawState State, int &TextOffset)>;
    using TzelGrpButtonReorderEvent = std::function<void(TzelButtonGroup *Sender, int OldIndex, int NewIndex)>;

    enum TBorderStyle { bsNone, bsSingle };

    static constexpr int DefaultButtonSize = 24;
    // Distance from the top or bottom edge within which a drag scrolls, and the
    // closer distance that scrolls faster.
    static constexpr int AutoScrollMargin = 6;
    static constexpr int FastAutoScrollMargin = 3;
    static constexpr int AutoScrollInterval = 500;
    static constexpr int FastAutoScrollInterval = 250;

    explicit TzelButtonGroup(QWidget *parent = nullptr);
    ~TzelButtonGroup() override;

    TzelGrpButtonItems &Items() { return m_items; }
    const TzelGrpButtonItems &Items() const { return m_items; }

    TzelGrpButtonOptions ButtonOptions() const { return m_options; }
    // Leaving out gboGroupStyle clears the selection (without OnChange).
    void SetButtonOptions(TzelGrpButtonOptions value);
    int ButtonWidth() const { return m_buttonWidth; }
    int ButtonHeight() const { return m_buttonHeight; }
    // Values of 0 or less are ignored. A new size recomputes the scroll range.
    void SetButtonWidth(int value);
    void SetButtonHeight(int value);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Background and button colour; the caption colour follows it (black or white).
    const QColor &Color() const { return m_color; }
    void SetColor(const QColor &value);
    const QColor &CaptionColor() const { return m_captionColor; }
    // The images drawn on the buttons by their ImageIndex.
    const QList<QPixmap> &Images() const { return m_images; }
    void SetImages(const QList<QPixmap> &value);

    // The selected button (group style only), -1 for none. Writing another value
    // makes it the focus button and fires OnChange. The value is kept as written;
    // one outside the buttons selects nothing.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int value);
    int FocusIndex() const { return m_focusIndex; }
    int HotIndex() const { return m_hotIndex; }
    int DownIndex() const { return m_downIndex; }
    int HiddenRows() const { return m_hiddenRows; }
    // The button being dragged, -1 for none; writing it marks a drag as started.
    int DragIndex() const { return m_dragIndex; }
    void SetDragIndex(int value);
    bool Dragging() const { return m_dragStarted; }
    // The image drawn under the mouse while a button is dragged.
    const QPixmap &DragImage() const { return m_dragImage; }

    // The layout as it stands now.
    TzelButtonGroupGeometry Geometry() const;
    // -1 when no button has that caption (letter case counts).
    int IndexOfButton(const QString &ACaption) const;
    int IndexOfButtonAt(int X, int Y) const;
    TRect GetButtonRect(int Index) const;
    // Scrolls until the button is visible: one above the view ends in the second
    // visible row when possible.
    void ScrollIntoView(int Index);
    // Scrolls by rows (clamped); true when the position changed.
    bool ScrollBy(int rows);
    // Copies items (captions, hints, images, tags, actions, handlers), sizes and
    // options of another group.
    void Assign(const TzelButtonGroup &source);
    // The hint of a button: its Hint, else its action's tip, else its caption.
    QString ButtonHint(int Index) const;
    // Runs the one handler a click of the button runs (see the file comment).
    void DoClick(int Index);

    TzelGrpButtonEvent OnButtonClicked;
    TzelGrpButtonEvent OnHotButton;
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TzelGrpButtonDrawEvent OnDrawButton;
    TzelGrpButtonDrawEvent OnBeforeDrawButton;
    TzelGrpButtonDrawEvent OnAfterDrawButton;
    TzelGrpButtonDrawIconEvent OnDrawIcon;
    TzelGrpButtonReorderEvent OnReorderButton;

    QSize sizeHint() const override { return {100, 100}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TzelGrpButtonItems;
    friend class TzelGrpButtonItem;

    // The whole collection changed: selection kept only when the item noted at
    // the last outermost update block is still there.
    void ItemsChanged();
    void ItemChanged(int index);
    // Recomputes rows and the scroll bar; back to the top.
    void UpdateScrollRange();
    void SetHiddenRows(int rows);
    void UpdateButton(int index);
    void SetHotIndex(int index);
    bool ValidIndex(int index) const { return index >= 0 && index < m_items.Count(); }
    // ItemIndex when it names a button, else -1.
    int EffectiveItemIndex() const { return ValidIndex(m_itemIndex) ? m_itemIndex : -1; }
    TButtonDrawState StateOf(int index) const;
    void DrawButton(QPainter &painter, int index, const TRect &rect, TButtonDrawState state);

    // Reordering by drag.
    void StartDrag(const QPoint &pos);
    void DragMove(const QPoint &pos);
    void DropAt(const QPoint &pos);
    void EndDrag();
    void SetInsertMarks(int target);
    void ClearInsertMarks();
    void AutoScrollStep();

    TzelGrpButtonItems m_items;
    TzelGrpButtonOptions m_options = TzelGrpButtonOptions(gboFullSize) | gboShowCaptions;
    int m_buttonWidth = DefaultButtonSize;
    int m_buttonHeight = DefaultButtonSize;
    TBorderStyle m_borderStyle = bsNone;
    QColor m_color;
    QColor m_captionColor;
    QList<QPixmap> m_images;

    int m_itemIndex = -1;
    int m_focusIndex = -1;
    int m_hotIndex = -1;
    int m_downIndex = -1;
    int m_dragIndex = -1;
    int m_insertLeft = -1;
    int m_insertTop = -1;
    int m_insertRight = -1;
    int m_insertBottom = -1;
    int m_hiddenRows = 0;
    bool m_mouseInside = false;
    bool m_dragStarted = false;
    QPoint m_dragStartPos;
    QPoint m_dragPos;
    QPoint m_dragHotSpot;
    QPixmap m_dragImage;
    int m_autoScrollDirection = 0;
    QTimer *m_autoScrollTimer;
};
