/*
 * Builds and draws the Pareto table of the characteristics with the most NOK values. BuildList
 * compares the data generation and the window from Window() with those of the last count; only
 * when one of them changed does CountNOKValues walk every point and characteristic, count the
 * values CountsAsNOK accepts within the window, and sort the entries. DrawContent calls BuildList
 * first, then lays out the count column and the chosen field columns in world units: title and
 * header above y 0, one row per unit below. The properties travel as text through GetFieldAsString
 * and SetFieldAsString, and the field bits through Options and SetOptions.
 */
#include "layout/dashboard/KXPareto.h"

#include "core/features/KXFeature.h"
#include "core/common/KXLibCaptions.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/features/ZelStatistics.h"
#include "layout/drawing/ZelGraphics.h"

#include <algorithm>
#include <array>

using namespace ZelStatistics;

namespace {

constexpr TColor kHeaderColor = 0x808080;
constexpr TColor kHeaderTextColor = 0xFFFFFF;
constexpr TColor kLineColor = 0xC0C0C0;

// The count column left of the field columns.
constexpr float kCountColumnWidth = 0.5f;
// World y runs from -3 to TopCount: the title sits at -2.25, the header band fills -1.5 to 0, and
// row r fills r-1 to r.
constexpr float kTitleY = -2.25f;
constexpr float kHeaderTop = -1.5f;

// A column of a characteristic field: its bit in Fields, its share of the width and
// the field's text.
struct TFieldColumn
{
    uint32_t Bit;
    float Width;
    QString (*Text)(const TKXChar &kx);
};

// The array order is the left-to-right column order. Bits 8, 32 and 128 still take their width but
// show empty text. With bits 2, 256 and 512 set, the world width is 0.5 + 1 + 0.5 + 2 = 4.
constexpr std::array<TFieldColumn, 10> kFieldColumns = {{
    {1, 1, [](const TKXChar &kx) { return kx.Project(); }},
    {2, 1, [](const TKXChar &kx) { return kx.ProjectShortDesc(); }},
    {4, 1, [](const TKXChar &kx) { return kx.GroupName(); }},
    {8, 1, [](const TKXChar &) { return QString(); }},
    {16, 1, [](const TKXChar &kx) { return kx.PointName(); }},
    {32, 1, [](const TKXChar &) { return QString(); }},
    {64, 1, [](const TKXChar &kx) { return kx.LabelName(); }},
    {128, 1, [](const TKXChar &) { return QString(); }},
    {256, 0.5f, [](const TKXChar &kx) { return kx.Feature(); }},
    {512, 2, [](const TKXChar &kx) { return kx.IDText(); }},
}};

// The index text that orders entries of equal count.
QString indexKey(const TKXParetoEntry &entry)
{
    // These are compared as strings, not numbers, so "9;1" ranks above "10;0" because '9' is
    // greater than '1'.
    return QString::number(entry.FeatureIndex) + u';' + QString::number(entry.CharIndex);
}

// The count as the table shows it: right-aligned in five characters.
QString countText(int count) { return QString::number(count).rightJustified(5, u' '); }

} // namespace

constinit const TKXObjClassInfo TKXParetoObj::ClassInfo{"TKXParetoObj", &TKXCustomShiftObj::ClassInfo,
                                                        &KXGraphObjects::CreateObjOf<TKXParetoObj>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({otPareto, &TKXParetoObj::ClassInfo, u"Pareto",
                                                            ZelLang::txtPareto});

TKXParetoObj::TKXParetoObj(TKXProject *project)
    : TKXCustomShiftObj(project), m_title(ZelLang::LangText(ZelLang::txtPareto)),
      m_shortDescCaption(ZelLang::LangText(ZelLang::txtProjectShortDesc)),
      m_idTextCaption(ZelLang::LangText(ZelLang::txtKXID))
{}

TKXParetoObj::~TKXParetoObj() = default;

TKXCustomObjClass TKXParetoObj::ClassType() const { return &ClassInfo; }

// A table keeps at least one row; 0 or a negative value becomes 1.
void TKXParetoObj::SetTopCount(int value) { m_topCount = std::max(value, 1); }

void TKXParetoObj::SetShiftCount(int value)
{
    m_shiftCount = KXDashboardObj::BoundedCount(value, KXDashboardObj::MaxShiftCount);
}

std::optional<TKXParetoObj::TWindow> TKXParetoObj::Window() const
{
    // No window means CountNOKValues counts every selected value, whatever its date.
    if (ShiftType().isEmpty() || m_shiftCount <= 0)
        return std::nullopt;
    // Both lookups use the same moment, so the first and the current shift cannot straddle a shift
    // change.
    const kx::TDateTime now = KXDashboardObj::CurrentTime();
    const std::optional<TKXShiftWindow> current = FindShift(ShiftType(), now, 0);
    if (!current)
        return std::nullopt;
    // With ShiftCount 3 the offset is -2, so the window runs from the start of the shift two
    // before the current one to the current one's end. A count of 1 reuses the current shift
    // instead of looking it up again.
    const std::optional<TKXShiftWindow> first =
        m_shiftCount == 1 ? current : FindShift(ShiftType(), now, -(m_shiftCount - 1));
    if (!first)
        return std::nullopt;
    return TWindow{first->StartTime, current->EndTime};
}

bool TKXParetoObj::CountsAsNOK(bool selected, uint32_t status) const
{
    // An unselected value, or one carrying the unreasonable bit, is never NOK, whatever its
    // rating.
    if (!selected || (status & asUnreasonable) != 0)
        return false;
    const uint32_t rated = RatedStatus(status);
    if (rated == asOutsideTolerance || rated == asUnreasonable)
        return true;
    // Unrated, missing or outside-mask values count only when unmeasured characteristics are rated
    // NOK.
    return UnmeasuredChars() == ucRatedNOK && (rated == 0 || rated == asMissing || rated == asOutsideMask);
}

void TKXParetoObj::BuildList()
{
    const std::optional<TWindow> window = Window();
    const std::uint64_t generation = DataGeneration();
    // The recount visits every value of the project, so it is skipped unless the data or the
    // window changed. The window changes when the shift does, so the counts follow the shift.
    if (generation == m_entriesGeneration && window == m_entriesWindow)
        return;
    CountNOKValues(window);
    m_entriesGeneration = generation;
    m_entriesWindow = window;
}

void TKXParetoObj::CountNOKValues(const std::optional<TWindow> &window)
{
    m_entries.clear();
    const TFeatureList *points = DataSource().Points;
    if (!points)
        return;

    // The bounds are converted to seconds once, so each date is compared in whole seconds against
    // both ends, both included.
    std::int64_t firstSecond = 0;
    std::int64_t lastSecond = 0;
    if (window) {
        firstSecond = kx::DateTimeToSeconds(window->Start);
        lastSecond = kx::DateTimeToSeconds(window->End);
    }
    const auto inWindow = [&](kx::TDateTime date) {
        if (!window)
            return true;
        // Inside a window, a value without a valid date never counts.
        if (!kx::IsValidDateTime(date))
            return false;
        const std::int64_t second = kx::DateTimeToSeconds(date);
        return firstSecond <= second && second <= lastSecond;
    };

    int featureIndex = 0;
    for (const TFeature *feature : *points) {
        if (FeatureTakesPart(*feature)) {
            int charIndex = 0;
            for (const TChar *ch : feature->Chars()) {
                int count = 0;
                const auto countNOK = [&](kx::TDateTime date, uint32_t status, bool selected) {
                    if (CountsAsNOK(selected, status) && inWindow(date))
                        ++count;
                };
                // A window's values lie together in the date-ordered list: only the
                // dates a second around it are visited, and tested exactly.
                if (window)
                    ch->Actuals().VisitStatusesDated(kx::IncSecond(window->Start, -1), kx::IncSecond(window->End, 1),
                                                     countNOK);
                else
                    ch->Actuals().VisitStatuses(
                        [&](uint32_t status, bool selected) { countNOK(kx::TDateTime(0), status, selected); });
                // Only characteristics with at least one NOK value become entries, so the list can
                // be shorter than TopCount.
                if (count > 0)
                    m_entries.push_back({count, featureIndex, charIndex, ch});
                // charIndex advances for every characteristic, counted or not, so it stays the
                // position within the point.
                ++charIndex;
            }
        }
        // featureIndex advances also for points that do not take part, so it stays the position in
        // the project's list.
        ++featureIndex;
    }

    // Counts compare as numbers; the index texts by character codes, so that the order
    // does not depend on the station's locale.
    std::sort(m_entries.begin(), m_entries.end(), [](const TKXParetoEntry &a, const TKXParetoEntry &b) {
        // A higher count sorts first; equal counts fall back to the greater index text.
        if (a.Count != b.Count)
            return a.Count > b.Count;
        return QString::compare(indexKey(a), indexKey(b), Qt::CaseSensitive) > 0;
    });
}

void TKXParetoObj::DrawContent(TZelGraphics &g)
{
    BuildList();

    // The chosen columns keep the array order, and the world width grows by each one's share.
    std::vector<const TFieldColumn *> columns;
    float worldWidth = kCountColumnWidth;
    for (const TFieldColumn &column : kFieldColumns) {
        if ((m_fields & column.Bit) != 0) {
            columns.push_back(&column);
            worldWidth += column.Width;
        }
    }
    // The columns of bits 2 and 512 use the object's editable captions; every other column takes
    // the library's caption for its bit.
    const auto captionOf = [this](const TFieldColumn &column) {
        if (column.Bit == 2)
            return m_shortDescCaption;
        if (column.Bit == 512)
            return m_idTextCaption;
        return KXLib::CharFieldCaption(int(column.Bit));
    };

    const TRect bounds = BoundsRect();
    g.SetPort(bounds);
    // One world unit in y is one row, so the row height follows TopCount and not the number of
    // entries.
    g.SetWorld(TRectF(0, -3, worldWidth, float(m_topCount)));

    // Title.
    g.SetFont(Font().Name, float(Font().Size) + 1, Font().Style);
    g.SetFontColor(Font().Color, 255);
    g.SetHTextAlign(zsaNear);
    g.SetVTextAlign(zsaCenter);
    // The title starts one pixel inside the bounds, in a font one size larger than the object's.
    g.DrawString(float(bounds.Left) + 1, g.TransY(kTitleY), m_title);

    // Header band with the captions.
    g.SetBrushColor(kHeaderColor, 255);
    g.FillRectangle(TRectF(g.TransX(0), g.TransY(kHeaderTop), g.TransX(worldWidth), g.TransY(0)));
    g.SetFont(Font().Name, float(Font().Size), Font().Style);
    g.SetFontColor(kHeaderTextColor, 255);
    g.SetHTextAlign(zsaCenter);
    const float headerY = g.TransY(kHeaderTop / 2);
    g.DrawString(g.TransX(kCountColumnWidth / 2), headerY, ZelLang::LangText(ZelLang::txtNOK));
    g.SetPen(kLineColor, 1.0f, zdsSolid);
    float left = kCountColumnWidth;
    for (const TFieldColumn *column : columns) {
        g.DrawString(g.TransX(left + column->Width / 2), headerY, captionOf(*column));
        // Each field column gets a separator on its left within the header band.
        g.DrawLine(g.TransX(left), g.TransY(kHeaderTop), g.TransX(left), g.TransY(0));
        left += column->Width;
    }

    // Rows, the most NOK values first.
    g.SetFontColor(Font().Color, 255);
    // Rows beyond the entries stay empty.
    const int rows = int(std::min<size_t>(size_t(m_topCount), m_entries.size()));
    for (int r = 1; r <= rows; ++r) {
        const TKXParetoEntry &entry = m_entries[size_t(r - 1)];
        // Row r is centred at r - 0.5, e.g. row 1 at 0.5.
        const float y = g.TransY(float(r) - 0.5f);
        g.DrawString(g.TransX(kCountColumnWidth / 2), y, countText(entry.Count));
        left = kCountColumnWidth;
        for (const TFieldColumn *column : columns) {
            g.DrawString(g.TransX(left + column->Width / 2), y, column->Text(entry.Char->KX()));
            left += column->Width;
        }
    }

    left = kCountColumnWidth;
    for (const TFieldColumn *column : columns) {
        // The separators run down to TopCount, so the grid also covers empty rows.
        g.DrawLine(g.TransX(left), g.TransY(0), g.TransX(left), g.TransY(float(m_topCount)));
        left += column->Width;
    }
}

QString TKXParetoObj::GetFieldAsString(TObjField field) const
{
    switch (field) {
    case ofContent: return m_title;
    case ofCustom2: return m_shortDescCaption;
    case ofCustom3: return m_idTextCaption;
    // Numbers travel as decimal text.
    case ofCustom4: return QString::number(m_topCount);
    case ofCustom5: return QString::number(m_shiftCount);
    default: return TKXCustomShiftObj::GetFieldAsString(field);
    }
}

// The options word is the set of field bits chosen for the columns.
uint32_t TKXParetoObj::Options() const { return m_fields; }

void TKXParetoObj::SetFieldAsString(TObjField field, const QString &value)
{
    switch (field) {
    case ofContent: m_title = value; break;
    case ofCustom2: m_shortDescCaption = value; break;
    case ofCustom3: m_idTextCaption = value; break;
    // Text that is not a number keeps the current value; the setter then applies its bounds.
    case ofCustom4: SetTopCount(KXLib::StrToIntDef(value, m_topCount)); break;
    case ofCustom5: SetShiftCount(KXLib::StrToIntDef(value, m_shiftCount)); break;
    default: TKXCustomShiftObj::SetFieldAsString(field, value); break;
    }
}

void TKXParetoObj::SetOptions(uint32_t options) { m_fields = options; }

TObjType TKXParetoObj::ObjType() const { return otPareto; }
