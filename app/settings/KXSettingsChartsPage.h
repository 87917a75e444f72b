#pragma once
// The settings dialog's page "Charts": the defaults of the layout objects (decimals,
// the OK limit, how unmeasured characteristics and those without specs are rated), the
// page setup, connecting lines, feature and statistics tables, trend and scan charts.
//
// A colour-mode pair the user did not touch keeps the stored colouring, also one the
// two boxes have no picture for, so opening and confirming changes nothing.
#include "app/settings/KXSettingsPage.h"

#include <array>
#include <span>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TKXColourModeBox;

class TKXSettingsChartsPage : public TKXSettingsPage
{
public:
    // `measUnits` 0 shows header and footer heights in millimetres, 1 in inches.
    explicit TKXSettingsChartsPage(int measUnits);

    void Load(const TKXStationSettings &values) override;
    void Apply(TKXStationSettings &values, TKXFieldReader &fields) const override;

protected:
    void FillLists() override;

private:
    void CreateGeneralGroup();
    void CreatePageGroup();
    void CreateConnectorGroup();
    void CreateFeatureTableGroup();
    void CreateStatsTableGroup();
    void CreateTrendChartGroup();
    void CreateScanChartGroup();
    void ResultRows(const char *name, std::span<QComboBox *> lists);
    QPushButton *ColourBox(const char *name);
    QCheckBox *ToggleRow(const char *name, int textId);
    void LoadLists(const TKXStationSettings &values);
    void ApplyPageSetup(TKXPageSetup &page, TKXFieldReader &fields) const;
    void ApplyTables(TKXObjSettings &objects) const;
    void ApplyTrendCharts(TKXObjSettings &objects, TKXFieldReader &fields) const;

    const int m_measUnits;
    // The colour chooser's custom colours, kept in the settings record.
    QString m_customColors;
    bool m_okColouringTouched = false;
    bool m_nokColouringTouched = false;

    QLineEdit *EditDecimals;
    QLineEdit *EditOKPercentLimit;
    QComboBox *ComboUnmeasuredChars;
    QComboBox *ComboCharsWithoutSpecs;
    QCheckBox *ChkMaskUnreasonable;
    QComboBox *ComboPageSize;
    QLineEdit *EditHdrHeight;
    QLineEdit *EditFootHeight;
    QCheckBox *ChkFirstPageDifferent;
    QLineEdit *EditConnectorPenSize;
    QPushButton *PnlConnectorColor;
    TKXColourModeBox *PnlOKColorText;
    TKXColourModeBox *PnlOKColorCell;
    TKXColourModeBox *PnlNOKColorText;
    TKXColourModeBox *PnlNOKColorCell;
    QPushButton *BtnEmptyCell;
    QComboBox *ComboFeatShowSpecsAs;
    QRadioButton *ChkFeatTableBestFit;
    QRadioButton *ChkFeatTableColsEvenly;
    std::array<QComboBox *, 4> ComboStatResult; // 1 to 4
    QLineEdit *EditLineChartM;
    QComboBox *ComboLineChartVScale;
    QCheckBox *ChkTrendChartBestFit;
    QCheckBox *ChkTrendChartRegression;
    QCheckBox *ChkTrendChartShowGaps;
    QCheckBox *ChkTrendChartHideUnreasonable;
    std::array<QComboBox *, 3> ComboTrendResult; // 1 to 3
    QLineEdit *EditScanResolution;
    QRadioButton *ChkScanFileNameId;
    QRadioButton *ChkScanFileNameLabel;
};
