#include "layout/objects/KXProfileChart.h"

#include "core/features/KXActuals.h"
#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxTextFile.h"

#include <algorithm>
#include <cmath>

constinit const TKXObjClassInfo TKXProfileChart::ClassInfo{"TKXProfileChart", &TKXFeatureObj::ClassInfo,
                                                           &KXGraphObjects::CreateObjOf<TKXProfileChart>};

namespace {

const KXGraphObjects::TKXObjTypeRegistrar registrar({otProfileChart, &TKXProfileChart::ClassInfo, u"Profile Chart",
                                                     ZelLang::txtScanChart});

// Half the size of a marker, in profile units.
constexpr double kMarkerSize = 0.1;
// Grid, item and dot sizes in page units.
constexpr float kGridPenWidth = 2;
constexpr uint8_t kGridAlpha = 59;
constexpr uint8_t kLabelAlpha = 225;
constexpr float kItemPenWidth = 2;
constexpr float kDotRadius = 1;
constexpr TColor kTitleBandColor = 0xC0C0C0;
// Above this many grid lines on an axis (a profile of absurd extent), the step grows
// tenfold until they fit: a denser grid would be a grey area with unreadable labels,
// and drawing it would stall every paint.
constexpr double kMaxGridLines = 200;

const TKXScanProfilePtr &emptyProfile()
{
    static const TKXScanProfilePtr empty = std::make_shared<const TKXScanProfile>();
    return empty;
}

int ceilToInt(double value) { return int(std::ceil(value)); }

// The first and last multiples of `step` within [low, high] as counts of steps.
std::pair<double, double> gridRange(double low, double high, double step)
{
    return {std::ceil(low / step), std::floor(high / step)};
}

// The grid step for the range: GridStep, or a tenfold of it where that would give too
// many lines.
double gridStep(double range)
{
    double step = TKXProfileChart::GridStep;
    while (range / step > kMaxGridLines && std::isfinite(step))
        step *= 10;
    return step;
}

} // namespace

// The sizes every drawing and every resize starts from, in the surface's page unit.
struct TKXProfileChart::TMetrics
{
    int Title = 0;       // T: the title band, 0 without a feature name
    int LineHeight = 0;  // L: a line of the object font
    int NumberWidth = 0; // N: the number 15 with the object's decimals

    TRect Margins() const
    {
        return {ceilToInt(1.1 * NumberWidth), ceilToInt(LineHeight / 2.0 + Title), ceilToInt(LineHeight / 2.0),
                LineHeight};
    }
};

TKXProfileChart::TKXProfileChart(TKXProject *project) : TKXFeatureObj(project), m_profile(emptyProfile())
{
    SetDecimals(0);
    Font().Name = QStringLiteral("Arial");
    Font().Size = 10;
    SetChartMargins({40, 10, 20, 25});
}

TKXProfileChart::~TKXProfileChart() = default;

// --- the profile -------------------------------------------------------------------------------

QString TKXProfileChart::Text() const
{
    return m_profile->IsEmpty() ? QString() : kx::JoinLines(m_profile->Lines(), kx::TLineBreak::CRLF);
}

void TKXProfileChart::SetText(const QString &text)
{
    setProfile(std::make_shared<const TKXScanProfile>(kx::SplitLines(text)));
}

void TKXProfileChart::setProfile(TKXScanProfilePtr profile)
{
    m_profile = profile ? std::move(profile) : emptyProfile();
}

QString TKXProfileChart::scanFileOfNewestSelection(bool &nothingSelected) const
{
    const std::optional<QString> measId = m_scanSource ? m_scanSource->NewestSelectedMeasID() : std::nullopt;
    nothingSelected = !measId;
    if (!measId)
        return QString();
    const std::optional<TActual> actual = Feature()->Chars().GetItem(0)->Actuals().Find(*measId);
    return actual ? actual->ScanFileName : QString();
}

void TKXProfileChart::LoadProfile(const QString &fileName)
{
    QString name = fileName;
    if (name.isEmpty() && Feature() && Feature()->CharCount() > 0) {
        bool nothingSelected = false;
        name = scanFileOfNewestSelection(nothingSelected);
        if (nothingSelected) {
            m_fileName.clear();
            setProfile(nullptr);
            resetScale();
            return;
        }
    }
    const QString path = KXScanProfile::ResolveFileName(name, m_directory);
    if (path == m_fileName)
        return;
    m_fileName = path;
    setProfile(KXScanProfile::LoadFile(path));
    AutoScale();
}

void TKXProfileChart::resetScale()
{
    m_scaleLeft = DefaultScaleLeft;
    m_scaleRight = DefaultScaleRight;
    m_scaleVertCenter = DefaultScaleVertCenter;
}

void TKXProfileChart::AutoScale()
{
    const std::optional<TKXProfileExtent> extent = m_profile->ProfileExtent();
    if (!extent) {
        resetScale();
        return;
    }
    m_scaleLeft = float(extent->MinX);
    m_scaleRight = float(extent->MaxX);
    m_scaleVertCenter = float((extent->MinY + extent->MaxY) / 2);
    if (!(m_scaleRight > m_scaleLeft)) { // all points at one x: no width to divide by
        m_scaleLeft -= 1;
        m_scaleRight += 1;
    }
}

void TKXProfileChart::PrepareForPage(const TKXProfilePageSettings &settings)
{
    Font().Size = 7;
    m_profileOnly = true;
    m_directory = settings.ScanDir;
    m_resolution = settings.ScanResolution;
    m_scanSource = settings.Source;
    LoadProfile(QString());
    SetDecimals(0);
}

// --- size ------------------------------------------------------------------------------------------

QString TKXProfileChart::featureName() const { return Feature() ? Feature()->Name() : QString(); }

TKXProfileChart::TMetrics TKXProfileChart::measure(TZelGraphics &g) const
{
    TMetrics m;
    if (!featureName().isEmpty()) {
        g.SetFont(Font().Name, float(Font().Size + 3), Font().Style);
        m.Title = ceilToInt(g.GetFontLineHeight());
    }
    g.SetFont(Font().Name, float(Font().Size), Font().Style);
    m.LineHeight = ceilToInt(g.GetFontLineHeight());
    m.NumberWidth = ceilToInt(g.GetTextWidth(KXLib::DoubleToStr(15.0, Decimals(), u'.')));
    return m;
}

void TKXProfileChart::Resize(QPainter *, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align)
{
    SetAlign(align);
    SetLinePoint(linePoint);
    // Text is measured independently of the device, so no canvas is needed.
    TZelGraphics g(ZelGraphics::LayoutPageUnit);
    const TMetrics m = measure(g);
    const int width = ceilToInt(10.0 * m.NumberWidth);
    SetWidth(width);
    SetHeight(int(std::trunc(2.0 * width / 3 + m.Title)));
    SetChartMargins(m.Margins());
    AdjustPosition(inner, outer, align);
}

// --- drawing --------------------------------------------------------------------------------------

void TKXProfileChart::DrawContent(TZelGraphics &g)
{
    DrawBackground(g);
    // A scale without width (set by hand, or out of range) has nothing to show.
    if (!(m_scaleRight > m_scaleLeft) || !std::isfinite(m_scaleRight - m_scaleLeft)
        || !std::isfinite(m_scaleVertCenter))
        return;

    const TMetrics m = measure(g);
    if (m.Title > 0)
        drawTitle(g, m.Title);
    SetChartMargins(m.Margins());
    const TRectF port(ChartRect());
    if (port.IsEmpty())
        return;

    // One scale for both axes; the world's y axis points up.
    const double k = double(port.Width()) / (double(m_scaleRight) - m_scaleLeft);
    const double halfHeight = port.Height() / k / 2;
    const TRectF world(m_scaleLeft, float(m_scaleVertCenter + halfHeight), m_scaleRight,
                       float(m_scaleVertCenter - halfHeight));
    if (!std::isfinite(world.Top) || !std::isfinite(world.Bottom))
        return;
    g.SetPort(port);
    g.SetWorld(world);
    drawGrid(g, port, world);
    if (State().testFlag(gosMoving))
        return;

    g.SetClip(port);
    drawItems(g);
    g.ResetClip();
}

void TKXProfileChart::drawTitle(TZelGraphics &g, int titleHeight) const
{
    g.SetBrushColor(kTitleBandColor, 255);
    g.FillRectangle(float(Left()), float(Top()), float(Width()), float(titleHeight));
    g.SetFont(Font().Name, float(Font().Size + 3), Font().Style);
    g.SetFontColor(Font().Color, 255);
    g.SetHTextAlign(zsaCenter);
    g.SetVTextAlign(zsaNear);
    g.DrawString(float(Left() + Width() / 2), float(Top()), featureName());
}

void TKXProfileChart::drawGrid(TZelGraphics &g, const TRectF &port, const TRectF &world) const
{
    g.SetPen(0x000000, kGridAlpha, kGridPenWidth);
    g.SetFont(Font().Name, float(Font().Size), Font().Style);
    g.SetFontColor(Font().Color, kLabelAlpha);
    const auto label = [this](double value) { return KXLib::DoubleToStr(value, Decimals(), u'.'); };

    // Vertical lines, labelled below the plot.
    const double xStep = gridStep(double(world.Right) - world.Left);
    const auto [firstX, lastX] = gridRange(world.Left, world.Right, xStep);
    g.SetHTextAlign(zsaCenter);
    g.SetVTextAlign(zsaNear);
    for (double j = firstX; j <= lastX; ++j) {
        const double x = j * xStep;
        g.DrawLineW(float(x), world.Top, float(x), world.Bottom);
        g.DrawString(g.TransX(float(x)), port.Bottom, label(x));
    }

    // Horizontal lines, labelled left of the plot; only those inside it.
    const double yStep = gridStep(double(world.Top) - world.Bottom);
    const auto [firstY, lastY] = gridRange(world.Bottom, world.Top, yStep);
    g.SetHTextAlign(zsaFar);
    g.SetVTextAlign(zsaCenter);
    for (double j = firstY; j <= lastY; ++j) {
        const double y = j * yStep;
        g.DrawLineW(world.Left, float(y), world.Right, float(y));
        g.DrawString(port.Left, g.TransY(float(y)), label(y));
    }
}

void TKXProfileChart::drawItems(TZelGraphics &g) const
{
    const double resolution = std::isfinite(m_resolution) ? double(m_resolution) : 0.0;
    const float d = float(kMarkerSize);
    std::optional<TColor> color;
    double lastX = 0;
    double lastY = 0;

    for (const TKXScanItem &item : m_profile->Items()) {
        if (m_profileOnly && item.Kind != TKXScanItemKind::ProfilePoint)
            continue;
        if (item.Color != color) {
            color = item.Color;
            g.SetPen(item.Color, 255, kItemPenWidth, zdsSolid);
            g.SetBrushColor(item.Color, 255);
        }
        const float x = float(item.X);
        const float y = float(item.Y);
        switch (item.Kind) {
        case TKXScanItemKind::ProfilePoint:
            if (item.StartsPolyline) {
                lastX = item.X;
                lastY = item.Y;
            } else if (std::hypot(item.X - lastX, item.Y - lastY) > resolution) {
                g.DrawLineW(float(lastX), float(lastY), x, y);
                lastX = item.X;
                lastY = item.Y;
            }
            break;
        case TKXScanItemKind::Marker:
            switch (item.MarkerStyle) {
            case 0: // square
                g.DrawPolygonW({{x - d, y + d}, {x + d, y + d}, {x + d, y - d}, {x - d, y - d}});
                break;
            case 1: // diamond
                g.DrawPolygonW({{x, y + d}, {x + d, y}, {x, y - d}, {x - d, y}});
                break;
            case 2: // triangle pointing up, its base below
                g.DrawPolygonW({{x, y}, {x + d, y - 2 * d}, {x - d, y - 2 * d}});
                break;
            case 3:
            case 15: // triangle pointing down, its base above
                g.DrawPolygonW({{x, y}, {x + d, y + 2 * d}, {x - d, y + 2 * d}});
                break;
            case 4: // plus
                g.DrawLineW(x - d, y, x + d, y);
                g.DrawLineW(x, y + d, x, y - d);
                break;
            case 5: // cross
                g.DrawLineW(x - d, y + d, x + d, y - d);
                g.DrawLineW(x - d, y - d, x + d, y + d);
                break;
            case 10: // a dot of one page unit
                g.FillCircle(g.TransX(x), g.TransY(y), kDotRadius);
                break;
            default: g.FillCircleW(x, y, d, zroHorizontal); break;
            }
            break;
        case TKXScanItemKind::Segment: g.DrawLineW(x, y, float(item.X2), float(item.Y2)); break;
        case TKXScanItemKind::Circle: {
            const float radius = std::fabs(g.TransX(float(item.X + item.Radius)) - g.TransX(x));
            g.DrawEllipse(g.TransX(x), g.TransY(y), radius, radius);
            break;
        }
        }
    }
}
