// Start parameters and User.ini: what the command line asks of the window at its
// first show, and what the window keeps from one run to the next.
#include "app/main/KXMMain.h"

#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMFullScreenHost.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMScanPage.h"
#include "app/main/KXMTopBand.h"
#include "app/settings/KXMApp.h"
#include "app/model/KXStartParams.h"
#include "app/model/KXUserIni.h"
#include "core/KXData.h"
#include "core/KXMeasFile.h"
#include "core/KXProject.h"
#include "core/KXSessionLog.h"
#include "core/ZelWin.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "layout/KXReport.h"
#include "script/host/ZelWinForms.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QWindow>

using namespace KXStartParams;

namespace {

// Builds a TRect from a QRect's left, top, width and height; ApplyWindowStartParam uses it to hand
// Qt geometry to ApplyWindowParam.
TRect RectOf(const QRect &r)
{
    return TRect::Bounds(r.x(), r.y(), r.width(), r.height());
}

// Turns a TRect back into a QRect by its left, top, width and height, so bounds adjusted by
// ApplyWindowParam can go back to setGeometry.
QRect QRectOf(const TRect &r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

} // namespace

void TMainForm::ReadCommandLine(const QStringList &arguments)
{
    // Replaces the whole stored parameter list; ApplyStartParams and ApplyViewStartParam read it
    // later from FApp.
    FApp->StartParams() = KXStartParams::ReadCommandLine(arguments);
}

void TMainForm::ApplyStartParams()
{
    const QStringList &params = FApp->StartParams();
    TKXReport &report = FApp->Report();
    TKXData &data = FApp->Project().Data();
    // The page size and TCP port are passed in as they stand now; each field of the result is
    // optional, and only the fields that are set change anything below.
    const TStartValues values = ResolveStartParams(params, report.PageSetup().PageSize, FApp->TCPPort());

    if (values.Layout)
        SelectLayout(*values.Layout, false);
    if (values.Days) {
        data.SetDateTimeFilter(dtfDays);
        data.SetFilterDays(*values.Days);
        FBrowser->SetDaysText(*values.Days);
        FBrowser->UpdateFilterPanels();
    }
    // When both DAYS and SHIFTS are given, this block runs second, so the filter ends as dtfShifts
    // and the days field shows the shift count.
    if (values.Shifts) {
        data.SetDateTimeFilter(dtfShifts);
        data.SetFilterShifts(*values.Shifts);
        FBrowser->SetDaysText(*values.Shifts);
        FBrowser->UpdateFilterPanels();
    }
    // The project is looked up before anything depends on it; a name that matches no tree node
    // gives null, and then PAGE and auto refresh are skipped too.
    QTreeWidgetItem *node = values.Project ? FBrowser->FindTreeItem(*values.Project) : nullptr;
    if (values.TCPPort)
        FApp->SetTCPPort(*values.TCPPort);
    if (node) {
        FBrowser->SelectTreeItem(node);
        if (values.Page) {
            FDefaultPage = *values.Page;
            GoToPage(FDefaultPage);
        }
        // Clicking only when unchecked turns the timer on; clicking a checked button would turn it
        // off.
        if (values.AutoRefresh && !FTopBand->TimerButton()->isChecked())
            FTopBand->TimerButton()->click();
    }
    // The window parameters are read raw and in this order, LEFT, TOP, WIDTH, HEIGHT; each one
    // sets the geometry at once, so a later one starts from the bounds the earlier one left.
    const struct
    {
        QStringView Name;
        int Kind;
    } windowParams[] = {{u"LEFT", wpLeft}, {u"TOP", wpTop}, {u"WIDTH", wpWidth}, {u"HEIGHT", wpHeight}};
    for (const auto &param : windowParams)
        if (HasParam(params, param.Name))
            ApplyWindowStartParam(param.Kind, ParamValue(params, param.Name));
    // The page objects are reloaded only when the size really differs, since LoadPageObjects
    // rebuilds the page.
    if (values.PageSize && *values.PageSize != report.PageSetup().PageSize) {
        report.PageSetup().PageSize = *values.PageSize;
        LoadPageObjects();
        RepaintMonitor();
    }
    // In full-window mode a visible full-screen host is moved onto the window's new geometry, so
    // it follows the start parameters.
    if (QWidget *host = FullScreenHost(); host && host->isVisible() && ScreenMode() == smFullWindow)
        host->setGeometry(geometry());
}

void TMainForm::ApplyWindowStartParam(int kind, const QString &value)
{
    // A parameter given with a blank value leaves the window as it is.
    if (value.trimmed().isEmpty())
        return;
    // Geometry applies only to a normal window, so a maximized, full-screen or minimized state is
    // dropped first.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        setWindowState(Qt::WindowNoState);
    TRect bounds = RectOf(geometry());
    const QScreen *where = screen();
    // Without a screen the usable area is taken as 32768 by 32768 pixels from the origin.
    const TRect available = where ? RectOf(where->availableGeometry()) : TRect::Bounds(0, 0, 1 << 15, 1 << 15);
    // The smallest size is the larger of the layout's minimum hint and the ZelWin minimums, taken
    // per dimension.
    const QSize smallest = minimumSizeHint().expandedTo(QSize(ZelWin::MinWindowWidth, ZelWin::MinWindowHeight));
    // ApplyWindowParam changes bounds in place; the window is moved only when it reports success.
    if (ApplyWindowParam(TWindowParam(kind), value, bounds, available, {smallest.width(), smallest.height()}))
        setGeometry(QRectOf(bounds));
}

void TMainForm::ApplyViewStartParam()
{
    QStringList &params = FApp->StartParams();
    if (!HasParam(params, u"VIEW"))
        return;
    // The value is read before RemoveParam, since ParamValue takes it from the same list.
    const int mode = ViewParam(ParamValue(params, u"VIEW"));
    // The parameter acts at the first activation only.
    RemoveParam(params, u"VIEW");
    SetScreenMode(mode);
}

QString TMainForm::UserIniPath(bool forWriting) const
{
    // Where the file lies depends on forWriting and on the program's binary folder.
    return KXUserIni::UserIniPath(forWriting, FApp->BinaryDir());
}

// Collects the state that User.ini keeps; WriteUserIni stores it, and ReadUserIni uses it as the
// base that missing keys fall back to.
KXUserIni::TUserIniValues TMainForm::UserIniValues() const
{
    TKXData &data = FApp->Project().Data();
    KXUserIni::TUserIniValues values;
    values.TreeWidth = FTreeWidth;
    values.FilesHeight = FBrowser->FilesHeight();
    values.DesignWidth = FDesign->KeptWidth();
    values.RecentObject = FApp->Report().Layout();
    values.Days = data.FilterDays();
    values.Shifts = data.FilterShifts();
    // Without a date window the stored one is kept for the next run, not the
    // beginning of time the index stands for then.
    const bool windowed = data.DateTimeFilter() != dtfOff;
    values.StartDate = windowed ? data.StartDate() : data.StoredStartDate();
    values.EndDate = windowed ? data.EndDate() : data.StoredEndDate();
    // Only filters that exist and have a field other than phfNone overwrite their slot; the other
    // slots keep the default of TUserIniValues.
    for (int i = 0; i < int(values.Filters.size()); ++i)
        if (const TKXFilter *filter = data.GetFilter(i); filter && filter->Field() != phfNone)
            values.Filters[size_t(i)] = filter->Field();
    values.RecentSelectionMode = FApp->RecentSampleCount();
    values.ScanListWidth = FPageArea->ScanPage()->ListWidth();
    return values;
}

void TMainForm::ReadUserIni()
{
    // A User.ini that cannot be read gives the defaults, and is never written over.
    const QString path = UserIniPath(false);
    std::unique_ptr<kx::TMemIniFile> file;
    try {
        file = std::make_unique<kx::TMemIniFile>(path);
    } catch (const EKXError &error) {
        // The failure is reported with the path and message, and an empty in-memory ini takes the
        // file's place, so every read below falls back to the defaults.
        FApp->ReportUnreadableSettingsFile(path, error.Message());
        file = std::make_unique<kx::TMemIniFile>();
    }
    kx::TMemIniFile &ini = *file;

    // The placement starts as the current geometry, maximized; these are the values used for
    // anything the Window section leaves out.
    ZelWin::TWindowPlacement placement;
    const QRect now = geometry();
    placement.Left = now.x();
    placement.Top = now.y();
    placement.Width = now.width();
    placement.Height = now.height();
    placement.WindowState = ZelWin::wsMaximized;
    if (ZelWin::ReadPlacementSection(ini, KXUserIni::SectionWindow.toString(), placement)) {
        const QList<ZelWin::TMonitorArea> monitors = ZelWin::SystemMonitors();
        // With no monitors reported, the window keeps its geometry and FStartMaximized stays
        // unchanged.
        if (!monitors.isEmpty()) {
            const ZelWin::TRestoredPlacement restored =
                ZelWin::RestorePlacement(placement, true, monitors, ZelWin::PrimaryMonitorIndex());
            setGeometry(restored.Bounds.Left, restored.Bounds.Top, restored.Bounds.Width, restored.Bounds.Height);
            // Only remembered here; the maximized state is applied when the window is shown.
            FStartMaximized = restored.Maximized;
        }
    }

    TKXData &data = FApp->Project().Data();
    // What the file does not say, the monitor takes from the defaults of a first
    // start (30 days, 1 shift, a window ending today), not from an index that has not
    // been set up yet.
    KXUserIni::TUserIniValues current = UserIniValues();
    const KXUserIni::TUserIniValues firstStart;
    current.Days = firstStart.Days;
    current.Shifts = firstStart.Shifts;
    // Today plus the last second of a day, so the default window includes all of today.
    current.EndDate = kx::Date() + KXMeasFile::LastSecondOfDay;
    // The tree width and files height may not go below the browser's files panel minimums.
    KXUserIni::TUserIniLimits limits;
    limits.MinTreeWidth = TKXMProjectBrowser::FilesPanelMinWidth;
    limits.MinFilesHeight = TKXMProjectBrowser::FilesPanelMinHeight;
    const KXUserIni::TUserIniValues values = KXUserIni::ReadUserIniValues(ini, current, kx::Date(), limits);

    FTreeWidth = values.TreeWidth;
    FBrowser->SetFilesHeight(values.FilesHeight);
    FDesign->SetKeptWidth(values.DesignWidth);
    FPageArea->ScanPage()->SetListWidth(values.ScanListWidth);
    // Applied once all four sizes have been set.
    ApplyPanelSizes();
    SelectLayout(values.RecentObject, false);
    data.SetFilterDays(values.Days);
    data.SetFilterShifts(values.Shifts);
    data.SetStartDate(values.StartDate);
    data.SetEndDate(values.EndDate);
    // Every filter that exists is given the field read, including slots the file leaves at their
    // default.
    for (int i = 0; i < int(values.Filters.size()); ++i)
        if (TKXFilter *filter = data.GetFilter(i))
            filter->SetField(values.Filters[size_t(i)]);
    FApp->SetRecentSampleCount(values.RecentSelectionMode);
}

void TMainForm::WriteUserIni()
{
    // The station's settings first. Either file failing must not cost the other: the
    // first failure is raised once both have been tried. A file that could not be read
    // at the start was reported then, once, and keeps what it holds.
    std::exception_ptr failure;
    // Runs one write and keeps only the first failure; any later failure is dropped, so both
    // writes are always tried.
    const auto attempt = [&](const std::function<void()> &write) {
        try {
            write();
        } catch (const EKxIniWriteError &error) {
            // A write error on a file that could not be read at the start is only logged, and
            // FSettingsSaved is cleared, rather than raised.
            if (FApp->UnreadableSettingsFiles().contains(error.FileName())) {
                FSettingsSaved = false;
                KXConst::AddLog(QStringLiteral("Settings not saved"), error.Message());
            } else if (!failure) {
                failure = std::current_exception();
            }
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    attempt([this] { FApp->WriteSettings(); });
    attempt([this] {
        const QString path = UserIniPath(true);
        // Thrown so that the attempt handler, finding the path on the unreadable list, logs it
        // instead of raising it.
        if (FApp->UnreadableSettingsFiles().contains(path))
            throw EKxIniWriteError(
                QStringLiteral("The file %1 could not be read at the start and is therefore not written").arg(path), path);
        kx::TMemIniFile ini(path);
        const QList<ZelWin::TMonitorArea> monitors = ZelWin::SystemMonitors();
        ZelWin::WritePlacementSection(ini, KXUserIni::SectionWindow.toString(),
                                      ZelWin::PlacementToStore(ZelWinForms::GeometryOf(*this), monitors));

        // The panels' present sizes are taken into the kept values first, because UserIniValues
        // reads the kept ones.
        FTreeWidth = FBrowser->width();
        FBrowser->KeepFilesHeight();
        FDesign->KeepWidth();
        const KXUserIni::TUserIniValues values = UserIniValues();
        KXUserIni::WriteUserIniValues(ini, values, kx::Now());
        // Nothing reaches the disk until here; a failure in any step above leaves the file as it
        // was.
        ini.UpdateFile();
    });
    if (failure)
        std::rethrow_exception(failure);
}
