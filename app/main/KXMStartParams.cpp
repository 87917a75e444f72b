#include "app/main/KXMStartParams.h"

#include "app/main/KXMMain.h"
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

TRect RectOf(const QRect &r) { return TRect::Bounds(r.x(), r.y(), r.width(), r.height()); }

QRect QRectOf(const TRect &r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

} // namespace

TKXMStartParams::TKXMStartParams(TMainForm &form, TKXMTopBand &topBand) : m_form(form), m_topBand(topBand) {}

void TKXMStartParams::Apply()
{
    const QStringList &params = m_form.App().StartParams();
    TKXReport &report = m_form.App().Report();
    TKXData &data = m_form.App().Project().Data();
    const TStartValues values = ResolveStartParams(params, report.PageSetup().PageSize, m_form.App().TCPPort());

    if (values.Layout)
        m_form.SelectLayout(*values.Layout, false);
    if (values.Days) {
        data.SetDateTimeFilter(dtfDays);
        data.SetFilterDays(*values.Days);
        m_form.Browser().SetDaysText(*values.Days);
        m_form.Browser().UpdateFilterPanels();
    }
    if (values.Shifts) {
        data.SetDateTimeFilter(dtfShifts);
        data.SetFilterShifts(*values.Shifts);
        m_form.Browser().SetDaysText(*values.Shifts);
        m_form.Browser().UpdateFilterPanels();
    }
    QTreeWidgetItem *node = values.Project ? m_form.Browser().FindTreeItem(*values.Project) : nullptr;
    if (values.TCPPort)
        m_form.App().SetTCPPort(*values.TCPPort);
    if (node) {
        m_form.SelectStartProject(node, values.AutoRefresh);
        if (values.Page) {
            m_defaultPage = *values.Page;
            m_form.GoToPage(m_defaultPage);
        }
        if (values.AutoRefresh && !m_topBand.TimerButton()->isChecked())
            m_topBand.TimerButton()->click();
    }
    const struct
    {
        QStringView Name;
        int Kind;
    } windowParams[] = {{u"LEFT", wpLeft}, {u"TOP", wpTop}, {u"WIDTH", wpWidth}, {u"HEIGHT", wpHeight}};
    for (const auto &param : windowParams)
        if (HasParam(params, param.Name))
            ApplyWindowParam(param.Kind, ParamValue(params, param.Name));
    if (values.PageSize && *values.PageSize != report.PageSetup().PageSize) {
        report.PageSetup().PageSize = *values.PageSize;
        m_form.LoadPageObjects();
        m_form.RepaintMonitor();
    }
    if (QWidget *host = m_form.FullScreenHost(); host && host->isVisible() && m_form.ScreenMode() == smFullWindow)
        host->setGeometry(m_form.geometry());
}

void TKXMStartParams::ApplyWindowParam(int kind, const QString &value)
{
    if (value.trimmed().isEmpty())
        return;
    if (m_form.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        m_form.setWindowState(Qt::WindowNoState);
    TRect bounds = RectOf(m_form.geometry());
    const QScreen *where = m_form.screen();
    const TRect available = where ? RectOf(where->availableGeometry()) : TRect::Bounds(0, 0, 1 << 15, 1 << 15);
    const QSize smallest = m_form.minimumSizeHint().expandedTo(QSize(ZelWin::MinWindowWidth, ZelWin::MinWindowHeight));
    if (KXStartParams::ApplyWindowParam(TWindowParam(kind), value, bounds, available,
                                        {smallest.width(), smallest.height()}))
        m_form.setGeometry(QRectOf(bounds));
}

void TKXMStartParams::ApplyView()
{
    QStringList &params = m_form.App().StartParams();
    if (!HasParam(params, u"VIEW"))
        return;
    const int mode = ViewParam(ParamValue(params, u"VIEW"));
    // The parameter acts at the first activation only.
    RemoveParam(params, u"VIEW");
    m_form.SetScreenMode(mode);
}
