#pragma once
// The feature table ("Meas. Box"): the measurement box of a feature on a group page.
// Under a title band with the feature's name, one row per characteristic shows its
// type, its nominal value, its tolerance limits and the value of the newest
// selected measurement, the value cell coloured by its OK/NOK state:
//
//   | Gap        3.5  +0.5 | [ 3.6 ] |
//   |                 -0.5 |         |
//
// The renderer creates one per feature of a page whose layout is the feature table
// and sets the column and colour options from its object settings on every load;
// none of them is stored in the object string.
#include "core/common/KXConst.h"
#include "layout/objects/KXFeatureObj.h"

class TChar;
class TKXMeasIndexView;

// How the feature table shares its width among its columns.
enum TKXColumnSizing : int {
    // Number columns as narrow as a sample number, the rest for the name.
    csBestFit,
    // Four equal columns.
    csEvenWidths,
};

class TKXFeatTable : public TKXFeatureObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXFeatTable(TKXProject *project = nullptr);

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }

    // --- options, set by the renderer ------------------------------------------------
    // Any value other than csEvenWidths sizes the columns as csBestFit.
    TKXColumnSizing Columns() const { return m_columns; }
    void SetColumns(TKXColumnSizing columns) { m_columns = columns; }
    // Colouring of the value cell of an OK and of a NOK value.
    TKXCellColorMode OKColorMode() const { return m_okColorMode; }
    void SetOKColorMode(TKXCellColorMode mode) { m_okColorMode = mode; }
    TKXCellColorMode NOKColorMode() const { return m_nokColorMode; }
    void SetNOKColorMode(TKXCellColorMode mode) { m_nokColorMode = mode; }
    // Background of a value cell whose measurement holds no valid value; a
    // class-library colour.
    TColor EmptyValueColor() const { return m_emptyValueColor; }
    void SetEmptyValueColor(TColor color) { m_emptyValueColor = color; }
    // Limits shown as deviations from the nominal value (when both are known).
    bool SpecsAsDeviation() const { return m_specsAsDeviation; }
    void SetSpecsAsDeviation(bool value) { m_specsAsDeviation = value; }
    // Kept for the object-properties editor; drawing does not use it.
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int index) { m_selectedIndex = index; }

    // The measurement index whose newest selected measurement the value cells show;
    // not owned. Without one no value cells are drawn, as when nothing is selected.
    const TKXMeasIndexView *MeasIndex() const { return m_measIndex; }
    void SetMeasIndex(const TKXMeasIndexView *index) { m_measIndex = index; }

    // --- layout object ---------------------------------------------------------------------
    void DrawContent(TZelGraphics &g) override;
    TObjType ObjType() const override { return otFeatTable; }
    // Takes the alignment and the line point; with a canvas also the size that fits
    // the feature's characteristics (measured independently of the device); then
    // places the object with AdjustPosition.
    void Resize(QPainter *canvas, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align) override;

    // The text of a limit: with SpecsAsDeviation, a valid nominal value and a valid
    // limit, limit - nominal with `decimals` decimals and "+" before a text that
    // starts with a digit; otherwise the limit itself; empty for a missing limit.
    static QString LimitText(double limit, double nominal, bool asDeviation, int decimals);

private:
    struct TColumnLayout;

    // The object's font at its size plus `delta` points.
    void useFont(TZelGraphics &g, int delta) const;
    // The widest sample number, "88.0" with one more decimal than the values.
    QString sampleNumber() const;
    // Where the columns lie; nothing when the number columns would have no width.
    bool layoutColumns(TZelGraphics &g, TKXColumnSizing columns, TColumnLayout &layout) const;
    void drawRow(TZelGraphics &g, TChar &c, int row, const TColumnLayout &layout, const QString *measID);
    void drawValueCell(TZelGraphics &g, const TChar &c, int row, const QString &measID);

    TKXColumnSizing m_columns = csBestFit;
    TKXCellColorMode m_okColorMode = ccmStandard;
    TKXCellColorMode m_nokColorMode = ccmStopLightText;
    TColor m_emptyValueColor = 0xFFFFFF;
    bool m_specsAsDeviation = true;
    int m_selectedIndex = -1;
    const TKXMeasIndexView *m_measIndex = nullptr;
};
