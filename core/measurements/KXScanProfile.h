#pragma once
// Scan profile files (".sgs"): a scanned section as a polyline, with optional marker
// points, line segments and circles, written by the gauge beside each measured value.
// This module reads them into a list of drawing items once, when a file is loaded, so
// that painting never splits text; and it finds the file a value names in the scan
// folder.
//
// The format: lines of fields separated by single blanks (two blanks make an empty
// field); numbers with "." whatever the locale. The first field gives a line's kind:
//
//   empty line               ignored
//   a number                 a data line: inside a profile block a profile point
//                            "x y ... colour", elsewhere nothing
//   "$..." (not a number)    a parameter line: nothing, and it does not end a block
//   PROFILE                  starts a profile block
//   POINT                    a marker      "POINT x y ... style colour"
//   LINE                     a segment     "LINE x1 y1 x2 y2 ... colour"
//   POLY                     a circle      "POLY a b c d e cx cy r ... flag colour",
//                            drawn only when the flag is 0
//   any other word           nothing
//
// Keywords are exact (upper case). Every line other than a profile point, an empty
// or a parameter line ends a profile block. The last field is an index into a
// 16-colour palette.
//
// Damaged input never draws garbage: a colour that is not an integer 0..15 is silver
// ($C0C0C0); a line with fewer fields than its kind needs draws nothing; a coordinate
// that is not a number reads as 0, but one that is not finite or lies beyond
// MaxCoordinate drops its line, since such values only come from corrupt files and
// would make drawing crawl.
#include "core/platform/KxTypes.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What one drawn line of a profile file is.
enum class TKXScanItemKind : uint8_t {
    ProfilePoint, // a point of the profile polyline
    Marker,       // a POINT line
    Segment,      // a LINE line
    Circle,       // a POLY line with the draw flag 0
};

struct TKXScanItem
{
    TKXScanItemKind Kind = TKXScanItemKind::ProfilePoint;
    // Profile points only: the polyline starts again here, because the point opens a
    // profile block or its colour differs from the point before it. A separate flag,
    // so that a real point at (0, 0) joins the polyline like any other.
    bool StartsPolyline = false;
    int MarkerStyle = 0;   // markers: the style field (-1 when it is no integer)
    TColor Color = 0;      // the palette colour of the last field
    double X = 0, Y = 0;   // point, marker, segment start, circle centre
    double X2 = 0, Y2 = 0; // segment end
    double Radius = 0;     // circle
};

// The smallest and largest coordinates of a profile's points.
struct TKXProfileExtent
{
    double MinX = 0, MaxX = 0;
    double MinY = 0, MaxY = 0;
};

// A parsed profile file: its lines as read and the items they draw, in line order.
class TKXScanProfile
{
public:
    TKXScanProfile() = default;
    explicit TKXScanProfile(QStringList lines);

    const QStringList &Lines() const { return m_lines; }
    const std::vector<TKXScanItem> &Items() const { return m_items; }
    bool IsEmpty() const { return m_lines.isEmpty(); }
    // Over the profile points only, leaving out the point (-1, -1) (which gauges write
    // for "no point"); none when there is no other profile point.
    std::optional<TKXProfileExtent> ProfileExtent() const;

private:
    QStringList m_lines;
    std::vector<TKXScanItem> m_items;
};

using TKXScanProfilePtr = std::shared_ptr<const TKXScanProfile>;

namespace KXScanProfile {

// Files larger than this are not read (a profile is a few kilobytes).
inline constexpr qint64 MaxFileSize = 64LL * 1024 * 1024;
// Coordinates beyond this (in profile units, millimetres in practice) drop their line.
inline constexpr double MaxCoordinate = 1.0e6;
// Colour of a colour field that names no palette entry.
inline constexpr TColor UnknownColor = 0xC0C0C0;

// The palette colour of a colour field: the integer 0..15 as an index, anything else
// UnknownColor.
TColor ColorOfField(QStringView field);
// The palette entry of an index, UnknownColor outside 0..15.
TColor PaletteColor(int index);

// Reads a profile file: only a regular file of at most MaxFileSize bytes (a folder,
// FIFO, device, missing or unreadable file gives none; nothing ever blocks). The text
// is decoded by its byte-order mark, else as UTF-8 when valid, else Windows-1252.
// Files are parsed once: the result is kept while the file keeps its modification
// time and size, so loading the same unchanged file again costs one status query.
TKXScanProfilePtr LoadFile(const QString &path);
// Forgets every kept profile.
void ClearCache();

// Where the file a profile name stands for lies. `name` is what a measurement file
// or the user gave (Windows names with "\" included); `scanDir` the scan folder.
// - A name beginning with "/" is absolute and used as it is.
// - A Windows absolute name (drive letter or network share) that does not exist
//   here stands for the file of its base name in the scan folder.
// - A relative name is taken in the scan folder, found without regard to letter case
//   when not there exactly. It must stay inside the folder: a name that leads out of
//   it through ".." (or a relative name without a scan folder) gives the empty text.
// The empty name gives the scan folder itself, which is no file.
QString ResolveFileName(const QString &name, const QString &scanDir);

} // namespace KXScanProfile
