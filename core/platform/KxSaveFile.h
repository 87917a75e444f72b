#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside the
// target, and only when every one of them is on the disk does that file take the
// target's place. A full disk, a quota or a share that drops out therefore leaves the
// old file byte for byte as it was.
//
// Written bytes wait in a buffer, so a write that "succeeded" says nothing yet; and
// QSaveFile::commit (Qt 6.4) renames even when its own final flush fails. Commit here
// flushes first, checks that the file holds every byte written, syncs it to the disk
// (a network share may report a lost write only then), and renames only after all of
// that succeeded.
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

class QIODevice;

namespace kx {

class TKxSaveFile
{
public:
    // Opens the temporary file. Throws EInOutError when the target cannot be replaced:
    // its folder is missing or read-only, or the target is read-only (all its write
    // bits cleared, which also holds for the superuser) or not a file; and
    // EKxDiskWriteError when the disk has no room even for an empty file.
    explicit TKxSaveFile(const QString &path);
    // Removes the temporary file unless the file was committed.
    ~TKxSaveFile();
    TKxSaveFile(const TKxSaveFile &) = delete;
    TKxSaveFile &operator=(const TKxSaveFile &) = delete;

    const QString &FileName() const { return m_path; }
    // For writers that take a device (a PDF writer); write only, sequentially.
    QIODevice &Device() { return m_file; }
    // Throws EKxDiskWriteError when the disk refuses the bytes.
    void Write(QByteArrayView bytes);
    // Puts the file in place of the target. Throws EKxDiskWriteError when any byte
    // written since the start did not reach the disk; the target is then untouched and
    // the temporary file gone.
    void Commit();
    // Drops what was written; the target stays as it was.
    void Cancel();

private:
    QString DiskRefusal();
    [[noreturn]] void Fail(const QString &reason);

    QString m_path;
    QSaveFile m_file;
    bool m_finished = false;
};

// Makes sure a file written by someone else (a library that closes its own files) is
// on the disk before it is renamed into place. Returns why it is not (the system's
// error text); empty when it is.
QString SyncFileToDisk(const QString &path);

} // namespace kx
