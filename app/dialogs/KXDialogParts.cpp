#include "app/dialogs/KXDialogParts.h"

#include <QColor>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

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
    case Qt::Key_Enter:
        return TDialogKey::Ok;
    case Qt::Key_Escape:
    case Qt::Key_Cancel:
        return TDialogKey::Cancel;
    case Qt::Key_Pause: // Ctrl+Break
        return (event->modifiers() & Qt::ControlModifier) ? TDialogKey::Cancel : TDialogKey::None;
    default:
        return TDialogKey::None;
    }
}

} // namespace KXDialogParts
