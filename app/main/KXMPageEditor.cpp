/*
 * Turns the page view's mouse, wheel and key events into edits of the report's layout objects; one
 * application-wide event filter catches them, along with the clipboard keys of the focused
 * control. Each mouse position is mapped from device pixels to layout units through Mapping().
 * MouseDown sets m_currentResizeBtn from the hit test or from a newly placed object, and that code
 * decides whether MouseMove draws a rubber band (0), moves (15) or resizes (any other code).
 * MouseUp then finishes the drag and writes the objects. forgetPageState drops the pending type,
 * the picture zoom and the hit code whenever the page number or layout has changed since they were
 * set. Copies travel as one property line per object, tagged with a source string, so a paste back
 * onto the same page is offset.
 */
#include "app/main/KXMPageEditor.h"

#include "app/main/KXMErrors.h"
#include "app/main/KXMPageView.h"
#include "core/project/KXGroup.h"
#include "core/project/KXProject.h"
#include "layout/objects/KXImageObj.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/render/KXReport.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// --- mapping -----------------------------------------------------------------------------------

TPoint TKXMEditMapping::ToPage(QPoint device) const
{
    // An empty viewport or page would divide by zero here, so an empty point is returned instead.
    if (!Valid())
        return {};
    // Example: a viewport 400 pixels wide at Left 10 and a page 2000 units wide at Left 0 give fx
    // = 5, so device x 110 maps to 0 + round(100 * 5) = 500.
    const double fx = double(PageRect.Width()) / Viewport.Width();
    const double fy = double(PageRect.Height()) / Viewport.Height();
    return {PageRect.Left + int(std::lround((device.x() - Viewport.Left) * fx)),
            PageRect.Top + int(std::lround((device.y() - Viewport.Top) * fy))};
}

QPoint TKXMEditMapping::ToDevice(TPoint page) const
{
    if (!Valid())
        return {};
    // The inverse scale: with the same example, page x 500 maps back to 10 + round(500 * 0.2) =
    // 110. Rounding in both directions can make a round trip land a unit off.
    const double fx = double(Viewport.Width()) / PageRect.Width();
    const double fy = double(Viewport.Height()) / PageRect.Height();
    return {Viewport.Left + int(std::lround((page.X - PageRect.Left) * fx)),
            Viewport.Top + int(std::lround((page.Y - PageRect.Top) * fy))};
}

// --- life -----------------------------------------------------------------------------------------

TKXMPageEditor::TKXMPageEditor(TKXReport &report, TKXProject &project, TKXMPageView *view, QObject *parent)
    : QObject(parent), m_report(report), m_project(project), m_view(view)
{
    setObjectName(QStringLiteral("PageEditor"));
    // Tracking makes the view report moves with no button held, which MouseMove needs for the
    // hover focus and the cursor.
    if (m_view)
        m_view->setMouseTracking(true);
    // One filter for the view's events and the window's clipboard keys: the
    // clipboard keys reach whatever control has the focus.
    qApp->installEventFilter(this);
}

TKXMPageEditor::~TKXMPageEditor() { qApp->removeEventFilter(this); }

void TKXMPageEditor::SetEditing(bool value)
{
    // The objects are saved whenever editing was on, including on SetEditing(true) while already
    // editing, which PropsFrameHide relies on.
    if (m_editing)
        m_report.SaveObjects();
    m_editing = value;
    m_report.SetDisplayMode(value ? dpmEditing : dpmDefault);
    // In default mode the page carries no selection, focus or pending type, and ResetNewObject
    // raises the new-object buttons.
    if (!value) {
        m_report.Objects().ClearSelection();
        m_report.Objects().ClearFocus();
        ResetNewObject();
    }
    emit EditingChanged();
    repaint();
}

void TKXMPageEditor::ToggleNewObj(TObjType type)
{
    // This runs first, so a type still pending from another page is cleared before the toggle;
    // clicking that type's button then picks it again instead of taking it back.
    forgetPageState();
    // The same type twice gives otUndef; a different type replaces the pending one.
    m_newObj = m_newObj == type ? otUndef : type;
    if (m_newObj == otUndef)
        emit NewObjectReleased();
}

void TKXMPageEditor::ResetNewObject()
{
    m_newObj = otUndef;
    // The signal fires even when nothing was pending, so the buttons always end up raised.
    emit NewObjectReleased();
}

void TKXMPageEditor::ReleaseNewObjectButtons() { ResetNewObject(); }

TKXMEditMapping TKXMPageEditor::Mapping() const
{
    // Without a view, the override is returned even when it is invalid, and every mouse handler
    // then returns early.
    if (m_mappingOverride.Valid() || !m_view)
        return m_mappingOverride;
    return {m_view->PageViewport(), m_report.PageRect()};
}

// A pending object and the picture zoom belong to the page they were set on.
void TKXMPageEditor::forgetPageState()
{
    // Both the page number and the layout must match; a new layout on the same page number counts
    // as another page.
    if (m_statePage == m_report.PageNo() && m_stateLayout == m_report.Layout())
        return;
    m_statePage = m_report.PageNo();
    m_stateLayout = m_report.Layout();
    m_zoomDelta = 0;
    m_currentResizeBtn = 0;
    if (m_newObj != otUndef)
        ResetNewObject();
}

TKXCustomObj *TKXMPageEditor::HitTestObject(TPoint p)
{
    TKXGraphObjects &objects = m_report.Objects();
    // The last item is drawn in front, so the loop runs backwards and the frontmost object under
    // the point wins.
    for (int i = objects.Count() - 1; i >= 0; --i) {
        TKXCustomObj *obj = objects.GetItem(i);
        if (!m_report.IsShown(obj))
            continue;
        // The hit code of the object tested last stays in m_currentResizeBtn, so callers read it
        // right after this call.
        m_currentResizeBtn = obj->HitDetect(p);
        if (m_currentResizeBtn != 0)
            return obj;
    }
    m_currentResizeBtn = 0;
    return nullptr;
}

// --- mouse ---------------------------------------------------------------------------------------------

Qt::CursorShape TKXMPageEditor::cursorForCode(int code) const
{
    // Codes pair up by cursor: 1 and 4 horizontal, 2 and 8 vertical, 3 and 12 one diagonal, 6 and
    // 9 the other. 15 is the whole object, which MouseMove treats as a move, and any other code, 0
    // included, gives the arrow.
    switch (code) {
    case 1:
    case 4: return Qt::SizeHorCursor;
    case 2:
    case 8: return Qt::SizeVerCursor;
    case 3:
    case 12: return Qt::SizeFDiagCursor;
    case 6:
    case 9: return Qt::SizeBDiagCursor;
    case 15: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

void TKXMPageEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    // This runs before the editing check, so any press on a changed page drops the pending type
    // and the zoom.
    forgetPageState();
    if (!m_editing || button != Qt::LeftButton)
        return;
    const TKXMEditMapping mapping = Mapping();
    // A page number below 1 means no page is shown, so there is nothing to edit.
    if (!mapping.Valid() || m_report.PageNo() < 1)
        return;
    TKXGraphObjects &objects = m_report.Objects();
    // Recording the press point lets MouseMove skip a move event at the very position pressed.
    m_prevMousePos = pos;
    const TPoint p = mapping.ToPage(pos);
    // The rubber band starts as a zero-size box at the press point; MouseMove extends only its
    // Right and Bottom.
    m_report.SetSelectionBox(TRect{p.X, p.Y, p.X, p.Y});

    TKXCustomObj *obj = nullptr;
    if (m_newObj != otUndef) {
        // Page 1 takes the default scope and other pages the project scope; a press inside a
        // visible header or footer places the object there instead.
        uint32_t scope = m_report.PageNo() == 1 ? ScopeDefaultPage : ScopeProjectPage;
        if (m_report.HeaderVisible() && m_report.PointInHeaderFooter(p))
            scope = ScopeDefaultHeader;
        // The new object starts with zero size at the press point, and hit code 12 makes the
        // following drag size it. If creation fails, obj stays null and the press acts like a
        // click on empty page.
        obj = objects.CreateItem(&m_project, m_newObj, scope, QString());
        if (obj) {
            obj->UpdateData();
            obj->SetBoundsRect(TRect{p.X, p.Y, p.X, p.Y});
            m_currentResizeBtn = 12; // the drag sizes its bottom-right corner
        }
        // One press places at most one object; the pending type is gone afterwards either way.
        ResetNewObject();
    } else {
        obj = HitTestObject(p);
    }

    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (obj) {
        if (shift)
            objects.ToggleSelection(obj);
        else if (!obj->Selected())
            objects.SelectItem(obj, true); // a click on a selected object keeps a multiple selection
        // MouseUp clears the pressed state again through ClearState, after the drag has moved or
        // sized the selection from p.
        obj->SetState(obj->State() | gosPressed);
        objects.StartSelectedMouseOperation(p);
        setCursor(m_currentResizeBtn == 15 ? Qt::SizeAllCursor : Qt::CrossCursor);
    } else {
        // Code 0 makes MouseMove draw a rubber band. With Shift the existing selection stays, and
        // MouseUp adds the band's objects to it.
        m_currentResizeBtn = 0;
        if (!shift)
            objects.ClearSelection();
        setCursor(Qt::ArrowCursor);
    }
    repaint();
}

void TKXMPageEditor::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    if (!m_editing) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // During a rubber band or a hover m_prevMousePos does not change, so this compares against the
    // press point or the last move of the selection.
    if (pos == m_prevMousePos)
        return;
    const TKXMEditMapping mapping = Mapping();
    if (!mapping.Valid() || m_report.PageNo() < 1)
        return;
    TKXGraphObjects &objects = m_report.Objects();
    const TPoint p = mapping.ToPage(pos);

    if (buttons.testFlag(Qt::LeftButton)) {
        // Only the corner opposite the press follows the mouse, so dragging up or left gives a box
        // with Right below Left.
        if (m_currentResizeBtn == 0) {
            TRect box = m_report.SelectionBox();
            box.Right = p.X;
            box.Bottom = p.Y;
            m_report.SetSelectionBox(box);
        } else if (objects.SelectedCount() > 0 && (!m_view || m_view->rect().contains(pos))) {
            const TRect frame = m_report.PageMainRect();
            TKXImageObj *groupImage = objects.GroupImage();
            m_report.SetShowSnapLines(true);
            // Code 15 moves the selection and then snaps its position to the page's main frame.
            // The objects are realigned as well, with the flag set only when a group image exists
            // and is not selected.
            if (m_currentResizeBtn == 15) {
                objects.MoveSelectedTo(p);
                m_report.SnapSelectedPos(frame);
                objects.RealignObjects(frame, groupImage && !groupImage->Selected());
            } else {
                // Sizing goes through the hit code's handle; objects are realigned only when the
                // group image is part of the selection.
                objects.ChangeSelectedSizeTo(m_currentResizeBtn, p);
                m_report.SnapSelectedSize(m_currentResizeBtn, frame);
                if (groupImage && groupImage->Selected())
                    objects.RealignObjects(frame, false);
            }
            m_prevMousePos = pos;
        }
        repaint();
        return;
    }
    // Hover focus needs a free mouse: a held modifier leaves the focus and cursor unchanged.
    if (buttons == Qt::NoButton && modifiers == Qt::NoModifier) {
        TKXCustomObj *obj = HitTestObject(p);
        if (obj != objects.FocusedItem()) {
            objects.SetFocusedObj(obj);
            repaint();
        }
        // A null hit gives code 0 and thus the arrow, unless a type is pending.
        setCursor(m_newObj != otUndef ? Qt::CrossCursor : cursorForCode(obj ? m_currentResizeBtn : 0));
    }
}

void TKXMPageEditor::MouseUp(Qt::KeyboardModifiers modifiers, QPoint pos)
{
    // The snap lines go even when editing has ended in the middle of a drag.
    m_report.SetSnapLines({-1, -1});
    m_report.SetShowSnapLines(false);
    const TKXMEditMapping mapping = Mapping();
    if (m_editing && mapping.Valid() && m_report.PageNo() >= 1) {
        TKXGraphObjects &objects = m_report.Objects();
        // Code 0 means the press hit nothing, so the rubber band decides the selection; Shift adds
        // to it.
        if (m_currentResizeBtn == 0)
            objects.SelectRegion(m_report.SelectionBox(), modifiers.testFlag(Qt::ShiftModifier));
        if (objects.SelectedCount() > 0) {
            // Normalizing turns bounds dragged up or left into an ordinary rectangle before it is
            // written.
            objects.NormalizeSelectedBoundsRect();
            objects.SaveToIni(); // once per release: each file written once
            objects.ClearState(gosPressed);
            // Hit-testing the release point refreshes both the focus and m_currentResizeBtn for
            // the cursor below.
            TKXCustomObj *obj = HitTestObject(mapping.ToPage(pos));
            objects.SetFocusedObj(obj);
            const int code = obj ? m_currentResizeBtn : 0;
            // Unlike cursorForCode, a hit on a straight edge code or on 15 shows the move cursor
            // here.
            setCursor(code == 3 || code == 12  ? Qt::SizeFDiagCursor
                      : code == 6 || code == 9 ? Qt::SizeBDiagCursor
                      : obj                    ? Qt::SizeAllCursor
                                               : Qt::ArrowCursor);
            ReleaseNewObjectButtons();
        }
        // The signal fires on every release while editing, whether or not the selection changed.
        emit SelectionChanged();
    }
    // The drag state resets on every left release, also outside editing.
    endDrag();
    // Focus returns to the view so that the next key press reaches KeyDown through the filter.
    if (m_view)
        m_view->setFocus();
}

// The drag state goes back to rest, also when a step of the drag failed.
void TKXMPageEditor::endDrag()
{
    m_report.SetSelectionBox(TRect{0, 0, 0, 0});
    m_report.SetSnapLines({-1, -1});
    m_report.SetShowSnapLines(false);
    m_prevMousePos = QPoint(0, 0);
    repaint();
}

void TKXMPageEditor::MouseEnter()
{
    if (m_editing && m_newObj != otUndef)
        setCursor(Qt::CrossCursor);
}

void TKXMPageEditor::MouseLeave()
{
    if (m_editing) {
        // No object stays highlighted once the pointer is off the page.
        m_report.Objects().ClearFocus();
        repaint();
    }
    setCursor(Qt::ArrowCursor);
}

// --- keys ---------------------------------------------------------------------------------------------

bool TKXMPageEditor::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Outside editing the view handles every key itself.
    if (!m_editing)
        return false;
    forgetPageState();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    TKXGraphObjects &objects = m_report.Objects();
    bool used = true;
    // The Ctrl+Shift combinations are tested before plain Ctrl ones, so Ctrl+Shift+Up reorders
    // objects.
    if (ctrl && shift && key == Qt::Key_End)
        SendToBack();
    else if (ctrl && shift && key == Qt::Key_Home)
        BringToFront();
    else if (ctrl && shift && key == Qt::Key_Up)
        BringForward();
    else if (ctrl && shift && key == Qt::Key_Down)
        SendBackward();
    else if (ctrl && key == Qt::Key_0)
        m_zoomDelta = 0; // not written: nothing reads it back
    else if (ctrl && (key == Qt::Key_Plus || key == Qt::Key_Equal))
        ChangePictureZoom(PictureZoomStep);
    else if (ctrl && (key == Qt::Key_Minus || key == Qt::Key_Underscore))
        ChangePictureZoom(-PictureZoomStep);
    else if (ctrl)
        used = false;
    else if (objects.SelectedCount() == 0)
        return false; // the page keys of the view
    else {
        const TRect frame = m_report.PageMainRect();
        switch (key) {
        // Arrow keys move the current object one layout unit, kept within the page's main frame.
        case Qt::Key_Left: objects.MoveCurrentObj(-1, 0, frame); break;
        case Qt::Key_Up: objects.MoveCurrentObj(0, -1, frame); break;
        case Qt::Key_Right: objects.MoveCurrentObj(1, 0, frame); break;
        case Qt::Key_Down: objects.MoveCurrentObj(0, 1, frame); break;
        case Qt::Key_Delete: DeleteSelectedObjects(); break;
        default: break; // every key without Ctrl is the editor's while objects are selected
        }
    }
    repaint();
    return used;
}

bool TKXMPageEditor::IsTextEntry(const QWidget *widget)
{
    if (!widget)
        return false;
    // Line edits, text edits and spin boxes always edit text; a combo box edits text only when it
    // is editable.
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->isEditable();
}

bool TKXMPageEditor::ShortCut(int key, Qt::KeyboardModifiers modifiers, const QWidget *focus)
{
    // A focused text control keeps Ctrl+C, V and X for its own text.
    if (!m_editing || IsTextEntry(focus))
        return false;
    // Apart from the keypad flag, the modifiers must be exactly Ctrl: Ctrl+Shift+C is not taken.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    forgetPageState();
    switch (key) {
    case Qt::Key_C: CopySelectedObjects(); return true;
    case Qt::Key_V: PasteObjects(); return true;
    case Qt::Key_X: CutSelectedObject(); return true;
    default: return false;
    }
}

// --- clipboard ------------------------------------------------------------------------------------

QString TKXMPageEditor::clipboardSource() const
{
    // Example: the SEQ name followed by "|3" on page 3. The layout is not part of it, so two
    // layouts of one page count as the same source.
    return m_project.SEQName() + u'|' + QString::number(m_report.PageNo());
}

QString TKXMPageEditor::clipboardText() const { return QGuiApplication::clipboard()->text(); }

void TKXMPageEditor::setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }

void TKXMPageEditor::CopySelectedObjects()
{
    const TKXGraphObjects &objects = m_report.Objects();
    QStringList lines;
    for (int i = 0; i < objects.SelectedCount(); ++i) {
        const TKXCustomObj *obj = objects.GetSelected(i);
        // A feature's object belongs to its feature's page; it is made, not copied.
        if (!obj->IsSatelliteObj())
            lines.append(obj->PropsToString());
    }
    // Even when only feature objects were selected, the clipboard gets empty text and the source
    // is recorded.
    setClipboardText(lines.join(QStringLiteral("\r\n")));
    m_lastClipboardSource = clipboardSource();
}

QString TKXMPageEditor::PastedObjectSection(const TKXReport &report, const TKXProject &project, const TKXCustomObj &obj)
{
    // Example: page 3 maps to group index 2; an object in project-page scope on layout 5 goes to
    // that group's name followed by "|5".
    const int page = report.PageNo();
    if (page < 1 || page > project.GroupCount())
        return QString();
    if (page == 1)
        return project.Groups().GetItem(0)->Name();
    const int layout = report.Layout();
    const QString groupName = project.Groups().GetItem(page - 1)->Name();
    // On a dashboard layout, dashboard objects go to that dashboard's section and all others go to
    // the header section.
    if (KXGraphObjects::IsDashboardObjType(layout))
        return obj.IsDashboardObj() ? QStringLiteral("Dashboard|%1").arg(layout) : QStringLiteral("Header");
    if (KXGraphObjects::IsSatelliteObjType(obj.ObjType()))
        return groupName + u'|' + QString::number(layout);
    switch (obj.Scope()) {
    case ScopeProjectPage: return groupName + u'|' + QString::number(layout);
    case ScopeDefaultHeader:
    case ScopeProjectHeader: return QStringLiteral("Header");
    default: return report.GetObjectIniSection();
    }
}

void TKXMPageEditor::PasteObjects()
{
    TKXGraphObjects &objects = m_report.Objects();
    // A cut clears the remembered source, so pasting a cut object keeps its position.
    const bool samePage = !m_lastClipboardSource.isEmpty() && m_lastClipboardSource == clipboardSource();
    bool pasted = false;
    // Lines that do not load into an object are skipped.
    for (const QString &line : KXLayoutFile::ClipboardLines(clipboardText())) {
        TKXCustomObj *obj = objects.LoadObjectFromString(line);
        if (!obj)
            continue;
        const QString section = PastedObjectSection(m_report, m_project, *obj);
        if (section.isEmpty()) {
            // An object loaded for a page outside the project's groups is removed again at once.
            objects.Remove(objects.IndexOf(obj));
            continue;
        }
        // The offset is applied to the clipboard's positions each time, so a second paste lands on
        // the first copy, both 3 units from the original.
        if (samePage)
            obj->Move(PasteOffset, PasteOffset); // so that the copy does not hide its original
        obj->SetIniSection(section);
        if (obj->ProjectSpecific())
            objects.AssignNewObjName(obj); // a free name in that section; stores it
        else
            objects.AssignIniFile(obj); // into Default.kxm under a name free there
        objects.BringToFront(obj);
        objects.SelectItem(obj, true);
        objects.SetFocusedObj(obj);
        pasted = true;
    }
    if (pasted) {
        // All pasted objects are written in one save after the loop.
        objects.SaveToIni(); // the drawing order of the files follows the page
        emit SelectionChanged();
    }
    repaint();
}

void TKXMPageEditor::CutSelectedObject()
{
    TKXGraphObjects &objects = m_report.Objects();
    // With no selection or several, the clipboard stays as it was.
    if (objects.SelectedCount() != 1)
        return;
    setClipboardText(objects.GetSelected(0)->PropsToString());
    m_lastClipboardSource.clear();
    DeleteSelectedObjects();
}

// --- commands --------------------------------------------------------------------------------------

void TKXMPageEditor::saveAll()
{
    // The drawing-order commands rely on this to write the changed order along with the objects.
    m_report.Objects().SaveToIni();
    repaint();
}

void TKXMPageEditor::DeleteSelectedObjects()
{
    m_report.Objects().DeleteSelected();
    saveAll();
    emit SelectionChanged();
}

void TKXMPageEditor::BringToFront()
{
    m_report.Objects().BringToFront();
    saveAll();
}

void TKXMPageEditor::BringForward()
{
    m_report.Objects().BringForward();
    saveAll();
}

void TKXMPageEditor::SendToBack()
{
    m_report.Objects().SendToBack();
    saveAll();
}

void TKXMPageEditor::SendBackward()
{
    m_report.Objects().SendBackward();
    saveAll();
}

void TKXMPageEditor::ChangePictureZoom(int delta)
{
    // The zoom is changed only while editing, because it is stored with the page's layout.
    if (!m_editing)
        return;
    forgetPageState();
    // The picture is taken from the project's current group, and nothing happens without a group,
    // a picture or a graphic.
    const TKXGroup *group = m_project.Groups().GetItem(m_project.GroupIndex());
    if (!group || !group->Picture() || !group->Picture()->HasGraphic())
        return;
    const int width = group->Picture()->Graphic().width();
    // Example: a picture 800 pixels wide allows deltas from -100 to 1600, and a step of 10 from
    // 1595 stops at 1600.
    m_zoomDelta = std::clamp(m_zoomDelta + delta, -(width / 8), 2 * width);
    // The view shows the new zoom before it is written, so it stays visible even if the write
    // throws.
    repaint();
    // Stored under the English key whatever the language, so the key never changes.
    const QString key =
        m_report.PageNo() == 1 ? QStringLiteral("All") : KXGraphObjects::ObjTypeCaption(m_report.Layout());
    // Without a KXM the zoom lives only in m_zoomDelta, until forgetPageState resets it.
    if (m_report.KXM())
        group->WriteImageToKXM(*m_report.KXM(), key, m_zoomDelta);
}

// --- the properties frame's events ---------------------------------------------------------------------

void TKXMPageEditor::PropsFrameDeleteObject() { DeleteSelectedObjects(); }

void TKXMPageEditor::PropsFrameScopeChanged(uint32_t scope)
{
    TKXGraphObjects &objects = m_report.Objects();
    // A scope change needs exactly one selected object; otherwise nothing happens.
    if (objects.SelectedCount() != 1)
        return;
    objects.ChangeObjectScope(objects.GetSelected(0), scope);
    repaint();
}

void TKXMPageEditor::PropsFrameHide() { SetEditing(true); }

void TKXMPageEditor::PropsFrameChanged()
{
    TKXGraphObjects &objects = m_report.Objects();
    // A single object writes only its own file; with nothing selected the page is just repainted.
    if (objects.SelectedCount() == 1)
        objects.GetSelected(0)->SaveToIni();
    else if (objects.SelectedCount() > 1)
        objects.SaveToIni(); // a change to several objects is kept as well, each file once
    repaint();
}

// --- plumbing -------------------------------------------------------------------------------------------

void TKXMPageEditor::repaint()
{
    if (m_view)
        m_view->Invalidate();
}

void TKXMPageEditor::setCursor(Qt::CursorShape shape)
{
    // The cursor is set only when it changes, so continuous moves do not reset it every time.
    if (m_view && m_view->cursor().shape() != shape)
        m_view->setCursor(shape);
}

bool TKXMPageEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Qt must never see an exception: a failed step (a layout file that cannot be
    // written) is shown, and the drag returns to rest.
    try {
        if (watched == m_view) {
            switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto *e = static_cast<QMouseEvent *>(event);
                MouseDown(e->button(), e->modifiers(), e->position().toPoint());
                // Returning false lets the view still receive its mouse events after the editor
                // has seen them.
                return false;
            }
            case QEvent::MouseMove: {
                auto *e = static_cast<QMouseEvent *>(event);
                MouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
                return false;
            }
            case QEvent::MouseButtonRelease: {
                auto *e = static_cast<QMouseEvent *>(event);
                // Only the left button ends a drag; other releases pass untouched.
                if (e->button() == Qt::LeftButton)
                    MouseUp(e->modifiers(), e->position().toPoint());
                return false;
            }
            case QEvent::Wheel: {
                // Ctrl with the wheel zooms the group picture: down enlarges, up shrinks.
                auto *e = static_cast<QWheelEvent *>(event);
                // A wheel without Ctrl, or with no vertical turn, is left for the view.
                if (!m_editing || !e->modifiers().testFlag(Qt::ControlModifier) || e->angleDelta().y() == 0)
                    return false;
                // A negative vertical delta means the wheel turned down, which enlarges by one
                // step.
                ChangePictureZoom(e->angleDelta().y() < 0 ? PictureZoomStep : -PictureZoomStep);
                return true;
            }
            case QEvent::Enter: MouseEnter(); return false;
            case QEvent::Leave: MouseLeave(); return false;
            case QEvent::KeyPress: {
                auto *e = static_cast<QKeyEvent *>(event);
                // The clipboard keys are tried before KeyDown, and a used key is consumed.
                if (ShortCut(e->key(), e->modifiers(), m_view) || KeyDown(e->key(), e->modifiers())) {
                    e->accept();
                    return true;
                }
                return false;
            }
            default: return false;
            }
        }
        auto *target = qobject_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        // Only the focused widget (or any widget when none has focus) in the view's window
        // qualifies. A key that propagates up to parent widgets is therefore taken once, and other
        // windows keep their clipboard keys.
        if (event->type() == QEvent::KeyPress && target && (!focus || target == focus) && m_view
            && m_view->window() == target->window()) {
            auto *e = static_cast<QKeyEvent *>(event);
            if (ShortCut(e->key(), e->modifiers(), target)) {
                e->accept();
                return true;
            }
        }
    } catch (...) {
        // The drag is reset before the error is reported, and the event is consumed.
        endDrag();
        KXMErrors::HandleException(std::current_exception(), QStringLiteral("PaintBox"));
        return true;
    }
    return false;
}
