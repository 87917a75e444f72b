// The main window's Help commands and its hidden service mode: the session log, the
// about box, sample measurement files, a forced error, and the raw view of the first
// selected measurement file; and the progress shown while the index reads files.
#include "app/main/KXMMain.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXAbout.h"
#include "app/dialogs/KXDialogService.h"
#include "app/editors/KXObjectProps.h"
#include "app/main/KXMPageView.h"
#include "app/service/KXMeasFileText.h"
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
    connect(findChild<QToolButton *>(QStringLiteral("BtnMeasFile")), &QToolButton::clicked, this,
            &TMainForm::BtnMeasFileClick);

    connect(action("ActServiceMode"), &QAction::triggered, this, &TMainForm::ToggleServiceMode);
}

void TMainForm::ToggleServiceMode()
{
    FApp->SetServiceMode(!FApp->ServiceMode());
    UpdateServiceControls();
    // The properties frame shows more while in service mode.
    if (FPropsFrame)
        FPropsFrame->UpdateControls();
    UpdateMenus();
}

void TMainForm::UpdateServiceControls()
{
    const bool service = FApp && FApp->ServiceMode();
    if (auto *menu = findChild<QMenu *>(QStringLiteral("MIExtraService")))
        menu->menuAction()->setVisible(service);
    if (auto *button = findChild<QToolButton *>(QStringLiteral("BtnMeasFile")))
        button->setVisible(service);
    // Leaving the service mode leaves its view too.
    if (!service && PageCtrl && PageCtrl->currentWidget() == findChild<QWidget *>(QStringLiteral("TabMeasFile")))
        ShowPageCtrlPage(0);
}

void TMainForm::MIHelpSystemLogClick()
{
    KXSessionLogView::ShowSessionLog(this);
}

void TMainForm::HelpAbout1Execute()
{
    ShowAboutBox(this, *FApp);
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
    ShowPageCtrlPage(3);
    TKXData &data = FApp->Project().Data();
    if (!data.LocateFirstSelected()) {
        MemoMeasFile->clear();
        return;
    }
    const QString fileName = data.Directory() + QStringLiteral("/") + data.FilesData().AsString(TKXData::dfFileName);
    // A file that cannot be read reports its error; the view keeps what it showed.
    MemoMeasFile->setPlainText(KXMeasFileText::ReadForView(fileName));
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
