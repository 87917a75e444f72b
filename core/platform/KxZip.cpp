#include "core/platform/KxZip.h"

#include "core/platform/KxError.h"
#include "core/platform/KxSaveFile.h"
#include "core/platform/KxTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cerrno>
#include <cstdio>

namespace kx {

namespace {

// An archive without entries is just its end record. libzip writes no file at all for
// an empty archive, but an export of nothing must still leave a valid archive.
QByteArray EmptyArchive()
{
    QByteArray bytes(22, '\0');
    bytes[0] = 'P';
    bytes[1] = 'K';
    bytes[2] = 5;
    bytes[3] = 6;
    return bytes;
}

QString ZipErrorText(zip_error_t *error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

EInOutError WriteError(const QString &path, const QString &reason)
{
    return EInOutError(QStringLiteral("Unable to write archive %1: %2").arg(path, reason));
}

// A name beside the archive that no file has yet: the rename at the end then stays on
// one file system and is atomic.
QString UnusedTempName(const QFileInfo &target)
{
    for (;;) {
        const QString name = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(target.absolutePath(), target.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

TKxZipWriter::TKxZipWriter(const QString &archivePath) : m_archivePath(archivePath)
{
    // A link to an archive is kept: the archive it points to is replaced, as every
    // other file the program writes.
    const QFileInfo link(archivePath);
    m_targetPath = link.isSymLink() && link.exists() ? link.canonicalFilePath() : archivePath;
    const QFileInfo target(m_targetPath);
    if (target.fileName().isEmpty() || !QFileInfo(target.absolutePath()).isDir())
        throw WriteError(archivePath, QStringLiteral("the folder does not exist"));
    if (target.exists()) {
        // The final rename would replace a read-only file without complaint; such a
        // file is read-only for us as for every other program. (WriteUser is not a
        // mode bit: Qt derives it from access(), which always allows root.)
        const QFileDevice::Permissions writeBits =
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!target.isFile())
            throw WriteError(archivePath, QStringLiteral("the name belongs to something that is not a file"));
        if (!target.isWritable() || !(target.permissions() & writeBits))
            throw WriteError(archivePath, QStringLiteral("the file is read-only"));
    }
    m_tempPath = UnusedTempName(target);
    int code = ZIP_ER_OK;
    m_zip = zip_open(QFile::encodeName(m_tempPath).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!m_zip)
        throw WriteError(archivePath, ZipErrorText(code));
}

TKxZipWriter::~TKxZipWriter() { Discard(); }

void TKxZipWriter::Discard() noexcept
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    if (!m_committed && !m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

bool TKxZipWriter::Contains(const QString &entryName) const { return m_foldedNames.contains(entryName.toCaseFolded()); }

bool TKxZipWriter::AddFile(const QString &sourcePath, const QString &entryName)
{
    if (!m_zip)
        throw WriteError(m_archivePath, QStringLiteral("the archive is already closed"));
    if (entryName.isEmpty())
        throw WriteError(m_archivePath, QStringLiteral("an entry needs a name"));
    const QString folded = entryName.toCaseFolded();
    if (m_foldedNames.contains(folded)) {
        m_skippedFiles.append(sourcePath);
        return false;
    }

    // The content is read only when the archive is written; check now that it can be,
    // so the caller learns which file is at fault. Only regular files: opening a FIFO
    // or a device could block or never end.
    if (!QFileInfo(sourcePath).isFile())
        throw EInOutError(QStringLiteral("Unable to read file %1: it is not a file").arg(sourcePath));
    QFile probe(sourcePath);
    if (!probe.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Unable to read file %1: %2").arg(sourcePath, probe.errorString()));
    probe.close();

    zip_source_t *source = zip_source_file(m_zip, QFile::encodeName(sourcePath).constData(), 0, 0);
    if (!source)
        throw EInOutError(
            QStringLiteral("Unable to read file %1: %2").arg(sourcePath, ZipErrorText(zip_get_error(m_zip))));
    // Names are stored in UTF-8; libzip marks the entry as UTF-8 when the name is not
    // plain ASCII, so other programs do not read it in an old DOS code page.
    const zip_int64_t index = zip_file_add(m_zip, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw WriteError(m_archivePath, ZipErrorText(zip_get_error(m_zip)));
    }
    if (zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0) {
        const QString reason = ZipErrorText(zip_get_error(m_zip));
        zip_delete(m_zip, zip_uint64_t(index));
        throw WriteError(m_archivePath, reason);
    }
    m_entryNames.append(entryName);
    m_foldedNames.insert(folded);
    return true;
}

void TKxZipWriter::Commit()
{
    if (!m_zip)
        throw WriteError(m_archivePath, QStringLiteral("the archive is already closed"));
    if (m_entryNames.isEmpty()) {
        Discard();
        WriteFileAtomically(m_targetPath, EmptyArchive());
        m_committed = true;
        return;
    }
    if (zip_close(m_zip) != 0) {
        const QString reason = ZipErrorText(zip_get_error(m_zip));
        Discard();
        throw WriteError(m_archivePath, reason);
    }
    m_zip = nullptr;
    if (const QString reason = SyncFileToDisk(m_tempPath); !reason.isEmpty()) {
        Discard();
        throw WriteError(m_archivePath, reason);
    }
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_targetPath).constData()) != 0) {
        const QString reason = qt_error_string(errno);
        Discard();
        throw WriteError(m_archivePath, reason);
    }
    m_committed = true;
}

} // namespace kx
