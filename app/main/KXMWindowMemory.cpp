#include "app/main/KXMWindowMemory.h"

#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMHost.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMProjectBrowser.h"
#include "app/main/KXMScanPage.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/measurements/KXMeasFile.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/common/ZelWin.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "layout/render/KXReport.h"
#include "script/host/ZelWinForms.h"

TKXMWindowMemory::TKXMWindowMemory(const TParts &parts)
    : m_window(parts.Window), m_host(parts.Host), m_browser(parts.Browser), m_area(parts.PageArea),
      m_design(parts.Design), m_treeWidth(TKXMProjectBrowser::TreePanelWidth)
{}

QString TKXMWindowMemory::Path(bool forWriting) const
{
    return KXUserIni::UserIniPath(forWriting, m_host.App().BinaryDir());
}

KXUserIni::TUserIniValues TKXMWindowMemory::Values() const
{
    TKXData &data = m_host.App().Project().Data();
    KXUserIni::TUserIniValues values;
    values.TreeWidth = m_treeWidth;
    values.FilesHeight = m_browser.FilesHeight();
    values.DesignWidth = m_design.KeptWidth();
    values.RecentObject = m_host.App().Report().Layout();
    values.Days = data.FilterDays();
    values.Shifts = data.FilterShifts();
    // Without a date window the stored one is kept for the next run, not the
    // beginning of time the index stands for then.
    const bool windowed = data.DateTimeFilter() != dtfOff;
    values.StartDate = windowed ? data.StartDate() : data.StoredStartDate();
    values.EndDate = windowed ? data.EndDate() : data.StoredEndDate();
    // A filter set to no field is kept so, like any other field.
    for (int i = 0; i < int(values.Filters.size()); ++i)
        if (const TKXFilter *filter = data.GetFilter(i))
            values.Filters[size_t(i)] = filter->Field();
    values.RecentSelectionMode = m_host.App().RecentSampleCount();
    values.ScanListWidth = m_area.ScanPage()->ListWidth();
    return values;
}

void TKXMWindowMemory::Read()
{
    // A User.ini that cannot be read gives the defaults, and is never written over.
    const QString path = Path(false);
    std::unique_ptr<kx::TMemIniFile> file;
    try {
        file = std::make_unique<kx::TMemIniFile>(path);
    } catch (const EKXError &error) {
        m_host.App().ReportUnreadableSettingsFile(path, error.Message());
        file = std::make_unique<kx::TMemIniFile>();
    }
    kx::TMemIniFile &ini = *file;

    ZelWin::TWindowPlacement placement;
    const QRect now = m_window.geometry();
    placement.Left = now.x();
    placement.Top = now.y();
    placement.Width = now.width();
    placement.Height = now.height();
    placement.WindowState = ZelWin::wsMaximized;
    if (ZelWin::ReadPlacementSection(ini, KXUserIni::SectionWindow.toString(), placement)) {
        const QList<ZelWin::TMonitorArea> monitors = ZelWin::SystemMonitors();
        if (!monitors.isEmpty()) {
            const ZelWin::TRestoredPlacement restored =
                ZelWin::RestorePlacement(placement, true, monitors, ZelWin::PrimaryMonitorIndex());
            m_window.setGeometry(restored.Bounds.Left, restored.Bounds.Top, restored.Bounds.Width,
                                 restored.Bounds.Height);
            m_startMaximized = restored.Maximized;
        }
    }

    TKXData &data = m_host.App().Project().Data();
    // What the file does not say, the monitor takes from the defaults of a first
    // start (30 days, 1 shift, a window ending today, the filters' first fields), not
    // from an index that has not been set up yet.
    KXUserIni::TUserIniValues current = Values();
    const KXUserIni::TUserIniValues firstStart;
    current.Days = firstStart.Days;
    current.Shifts = firstStart.Shifts;
    current.Filters = firstStart.Filters;
    current.EndDate = kx::Date() + KXMeasFile::LastSecondOfDay;
    KXUserIni::TUserIniLimits limits;
    limits.MinTreeWidth = TKXMProjectBrowser::FilesPanelMinWidth;
    limits.MinFilesHeight = TKXMProjectBrowser::FilesPanelMinHeight;
    const KXUserIni::TUserIniValues values = KXUserIni::ReadUserIniValues(ini, current, kx::Date(), limits);

    m_treeWidth = values.TreeWidth;
    m_browser.SetFilesHeight(values.FilesHeight);
    m_design.SetKeptWidth(values.DesignWidth);
    m_area.ScanPage()->SetListWidth(values.ScanListWidth);
    m_host.ApplyPanelSizes();
    m_host.SelectLayout(values.RecentObject, false);
    data.SetFilterDays(values.Days);
    data.SetFilterShifts(values.Shifts);
    data.SetStartDate(values.StartDate);
    data.SetEndDate(values.EndDate);
    for (int i = 0; i < int(values.Filters.size()); ++i)
        if (TKXFilter *filter = data.GetFilter(i))
            filter->SetField(values.Filters[size_t(i)]);
    m_host.App().SetRecentSampleCount(values.RecentSelectionMode);
}

bool TKXMWindowMemory::Write()
{
    // The station's settings first. Either file failing must not cost the other: the
    // first failure is raised once both have been tried. A file that could not be read
    // at the start was reported then, once, and keeps what it holds.
    std::exception_ptr failure;
    bool saved = true;
    const auto attempt = [&](const std::function<void()> &write) {
        try {
            write();
        } catch (const EKxIniWriteError &error) {
            if (m_host.App().UnreadableSettingsFiles().contains(error.FileName())) {
                saved = false;
                KXConst::AddLog(QStringLiteral("Settings not saved"), error.Message());
            } else if (!failure) {
                failure = std::current_exception();
            }
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    attempt([this] { m_host.App().WriteSettings(); });
    attempt([this] {
        const QString path = Path(true);
        if (m_host.App().UnreadableSettingsFiles().contains(path))
            throw EKxIniWriteError(
                QStringLiteral("The file %1 could not be read at the start and is therefore not written").arg(path),
                path);
        kx::TMemIniFile ini(path);
        const QList<ZelWin::TMonitorArea> monitors = ZelWin::SystemMonitors();
        ZelWin::WritePlacementSection(ini, KXUserIni::SectionWindow.toString(),
                                      ZelWin::PlacementToStore(ZelWinForms::GeometryOf(m_window), monitors));

        m_treeWidth = m_browser.width();
        m_browser.KeepFilesHeight();
        m_design.KeepWidth();
        const KXUserIni::TUserIniValues values = Values();
        KXUserIni::WriteUserIniValues(ini, values, kx::Now());
        ini.UpdateFile();
    });
    if (failure)
        std::rethrow_exception(failure);
    return saved;
}
