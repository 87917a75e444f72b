#pragma once
// The container of the layout objects of the page or dashboard being shown, in
// drawing order (index 0 is drawn first, at the bottom), with the selection, the
// focus and the two open layout files.
//
// The container decides where each object is stored: the project's layout file
// (ProjectIni) when the object is project specific, else Default.kxm (DefaultIni);
// the current page section when its scope names a page, else "Header". It names new
// objects ("Obj<n>" in the project file, "Def<n>" in Default.kxm, a feature object
// after its feature), keeps the drawing order within the objects of one file or
// scope, moves and resizes the selection for the page editor, finds snap positions
// and loads objects from layout-file sections and clipboard lines.
//
// The objects are owned: removing, replacing or clearing frees them. Every change
// of an object's key reaches its file when the operation ends, each file written
// once per operation.
#include "core/platform/KxError.h"
#include "layout/objects/KXGraphObjects.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kx {
class TCustomIniFile;
}
class QPainter;
class TKXImageObj;
class TKXProject;

class TKXGraphObjects
{
public:
    TKXGraphObjects();
    ~TKXGraphObjects();
    TKXGraphObjects(const TKXGraphObjects &) = delete;
    TKXGraphObjects &operator=(const TKXGraphObjects &) = delete;

    // --- objects ---------------------------------------------------------------------------
    int Count() const { return int(m_items.size()); }
    // None for an index out of range.
    TKXCustomObj *GetItem(int index) const;
    TKXCustomObj *Items(int index) const { return GetItem(index); }
    // Frees the object at `index` and puts `obj` in its place; nothing for an index
    // out of range or no object. The freed object leaves the selection, and when it
    // was the group picture the page has none from then on.
    void SetItem(int index, std::unique_ptr<TKXCustomObj> obj);
    // -1 when absent or none.
    int IndexOf(const TKXCustomObj *obj) const;
    // The first object in drawing order of that type and exactly that name.
    TKXCustomObj *FindObj(int objType, const QString &objName) const;
    bool HasObjType(int objType) const;

    // --- selection and focus ---------------------------------------------------------------
    // The selected objects in the order they were selected; none out of range.
    int SelectedCount() const { return int(m_selection.size()); }
    TKXCustomObj *GetSelected(int index) const;
    TKXCustomObj *Selected(int index) const { return GetSelected(index); }
    // The selected object when exactly one is selected, else none.
    TKXCustomObj *SelectedItem() const;
    // The nearest common class of the selected objects; none without selection.
    TKXCustomObjClass SelectedClass() const;
    // The first object in drawing order that has the focus, else none.
    TKXCustomObj *FocusedItem() const;

    // --- context ---------------------------------------------------------------------------
    // The open layout files, owned by the renderer.
    kx::TCustomIniFile *ProjectIni() const { return m_projectIni; }
    void SetProjectIni(kx::TCustomIniFile *ini) { m_projectIni = ini; }
    kx::TCustomIniFile *DefaultIni() const { return m_defaultIni; }
    void SetDefaultIni(kx::TCustomIniFile *ini) { m_defaultIni = ini; }
    // The section of the current page, set by the renderer before it loads a page.
    const QString &PageSectionName() const { return m_pageSectionName; }
    void SetPageSectionName(const QString &name) { m_pageSectionName = name; }
    // The current group, set by the renderer when the header is shown; dashboard
    // objects added from then on evaluate it.
    const QString &GroupName() const { return m_groupName; }
    void SetGroupName(const QString &name) { m_groupName = name; }
    // The page's group picture, one of the objects; none when the page has none.
    TKXImageObj *GroupImage() const { return m_groupImage; }
    // The project whose data new objects show.
    TKXProject *Project() const { return m_project; }
    void SetProject(TKXProject *project) { m_project = project; }

    // Called with every object after it was added.
    std::function<void(TKXCustomObj *Sender)> OnItemAdded;
    // Whether the page shows an object; objects it leaves out cannot be selected by
    // dragging a region over them. Without it every object counts as shown.
    std::function<bool(const TKXCustomObj *obj)> IsShown;

    // Why a load since the last Clear could not write its section back (the file is
    // read-only or its folder is gone): the first such failure; empty when every
    // load could. The objects are loaded either way.
    const std::optional<EKxIniWriteError> &WriteError() const { return m_writeError; }

    // --- adding and creating ---------------------------------------------------------------
    // Adds `obj` and returns its index. An object without name is named; a
    // dashboard object takes GroupName as the group it evaluates; an image named
    // exactly "GroupImage" becomes the group picture of scope 14 at index 0 (drawn
    // first), anything else is appended; an object without layout file is given the
    // file of its scope; then OnItemAdded.
    int Add(std::unique_ptr<TKXCustomObj> obj);
    // A feature object with a feature is named after the feature. Any other object
    // is named "Obj" (project specific) or "Def" followed by one more than the
    // largest number among the other objects of its scope (at least 2). A number
    // already used as a key in the object's section of its file is passed over, so
    // no other object's key is ever overwritten.
    void AssignNewObjName(TKXCustomObj *obj);
    // Gives the object the file of its scope. When that changes its file, the key
    // moves there, and the object gets a new name unless it is the group picture or
    // its name holds "|" (a feature object's full name).
    void AssignIniFile(TKXCustomObj *obj);
    // The page section when the scope names a page, else "Header" (plain: the
    // object is not stored).
    void AssignIniSection(TKXCustomObj *obj);

    // A new object of `objType` made by the factory for `owner`, named `objName`,
    // added and given `scope` (stored in the file and section of that scope). None,
    // and nothing added, for a type without class.
    TKXCustomObj *CreateItem(TKXProject *owner, int objType, uint32_t scope, const QString &objName);
    // The same, sized and given its line point before it is stored.
    TKXCustomObj *CreateItem(TKXProject *owner, int objType, const QString &objName, uint32_t scope, int width,
                             int height, TPoint linePoint);
    // The group picture of group `groupIndex` over `rect`: an image of scope 14
    // named "GroupImage", without border, showing the group's picture file from the
    // project folder; stored.
    TKXImageObj *CreateGroupImage(TKXProject *owner, int groupIndex, const TRect &rect);

    // Adds an object for every key of `section` whose value is an object string, in
    // file order, each with `defaultScope` and written back under its key (one
    // write of the file). False without a file; otherwise whether the section had
    // any key.
    bool LoadFromIni(kx::TCustomIniFile *ini, const QString &section, uint32_t defaultScope);
    // Pastes the first line of `text`: the object it describes is given the project
    // file (no key is written, its section being empty), added and so named; none
    // when the line is no object string. The caller places it by scope and stores it.
    TKXCustomObj *LoadObjectFromString(const QString &text);

    // --- removing ----------------------------------------------------------------------------
    // Frees the object at `index`, taking it out of the selection; its key stays.
    // Nothing for an index out of range.
    void Remove(int index);
    // Deletes the object's key from its layout file, then removes it.
    void Delete(int index);
    // Deletes every selected object.
    void DeleteSelected();
    // Frees every object.
    void Clear();
    // When another object of the same type is named `newName` already, `obj` is
    // deleted and that object is returned; otherwise `obj` is renamed (its key moves)
    // and returned.
    TKXCustomObj *RenameObj(TKXCustomObj *obj, const QString &newName);

    // --- selection and focus ---------------------------------------------------------------
    // Adds `obj` to the selection (after emptying it when `replaceSelected`).
    void SelectItem(TKXCustomObj *obj, bool replaceSelected);
    void ToggleSelection(TKXCustomObj *obj);
    // `index` counts in the object list.
    void UnselectItem(int index);
    // Selects, in drawing order, every shown object whose bounds lie inside `r`
    // (edges included; `r` may be drawn in any direction). With `toggleSelected` a
    // selected object there is unselected instead.
    void SelectRegion(const TRect &r, bool toggleSelected);
    // Selected objects lose selection and focus.
    void ClearSelection();
    void ClearFocus();
    void SetFocusedObj(TKXCustomObj *obj);
    void ClearState(TGraphObjState state);
    void MarkSelected(TGraphObjState state);

    // --- drawing order ---------------------------------------------------------------------
    // To the top or the bottom of the objects of the same file, never past them.
    void BringToFront(TKXCustomObj *obj);
    void SendToBack(TKXCustomObj *obj);
    // One step up or down, past the next object of the same scope.
    void BringForward(TKXCustomObj *obj);
    void SendBackward(TKXCustomObj *obj);
    // The same for every selected object, in selection order.
    void BringToFront();
    void SendToBack();
    void BringForward();
    void SendBackward();

    // --- moving and resizing the selection -------------------------------------------------
    void StartSelectedMouseOperation(TPoint mousePos);
    void MoveSelectedTo(TPoint mousePos);
    void MoveSelected(int dX, int dY);
    // MoveSelected; a single selected feature object is then realigned within `rect`.
    void MoveCurrentObj(int dX, int dY, const TRect &rect);
    void ChangeSelectedSize(int resizeButtons, int dX, int dY);
    void ChangeSelectedSizeTo(int resizeButton, TPoint mousePos);
    void NormalizeSelectedBoundsRect();
    // Realigns every feature object (or every selected one) within `page`.
    void RealignObjects(const TRect &page, bool onlySelected);
    void ResizeObjects(QPainter *canvas, const TRect &inner, const TRect &outer);

    // --- storing and data ----------------------------------------------------------------
    // Takes the object's key away, gives it `scope` and stores it once, in the file
    // and section of that scope; it is renamed when it changes file (or when its name
    // is taken there) unless it is the group picture or a feature object's full name.
    void ChangeObjectScope(TKXCustomObj *obj, uint32_t scope);
    // Every object stores itself in its own file and section, in drawing order (so
    // the key order keeps the drawing order); each file is written once.
    void SaveToIni();
    void UpdateDataObjects();

    // --- snapping ------------------------------------------------------------------------
    // Finds where edges or the centre of `obj` come within `snapDistance` of a line
    // of `frame` or of another object. `resizeBtn` names the edges that take part
    // (1 left, 2 top, 4 right, 8 bottom; 15 for a move); centres take part in a
    // direction when any of its edges does. A line found replaces the one in
    // `snapLines` when that is -1 or lies further right (below), and `offset` takes
    // the distance to it; so the line of the smallest coordinate wins, not the
    // nearest. The caller starts with snapLines (-1, -1) and offset (0, 0). True
    // when a line was taken.
    bool SnapObject(int resizeBtn, const TKXCustomObj *obj, const TRect &frame, int snapDistance, TPoint &snapLines,
                    TPoint &offset) const;

private:
    kx::TCustomIniFile *iniFileForScope(const TKXCustomObj *obj) const;
    QString iniSectionForScope(const TKXCustomObj *obj) const;
    // A new name for `obj`, which is to be stored in `section` of `ini`.
    QString newObjName(const TKXCustomObj *obj, kx::TCustomIniFile *ini, const QString &section) const;
    bool keepsNameAcrossFiles(const TKXCustomObj *obj) const;
    void storeUnder(TKXCustomObj *obj, kx::TCustomIniFile *ini, const QString &section, bool rename);
    // Names, adds and stores a new object under `scope`.
    TKXCustomObj *addCreated(std::unique_ptr<TKXCustomObj> obj, uint32_t scope, const QString &objName);
    void forgetObject(const TKXCustomObj *obj);
    void moveItem(int from, int to);
    template <class Operation>
    void forEachSelected(Operation operation);

    std::vector<std::unique_ptr<TKXCustomObj>> m_items;
    std::vector<TKXCustomObj *> m_selection;
    kx::TCustomIniFile *m_projectIni = nullptr;
    kx::TCustomIniFile *m_defaultIni = nullptr;
    QString m_pageSectionName;
    QString m_groupName;
    TKXImageObj *m_groupImage = nullptr;
    TKXProject *m_project = nullptr;
    std::optional<EKxIniWriteError> m_writeError;
};
