// Searching a data folder for the measurement files of projects.
//
// The live refresh scans the folder on every timer tick, and a busy folder holds tens
// of thousands of files, so the scan reads the folder once, matches names before it
// asks the file system anything else, and queries the status of a matching name once,
// relative to the open folder. No file is opened.
#include "core/KXMeasFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace KXMeasFile {

namespace {

// Closes the folder on every way out.
class TDirHandle
{
public:
    explicit TDirHandle(const QByteArray &path) : m_dir(::opendir(path.constData())) {}
    ~TDirHandle()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    TDirHandle(const TDirHandle &) = delete;
    TDirHandle &operator=(const TDirHandle &) = delete;

    DIR *Get() const { return m_dir; }

private:
    DIR *m_dir;
};

// A file time as local wall-clock time in whole seconds (the time stamps the index
// compares), through the same time-zone rules as the rest of the program; 0 when the
// time lies outside the years the program can show.
kx::TDateTime LocalTimeStamp(time_t seconds)
{
    std::tm parts{};
    if (!::localtime_r(&seconds, &parts))
        return 0;
    kx::TDateTime value = 0;
    if (!kx::TryEncodeDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                               parts.tm_min, qMin(parts.tm_sec, 59), 0, value))
        return 0;
    return value;
}

// A folder entry's name as text. Names are nearly always ASCII, which reads the same
// in every file-name encoding and converts much faster than the general decoding that
// the rest get (the live refresh decodes every name of a busy folder).
QString DecodeEntryName(const char *name)
{
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return QFile::decodeName(QByteArray::fromRawData(name, qsizetype(length)));
    return QString::fromLatin1(name, qsizetype(length));
}

bool IsDotEntry(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

std::vector<TKXMeasFileEntry> ScanFolder(const QString &directory, const QStringList &seqNames,
                                         QStringView extension,
                                         const std::function<bool(const QString &fileName)> &skip)
{
    std::vector<TKXMeasFileEntry> found;
    if (directory.isEmpty() || seqNames.isEmpty())
        return found;
    const TDirHandle dir(QFile::encodeName(directory));
    if (!dir.Get())
        return found;
    const int dirFd = ::dirfd(dir.Get());
    ::tzset(); // the time zone may have changed since the last scan

    std::vector<int> matching; // indexes into seqNames
    while (const dirent *entry = ::readdir(dir.Get())) {
        if (entry->d_type == DT_DIR || IsDotEntry(entry->d_name))
            continue;
        const QString name = DecodeEntryName(entry->d_name);
        matching.clear();
        for (int i = 0; i < seqNames.size(); ++i)
            if (MatchesFileMask(name, seqNames[i], extension))
                matching.push_back(i);
        if (matching.empty() || (skip && skip(name)))
            continue;
        // A name that is no valid text in the file-name encoding could not be opened
        // again by its decoded form.
        if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != QByteArrayView(entry->d_name))
            continue;
        struct stat status;
        if (::fstatat(dirFd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            continue;
        const kx::TDateTime timeStamp = LocalTimeStamp(status.st_mtim.tv_sec);
        for (int i : matching)
            found.push_back({name, seqNames[i], timeStamp});
    }
    return found;
}

} // namespace KXMeasFile
