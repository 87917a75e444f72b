/*
 * Connects the Help and Service menu items and the "TXT" button to the commands that run them. The
 * commands work through the references held in TParts: the application object in the host for the
 * project and the service flag, the actions for menu visibility, the page area for views and tabs,
 * and the design panel for the properties frame. Results that other parts of the window must
 * follow are sent out as ServiceModeChanged and SampleFilesWritten. The object is a child of the
 * window, so the window deletes it, and every referenced part must live as long as it does.
 */
#include "app/main/KXMServiceCommands.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXAbout.h"
#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMActions.h"
#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMErrors.h"
#include "app/main/KXMHost.h"
#include "app/main/KXMPageArea.h"
#include "app/model/KXMeasFileText.h"
#include "app/service/KXSampleFiles.h"
#include "app/service/KXSessionLogFile.h"
#include "app/settings/KXMApp.h"
#include "core/measurements/KXData.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/common/KXLibFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QTreeWidget>
#include <stdexcept>

TKXMServiceCommands::TKXMServiceCommands(const TParts &parts)
    : QObject(&parts.Window), m_window(parts.Window), m_host(parts.Host), m_actions(parts.Actions),
      m_area(parts.PageArea), m_design(parts.Design)
{
    connect(m_actions.SessionLog(), &QAction::triggered, this, &TKXMServiceCommands::SaveSessionLog);
    connect(m_actions.AboutCommand(), &QAction::triggered, this, &TKXMServiceCommands::ShowAbout);
    connect(m_actions.SampleData(), &QAction::triggered, this, &TKXMServiceCommands::WriteSampleData);
    connect(m_area.ViewButton(TKXMPageArea::ViewMeasFile), &QAbstractButton::clicked, this,
            &TKXMServiceCommands::ShowMeasFile);
    connect(m_actions.ServiceModeToggle(), &QAction::triggered, this, &TKXMServiceCommands::ToggleServiceMode);
    connect(m_actions.ForceException(), &QAction::triggered, this, &TKXMServiceCommands::ForceException);
}

void TKXMServiceCommands::ToggleServiceMode()
{
    // The flag is flipped first, so that everything below reads the new mode.
    m_host.App().SetServiceMode(!m_host.App().ServiceMode());
    // The Service menu and the service views follow the flag before the signal tells anyone else.
    UpdateServiceControls();
    // The properties frame shows more while in service mode.
    m_design.UpdateProps();
    emit ServiceModeChanged(m_host.App().ServiceMode());
}

void TKXMServiceCommands::UpdateServiceControls()
{
    const bool service = m_host.App().ServiceMode();
    m_actions.SetServiceMenuVisible(service);
    m_area.SetServiceViews(service);
}

void TKXMServiceCommands::SaveSessionLog() { KXSessionLogFile::SaveSessionLog(&m_window); }

void TKXMServiceCommands::ShowAbout() { ShowAboutBox(&m_window, m_host.App().VendorFileName()); }

// Four checks come before anything is written. With no project loaded, or with a missing data
// folder, a message box says so. A project without points, or a cancelled request, returns
// silently.
void TKXMServiceCommands::WriteSampleData()
{
    TKXProject &project = m_host.App().Project();
    // The files are written for the project shown, whatever the tree's selection.
    if (project.SEQName().isEmpty()) {
        KXDialogs::DialogService().MessageBox(&m_window, ZelLang::LangText(ZelLang::txtNoProjectLoaded), {KXMsg::mbOK});
        return;
    }
    if (project.Points().Count() == 0)
        return;
    const QString directory = project.Data().Directory();
    // The folder's path goes into the message, so the user can see which folder is missing.
    if (!KXLib::PathExists(directory)) {
        KXDialogs::DialogService().MessageBox(
            &m_window, ZelLang::LangText(ZelLang::txtFolderMissing) + QStringLiteral("\r\n") + directory,
            {KXMsg::mbOK});
        return;
    }
    const auto request = KXSampleFiles::AskRequest(&m_window, directory);
    if (!request)
        return;
    // The request from the dialog decides which files are written into the project's data folder.
    KXSampleFiles::WriteSampleFiles(project, *request);
    // The tree's change handler reloads the project and shows the new files.
    emit SampleFilesWritten();
}

void TKXMServiceCommands::ShowMeasFile()
{
    // The tab is shown in every case, so with no selection it appears empty instead of keeping an
    // old file.
    m_area.ShowTab(TKXMPageArea::TabMeasFile);
    TKXData &data = m_host.App().Project().Data();
    if (!data.LocateFirstSelected()) {
        m_area.ClearMeasFileView();
        return;
    }
    // LocateFirstSelected has moved FilesData to the first selected record; its file name is
    // joined to the data folder with a slash.
    const QString fileName = data.Directory() + QStringLiteral("/") + data.FilesData().AsString(TKXData::dfFileName);
    // A file that cannot be read reports its error; the view keeps what it showed.
    m_area.ShowMeasFileText(KXMeasFileText::ReadForView(fileName));
}

void TKXMServiceCommands::ForceException()
{
    // Raised and handed to the handler here: an exception must never unwind through
    // the toolkit's event code.
    try {
        throw std::runtime_error("Exception");
    } catch (...) {
        // The tag names where the error came from for the handler.
        KXMErrors::HandleException(std::current_exception(), QStringLiteral("ForceException1"));
    }
}
