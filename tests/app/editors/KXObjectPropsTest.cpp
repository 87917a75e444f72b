// The object-properties frame in the main window's design panel, on the example
// project's front page: each control changed on a selection gives the fields of
// the selected objects' strings; filling the controls changes nothing.
#include "app/main/MainFormFixture.h"

#include "app/ProgramLook.h"
#include "app/WheelTurn.h"
#include "support/CaptionFit.h"

#include "app/editors/KXObjectEditing.h"
#include "app/editors/KXObjectProps.h"
#include "app/main/KXMPageEditor.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/render/KXReport.h"
#include "layout/objects/KXTextField.h"
#include "layout/drawing/ZelGraphics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>
#include <QWheelEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>

using namespace kxtest;
using namespace KXObjectProps;

TEST(ObjectPropsRules, TransparencyPercentAndPosition)
{
    // Positions run 0..255 and percents 0..100, and the conversion rounds rather than truncates:
    // 128 gives 50 (50.2) and 254 gives 100 (99.6). The other way, 50 gives 128 (127.5 rounded
    // up), and percents outside 0..100 are clamped, so 150 gives 255 and -5 gives 0.
    const std::pair<int, int> positionToPercent[] = {{0, 0}, {1, 1}, {128, 50}, {254, 100}, {255, 100}};
    for (const auto &[position, percent] : positionToPercent)
        EXPECT_EQ(TransparencyPercent(position), percent) << position;
    const std::pair<int, int> percentToPosition[] = {{0, 0}, {50, 128}, {100, 255}, {150, 255}, {-5, 0}};
    for (const auto &[percent, position] : percentToPosition)
        EXPECT_EQ(TransparencyPosition(percent), position) << percent;
}

TEST(ObjectPropsRules, ScopeColoursAndSwitches)
{
    // Scopes 2 and 10 share one colour, and 0xFFFF gets the grey 0x808080.
    EXPECT_EQ(ScopeColor(0xFFFF), 0x808080u);
    EXPECT_EQ(ScopeColor(2), 0x9D7D5Bu);
    EXPECT_EQ(ScopeColor(10), 0x9D7D5Bu);
    EXPECT_EQ(ScopeColor(14), 0x0070F0u);
    EXPECT_EQ(ScopeColor(6), 0x1B15AFu);
    // The first argument is the all-projects switch and the second the all-pages switch, as the
    // scope test below shows by unticking all projects on scope 2 and getting 6. Both on gives 2,
    // the first off adds 4 and the second off adds 8, so both off gives 2 + 4 + 8 = 14.
    EXPECT_EQ(ScopeOfSwitches(true, true), 2u);
    EXPECT_EQ(ScopeOfSwitches(false, true), 6u);
    EXPECT_EQ(ScopeOfSwitches(true, false), 10u);
    EXPECT_EQ(ScopeOfSwitches(false, false), 14u);
}

TEST(ObjectPropsRules, MemoLineBreaksAreStoredAsCrLf)
{
    // A lone LF and a lone CR both become CRLF, and an existing CRLF is not doubled; the reverse
    // turns CRLF back into LF for the memo.
    EXPECT_EQ(Str(ToStoredLineBreaks("a\nb\r\nc\rd")), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(Str(ToMemoLineBreaks("a\r\nb")), "a\nb");
}

namespace {

class ObjectPropsTest : public MainFormFixture
{
protected:
    // Opens the "Door" project on its front page with the page editor in editing mode, so the
    // design panel's properties frame is live. Every later test selects objects of that page by
    // name.
    void SetUp() override
    {
        MainFormFixture::SetUp();
        form = NewForm();
        form->resize(1280, 800);
        form->show();
        ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
        form->GoToPage(1);
        form->PageEditor()->SetEditing(true);
        frame = form->Design().PropsFrame();
        // Unit 0 is the one in which typed sizes are millimetres, which the size test checks
        // through MMToUnits; the inch test switches to 1 itself.
        frame->SetMeasUnits(0);
        // Counts each change the frame reports, so a test can tell a real edit (one call) from
        // merely filling the controls (none).
        frame->OnPropsChanged = [this](QObject *) { ++changes; };
    }

    TKXGraphObjects &Objects() { return form->App().Report().Objects(); }
    // Linear search over the report's objects that returns the first with that name, or null when
    // none has it.
    TKXCustomObj *Obj(const QString &name)
    {
        for (int i = 0; i < Objects().Count(); ++i)
            if (Objects().GetItem(i)->ObjName() == name)
                return Objects().GetItem(i);
        return nullptr;
    }
    // Clears the selection before selecting, so the frame sees exactly the listed objects.
    // UpdateControls must follow, or the controls would still show the previous selection. An
    // empty list leaves nothing selected.
    void Select(std::initializer_list<const char *> names)
    {
        Objects().ClearSelection();
        for (const char *name : names) {
            ASSERT_NE(Obj(name), nullptr) << name;
            Objects().SelectItem(Obj(name), false);
        }
        frame->UpdateControls();
    }
    template <typename T>
    T *Control(const char *name)
    {
        T *control = frame->findChild<T *>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // A text typed into an edit and the edit left.
    void Type(const char *name, const QString &text)
    {
        auto *edit = Control<QLineEdit>(name);
        edit->setText(text);
        // Only a modified edit counts as typed: the border test emits editingFinished on
        // unmodified edits and expects no change.
        edit->setModified(true);
        emit edit->editingFinished();
    }

    std::unique_ptr<TMainForm> form;
    TKXObjectPropsFrame *frame = nullptr;
    int changes = 0;
};

} // namespace

TEST_F(ObjectPropsTest, HiddenWithoutSelectionAndFillingChangesNothing)
{
    // With nothing selected the frame is hidden; filling it for two text fields must neither call
    // OnPropsChanged nor alter the stored properties.
    Select({});
    EXPECT_FALSE(frame->isVisible());
    changes = 0;
    const QString before = Obj("Obj10")->PropsToString();
    Select({"Obj10", "Obj12"});
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Obj("Obj10")->PropsToString(), before);
    // isVisibleTo(frame) checks the panel's own visibility relative to the frame, whether or not
    // the window is on screen.
    EXPECT_TRUE(Control<QWidget>("PnlTextField")->isVisibleTo(frame));
    EXPECT_TRUE(Control<QWidget>("PnlAlignment")->isVisibleTo(frame));
    EXPECT_TRUE(Control<QWidget>("PnlScope")->isVisibleTo(frame));
    EXPECT_FALSE(Control<QWidget>("PnlLine")->isVisibleTo(frame));
    EXPECT_FALSE(Control<QWidget>("PnlObj")->isVisibleTo(frame));
}

TEST_F(ObjectPropsTest, CommonValuesOverTheSelection)
{
    // Obj3 is 14 pt, Obj10 and Obj12 12 pt, all Arial.
    Select({"Obj10", "Obj12"});
    EXPECT_EQ(Str(Control<QComboBox>("ComboFontSize")->currentText()), "12");
    Select({"Obj3", "Obj10"});
    EXPECT_EQ(Str(Control<QComboBox>("ComboFontSize")->currentText()), "");
    // The font is changed directly on the object, not through the frame, so only the next Select
    // shows the two names differing and the list chooses no entry.
    Obj("Obj12")->Font().Name = "DejaVu Sans";
    Select({"Obj10", "Obj12"});
    EXPECT_EQ(Control<QComboBox>("ComboFont")->currentIndex(), -1);
    // Different horizontal alignments: no button down.
    Select({"Obj10", "Obj11"});
    for (const char *name : {"BtnHAlignLeft", "BtnHAlignCenter", "BtnHAlignRight"})
        EXPECT_FALSE(Control<QToolButton>(name)->isChecked()) << name;
}

// Each case selects objects, works one control once, and expects exactly one change notice and the
// same field string on every selected object. This covers a single selection as well as pairs.
TEST_F(ObjectPropsTest, EachControlGivesTheFieldsOfEverySelectedObject)
{
    struct Case
    {
        std::initializer_list<const char *> Selection;
        std::function<void()> Change;
        TObjField Field;
        const char *Expected;
    };
    const Case cases[] = {
        {{"Obj10", "Obj12"}, [&] { Control<QToolButton>("BtnVAlignCenter")->click(); }, ofVAlign, "1"},
        {{"Obj10", "Obj12"}, [&] { Control<QToolButton>("BtnHAlignRight")->click(); }, ofHAlign, "2"},
        {{"Obj5"}, [&] { Control<QToolButton>("BtnVAlignTop")->click(); }, ofVAlign, "0"},
        {{"Obj11", "Obj13"}, [&] { Control<QComboBox>("ComboField")->setCurrentIndex(7); }, ofDataField, "7"},
        {{"Obj11", "Obj13"}, [&] { Control<QRadioButton>("RadioFilter")->click(); }, ofMeasDataView, "5"},
        {{"Obj11", "Obj13"}, [&] { Control<QRadioButton>("RadioAllMeas")->click(); }, ofMeasDataView, "1"},
    };
    for (const Case &c : cases) {
        Select(c.Selection);
        // Reset after Select so that only the control's action is counted.
        changes = 0;
        c.Change();
        EXPECT_EQ(changes, 1);
        for (const char *name : c.Selection)
            EXPECT_EQ(Str(Obj(name)->GetFieldAsString(c.Field)), c.Expected) << name << " field " << int(c.Field);
    }
}

TEST_F(ObjectPropsTest, FontSizeStyleAndMemo)
{
    Select({"Obj10", "Obj12"});
    // Setting the text of the editable size list is enough to apply it to both selected objects.
    Control<QComboBox>("ComboFontSize")->setCurrentText("16");
    EXPECT_EQ(Obj("Obj10")->Font().Size, 16);
    EXPECT_EQ(Obj("Obj12")->Font().Size, 16);
    // A size beyond the allowed range is capped, here at 1638, rather than refused.
    Control<QComboBox>("ComboFontSize")->setCurrentText("99999");
    EXPECT_EQ(Obj("Obj10")->Font().Size, 1638);
    Control<QToolButton>("BtnBold")->click();
    EXPECT_TRUE(Obj("Obj12")->Font().Style.testFlag(TFontStyle::fsBold));

    Select({"Obj10"});
    // The memo's LF is stored as CRLF in the content field; selecting again shows the text with
    // LF, so the round trip loses nothing.
    Control<QPlainTextEdit>("MemoText")->setPlainText("two\nlines");
    EXPECT_EQ(Str(KXTextField::ContentFieldToText(Obj("Obj10")->GetFieldAsString(ofContent))), "two\r\nlines");
    Select({"Obj10"});
    EXPECT_EQ(Str(Control<QPlainTextEdit>("MemoText")->toPlainText()), "two\nlines");
}

TEST_F(ObjectPropsTest, BordersKeepThePenAndSizesAndTransparencyChangeOnlyWhenTyped)
{
    // Different pen sizes make the width list blank, and the border click must not overwrite
    // either size with a common one.
    Obj("Obj10")->SetPenSize(2);
    Obj("Obj12")->SetPenSize(3);
    Obj("Obj10")->SetBorderFlags(0);
    Obj("Obj12")->SetBorderFlags(8);
    Select({"Obj10", "Obj12"});
    EXPECT_EQ(Str(Control<QComboBox>("ComboPenWidth")->currentText()), ""); // mixed
    // The flags are set to the clicked border alone: Obj12's 8 becomes 1, not 9.
    Control<QToolButton>("BtnFrameLeft")->click();
    EXPECT_EQ(Obj("Obj10")->BorderFlags(), 1);
    EXPECT_EQ(Obj("Obj12")->BorderFlags(), 1);
    EXPECT_EQ(Obj("Obj10")->PenSize(), 2.0f);
    EXPECT_EQ(Obj("Obj12")->PenSize(), 3.0f);

    // Leaving the edits without typing changes nothing on a mixed selection.
    Obj("Obj12")->SetColor(0x80FF0000);
    // The alpha 0x80 and Obj12's size must survive edits that are left without typing, even though
    // the selection mixes values.
    Select({"Obj10", "Obj12"});
    const TSize size12 = Obj("Obj12")->Size();
    for (const char *name : {"EditWidth", "EditHeight", "EditTransparency"})
        emit Control<QLineEdit>(name)->editingFinished();
    EXPECT_EQ(Obj("Obj12")->Size(), size12);
    EXPECT_EQ(Obj("Obj12")->Color(), 0x80FF0000u);

    // 50 in millimetres becomes layout units; the height stays as it was.
    Type("EditWidth", "50");
    EXPECT_EQ(Obj("Obj12")->Width(), ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, 50));
    EXPECT_EQ(Obj("Obj12")->Height(), size12.cy);
    // A negative height is ignored and the old height kept.
    Type("EditHeight", "-3");
    EXPECT_EQ(Obj("Obj12")->Height(), size12.cy);

    // Alpha is 255 minus TransparencyPosition(percent): 100 gives 255 - 255 = 0, 0 gives 255, and
    // 50 gives 255 - 128 = 127. The frame's brush colour follows the same value.
    Type("EditTransparency", "100");
    EXPECT_EQ(Obj("Obj10")->Color() >> 24, 0u);
    EXPECT_EQ(Obj("Obj12")->Color() >> 24, 0u);
    Type("EditTransparency", "0");
    EXPECT_EQ(Obj("Obj12")->Color() >> 24, 255u);
    Type("EditTransparency", "50");
    EXPECT_EQ(Obj("Obj12")->Color() >> 24, 255u - 128u);
    EXPECT_EQ(frame->BrushColor() >> 24, 255u - 128u);
}

TEST_F(ObjectPropsTest, FillColourComesFromTheDialogAndKeepsTheTransparency)
{
    Obj("Obj10")->SetColor(0x40FFFFFF);
    Select({"Obj10"});
    // The queued answer stands in for the colour dialog. The chosen red replaces the RGB part
    // while the alpha 0x40 stays; a cancel leaves the colour untouched.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::ChosenColour(QColor(255, 0, 0)));
    Control<QToolButton>("BtnFillColor")->click();
    EXPECT_EQ(Obj("Obj10")->Color(), 0x40FF0000u);
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Cancel());
    Control<QToolButton>("BtnFillColor")->click();
    EXPECT_EQ(Obj("Obj10")->Color(), 0x40FF0000u);
}

TEST_F(ObjectPropsTest, SizeInInches)
{
    frame->SetMeasUnits(1);
    Select({"Obj10"});
    // In inches, 2 gives 600 units, i.e. 300 units per inch. So SetObjSize(300, 150) shows 1.00
    // and 0.50, with two decimals, and ObjSize reads the same units back.
    Type("EditWidth", "2");
    EXPECT_EQ(Obj("Obj10")->Width(), 600);
    frame->SetObjSize({300, 150});
    EXPECT_EQ(Str(Control<QLineEdit>("EditWidth")->text()), "1.00");
    EXPECT_EQ(Str(Control<QLineEdit>("EditHeight")->text()), "0.50");
    EXPECT_EQ(frame->ObjSize(), (TSize{300, 150}));
}

TEST_F(ObjectPropsTest, ScopeSwitchesShowTheScopeAndMixedScopesAreGrey)
{
    changes = 0;
    std::vector<uint32_t> sent;
    // The scope goes out through OnScopeChanged, not OnPropsChanged, so the sent values are
    // collected here.
    frame->OnScopeChanged = [&](QObject *, uint32_t scope) { sent.push_back(scope); };
    Obj("Obj10")->SetScope(2);
    Select({"Obj10"});
    auto *allProjects = Control<QCheckBox>("SwitchAllProjects");
    auto *allPages = Control<QCheckBox>("SwitchAllPages");
    EXPECT_TRUE(allProjects->isChecked());
    EXPECT_TRUE(allPages->isChecked());
    // All pages cannot be switched on this page, yet it shows ticked for scope 2.
    EXPECT_FALSE(allPages->isEnabled()); // the front page of a layout whose first page differs
    EXPECT_EQ(Str(allProjects->text()), "All Projects");
    // Unticking all projects with all pages still on sends ScopeOfSwitches(false, true) = 6, and
    // the caption changes at once.
    allProjects->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], 6u);
    EXPECT_EQ(Str(allProjects->text()), "This Project only") << "the caption follows the click";

    // Obj10 is set back to 2, so the mixed result depends only on Obj12's scope and not on what
    // the click did.
    Obj("Obj10")->SetScope(2);
    Select({"Obj10", "Obj12"});
    EXPECT_EQ(Control<QWidget>("ScopeLine")->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    EXPECT_FALSE(allProjects->isEnabled());
}

TEST_F(ObjectPropsTest, TheWheelChangesAListOnlyWithFocus)
{
    Select({"Obj10"});
    // The window must be active for setFocus to give the list the focus that the ASSERT checks.
    QApplication::setActiveWindow(form.get());
    for (const char *name : {"ComboFont", "ComboFontSize", "ComboPenWidth"}) {
        auto *list = Control<QComboBox>(name);
        // The index is set before the snapshot so that this change is not counted as one made by
        // the wheel.
        list->setCurrentIndex(1);
        const QString before = Obj("Obj10")->PropsToString();
        changes = 0;
        kxtest::TurnWheel(list, -1);
        EXPECT_EQ(list->currentIndex(), 1) << name;
        EXPECT_EQ(changes, 0) << name;
        EXPECT_EQ(Obj("Obj10")->PropsToString(), before) << name;
        list->setFocus();
        ASSERT_TRUE(list->hasFocus()) << name;
        kxtest::TurnWheel(list, -1);
        EXPECT_NE(list->currentIndex(), 1) << name << ": with the focus the wheel chooses";
    }
    // The transparency slider ignores the wheel, and this test never gives it the focus.
    auto *bar = Control<QSlider>("TrackTransparency");
    const int position = bar->value();
    kxtest::TurnWheel(bar, -1);
    EXPECT_EQ(bar->value(), position);
}

TEST_F(ObjectPropsTest, EveryBlockShowsItsCaptionsWholeInEnglishAndGerman)
{
    // The look is held for the whole test, and the language is switched before TranslateMainForm,
    // so captions are measured in the look and language under test.
    const kxtest::ProgramLookScope look;
    for (const ZelLang::TLanguageCode language : {ZelLang::LangEnglish, ZelLang::LangGerman}) {
        ZelLang::SetCurrentLanguage(language);
        form->TranslateMainForm();
        for (const TObjType type : {otTextField, otPareto, otKPIObject, otShiftTable, otLineCycleChart}) {
            TKXCustomObj *obj = Objects().CreateItem(&form->App().Project(), type, ScopeProjectPage, QString());
            ASSERT_NE(obj, nullptr);
            Objects().SelectItem(obj, true);
            frame->UpdateControls();
            // The panels around grow in turn, each after the one inside.
            for (int round = 0; round < 5; ++round)
                QApplication::processEvents();
            // CaptionFaults returns an empty string when every caption in the design panel is
            // shown whole.
            EXPECT_EQ(kxtest::CaptionFaults(Find<QWidget>(*form, "PnlDesign")), "")
                << int(type) << " in " << int(language);
            auto *scroll = frame->findChild<QAbstractScrollArea *>("ScrollBox");
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << int(type) << " in " << int(language);
        }
    }
}

// The page beside the panel stays where it is whichever kind of object is selected.
TEST_F(ObjectPropsTest, ThePanelKeepsOneWidthWhateverIsSelected)
{
    const kxtest::ProgramLookScope look;
    // The guard puts English back however the test ends, including after a failed ASSERT, so later
    // tests start in English.
    const auto english = qScopeGuard([] { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); });
    for (const ZelLang::TLanguageCode language : {ZelLang::LangEnglish, ZelLang::LangGerman}) {
        ZelLang::SetCurrentLanguage(language);
        form->TranslateMainForm();
        // One width per language: the set holds a single entry only if every selected kind left
        // the panel at the same width.
        std::set<int> widths;
        for (const TObjType type : {otTextField, otShiftTable, otPareto, otImage, otLineCycleChart, otKPIObject}) {
            // The selection is cleared for each new object, so each round measures one kind alone.
            Objects().ClearSelection();
            TKXCustomObj *obj = Objects().CreateItem(&form->App().Project(), type, ScopeProjectPage, QString());
            ASSERT_NE(obj, nullptr);
            Objects().SelectItem(obj, true);
            frame->UpdateControls();
            for (int round = 0; round < 5; ++round)
                QApplication::processEvents();
            widths.insert(Find<QWidget>(*form, "PnlDesign")->width());
        }
        EXPECT_EQ(widths.size(), 1u) << "in " << int(language);
    }
}

TEST_F(ObjectPropsTest, KPIResultAndShiftTypeList)
{
    TKXCustomObj *kpi = Objects().CreateItem(&form->App().Project(), otKPIObject, ScopeProjectPage, QString());
    ASSERT_NE(kpi, nullptr);
    // For a KPI object, ofCustom2 "10" shows as index 1 and index 0 writes "9", so index = value -
    // 9 here.
    kpi->SetFieldAsString(ofCustom2, "10");
    Objects().SelectItem(kpi, true);
    frame->UpdateControls();
    auto *result = Control<QComboBox>("ComboKPIField");
    EXPECT_EQ(result->currentIndex(), 1);
    result->setCurrentIndex(0);
    // activated is emitted by hand because setCurrentIndex alone does not emit it, and the frame
    // applies the choice on activated.
    emit result->activated(0);
    EXPECT_EQ(Str(kpi->GetFieldAsString(ofCustom2)), "9");

    TKXCustomObj *table = Objects().CreateItem(&form->App().Project(), otShiftTable, ScopeProjectPage, QString());
    ASSERT_NE(table, nullptr);
    // An empty shift type makes the list start on its first entry, where it returns after the
    // cancel.
    table->SetFieldAsString(ofCustom1, "");
    Objects().SelectItem(table, true);
    frame->UpdateControls();
    auto *shifts = Control<QComboBox>("ComboShiftTblShiftType");
    ASSERT_GE(shifts->count(), 2);
    // The last entry opens the shift editor instead of naming a type.
    EXPECT_EQ(Str(shifts->itemText(shifts->count() - 1)), "Configuration...");
    // The editor closed without OK: the list and the field stay as they were.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Cancel());
    shifts->setCurrentIndex(shifts->count() - 1);
    emit shifts->activated(shifts->count() - 1);
    EXPECT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(shifts->currentIndex(), 0);
    EXPECT_EQ(Str(table->GetFieldAsString(ofCustom1)), "");
}

TEST_F(ObjectPropsTest, EveryControlCarriesAName)
{
    Select({"Obj10"});
    // Looked up with findChild directly, so a missing name fails with that name and without any
    // use of the result.
    for (const char *name :
         {"PnlTitle",          "DeleteObjBtn",     "PnlObj",         "PnlTextField",  "MemoText",     "PnlDataField",
          "ComboField",        "PnlCustom",        "PnlImage",       "BtnSelectFile", "PnlFont",      "ComboFont",
          "ComboFontSize",     "BtnBold",          "BtnItalic",      "BtnUnderline",  "BtnFontColor", "PnlAlignment",
          "PnlBorders",        "BtnFrameLeft",     "BtnFrameBottom", "ComboPenWidth", "PnlBrush",     "BtnFillColor",
          "TrackTransparency", "EditTransparency", "PnlSize",        "EditWidth",     "EditHeight",   "PnlLine",
          "SwitchAllProjects", "SwitchAllPages"})
        EXPECT_NE(frame->findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
}

TEST_F(ObjectPropsTest, EveryKindOfTheEditorsTableHasItsClassButtonAndBlock)
{
    // Walks every row of the editors' table: each type needs its type info with a class. A row
    // with a new-object button shows the type's caption, and the custom block shows exactly when
    // the row has a block factory.
    for (const TKXObjTypeEditing &row : KXObjectEditing::ObjTypes()) {
        SCOPED_TRACE(int(row.Type));
        const KXGraphObjects::TKXObjTypeInfo *info = KXGraphObjects::ObjTypeInfo(row.Type);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->Class, nullptr);
        if (row.NewObjButton) {
            EXPECT_EQ(Str(Find<QToolButton>(*form, row.NewObjButton)->text()),
                      Str(KXGraphObjects::ObjTypeLangId(row.Type)));
        }
        TKXCustomObj *obj = Objects().CreateItem(&form->App().Project(), row.Type, ScopeProjectPage, QString());
        ASSERT_NE(obj, nullptr);
        Objects().SelectItem(obj, true);
        frame->UpdateControls();
        EXPECT_EQ(Control<QWidget>("PnlCustom")->isVisibleTo(frame), row.CreatePropsBlock != nullptr);
    }
}

TEST_F(ObjectPropsTest, ATypeBlockIsMadeOnceAndOnlyTheOneShownIsInTheFrame)
{
    const auto create = [&](TObjType type) {
        return Objects().CreateItem(&form->App().Project(), type, ScopeProjectPage, QString());
    };
    const auto show = [&](TKXCustomObj *obj) {
        Objects().SelectItem(obj, true);
        frame->UpdateControls();
    };
    // The two KPI boxes hold values 9 and 10, so reusing the block can be seen in the index it
    // shows.
    TKXCustomObj *okBox = create(otKPIObject);
    TKXCustomObj *nokBox = create(otKPIObject);
    TKXCustomObj *pareto = create(otPareto);
    okBox->SetFieldAsString(ofCustom2, "9");
    nokBox->SetFieldAsString(ofCustom2, "10");

    show(okBox);
    auto *result = frame->findChild<QComboBox *>("ComboKPIField");
    auto *bar = frame->findChild<QCheckBox *>("Option1");
    ASSERT_NE(result, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(result->currentIndex(), 0);
    show(pareto);
    // Showing the Pareto chart takes the KPI block out of the frame, and the Pareto chart's own
    // Option1 is another widget.
    EXPECT_EQ(frame->findChild<QComboBox *>("ComboKPIField"), nullptr);
    EXPECT_NE(frame->findChild<QCheckBox *>("Option1"), bar) << "the Pareto chart's own option";
    EXPECT_NE(frame->findChild<QLineEdit *>("EditParetoTitle"), nullptr);

    // Back to a KPI box: the same controls, filled from the new selection, and in the
    // language of the moment.
    const auto english = qScopeGuard([] { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); });
    // German is set after the block was first made, so the bar caption proves the reused block is
    // translated again when it is shown.
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    show(nokBox);
    // The same combo object comes back, so the block was not made twice, and it shows index 1 from
    // nokBox's 10.
    EXPECT_EQ(frame->findChild<QComboBox *>("ComboKPIField"), result);
    EXPECT_EQ(result->currentIndex(), 1);
    EXPECT_EQ(Str(bar->text()), Str(ZelLang::LangText(320)));
    EXPECT_NE(Str(bar->text()), "Bar");
    // A text field has no custom block, so the panel is hidden and no KPI list remains in the
    // frame.
    Select({"Obj10"});
    EXPECT_FALSE(Control<QWidget>("PnlCustom")->isVisibleTo(frame));
    EXPECT_EQ(frame->findChild<QComboBox *>("ComboKPIField"), nullptr);
}
