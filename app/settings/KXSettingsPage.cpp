/*
 * Provides the field reader that turns typed text into numbers, the building steps every settings
 * page lays itself out with, and the small control factories the pages share. The reader keeps
 * only the first refused field and makes every later read return 0, so all pages' Apply can run
 * before one message is shown. Captions are stored as functions and show no text until Translate
 * runs them, after which FillLists rebuilds the language-dependent lists. Group starts a fresh
 * grid that each following Row adds to, so a page calls Group before its first Row.
 */
#include "app/settings/KXSettingsPage.h"

#include "app/controls/KXMStyle.h"
#include "app/dialogs/KXDialogService.h"
#include "app/model/KXSettingsRules.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxFormatSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

using ZelLang::LangText;

// --- reading typed numbers ---------------------------------------------------------------------

int TKXFieldReader::Whole(QLineEdit *field, int min, int max, std::optional<int> fallback)
{
    using KXSettingsRules::TNumberState;
    // Once a field was refused nothing more is read, so the message and focus stay on the first
    // one.
    if (Failed())
        return 0;
    const auto read = KXSettingsRules::ReadWholeNumber(field->text(), min, max);
    if (read.State == TNumberState::Ok)
        return read.Value;
    // Only an empty or non-numeric text falls back; every other state the rules report is refused.
    // With fallback 12 an empty text gives 12; without a fallback it is refused.
    if ((read.State == TNumberState::Empty || read.State == TNumberState::NoNumber) && fallback)
        return *fallback;
    Refuse(field, LangText(ZelLang::txtEnterWholeNumber, {QString::number(min), QString::number(max)}));
    return 0;
}

double TKXFieldReader::Decimal(QLineEdit *field, double min, double max, bool allowEmpty)
{
    if (Failed())
        return 0;
    // Both ',' and '.' become the locale's mark before parsing, so with mark ',' the text "2.5" is
    // read as "2,5".
    const QString text = QString(field->text()).replace(u',', m_mark).replace(u'.', m_mark).trimmed();
    if (text.isEmpty() && allowEmpty)
        return std::nan("");
    const auto read = KXLib::ReadFloat(text, m_mark);
    if (read && double(*read) >= min && double(*read) <= max)
        return double(*read);
    Refuse(field, LangText(ZelLang::txtEnterNumberInRange,
                           {KXSettingsRules::FloatToText(min, m_mark), KXSettingsRules::FloatToText(max, m_mark)}));
    return 0;
}

void TKXFieldReader::Refuse(QWidget *field, const QString &message)
{
    if (!Failed())
        m_refused = TKXRefusedField{field, message};
}

// --- the page --------------------------------------------------------------------------------------

TKXSettingsPage::TKXSettingsPage(const char *name, int headingTextId)
{
    setObjectName(QLatin1String(name));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 8, 12, 8);
    m_column->setSpacing(4);
    auto *heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("LHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    // The heading, like every caption, gets its text only when Translate runs the stored function.
    Translated(heading, KXSettingsControls::Txt(headingTextId));
    m_column->addWidget(heading);
}

void TKXSettingsPage::Translate()
{
    for (const auto &translate : m_translators)
        translate();
    FillLists();
}

void TKXSettingsPage::Refill(QComboBox *list, const QStringList &items)
{
    // Items are replaced by position, so the same index picks the same entry in the new language
    // as long as the new list keeps the old order.
    const int index = list->currentIndex();
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(index);
}

void TKXSettingsPage::Group(std::function<QString()> text)
{
    auto *label = new QLabel(this);
    label->setStyleSheet(QStringLiteral("font-weight: bold; margin-top: 8px;"));
    Translated(label, std::move(text));
    m_column->addWidget(label);
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(16, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    // Column 2 stretches, so the spare width goes to the right of the controls instead of widening
    // them.
    m_grid->setColumnStretch(2, 1);
    // The controls of every group start at the same place.
    m_grid->setColumnMinimumWidth(0, 190);
    m_column->addLayout(m_grid);
}

void TKXSettingsPage::Group(int textId) { Group(KXSettingsControls::Txt(textId)); }

QLabel *TKXSettingsPage::Row(std::function<QString()> caption, std::initializer_list<QWidget *> controls)
{
    // Each row goes to the grid of the latest Group; m_grid is null before the first Group call.
    const int row = m_grid->rowCount();
    QLabel *label = nullptr;
    if (caption) {
        label = new QLabel(this);
        Translated(label, std::move(caption));
        m_grid->addWidget(label, row, 0);
    }
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    for (QWidget *control : controls)
        if (control)
            line->addWidget(control);
    line->addStretch();
    // The controls span columns 1 and 2; a row without a caption leaves column 0 empty, which
    // keeps its controls aligned with captioned rows.
    m_grid->addLayout(line, row, 1, 1, 2);
    if (label && controls.size() > 0)
        label->setBuddy(*controls.begin());
    return label;
}

QLabel *TKXSettingsPage::Row(int textId, std::initializer_list<QWidget *> controls)
{
    return Row([textId] { return LangText(textId) + QStringLiteral(":"); }, controls);
}

QLabel *TKXSettingsPage::Text(const QString &text) { return new QLabel(text, this); }

QLabel *TKXSettingsPage::Text(int textId)
{
    auto *label = new QLabel(this);
    Translated(label, KXSettingsControls::Txt(textId));
    return label;
}

std::pair<QPushButton *, QPushButton *> TKXSettingsPage::StepButtons(QLineEdit *edit, const char *downName,
                                                                     const char *upName,
                                                                     std::function<QString(const QString &, int)> step)
{
    using KXSettingsControls::SmallButton;
    auto *down = SmallButton(downName, QStringLiteral("-"), this);
    auto *up = SmallButton(upName, QStringLiteral("+"), this);
    // delta is copied into its own capture because structured bindings cannot be captured by
    // lambdas before C++20; each lambda holds its own copy of step.
    for (const auto &[button, delta] : {std::pair{down, -1}, std::pair{up, 1}})
        connect(button, &QPushButton::clicked, this,
                [edit, step, delta = delta] { edit->setText(step(edit->text(), delta)); });
    return {down, up};
}

QLineEdit *TKXSettingsPage::FolderRow(const char *editName, const char *buttonName, std::function<QString()> caption)
{
    using namespace KXSettingsControls;
    auto *edit = Named<QLineEdit>(editName, this);
    edit->setMinimumWidth(320);
    auto *button = SmallButton(buttonName, QStringLiteral("..."), this);
    connect(edit, &QLineEdit::textChanged, this, [edit] {
        // An empty text counts as no folder, so it shows in the warning colour too.
        const bool exists = !edit->text().isEmpty() && QFileInfo(edit->text()).isDir();
        edit->setStyleSheet(exists ? QString()
                                   : QStringLiteral("color: %1;").arg(QColor(KXMStyle::WarningTextColor).name()));
    });
    connect(button, &QPushButton::clicked, this, [this, edit, caption = std::move(caption)] {
        const QString folder =
            KXDialogs::DialogService().FolderName(ChooserParent(), caption ? caption() : QString(), edit->text());
        if (!folder.isEmpty())
            edit->setText(QDir::toNativeSeparators(folder));
    });
    Row(ZelLang::txtFileLocation, {edit, button});
    return edit;
}

void TKXSettingsPage::Finish() { m_column->addStretch(); }

// --- controls ----------------------------------------------------------------------------------------

namespace KXSettingsControls {

std::function<QString()> Txt(int id)
{
    return [id] { return LangText(id); };
}

QChar DecimalMark() { return kx::FormatSettings().DecimalSeparator; }

QLineEdit *DigitsEdit(const char *name, QWidget *parent)
{
    auto *edit = Named<QLineEdit>(name, parent);
    // At most nine digits keeps every accepted value at 999999999 or below, within int range.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
    edit->setFixedWidth(FieldWidth);
    return edit;
}

QLineEdit *DecimalEdit(const char *name, QWidget *parent)
{
    auto *edit = Named<QLineEdit>(name, parent);
    // Up to nine digits, then optionally one '.' or ',' and up to seven more; the reader maps
    // either mark to the locale's.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}([.,][0-9]{0,7})?")), edit));
    edit->setFixedWidth(FieldWidth);
    return edit;
}

QPushButton *SmallButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = Named<QPushButton>(name, parent);
    button->setText(text);
    button->setFixedWidth(24);
    // A sign or "..." needs none of the room the look gives captioned buttons.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    button->setFlat(true);
    // Not auto-default, so pressing Enter in a field does not click these buttons.
    button->setAutoDefault(false);
    return button;
}

} // namespace KXSettingsControls
