// Page editing: the editor that takes the page view's mouse and keys while the user
// edits, the design panel with the new-object buttons and the properties frame, the
// edit buttons and the Edit menu.
#include "app/main/KXMMain.h"

#include "app/editors/KXObjectEditing.h"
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

// The design panel's button that makes objects of the row's kind; none for a kind
// not made by hand.
QToolButton *NewObjButton(const QObject &form, const TKXObjTypeEditing &row)
{
    return row.NewObjButton ? form.findChild<QToolButton *>(QLatin1String(row.NewObjButton)) : nullptr;
}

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
        for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes())
            if (auto *button = NewObjButton(*this, row))
                button->setChecked(FPageEditor->NewObj() == row.Type);
    };

    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes()) {
        QToolButton *button = NewObjButton(*this, row);
        if (!button)
            continue;
        const TObjType type = row.Type;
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
    // A new-object button has the caption of its kind, as hint too.
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes())
        if (QToolButton *button = NewObjButton(*this, row)) {
            const QString caption = KXGraphObjects::ObjTypeLangId(row.Type);
            button->setText(caption);
            button->setToolTip(caption);
        }
    if (FPropsFrame)
        FPropsFrame->TranslateForm();
}
