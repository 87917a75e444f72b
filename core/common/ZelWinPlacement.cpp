// ZelWin: the stored placement of a window. Plain arithmetic over monitor
// rectangles, the store, and the only calls into the window system.
#include "core/common/ZelWin.h"

#include "core/common/KXLibFiles.h"

#include "core/platform/KxIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace ZelWin {

namespace {

// Used alone as the section when appRegKey names an existing INI file, and appended after a
// backslash to the key otherwise.
const QString windowSection = QStringLiteral("Window");

// Stored values come from files, so sums of them are formed in 64 bits.
int clampToInt(qint64 value)
{
    // Saturates instead of wrapping: an origin of 2147483000 plus an offset of 1000 gives INT_MAX,
    // not a negative coordinate.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 overlapArea(const TPlacementRect &a, const TPlacementRect &b)
{
    const qint64 left = std::max<qint64>(a.Left, b.Left);
    const qint64 top = std::max<qint64>(a.Top, b.Top);
    const qint64 right = std::min(qint64(a.Left) + a.Width, qint64(b.Left) + b.Width);
    const qint64 bottom = std::min(qint64(a.Top) + a.Height, qint64(b.Top) + b.Height);
    // Rectangles that only touch (right == left) share no area and give 0. Example: {0,0,100,100}
    // and {50,50,100,100} give left 50, top 50, right 100, bottom 100, so 2500.
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

bool validIndex(int index, const QList<TMonitorArea> &monitors) { return index >= 0 && index < monitors.size(); }

// Keeps [start, start + length) inside [areaStart, areaStart + areaLength) when it fits;
// an area of no size (unknown) leaves it alone.
qint64 clampSpan(qint64 start, qint64 length, qint64 areaStart, qint64 areaLength)
{
    if (areaLength <= 0)
        return start;
    // The std::max keeps the upper bound at or above areaStart, which std::clamp requires.
    // Example: start 1900, length 400, area 0..1920 gives 1520. A span longer than the area is
    // pinned to areaStart, so its left or top edge stays visible.
    return std::clamp(start, areaStart, std::max(areaStart, areaStart + areaLength - length));
}

TPlacementRect fromQRect(const QRect &rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

} // namespace

int MonitorOfBounds(const TPlacementRect &bounds, const QList<TMonitorArea> &monitors)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 area = overlapArea(bounds, monitors[i].Bounds);
        // The strict comparison lets ties go to the lower index. Bounds with no size or no overlap
        // leave -1.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

TWindowPlacement PlacementToStore(const TWindowGeometry &window, const QList<TMonitorArea> &monitors)
{
    int monitor = window.Monitor;
    // An out-of-range index falls back to the monitor showing most of the window, or 0. With an
    // empty list, the origin below is (0,0) and absolute coordinates are stored.
    if (!validIndex(monitor, monitors))
        monitor = std::max(0, MonitorOfBounds(window.NormalBounds, monitors));
    const TPlacementRect origin = validIndex(monitor, monitors) ? monitors[monitor].Bounds : TPlacementRect{};

    TWindowPlacement placement;
    // Example: a window at 2000,100 on a monitor with origin 1920,0 is stored as Left 80, Top 100.
    placement.Left = clampToInt(qint64(window.NormalBounds.Left) - origin.Left);
    placement.Top = clampToInt(qint64(window.NormalBounds.Top) - origin.Top);
    // Sizes are stored as they are; the minimum size is applied only when restoring.
    placement.Height = window.NormalBounds.Height;
    placement.Width = window.NormalBounds.Width;
    placement.WindowState = window.WindowState;
    placement.Monitor = monitor;
    return placement;
}

TRestoredPlacement RestorePlacement(const TWindowPlacement &stored, bool positionGiven,
                                    const QList<TMonitorArea> &monitors, int primaryMonitor)
{
    TRestoredPlacement result;
    // Only maximized carries over; a stored minimized or unknown state opens normal.
    result.Maximized = stored.WindowState == wsMaximized;
    result.PositionGiven = positionGiven;

    // The minimum comes first and is held in 64 bits: a stored width of 100 becomes 320.
    qint64 width = std::max(stored.Width, MinWindowWidth);
    qint64 height = std::max(stored.Height, MinWindowHeight);
    // Without monitors, the stored offsets are used directly as screen coordinates, unclamped.
    if (monitors.isEmpty()) {
        result.Bounds = {stored.Left, stored.Top, int(width), int(height)};
        return result;
    }

    // The primary index falls back to 0 so that monitors[monitor] below is always in range.
    const int primary = validIndex(primaryMonitor, monitors) ? primaryMonitor : 0;
    int monitor = validIndex(stored.Monitor, monitors) ? stored.Monitor : primary;
    const auto placedOn = [&](int index) {
        const TPlacementRect &origin = monitors[index].Bounds;
        return TPlacementRect{clampToInt(qint64(origin.Left) + stored.Left),
                              clampToInt(qint64(origin.Top) + stored.Top), int(width), int(height)};
    };
    // The stored offsets are added to the chosen monitor's origin, which reverses
    // PlacementToStore.
    TPlacementRect bounds = placedOn(monitor);
    // A position from a larger or differently arranged desktop may lie on no monitor
    // at all: show the window on the primary monitor instead.
    if (MonitorOfBounds(bounds, monitors) < 0 && monitor != primary) {
        // This is tried only when the stored monitor was not already the primary. Off-screen
        // bounds on the primary are left to the work-area clamping below.
        monitor = primary;
        bounds = placedOn(monitor);
    }

    // The size is limited before the position, so a window wider than the work area ends up at its
    // left edge. Example: width 2500 on a 1920-wide work area gives width 1920 and Left equal to
    // work.Left. The minimum size can shrink this way.
    const TPlacementRect &work = monitors[monitor].WorkArea;
    if (work.Width > 0)
        width = std::min<qint64>(width, work.Width);
    if (work.Height > 0)
        height = std::min<qint64>(height, work.Height);
    // The casts cannot overflow: clampSpan returns either bounds.Left or a value within the work
    // area.
    result.Bounds.Left = int(clampSpan(bounds.Left, width, work.Left, work.Width));
    result.Bounds.Top = int(clampSpan(bounds.Top, height, work.Top, work.Height));
    result.Bounds.Width = int(width);
    result.Bounds.Height = int(height);
    return result;
}

bool ReadPlacementSection(kx::TCustomIniFile &store, const QString &section, TWindowPlacement &placement)
{
    // Existence is tested before reading. Each missing key keeps the value already in placement,
    // so a section with only some keys still counts as stored.
    const bool exists = store.SectionExists(section);
    placement.Left = store.ReadInteger(section, QStringLiteral("Left"), placement.Left);
    placement.Top = store.ReadInteger(section, QStringLiteral("Top"), placement.Top);
    placement.Height = store.ReadInteger(section, QStringLiteral("Height"), placement.Height);
    placement.Width = store.ReadInteger(section, QStringLiteral("Width"), placement.Width);
    placement.WindowState = store.ReadInteger(section, QStringLiteral("WindowState"), placement.WindowState);
    placement.Monitor = store.ReadInteger(section, QStringLiteral("Monitor"), placement.Monitor);
    return exists;
}

void WritePlacementSection(kx::TCustomIniFile &store, const QString &section, const TWindowPlacement &placement)
{
    // The keys are written in the order the header documents.
    store.WriteInteger(section, QStringLiteral("Left"), placement.Left);
    store.WriteInteger(section, QStringLiteral("Top"), placement.Top);
    store.WriteInteger(section, QStringLiteral("Height"), placement.Height);
    store.WriteInteger(section, QStringLiteral("Width"), placement.Width);
    store.WriteInteger(section, QStringLiteral("WindowState"), placement.WindowState);
    store.WriteInteger(section, QStringLiteral("Monitor"), placement.Monitor);
}

TPlacementStore PlacementStoreFor(const QString &appRegKey)
{
    // A path to an existing file is used as the store itself.
    if (QFileInfo(appRegKey).isFile())
        return {appRegKey, windowSection};
    // Other systems keep this in the registry under the key; here a registry key
    // becomes a section path in one file of the user's configuration folder.
    QString key = appRegKey;
    // Trailing backslashes are dropped so that "Key\" becomes "Key\Window". An empty or
    // all-backslash key uses just "Window".
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return {KXLib::GetUserConfigDir() + QLatin1Char('/') + KXLib::ProductFolder.toString()
                + QStringLiteral("/Registry.ini"),
            key.isEmpty() ? windowSection : key + QLatin1Char('\\') + windowSection};
}

TRestoredPlacement ReadWindowPlacementFromRegistry(const QString &appRegKey, const TWindowGeometry &current,
                                                   const QList<TMonitorArea> &monitors, int primaryMonitor)
{
    // Without a stored value the window keeps what it has, relative to its monitor,
    // so a window on a secondary monitor does not jump by that monitor's origin.
    TWindowPlacement placement = PlacementToStore(current, monitors);
    // The window's current state is never the default; only a stored WindowState can make it
    // maximized.
    placement.WindowState = wsNormal;

    const TPlacementStore where = PlacementStoreFor(appRegKey);
    kx::TMemIniFile store(where.FileName);
    // PositionGiven reflects only whether the section exists, not which keys it holds.
    const bool stored = ReadPlacementSection(store, where.Section, placement);
    return RestorePlacement(placement, stored, monitors, primaryMonitor);
}

void WriteWindowPlacementToRegistry(const QString &appRegKey, const TWindowGeometry &window,
                                    const QList<TMonitorArea> &monitors)
{
    const TPlacementStore where = PlacementStoreFor(appRegKey);
    QDir().mkpath(QFileInfo(where.FileName).absolutePath()); // a failure shows when writing
    kx::TKxIniFile store(where.FileName);
    // All six keys go through one batch scope, which is committed only after the last write.
    kx::TKxIniFile::BatchScope oneWrite(store);
    WritePlacementSection(store, where.Section, PlacementToStore(window, monitors));
    oneWrite.Commit();
}

QList<TMonitorArea> SystemMonitors()
{
    QList<TMonitorArea> monitors;
    // Without a QGuiApplication there are no screens to ask, so the list stays empty.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return monitors;
    for (const QScreen *screen : QGuiApplication::screens())
        monitors.append({fromQRect(screen->geometry()), fromQRect(screen->availableGeometry())});
    return monitors;
}

int PrimaryMonitorIndex()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    // A primary screen that cannot be found (index -1) becomes 0, as the header promises.
    return std::max(0, MonitorIndex(QGuiApplication::primaryScreen()));
}

int MonitorIndex(const QScreen *screen)
{
    if (!screen || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return -1;
    // screens() holds non-const pointers, hence the const_cast. indexOf gives -1 for a screen not
    // in the list.
    return int(QGuiApplication::screens().indexOf(const_cast<QScreen *>(screen)));
}

} // namespace ZelWin
