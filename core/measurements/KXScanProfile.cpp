#include "core/measurements/KXScanProfile.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxTextFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::array<TColor, 16> kPalette = {
    0x000000, // black
    0x800000, // navy
    0x008000, // green
    0x008080, // olive
    0x0000C0, // dark red
    0x800080, // purple
    0x808000, // teal
    0x808080, // grey
    0xC0C0C0, // silver
    0xFF0000, // blue
    0x00FF00, // lime
    0xFFFF00, // aqua
    0x0000FF, // red
    0xFF00FF, // fuchsia
    0x00FFFF, // yellow
    0xFFFFFF, // white
};

// Fields each kind needs before it draws anything.
constexpr qsizetype kProfilePointFields = 3; // x y colour
constexpr qsizetype kMarkerFields = 5;       // POINT x y style colour
constexpr qsizetype kSegmentFields = 6;      // LINE x1 y1 x2 y2 colour
constexpr qsizetype kCircleFields = 10;      // POLY a b c d e cx cy r flag colour

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The number grammar without a limit on magnitude: sign, digits with at most one
// ".", an optional exponent. Tells an overflowing number from a word.
bool looksNumeric(QStringView s)
{
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    bool digits = false;
    bool dot = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i]))
            digits = true;
        else if (s[i] == u'.' && !dot)
            dot = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        const qsizetype exponentStart = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        if (i == exponentStart)
            return false;
    }
    return i == s.size();
}

// "nan", "inf", "infinity" with an optional sign, in any letter case.
bool isNonFiniteWord(QStringView s)
{
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-'))
        s = s.sliced(1);
    return s.compare(u"nan", Qt::CaseInsensitive) == 0 || s.compare(u"inf", Qt::CaseInsensitive) == 0
           || s.compare(u"infinity", Qt::CaseInsensitive) == 0;
}

// A field that stands for a number, finite or not.
bool isNumberField(QStringView field)
{
    return KXLib::ReadFloat(field, u'.').has_value() || looksNumeric(field) || isNonFiniteWord(field);
}

// A coordinate: a word reads as 0; a number that is not finite or lies beyond the
// limit gives none, and its line is dropped.
std::optional<double> coordinate(QStringView field)
{
    if (const auto value = KXLib::ReadFloat(field, u'.')) {
        const double d = double(*value);
        if (!std::isfinite(d) || std::fabs(d) > KXScanProfile::MaxCoordinate)
            return std::nullopt;
        return d;
    }
    if (looksNumeric(field) || isNonFiniteWord(field))
        return std::nullopt;
    return 0.0;
}

// Reads the coordinates at `indexes` of `fields` into `out`; false when one is dropped.
template <size_t N>
bool coordinates(const QStringList &fields, const std::array<qsizetype, N> &indexes, std::array<double, N> &out)
{
    for (size_t i = 0; i < N; ++i) {
        const auto value = coordinate(fields[indexes[i]]);
        if (!value)
            return false;
        out[i] = *value;
    }
    return true;
}

QStringView trimmed(QStringView s)
{
    while (!s.isEmpty() && s.front().unicode() <= u' ')
        s = s.sliced(1);
    while (!s.isEmpty() && s.back().unicode() <= u' ')
        s.chop(1);
    return s;
}

// Walks the lines once, keeping what the drawing walk needs: the current section and,
// within a profile block, whether the polyline goes on from the point before.
class TProfileParser
{
public:
    std::vector<TKXScanItem> Parse(const QStringList &lines)
    {
        QStringList fields;
        for (const QString &line : lines) {
            if (trimmed(line).isEmpty())
                continue;
            KXLib::DelimitedStrToArray(line, u' ', fields, false);
            if (!fields.isEmpty())
                parseLine(fields);
        }
        return std::move(m_items);
    }

private:
    void parseLine(const QStringList &fields)
    {
        const QString &first = fields.front();
        if (isNumberField(first)) {
            if (m_inProfile)
                profilePoint(fields);
            return; // a data line outside a block draws nothing and changes nothing
        }
        if (first.startsWith(u'$'))
            return; // a parameter line
        if (first == u"PROFILE") {
            m_inProfile = true;
            m_hasPrevious = false;
            return;
        }
        m_inProfile = false; // every other line ends a block
        if (first == u"POINT")
            marker(fields);
        else if (first == u"LINE")
            segment(fields);
        else if (first == u"POLY")
            circle(fields);
    }

    void profilePoint(const QStringList &fields)
    {
        std::array<double, 2> xy{};
        if (fields.size() < kProfilePointFields || !coordinates(fields, std::array<qsizetype, 2>{0, 1}, xy))
            return;
        TKXScanItem item;
        item.Kind = TKXScanItemKind::ProfilePoint;
        item.Color = KXScanProfile::ColorOfField(fields.back());
        item.StartsPolyline = !m_hasPrevious || item.Color != m_previousColor;
        item.X = xy[0];
        item.Y = xy[1];
        m_hasPrevious = true;
        m_previousColor = item.Color;
        m_items.push_back(item);
    }

    void marker(const QStringList &fields)
    {
        std::array<double, 2> xy{};
        if (fields.size() < kMarkerFields || !coordinates(fields, std::array<qsizetype, 2>{1, 2}, xy))
            return;
        TKXScanItem item;
        item.Kind = TKXScanItemKind::Marker;
        item.Color = KXScanProfile::ColorOfField(fields.back());
        item.MarkerStyle = KXLib::StrToIntDef(fields[fields.size() - 2], -1);
        item.X = xy[0];
        item.Y = xy[1];
        m_items.push_back(item);
    }

    void segment(const QStringList &fields)
    {
        std::array<double, 4> ends{};
        if (fields.size() < kSegmentFields || !coordinates(fields, std::array<qsizetype, 4>{1, 2, 3, 4}, ends))
            return;
        TKXScanItem item;
        item.Kind = TKXScanItemKind::Segment;
        item.Color = KXScanProfile::ColorOfField(fields.back());
        item.X = ends[0];
        item.Y = ends[1];
        item.X2 = ends[2];
        item.Y2 = ends[3];
        m_items.push_back(item);
    }

    void circle(const QStringList &fields)
    {
        std::array<double, 3> circle{};
        if (fields.size() < kCircleFields || KXLib::ReadInteger(fields[fields.size() - 2]) != 0
            || !coordinates(fields, std::array<qsizetype, 3>{5, 6, 7}, circle))
            return;
        TKXScanItem item;
        item.Kind = TKXScanItemKind::Circle;
        item.Color = KXScanProfile::ColorOfField(fields.back());
        item.X = circle[0];
        item.Y = circle[1];
        item.Radius = std::fabs(circle[2]);
        m_items.push_back(item);
    }

    std::vector<TKXScanItem> m_items;
    bool m_inProfile = false;
    bool m_hasPrevious = false;
    TColor m_previousColor = 0;
};

// --- reading files --------------------------------------------------------------------------

struct TFileStamp
{
    qint64 MTimeNs = 0;
    qint64 Size = 0;
    bool operator==(const TFileStamp &) const = default;
};

// An open file descriptor, closed when it goes.
class TFd
{
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads at most `limit` bytes; none when there are more or reading fails.
std::optional<QByteArray> readAtMost(int fd, qint64 limit)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (bytes.size() + n > limit)
            return std::nullopt;
        bytes.append(buffer, n);
    }
}

// Parsed profiles of recently loaded files, the most recent first. A page of profile
// charts is loaded again on every refresh, mostly with the same files.
class TProfileCache
{
public:
    TKXScanProfilePtr Find(const QString &path, const TFileStamp &stamp)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->Path != path)
                continue;
            if (it->Stamp != stamp) {
                m_bytes -= it->Stamp.Size;
                m_entries.erase(it);
                return nullptr;
            }
            m_entries.splice(m_entries.begin(), m_entries, it);
            return it->Profile;
        }
        return nullptr;
    }

    void Add(const QString &path, const TFileStamp &stamp, TKXScanProfilePtr profile)
    {
        if (stamp.Size > MaxBytes)
            return;
        m_entries.push_front({path, stamp, std::move(profile)});
        m_bytes += stamp.Size;
        while (m_entries.size() > MaxEntries || m_bytes > MaxBytes) {
            m_bytes -= m_entries.back().Stamp.Size;
            m_entries.pop_back();
        }
    }

    void Clear()
    {
        m_entries.clear();
        m_bytes = 0;
    }

private:
    static constexpr size_t MaxEntries = 64;
    static constexpr qint64 MaxBytes = KXScanProfile::MaxFileSize;

    struct TEntry
    {
        QString Path;
        TFileStamp Stamp;
        TKXScanProfilePtr Profile;
    };
    std::list<TEntry> m_entries;
    qint64 m_bytes = 0;
};

TProfileCache &cache()
{
    static TProfileCache instance;
    return instance;
}

QString joinInFolder(const QString &relative, const QString &scanDir)
{
    if (scanDir.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(kx::ToLocalSeparators(scanDir));
    const QString joined = QDir::cleanPath(folder + u'/' + relative);
    if (joined == folder)
        return folder;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!joined.startsWith(prefix))
        return QString(); // led out of the folder through ".."
    return kx::ResolveCaseInsensitive(QStringView(joined).sliced(prefix.size()), folder);
}

} // namespace

// --- TKXScanProfile -----------------------------------------------------------------------------

TKXScanProfile::TKXScanProfile(QStringList lines) : m_lines(std::move(lines)), m_items(TProfileParser().Parse(m_lines))
{}

std::optional<TKXProfileExtent> TKXScanProfile::ProfileExtent() const
{
    std::optional<TKXProfileExtent> extent;
    for (const TKXScanItem &item : m_items) {
        if (item.Kind != TKXScanItemKind::ProfilePoint || (item.X == -1 && item.Y == -1))
            continue;
        if (!extent) {
            extent = TKXProfileExtent{item.X, item.X, item.Y, item.Y};
            continue;
        }
        extent->MinX = std::min(extent->MinX, item.X);
        extent->MaxX = std::max(extent->MaxX, item.X);
        extent->MinY = std::min(extent->MinY, item.Y);
        extent->MaxY = std::max(extent->MaxY, item.Y);
    }
    return extent;
}

namespace KXScanProfile {

TColor PaletteColor(int index)
{
    return index >= 0 && index < int(kPalette.size()) ? kPalette[size_t(index)] : UnknownColor;
}

TColor ColorOfField(QStringView field)
{
    const auto index = KXLib::ReadInteger(field);
    return index ? PaletteColor(*index) : UnknownColor;
}

TKXScanProfilePtr LoadFile(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    // Opened without blocking, and checked on the open descriptor, so a FIFO or device
    // put in the file's place between a check and the open cannot hang the caller.
    const TFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return nullptr;
    struct stat st
    {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxFileSize)
        return nullptr;
    const TFileStamp stamp{qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
    if (TKXScanProfilePtr kept = cache().Find(path, stamp))
        return kept;

    const std::optional<QByteArray> bytes = readAtMost(fd.get(), MaxFileSize);
    if (!bytes)
        return nullptr;
    auto profile = std::make_shared<const TKXScanProfile>(kx::SplitLines(kx::DecodeText(*bytes).Text));
    cache().Add(path, stamp, profile);
    return profile;
}

void ClearCache() { cache().Clear(); }

QString ResolveFileName(const QString &name, const QString &scanDir)
{
    // Windows names first: "\\server\share" would otherwise look like a local root.
    if (kx::IsWindowsAbsolutePath(name)) {
        QString baseName = kx::ExtractFileName(name);
        if (kx::IsWindowsAbsolutePath(baseName)) // "C:name", relative to a drive
            baseName.remove(0, 2);
        return joinInFolder(baseName, scanDir);
    }
    const QString local = kx::ToLocalSeparators(name);
    if (local.startsWith(u'/'))
        return local;
    return joinInFolder(local, scanDir);
}

} // namespace KXScanProfile
