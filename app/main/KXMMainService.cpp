// The main window's Help commands and its hidden service mode: the session log, the
// about box, sample measurement files, a forced error, and the raw view of the first
// selected measurement file; and the progress shown while the index reads files.
#include "app/main/KXMMain.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXAbout.h"
#include "app/dialogs/KXDialogService.h"
#include "app/editors/KXObjectProps.h"
#include "app/main/KXMActions.h"
#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMPageArea.h"
#include "app/model/KXMeasFileText.h"
#include "app/service/KXSampleFilesDlg.h"
#include "app/service/KXSessionLogView.h"
#include "app/settings/KXMApp.h"
#include "core/KXData.h"
#include "core/KXProject.h"
#include "core/ZelLang.h"
#include "core/platform/KxError.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

void TMainForm::ConnectServiceActions()
{
    auto action = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
    connect(action("MIHelpSystemLog"), &QAction::triggered, this, &TMainForm::MIHelpSystemLogClick);
    connect(action("HelpAbout1"), &QAction::triggered, this, &TMainForm::HelpAbout1Execute);
    connect(action("MIExtraSampleData"), &QAction::triggered, this, &TMainForm::MIExtraSampleDataClick);
    connect(FPageArea->ViewButton(TKXMPageArea::ViewMeasFile), &QAbstractButton::clicked, this,
            &TMainForm::BtnMeasFileClick);

    connect(action("ActServiceMode"), &QAction::triggered, this, &TMainForm::ToggleServiceMode);
}

void TMainForm::ToggleServiceMode()
{
    FApp->SetServiceMode(!FApp->ServiceMode());
    UpdateServiceControls();
    // The properties frame shows more while in service mode.
    FDesign->UpdateProps();
    UpdateMenus();
}

void TMainForm::UpdateServiceControls()
{
    const bool service = FApp && FApp->ServiceMode();
    FActions->SetServiceMenuVisible(service);
    FPageArea->SetServiceViews(service);
}

void TMainForm::MIHelpSystemLogClick()
{
    KXSessionLogView::ShowSessionLog(this);
}

void TMainForm::HelpAbout1Execute()
{
    ShowAboutBox(this, FApp->LocalStationName(), FApp->VendorFileName());
}

void TMainForm::MIExtraSampleDataClick()
{
    TKXProject &project = FApp->Project();
    if (FBrowser->Tree()->selectedItems().isEmpty() || project.Points().Count() == 0)
        return;
    TKXSampleFilesDlg dialog(project.Data().Directory(), this);
    KXDialogs::DialogService().Exec(dialog);
    if (dialog.result() != QDialog::Accepted)
        return;
    KXSampleFiles::WriteSampleFiles(project, dialog.Request());
    // The tree's change handler reloads the project and shows the new files.
    TreeChange();
}

void TMainForm::BtnMeasFileClick()
{
    FPageArea->ShowTab(TKXMPageArea::TabMeasFile);
    TKXData &data = FApp->Project().Data();
    if (!data.LocateFirstSelected()) {
        FPageArea->ClearMeasFileView();
        return;
    }
    const QString fileName = data.Directory() + QStringLiteral("/") + data.FilesData().AsString(TKXData::dfFileName);
    // A file that cannot be read reports its error; the view keeps what it showed.
    FPageArea->ShowMeasFileText(KXMeasFileText::ReadForView(fileName));
}

void TMainForm::ForceException1Click()
{
    // Raised and handed to the handler here: an exception must never unwind through
    // the toolkit's event code.
    try {
        throw std::runtime_error("Exception");
    } catch (...) {
        AppExceptionHandler(std::current_exception(), QStringLiteral("ForceException1"));
    }
}
