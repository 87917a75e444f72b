#include "script/host/ZelWinForms.h"

#include "script/host/ZelQtBridge.h"

#include <QWidget>

namespace ZelWinForms {

namespace {

// The window a script value holds; nullptr for nil and for anything that is no window.
QWidget *WindowOf(const kxs::Value &value)
{
    // Objects of the script's own classes are no windows; a freed window is an error.
    if (value.type() != kxs::VType::Object || value.isNil()
        || !dynamic_cast<ZelQtBridge::TQObjectInstance *>(&value.toObject()))
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(ZelQtBridge::ObjectOf(value));
    return widget && widget->isWindow() ? widget : nullptr;
}

} // namespace

ZelWin::TWindowGeometry GeometryOf(const QWidget &window)
{
    ZelWin::TWindowGeometry geometry;
    // A maximized window keeps its restored size, so that un-maximizing after a
    // restart gives back the window's own size.
    const QRect normal = (window.isMaximized() || window.isFullScreen()) ? window.normalGeometry() : window.geometry();
    geometry.NormalBounds = {normal.x(), normal.y(), normal.width(), normal.height()};
    geometry.WindowState = window.isMaximized()   ? ZelWin::wsMaximized
                           : window.isMinimized() ? ZelWin::wsMinimized
                                                  : ZelWin::wsNormal;
    geometry.Monitor = ZelWin::MonitorIndex(window.screen());
    return geometry;
}

void Place(QWidget &window, const ZelWin::TRestoredPlacement &placement)
{
    const Qt::WindowStates sizing = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    window.setWindowState(window.windowState() & ~sizing);
    const ZelWin::TPlacementRect &b = placement.Bounds;
    if (placement.PositionGiven)
        window.setGeometry(b.Left, b.Top, b.Width, b.Height);
    else
        window.resize(b.Width, b.Height);
    if (placement.Maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

kxs::TZelWinObjects Objects()
{
    kxs::TZelWinObjects objects;
    objects.GeometryOf = [](const kxs::Value &value, ZelWin::TWindowGeometry &geometry) {
        const QWidget *window = WindowOf(value);
        if (window)
            geometry = GeometryOf(*window);
        return window != nullptr;
    };
    objects.Place = [](const kxs::Value &value, const ZelWin::TRestoredPlacement &placement) {
        if (QWidget *window = WindowOf(value))
            Place(*window, placement);
    };
    return objects;
}

} // namespace ZelWinForms
