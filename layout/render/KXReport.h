#pragma once
// The page renderer: turns the open project into pages. For the current page (a
// group) and layout it loads the layout objects from Default.kxm and the project's
// layout file into its container, creates the feature objects the page still lacks
// and hands them the object defaults, and draws the page on any painter: a screen
// view, a printer, a PDF or SVG file, an image. It also works out the page's bands
// (header, main area, footer), draws the connector lines from each feature's spot
// on the part picture to its object, the page editor's guides, snap lines and
// rubber band, a watermark and a warning, and snaps the selection while it is
// dragged.
//
// The page is laid out in layout units (1/300 inch), always in landscape. Layout
// files are written when their objects change: loading a page writes every key of
// the page back once (with the running version), and the first drawing of a new
// feature object stores where it was placed.
#include "core/common/KXConst.h"
#include "layout/objects/KXFeatTable.h"
#include "layout/page/KXGraphObjectContainer.h"
#include "layout/objects/KXGraphObjects.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class TKXCursorMeasIndexView;
class TKXProject;
class TKXShiftConfig;

class EKxIniWriteError;

namespace kx {
class TCustomIniFile;
class TKxCursor;
class TKxIniFile;
} // namespace kx

namespace KXReport {
class TKXIndexScanSource;
} // namespace KXReport

// How the page is shown on screen: editing also outlines header and footer.
enum TKXDisplayMode : int { dpmDefault, dpmEditing };

// Which feature objects a page shows: all, those of features with a NOK
// characteristic, or (with their OK characteristics hidden) those with a NOK value.
enum TKXContentFilter : int { lcfShowAll, lcfNOKFeatures, lcfNOKChars };

// Where a page is drawn to. Only a screen view shows what belongs to editing: the
// header and footer guides, snap lines, the rubber band and the frames and handles
// of selected objects. Paper, PDF, SVG and image files get the page as it is.
enum TKXOutputTarget : int { tgtScreen, tgtPrinter, tgtPdf, tgtSvg, tgtImage };

// Margins and bands of the page, layout units.
struct TKXPageSetup
{
    int HeaderHeight = 154; // 13 mm
    int FooterHeight = 0;
    bool DifferentFirstPage = true; // page 1 has no header and footer
    int Margins = 118;              // 10 mm on every side
    uint16_t PageSize = 9;          // page-format code (KXLib::PageFormatCodes), 9 = A4
    uint8_t PageUnits = 0;          // the station's measurement system; kept, not used for drawing
};

// The defaults the renderer gives the feature objects of a page on every load, and
// how it draws the connectors.
class TKXObjSettings
{
public:
    TColor ConnectorColor = 0x800000; // dark blue
    float ConnectorPenSize = 0.5f;    // layout units
    uint8_t Decimals = 1;
    int DefaultWidth = 472;  // 40 mm: new feature objects, and the band left and right of the picture
    int DefaultHeight = 354; // 30 mm: the same, above and below the picture
    TSize DefaultSize() const { return {DefaultWidth, DefaultHeight}; }

    // Feature tables.
    TKXColumnSizing FeatTableColumns = csBestFit;
    TKXCellColorMode FeatTableOKColor = ccmStandard;
    TKXCellColorMode FeatTableNOKColor = ccmStopLightText;
    TColor FeatTableEmptyValueColor = 0xFFFFFF;
    bool FeatTableSpecsAsDeviation = true;

    // Trend charts and trend chart groups. Width and height are kept for the
    // settings file; charts size themselves.
    int LineChart_Width = 472;
    int LineChart_Height = 354;
    bool LineChart_HideUnplausible = false;
    bool LineChart_ShowGaps = false;
    bool LineChart_Regression = false;
    int LineChart_M = 5;
    uint16_t LineChart_VScale = 18;
    // Results 1..3 of the statistic panel; statNone outside, where writing is ignored.
    TStatResult GetLineChartResult(int index) const;
    void SetLineChart_Result(int index, TStatResult value);

    // Trend charts, statistics tables and (through the application) dashboards.
    double OKPercentLimit = 80.0;

    // Statistics tables: results 1..4; statNone outside, where writing is ignored.
    TStatResult GetStatsResult(int index) const;
    void SetStatsResult(int index, TStatResult value);

    // Profile charts.
    double ScanResolution = 0.3;

private:
    std::array<TStatResult, 3> m_lineChartResults{statNone, statNone, statNone};
    std::array<TStatResult, 4> m_statsResults{statCp, statCpk, statXBar, statStdDev};
};

// The renderer's share of the station's settings.
struct TKXReportSettings
{
    QString SeqDir; // home of Default.kxm
    uint8_t Decimals = 1;
    QString ScanDir; // scan profile files
};

// The renderer's share of any settings record that has these fields.
template <typename TSettings>
TKXReportSettings ReportSettingsOf(const TSettings &settings)
{
    TKXReportSettings s;
    s.SeqDir = settings.SeqDir;
    s.Decimals = settings.Decimals;
    s.ScanDir = settings.ScanDir;
    return s;
}

// What the application gives every dashboard object added to a page: shift objects
// the shift configuration, every dashboard object the station's rating rules and
// the OK percentage limit of the object settings.
struct TKXDashboardSettings
{
    TKXShiftConfig *ShiftConfig = nullptr; // not owned
    double OKLimit = 80.0;
    TUnmeasuredChars UnmeasuredChars = ucIgnore;
    TUnmeasuredChars CharsWithoutSpecs = ucIgnore;
};

namespace KXReport {
// Hands `settings` to `obj` when it is a dashboard object (and the shift
// configuration when it is a shift object); other objects are left as they are.
void GiveDashboardSettings(TKXCustomObj *obj, const TKXDashboardSettings &settings);
} // namespace KXReport

class TKXReport
{
public:
    // The snap distance of the page editor: 2 mm.
    static constexpr int SnapDistance = 24;

    // A renderer of `project` (may be none), listening to its measurement index.
    explicit TKXReport(TKXProject *project = nullptr);
    ~TKXReport();
    TKXReport(const TKXReport &) = delete;
    TKXReport &operator=(const TKXReport &) = delete;

    // --- what it holds ----------------------------------------------------------------------
    TKXGraphObjects &Objects() { return m_objects; }
    const TKXGraphObjects &Objects() const { return m_objects; }
    int ObjectCount() const { return m_objects.Count(); }
    TKXObjSettings &ObjectSettings() { return m_objectSettings; }
    const TKXObjSettings &ObjectSettings() const { return m_objectSettings; }
    TKXPageSetup &PageSetup() { return m_pageSetup; }
    const TKXPageSetup &PageSetup() const { return m_pageSetup; }

    // Takes SeqDir (Default.kxm there, when the folder exists), Decimals and ScanDir.
    void ApplySettings(const TKXReportSettings &settings);

    // --- layout files -------------------------------------------------------------------------
    // Default.kxm: opened (and marked "Default"/"Scope" = 0) only when its folder
    // exists; then OnKXMLoaded. Nothing happens when the name is unchanged.
    const QString &DefaultFileName() const { return m_defaultFileName; }
    void SetDefaultFileName(const QString &fileName);
    kx::TCustomIniFile *DefaultKXM() const { return m_defaultKXM.get(); }
    // The project's layout file: opened whatever exists on disk (it is created with
    // its first object), sections of older versions erased and "Default"/"Scope" = 1
    // written. Nothing happens when the name is unchanged; an empty name closes it.
    const QString &KXMFileName() const { return m_kxmFileName; }
    void SetKXMFileName(const QString &fileName);
    kx::TCustomIniFile *KXM() const { return m_kxm.get(); }
    // Called with the opened Default.kxm (the application turns an old page-header
    // description into header objects there).
    std::function<void(kx::TCustomIniFile *Sender)> OnKXMLoaded;

    // --- the page -----------------------------------------------------------------------------
    // Not owned. Setting it makes the renderer the listener of the project index's
    // data-changed event and gives the project to the container.
    TKXProject *Project() const { return m_project; }
    void SetProject(TKXProject *project);
    // The group index + 1; 0 or less: no page. A new page is loaded by LoadObjects.
    int PageNo() const { return m_pageNo; }
    void SetPageNo(int pageNo) { m_pageNo = pageNo; }
    // The type of the page's feature objects, or its dashboard. A change clears the
    // selection and reloads.
    TObjType Layout() const { return m_layout; }
    void SetLayout(TObjType layout);
    // The characteristic type trend charts show; writing always reloads.
    const QString &Feature() const { return m_feature; }
    void SetFeature(const QString &feature);
    TKXContentFilter ContentFilter() const { return m_contentFilter; }
    void SetContentFilter(TKXContentFilter filter) { m_contentFilter = filter; }
    TKXDisplayMode DisplayMode() const { return m_displayMode; }
    void SetDisplayMode(TKXDisplayMode mode) { m_displayMode = mode; }
    // Handed to Resize of the objects placed while loading. Objects measure
    // independently of the device, so without one (none) the renderer hands them a
    // measuring canvas of its own. Not owned.
    QPainter *Canvas() const { return m_canvas; }
    void SetCanvas(QPainter *canvas) { m_canvas = canvas; }
    // The factor of the page size.
    double Scaling() const { return 1.0; }
    // The folder of scan profile files, given to profile charts.
    const QString &ScanDirectory() const { return m_scanDirectory; }
    void SetScanDirectory(const QString &directory) { m_scanDirectory = directory; }
    const QString &Watermark() const { return m_watermark; }
    void SetWatermark(const QString &text) { m_watermark = text; }
    const QString &Warning() const { return m_warning; }
    void SetWarning(const QString &text) { m_warning = text; }
    // Kept for the callers; not owned.
    TKXShiftConfig *ShiftConfig() const { return m_shiftConfig; }
    void SetShiftConfig(TKXShiftConfig *config) { m_shiftConfig = config; }
    kx::TKxCursor *MeasDataSet() const { return m_measDataSet; }
    void SetMeasDataSet(kx::TKxCursor *dataSet) { m_measDataSet = dataSet; }

    // --- the page editor ------------------------------------------------------------------------
    // The rubber band, layout units; drawn on screen when its corners differ.
    const TRect &SelectionBox() const { return m_selectionBox; }
    void SetSelectionBox(const TRect &box) { m_selectionBox = box; }
    // The lines the last snap found; -1: none.
    TPoint SnapLines() const { return m_snapLines; }
    void SetSnapLines(TPoint lines) { m_snapLines = lines; }
    // Whether the view shows the snap lines (while the user drags an object).
    bool ShowSnapLines() const { return m_showSnapLines; }
    void SetShowSnapLines(bool show) { m_showSnapLines = show; }
    // Snaps the selection to `frame` and the other objects while it is moved, or
    // resized with button `resizeBtn`; true when it snapped.
    bool SnapSelectedPos(const TRect &frame);
    bool SnapSelectedSize(int resizeBtn, const TRect &frame);
    // Whether DrawPage draws the object: feature objects without feature, or left
    // out by the content filter, are not drawn, and so they cannot be hit or selected.
    bool IsShown(const TKXCustomObj *obj) const;
    // True for a point in the header band (or above it) or the footer band (or below).
    bool PointInHeaderFooter(TPoint p) const;

    // --- geometry, layout units ----------------------------------------------------------------
    // (0, 0) to the page format's landscape size (A4: 3508 x 2480).
    TRect PageRect() const;
    // False on page 1 (or without page) when the first page is different.
    bool HeaderVisible() const;
    // The page less the margins, cut to the header band; empty (its top) without header.
    TRect PageHeaderRect() const;
    // The page less the margins, cut to the footer band; empty (its bottom) without header.
    TRect PageFooterRect() const;
    // The page less the margins and, with the header shown, less header and footer.
    TRect PageMainRect() const;
    // The main area less the bands of the default object size: where the part
    // picture stands, with the feature objects around it.
    TRect GetPictureRect() const;

    // --- loading and drawing -------------------------------------------------------------------
    // The page section of a layout (0: the current one): empty without a valid page
    // or for a type without class; "Dashboard|<type>" for a dashboard; otherwise the
    // group's name, followed on pages after the first by "|<type>".
    QString GetObjectIniSection(int layout = 0) const;
    // Replaces the container's objects by those of the current page and layout.
    // Each layout file is written once. Layout files that cannot be written are
    // reported through OnWarning; the page loads all the same.
    void LoadObjects();
    // Every object stores itself.
    void SaveObjects();
    // The measurement index changed: the objects update their data.
    void ProjectDataChanged();
    // Draws the current page onto `canvas`, whose transform puts the page's origin
    // where it belongs; `rect` is the page area in layout units (normally PageRect),
    // `zoom` the factor by which the device mapping enlarges the page (the drawing
    // surface takes 1 / zoom as page scale). Nothing is drawn without a page.
    void DrawPage(QPainter &canvas, const TRect &rect, double zoom, TKXOutputTarget target = tgtScreen);
    // A sheet without objects, mapped as DrawPage maps the page: white, with the
    // watermark and the warning. What a view shows while there is no page but there
    // is something to say (a live notice that found nothing).
    void DrawEmptyPage(QPainter &canvas, const TRect &rect, double zoom);

    // --- events ------------------------------------------------------------------------------
    // Called with every object added to the container (the application hands shift
    // objects the shift configuration and dashboard objects their settings). The
    // renderer keeps the container's own event for itself.
    std::function<void(TKXCustomObj *Sender)> OnItemAdded;
    // A problem the user should see, each distinct text once and each layout file
    // that cannot be read or written once: the page is shown all the same. Also in
    // the session log, and in Warnings for a window that shows them later.
    std::function<void(const QString &text)> OnWarning;
    // A warning that no longer holds: the layout file that could not be written has
    // been written since (room freed on a full disk, a share writable again). It
    // leaves Warnings too, so a later failure of that file is reported again.
    std::function<void(const QString &text)> OnWarningWithdrawn;
    // Every warning given so far, oldest first.
    const QStringList &Warnings() const { return m_warnings; }
    // The layout files whose writes the disk refused (full, an I/O error), as opposed
    // to files that may only be read: what they were to store is lost.
    const QStringList &RefusedWrites() const { return m_refusedWrites; }

private:
    class TDataListener;

    void closeDefaultFile();
    void itemAdded(TKXCustomObj *obj);
    void warn(const QString &text);
    void warnUnwritable(const EKxIniWriteError &failure);
    void layoutFileWritten(const QString &fileName);
    // False (and said why) for a layout file that exists but cannot be read.
    bool openLayoutFile(kx::TKxIniFile &file);
    void listenTo(TKXProject *project);

    // Loading (KXReportLoad.cpp).
    void loadPage();
    void loadDashboard(const TRect &mainRect);
    void loadFeatureObjects(const QString &groupName);
    TKXCustomObj *featureObjectFor(TFeature *feature, const QString &groupName, bool &isNew);
    void applyObjectSettings(TKXCustomObj *obj) const;
    bool readStoredPosition(TKXCustomObj *obj) const;
    bool featureOnPage(const TFeature &feature, const QString &groupName) const;
    QPainter *measuringCanvas();

    // Drawing (KXReportDraw.cpp).
    // The dot at the feature's spot and the connector to the object, which is placed
    // around the picture first when it has no line point yet; true when it was placed.
    bool connectFeatureObject(TKXCustomObj *obj, QPainter &canvas, TZelGraphics &g);
    void storePlacements(const std::vector<TKXCustomObj *> &placed);
    void drawEditingGuides(TZelGraphics &g, const TRect &rect);
    void drawWatermark(TZelGraphics &g);
    void drawWarning(TZelGraphics &g);
    void drawSelectionBox(TZelGraphics &g);

    TKXGraphObjects m_objects;
    TKXObjSettings m_objectSettings;
    TKXPageSetup m_pageSetup;

    QString m_defaultFileName;
    std::unique_ptr<kx::TCustomIniFile> m_defaultKXM;
    QString m_kxmFileName;
    std::unique_ptr<kx::TCustomIniFile> m_kxm;

    TKXProject *m_project = nullptr;
    std::shared_ptr<TDataListener> m_dataListener;
    std::unique_ptr<TKXCursorMeasIndexView> m_measIndexView;
    std::unique_ptr<KXReport::TKXIndexScanSource> m_scanSource;

    int m_pageNo = 0;
    TObjType m_layout = otUndef;
    QString m_feature;
    TKXContentFilter m_contentFilter = lcfShowAll;
    TKXDisplayMode m_displayMode = dpmDefault;
    QPainter *m_canvas = nullptr;
    std::unique_ptr<QImage> m_measuringDevice;
    std::unique_ptr<QPainter> m_measuringCanvas;
    QString m_scanDirectory;
    QString m_watermark;
    QString m_warning;
    TKXShiftConfig *m_shiftConfig = nullptr;
    kx::TKxCursor *m_measDataSet = nullptr;

    TRect m_selectionBox;
    TPoint m_snapLines{-1, -1};
    bool m_showSnapLines = false;

    QStringList m_warnings;          // reported already
    QSet<QString> m_unwritableFiles; // reported already
    QHash<QString, QString> m_writeWarnings; // file -> the warning of its failed write
    QStringList m_refusedWrites;
};
