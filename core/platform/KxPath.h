#pragma once
// File names as other stations store them in project, format and layout files:
// Windows names with "\" as separator, written on a file system that ignores letter
// case. These helpers turn them into local paths; both "/" and "\" count as
// separators wherever a name is taken apart.
#include <QString>
#include <QStringView>

namespace kx {

// Both "/" and "\" separate the components of a stored name.
inline bool IsPathSeparator(QChar c) { return c == u'/' || c == u'\\'; }
// Index of the last separator of `name`, -1 when it has none.
qsizetype LastPathSeparator(QStringView name);

// "\" becomes "/"; nothing else changes.
QString ToLocalSeparators(QStringView name);

// A drive name ("C:\…", "C:…") or a network name ("\\server\…"): absolute on Windows,
// and never present here.
bool IsWindowsAbsolutePath(QStringView name);
// A leading "/" or "\" is absolute, and so is every Windows absolute name.
bool IsAbsolutePath(QStringView name);

// The local path of a stored name: separators converted, a relative name joined to
// `baseDir` (left relative when `baseDir` is empty). When that path does not exist,
// each component is looked up without regard to letter case, an exact match winning,
// and among several others the first in sorted order. Components that cannot be found
// are kept as written, so the result names the missing file. Windows absolute names
// only have their separators converted.
QString ResolveCaseInsensitive(QStringView name, const QString &baseDir = QString());

// The parts of a name, either separator accepted: "Pictures\door.kxb" gives the file
// name "door.kxb", the path "Pictures\" (with its separator) and the extension ".kxb"
// (empty when the file name has no '.').
QString ExtractFileName(QStringView name);
QString ExtractFilePath(QStringView name);
QString ExtractFileExt(QStringView name);
// The name with its extension replaced by `ext` (which includes the '.'; empty removes it).
QString ChangeFileExt(QStringView name, QStringView ext);

} // namespace kx
