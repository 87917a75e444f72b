/*
 * Holds a page's graph objects in drawing order: m_items owns them, while m_selection and
 * m_groupImage only point into it. The container keeps selection, focus, names, layout file,
 * section and snapping in step with that list. Add names an unnamed object and gives it the file
 * of its scope. The create methods then set the scope, which picks file and section and may rename
 * the object. Work that touches several layout files runs inside TLayoutFileBatches, so each file
 * is written once, at Commit. Removing an object first drops it from the selection and the group
 * image pointer.
 */
#include "layout/page/KXGraphObjectContainer.h"

#include "core/features/KXFeature.h"
#include "core/project/KXGroup.h"
#include "core/project/KXProject.h"
#include "core/platform/KxIniFile.h"
#include "layout/dashboard/KXDashboardObj.h"
#include "layout/objects/KXImageObj.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/drawing/ZelGraphics.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using KXLayoutFile::TLayoutFileBatches;

namespace {

void addState(TKXCustomObj *obj, TGraphObjStates states) { obj->SetState(obj->State() | states); }

void removeState(TKXCustomObj *obj, TGraphObjStates states) { obj->SetState(obj->State() & ~states); }

// The key of an object that has been stored; nothing for one that has no section
// yet (a new or pasted object), which has no key.
void removeKey(TKXCustomObj *obj)
{
    if (!obj->IniSection().isEmpty())
        obj->RemoveFromIni();
}

// Case-insensitive; used for section names and for the object's own key name in newObjName.
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The line of candidate `c` an edge or the centre of `obj` comes close to along one
// axis, and the distance to it: the first of left-left, right-left, left-right,
// right-right and centre that lies within `distance`. `nearBit` and `farBit` name
// the near (left, top) and far (right, bottom) edge in `resizeBtn`.
struct TSnapLine
{
    // -1 means no line was found; SnapObject ignores such a result.
    int Line = -1;
    // The distance that puts the matched edge or centre of the object on the line: line minus
    // edge.
    int Offset = 0;
};

TSnapLine snapAlong(int resizeBtn, int nearBit, int farBit, int objNear, int objFar, int cNear, int cFar, int distance)
{
    const bool nearEdge = resizeBtn & nearBit;
    const bool farEdge = resizeBtn & farBit;
    // Subtracted as int64, so coordinates far apart cannot overflow int.
    const auto within = [distance](int64_t a, int64_t b) { return std::abs(a - b) <= distance; };
    if (nearEdge && within(cNear, objNear))
        return {cNear, cNear - objNear};
    if (farEdge && within(cNear, objFar))
        return {cNear, cNear - objFar};
    if (nearEdge && within(cFar, objNear))
        return {cFar, cFar - objNear};
    if (farEdge && within(cFar, objFar))
        return {cFar, cFar - objFar};
    // The sums are taken in int64 so two large coordinates cannot overflow.
    const int cCentre = int((int64_t(cNear) + cFar) / 2);
    const int objCentre = int((int64_t(objNear) + objFar) / 2);
    if ((nearEdge || farEdge) && within(cCentre, objCentre))
        return {cCentre, cCentre - objCentre};
    return {};
}

} // namespace

TKXGraphObjects::TKXGraphObjects() = default;

TKXGraphObjects::~TKXGraphObjects() = default;

// --- objects ---------------------------------------------------------------------------------

TKXCustomObj *TKXGraphObjects::GetItem(int index) const
{
    // Out of range gives null, which Remove, Delete and UnselectItem take as "nothing to do".
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

// A null object or a bad index changes nothing. The replaced object leaves the selection and the
// group image pointer before the assignment destroys it.
void TKXGraphObjects::SetItem(int index, std::unique_ptr<TKXCustomObj> obj)
{
    if (!obj || index < 0 || index >= Count())
        return;
    forgetObject(m_items[size_t(index)].get());
    m_items[size_t(index)] = std::move(obj);
}

int TKXGraphObjects::IndexOf(const TKXCustomObj *obj) const
{
    if (!obj)
        return -1;
    const auto it = std::find_if(m_items.begin(), m_items.end(), [obj](const auto &item) { return item.get() == obj; });
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

// Names compare exactly, case included; the first match in drawing order is returned.
TKXCustomObj *TKXGraphObjects::FindObj(int objType, const QString &objName) const
{
    for (const auto &item : m_items) {
        if (item->ObjType() == objType && item->ObjName() == objName)
            return item.get();
    }
    return nullptr;
}

bool TKXGraphObjects::HasObjType(int objType) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [objType](const auto &item) { return item->ObjType() == objType; });
}

// --- selection and focus (questions) ---------------------------------------------------------

TKXCustomObj *TKXGraphObjects::GetSelected(int index) const
{
    return index >= 0 && index < SelectedCount() ? m_selection[size_t(index)] : nullptr;
}

TKXCustomObj *TKXGraphObjects::SelectedItem() const { return SelectedCount() == 1 ? m_selection.front() : nullptr; }

// Climbs to the closest class every selected object shares. A class derived from the current
// common one keeps it, and a base of it replaces it. Otherwise common moves to its parent and the
// same object is tested again. It stops at TKXCustomObj's class or at a class without parent.
// Example: A and then B derived from A gives A.
TKXCustomObjClass TKXGraphObjects::SelectedClass() const
{
    if (m_selection.empty())
        return nullptr;
    TKXCustomObjClass common = m_selection.front()->ClassType();
    size_t i = 1;
    while (i < m_selection.size() && common != &TKXCustomObj::ClassInfo) {
        const TKXCustomObjClass objClass = m_selection[i]->ClassType();
        if (objClass->InheritsFrom(common)) {
            ++i;
        } else if (common->InheritsFrom(objClass)) {
            common = objClass;
            ++i;
        } else if (common->Parent) {
            common = common->Parent; // and the same object again
        } else {
            break;
        }
    }
    return common;
}

// The first focused object in drawing order.
TKXCustomObj *TKXGraphObjects::FocusedItem() const
{
    for (const auto &item : m_items) {
        if (item->State().testFlag(gosFocused))
            return item.get();
    }
    return nullptr;
}

// --- naming and placing ----------------------------------------------------------------------

kx::TCustomIniFile *TKXGraphObjects::iniFileForScope(const TKXCustomObj *obj) const
{
    return obj->ProjectSpecific() ? m_projectIni : m_defaultIni;
}

QString TKXGraphObjects::iniSectionForScope(const TKXCustomObj *obj) const
{
    // The page section only when every bit of ScopeDefaultPage is set in the scope; any other
    // scope stores in the header section.
    return (obj->Scope() & ScopeDefaultPage) == ScopeDefaultPage ? m_pageSectionName : KXLayoutFile::HeaderSection;
}

bool TKXGraphObjects::keepsNameAcrossFiles(const TKXCustomObj *obj) const
{
    // These names are never renumbered when the object moves to another file.
    return obj == static_cast<const TKXCustomObj *>(m_groupImage) || obj->ObjName().contains(u'|');
}

QString TKXGraphObjects::newObjName(const TKXCustomObj *obj, kx::TCustomIniFile *ini, const QString &section) const
{
    // A feature object that is not a custom object is named after its feature, never numbered.
    if (!obj->IsCustomObj() && obj->Feature())
        return obj->Feature()->Name();

    // The object itself does not count: it is named again whenever it changes file.
    int64_t largest = 1;
    // largest starts at 1, so the first candidate number is at least 2. Example: numbers 3 and 7
    // in the scope give candidate 8.
    for (const auto &item : m_items) {
        if (item.get() != obj && item->Scope() == obj->Scope())
            largest = std::max<int64_t>(largest, KXLayoutFile::ObjNameNumber(item->ObjName()));
    }
    const bool projectSpecific = obj->ProjectSpecific();
    const auto usedBySameScope = [&](const QString &name) {
        return std::any_of(m_items.begin(), m_items.end(), [&](const auto &item) {
            return item.get() != obj && item->Scope() == obj->Scope() && item->ObjName() == name;
        });
    };
    // A key of the section that is not loaded (a line that is no object string, or a
    // header not shown on this page) must not be overwritten either.
    const bool ownKeyThere = obj->IniFile() == ini && sameName(obj->IniSection(), section);
    const auto keyTaken = [&](const QString &name) {
        // Without a file or section no key can clash. The object's own key under its current name
        // does not count when it stays in the same file and section.
        if (!ini || section.isEmpty() || (ownKeyThere && sameName(obj->ObjName(), name)))
            return false;
        return ini->ValueExists(section, name);
    };
    int64_t number = largest + 1;
    if (number > INT_MAX)
        number = 2; // numbers ran out at the top: take the lowest free one
    QString name = KXLayoutFile::NumberedObjName(projectSpecific, int(number));
    // Counts up past every number whose key exists in the section or whose name another object of
    // the same scope has.
    while ((keyTaken(name) || usedBySameScope(name)) && number < INT_MAX)
        name = KXLayoutFile::NumberedObjName(projectSpecific, int(++number));
    return name;
}

void TKXGraphObjects::AssignNewObjName(TKXCustomObj *obj)
{
    if (obj)
        obj->SetObjName(newObjName(obj, obj->IniFile(), obj->IniSection()));
}

void TKXGraphObjects::storeUnder(TKXCustomObj *obj, kx::TCustomIniFile *ini, const QString &section, bool rename)
{
    // The batch covers both the old and the new file, so each is written once, at Commit.
    TLayoutFileBatches batches{obj->IniFile(), ini};
    // Detached while section and name change, so that the object is written once,
    // under its final name in its final section: never under its old section or name
    // in the new file, where that key may belong to another object.
    obj->SetIniFile(nullptr);
    obj->SetIniSection(section);
    if (rename)
        obj->SetObjName(newObjName(obj, ini, section));
    obj->SetIniFile(ini);
    batches.Commit();
}

// Nothing happens unless the scope's file differs from the current one. The section stays, and the
// object is renumbered unless keepsNameAcrossFiles holds.
void TKXGraphObjects::AssignIniFile(TKXCustomObj *obj)
{
    if (!obj)
        return;
    kx::TCustomIniFile *ini = iniFileForScope(obj);
    if (ini != obj->IniFile())
        storeUnder(obj, ini, obj->IniSection(), !keepsNameAcrossFiles(obj));
}

void TKXGraphObjects::AssignIniSection(TKXCustomObj *obj)
{
    // Sets only the section; the object is not rewritten to its file here.
    if (obj)
        obj->SetIniSection(iniSectionForScope(obj));
}

void TKXGraphObjects::ChangeObjectScope(TKXCustomObj *obj, uint32_t scope)
{
    if (!obj)
        return;
    // Both layout files and the object's own are written once, at the end.
    TLayoutFileBatches batches{m_defaultIni, m_projectIni, obj->IniFile()};
    // The key is removed while file and section still name the old place; after SetScope they may
    // name the new one.
    removeKey(obj);
    obj->SetScope(scope);
    kx::TCustomIniFile *ini = iniFileForScope(obj);
    const QString section = iniSectionForScope(obj);
    // Within one file the name stays, unless another object's key holds it in the
    // new section (numbers are counted per scope, so Def3 may exist in both).
    const bool nameTaken = ini && !section.isEmpty() && ini->ValueExists(section, obj->ObjName());
    // Renamed when the file changes or the name is taken in the new section, never when
    // keepsNameAcrossFiles holds.
    const bool rename = !keepsNameAcrossFiles(obj) && (ini != obj->IniFile() || nameTaken);
    storeUnder(obj, ini, section, rename);
    batches.Commit();
}

// --- adding and creating ---------------------------------------------------------------------

int TKXGraphObjects::Add(std::unique_ptr<TKXCustomObj> obj)
{
    if (!obj)
        return -1;
    TKXCustomObj *added = obj.get();
    // Numbered before its file is chosen, still for the file and section it has.
    if (added->ObjName().isEmpty())
        AssignNewObjName(added);
    if (auto *dashboard = dynamic_cast<TKXCustomDashboardObj *>(added))
        dashboard->SetGroupName(m_groupName);

    int index;
    auto *image = dynamic_cast<TKXImageObj *>(added);
    // The group image goes first in drawing order and always has scope ScopeProjectPage; Add
    // returns index 0 for it.
    if (image && added->ObjName() == KXLayoutFile::GroupImageName) {
        m_groupImage = image;
        added->SetScope(ScopeProjectPage);
        m_items.insert(m_items.begin(), std::move(obj));
        index = 0;
    } else {
        m_items.push_back(std::move(obj));
        index = Count() - 1;
    }

    // An object that comes with a file, loaded or pasted, keeps it. Any other object gets the file
    // of its scope, which may renumber it.
    if (!added->IniFile())
        AssignIniFile(added);
    // Called after the object is in the list and has its file.
    if (OnItemAdded)
        OnItemAdded(added);
    return index;
}

TKXCustomObj *TKXGraphObjects::CreateItem(TKXProject *owner, int objType, uint32_t scope, const QString &objName)
{
    // Null when CreateGraphObj makes no object of that type; nothing is added then.
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObj(owner, objType);
    if (!obj)
        return nullptr;
    return addCreated(std::move(obj), scope, objName);
}

TKXCustomObj *TKXGraphObjects::CreateItem(TKXProject *owner, int objType, const QString &objName, uint32_t scope,
                                          int width, int height, TPoint linePoint)
{
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObj(owner, objType);
    if (!obj)
        return nullptr;
    // Sized before it is stored: stored first, it would come back from the file with
    // empty bounds, and every later drawing would leave it out.
    obj->SetWidth(width);
    obj->SetHeight(height);
    obj->SetLinePoint(linePoint);
    return addCreated(std::move(obj), scope, objName);
}

// The name is set first, so Add does not number the object. ChangeObjectScope then gives it the
// scope's file and section, renaming it only as ChangeObjectScope decides. The outer batch makes
// both layout files wait for the final Commit.
TKXCustomObj *TKXGraphObjects::addCreated(std::unique_ptr<TKXCustomObj> obj, uint32_t scope, const QString &objName)
{
    TLayoutFileBatches batches{m_defaultIni, m_projectIni};
    TKXCustomObj *created = obj.get();
    created->SetObjName(objName);
    Add(std::move(obj));
    ChangeObjectScope(created, scope);
    batches.Commit();
    return created;
}

TKXImageObj *TKXGraphObjects::CreateGroupImage(TKXProject *owner, int groupIndex, const TRect &rect)
{
    TLayoutFileBatches batches{m_defaultIni, m_projectIni};
    TKXCustomObj *created = CreateItem(owner, otImage, KXLayoutFile::GroupImageName, ScopeProjectPage, rect.Width(),
                                       rect.Height(), TPoint{-1, -1});
    auto *image = dynamic_cast<TKXImageObj *>(created);
    if (!image) {
        Delete(IndexOf(created)); // no image class: nothing to show the picture with
        batches.Commit();
        return nullptr;
    }
    image->SetBorderFlags(0);
    image->SetBoundsRect(rect);
    // The given owner, else the container's project. With neither, or with no group at groupIndex,
    // the image gets no file name.
    const TKXProject *project = owner ? owner : m_project;
    if (const TKXGroup *group = project ? project->Groups().GetItem(groupIndex) : nullptr)
        image->SetFileName(project->SEQDir() + group->PictureFileName());
    image->SetObjName(KXLayoutFile::GroupImageName);
    batches.Commit();
    return image;
}

// Returns loaded.HadLines, so it can return true even when no object was added.
bool TKXGraphObjects::LoadFromIni(kx::TCustomIniFile *ini, const QString &section, uint32_t defaultScope)
{
    if (!ini)
        return false;
    KXLayoutFile::TLoadedObjects loaded = KXLayoutFile::LoadSectionObjects(*ini, section, defaultScope, m_project);
    // The first write error is kept across loads until Clear.
    if (!m_writeError)
        m_writeError = loaded.WriteError;
    for (std::unique_ptr<TKXCustomObj> &obj : loaded.Objects)
        Add(std::move(obj));
    return loaded.HadLines;
}

// Only the first clipboard line is used. The file is set before Add, so Add assigns none. The
// pasted object stays without a section, and so without a key, until its scope is set.
TKXCustomObj *TKXGraphObjects::LoadObjectFromString(const QString &text)
{
    const QStringList lines = KXLayoutFile::ClipboardLines(text);
    if (lines.isEmpty())
        return nullptr;
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObjFromString(m_project, lines.first());
    if (!obj)
        return nullptr;
    obj->SetIniFile(m_projectIni); // writes nothing: the object has no section yet
    TKXCustomObj *pasted = obj.get();
    Add(std::move(obj));
    return pasted;
}

// --- removing --------------------------------------------------------------------------------

void TKXGraphObjects::forgetObject(const TKXCustomObj *obj)
{
    std::erase(m_selection, obj);
    if (obj == static_cast<const TKXCustomObj *>(m_groupImage))
        m_groupImage = nullptr;
}

// Removes the object from the container only; its key stays in the layout file. Delete removes the
// key first.
void TKXGraphObjects::Remove(int index)
{
    TKXCustomObj *obj = GetItem(index);
    if (!obj)
        return;
    forgetObject(obj);
    m_items.erase(m_items.begin() + index);
}

void TKXGraphObjects::Delete(int index)
{
    TKXCustomObj *obj = GetItem(index);
    if (!obj)
        return;
    removeKey(obj);
    Remove(index);
}

// Runs from the end, so erasing an item does not shift the indices still to be visited.
void TKXGraphObjects::DeleteSelected()
{
    TLayoutFileBatches batches{m_defaultIni, m_projectIni};
    for (int i = Count() - 1; i >= 0; --i) {
        if (m_items[size_t(i)]->Selected())
            Delete(i);
    }
    m_selection.clear();
    batches.Commit();
}

// Destroys every object without touching any layout file.
void TKXGraphObjects::Clear()
{
    m_groupImage = nullptr;
    m_selection.clear();
    m_items.clear();
    m_writeError.reset();
}

// When another object of the same type already has newName, obj is deleted with its key and the
// other object is returned. Callers must then use the result, since obj no longer exists.
TKXCustomObj *TKXGraphObjects::RenameObj(TKXCustomObj *obj, const QString &newName)
{
    if (!obj)
        return nullptr;
    TKXCustomObj *existing = FindObj(obj->ObjType(), newName);
    if (existing && existing != obj) {
        Delete(IndexOf(obj));
        return existing;
    }
    obj->SetObjName(newName);
    return obj;
}

// --- selection and focus ---------------------------------------------------------------------

void TKXGraphObjects::SelectItem(TKXCustomObj *obj, bool replaceSelected)
{
    if (replaceSelected)
        ClearSelection();
    // An object not in the container, or already selected, is left alone. With replaceSelected the
    // selection is cleared even then.
    if (IndexOf(obj) < 0 || std::find(m_selection.begin(), m_selection.end(), obj) != m_selection.end())
        return;
    addState(obj, gosSelected);
    m_selection.push_back(obj);
}

void TKXGraphObjects::ToggleSelection(TKXCustomObj *obj)
{
    if (std::find(m_selection.begin(), m_selection.end(), obj) != m_selection.end()) {
        removeState(obj, gosSelected);
        std::erase(m_selection, obj);
    } else {
        SelectItem(obj, false);
    }
}

void TKXGraphObjects::UnselectItem(int index)
{
    TKXCustomObj *obj = GetItem(index);
    if (!obj || !obj->Selected())
        return;
    removeState(obj, gosSelected);
    std::erase(m_selection, obj);
}

// The rectangle is normalised, so a drag in any direction works. Only objects that lie wholly
// inside it, and that IsShown accepts when set, are affected.
void TKXGraphObjects::SelectRegion(const TRect &r, bool toggleSelected)
{
    const TRect region{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                       std::max(r.Top, r.Bottom)};
    for (int i = 0; i < Count(); ++i) {
        TKXCustomObj *obj = m_items[size_t(i)].get();
        if (IsShown && !IsShown(obj))
            continue;
        const TRect b = obj->BoundsRect();
        if (b.Left < region.Left || b.Top < region.Top || b.Right > region.Right || b.Bottom > region.Bottom)
            continue;
        if (toggleSelected && obj->Selected())
            UnselectItem(i);
        else
            SelectItem(obj, false);
    }
}

void TKXGraphObjects::ClearSelection()
{
    // Also removes focus, but only from selected objects.
    for (const auto &item : m_items) {
        if (item->Selected())
            removeState(item.get(), gosFocused | gosSelected);
    }
    m_selection.clear();
}

void TKXGraphObjects::ClearFocus() { ClearState(gosFocused); }

void TKXGraphObjects::SetFocusedObj(TKXCustomObj *obj)
{
    ClearFocus();
    if (obj)
        addState(obj, gosFocused);
}

void TKXGraphObjects::ClearState(TGraphObjState state)
{
    for (const auto &item : m_items)
        removeState(item.get(), state);
}

void TKXGraphObjects::MarkSelected(TGraphObjState state)
{
    for (TKXCustomObj *obj : m_selection)
        addState(obj, state);
}

// --- drawing order ---------------------------------------------------------------------------

void TKXGraphObjects::moveItem(int from, int to)
{
    // Rotates the item into place and shifts the items between by one. Example: [a,b,c,d], from 1
    // to 3 gives [a,c,d,b]; from 3 to 1 gives [a,d,b,c].
    const auto at = [this](int index) { return m_items.begin() + index; };
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else if (to < from)
        std::rotate(at(to), at(from), at(from + 1));
}

void TKXGraphObjects::BringToFront(TKXCustomObj *obj)
{
    const int index = IndexOf(obj);
    if (index < 0)
        return;
    // Moves behind the last object with the same ProjectSpecific value. Later objects of the other
    // kind stay above it; with none of its kind above, it stays put.
    int target = index;
    for (int i = Count() - 1; i > index; --i) {
        if (m_items[size_t(i)]->ProjectSpecific() == obj->ProjectSpecific()) {
            target = i;
            break;
        }
    }
    moveItem(index, target);
}

void TKXGraphObjects::SendToBack(TKXCustomObj *obj)
{
    const int index = IndexOf(obj);
    if (index < 0)
        return;
    // Moves to the position of the first earlier object with the same ProjectSpecific value, so
    // objects of the other kind below it stay below.
    int target = index;
    for (int i = 0; i < index; ++i) {
        if (m_items[size_t(i)]->ProjectSpecific() == obj->ProjectSpecific()) {
            target = i;
            break;
        }
    }
    moveItem(index, target);
}

void TKXGraphObjects::BringForward(TKXCustomObj *obj)
{
    const int index = IndexOf(obj);
    if (index < 0)
        return;
    // Passes the next object of exactly the same scope, along with any objects between. At the top
    // of its scope nothing moves.
    for (int i = index + 1; i < Count(); ++i) {
        if (m_items[size_t(i)]->Scope() == obj->Scope()) {
            moveItem(index, i);
            return;
        }
    }
}

void TKXGraphObjects::SendBackward(TKXCustomObj *obj)
{
    const int index = IndexOf(obj);
    if (index < 0)
        return;
    for (int i = index - 1; i >= 0; --i) {
        if (m_items[size_t(i)]->Scope() == obj->Scope()) {
            moveItem(index, i);
            return;
        }
    }
}

template <class Operation>
void TKXGraphObjects::forEachSelected(Operation operation)
{
    const std::vector<TKXCustomObj *> selection = m_selection; // the operation may reorder
    for (TKXCustomObj *obj : selection)
        operation(obj);
}

void TKXGraphObjects::BringToFront()
{
    forEachSelected([this](TKXCustomObj *obj) { BringToFront(obj); });
}

void TKXGraphObjects::SendToBack()
{
    forEachSelected([this](TKXCustomObj *obj) { SendToBack(obj); });
}

void TKXGraphObjects::BringForward()
{
    forEachSelected([this](TKXCustomObj *obj) { BringForward(obj); });
}

void TKXGraphObjects::SendBackward()
{
    forEachSelected([this](TKXCustomObj *obj) { SendBackward(obj); });
}

// --- moving and resizing the selection ------------------------------------------------------

void TKXGraphObjects::StartSelectedMouseOperation(TPoint mousePos)
{
    forEachSelected([mousePos](TKXCustomObj *obj) { obj->StartMouseOperation(mousePos); });
}

void TKXGraphObjects::MoveSelectedTo(TPoint mousePos)
{
    forEachSelected([mousePos](TKXCustomObj *obj) { obj->MoveTo(mousePos); });
}

void TKXGraphObjects::MoveSelected(int dX, int dY)
{
    // gosMoving is set here and removed only by ClearState.
    forEachSelected([dX, dY](TKXCustomObj *obj) {
        addState(obj, gosMoving);
        obj->Move(dX, dY);
    });
}

void TKXGraphObjects::MoveCurrentObj(int dX, int dY, const TRect &rect)
{
    MoveSelected(dX, dY);
    // Only a single selected object that is not a custom object is realigned to the rectangle.
    if (SelectedCount() == 1 && !m_selection.front()->IsCustomObj())
        m_selection.front()->Realign(rect);
}

void TKXGraphObjects::ChangeSelectedSize(int resizeButtons, int dX, int dY)
{
    forEachSelected([=](TKXCustomObj *obj) { obj->ChangeSize(resizeButtons, dX, dY); });
}

void TKXGraphObjects::ChangeSelectedSizeTo(int resizeButton, TPoint mousePos)
{
    forEachSelected([=](TKXCustomObj *obj) { obj->ChangeSizeTo(resizeButton, mousePos); });
}

void TKXGraphObjects::NormalizeSelectedBoundsRect()
{
    forEachSelected([](TKXCustomObj *obj) { obj->NormalizeBoundsRect(); });
}

void TKXGraphObjects::RealignObjects(const TRect &page, bool onlySelected)
{
    for (const auto &item : m_items) {
        // Custom objects are never realigned; with onlySelected, only selected objects are.
        if (!item->IsCustomObj() && (!onlySelected || item->Selected()))
            item->Realign(page);
    }
}

void TKXGraphObjects::ResizeObjects(QPainter *canvas, const TRect &inner, const TRect &outer)
{
    // Each object keeps its own line point and alignment.
    for (const auto &item : m_items)
        item->Resize(canvas, item->LinePoint(), inner, outer, item->Align());
}

// --- storing and data ----------------------------------------------------------------------

void TKXGraphObjects::SaveToIni()
{
    std::vector<TKXCustomObj *> objects;
    objects.reserve(m_items.size());
    for (const auto &item : m_items)
        objects.push_back(item.get());
    KXLayoutFile::SaveObjects(objects);
}

void TKXGraphObjects::UpdateDataObjects()
{
    for (const auto &item : m_items)
        item->UpdateData();
}

// --- snapping --------------------------------------------------------------------------------

bool TKXGraphObjects::SnapObject(int resizeBtn, const TKXCustomObj *obj, const TRect &frame, int snapDistance,
                                 TPoint &snapLines, TPoint &offset) const
{
    if (!obj)
        return false;
    const TRect bounds = obj->BoundsRect();
    bool snapped = false;
    const auto take = [&](TSnapLine found, int &line, int &delta) {
        if (found.Line >= 0 && (line == -1 || line > found.Line)) {
            line = found.Line;
            delta = found.Offset;
            snapped = true;
        }
    };
    const auto snapX = [&](const TRect &c) {
        take(snapAlong(resizeBtn, ZelGraphObj::BorderLeft, ZelGraphObj::BorderRight, bounds.Left, bounds.Right, c.Left,
                       c.Right, snapDistance),
             snapLines.X, offset.X);
    };
    const auto snapY = [&](const TRect &c) {
        take(snapAlong(resizeBtn, ZelGraphObj::BorderTop, ZelGraphObj::BorderBottom, bounds.Top, bounds.Bottom, c.Top,
                       c.Bottom, snapDistance),
             snapLines.Y, offset.Y);
    };

    // Besides the frame itself, its lines 2 mm inside the top and bottom, where a
    // header or footer object usually stands.
    const int inset = ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, 2);
    snapX(frame);
    snapY(TRect{frame.Left, frame.Top + inset, frame.Right, frame.Bottom - inset});
    snapY(frame);
    for (const auto &item : m_items) {
        if (item.get() == obj)
            continue;
        snapX(item->BoundsRect());
        snapY(item->BoundsRect());
    }
    return snapped;
}
