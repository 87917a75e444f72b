#pragma once
// The base of the settings dialog's pages. A page fills its controls from the values
// the dialog edits (Load) and writes them back (Apply); the dialog owns the values and
// hands them from page to page. Each page keeps its controls as typed members named
// like the controls themselves: every control carries that objectName, by which
// scripts and tests find it.
//
// A page is laid out as a heading over groups of rows: a group has a bold caption and
// a grid whose first column holds the rows' captions, so the controls of every group
// start at the same place. Captions are functions of the current language, run again
// whenever the dialog is translated.
#include "app/model/KXSettings.h"

#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A field that cannot be taken and what the user is told about it.
struct TKXRefusedField
{
    QWidget *Field = nullptr;
    QString Message;
};

// Reads the typed numbers of the pages' edits. The first field that cannot be taken is
// kept; every number read after it gives 0, as nothing is committed then.
class TKXFieldReader
{
public:
    explicit TKXFieldReader(QChar decimalMark) : m_mark(decimalMark) {}

    // A whole number in min..max. An empty text or no number gives `fallback` where the
    // field has one; any other text is refused.
    int Whole(QLineEdit *field, int min, int max, std::optional<int> fallback);
    // A number in min..max typed with either decimal mark. An empty text gives NaN when
    // `allowEmpty`; any other text that is no such number is refused.
    double Decimal(QLineEdit *field, double min, double max, bool allowEmpty);
    // Keeps `field` as the one to show the user, unless an earlier field was refused.
    void Refuse(QWidget *field, const QString &message);

    bool Failed() const { return m_refused.has_value(); }
    const std::optional<TKXRefusedField> &Refused() const { return m_refused; }
    QChar DecimalMark() const { return m_mark; }

private:
    QChar m_mark;
    std::optional<TKXRefusedField> m_refused;
};

// No Q_OBJECT: a page is styled and drawn exactly as a plain QWidget (a style sheet
// gives plain QWidgets their styled background), and it needs no signals of its own.
class TKXSettingsPage : public QWidget
{
public:
    // Fills the controls from `values`.
    virtual void Load(const TKXStationSettings &values) = 0;
    // Writes the page's fields into `values`, reading typed numbers through `fields`.
    // When `fields` refused one, `values` is half written and must be dropped.
    virtual void Apply(TKXStationSettings &values, TKXFieldReader &fields) const = 0;
    // Captions in the current language; the lists of texts are filled anew and keep
    // the item chosen in them.
    void Translate();

protected:
    // A page named `name`, headed by the text `headingTextId`.
    TKXSettingsPage(const char *name, int headingTextId);

    // Fills the lists whose items are texts of the current language, keeping each
    // list's chosen item (see Refill).
    virtual void FillLists() {}
    static void Refill(QComboBox *list, const QStringList &items);

    // --- building ---------------------------------------------------------------------------
    void Group(int textId);
    void Group(std::function<QString()> text);
    // A row of the current group: its caption (none for an empty function) and the
    // controls side by side; the caption's buddy is the first control.
    QLabel *Row(std::function<QString()> caption, std::initializer_list<QWidget *> controls);
    // A row captioned with the text `textId` followed by ":".
    QLabel *Row(int textId, std::initializer_list<QWidget *> controls);
    // A label with a fixed text, or with the text `textId` in the current language.
    QLabel *Text(const QString &text);
    QLabel *Text(int textId);
    // The "-" and "+" buttons beside `edit`: each sets the edit's text to what `step`
    // makes of it with -1 or +1.
    std::pair<QPushButton *, QPushButton *> StepButtons(QLineEdit *edit, const char *downName, const char *upName,
                                                        std::function<QString(const QString &, int)> step);
    // A folder edit with its "..." button choosing a folder; the edit's text shows in
    // the warning colour while it names no folder.
    QLineEdit *FolderRow(const char *editName, const char *buttonName, std::function<QString()> caption);
    // Ends the page: the rows keep to the top.
    void Finish();

    // `widget` shows `text` in the current language.
    template <typename T>
    void Translated(T *widget, std::function<QString()> text)
    {
        m_translators.push_back([widget, text = std::move(text)] { widget->setText(text()); });
    }
    template <typename T>
    T *Captioned(T *widget, std::function<QString()> text)
    {
        Translated(widget, std::move(text));
        return widget;
    }
    // Opens a file or folder chooser over the dialog that holds the page.
    QWidget *ChooserParent() { return window(); }

private:
    std::vector<std::function<void()>> m_translators;
    QVBoxLayout *m_column;
    QGridLayout *m_grid = nullptr;
};

// The controls the pages are made of.
namespace KXSettingsControls {

inline constexpr int FieldWidth = 80;

template <typename T>
T *Named(const char *name, QWidget *parent)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The text `id` in the current language.
std::function<QString()> Txt(int id);
// The decimal mark numbers show with.
QChar DecimalMark();
// An edit that takes digits only.
QLineEdit *DigitsEdit(const char *name, QWidget *parent);
// An edit that takes digits with at most one decimal mark (either mark while typing).
QLineEdit *DecimalEdit(const char *name, QWidget *parent);
// A small flat button: "-", "+" or "...".
QPushButton *SmallButton(const char *name, const QString &text, QWidget *parent);

} // namespace KXSettingsControls
