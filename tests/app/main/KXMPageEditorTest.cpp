// Page editing in the main window: the example project shown, editing switched on,
// and the page view driven with real mouse and key events at points mapped from
// layout units.
#include "MainFormFixture.h"

#include "app/editors/KXObjectProps.h"
#include "app/main/KXMPageEditor.h"
#include "app/main/KXMPageView.h"
#include "core/project/KXGroup.h"
#include "core/platform/KxIniFile.h"
#include "layout/render/KXReport.h"
#include "layout/objects/KXTextField.h"
#include "support/WriteCounter.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>

using namespace kxtest;

namespace {

class PageEditorTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        form = NewForm();
        form->resize(1280, 800);
        form->show();
        ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
        editor = form->PageEditor();
        view = static_cast<TKXMPageView *>(form->PageArea().PageView());
        QApplication::clipboard()->clear();
    }

    TKXReport &Report() { return form->App().Report(); }
    TKXGraphObjects &Objects() { return Report().Objects(); }
    QString Kxm() const { return SeqDir() + "/Door.kxm"; }

    void StartEditing(int page)
    {
        form->GoToPage(page);
        form->PageEditor()->SetEditing(true);
        ASSERT_TRUE(editor->Editing());
        ASSERT_TRUE(editor->Mapping().Valid());
        view->setFocus();
    }

    QPoint Device(TPoint p) { return editor->Mapping().ToDevice(p); }

    void Mouse(QEvent::Type type, TPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF pos = Device(p);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, view->mapToGlobal(pos), button, buttons, modifiers);
        QApplication::sendEvent(view, &event);
    }
    void Drag(TPoint from, TPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseMove, {(from.X + to.X) / 2, (from.Y + to.Y) / 2}, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
    }
    void Click(TPoint p, Qt::KeyboardModifiers modifiers = {})
    {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton, modifiers);
    }
    // A key as the user presses it: to the widget with the focus.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    }

    TKXCustomObj *ObjNamed(const QString &name)
    {
        for (int i = 0; i < Objects().Count(); ++i)
            if (Objects().GetItem(i)->ObjName() == name)
                return Objects().GetItem(i);
        return nullptr;
    }
    // The centre of an object, a point that hits it as a whole.
    static TPoint Centre(const TKXCustomObj *obj)
    {
        const TRect r = obj->BoundsRect();
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void SelectOnly(const QString &name)
    {
        TKXCustomObj *obj = ObjNamed(name);
        ASSERT_NE(obj, nullptr) << Str(name);
        Objects().SelectItem(obj, true);
    }

    std::unique_ptr<TMainForm> form;
    TKXMPageEditor *editor = nullptr;
    TKXMPageView *view = nullptr;
};

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Entering editing shows the design panel and the Edit menu, and switches the report's display
// mode. The write counter is set up only after entering, so only the write when leaving is
// counted.
TEST_F(PageEditorTest, EditingShowsTheDesignPanelAndTheEditMenuAndLeavingItSaves)
{
    auto *design = Find<QWidget>(*form, "PnlDesign");
    EXPECT_FALSE(design->isVisible());
    Find<QToolButton>(*form, "Btn_PageEdit")->click();
    EXPECT_TRUE(form->Editing());
    EXPECT_TRUE(design->isVisible());
    EXPECT_EQ(Report().DisplayMode(), dpmEditing);
    EXPECT_TRUE(Find<QMenu>(*form, "MIEdit")->menuAction()->isVisible());

    WriteCounter writes(Kxm());
    Find<QToolButton>(*form, "Btn_PageEdit")->click();
    EXPECT_FALSE(form->Editing());
    EXPECT_FALSE(design->isVisible());
    EXPECT_EQ(Report().DisplayMode(), dpmDefault);
    // Leaving saves the page's objects; nothing was changed, so the file is not touched.
    EXPECT_EQ(writes.Count(), 0);
}

// The existing comment's colour is given in reversed byte order from the QColor arguments. The
// marks string turns each sampled pixel into '#' when it matches the frame colour exactly and '.'
// otherwise, so any drift in the colour shows up as dots.
TEST_F(PageEditorTest, WhileEditingASevenPixelFrameInTheSelectionColourRunsRoundThePage)
{
    const QColor frame(0x5B, 0x7D, 0x9D); // $9D7D5B
    // The colours of a row of pixels across the view's left edge, at half its height.
    const auto leftEdge = [this] {
        const QImage image = view->grab().toImage();
        QList<QColor> colours;
        for (int x = 0; x < 9; ++x)
            colours << image.pixelColor(x, image.height() / 2);
        return colours;
    };
    const auto frameColoured = [&frame](const QList<QColor> &row) {
        QString marks;
        for (const QColor &c : row)
            marks += c == frame ? u'#' : u'.';
        return marks.toStdString();
    };
    EXPECT_EQ(frameColoured(leftEdge()), ".........");
    // After editing is switched on, the first seven of the nine sampled columns (x 0 to 6) are
    // expected in the frame colour and the last two are not.
    Find<QToolButton>(*form, "Btn_PageEdit")->click();
    ASSERT_TRUE(form->Editing());
    EXPECT_EQ(frameColoured(leftEdge()), "#######..");
    // Along the top and the right and bottom edges the same.
    const QImage image = view->grab().toImage();
    // Each probe sits on the innermost pixel of its band: y 6 is the seventh row from the top, and
    // width-7 is the first of the last seven columns. The bottom probe is at height-1.
    for (const QPoint &p : {QPoint(image.width() / 2, 6), QPoint(image.width() - 7, image.height() / 2),
                            QPoint(image.width() / 2, image.height() - 1)})
        EXPECT_EQ(image.pixelColor(p), frame) << p.x() << "," << p.y();
    Find<QToolButton>(*form, "Btn_PageEdit")->click();
    EXPECT_EQ(frameColoured(leftEdge()), ".........");
}

TEST_F(PageEditorTest, PlacingAFrameGivesTheDraggedRectangleWithTheScopeOfWhereItStands)
{
    // Each case drags inside one band of page 2, the main rect or the header, and expects the
    // scope of that band. The header drag keeps 20 units from the band's top and bottom so both
    // ends stay inside it.
    StartEditing(2);
    auto *button = Find<QToolButton>(*form, "BtnObj_Frame");
    struct Case
    {
        TPoint From, To;
        uint32_t Scope;
    };
    const TRect main = Report().PageMainRect();
    const TRect header = Report().PageHeaderRect();
    ASSERT_FALSE(header.IsEmpty());
    const Case cases[] = {
        {{main.Left + 1000, main.Top + 700}, {main.Left + 1400, main.Top + 1000}, ScopeProjectPage},
        {{header.Left + 1500, header.Top + 20}, {header.Left + 1800, header.Bottom - 20}, ScopeDefaultHeader},
    };
    // The tool button is clicked again in every pass because placing an object unchecks it and
    // resets NewObj to otUndef, as the last checks of the loop show.
    for (const Case &c : cases) {
        button->click();
        EXPECT_TRUE(button->isChecked());
        const int before = Objects().Count();
        Drag(c.From, c.To);
        ASSERT_EQ(Objects().Count(), before + 1);
        TKXCustomObj *frame = Objects().SelectedItem();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->ObjType(), otFrame);
        EXPECT_EQ(frame->Scope(), c.Scope);
        // Snapping may pull an edge to a line within the snap distance.
        const TRect r = frame->BoundsRect();
        // The start corner may move by at most 2 units; the far corner may be pulled by up to
        // SnapDistance.
        EXPECT_NEAR(r.Left, c.From.X, 2);
        EXPECT_NEAR(r.Top, c.From.Y, 2);
        EXPECT_NEAR(r.Right, c.To.X, TKXReport::SnapDistance);
        EXPECT_NEAR(r.Bottom, c.To.Y, TKXReport::SnapDistance);
        EXPECT_FALSE(button->isChecked());
        EXPECT_EQ(editor->NewObj(), otUndef);
    }
    // On page 1 the page's scope is the one of all projects.
    form->GoToPage(1);
    button->click();
    Drag({1000, 2200}, {1200, 2350});
    ASSERT_NE(Objects().SelectedItem(), nullptr);
    EXPECT_EQ(Objects().SelectedItem()->Scope(), ScopeDefaultPage);
}

// Shift-click adds an object to the selection. A drag that starts on a selected object moves every
// selected object by the same offset, which the paired Left/Top differences check.
TEST_F(PageEditorTest, ClickSelectsShiftTogglesAndAClickOnASelectedObjectDragsTheWholeSelection)
{
    StartEditing(1);
    TKXCustomObj *a = ObjNamed("Obj10");
    TKXCustomObj *b = ObjNamed("Obj12");
    ASSERT_TRUE(a && b);
    Click(Centre(a));
    EXPECT_EQ(Objects().SelectedItem(), a);
    Click(Centre(b), Qt::ShiftModifier);
    EXPECT_EQ(Objects().SelectedCount(), 2);

    const TRect ra = a->BoundsRect(), rb = b->BoundsRect();
    // The drag is 600 units left and 30 down, so Top must change even if snapping pulls the
    // horizontal edge.
    Drag(Centre(a), {Centre(a).X - 600, Centre(a).Y + 30});
    EXPECT_EQ(Objects().SelectedCount(), 2);
    EXPECT_EQ(a->Left() - ra.Left, b->Left() - rb.Left);
    EXPECT_EQ(a->Top() - ra.Top, b->Top() - rb.Top);
    EXPECT_NE(a->Top(), ra.Top);

    // A second Shift-click on b toggles it off, leaving a as the only selected item.
    Click(Centre(b), Qt::ShiftModifier);
    EXPECT_EQ(Objects().SelectedItem(), a);
    // A click on an unselected object selects only it.
    Click(Centre(ObjNamed("Obj14")));
    EXPECT_EQ(Objects().SelectedItem(), ObjNamed("Obj14"));
}

// The band starts 10 units left of and 5 above the label, so the press hits no object and begins a
// rubber band rather than a move. It ends past the value's bottom-right corner, enclosing both
// objects.
TEST_F(PageEditorTest, RubberBandSelectsWhatLiesInsideAndShiftTogglesIt)
{
    StartEditing(1);
    TKXCustomObj *label = ObjNamed("Obj10");
    TKXCustomObj *value = ObjNamed("Obj11");
    const TPoint from{label->Left() - 10, label->Top() - 5};
    const TPoint to{value->BoundsRect().Right + 10, value->BoundsRect().Bottom + 5};
    Drag(from, to);
    EXPECT_EQ(Objects().SelectedCount(), 2);
    EXPECT_TRUE(label->Selected() && value->Selected());
    // The Shift drag covers only the label, so only the label is toggled off and the value stays
    // selected. After the release the selection box is reset to all zeros.
    Drag(from, {label->BoundsRect().Right + 10, to.Y}, Qt::ShiftModifier);
    EXPECT_FALSE(label->Selected());
    EXPECT_TRUE(value->Selected());
    EXPECT_EQ(Report().SelectionBox(), (TRect{0, 0, 0, 0}));
}

// The twenty moves step by (7, 11), ending at an offset of (140, 220), the same point as the
// release. None of the moves may write the layout file; the release writes it exactly once.
TEST_F(PageEditorTest, AMouseReleaseSavesOnceAndMovesWriteNothing)
{
    StartEditing(1);
    TKXCustomObj *obj = ObjNamed("Obj10");
    const TPoint start = Centre(obj);
    WriteCounter writes(Kxm());
    Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 20; ++i)
        Mouse(QEvent::MouseMove, {start.X + 7 * i, start.Y + 11 * i}, Qt::LeftButton);
    EXPECT_EQ(writes.Count(), 0);
    Mouse(QEvent::MouseButtonRelease, {start.X + 140, start.Y + 220}, Qt::NoButton);
    EXPECT_EQ(writes.Count(), 1);
}

// The layout file is compared line by line before and after the drag. The line count must stay the
// same, and exactly one line may differ: the key of the moved object.
TEST_F(PageEditorTest, AnEditChangesOnlyTheKeyOfTheObjectMoved)
{
    StartEditing(1);
    const QList<QByteArray> before = ReadAll(Kxm()).split('\n');
    TKXCustomObj *obj = ObjNamed("Obj16");
    Drag(Centre(obj), {Centre(obj).X + 90, Centre(obj).Y});
    const QList<QByteArray> after = ReadAll(Kxm()).split('\n');
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (int i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            ++changed;
            EXPECT_TRUE(after[i].startsWith("Obj16=")) << after[i].toStdString();
        }
    EXPECT_EQ(changed, 1);
}

// Arrow keys without modifiers move the selection by one layout unit. Ctrl+Shift+End sends the
// object to the back and Ctrl+Shift+Home brings it to the front; a later index in the list is
// further in front.
TEST_F(PageEditorTest, KeysMoveByOneUnitChangeTheOrderAndDelete)
{
    StartEditing(1);
    SelectOnly("Obj18");
    TKXCustomObj *obj = Objects().SelectedItem();
    const TRect r = obj->BoundsRect();
    Key(Qt::Key_Right, Qt::NoModifier);
    Key(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(obj->Left(), r.Left + 1);
    EXPECT_EQ(obj->Top(), r.Top + 1);

    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    const int back = Objects().IndexOf(obj);
    Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_GT(Objects().IndexOf(obj), back);

    const int count = Objects().Count();
    // Delete removes the object and saves at once. The file search includes the leading newline so
    // it only matches the key at the start of a line.
    Key(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(Objects().Count(), count - 1);
    EXPECT_EQ(ObjNamed("Obj18"), nullptr);
    EXPECT_FALSE(ReadAll(Kxm()).contains("\nObj18="));
}

// Ctrl+C records the project and page as the clipboard source. Pasting on that same page offsets
// the copy by (3, 3), places it last in the list (frontmost), stores it in the page's section and
// saves it.
TEST_F(PageEditorTest, CopyAndPasteOnTheSamePageMovesByThreeUnitsOnAnotherPageKeepsThePosition)
{
    StartEditing(1);
    SelectOnly("Obj3");
    const TRect original = Objects().SelectedItem()->BoundsRect();
    Key(Qt::Key_C);
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(Str(editor->LastClipboardSource()), "Door|1");

    const int count = Objects().Count();
    Key(Qt::Key_V);
    ASSERT_EQ(Objects().Count(), count + 1);
    TKXCustomObj *copy = Objects().SelectedItem();
    ASSERT_NE(copy, nullptr);
    TRect moved = original;
    moved.Offset(3, 3);
    EXPECT_EQ(copy->BoundsRect(), moved);
    EXPECT_EQ(Objects().IndexOf(copy), Objects().Count() - 1); // in front
    EXPECT_EQ(Str(copy->IniSection()), "Front Page");
    EXPECT_TRUE(ReadAll(Kxm()).contains(copy->ObjName().toUtf8() + "="));

    // On page 2 the pasted copy keeps the original rectangle and takes the section the report
    // gives for the current page.
    form->GoToPage(2);
    Key(Qt::Key_V);
    copy = Objects().SelectedItem();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->BoundsRect(), original);
    EXPECT_EQ(Str(copy->IniSection()), Str(Report().GetObjectIniSection()));
}

TEST_F(PageEditorTest, ASatelliteObjectStaysOutOfTheCopy)
{
    StartEditing(2);
    // The test uses the first satellite object that the report shows on page 2. Selecting both it
    // and the picture must still put only the picture's property string on the clipboard.
    TKXCustomObj *feature = nullptr;
    for (int i = 0; i < Objects().Count() && !feature; ++i)
        if (Objects().GetItem(i)->IsSatelliteObj() && Report().IsShown(Objects().GetItem(i)))
            feature = Objects().GetItem(i);
    TKXCustomObj *picture = ObjNamed("GroupImage");
    ASSERT_TRUE(feature && picture);
    Objects().SelectItem(feature, true);
    Objects().SelectItem(picture, false);
    Key(Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), picture->PropsToString());
}

// Ctrl+X with two objects selected does nothing: the count is unchanged and the clipboard keeps
// its earlier text. With a single object selected, the object is removed, its property string goes
// to the clipboard, and the clipboard source is left empty.
TEST_F(PageEditorTest, CtrlXCutsOnlyASingleObject)
{
    StartEditing(1);
    QApplication::clipboard()->setText("keep");
    SelectOnly("Obj10");
    Objects().SelectItem(ObjNamed("Obj12"), false);
    const int count = Objects().Count();
    Key(Qt::Key_X);
    EXPECT_EQ(Objects().Count(), count);
    EXPECT_EQ(Str(QApplication::clipboard()->text()), "keep");

    SelectOnly("Obj12");
    const QString string = ObjNamed("Obj12")->PropsToString();
    Key(Qt::Key_X);
    EXPECT_EQ(Objects().Count(), count - 1);
    EXPECT_EQ(QApplication::clipboard()->text(), string);
    EXPECT_TRUE(editor->LastClipboardSource().isEmpty());
}

TEST_F(PageEditorTest, ClipboardKeysInATextEntryAndOutsideEditingLeaveTheLayoutAlone)
{
    StartEditing(1);
    SelectOnly("Obj3");
    Key(Qt::Key_C);
    const QString objectText = QApplication::clipboard()->text();
    const QByteArray file = ReadAll(Kxm());
    const int count = Objects().Count();

    // In the filter combo the key pastes text.
    form->MakeAllControls();
    auto *combo = Find<QComboBox>(*form, "ComboFilter1");
    combo->show();
    combo->lineEdit()->setFocus();
    QApplication::clipboard()->setText("P01");
    combo->lineEdit()->clear();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(), false, 1);
    QApplication::sendEvent(combo->lineEdit(), &paste);
    EXPECT_EQ(Str(combo->lineEdit()->text()), "P01");
    EXPECT_EQ(Objects().Count(), count);

    // Outside editing nothing is pasted into the page.
    form->PageEditor()->SetEditing(false);
    view->setFocus();
    QApplication::clipboard()->setText(objectText);
    const QByteArray saved = ReadAll(Kxm());
    Key(Qt::Key_V);
    EXPECT_EQ(Objects().Count(), count);
    EXPECT_EQ(ReadAll(Kxm()), saved);
    Q_UNUSED(file);
}

TEST_F(PageEditorTest, PasteSkipsWhatGivesNoObjectAndPagesOutsideTheGroups)
{
    StartEditing(1);
    const int count = Objects().Count();
    // Clipboard text that parses into no object is skipped, and the object count stays the same.
    QApplication::clipboard()->setText("no object\r\n1,2,0\r\n");
    Key(Qt::Key_V);
    EXPECT_EQ(Objects().Count(), count);

    SelectOnly("Obj3");
    TKXCustomObj &text = *Objects().SelectedItem();
    struct Case
    {
        int Page;
        uint32_t Scope;
        const char *Section;
    };
    // Each case sets the report's page and the text object's scope, then checks which section a
    // pasted object would go to. Pages 99 and 0 lie outside the project's groups and give an empty
    // section.
    const Case cases[] = {
        {1, ScopeProjectPage, "Front Page"}, {2, ScopeProjectPage, "Front Door|2"}, {2, ScopeProjectHeader, "Header"},
        {2, ScopeDefaultHeader, "Header"},   {2, ScopeDefaultPage, "Front Door|2"}, {99, ScopeProjectPage, ""},
        {0, ScopeProjectPage, ""},
    };
    const uint32_t scope = text.Scope();
    for (const Case &c : cases) {
        Report().SetPageNo(c.Page);
        text.SetScope(c.Scope);
        EXPECT_EQ(Str(TKXMPageEditor::PastedObjectSection(Report(), form->App().Project(), text)), c.Section)
            << c.Page << " " << c.Scope;
    }
    // The object's scope and the report's page are restored after the table has been run.
    text.SetScope(scope);
    Report().SetPageNo(1);
}

TEST_F(PageEditorTest, PictureZoomStopsAtTwiceThePictureWidthAndIsStoredUnderAll)
{
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    StartEditing(1);
    const TKXGroup *group = form->App().Project().Groups().GetItem(0);
    if (!group->Picture() || !group->Picture()->HasGraphic())
        GTEST_SKIP() << "the front page has no picture";
    const int width = group->Picture()->Graphic().width();
    // Each Ctrl+Plus raises the zoom by 10, so 2*width/10+5 presses overshoot the limit, which
    // then holds. For example, a width of 300 allows 65 presses that would add 650, but the zoom
    // stops at 600.
    for (int i = 0; i < 2 * width / 10 + 5; ++i)
        Key(Qt::Key_Plus);
    EXPECT_EQ(editor->ZoomDelta(), 2 * width);
    // Zooming down stops at -(width/8); with a width of 300 that is -37. The ini file is then read
    // back with the group name, the picture file name and "All" to check that this value was
    // stored.
    for (int i = 0; i < 4 * width; ++i)
        editor->ChangePictureZoom(-10);
    EXPECT_EQ(editor->ZoomDelta(), -(width / 8));
    kx::TMemIniFile ini(Kxm());
    EXPECT_EQ(ini.ReadInteger(group->Name() + "=" + group->PictureFileName(), "All", 0), -(width / 8));
    // Ctrl+0 resets the zoom to 0. One Ctrl+wheel notch downwards (angle delta -120) then raises
    // it by a single step of 10.
    Key(Qt::Key_0);
    EXPECT_EQ(editor->ZoomDelta(), 0);
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent down(centre, view->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &down);
    EXPECT_EQ(editor->ZoomDelta(), 10);
}

// The "all projects" switch acts on the single selected object. Clicking it changes the object's
// scope and writes the object into Default.kxm. With two objects selected, the switch is disabled.
TEST_F(PageEditorTest, TheScopeSwitchChangesTheSelectedObjectOnly)
{
    StartEditing(1);
    SelectOnly("Obj3");
    TKXCustomObj *obj = Objects().SelectedItem();
    form->Design().PropsFrame()->UpdateControls();
    auto *allProjects = form->Design().PropsFrame()->findChild<QCheckBox *>("SwitchAllProjects");
    ASSERT_TRUE(allProjects->isEnabled());
    EXPECT_FALSE(allProjects->isChecked()); // scope 14: this project
    allProjects->click();
    EXPECT_EQ(obj->Scope(), 10u);
    EXPECT_TRUE(ReadAll(SeqDir() + "/Default.kxm").contains(obj->ObjName().toUtf8() + "="));

    Objects().SelectItem(ObjNamed("Obj10"), false);
    form->Design().PropsFrame()->UpdateControls();
    EXPECT_FALSE(allProjects->isEnabled());
}

TEST_F(PageEditorTest, ALayoutFileThatCannotBeWrittenIsShownAndTheDragComesToRest)
{
    StartEditing(1);
    // A folder where the layout file was: the save after the release fails.
    ASSERT_TRUE(QFile::remove(Kxm()));
    ASSERT_TRUE(QDir().mkpath(Kxm() + "/x"));
    TKXCustomObj *obj = ObjNamed("Obj16");
    Drag(Centre(obj), {Centre(obj).X + 90, Centre(obj).Y});
    bool shown = false;
    // The failed save must be reported through a ShowException dialog request. The drag state must
    // also be cleared: no selection box and no snap lines.
    for (const KXDialogs::TKXDialogRequest &request : dialogs.Requests())
        shown = shown || request.Kind == KXDialogs::TKXDialogKind::ShowException;
    EXPECT_TRUE(shown);
    EXPECT_EQ(Report().SelectionBox(), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(Report().SnapLines(), (TPoint{-1, -1}));
    EXPECT_FALSE(Report().ShowSnapLines());
    // The next press starts a new drag.
    Click(Centre(ObjNamed("Obj10")));
    EXPECT_EQ(Objects().SelectedItem(), ObjNamed("Obj10"));
}
