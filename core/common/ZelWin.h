#pragma once
// Helpers over services of the operating system and the window system: pictures as
// bitmaps, the stored placement of a window, starting documents and programs, file
// associations, the computer's and the user's names, and a TCP port probe. The
// program uses the first three itself; scripts reach all of them.
//
// Everything here reports failure by its result, except that a picture that cannot
// be converted or a placement store that cannot be written raises.
#include <QList>
#include <QString>
#include <QtGlobal>

class QScreen;
class TPicture;

namespace kx {
class TCustomIniFile;
}

namespace ZelWin {

// --- pictures ------------------------------------------------------------------------

// Turns a picture that is not a bitmap (JPEG, PNG, GIF, ...) into a 32-bit ARGB
// bitmap of it, keeping its alpha, so every group picture is drawn and scaled the
// same way. A picture without a graphic or already holding a bitmap keeps that
// very graphic.
void GraphicToBitmap(TPicture &picture);

// --- window placement ----------------------------------------------------------------
//
// The placement is kept in the section "Window" of a settings store, keys in this
// order: "Left" and "Top" (the outer top-left corner relative to the origin of the
// monitor showing the window), "Height" and "Width" (outer size in pixels),
// "WindowState" (0 normal, 1 minimized, 2 maximized) and "Monitor" (that monitor's
// number in the system's list, from 0). Left, top, width and height are always those
// of the normal (restored) window, also when it is maximized, so that un-maximizing
// after a restart gives back the window's own size.
//
// The arithmetic works on plain rectangles so that it can be checked with made-up
// monitors; the window system is asked only by SystemMonitors and MonitorIndex.

// A rectangle in screen pixels: left/top and a size.
struct TPlacementRect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TPlacementRect &) const = default;
};

// One monitor: its whole area and the part windows may cover (without panels).
struct TMonitorArea
{
    TPlacementRect Bounds;
    TPlacementRect WorkArea;
};

enum TWindowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The placement as stored (see above).
struct TWindowPlacement
{
    int Left = 0;
    int Top = 0;
    int Height = 0;
    int Width = 0;
    int WindowState = wsNormal;
    int Monitor = 0;
    bool operator==(const TWindowPlacement &) const = default;
};

// A window as the application sees it.
struct TWindowGeometry
{
    TPlacementRect NormalBounds; // outer bounds of the normal window, screen coordinates
    int WindowState = wsNormal;
    int Monitor = 0; // index of the monitor that shows the window
};

// Where a window goes when its placement is restored.
struct TRestoredPlacement
{
    TPlacementRect Bounds;      // outer bounds of the normal window, screen coordinates
    bool Maximized = false;     // show maximized (a stored minimized state opens normal)
    bool PositionGiven = false; // a placement was stored: move the window to Bounds
                                // instead of leaving its position to the system
};

// Restored windows are never smaller than this (unless the monitor is).
inline constexpr int MinWindowWidth = 320;
inline constexpr int MinWindowHeight = 240;

// The monitor that shows most of `bounds`; -1 when it lies on none.
int MonitorOfBounds(const TPlacementRect &bounds, const QList<TMonitorArea> &monitors);

// The stored form of a window's placement. A monitor index outside the list is
// replaced by the monitor that shows most of the window (else 0).
TWindowPlacement PlacementToStore(const TWindowGeometry &window, const QList<TMonitorArea> &monitors);

// The window bounds for a stored placement: on the stored monitor, or on the primary
// monitor when that number is not in the list or the window would lie on no monitor
// at all; never smaller than the minimum size, and kept inside the chosen monitor's
// work area. `positionGiven` is passed through to the result.
TRestoredPlacement RestorePlacement(const TWindowPlacement &stored, bool positionGiven,
                                    const QList<TMonitorArea> &monitors, int primaryMonitor);

// Reads the placement keys of `section`, each with the value in `placement` as its
// default; returns whether the section exists.
bool ReadPlacementSection(kx::TCustomIniFile &store, const QString &section, TWindowPlacement &placement);
// Writes the placement keys in their order.
void WritePlacementSection(kx::TCustomIniFile &store, const QString &section, const TWindowPlacement &placement);

// Where the placement for `appRegKey` is kept: the INI file of that name when it
// exists; otherwise (the registry of other systems) the file "Registry.ini" in the
// user's configuration folder "Zel/KX Monitor", in the section named after the key
// followed by "\Window".
struct TPlacementStore
{
    QString FileName;
    QString Section;
};
TPlacementStore PlacementStoreFor(const QString &appRegKey);

// Restores a window's placement from the store for `appRegKey`. `current` is the
// window as it is now: without a stored value its position relative to its
// monitor, its size and its monitor stay, and the state is normal.
TRestoredPlacement ReadWindowPlacementFromRegistry(const QString &appRegKey, const TWindowGeometry &current,
                                                   const QList<TMonitorArea> &monitors, int primaryMonitor);
// Stores a window's placement; raises EKxIniWriteError when the store cannot be written.
void WriteWindowPlacementToRegistry(const QString &appRegKey, const TWindowGeometry &window,
                                    const QList<TMonitorArea> &monitors);

// The monitors of the running session in the window system's order, and the index
// of the primary one (0 when there is none). Empty without a GUI application.
QList<TMonitorArea> SystemMonitors();
int PrimaryMonitorIndex();
// The index of `screen` in SystemMonitors(); -1 when unknown.
int MonitorIndex(const QScreen *screen);

// --- shell ---------------------------------------------------------------------------

// ShellExec results: above 32 is success.
enum TShellExecResult : int {
    seFileNotFound = 2,   // no such file, program or working folder
    seAccessDenied = 5,   // the file cannot be read
    seNoAssociation = 31, // an unknown operation, or nothing to open the document with
    seStarted = 42,
};

// Opens a document, folder or URL with the desktop's program for it, or starts a
// program with `parameters` split into arguments (double quotes group words; no
// shell ever sees the text). The operations are "" or "open" (the default) and
// "explore" (folders); `hWnd` and `showCmd` are accepted for compatibility and
// ignored. Relative names are looked up in `directory`, then the current folder,
// then (names without a folder) the program search path; `directory`, when given,
// is the working folder of the started program.
int ShellExec(qintptr hWnd, const QString &operation, const QString &fileName, const QString &parameters,
              const QString &directory, int showCmd);

// The full path of the program that opens files with extension `fileExt` ("txt" or
// ".txt"), from the desktop's default applications (mimeapps.list, defaults.list,
// mimeinfo.cache and the program's .desktop file). Empty when there is none or its
// path is longer than 260 characters.
QString GetAssociatedProgram(const QString &fileExt);

// --- names and network -----------------------------------------------------------------

// The computer's network name: the host name's first label, at most 15 characters.
QString GetComputerName();
// The name of the user running the program, at most 127 characters.
QString GetWindowsUserName();

// How long PingTCPPort waits for a connection to be accepted.
inline constexpr int PingTimeoutMs = 5000;

// True when a TCP connection to `ipAddress` (dotted-decimal IPv4 only; a host name
// is never resolved and gives false) and `port` is accepted within `timeoutMs`.
// Blocks the calling thread for at most that long; the probe socket is always closed.
bool PingTCPPort(const QString &ipAddress, quint16 port, int timeoutMs = PingTimeoutMs);

} // namespace ZelWin
