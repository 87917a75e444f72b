/*
 * Takes stored file names apart and turns them into local paths, with "/" and "\" both counted as
 * separators. LastPathSeparator scans from the end of a name and underlies the extraction helpers
 * and ExtensionDot. ResolveCaseInsensitive converts separators and tries the exact path first.
 * Only when that path is missing does it walk the components, letting FindEntry list each
 * directory for a match that ignores letter case.
 */
#include "core/platform/KxPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx {

qsizetype LastPathSeparator(QStringView name)
{
    qsizetype i = name.size() - 1;
#if defined(__SSE2__)
    // Mostly asked of bare file names (every file the index takes in): eight characters
    // at a time from the end.
    const __m128i slashes = _mm_set1_epi16(short(u'/'));
    const __m128i backslashes = _mm_set1_epi16(short(u'\\'));
    // Each pass reads name[i-7..i]. Stopping at i >= 7 keeps the load inside the text, and the
    // loop below takes the up to seven leading characters that are left.
    for (; i >= 7; i -= 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name.utf16() + i - 7));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chars, slashes), _mm_cmpeq_epi16(chars, backslashes)));
        // The mask has two bits per character, so the highest set bit gives the last separator.
        // For example, one at lane 5 sets bits 10 and 11, countl_zero gives 20, and (31 - 20) / 2
        // = 5.
        if (found != 0)
            return i - 7 + (31 - std::countl_zero(unsigned(found))) / 2;
    }
#endif
    for (; i >= 0; --i)
        if (IsPathSeparator(name[i]))
            return i;
    return -1;
}

namespace {

// Index of the extension's '.', or -1 when the file name has none.
qsizetype ExtensionDot(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before the last separator belongs to a directory: in "a.b\c" the dot at 1 lies before
    // the separator at 3, so there is no extension.
    return dot > LastPathSeparator(name) ? dot : -1;
}

QString Join(const QString &dir, const QString &entry)
{
    if (dir.isEmpty())
        return entry;
    return dir.endsWith(u'/') ? dir + entry : dir + u'/' + entry;
}

// The entry of `dir` whose name matches `component`: the exact one when it exists,
// else the first of the case-insensitive matches in sorted order.
QString FindEntry(const QString &dir, const QString &component)
{
    const QString probe = Join(dir, component);
    // The exact name wins, and "." and ".." are taken as written because the listing below leaves
    // them out.
    if (QFileInfo::exists(probe) || component == u"." || component == u"..")
        return component;
    const QStringList entries =
        QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(component, Qt::CaseInsensitive) == 0)
            return entry;
    return QString();
}

} // namespace

QString ToLocalSeparators(QStringView name)
{
    QString local = name.toString();
    local.replace(u'\\', u'/');
    return local;
}

bool IsWindowsAbsolutePath(QStringView name)
{
    const bool drive = name.size() >= 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 0x80;
    return drive || name.startsWith(u"\\\\");
}

bool IsAbsolutePath(QStringView name)
{
    return (!name.isEmpty() && IsPathSeparator(name.front())) || IsWindowsAbsolutePath(name);
}

QString ResolveCaseInsensitive(QStringView name, const QString &baseDir)
{
    if (IsWindowsAbsolutePath(name))
        return ToLocalSeparators(name);
    const QString local = ToLocalSeparators(name);
    const bool absolute = local.startsWith(u'/');
    const QString exact = absolute || baseDir.isEmpty() ? local : Join(baseDir, local);
    // The exact path is tried first; the walk below lists directories and runs only when that path
    // is missing.
    if (exact.isEmpty() || QFileInfo::exists(exact))
        return exact;

    // Absolute names start from "/", which Join extends without doubling the slash. Splitting
    // drops empty components, so "a//b" walks two.
    QString resolved = absolute ? QStringLiteral("/") : baseDir;
    const QStringList components = local.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString entry = FindEntry(resolved, components[i]);
        if (entry.isEmpty()) {
            // Nothing further can exist; keep the rest as written.
            for (qsizetype j = i; j < components.size(); ++j)
                resolved = Join(resolved, components[j]);
            break;
        }
        resolved = Join(resolved, entry);
    }
    // The split dropped a trailing separator, so a directory name gets it back.
    if (local.endsWith(u'/') && !resolved.endsWith(u'/'))
        resolved += u'/';
    return resolved;
}

QString ExtractFileName(QStringView name) { return name.sliced(LastPathSeparator(name) + 1).toString(); }

QString ExtractFilePath(QStringView name) { return name.first(LastPathSeparator(name) + 1).toString(); }

QString ExtractFileExt(QStringView name)
{
    const qsizetype dot = ExtensionDot(name);
    return dot < 0 ? QString() : name.sliced(dot).toString();
}

QString ChangeFileExt(QStringView name, QStringView ext)
{
    const qsizetype dot = ExtensionDot(name);
    return (dot < 0 ? name : name.first(dot)).toString().append(ext);
}

} // namespace kx
