#pragma once
// The design panel beside the page while it is edited ("PnlDesign"): the buttons
// that place new objects ("Shapes") and, below them, the properties frame of the
// selected objects. The frame is made when the page is first edited (or a script
// needs its controls): a start that only shows pages does not wait for it.
#include "app/editors/KXObjectPropsBlocks.h"
#include "layout/objects/KXGraphObjects.h"

#include <QWidget>

class TKXMPageEditor;
class TKXObjectPropsFrame;

class TKXMDesignPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DesignPanelWidth = 300;

    explicit TKXMDesignPanel(QWidget *parent);

    // The new-object buttons and the frame work on `editor`'s page; the frame edits
    // with what `context` hands in.
    void Bind(const TKXObjectPropsContext &context, TKXMPageEditor &editor);
    // The properties frame, made at the first use.
    TKXObjectPropsFrame *PropsFrame();
    // The frame refills from the selection, when it is made.
    void UpdateProps();
    // The button of the type the editor places next down, the others up.
    void ShowNewObj(TObjType type);
    void Translate();

    // The width the user gave the panel (User.ini keeps it).
    int KeptWidth() const { return m_keptWidth; }
    void SetKeptWidth(int width) { m_keptWidth = width; }
    // The width kept := the panel's width now, while it is shown.
    void KeepWidth();

private:
    TKXObjectPropsContext m_context;
    TKXMPageEditor *m_editor = nullptr;
    TKXObjectPropsFrame *m_propsFrame = nullptr;
    int m_keptWidth = DesignPanelWidth;
};
