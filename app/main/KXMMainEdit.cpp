// Where page editing meets the window: the editor that takes the page view's mouse
// and keys while the user edits, the design panel beside the page, the edit buttons
// and the Edit menu.
#include "app/main/KXMMain.h"

#include "app/main/KXMActions.h"
#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageEditor.h"
#include "app/main/KXMPageView.h"
#include "app/settings/KXMApp.h"
#include "core/project/KXProject.h"
#include "layout/render/KXReport.h"

#include <QAction>

void TMainForm::CreatePageEditor()
{
    FPageEditor = new TKXMPageEditor(FApp->Report(), FApp->Project(), FPageArea->PageView(), this);
    connect(FPageEditor, &TKXMPageEditor::EditingChanged, this, &TMainForm::EditingChanged);
    connect(FPageEditor, &TKXMPageEditor::SelectionChanged, FDesign, &TKXMDesignPanel::UpdateProps);
    connect(FPageEditor, &TKXMPageEditor::NewObjectReleased, FDesign,
            [this] { FDesign->ShowNewObj(FPageEditor->NewObj()); });
    TKXMApp *app = FApp.get();
    TKXObjectPropsContext context;
    context.Report = &app->Report();
    context.Project = &app->Project();
    context.ShiftConfig = [app] { return app->ShiftConfig(); };
    context.ShiftTypes = [app] { return app->GetShiftTypes(); };
    context.ServiceMode = [app] { return app->ServiceMode(); };
    FDesign->Bind(context, *FPageEditor);

    connect(FActions->BringToFront(), &QAction::triggered, FPageEditor, &TKXMPageEditor::BringToFront);
    connect(FActions->BringForward(), &QAction::triggered, FPageEditor, &TKXMPageEditor::BringForward);
    connect(FActions->SendToBack(), &QAction::triggered, FPageEditor, &TKXMPageEditor::SendToBack);
    connect(FActions->SendBackward(), &QAction::triggered, FPageEditor, &TKXMPageEditor::SendBackward);
}

void TMainForm::DestroyPageEditor()
{
    // Before the renderer goes: the editor listens to the view and the application.
    delete FPageEditor;
    FPageEditor = nullptr;
}

void TMainForm::EditingChanged()
{
    FEditing = FPageEditor->Editing();
    FPageArea->SetEditChecked(FEditing);
    if (FEditing)
        FDesign->PropsFrame();
    FDesign->setVisible(FEditing);
    FPageArea->PageView()->SetEditingFrame(FEditing);
    SetDisplayMode();
    UpdateMenus();
    FDesign->UpdateProps();
    if (!FEditing)
        FPageArea->PageView()->setFocus();
}
