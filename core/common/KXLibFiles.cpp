/*
 * Path, listing, folder and archive helpers over Qt and the kx platform layer. The path routines
 * accept "/" and "\" alike through kx::IsPathSeparator, and names with a drive or share take their
 * own parent rule in WindowsParentDir. GetFileList lists one folder with QDir, keeps the names
 * that the case-ignoring wildcard matcher accepts and sorts them. The folder getters read
 * QStandardPaths, and AddFileToZip sorts a file into added, missing or skipped before and after
 * asking the writer.
 */
#include "core/common/KXLibFiles.h"

#include "core/platform/KxError.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxZip.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace KXLib {

namespace {

// The name without separators at its end; a name of separators alone keeps its first.
QString WithoutTrailingSeparators(QStringView name)
{
    // Stopping at one character keeps a root: "///" gives "/", while "a//" gives "a".
    qsizetype end = name.size();
    while (end > 1 && kx::IsPathSeparator(name[end - 1]))
        --end;
    return name.left(end).toString();
}

// Names with a drive or a network share: the folder part runs to the last "\", "/"
// or ":", and the result stays below the drive by refusing to cut a separator in
// the first three characters.
QString WindowsParentDir(QStringView name)
{
    qsizetype end = name.size();
    // Walks back over the file part; ":" ends it too, so "C:f.txt" leaves "C:".
    while (end > 0 && !kx::IsPathSeparator(name[end - 1]) && name[end - 1] != u':')
        --end;
    QStringView folder = name.left(end);
    if (!folder.isEmpty() && kx::IsPathSeparator(folder.back()))
        folder.chop(1);
    const qsizetype last = kx::LastPathSeparator(folder);
    // Traced: "C:\a\b\f.txt" leaves "C:\a\b" with its last separator at 4, giving "C:\a";
    // "C:\a\f.txt" leaves "C:\a", whose separator at 2 is below 3, so it stays.
    return (last >= 3 ? folder.left(last) : folder).toString();
}

bool SameLetter(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

// "*" and "?" wildcards, letter case ignored; greedy with one backtracking point,
// so the time stays proportional to name length times mask length.
bool MatchWildcards(QStringView name, QStringView mask)
{
    qsizetype n = 0;
    qsizetype m = 0;
    // The last "*" seen and the name position it currently stops before; a later mismatch lets
    // that star take one more character and retries from just after it.
    qsizetype starMask = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == u'?' || SameLetter(mask[m], name[n]))) {
            ++n;
            ++m;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over at the mask's end match the empty rest of the name.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

// --- paths -------------------------------------------------------------------------------

QString AddBackSlash(const QString &fileName, TPathReading reading)
{
    // A script's empty name must not become the root "/", so it returns early before the Program
    // rule appends.
    if (reading == TPathReading::Script) {
        if (fileName.isEmpty())
            return QString();
        return AddBackSlash(kx::ToLocalSeparators(fileName));
    }
    if (!fileName.isEmpty() && kx::IsPathSeparator(fileName.back()))
        return fileName;
    return fileName + u'/';
}

bool PathExists(const QString &name, TPathReading reading)
{
    const QString path = reading == TPathReading::Script ? kx::ToLocalSeparators(name) : name;
    // An empty name is refused before QFileInfo is asked.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool PathIsRelative(QStringView path)
{
    return !(kx::IsAbsolutePath(path) || path.contains(u':') || path.contains(u"//") || path.contains(u"\\\\"));
}

QString ParentDir(const QString &fileName)
{
    if (kx::IsWindowsAbsolutePath(fileName))
        return WindowsParentDir(fileName);
    // Traced for /a/b/f.txt: the folder /a/b, its last separator at 2, result /a; for /f.txt the
    // folder keeps its "/" and stays.
    const qsizetype cut = kx::LastPathSeparator(fileName);
    if (cut < 0)
        return QString();
    const QString folder = WithoutTrailingSeparators(QStringView(fileName).left(cut + 1));
    const qsizetype last = kx::LastPathSeparator(folder);
    if (last <= 0) // no folder above, or only the root: stay
        return folder;
    return WithoutTrailingSeparators(QStringView(folder).left(last + 1));
}

QString StrToFileName(const QString &s)
{
    static constexpr QStringView forbidden = u"\"*/:<>?\\|";
    QString result;
    result.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= 0x20 && !forbidden.contains(c))
            result.append(c);
    return result;
}

// --- files -------------------------------------------------------------------------------

kx::TDateTime GetFileDate(const QString &fileName) { return kx::FileModifiedTime(fileName); }

bool MatchesFileMask(QStringView name, QStringView mask)
{
    if (MatchWildcards(name, mask))
        return true;
    // "name.*" also means "name" without any extension.
    return mask.endsWith(u".*") && MatchWildcards(name, mask.chopped(2));
}

QStringList GetFileList(const QString &filter)
{
    const QString local = kx::ToLocalSeparators(filter);
    // With no separator the mask is the whole filter and the folder is "."; a filter ending in "/"
    // leaves an empty mask and lists nothing.
    const qsizetype slash = local.lastIndexOf(u'/');
    const QString mask = local.mid(slash + 1);
    if (mask.isEmpty())
        return {};
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : local.left(slash);

    // Hidden files are listed as the stations' systems list them; special files
    // (FIFOs, devices, dangling links) are not files to open.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    QStringList names;
    for (const QString &entry : entries)
        if (MatchesFileMask(entry, mask))
            names.append(entry);
    // Names equal but for case, such as "A.seq" and "a.seq", are ordered by the plain comparison
    // so the order is fixed.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

QString GetFiles(const QString &filter) { return GetFileList(filter).join(QStringLiteral("\r\n")); }

// --- folders -----------------------------------------------------------------------------

QString GetUserTempDir()
{
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EInOutError(QStringLiteral("The folder for temporary files \"%1\" does not exist.").arg(folder));
    return AddBackSlash(folder);
}

QString GetDocumentsDir() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString GetPublicDir() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

QString GetUserConfigDir() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

QString DefaultProgramDataDir() { return AddBackSlash(GetPublicDir()) + ProductFolder.toString(); }

QString UserIniFileName()
{
    const QString folder = AddBackSlash(GetUserConfigDir()) + ProductFolder.toString();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/User.ini");
}

// --- archives ----------------------------------------------------------------------------

TZipAddResult AddFileToZip(kx::TKxZipWriter &zipFile, const QString &fileName, bool skipExisting)
{
    const QFileInfo file(fileName);
    // Missing files and folders are sorted out first, so they never count as skipped.
    if (!file.exists() || file.isDir())
        return TZipAddResult::NoFile;
    const QString entryName = file.fileName();
    if (skipExisting && zipFile.Contains(entryName))
        return TZipAddResult::Skipped;
    // A false result from the writer is reported as Skipped, the same as a name already taken.
    return zipFile.AddFile(fileName, entryName) ? TZipAddResult::Added : TZipAddResult::Skipped;
}

} // namespace KXLib
