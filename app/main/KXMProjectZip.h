#pragma once
// A project as one ZIP archive, to carry it to another station, and back.
//
// Export packs, each under its bare name and in this order: the project file (a
// ".mseq" too), its format and pick-list files, the files its "$DEPENDS" lines name,
// the shared format file, the selected measurement files in the index's order, the
// project's layout file, the default layout file and the station's settings file.
// Files that do not exist are left out; a second file of a name already packed is
// left out and logged. The archive replaces an existing one only once it is complete.
//
// Import unpacks measurement files (entries ending exactly in ".txt") into the data
// folder and everything else into a folder the user chooses, keeping subfolders.
// Unsafe entries are skipped and reported (see kx::TKxZipReader).
#include <QString>
#include <QStringList>

class TKXMApp;

namespace kx {
class TKxZipReader;
}

namespace KXMProjectZip {

struct TExportResult
{
    QStringList Entries; // the entry names packed, in order
    QStringList Skipped; // the files left out because their name was packed already
};

// Writes the archive of the loaded project. Raises EInOutError when the archive
// cannot be written; an existing archive of that name is then untouched.
TExportResult ExportProject(const TKXMApp &app, const QString &archivePath);

// The question asked before import: text "Save" and ":", then " *" and the extension
// of every entry that does not end in ".txt", each extension once.
QString ImportQuestion(const QStringList &entryNames);

// Whether an entry goes to the data folder: its name ends exactly in ".txt".
bool IsMeasurementEntry(const QString &entryName);

struct TImportResult
{
    QStringList Written; // the files unpacked
    QStringList Skipped; // "entry: reason" for each entry left packed
};

// The entry names of an archive opened for import, in archive order.
QStringList EntryNames(const kx::TKxZipReader &archive);

// Unpacks the archive: measurement files into `dataDir`, the rest into `projectDir`,
// and logs the entries skipped. Raises EFormatError or EInOutError when an entry is
// damaged or a file cannot be written; nothing is written then.
TImportResult ImportArchive(kx::TKxZipReader &archive, const QString &projectDir, const QString &dataDir);

// The message that lists skipped entries (at most `maxLines` of them by name).
QString SkippedMessage(const QStringList &skipped, int maxLines = 20);

} // namespace KXMProjectZip
