#include "core/platform/KxZipReader.h"

#include "core/platform/KxError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QScopeGuard>
#include <QRandomGenerator>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kx {

namespace {

// Longest file name the file systems we write to take, in bytes.
constexpr qsizetype MaxComponentBytes = 255;

QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

EFormatError ArchiveError(const QString &path, const QString &reason)
{
    return EFormatError(QStringLiteral("The archive %1 cannot be unpacked: %2").arg(path, reason));
}

bool HasControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Why an entry of that stored kind is not unpacked; empty for a plain file or folder.
QString KindProblem(zip *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return QString();
    const mode_t mode = mode_t(attributes >> 16);
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode))
        return QStringLiteral("a device or pipe");
    return QString();
}

// libzip refuses an archive that holds one name twice with "File already exists",
// which reads as if a file on the disk were in the way: say what it is, and which name.
QString RepeatedNameProblem(const QString &archivePath)
{
    QString repeated;
    int code = ZIP_ER_OK;
    if (zip *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code)) {
        QSet<QByteArray> names;
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count && repeated.isEmpty(); ++i) {
            const char *name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!name)
                continue;
            if (names.contains(name))
                repeated = QString::fromUtf8(name);
            names.insert(name);
        }
        zip_discard(archive);
    }
    return repeated.isEmpty() ? QStringLiteral("it holds the same entry name twice")
                              : QStringLiteral("it holds the entry name \"%1\" twice").arg(repeated);
}

// Whether `path` lies inside `folder` (both canonical).
bool LiesInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace

std::optional<QString> SafeZipEntryPath(const QString &entryName)
{
    QString name = entryName;
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(u'/') || HasControlCharacter(name))
        return std::nullopt; // absolute, UNC ("\\server" became "//server")
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 0x80)
        return std::nullopt; // a drive, "C:\x" as well as "C:x"
    const bool folder = name.endsWith(u'/');
    QStringList parts;
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u".." || part.toUtf8().size() > MaxComponentBytes)
            return std::nullopt;
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    QString path = parts.join(u'/');
    if (folder)
        path += u'/';
    return path;
}

TKxZipReader::TKxZipReader(const QString &archivePath, TKxZipLimits limits)
    : m_archivePath(archivePath), m_limits(limits)
{
    if (!QFileInfo(archivePath).isFile())
        throw EInOutError(QStringLiteral("The archive %1 cannot be opened: it is not a file").arg(archivePath));
    int code = ZIP_ER_OK;
    m_zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip && code == ZIP_ER_EXISTS)
        throw ArchiveError(archivePath, RepeatedNameProblem(archivePath));
    if (!m_zip)
        throw ArchiveError(archivePath, ZipErrorText(code));
    auto closeOnError = qScopeGuard([this] {
        zip_discard(m_zip);
        m_zip = nullptr;
    });

    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0)
        throw ArchiveError(archivePath, QStringLiteral("its directory cannot be read"));
    if (count > m_limits.MaxEntries)
        throw ArchiveError(archivePath, QStringLiteral("it holds %1 entries, more than the %2 a project may have")
                                            .arg(count)
                                            .arg(m_limits.MaxEntries));
    qint64 total = 0;
    QHash<QString, int> seen; // unpacked paths, letter case ignored
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0)
            throw ArchiveError(archivePath, QStringLiteral("entry %1 cannot be read").arg(i + 1));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw ArchiveError(archivePath, QStringLiteral("it is encrypted"));
        TKxZipEntry entry;
        entry.Index = int(i);
        entry.Name = QString::fromUtf8(stat.name ? stat.name : "");
        entry.Size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        if (const std::optional<QString> path = SafeZipEntryPath(entry.Name)) {
            entry.Folder = path->endsWith(u'/');
            entry.Path = *path;
            if (const QString problem = KindProblem(m_zip, zip_uint64_t(i)); !problem.isEmpty())
                entry.SkipReason = QStringLiteral("it is %1").arg(problem);
        } else {
            entry.SkipReason = QStringLiteral("its name leads outside the folder it is unpacked into");
        }
        if (entry.SkipReason.isEmpty() && !entry.Folder) {
            const QString key = entry.Path.toCaseFolded();
            if (seen.contains(key))
                entry.SkipReason = QStringLiteral("an earlier entry has the same name");
            else
                seen.insert(key, entry.Index);
        }
        if (!entry.SkipReason.isEmpty())
            entry.Path.clear();
        else if (!entry.Folder)
            total += entry.Size;
        if (total > m_limits.MaxTotalSize)
            throw ArchiveError(archivePath,
                               QStringLiteral("it unpacks to more than %1 MB").arg(m_limits.MaxTotalSize >> 20));
        m_entries.append(entry);
    }
    closeOnError.dismiss();
}

TKxZipReader::~TKxZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

QStringList TKxZipReader::Skipped() const
{
    QStringList skipped;
    for (const TKxZipEntry &entry : m_entries)
        if (!entry.SkipReason.isEmpty())
            skipped.append(entry.Name + QStringLiteral(": ") + entry.SkipReason);
    return skipped;
}

namespace {

// The folders between `base` (excluded) and `path` (excluded), outermost first.
QStringList FoldersBetween(const QString &base, const QString &path)
{
    QStringList folders;
    for (QString at = QFileInfo(path).absolutePath(); at.size() > base.size(); at = QFileInfo(at).absolutePath())
        folders.prepend(at);
    return folders;
}

// An entry's bytes on their way to their target: a temporary file beside it, removed
// unless it was put in place.
class TStagedFile
{
public:
    // Creates the temporary file in `folder`; throws EInOutError when it cannot.
    TStagedFile(const QString &folder, const QString &target) : m_target(target)
    {
        m_temp = QFile::encodeName(folder + QStringLiteral("/.unzip.XXXXXX"));
        m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        if (m_fd < 0) {
            const int error = errno;
            m_temp.clear();
            throw Failure(error);
        }
    }
    ~TStagedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
    }
    TStagedFile(const TStagedFile &) = delete;
    TStagedFile &operator=(const TStagedFile &) = delete;

    const QString &Target() const { return m_target; }

    void Write(const char *data, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw Failure(n < 0 ? errno : ENOSPC);
            data += n;
            size -= n;
        }
    }

    // Everything on the disk, the file closed and readable like any file we write.
    void Finish()
    {
        ::fchmod(m_fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
        if (::fsync(m_fd) != 0 && errno != EINVAL)
            throw Failure(errno);
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 && errno != EINTR)
            throw Failure(errno);
    }

    // Renames the file onto its target; the system's error number when that fails.
    int PutInPlace(const QByteArray &target)
    {
        if (::rename(m_temp.constData(), target.constData()) != 0)
            return errno;
        m_temp.clear();
        return 0;
    }

private:
    EInOutError Failure(int error) const
    {
        return EInOutError(QStringLiteral("The file %1 cannot be written: %2").arg(m_target, qt_error_string(error)));
    }

    QString m_target;
    QByteArray m_temp; // empty once put in place
    int m_fd = -1;
};

// Staged files taking their targets' places one by one. A file replaced keeps a second
// name (a hard link) beside it until all are in place, so that a failure halfway can
// put every replaced file back; where the file system has no hard links the old file
// is moved aside instead.
class TReplacements
{
public:
    TReplacements() = default;
    // Unless Keep was called, what was replaced is put back and the new files go.
    ~TReplacements() { PutBack(); }
    TReplacements(const TReplacements &) = delete;
    TReplacements &operator=(const TReplacements &) = delete;

    // Puts `file` in place of its target. Throws EInOutError, having put back what was
    // replaced before, when it cannot: only a file is replaced, never a folder that
    // appeared since the targets were looked at.
    void Put(TStagedFile &file)
    {
        const QByteArray target = QFile::encodeName(file.Target());
        TPlaced placed{target, {}, false};
        struct stat status;
        if (::lstat(target.constData(), &status) == 0) {
            const int error = S_ISDIR(status.st_mode) ? EISDIR : 0;
            if (!error)
                placed.Aside = KeepAside(target, placed.Moved);
            if (placed.Aside.isEmpty())
                Fail(file.Target(), error ? error : errno);
        }
        if (const int error = file.PutInPlace(target)) {
            if (placed.Moved)
                ::rename(placed.Aside.constData(), target.constData());
            else if (!placed.Aside.isEmpty())
                ::unlink(placed.Aside.constData());
            Fail(file.Target(), error);
        }
        m_placed.push_back(placed);
    }

    // Every file is in place: the old ones go for good.
    void Keep()
    {
        for (const TPlaced &placed : m_placed)
            if (!placed.Aside.isEmpty())
                ::unlink(placed.Aside.constData());
        m_placed.clear();
    }

private:
    struct TPlaced
    {
        QByteArray Target;
        QByteArray Aside;   // the old file under a second name; empty when there was none
        bool Moved = false; // the old file was moved aside, not linked
    };

    [[noreturn]] void Fail(const QString &target, int error)
    {
        PutBack();
        throw EInOutError(QStringLiteral("The file %1 cannot be written: %2").arg(target, qt_error_string(error)));
    }

    void PutBack()
    {
        for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
            if (it->Aside.isEmpty())
                ::unlink(it->Target.constData());
            else
                ::rename(it->Aside.constData(), it->Target.constData());
        }
        m_placed.clear();
    }

    // A name beside `path` that nobody uses, given to the file there as a second name
    // (or, without hard links, as its only one); empty when neither works.
    static QByteArray KeepAside(const QByteArray &path, bool &moved)
    {
        const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray aside =
                folder + ".unzip-old." + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            if (::link(path.constData(), aside.constData()) == 0) {
                moved = false;
                return aside;
            }
            if (errno == EEXIST)
                continue;
            if (::rename(path.constData(), aside.constData()) == 0) {
                moved = true;
                return aside;
            }
            return QByteArray();
        }
        return QByteArray();
    }

    std::vector<TPlaced> m_placed;
};

struct TPlannedFile
{
    TKxZipEntry *Entry;
    QString Base;   // the folder it is unpacked into
    QString Target; // the file it becomes
};

// The targets of the entries that are unpacked, in archive order. Every target is
// looked at before anything is written: an entry that cannot be put in place (a folder,
// a read-only file or something that is no file in its way, a file where its folder
// should be, a file of the archive where another entry needs a folder) gets its skip
// reason now, so that the files put in place later are all the others or none.
QList<TPlannedFile> PlanTargets(QList<TKxZipEntry> &entries,
                                const std::function<QString(const TKxZipEntry &entry)> &folderFor)
{
    QList<TPlannedFile> plan;
    QHash<QString, QString> fileTargets;   // case-folded target -> entry name
    QHash<QString, QString> folderTargets; // case-folded folder -> entry name that needs it
    const QFileDevice::Permissions writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const auto problemOf = [&](const QString &target, const QStringList &folders) -> QString {
        if (const auto clash = folderTargets.constFind(target.toCaseFolded()); clash != folderTargets.cend())
            return QStringLiteral("the archive's entry %1 needs a folder of that name").arg(*clash);
        for (const QString &needed : folders) {
            if (const auto clash = fileTargets.constFind(needed.toCaseFolded()); clash != fileTargets.cend())
                return QStringLiteral("the archive's entry %1 is a file where this entry needs a folder").arg(*clash);
            const QFileInfo onDisk(needed);
            if (onDisk.exists() && !onDisk.isDir())
                return QStringLiteral("a file is in the way of its folder %1").arg(needed);
        }
        const QFileInfo onDisk(target);
        if (onDisk.isDir())
            return QStringLiteral("a folder of that name is in the way");
        if (onDisk.exists() && !onDisk.isFile())
            return QStringLiteral("something that is no file is in the way");
        if (onDisk.exists() && !(onDisk.permissions() & writeBits))
            return QStringLiteral("the file there is read-only");
        return QString();
    };
    for (TKxZipEntry &entry : entries) {
        if (!entry.SkipReason.isEmpty() || entry.Folder)
            continue;
        const QString folder = folderFor(entry);
        if (folder.isEmpty())
            continue;
        const QString base = QDir::cleanPath(QDir(folder).absolutePath());
        const QString target = QDir::cleanPath(base + u'/' + entry.Path);
        const QStringList folders = FoldersBetween(base, target);
        entry.SkipReason = problemOf(target, folders);
        if (!entry.SkipReason.isEmpty()) {
            entry.Path.clear();
            continue;
        }
        fileTargets.insert(target.toCaseFolded(), entry.Name);
        for (const QString &needed : folders)
            folderTargets.insert(needed.toCaseFolded(), entry.Name);
        plan.append({&entry, base, target});
    }
    return plan;
}

} // namespace

QStringList TKxZipReader::Extract(const std::function<QString(const TKxZipEntry &entry)> &folderFor)
{
    const QList<TPlannedFile> plan = PlanTargets(m_entries, folderFor);

    // Then every entry is unpacked beside its target.
    std::vector<std::unique_ptr<TStagedFile>> staged;
    QStringList createdFolders;
    auto removeCreatedFolders = qScopeGuard([&] {
        staged.clear(); // the temporary files first
        for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
            QDir().rmdir(*it); // only when empty
    });
    qint64 total = 0;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (const TPlannedFile &planned : plan) {
        TKxZipEntry &entry = *planned.Entry;
        // The destination, then the entry's folders one by one, noting which are new.
        if (!QDir().mkpath(planned.Base))
            throw EInOutError(QStringLiteral("The folder %1 cannot be created").arg(planned.Base));
        for (const QString &sub : FoldersBetween(planned.Base, planned.Target)) {
            if (QFileInfo(sub).isDir())
                continue;
            if (!QDir().mkdir(sub))
                throw EInOutError(QStringLiteral("The folder %1 cannot be created").arg(sub));
            createdFolders.append(sub);
        }
        // A link on the way (a folder of the destination that points elsewhere) must
        // not carry the file out.
        const QString parent = QFileInfo(planned.Target).absolutePath();
        const QString root = QFileInfo(planned.Base).canonicalFilePath();
        const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
        if (root.isEmpty() || canonicalParent.isEmpty() || !LiesInside(canonicalParent, root)) {
            entry.SkipReason = QStringLiteral("its target lies outside the folder it is unpacked into");
            continue;
        }

        staged.push_back(std::make_unique<TStagedFile>(parent, planned.Target));
        TStagedFile &temp = *staged.back();
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(entry.Index), 0);
        if (!file)
            throw ArchiveError(m_archivePath,
                               QStringLiteral("%1: %2").arg(entry.Name, QString::fromLocal8Bit(zip_strerror(m_zip))));
        const auto closeFile = qScopeGuard([file] { zip_fclose(file); });
        qint64 written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file, chunk.data(), zip_uint64_t(chunk.size()));
            if (n < 0)
                throw ArchiveError(m_archivePath, QStringLiteral("%1: %2").arg(
                                                      entry.Name, QString::fromLocal8Bit(zip_file_strerror(file))));
            if (n == 0)
                break;
            written += n;
            total += n;
            // An entry that unpacks to more than it claims is damaged, or a bomb.
            if (written > entry.Size || total > m_limits.MaxTotalSize)
                throw ArchiveError(m_archivePath, QStringLiteral("%1 unpacks to more than it says").arg(entry.Name));
            temp.Write(chunk.constData(), n);
        }
        if (written != entry.Size)
            throw ArchiveError(m_archivePath, QStringLiteral("%1 is shorter than it says").arg(entry.Name));
        temp.Finish();
    }

    // Last, the files take their targets' places. Should one of them still fail (the
    // disk changed under us), the files replaced so far are put back.
    TReplacements replacements;
    QStringList writtenFiles;
    for (const std::unique_ptr<TStagedFile> &file : staged) {
        if (BeforePutInPlace)
            BeforePutInPlace(file->Target());
        replacements.Put(*file);
        writtenFiles.append(file->Target());
    }
    replacements.Keep();
    removeCreatedFolders.dismiss(); // they hold the files now
    staged.clear();
    return writtenFiles;
}

} // namespace kx
