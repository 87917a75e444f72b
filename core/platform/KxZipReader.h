#pragma once
// Reading ZIP archives that come from elsewhere, safely.
//
// Archives are outside input: an entry name may try to leave the folder it is
// unpacked into ("../x", "/etc/x", "C:\x", "\\server\x"), an entry may be a symbolic
// link or a device, and an archive may hold more entries or more bytes than any
// project has (a zip bomb). Such entries are skipped and listed with the reason;
// limits that the whole archive breaks, encryption and damage refuse the whole
// archive before anything is written.
//
// Unpacking is all or nothing: every target is looked at first (an entry whose target
// is taken by a folder, a read-only file, or a file of the archive where another entry
// needs a folder is skipped and listed), then every entry is written to a temporary
// file beside its target, and the files are put in place only when every entry has
// been read without error (checksums included) and is on the disk. Should putting one
// in place still fail, the files replaced before it are put back.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct zip;

namespace kx {

// The relative path (components joined by "/") an entry of that name may be unpacked
// to, or nothing when the name is unsafe: empty, absolute ("/x", "\x"), with a drive
// ("C:") or UNC ("\\server") prefix, with a ".." component, with control characters,
// or with a component longer than a file name can be. "\" counts as a separator;
// "." and empty components are dropped. A name ending in a separator stands for a
// folder and keeps its trailing "/".
std::optional<QString> SafeZipEntryPath(const QString &entryName);

struct TKxZipLimits
{
    qint64 MaxEntries = 10000;               // entries in the archive
    qint64 MaxTotalSize = qint64(512) << 20; // bytes of all entries unpacked
};

struct TKxZipEntry
{
    int Index = -1;
    QString Name; // as stored (decoded by libzip: UTF-8, else CP437)
    QString Path; // SafeZipEntryPath of the name; empty when the entry is skipped
    qint64 Size = 0;
    bool Folder = false;
    QString SkipReason; // why it is not unpacked; empty for an entry that is
};

class TKxZipReader
{
public:
    // Opens and checks the archive. Throws EFormatError when it is no readable ZIP
    // archive, is encrypted, or breaks a limit; EInOutError when it cannot be opened.
    explicit TKxZipReader(const QString &archivePath, TKxZipLimits limits = {});
    ~TKxZipReader();
    TKxZipReader(const TKxZipReader &) = delete;
    TKxZipReader &operator=(const TKxZipReader &) = delete;

    // Every entry in archive order, the skipped ones included.
    const QList<TKxZipEntry> &Entries() const { return m_entries; }
    // "name: reason" for each entry that is not unpacked, in archive order.
    QStringList Skipped() const;

    // Unpacks every file entry that is not skipped into the folder `folderFor` names
    // for it (an empty name skips the entry), creating the entry's subfolders and
    // replacing files of the same name. A target that cannot be put in place, or that
    // would lie outside its folder (through a link on the way), is skipped and listed.
    // Returns the files written. Throws EFormatError for a damaged entry and
    // EInOutError when a file cannot be written (the system's reason in the message);
    // no file is changed then, and the folders made for it are gone.
    QStringList Extract(const std::function<QString(const TKxZipEntry &entry)> &folderFor);

    // Called with each target just before its file is put in place: tests change the
    // disk there, as another program could.
    std::function<void(const QString &target)> BeforePutInPlace;

private:
    QString m_archivePath;
    TKxZipLimits m_limits;
    zip *m_zip = nullptr;
    QList<TKxZipEntry> m_entries;
};

} // namespace kx
