#pragma once
// Product utilities: paths, folders and files. The separator is "/"; names that
// other stations stored with "\" are converted where files are opened
// (kx::ResolveCaseInsensitive).
//
// Folders of the program on this system:
// - the user's configuration folder (per-user settings, User.ini) is the XDG config
//   home, ~/.config, followed by "Zel/KX Monitor";
// - the common data folder is the XDG data home, ~/.local/share, and the program's
//   data folder "Zel/KX Monitor" under it (a "sysdata" file beside the program can
//   name another one; the application object reads it);
// - documents are the XDG documents folder.
#include "core/platform/KxDateTime.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kx {
class TKxZipWriter;
}

namespace KXLib {

// The product's folder below the common data and the user's configuration folders.
inline constexpr QStringView ProductFolder = u"Zel/KX Monitor";

// --- paths -------------------------------------------------------------------------------
// How a path routine reads the name it is given: as the program spells paths, or as
// a script may pass one, where "\" separates too and an empty folder name stays empty.
enum class TPathReading { Program, Script };
// The name with a "/" appended unless it already ends in a separator ("/" or "\");
// the empty text gives "/". A script's name has "\" turned into "/", and the empty
// text stays empty.
QString AddBackSlash(const QString &fileName, TPathReading reading = TPathReading::Program);
// True for an existing folder (links followed); a file or nothing of that name
// gives false. In a script's name "\" separates too.
bool PathExists(const QString &name, TPathReading reading = TPathReading::Program);
// False for a name that reaches outside the folder it is joined to: one holding ":"
// (a drive), "//" or "\\" (a network share) anywhere, or starting with "/" or "\"
// (from the root). Every other name, the empty one included, is relative.
bool PathIsRelative(QStringView path);
// The folder above the folder of a file: the file /a/b/f.txt and the folder /a/b/
// both give /a. A folder right below the root is not left (/a/f.txt gives /a), and a
// relative name without a folder above gives its own folder ("a/f.txt" gives "a").
// Names with a drive or network share keep their own rule: the result does not go
// above the drive's first folder (C:\a\b\f.txt and C:\a\f.txt give C:\a,
// \\srv\share\dir\f.txt gives \\srv\share). Either separator is accepted.
QString ParentDir(const QString &fileName);

// The text with every character removed that file names on the stations' systems
// cannot hold: " * / : < > ? \ | and the control characters below a blank.
// Letters outside ASCII (é, ü, 漢) stay.
QString StrToFileName(const QString &s);

// --- files -------------------------------------------------------------------------------
// The last modification of the file (links followed) as local date-time, whole
// seconds; 0 when the file does not exist.
kx::TDateTime GetFileDate(const QString &fileName);

// Whether a file name matches a mask with the wildcards "*" (any run of characters)
// and "?" (one character), letter case ignored. A mask ending in ".*" also matches
// names without an extension, so "*.*" matches every name.
bool MatchesFileMask(QStringView name, QStringView mask);
// The names, without folder, of the files matching the mask of `filter` (a folder
// and a mask: "/data/SEQ/*.seq"; no folder is the current one). Only files are
// listed (links to files too), never folders; sorted without regard to letter case,
// so the order does not depend on the file system.
QStringList GetFileList(const QString &filter);
// GetFileList joined with CR LF between the names (none after the last); the empty
// text when nothing matches.
QString GetFiles(const QString &filter);

// --- folders -----------------------------------------------------------------------------
// The user's folder for temporary files, ending in "/". Throws EInOutError when the
// system names none that exists.
QString GetUserTempDir();
// The user's documents folder, without trailing "/"; empty when the system has none.
QString GetDocumentsDir();
// The data folder shared by the program's users, without trailing "/"; empty when the
// system has none.
QString GetPublicDir();
// The user's configuration folder, without trailing "/".
QString GetUserConfigDir();
// The program's data folder unless "sysdata" names another: GetPublicDir, "/",
// ProductFolder.
QString DefaultProgramDataDir();
// The per-user settings file: GetUserConfigDir, "/", ProductFolder, "/User.ini". Its
// folder is created when missing; a folder that cannot be created is not reported
// here (opening the file fails in the caller).
QString UserIniFileName();

// --- archives ----------------------------------------------------------------------------
enum class TZipAddResult {
    Added,   // the file is in the archive now
    NoFile,  // no file of that name (a folder does not count): nothing happened
    Skipped, // the archive already has an entry of that name
};

// Adds a file to an archive under its bare name (no folders), compressed with deflate.
// Entry names are compared without regard to letter case, and a file whose name is
// taken is never written: the first one stays. With `skipExisting` that is what the
// caller asked for; without it the skipped file is listed in the writer's
// SkippedFiles(), so an export can report it. Throws EInOutError when the file exists
// but cannot be read, and passes on the writer's errors.
TZipAddResult AddFileToZip(kx::TKxZipWriter &zipFile, const QString &fileName, bool skipExisting = false);

} // namespace KXLib
