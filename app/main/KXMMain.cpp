// The main window's life: creation in the order the program relies on, the first
// show and activation, closing and destruction, settings, and where errors go.
#include "app/main/KXMMain.h"

#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/ZelProgress.h"
#include "app/main/KXMActions.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMDeferredWork.h"
#include "app/main/KXMDesignPanel.h"
#include "app/model/KXMViewRules.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageEditor.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMScanPage.h"
#include "app/main/KXMStatusPanels.h"
#include "app/main/KXMTopBand.h"
#include "app/model/KXStartParams.h"
#include "app/settings/KXMApp.h"
#include "app/settings/KXSettingsDlg.h"
#include "core/measurements/KXData.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/common/ZelLang.h"
#include "layout/render/KXReport.h"
#include "layout/objects/KXScanView.h"

#include <KxVersion.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTimer>
#include <algorithm>

using ZelLang::LangText;

namespace {

QString VersionMajorMinorRelease()
{
    return QStringLiteral("%1.%2.%3").arg(kx::VersionMajor).arg(kx::VersionMinor).arg(kx::VersionRelease);
}

} // namespace

TMainForm::TMainForm(const QStringList &arguments, const QString &exeName, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The application object first: its folders and the station's settings. An error it
    // meets on the way is kept until the handler is hooked (FormCreate) and then shown
    // from the event loop, right after the start.
    FApp = std::make_unique<TKXMApp>(exeName.isEmpty() ? QCoreApplication::applicationFilePath() : exeName,
                                     &TMainForm::SelectProfile);
    // The start project's load needs the time of every file of the data folder: a
    // thread lists it while the window is built.
    FApp->Project().Data().ListFolderAhead();
    CreateActions();
    CreateControls();
    FWindowMemory = std::make_unique<TKXMWindowMemory>(TKXMWindowMemory::TParts{*this, *this, *FBrowser, *FPageArea, *FDesign});
    FActions->CreateMenus(FTopBand->FullScreenButton());
    FActions->CreateTreePopup(FBrowser->Tree());
    ConnectActions();
    ConnectProjectEditorActions();
    FStartParams =
        std::make_unique<TKXMStartParams>(TKXMStartParams::TParts{*this, *this, *FBrowser, *FNavigation, *FTopBand});
    connect(FStartParams.get(), &TKXMStartParams::ProjectChosen, this, &TMainForm::SelectStartProject);
    FormCreate(arguments);
}

TMainForm::~TMainForm()
{
    delete FStartValues.data(); // work for a window that goes
    FormDestroy();
    DestroyPageEditor();
}

void TMainForm::FormCreate(const QStringList &arguments)
{
    FApp->SetOnError([this](TKXMApp *, TKXMErrorCode code, const QString &info) { AppError(code, info); });

    // Hooking the project: it tells the window when it has loaded; the index's debug
    // lines are not wanted.
    FApp->Project().AfterLoadProject = [this](TKXProject *) { ProjectAfterLoad(); };
    FApp->Project().Data().OnDebug = nullptr;
    // A long load of measurement files shows its progress and can be cancelled.
    FApp->Project().Data().OnProgress = ProgressDialogEvent(LangText(ZelLang::txtLoadingMeasFiles));

    // Giving the page its canvas: objects placed while a page loads measure their
    // texts on the page view's canvas, at the screen's resolution.
    FPageArea->PageView()->SetReport(&FApp->Report());
    FApp->Report().SetCanvas(FPageArea->PageView()->Canvas());
    // A layout file that cannot be read or written leaves the page as it is; the
    // status bar says so (the session log has the line).
    FApp->Report().OnWarning = [this](const QString &text) { FStatus->AddWarning(text); };
    FApp->Report().OnWarningWithdrawn = [this](const QString &text) { FStatus->RemoveWarning(text); };
    // Page editing, with the properties frame in its panel.
    CreatePageEditor();

    // The start parameters of the command line, the station in the status bar and the
    // start in the session log.
    FApp->StartParams() = KXStartParams::ReadCommandLine(arguments);
    FStatus->SetStation(FApp->ExeStationName());
    KXConst::AddLog(QStringLiteral("Application started"),
                    FApp->AppName() + QStringLiteral(", ") + VersionMajorMinorRelease());
    KXConst::AddLog(QStringLiteral("SEQ directory"), FApp->Settings().SeqDir);

    // Binding the panels to the application: the project tree and file list, the
    // page area (it shows no tabs; the monitor first) and the scan page.
    FBrowser->Bind(*FApp);
    FPageArea->ShowTab(TKXMPageArea::TabMonitor);
    FPageArea->ScanPage()->Bind(FApp->Project());

    // The monitor mode on the feature table, until User.ini names the layout used last.
    FMode = kxmMonitor;
    SelectLayout(otFeatTable, false);

    // The live refresh with its TCP server; the server opens only in live mode.
    CreateLiveMode();

    // Page editing off: the page editor keeps the state of editing, the file list the
    // anchor of its selection.
    FPageEditor->SetEditing(false);

    // The user's own settings (window, panel sizes, layout, filters), then the
    // station's settings in the tree, the filter panels, the recent buttons and the
    // page.
    FWindowMemory->Read();
    InitFromSettings();
    // The page buttons; the file list sizes its columns as it fills.
    UpdatePageNavigation();
    TranslateMainForm();
    UpdateMenus(); // without a main script the menus follow their items
    // The main script, which reaches every control by name: last, once all are set up.
    FScript->Load();
}

void TMainForm::CreateControls()
{
    auto *central = KXMControls::Named<QWidget>("PnlClient", this);
    auto *layout = KXMControls::Column(central);
    FTopBand = new TKXMTopBand(this);
    layout->addWidget(FTopBand);

    SplitterTree = KXMControls::Named<QSplitter>("SplitterTree", central, Qt::Horizontal);
    SplitterTree->setChildrenCollapsible(false);
    SplitterTree->setHandleWidth(4);
    FBrowser = new TKXMProjectBrowser(this);
    SplitterTree->addWidget(FBrowser);

    SplitterShapeProps = KXMControls::Named<QSplitter>("SplitterShapeProps", SplitterTree, Qt::Horizontal);
    SplitterShapeProps->setChildrenCollapsible(false);
    SplitterShapeProps->setHandleWidth(4);
    FPageArea = new TKXMPageArea(this);
    SplitterShapeProps->addWidget(FPageArea);
    FDesign = new TKXMDesignPanel(this);
    SplitterShapeProps->addWidget(FDesign);
    SplitterShapeProps->setStretchFactor(0, 1);
    SplitterShapeProps->setStretchFactor(1, 0);
    SplitterTree->addWidget(SplitterShapeProps);
    SplitterTree->setStretchFactor(0, 0);
    SplitterTree->setStretchFactor(1, 1);
    SplitterTree->setSizes({TKXMProjectBrowser::TreePanelWidth, 1000});
    layout->addWidget(SplitterTree, 1);
    setCentralWidget(central);

    FStatus = new TKXMStatusPanels(statusBar());
    // Stand-ins that carry the names scripts know; the dialogs themselves come from
    // the dialog service when they are needed.
    for (const char *name : {"AppEvents", "PrintDialog", "SavePdfDlg", "PDF", "DSrcFiles"}) {
        auto *holder = new QObject(this);
        holder->setObjectName(QLatin1String(name));
    }
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    ApplyPanelSizes();
    // The window manager may give the window its size only after the show.
    QTimer::singleShot(0, this, [this] { ApplyPanelSizes(); });
    FApp->ExecParams();
    FStartParams->Apply();
    // A listing of the data folder the start's load did not take has no further use;
    // that load runs once the first page is on screen.
    const auto dropListing = [this] { FApp->Project().Data().DropListingAhead(); };
    if (FStartValues && FStartValues->Pending())
        FStartValues->Add(dropListing);
    else
        dropListing();
    update();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainForm::FormActivate() { FStartParams->ApplyView(); }

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The close action is "close and free"; the main script's OnClose sees it and
    // cannot change it.
    FScript->RunClose(FTerminating);
    event->accept();
}

bool TMainForm::FormDestroy()
{
    if (!FApp)
        return FSettingsSaved;
    try {
        if (!FWindowMemory->Write())
            FSettingsSaved = false;
    } catch (const std::exception &error) {
        // The window goes all the same. Closed by the user, the user learns why the
        // next start forgot; ended by the system, nobody is there to answer a box.
        FSettingsSaved = false;
        const QString text = QString::fromUtf8(error.what());
        KXConst::AddLog(QStringLiteral("Settings not saved"), text);
        if (FTerminating)
            qWarning("%s", qPrintable(text));
        else
            KXMsg::ShowMsg(text);
    }
    FPageArea->PageView()->SetReport(nullptr);
    FApp->Report().SetCanvas(nullptr);
    FApp->Report().OnWarning = nullptr;
    FApp->Report().OnWarningWithdrawn = nullptr;
    FApp->Project().AfterLoadProject = nullptr;
    FBrowser->Unbind();
    FPageArea->ScanPage()->Unbind();
    FApp.reset();
    return FSettingsSaved;
}

void TMainForm::MakeAllControls()
{
    FDesign->PropsFrame();
    FBrowser->MakeAllControls();
    FPageArea->MakeAllControls();
}

void TMainForm::ApplyPanelSizes()
{
    // Sizes kept from a larger screen are clamped: every part keeps a useful minimum.
    const int across = SplitterTree->width() - SplitterTree->handleWidth();
    const int tree = KXMViewRules::ClampPanelPart(FWindowMemory->TreeWidth(), across);
    if (across > 0)
        SplitterTree->setSizes({tree, across - tree});
    FBrowser->ApplyFilesHeight();
    const int centre = SplitterShapeProps->width() - SplitterShapeProps->handleWidth();
    const int design = KXMViewRules::ClampPanelPart(FDesign->KeptWidth(), centre);
    if (FDesign->isVisible() && centre > 0)
        SplitterShapeProps->setSizes({centre - design, design});
}

void TMainForm::InitFromSettings()
{
    const TKXSettings &settings = FApp->Settings();
    // The project tree from the data folder; the scan list comes with the scan view.
    FBrowser->InitTree();
    // The date filter's panel for the filter in force.
    FBrowser->UpdateFilterPanels();
    // The recent-file buttons with their counts, the one of the count in force down.
    FBrowser->SetRecentCounts({settings.Recent1Count, settings.Recent2Count, settings.Recent3Count,
                               settings.Recent4Count});
    FBrowser->SetRecentMode(FApp->RecentSampleCount());
    FLive->SetInterval(settings.LiveInterval);
    // The objects of the page of the layout in force.
    LoadPageObjects();
    RepaintMonitor();
}

// --- errors ------------------------------------------------------------------------------------------

void TMainForm::AppError(TKXMErrorCode errorCode, const QString &info)
{
    QString text;
    if (errorCode == ecProgramDataDirNotFound)
        text = LangText(ZelLang::txtProgramDataDirError) + QStringLiteral(":\r\n");
    else if (errorCode == ecSettingsFileUnreadable)
        text = LangText(ZelLang::txtSettingsFileUnreadable) + QStringLiteral(":\r\n");
    else
        text = QStringLiteral("Error %1").arg(int(errorCode));
    KXMsg::ShowMsg(text + info);
}

void TMainForm::SelectProfile(const QStringList &profiles, QString &profile)
{
    int index = int(profiles.indexOf(profile));
    if (!KXDialogs::DialogService().ListChoice(QApplication::activeWindow(), QStringLiteral("Select Profile"), profiles,
                                               index))
        return;
    // OK with no entry chosen keeps the profile that came in.
    if (index >= 0 && index < profiles.size())
        profile = profiles[index];
}

// --- commands --------------------------------------------------------------------------------------

void TMainForm::FileSettings1Execute()
{
    // The dialog edits a copy of the settings; what the user confirmed is put in force here.
    if (const auto edited = KXSettingsDialog::EditSettings(*FApp, this)) {
        KXSettingsDialog::ApplySettings(*FApp, *edited, this);
        InitFromSettings();
        TreeChange();
        RepaintMonitor();
    }
    // A language tried out in the dialog shows, also after Cancel gave it back.
    TranslateMainForm();
}

void TMainForm::FileExit1Execute() { close(); }

void TMainForm::CloseOnRequest()
{
    // Each modal window runs an event loop of its own inside the code that opened it;
    // cancelling it lets that code finish, which may open the next box (several
    // errors reported at the start): those are cancelled in turn, then the window
    // closes. A box that refuses to close for long does not keep the program alive.
    constexpr int MaxCancelledBoxes = 50;
    FTerminating = true;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && FCancelledBoxes < MaxCancelledBoxes) {
        ++FCancelledBoxes;
        modal->close();
        QTimer::singleShot(0, this, [this] { CloseOnRequest(); });
        return;
    }
    // A long job under way (the load after a live notice, an e-mail on its way) holds
    // every close of a window back until it returns: it is cancelled as the user
    // would, and the close is asked again until the job has gone. Should it never
    // go, the program ends all the same.
    constexpr int RetryInterval = 100; // ms
    constexpr int MaxCloseTries = 300;
    if (TZelProgressDlg *progress = ProgressDlg())
        progress->CancelProgress();
    if (close())
        return;
    if (++FCloseTries < MaxCloseTries)
        QTimer::singleShot(RetryInterval, this, [this] { CloseOnRequest(); });
    else
        QCoreApplication::exit(0);
}

void TMainForm::ShowAtStart()
{
    if (FWindowMemory->StartMaximized()) {
        // Without a window manager nobody maximises the window: it takes the screen's
        // free area itself, and remembers it as maximised.
        if (const QScreen *where = screen())
            setGeometry(where->availableGeometry());
        showMaximized();
    } else {
        show();
    }
}
