// The main window's way into the project editor: "New Project..." and "Edit Project..."
// of the tree menu and "New Project..." of the File menu.
#include "app/main/KXMMain.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXApplication.h"
#include "app/editors/KXProjectEditor.h"
#include "app/main/KXMActions.h"
#include "app/settings/KXMApp.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

void TMainForm::ConnectProjectEditorActions()
{
    const auto connectItem = [this](QAction *item, const std::function<QString()> &path) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, path] { RunProjectEditorFor(path()); });
    };
    // The tree menu's node; its paths are relative to the SEQ folder.
    const auto treePath = [this] {
        const QString path = FBrowser->MenuNodePath();
        return QFileInfo(path).isAbsolute() ? path : QDir(FApp->Settings().SeqDir).filePath(path);
    };
    connectItem(FActions->TreeNewProject(), treePath);
    connectItem(FActions->TreeEditProject(), treePath);
    connectItem(FActions->FileNewProject(), [this] { return FApp->Settings().SeqDir; });
}

void TMainForm::RunProjectEditorFor(const QString &path)
{
    try {
        if (RunProjectEditor(path, FApp->Settings(), this)) {
            // The tree reads its nodes anew; the project shown stays shown, read again
            // (the editor may have changed it); gone with its node, it is closed.
            if (!FBrowser->RefreshNodes())
                TreeChange();
        }
    } catch (...) {
        TKXApplication::HandleException(std::current_exception());
    }
}
