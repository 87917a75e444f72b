// Reads any bytes as a scan profile file (".sgs") and draws it in a profile chart.
// Nothing may crash or hang, and:
// - every item has finite coordinates within the coordinate limit and a palette colour
//   (silver for unknown indexes); circles have a radius of at least 0;
// - the first profile point of the file starts a polyline;
// - the automatic scale is finite and has a positive width;
// - reading the bytes from a file gives the same items as decoding them in memory.
#include "core/measurements/KXScanProfile.h"
#include "core/platform/KxTextFile.h"
#include "fuzz/FuzzText.h"
#include "layout/objects/KXProfileChart.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

bool IsPaletteColor(TColor color)
{
    for (int i = 0; i < 16; ++i)
        if (KXScanProfile::PaletteColor(i) == color)
            return true;
    return false;
}

bool InRange(double value) { return std::isfinite(value) && std::fabs(value) <= KXScanProfile::MaxCoordinate; }

void CheckItems(const TKXScanProfile &profile)
{
    bool firstPoint = true;
    for (const TKXScanItem &item : profile.Items()) {
        Check(IsPaletteColor(item.Color));
        Check(InRange(item.X) && InRange(item.Y) && InRange(item.X2) && InRange(item.Y2) && InRange(item.Radius));
        Check(item.Radius >= 0);
        if (item.Kind == TKXScanItemKind::ProfilePoint) {
            Check(!firstPoint || item.StartsPolyline);
            firstPoint = false;
        }
    }
}

bool SameItems(const TKXScanProfile &a, const TKXScanProfile &b)
{
    const auto &x = a.Items();
    const auto &y = b.Items();
    return x.size() == y.size()
           && std::equal(x.begin(), x.end(), y.begin(), [](const TKXScanItem &p, const TKXScanItem &q) {
                  return p.Kind == q.Kind && p.StartsPolyline == q.StartsPolyline && p.Color == q.Color
                         && p.MarkerStyle == q.MarkerStyle && p.X == q.X && p.Y == q.Y && p.X2 == q.X2 && p.Y2 == q.Y2
                         && p.Radius == q.Radius;
              });
}

void Draw(TKXProfileChart &chart)
{
    chart.SetBoundsRect(TRect::Bounds(0, 0, 160, 120));
    QImage page(160, 120, QImage::Format_ARGB32_Premultiplied);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    QPainter painter(&page);
    TZelGraphics g(painter, zpuDocument);
    chart.Draw(g);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv); // fonts for the chart's labels
    // The font configuration keeps what it loads on first use for the whole run; it is
    // loaded here, outside the leak checks of the inputs.
    __lsan::ScopedDisabler fontSetUp;
    TKXProfileChart chart;
    chart.SetText(QStringLiteral("PROFILE\n-12 -3 12\n12 3 12\n"));
    chart.AutoScale();
    Draw(chart);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = kx::DecodeText(bytes).Text;
    const TKXScanProfile profile(kx::SplitLines(text));
    CheckItems(profile);

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.sgs"));
    kx::WriteFileAtomically(path, bytes);
    KXScanProfile::ClearCache();
    const TKXScanProfilePtr read = KXScanProfile::LoadFile(path);
    Check(read && SameItems(*read, profile));

    TKXProfileChart chart;
    chart.SetText(text);
    chart.AutoScale();
    Check(std::isfinite(chart.ScaleLeft()) && std::isfinite(chart.ScaleRight())
          && std::isfinite(chart.ScaleVertCenter()) && chart.ScaleRight() > chart.ScaleLeft());
    chart.SetResolution(size > 0 && data[0] % 2 ? 0.3f : 0.0f);
    chart.SetProfileOnly(size > 1 && data[1] % 2);
    Draw(chart);
    return 0;
}
