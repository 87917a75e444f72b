/*
 * Implements the shared dialog helpers. Key handling takes two steps that DialogKeyFor combines:
 * DialogKeyOf maps the key to OK or Cancel, and ControlTakesDialogKeys vetoes that while a popup,
 * an open combo list or a cell editor owns the keys. Placement runs from CentreOnOwner through
 * CentredOver to ClampToScreen, the last two being pure functions of rectangles.
 * MeasuredMinimumSize forces polishing and layout so a panel can be measured before it is shown.
 */
#include "app/dialogs/KXDialogParts.h"

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace KXDialogParts {

QWidget *CreateButtonPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(PanelColor));
    panel->setPalette(palette);
    return panel;
}

TDialogKey DialogKeyOf(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return TDialogKey::Ok;
    case Qt::Key_Escape:
    case Qt::Key_Cancel: return TDialogKey::Cancel;
    case Qt::Key_Pause: // Ctrl+Break
        // Qt reports Break as Key_Pause; without Ctrl it is left to the controls.
        return (event->modifiers() & Qt::ControlModifier) ? TDialogKey::Cancel : TDialogKey::None;
    default: return TDialogKey::None;
    }
}

bool ControlTakesDialogKeys(const QObject *target, const QWidget *dialog)
{
    const auto *widget = qobject_cast<const QWidget *>(target);
    // A non-widget target and the dialog itself never keep the keys.
    if (!widget || widget == dialog)
        return false;
    // Drop-down lists, calendars and completer lists are popup windows of their own.
    if (widget->window() != dialog)
        return true;
    // A combo box whose drop-down list is visible takes Enter and Escape to choose or to close the
    // list.
    if (const auto *combo = qobject_cast<const QComboBox *>(widget); combo && combo->view()->isVisible())
        return true;
    // A cell editor lives in its view's viewport; a key it lets pass comes on to the view.
    const QWidget *focus = dialog ? dialog->focusWidget() : nullptr;
    // Walks from the target up to the dialog; a view keeps the keys when the dialog's focus widget
    // lies inside its viewport but is not the viewport itself, that is, while a cell editor is
    // open. Example: a table passes on a key from its editor, the focus is that editor, the
    // viewport is its ancestor, and so the dialog waits.
    for (const QWidget *w = widget; w && w != dialog; w = w->parentWidget())
        if (const auto *view = qobject_cast<const QAbstractItemView *>(w);
            view && focus && focus != view->viewport() && view->viewport()->isAncestorOf(focus))
            return true;
    return false;
}

TDialogKey DialogKeyFor(const QObject *target, const QWidget *dialog, const QKeyEvent *event)
{
    const TDialogKey key = DialogKeyOf(event);
    // An unmapped key and a key that a control takes both give None.
    if (key == TDialogKey::None || ControlTakesDialogKeys(target, dialog))
        return TDialogKey::None;
    return key;
}

void FitPanelButton(QPushButton *button, int minWidth, int height)
{
    button->setFixedHeight(height);
    button->setMinimumWidth(minWidth);
    // The Minimum horizontal policy never lets the layout shrink the button below its size hint,
    // so the width is the larger of minWidth and what the caption needs; Fixed holds the height.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

QSize MeasuredMinimumSize(QWidget *panel)
{
    // The panel goes first, so in the backward walk its layout is activated last, after every
    // layout inside it.
    QList<QWidget *> panels{panel};
    // findChildren lists each widget before its own descendants, so walking the list backwards
    // activates inner layouts before the layouts that hold them.
    for (QWidget *control : panel->findChildren<QWidget *>()) {
        // Polishing applies style and font now, so the size hints are those the controls will show
        // with.
        control->ensurePolished();
        if (control->layout())
            panels << control;
    }
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if (QLayout *layout = (*it)->layout()) {
            // Drops cached hints and recomputes them at once instead of when the panel is next
            // shown.
            layout->invalidate();
            layout->activate();
        }
    return panel->minimumSizeHint();
}

QRect ClampToScreen(QRect bounds, const QRect &screen)
{
    if (screen.isEmpty())
        return bounds;
    // Shrinking first keeps the clamp range valid, with its upper end never below its lower one.
    // Example: a 2000-wide window at x -50 on a 1920-wide area starting at 0 becomes 1920 wide at
    // x 0.
    bounds.setWidth(std::min(bounds.width(), screen.width()));
    bounds.setHeight(std::min(bounds.height(), screen.height()));
    const int left = std::clamp(bounds.left(), screen.left(), screen.left() + screen.width() - bounds.width());
    const int top = std::clamp(bounds.top(), screen.top(), screen.top() + screen.height() - bounds.height());
    bounds.moveTo(left, top);
    return bounds;
}

QRect CentredOver(const QSize &size, const QRect &owner, const QRect &screen)
{
    QRect bounds(QPoint(0, 0), size);
    // An empty owner rectangle centres the window on the screen's available area instead.
    bounds.moveCenter(owner.isEmpty() ? screen.center() : owner.center());
    return ClampToScreen(bounds, screen);
}

void CentreOnOwner(QWidget *window, const QWidget *owner)
{
    const QWidget *ownerWindow = owner ? owner->window() : nullptr;
    // The owner window's screen, else the window's own, else the primary screen; with none at all
    // the area is empty and the window is not kept on any screen.
    const QScreen *screen = ownerWindow ? ownerWindow->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // A hidden owner gives an empty rectangle, so the window centres on the screen.
    const QRect over = ownerWindow && ownerWindow->isVisible() ? ownerWindow->frameGeometry() : QRect();
    window->move(CentredOver(window->size(), over, available).topLeft());
}

} // namespace KXDialogParts
