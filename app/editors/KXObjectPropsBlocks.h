#pragma once
// The blocks of the properties panel that edit what belongs to one kind of layout
// object alone: a Pareto chart's fields and shifts, a KPI box's data and target, a
// line-cycle chart's shifts, cycle and colours, a shift table's shifts and total.
// A block is made once, the first time a selection needs it, and filled again from
// every selection it shows; the panel puts it in place and takes it away. Its
// controls stand at fixed positions, as designed; a caption that needs more room (in
// another language) moves the controls right of it.
#include "core/common/ZelLang.h"
#include "core/platform/KxTypes.h"
#include "layout/objects/KXGraphObjects.h"

#include <QRect>
#include <QScopedValueRollback>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TKXProject;
class TKXReport;
class TKXShiftConfig;

// What the properties panel and its blocks need of the program around them, handed
// in by the window that owns the panel (the panel knows no application object): the
// renderer whose objects it edits, the project whose field labels it lists, and the
// shift configuration, its schema names (each followed by CR LF) and service mode,
// which are asked for each time as they change during a run. Nothing here is owned;
// empty members stand for none.
struct TKXObjectPropsContext
{
    TKXReport *Report = nullptr;
    TKXProject *Project = nullptr;
    std::function<TKXShiftConfig *()> ShiftConfig;
    std::function<QString()> ShiftTypes;
    std::function<bool()> ServiceMode;
};

// What a block needs of the panel it sits in.
class TKXPropsBlockHost
{
public:
    // The text of `field` when every selected object has the same, else empty.
    virtual QString CommonFieldValue(TObjField field) const = 0;
    // Runs `change` on every selected object, in selection order, and announces the
    // change; nothing while the panel fills its controls.
    virtual void ApplyToSelection(QObject *sender, const std::function<void(TKXCustomObj *)> &change) = 0;
    // True while the panel fills its controls.
    virtual bool Updating() const = 0;
    // Counts as filling until the guard goes: for a block that refills a control of
    // its own.
    [[nodiscard]] virtual QScopedValueRollback<bool> UpdatingGuard() = 0;
    // The shift schemas and project the blocks show.
    virtual const TKXObjectPropsContext &Context() const = 0;

protected:
    ~TKXPropsBlockHost() = default;
};

class TKXObjectPropsBlock : public QWidget
{
public:
    // The least width that cuts none of the block's controls.
    int NeededWidth() const { return m_neededWidth; }
    // Shows the selection's values; the panel runs it while it fills its controls.
    void Fill();
    // Sets the captions in the current language and moves the controls so that no
    // caption is cut.
    void Translate();
    // The language of the captions shown.
    ZelLang::TLanguageCode Language() const { return m_language; }

protected:
    // A block `height` high, laid out for a panel `panelWidth` wide.
    TKXObjectPropsBlock(TKXPropsBlockHost &host, int panelWidth, int height, QWidget *parent);

    TKXPropsBlockHost &Host() const { return m_host; }
    // The width of an edit or list that runs to the panel's right side.
    int WideControl() const;

    // The controls a block is built of. Each takes its value (and its caption) from
    // Fill (and Translate).
    QLabel *Label(int textId, int left, int top);
    QLabel *FixedLabel(const QString &text, int left, int top);
    // A bar across the block.
    void Divider(int top);
    // Sets the field to its text at every change, without updating the data.
    QLineEdit *FieldEdit(const char *name, TObjField field, int left, int top, int width);
    // Sets or clears `bit` of the options.
    QCheckBox *Option(int textId, uint32_t bit, int top);
    // A drop-down list; the block fills and applies it.
    QComboBox *List(const char *name, int top);
    // The shift schemas, and "Configuration..." that edits them.
    QComboBox *ShiftTypeList(const char *name, TObjField field, int top);
    // A colour shown as the box's background; a click next to it chooses another.
    QLineEdit *ColourBox(const char *name, int textId, TObjField field, TColor defaultColour, int top);
    // Steps of Fill and Translate of the block's own, run in the order given.
    void OnFill(std::function<void()> step) { m_fillSteps.push_back(std::move(step)); }
    void OnTranslate(std::function<void()> step) { m_translateSteps.push_back(std::move(step)); }
    // Ends the building: the line at the bottom, the wheel guard, the captions.
    void Finish();

private:
    void refillShiftTypes(QComboBox *list);
    void shiftTypeChosen(QComboBox *list, TObjField field);
    void fit();

    TKXPropsBlockHost &m_host;
    int m_panelWidth;
    int m_neededWidth = 0;
    ZelLang::TLanguageCode m_language = 0;
    std::vector<std::function<void()>> m_fillSteps;
    std::vector<std::function<void()>> m_translateSteps;
    // Where each control was placed, before captions moved it.
    std::vector<std::pair<QWidget *, QRect>> m_designed;
    // The item each shift-type list showed before "Configuration..." was chosen.
    std::vector<std::pair<QComboBox *, int>> m_shiftListItems;
};

class TKXParetoPropsBlock final : public TKXObjectPropsBlock
{
public:
    static constexpr int Height = 415;
    TKXParetoPropsBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent);
};

class TKXKPIBoxPropsBlock final : public TKXObjectPropsBlock
{
public:
    static constexpr int Height = 145;
    TKXKPIBoxPropsBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent);
};

class TKXLineCycleChartPropsBlock final : public TKXObjectPropsBlock
{
public:
    static constexpr int Height = 275;
    TKXLineCycleChartPropsBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent);
};

class TKXShiftTablePropsBlock final : public TKXObjectPropsBlock
{
public:
    static constexpr int Height = 205;
    TKXShiftTablePropsBlock(TKXPropsBlockHost &host, int panelWidth, QWidget *parent);
};
