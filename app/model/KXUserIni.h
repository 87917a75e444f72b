#pragma once
// The per-user file User.ini: where it is, and the values the main window keeps in it
// from one run to the next (panel sizes, the last layout, the monitor's date window
// and field filters, the recent mode, the scan list width). The window placement in
// section "Window" is read and written with the window helpers (ZelWin).
//
// It is read once at start and written once at close. Missing or unreadable values
// keep the value the window holds; dates are kept in the user's date and time format.
#include "core/common/KXConst.h"
#include "core/platform/KxDateTime.h"

#include <QString>
#include <array>

namespace kx {
class TCustomIniFile;
}

namespace KXUserIni {

// The section of the window placement.
inline constexpr QStringView SectionWindow = u"Window";

// The file to read: User.ini in the user's configuration folder ("Zel/KX Monitor")
// when it exists, else "User.ini" in `binaryDir` when that exists, else the first.
QString UserIniPathForReading(const QString &binaryDir);
// The file to write: always the one in the user's configuration folder, whose folder
// is created when missing.
QString UserIniPathForWriting();
// UserIniPath (ForWriting) of the main window: one of the two above.
QString UserIniPath(bool ForWriting, const QString &binaryDir);

// What the file keeps besides the window placement.
struct TUserIniValues
{
    kx::TDateTime LastSaved = 0;
    int TreeWidth = 0;    // "File List" Width: the tree panel
    int FilesHeight = 0;  // "File List" Height: the files panel
    int DesignWidth = 0;  // "Shape Props" Width: read, never written
    int RecentObject = 2; // the layout (a layout object type)
    int Days = 30;
    int Shifts = 1;
    kx::TDateTime StartDate = 0;
    kx::TDateTime EndDate = 0;
    std::array<TKXField, 5> Filters{phfTraceID, phfUser1, phfUser2, phfUser3, phfUser4};
    int RecentSelectionMode = 0; // -1 manual: not written
    int ScanListWidth = 0;
};

// The smallest sizes the window's panels take; smaller stored sizes are raised to them.
struct TUserIniLimits
{
    int MinTreeWidth = 50;
    int MinFilesHeight = 50;
    int MinDesignWidth = 50;
    int MinScanListWidth = 20;
};

// Reads the values into a copy of `current`, each missing or unreadable key keeping
// the current value. `today` is the start of the current day (kx::Date()); a file
// that does not say when it was saved counts as saved today.
//
// The date window follows the day: when the stored end lies on the day the file was
// last saved, the window is moved to end today at 23:59:59 and start Days - 1 days
// before today; otherwise both stored dates are kept (a missing or unreadable start:
// Days - 1 days before today).
TUserIniValues ReadUserIniValues(kx::TCustomIniFile &ini, const TUserIniValues &current, kx::TDateTime today,
                                 const TUserIniLimits &limits = {});
// Writes the values (not "Shape Props", and "Recent Selection Mode" only when it is 0
// or more), with "Last saved" = `now`. The caller writes the file once afterwards.
void WriteUserIniValues(kx::TCustomIniFile &ini, const TUserIniValues &values, kx::TDateTime now);

} // namespace KXUserIni
