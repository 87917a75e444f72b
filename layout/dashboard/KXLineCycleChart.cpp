/*
 * Draws a line cycle chart: one row per production cycle, showing for the current shift and for
 * several detail shifts the percentage each cycle's counts give, coloured by OKLimitColor.
 * DrawContent recomputes the results on every draw through CalcResults. CalcResults sizes
 * m_results (entry 0 for the current shift, entries 1.. for the detail shifts), takes each entry's
 * time window from FindShift, and counts rated measurements into the cycle named by a record's
 * user field. Drawing lays out side by side a cycle label column, a current-shift area of percent
 * bars, and a detail area of cells. All three share one vertical world set through SetWorld.
 */
#include "layout/dashboard/KXLineCycleChart.h"

#include "core/common/KXLibColors.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxCursor.h"
#include "layout/dashboard/KXDashboardText.h"
#include "layout/drawing/ZelGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCurrentTextId = 283; // "Current"

constexpr TColor kEmptyColor = 0xC0C0C0;
constexpr TColor kCellOutlineColor = 0x808080;
constexpr float kCellOutlineWidth = 0.75f;

// The world's rows: cycle r covers r - 0.4 .. r + 0.4; the headers stand above cycle 1.
constexpr float kWorldTop = -0.7f;
// Example: 3 cycles give a world from -0.7 to 3.5. Cycle 1's row starts at 0.6, which leaves room
// for the headers and the title above it.
constexpr float kWorldBottomBelowLastCycle = 0.5f;
constexpr float kHalfRow = 0.4f;
// Headers of the shifts end here and their windows start here.
constexpr float kHeaderBaseY = 0.2f;
// The detail schema's name ends here, above the headers.
constexpr float kDetailTitleBottomY = -0.2f;

// The width of the current-shift area's world: percent.
constexpr float kPercentWorld = 100;
// The gap between the current-shift area and the detail area.
constexpr float kAreaGapMM = 3;

// "Current" is left out when it is at least this many times as wide as its column.
constexpr float kCurrentCaptionOverflow = 1.5f;

} // namespace

constinit const TKXObjClassInfo TKXRiruLineCycleChart::ClassInfo{"TKXRiruLineCycleChart", &TKXCustomShiftObj::ClassInfo,
                                                                 &KXGraphObjects::CreateObjOf<TKXRiruLineCycleChart>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({otLineCycleChart, &TKXRiruLineCycleChart::ClassInfo,
                                                            u"Line Cycle Chart", ZelLang::txtLineCycleChart});

TKXRiruLineCycleChart::TKXRiruLineCycleChart(TKXProject *project) : TKXCustomShiftObj(project)
{
    SetChartMargins(TRect{3, 3, 3, 3});
    SetKPI(ZelStatistics::asInTolerance);
    SetOKLimit(80.0);
}

TKXRiruLineCycleChart::~TKXRiruLineCycleChart() = default;

TKXCustomObjClass TKXRiruLineCycleChart::ClassType() const { return &ClassInfo; }

void TKXRiruLineCycleChart::SetCycleCount(int value)
{
    m_cycleCount = KXDashboardObj::BoundedCount(value, KXDashboardObj::MaxCycleCount);
}

void TKXRiruLineCycleChart::SetDetailShiftCount(int value)
{
    m_detailShiftCount = KXDashboardObj::BoundedCount(value, KXDashboardObj::MaxDetailShiftCount);
}

// The column is named USER plus the id; for example, id 3 looks up USER3. A non-positive id or a
// missing record set gives -1, and callers treat any negative result as having no cycle field.
int TKXRiruLineCycleChart::CycleField() const
{
    const kx::TKxCursor *records = DataSource().Records;
    if (m_cycleFieldId <= 0 || !records)
        return -1;
    return records->Table().FieldIndex(QStringLiteral("USER%1").arg(m_cycleFieldId));
}

void TKXRiruLineCycleChart::CalcResults()
{
    const int cycleField = CycleField();
    TKXLineCycleResult cleared;
    // Without a usable cycle field, or with fewer than 1 cycle, each result has one cycle, so all
    // measurements of a window land in row 1.
    cleared.Cycles.resize(m_cycleCount >= 1 && cycleField >= 0 ? size_t(m_cycleCount) : 1);
    // Every entry starts cleared, so a shift that FindShift does not find keeps the cleared window
    // and counts.
    m_results.assign(size_t(m_detailShiftCount) + 1, cleared);
    // Without a shift configuration the results stay cleared and nothing is counted.
    if (!ShiftConfig())
        return;

    // One moment for the whole chart, so that no entry belongs to another shift change.
    const kx::TDateTime now = KXDashboardObj::CurrentTime();
    // Assigning through the base-class reference overwrites only the window part of the result and
    // leaves Cycles untouched.
    const auto takeWindow = [](TKXLineCycleResult &result, const std::optional<TKXShiftWindow> &window) {
        if (window)
            static_cast<TKXShiftWindow &>(result) = *window;
    };
    // With an empty ShiftType, entry 0 stays cleared, and DrawContent also leaves out the
    // current-shift area.
    if (!ShiftType().isEmpty())
        takeWindow(m_results[0], FindShift(ShiftType(), now, 0));
    // Detail column i + 1 takes offset -i: column 1 takes offset 0, column 2 takes -1, and so on.
    for (int i = 0; i < m_detailShiftCount; ++i)
        takeWindow(m_results[size_t(i) + 1], FindShift(m_detailShiftType, now, -i));
    CountMeasurements(cycleField);
}

void TKXRiruLineCycleChart::CountMeasurements(int cycleField)
{
    const bool byCycle = m_cycleCount > 0 && cycleField >= 0;
    const kx::TKxCursor *records = DataSource().Records;
    for (const TKXRatedMeasurement &measurement : RatedMeasurements()) {
        if (measurement.Status == 0)
            continue;
        int cycle = 0;
        if (byCycle) {
            const kx::TKxRecordTable &table = records->Table();
            // The field holds a 1-based cycle number, which becomes a 0-based index; unreadable
            // text gives -1. Example: "3" becomes index 2 and counts only when at least 3 cycles
            // exist.
            cycle = KXLib::StrToIntDef(table.DisplayText(table.Record(measurement.Record), cycleField), 0) - 1;
        }
        // A measurement counts in every result whose window contains its second, so the current
        // shift and a detail column can both hold it.
        for (TKXLineCycleResult &result : m_results) {
            if (!result.ContainsSecond(measurement.DateSecond))
                continue;
            if (cycle < 0 || size_t(cycle) >= result.Cycles.size())
                continue;
            CountMeasurement(measurement.Status, result.Cycles[size_t(cycle)]);
        }
    }
}

// --- drawing ---------------------------------------------------------------------------------

void TKXRiruLineCycleChart::SetWorld(TZelGraphics &g, const TRectF &port, float worldWidth, int cycles)
{
    // Every area uses the same vertical range, so row r lies at the same height in the labels, the
    // current area and the detail area.
    g.SetPort(port);
    g.SetWorld(TRectF(0, kWorldTop, worldWidth, float(cycles) + kWorldBottomBelowLastCycle));
}

void TKXRiruLineCycleChart::DrawContent(TZelGraphics &g)
{
    CalcResults();
    // m_results always has an entry 0, and the size of its Cycles (1 or m_cycleCount) sets the
    // number of rows.
    const int cycles = int(m_results.front().Cycles.size());
    const TRect chart = ChartRect();
    const TFontSpec &font = Font();

    float labelWidth = 0;
    // Labels appear only with two or more rows. Their column is as wide as the prefix plus "00"
    // and two spaces in the chart font, rounded up.
    if (cycles >= 2) {
        g.SetFont(font.Name, float(font.Size), font.Style);
        labelWidth = std::ceil(g.GetTextWidth(m_cyclePrefix + QStringLiteral("00  ")));
        DrawCycleLabels(g, chart, labelWidth, cycles);
    }

    const bool detailShown = !m_detailShiftType.isEmpty() && m_detailShiftCount > 0;
    float x = float(chart.Left) + labelWidth;
    if (!ShiftType().isEmpty()) {
        // With a detail area, the current area ends at chart.Left plus half the chart width
        // (integer halved); otherwise it runs to the chart's right edge.
        const float right = detailShown ? x + float(chart.Width() / 2) - labelWidth : float(chart.Right);
        const TRectF port(x, float(chart.Top), right, float(chart.Bottom));
        if (port.Width() > 0)
            DrawCurrentShift(g, port, cycles);
        // The detail area starts a 3 mm gap after the current area, converted to page units.
        x = std::ceil(port.Right) + float(ZelGraphics::MMToUnits(g.PageUnit(), kAreaGapMM));
    }
    if (detailShown) {
        const TRectF port(x, float(chart.Top), float(chart.Right), float(chart.Bottom));
        if (port.Width() > 0)
            DrawDetailShifts(g, port, cycles);
    }
}

void TKXRiruLineCycleChart::DrawCycleLabels(TZelGraphics &g, const TRect &chart, float width, int cycles)
{
    // A world one unit wide, so TransX(0) is the label column's left edge.
    SetWorld(g, TRectF(float(chart.Left), float(chart.Top), float(chart.Left) + width, float(chart.Bottom)), 1, cycles);
    const TFontSpec &font = Font();
    g.SetFont(font.Name, float(font.Size), font.Style);
    g.SetFontColor(font.Color, 255);
    g.SetHTextAlign(zsaNear);
    g.SetVTextAlign(zsaCenter);
    for (int r = 1; r <= cycles; ++r)
        g.DrawString(g.TransX(0), g.TransY(float(r)), m_cyclePrefix + QString::number(r));
}

void TKXRiruLineCycleChart::DrawCurrentShift(TZelGraphics &g, const TRectF &port, int cycles)
{
    SetWorld(g, port, kPercentWorld, cycles);
    const TKXLineCycleResult &current = m_results.front();
    // The header is centred at 50 and may be as wide as the whole area.
    DrawHeader(g, current, kPercentWorld / 2, port.Width());

    const TFontSpec &font = Font();
    g.SetFont(font.Name, float(font.Size), font.Style);
    g.SetVTextAlign(zsaCenter);
    for (int r = 1; r <= cycles; ++r) {
        const float y = float(r);
        // Each row is first filled grey across 0..100. The remainder beyond the bar stays grey,
        // and so does a row without measurements.
        g.SetBrushColor(kEmptyColor, 255);
        g.FillRectangleW(TRectF(0, y - kHalfRow, kPercentWorld, y + kHalfRow));
        const TKXPercentValues &values = current.Cycles[size_t(r - 1)];
        if (values.Total <= 0)
            continue;
        const double percent = values.Percent();
        const TColor color = OKLimitColor(percent);
        g.SetBrushColor(color, 255);
        // Example: 62.5% fills 0..62.5 of the 100-wide world.
        g.FillRectangleW(TRectF(0, y - kHalfRow, float(percent), y + kHalfRow));
        g.SetFontColor(KXLib::BackgroundToTextColor(color), 255);
        // Inside the bar's end when it fits there, else from the start of the row.
        const QString text = KXDashboardText::PercentText(percent);
        const float barLength = g.TransX(float(percent)) - g.TransX(0);
        if (barLength >= g.GetTextWidth(text)) {
            g.SetHTextAlign(zsaFar);
            g.DrawString(g.TransX(float(percent)), g.TransY(y), text);
        } else {
            g.SetHTextAlign(zsaNear);
            g.DrawString(g.TransX(0), g.TransY(y), text);
        }
    }
}

void TKXRiruLineCycleChart::DrawDetailShifts(TZelGraphics &g, const TRectF &port, int cycles)
{
    const int columns = m_detailShiftCount;
    // One world unit per column, so column c spans c - 1..c and its centre lies at c - 0.5.
    SetWorld(g, port, float(columns), cycles);
    const TFontSpec &font = Font();

    g.SetFont(font.Name, float(font.Size), TFontStyle::fsBold);
    g.SetFontColor(font.Color, 255);
    g.SetHTextAlign(zsaCenter);
    g.SetVTextAlign(zsaFar);
    // The bold title has its bottom at -0.2, above the headers, which end at 0.2.
    g.DrawString(g.TransX(float(columns) / 2), g.TransY(kDetailTitleBottomY), m_detailShiftType);

    for (int c = 1; c <= columns; ++c) {
        const TKXLineCycleResult &result = m_results[size_t(c)];
        const float left = float(c - 1);
        const float center = float(c) - 0.5f;
        // The column width in device units, rounded up. It bounds both the header and the cell
        // text.
        const float width = std::ceil(g.TransX(float(c)) - g.TransX(left));
        DrawHeader(g, result, center, width);
        for (int r = 1; r <= cycles; ++r) {
            const float y = float(r);
            const TRectF cell(left, y - kHalfRow, float(c), y + kHalfRow);
            const TKXPercentValues &values = result.Cycles[size_t(r - 1)];
            if (values.Total <= 0) {
                g.SetBrushColor(kEmptyColor, 255);
                g.FillRectangleW(cell);
                continue;
            }
            const double percent = values.Percent();
            const TColor color = OKLimitColor(percent);
            g.SetBrushColor(color, 255);
            g.FillRectangleW(cell);
            // The text is left out when even its shortest form does not fit. FitPercentText leaves
            // the font at the fitting size, so the text is drawn before anything changes the font.
            if (const std::optional<QString> text =
                    KXDashboardText::FitPercentText(g, font, percent, KXDashboardText::TextRoom(width))) {
                g.SetFontColor(KXLib::BackgroundToTextColor(color), 255);
                g.SetHTextAlign(zsaCenter);
                g.SetVTextAlign(zsaCenter);
                g.DrawString(g.TransX(center), g.TransY(y), *text);
            }
        }
    }

    // Outlines are drawn after all the fills, so no later fill can cover a neighbouring cell's
    // border.
    g.SetPen(kCellOutlineColor, 255, kCellOutlineWidth, zdsSolid);
    for (int c = 1; c <= columns; ++c)
        for (int r = 1; r <= cycles; ++r)
            g.DrawRectangleW(TRectF(float(c - 1), float(r) - kHalfRow, float(c), float(r) + kHalfRow));
}

void TKXRiruLineCycleChart::DrawHeader(TZelGraphics &g, const TKXLineCycleResult &result, float x, float width)
{
    const TFontSpec &font = Font();
    // Both texts hang from one point at y 0.2: the caption has its bottom there (far), and the
    // window has its top there (near).
    const float px = g.TransX(x);
    const float py = g.TransY(kHeaderBaseY);
    g.SetFontColor(font.Color, 255);
    g.SetHTextAlign(zsaCenter);

    // The shift's caption; else its offset from the current shift; else "Current".
    g.SetVTextAlign(zsaFar);
    g.SetFont(font.Name, float(font.Size), TFontStyle::fsBold);
    if (!result.Caption.isEmpty()) {
        g.DrawString(px, py, result.Caption);
    } else if (result.Offset != 0) {
        const QString offset = KXLib::IntToSignedStr(result.Offset);
        // The offset, for example "-2", is drawn at the first size that fits, or four points
        // smaller when none fits.
        KXDashboardText::ShrinkToFit(g, font, TFontStyle::fsBold, 0, offset, width);
        g.DrawString(px, py, offset);
    } else {
        const QString current = ZelLang::LangText(kCurrentTextId);
        // "Current" may run over its column by up to half the width; if it is wider, it is left
        // out.
        if (g.GetTextWidth(current) < kCurrentCaptionOverflow * width)
            g.DrawString(px, py, current);
    }

    // Below it the window, "06:00-14:30", else its start alone; a shift that was not
    // found has no window to show.
    if (result.EndSecond <= result.StartSecond)
        return;
    g.SetVTextAlign(zsaNear);
    // The full window is tried first, then the start alone, from one point below the font's size.
    // If neither fits, nothing is drawn.
    const QString start = kx::FormatDateTime(u"hh:nn", result.StartTime);
    const QString window = start + u'-' + kx::FormatDateTime(u"hh:nn", result.EndTime);
    for (const QString &text : {window, start}) {
        if (KXDashboardText::ShrinkToFit(g, font, font.Style, 1, text, width)) {
            g.DrawString(px, py, text);
            return;
        }
    }
}

// --- the object string -----------------------------------------------------------------------

QString TKXRiruLineCycleChart::GetFieldAsString(TObjField field) const
{
    // ofCustom1 is left to the base class. Fields 2 to 6 hold the detail type, the cycle prefix,
    // the cycle field id, the cycle count and the detail shift count.
    switch (field) {
    case ofCustom2: return m_detailShiftType;
    case ofCustom3: return m_cyclePrefix;
    case ofCustom4: return QString::number(m_cycleFieldId);
    case ofCustom5: return QString::number(m_cycleCount);
    case ofCustom6: return QString::number(m_detailShiftCount);
    default: return TKXCustomShiftObj::GetFieldAsString(field);
    }
}

void TKXRiruLineCycleChart::SetFieldAsString(TObjField field, const QString &value)
{
    switch (field) {
    case ofCustom2: m_detailShiftType = value; break;
    case ofCustom3: m_cyclePrefix = value; break;
    // An unreadable id becomes 0, which CycleField treats as having no cycle field.
    case ofCustom4: m_cycleFieldId = KXLib::StrToIntDef(value, 0); break;
    // The counts go through the setters, so loaded values pass the same BoundedCount call as
    // values set in code.
    case ofCustom5: SetCycleCount(KXLib::StrToIntDef(value, 0)); break;
    case ofCustom6: SetDetailShiftCount(KXLib::StrToIntDef(value, 0)); break;
    default: TKXCustomShiftObj::SetFieldAsString(field, value); break;
    }
}

TObjType TKXRiruLineCycleChart::ObjType() const { return otLineCycleChart; }
