// ZelWin: starting documents and programs, and the program associated with a file
// type, after the desktop's own rules (XDG MIME applications and desktop entries).
#include "core/common/ZelWin.h"

#include "core/platform/KxIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace ZelWin {

namespace {

// --- ShellExec ---------------------------------------------------------------------------

// "http://…", "mailto:…": a scheme of two or more letters (one letter would be a
// drive) followed by ':'.
bool isUrl(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2 || !text.at(0).isLetter())
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text.at(i);
        const bool schemeChar = (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('+')
                                || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!schemeChar)
            return false;
    }
    return true;
}

// The file `name` stands for: relative names in `directory`, then in the current
// folder, then (bare names only) on the program search path. Empty when none exists.
QString resolveTarget(const QString &name, const QString &directory)
{
    if (QFileInfo(name).isAbsolute())
        return QFileInfo::exists(name) ? name : QString();
    if (!directory.isEmpty()) {
        const QString inDirectory = QDir(directory).absoluteFilePath(name);
        if (QFileInfo::exists(inDirectory))
            return inDirectory;
    }
    if (QFileInfo::exists(name))
        return QFileInfo(name).absoluteFilePath();
    if (!name.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(name);
    return QString();
}

// Hands a document, folder or URL to the desktop, which picks the program.
int openWithDesktop(const QString &target, const QString &directory)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return seNoAssociation;
    return QProcess::startDetached(opener, {target}, directory) ? seStarted : seNoAssociation;
}

// --- file associations -------------------------------------------------------------------

QStringList configDirs() { return QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation); }

QStringList applicationDirs()
{
    QStringList dirs;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs.append(dir + QStringLiteral("/applications"));
    return dirs;
}

// The association lists in the order in which they take precedence: user before
// system, configuration before data, desktop-specific before general.
QStringList mimeAppsLists()
{
    QStringList desktops;
    for (const QString &desktop :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(desktop.toLower());
    QStringList lists;
    const auto addFrom = [&](const QString &dir) {
        for (const QString &desktop : desktops)
            lists.append(dir + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(dir + QStringLiteral("/mimeapps.list"));
    };
    for (const QString &dir : configDirs())
        addFrom(dir);
    for (const QString &dir : applicationDirs()) {
        addFrom(dir);
        lists.append(dir + QStringLiteral("/defaults.list")); // the older name of the same list
    }
    return lists;
}

QStringList desktopIds(kx::TCustomIniFile &list, const QString &section, const QString &mimeType)
{
    return list.ReadString(section, mimeType, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The desktop entry file of a desktop file ID: "vendor-app.desktop" may also live in
// "vendor/app.desktop".
QString findDesktopFile(const QString &desktopId)
{
    QStringList relativeNames{desktopId};
    QString name = desktopId;
    for (qsizetype dash = name.indexOf(QLatin1Char('-')); dash > 0; dash = name.indexOf(QLatin1Char('-'), dash + 1)) {
        name[dash] = QLatin1Char('/');
        relativeNames.append(name);
    }
    for (const QString &dir : applicationDirs())
        for (const QString &relative : relativeNames) {
            const QString path = dir + QLatin1Char('/') + relative;
            if (QFileInfo(path).isFile())
                return path;
        }
    return QString();
}

// Undoes the string escapes of a desktop entry value (\s \n \t \r \\).
QString unescapeDesktopValue(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != QLatin1Char('\\') || i + 1 == value.size()) {
            result.append(value.at(i));
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': result.append(QLatin1Char(' ')); break;
        case 'n': result.append(QLatin1Char('\n')); break;
        case 't': result.append(QLatin1Char('\t')); break;
        case 'r': result.append(QLatin1Char('\r')); break;
        case '\\': result.append(QLatin1Char('\\')); break;
        default: result.append(QLatin1Char('\\')).append(next); // kept for the argument quoting
        }
    }
    return result;
}

// The words of an Exec command line: separated by blanks, a word in double quotes
// may hold blanks, and inside quotes a backslash takes the next character literally.
QStringList execWords(const QString &commandLine)
{
    QStringList words;
    const QString line = unescapeDesktopValue(commandLine);
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line.at(i).isSpace())
            ++i;
        if (i == line.size())
            break;
        QString word;
        if (line.at(i) == QLatin1Char('"')) {
            for (++i; i < line.size() && line.at(i) != QLatin1Char('"'); ++i) {
                if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size())
                    ++i;
                word.append(line.at(i));
            }
            ++i; // the closing quote
        } else {
            for (; i < line.size() && !line.at(i).isSpace(); ++i)
                word.append(line.at(i));
        }
        words.append(word);
    }
    return words;
}

// The program a desktop entry starts, as an absolute path; empty when the entry is
// hidden, starts nothing or names a program that is not there.
QString programOfDesktopEntry(const QString &desktopFile)
{
    const QString entry = QStringLiteral("Desktop Entry");
    kx::TMemIniFile file(desktopFile);
    if (file.ReadString(entry, QStringLiteral("Hidden"), QString()) == QLatin1String("true"))
        return QString();
    QStringList words = execWords(file.ReadString(entry, QStringLiteral("Exec"), QString()));
    // "env NAME=value … program": the program is the first word that is no assignment.
    if (!words.isEmpty() && QFileInfo(words.first()).fileName() == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && words.first().contains(QLatin1Char('=')))
            words.removeFirst();
    }
    if (words.isEmpty())
        return QString();
    const QString &program = words.first();
    if (QFileInfo(program).isAbsolute()) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? program : QString();
    }
    return program.contains(QLatin1Char('/')) ? QString() : QStandardPaths::findExecutable(program);
}

QString programOfDesktopId(const QString &desktopId)
{
    const QString file = findDesktopFile(desktopId);
    return file.isEmpty() ? QString() : programOfDesktopEntry(file);
}

// The program for one MIME type: the first default application that is installed;
// else the first associated one (added by the user, or announced by an installed
// program in mimeinfo.cache) that the user has not removed.
QString programForMimeType(const QString &mimeType, const QStringList &lists)
{
    const QString defaults = QStringLiteral("Default Applications");
    for (const QString &path : lists) {
        if (!QFileInfo(path).isFile())
            continue;
        kx::TMemIniFile list(path);
        for (const QString &id : desktopIds(list, defaults, mimeType))
            if (QString program = programOfDesktopId(id); !program.isEmpty())
                return program;
    }

    QStringList candidates;
    QSet<QString> removed;
    for (const QString &path : lists) {
        if (!QFileInfo(path).isFile())
            continue;
        kx::TMemIniFile list(path);
        for (const QString &id : desktopIds(list, QStringLiteral("Removed Associations"), mimeType))
            removed.insert(id);
        for (const QString &id : desktopIds(list, QStringLiteral("Added Associations"), mimeType))
            if (!removed.contains(id))
                candidates.append(id);
    }
    for (const QString &dir : applicationDirs()) {
        const QString cache = dir + QStringLiteral("/mimeinfo.cache");
        if (!QFileInfo(cache).isFile())
            continue;
        kx::TMemIniFile list(cache);
        for (const QString &id : desktopIds(list, QStringLiteral("MIME Cache"), mimeType))
            if (!removed.contains(id))
                candidates.append(id);
    }
    for (const QString &id : candidates)
        if (QString program = programOfDesktopId(id); !program.isEmpty())
            return program;
    return QString();
}

} // namespace

int ShellExec(qintptr hWnd, const QString &operation, const QString &fileName, const QString &parameters,
              const QString &directory, int showCmd)
{
    Q_UNUSED(hWnd)
    Q_UNUSED(showCmd)
    const QString verb = operation.trimmed().toLower();
    const bool explore = verb == QLatin1String("explore");
    if (!verb.isEmpty() && verb != QLatin1String("open") && !explore)
        return seNoAssociation;
    if (fileName.isEmpty() || (!directory.isEmpty() && !QFileInfo(directory).isDir()))
        return seFileNotFound;
    if (isUrl(fileName) && !QFileInfo::exists(fileName))
        return openWithDesktop(fileName, directory);

    const QString target = resolveTarget(fileName, directory);
    if (target.isEmpty())
        return seFileNotFound;
    const QFileInfo info(target);
    if (info.isDir())
        return openWithDesktop(target, directory);
    if (explore)
        return seNoAssociation; // only folders can be explored
    if (!info.isReadable() && !info.isExecutable())
        return seAccessDenied;
    // Files on shared drives often carry execute bits: what does not start as a
    // program is opened as a document.
    if (info.isExecutable() && QProcess::startDetached(target, QProcess::splitCommand(parameters), directory))
        return seStarted;
    return openWithDesktop(target, directory);
}

QString GetAssociatedProgram(const QString &fileExt)
{
    constexpr int maxPath = 260;
    QString extension = fileExt;
    if (!extension.startsWith(QLatin1Char('.')))
        extension.prepend(QLatin1Char('.'));
    if (extension.size() < 2)
        return QString();

    const QMimeDatabase mimeDatabase;
    const QMimeType mimeType =
        mimeDatabase.mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    if (!mimeType.isValid() || mimeType.isDefault())
        return QString();

    // The type itself first, then its other names, then the types it refines (a C
    // source is also plain text), but never the catch-all type of any data.
    QStringList mimeTypes{mimeType.name()};
    mimeTypes += mimeType.aliases();
    mimeTypes += mimeType.allAncestors();
    mimeTypes.removeDuplicates();
    mimeTypes.removeAll(QStringLiteral("application/octet-stream"));

    const QStringList lists = mimeAppsLists();
    for (const QString &type : mimeTypes)
        if (QString program = programForMimeType(type, lists); !program.isEmpty())
            return program.size() <= maxPath ? program : QString();
    return QString();
}

} // namespace ZelWin
