#include "layout/dashboard/KXShiftTable.h"

#include "core/common/KXLibColors.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "layout/dashboard/KXDashboardText.h"
#include "layout/drawing/ZelGraphics.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kTotalCaptionTextId = 338; // "Total"
constexpr int kCurrentTextId = 283;      // "Current"
constexpr int kYesterdayTextId = 347;    // "Yesterday"

constexpr TColor kCaptionColor = 0x808080;
constexpr TColor kCaptionTextColor = 0xFFFFFF;
constexpr TColor kEmptyCellColor = 0xFFFFFF;
constexpr TColor kGridColor = 0xC0C0C0;

// The shift captions take the first two columns.
constexpr float kCaptionColumns = 2;

// The results ordered by the start of their windows, so that the shifts holding a
// moment are found without testing every shift of every day: only those starting
// less than the longest window before the moment can hold it.
class TShiftWindowIndex
{
public:
    explicit TShiftWindowIndex(std::vector<std::vector<TKXShiftResult>> &rows)
    {
        for (std::vector<TKXShiftResult> &row : rows) {
            for (TKXShiftResult &result : row) {
                if (result.EndSecond <= result.StartSecond)
                    continue; // not found: holds no moment
                m_results.push_back(&result);
                m_longest = std::max(m_longest, result.EndSecond - result.StartSecond);
            }
        }
        std::sort(m_results.begin(), m_results.end(),
                  [](const TKXShiftResult *a, const TKXShiftResult *b) { return a->StartSecond < b->StartSecond; });
    }

    template <class F>
    void ForEachHolding(std::int64_t second, F &&f) const
    {
        auto it = std::upper_bound(m_results.begin(), m_results.end(), second,
                                   [](std::int64_t s, const TKXShiftResult *r) { return s < r->StartSecond; });
        while (it != m_results.begin()) {
            --it;
            if ((*it)->StartSecond <= second - m_longest)
                break;
            if ((*it)->ContainsSecond(second))
                f(**it);
        }
    }

private:
    std::vector<TKXShiftResult *> m_results;
    std::int64_t m_longest = 0;
};

// A shift window moved back by whole days; nothing for a shift that was not found,
// and nothing beyond the calendar's start.
std::optional<TKXShiftWindow> daysEarlier(const TKXShiftWindow &window, int days)
{
    if (window.EndSecond <= window.StartSecond)
        return std::nullopt;
    TKXShiftWindow earlier = window;
    try {
        earlier.StartTime = kx::IncDay(window.StartTime, -days);
        earlier.EndTime = kx::IncDay(window.EndTime, -days);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
    earlier.StartSecond = kx::DateTimeToSeconds(earlier.StartTime);
    earlier.EndSecond = kx::DateTimeToSeconds(earlier.EndTime);
    return earlier;
}

QString dayCaption(int day)
{
    if (day == 0)
        return ZelLang::LangText(kCurrentTextId);
    if (day == 1)
        return ZelLang::LangText(kYesterdayTextId);
    return QString::number(-day);
}

} // namespace

constinit const TKXObjClassInfo TKXShiftTable::ClassInfo{"TKXShiftTable", &TKXCustomShiftObj::ClassInfo,
                                                         &KXGraphObjects::CreateObjOf<TKXShiftTable>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({otShiftTable, &TKXShiftTable::ClassInfo, u"Shift Table",
                                                            ZelLang::txtShiftTable});

TKXShiftTable::TKXShiftTable(TKXProject *project)
    : TKXCustomShiftObj(project), m_totalCaption(ZelLang::LangText(kTotalCaptionTextId))
{
    SetKPI(ZelStatistics::asInTolerance);
}

TKXShiftTable::~TKXShiftTable() = default;

TKXCustomObjClass TKXShiftTable::ClassType() const { return &ClassInfo; }

void TKXShiftTable::SetDayCount(int value)
{
    m_dayCount = KXDashboardObj::BoundedCount(value, KXDashboardObj::MaxDayCount);
}

int TKXShiftTable::ShiftsPerDay() const
{
    if (ShiftType().isEmpty() || !ShiftConfig())
        return 1;
    return ShiftCount(ShiftType());
}

void TKXShiftTable::CalcResults()
{
    const int rows = m_dayCount < 2 ? 1 : m_dayCount;
    m_results.assign(size_t(rows), std::vector<TKXShiftResult>(size_t(ShiftsPerDay())));
    if (ShiftType().isEmpty() || !ShiftConfig())
        return;
    // One moment for the whole table, so that no cell belongs to another shift change.
    FindShiftWindows(KXDashboardObj::CurrentTime());
    CountMeasurements();
}

void TKXShiftTable::FindShiftWindows(kx::TDateTime now)
{
    const std::optional<TKXShiftWindow> current = FindShift(ShiftType(), now, 0);
    if (!current)
        return;
    const int currentIndex = ShiftPosition(ShiftType(), current->Id);
    if (currentIndex < 0)
        return;
    std::vector<TKXShiftResult> &today = m_results.front();
    for (size_t shift = 0; shift < today.size(); ++shift) {
        const std::optional<TKXShiftWindow> window = FindShift(ShiftType(), now, int(shift) - currentIndex);
        if (window)
            static_cast<TKXShiftWindow &>(today[shift]) = *window;
    }
    // A schema repeats every day, so the shifts found at the same time d days earlier
    // are today's moved back by d days. Taking them from today's keeps a table of a
    // year of a schema of many shifts from looking up each shift of each day, which
    // costs a walk through the schema every time.
    for (size_t day = 1; day < m_results.size(); ++day) {
        std::vector<TKXShiftResult> &row = m_results[day];
        for (size_t shift = 0; shift < row.size(); ++shift)
            if (const std::optional<TKXShiftWindow> window = daysEarlier(today[shift], int(day)))
                static_cast<TKXShiftWindow &>(row[shift]) = *window;
    }
}

void TKXShiftTable::CountMeasurements()
{
    const TShiftWindowIndex index(m_results);
    for (const TKXRatedMeasurement &measurement : RatedMeasurements()) {
        if (measurement.Status == 0 || measurement.DateSecond == TKXRatedMeasurement::NoSecond)
            continue;
        index.ForEachHolding(measurement.DateSecond,
                             [&](TKXShiftResult &result) { CountMeasurement(measurement.Status, result); });
    }
}

void TKXShiftTable::DrawContent(TZelGraphics &g)
{
    CalcResults();
    const std::vector<TKXShiftResult> &today = m_results.front();
    const int totalColumns = m_showTotal ? 1 : 0;
    const int columns = totalColumns + m_dayCount + 2;
    const int rows = today.size() < 2 ? 2 : int(today.size()) + 1;
    const TRect chart = ChartRect();
    g.SetPort(chart);
    g.SetWorld(TRectF(0, 0, float(columns), float(rows)));

    const TFontSpec &font = Font();
    const auto useObjectFont = [&] {
        g.SetFont(font.Name, float(font.Size), font.Style);
        g.SetFontColor(font.Color, 255);
    };

    // Shift captions, white: the schema's name on the header (which is not filled) and
    // each shift's caption, or its id, on grey.
    useObjectFont();
    g.SetFontColor(kCaptionTextColor, 255);
    g.SetHTextAlign(zsaNear);
    g.SetVTextAlign(zsaCenter);
    const float captionX = float(Left() + 1);
    g.DrawString(captionX, g.TransY(0.5f), ShiftType());
    g.SetBrushColor(kCaptionColor, 255);
    for (size_t s = 0; s < today.size(); ++s) {
        const float top = float(s) + 1;
        g.FillRectangleW(TRectF(0, top, kCaptionColumns, top + 1));
        g.DrawString(captionX, g.TransY(top + 0.5f), today[s].Caption.isEmpty() ? today[s].Id : today[s].Caption);
    }

    // Today's totals.
    g.SetFontColor(font.Color, 255);
    g.SetHTextAlign(zsaCenter);
    if (m_showTotal) {
        const float x = g.TransX(kCaptionColumns + 0.5f);
        g.DrawString(x, g.TransY(0.5f), m_totalCaption);
        for (size_t s = 0; s < today.size(); ++s)
            g.DrawString(x, g.TransY(float(s) + 1.5f), QString::number(today[s].Total));
    }

    // One column per day: the share of OK measurements of each shift.
    const float columnWidth = float(chart.Width()) / float(columns);
    for (int day = 0; day < m_dayCount; ++day) {
        const float x0 = float(totalColumns + day + kCaptionColumns);
        useObjectFont();
        g.DrawString(g.TransX(x0 + 0.5f), g.TransY(0.5f), dayCaption(day));
        const std::vector<TKXShiftResult> &row = m_results[size_t(day)];
        for (size_t s = 0; s < row.size(); ++s) {
            const float top = float(s) + 1;
            const TRectF cell(x0, top, x0 + 1, top + 1);
            if (row[s].Total <= 0) {
                g.SetBrushColor(kEmptyCellColor, 255);
                g.FillRectangleW(cell);
                continue;
            }
            const double percent = row[s].Percent();
            const TColor color = OKLimitColor(percent);
            g.SetBrushColor(color, 255);
            g.FillRectangleW(cell);
            if (const std::optional<QString> text = KXDashboardText::FitPercentText(g, font, percent, columnWidth)) {
                g.SetFontColor(KXLib::BackgroundToTextColor(color), 255);
                g.DrawString(g.TransX(x0 + 0.5f), g.TransY(top + 0.5f), *text);
            }
        }
    }

    // Grid: under each caption, left of and between the columns, under each row.
    g.SetPen(kGridColor, 255, g.PointToPageUnits(PenSize()), zdsSolid);
    for (size_t s = 0; s < today.size(); ++s) {
        const float top = float(s) + 1;
        g.DrawLineW(0, top, kCaptionColumns, top);
        if (columns > 2)
            g.DrawLineW(kCaptionColumns, top, kCaptionColumns, top + 1);
    }
    if (columns > 2)
        for (int x = 3; x <= columns; ++x)
            g.DrawLineW(float(x), 1, float(x), float(rows));
    for (int y = 1; y <= rows; ++y)
        g.DrawLineW(kCaptionColumns, float(y), float(columns), float(y));
}

QString TKXShiftTable::GetFieldAsString(TObjField field) const
{
    switch (field) {
    case ofCustom2: return QString::number(m_dayCount);
    case ofCustom3: return m_totalCaption;
    default: return TKXCustomShiftObj::GetFieldAsString(field);
    }
}

uint32_t TKXShiftTable::Options() const { return m_showTotal ? 1 : 0; }

void TKXShiftTable::SetFieldAsString(TObjField field, const QString &value)
{
    switch (field) {
    case ofCustom2: SetDayCount(KXLib::StrToIntDef(value, 1)); break;
    case ofCustom3: m_totalCaption = value; break;
    default: TKXCustomShiftObj::SetFieldAsString(field, value); break;
    }
}

void TKXShiftTable::SetOptions(uint32_t options) { m_showTotal = (options & 1) != 0; }

TObjType TKXShiftTable::ObjType() const { return otShiftTable; }
