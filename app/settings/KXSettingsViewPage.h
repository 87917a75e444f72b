#pragma once
// The settings dialog's page "View": the main window's field filters and shortcut
// buttons, its date/time filter, the file count and the program's language.
//
// A language chosen in the list acts at once: the page tells OnLanguageChosen, and the
// dialog puts the language in force and translates itself.
//
// The date/time filter of the last hours has no button here (only the settings file
// sets it) and filtering by shift schema is not offered on this page: while the user
// does not choose another filter, the stored one is kept.
#include "app/settings/KXSettingsPage.h"

#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class TKXSettingsViewPage : public TKXSettingsPage
{
public:
    // `shiftSchemas`: the names of the shift schemas the date filter can use.
    explicit TKXSettingsViewPage(QStringList shiftSchemas);

    void Load(const TKXStationSettings &values) override;
    void Apply(TKXStationSettings &values, TKXFieldReader &fields) const override;

    // A language code chosen in the list.
    std::function<void(int language)> OnLanguageChosen;

protected:
    void FillLists() override;

private:
    void CreateFilterGroups();
    void CreateDateFilterGroup();
    void LoadDateFilter(const TKXStationSettings &values);
    void ApplyDateFilter(TKXStationSettings &values) const;
    void ChooseLanguage(int index);
    void UpdateEnabledStates();

    const QStringList m_shiftSchemas;
    bool m_filling = false;
    bool m_dateFilterTouched = false;
    bool m_useSysLanguage = true;
    int m_language = 9;

    QLineEdit *EditFilterCount;
    QCheckBox *ChkClearFiltersAfterProjectChange;
    std::array<QLineEdit *, 4> EditRecent; // 1 to 4
    QRadioButton *ChkDateFilterOff;
    QRadioButton *ChkDateFilterDate;
    QRadioButton *ChkDateFilterDays;
    QRadioButton *ChkDateFilterShifts;
    QComboBox *ComboDateFilterShifts;
    QCheckBox *ChkFilterShowFileCount;
    QComboBox *ComboLanguage;
};
