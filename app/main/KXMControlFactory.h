#pragma once
// How the parts of the main window make their controls: each under the name scripts
// and tests find it by, laid out in rows and columns without margins of Qt's own,
// and the flat buttons of the tool rows; where controls made after the window stand
// in the keyboard's order. Also the hourglass while a long step runs.
#include "app/controls/KXImages.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QString>
#include <QToolButton>
#include <QList>
#include <QWidget>
#include <utility>

namespace KXMControls {

template <typename T, typename... Args>
T *Named(const char *name, QWidget *parent, Args &&...args)
{
    auto *widget = new T(std::forward<Args>(args)..., parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template <typename T>
T *NamedString(const QString &name, QWidget *parent)
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

inline QHBoxLayout *Row(QWidget *panel, int margin = 0, int spacing = 4)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

inline QVBoxLayout *Column(QWidget *panel, int margin = 0, int spacing = 0)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// A flat button of a tool row: a glyph of the image collection, else its text.
template <typename TButton = QToolButton>
TButton *ToolRowButton(const char *name, const QString &text, QWidget *parent, bool checkable = false,
                       const QString &icon = QString())
{
    auto *button = Named<TButton>(name, parent);
    button->setText(text);
    if (!icon.isEmpty()) {
        button->setIcon(TKXDMImages::Icon(icon));
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The controls of `part` that take the keyboard focus, in the order they were made,
// without the controls they are made of (the text field of a combo or a date field).
inline QList<QWidget *> FocusControls(const QWidget &part)
{
    QList<QWidget *> controls;
    for (QObject *child : part.children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->isWindow())
            continue;
        if (control->focusPolicy() != Qt::NoFocus)
            controls << control;
        else
            controls << FocusControls(*control);
    }
    return controls;
}

// Qt puts a control made after its window at the end of the window's Tab order:
// `controls` go right after `previous` instead, in their order, each with the controls
// it is made of.
inline void PutInTabOrder(QWidget *previous, const QList<QWidget *> &controls)
{
    for (QWidget *control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

// The same for the controls of `part`, after those of the parts ahead of it (`ahead`,
// in their order), or after `first` when none of those takes the focus.
inline void PutInTabOrder(QWidget &part, const QList<QWidget *> &ahead, QWidget *first = nullptr)
{
    QWidget *previous = first;
    for (const QWidget *before : ahead)
        if (const QList<QWidget *> controls = FocusControls(*before); !controls.isEmpty())
            previous = controls.last();
    PutInTabOrder(previous, FocusControls(part));
}

// The hourglass while a project loads or pages are drawn.
class TWaitCursor
{
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace KXMControls
