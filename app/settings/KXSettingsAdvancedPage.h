#pragma once
// The settings dialog's page "Advanced": how the live view is refreshed (scanning the
// data folder at an interval, or notices over TCP) and what it shows, the newest
// measurements it leaves out, the script folder and how characteristics are identified
// in measurement files.
#include "app/settings/KXSettingsPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TKXSettingsAdvancedPage : public TKXSettingsPage
{
public:
    TKXSettingsAdvancedPage();

    void Load(const TKXStationSettings &values) override;
    void Apply(TKXStationSettings &values, TKXFieldReader &fields) const override;

private:
    void CreateLiveRefreshGroup();
    void CreateContentGroup();
    void UpdateEnabledStates();

    bool m_filling = false;
    // The port the program listens on now: another one is taken at the next start.
    QString m_portAtStart;

    QRadioButton *ChkDirectoryScan;
    QLineEdit *EditRefreshInterval;
    QRadioButton *ChkTCP;
    QLineEdit *EditTCPPort;
    QLabel *LTCPPortNote;
    QLineEdit *EditTCPMessageEnd;
    QLineEdit *EditTCPFileError;
    QRadioButton *ChkAutoShowAll;
    QRadioButton *ChkAutoNOKFeatures;
    QRadioButton *ChkAutoNOKChars;
    QCheckBox *ChkSampleOffset;
    QLabel *LSampleOffset;
    QLineEdit *EditSampleOffset;
    QLineEdit *EditScriptDir;
    QRadioButton *ChkAdvKeyField_GroupChar;
    QRadioButton *ChkAdvKeyField_Char;
};
