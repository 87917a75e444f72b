/*
 * Implements the KPI box and registers it with the layout object factory under otKPIObject. Each
 * UpdateData resets the counts, fills them through the one Count method chosen by m_aggregation,
 * and turns them into the percentage held in m_kpi. Drawing reads only m_kpi and the settings, so
 * it shows whatever the last update produced. Settings travel through the object string fields
 * ofCustom1 to ofCustom3, and the shape travels through bit 0 of Options.
 */
#include "layout/dashboard/KXKPIBox.h"

#include "core/measurements/KXData.h"
#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/features/ZelStatistics.h"
#include "layout/drawing/ZelGraphics.h"

#include <cmath>
#include <limits>

using namespace ZelStatistics;

namespace {

constexpr TColor kGreen = 0x00F000;
constexpr TColor kRed = 0x0000F0;
constexpr TColor kTextColor = 0x000000;
// Fully transparent silver: the box shows the page behind it.
constexpr TAlphaColor kBoxColor = 0x00C0C0C0;

// DrawContent checks m_kpi with IsDoubleOK before drawing anything, so this value suppresses the
// figure.
constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

// The target is written with "." whatever the station's separator: layout files
// travel between stations. Reading takes either separator, so older files written
// with "," still read.
constexpr QChar kTargetSeparator = u'.';

} // namespace

constinit const TKXObjClassInfo TKXKPIBox::ClassInfo{"TKXKPIBox", &TKXCustomShiftObj::ClassInfo,
                                                     &KXGraphObjects::CreateObjOf<TKXKPIBox>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({otKPIObject, &TKXKPIBox::ClassInfo, u"KPI",
                                                            ZelLang::txtKPIObject});

// Each filter slot is filled here, so Filters returns a non-null filter for every index in range.
TKXKPIBox::TKXKPIBox(TKXProject *project) : TKXCustomShiftObj(project)
{
    SetColor(kBoxColor);
    SetKPI(asOutsideTolerance);
    for (std::unique_ptr<TKXFilter> &filter : m_filters)
        filter = std::make_unique<TKXFilter>();
}

TKXKPIBox::~TKXKPIBox() = default;

TKXCustomObjClass TKXKPIBox::ClassType() const { return &ClassInfo; }

TKXFilter *TKXKPIBox::Filters(int index) const
{
    return index >= 0 && index < FilterCount ? m_filters[size_t(index)].get() : nullptr;
}

// An out-of-range index makes Filters return null, so the call then does nothing.
void TKXKPIBox::SetFilters(int index, const TKXFilter &value)
{
    if (TKXFilter *filter = Filters(index); filter && filter != &value)
        *filter = value;
}

// --- the figure ------------------------------------------------------------------------------

void TKXKPIBox::UpdateData()
{
    // The base update runs first. The counts are then rebuilt from zero so that they never carry
    // over between calls.
    TKXCustomShiftObj::UpdateData();
    m_okCount = 0;
    m_nokCount = 0;
    m_residualCount = 0;
    m_totalCount = 0;
    switch (m_aggregation) {
    case agActual: CountValues(); break;
    case agItem: CountMeasurements(); break;
    case agFeature: CountFeatures(); break;
    case agCharacteristic: CountCharacteristics(); break;
    // An unknown level leaves every count at zero and skips the percentage step.
    default: m_kpi = kNoFigure; return;
    }

    // Percent is given the OK or NOK count chosen by StatResult, together with the total.
    if (m_totalCount <= 0)
        m_kpi = kNoFigure;
    else if (m_statResult == statOKPercent)
        m_kpi = KXDashboardObj::Percent(m_okCount, m_totalCount);
    else if (m_statResult == statNOKPercent)
        m_kpi = KXDashboardObj::Percent(m_nokCount, m_totalCount);
    else
        m_kpi = kNoFigure;
}

void TKXKPIBox::CountValues()
{
    // Selected values without a valid value (selected minus effective) are handled by
    // UnmeasuredChars. Example: 10 selected, 8 effective, 6 OK and 1 NOK under ucRatedNOK give
    // total 10, OK 6, NOK 3 and residual 1.
    for (const TChar *ch : CharsTakingPart()) {
        const int selected = ch->Actuals().SelectedCount();
        const int effective = ch->Actuals().EffectiveCount();
        m_okCount += ch->OKCount();
        m_nokCount += ch->NOKCount();
        switch (UnmeasuredChars()) {
        case ucIgnore: m_totalCount += effective; break;
        case ucUnrated: m_totalCount += selected; break;
        case ucRatedOK:
            m_totalCount += selected;
            m_okCount += selected - effective;
            break;
        case ucRatedNOK:
            m_totalCount += selected;
            m_nokCount += selected - effective;
            break;
        }
    }
    // The residual is whatever part of the total is neither OK nor NOK, for instance valid values
    // that have no rating.
    m_residualCount = m_totalCount - m_okCount - m_nokCount;
}

void TKXKPIBox::CountMeasurements()
{
    // Each rated measurement counts once. Statuses not listed below go to the residual.
    for (const TKXRatedMeasurement &measurement : RatedMeasurements()) {
        switch (measurement.Status) {
        case asMissing: continue; // neither good nor bad: not counted
        case asInTolerance:
        case asOutsideWarning: ++m_okCount; break;
        case asOutsideTolerance:
        case asUnreasonable: ++m_nokCount; break;
        default: ++m_residualCount; break;
        }
        ++m_totalCount;
    }
}

void TKXKPIBox::CountFeatures()
{
    // Without a point list nothing is counted, the total stays 0, and UpdateData reports no
    // figure.
    const TFeatureList *points = DataSource().Points;
    if (!points)
        return;
    for (const TFeature *feature : *points) {
        if (!FeatureTakesPart(*feature))
            continue;
        // A feature counts as NOK if any of its characteristics has a NOK value. It counts as OK
        // only when none is NOK and at least one is OK.
        bool hasNOK = false;
        bool hasOK = false;
        for (const TChar *ch : feature->Chars()) {
            hasNOK = hasNOK || ch->NOKCount() > 0;
            hasOK = hasOK || ch->OKCount() > 0;
        }
        if (hasNOK)
            ++m_nokCount;
        else if (hasOK)
            ++m_okCount;
        else
            ++m_residualCount;
        ++m_totalCount;
    }
}

void TKXKPIBox::CountCharacteristics()
{
    // Each characteristic counts once, in its worst class.
    for (const TChar *ch : CharsTakingPart()) {
        const int effective = ch->Actuals().EffectiveCount();
        // Under ucIgnore, a characteristic with no valid value is left out entirely.
        if (UnmeasuredChars() == ucIgnore && effective == 0)
            continue;
        const int nok = ch->NOKCount();
        const int ok = ch->OKCount();
        const int unmeasured = ch->Actuals().SelectedCount() - effective; // selected without a valid value
        const int unrated = effective - nok - ok;                         // valid, neither OK nor NOK
        int bad = nok;
        int good = ok;
        int residual = 0;
        // Selected values without a valid value are classed by UnmeasuredChars. Valid values that
        // are neither OK nor NOK are classed by CharsWithoutSpecs, in the switch below.
        switch (UnmeasuredChars()) {
        case ucUnrated: residual = unmeasured; break;
        case ucRatedOK: good += unmeasured; break;
        case ucRatedNOK: bad += unmeasured; break;
        case ucIgnore: break;
        }
        switch (CharsWithoutSpecs()) {
        case ucUnrated: residual += unrated; break;
        case ucRatedOK: good += unrated; break;
        case ucRatedNOK: bad += unrated; break;
        case ucIgnore: break;
        }
        // Example: nok 0, ok 3 and unmeasured 2 under ucRatedNOK make bad 2, so the characteristic
        // counts as NOK. A characteristic with nothing in any class does not reach the total.
        if (bad > 0)
            ++m_nokCount;
        else if (good > 0)
            ++m_okCount;
        else if (residual > 0)
            ++m_residualCount;
        else
            continue;
        ++m_totalCount;
    }
}

// Formats m_kpi as it stands; DrawContent only calls this after its NaN check.
QString TKXKPIBox::FigureText() const { return KXLib::DoubleToStr(m_kpi, 1) + u'%'; }

// Example with target 20: for OK percent, 20 is green and 19.9 is red. For NOK percent, 19.9 is
// green and 20 is red. A NaN target gives green in both cases, because every comparison with NaN
// is false.
TColor TKXKPIBox::FigureColor() const
{
    if (m_statResult == statOKPercent)
        return m_target > m_kpi ? kRed : kGreen;
    return m_kpi < m_target || std::isnan(m_target) ? kGreen : kRed;
}

// --- drawing ---------------------------------------------------------------------------------

void TKXKPIBox::DrawContent(TZelGraphics &g)
{
    if (!KXLib::IsDoubleOK(m_kpi))
        return;
    // Font, colour and centred alignment are set before the shape switch, so DrawBar inherits them
    // and changes only what it needs.
    g.SetFont(Font().Name, float(Font().Size), Font().Style);
    g.SetFontColor(kTextColor, 255);
    g.SetHTextAlign(zsaCenter);
    g.SetVTextAlign(zsaCenter);
    const QString text = FigureText();
    const TRect bounds = BoundsRect();
    switch (m_shape) {
    case shpText:
        g.SetBrushColor(FigureColor(), 255);
        g.FillRectangle(bounds);
        g.DrawString(float(bounds.Left) + float(bounds.Width()) / 2, float(bounds.Top) + float(bounds.Height()) / 2,
                     text);
        break;
    case shpBar: DrawBar(g, text); break;
    default: break;
    }
}

void TKXKPIBox::DrawBar(TZelGraphics &g, const QString &text)
{
    const TRect bounds = BoundsRect();
    g.SetBrushColor(m_statResult == statOKPercent ? kGreen : kRed, 255);
    g.SetPort(bounds);
    const float figure = float(m_kpi);
    // A box wider than it is tall grows the bar from left to right in a 0..100 world. Otherwise
    // the bar grows upward from the bottom.
    if (bounds.Width() > bounds.Height()) {
        g.SetWorld(0, 0, 100, 1);
        // barEnd is the device x of the figure in that world.
        const float barEnd = g.TransX(figure);
        g.FillRectangle(TRectF(float(bounds.Left), float(bounds.Top), barEnd, float(bounds.Bottom)));
        // The text goes right-aligned at the bar's end only when the bar is at least as long as
        // the text. Otherwise it starts at the box's left edge.
        if (barEnd - float(bounds.Left) >= g.GetTextWidth(text)) {
            g.SetHTextAlign(zsaFar); // inside the bar's end
            g.DrawString(barEnd, g.TransY(0.5f), text);
        } else {
            g.SetHTextAlign(zsaNear);
            g.DrawString(float(bounds.Left), g.TransY(0.5f), text);
        }
    } else {
        g.SetWorld(0, 100, 1, 0); // 100 at the top
        const float barTop = g.TransY(figure);
        g.FillRectangle(TRectF(float(bounds.Left), barTop, float(bounds.Right), float(bounds.Bottom)));
        // Inside the bar when the bar is at least one font line tall.
        if (float(bounds.Bottom) - barTop >= g.GetFontLineHeight()) {
            g.DrawString(g.TransX(0.5f), g.TransY(figure / 2), text); // in the middle of the bar
        } else {
            g.SetVTextAlign(zsaFar); // standing on the bar
            g.DrawString(g.TransX(0.5f), barTop, text);
        }
    }
}

// --- object string ---------------------------------------------------------------------------

QString TKXKPIBox::GetFieldAsString(TObjField field) const
{
    switch (field) {
    case ofCustom1: return QString::number(int(m_aggregation));
    case ofCustom2: return QString::number(int(m_statResult));
    // The target keeps one decimal and is written with kTargetSeparator.
    case ofCustom3: return KXLib::DoubleToStr(m_target, 1, kTargetSeparator);
    default: return TKXCustomShiftObj::GetFieldAsString(field);
    }
}

// Bit 0 of the options is set only for shpBar.
uint32_t TKXKPIBox::Options() const { return m_shape == shpBar ? 1 : 0; }

void TKXKPIBox::SetFieldAsString(TObjField field, const QString &value)
{
    switch (field) {
    case ofCustom1:
        // The shift base reads this field as the schema; the box reads its level.
        TKXCustomShiftObj::SetFieldAsString(field, value);
        // The level changes only when the text reads as an integer; otherwise m_aggregation keeps
        // its value.
        if (const std::optional<int32_t> aggregation = KXLib::ReadInteger(value))
            m_aggregation = TKXAggregation(*aggregation);
        break;
    // An unreadable value falls back to the current StatResult.
    case ofCustom2: m_statResult = TStatResult(KXLib::StrToIntDef(value, m_statResult)); break;
    case ofCustom3: m_target = KXLib::StrToDouble(value, 1, true); break;
    default: TKXCustomShiftObj::SetFieldAsString(field, value); break;
    }
}

// Bit 0 set gives shpBar, and any other value gives shpText.
void TKXKPIBox::SetOptions(uint32_t options) { m_shape = (options & 1) != 0 ? shpBar : shpText; }

TObjType TKXKPIBox::ObjType() const { return otKPIObject; }
