#pragma once
// The settings dialog's page "General": where the SEQ, measurement and scan files lie,
// the format definition file, how many measurement files are read and the encodings.
#include "app/settings/KXSettingsPage.h"

class QComboBox;
class QLineEdit;

class TKXSettingsGeneralPage : public TKXSettingsPage
{
public:
    TKXSettingsGeneralPage();

    void Load(const TKXStationSettings &values) override;
    void Apply(TKXStationSettings &values, TKXFieldReader &fields) const override;

private:
    void ChooseFormatFile();

    // The project folder as the page was opened with: only another one must exist.
    QString m_seqDirLoaded;
    QLineEdit *EditSEQDir;
    QComboBox *ComboSEQEncoding;
    QLineEdit *EditMeasDir;
    QLineEdit *EditFMSFile;
    QLineEdit *EditMeasMaxFileCount;
    QComboBox *ComboMeasEncoding;
    QLineEdit *EditScanDir;
};
