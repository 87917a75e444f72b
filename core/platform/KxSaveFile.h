#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside the
// target, and only when every one of them is on the disk does that file take the
// target's place. A full disk, a quota or a share that drops out therefore leaves the
// old file byte for byte as it was.
//
// Three things stand in the way on Qt 6.4, and each is handled here:
// - a write the disk takes only in part returns the short count without an error,
//   and writers such as QTextStream (under the SVG writer) drop the rest without a
//   word: the device here takes a write whole or marks the file failed;
// - written bytes wait in a buffer, so a write that "succeeded" says nothing yet, and
//   QSaveFile::commit renames even when its own final flush fails: Commit flushes
//   first and checks that the file holds every byte written;
// - a network share may report a lost write only when it is synced: Commit syncs
//   before the rename.
#include <QByteArrayView>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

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
    // For writers that take a device (PDF, SVG); write only, sequential. A write it
    // cannot take whole fails and marks the file failed, whatever the writer makes of
    // the failure: Commit then refuses.
    QIODevice &Device() { return m_device; }
    // Throws EKxDiskWriteError when the disk refuses the bytes.
    void Write(QByteArrayView bytes);
    // Puts the file in place of the target. Throws EKxDiskWriteError when any byte
    // written since the start did not reach the disk; the target is then untouched and
    // the temporary file gone.
    void Commit();
    // Drops what was written; the target stays as it was.
    void Cancel();

private:
    class TDevice : public QIODevice
    {
    public:
        explicit TDevice(TKxSaveFile &owner) : m_owner(owner) {}
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *data, qint64 size) override;

    private:
        TKxSaveFile &m_owner;
    };

    // Writes all of `size` bytes or notes why not (the first reason stays).
    bool WriteWhole(const char *data, qint64 size);
    QString DiskRefusal();
    [[noreturn]] void Fail(const QString &reason);

    QString m_path;
    QSaveFile m_file;
    TDevice m_device{*this};
    QString m_failure; // why a write failed; empty while all went well
    bool m_finished = false;
};

// Makes sure a file written by someone else (a library that closes its own files) is
// on the disk before it is renamed into place. Returns why it is not (the system's
// error text); empty when it is.
QString SyncFileToDisk(const QString &path);

} // namespace kx
