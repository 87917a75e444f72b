/*
 * Builds the View page of filters, shortcut counts, date filter, file count and language, and
 * moves those values between the controls and the station settings. Load sets m_filling so
 * programmatic toggles leave enabled states alone, then refreshes them and rebuilds the language
 * list. Choosing a language calls OnLanguageChosen at once; Apply only records the choice and
 * whether it follows the system. The date filter is written back only after the user clicked one
 * of its buttons or picked a schema, so a stored value the buttons cannot show survives an
 * unchanged confirm.
 */
#include "app/settings/KXSettingsViewPage.h"

#include "app/model/KXSettingsRules.h"
#include "core/measurements/KXData.h"
#include "core/common/ZelLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

using namespace KXSettingsControls;
using ZelLang::LangText;

namespace {

// The languages the list offers after the local language, in ascending code order.
constexpr int OfferedLanguages[] = {ZelLang::LangGerman, ZelLang::LangEnglish, ZelLang::LangItalian,
                                    ZelLang::LangPortuguese};

} // namespace

TKXSettingsViewPage::TKXSettingsViewPage(QStringList shiftSchemas)
    : TKXSettingsPage("TabView", ZelLang::txtView), m_shiftSchemas(std::move(shiftSchemas))
{
    // Both groups are built first because the connections at the end need their radio buttons and
    // list to exist.
    CreateFilterGroups();
    CreateDateFilterGroup();

    Group(ZelLang::txtFileCount);
    ChkFilterShowFileCount = Captioned(Named<QCheckBox>("ChkFilterShowFileCount", this), [] {
        return LangText(ZelLang::txtVisible) + QStringLiteral(" (") + LangText(ZelLang::txtSelectedLoadedTotal)
               + QStringLiteral(")");
    });
    Row(nullptr, {ChkFilterShowFileCount});

    Group(ZelLang::txtOther);
    ComboLanguage = Named<QComboBox>("ComboLanguage", this);
    // activated fires only on a user choice, not when FillLists sets the index, so rebuilding the
    // list never reapplies a language.
    connect(ComboLanguage, &QComboBox::activated, this, [this](int index) { ChooseLanguage(index); });
    Row(ZelLang::txtLanguage, {ComboLanguage});
    Finish();

    // A filter the user chose is what commits the date filter.
    for (QRadioButton *button : {ChkDateFilterOff, ChkDateFilterDate, ChkDateFilterDays, ChkDateFilterShifts})
        connect(button, &QAbstractButton::clicked, this, [this] { m_dateFilterTouched = true; });
    // clicked and activated come only from the user; the setChecked and setCurrentIndex calls in
    // Load leave m_dateFilterTouched unset.
    connect(ComboDateFilterShifts, &QComboBox::activated, this, [this] { m_dateFilterTouched = true; });
    // toggled also fires from Load's setChecked; UpdateEnabledStates ignores those while m_filling
    // is set.
    for (QRadioButton *button : {ChkDateFilterOff, ChkDateFilterDate, ChkDateFilterDays, ChkDateFilterShifts})
        connect(button, &QAbstractButton::toggled, this, [this] { UpdateEnabledStates(); });
}

void TKXSettingsViewPage::CreateFilterGroups()
{
    Group(ZelLang::txtFilters);
    EditFilterCount = DigitsEdit("EditFilterCount", this);
    const auto [down, up] =
        StepButtons(EditFilterCount, "BtnFilterCountDown", "BtnFilterCountUp", [](const QString &text, int delta) {
            return QString::number(KXSettingsRules::StepFilterCount(text, delta));
        });
    Row(ZelLang::txtAnzahlFilter, {EditFilterCount, down, up});
    ChkClearFiltersAfterProjectChange = Captioned(Named<QCheckBox>("ChkClearFiltersAfterProjectChange", this),
                                                  Txt(ZelLang::txtClearFiltersAfterProjectChange));
    Row(nullptr, {ChkClearFiltersAfterProjectChange});

    Group(ZelLang::txtShortcutButtons);
    for (int i = 1; i <= 4; ++i) {
        QLineEdit *&edit = EditRecent[size_t(i - 1)];
        edit = DigitsEdit(QStringLiteral("EditRecent%1").arg(i).toLatin1().constData(), this);
        // Rows have no caption: the number label leads, and only the first row carries the note
        // text, the nullptr elsewhere being skipped by Row.
        Row(nullptr, {Text(QString::number(i)), edit, i == 1 ? Text(ZelLang::txtNullEqualsAll) : nullptr});
    }
}

void TKXSettingsViewPage::CreateDateFilterGroup()
{
    Group(ZelLang::txtDateTime);
    // The radio buttons share this parent, which makes them auto-exclusive: checking one unchecks
    // the others.
    auto *filters = new QWidget(this);
    auto *line = new QHBoxLayout(filters);
    line->setContentsMargins(0, 0, 0, 0);
    ChkDateFilterOff = Captioned(Named<QRadioButton>("ChkDateFilterOff", filters), Txt(ZelLang::txtNone));
    line->addWidget(ChkDateFilterOff);
    ChkDateFilterDate = Captioned(Named<QRadioButton>("ChkDateFilterDate", filters), Txt(ZelLang::txtDate));
    line->addWidget(ChkDateFilterDate);
    ChkDateFilterDays = Captioned(Named<QRadioButton>("ChkDateFilterDays", filters), Txt(ZelLang::txtDays));
    line->addWidget(ChkDateFilterDays);
    ChkDateFilterShifts = Captioned(Named<QRadioButton>("ChkDateFilterShifts", filters), Txt(ZelLang::txtWorkShifts));
    ComboDateFilterShifts = Named<QComboBox>("ComboDateFilterShifts", filters);
    line->addWidget(ChkDateFilterShifts);
    line->addWidget(ComboDateFilterShifts);
    // Filtering by shift schema is not offered on this page; the controls keep its value.
    ChkDateFilterShifts->hide();
    ComboDateFilterShifts->hide();
    Row(nullptr, {filters});
}

// --- filling ---------------------------------------------------------------------------------------

void TKXSettingsViewPage::Load(const TKXStationSettings &values)
{
    const TKXSettings &s = values.Settings;
    m_filling = true;
    EditFilterCount->setText(QString::number(s.FilterCount));
    ChkClearFiltersAfterProjectChange->setChecked(s.ClearFiltersAfterProjectChange);
    const std::uint16_t recent[] = {s.Recent1Count, s.Recent2Count, s.Recent3Count, s.Recent4Count};
    for (size_t i = 0; i < EditRecent.size(); ++i)
        EditRecent[i]->setText(QString::number(recent[i]));
    LoadDateFilter(values);
    ChkFilterShowFileCount->setChecked(s.ShowFileCount);
    m_useSysLanguage = s.UseSysLanguage;
    m_language = values.Language;
    m_filling = false;
    UpdateEnabledStates();
    // The list index depends on m_useSysLanguage, so the list is filled only after it was loaded.
    FillLists();
}

void TKXSettingsViewPage::LoadDateFilter(const TKXStationSettings &values)
{
    // The last hours have no button; "None" shows then.
    QRadioButton *button = ChkDateFilterOff;
    // Every other value, the last hours among them, checks None.
    switch (values.DateTimeFilter) {
    case dtfDate: button = ChkDateFilterDate; break;
    case dtfDays: button = ChkDateFilterDays; break;
    case dtfShifts: button = ChkDateFilterShifts; break;
    default: break;
    }
    button->setChecked(true);
    ComboDateFilterShifts->clear();
    ComboDateFilterShifts->addItem(QString());
    for (const QString &name : m_shiftSchemas)
        ComboDateFilterShifts->addItem(name);
    ComboDateFilterShifts->addItem(LangText(ZelLang::txtConfiguration) + QStringLiteral("..."));
    // findText gives -1 for a schema not in the list, and max turns it into 0, the empty item; an
    // empty stored name matches that item too.
    ComboDateFilterShifts->setCurrentIndex(std::max(0, ComboDateFilterShifts->findText(values.FilterShiftSchema)));
}

void TKXSettingsViewPage::FillLists()
{
    QStringList languages{LangText(ZelLang::txtUseLocalLanguage)};
    for (int code : OfferedLanguages)
        languages << ZelLang::LanguageName(code);
    ComboLanguage->clear();
    ComboLanguage->addItems(languages);
    ComboLanguage->setCurrentIndex(
        m_useSysLanguage ? 0 : std::max(0, int(languages.indexOf(ZelLang::LanguageName(ZelLang::CurrentLanguage())))));
}

void TKXSettingsViewPage::UpdateEnabledStates()
{
    // Skipped while Load checks the buttons; Load calls it once afterwards.
    if (!m_filling)
        ComboDateFilterShifts->setEnabled(ChkDateFilterShifts->isChecked());
}

// --- while open ------------------------------------------------------------------------------------

void TKXSettingsViewPage::ChooseLanguage(int index)
{
    if (index < 0)
        return;
    // The first item is the local language (or English where the program has none).
    m_useSysLanguage = index == 0;
    // Other items are turned back into a code through their shown name.
    m_language = index == 0 ? ZelLang::GetDefaultLanguage() : ZelLang::LanguageFromName(ComboLanguage->itemText(index));
    if (OnLanguageChosen)
        OnLanguageChosen(m_language);
}

// --- applying --------------------------------------------------------------------------------------

void TKXSettingsViewPage::Apply(TKXStationSettings &values, TKXFieldReader &fields) const
{
    TKXSettings &s = values.Settings;
    s.FilterCount = fields.Whole(EditFilterCount, 0, TKXFilter::MaxFilterCount(), s.FilterCount);
    s.ClearFiltersAfterProjectChange = ChkClearFiltersAfterProjectChange->isChecked();
    ApplyDateFilter(values);
    std::uint16_t *recent[] = {&s.Recent1Count, &s.Recent2Count, &s.Recent3Count, &s.Recent4Count};
    for (size_t i = 0; i < EditRecent.size(); ++i)
        *recent[i] = std::uint16_t(fields.Whole(EditRecent[i], 0, 65535, *recent[i]));
    s.ShowFileCount = ChkFilterShowFileCount->isChecked();
    // The language is in force already; the record says whether it follows the system.
    s.UseSysLanguage = m_useSysLanguage;
    values.Language = m_language;
}

void TKXSettingsViewPage::ApplyDateFilter(TKXStationSettings &values) const
{
    // Untouched, the record keeps its stored filter and schema, the last hours included.
    if (!m_dateFilterTouched)
        return;
    // A stored last-hours filter shows None; clicking None then commits dtfOff.
    values.DateTimeFilter = ChkDateFilterDate->isChecked()     ? dtfDate
                            : ChkDateFilterDays->isChecked()   ? dtfDays
                            : ChkDateFilterShifts->isChecked() ? dtfShifts
                                                               : dtfOff;
    // The last item opens the configuration; it never becomes a schema name.
    const int last = ComboDateFilterShifts->count() - 1;
    // The empty first item gives an empty name, as does the configuration entry.
    values.FilterShiftSchema =
        ComboDateFilterShifts->currentIndex() == last ? QString() : ComboDateFilterShifts->currentText();
}
