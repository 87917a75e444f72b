// Searching a data folder for the measurement files of projects.
//
// The live refresh scans the folder on every timer tick, and a busy folder holds tens
// of thousands of files, so the scan reads the folder once, matches names before it
// asks the file system anything else, and queries the status of a matching name once,
// relative to the open folder. A full load, which reads every file it finds, has the
// scan open each file instead of asking its status: one look-up of the name serves
// both, while the file system has the file at hand; one thread lists the folder, worker
// threads match the names, open the files and read their headers, and the scanning
// thread takes them on in the order listed, with little more to do per file than to
// file it. A load that keeps only the newest files needs every file's time all the
// same: in a big folder those status queries take most of the start, so there too one
// thread lists and worker threads decode the names, match them, ask the status and
// convert the times; the start has a thread list the folder so while it builds its
// window (TKXMeasListingAhead), and its load takes that listing.
#include "core/measurements/KXMeasFile.h"

#include "core/platform/KxChunkPipe.h"
#include "core/platform/KxTextFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace KXMeasFile {

namespace {

// Reads the entries of a folder; closes what it opened on every way out.
class TFolderEntries
{
public:
    // Through a descriptor of its own (reading moves it), so the folder stays open for
    // more scans.
    explicit TFolderEntries(int folderFd)
    {
        const int fd = folderFd >= 0 ? ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (fd >= 0 && !(m_dir = ::fdopendir(fd)))
            ::close(fd);
    }
    ~TFolderEntries()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    TFolderEntries(const TFolderEntries &) = delete;
    TFolderEntries &operator=(const TFolderEntries &) = delete;

    int Fd() const { return m_dir ? ::dirfd(m_dir) : -1; }
    const dirent *Next() { return m_dir ? ::readdir(m_dir) : nullptr; }

private:
    DIR *m_dir = nullptr;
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
    if (!kx::TryEncodeDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                               qMin(parts.tm_sec, 59), 0, value))
        return 0;
    return value;
}

// File times as local time stamps (LocalTimeStamp) for one scan. localtime_r walks the
// zone's rules under a lock on every call, and the files of a folder are written close
// together: within a quarter of an hour whose two ends lie at the same offset from UTC
// (and whose start the offset converts exactly, which rules out zones that count leap
// seconds), a time is converted by adding that offset.
class TLocalTimes
{
public:
    struct TStamp
    {
        kx::TDateTime Value;
        std::int64_t Seconds; // kx::DateTimeToSeconds(Value)
    };

    TStamp Stamp(time_t seconds)
    {
        // A folder lists its files in no order of time: the spans met are kept.
        const std::int64_t spanNumber = FloorDiv(std::int64_t(seconds), SpanSeconds);
        TSpan &span = m_spans[size_t(spanNumber) % m_spans.size()];
        if (span.Number != spanNumber) {
            span.Number = spanNumber;
            span.Uniform = UniformOffset(spanNumber * SpanSeconds, span.Offset);
        }
        const std::int64_t local = std::int64_t(seconds) + span.Offset;
        if (!span.Uniform || local < FirstLocal || local >= EndLocal) {
            const kx::TDateTime value = LocalTimeStamp(seconds);
            return {value, kx::DateTimeToSeconds(value)};
        }
        return {kx::SecondsToDateTime(local + UnixEpochSeconds), local + UnixEpochSeconds};
    }

private:
    static constexpr std::int64_t SpanSeconds = 900;
    // 1 January 1900 and 2200 in seconds since 1970: outside, the general way decides.
    static constexpr std::int64_t FirstLocal = -2208988800;
    static constexpr std::int64_t EndLocal = 7258118400;
    // 1 January 1970 in the seconds of kx::SecondsToDateTime (from 30 December 1899).
    static constexpr std::int64_t UnixEpochSeconds = 25569LL * 86400;

    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

    static bool UniformOffset(std::int64_t span, std::int64_t &offset)
    {
        std::tm first{};
        std::tm last{};
        const time_t start = time_t(span);
        const time_t end = time_t(span + SpanSeconds - 1);
        if (!::localtime_r(&start, &first) || !::localtime_r(&end, &last) || first.tm_gmtoff != last.tm_gmtoff)
            return false;
        offset = first.tm_gmtoff;
        const kx::TDateTime expected = LocalTimeStamp(start);
        return expected != 0 && span + offset >= FirstLocal && span + offset < EndLocal
               && kx::SecondsToDateTime(span + offset + UnixEpochSeconds) == expected;
    }

    struct TSpan
    {
        std::int64_t Number = std::numeric_limits<std::int64_t>::min();
        std::int64_t Offset = 0;
        bool Uniform = false;
    };
    // Room for the spans of three months, so that a folder of a file a minute does not
    // keep converting the spans it met before.
    std::vector<TSpan> m_spans = std::vector<TSpan>(8192); // by span number, modulo its size
};

// A folder entry's name as text, read as the program reads texts: UTF-8 when the bytes
// are valid UTF-8, else Windows-1252, the code page of the stations whose files are
// copied here ("T\xFCr_1.txt" is "Tür_1.txt"). Every name reads, and opens again by
// its text (TKXMeasFileHandle tries both byte forms). Names are nearly always ASCII,
// which reads the same in both and converts much faster than the general decoding
// that the rest get (the live refresh decodes every name of a busy folder).
QString DecodeEntryName(const char *name)
{
    const size_t length = std::strlen(name);
    unsigned char any = 0; // a pass the compiler runs many bytes at a time
    for (size_t i = 0; i < length; ++i)
        any |= static_cast<unsigned char>(name[i]);
    if (any >= 0x80) {
        const QByteArrayView bytes(name, qsizetype(length));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8(bytes);
        return utf8.hasError() ? kx::DecodeWindows1252(bytes) : decoded;
    }
    return QString::fromLatin1(name, qsizetype(length));
}

bool IsDotEntry(const char *name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

} // namespace

std::vector<TKXMeasFileEntry> ScanFolder(const QString &directory, const QStringList &seqNames, QStringView extension,
                                         const std::function<bool(const QString &fileName)> &skip)
{
    std::vector<TKXMeasFileEntry> found;
    TKXMeasFolder::TSkip skipName;
    if (skip)
        skipName = [&skip](const QString &fileName, std::uint64_t) { return skip(fileName); };
    TKXMeasFolder(directory).Scan(seqNames, extension, false, skipName, [&](const TKXMeasFolder::TFile &file) {
        for (const int name : file.Names)
            found.push_back({file.FileName, seqNames[name], file.TimeStamp});
    });
    return found;
}

} // namespace KXMeasFile

// --- the folder --------------------------------------------------------------------------------

TKXMeasFolder::TKXMeasFolder(const QString &directory)
{
    if (!directory.isEmpty())
        m_fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

TKXMeasFolder::~TKXMeasFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// A folder entry that names a file of the scanned projects, on its way from the
// folder's listing to the caller.
struct TScanEntry
{
    QString Name;
    QVarLengthArray<int, 4> Matching; // indexes into the scanned project names
    unsigned char Type = DT_UNKNOWN;
    std::uint64_t Inode = 0;
    // A full load's: the name's bytes, by which a worker thread opens the file (kept in
    // place: names are short, and an allocation per file would cost the listing thread
    // more than the rest of its work), and what the worker found: whether a regular
    // file, its time stamp, the file left open or its header.
    QVarLengthArray<char, 64> RawName;
    bool Found = false;
    KXMeasFile::TLocalTimes::TStamp Stamp{};
    std::optional<TKXMeasFileHandle> File;
    std::optional<TKXMeasHeader> Header;

    TScanEntry() = default;
    // Entries move in and out of the reader's chunks, never copied: a file stays open once.
    TScanEntry(TScanEntry &&) noexcept = default;
    TScanEntry &operator=(TScanEntry &&) = delete;
};

// Whether a listed entry can name a file of the projects; fills in its name and the
// projects whose masks it matches.
// Whether a listed entry can be a file at all: folders, FIFOs, devices and sockets are
// never measurement files; the folder tells their type, and they are neither asked
// about nor opened.
bool MayBeFile(const dirent &listed)
{
    const unsigned char type = listed.d_type;
    return (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) && !KXMeasFile::IsDotEntry(listed.d_name);
}

// Whether an entry that may be a file names one of the projects; fills in its name
// and the projects whose masks it matches.
using TMatching = QVarLengthArray<int, 4>; // indexes into the scanned project names

bool MatchNames(const QString &name, const QStringList &seqNames, QStringView extension, TMatching &matching)
{
    matching.clear();
    for (int i = 0; i < seqNames.size(); ++i)
        if (KXMeasFile::MatchesFileMask(name, seqNames[i], extension))
            matching.push_back(i);
    return !matching.empty();
}

bool Matches(const char *rawName, const QStringList &seqNames, QStringView extension, TScanEntry &entry)
{
    entry.Name = KXMeasFile::DecodeEntryName(rawName);
    return MatchNames(entry.Name, seqNames, extension, entry.Matching);
}

bool Admit(const dirent &listed, const QStringList &seqNames, QStringView extension, TScanEntry &entry)
{
    if (!MayBeFile(listed))
        return false;
    entry.Type = listed.d_type;
    entry.Inode = listed.d_ino;
    return Matches(listed.d_name, seqNames, extension, entry);
}

// Whether an admitted entry is a regular file, and its time stamp. A regular file is
// opened straight away when the caller reads it; a link, or an entry of no known type,
// only once its status shows a regular file behind it. A file that cannot be opened is
// found all the same, and read as one that cannot be.
bool Locate(TScanEntry &entry, int folderFd, const char *rawName, bool openFiles, KXMeasFile::TLocalTimes &times)
{
    std::optional<TKXMeasFileHandle> &file = entry.File;
    if (!file && openFiles && entry.Type == DT_REG)
        file.emplace(folderFd, rawName);
    std::int64_t modified = 0;
    if (file && file->State() == TKXMeasFileState::Read) {
        modified = file->ModifiedSeconds();
    } else {
        file.reset();
        struct stat status;
        if (::fstatat(folderFd, rawName, &status, 0) != 0 || !S_ISREG(status.st_mode))
            return false;
        modified = status.st_mtim.tv_sec;
        if (openFiles && entry.Type != DT_REG) {
            file.emplace(folderFd, rawName);
            if (file->State() == TKXMeasFileState::Read)
                modified = file->ModifiedSeconds();
            else
                file.reset();
        }
    }
    entry.Stamp = times.Stamp(time_t(modified));
    return true;
}

// A full load's scan: one thread lists the folder, worker threads match the names, open
// the files and, when headers are asked for, read them, and the scanning thread takes
// the files on.
// Where the files are left open for the caller they stand open in the chunks, up to
// eight chunks' worth (six waiting or worked, one being taken on, one being filled): a
// chunk is a thirty-second of the process's limit of open files, at most 32 files, so
// the scan never takes the descriptors the rest of the program needs. Where headers are
// read, a worker closes each file once read, and more chunks may wait.
constexpr size_t kOpenChunksWaiting = 6;
constexpr size_t kHeaderChunk = 32;
constexpr size_t kHeaderChunksWaiting = 64;
constexpr unsigned kOpenThreads = 4;

// What a worker thread keeps from file to file: the time-stamp spans met, the header
// buffers, and the texts of the last header, which the next shares where they repeat
// (the user fields of a folder's files mostly do).
struct TOpenWorker
{
    KXMeasFile::TLocalTimes Times;
    TKXMeasHeaderBuffers Buffers;
    TKXMeasHeader Last;
};

void KeepText(QStringView text, QString &last, QString &kept)
{
    if (text.isEmpty())
        return;
    if (!(QStringView(last) == text))
        last = text.toString();
    kept = last;
}

TKXMeasHeader KeepHeader(const TKXMeasHeaderView &view, TKXMeasHeader &last)
{
    TKXMeasHeader header;
    KeepText(view.TraceID, last.TraceID, header.TraceID);
    for (size_t i = 0; i < view.Users.size(); ++i)
        KeepText(view.Users[i], last.Users[i], header.Users[i]);
    header.Date = view.Date;
    return header;
}

size_t ReadAheadChunk()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 32;
    return std::clamp<size_t>(size_t(limit.rlim_cur / 32), 1, 32);
}

// The listing of a load that keeps only the newest files, which needs every file's time:
// this thread lists the folder, worker threads decode the names, match them, ask the
// status of those that match and convert their times, a chunk of names at a time, and
// the calling thread takes the files on in the order listed.
constexpr size_t kTimedChunk = 256;
constexpr size_t kTimedChunksWaiting = 64;
constexpr unsigned kTimedThreads = 4;

// A listed name on its way to its time.
struct TTimedEntry
{
    QVarLengthArray<char, 48> RawName; // the name's bytes, kept in place (see TScanEntry)
    QString Name;
    TMatching Matching;
    std::uint64_t Inode = 0;
    bool Found = false; // a regular file whose name matches
    std::int64_t Modified = 0; // last write, seconds since 1970 (UTC)
    KXMeasFile::TLocalTimes::TStamp Stamp{}; // when asked for
};

// Lists the folder open at `folderFd` as above; `seqNames` null matches every name.
// `take` gets the regular files found, with their local time stamps when `stamp`
// holds. Ends early, with the files listed so far, once `stop` holds.
void ListTimes(int folderFd, const QStringList *seqNames, QStringView extension, bool stamp,
               const std::atomic<bool> &stop, const std::function<void(TTimedEntry &entry)> &take)
{
    using namespace KXMeasFile;
    TFolderEntries entries(folderFd);
    const int fd = entries.Fd();
    if (fd < 0)
        return;
    ::tzset(); // the time zone may have changed since the last scan
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kTimedThreads);
    std::vector<TLocalTimes> times(threads + 1); // the last for the calling thread
    const auto work = [&](std::vector<TTimedEntry> &chunk, size_t worker) {
        for (TTimedEntry &entry : chunk) {
            entry.Name = DecodeEntryName(entry.RawName.constData());
            if (seqNames && !MatchNames(entry.Name, *seqNames, extension, entry.Matching))
                continue;
            struct stat status;
            if (::fstatat(fd, entry.RawName.constData(), &status, 0) != 0 || !S_ISREG(status.st_mode))
                continue;
            entry.Modified = std::int64_t(status.st_mtim.tv_sec);
            if (stamp)
                entry.Stamp = times[worker].Stamp(time_t(entry.Modified));
            entry.Found = true;
        }
    };
    const auto list = [&](kx::TChunkPipe<TTimedEntry>::TSink &sink) {
        while (const dirent *listed = entries.Next()) {
            if (stop.load(std::memory_order_relaxed))
                return;
            if (!MayBeFile(*listed))
                continue;
            TTimedEntry entry;
            entry.Inode = listed->d_ino;
            entry.RawName.append(listed->d_name, qsizetype(std::strlen(listed->d_name)) + 1);
            if (!sink.Put(std::move(entry)))
                return;
        }
    };
    kx::TChunkPipe<TTimedEntry> pipe(kTimedChunk, kTimedChunksWaiting, list, threads, work);
    pipe.ForEach([&](TTimedEntry &entry) {
        if (entry.Found)
            take(entry);
    });
}

} // namespace

void TKXMeasFolder::Scan(const QStringList &seqNames, QStringView extension, bool openFiles, const TSkip &skip,
                         const TVisit &visit)
{
    using namespace KXMeasFile;
    if (m_fd < 0 || seqNames.isEmpty())
        return;
    if (openFiles && !skip) {
        ScanOpening(seqNames, extension, nullptr, visit);
        return;
    }
    if (!openFiles && !skip) {
        ScanTimes(seqNames, extension, visit);
        return;
    }
    TFolderEntries entries(m_fd);
    const int folderFd = entries.Fd();
    if (folderFd < 0)
        return;
    ::tzset(); // the time zone may have changed since the last scan
    TLocalTimes localTimes;

    TScanEntry entry;
    while (const dirent *listed = entries.Next()) {
        if (!Admit(*listed, seqNames, extension, entry) || (skip && skip(entry.Name, entry.Inode)))
            continue;
        if (Locate(entry, folderFd, listed->d_name, openFiles, localTimes))
            visit({entry.Name, std::span<const int>(entry.Matching.constData(), size_t(entry.Matching.size())),
                   entry.Stamp.Value, entry.File ? &*entry.File : nullptr, entry.Stamp.Seconds, entry.Inode});
        entry.File.reset();
    }
}

void TKXMeasFolder::ScanTimes(const QStringList &seqNames, QStringView extension, const TVisit &visit) const
{
    const std::atomic<bool> never{false};
    ListTimes(m_fd, &seqNames, extension, true, never, [&](TTimedEntry &entry) {
        visit({entry.Name, std::span<const int>(entry.Matching.constData(), size_t(entry.Matching.size())),
               entry.Stamp.Value, nullptr, entry.Stamp.Seconds, entry.Inode});
    });
}

std::vector<TKXMeasListedFile> TKXMeasFolder::List(const std::atomic<bool> &stop) const
{
    std::vector<TKXMeasListedFile> files;
    ListTimes(m_fd, nullptr, {}, false, stop, [&](TTimedEntry &entry) {
        files.push_back({std::move(entry.Name), 0, entry.Modified, entry.Inode});
    });
    // The times converted to local time stamps in the order of time, where files close
    // together share the rules of their quarter of an hour, on this thread alone: a
    // conversion takes the process's lock of the time-zone rules, and a listing ahead
    // runs while the window's thread converts times of its own.
    const auto newestFirst = [](const TKXMeasListedFile &a, const TKXMeasListedFile &b) {
        return a.Seconds > b.Seconds;
    };
    std::sort(files.begin(), files.end(), newestFirst);
    KXMeasFile::TLocalTimes times;
    for (TKXMeasListedFile &file : files) {
        const KXMeasFile::TLocalTimes::TStamp stamp = times.Stamp(time_t(file.Seconds));
        file.TimeStamp = stamp.Value;
        file.Seconds = stamp.Seconds;
    }
    // Local times keep the order but where the clock was set back.
    if (!std::is_sorted(files.begin(), files.end(), newestFirst))
        std::stable_sort(files.begin(), files.end(), newestFirst);
    return files;
}

void TKXMeasFolder::ScanListed(std::vector<TKXMeasListedFile> &files, const QStringList &seqNames,
                               QStringView extension, const TVisit &visit)
{
    TMatching matching;
    for (TKXMeasListedFile &file : files)
        if (MatchNames(file.FileName, seqNames, extension, matching))
            visit({file.FileName, std::span<const int>(matching.constData(), size_t(matching.size())),
                   file.TimeStamp, nullptr, file.Seconds, file.Inode});
}

void TKXMeasFolder::ScanHeaders(const QStringList &seqNames, const TKXMeasFileReader &reader, const TVisit &visit)
{
    if (m_fd >= 0 && !seqNames.isEmpty())
        ScanOpening(seqNames, reader.FileExtension(), &reader, visit);
}

void TKXMeasFolder::ScanOpening(const QStringList &seqNames, QStringView extension, const TKXMeasFileReader *reader,
                                const TVisit &visit)
{
    using namespace KXMeasFile;
    TFolderEntries entries(m_fd);
    const int folderFd = entries.Fd();
    if (folderFd < 0)
        return;
    ::tzset(); // the time zone may have changed since the last scan

    // Opening and reading files is most of a load: the workers do it, so that this
    // thread, which files the records one after the other, does little more per file
    // than that (the load then takes little longer than the system work alone).
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kOpenThreads);
    std::vector<TOpenWorker> workers(threads + 1); // the last for this thread
    const auto work = [&](std::vector<TScanEntry> &chunk, size_t worker) {
        TOpenWorker &state = workers[worker];
        for (TScanEntry &entry : chunk) {
            entry.Found = Matches(entry.RawName.constData(), seqNames, extension, entry)
                          && Locate(entry, folderFd, entry.RawName.constData(), true, state.Times);
            if (!reader || !entry.File)
                continue;
            if (const std::optional<TKXMeasHeaderView> header = reader->ReadHeaderView(*entry.File, state.Buffers))
                entry.Header = KeepHeader(*header, state.Last);
            entry.File.reset();
        }
    };
    const auto list = [&](kx::TChunkPipe<TScanEntry>::TSink &sink) {
        // As little as can be: the names are matched by the workers too.
        while (const dirent *listed = entries.Next()) {
            if (!MayBeFile(*listed))
                continue;
            TScanEntry entry;
            entry.Type = listed->d_type;
            entry.Inode = listed->d_ino;
            entry.RawName.append(listed->d_name, qsizetype(std::strlen(listed->d_name)) + 1);
            if (!sink.Put(std::move(entry)))
                return;
        }
    };
    kx::TChunkPipe<TScanEntry> pipe(reader ? kHeaderChunk : ReadAheadChunk(),
                                    reader ? kHeaderChunksWaiting : kOpenChunksWaiting, list, threads, work);
    pipe.ForEach([&](TScanEntry &entry) {
        if (entry.Found)
            visit({entry.Name, std::span<const int>(entry.Matching.constData(), size_t(entry.Matching.size())),
                   entry.Stamp.Value, entry.File ? &*entry.File : nullptr, entry.Stamp.Seconds, entry.Inode,
                   entry.Header ? &*entry.Header : nullptr});
    });
}

TKXMeasFileHandle TKXMeasFolder::Open(const QString &fileName) const { return TKXMeasFileHandle(m_fd, fileName); }

// --- a listing taken ahead -----------------------------------------------------------------------

TKXMeasListingAhead::TKXMeasListingAhead(const QString &directory) : m_directory(directory)
{
    try {
        m_thread = std::thread([this] {
            const TKXMeasFolder folder(m_directory);
            if (!folder.IsOpen())
                return;
            m_files = folder.List(m_stop);
            m_listed = !m_stop;
            m_ended = std::chrono::steady_clock::now();
        });
    } catch (const std::system_error &) {
        // No thread to be had: the load lists the folder itself.
    }
}

TKXMeasListingAhead::~TKXMeasListingAhead()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<std::vector<TKXMeasListedFile>> TKXMeasListingAhead::Take(std::chrono::milliseconds fresh)
{
    if (m_thread.joinable())
        m_thread.join();
    if (!m_listed || std::chrono::steady_clock::now() - m_ended > fresh)
        return std::nullopt;
    m_listed = false;
    return std::move(m_files);
}
