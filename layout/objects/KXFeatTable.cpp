#include "layout/objects/KXFeatTable.h"

#include "core/features/KXFeature.h"
#include "core/common/KXLibColors.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/features/ZelStatistics.h"
#include "layout/objects/KXTableDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace KXTableDrawing;

constinit const TKXObjClassInfo TKXFeatTable::ClassInfo{"TKXFeatTable", &TKXFeatureObj::ClassInfo,
                                                        &KXGraphObjects::CreateObjOf<TKXFeatTable>};

namespace {

const KXGraphObjects::TKXObjTypeRegistrar registrar({otFeatTable, &TKXFeatTable::ClassInfo, u"Meas. Box",
                                                     ZelLang::txtFeatureTable});

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Names are shortened from the end while they do not fit, but never below this.
constexpr int MinNameLength = 3;

// World x of the columns: the name left of 0, then nominal 0..1, limits 1..2 and
// value 2..3. A value cell keeps this margin, in rows and columns, on every side.
constexpr float ValueCellMargin = 0.1f;
// Separator lines end this far inside the table, in columns.
constexpr float SeparatorInset = 0.1f;

// `name` shortened from the end, one character at a time, while it is wider than
// `width` and longer than MinNameLength.
QString fittedName(const TZelGraphics &g, QString name, float width)
{
    while (name.size() > MinNameLength && g.GetTextWidth(name) > width) {
        // A character outside the basic plane goes whole, never half of it.
        const bool pair = name.size() >= 2 && name.back().isLowSurrogate() && name[name.size() - 2].isHighSurrogate();
        name.chop(pair ? 2 : 1);
    }
    return name;
}

} // namespace

// The world x of the left edge and the width of the name column in page units.
struct TKXFeatTable::TColumnLayout
{
    float WorldLeft = -1;
    float NameWidth = 0;
};

TKXFeatTable::TKXFeatTable(TKXProject *project) : TKXFeatureObj(project)
{
    Font().Name = QStringLiteral("Arial");
    Font().Size = TableFontSize;
}

QString TKXFeatTable::LimitText(double limit, double nominal, bool asDeviation, int decimals)
{
    if (!asDeviation || !KXLib::IsDoubleOK(nominal) || !KXLib::IsDoubleOK(limit))
        return KXLib::DoubleToStr(limit, decimals);
    const QString text = KXLib::DoubleToStr(limit - nominal, decimals);
    return !text.isEmpty() && text.front().isDigit() ? u'+' + text : text;
}

void TKXFeatTable::useFont(TZelGraphics &g, int delta) const { UseFont(g, Font(), delta); }

QString TKXFeatTable::sampleNumber() const
{
    // DoubleToStr keeps decimals within 0..18; the bound here keeps the sum defined.
    return KXLib::DoubleToStr(88.0, std::clamp(Decimals(), 0, 18) + 1);
}

bool TKXFeatTable::layoutColumns(TZelGraphics &g, TKXColumnSizing columns, TColumnLayout &layout) const
{
    if (columns == csEvenWidths) {
        layout.WorldLeft = -1;
        layout.NameWidth = float(Width()) / 4;
        return true;
    }
    const float numberWidth = std::min(float(Width() / 4), g.GetTextWidth(sampleNumber()));
    // A table narrower than four units has number columns of no width: nothing
    // would fit, and the name column's world edge would be a division by zero.
    if (!(numberWidth > 0))
        return false;
    layout.NameWidth = float(Width()) - 3 * numberWidth;
    layout.WorldLeft = -layout.NameWidth / numberWidth;
    return true;
}

void TKXFeatTable::DrawContent(TZelGraphics &g)
{
    TFeature *feature = Feature();
    if (!feature)
        return;

    // Title band with the feature's name.
    useFont(g, +2);
    g.SetFontColor(Font().Color, OpaqueAlpha);
    g.SetHTextAlign(zsaCenter);
    g.SetVTextAlign(zsaNear);
    const float titleHeight = std::ceil(g.GetFontLineHeight());
    g.SetBrushColor(TitleBandColor, OpaqueAlpha);
    g.FillRectangle(float(Left()), float(Top()), float(Width()), titleHeight);
    g.DrawString(float(Left() + Width() / 2), float(Top()), feature->Name());

    // The rows fill the rest: world y 0 at the top to one row per characteristic.
    const TRectF port(float(Left()), float(Top()) + titleHeight, float(BoundsRect().Right), float(BoundsRect().Bottom));
    const int rowCount = feature->CharCount();
    if (rowCount == 0 || !(port.Height() > 0))
        return;
    g.SetFontColor(Font().Color, BodyTextAlpha);
    g.SetPen(GridColor, 1);
    useFont(g, 0);
    TColumnLayout layout;
    if (!layoutColumns(g, m_columns, layout))
        return;
    g.SetPort(port);
    g.SetWorld(TRectF(layout.WorldLeft, 0, 3, float(rowCount)));

    // The current measurement is the same for every row: asked once.
    const std::optional<QString> measID = NewestSelectedMeasID(m_measIndex);
    for (int row = 0; row < rowCount; ++row) {
        TChar &c = *feature->Chars().GetItem(row);
        if (HideOKChars() && !c.HasNOKActuals())
            continue; // the row keeps its place, empty
        drawRow(g, c, row, layout, measID ? &*measID : nullptr);
        if (row < rowCount - 1)
            g.DrawLineW(layout.WorldLeft + SeparatorInset, float(row + 1), 3 - SeparatorInset, float(row + 1));
    }
}

void TKXFeatTable::drawRow(TZelGraphics &g, TChar &c, int row, const TColumnLayout &layout, const QString *measID)
{
    const float middle = float(row) + 0.5f;
    useFont(g, 0);

    g.SetHTextAlign(zsaNear);
    g.SetVTextAlign(zsaCenter);
    g.DrawString(g.Port().Left + 1, g.TransY(middle), fittedName(g, c.KX().Feature(), layout.NameWidth));

    if (measID)
        drawValueCell(g, c, row, *measID);
    g.SetFontColor(Font().Color, BodyTextAlpha);

    const TKXChar &kx = c.KX();
    const QString nominal = KXLib::DoubleToStr(kx.Nom_Value(), Decimals());
    const QString upper = LimitText(kx.Max_Value(), kx.Nom_Value(), m_specsAsDeviation, Decimals());
    const QString lower = LimitText(kx.Min_Value(), kx.Nom_Value(), m_specsAsDeviation, Decimals());
    const float upperY = float(row) + 0.25f;
    const float lowerY = float(row) + 0.75f;
    if (m_columns == csEvenWidths) {
        g.SetHTextAlign(zsaCenter);
        g.DrawStringW(0.5f, middle, nominal);
        useFont(g, -2);
        g.DrawStringW(1.5f, upperY, upper);
        g.DrawStringW(1.5f, lowerY, lower);
    } else {
        g.SetHTextAlign(zsaFar);
        g.DrawStringW(1, middle, nominal);
        // The limits right-aligned on each other, as a block at the column's left.
        useFont(g, -2);
        const float right = g.TransX(1) + std::max(g.GetTextWidth(upper), g.GetTextWidth(lower)) + 1;
        g.DrawString(right, g.TransY(upperY), upper);
        g.DrawString(right, g.TransY(lowerY), lower);
    }
}

void TKXFeatTable::drawValueCell(TZelGraphics &g, const TChar &c, int row, const QString &measID)
{
    const TRectF cell(2 + ValueCellMargin, float(row) + ValueCellMargin, 3 - ValueCellMargin,
                      float(row + 1) - ValueCellMargin);
    const std::optional<TActual> actual = c.Actuals().Find(measID);
    if (!actual) {
        g.SetBrushColor(Color());
        g.FillRectangleW(cell);
        return;
    }
    if (!KXLib::IsDoubleOK(actual->Value)) {
        g.SetBrushColor(m_emptyValueColor, OpaqueAlpha);
        g.FillRectangleW(cell);
        return;
    }

    // Judged afresh, so the colour follows limits changed since the value was read.
    const TKXChar &kx = c.KX();
    const uint32_t status = ZelStatistics::ActualStatus(actual->Value, kx.RMax_Value(), c.UMask(), kx.Max_Value(), NaN,
                                                        NaN, kx.Min_Value(), c.LMask(), kx.RMin_Value());
    g.SetBrushColor(ZelStatistics::StopLightColor(status, m_okColorMode, m_nokColorMode, KXLib::clWhite), OpaqueAlpha);
    g.FillRectangleW(cell);
    g.SetFontColor(ZelStatistics::StopLightFontColor(status, m_okColorMode, m_nokColorMode, Font().Color),
                   BodyTextAlpha);
    g.SetHTextAlign(zsaFar);
    g.SetVTextAlign(zsaCenter);
    g.DrawStringW(cell.Right, float(row) + 0.5f, KXLib::DoubleToStr(actual->Value, Decimals()));
}

void TKXFeatTable::Resize(QPainter *canvas, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align)
{
    SetAlign(align);
    SetLinePoint(linePoint);
    if (canvas) {
        TZelGraphics g(ZelGraphics::LayoutPageUnit);
        const TFeature *feature = Feature();
        const int rowCount = feature ? feature->CharCount() : 0;

        useFont(g, +2);
        const int titleHeight = CeilUnits(g.GetFontLineHeight());
        useFont(g, -1);
        const double rowHeight = 2.0 * g.GetFontLineHeight(); // two lines of limits
        SetHeight(CeilUnits(titleHeight + rowHeight * std::max(rowCount, 1)));

        useFont(g, 0);
        const int numberWidth = CeilUnits(g.GetTextWidth(sampleNumber()));
        int nameWidth = 0;
        if (feature) {
            for (const TChar *c : feature->Chars())
                nameWidth = std::max(nameWidth, CeilUnits(g.GetTextWidth(c->KX().Feature() + u' ')));
        }
        SetWidth(std::min(nameWidth + 3 * numberWidth, KXGraphObjects::MaxCoordinate));
    }
    AdjustPosition(inner, outer, align);
}
