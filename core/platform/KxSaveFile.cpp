#include "core/platform/KxSaveFile.h"

#include "core/platform/KxError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

// fsync's answer, where the file system has something to say: some (pipes, special
// file systems) cannot sync and say so with EINVAL, which loses nothing.
bool Synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

} // namespace

TKxSaveFile::TKxSaveFile(const QString &path) : m_path(path), m_file(path)
{
    // The rename would replace a read-only file without complaint; a file whose write
    // bits are all cleared is read-only for us too, as it would be for the stations
    // that share it (and as root, access() alone would always say "writable").
    const QFileInfo info(path);
    if (info.exists()) {
        // (WriteUser is not a mode bit: Qt derives it from access().)
        const QFileDevice::Permissions writeBits =
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!info.isFile() || !info.isWritable() || !(info.permissions() & writeBits))
            throw EInOutError(QStringLiteral("Unable to write file %1: the file is read-only").arg(path));
    }
    if (!m_file.open(QIODevice::WriteOnly)) {
        // Even an empty file needs room: a full disk, not a place that may only be read.
        const int error = errno;
        const QString message = QStringLiteral("Unable to write file %1: %2").arg(path, m_file.errorString());
        if (error == ENOSPC || error == EDQUOT || error == EIO)
            throw EKxDiskWriteError(message);
        throw EInOutError(message);
    }
    m_device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TKxSaveFile::~TKxSaveFile() { Cancel(); }

void TKxSaveFile::Cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    m_device.close();
    m_file.cancelWriting();
    m_file.commit(); // after cancelWriting: removes the temporary file, keeps the target
}

QString TKxSaveFile::DiskRefusal()
{
    // A write the disk took only in part leaves Qt without the system's reason
    // ("Unknown error"). One more byte at the end of the temporary file, which is
    // dropped anyway, gets it.
    const int fd = m_file.handle();
    if (fd >= 0 && ::lseek(fd, 0, SEEK_END) >= 0 && ::write(fd, "", 1) < 0)
        return qt_error_string(errno);
    return m_file.errorString();
}

void TKxSaveFile::Fail(const QString &reason)
{
    Cancel();
    throw EKxDiskWriteError(QStringLiteral("Unable to write file %1: %2").arg(m_path, reason));
}

qint64 TKxSaveFile::TDevice::writeData(const char *data, qint64 size)
{
    return m_owner.WriteWhole(data, size) ? size : -1;
}

bool TKxSaveFile::WriteWhole(const char *data, qint64 size)
{
    if (m_finished || !m_failure.isEmpty())
        return false;
    // A write the disk takes in part comes back short without an error; the next one
    // then fails with the system's reason.
    for (qint64 done = 0; done < size;) {
        const qint64 n = m_file.write(data + done, size - done);
        if (n <= 0) {
            m_failure = DiskRefusal();
            return false;
        }
        done += n;
    }
    return true;
}

void TKxSaveFile::Write(QByteArrayView bytes)
{
    if (m_finished)
        throw EInOutError(QStringLiteral("Unable to write file %1: it is closed already").arg(m_path));
    if (!WriteWhole(bytes.data(), bytes.size()))
        Fail(m_failure);
}

void TKxSaveFile::Commit()
{
    if (m_finished)
        throw EInOutError(QStringLiteral("Unable to write file %1: it is closed already").arg(m_path));
    if (!m_failure.isEmpty())
        Fail(m_failure);
    if (m_file.error() != QFileDevice::NoError || !m_file.flush())
        Fail(DiskRefusal());
    struct stat status;
    if (::fstat(m_file.handle(), &status) != 0)
        Fail(qt_error_string(errno));
    if (status.st_size != m_file.pos())
        Fail(QStringLiteral("the disk took only %1 of %2 bytes").arg(status.st_size).arg(m_file.pos()));
    if (!Synced(m_file.handle()))
        Fail(qt_error_string(errno));
    m_finished = true;
    m_device.close();
    if (!m_file.commit())
        throw EKxDiskWriteError(QStringLiteral("Unable to write file %1: %2").arg(m_path, m_file.errorString()));
}

QString SyncFileToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    const bool synced = Synced(fd);
    const int error = errno;
    ::close(fd);
    return synced ? QString() : qt_error_string(error);
}

} // namespace kx
