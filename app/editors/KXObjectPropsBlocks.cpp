/*
 * Builds the blocks of controls that the properties panel shows only for certain kinds of layout
 * object. Each block's constructor places its controls with the helpers of TKXObjectPropsBlock,
 * which register a fill step that reads the selection's common value and a translate step that
 * resets captions, and then calls Finish. Fill and Translate replay those steps, and fit lays the
 * controls out again from the positions recorded in Finish. Every user change goes through the
 * host's ApplyToSelection, and any programmatic refill runs under the host's updating guard, so
 * refilling a list applies nothing.
 */
#include "app/editors/KXObjectPropsBlocks.h"

#include "app/controls/KXWheelGuard.h"
#include "app/dialogs/KXDialogService.h"
#include "app/editors/KXShiftEditor.h"
#include "core/common/KXLibCaptions.h"
#include "core/common/KXLibColors.h"
#include "core/platform/KXLibConvert.h"
#include "core/project/KXProject.h"
#include "core/features/ZelStatistics.h"
#include "layout/dashboard/KXDashboardObj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

using KXLib::BackgroundToTextColor;
using KXLib::ColorToQColor;
using KXLib::QColorToColor;
using namespace ZelLang;

namespace {

// Colours a ColourBox shows when the selection has no common value for its field.
constexpr TColor DefaultOKColour = 0x00F000;
constexpr TColor DefaultNOKColour = 0x0000F0;
const QString DividerStyle = QStringLiteral("background: #5F6B71"); // $716B5F

// Creates a widget with an object name, so the panel can find a control by its name.
template <class T>
T *Named(const char *name, QWidget *parent)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// --- the block ---------------------------------------------------------------------------------------

TKXObjectPropsBlock::TKXObjectPropsBlock(TKXPropsBlockHost &host, int panelWidth, int height, QWidget *parent)
    : QWidget(parent), m_host(host), m_panelWidth(panelWidth)
{
    // Each block has a fixed height of its own and starts as wide as the panel.
    resize(panelWidth, height);
}

// Width of a full-width control placed at x 100: panel width less 105, but never under 175. For
// example, panel 300 gives 195, and panel 250 gives 175.
int TKXObjectPropsBlock::WideControl() const { return std::max(m_panelWidth - 105, 175); }

// Runs the fill steps in the order the helpers registered them.
void TKXObjectPropsBlock::Fill()
{
    for (const std::function<void()> &step : m_fillSteps)
        step();
}

// Captions change length with the language, so the layout is fitted again after the new texts are
// set.
void TKXObjectPropsBlock::Translate()
{
    for (const std::function<void()> &step : m_translateSteps)
        step();
    m_language = ZelLang::CurrentLanguage();
    fit();
}

// Must be the last call of a block's constructor, because only the direct children that exist now
// are recorded, shown and fitted later.
void TKXObjectPropsBlock::Finish()
{
    auto *line = Named<QFrame>("CustomLine", this);
    line->setGeometry(0, height() - 2, 1000, 2);
    line->setStyleSheet(DividerStyle);
    // The recorded geometry is where fit starts on every run, so repeated fits never add up their
    // shifts.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        m_designed.emplace_back(w, w->geometry());
        w->show();
    }
    // This first call sets the texts, records the language and computes the needed width.
    Translate();
    KXWheelGuard::ProtectChildren(this);
}

// Example: the widest left label ends at x 120, so the shift is 120 + 6 - 100 = 26, and every
// control at x 100 or more moves 26 to the right.
void TKXObjectPropsBlock::fit()
{
    // A caption longer than its room moves the controls right of it, and each
    // control gets the width its own caption needs; always from where the block
    // placed them, so that a language change starts afresh.
    constexpr int ControlsLeft = 100;
    constexpr int Gap = 6;
    int labelsRight = 0;
    // Only labels that start left of x 100 count towards the caption column's right edge.
    for (const auto &[w, designed] : m_designed) {
        w->setGeometry(designed);
        // A label is as large as its caption.
        if (auto *label = qobject_cast<QLabel *>(w)) {
            label->adjustSize();
            if (label->x() < ControlsLeft)
                labelsRight = std::max(labelsRight, label->geometry().right() + 1);
        }
    }
    // With no overlong caption the shift stays 0, and the controls keep their designed x.
    const int shift = std::max(0, labelsRight + Gap - ControlsLeft);
    int right = 0;
    for (const auto &[w, designed] : m_designed) {
        // The exact class is compared. QLabel derives from QFrame but has its own meta object, so
        // labels are still fitted, while plain dividers and CustomLine are not.
        if (w->metaObject() == &QFrame::staticMetaObject)
            continue; // the dividers run across the whole panel
        if (shift > 0 && w->x() >= ControlsLeft)
            w->move(w->x() + shift, w->y());
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w))
            w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
        right = std::max(right, w->geometry().right() + 1);
    }
    // The rightmost edge of any fitted control, plus the gap, is the width the block asks of the
    // panel.
    m_neededWidth = right + Gap;
}

// --- its controls ------------------------------------------------------------------------------------

QLabel *TKXObjectPropsBlock::Label(int textId, int left, int top)
{
    // The translate step reads the text id again, so the caption follows a language change.
    QLabel *label = FixedLabel(LangText(textId), left, top);
    OnTranslate([label, textId] { label->setText(LangText(textId)); });
    return label;
}

// A caption that no translate step touches.
QLabel *TKXObjectPropsBlock::FixedLabel(const QString &text, int left, int top)
{
    auto *label = new QLabel(text, this);
    label->move(left, top);
    return label;
}

void TKXObjectPropsBlock::Divider(int top)
{
    auto *divider = new QFrame(this);
    // A divider is at least 280 wide and has no name. fit leaves it as it is.
    divider->setGeometry(0, top, std::max(m_panelWidth, 280), 2);
    divider->setStyleSheet(DividerStyle);
}

QLineEdit *TKXObjectPropsBlock::FieldEdit(const char *name, TObjField field, int left, int top, int width)
{
    auto *edit = Named<QLineEdit>(name, this);
    edit->setGeometry(left, top, width, 24);
    edit->setProperty("ObjField", int(field));
    // textEdited fires only for typing, not for setText in the fill step. The whole text is
    // written to every selected object's field.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString &text) {
        m_host.ApplyToSelection(edit, [&](TKXCustomObj *obj) { obj->SetFieldAsString(field, text); });
    });
    // A mixed selection shows an empty edit, since the common value is then empty.
    OnFill([this, edit, field] { edit->setText(m_host.CommonFieldValue(field)); });
    return edit;
}

QCheckBox *TKXObjectPropsBlock::Option(int textId, uint32_t bit, int top)
{
    auto *box = new QCheckBox(LangText(textId), this);
    box->setObjectName(QStringLiteral("Option%1").arg(bit));
    // The object name carries the bit, so each option can be found by it. The box is at least 170
    // wide.
    box->setGeometry(100, top, std::max(m_panelWidth - 110, 170), 22);
    connect(box, &QCheckBox::clicked, this, [this, box, bit](bool on) {
        m_host.ApplyToSelection(
            box, [&](TKXCustomObj *obj) { obj->SetOptions(on ? obj->Options() | bit : obj->Options() & ~bit); });
    });
    // Checked only when all selected objects share an option set containing this bit. For example,
    // bit 4 with options "6" is checked. A mixed or non-numeric value counts as 0, which is
    // unchecked.
    OnFill([this, box, bit] { box->setChecked(KXLib::StrToIntDef(m_host.CommonFieldValue(ofOptions), 0) & bit); });
    OnTranslate([box, textId] { box->setText(LangText(textId)); });
    return box;
}

QComboBox *TKXObjectPropsBlock::List(const char *name, int top)
{
    auto *list = Named<QComboBox>(name, this);
    list->setGeometry(100, top, WideControl(), 24);
    return list;
}

void TKXObjectPropsBlock::refillShiftTypes(QComboBox *list)
{
    // Clearing and refilling the list changes its current index. The guard keeps that from
    // reaching the selection.
    const QScopedValueRollback<bool> guard = m_host.UpdatingGuard();
    list->clear();
    // Item 0 is an empty entry, and the shift types follow.
    list->addItem(QString());
    const TKXObjectPropsContext &context = m_host.Context();
    const QString types = context.ShiftTypes ? context.ShiftTypes() : QString();
    // The context supplies the names as one CR LF separated text. Empty lines are skipped, and
    // with no callback the list holds only the empty item and the configuration item.
    for (const QString &name : types.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        list->addItem(name);
    // The last item opens the configuration; shiftTypeChosen relies on it being last.
    list->addItem(LangText(txtConfiguration) + QStringLiteral("..."));
}

QComboBox *TKXObjectPropsBlock::ShiftTypeList(const char *name, TObjField field, int top)
{
    QComboBox *list = List(name, top);
    // The index this list last showed or applied, -1 until the first fill. shiftTypeChosen falls
    // back to it when the configuration item is picked.
    m_shiftListItems.emplace_back(list, -1);
    connect(list, &QComboBox::activated, this, [this, list, field] { shiftTypeChosen(list, field); });
    OnFill([this, list, field] {
        // The names are read again at each fill, since the configuration may have changed them.
        refillShiftTypes(list);
        {
            const QScopedValueRollback<bool> guard = m_host.UpdatingGuard();
            // A value not in the list gives index -1, which shows no item.
            list->setCurrentIndex(list->findText(m_host.CommonFieldValue(field)));
        }
        // Remembers the shown index, so choosing the configuration item can restore it.
        for (auto &[shiftList, item] : m_shiftListItems)
            if (shiftList == list)
                item = list->currentIndex();
    });
    OnTranslate([list] {
        // Only the configuration item's caption depends on the language; the shift type names do
        // not.
        if (list->count() > 0)
            list->setItemText(list->count() - 1, LangText(txtConfiguration) + QStringLiteral("..."));
    });
    return list;
}

void TKXObjectPropsBlock::shiftTypeChosen(QComboBox *list, TObjField field)
{
    // activated can fire while the list is being refilled, and such picks are ignored.
    if (m_host.Updating())
        return;
    auto remembered = std::find_if(m_shiftListItems.begin(), m_shiftListItems.end(),
                                   [list](const auto &entry) { return entry.first == list; });
    if (list->currentIndex() == list->count() - 1) {
        // "Configuration...": the schemas are edited; the item itself is never a value.
        const int previous = remembered != m_shiftListItems.end() ? remembered->second : 0;
        QString schema = previous > 0 ? list->itemText(previous) : QString();
        const TKXObjectPropsContext &context = m_host.Context();
        TKXShiftConfig *config = context.ShiftConfig ? context.ShiftConfig() : nullptr;
        // Without a configuration from the context, nothing is edited and the list returns to its
        // previous item.
        const bool ok = config && EditShiftConfig(*config, schema);
        refillShiftTypes(list);
        const QScopedValueRollback<bool> guard = m_host.UpdatingGuard();
        // After a successful edit the list shows the schema by name, because refilling may have
        // moved its position.
        list->setCurrentIndex(ok ? list->findText(schema) : previous);
        // A cancelled edit, or a schema no longer in the list, restores the previous item and
        // applies nothing.
        if (!ok || list->currentIndex() < 0) {
            if (list->currentIndex() < 0)
                list->setCurrentIndex(previous);
            return;
        }
    }
    // The guard from the configuration branch has ended here, so the chosen value can be applied.
    if (remembered != m_shiftListItems.end())
        remembered->second = list->currentIndex();
    const QString value = list->currentText();
    m_host.ApplyToSelection(list, [&](TKXCustomObj *obj) {
        // Objects of other kinds in the selection keep their field unchanged.
        if (dynamic_cast<TKXCustomShiftObj *>(obj))
            obj->SetFieldAsString(field, value);
    });
}

QLineEdit *TKXObjectPropsBlock::ColourBox(const char *name, int textId, TObjField field, TColor defaultColour, int top)
{
    auto *box = Named<QLineEdit>(name, this);
    box->setGeometry(100, top, 55, 24);
    box->setReadOnly(true); // a colour is chosen, never typed
    box->setText(LangText(textId));
    // Paints the box in the colour with a contrasting text colour, and keeps the colour in a
    // property for the dialog and later clicks.
    const auto paint = [box](TColor c) {
        box->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; }")
                               .arg(ColorToQColor(c).name(), ColorToQColor(BackgroundToTextColor(c)).name()));
        box->setProperty("Colour", uint(c));
    };
    box->setProperty("ObjField", int(field));
    // A click opens the colour dialog.
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(name) + QStringLiteral("Btn"));
    button->setGeometry(158, top, 24, 24);
    button->setText(QStringLiteral("…"));
    // The button sits just right of the 55 wide box, which ends at x 155.
    connect(button, &QToolButton::clicked, this, [this, box, field, paint] {
        if (m_host.Updating())
            return;
        QColor chosen = ColorToQColor(TColor(box->property("Colour").toUInt()));
        // The dialog starts at the colour shown. Cancelling changes neither the box nor the
        // selection.
        if (!KXDialogs::DialogService().ChooseColour(this, chosen))
            return;
        const TColor value = QColorToColor(chosen);
        paint(value);
        m_host.ApplyToSelection(box, [&](TKXCustomObj *obj) { obj->SetFieldAsString(field, QString::number(value)); });
    });
    OnFill([this, field, defaultColour, paint] {
        const QString common = m_host.CommonFieldValue(field);
        // An empty or non-numeric common value shows the default colour.
        paint(common.isEmpty() ? defaultColour : TColor(KXLib::StrToIntDef(common, int(defaultColour))));
    });
    OnTranslate([box, textId] { box->setText(LangText(textId)); });
    return box;
}

// --- the blocks --------------------------------------------------------------------------------------

TKXParetoPropsBlock::TKXParetoPropsBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent)
    : TKXObjectPropsBlock(host, panelWidth, Height, parent)
{
    Label(txtTitle, 0, 8);
    FieldEdit("EditParetoTitle", ofContent, 100, 5, WideControl());
    Divider(35);
    Label(txtCharCount, 0, 48);
    FieldEdit("EditParetoTopNum", ofCustom4, 100, 45, 55);
    Divider(75);
    Label(txtFields, 0, 83);
    // Each pair is a caption and the bit in the objects' Options that its checkbox toggles.
    const std::pair<int, uint32_t> options[] = {{txtProject, 1},    {txtProjectShortDesc, 2}, {txtKXGroup, 4},
                                                {txtMeasPoint, 16}, {txtKXLabel, 64},         {txtKXFeature, 256},
                                                {txtKXID, 512}};
    // The seven options are 25 apart from 95, so the last ends near 267, above the captions
    // heading at 273.
    int top = 95;
    for (const auto &[textId, bit] : options) {
        Option(textId, bit, top);
        top += 25;
    }
    // A heading over the caption edits, placed in the control column.
    Label(txtCaptions, 100, 273);
    Label(txtProjectShortDesc, 0, 293);
    FieldEdit("EditParetoShortDescCaption", ofCustom2, 100, 290, WideControl());
    Label(txtKXID, 0, 323);
    FieldEdit("EditParetoIdTextCaption", ofCustom3, 100, 320, WideControl());
    Divider(350);
    Label(txtWorkShifts, 0, 358);
    ShiftTypeList("ComboParetoShiftType", ofCustom1, 355);
    Label(txtNumber_Count, 0, 388);
    FieldEdit("EditParetoShiftCount", ofCustom5, 100, 385, 55);
    Finish();
}

TKXKPIBoxPropsBlock::TKXKPIBoxPropsBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent)
    : TKXObjectPropsBlock(host, panelWidth, Height, parent)
{
    Label(txtShape, 0, 3);
    Option(txtBar, 1, 4);
    Divider(30);
    Label(txtData, 0, 43);
    QComboBox *data = List("ComboKPIData", 40);
    const int dataTextIds[] = {txtActualValues, txtSamples, txtMeasPoints, txtCharacteristics};
    for (int textId : dataTextIds)
        data->addItem(LangText(textId));
    OnTranslate([data, dataTextIds] {
        for (int i = 0; i < int(std::size(dataTextIds)); ++i)
            data->setItemText(i, LangText(dataTextIds[i]));
    });
    OnFill([this, data] {
        const QString common = Host().CommonFieldValue(ofCustom1);
        // An empty common value selects nothing. Otherwise the stored number is turned into its
        // aggregation caption, and that text is looked up in the list.
        data->setCurrentIndex(common.isEmpty() ? -1
                                               : data->findText(KXLib::AggregationCaption(
                                                   TKXAggregation(KXLib::StrToIntDef(common, 0)))));
    });
    connect(data, &QComboBox::activated, this, [this, data](int index) {
        Host().ApplyToSelection(data, [&](TKXCustomObj *obj) {
            obj->SetFieldAsString(ofCustom1, QString::number(index));
            obj->UpdateData();
        });
    });
    Label(txtStatResult, 0, 73);
    QComboBox *result = List("ComboKPIField", 70);
    const auto resultCaptions = [] {
        return QStringList{ZelStatistics::StatResultCaption(statOKPercent, false),
                           ZelStatistics::StatResultCaption(statNOKPercent, false)};
    };
    result->addItems(resultCaptions());
    OnTranslate([result, resultCaptions] {
        const QStringList captions = resultCaptions();
        for (int i = 0; i < int(captions.size()); ++i)
            result->setItemText(i, captions[i]);
    });
    OnFill([this, result] {
        const QString field = Host().CommonFieldValue(ofCustom2);
        // The stored statistic is shown as item 1 only when it equals the NOK percentage. Any
        // other number shows item 0.
        result->setCurrentIndex(field.isEmpty() ? -1 : KXLib::StrToIntDef(field, 0) == statNOKPercent ? 1 : 0);
    });
    connect(result, &QComboBox::activated, this, [this, result](int index) {
        Host().ApplyToSelection(result, [&](TKXCustomObj *obj) {
            // Item 0 stores the OK percentage and item 1 the NOK percentage. UpdateData follows
            // each change.
            obj->SetFieldAsString(ofCustom2, QString::number(index == 0 ? statOKPercent : statNOKPercent));
            obj->UpdateData();
        });
    });
    Label(txtStatTarget, 0, 103);
    FieldEdit("EditKPITarget", ofCustom3, 100, 100, 55);
    FixedLabel(QStringLiteral("%"), 160, 103);
    Finish();
}

TKXLineCycleChartPropsBlock::TKXLineCycleChartPropsBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent)
    : TKXObjectPropsBlock(host, panelWidth, Height, parent)
{
    Label(txtBar, 0, 8);
    ShiftTypeList("ComboCustShiftType", ofCustom1, 5);
    Divider(35);
    Label(txtTable, 0, 48);
    ShiftTypeList("ComboCustSubShiftType", ofCustom2, 45);
    Label(txtNumber_Count, 0, 78);
    FieldEdit("EditCustSubShiftCount", ofCustom6, 100, 75, 55);
    Divider(105);
    Label(txtCycle, 0, 118);
    // No user field, then the project's captions of the ten user fields.
    QComboBox *cycle = List("ComboCustCycleField", 115);
    // For user fields 1 to 10 this creates eleven items. Item 0 means no user field, and item k
    // stands for user field k.
    for (int item = 0; item <= phfUser10 - phfUser1 + 1; ++item)
        cycle->addItem(QString());
    OnFill([this, cycle] {
        // The captions are read from the project at each fill. Without a project the items stay
        // empty.
        for (int f = phfUser1; f <= phfUser10; ++f)
            cycle->setItemText(f - phfUser1 + 1, Host().Context().Project
                                                     ? Host().Context().Project->GetFieldLabel(TKXField(f))
                                                     : QString());
        const QString common = Host().CommonFieldValue(ofCustom4);
        // The stored value is the item index, not the field number.
        cycle->setCurrentIndex(common.isEmpty() ? -1 : KXLib::StrToIntDef(common, 0));
    });
    connect(cycle, &QComboBox::activated, this, [this, cycle](int index) {
        Host().ApplyToSelection(cycle,
                                [&](TKXCustomObj *obj) { obj->SetFieldAsString(ofCustom4, QString::number(index)); });
    });
    Label(txtCyclePrefix, 0, 148);
    FieldEdit("EditCustCyclePrefix", ofCustom3, 100, 145, WideControl());
    Label(txtNumber_Count, 0, 178);
    FieldEdit("EditCustCycleCount", ofCustom5, 100, 175, 55);
    Divider(205);
    Label(txtColors, 0, 218);
    // The OK and NOK colours are stored in ofColor1 and ofColor2, with their own defaults when the
    // selection has no common value.
    ColourBox("EditCustOKColor", txtOKResult, ofColor1, DefaultOKColour, 215);
    ColourBox("EditCustNOKColor", txtNOK, ofColor2, DefaultNOKColour, 245);
    Finish();
}

TKXShiftTablePropsBlock::TKXShiftTablePropsBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent)
    : TKXObjectPropsBlock(host, panelWidth, Height, parent)
{
    Label(txtWorkShifts, 0, 8);
    ShiftTypeList("ComboShiftTblShiftType", ofCustom1, 5);
    Label(txtDays, 0, 38);
    FieldEdit("EditShiftTblDays", ofCustom2, 100, 35, 55);
    Divider(65);
    // Bit 1 of the objects' Options switches the total on. Its caption is edited just below.
    Option(txtTotal, 1, 78);
    Label(txtCaption, 0, 108);
    FieldEdit("EditShiftTblTotalCaption", ofCustom3, 100, 105, WideControl());
    Divider(135);
    Label(txtColors, 0, 148);
    ColourBox("EditShiftTblOKColor", txtOKResult, ofColor1, DefaultOKColour, 145);
    ColourBox("EditShiftTblNOKColor", txtNOK, ofColor2, DefaultNOKColour, 175);
    Finish();
}
