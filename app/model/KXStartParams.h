#pragma once
// The start parameters (command-line words NAME=value) and what each one asks of the
// main window, as values: the main window applies them in its own order. Every rule
// that turns a typed word into a value lives here, so a mistyped kiosk command line
// never gives the window a value it cannot show: a word that is not a number where one
// is needed keeps the current value, PAGE below 1 is 1, VIEW outside 0..2 is the
// normal view, LAYOUT outside 0..15 and unknown page-format codes keep the current
// value, and window sizes are held to the screen.
#include "core/platform/KxTypes.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace KXStartParams {

// The start-parameter list of the program's arguments (without the program's own
// name): one line per argument, in order, every double quote removed.
QStringList ReadCommandLine(const QStringList &arguments);

// Whether a line NAME=... of that name is present (names without regard to case).
bool HasParam(const QStringList &params, QStringView name);
// The text after the first '=' of the first line of that name; empty when absent.
QString ParamValue(const QStringList &params, QStringView name);
// Removes every line of that name (VIEW acts once).
void RemoveParam(QStringList &params, QStringView name);

// The integer of a parameter value; nothing for a text that is no integer.
std::optional<int> ParamNumber(const QString &value);

// The layout (a layout object type 0..15) asked for; nothing for a missing value, a
// word that is no number, or a number outside 0..15: the current layout stays.
std::optional<int> LayoutParam(const QString &value);
// The screen mode: 0 normal, 1 full window, 2 full screen; 0 for anything else.
int ViewParam(const QString &value);
// The page to show: the number, 1 for a word that is no number or a number below 1.
int PageParam(const QString &value);
// The page format of a code (1, 9, 257..261) or a short name ("Letter", "A4", "4:3",
// "8:5", "16:9", "32:9", "8:9", letter case ignored). A number that is no page format
// keeps `current`; a name the program does not know gives A4.
std::uint16_t PageSizeParam(const QString &value, std::uint16_t current);
// The TCP port: 1..65535, else `current`.
int TCPPortParam(const QString &value, int current);
// DAYS and SHIFTS: a number of at least 1; nothing otherwise (the current window
// stays).
std::optional<int> CountParam(const QString &value);
// AUTOREFRESH: "YES", "NO" or a number (other than 0 is true).
bool AutoRefreshParam(const QString &value);

// LEFT, TOP, WIDTH and HEIGHT.
enum TWindowParam : int { wpLeft, wpTop, wpWidth, wpHeight };
// Applies one window parameter to `bounds` (right and bottom exclusive): a value that
// is empty or no number changes nothing and gives false. LEFT and TOP move the window
// (its size kept); WIDTH and HEIGHT set the size, held between `minimum` and the size
// of `screen` (the available area of the window's screen).
bool ApplyWindowParam(TWindowParam kind, const QString &value, TRect &bounds, const TRect &screen,
                      TSize minimum = {1, 1});

// All start parameters resolved at once, for the main window's ApplyStartParams;
// nothing (or false) where a parameter is absent or keeps the current value.
struct TStartValues
{
    std::optional<int> Layout;
    std::optional<int> Days;
    std::optional<int> Shifts;
    // PROJECT, or SEQ when PROJECT is absent.
    std::optional<QString> Project;
    std::optional<int> TCPPort;
    std::optional<int> Page;
    bool AutoRefresh = false;
    std::optional<std::uint16_t> PageSize;
    // VIEW, applied at the first activation.
    std::optional<int> View;
};
// `current*` are the values that stay when a parameter cannot be used.
TStartValues ResolveStartParams(const QStringList &params, std::uint16_t currentPageSize, int currentTCPPort);

} // namespace KXStartParams
