#pragma once
// The settings dialog: every station setting a service engineer sets up once (folders,
// encodings, chart and table defaults, page setup, filters, language, live refresh),
// on four pages chosen with a button group at the left.
//
// Input in, result out: the dialog edits a copy of the station's values (the settings
// record with the object settings, page setup, date filter and language that travel
// with it in the settings file) and, confirmed, gives the copy back; the caller puts it
// in force. Confirming checks every field first: a field that cannot be taken keeps the
// dialog open, gets the focus and says why, so a result is always whole.
//
// A language chosen in the list acts at once, through a callback, and the dialog
// translates itself; Cancel gives back the language that was in force when the dialog
// opened.
//
// A control pair or radio group the user did not touch keeps the stored value even
// where the controls cannot show it (a date filter of the last hours, a cell colouring
// the two boxes have no picture for), so opening and confirming changes nothing.
#include "app/dialogs/KXCustomDlg.h"
#include "app/model/KXSettings.h"

#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;
class TKXMApp;
class TKXSettingsPage;
class TKXSettingsViewPage;
class TzelButtonGroup;

class TKXSettingsDlg : public TKXCustomDlg
{
    Q_OBJECT

public:
    // Puts a language code in force.
    using TLanguageChoice = std::function<void(int language)>;

    // The dialog over `values`, offering `shiftSchemas` to the date filter. `measUnits`
    // 0 shows header and footer heights in millimetres, 1 in inches; -1 takes the
    // user's locale.
    TKXSettingsDlg(const TKXStationSettings &values, const QStringList &shiftSchemas, QWidget *parent = nullptr,
                   int measUnits = -1);
    ~TKXSettingsDlg() override;

    // Runs the dialog over `values` through the dialog service, centred on `parent`'s
    // window and on its first page. The values as confirmed; none when
    // the dialog was cancelled. A chosen language goes to `onLanguage` (by default
    // KXSettingsDialog::UseLanguage).
    static std::optional<TKXStationSettings> Execute(const TKXStationSettings &values, const QStringList &shiftSchemas,
                                                     QWidget *parent, TLanguageChoice onLanguage = {});

    // The values as confirmed: set once the dialog closed with OK.
    const std::optional<TKXStationSettings> &ConfirmedValues() const { return m_confirmed; }
    // Where a language chosen in the list goes, at once, and on Cancel the language the
    // dialog opened with.
    void SetOnLanguageChosen(TLanguageChoice onLanguage) { m_onLanguageChosen = std::move(onLanguage); }

    // Shows the page 0 General, 1 Charts, 2 View, 3 Advanced.
    void ShowPage(int index);
    int CurrentPage() const;

    // Closing with OK reads every field and closes only when all could be taken;
    // closing otherwise gives back the language in force when the dialog opened.
    void done(int result) override;

protected:
    void Translate() override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls(const QStringList &shiftSchemas);
    // The values as the pages show them; none after telling the user about the first
    // field that cannot be taken.
    std::optional<TKXStationSettings> ReadPages();
    void Refuse(QWidget *field, const QString &message);
    void LanguageChosen(int language);
    void FitWidthToPages();

    const TKXStationSettings m_values;
    std::optional<TKXStationSettings> m_confirmed;
    int m_measUnits = 0;
    int m_languageAtStart;
    int m_language;
    TLanguageChoice m_onLanguageChosen;
    std::vector<std::function<void()>> m_translators;

    TzelButtonGroup *BtnGroup = nullptr;
    QStackedWidget *PageCtrl = nullptr;
    // In the order of the button group.
    std::array<TKXSettingsPage *, 4> m_pages{};
    TKXSettingsViewPage *m_viewPage = nullptr;
};

// Between the application object and the dialog: the main window opens the dialog over
// the application's values and puts what the user confirmed in force.
namespace KXSettingsDialog {

// The names of `app`'s shift schemas, in their order.
QStringList ShiftSchemas(const TKXMApp &app);

// Runs the settings dialog over `app`'s values (TKXSettingsDlg::Execute).
std::optional<TKXStationSettings> EditSettings(const TKXMApp &app, QWidget *parent);

// Puts confirmed values in force: the renderer's object settings and page setup, the
// index's date filter, then the settings record (the renderer and the project take
// their parts of it). Then writes the station's settings file at once (atomically), so
// a later crash loses nothing; a failure to write it is told to the user over `parent`,
// and the values stay in force (they are written again when the program closes). The
// language is in force already: it acted when it was chosen.
void ApplySettings(TKXMApp &app, const TKXStationSettings &values, QWidget *parent);

// Puts `language` in force for the whole program: its texts and Qt's own.
void UseLanguage(int language);

} // namespace KXSettingsDialog
