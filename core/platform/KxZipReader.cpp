#include "core/platform/KxZipReader.h"

#include "core/platform/KxError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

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
            throw ArchiveError(archivePath, QStringLiteral("it unpacks to more than %1 MB").arg(m_limits.MaxTotalSize >> 20));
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

QStringList TKxZipReader::Extract(const std::function<QString(const TKxZipEntry &entry)> &folderFor)
{
    struct TStaged
    {
        QString Temp;
        QString Target;
    };
    QList<TStaged> staged;
    QStringList createdFolders;
    bool done = false;
    const auto cleanup = qScopeGuard([&] {
        if (done)
            return;
        for (const TStaged &file : staged)
            QFile::remove(file.Temp);
        for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
            QDir().rmdir(*it); // only when empty
    });

    qint64 total = 0;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (TKxZipEntry &entry : m_entries) {
        if (!entry.SkipReason.isEmpty() || entry.Folder)
            continue;
        const QString folder = folderFor(entry);
        if (folder.isEmpty())
            continue;
        if (!QDir().mkpath(folder))
            throw EInOutError(QStringLiteral("The folder %1 cannot be created").arg(folder));
        const QString base = QDir(folder).absolutePath();
        const QString root = QFileInfo(base).canonicalFilePath();
        const QString target = QDir(base).filePath(entry.Path);
        const QString parent = QFileInfo(target).absolutePath();
        // Make the entry's subfolders one by one, noting which are new.
        QStringList missing;
        for (QString at = parent; !QFileInfo::exists(at) && at.size() > base.size(); at = QFileInfo(at).absolutePath())
            missing.prepend(at);
        for (const QString &sub : missing) {
            if (!QDir().mkdir(sub))
                throw EInOutError(QStringLiteral("The folder %1 cannot be created").arg(sub));
            createdFolders.append(sub);
        }
        // A link on the way (a folder of the destination that points elsewhere) must
        // not carry the file out.
        const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
        if (root.isEmpty() || canonicalParent.isEmpty() || !LiesInside(canonicalParent, root)) {
            entry.SkipReason = QStringLiteral("its target lies outside the folder it is unpacked into");
            continue;
        }
        if (QFileInfo(target).isDir()) {
            entry.SkipReason = QStringLiteral("a folder of that name is in the way");
            continue;
        }

        QTemporaryFile temp(parent + QStringLiteral("/.unzip.XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open())
            throw EInOutError(QStringLiteral("The file %1 cannot be written: %2").arg(target, temp.errorString()));
        staged.append({temp.fileName(), target});
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(entry.Index), 0);
        if (!file)
            throw ArchiveError(m_archivePath, QStringLiteral("%1: %2").arg(entry.Name, QString::fromLocal8Bit(
                                                                                          zip_strerror(m_zip))));
        const auto closeFile = qScopeGuard([file] { zip_fclose(file); });
        qint64 written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file, chunk.data(), zip_uint64_t(chunk.size()));
            if (n < 0)
                throw ArchiveError(m_archivePath,
                                   QStringLiteral("%1: %2").arg(entry.Name, QString::fromLocal8Bit(zip_file_strerror(file))));
            if (n == 0)
                break;
            written += n;
            total += n;
            // An entry that unpacks to more than it claims is damaged, or a bomb.
            if (written > entry.Size || total > m_limits.MaxTotalSize)
                throw ArchiveError(m_archivePath, QStringLiteral("%1 unpacks to more than it says").arg(entry.Name));
            if (temp.write(chunk.constData(), n) != n)
                throw EInOutError(QStringLiteral("The file %1 cannot be written: %2").arg(target, temp.errorString()));
        }
        if (written != entry.Size)
            throw ArchiveError(m_archivePath, QStringLiteral("%1 is shorter than it says").arg(entry.Name));
        if (!temp.flush())
            throw EInOutError(QStringLiteral("The file %1 cannot be written: %2").arg(target, temp.errorString()));
        temp.close();
    }

    QStringList written;
    for (const TStaged &file : staged) {
        QFile(file.Temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (std::rename(QFile::encodeName(file.Temp).constData(), QFile::encodeName(file.Target).constData()) != 0)
            throw EInOutError(QStringLiteral("The file %1 cannot be written: %2").arg(file.Target, qt_error_string(errno)));
        written.append(file.Target);
    }
    done = true;
    return written;
}

} // namespace kx
