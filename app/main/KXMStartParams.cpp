/*
 * Applies the command-line parameters to the main window in two steps. Apply runs at the first
 * show: ResolveStartParams turns the raw list into optional values, and each value that is present
 * drives the host, the project browser, the top band or the report. ApplyView runs at the first
 * activation and sets the screen mode once. Window bounds go through the model's ApplyWindowParam,
 * which changes a copy of the window's rectangle that is applied only when it reports a change.
 */
#include "app/main/KXMStartParams.h"

#include "app/main/KXMHost.h"
#include "app/main/KXMPageNavigation.h"
#include "app/main/KXMProjectBrowser.h"
#include "app/main/KXMTopBand.h"
#include "app/model/KXStartParams.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/project/KXProject.h"
#include "core/common/ZelWin.h"
#include "layout/render/KXReport.h"

#include <QScreen>
#include <QToolButton>

using namespace KXStartParams;

namespace {

// The left, top, width and height carry over unchanged in both directions.
TRect RectOf(const QRect &r) { return TRect::Bounds(r.x(), r.y(), r.width(), r.height()); }

QRect QRectOf(const TRect &r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

} // namespace

TKXMStartParams::TKXMStartParams(const TParts &parts)
    : m_window(parts.Window), m_host(parts.Host), m_browser(parts.Browser), m_navigation(parts.Navigation),
      m_topBand(parts.TopBand)
{}

void TKXMStartParams::Apply()
{
    const QStringList &params = m_host.App().StartParams();
    TKXReport &report = m_host.App().Report();
    TKXData &data = m_host.App().Project().Data();
    const TStartValues values = ResolveStartParams(params, report.PageSetup().PageSize, m_host.App().TCPPort());

    if (values.Layout)
        m_host.SelectLayout(*values.Layout, false);
    // When both days and shifts are given, shifts come second, so the filter ends on shifts.
    if (values.Days) {
        data.SetDateTimeFilter(dtfDays);
        data.SetFilterDays(*values.Days);
        m_browser.SetDaysText(*values.Days);
        m_browser.UpdateFilterPanels();
    }
    if (values.Shifts) {
        data.SetDateTimeFilter(dtfShifts);
        data.SetFilterShifts(*values.Shifts);
        m_browser.SetDaysText(*values.Shifts);
        m_browser.UpdateFilterPanels();
    }
    // A project that the tree does not hold is ignored, and so are the page and live-mode values
    // that depend on it.
    QTreeWidgetItem *node = values.Project ? m_browser.FindTreeItem(*values.Project) : nullptr;
    // The port is set before the project is chosen.
    if (values.TCPPort)
        m_host.App().SetTCPPort(*values.TCPPort);
    if (node) {
        emit ProjectChosen(node, values.AutoRefresh);
        if (values.Page) {
            m_defaultPage = *values.Page;
            m_host.GoToPage(m_defaultPage);
        }
        // The button is clicked only when it is not checked, so the click always turns live mode
        // on.
        if (values.AutoRefresh && !m_topBand.TimerButton()->isChecked())
            m_topBand.TimerButton()->click();
    }
    // The bounds are applied in the order LEFT, TOP, WIDTH, HEIGHT, and each one only when given.
    const struct
    {
        QStringView Name;
        int Kind;
    } windowParams[] = {{u"LEFT", wpLeft}, {u"TOP", wpTop}, {u"WIDTH", wpWidth}, {u"HEIGHT", wpHeight}};
    for (const auto &param : windowParams)
        if (HasParam(params, param.Name))
            ApplyWindowParam(param.Kind, ParamValue(params, param.Name));
    // Only a different page size reloads the page objects and repaints the monitor.
    if (values.PageSize && *values.PageSize != report.PageSetup().PageSize) {
        report.PageSetup().PageSize = *values.PageSize;
        m_host.LoadPageObjects();
        m_host.RepaintMonitor();
    }
    if (QWidget *host = m_navigation.FullScreenHost();
        host && host->isVisible() && m_navigation.ScreenMode() == smFullWindow)
        host->setGeometry(m_window.geometry());
}

void TKXMStartParams::ApplyWindowParam(int kind, const QString &value)
{
    // A blank value leaves the window as it is.
    if (value.trimmed().isEmpty())
        return;
    // A maximized, full-screen or minimized window returns to the normal state first, so the new
    // rectangle applies to a normal window.
    if (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        m_window.setWindowState(Qt::WindowNoState);
    TRect bounds = RectOf(m_window.geometry());
    const QScreen *where = m_window.screen();
    // Without a screen the window is held only to a 32768 by 32768 area at the origin.
    const TRect available = where ? RectOf(where->availableGeometry()) : TRect::Bounds(0, 0, 1 << 15, 1 << 15);
    // The smallest size is the larger of the size hint and the toolkit's minimum window size,
    // taken per dimension.
    const QSize smallest =
        m_window.minimumSizeHint().expandedTo(QSize(ZelWin::MinWindowWidth, ZelWin::MinWindowHeight));
    if (KXStartParams::ApplyWindowParam(TWindowParam(kind), value, bounds, available,
                                        {smallest.width(), smallest.height()}))
        m_window.setGeometry(QRectOf(bounds));
}

void TKXMStartParams::ApplyView()
{
    // The list is taken by reference because RemoveParam changes the application's own list.
    QStringList &params = m_host.App().StartParams();
    if (!HasParam(params, u"VIEW"))
        return;
    const int mode = ViewParam(ParamValue(params, u"VIEW"));
    // The parameter acts at the first activation only.
    RemoveParam(params, u"VIEW");
    m_navigation.SetScreenMode(mode);
}
