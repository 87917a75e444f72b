// Where the window's actions meet what they do: the actions and menus are made by
// TKXMActions; here they are connected to the window's commands, captioned with the
// rest of the window, and given their state.
#include "app/main/KXMMain.h"

#include "app/dialogs/KXQtTexts.h"
#include "app/main/KXMActions.h"
#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMTopBand.h"
#include "app/settings/KXMApp.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"

#include <QAction>
#include <QToolButton>

// CreateActions must run before ConnectActions, TranslateMainForm and UpdateMenus, which all
// dereference FActions without a check.
void TMainForm::CreateActions()
{
    FActions = new TKXMActions(*this);
    FActions->CreateActions();
}

void TMainForm::ConnectActions()
{
    FActions->BindSharedCommands();
    connect(FActions->SettingsCommand(), &QAction::triggered, this, &TMainForm::FileSettings1Execute);
    connect(FActions->ExitCommand(), &QAction::triggered, this, &TMainForm::FileExit1Execute);
    connect(FActions->NewCommand(), &QAction::triggered, this, &TMainForm::FileExit1Execute);
    // The close button triggers the Exit action instead of calling FileExit1Execute itself, so
    // both paths reach the command through the one connection above.
    connect(FTopBand->CloseButton(), &QToolButton::clicked, FActions->ExitCommand(), &QAction::trigger);
    ConnectPageActions();
    ConnectBrowser();
    // Takes FBrowser, FActions and FTopBand by reference, so the controls and the actions must
    // already exist here.
    FOutput = new TKXMOutput({*this, *this, *FBrowser, *FActions, *FTopBand});
    connect(FActions->FileExport(), &QAction::triggered, this, &TMainForm::MIFileExportClick);
    connect(FActions->FileImport(), &QAction::triggered, this, &TMainForm::MIFileImportClick);
    FService = new TKXMServiceCommands({*this, *this, *FActions, *FPageArea, *FDesign});
    // A service mode change recomputes the menus; written sample files reload the current tree
    // node so that the new files show.
    connect(FService, &TKXMServiceCommands::ServiceModeChanged, this, &TMainForm::UpdateMenus);
    connect(FService, &TKXMServiceCommands::SampleFilesWritten, this, &TMainForm::TreeChange);

    // The script receives FOutput, so it is made after it; the menus are recomputed once the
    // script reports Created.
    FScript = std::make_unique<TKXMFormScript>(TKXMFormScript::TParts{*this, *this, *FOutput});
    connect(FScript.get(), &TKXMFormScript::Created, this, &TMainForm::UpdateMenus);
    // Items run from 1 to ScriptItemCount inclusive; i is captured by value, so item 3 calls
    // RunMenuItem(3).
    for (int i = 1; i <= TKXMActions::ScriptItemCount; ++i)
        connect(FActions->ScriptItem(i), &QAction::triggered, FScript.get(), [this, i] { FScript->RunMenuItem(i); });
}

void TMainForm::TranslateMainForm()
{
    KXQtTexts::Follow(ZelLang::CurrentLanguage());
    setWindowTitle(FApp ? FApp->AppName() : QStringLiteral("KX Monitor"));
    FActions->Translate();
    FTopBand->Translate();
    FBrowser->Translate();
    FPageArea->Translate();
    FDesign->Translate();
}

void TMainForm::UpdateMenus()
{
    TKXMMenuState state;
    // A project counts as loaded when its SEQ name is not empty; live mode reads as off while
    // FLive is still null.
    state.ProjectLoaded = FApp && !FApp->Project().SEQName().isEmpty();
    state.Editing = FEditing;
    state.LiveMode = FLive && FLive->IsOn();
    FActions->UpdateMenus(state);
}
