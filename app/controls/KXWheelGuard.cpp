#include "app/controls/KXWheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QSlider>
#include <QWidget>

namespace {

class TWheelGuard : public QObject
{
public:
    static TWheelGuard &Instance()
    {
        static TWheelGuard guard;
        return guard;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto *control = static_cast<QWidget *>(watched);
        if (control->hasFocus())
            return false;
        // Unused here: the application hands an ignored wheel event to the parents,
        // up to the scroll area of the page.
        event->ignore();
        return true;
    }
};

bool IsValueControl(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QSlider *>(widget); // scroll bars are what the wheel is for
}

} // namespace

namespace KXWheelGuard {

void Protect(QWidget *control)
{
    if (!control)
        return;
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->removeEventFilter(&TWheelGuard::Instance());
    control->installEventFilter(&TWheelGuard::Instance());
}

void ProtectChildren(QWidget *root)
{
    if (!root)
        return;
    for (QWidget *child : root->findChildren<QWidget *>())
        if (IsValueControl(child))
            Protect(child);
}

} // namespace KXWheelGuard
