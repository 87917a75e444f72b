// Live refresh: the page follows new measurements, picked up by the refresh timer or
// announced over TCP.
//
// A station is left alone with live mode on for weeks, so no miss may stick: a tick
// or a notice that finds nothing leaves a page that says so, and the next tick or
// notice starts afresh from the project the tree shows. Nothing on the network path
// waits for a user: what a message box would say during a notice goes to the session
// log and the status bar's warning.
#include "app/main/KXMMain.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXExceptionDlg.h"
#include "app/main/KXMFullScreenHost.h"
#include "app/main/KXMLiveRefresh.h"
#include "app/main/KXMStatusPanels.h"
#include "app/main/KXMTopBand.h"
#include "app/model/KXMViewRules.h"
#include "app/settings/KXMApp.h"
#include "app/model/KXStartParams.h"
#include "core/KXData.h"
#include "core/KXMsg.h"
#include "core/KXProject.h"
#include "core/KXSessionLog.h"
#include "core/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxPath.h"
#include "layout/KXReport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The MEASID of the record `cursor` stands on; empty at the end.
QString MeasIDAt(const kx::TKxCursor &cursor)
{
    return cursor.Eof() ? QString() : cursor.AsString(TKXData::dfMeasID);
}

// The newest file of the index before a refresh: the first record DataSet shows.
QString NewestMeasID(const TKXData &data)
{
    kx::TKxCursor records(data.DataSet());
    records.First();
    return MeasIDAt(records);
}

// The entry of the status bar's warning list about live notices.
const QString LiveWarningPrefix = QStringLiteral("Live notice");

// Puts `text` as the live notices' entry into the warning list, replacing the one
// before; the list separates its entries by ", ", so the text holds none.
void SetLiveWarning(TMainForm &form, const QString &text)
{
    const QString others = KXMViewRules::RemoveStatusWarning(form.StatusWarning(), LiveWarningPrefix);
    QString entry = KXMLive::DisplayText(text).simplified();
    entry.replace(QStringLiteral(", "), QStringLiteral("; "));
    entry = LiveWarningPrefix + QStringLiteral(": ") + entry;
    form.SetStatusWarning(others.isEmpty() ? entry : others + QStringLiteral(", ") + entry);
}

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

void TMainForm::CreateLiveRefresh()
{
    FLive = new TKXMLiveRefresh(RefreshTimer, this);
    FLive->OnTick = [this] { RefreshTimerTimer(); };
    FLive->OnNotice = [this](const TKXMLiveNotice &notice) { HandleLiveNotice(notice); };
    FLive->OnStatus = [this](const QString &text) { FStatus->SetLiveText(text); };
    connect(FTopBand->TimerButton(), &QToolButton::clicked, this, [this] { ToolBtnTimerClick(); });
}

bool TMainForm::LiveMode() const
{
    return FLiveMode;
}

void TMainForm::ToolBtnTimerClick()
{
    // One click means what the button shows: down, live mode goes off with whatever
    // of it still runs; up, it comes on by the settings' method.
    if (FLiveMode) {
        StopLiveMode();
    } else {
        const TKXSettings &settings = FApp->Settings();
        QString error;
        if (settings.LiveMethod == lmTCP) {
            // The port first: live mode is switched on only once something listens.
            FLive->SetMessageEnd(settings.LiveTCPMessageEnd);
            if (FLive->Listen(FApp->TCPPort(), error))
                SetLiveMode(true);
            else
                SetLiveMode(false);
        } else {
            SetLiveMode(true);
            FLive->FolderWatch().Reset(); // the first tick looks at the folder
            FLive->StartTimer();
        }
        if (!error.isEmpty()) {
            KXConst::AddLog(QStringLiteral("Live refresh"), error);
            throw EInOutError(error);
        }
        // A file picked by hand gives way to the newest at once, as at every tick.
        if (FApp->RecentSampleCount() == -1)
            FBrowser->SetRecentMode(1);
    }
    if (!FApp->Project().SubSEQNames().isEmpty()) {
        SelectRecentFiles();
        LoadSelection();
    }
    RepaintMonitor();
}

void TMainForm::StopLiveMode()
{
    FLive->StopTimer();
    FLive->Close();
    SetLiveMode(false);
}

void TMainForm::SetLiveMode(bool on)
{
    FLiveMode = on;
    TKXReport &report = FApp->Report();
    TKXData &data = FApp->Project().Data();
    if (on) {
        report.SetContentFilter(FApp->Settings().LiveContent);
        data.SetIgnoreCount(FApp->Settings().LiveSampleOffset);
    } else {
        report.SetContentFilter(lcfShowAll);
        report.SetWarning(QString());
        data.SetIgnoreCount(0);
        RemoveStatusWarning(LiveWarningPrefix);
        FLiveNoticeState.clear();
    }
    FTopBand->TimerButton()->setChecked(on);
    UpdateLiveStatus();
    UpdateMenus();
}

void TMainForm::UpdateLiveStatus()
{
    // Live mode shows in the status bar, whichever way it works: marked while it is on,
    // with the TCP server's own state (listening, connected, received) or the timer's
    // interval.
    FStatus->SetLiveMarked(FLiveMode);
    if (FLive->Listening())
        return;
    const QString text = FLiveMode ? ZelLang::LangText(ZelLang::txtAutoRefresh)
                                         + QStringLiteral(" (%1 s)").arg(RefreshTimer->interval() / 1000.0)
                                   : QString();
    FStatus->SetLiveText(text);
}

void TMainForm::RefreshTimerTimer()
{
    try {
        RefreshLive();
    } catch (...) {
        // The timer starts again all the same (the controller sees to it) unless live
        // mode went off; the user learns what stopped this refresh, and so does the
        // session log.
        const std::exception_ptr error = std::current_exception();
        KXConst::AddLog(QStringLiteral("Live refresh error"), ExceptionMessage(error));
        ReportException(error, QStringLiteral("RefreshTimer"));
    }
}

void TMainForm::RefreshLive()
{
    TKXProject &project = FApp->Project();
    // Nothing to watch without a project, or a folder of projects, in the tree. A folder
    // whose data folder was empty at start has no project loaded yet: it is watched.
    if (project.SubSEQNames().isEmpty())
        return;
    TKXData &data = project.Data();
    const int page = CurrentPage();
    // A file picked by hand gives way to the newest at every tick.
    const bool picked = FApp->RecentSampleCount() == -1;
    if (picked)
        FBrowser->SetRecentMode(1);
    const QString newestBefore = NewestMeasID(data);

    const bool addNew = data.LoadOrder() == loTopDown;
    // A data folder of tens of thousands of files is scanned only when it may hold a
    // new one; with nothing new, the same date window and the newest files shown, the
    // page stays as it is.
    const bool sameWindow = data.FilterText() == data.DataSet().Filter();
    const bool unchanged = sameWindow && !picked;
    if (addNew && !FLive->FolderWatch().MustScan(data.Directory(), QDateTime::currentMSecsSinceEpoch())) {
        if (unchanged)
            return;
    } else {
        const int totalBefore = data.TotalCount();
        const kx::TDateTime stampBefore = data.MaxFileTimeStamp();
        data.LoadFiles(project.SubSEQNames(), addNew ? lmAddNewFiles : lmUpdateAll);
        if (addNew && unchanged && data.TotalCount() == totalBefore && data.MaxFileTimeStamp() == stampBefore) {
            data.UpdateFilter(); // the scan lifted it
            return;
        }
    }

    data.UpdateFilter();
    SelectRecentFiles();
    LoadSelection();
    data.LocateFirstSelected();
    if (MeasIDAt(data.DataSet()) != newestBefore)
        DoNewFile();
    ++FLiveRefreshCount;
    if (addNew)
        RepaintMonitor();
    else
        GoToPage(page);
}

void TMainForm::DoNewFile()
{
    if (FScreenMode != smNormal && FFullScreenHost)
        FFullScreenHost->activateWindow();
    // The main script's "OnNewFile" hears of it; during a refresh the timer is stopped.
    if (OnNewFile)
        OnNewFile(RefreshTimer->isActive());
}

void TMainForm::HandleLiveNotice(const TKXMLiveNotice &notice)
{
    TLiveNoticeMsgSink sink;
    try {
        {
            const KXMsg::TKXMsgSinkScope scope(sink);
            ShowLiveNotice(notice);
        }
        if (sink.Last.isEmpty())
            RemoveStatusWarning(LiveWarningPrefix);
        else
            SetLiveWarning(*this, sink.Last);
    } catch (...) {
        // Told in the session log and the status bar, never in a box: the notices that
        // follow must not wait for someone to close it.
        const QString message = ExceptionMessage(std::current_exception());
        KXConst::AddLog(QStringLiteral("Live notice error"), message);
        SetLiveWarning(*this, message);
        RepaintMonitor();
    }
}

QString TMainForm::LiveNoticeState(const QString &message) const
{
    // What a notice depends on besides the data folder: when all of it is as the last
    // notice left it, the same notice again would show the same page.
    const TKXProject &project = FApp->Project();
    const TKXData &data = project.Data();
    const QFileInfo projectFile(project.LoadedFileName());
    return QStringList{message,
                       FBrowser->SelectedTreePath(),
                       project.SEQName(),
                       projectFile.exists() ? QString::number(projectFile.lastModified().toMSecsSinceEpoch())
                                                  + u'/' + QString::number(projectFile.size())
                                            : QString(),
                       data.FilterText(),
                       QString::number(FApp->RecentSampleCount()),
                       QString::number(data.TotalCount()),
                       QString::number(data.SelectedCount()),
                       QString::number(CurrentPage()),
                       FApp->Report().Warning()}
        .join(QChar(0));
}

void TMainForm::ShowLiveNotice(const TKXMLiveNotice &notice)
{
    TKXProject &project = FApp->Project();
    TKXData &data = project.Data();
    TKXReport &report = FApp->Report();

    // The same notice again, with nothing changed since, would show the same page: a
    // gauge that repeats itself costs nothing.
    const bool folderSeen =
        !FLive->NoticeFolderWatch().MustScan(data.Directory(), QDateTime::currentMSecsSinceEpoch());
    if (folderSeen && !FLiveNoticeState.isEmpty() && FLiveNoticeState == LiveNoticeState(notice.Message)) {
        ++FLiveNoticeCount;
        return;
    }
    FLiveNoticeState.clear();

    report.SetWarning(notice.Warning);
    const int page = project.GroupCount() > 0 ? CurrentPage() : 0;
    if (FApp->RecentSampleCount() == -1)
        FBrowser->SetRecentMode(1);

    if (!notice.Seq.isEmpty()) {
        // Only a node of the tree: a name that leads outside it finds none.
        if (QTreeWidgetItem *node = FBrowser->FindTreeItem(notice.Seq)) {
            FBrowser->SelectTreeItem(node);
        } else {
            data.Clear();
            if (report.Warning().isEmpty())
                report.SetWarning(ZelLang::LangText(ZelLang::txtFileNotFound) + QStringLiteral(":\r\n")
                                  + KXMLive::DisplayText(notice.Seq));
        }
    } else if (project.SubSEQNames().isEmpty()) {
        // A notice that found nothing left no project: this one starts afresh with the
        // project the tree shows.
        if (QTreeWidgetItem *node = FBrowser->Tree()->currentItem())
            FBrowser->SelectTreeItem(node);
    } else {
        data.LoadFiles(project.SubSEQNames(), data.LoadOrder() == loTopDown ? lmAddNewFiles : lmUpdateAll);
    }

    data.UpdateFilter();
    data.UnselectAllRecords();
    data.Select(KXMLive::SelectPattern(notice.FileName));
    LoadSelection();
    const bool found = data.LocateFirstSelected();
    if (!found) {
        ClearProjectView();
        ClearPage();
        if (report.Warning().isEmpty())
            report.SetWarning(FApp->Settings().LiveMessage_FileNotFound + QStringLiteral("\r\n")
                              + KXMLive::DisplayText(kx::ChangeFileExt(notice.FileName, u"")));
    }
    ++FLiveNoticeCount;

    const QStringList &params = FApp->StartParams();
    if (page > 0)
        GoToPage(page);
    else if (KXStartParams::HasParam(params, u"PAGE"))
        GoToPage(KXStartParams::ParamNumber(KXStartParams::ParamValue(params, u"PAGE")).value_or(CurrentPage()));
    else
        RepaintMonitor();
    // A notice that found nothing is never skipped: the next one starts afresh.
    if (found)
        FLiveNoticeState = LiveNoticeState(notice.Message);
}
