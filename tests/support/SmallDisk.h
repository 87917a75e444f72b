#pragma once
// A small file system of its own (tmpfs) mounted on a folder for one test: a full disk
// or a read-only folder that even the superuser cannot write to. Tests skip when the
// system does not let them mount.
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <sys/mount.h>

namespace kxtest {

class SmallDisk
{
public:
    // Mounts `bytes` of room on `folder` (made when missing).
    SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool Mounted() const { return m_mounted; }
    // Makes the file system read-only.
    bool MakeReadOnly()
    {
        return mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the file system up to its last bytes, then gives back about `roomLeft`
    // bytes (whole pages of 4 KB): a disk a few KB short of what a save needs.
    void Fill(qint64 roomLeft = 0)
    {
        QFile filler(m_folder + "/filler");
        // Unbuffered: no block left waiting that a later flush would put in the room.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.resize(std::max<qint64>(0, filler.size() - roomLeft));
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace kxtest
