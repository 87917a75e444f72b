// Reading measurement files: their encoding, their lines and fields, the header values
// of the first counting line, the values of every counting line, and the names of the
// scan profiles that belong to the values.
#include "core/measurements/KXMeasFile.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxTextFile.h"

#include <QFile>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The header of a file is nearly always its first line: read about that much first
// (a gauge line is a few hundred bytes at most), and twice as much again while no
// counting line has turned up.
constexpr qint64 kFirstHeaderChunk = 1024;

const QString kEmpty;

// The trimming of the platform the files come from: control characters and blanks,
// nothing else (a no-break space belongs to the value).
QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.sliced(begin, end - begin);
}

bool SameAsciiNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x -= u'a' - u'A';
        if (y >= u'a' && y <= u'z')
            y -= u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

bool HasUtf16ByteOrderMark(QByteArrayView bytes)
{
    // Asked of every file the index reads: two bytes compared in place.
    if (bytes.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
}

bool HasByteOrderMark(QByteArrayView bytes) { return bytes.startsWith("\xEF\xBB\xBF") || HasUtf16ByteOrderMark(bytes); }

// Where the first line of bytes ends: its first CR or LF byte; -1 when it holds none.
qsizetype FirstLineEnd(QByteArrayView bytes)
{
    const char *const begin = bytes.data();
    const auto *lf = static_cast<const char *>(std::memchr(begin, '\n', size_t(bytes.size())));
    const qsizetype searched = lf ? lf - begin : bytes.size();
    const auto *cr = static_cast<const char *>(std::memchr(begin, '\r', size_t(searched)));
    return cr ? cr - begin : (lf ? searched : -1);
}

// Steps through the lines of a text (ended by CR LF, LF or CR) without copying them.
class TLineCursor
{
public:
    explicit TLineCursor(QStringView text) : m_text(text) {}

    // The next line; false after the last. `terminated` tells whether a line break
    // ended it (only the last line can lack one).
    bool Next(QStringView &line, bool &terminated)
    {
        const qsizetype n = m_text.size();
        if (m_pos >= n)
            return false;
        qsizetype end = m_pos;
        while (end < n && m_text[end] != u'\r' && m_text[end] != u'\n')
            ++end;
        line = m_text.sliced(m_pos, end - m_pos);
        terminated = end < n;
        m_pos = end;
        if (m_pos < n) {
            if (m_text[m_pos] == u'\r' && m_pos + 1 < n && m_text[m_pos + 1] == u'\n')
                ++m_pos;
            ++m_pos;
        }
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// A path in the file-name encoding. Paths are nearly always ASCII, which is the same in
// every encoding and converts much faster than the general encoding that the rest get
// (the index opens every file it takes in).
QByteArray EncodedPath(const QString &path)
{
    for (QChar c : path)
        if (c.unicode() >= 0x80)
            return QFile::encodeName(path);
    return path.toLatin1();
}

// Whether a line with this character needs the general splitting of delimited text: a
// quoted field, an item in apostrophes or a "$D$A" line break. Gauge lines hold none of
// them; split plainly, their fields are the line's own characters.
bool NeedsDelimitedSplit(QChar c) { return c == u'"' || c == u'$' || c == u'\''; }

// What every scan-file name of one measurement file begins with: its name with the
// extension replaced by "_".
QString ScanFileStem(QStringView measFileName) { return kx::ChangeFileExt(kx::ExtractFileName(measFileName), u"_"); }

// The scan-file name of a characteristic, written after the stem into `name`: a file
// of hundreds of values forms hundreds of these, with no allocation.
using TScanNameBuffer = QVarLengthArray<QChar, 128>;
void WriteScanFileName(TScanNameBuffer &name, QStringView stem, int charId, QStringView labelName,
                       TKXScanFileNameFormat format)
{
    constexpr QStringView extension = u".sgs";
    name.clear();
    name.append(stem.data(), stem.size());
    if (format == sffCharLabel) {
        name.append(labelName.data(), labelName.size());
        name.append(extension.data(), extension.size());
        return;
    }
    // At least four digits; zeros go after the sign of a (never expected) negative ID.
    const qint64 id = charId;
    quint64 rest = quint64(id < 0 ? -id : id);
    char16_t digits[20];
    qsizetype count = 0;
    do {
        digits[count++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (id < 0)
        name.append(QChar(u'-'));
    for (qsizetype zeros = qMax<qsizetype>(0, 4 - count); zeros > 0; --zeros)
        name.append(QChar(u'0'));
    while (count > 0)
        name.append(QChar(digits[--count]));
    name.append(extension.data(), extension.size());
}

QString ScanFileNameFromStem(QStringView stem, int charId, QStringView labelName, TKXScanFileNameFormat format)
{
    TScanNameBuffer name;
    WriteScanFileName(name, stem, charId, labelName, format);
    return QString(name.constData(), name.size());
}

// The name's other byte form on disk: its last part in Windows-1252, as a station that
// names files in its code page wrote it (the folder's scan reads such names so);
// empty when there is none.
QByteArray Windows1252Path(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = QStringView(path).sliced(slash + 1);
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii || !kx::FitsWindows1252(name))
        return QByteArray();
    return EncodedPath(path.left(slash + 1)) + kx::EncodeWindows1252(name);
}

} // namespace

// --- an open file ------------------------------------------------------------------------------

TKXMeasFileHandle::TKXMeasFileHandle(const QString &path) : TKXMeasFileHandle(AT_FDCWD, path) {}

TKXMeasFileHandle::TKXMeasFileHandle(int folderFd, const QString &fileName)
{
    if (folderFd < 0 && folderFd != AT_FDCWD)
        return;
    Open(folderFd, EncodedPath(fileName).constData());
    if (m_state != TKXMeasFileState::Missing || m_fd >= 0)
        return; // found (a folder of that name counts as found)
    if (const QByteArray other = Windows1252Path(fileName); !other.isEmpty())
        Open(folderFd, other.constData());
}

TKXMeasFileHandle::TKXMeasFileHandle(int folderFd, const char *encodedName)
{
    if (folderFd >= 0)
        Open(folderFd, encodedName);
}

TKXMeasFileHandle::TKXMeasFileHandle(TKXMeasFileHandle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_state(std::exchange(other.m_state, TKXMeasFileState::Missing)),
      m_sizeHint(other.m_sizeHint), m_modifiedSeconds(other.m_modifiedSeconds), m_stamp(other.m_stamp),
      m_atEnd(other.m_atEnd)
{}

TKXMeasFileHandle::~TKXMeasFileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TKXMeasFileHandle::Open(int folderFd, const char *name)
{
    m_fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_state = errno == ENOENT || errno == ENOTDIR ? TKXMeasFileState::Missing : TKXMeasFileState::Unreadable;
        return;
    }
    struct stat status;
    if (::fstat(m_fd, &status) != 0) {
        m_state = TKXMeasFileState::Unreadable;
    } else if (S_ISDIR(status.st_mode)) {
        m_state = TKXMeasFileState::Missing; // a folder is no file of that name
    } else if (!S_ISREG(status.st_mode)) {
        m_state = TKXMeasFileState::Unreadable;
    } else {
        m_state = TKXMeasFileState::Read;
        m_sizeHint = status.st_size;
        m_modifiedSeconds = status.st_mtim.tv_sec;
        m_stamp = {std::int64_t(status.st_size),
                   std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                   std::uint64_t(status.st_ino)};
    }
}

qsizetype TKXMeasFileHandle::ReadInto(char *buffer, qsizetype count)
{
    qsizetype filled = 0;
    while (filled < count) {
        const ssize_t got = ::read(m_fd, buffer + filled, size_t(count - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0) {
            m_atEnd = true;
            break;
        }
        filled += got;
    }
    return filled;
}

bool TKXMeasFileHandle::ReadMore(QByteArray &bytes, qint64 count)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + count);
    const qsizetype got = ReadInto(bytes.data() + start, count);
    bytes.resize(start + qMax<qsizetype>(got, 0));
    return got >= 0;
}

bool TKXMeasFileHandle::ReadAll(QByteArray &bytes)
{
    // One more byte than the size: a file that grew meanwhile is still read whole.
    qint64 chunk = qMax<qint64>(m_sizeHint + 1, 4096);
    while (!m_atEnd) {
        if (!ReadMore(bytes, chunk))
            return false;
        chunk = qMax<qint64>(bytes.size(), 4096);
    }
    return true;
}

// --- scan-file names ------------------------------------------------------------------------

namespace KXMeasFile {

QString ScanFileName(QStringView measFileName, int charId, QStringView labelName, TKXScanFileNameFormat format)
{
    return ScanFileNameFromStem(ScanFileStem(measFileName), charId, labelName, format);
}

QString ScanFileName(QStringView measFileName, const TChar &c, TKXScanFileNameFormat format)
{
    return ScanFileName(measFileName, c.KX().ID(), c.KX().LabelName(), format);
}

} // namespace KXMeasFile

// --- the fields of one line ----------------------------------------------------------------

// The fields of the current line, as views of the line or, when the line needs the
// general splitting, of the items it gave. Neither the views nor the item list cost an
// allocation once the first lines have sized them.
class TKXMeasFileReader::TLineFields
{
public:
    // Keeps the items of lines that need the general splitting in `storage`, which may
    // outlive it.
    TLineFields(QChar separator, int columnCount, QStringList &storage)
        : m_separator(separator), m_columnCount(columnCount), m_storage(storage)
    {}

    // Splits a line; true when it counts (has at least as many fields as columns).
    bool Split(QStringView line)
    {
        m_fields.clear();
        if (line.isEmpty()) // the empty text holds no items
            return m_columnCount <= 0;
        if (NeedsDelimitedSplit(m_separator))
            return SplitDelimited(line);
        const char16_t separator = m_separator.unicode();
        const QChar *const begin = line.data();
        const QChar *const end = begin + line.size();
        const QChar *start = begin;
        const QChar *c = begin;
#if defined(__SSE2__)
        // Eight characters at a time: the index splits a line of every file it takes in,
        // and a line is mostly characters that neither separate nor quote.
        const __m128i separators = _mm_set1_epi16(short(separator));
        const __m128i quotes = _mm_set1_epi16(short(u'"'));
        const __m128i dollars = _mm_set1_epi16(short(u'$'));
        const __m128i apostrophes = _mm_set1_epi16(short(u'\''));
        for (; end - c >= 8; c += 8) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c));
            const __m128i quoting =
                _mm_or_si128(_mm_cmpeq_epi16(chars, quotes),
                             _mm_or_si128(_mm_cmpeq_epi16(chars, dollars), _mm_cmpeq_epi16(chars, apostrophes)));
            if (_mm_movemask_epi8(quoting) != 0)
                return SplitDelimited(line);
            // Two bits per matching character: the lower one tells its place.
            for (unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chars, separators))) & 0x5555u; found != 0;
                 found &= found - 1) {
                const QChar *const at = c + std::countr_zero(found) / 2;
                m_fields.append(QStringView(start, at));
                start = at + 1;
            }
        }
#endif
        for (; c != end; ++c) {
            const char16_t code = c->unicode();
            if (code == separator) {
                m_fields.append(QStringView(start, c));
                start = c + 1;
            } else if (code <= u'\'' && NeedsDelimitedSplit(*c)) { // '"', '$' and '\'' lie below
                return SplitDelimited(line);
            }
        }
        m_fields.append(QStringView(start, end));
        return m_fields.size() >= m_columnCount;
    }

    // The field at a column's position, trimmed; empty for a column the format lacks.
    QStringView Field(int column) const
    {
        return column >= 0 && column < m_fields.size() ? TrimBlanks(m_fields[column]) : QStringView();
    }

    // The same as a string in `buffer`, valid until the next use of `buffer`.
    const QString &Text(int column, QString &buffer) const
    {
        buffer.resize(0);
        buffer.append(Field(column));
        return buffer;
    }

private:
    bool SplitDelimited(QStringView line)
    {
        m_fields.clear();
        KXLib::DelimitedStrToArray(line, m_separator, m_storage, false);
        for (const QString &item : std::as_const(m_storage))
            m_fields.append(item);
        return m_fields.size() >= m_columnCount;
    }

    QChar m_separator;
    qsizetype m_columnCount;
    QStringList &m_storage;
    QVarLengthArray<QStringView, 32> m_fields;
};

// --- header values ----------------------------------------------------------------------------

TKXMeasHeaderView::TKXMeasHeaderView(const TKXMeasHeader &header) : TraceID(header.TraceID), Date(header.Date)
{
    std::copy(header.Users.begin(), header.Users.end(), Users.begin());
}

TKXMeasHeader TKXMeasHeaderView::ToHeader() const
{
    TKXMeasHeader header;
    header.TraceID = TraceID.toString();
    for (size_t i = 0; i < Users.size(); ++i)
        header.Users[i] = Users[i].toString();
    header.Date = Date;
    return header;
}

// --- the reader --------------------------------------------------------------------------------

TKXMeasFileReader::TKXMeasFileReader() = default;

void TKXMeasFileReader::SetColumns(const QStringList &columns)
{
    m_columns = columns;
    TColumnMap map;
    map.Trace = ColumnIndex(u"TRACE");
    for (int i = 0; i < int(map.Users.size()); ++i)
        map.Users[i] = ColumnIndex(QStringLiteral("USER%1").arg(i + 1));
    map.Date = ColumnIndex(u"DATE");
    map.Time = ColumnIndex(u"TIME");
    map.GroupName = ColumnIndex(u"GROUPNAME");
    map.PointName = ColumnIndex(u"POINTNAME");
    map.Label = ColumnIndex(u"LABEL");
    map.Value = ColumnIndex(u"VALUE");
    map.Profile = ColumnIndex(u"PROFILE");
    m_map = map;
}

int TKXMeasFileReader::ColumnIndex(QStringView name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (SameAsciiNoCase(m_columns[i], name))
            return i;
    return -1;
}

QString TKXMeasFileReader::DecodeText(QByteArrayView bytes) const
{
    // A UTF-8 byte-order mark means UTF-8, even where later bytes are broken: those
    // become replacement characters where they stand. Judging the whole file by them
    // would read its header line otherwise than that line read alone, as the index
    // reads headers.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (m_fileEncoding == feDefault || HasByteOrderMark(bytes))
        return kx::DecodeText(bytes).Text;
    if (m_fileEncoding == feUTF8)
        return QString::fromUtf8(bytes);
    return kx::DecodeWindows1252(bytes);
}

QStringView TKXMeasFileReader::DecodeIntoBuffer(QByteArrayView bytes, QString &text) const
{
    // ASCII reads the same in every encoding, and is what gauges write: widened in the
    // same pass that finds whether the bytes are ASCII, decoded properly only when not.
    text.resize(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const char *in = bytes.data();
    const char *const end = in + bytes.size();
    unsigned any = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte's top bit marks it as no ASCII.
    const __m128i zero = _mm_setzero_si128();
    for (; end - in >= 16; in += 16, out += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        any |= unsigned(_mm_movemask_epi8(chunk));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(chunk, zero));
    }
    any = any != 0 ? 0x80 : 0;
#endif
    for (; in != end; ++in) {
        const auto byte = static_cast<unsigned char>(*in);
        any |= byte;
        *out++ = char16_t(byte);
    }
    if (any >= 0x80)
        text = DecodeText(bytes);
    return text;
}

TKXMeasHeaderView TKXMeasFileReader::HeaderFromLine(const TLineFields &line) const
{
    TKXMeasHeaderView header;
    header.TraceID = line.Field(m_map.Trace);
    for (int i = 0; i < int(header.Users.size()); ++i)
        header.Users[i] = line.Field(m_map.Users[i]);
    const QStringView date = line.Field(m_map.Date);
    const QStringView time = line.Field(m_map.Time);
    if (!date.isEmpty() && !time.isEmpty()) {
        // A time with a fraction of a second ("10:15:30,5") reads with the file's
        // decimal separator, as its values do, so that the header read alone (as the
        // index reads it) and the header read with the values agree. Headers are read
        // on several threads at once: the separator is handed to the time reader, never
        // set in the process's settings.
        const QChar processSeparator = kx::FormatSettings().DecimalSeparator;
        const QChar separator = processSeparator != m_decimalSeparator
                                        && (time.contains(m_decimalSeparator) || time.contains(processSeparator))
                                    ? m_decimalSeparator
                                    : processSeparator;
        try {
            const std::int64_t day = kx::DateTimeToMSecs(KXMeasFile::DateStrToDate(date, m_dateFormat));
            const std::int64_t timeOfDay = kx::DateTimeToMSecs(KXMeasFile::TimeStrToTime(time, separator));
            // On the timeline, so that a day before 30 December 1899 gets its time too.
            header.Date = kx::MSecsToDateTime(day + timeOfDay);
        } catch (const EConvertError &) {
            // A date the gauge wrote badly leaves the file's time stamp in force.
        }
    }
    return header;
}

std::optional<TKXMeasHeader> TKXMeasFileReader::ReadHeaderFromText(QStringView text) const
{
    QStringList items;
    TLineFields line(m_fieldSeparator, ColumnCount(), items);
    TLineCursor lines(text);
    QStringView lineText;
    bool terminated = false;
    while (lines.Next(lineText, terminated))
        if (line.Split(lineText))
            return HeaderFromLine(line).ToHeader();
    return std::nullopt;
}

std::optional<TKXMeasHeader> TKXMeasFileReader::ReadHeader(const QString &path) const
{
    TKXMeasFileHandle file(path);
    if (const std::optional<TKXMeasHeaderView> header = ReadHeaderView(file))
        return header->ToHeader();
    return std::nullopt;
}

std::optional<TKXMeasHeaderView> TKXMeasFileReader::ReadHeaderView(TKXMeasFileHandle &file) const
{
    return ReadHeaderView(file, m_headerBuffers);
}

std::optional<TKXMeasHeaderView> TKXMeasFileReader::ReadHeaderView(TKXMeasFileHandle &file,
                                                                   TKXMeasHeaderBuffers &buffers) const
{
    if (file.State() != TKXMeasFileState::Read)
        return std::nullopt;

    TLineFields line(m_fieldSeparator, ColumnCount(), buffers.Fields);
    // Read into the buffer kept from file to file, which only ever grows: from the
    // second file on a header costs no sizing of it.
    QByteArray &buffer = buffers.Bytes;
    qsizetype filled = 0;
    qint64 chunk = kFirstHeaderChunk;
    bool firstLineTried = false;
    while (!file.AtEnd()) {
        if (buffer.size() < filled + chunk)
            buffer.resize(filled + chunk);
        const qsizetype got = file.ReadInto(buffer.data() + filled, chunk);
        if (got < 0)
            return std::nullopt;
        filled += got;
        chunk = filled;
        const QByteArrayView bytes(buffer.constData(), filled);
        // Most files count from their first line: it is decoded and judged alone,
        // as soon as it is whole, before anything after it. (In a UTF-16 file a CR or
        // LF byte ends no line; those go the general way below.) Under feDefault its
        // encoding is then judged on that line alone.
        if (!firstLineTried && !HasUtf16ByteOrderMark(bytes)) {
            const qsizetype end = FirstLineEnd(bytes);
            if (end >= 0 || file.AtEnd()) {
                firstLineTried = true;
                if (line.Split(DecodeIntoBuffer(bytes.first(end >= 0 ? end : bytes.size()), buffers.Text)))
                    return HeaderFromLine(line);
            }
        }
        // Before the end only whole lines are judged: a cut line could have too few
        // fields, or a cut last field. Cutting after the last CR or LF byte also keeps
        // multi-byte characters whole (those bytes occur in no UTF-8 sequence); in a
        // UTF-16 file the decoded text tells which lines are whole. Under feDefault
        // the encoding is judged on the bytes read so far, which differs from the
        // judgement on the whole file only for a file that is valid UTF-8 up to its
        // first counting line and broken later.
        qsizetype usable = bytes.size();
        if (!file.AtEnd()) {
            usable = qMax(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r')) + 1;
            if (usable == 0)
                continue;
        }
        TLineCursor lines(DecodeIntoBuffer(bytes.first(usable), buffers.Text));
        QStringView lineText;
        bool terminated = false;
        while (lines.Next(lineText, terminated)) {
            if (!terminated && !file.AtEnd())
                break;
            if (line.Split(lineText))
                return HeaderFromLine(line);
        }
    }
    return std::nullopt;
}

// The values of one file as read, before they go into their characteristics.
struct TKXMeasFileReader::TParsedValues
{
    struct TValue
    {
        TChar *Char;
        double Value;
        uint32_t Status;
        QString Profile; // the line's "PROFILE"; empty: the name is formed
    };
    TKXMeasValuesResult Result; // State, Header, CountingLines
    kx::TDateTime Date = 0;     // what the values are stored with
    std::vector<TValue> Values;
};

// The characteristic each counting line of the last file meant, by the line's place:
// the files of a folder hold the same lines in the same order, so a reader of many files
// compares a line's names with the ones noted rather than looking them up.
struct TKXMeasFileReader::TCharMemo
{
    struct TLine
    {
        bool Known = false;
        QString SEQName, Group, Point, Label;
        TChar *Char = nullptr; // nullptr: the line meant none
    };
    std::vector<TLine> Lines;
};

// --- reading ahead on worker threads ------------------------------------------------------------

class TKXMeasPrefetch
{
public:
    TKXMeasPrefetch(const TKXMeasFileReader &reader, std::vector<TKXMeasPrefetchFile> files,
                    const TFeatureList &features)
        : m_reader(reader), m_files(std::move(files)), m_features(features), m_lookup(features),
          m_results(m_files.size()), m_state(new std::atomic<char>[m_files.size()])
    {
        for (size_t i = 0; i < m_files.size(); ++i)
            m_state[i].store(Waiting, std::memory_order_relaxed);
        // The thread that asks adds the values: the others read.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const size_t threads = std::min<size_t>({cores - 1, 8, (m_files.size() + 15) / 16});
        for (size_t t = 0; t < threads; ++t)
            m_threads.emplace_back([this] { Work(); });
    }

    ~TKXMeasPrefetch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop.store(true, std::memory_order_relaxed);
        }
        m_room.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    const TFeatureList &Features() const { return m_features; }

    // The values of that file as read ahead, waiting for them; nothing when the file is
    // not on the list as asked, or was passed over.
    std::optional<TKXMeasFileReader::TParsedValues> Take(const QString &path, const TKXMeasFileRef &file,
                                                        bool takeHeader)
    {
        const std::optional<size_t> found = IndexOf(path);
        if (!found)
            return std::nullopt;
        const size_t i = *found;
        m_expected = i + 1;
        const TKXMeasPrefetchFile &listed = m_files[i];
        if (listed.TakeHeader != takeHeader || listed.File.MeasID != file.MeasID || listed.File.Date != file.Date
            || listed.File.SEQName != file.SEQName || listed.File.FileName != file.FileName)
            return std::nullopt;
        GiveRoom(i + 1);
        std::atomic<char> &state = m_state[i];
        char now = Waiting;
        if (state.compare_exchange_strong(now, Taken, std::memory_order_acquire))
            return std::nullopt; // not begun: read here, as without the list
        while (now != Ready) {
            state.wait(now, std::memory_order_acquire);
            now = state.load(std::memory_order_acquire);
        }
        state.store(Taken, std::memory_order_relaxed);
        std::optional<TKXMeasFileReader::TParsedValues> values = std::move(m_results[i]);
        m_results[i].reset();
        return values;
    }

private:
    enum : char { Waiting, Reading, Ready, Taken };
    // Files read and not yet taken stay below this many ahead of the last one taken; the
    // readers are woken for room a slice of it at a time, not at every file taken (a
    // wake-up of every reader per file kept the adding thread waiting for the lock).
    static constexpr size_t Ahead = 512;
    static constexpr size_t RoomSlice = Ahead / 8;

    // Where that file is on the list. Files are asked for in the order of the list: the
    // one after the file asked for last is tried first, and the files are only indexed by
    // path when another one is asked for.
    std::optional<size_t> IndexOf(const QString &path)
    {
        if (m_expected < m_files.size() && m_files[m_expected].Path == path)
            return m_expected;
        if (m_byPath.isEmpty()) {
            m_byPath.reserve(qsizetype(m_files.size()));
            for (size_t i = 0; i < m_files.size(); ++i)
                m_byPath.insert(m_files[i].Path, i);
        }
        const auto found = m_byPath.constFind(path);
        if (found == m_byPath.constEnd())
            return std::nullopt;
        return *found;
    }

    // Files up to `taken` are taken or passed over.
    void GiveRoom(size_t taken)
    {
        const size_t before = m_taken.load(std::memory_order_relaxed);
        if (taken <= before)
            return;
        m_taken.store(taken, std::memory_order_release);
        if (taken / RoomSlice != before / RoomSlice) {
            std::lock_guard lock(m_mutex); // a reader between its test and its wait sees it after
            m_room.notify_all();
        }
    }

    void Work()
    {
        TKXMeasFileReader::TCharMemo memo;
        while (!m_stop.load(std::memory_order_relaxed)) {
            const size_t i = m_next.fetch_add(1, std::memory_order_relaxed);
            if (i >= m_files.size())
                return;
            if (i >= m_taken.load(std::memory_order_acquire) + Ahead) {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [&] {
                    return m_stop.load(std::memory_order_relaxed) || i < m_taken.load(std::memory_order_acquire) + Ahead;
                });
                if (m_stop.load(std::memory_order_relaxed))
                    return;
            }
            char waiting = Waiting;
            if (!m_state[i].compare_exchange_strong(waiting, Reading, std::memory_order_relaxed))
                continue; // taken to be read by the thread that asked
            const TKXMeasPrefetchFile &file = m_files[i];
            m_results[i] = m_reader.ParseFile(file.Path, file.File, m_features, &m_lookup, file.TakeHeader, &memo);
            m_state[i].store(Ready, std::memory_order_release);
            m_state[i].notify_all(); // costs no call into the system while no one waits
        }
    }

    const TKXMeasFileReader &m_reader;
    const std::vector<TKXMeasPrefetchFile> m_files;
    const TFeatureList &m_features;
    const TCharLookup m_lookup;
    // Used by the thread that asks only.
    QHash<QString, size_t> m_byPath;
    size_t m_expected = 0;
    // A file's result belongs to the reader that set its state to Reading until it sets
    // Ready, then to the thread that asks.
    std::vector<std::optional<TKXMeasFileReader::TParsedValues>> m_results;
    std::unique_ptr<std::atomic<char>[]> m_state;
    std::mutex m_mutex; // for the wait for room only
    std::condition_variable m_room;
    std::atomic<size_t> m_next = 0;  // the next file for a reader to begin
    std::atomic<size_t> m_taken = 0; // one past the last file taken
    std::atomic<bool> m_stop = false; // set under m_mutex, for the wait for room
    std::vector<std::thread> m_threads;
};

void TKXMeasFileReader::Prefetch(std::vector<TKXMeasPrefetchFile> files, const TFeatureList &features)
{
    m_prefetch.reset();
    if (!files.empty())
        m_prefetch = std::make_shared<TKXMeasPrefetch>(*this, std::move(files), features);
}

void TKXMeasFileReader::EndPrefetch()
{
    if (!m_prefetch)
        return;
    m_prefetch.reset();
#ifdef __GLIBC__
    // The threads' heaps keep what the values were read into: give it back.
    ::malloc_trim(0);
#endif
}

// --- values -----------------------------------------------------------------------------------------

TKXMeasValuesResult TKXMeasFileReader::ReadValues(const QString &path, const TKXMeasFileRef &file,
                                                  TFeatureList &features, bool takeHeader) const
{
    if (m_prefetch && &m_prefetch->Features() == &features) {
        if (std::optional<TParsedValues> values = m_prefetch->Take(path, file, takeHeader))
            return AddParsedValues(*values, file);
    }
    TParsedValues values = ParseFile(path, file, features, nullptr, takeHeader);
    return AddParsedValues(values, file);
}

TKXMeasFileReader::TParsedValues TKXMeasFileReader::ParseFile(const QString &path, const TKXMeasFileRef &file,
                                                              const TFeatureList &features, const TCharLookup *lookup,
                                                              bool takeHeader, TCharMemo *memo) const
{
    TKXMeasFileHandle reader(path);
    TParsedValues values;
    values.Result.State = reader.State();
    if (values.Result.State != TKXMeasFileState::Read)
        return values;
    QByteArray bytes;
    if (!reader.ReadAll(bytes)) {
        values.Result.State = TKXMeasFileState::Unreadable;
        return values;
    }
    TParsedValues parsed = ParseValues(DecodeText(bytes), file, features, lookup, takeHeader, memo);
    parsed.Result.Stamp = reader.Stamp();
    return parsed;
}

TKXMeasValuesResult TKXMeasFileReader::ReadValuesFromText(QStringView text, const TKXMeasFileRef &file,
                                                          TFeatureList &features, bool takeHeader) const
{
    TParsedValues values = ParseValues(text, file, features, nullptr, takeHeader);
    return AddParsedValues(values, file);
}

TKXMeasFileReader::TParsedValues TKXMeasFileReader::ParseValues(QStringView text, const TKXMeasFileRef &file,
                                                                const TFeatureList &features,
                                                                const TCharLookup *lookup, bool takeHeader,
                                                                TCharMemo *memo) const
{
    TParsedValues parsed;
    TKXMeasValuesResult &result = parsed.Result;
    result.State = TKXMeasFileState::Read;
    parsed.Date = file.Date;

    const bool anyGroup = m_charIdentification == ciLabel;
    QStringList items;
    TLineFields line(m_fieldSeparator, ColumnCount(), items);
    QString groupBuffer, pointBuffer, labelBuffer;

    // A file holds a line per characteristic: look them up by point and label rather
    // than walking the points for every line.
    std::optional<TCharLookup> ownLookup;

    TLineCursor lines(text);
    QStringView lineText;
    bool terminated = false;
    while (lines.Next(lineText, terminated)) {
        if (!line.Split(lineText))
            continue;
        ++result.CountingLines;
        if (!lookup) {
            ownLookup.emplace(features);
            lookup = &*ownLookup;
        }
        if (takeHeader && !result.Header) {
            result.Header = HeaderFromLine(line).ToHeader();
            if (result.Header->Date)
                parsed.Date = *result.Header->Date;
        }

        const QStringView group = anyGroup ? QStringView() : line.Field(m_map.GroupName);
        const QStringView point = line.Field(m_map.PointName);
        const QStringView label = line.Field(m_map.Label);
        TCharMemo::TLine *noted = nullptr;
        if (memo) {
            const auto place = size_t(result.CountingLines - 1);
            if (memo->Lines.size() <= place)
                memo->Lines.resize(place + 1);
            noted = &memo->Lines[place];
        }
        TChar *c = nullptr;
        if (noted && noted->Known && noted->SEQName == file.SEQName && QStringView(noted->Group) == group
            && QStringView(noted->Point) == point && QStringView(noted->Label) == label) {
            c = noted->Char;
        } else {
            c = lookup->FindChar(file.SEQName, anyGroup ? kEmpty : line.Text(m_map.GroupName, groupBuffer),
                                 line.Text(m_map.PointName, pointBuffer), line.Text(m_map.Label, labelBuffer));
            if (noted)
                *noted = {true, file.SEQName, group.toString(), point.toString(), label.toString(), c};
        }
        if (!c)
            continue;
        // Values without "." or "," are read with the index's separator.
        const double value = KXLib::StrToDouble(line.Field(m_map.Value), c->Decimals(), true, m_decimalSeparator);
        parsed.Values.push_back({c, value, c->ActualStatusOf(value), line.Field(m_map.Profile).toString()});
    }
    return parsed;
}

TKXMeasValuesResult TKXMeasFileReader::AddParsedValues(TParsedValues &parsed, const TKXMeasFileRef &file) const
{
    TKXMeasValuesResult &result = parsed.Result;
    if (parsed.Values.empty())
        return std::move(result);
    const QString scanStem = ScanFileStem(file.FileName);
    // The list keeps a formed name as the suffix after the id's stem: when the file's
    // stem is that one, only the suffix is formed.
    const QStringView idStem = TActuals::ScanStem(file.MeasID);
    const bool stemOfID = scanStem.size() == idStem.size() + 1 && scanStem.startsWith(idStem) && scanStem.back() == u'_';
    TScanNameBuffer scanBuffer;
    const TMeasIDs::TRef measRef = TMeasIDs::Intern(file.MeasID);
    for (const TParsedValues::TValue &read : parsed.Values)
        read.Char->Actuals().PrepareAdd(measRef);
    for (const TParsedValues::TValue &read : parsed.Values) {
        TChar *c = read.Char;
        // A value of this id that is there already stays (the first line of a file
        // wins); adding tells by the count, one look-up instead of two.
        const int count = c->Actuals().Count();
        if (read.Profile.isEmpty() && stemOfID) {
            WriteScanFileName(scanBuffer, {}, c->KX().ID(), c->KX().LabelName(), m_scanFileNameFormat);
            c->AddFormedActual(measRef, parsed.Date, read.Value, read.Status,
                               QStringView(scanBuffer.constData(), scanBuffer.size()));
        } else {
            QStringView scanName = read.Profile;
            if (scanName.isEmpty()) {
                WriteScanFileName(scanBuffer, scanStem, c->KX().ID(), c->KX().LabelName(), m_scanFileNameFormat);
                scanName = QStringView(scanBuffer.constData(), scanBuffer.size());
            }
            c->Actuals().Add(measRef, read.Status, scanName, read.Value, parsed.Date);
        }
        if (c->Actuals().Count() > count)
            ++result.ValuesAdded;
    }
    return std::move(result);
}
