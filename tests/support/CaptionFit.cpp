/*
 * Finds caption and layout faults in a widget tree as a user would see them. A first pass over the
 * root and all its descendants reports buttons and labels cut at the side by a parent, captions
 * wider than the control's size hint, and elided captions without a matching tool tip. A second
 * pass reports pairs of visible controls under one parent whose geometries intersect. Each fault
 * becomes one descriptive line.
 */
#include "support/CaptionFit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QRegion>
#include <QToolButton>
#include <QWidget>

namespace kxtest {

namespace {

// Uses the object name, or the class name when the name is empty, for example "BtnGo 'Go'".
QString Describe(const QWidget *widget, const QString &text)
{
    const QString name =
        widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    return name + QStringLiteral(" '") + text + QStringLiteral("'");
}

// The caption a control shows, empty for one that shows none.
QString ShownCaption(const QWidget *widget)
{
    // Checked before QAbstractButton because a tool button is one too; an icon-only tool button
    // shows no caption.
    if (const auto *tool = qobject_cast<const QToolButton *>(widget))
        return tool->toolButtonStyle() == Qt::ToolButtonIconOnly ? QString() : tool->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->wordWrap() || label->textFormat() == Qt::RichText ? QString() : label->text();
    return QString();
}

// A control a user reads or uses: two of them must never lie on each other.
bool IsControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLabel *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

QStringList ClippedCaptions(const QWidget *root)
{
    QStringList clipped;
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets) {
        // Hidden or zero-width widgets are skipped.
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        // Cut at the side by a parent (a panel narrower than its controls). Controls
        // scrolled out of sight vertically keep their whole width.
        if (widget != root && (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLabel *>(widget))) {
            const QRect shown = widget->visibleRegion().boundingRect();
            // An empty visible region means the widget is wholly out of sight; only a partial cut
            // is reported.
            if (!shown.isEmpty() && shown.width() < widget->width())
                clipped << Describe(widget, ShownCaption(widget))
                               + QStringLiteral(": %1 of %2 shown").arg(shown.width()).arg(widget->width());
        }
        const QString caption = ShownCaption(widget);
        if (caption.trimmed().isEmpty())
            continue;
        if (widget->property("ElidesCaption").toBool()) {
            // Mnemonic ampersands are dropped on both sides, so a caption "&Save" matches a tool
            // tip "Save".
            if (widget->width() < widget->sizeHint().width()
                && widget->toolTip().remove(u'&') != caption.trimmed().remove(u'&'))
                clipped << Describe(widget, caption) + QStringLiteral(": elided without its caption as tool tip");
            continue;
        }
        const int needed = widget->sizeHint().width();
        if (widget->width() < needed)
            clipped << Describe(widget, caption) + QStringLiteral(": %1 < %2").arg(widget->width()).arg(needed);
    }
    // Controls of one panel lying on each other (placed at fixed positions).
    for (const QWidget *parent : widgets) {
        QList<const QWidget *> controls;
        for (const QObject *child : parent->children())
            if (const auto *w = qobject_cast<const QWidget *>(child); w && w->isVisible() && IsControl(w))
                controls << w;
        // Only direct children of one parent are compared, each pair once (j > i), in the parent's
        // coordinates.
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                if (controls[i]->geometry().intersects(controls[j]->geometry()))
                    clipped << Describe(controls[i], ShownCaption(controls[i])) + QStringLiteral(" overlaps ")
                                   + Describe(controls[j], ShownCaption(controls[j]));
    }
    return clipped;
}

} // namespace kxtest
