#pragma once
// The settings dialog: every station setting a service engineer sets up once (folders,
// encodings, chart and table defaults, page setup, filters, language, live refresh),
// on four pages chosen with a button group at the left.
//
// The dialog works on copies. Confirming checks every field first and commits all of
// them or none: a field that cannot be taken keeps the dialog open, gets the focus and
// says why. Then the settings record, the renderer's object settings and page setup and
// the index's date filter take the new values, and the station's settings file is
// written at once (atomically), so a later crash loses nothing. Cancel writes nothing
// and gives back the language that was in force when the dialog opened.
//
// A control pair or radio group the user did not touch keeps the stored value even
// where the controls cannot show it (a date filter of the last hours, a cell colouring
// the two boxes have no picture for), so opening and confirming changes nothing.
#include "app/dialogs/KXCustomDlg.h"
#include "app/settings/KXSettings.h"

#include <QSet>
#include <optional>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QGridLayout;
class QVBoxLayout;
class TKXMApp;
class TzelButtonGroup;

class TKXSettingsDlg : public TKXCustomDlg
{
    Q_OBJECT

public:
    // The dialog over `app`'s settings; `measUnits` 0 shows header and footer heights in
    // millimetres, 1 in inches; -1 takes the user's locale.
    explicit TKXSettingsDlg(TKXMApp &app, QWidget *parent = nullptr, int measUnits = -1);
    ~TKXSettingsDlg() override;

    // The working copy of the settings record.
    const TKXSettings &WorkingSettings() const { return FSettings; }
    int MeasUnits() const { return FMeasUnits; }
    // Shows the page 0 General, 1 Charts, 2 View, 3 Advanced.
    void ShowPage(int index);
    int CurrentPage() const;

    // Checks every field and, when all can be taken, commits them and writes the
    // station's settings file. False (nothing changed) after telling the user which
    // field is wrong.
    bool Commit();

    // Closing with OK runs Commit and closes only when it succeeded; closing otherwise
    // gives back the language in force when the dialog opened.
    void done(int result) override;

protected:
    void Translate() override;
    void showEvent(QShowEvent *event) override;

private:
    struct TCaption;

    void CreateControls();
    QWidget *CreateGeneralPage();
    QWidget *CreateChartsPage();
    QWidget *CreateViewPage();
    QWidget *CreateAdvancedPage();
    void FillControls();
    void FillTranslatedLists();
    void UpdateFolderColour(QLineEdit *edit);
    void ChooseFolder(QLineEdit *edit, const QString &caption);
    void ChooseFormatFile();
    void ChooseColour(QPushButton *box);
    void SelectPairBox(QWidget *box, QWidget *partner);
    void LanguageChanged(int index);
    void UpdateEnabledStates();
    void FitWidthToPages();
    // Tells the user about a field that cannot be taken and focuses it; returns false.
    bool Refuse(QWidget *field, const QString &message);

    TKXMApp &FApp;
    TKXSettings FSettings;
    int FMeasUnits = 0;
    int FLanguageAtStart = 9;
    bool FFilling = false;
    bool FCommitted = false;
    // Control groups the user changed (by name of the group's first control).
    QSet<QString> FTouched;
    std::vector<std::function<void()>> FTranslators;

    TzelButtonGroup *BtnGroup = nullptr;
    QStackedWidget *PageCtrl = nullptr;
};

namespace KXSettingsDialog {

// Runs the settings dialog over `app` through the dialog service. True when the user
// confirmed: the settings are then in force and written to the station's file (a
// failure to write it is told to the user; the settings stay in force). It opens
// centred on `parent`'s window, on the page the user confirmed last.
bool EditSettings(TKXMApp &app, QWidget *parent);

} // namespace KXSettingsDialog
