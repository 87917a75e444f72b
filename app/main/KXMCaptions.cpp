/*
 * Sets the translated texts of a part's named controls from a caption table. Apply collects every
 * named descendant of the root once and then handles each row: it looks the text up by its id,
 * adds an ellipsis when the row asks for one, and passes the text to SetCaption, SetHint or both,
 * depending on the row's kind. The helpers choose the setter from the object's runtime type.
 */
#include "app/main/KXMCaptions.h"

#include "core/common/ZelLang.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMultiHash>

namespace {

// An object that is none of these four types is left unchanged, so a row naming some other kind of
// object has no effect.
void SetCaption(QObject *object, const QString &text)
{
    if (auto *action = qobject_cast<QAction *>(object))
        action->setText(text);
    else if (auto *menu = qobject_cast<QMenu *>(object))
        menu->setTitle(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(object))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(object))
        label->setText(text);
}

void SetHint(QObject *object, const QString &text)
{
    // On an action the hint becomes both the tooltip and the status-bar text; any other widget
    // gets only the tooltip.
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setToolTip(text);
        action->setStatusTip(text);
    } else if (auto *widget = qobject_cast<QWidget *>(object)) {
        widget->setToolTip(text);
    }
}

} // namespace

namespace KXMCaptions {

void Apply(const QObject &root, std::span<const TCaptionRow> rows)
{
    // One walk over the part's objects, not one a row.
    QMultiHash<QString, QObject *> named;
    for (QObject *object : root.findChildren<QObject *>())
        if (!object->objectName().isEmpty())
            named.insert(object->objectName(), object);
    for (const TCaptionRow &row : rows) {
        QString text = ZelLang::LangText(row.TextId);
        if (row.Ellipsis)
            text += QStringLiteral("...");
        // Every object that carries the row's name gets the text, and a name with no object behind
        // it is skipped.
        const QList<QObject *> objects = named.values(QLatin1String(row.Name));
        for (QObject *object : objects) {
            if (row.Kind != ckHint)
                SetCaption(object, text);
            if (row.Kind != ckCaption)
                SetHint(object, text);
        }
    }
}

} // namespace KXMCaptions
