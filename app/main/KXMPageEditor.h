#pragma once
// The page editor: what the mouse and the keys do to the layout objects of the page
// shown while the user edits it. It selects by click or rubber band, places new
// objects, moves and resizes the selection with snapping, changes the drawing order,
// copies and pastes objects as text, zooms the group picture and writes the layout
// files when an edit is finished: at every mouse release with a selection, when
// editing ends and on the commands that change the page's objects.
//
// Mouse positions come in as device pixels of the page view and are mapped to
// layout units by the page's placement in the view (the same fit painting uses).
// The window keeps no object rules; it forwards the view's events here.
#include "core/platform/KxTypes.h"
#include "layout/objects/KXGraphObjects.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class TKXMPageView;
class TKXProject;
class TKXReport;

// Device pixels of the page view to layout units and back: the page fitted into the
// view's viewport. Invalid while the view or the page has no size; no mouse
// position is mapped then.
struct TKXMEditMapping
{
    TRect Viewport; // device pixels
    TRect PageRect; // layout units

    bool Valid() const { return !Viewport.IsEmpty() && !PageRect.IsEmpty(); }
    TPoint ToPage(QPoint device) const;
    QPoint ToDevice(TPoint page) const;
};

class TKXMPageEditor : public QObject
{
    Q_OBJECT

public:
    // How far a paste on the page it was copied from moves the copies.
    static constexpr int PasteOffset = 3;
    static constexpr int PictureZoomStep = 10;

    // `view` may be none (tests drive the editor with a mapping of their own).
    TKXMPageEditor(TKXReport &report, TKXProject &project, TKXMPageView *view, QObject *parent = nullptr);
    ~TKXMPageEditor() override;

    // --- mode ------------------------------------------------------------------------------
    bool Editing() const { return m_editing; }
    // Leaving editing writes the page's objects first; then EditingChanged.
    void SetEditing(bool value);

    // The type the next press on the page places; otUndef: none.
    TObjType NewObj() const { return m_newObj; }
    // A second click on the same button takes the type back.
    void ToggleNewObj(TObjType type);
    void ResetNewObject();
    void ReleaseNewObjectButtons();

    // --- geometry --------------------------------------------------------------------------
    // The view's current mapping, or the one set for tests.
    TKXMEditMapping Mapping() const;
    void SetMappingOverride(const TKXMEditMapping &mapping) { m_mappingOverride = mapping; }

    // The object under `p` (layout units) from the front of the drawing order to the
    // back; sets CurrentResizeBtn to its hit code (0 when none).
    TKXCustomObj *HitTestObject(TPoint p);
    int CurrentResizeBtn() const { return m_currentResizeBtn; }
    int ZoomDelta() const { return m_zoomDelta; }

    // --- mouse and keys (device pixels of the view) -------------------------------------------
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseUp(Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseEnter();
    void MouseLeave();
    // A key pressed on the page view while editing; true when it was used.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Ctrl+C, Ctrl+V and Ctrl+X: they act on objects only while editing and while the
    // focus is not in a control that edits text (which keeps its own copy and paste).
    bool ShortCut(int key, Qt::KeyboardModifiers modifiers, const QWidget *focus);
    static bool IsTextEntry(const QWidget *widget);

    // --- commands --------------------------------------------------------------------------
    void CopySelectedObjects();
    void PasteObjects();
    // Only with exactly one object selected.
    void CutSelectedObject();
    void DeleteSelectedObjects();
    void BringToFront();
    void BringForward();
    void SendToBack();
    void SendBackward();
    void ChangePictureZoom(int delta);
    // The layout section a pasted object goes to on the current page; empty when the
    // page lies outside the project's groups (the object is not pasted then).
    static QString PastedObjectSection(const TKXReport &report, const TKXProject &project, const TKXCustomObj &obj);
    // What the last copy came from: the project's name and the page.
    const QString &LastClipboardSource() const { return m_lastClipboardSource; }

    // --- the properties frame's events -----------------------------------------------------------
    void PropsFrameDeleteObject();
    void PropsFrameScopeChanged(uint32_t scope);
    void PropsFrameHide();
    void PropsFrameChanged();

signals:
    void EditingChanged();
    // The selection or the selected objects changed (the properties frame refills).
    void SelectionChanged();
    // No type is pending any more: the new-object buttons go up.
    void NewObjectReleased();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void repaint();
    void setCursor(Qt::CursorShape shape);
    Qt::CursorShape cursorForCode(int code) const;
    void forgetPageState();
    void endDrag();
    void saveAll();
    QString clipboardSource() const;
    QString clipboardText() const;
    void setClipboardText(const QString &text);

    TKXReport &m_report;
    TKXProject &m_project;
    TKXMPageView *m_view;
    bool m_editing = false;
    TObjType m_newObj = otUndef;
    int m_currentResizeBtn = 0;
    QPoint m_prevMousePos;
    int m_zoomDelta = 0;
    QString m_lastClipboardSource;
    TKXMEditMapping m_mappingOverride;
    // The page the drag state belongs to; another page drops it.
    int m_statePage = 0;
    TObjType m_stateLayout = otUndef;
};
