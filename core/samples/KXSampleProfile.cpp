#include "core/samples/KXSampleProfile.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/measurements/KXMeasFile.h"
#include "core/platform/KxError.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

// Palette indexes of the parts of a sample profile.
constexpr int kLeftPanelColor = 12;  // red
constexpr int kRightPanelColor = 2;  // green
constexpr int kEdgePointColor = 9;   // blue
constexpr int kGapLineColor = 4;     // dark red
constexpr int kSurfaceLineColor = 5; // purple
constexpr int kRadiusColor = 7;      // grey

constexpr int kSquareMarker = 0;
constexpr double kHalfWidth = 12; // the scan runs from -12 to 12 mm
constexpr double kEdgeRadius = 1.2;
constexpr double kFaceDepth = 1.5; // how far down the edge faces the gauge sees
constexpr double kSurfaceStep = 0.5;
constexpr int kArcSteps = 8;
constexpr double kNoise = 0.008; // scanning noise on the surfaces, mm
constexpr double kDefaultGap = 4.0;
constexpr double kMinGap = 0.2;

bool namesGap(const QString &text) { return text.contains(u"gap", Qt::CaseInsensitive); }
bool namesFlush(const QString &text) { return text.contains(u"flush", Qt::CaseInsensitive); }

// A small deterministic generator: the same seed gives the same profile.
class TNoise
{
public:
    explicit TNoise(std::uint64_t seed) : m_state(seed) {}
    // Uniform in [-amplitude, amplitude].
    double Next(double amplitude)
    {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return (double(z >> 11) / double(1ULL << 53) * 2 - 1) * amplitude;
    }

private:
    std::uint64_t m_state;
};

class TProfileWriter
{
public:
    void Parameter(const QString &name, double value) { m_lines.append(u'$' + name + u' ' + number(value)); }
    void Line(const QString &text) { m_lines.append(text); }
    void Point(double x, double y, int color)
    {
        m_lines.append(number(x) + u' ' + number(y) + u' ' + QString::number(color));
    }
    void Marker(double x, double y, int style, int color)
    {
        m_lines.append(QStringLiteral("POINT %1 %2 %3 %4").arg(number(x), number(y)).arg(style).arg(color));
    }
    void Segment(double x1, double y1, double x2, double y2, int color)
    {
        m_lines.append(
            QStringLiteral("LINE %1 %2 %3 %4 %5").arg(number(x1), number(y1), number(x2), number(y2)).arg(color));
    }
    void Circle(double cx, double cy, double r, int color)
    {
        m_lines.append(QStringLiteral("POLY 0 0 0 0 %1 %2 %3 0 %4").arg(number(cx), number(cy), number(r)).arg(color));
    }
    QString Text() const { return kx::JoinLines(m_lines, kx::TLineBreak::CRLF); }

private:
    static QString number(double value) { return KXLib::DoubleToStr(value, 3, u'.'); }
    QStringList m_lines;
};

// The gap and flush of a point in a measurement: the values of its characteristics
// whose feature is exactly "Gap" or "Flush", else the first that names either.
struct TPointScan
{
    double Gap = kDefaultGap;
    double Flush = 0;
};

TPointScan pointScan(const TKXSampleFile &file, const std::vector<TKXSampleChar> &chars, const TKXSampleChar &point)
{
    std::optional<double> gap, flush, anyGap, anyFlush;
    for (const TKXSampleValue &v : file.Values) {
        if (v.CharIndex < 0 || size_t(v.CharIndex) >= chars.size() || !std::isfinite(v.Value))
            continue;
        const TKXSampleChar &c = chars[size_t(v.CharIndex)];
        if (c.PointName != point.PointName || c.GroupName != point.GroupName || c.SEQName != point.SEQName)
            continue;
        if (c.Feature.compare(u"Gap", Qt::CaseInsensitive) == 0)
            gap = v.Value;
        else if (c.Feature.compare(u"Flush", Qt::CaseInsensitive) == 0)
            flush = v.Value;
        else if (!anyGap && (namesGap(c.Feature) || namesGap(c.Label)))
            anyGap = v.Value;
        else if (!anyFlush && (namesFlush(c.Feature) || namesFlush(c.Label)))
            anyFlush = v.Value;
    }
    TPointScan scan;
    scan.Gap = std::max(gap.value_or(anyGap.value_or(kDefaultGap)), kMinGap);
    scan.Flush = flush.value_or(anyFlush.value_or(0.0));
    return scan;
}

// Writes the file under a temporary name and renames it, so a reader never sees half
// a profile. Not synced to disk: thousands of sample profiles are written in a row, and
// a profile lost in a crash is only a sample.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        throw EInOutError(QStringLiteral("Unable to write file %1: %2").arg(path, reason));
    }
    file.close();
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw EInOutError(QStringLiteral("Unable to write file %1").arg(path));
    }
}

std::uint64_t seedOf(const QString &text)
{
    std::uint64_t hash = 1469598103934665603ULL; // FNV-1a
    for (QChar c : text) {
        hash ^= c.unicode();
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

namespace KXSampleProfile {

std::vector<bool> ScannedChars(const TFeatureList &points)
{
    std::vector<bool> marked;
    std::vector<bool> gapOrFlush;
    for (const TFeature *point : points)
        for (const TChar *c : point->Chars()) {
            marked.push_back(!c->KX().ScanOptions().isEmpty());
            const QString &feature = c->KX().Feature();
            gapOrFlush.push_back(namesGap(feature) || namesFlush(feature) || namesGap(c->Name())
                                 || namesFlush(c->Name()));
        }
    return std::any_of(marked.begin(), marked.end(), [](bool m) { return m; }) ? marked : gapOrFlush;
}

QString SampleProfileText(double gap, double flush, std::uint64_t seed)
{
    TNoise noise(seed);
    TProfileWriter out;
    const double r = kEdgeRadius;
    const double leftFace = -gap / 2;
    const double rightFace = gap / 2;
    const double leftArcCentre = leftFace - r;
    const double rightArcCentre = rightFace + r;

    out.Parameter(QStringLiteral("GAP"), gap);
    out.Parameter(QStringLiteral("FLUSH"), flush);
    out.Line(QStringLiteral("PROFILE 1"));
    // Left panel: surface, rounded edge, down the face.
    for (double x = -kHalfWidth; x < leftArcCentre; x += kSurfaceStep)
        out.Point(x, noise.Next(kNoise), kLeftPanelColor);
    for (int i = 0; i <= kArcSteps; ++i) {
        const double angle = std::numbers::pi / 2 * (1 - double(i) / kArcSteps);
        out.Point(leftArcCentre + r * std::cos(angle), -r + r * std::sin(angle), kLeftPanelColor);
    }
    out.Point(leftFace, -r - kFaceDepth / 2, kLeftPanelColor);
    out.Point(leftFace, -r - kFaceDepth, kLeftPanelColor);
    // Right panel: up the face, rounded edge, surface at the flush height.
    out.Point(rightFace, flush - r - kFaceDepth, kRightPanelColor);
    out.Point(rightFace, flush - r - kFaceDepth / 2, kRightPanelColor);
    for (int i = 0; i <= kArcSteps; ++i) {
        const double angle = std::numbers::pi * (1 - double(i) / (2 * kArcSteps));
        out.Point(rightArcCentre + r * std::cos(angle), flush - r + r * std::sin(angle), kRightPanelColor);
    }
    for (double x = rightArcCentre + kSurfaceStep; x <= kHalfWidth + 1e-9; x += kSurfaceStep)
        out.Point(x, flush + noise.Next(kNoise), kRightPanelColor);

    // What the gauge found.
    out.Marker(leftFace, -r, kSquareMarker, kEdgePointColor);
    out.Marker(rightFace, flush - r, kSquareMarker, kEdgePointColor);
    out.Segment(leftFace, -r, rightFace, -r, kGapLineColor);
    out.Segment(-kHalfWidth, 0, leftArcCentre, 0, kSurfaceLineColor);
    out.Segment(rightArcCentre, flush, kHalfWidth, flush, kSurfaceLineColor);
    out.Circle(leftArcCentre, -r, r, kRadiusColor);
    out.Circle(rightArcCentre, flush - r, r, kRadiusColor);
    return out.Text();
}

int WriteSampleProfiles(const TKXSampleFile &file, const std::vector<TKXSampleChar> &chars,
                        const std::vector<bool> &scanned, const QString &scanDir, TKXScanFileNameFormat format)
{
    int written = 0;
    for (const TKXSampleValue &v : file.Values) {
        if (v.CharIndex < 0 || size_t(v.CharIndex) >= chars.size() || size_t(v.CharIndex) >= scanned.size()
            || !scanned[size_t(v.CharIndex)])
            continue;
        const TKXSampleChar &c = chars[size_t(v.CharIndex)];
        const QString name = KXMeasFile::ScanFileName(file.FileName, c.ID, c.Label, format);
        // A label with a separator would name a file elsewhere.
        if (name.contains(u'/') || name.contains(u'\\'))
            continue;
        const QString path = scanDir + u'/' + name;
        if (QFileInfo::exists(path))
            continue;
        const TPointScan scan = pointScan(file, chars, c);
        // The same section for every characteristic of the point in this measurement.
        const std::uint64_t seed = seedOf(kx::ExtractFileName(file.FileName) + u'|' + c.GroupName + u'|' + c.PointName);
        writeWhole(path, kx::EncodeText(SampleProfileText(scan.Gap, scan.Flush, seed), kx::TTextEncoding::Windows1252));
        ++written;
    }
    return written;
}

} // namespace KXSampleProfile
