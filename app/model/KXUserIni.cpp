/*
 * Chooses which User.ini to read or write, and converts between an INI document and
 * TUserIniValues. Reading starts from a copy of the current values and replaces only the keys that
 * exist, parse, and pass their range checks; panel sizes are raised to the given minimums. The
 * monitor's date window is then rebuilt from the Days just read and the "Last saved" date. Writing
 * stores every value except the Shape Props width, and stamps "Last saved" so the next read can
 * tell whether the window should follow the day.
 */
#include "app/model/KXUserIni.h"

#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibFiles.h"
#include "core/platform/KxIniFile.h"

#include <QFileInfo>
#include <limits>

namespace KXUserIni {

namespace {

// Section names shared by the reader and the writer; changing one orphans the keys in files
// already written.
const QString General = QStringLiteral("General");
const QString FileList = QStringLiteral("File List");
const QString ShapeProps = QStringLiteral("Shape Props");
const QString Monitor = QStringLiteral("Monitor");
const QString Scan = QStringLiteral("Scan");

// The highest "Recent Object" taken on reading; stored values outside 0..MaxLayout keep the
// current one.
constexpr int MaxLayout = 15;

// A missing key gives no value without reading anything; a present key's text is passed to
// KXLib::ReadInteger and its result is returned unchanged.
std::optional<int32_t> readNumber(kx::TCustomIniFile &ini, const QString &section, const QString &key)
{
    if (!ini.ValueExists(section, key))
        return std::nullopt;
    return KXLib::ReadInteger(ini.ReadString(section, key, QString()));
}

// A panel size: at least `minimum`; the current one when unreadable.
int readSize(kx::TCustomIniFile &ini, const QString &section, const QString &key, int minimum, int current)
{
    const std::optional<int32_t> v = readNumber(ini, section, key);
    // Example: a stored 30 with minimum 50 gives 50, and a stored 200 stays 200.
    return v ? std::max(*v, minimum) : current;
}

// A value is taken only when the key exists and kx::TryStrToDateTime accepts its text; otherwise
// `current` is returned.
kx::TDateTime readDate(kx::TCustomIniFile &ini, const QString &section, const QString &key, kx::TDateTime current)
{
    kx::TDateTime value = 0;
    if (ini.ValueExists(section, key) && kx::TryStrToDateTime(ini.ReadString(section, key, QString()), value))
        return value;
    return current;
}

QString userIniInConfigFolder()
{
    return KXLib::AddBackSlash(KXLib::GetUserConfigDir()) + KXLib::ProductFolder.toString()
           + QStringLiteral("/User.ini");
}

} // namespace

QString UserIniPathForReading(const QString &binaryDir)
{
    const QString userFile = userIniInConfigFolder();
    if (QFileInfo::exists(userFile))
        return userFile;
    const QString besideProgram = KXLib::AddBackSlash(binaryDir) + QStringLiteral("User.ini");
    // An empty binaryDir is never searched, even though besideProgram was already built from it.
    if (!binaryDir.isEmpty() && QFileInfo(besideProgram).isFile())
        return besideProgram;
    // When neither file exists, the config-folder name is still returned rather than an empty
    // string.
    return userFile;
}

QString UserIniPathForWriting() { return KXLib::UserIniFileName(); }

QString UserIniPath(bool ForWriting, const QString &binaryDir)
{
    return ForWriting ? UserIniPathForWriting() : UserIniPathForReading(binaryDir);
}

TUserIniValues ReadUserIniValues(kx::TCustomIniFile &ini, const TUserIniValues &current, kx::TDateTime today,
                                 const TUserIniLimits &limits)
{
    // Working on a copy is what lets every skipped key keep its current value.
    TUserIniValues v = current;
    // The fallback is `today`, not current.LastSaved, so a file without "Last saved" makes an
    // EndDate that falls today follow the day.
    v.LastSaved = readDate(ini, General, QStringLiteral("Last saved"), today); // missing: saved now
    v.TreeWidth = readSize(ini, FileList, QStringLiteral("Width"), limits.MinTreeWidth, current.TreeWidth);
    v.FilesHeight = readSize(ini, FileList, QStringLiteral("Height"), limits.MinFilesHeight, current.FilesHeight);
    v.DesignWidth = readSize(ini, ShapeProps, QStringLiteral("Width"), limits.MinDesignWidth, current.DesignWidth);

    if (const std::optional<int32_t> layout = readNumber(ini, Monitor, QStringLiteral("Recent Object"));
        layout && *layout >= 0 && *layout <= MaxLayout)
        v.RecentObject = *layout;
    // Days are kept as a count whatever their sign; a window of no day keeps the current.
    if (const std::optional<int32_t> days = readNumber(ini, Monitor, QStringLiteral("Days"));
        days && *days != 0 && *days != std::numeric_limits<int32_t>::min())
        v.Days = std::abs(*days);
    // Shift counts below 1 are ignored.
    if (const std::optional<int32_t> shifts = readNumber(ini, Monitor, QStringLiteral("Shifts"));
        shifts && *shifts >= 1)
        v.Shifts = *shifts;
    v.EndDate = readDate(ini, Monitor, QStringLiteral("EndDate"), current.EndDate);

    // A window that ended on the day it was last saved follows the days: it ends today.
    const kx::TDateTime firstDay = kx::IncDay(kx::DateOf(today), 1 - qint64(v.Days));
    // Only the date parts are compared. Example: a file saved on a Monday with EndDate Monday
    // 23:59:59 and read on Wednesday gets EndDate Wednesday 23:59:59 and StartDate 29 days before
    // Wednesday.
    if (kx::DateOf(v.EndDate) == kx::DateOf(v.LastSaved)) {
        v.EndDate = kx::DateOf(today) + kx::EncodeTime(23, 59, 59);
        v.StartDate = firstDay;
    } else {
        // firstDay serves only as the fallback when StartDate is missing or unreadable.
        v.StartDate = readDate(ini, Monitor, QStringLiteral("StartDate"), firstDay);
    }

    for (int i = 0; i < int(v.Filters.size()); ++i) {
        const std::optional<int32_t> field = readNumber(ini, Monitor, QStringLiteral("Filter%1").arg(i));
        // Any number from phfNone to phfCurrentDate inclusive is cast to TKXField; keys are
        // Filter0 up to one less than the array size.
        if (field && *field >= phfNone && *field <= phfCurrentDate)
            v.Filters[i] = TKXField(*field);
    }
    // Unlike the writer, the reader accepts -1.
    if (const std::optional<int32_t> mode = readNumber(ini, Monitor, QStringLiteral("Recent Selection Mode"));
        mode && *mode >= -1)
        v.RecentSelectionMode = *mode;
    v.ScanListWidth =
        readSize(ini, Scan, QStringLiteral("ScanListBox.Width"), limits.MinScanListWidth, current.ScanListWidth);
    return v;
}

void WriteUserIniValues(kx::TCustomIniFile &ini, const TUserIniValues &values, kx::TDateTime now)
{
    // This is the date that ReadUserIniValues compares with EndDate on the next start.
    ini.WriteString(General, QStringLiteral("Last saved"), kx::DateTimeToStr(now));
    ini.WriteInteger(FileList, QStringLiteral("Width"), values.TreeWidth);
    ini.WriteInteger(FileList, QStringLiteral("Height"), values.FilesHeight);
    ini.WriteString(Monitor, QStringLiteral("StartDate"), kx::DateTimeToStr(values.StartDate));
    ini.WriteString(Monitor, QStringLiteral("EndDate"), kx::DateTimeToStr(values.EndDate));
    ini.WriteInteger(Monitor, QStringLiteral("Days"), values.Days);
    ini.WriteInteger(Monitor, QStringLiteral("Shifts"), values.Shifts);
    ini.WriteInteger(Monitor, QStringLiteral("Recent Object"), values.RecentObject);
    for (int i = 0; i < int(values.Filters.size()); ++i)
        ini.WriteInteger(Monitor, QStringLiteral("Filter%1").arg(i), values.Filters[i]);
    // Manual selection (-1) is not kept: the next run starts from the stored or set mode.
    if (values.RecentSelectionMode >= 0)
        ini.WriteInteger(Monitor, QStringLiteral("Recent Selection Mode"), values.RecentSelectionMode);
    ini.WriteInteger(Scan, QStringLiteral("ScanListBox.Width"), values.ScanListWidth);
}

} // namespace KXUserIni
