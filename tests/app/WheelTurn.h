#pragma once
// A turn of the mouse wheel over a widget, as the window system delivers it: an event
// that is not answered goes on to the widgets around it (a scrolled page).
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace kxtest {

// `notches` > 0 turns away from the user (up), < 0 towards the user (down).
inline void TurnWheel(QWidget *widget, int notches)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivered as the window system's own event (sendEvent would mark it as the
    // program's, and such an event never goes on to the parents).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(widget, &wheel);
}

} // namespace kxtest
