#pragma once
// The two names that make up a station's identity: the computer's own name, and the
// server the program runs from when it was started from a network share.
//
// Looking these up never fails: whatever cannot be found out gives the computer's
// name, and a computer without a name is "localhost".
#include <QList>
#include <QString>
#include <QStringView>

namespace ZelSysInfo {

// The computer's name: the host name without its domain ("ws042" of
// "ws042.plant.example"), as the host reports it; "localhost" when it has none.
// Names of stations are compared without regard to letter case: a computer's name
// reached the program in upper case on the systems where station files were first
// written, so "WS042.ini" belongs to the host "ws042".
QString GetComputerNameWmi();

// The server of the network path `APath`, else the computer's name. A network path
// is a UNC path ("\\srv\share\dir" or "//srv/share/dir") or a path inside a mounted
// network file system (a Samba/CIFS share, an NFS export, an SSHFS or WebDAV mount,
// or a share reached through the desktop's virtual file system).
QString GetServerFromPath(const QString &APath);

// --- the parts of GetServerFromPath, free of the running system for testing -------

// One line of the mount table (/proc/self/mounts), escapes such as "\040" decoded.
struct TMountEntry
{
    QString Source;     // "//srv/share", "srv:/export", "user@srv:/dir", "/dev/sda1"
    QString MountPoint; // absolute path
    QString FsType;     // "cifs", "nfs4", "fuse.sshfs", "ext4"
    bool operator==(const TMountEntry &) const = default;
};

// The entries of a mount table text in its order; lines with fewer than three
// fields are skipped.
QList<TMountEntry> ParseMountTable(QStringView text);

// The server of a UNC path: the text after a leading "\\" (or "//") up to the
// next separator. Empty when the path does not begin with two separators.
QString ServerFromUNCPath(QStringView path);

// The server a mount of type `fsType` reaches through its source, empty when the
// type is no network file system or the source names no server.
QString ServerFromMountSource(const QString &fsType, const QString &source);

// The server of the network file system that holds the absolute, clean path `path`
// according to `mounts` (the mount whose mount point is the longest prefix of the
// path, the last one when several are mounted on the same point); empty when the
// path lies on a local file system or on none of the mounts.
QString NetworkServerOfPath(const QString &path, const QList<TMountEntry> &mounts);

} // namespace ZelSysInfo
