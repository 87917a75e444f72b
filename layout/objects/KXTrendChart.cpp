#include "layout/objects/KXTrendChart.h"

#include "core/measurements/KXData.h"
#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/features/ZelStatistics.h"
#include "layout/objects/KXMeasIndexView.h"
#include "layout/objects/KXStatValueText.h"
#include "layout/drawing/ZelGraphics.h"
#include "layout/drawing/ZelGraphicsBarFill.h"
#include "layout/drawing/ZelGraphicsDiscStamp.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr TColor Black = 0x000000;
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor RegressionBlue = 0xFF0000; // class-library colour: blue in the high byte

// Objects saved before this version were drawn with a font size of 8 whatever their
// font field said; they keep that look.
constexpr KXLib::TProductVersion FontRuleVersion{3, 4, 6, 0};

const QString ArialFamily = QStringLiteral("Arial");
// The widest text of the statistic panel.
const QString PanelSampleText = QStringLiteral("XXX 100.0%");

// Alpha of the position labels and of the limit labels: both recede behind the values.
constexpr uint8_t PositionLabelAlpha = 225;
constexpr uint8_t LimitLabelAlpha = 164;

// Pen widths in points.
constexpr float AxisPenPt = 1.25f;
constexpr float ValueLinePenPt = 0.75f;
constexpr float LimitPenPt = 0.75f;
constexpr float RegressionPenPt = 1.25f;

bool valid(double x) { return KXLib::IsDoubleOK(x); }

// Drops the points of a polyline that lie on the straight line between their
// neighbours: a regression line over thousands of positions is drawn as the few
// segments it really has.
std::vector<TPointF> withoutCollinearPoints(const std::vector<TPointF> &points)
{
    constexpr double tolerance = 0.05; // page units, far below a device pixel
    std::vector<TPointF> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        if (kept.empty() || i + 1 == points.size()) {
            kept.push_back(points[i]);
            continue;
        }
        const TPointF &a = kept.back();
        const TPointF &b = points[i];
        const TPointF &c = points[i + 1];
        const double dx = double(c.X) - a.X;
        const double dy = double(c.Y) - a.Y;
        const double length = std::hypot(dx, dy);
        const double offLine = length > 0 ? std::fabs(dx * (double(b.Y) - a.Y) - dy * (double(b.X) - a.X)) / length
                                          : std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
        const bool between = (double(b.X) - a.X) * dx + (double(b.Y) - a.Y) * dy >= 0
                             && (double(c.X) - b.X) * dx + (double(c.Y) - b.Y) * dy >= 0;
        if (!(offLine <= tolerance && between))
            kept.push_back(b);
    }
    return kept;
}

} // namespace

// --- TKXTrendChartBase ------------------------------------------------------------------------

TKXTrendChartBase::TKXTrendChartBase(TKXProject *project) : TKXFeatureObj(project) { Font().Size = DefaultFontSize; }

TKXTrendChartBase::~TKXTrendChartBase() = default;

const TKXMeasIndexView *TKXTrendChartBase::MeasIndex() const
{
    if (m_measIndex)
        return m_measIndex;
    if (!Project())
        return nullptr;
    // The view is kept for its snapshot of the records; it is made anew should the
    // project ever show its index through another cursor.
    const kx::TKxCursor &cursor = Project()->Data().DataSet();
    if (!m_projectIndex || &m_projectIndex->Cursor() != &cursor)
        m_projectIndex = std::make_unique<TKXCursorMeasIndexView>(cursor);
    return m_projectIndex.get();
}

TStatResult TKXTrendChartBase::StatResults(int index) const
{
    return index >= 1 && index <= int(m_options.StatResults.size()) ? m_options.StatResults[size_t(index - 1)]
                                                                    : statNone;
}

void TKXTrendChartBase::SetStatResults(int index, TStatResult value)
{
    if (index >= 1 && index <= int(m_options.StatResults.size()))
        m_options.StatResults[size_t(index - 1)] = value;
}

bool TKXTrendChartBase::HasStatResults() const
{
    return std::any_of(m_options.StatResults.begin(), m_options.StatResults.end(),
                       [](TStatResult r) { return r != statNone; });
}

void TKXTrendChartBase::SetFieldAsString(TObjField field, const QString &value)
{
    TKXFeatureObj::SetFieldAsString(field, value);
    if (field == ofFont && KXLib::CompareProdVersion(LastSavedVersion(), FontRuleVersion) < 0)
        Font().Size = DefaultFontSize;
}

int TKXTrendChartBase::FontSize() const
{
    const int size = Font().Size;
    return size > 0 && size <= int(TZelGraphics::MaxFontPoints) ? size : DefaultFontSize;
}

// --- measuring ----------------------------------------------------------------------------------

namespace KXTrendChart {

int PositionLabelStep(int positions, float plotWidth, const std::function<float(int)> &labelWidth)
{
    if (positions <= 10)
        return 1;
    if (positions <= 50)
        return 5;
    if (positions <= 150)
        return 10;
    // Above, every 50th position while the labels stand apart; where they would run
    // into each other (a chart of thousands of values), the next round step at which
    // they do not: 100, 200, 500, 1000, ... A single label stands apart by itself.
    const float perPosition = plotWidth / float(positions);
    const float gap = labelWidth(0) / 2; // half a digit between neighbours
    int step = 50;
    while (step <= positions / 2 && float(step) * perPosition < labelWidth(positions / step * step) + gap) {
        if (step > std::numeric_limits<int>::max() / 5)
            break;
        // 1, 2, 5 times a power of ten
        int leading = step;
        while (leading >= 10)
            leading /= 10;
        step = leading == 2 ? step / 2 * 5 : step * 2;
    }
    return step;
}

QString DeviationLabel(double deviation, int decimals, bool upper)
{
    const QString text = KXLib::DoubleToStr(deviation, decimals);
    if (upper && !text.isEmpty() && text.front().isDigit())
        return u'+' + text;
    return text;
}

QString CharTitle(const TChar &c)
{
    const QString type = c.KX().CharType();
    return type.isEmpty() ? c.Name() : type;
}

TChartMetrics MeasureChart(int size, int decimals, bool withPanel)
{
    TZelGraphics g(ZelGraphics::LayoutPageUnit);
    TChartMetrics m;
    g.SetFont(ArialFamily, float(size + 3));
    m.TitleHeight = int(std::ceil(g.GetFontLineHeight()));
    g.SetFont(ArialFamily, float(size));
    m.PlotHeight = int(std::ceil(5 * g.GetFontLineHeight()));
    m.ValueLabelWidth = int(std::ceil(g.GetTextWidth(KXLib::DoubleToStr(-10.0, decimals + 1))));
    m.AxisLabelHeight = int(std::ceil(g.GetFontLineHeight()));
    g.SetFont(ArialFamily, 7);
    m.PositionsWidth = int(std::ceil(10 * g.GetTextWidth(QStringLiteral("10"))));
    m.PanelWidth = withPanel ? int(std::ceil(g.GetTextWidth(PanelSampleText))) : 0;
    return m;
}

int MeasureTitleWidth(int size, const QStringList &titles)
{
    TZelGraphics g(ZelGraphics::LayoutPageUnit);
    g.SetFont(ArialFamily, float(size + 3));
    float widest = 0;
    for (const QString &title : titles)
        widest = std::max(widest, g.GetTextWidth(title));
    return int(std::ceil(widest));
}

} // namespace KXTrendChart

// --- TKXLineChart -------------------------------------------------------------------------------

const TKXObjClassInfo TKXLineChart::ClassInfo{"TKXLineChart", &TKXFeatureObj::ClassInfo,
                                              &KXGraphObjects::CreateObjOf<TKXLineChart>};

static const KXGraphObjects::TKXObjTypeRegistrar lineChartRegistrar({otLineChart, &TKXLineChart::ClassInfo,
                                                                     u"Trend Chart", ZelLang::txtTrendChart});

// A selected record of the index on the way from the oldest to the newest.
struct TKXLineChart::TSeriesRecord
{
    int Actual;            // list index of the characteristic's value of that measurement; -1: none
    bool Qualifies;        // a value the chart draws
    bool TakesPosition;    // the record has an x position of its own
};

// The series of the latest drawing and what was derived from it, with what they
// were made of: the snapshot of the index, the values' revision, the characteristic
// and the options that choose the records.
struct TKXLineChart::TKept
{
    bool Valid = false;
    uint64_t Snapshot = 0;
    uint64_t Revision = 0;
    const TChar *Char = nullptr;
    bool Gaps = false;
    bool HideUnplausible = false;

    double ValueMin = NaN;
    double ValueMax = NaN;
    int Taken = 0;

    // The values drawn at `Positions` positions, in colours from the limits `Limits`.
    struct TValue
    {
        int X;
        double Value;
        TColor Color;
    };
    bool ValuesKnown = false;
    int ValuePositions = 0;
    std::array<uint64_t, 6> Limits{};
    std::vector<TValue> Values;
    double LastValue = NaN;

    // The trend at each position that has one.
    bool TrendKnown = false;
    int TrendPositions = 0;
    std::vector<std::pair<int, double>> Trend;
    // Its line on the page, without the points that lie on it between others, for the
    // plot's port and world.
    bool TrendLineKnown = false;
    TRectF TrendPort, TrendWorld;
    std::vector<TPointF> TrendLine;
};

TKXLineChart::TKXLineChart(TKXProject *project)
    : TKXTrendChartBase(project), m_lastValue(NaN), m_kept(std::make_unique<TKept>())
{}

TKXLineChart::~TKXLineChart() = default;

TChar *TKXLineChart::Char() const
{
    if (m_boundChar)
        return m_boundChar;
    return Feature() ? Feature()->Chars().FindCharType(m_charType) : nullptr;
}

QString TKXLineChart::Title() const
{
    if (m_boundChar)
        return KXTrendChart::CharTitle(*m_boundChar);
    if (Char())
        return m_charType;
    if (Feature() && !Feature()->Name().isEmpty())
        return Feature()->Name();
    return QStringLiteral("Unknown");
}

void TKXLineChart::Resize(QPainter *canvas, TPoint linePoint, const TRect &, const TRect &, TObjAlign align)
{
    SetAlign(align);
    SetLinePoint(linePoint);
    if (!canvas)
        return;
    const KXTrendChart::TChartMetrics m = KXTrendChart::MeasureChart(FontSize(), Decimals(), HasStatResults());
    const int titleWidth = KXTrendChart::MeasureTitleWidth(FontSize(), {m_charType});
    SetWidth(std::max(m.PositionsWidth + m.ValueLabelWidth + m.PanelWidth, titleWidth));
    SetHeight(m.TitleHeight + m.PlotHeight + m.AxisLabelHeight + m.PanelWidth);
}

// One drawing of a chart: the steps share the surface, the geometry and the series.
class TKXLineChart::TPlot
{
public:
    TPlot(TKXLineChart &chart, TZelGraphics &g)
        : m_chart(chart), m_g(g), m_font(chart.Font()), m_size(chart.FontSize()), m_decimals(chart.Decimals())
    {}

    void Draw()
    {
        DrawTitle();
        LayOut();
        m_char = m_chart.Char();
        if (!m_char)
            return;
        CollectSeries();
        ComputeScale();
        DrawPositionLabels();
        DrawValueAxis();
        DrawValues();
        if (m_chart.ShowRegressionLine())
            DrawRegressionLine();
        if (m_panelWidth > 0)
            DrawStatPanel();
    }

private:
    float Left() const { return float(m_chart.Left()); }
    float Top() const { return float(m_chart.Top()); }
    // Right and bottom in wide arithmetic: bounds near the coordinate limits must not overflow.
    float Right() const { return float(int64_t(m_chart.Left()) + m_chart.Width()); }
    float Bottom() const { return float(int64_t(m_chart.Top()) + m_chart.Height()); }

    void SetObjectFont(int sizeDelta, TFontStyles style)
    {
        m_g.SetFont(m_font.Name, float(std::max(1, m_size + sizeDelta)), style);
    }

    void DrawTitle()
    {
        SetObjectFont(3, m_font.Style);
        m_titleHeight = std::ceil(m_g.GetFontLineHeight());
        m_g.SetBrushColor(Silver, 255);
        m_g.FillRectangle(Left(), Top(), float(m_chart.Width()), m_titleHeight);
        m_g.SetFontColor(m_font.Color, 255);
        m_g.SetHTextAlign(zsaCenter);
        m_g.SetVTextAlign(zsaNear);
        m_g.DrawString(Left() + float(m_chart.Width()) / 2, Top(), m_chart.Title());
    }

    // The plot area: value labels on the left, position labels below, the panel on
    // the right.
    void LayOut()
    {
        m_panelWidth = 0;
        if (m_chart.HasStatResults()) {
            SetObjectFont(-1, m_font.Style);
            m_panelWidth = m_g.GetTextWidth(PanelSampleText);
        }
        SetObjectFont(0, {});
        m_lineHeight = m_g.GetFontLineHeight();
        const float labelWidth = std::ceil(m_g.GetTextWidth(KXLib::DoubleToStr(-10.0, m_decimals)));
        const float margin = float(ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, 2));
        // Room for the labels' distance from the axis line, on both sides of it.
        m_labelGap = float(ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, 0.5f));
        m_plot = TRectF(Left() + labelWidth + 2 * m_labelGap, Top() + m_titleHeight + margin,
                        Right() - margin - m_panelWidth, Bottom() - m_lineHeight);
    }

    bool Qualifies(const TActuals &actuals, int index) const
    {
        return valid(actuals.ValueAt(index)) && actuals.SelectedAt(index)
               && !(m_chart.HideUnplausible() && (actuals.StatusAt(index) & ZelStatistics::asUnreasonable) != 0);
    }

    // The selected records from the oldest to the newest, the range of every value
    // drawn, and the number of positions the values and gaps take.
    void CollectSeries()
    {
        std::vector<TSeriesRecord> &series = m_chart.m_scratch;
        TKept &kept = *m_chart.m_kept;
        m_valueMin = NaN;
        m_valueMax = NaN;
        m_taken = 0;
        const TKXMeasIndexView *index = m_chart.MeasIndex();
        if (!index) {
            series.clear();
            kept.Valid = false;
            return;
        }
        const TActuals &actuals = m_char->Actuals();
        const bool gaps = m_chart.ShowMeasGaps();
        const auto &records = index->Records();
        const uint64_t snapshot = index->SnapshotId();
        if (kept.Valid && snapshot == kept.Snapshot && actuals.Revision() == kept.Revision && m_char == kept.Char
            && gaps == kept.Gaps && m_chart.HideUnplausible() == kept.HideUnplausible) {
            m_valueMin = kept.ValueMin;
            m_valueMax = kept.ValueMax;
            m_taken = kept.Taken;
            return;
        }
        kept = TKept{};
        series.clear();
        series.reserve(records.size());
        for (auto record = records.rbegin(); record != records.rend(); ++record) {
            const int actual = actuals.IndexOf(record->MeasID);
            const bool qualifies = actual >= 0 && Qualifies(actuals, actual);
            if (qualifies) {
                m_valueMin = ZelStatistics::MinValid(actuals.ValueAt(actual), m_valueMin);
                m_valueMax = ZelStatistics::MaxValid(actuals.ValueAt(actual), m_valueMax);
            }
            if (!record->Selected)
                continue;
            // Counting exactly the positions the walk takes puts the newest value at
            // the right edge, also when selected measurements hold no valid value.
            const bool takesPosition = qualifies || (gaps && actual < 0);
            if (takesPosition)
                ++m_taken;
            series.push_back({actual, qualifies, takesPosition});
        }
        kept.Valid = snapshot != 0;
        kept.Snapshot = snapshot;
        kept.Revision = actuals.Revision();
        kept.Char = m_char;
        kept.Gaps = gaps;
        kept.HideUnplausible = m_chart.HideUnplausible();
        kept.ValueMin = m_valueMin;
        kept.ValueMax = m_valueMax;
        kept.Taken = m_taken;
    }

    void ComputeScale()
    {
        const TKXChar &kx = m_char->KX();
        const int m = m_chart.M();
        m_positions = std::clamp(m == 0 ? m_taken : m, 3, MaxPositions);
        if (!ZelStatistics::CalcChartScale(m_chart.VScale(), m_decimals, kx.Nom_Value(), kx.Min_Value(), kx.Max_Value(),
                                           m_valueMin, m_valueMax, m_rangeMin, m_rangeMax)) {
            m_rangeMin = -1;
            m_rangeMax = 1;
        }
        m_g.SetPort(m_plot);
        m_g.SetWorld(TRectF(0.5f, float(m_rangeMax + 0.1), float(m_positions + 0.5), float(m_rangeMin - 0.1)));
        const float minRadius = float(ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, 0.5f));
        m_radius = std::max(minRadius, std::min(m_plot.Height() / 25, 3 * m_plot.Width() / float(m_positions)));
    }

    float WorldBottom() const { return float(m_rangeMin - 0.1); }

    void DrawPositionLabels()
    {
        m_g.SetFont(ArialFamily, float(std::max(1, m_size - 1)));
        m_g.SetFontColor(m_font.Color, PositionLabelAlpha);
        m_g.SetHTextAlign(zsaCenter);
        m_g.SetVTextAlign(zsaNear);
        const int step = KXTrendChart::PositionLabelStep(m_positions, m_plot.Width(), [this](int position) {
            return m_g.GetTextWidth(QString::number(position));
        });
        for (int i = step; i <= m_positions; i += step)
            m_g.DrawStringW(float(i), WorldBottom(), QString::number(i));
    }

    // The page distance from `upper` down to `lower`.
    float PageDistance(double upper, double lower) const { return m_g.TransY(float(lower)) - m_g.TransY(float(upper)); }

    // A label left of the value axis, clear of the axis line: its pen is a fixed
    // size on the device, so in page units it widens as the page is shown smaller.
    void DrawValueLabel(double y, const QString &text, TZelStringAlignment vAlign = zsaCenter)
    {
        m_g.SetHTextAlign(zsaFar);
        m_g.SetVTextAlign(vAlign);
        m_g.DrawString(m_plot.Left - m_axisPenWidth / 2 - m_labelGap, m_g.TransY(float(y)), text);
    }

    void DrawLineAcross(double y) { m_g.DrawLineW(0.5f, float(y), float(m_positions + 0.5), float(y)); }

    // The axis, the range ends, the nominal value and the tolerance limits.
    void DrawValueAxis()
    {
        m_g.SetPenPt(Black, 255, AxisPenPt);
        m_axisPenWidth = m_g.PenWidth();
        m_g.DrawLine(m_plot.Left, m_plot.Top, m_plot.Left, m_plot.Bottom);

        const TKXChar &kx = m_char->KX();
        const double nominal = kx.Nom_Value();
        const double lsl = kx.Min_Value();
        const double usl = kx.Max_Value();

        // The range ends give way to a limit label close to them.
        SetObjectFont(0, {});
        m_g.SetFontColor(m_font.Color, 255);
        if (!(valid(usl) && PageDistance(m_rangeMax, usl) < m_lineHeight))
            DrawValueLabel(m_rangeMax, KXLib::DoubleToStr(m_rangeMax, m_decimals));
        if (!(valid(lsl) && PageDistance(lsl, m_rangeMin) < m_lineHeight))
            DrawValueLabel(m_rangeMin, KXLib::DoubleToStr(m_rangeMin, m_decimals));
        if (valid(nominal)) {
            DrawValueLabel(nominal, KXLib::DoubleToStr(nominal, m_decimals));
            m_g.SetPenPt(Black, 255, AxisPenPt);
            DrawLineAcross(nominal);
        }

        DrawLimit(usl, nominal, true);
        DrawLimit(lsl, nominal, false);
    }

    // A dashed line with the limit's deviation from the nominal value (its value
    // without one), moved off the nominal line when it would cover its label.
    void DrawLimit(double limit, double nominal, bool upper)
    {
        if (!valid(limit))
            return;
        m_g.SetPenPt(m_font.Color, 255, LimitPenPt, zdsDash);
        DrawLineAcross(limit);

        SetObjectFont(-1, {});
        m_g.SetFontColor(m_font.Color, LimitLabelAlpha);
        TZelStringAlignment vAlign = zsaCenter;
        QString text;
        if (valid(nominal)) {
            text = KXTrendChart::DeviationLabel(limit - nominal, m_decimals, upper);
            if (std::fabs(PageDistance(limit, nominal)) < m_lineHeight)
                vAlign = upper ? zsaFar : zsaNear;
        } else {
            text = KXLib::DoubleToStr(limit, m_decimals);
        }
        DrawValueLabel(limit, text, vAlign);
    }

    // The position of each selected record: only the newest positions are drawn, and
    // fewer values than positions start at the left.
    template <typename Visit>
    void WalkPositions(Visit visit) const
    {
        int counter = std::min(m_positions - m_taken, 0);
        for (const TSeriesRecord &record : m_chart.m_scratch) {
            if (record.TakesPosition)
                ++counter;
            if (counter > 0)
                visit(record, counter);
        }
    }

    // Where page x coordinates fall on the device's pixel columns: column = x * Scale
    // + Offset. A scale of 0 when the device is rotated or sheared.
    struct TDeviceColumns
    {
        double Scale = 0;
        double Offset = 0;
    };
    TDeviceColumns DeviceColumns() const
    {
        const QPainter &painter = m_g.GPGraphics();
        const QTransform t = painter.combinedTransform();
        if (t.type() > QTransform::TxScale || !(t.m11() > 0))
            return {};
        const double ratio = painter.device()->devicePixelRatio();
        return {t.m11() * ratio, t.dx() * ratio};
    }

    void DrawValues()
    {
        const float pt = m_g.PointToPageUnits(1);
        m_g.SetClip(TRectF(m_plot.Left - pt, m_plot.Top - pt, m_plot.Right + pt, m_plot.Bottom + pt));
        m_g.SetPenPt(Black, 255, ValueLinePenPt);

        const TKXChar &kx = m_char->KX();
        const double lsl = kx.Min_Value();
        const double usl = kx.Max_Value();
        const double rmax = kx.RMax_Value();
        const double rmin = kx.RMin_Value();
        const double umask = m_char->UMask();
        const double lmask = m_char->LMask();
        const std::array<uint64_t, 6> limits{std::bit_cast<uint64_t>(lsl),   std::bit_cast<uint64_t>(usl),
                                             std::bit_cast<uint64_t>(rmax),  std::bit_cast<uint64_t>(rmin),
                                             std::bit_cast<uint64_t>(umask), std::bit_cast<uint64_t>(lmask)};
        const TActuals &actuals = m_char->Actuals();
        TKept &kept = *m_chart.m_kept;
        if (!(kept.Valid && kept.ValuesKnown && kept.ValuePositions == m_positions && kept.Limits == limits)) {
            kept.Values.clear();
            double lastValue = NaN;
            WalkPositions([&](const TSeriesRecord &record, int x) {
                lastValue = record.Qualifies ? actuals.ValueAt(record.Actual) : NaN;
                if (!record.Qualifies)
                    return;
                const double value = actuals.ValueAt(record.Actual);
                kept.Values.push_back(
                    {x, value, ZelStatistics::ValueColor(value, rmax, umask, usl, NaN, NaN, lsl, lmask, rmin)});
            });
            kept.LastValue = lastValue;
            kept.ValuesKnown = true;
            kept.ValuePositions = m_positions;
            kept.Limits = limits;
        }
        m_chart.m_lastValue = kept.LastValue;
        m_points.clear();
        m_colors.clear();
        m_points.reserve(kept.Values.size());
        m_colors.reserve(kept.Values.size());
        // TransX and TransY, with what they share worked out once (the last bit of a
        // double aside).
        const TRectF port = m_g.Port();
        const TRectF world = m_g.World();
        const double worldWidth = double(world.Right) - world.Left;
        const double worldHeight = double(world.Bottom) - world.Top;
        const double scaleX = (double(port.Right) - port.Left) / worldWidth;
        const double scaleY = (double(port.Bottom) - port.Top) / worldHeight;
        const auto clamped = [](double v) {
            return !(v <= 2147483647.0) ? 2147483648.0f : v < -2147483647.0 ? -2147483648.0f : float(v);
        };
        for (const TKept::TValue &value : kept.Values) {
            const float x = float(value.X), y = float(value.Value);
            m_points.push_back(
                {worldWidth == 0 ? x : clamped(port.Left + (double(x) - world.Left) * scaleX),
                 worldHeight == 0 ? y : clamped(port.Top + (double(y) - world.Top) * scaleY)});
            m_colors.push_back(value.Color);
        }

        // The line joins the values beneath their discs, and each disc lies over
        // those of older values.
        DrawValueLine();
        TZelDiscStamper(m_g, m_radius).FillAll(m_points, m_colors);
    }

    // The line through the values. Where the values outnumber the device's pixel
    // columns, their segments only paint over each other: each column then gets one
    // bar over the heights its segments reach, which looks the same and costs what
    // a line across the device's width does.
    void DrawValueLine()
    {
        const TDeviceColumns device = DeviceColumns();
        const double columns = m_plot.Width() * device.Scale;
        if (!(columns > 0) || double(m_points.size()) < columns) {
            for (size_t i = 1; i < m_points.size(); ++i)
                m_g.DrawLine(m_points[i - 1].X, m_points[i - 1].Y, m_points[i].X, m_points[i].Y);
            return;
        }
        const float halfPen = m_g.PenWidth() / 2;
        m_g.SetBrushColor(Black, 255);
        TZelBarFill bars(m_g);
        const auto columnOf = [&](const TPointF &p) { return std::floor(double(p.X) * device.Scale + device.Offset); };
        const auto pageX = [&](double column) { return float((column - device.Offset) / device.Scale); };
        size_t i = 0;
        while (i < m_points.size()) {
            const double column = columnOf(m_points[i]);
            // The segment from the previous column's last value ends in this column.
            float top = i > 0 ? m_points[i - 1].Y : m_points[i].Y;
            float bottom = top;
            for (; i < m_points.size() && columnOf(m_points[i]) == column; ++i) {
                top = std::min(top, m_points[i].Y);
                bottom = std::max(bottom, m_points[i].Y);
            }
            bars.Fill(TRectF(pageX(column), top - halfPen, pageX(column + 1), bottom + halfPen));
        }
    }

    // The trend at every position drawn, joined where it is known.
    void DrawRegressionLine()
    {
        m_g.SetPenPt(RegressionBlue, 255, RegressionPenPt);
        const TActuals &actuals = m_char->Actuals();
        TKept &kept = *m_chart.m_kept;
        if (!(kept.Valid && kept.TrendKnown && kept.TrendPositions == m_positions)) {
            kept.Trend.clear();
            WalkPositions([&](const TSeriesRecord &record, int x) {
                if (record.Actual < 0)
                    return;
                const double trend = actuals.GetRegressionValueAt(record.Actual);
                if (valid(trend))
                    kept.Trend.emplace_back(x, trend);
            });
            kept.TrendKnown = true;
            kept.TrendPositions = m_positions;
            kept.TrendLineKnown = false;
        }
        if (!(kept.TrendLineKnown && kept.TrendPort == m_g.Port() && kept.TrendWorld == m_g.World())) {
            m_points.clear();
            for (const auto &[x, trend] : kept.Trend)
                m_points.push_back({m_g.TransX(float(x)), m_g.TransY(float(trend))});
            kept.TrendLine = withoutCollinearPoints(m_points);
            kept.TrendLineKnown = true;
            kept.TrendPort = m_g.Port();
            kept.TrendWorld = m_g.World();
        }
        const std::vector<TPointF> &corners = kept.TrendLine;
        for (size_t i = 1; i < corners.size(); ++i)
            m_g.DrawLine(corners[i - 1].X, corners[i - 1].Y, corners[i].X, corners[i].Y);
    }

    void DrawStatPanel()
    {
        m_g.ResetClip();
        std::vector<TStatResult> results;
        for (int i = 1; i <= 3; ++i)
            if (m_chart.StatResults(i) != statNone)
                results.push_back(m_chart.StatResults(i));

        const TRectF port(Right() - m_panelWidth, Top() + m_titleHeight + 2, Right() - 1, Bottom());
        m_g.SetPort(port);
        m_g.SetWorld(TRectF(0, 0.5f, 2, float(results.size()) + 0.5f));
        SetObjectFont(0, m_font.Style);
        m_g.SetVTextAlign(zsaCenter);
        float row = 0;
        for (const TStatResult result : results) {
            ++row;
            if (result != charGage) {
                m_g.SetFontColor(KXStatValueText::NeutralTextColor, 255);
                m_g.SetHTextAlign(zsaNear);
                m_g.DrawStringW(0, row, ZelStatistics::StatResultCaption(result, true));
            }
            const KXStatValueText::TStatValue value =
                KXStatValueText::StatValueText(result, *m_char, m_chart.m_lastValue, m_chart.OKLimit(), m_decimals,
                                               KXStatValueText::TStatTextForm::TrendChart);
            m_g.SetFontColor(value.Color, 255);
            m_g.SetHTextAlign(zsaFar);
            m_g.DrawStringW(2, row, value.Text);
        }
        m_g.SetPenPt(Silver, 255, m_chart.PenSize());
        m_g.DrawLine(port.Left - 1, port.Top, port.Left - 1, port.Bottom);
    }

    TKXLineChart &m_chart;
    TZelGraphics &m_g;
    const TFontSpec m_font;
    const int m_size;
    const int m_decimals;
    TChar *m_char = nullptr;

    float m_titleHeight = 0;
    float m_panelWidth = 0;
    float m_lineHeight = 0;
    float m_labelGap = 0;
    float m_axisPenWidth = 0;
    TRectF m_plot;

    double m_valueMin = NaN;
    double m_valueMax = NaN;
    int m_taken = 0;     // positions the selected records take
    int m_positions = 3; // positions on the x axis
    double m_rangeMin = -1;
    double m_rangeMax = 1;
    float m_radius = 0;

    // Page positions of the values or trend drawn, and the values' colours, in memory
    // kept from paint to paint: fresh memory for a dense chart costs more than filling it.
    struct TScratch
    {
        std::vector<TPointF> Points;
        std::vector<TColor> Colors;
    };
    static TScratch &Scratch()
    {
        static thread_local TScratch scratch;
        return scratch;
    }
    std::vector<TPointF> &m_points = Scratch().Points;
    std::vector<TColor> &m_colors = Scratch().Colors;
};

void TKXLineChart::DrawContent(TZelGraphics &g)
{
    // A regression line over gaps would mislead: it belongs to the values alone.
    if (ShowRegressionLine())
        SetShowMeasGaps(false);
    m_lastValue = NaN;
    TPlot(*this, g).Draw();
}
