// Page editing: the editor that takes the page view's mouse and keys while the user
// edits, the design panel with the new-object buttons and the properties frame, the
// edit buttons and the Edit menu.
#include "app/main/KXMMain.h"

#include "app/editors/KXObjectProps.h"
#include "app/main/KXMPageEditor.h"
#include "app/main/KXMPageView.h"
#include "app/settings/KXMApp.h"
#include "core/KXProject.h"
#include "layout/KXReport.h"

#include <QAction>
#include <QBoxLayout>
#include <QSplitter>
#include <QToolButton>

namespace {

struct TNewObjButton
{
    const char *Name;
    TObjType Type;
};
constexpr TNewObjButton NewObjButtons[] = {
    {"BtnObj_Frame", otFrame},   {"BtnObj_TextField", otTextField}, {"BtnObj_DataField", otDataField},
    {"BtnObj_Image", otImage},   {"BtnObj_Pareto", otPareto},       {"BtnObj_KPI", otKPIObject},
    {"BtnObj_LineCycleChart", otLineCycleChart}, {"BtnObj_ShiftTable", otShiftTable},
};

} // namespace

void TMainForm::CreatePageEditor()
{
    FPageEditor = new TKXMPageEditor(FApp->Report(), FApp->Project(), FPageView, this);
    FPageEditor->OnEditingChanged = [this] { EditingChanged(); };
    FPageEditor->OnSelectionChanged = [this] {
        if (FPropsFrame)
            FPropsFrame->UpdateControls();
    };
    FPageEditor->OnNewObjectReleased = [this] {
        for (const TNewObjButton &entry : NewObjButtons)
            if (auto *button = findChild<QToolButton *>(QLatin1String(entry.Name)))
                button->setChecked(FPageEditor->NewObj() == entry.Type);
    };

    for (const TNewObjButton &entry : NewObjButtons) {
        auto *button = findChild<QToolButton *>(QLatin1String(entry.Name));
        if (!button)
            continue;
        const TObjType type = entry.Type;
        connect(button, &QToolButton::clicked, this, [this, type] {
            FPageEditor->ToggleNewObj(type);
            FPageEditor->OnNewObjectReleased(); // one button down at most
        });
    }
    for (const char *name : {"Btn_PageEdit", "Btn_PageEdit2"})
        if (auto *button = findChild<QToolButton *>(QLatin1String(name)))
            connect(button, &QToolButton::clicked, this, [this] {
                SetEditing(!FEditing);
                RepaintMonitor();
            });

    const auto menuItem = [this](const char *name, void (TKXMPageEditor::*command)()) {
        if (auto *action = findChild<QAction *>(QLatin1String(name)))
            connect(action, &QAction::triggered, FPageEditor, command);
    };
    menuItem("MIEditBringToFront2", &TKXMPageEditor::BringToFront);
    menuItem("MIEditBringForward", &TKXMPageEditor::BringForward);
    menuItem("MIEditSendToBack2", &TKXMPageEditor::SendToBack);
    menuItem("MIEditSendBackward", &TKXMPageEditor::SendBackward);
}

TKXObjectPropsFrame *TMainForm::PropsFrame()
{
    // Made when the page is first edited: a start that shows a page does not wait for
    // the frame's many controls (and the list of every font).
    if (!FPropsFrame) {
        TKXMApp *app = FApp.get();
        TKXObjectPropsContext context;
        context.Report = &app->Report();
        context.Project = &app->Project();
        context.ShiftConfig = [app] { return app->ShiftConfig(); };
        context.ShiftTypes = [app] { return app->GetShiftTypes(); };
        context.ServiceMode = [app] { return app->ServiceMode(); };
        FPropsFrame = new TKXObjectPropsFrame(PnlDesign, context);
        if (auto *column = qobject_cast<QBoxLayout *>(PnlDesign->layout())) {
            column->insertWidget(1, FPropsFrame, 1);
            column->setStretch(column->count() - 1, 0); // the frame takes the height below the buttons
        }
        FPropsFrame->OnPropsChanged = [this](QObject *) { FPageEditor->PropsFrameChanged(); };
        FPropsFrame->OnScopeChanged = [this](QObject *, uint32_t scope) { FPageEditor->PropsFrameScopeChanged(scope); };
        FPropsFrame->OnDeleteObject = [this](QObject *) { FPageEditor->PropsFrameDeleteObject(); };
        FPropsFrame->OnHide = [this](QObject *) { FPageEditor->PropsFrameHide(); };
    }
    return FPropsFrame;
}

void TMainForm::DestroyPageEditor()
{
    // Before the renderer goes: the editor listens to the view and the application.
    delete FPageEditor;
    FPageEditor = nullptr;
}

void TMainForm::SetEditing(bool editing)
{
    FPageEditor->SetEditing(editing); // saves when leaving; then EditingChanged
}

void TMainForm::EditingChanged()
{
    FEditing = FPageEditor->Editing();
    for (const char *name : {"Btn_PageEdit", "Btn_PageEdit2"})
        if (auto *button = findChild<QToolButton *>(QLatin1String(name)))
            button->setChecked(FEditing);
    if (FEditing)
        PropsFrame();
    PnlDesign->setVisible(FEditing);
    SetDisplayMode();
    UpdateMenus();
    if (FPropsFrame)
        FPropsFrame->UpdateControls();
    if (!FEditing)
        FPageView->setFocus();
}

void TMainForm::TranslatePageEditor()
{
    if (FPropsFrame)
        FPropsFrame->TranslateForm();
}
