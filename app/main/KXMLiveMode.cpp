#include "app/main/KXMLiveMode.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXExceptionDlg.h"
#include "app/main/KXMLiveRefresh.h"
#include "app/main/KXMHost.h"
#include "app/main/KXMPageNavigation.h"
#include "app/main/KXMProjectBrowser.h"
#include "app/main/KXMStatusPanels.h"
#include "app/main/KXMTopBand.h"
#include "app/model/KXMLiveMessage.h"
#include "app/model/KXMViewRules.h"
#include "app/model/KXStartParams.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxPath.h"
#include "layout/render/KXReport.h"

#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The MEASID of the record `cursor` stands on; empty at the end.
QString MeasIDAt(const kx::TKxCursor &cursor) { return cursor.Eof() ? QString() : cursor.AsString(TKXData::dfMeasID); }

// The newest file of the index before a refresh: the first record DataSet shows.
QString NewestMeasID(const TKXData &data)
{
    kx::TKxCursor records(data.DataSet());
    records.First();
    return MeasIDAt(records);
}

// The entry of the status bar's warning list about live notices.
const QString LiveWarningPrefix = QStringLiteral("Live notice");

// Stands in for the message box while a notice is handled: a box would hold the
// network path until someone answers it, at a station where nobody may be. What it
// would say goes to the session log; a question gets its cautious answer.
class TLiveNoticeMsgSink : public KXMsg::TKXMsgSink
{
public:
    int MsgDlg(const QString &msg, KXMsg::TMsgDlgButtons buttons) override
    {
        KXConst::AddLog(LiveWarningPrefix, msg);
        Last = msg;
        if (buttons.Contains(KXMsg::mbCancel))
            return KXMsg::mrCancel;
        if (buttons.Contains(KXMsg::mbNo))
            return KXMsg::mrNo;
        return KXMsg::mrOk;
    }
    QString Last;
};

} // namespace

TKXMLiveMode::TKXMLiveMode(const TParts &parts)
    : QObject(&parts.Window), m_host(parts.Host), m_browser(parts.Browser), m_navigation(parts.Navigation),
      m_topBand(parts.TopBand), m_status(parts.Status)
{
    m_timer = new QTimer(&parts.Window);
    m_timer->setObjectName(QStringLiteral("RefreshTimer"));
    m_refresh = new TKXMLiveRefresh(m_timer, &parts.Window);
    connect(m_refresh, &TKXMLiveRefresh::Ticked, this, &TKXMLiveMode::Tick);
    connect(m_refresh, &TKXMLiveRefresh::NoticeArrived, this, &TKXMLiveMode::HandleNotice);
    connect(m_refresh, &TKXMLiveRefresh::StatusChanged, this,
            [this](const QString &text) { m_status.SetLiveText(text); });
    connect(m_topBand.TimerButton(), &QToolButton::clicked, this, [this] { Toggle(); });
}

void TKXMLiveMode::SetInterval(int seconds) { m_timer->setInterval(seconds * 1000); }

void TKXMLiveMode::SetWarning(const QString &text)
{
    // The notices' entry of the warning list replaces the one before; the list
    // separates its entries by ", ", so the text holds none.
    const QString others = KXMViewRules::RemoveStatusWarning(m_status.Warnings(), LiveWarningPrefix);
    QString entry = KXMLive::DisplayText(text).simplified();
    entry.replace(QStringLiteral(", "), QStringLiteral("; "));
    entry = LiveWarningPrefix + QStringLiteral(": ") + entry;
    m_status.SetWarnings(others.isEmpty() ? entry : others + QStringLiteral(", ") + entry);
}

void TKXMLiveMode::Toggle()
{
    // One click means what the button shows: down, live mode goes off with whatever
    // of it still runs; up, it comes on by the settings' method.
    if (m_on) {
        Stop();
    } else {
        const TKXSettings &settings = m_host.App().Settings();
        QString error;
        if (settings.LiveMethod == lmTCP) {
            // The port first: live mode is switched on only once something listens.
            m_refresh->SetMessageEnd(settings.LiveTCPMessageEnd);
            if (m_refresh->Listen(m_host.App().TCPPort(), error))
                SetOn(true);
            else
                SetOn(false);
        } else {
            SetOn(true);
            m_refresh->StartTimer();
        }
        if (!error.isEmpty()) {
            KXConst::AddLog(QStringLiteral("Live refresh"), error);
            throw EInOutError(error);
        }
        // A file picked by hand gives way to the newest at once, as at every tick.
        if (m_host.App().RecentSampleCount() == -1)
            m_browser.SetRecentMode(1);
    }
    if (!m_host.App().Project().SubSEQNames().isEmpty())
        emit NewestFilesArrived();
    m_host.RepaintMonitor();
}

void TKXMLiveMode::Stop()
{
    m_refresh->StopTimer();
    m_refresh->Close();
    SetOn(false);
}

void TKXMLiveMode::SetOn(bool on)
{
    m_on = on;
    TKXReport &report = m_host.App().Report();
    TKXData &data = m_host.App().Project().Data();
    if (on) {
        report.SetContentFilter(m_host.App().Settings().LiveContent);
        data.SetIgnoreCount(m_host.App().Settings().LiveSampleOffset);
    } else {
        report.SetContentFilter(lcfShowAll);
        report.SetWarning(QString());
        data.SetIgnoreCount(0);
        m_status.RemoveWarning(LiveWarningPrefix);
    }
    m_topBand.TimerButton()->setChecked(on);
    UpdateStatus();
    emit StateChanged(on);
}

void TKXMLiveMode::UpdateStatus()
{
    // The panel holds the TCP server's state (listening, connected, received) and
    // nothing else: the timer refresh shows only in the tool button.
    if (!m_refresh->Listening())
        m_status.SetLiveText(QString());
}

void TKXMLiveMode::Tick()
{
    try {
        RefreshFiles();
    } catch (...) {
        // The timer starts again all the same (the controller sees to it) unless live
        // mode went off; the user learns what stopped this refresh, and so does the
        // session log.
        const std::exception_ptr error = std::current_exception();
        KXConst::AddLog(QStringLiteral("Live refresh error"), ExceptionMessage(error));
        ReportException(error, QStringLiteral("RefreshTimer"));
    }
}

void TKXMLiveMode::RefreshFiles()
{
    TKXProject &project = m_host.App().Project();
    // Nothing to watch without a project, or a folder of projects, in the tree. A folder
    // whose data folder was empty at start has no project loaded yet: it is watched.
    if (project.SubSEQNames().isEmpty())
        return;
    TKXData &data = project.Data();
    const int page = m_host.CurrentPage();
    // A file picked by hand gives way to the newest at every tick.
    const bool picked = m_host.App().RecentSampleCount() == -1;
    if (picked)
        m_browser.SetRecentMode(1);
    const QString newestBefore = NewestMeasID(data);

    // Every tick scans the folder: a share or a coarse file system may keep the folder's
    // time across a new file. With nothing new, the same date window and the newest
    // files shown as they were read, the page stays as it is.
    const bool addNew = data.LoadOrder() == loTopDown;
    const bool unchanged = data.FilterText() == data.DataSet().Filter() && !picked;
    const int totalBefore = data.TotalCount();
    const kx::TDateTime stampBefore = data.MaxFileTimeStamp();
    data.LoadFiles(project.SubSEQNames(), addNew ? lmAddNewFiles : lmUpdateAll);
    if (addNew && unchanged && data.TotalCount() == totalBefore && data.MaxFileTimeStamp() == stampBefore
        && !data.SelectedFilesChanged()) {
        data.UpdateFilter(); // the scan lifted it
        return;
    }

    data.UpdateFilter();
    emit NewestFilesArrived();
    data.LocateFirstSelected();
    if (MeasIDAt(data.DataSet()) != newestBefore)
        NewFile();
    ++m_refreshCount;
    if (addNew)
        m_host.RepaintMonitor();
    else
        m_host.GoToPage(page);
}

void TKXMLiveMode::NewFile()
{
    if (QWidget *host = m_navigation.FullScreenHost(); host && m_navigation.ScreenMode() != smNormal)
        host->activateWindow();
    // The main script's "OnNewFile" hears of it; during a refresh the timer is stopped.
    if (OnNewFile)
        OnNewFile(m_timer->isActive());
}

void TKXMLiveMode::HandleNotice(const TKXMLiveNotice &notice)
{
    TLiveNoticeMsgSink sink;
    try {
        {
            const KXMsg::TKXMsgSinkScope scope(sink);
            ShowNotice(notice);
        }
        if (sink.Last.isEmpty())
            m_status.RemoveWarning(LiveWarningPrefix);
        else
            SetWarning(sink.Last);
    } catch (...) {
        // Told in the session log and the status bar, never in a box: the notices that
        // follow must not wait for someone to close it.
        const QString message = ExceptionMessage(std::current_exception());
        KXConst::AddLog(QStringLiteral("Live notice error"), message);
        SetWarning(message);
        m_host.RepaintMonitor();
    }
}

void TKXMLiveMode::ShowNotice(const TKXMLiveNotice &notice)
{
    TKXProject &project = m_host.App().Project();
    TKXData &data = project.Data();
    TKXReport &report = m_host.App().Report();

    report.SetWarning(notice.Warning);
    const int page = project.GroupCount() > 0 ? m_host.CurrentPage() : 0;
    if (m_host.App().RecentSampleCount() == -1)
        m_browser.SetRecentMode(1);

    if (!notice.Seq.isEmpty()) {
        // Only a node of the tree: a name that leads outside it finds none.
        if (QTreeWidgetItem *node = m_browser.FindTreeItem(notice.Seq)) {
            m_browser.SelectTreeItem(node);
        } else {
            data.Clear();
            if (report.Warning().isEmpty())
                report.SetWarning(ZelLang::LangText(ZelLang::txtFileNotFound) + QStringLiteral(":\r\n")
                                  + KXMLive::DisplayText(notice.Seq));
        }
    } else if (project.SubSEQNames().isEmpty()) {
        // A notice that found nothing left no project: this one starts afresh with the
        // project the tree shows.
        if (QTreeWidgetItem *node = m_browser.Tree()->currentItem())
            m_browser.SelectTreeItem(node);
    } else {
        data.LoadFiles(project.SubSEQNames(), data.LoadOrder() == loTopDown ? lmAddNewFiles : lmUpdateAll);
    }

    data.UpdateFilter();
    data.UnselectAllRecords();
    data.Select(KXMLive::SelectPattern(notice.FileName));
    emit NoticeSelected();
    const bool found = data.LocateFirstSelected();
    if (!found) {
        emit NoticeFoundNothing();
        if (report.Warning().isEmpty())
            report.SetWarning(m_host.App().Settings().LiveMessage_FileNotFound + QStringLiteral("\r\n")
                              + KXMLive::DisplayText(kx::ChangeFileExt(notice.FileName, u"")));
    }
    ++m_noticeCount;

    const QStringList &params = m_host.App().StartParams();
    if (page > 0)
        m_host.GoToPage(page);
    else if (KXStartParams::HasParam(params, u"PAGE"))
        m_host.GoToPage(
            KXStartParams::ParamNumber(KXStartParams::ParamValue(params, u"PAGE")).value_or(m_host.CurrentPage()));
    else
        m_host.RepaintMonitor();
}
