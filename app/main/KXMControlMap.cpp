/*
 * Writes the control map. Write walks every visible top-level window with its descendants and
 * emits one line through AddLine for each visible, named widget. It then adds the shown rows of
 * item views through AddRows and the visible, named items of menus through AddItems. Each
 * rectangle is given relative to the widget it belongs to, and AddLine maps it to screen
 * coordinates.
 */
#include "app/main/KXMControlMap.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QSaveFile>
#include <QTextStream>
#include <QWidget>

namespace {

void AddLine(QTextStream &out, const QString &name, const QWidget &on, const QRect &rect)
{
    // Only the top-left corner is mapped to the screen; the width and height are written as they
    // are.
    const QPoint at = on.mapToGlobal(rect.topLeft());
    out << name << '\t' << at.x() << '\t' << at.y() << '\t' << rect.width() << '\t' << rect.height() << '\n';
}

// The rows shown, found down the middle of the view: left of it a tree's rows start
// after their indentation.
void AddRows(QTextStream &out, const QAbstractItemView &view)
{
    const QWidget &viewport = *view.viewport();
    const int x = viewport.width() / 2;
    // The scan moves down the viewport: after a row it jumps to the pixel below it, and over empty
    // space it moves one pixel. For example, with rows 24 pixels tall starting at y 0, the first
    // row ends at 23, so the next probe is at y 24.
    for (int y = 0; y < viewport.height();) {
        const QModelIndex index = view.indexAt(QPoint(x, y)).siblingAtColumn(0);
        const QRect rect = view.visualRect(index);
        // A row whose rectangle ends above y could not move y forward, so it counts as empty space
        // and the scan steps on by one.
        if (!index.isValid() || rect.bottom() < y) {
            ++y;
            continue;
        }
        AddLine(out, view.objectName() + u'/' + index.data().toString(), viewport, rect);
        y = rect.bottom() + 1;
    }
}

void AddItems(QTextStream &out, const QMenu &menu)
{
    for (const QAction *item : menu.actions())
        if (item->isVisible() && !item->objectName().isEmpty())
            AddLine(out, item->objectName(), menu, menu.actionGeometry(const_cast<QAction *>(item)));
}

} // namespace

namespace KXMControlMap {

QString FileFromEnvironment() { return qEnvironmentVariable("KX_CONTROL_MAP"); }

bool Write(const QString &file)
{
    QSaveFile map(file);
    if (!map.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&map);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // The window itself is checked first, so a named window's own line comes before those of
        // its controls.
        QList<QWidget *> controls{window};
        controls += window->findChildren<QWidget *>();
        for (const QWidget *control : controls) {
            if (!control->isVisible() || control->objectName().isEmpty())
                continue;
            AddLine(out, control->objectName(), *control, control->rect());
            if (const auto *view = qobject_cast<const QAbstractItemView *>(control))
                AddRows(out, *view);
            if (const auto *menu = qobject_cast<const QMenu *>(control))
                AddItems(out, *menu);
        }
    }
    out.flush();
    // The named file is replaced only if the commit succeeds; a failed write leaves any earlier
    // map in place.
    return map.commit();
}

} // namespace KXMControlMap
