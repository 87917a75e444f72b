#pragma once
// Trend charts: the values of one characteristic over the selected measurements in
// time order, joined by a line, against the nominal value and the tolerance limits,
// with an optional regression line and a panel of up to three statistic results.
// TKXLineChart draws one characteristic of its feature; TKXTrendChartGroup
// (KXTrendChartGroup.h) stacks one chart for every characteristic of its feature.
//
// Both are feature objects: the renderer makes one per feature of a trend page and
// sets their chart options from the object settings on every load, so the options
// are not part of the object string.
#include "core/common/KXConst.h"
#include "layout/objects/KXFeatureObj.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TChar;
class TKXCursorMeasIndexView;
class TKXMeasIndexView;

// The chart options the trend chart and the trend chart group share.
struct TKXTrendChartOptions
{
    // Value positions on the x axis; 0 means as many as there are values.
    int M = 5;
    // The scale mode of the value range (see ZelStatistics::CalcChartScale).
    uint16_t VScale = 2;
    bool ShowRegressionLine = false;
    // A selected measurement without a value of the characteristic keeps its own
    // x position, so the chart shows a gap there.
    bool ShowMeasGaps = false;
    // Values outside the reasonable limits are neither drawn nor counted.
    bool HideUnplausible = false;
    // The OK percentage below which OK and NOK percentages turn red.
    double OKLimit = 80.0;
    // The results of the statistic panel, rows 1..3.
    std::array<TStatResult, 3> StatResults{statNone, statNone, statNone};

    bool operator==(const TKXTrendChartOptions &) const = default;
};

// What the trend chart and the group have in common: a feature object with the
// chart options, the view of the measurement index that gives the values their
// order, the default font size 8 and its rule for objects of older versions.
class TKXTrendChartBase : public TKXFeatureObj
{
public:
    explicit TKXTrendChartBase(TKXProject *project = nullptr);
    ~TKXTrendChartBase() override;

    const TKXTrendChartOptions &TrendOptions() const { return m_options; }
    void SetTrendOptions(const TKXTrendChartOptions &options) { m_options = options; }
    int M() const { return m_options.M; }
    void SetM(int value) { m_options.M = value; }
    uint16_t VScale() const { return m_options.VScale; }
    void SetVScale(uint16_t value) { m_options.VScale = value; }
    bool ShowRegressionLine() const { return m_options.ShowRegressionLine; }
    void SetShowRegressionLine(bool value) { m_options.ShowRegressionLine = value; }
    bool ShowMeasGaps() const { return m_options.ShowMeasGaps; }
    void SetShowMeasGaps(bool value) { m_options.ShowMeasGaps = value; }
    bool HideUnplausible() const { return m_options.HideUnplausible; }
    void SetHideUnplausible(bool value) { m_options.HideUnplausible = value; }
    double OKLimit() const { return m_options.OKLimit; }
    void SetOKLimit(double value) { m_options.OKLimit = value; }
    // Index 1..3; statNone outside, where writing is ignored.
    TStatResult StatResults(int index) const;
    void SetStatResults(int index, TStatResult value);
    bool HasStatResults() const;

    // The measurement index whose records order the values (newest first) and say
    // which measurements are selected: the one set, else the project's index as its
    // file grid shows it; none without either, and then no value is drawn.
    const TKXMeasIndexView *MeasIndex() const;
    // Not owned; none returns to the project's index.
    void SetMeasIndex(const TKXMeasIndexView *view) { m_measIndex = view; }

    // After the font (field 4): an object last saved by a version below 3.4.6 gets
    // font size 8. Fields are read in order and the version is field 29, so the
    // version compared is the one the object had before this string.
    void SetFieldAsString(TObjField field, const QString &value) override;

    static constexpr int DefaultFontSize = 8;

protected:
    // The object's font size, or the default for a size no font can have.
    int FontSize() const;

private:
    TKXTrendChartOptions m_options;
    const TKXMeasIndexView *m_measIndex = nullptr;
    mutable std::unique_ptr<TKXCursorMeasIndexView> m_projectIndex; // made on first use
};

// The trend chart of one characteristic of its feature.
class TKXLineChart : public TKXTrendChartBase
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXLineChart(TKXProject *project = nullptr);
    ~TKXLineChart() override;

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }
    TObjType ObjType() const override { return otLineChart; }

    // The characteristic type shown: the chart shows the first characteristic of its
    // feature whose type (its Feature column, else its source) equals it.
    const QString &CharType() const { return m_charType; }
    void SetCharType(const QString &value) { m_charType = value; }
    // Kept for the settings; drawing does not consult it.
    bool ShowUnreasonableValues() const { return m_showUnreasonableValues; }
    void SetShowUnreasonableValues(bool value) { m_showUnreasonableValues = value; }

    // Makes the chart show `c` itself instead of looking its type up: a group binds
    // each of its rows to its characteristic, so characteristics with an empty or a
    // shared type are drawn as themselves. Not owned; none returns to the lookup.
    void BindChar(TChar *c) { m_boundChar = c; }
    // The characteristic shown; none when the feature has none of the type.
    TChar *Char() const;
    // The title: the type of the characteristic shown, else the feature's name,
    // else "Unknown".
    QString Title() const;

    void DrawContent(TZelGraphics &g) override;
    // Sets the alignment and the line point and, with a canvas, the size the chart
    // needs at its font size; it does not move the chart.
    void Resize(QPainter *canvas, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align) override;

    // The value counted as the last one by the latest drawing: that of the newest
    // selected measurement drawn, NaN when its value was not drawn.
    double LastValue() const { return m_lastValue; }

    // Value positions never exceed this, whatever M says.
    static constexpr int MaxPositions = 100000;

private:
    struct TSeriesRecord;
    struct TKept;
    class TPlot;

    QString m_charType;
    bool m_showUnreasonableValues = true;
    TChar *m_boundChar = nullptr;
    double m_lastValue;                   // NaN until drawn
    std::vector<TSeriesRecord> m_scratch; // the series of the latest drawing
    // What drawings derive from the values and the index, kept while neither changes:
    // a dense chart repaints on every mouse move while a page is edited.
    std::unique_ptr<TKept> m_kept;
};

namespace KXTrendChart {

// The text the deviation labels of the limits use: the limit's distance from the
// nominal value, "+" in front of an upper distance that is not negative.
QString DeviationLabel(double deviation, int decimals, bool upper);

// The title of a chart of `c` inside a group: its type, else its name.
QString CharTitle(const TChar &c);

// Sizes the chart and group computations share, measured in "Arial" at the font
// size `size` (layout units).
struct TChartMetrics
{
    int TitleHeight = 0;     // a line at size + 3
    int PlotHeight = 0;      // five lines at size
    int ValueLabelWidth = 0; // -10.0 with decimals + 1 decimals at size
    int AxisLabelHeight = 0; // a line at size
    int PositionsWidth = 0;  // ten times "10" at 7 pt
    int PanelWidth = 0;      // "XXX 100.0%" at 7 pt with a panel, else 0
};
TChartMetrics MeasureChart(int size, int decimals, bool withPanel);
// The width of the widest of `titles` at size + 3, rounded up.
int MeasureTitleWidth(int size, const QStringList &titles);

// The step between labelled positions of a plot `plotWidth` wide (page units) with
// `positions` positions, the label of a position being `labelWidth(position)` wide.
int PositionLabelStep(int positions, float plotWidth, const std::function<float(int)> &labelWidth);

} // namespace KXTrendChart
