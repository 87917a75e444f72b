// Live refresh: the page follows new measurements, picked up by the refresh timer or
// announced over TCP.
#include "app/main/KXMMain.h"

#include "app/dialogs/KXExceptionDlg.h"
#include "app/main/KXMLiveRefresh.h"
#include "app/settings/KXMApp.h"
#include "app/settings/KXStartParams.h"
#include "core/KXData.h"
#include "core/KXProject.h"
#include "core/KXSessionLog.h"
#include "core/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxPath.h"
#include "layout/KXReport.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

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

} // namespace

void TMainForm::CreateLiveRefresh()
{
    FLive = new TKXMLiveRefresh(RefreshTimer, this);
    FLive->OnTick = [this] { RefreshTimerTimer(); };
    FLive->OnNotice = [this](const TKXMLiveNotice &notice) { HandleLiveNotice(notice); };
    FLive->OnStatus = [this](const QString &text) {
        StatusPanelLive->setText(text);
        StatusPanelLive->setToolTip(text);
    };
    connect(ToolBtnTimer, &QToolButton::clicked, this, [this] { ToolBtnTimerClick(); });
}

bool TMainForm::LiveMode() const
{
    return FLiveMode;
}

void TMainForm::ToolBtnTimerClick()
{
    const TKXSettings &settings = FApp->Settings();
    QString error;
    if (settings.LiveMethod == lmTCP) {
        if (FLive->Listening()) {
            FLive->Close();
            SetLiveMode(false);
        } else {
            // The port first: live mode is switched on only once something listens.
            FLive->SetMessageEnd(settings.LiveTCPMessageEnd);
            if (FLive->Listen(FApp->TCPPort(), error))
                SetLiveMode(true);
            else
                SetLiveMode(false);
        }
    } else {
        if (FLive->TimerRunning()) {
            FLive->StopTimer();
            SetLiveMode(false);
        } else {
            SetLiveMode(true);
            FLive->FolderWatch().Reset(); // the first tick looks at the folder
            FLive->StartTimer();
        }
    }
    if (!FApp->Project().SEQName().isEmpty()) {
        FApp->Project().Data().SelectRecentFiles(FApp->RecentSampleCount());
        LoadSelection();
    }
    RepaintMonitor();
    if (!error.isEmpty()) {
        KXConst::AddLog(QStringLiteral("Live refresh"), error);
        throw EInOutError(error);
    }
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
    }
    ToolBtnTimer->setChecked(on);
    UpdateMenus();
}

void TMainForm::RefreshTimerTimer()
{
    try {
        RefreshLive();
    } catch (...) {
        // The timer starts again all the same (the controller sees to it); the user
        // learns what stopped this refresh, and so does the session log.
        const std::exception_ptr error = std::current_exception();
        KXConst::AddLog(QStringLiteral("Live refresh error"), ExceptionMessage(error));
        ReportException(error, QStringLiteral("RefreshTimer"));
    }
}

void TMainForm::RefreshLive()
{
    TKXProject &project = FApp->Project();
    if (project.SEQName().isEmpty())
        return;
    TKXData &data = project.Data();
    const int page = CurrentPage();
    if (FApp->RecentSampleCount() == -1)
        SetRecentMode(1);
    const QString newestBefore = NewestMeasID(data);

    const bool addNew = data.LoadOrder() == loTopDown;
    // A data folder of tens of thousands of files is scanned only when it may hold a
    // new one; with nothing new and the same date window the page stays as it is.
    const bool sameWindow = data.FilterText() == data.DataSet().Filter();
    if (addNew && !FLive->FolderWatch().MustScan(data.Directory(), QDateTime::currentMSecsSinceEpoch())) {
        if (sameWindow)
            return;
    } else {
        const int totalBefore = data.TotalCount();
        const kx::TDateTime stampBefore = data.MaxFileTimeStamp();
        data.LoadFiles(project.SubSEQNames(), addNew ? lmAddNewFiles : lmUpdateAll);
        if (addNew && sameWindow && data.TotalCount() == totalBefore && data.MaxFileTimeStamp() == stampBefore) {
            data.UpdateFilter(); // the scan lifted it
            return;
        }
    }

    data.UpdateFilter();
    data.SelectRecentFiles(FApp->RecentSampleCount());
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
    try {
        ShowLiveNotice(notice);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        KXConst::AddLog(QStringLiteral("Live notice error"), ExceptionMessage(error));
        ReportException(error, QStringLiteral("TCPSocketClientRead"));
    }
}

void TMainForm::ShowLiveNotice(const TKXMLiveNotice &notice)
{
    TKXProject &project = FApp->Project();
    TKXData &data = project.Data();
    TKXReport &report = FApp->Report();
    report.SetWarning(notice.Warning);
    const int page = project.GroupCount() > 0 ? CurrentPage() : 0;
    if (FApp->RecentSampleCount() == -1)
        SetRecentMode(1);

    if (!notice.Seq.isEmpty()) {
        // Only a node of the tree: a name that leads outside it finds none.
        if (QTreeWidgetItem *node = FindTreeItem(notice.Seq)) {
            SelectTreeItem(node);
        } else {
            data.Clear();
            if (report.Warning().isEmpty())
                report.SetWarning(ZelLang::LangText(ZelLang::txtFileNotFound) + QStringLiteral(":\r\n")
                                  + KXMLive::DisplayText(notice.Seq));
        }
    } else if (!project.SEQName().isEmpty()) {
        data.LoadFiles(project.SubSEQNames(), data.LoadOrder() == loTopDown ? lmAddNewFiles : lmUpdateAll);
    }

    data.UpdateFilter();
    data.UnselectAllRecords();
    data.Select(KXMLive::SelectPattern(notice.FileName));
    LoadSelection();
    if (!data.LocateFirstSelected()) {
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
}
