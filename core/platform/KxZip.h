#pragma once
// Writing ZIP archives: one entry per file, compressed with deflate.
//
// An archive is built in a temporary file beside the target and only renamed onto
// the target when everything has been written. A failure, or a writer that goes out
// of scope without Commit, removes the temporary file: the target is then either
// the complete new archive or whatever was there before, never half an archive.
//
// Entry names are compared without regard to letter case: archives are unpacked on
// file systems that ignore case too, where "Door.kxm" and "DOOR.KXM" would overwrite
// each other. The first entry of a name is kept; a later file of the same name is
// not written but listed in SkippedFiles(), so the caller can report it.
#include <QSet>
#include <QString>
#include <QStringList>

struct zip;

namespace kx {

class TKxZipWriter
{
public:
    // Starts a new archive that will replace `archivePath` (when that is a link, the
    // file it points to, so the link stays). Throws EInOutError when the archive
    // cannot be written there (no such folder, the name is a folder or a read-only
    // file, the temporary file cannot be made).
    explicit TKxZipWriter(const QString &archivePath);
    // Discards the archive unless it was committed.
    ~TKxZipWriter();
    TKxZipWriter(const TKxZipWriter &) = delete;
    TKxZipWriter &operator=(const TKxZipWriter &) = delete;

    const QString &ArchivePath() const { return m_archivePath; }

    // Whether an entry of that name has been added (letter case ignored).
    bool Contains(const QString &entryName) const;
    // The names of the entries in the order they were added.
    const QStringList &EntryNames() const { return m_entryNames; }
    // The source files that were not added because their entry name was taken.
    const QStringList &SkippedFiles() const { return m_skippedFiles; }

    // Adds the file `sourcePath` as the entry `entryName`, compressed with deflate and
    // dated with the file's modification time. Names outside ASCII are stored in
    // UTF-8 and marked so. Returns false, adding nothing, when the name is taken; the
    // file is then listed in SkippedFiles(). Throws EInOutError when the file is not
    // a regular file or cannot be opened for reading, or the entry name is empty.
    // The file's content is read when the archive is committed.
    bool AddFile(const QString &sourcePath, const QString &entryName);

    // Writes the archive and puts it in place of the target. Throws EInOutError when
    // that fails (a source file vanished or became unreadable, the disk is full); the
    // target is then untouched and the writer is finished either way.
    void Commit();
    bool Committed() const { return m_committed; }

private:
    void Discard() noexcept;

    QString m_archivePath;
    QString m_targetPath; // the file replaced at the end: the archive path, links resolved
    QString m_tempPath;
    zip *m_zip = nullptr; // open until committed or discarded
    QStringList m_entryNames;
    QSet<QString> m_foldedNames; // the entry names case-folded, for Contains
    QStringList m_skippedFiles;
    bool m_committed = false;
};

} // namespace kx
