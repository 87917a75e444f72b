#include "app/main/KXMServiceCommands.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXAbout.h"
#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMActions.h"
#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMErrors.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMPageArea.h"
#include "app/model/KXMeasFileText.h"
#include "app/service/KXSampleFiles.h"
#include "app/service/KXSessionLogFile.h"
#include "app/settings/KXMApp.h"
#include "core/KXData.h"
#include "core/KXProject.h"
#include "core/ZelLang.h"
#include "core/KXLibFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QTreeWidget>
#include <stdexcept>

TKXMServiceCommands::TKXMServiceCommands(TMainForm &form, TKXMActions &actions)
    : QObject(&form), m_form(form), m_actions(actions)
{
    connect(actions.SessionLog(), &QAction::triggered, this, &TKXMServiceCommands::SaveSessionLog);
    connect(actions.AboutCommand(), &QAction::triggered, this, &TKXMServiceCommands::ShowAbout);
    connect(actions.SampleData(), &QAction::triggered, this, &TKXMServiceCommands::WriteSampleData);
    connect(form.PageArea().ViewButton(TKXMPageArea::ViewMeasFile), &QAbstractButton::clicked, this,
            &TKXMServiceCommands::ShowMeasFile);
    connect(actions.ServiceModeToggle(), &QAction::triggered, this, &TKXMServiceCommands::ToggleServiceMode);
    connect(actions.ForceException(), &QAction::triggered, this, &TKXMServiceCommands::ForceException);
}

void TKXMServiceCommands::ToggleServiceMode()
{
    m_form.App().SetServiceMode(!m_form.App().ServiceMode());
    UpdateServiceControls();
    // The properties frame shows more while in service mode.
    m_form.Design().UpdateProps();
    m_form.UpdateMenus();
}

void TKXMServiceCommands::UpdateServiceControls()
{
    const bool service = m_form.App().ServiceMode();
    m_actions.SetServiceMenuVisible(service);
    m_form.PageArea().SetServiceViews(service);
}

void TKXMServiceCommands::SaveSessionLog() { KXSessionLogFile::SaveSessionLog(&m_form); }

void TKXMServiceCommands::ShowAbout() { ShowAboutBox(&m_form, m_form.App().VendorFileName()); }

void TKXMServiceCommands::WriteSampleData()
{
    TKXProject &project = m_form.App().Project();
    // The files are written for the project shown, whatever the tree's selection.
    if (project.SEQName().isEmpty()) {
        KXDialogs::DialogService().MessageBox(&m_form, ZelLang::LangText(ZelLang::txtNoProjectLoaded), {KXMsg::mbOK});
        return;
    }
    if (project.Points().Count() == 0)
        return;
    const QString directory = project.Data().Directory();
    if (!KXLib::PathExists(directory)) {
        KXDialogs::DialogService().MessageBox(
            &m_form, ZelLang::LangText(ZelLang::txtFolderMissing) + QStringLiteral("\r\n") + directory, {KXMsg::mbOK});
        return;
    }
    const auto request = KXSampleFiles::AskRequest(&m_form, directory);
    if (!request)
        return;
    KXSampleFiles::WriteSampleFiles(project, *request);
    // The tree's change handler reloads the project and shows the new files.
    m_form.TreeChange();
}

void TKXMServiceCommands::ShowMeasFile()
{
    m_form.PageArea().ShowTab(TKXMPageArea::TabMeasFile);
    TKXData &data = m_form.App().Project().Data();
    if (!data.LocateFirstSelected()) {
        m_form.PageArea().ClearMeasFileView();
        return;
    }
    const QString fileName = data.Directory() + QStringLiteral("/") + data.FilesData().AsString(TKXData::dfFileName);
    // A file that cannot be read reports its error; the view keeps what it showed.
    m_form.PageArea().ShowMeasFileText(KXMeasFileText::ReadForView(fileName));
}

void TKXMServiceCommands::ForceException()
{
    // Raised and handed to the handler here: an exception must never unwind through
    // the toolkit's event code.
    try {
        throw std::runtime_error("Exception");
    } catch (...) {
        KXMErrors::HandleException(std::current_exception(), QStringLiteral("ForceException1"));
    }
}
