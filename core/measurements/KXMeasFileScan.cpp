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
// same: in a big folder those status queries take most of the start, so worker threads
// ask them, a block of names at a time, while this thread lists the next block and
// hands on the files of the last one by one, in the order listed.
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
bool Matches(const char *rawName, const QStringList &seqNames, QStringView extension, TScanEntry &entry)
{
    entry.Name = KXMeasFile::DecodeEntryName(rawName);
    entry.Matching.clear();
    for (int i = 0; i < seqNames.size(); ++i)
        if (KXMeasFile::MatchesFileMask(entry.Name, seqNames[i], extension))
            entry.Matching.push_back(i);
    return !entry.Matching.empty();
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

// The status queries of a listing without skip and without opening (a load that keeps
// only the newest files): names are gathered in blocks; while this thread lists the
// next block and hands on the last, worker threads query the block between.
constexpr size_t kStatusBlock = 4096;
constexpr size_t kStatusShared = 1024; // fewer queries are not worth a thread
constexpr size_t kStatusChunk = 256;   // the queries a thread takes at a time
constexpr unsigned kStatusThreads = 4;

// A listed name awaiting its status: the name's bytes at RawName in the block's buffer.
struct TStatusEntry
{
    QString Name;
    QVarLengthArray<int, 4> Matching;
    std::uint64_t Inode = 0;
    qsizetype RawName = 0;
    std::int64_t Modified = 0;
    bool Regular = false;
};

struct TStatusBlock
{
    std::vector<TStatusEntry> Entries;
    QByteArray RawNames;
};

// Queries the status of a block's names, on worker threads for a big block, here for
// a small one (or when no thread can be had); Wait() before the block is read.
class TStatusQuery
{
public:
    TStatusQuery() = default;
    ~TStatusQuery() { Wait(); }
    TStatusQuery(const TStatusQuery &) = delete;
    TStatusQuery &operator=(const TStatusQuery &) = delete;

    void Start(int folderFd, TStatusBlock &block)
    {
        m_folderFd = folderFd;
        m_block = &block;
        m_next = 0;
        const size_t count = block.Entries.size();
        if (count >= kStatusShared) {
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            const size_t threads = std::min<size_t>({kStatusThreads, cores, count / kStatusShared});
            for (size_t t = 0; t < threads; ++t) {
                try {
                    m_threads.emplace_back([this] { Work(); });
                } catch (const std::system_error &) {
                    break; // Wait() does what is left
                }
            }
        }
    }

    void Wait()
    {
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
        if (m_block)
            Work(); // what no thread took
        m_block = nullptr;
    }

private:
    void Work()
    {
        std::vector<TStatusEntry> &entries = m_block->Entries;
        const char *rawNames = m_block->RawNames.constData();
        for (size_t first; (first = m_next.fetch_add(kStatusChunk)) < entries.size();) {
            for (size_t i = first; i < std::min(first + kStatusChunk, entries.size()); ++i) {
                TStatusEntry &entry = entries[i];
                struct stat status;
                entry.Regular = ::fstatat(m_folderFd, rawNames + entry.RawName, &status, 0) == 0
                                && S_ISREG(status.st_mode);
                entry.Modified = entry.Regular ? std::int64_t(status.st_mtim.tv_sec) : 0;
            }
        }
    }

    int m_folderFd = -1;
    TStatusBlock *m_block = nullptr;
    std::atomic<size_t> m_next{0};
    std::vector<std::thread> m_threads;
};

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
    TFolderEntries entries(m_fd);
    const int folderFd = entries.Fd();
    if (folderFd < 0)
        return;
    ::tzset(); // the time zone may have changed since the last scan
    TLocalTimes localTimes;

    if (!openFiles && !skip) {
        // Two blocks: one is listed, then handed on, while the other is queried.
        TStatusBlock blocks[2];
        const auto list = [&](TStatusBlock &block) {
            block.Entries.clear();
            block.RawNames.clear();
            TScanEntry admitted;
            while (block.Entries.size() < kStatusBlock) {
                const dirent *listed = entries.Next();
                if (!listed)
                    break;
                if (!Admit(*listed, seqNames, extension, admitted))
                    continue;
                TStatusEntry &entry = block.Entries.emplace_back();
                entry.Name = std::move(admitted.Name);
                entry.Matching = admitted.Matching;
                entry.Inode = admitted.Inode;
                entry.RawName = block.RawNames.size();
                block.RawNames.append(listed->d_name, qsizetype(std::strlen(listed->d_name)) + 1);
            }
            return !block.Entries.empty();
        };
        const auto handOn = [&](TStatusBlock &block) {
            for (TStatusEntry &entry : block.Entries) {
                if (!entry.Regular)
                    continue;
                const TLocalTimes::TStamp stamp = localTimes.Stamp(time_t(entry.Modified));
                visit({entry.Name,
                       std::span<const int>(entry.Matching.constData(), size_t(entry.Matching.size())),
                       stamp.Value, nullptr, stamp.Seconds, entry.Inode});
            }
        };
        TStatusQuery query;
        if (!list(blocks[0]))
            return;
        query.Start(folderFd, blocks[0]);
        for (int queried = 0;; queried = 1 - queried) {
            const bool more = list(blocks[1 - queried]);
            query.Wait();
            if (more)
                query.Start(folderFd, blocks[1 - queried]);
            handOn(blocks[queried]);
            if (!more)
                return;
        }
    }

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
