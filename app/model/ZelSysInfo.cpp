#include "app/model/ZelSysInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

namespace ZelSysInfo {

namespace {

bool IsSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// The kernel writes blanks, tabs, line feeds and backslashes of mount table fields
// as a backslash and three octal digits.
QString DecodeMountField(QStringView field)
{
    QString decoded;
    decoded.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const bool escape = field[i] == QLatin1Char('\\') && i + 3 < field.size() && field[i + 1] >= QLatin1Char('0')
                            && field[i + 1] <= QLatin1Char('3') && field[i + 2] >= QLatin1Char('0')
                            && field[i + 2] <= QLatin1Char('7') && field[i + 3] >= QLatin1Char('0')
                            && field[i + 3] <= QLatin1Char('7');
        if (escape) {
            const int code = (field[i + 1].unicode() - '0') * 64 + (field[i + 2].unicode() - '0') * 8
                             + (field[i + 3].unicode() - '0');
            decoded.append(QChar(code));
            i += 3;
        } else {
            decoded.append(field[i]);
        }
    }
    return decoded;
}

// The host of a remote location written "host:/path", "[v6 address]:/path" or
// "user@host:/path"; empty when the text has no host part.
QString HostOfRemoteLocation(QStringView location)
{
    // The user name ends at the last '@' before the host, which either is an
    // address in brackets or ends at the first ':', whichever comes first.
    const qsizetype bracket = location.indexOf(QLatin1Char('['));
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    if (bracket < 0 && colon < 0)
        return QString();
    const qsizetype hostEnd = bracket < 0 ? colon : colon < 0 ? bracket : qMin(bracket, colon);
    const qsizetype at = location.left(hostEnd).lastIndexOf(QLatin1Char('@'));
    const QStringView rest = location.mid(at + 1);
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        return close > 1 ? rest.mid(1, close - 1).toString() : QString();
    }
    const qsizetype hostColon = rest.indexOf(QLatin1Char(':'));
    return hostColon > 0 ? rest.left(hostColon).toString() : QString();
}

// The desktop's virtual file system mounts every share in a folder of its own below
// one mount point, named like "smb-share:server=srv,share=x" or "sftp:host=srv".
QString ServerFromGvfsFolderName(QStringView name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    for (QStringView pair : name.mid(colon + 1).split(QLatin1Char(','))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QStringView key = pair.left(eq);
        if (key == QLatin1String("server") || key == QLatin1String("host"))
            return QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
    }
    return QString();
}

bool IsInsideMountPoint(const QString &path, const QString &mountPoint)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path.startsWith(mountPoint)
           && (path.size() == mountPoint.size() || path[mountPoint.size()] == QLatin1Char('/'));
}

// The part of `path` below `mountPoint`, without a leading separator.
QString PathBelowMountPoint(const QString &path, const QString &mountPoint)
{
    const qsizetype start = mountPoint == QLatin1String("/") ? 1 : mountPoint.size() + 1;
    return path.mid(start);
}

QString ReadMountTable()
{
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Mount points are file names: decode their bytes the way file names are decoded.
    return QFile::decodeName(file.readAll());
}

} // namespace

QString GetComputerNameWmi()
{
    const QString name = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).trimmed();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

QString GetServerFromPath(const QString &APath)
{
    QString server = ServerFromUNCPath(APath);
    if (server.isEmpty() && QDir::isAbsolutePath(APath)) {
        // The mount table names the real folders, so follow links first.
        QString path = QFileInfo(APath).canonicalFilePath();
        if (path.isEmpty())
            path = QDir::cleanPath(APath);
        server = NetworkServerOfPath(path, ParseMountTable(ReadMountTable()));
    }
    return server.isEmpty() ? GetComputerNameWmi() : server;
}

QList<TMountEntry> ParseMountTable(QStringView text)
{
    QList<TMountEntry> entries;
    for (QStringView line : text.split(QLatin1Char('\n'))) {
        const QList<QStringView> fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        entries.append({DecodeMountField(fields[0]), DecodeMountField(fields[1]), DecodeMountField(fields[2])});
    }
    return entries;
}

QString ServerFromUNCPath(QStringView path)
{
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return QString();
    const QStringView rest = path.mid(2);
    qsizetype end = 0;
    while (end < rest.size() && !IsSeparator(rest[end]))
        ++end;
    return rest.left(end).toString();
}

QString ServerFromMountSource(const QString &fsType, const QString &source)
{
    const QString type = fsType.toLower();
    if (type == QLatin1String("cifs") || type == QLatin1String("smb3") || type == QLatin1String("smbfs"))
        return ServerFromUNCPath(source);
    if (type == QLatin1String("nfs") || type == QLatin1String("nfs4") || type == QLatin1String("fuse.sshfs")
        || type == QLatin1String("sshfs"))
        return HostOfRemoteLocation(source);
    if (type == QLatin1String("davfs"))
        return QUrl(source).host();
    return QString();
}

QString NetworkServerOfPath(const QString &path, const QList<TMountEntry> &mounts)
{
    const TMountEntry *holder = nullptr;
    for (const TMountEntry &mount : mounts) {
        if (!IsInsideMountPoint(path, mount.MountPoint))
            continue;
        if (!holder || mount.MountPoint.size() >= holder->MountPoint.size())
            holder = &mount;
    }
    if (!holder)
        return QString();
    if (holder->FsType == QLatin1String("fuse.gvfsd-fuse")) {
        const QString below = PathBelowMountPoint(path, holder->MountPoint);
        return ServerFromGvfsFolderName(below.section(QLatin1Char('/'), 0, 0));
    }
    return ServerFromMountSource(holder->FsType, holder->Source);
}

} // namespace ZelSysInfo
