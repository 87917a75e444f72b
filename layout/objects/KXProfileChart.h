#pragma once
// The profile chart: a scan profile file (".sgs", see core/measurements/KXScanProfile.h) drawn to
// scale with a 5-unit grid. It stands on group pages beside each feature, showing the
// profile polyline of the newest selected measurement of the feature's first
// characteristic; and the main window's scan view (TKXScanView) shows any profile file
// of the scan folder in one, with its markers, segments and circles.
//
// The file is parsed once when it is loaded; painting walks the parsed items.
#include "core/measurements/KXScanProfile.h"
#include "layout/objects/KXFeatureObj.h"

#include <QString>
#include <optional>

// What a profile chart on a page needs of the measurement index: which measurement
// is the newest selected one. Implemented over the index by whoever owns it; a chart
// without a source has nothing selected.
class TKXScanSource
{
public:
    virtual ~TKXScanSource() = default;
    // The measurement id (MEASID) of the first record in the index's order (newest
    // first) whose SELECTED is above 0; none when nothing is selected.
    virtual std::optional<QString> NewestSelectedMeasID() const = 0;
};

// What the renderer gives every profile chart of a page when it loads the page.
struct TKXProfilePageSettings
{
    QString ScanDir;                       // the report's scan folder (setting "Scan Directory")
    float ScanResolution = 0.3f;           // the object settings' scan resolution, profile units
    const TKXScanSource *Source = nullptr; // must outlive the chart; none: nothing selected
};

class TKXProfileChart : public TKXFeatureObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    // The scale shown before any profile is loaded, and for a file without profile
    // points.
    static constexpr float DefaultScaleLeft = -15;
    static constexpr float DefaultScaleRight = 15;
    static constexpr float DefaultScaleVertCenter = -4;
    // Grid spacing in profile units.
    static constexpr double GridStep = 5;

    explicit TKXProfileChart(TKXProject *project = nullptr);
    ~TKXProfileChart() override;

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }

    // --- properties ----------------------------------------------------------------------
    // The scan folder: relative file names are taken from it.
    const QString &Directory() const { return m_directory; }
    void SetDirectory(const QString &directory) { m_directory = directory; }
    // The full name of the file loaded (empty when none is). Writing loads a file.
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { LoadProfile(fileName); }
    // Draw only the profile polyline, no markers, segments or circles.
    bool ProfileOnly() const { return m_profileOnly; }
    void SetProfileOnly(bool profileOnly) { m_profileOnly = profileOnly; }
    // A profile point is joined to the last one drawn only when farther away than
    // this; nearer points are skipped. A value that is not a number counts as 0.
    float Resolution() const { return m_resolution; }
    void SetResolution(float resolution) { m_resolution = resolution; }
    // The x range shown and the y value at the vertical middle of the plot; one scale
    // serves both axes, so the y range follows from the plot's shape.
    float ScaleLeft() const { return m_scaleLeft; }
    void SetScaleLeft(float value) { m_scaleLeft = value; }
    float ScaleRight() const { return m_scaleRight; }
    void SetScaleRight(float value) { m_scaleRight = value; }
    float ScaleVertCenter() const { return m_scaleVertCenter; }
    void SetScaleVertCenter(float value) { m_scaleVertCenter = value; }
    // The loaded lines as one text, each line ended by CR LF. Writing replaces the
    // lines and what they draw; the scale stays.
    QString Text() const;
    void SetText(const QString &text);
    const TKXScanProfile &Profile() const { return *m_profile; }

    const TKXScanSource *ScanSource() const { return m_scanSource; }
    void SetScanSource(const TKXScanSource *source) { m_scanSource = source; }

    // --- operations ------------------------------------------------------------------------
    // Loads a profile file and scales the chart to it.
    // - The empty name, for a chart of a feature with characteristics, stands for the
    //   scan file of the first characteristic's value of the newest selected
    //   measurement. With nothing selected the chart is cleared (no file, default
    //   scale), so it never shows the scan of a measurement no longer selected.
    // - The name is found as KXScanProfile::ResolveFileName finds it in Directory.
    // - A name equal to FileName changes nothing: the file is not read again.
    // - Otherwise the file is read when it is a readable profile file (else the chart
    //   is empty) and AutoScale runs.
    void LoadProfile(const QString &fileName);
    // Scales to the profile points: x from the smallest to the largest, the middle of
    // the y range at the vertical centre. The default scale without any profile
    // point; an x range of 0 becomes one unit either side.
    void AutoScale();
    // What the renderer does for a chart of a page on every load of the page: the
    // page look (font size 7, profile only, no decimals), the scan folder and
    // resolution, and the profile of the newest selected measurement.
    void PrepareForPage(const TKXProfilePageSettings &settings);

    // --- the virtual operations ---------------------------------------------------------------
    void DrawContent(TZelGraphics &g) override;
    TObjType ObjType() const override { return otProfileChart; }
    // Width ten times that of the number 15 written with Decimals decimals, height
    // two thirds of the width plus the title; then placed against `align`.
    void Resize(QPainter *canvas, TPoint linePoint, const TRect &inner, const TRect &outer, TObjAlign align) override;

private:
    struct TMetrics;
    TMetrics measure(TZelGraphics &g) const;
    QString featureName() const;
    QString scanFileOfNewestSelection(bool &nothingSelected) const;
    void setProfile(TKXScanProfilePtr profile);
    void resetScale();
    void drawTitle(TZelGraphics &g, int titleHeight) const;
    void drawGrid(TZelGraphics &g, const TRectF &port, const TRectF &world) const;
    void drawItems(TZelGraphics &g) const;

    QString m_directory;
    QString m_fileName;
    bool m_profileOnly = false;
    float m_resolution = 0;
    float m_scaleLeft = DefaultScaleLeft;
    float m_scaleRight = DefaultScaleRight;
    float m_scaleVertCenter = DefaultScaleVertCenter;
    TKXScanProfilePtr m_profile;
    const TKXScanSource *m_scanSource = nullptr;
};
