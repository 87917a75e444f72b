#pragma once
// Measurement text files: how the gauges name them, how a data folder is searched for
// a project's files, how their dates and times read, and how their lines are taken
// into the measurement index's records and the characteristics' values. Also the
// names of the scan profile files that belong to the values.
//
// A measurement file holds one line per measured characteristic; the fields of a
// line are delimited text at the format's separator, and the format file names the
// columns (there is no header line). Only lines with at least as many fields as the
// format has columns count; all others are ignored. The header values (trace id,
// user fields, date and time) are repeated on every line and taken from the first
// counting line.
//
// The measurement index uses this module as follows:
//
//   TKXMeasFileReader reader;            // one per index; holds the format and settings
//   reader.SetColumns(columns);          // resolves the columns it reads, once
//   TKXMeasFolder folder(dir);           // the data folder, held open while it is read
//   folder.ScanHeaders(names, reader, [&](const TKXMeasFolder::TFile &f) {
//       if (f.Header) ...take its texts into the record
//   });
//   ...
//   TKXMeasFileRef ref{fileName, measId, seqName, recordDate};
//   auto result = reader.ReadValues(path, ref, features, /*takeHeader=*/!headerRead);
#include "core/common/KXConst.h"
#include "core/platform/KxDateTime.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

class TChar;
class TFeatureList;

// A file of a data folder that matches a project's file mask.
struct TKXMeasFileEntry
{
    QString FileName;            // name with extension, without folder
    QString SEQName;             // the project name whose mask matched
    kx::TDateTime TimeStamp = 0; // last write, local time, whole seconds
};

namespace KXMeasFile {

// 23:59:59 as a fraction of a day (86399/86400).
inline constexpr kx::TDateTime LastSecondOfDay = 86399.0 / 86400.0;

// --- names ------------------------------------------------------------------------------
// The measurement id of a file: its name with extension, without the folder.
QString GetMeasID(QStringView fileName);
// The same; a name without folder is its own id and shares its text.
QString GetMeasID(const QString &fileName);

// Whether a file name matches the mask "<SEQName>_*<extension>", letter case ignored.
// Every character of the name and the extension stands for itself ("[" too); the
// "*" may be empty but never shares characters with the name or the extension.
bool MatchesFileMask(QStringView fileName, QStringView seqName, QStringView extension);

// The regular files of `directory` that match the mask of any of `seqNames`, with
// their time stamps, in no particular order. A file that matches several names comes
// once per name ("Door_*" also matches "Door_Left_…"): which name claims it is the
// caller's choice. Folders, devices, FIFOs and dangling links are skipped; a missing
// or unreadable folder, and the empty folder name, give no files. One read of the
// folder and one status query per matching name: no file is opened. A matching name
// for which `skip` returns true is left out before its status is asked (a live
// refresh passes over the files it has indexed already). See TKXMeasFolder::Scan.
std::vector<TKXMeasFileEntry> ScanFolder(const QString &directory, const QStringList &seqNames, QStringView extension,
                                         const std::function<bool(const QString &fileName)> &skip = {});

// The name of the scan profile file of a value when the file does not name one: the
// measurement file's name (folder dropped) with its extension replaced by "_", then
// the characteristic's ID with at least four digits (sffCharId) or its label
// (sffCharLabel), then ".sgs". "Door_221128 101500.txt" and ID 7 give
// "Door_221128 101500_0007.sgs".
QString ScanFileName(QStringView measFileName, int charId, QStringView labelName, TKXScanFileNameFormat format);
QString ScanFileName(QStringView measFileName, const TChar &c, TKXScanFileNameFormat format);

// --- dates and times ----------------------------------------------------------------
// Reads the "DATE" column by a format such as "MM/DD/YYYY" or "YYYYMMDD". Text and
// format are taken in upper case with ".", "\" and "-" read as "/". A format with
// "/" reads numbers separated by "/" in the order of Y, M and D in the format;
// without one, the digits stand at the places of the first run of Y, M and D in the
// format (a part the format lacks, or that the text does not hold as digits, is 0).
// A year of at most two digits (two-letter run) lies in the current century of the
// clock. Raises EConvertError for a text that gives no valid date.
kx::TDateTime DateStrToDate(QStringView text, QStringView format);

// Reads the "TIME" column. ".", "/", "\", "-", '"', "'" and blanks count as ":". With
// ":", hours and minutes and optional seconds; without, fixed places: hours in
// characters 1-2, minutes 3-4, seconds 5-6 and milliseconds 7-9, each 0 when the text
// is too short for it or holds no digits there. Raises EConvertError for a text that
// gives no valid time of day.
kx::TDateTime TimeStrToTime(QStringView text);
// The same with the fraction of a second read after `decimalSeparator` in place of the
// process's; the process's settings are only read, so threads may read times at once.
kx::TDateTime TimeStrToTime(QStringView text, QChar decimalSeparator);

} // namespace KXMeasFile

// The header values of a measurement file, from its first counting line.
struct TKXMeasHeader
{
    QString TraceID;               // "TRACE"
    std::array<QString, 10> Users; // "USER1" … "USER10" at 0 … 9
    // "DATE" plus "TIME" when both are given and read; empty otherwise (the record
    // then keeps the file's time stamp).
    std::optional<kx::TDateTime> Date;
};

// The same values as views of texts held elsewhere: of the reader that read them (valid
// until it reads again), or of a TKXMeasHeader.
struct TKXMeasHeaderView
{
    TKXMeasHeaderView() = default;
    explicit TKXMeasHeaderView(const TKXMeasHeader &header);
    TKXMeasHeader ToHeader() const;

    QStringView TraceID;
    std::array<QStringView, 10> Users;
    std::optional<kx::TDateTime> Date;
};

// The index record whose file is read: the values are stored under its id and date.
struct TKXMeasFileRef
{
    QString FileName;       // name with extension (FILENAME); scan-file names derive from it
    QString MeasID;         // the measurement id (MEASID)
    QString SEQName;        // the project whose characteristics receive the values (SEQNAME)
    kx::TDateTime Date = 0; // the record's date (DATE)
};

enum class TKXMeasFileState {
    Missing,    // no such file (or a folder): nothing was read
    Unreadable, // it exists but cannot be read: it counts as empty
    Read,
};

// What a file was like when it was opened: a file read again once this changed.
struct TKXMeasFileStamp
{
    std::int64_t Size = -1;
    std::int64_t ModifiedNs = 0;
    std::uint64_t Inode = 0;
    bool operator==(const TKXMeasFileStamp &) const = default;
};

// A measurement file opened for reading. A FIFO or device is never read from (a read
// could wait, or go on, forever): the file is opened without waiting, and its status is
// asked of the open file, so it is the file that is read.
class TKXMeasFileHandle
{
public:
    explicit TKXMeasFileHandle(const QString &path);
    // A file of an open folder (see TKXMeasFolder), by its name, or by its name's bytes
    // as the folder lists them.
    TKXMeasFileHandle(int folderFd, const QString &fileName);
    TKXMeasFileHandle(int folderFd, const char *encodedName);
    TKXMeasFileHandle(TKXMeasFileHandle &&other) noexcept;
    ~TKXMeasFileHandle();
    TKXMeasFileHandle(const TKXMeasFileHandle &) = delete;
    TKXMeasFileHandle &operator=(const TKXMeasFileHandle &) = delete;
    TKXMeasFileHandle &operator=(TKXMeasFileHandle &&) = delete;

    // Read when a regular file is open for reading; Missing for no such file or a folder.
    TKXMeasFileState State() const { return m_state; }
    // The last write of the open file in seconds since 1970 (UTC); 0 unless State() is Read.
    std::int64_t ModifiedSeconds() const { return m_modifiedSeconds; }
    // Size, last write and inode as the file was opened; the default unless State() is Read.
    const TKXMeasFileStamp &Stamp() const { return m_stamp; }
    bool AtEnd() const { return m_atEnd; }

    // Reads up to `count` bytes into `buffer`, fewer only at the end of the file;
    // returns how many, -1 on a read error.
    qsizetype ReadInto(char *buffer, qsizetype count);
    // Appends up to `count` bytes; false on a read error.
    bool ReadMore(QByteArray &bytes, qint64 count);
    // Reads to the end; false on a read error.
    bool ReadAll(QByteArray &bytes);

private:
    void Open(int folderFd, const char *name);

    int m_fd = -1;
    TKXMeasFileState m_state = TKXMeasFileState::Missing;
    qint64 m_sizeHint = 0;
    std::int64_t m_modifiedSeconds = 0;
    TKXMeasFileStamp m_stamp;
    bool m_atEnd = false;
};

class TKXMeasFileReader;

// A regular file of a data folder as a listing found it: what a load that keeps only
// the newest files must know of every file.
struct TKXMeasListedFile
{
    QString FileName;           // name with extension, without folder
    kx::TDateTime TimeStamp = 0; // last write, local time, whole seconds
    std::int64_t Seconds = 0;    // TimeStamp in whole seconds (kx::DateTimeToSeconds)
    std::uint64_t Inode = 0;     // the file's number in its file system, as the folder lists it
};

// A data folder held open while its measurement files are found and read. Its files
// are opened relative to the open folder, so a file costs one name look-up rather than
// one per folder of its path. Where a load reads every file it finds, the scan opens
// each file as it finds it: the file system then has the file at hand, and the status
// of the open file serves as the file's status too.
class TKXMeasFolder
{
public:
    // A regular file that matches the mask of one or more project names.
    struct TFile
    {
        // Name with extension, without folder; the scan has no use for it after the
        // call, so the caller may take it (a move, where a copy and the end of the
        // scan's own would cost two counts of its references).
        QString &FileName;
        std::span<const int> Names; // the names whose masks match, as indexes in the scanned list
        kx::TDateTime TimeStamp;    // last write, local time, whole seconds
        // When the scan opens the files: the file, open for reading, during the call;
        // null for a file that could not be opened (it is found by its status alone).
        TKXMeasFileHandle *Opened;
        std::int64_t Seconds; // TimeStamp in whole seconds (kx::DateTimeToSeconds)
        std::uint64_t Inode;  // the file's number in its file system, as the folder lists it
        // With ScanHeaders: the file's header during the call, null when it has none or
        // cannot be read.
        const TKXMeasHeader *Header = nullptr;
    };
    // Whether to leave out a matching entry, by its name and the file number the folder
    // lists for it.
    using TSkip = std::function<bool(const QString &fileName, std::uint64_t inode)>;
    using TVisit = std::function<void(const TFile &file)>;

    // A missing or unreadable folder, and the empty folder name, hold no files.
    explicit TKXMeasFolder(const QString &directory);
    ~TKXMeasFolder();
    TKXMeasFolder(const TKXMeasFolder &) = delete;
    TKXMeasFolder &operator=(const TKXMeasFolder &) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // Calls `visit` for every regular file whose name matches the mask
    // "<name>_*<extension>" of any of `seqNames` (see MatchesFileMask), once per file, in
    // no particular order. Folders, devices, FIFOs and dangling links are skipped, and
    // so are names that are no valid text in the file-name encoding. A matching name
    // for which `skip` returns true is left out before the file system is asked about
    // it. With `openFiles` each file is opened as it is found; without, no file is
    // opened and each costs one status query.
    void Scan(const QStringList &seqNames, QStringView extension, bool openFiles, const TSkip &skip,
              const TVisit &visit);
    // Every regular file of the folder, whatever its name, with its time, newest first
    // (as a load takes them: it can then pass over the files older than those it keeps
    // after counting them): a listing a load may take later in place of a scan (see
    // TKXMeasListingAhead). Stops early, with what it has, once `stop` holds.
    std::vector<TKXMeasListedFile> List(const std::atomic<bool> &stop) const;
    // As Scan without opening and without skip, over the files of a listing (List) in
    // place of the folder's files now; `visit` may take the files' names.
    static void ScanListed(std::vector<TKXMeasListedFile> &files, const QStringList &seqNames, QStringView extension,
                           const TVisit &visit);
    // As Scan with `openFiles` and no skip, for the files of `reader`'s extension, each
    // with its header as `reader` reads it (ReadHeaderView); the files are closed once
    // read, so `visit` gets none. Worker threads open and read several files at once,
    // while `visit` still gets the files one by one, in the order the folder lists them.
    void ScanHeaders(const QStringList &seqNames, const TKXMeasFileReader &reader, const TVisit &visit);

    // A file of the folder, by name.
    TKXMeasFileHandle Open(const QString &fileName) const;

private:
    // The scan of a load that keeps the newest files: every matching file's time.
    void ScanTimes(const QStringList &seqNames, QStringView extension, const TVisit &visit) const;
    // The scan of a full load; with `reader` the headers are read too.
    void ScanOpening(const QStringList &seqNames, QStringView extension, const TKXMeasFileReader *reader,
                     const TVisit &visit);

    int m_fd = -1;
};

// A listing of a data folder (TKXMeasFolder::List) taken on a thread of its own while the
// program goes on with other work (the start builds its window meanwhile), for the load
// that follows to take in place of listing the folder itself.
class TKXMeasListingAhead
{
public:
    explicit TKXMeasListingAhead(const QString &directory);
    // Stops a listing under way and waits for its thread.
    ~TKXMeasListingAhead();
    TKXMeasListingAhead(const TKXMeasListingAhead &) = delete;
    TKXMeasListingAhead &operator=(const TKXMeasListingAhead &) = delete;

    const QString &Directory() const { return m_directory; }
    // The files listed (List), once the listing has ended (this waits for it). None when
    // the folder could not be listed, or when the listing ended longer than `fresh` ago:
    // a file written since would be missed that a listing now finds.
    std::optional<std::vector<TKXMeasListedFile>> Take(std::chrono::milliseconds fresh);

private:
    QString m_directory;
    std::atomic<bool> m_stop{false};
    bool m_listed = false;
    std::vector<TKXMeasListedFile> m_files;
    std::chrono::steady_clock::time_point m_ended;
    std::thread m_thread;
};

struct TKXMeasValuesResult
{
    TKXMeasFileState State = TKXMeasFileState::Missing;
    // The header of the first counting line, when asked for and the file has one.
    std::optional<TKXMeasHeader> Header;
    int CountingLines = 0; // lines with enough fields
    int ValuesAdded = 0;   // values that went into characteristics
    // The file as it was opened, before it was read; nothing when it could not be opened.
    std::optional<TKXMeasFileStamp> Stamp;
};

// What reading headers reads, decodes and splits, kept from file to file by one thread:
// the views of the header read last point into it.
struct TKXMeasHeaderBuffers
{
    QByteArray Bytes;
    QString Text;
    QStringList Fields;
};

// A file whose values a reader reads ahead (TKXMeasFileReader::Prefetch).
struct TKXMeasPrefetchFile
{
    QString Path;
    TKXMeasFileRef File;
    bool TakeHeader = false;
};

// Reads measurement files under the measurement index's format and settings. The
// columns the reader uses are found by name once, when the columns are set, so the
// per-line work is a split and a few indexed look-ups.
class TKXMeasFileReader
{
public:
    TKXMeasFileReader();

    // Column names of the format file; compared without regard to ASCII letter case,
    // the first of equal names counting.
    const QStringList &Columns() const { return m_columns; }
    void SetColumns(const QStringList &columns);
    int ColumnCount() const { return int(m_columns.size()); }
    // Position of a column in the format, -1 when the format does not list it.
    int ColumnIndex(QStringView name) const;

    QChar FieldSeparator() const { return m_fieldSeparator; }
    void SetFieldSeparator(QChar value) { m_fieldSeparator = value; }
    const QString &FileExtension() const { return m_fileExtension; }
    void SetFileExtension(const QString &value) { m_fileExtension = value; }
    // Decimal separator for values that hold neither "." nor ",".
    QChar DecimalSeparator() const { return m_decimalSeparator; }
    void SetDecimalSeparator(QChar value) { m_decimalSeparator = value; }
    // Format of the "DATE" column (see DateStrToDate).
    const QString &DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString &value) { m_dateFormat = value; }
    // feAnsi Windows-1252, feUTF8 UTF-8, feDefault by content (a byte-order mark,
    // else UTF-8 when the bytes are valid UTF-8 with non-ASCII characters, else
    // Windows-1252). A byte-order mark decides under every setting: it cannot be
    // mistaken, and read as characters it would spoil the first field.
    TKXFileEncoding FileEncoding() const { return m_fileEncoding; }
    void SetFileEncoding(TKXFileEncoding value) { m_fileEncoding = value; }
    // ciLabel: characteristics are found by point and label in any group.
    TKXCharIdent CharIdentification() const { return m_charIdentification; }
    void SetCharIdentification(TKXCharIdent value) { m_charIdentification = value; }
    TKXScanFileNameFormat ScanFileNameFormat() const { return m_scanFileNameFormat; }
    void SetScanFileNameFormat(TKXScanFileNameFormat value) { m_scanFileNameFormat = value; }

    // The header values of a file, read only as far as its first counting line.
    // Nothing when the file is missing, cannot be read or has no counting line.
    std::optional<TKXMeasHeader> ReadHeader(const QString &path) const;
    // The same of an open file, as views of the reader's own buffers, which stay valid
    // until the reader reads again: indexing thousands of files then allocates nothing
    // for the texts it reads.
    std::optional<TKXMeasHeaderView> ReadHeaderView(TKXMeasFileHandle &file) const;
    // The same into buffers of the caller: safe on any thread, several at once, while
    // the reader's settings stay as they are.
    std::optional<TKXMeasHeaderView> ReadHeaderView(TKXMeasFileHandle &file, TKXMeasHeaderBuffers &buffers) const;
    // The same for a file's decoded text.
    std::optional<TKXMeasHeader> ReadHeaderFromText(QStringView text) const;

    // Takes the value of every counting line into its characteristic (found by the
    // record's project, the line's group unless ciLabel, point and label): read with
    // the separator found in it ("." or ",", else DecimalSeparator) and rounded to
    // the characteristic's decimals, NaN when empty or unreadable, stored with the
    // record's id and date and the line's "PROFILE" or the formed scan-file name.
    // A characteristic that already holds a value of this id keeps it, so the first
    // line of a file wins. Lines that match no characteristic are ignored.
    // With `takeHeader` the header of the first counting line is returned too, and
    // its date, when it has one, is the date the values are stored with.
    TKXMeasValuesResult ReadValues(const QString &path, const TKXMeasFileRef &file, TFeatureList &features,
                                   bool takeHeader = false) const;
    // The same for a file's decoded text (State is Read).
    TKXMeasValuesResult ReadValuesFromText(QStringView text, const TKXMeasFileRef &file, TFeatureList &features,
                                           bool takeHeader = false) const;

    // Decodes a file's bytes in FileEncoding.
    QString DecodeText(QByteArrayView bytes) const;

    // Starts reading the values of these files, in this order, on worker threads (a few
    // hundred files ahead of the one ReadValues asks for), so that ReadValues of one of
    // them into these features, asked as listed, only adds what was read. Reading every
    // file of a folder takes the machine's cores, and the values go in the order of the
    // list all the same. Ends with EndPrefetch, the next Prefetch or the reader; the
    // features and the reader's settings must stay as they are until then.
    void Prefetch(std::vector<TKXMeasPrefetchFile> files, const TFeatureList &features);
    void EndPrefetch();

private:
    friend class TKXMeasPrefetch;
    struct TParsedValues;
    struct TCharMemo;
    // What ReadValuesFromText reads from a text, without adding it: safe on any thread
    // while nothing changes the features. `lookup` serves many files; nullptr: one of
    // its own. `memo`, kept by one thread with one lookup, notes what the lines meant.
    TParsedValues ParseValues(QStringView text, const TKXMeasFileRef &file, const TFeatureList &features,
                              const class TCharLookup *lookup, bool takeHeader, TCharMemo *memo = nullptr) const;
    TParsedValues ParseFile(const QString &path, const TKXMeasFileRef &file, const TFeatureList &features,
                            const TCharLookup *lookup, bool takeHeader, TCharMemo *memo = nullptr) const;
    TKXMeasValuesResult AddParsedValues(TParsedValues &parsed, const TKXMeasFileRef &file) const;

    // Positions of the columns the reader uses; -1 when the format lacks one.
    struct TColumnMap
    {
        int Trace = -1;
        std::array<int, 10> Users{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        int Date = -1;
        int Time = -1;
        int GroupName = -1;
        int PointName = -1;
        int Label = -1;
        int Value = -1;
        int Profile = -1;
    };
    class TLineFields;

    TKXMeasHeaderView HeaderFromLine(const TLineFields &line) const;
    // Decodes bytes of a file into `text`.
    QStringView DecodeIntoBuffer(QByteArrayView bytes, QString &text) const;

    QStringList m_columns;
    TColumnMap m_map;
    // What ReadHeaderView reads, decodes and splits, kept from file to file: the views
    // it returns point into them.
    mutable TKXMeasHeaderBuffers m_headerBuffers;
    QChar m_fieldSeparator = u',';
    QString m_fileExtension = QStringLiteral(".txt");
    QChar m_decimalSeparator = u'.';
    QString m_dateFormat = QStringLiteral("MM/DD/YYYY");
    TKXFileEncoding m_fileEncoding = feDefault;
    TKXCharIdent m_charIdentification = ciGroupLabel;
    std::shared_ptr<class TKXMeasPrefetch> m_prefetch;
    TKXScanFileNameFormat m_scanFileNameFormat = sffCharId;
};
