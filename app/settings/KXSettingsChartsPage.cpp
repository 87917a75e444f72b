/*
 * Builds the Charts page of the settings dialog and moves values between its controls and a
 * station settings record. The constructor lays out groups of captioned rows with the base page's
 * helpers. Load writes the settings into the controls, then LoadLists refills the translated lists
 * through FillLists before choosing their items. Apply reads the controls back through a
 * TKXFieldReader, with page setup, tables and trend charts handled by helpers; once the reader has
 * refused a field, later heights and the scan resolution are not taken. The colour-mode boxes and
 * m_customColors carry state between Load and Apply.
 */
#include "app/settings/KXSettingsChartsPage.h"

#include "app/model/KXSettingsRules.h"
#include "core/common/KXLibColors.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibGeometry.h"
#include "core/common/ZelLang.h"
#include "core/features/ZelStatistics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

using namespace KXSettingsControls;
using ZelLang::LangText;

// A box of a feature-table colour-mode pair ("OK" or "NOK" with a cell box beside it):
// Tag 1 while selected. Clicking it or pressing Space on it selects it.
class TKXColourModeBox : public QLabel
{
public:
    using QLabel::QLabel;
    // Run on a left click released inside the box or on Space; the page sets it to select this box
    // and deselect its partner. While it is empty, neither does anything.
    std::function<void()> OnClick;
    // The tag is a dynamic property, so a box whose tag was never set reads 0, the unselected
    // state.
    int Tag() const { return property("Tag").toInt(); }
    void SetTag(int tag)
    {
        setProperty("Tag", tag);
        // Repaints at once without the hover colour, even while the pointer is still over the box.
        Paint(false);
    }

protected:
    // While hovered, the box shows the hot colour whether or not it is selected; leaving it brings
    // back the colour of its tag.
    void enterEvent(QEnterEvent *) override { Paint(true); }
    void leaveEvent(QEvent *) override { Paint(false); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the box, so pressing and then dragging off it cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
            OnClick();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only Space is taken. Every other key goes on to QLabel. The page gives these boxes
        // StrongFocus so they can receive keys.
        if ((event->key() == Qt::Key_Space) && OnClick)
            OnClick();
        else
            QLabel::keyPressEvent(event);
    }

private:
    static constexpr QRgb SelectedColor = qRgb(0x20, 0x28, 0x2E);   // $2E2820
    static constexpr QRgb UnselectedColor = qRgb(0x41, 0x47, 0x4F); // $4F4741
    static constexpr QRgb HotColor = qRgb(0x2D, 0x35, 0x3B);        // $3B352D

    void Paint(bool hot)
    {
        // Hover wins over selection, and any tag other than 1 paints as unselected.
        const QRgb back = hot ? HotColor : Tag() == 1 ? SelectedColor : UnselectedColor;
        setStyleSheet(QStringLiteral("background-color: %1; color: white; padding: 2px 8px;").arg(QColor(back).name()));
    }
};

namespace {

// The ratings of unmeasured characteristics and those without specs, in TUnmeasuredChars order.
constexpr int RatingTexts[] = {ZelLang::txtIgnore, ZelLang::txtUnrated, ZelLang::txtRatedOK, ZelLang::txtRatedNOK};

// A label that toggles its check box when clicked.
class TToggleLabel : public QLabel
{
public:
    // The label does not own the check box, so the box must live as long as the label does.
    TToggleLabel(QCheckBox *box, QWidget *parent) : QLabel(parent), m_box(box) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A disabled box ignores the label. click() toggles it and emits the same signals a click
        // on the box itself would.
        if (event->button() == Qt::LeftButton && m_box->isEnabled())
            m_box->click();
    }

private:
    QCheckBox *m_box;
};

void SetBoxColour(QWidget *box, TColor colour)
{
    const QColor back = KXLib::ColorToQColor(colour);
    const QColor text = KXLib::ColorToQColor(KXLib::BackgroundToTextColor(colour));
    // The colour is kept as a property so that BoxColour can read it back. The text colour is
    // derived from the background so the caption stays readable.
    box->setProperty("KXColor", colour);
    box->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2; border: 1px solid #808080;").arg(back.name(), text.name()));
}

// A box never given a colour reads 0.
TColor BoxColour(const QWidget *box) { return box->property("KXColor").toInt(); }

} // namespace

// --- construction ------------------------------------------------------------------------------

TKXSettingsChartsPage::TKXSettingsChartsPage(int measUnits)
    : TKXSettingsPage("TabCharts", ZelLang::txtConfigCharts), m_measUnits(measUnits)
{
    // The groups appear on the page in this order; Finish runs only once every row exists.
    CreateGeneralGroup();
    CreatePageGroup();
    CreateConnectorGroup();
    CreateFeatureTableGroup();
    CreateStatsTableGroup();
    CreateTrendChartGroup();
    CreateScanChartGroup();
    Finish();
}

void TKXSettingsChartsPage::CreateGeneralGroup()
{
    Group(ZelLang::txtGeneral);
    EditDecimals = DigitsEdit("EditDecimals", this);
    // The buttons step the text through StepDecimals. Apply later clamps the result to 0 to 15.
    const auto [down, up] = StepButtons(EditDecimals, "BtnDecDown", "BtnDecUp", [](const QString &text, int delta) {
        return QString::number(KXSettingsRules::StepDecimals(text, delta));
    });
    Row(ZelLang::txtDecimals, {EditDecimals, down, up});
    EditOKPercentLimit = DecimalEdit("EditOKPercentLimit", this);
    Row(ZelLang::txtOKPercentLimit, {EditOKPercentLimit, Text(QStringLiteral("%"))});
    // The lists stay empty until FillLists fills them with texts in the current language.
    ComboUnmeasuredChars = Named<QComboBox>("ComboUnmeasuredChars", this);
    Row(ZelLang::txtUnmeasuredChars, {ComboUnmeasuredChars});
    ComboCharsWithoutSpecs = Named<QComboBox>("ComboCharsWithoutSpecs", this);
    Row(ZelLang::txtCharsWithoutSpecs, {ComboCharsWithoutSpecs});
    ChkMaskUnreasonable =
        Captioned(Named<QCheckBox>("ChkMaskUnreasonable", this), Txt(ZelLang::txtExcludeUnreasonableValues));
    Row(ZelLang::txtReasonableLimits, {ChkMaskUnreasonable});
}

void TKXSettingsChartsPage::CreatePageGroup()
{
    Group(ZelLang::txtPage);
    ComboPageSize = Named<QComboBox>("ComboPageSize", this);
    Row(ZelLang::txtPageSize, {ComboPageSize});
    // Inches take two decimals; millimetres are whole.
    const bool inches = m_measUnits == 1;
    const QString unit = inches ? QStringLiteral("in") : QStringLiteral("mm");
    // The kind of edit is fixed at construction, so a different unit needs a new page.
    EditHdrHeight = inches ? DecimalEdit("EditHdrHeight", this) : DigitsEdit("EditHdrHeight", this);
    EditFootHeight = inches ? DecimalEdit("EditFootHeight", this) : DigitsEdit("EditFootHeight", this);
    Row(ZelLang::txtHeader, {EditHdrHeight, Text(unit)});
    Row(ZelLang::txtFooter, {EditFootHeight, Text(unit)});
    ChkFirstPageDifferent =
        Captioned(Named<QCheckBox>("ChkFirstPageDifferent", this), Txt(ZelLang::txtDifferentFirstPage));
    Row(nullptr, {ChkFirstPageDifferent});
}

void TKXSettingsChartsPage::CreateConnectorGroup()
{
    Group(ZelLang::txtConnectorLines);
    EditConnectorPenSize = DecimalEdit("EditConnectorPenSize", this);
    Row(ZelLang::txtWidth, {EditConnectorPenSize, Text(QStringLiteral("pt"))});
    PnlConnectorColor = ColourBox("PnlConnectorColor");
    Row(ZelLang::txtColor, {PnlConnectorColor});
}

void TKXSettingsChartsPage::CreateFeatureTableGroup()
{
    Group(ZelLang::txtFeatureTable);
    // Choosing a box of a pair is what commits the pair's colouring.
    auto pair = [this](const char *textName, const char *cellName, const QString &caption, bool &touched) {
        auto *text = Named<TKXColourModeBox>(textName, this);
        auto *cell = Named<TKXColourModeBox>(cellName, this);
        text->setText(caption);
        cell->setText(QString());
        cell->setFixedWidth(30);
        text->setFocusPolicy(Qt::StrongFocus);
        cell->setFocusPolicy(Qt::StrongFocus);
        // Copied into both boxes' OnClick, so clicking one box always selects it and deselects its
        // partner.
        auto select = [&touched](TKXColourModeBox *box, TKXColourModeBox *partner) {
            box->SetTag(1);
            partner->SetTag(0);
            touched = true;
        };
        text->OnClick = [select, text, cell] { select(text, cell); };
        cell->OnClick = [select, text, cell] { select(cell, text); };
        return std::pair{text, cell};
    };
    std::tie(PnlOKColorText, PnlOKColorCell) =
        pair("PnlOKColorText", "PnlOKColorCell", QStringLiteral("OK"), m_okColouringTouched);
    std::tie(PnlNOKColorText, PnlNOKColorCell) =
        pair("PnlNOKColorText", "PnlNOKColorCell", QStringLiteral("NOK"), m_nokColouringTouched);
    Row(ZelLang::txtActualValues, {PnlOKColorText, PnlOKColorCell, PnlNOKColorText, PnlNOKColorCell});
    BtnEmptyCell = ColourBox("BtnEmptyCell");
    // The caption is a function so that it follows a change of language.
    Row([] { return LangText(ZelLang::txtUnmeasured) + QStringLiteral(":"); }, {BtnEmptyCell});
    ComboFeatShowSpecsAs = Named<QComboBox>("ComboFeatShowSpecsAs", this);
    Row(ZelLang::txtShowSpecsAs, {ComboFeatShowSpecsAs});
    ChkFeatTableBestFit = Captioned(Named<QRadioButton>("ChkFeatTableBestFit", this), [] {
        return LangText(ZelLang::txtBestFit) + QStringLiteral(" (") + LangText(ZelLang::txtDefault)
               + QStringLiteral(")");
    });
    ChkFeatTableColsEvenly =
        Captioned(Named<QRadioButton>("ChkFeatTableColsEvenly", this), Txt(ZelLang::txtDistributeColumnsEvenly));
    // Adding both radio buttons to this widget's layout makes it their parent, so they exclude
    // only each other.
    auto *columns = new QWidget(this);
    auto *columnsLine = new QHBoxLayout(columns);
    columnsLine->setContentsMargins(0, 0, 0, 0);
    columnsLine->addWidget(ChkFeatTableBestFit);
    columnsLine->addWidget(ChkFeatTableColsEvenly);
    Row(ZelLang::txtColumns, {columns});
}

void TKXSettingsChartsPage::CreateStatsTableGroup()
{
    Group(ZelLang::txtStatsTable);
    // Fills all four slots of ComboStatResult.
    ResultRows("ComboStatResult", ComboStatResult);
}

void TKXSettingsChartsPage::CreateTrendChartGroup()
{
    Group(ZelLang::txtTrendChart);
    EditLineChartM = Named<QLineEdit>("EditLineChartM", this);
    EditLineChartM->setFixedWidth(FieldWidth);
    const auto [down, up] =
        StepButtons(EditLineChartM, "BtnLineChartMDown", "BtnLineChartMUp", [](const QString &text, int delta) {
            // The "All" text is passed in, so stepping can reach or leave "All" in the current
            // language.
            return KXSettingsRules::StepSamplesM(text, delta, LangText(ZelLang::txtAll));
        });
    Row([] { return LangText(ZelLang::txtSamples) + QStringLiteral(" (M):"); },
        {EditLineChartM, down, up, Text(ZelLang::txtNullEqualsAll)});
    ComboLineChartVScale = Named<QComboBox>("ComboLineChartVScale", this);
    Row(ZelLang::txtVerticalScale, {ComboLineChartVScale});
    ChkTrendChartBestFit = ToggleRow("ChkTrendChartBestFit", ZelLang::txtBestFitIfActualsOutOfScale);
    ChkTrendChartRegression =
        Captioned(Named<QCheckBox>("ChkTrendChartRegression", this), Txt(ZelLang::txtRegressionGraph));
    Row(nullptr, {ChkTrendChartRegression});
    ChkTrendChartShowGaps = Captioned(Named<QCheckBox>("ChkTrendChartShowGaps", this), Txt(ZelLang::txtShowBlanks));
    Row(nullptr, {ChkTrendChartShowGaps});
    ChkTrendChartHideUnreasonable = ToggleRow("ChkTrendChartHideUnreasonable", ZelLang::txtHideUnreasonableValues);
    ResultRows("ComboTrendResult", ComboTrendResult);
}

void TKXSettingsChartsPage::CreateScanChartGroup()
{
    Group(ZelLang::txtScanChart);
    EditScanResolution = DecimalEdit("EditScanResolution", this);
    Row(ZelLang::txtChartResolution, {EditScanResolution, Text(QStringLiteral("mm"))});
    // This widget parents the two file-name radio buttons, keeping them exclusive apart from the
    // feature-table column choice.
    auto *fileName = new QWidget(this);
    auto *fileNameLine = new QHBoxLayout(fileName);
    fileNameLine->setContentsMargins(0, 0, 0, 0);
    ChkScanFileNameId = Captioned(Named<QRadioButton>("ChkScanFileNameId", fileName), Txt(ZelLang::txtID));
    fileNameLine->addWidget(ChkScanFileNameId);
    ChkScanFileNameLabel = Captioned(Named<QRadioButton>("ChkScanFileNameLabel", fileName), Txt(ZelLang::txtCharLabel));
    fileNameLine->addWidget(ChkScanFileNameLabel);
    Row(ZelLang::txtFileNameContains, {fileName});
}

// The lists of statistic results <name>1, <name>2, ..., one a row captioned by its
// number, the first row also with the caption "Results".
void TKXSettingsChartsPage::ResultRows(const char *name, std::span<QComboBox *> lists)
{
    for (size_t i = 0; i < lists.size(); ++i) {
        const QString number = QString::number(i + 1);
        // For example, "ComboStatResult" gives the objects "ComboStatResult1" to
        // "ComboStatResult4".
        lists[i] = Named<QComboBox>((QLatin1String(name) + number).toLatin1().constData(), this);
        if (i == 0)
            Row(ZelLang::txtStatResults, {Text(number), lists[i]});
        else
            Row(nullptr, {Text(number), lists[i]});
    }
}

// A colour box: opens the colour chooser with its colour and the custom colours.
QPushButton *TKXSettingsChartsPage::ColourBox(const char *name)
{
    auto *box = Named<QPushButton>(name, this);
    box->setFixedWidth(FieldWidth);
    connect(box, &QPushButton::clicked, this, [this, box] {
        // The chooser works on copies. Cancelling leaves both the box's colour and the custom
        // colours as they were, and both are kept only when a colour is confirmed.
        TColor colour = BoxColour(box);
        QString custom = m_customColors;
        if (!KXLib::ExecuteColorDialog(colour, custom))
            return;
        SetBoxColour(box, colour);
        m_customColors = custom;
    });
    return box;
}

// A check box whose caption toggles it too.
QCheckBox *TKXSettingsChartsPage::ToggleRow(const char *name, int textId)
{
    auto *box = Named<QCheckBox>(name, this);
    // The label is parented to the page and only refers to the box.
    auto *label = new TToggleLabel(box, this);
    Translated(label, Txt(textId));
    Row(nullptr, {box, label});
    return box;
}

// --- filling -------------------------------------------------------------------------------------

void TKXSettingsChartsPage::Load(const TKXStationSettings &values)
{
    const TKXSettings &s = values.Settings;
    const TKXObjSettings &obj = values.ObjectSettings;
    const TKXPageSetup &page = values.PageSetup;
    // The numbers are written with the same decimal mark that Apply's field reader expects.
    const QChar mark = DecimalMark();
    EditDecimals->setText(QString::number(s.Decimals));
    // Shown with one decimal, matching Apply's rounding.
    EditOKPercentLimit->setText(KXLib::DoubleToStr(obj.OKPercentLimit, 1, mark));
    ChkMaskUnreasonable->setChecked(s.MaskUnreasonable);
    EditHdrHeight->setText(KXSettingsRules::HeightToText(page.HeaderHeight, m_measUnits, mark));
    EditFootHeight->setText(KXSettingsRules::HeightToText(page.FooterHeight, m_measUnits, mark));
    ChkFirstPageDifferent->setChecked(page.DifferentFirstPage);
    EditConnectorPenSize->setText(KXSettingsRules::FloatToText(obj.ConnectorPenSize, mark));
    SetBoxColour(PnlConnectorColor, obj.ConnectorColor);
    // Every colouring but the standard one colours the cell; only the stop-light text
    // colours the NOK text.
    const bool okCell = obj.FeatTableOKColor != ccmStandard;
    PnlOKColorCell->SetTag(okCell ? 1 : 0);
    PnlOKColorText->SetTag(okCell ? 0 : 1);
    // For NOK, only ccmStopLightText selects the text box. Every other mode, including ones the
    // boxes have no picture for, selects the cell box.
    const bool nokText = obj.FeatTableNOKColor == ccmStopLightText;
    PnlNOKColorText->SetTag(nokText ? 1 : 0);
    PnlNOKColorCell->SetTag(nokText ? 0 : 1);
    SetBoxColour(BtnEmptyCell, obj.FeatTableEmptyValueColor);
    (obj.FeatTableColumns == csEvenWidths ? ChkFeatTableColsEvenly : ChkFeatTableBestFit)->setChecked(true);
    // Example: 0 or less shows the translated "All", and 25 shows "25". ApplyTrendCharts turns
    // "All" back into 0.
    EditLineChartM->setText(obj.LineChart_M <= 0 ? LangText(ZelLang::txtAll) : QString::number(obj.LineChart_M));
    // The check box and the scale list both come from one stored value. The list's item is chosen
    // in LoadLists.
    ChkTrendChartBestFit->setChecked(KXSettingsRules::VScaleBestFit(obj.LineChart_VScale));
    ChkTrendChartRegression->setChecked(obj.LineChart_Regression);
    ChkTrendChartShowGaps->setChecked(obj.LineChart_ShowGaps);
    ChkTrendChartHideUnreasonable->setChecked(obj.LineChart_HideUnplausible);
    EditScanResolution->setText(KXSettingsRules::FloatToText(obj.ScanResolution, mark));
    (s.ScanFileNameFormat == sffCharId ? ChkScanFileNameId : ChkScanFileNameLabel)->setChecked(true);
    // Kept so that the colour chooser can offer them and Apply can store any new ones.
    m_customColors = s.CustomColors;
    LoadLists(values);
}

void TKXSettingsChartsPage::LoadLists(const TKXStationSettings &values)
{
    const TKXObjSettings &obj = values.ObjectSettings;
    // The lists are refilled before their items are chosen, so each index refers to an item that
    // exists.
    FillLists();
    // The rating's value serves as the index, following RatingTexts.
    ComboUnmeasuredChars->setCurrentIndex(int(values.Settings.UnmeasuredChars));
    ComboCharsWithoutSpecs->setCurrentIndex(int(values.Settings.CharsWithoutSpecs));
    const auto *code =
        std::find(KXLib::PageFormatCodes.begin(), KXLib::PageFormatCodes.end(), values.PageSetup.PageSize);
    // A page size code that is not among the known formats leaves no item chosen. ApplyPageSetup
    // then keeps the stored size.
    ComboPageSize->setCurrentIndex(code == KXLib::PageFormatCodes.end() ? -1
                                                                        : int(code - KXLib::PageFormatCodes.begin()));
    ComboFeatShowSpecsAs->setCurrentIndex(obj.FeatTableSpecsAsDeviation ? 1 : 0);
    // Results 1 to 4 go to lists 0 to 3. Each index is the result's value, which Apply casts back.
    for (int i = 1; i <= 4; ++i)
        ComboStatResult[size_t(i - 1)]->setCurrentIndex(int(obj.GetStatsResult(i)));
    for (int i = 1; i <= 3; ++i)
        ComboTrendResult[size_t(i - 1)]->setCurrentIndex(int(obj.GetLineChartResult(i)));
    ComboLineChartVScale->setCurrentIndex(KXSettingsRules::VScaleItem(obj.LineChart_VScale));
}

void TKXSettingsChartsPage::FillLists()
{
    // Rebuilds every list's texts in the current language. Choosing the items is left to
    // LoadLists.
    QStringList ratings;
    for (int id : RatingTexts)
        ratings << LangText(id);
    Refill(ComboUnmeasuredChars, ratings);
    Refill(ComboCharsWithoutSpecs, ratings);
    QStringList pageSizes;
    for (std::uint16_t code : KXLib::PageFormatCodes)
        pageSizes << KXLib::PageFormatName(code);
    Refill(ComboPageSize, pageSizes);
    Refill(ComboFeatShowSpecsAs, {LangText(ZelLang::txtDisplay_Actual), LangText(ZelLang::txtDisplay_Deviation)});
    QStringList results;
    // The results a setting can hold (the settings file keeps no other).
    for (int r = statNone; r <= statLastDeviation; ++r)
        results << ZelStatistics::StatResultCaption(TStatResult(r), false);
    // The statistics and trend lists share the same result texts, so one index means the same
    // result in each.
    for (QComboBox *list : ComboStatResult)
        Refill(list, results);
    for (QComboBox *list : ComboTrendResult)
        Refill(list, results);
    QStringList scales;
    // This gives three items, "1 x ", "2 x " and "3 x ", each followed by the tolerance word.
    for (int i = 1; i <= 3; ++i)
        scales << QStringLiteral("%1 x ").arg(i) + LangText(ZelLang::txtTolerance);
    Refill(ComboLineChartVScale, scales);
}

// --- applying ------------------------------------------------------------------------------------

void TKXSettingsChartsPage::Apply(TKXStationSettings &values, TKXFieldReader &fields) const
{
    TKXSettings &s = values.Settings;
    TKXObjSettings &obj = values.ObjectSettings;
    // Whole gets the current value as its last argument and the range 0 to 15.
    s.Decimals = std::uint8_t(fields.Whole(EditDecimals, 0, 15, int(s.Decimals)));
    // One decimal; an empty text leaves no limit.
    const double okLimit = fields.Decimal(EditOKPercentLimit, 0, 100, true);
    // Example: 97.25 is rounded half away from zero to 97.3.
    obj.OKPercentLimit = std::isnan(okLimit) ? okLimit : KXLib::RoundHalfAwayFromZero(okLimit, 1);
    // With no item chosen the index is -1; it becomes 0, the first rating.
    s.UnmeasuredChars = TUnmeasuredChars(std::max(0, ComboUnmeasuredChars->currentIndex()));
    s.CharsWithoutSpecs = TUnmeasuredChars(std::max(0, ComboCharsWithoutSpecs->currentIndex()));
    s.MaskUnreasonable = ChkMaskUnreasonable->isChecked();
    ApplyPageSetup(values.PageSetup, fields);
    // An empty width keeps the current one.
    if (!EditConnectorPenSize->text().trimmed().isEmpty())
        obj.ConnectorPenSize = float(fields.Decimal(EditConnectorPenSize, 0, 100, false));
    obj.ConnectorColor = BoxColour(PnlConnectorColor);
    ApplyTables(obj);
    ApplyTrendCharts(obj, fields);
    // The range is 0.001 to 1000. The value is stored only if no field read so far has been
    // refused, on this page or an earlier one.
    const double resolution = fields.Decimal(EditScanResolution, 0.001, 1000, false);
    if (!fields.Failed())
        obj.ScanResolution = resolution;
    // Any state other than the ID radio button being checked stores the label format.
    s.ScanFileNameFormat = ChkScanFileNameId->isChecked() ? sffCharId : sffCharLabel;
    s.CustomColors = m_customColors;
}

void TKXSettingsChartsPage::ApplyPageSetup(TKXPageSetup &page, TKXFieldReader &fields) const
{
    const int pageIndex = ComboPageSize->currentIndex();
    // No item chosen (-1) or an index beyond the known formats keeps the stored page size.
    if (pageIndex >= 0 && pageIndex < int(KXLib::PageFormatCodes.size()))
        page.PageSize = KXLib::PageFormatCodes[size_t(pageIndex)];
    const bool inches = m_measUnits == 1;
    // The defaults are handed to HeightFromText: 0.5 for inch headers or 13 for millimetre
    // headers, and 0 for footers in either unit.
    for (const auto &[edit, target, def] : {std::tuple{EditHdrHeight, &page.HeaderHeight, inches ? 0.5 : 13.0},
                                            std::tuple{EditFootHeight, &page.FooterHeight, 0.0}}) {
        // Once any field has been refused, no further height is read, so the first refusal stays
        // the one reported.
        if (fields.Failed())
            break;
        const int units = KXSettingsRules::HeightFromText(edit->text(), m_measUnits, fields.DecimalMark(), def);
        // A negative result means the text was not taken. The message's bounds are the same length
        // in each unit, since 1000 mm is about 39.37 in.
        if (units < 0)
            fields.Refuse(edit,
                          LangText(ZelLang::txtEnterNumberInRange,
                                   {QStringLiteral("0"), inches ? QStringLiteral("39.37") : QStringLiteral("1000")}));
        else
            *target = units;
    }
    page.DifferentFirstPage = ChkFirstPageDifferent->isChecked();
}

void TKXSettingsChartsPage::ApplyTables(TKXObjSettings &obj) const
{
    // An untouched pair keeps the stored mode. Touched, the OK text box gives ccmStandard and the
    // OK cell box gives ccmStopLightBackground.
    if (m_okColouringTouched)
        obj.FeatTableOKColor = PnlOKColorText->Tag() == 1 ? ccmStandard : ccmStopLightBackground;
    // Touched, the NOK text box gives ccmStopLightText and the NOK cell box gives
    // ccmStopLightBackground.
    if (m_nokColouringTouched)
        obj.FeatTableNOKColor = PnlNOKColorText->Tag() == 1 ? ccmStopLightText : ccmStopLightBackground;
    obj.FeatTableEmptyValueColor = BoxColour(BtnEmptyCell);
    obj.FeatTableColumns = ChkFeatTableColsEvenly->isChecked() ? csEvenWidths : csBestFit;
    obj.FeatTableSpecsAsDeviation = ComboFeatShowSpecsAs->currentIndex() == 1;
    for (int i = 1; i <= 4; ++i)
        obj.SetStatsResult(i, TStatResult(std::max(0, ComboStatResult[size_t(i - 1)]->currentIndex())));
}

void TKXSettingsChartsPage::ApplyTrendCharts(TKXObjSettings &obj, TKXFieldReader &fields) const
{
    // "All" is every sample.
    if (EditLineChartM->text().trimmed() == LangText(ZelLang::txtAll))
        obj.LineChart_M = 0;
    else
        obj.LineChart_M = fields.Whole(EditLineChartM, 0, 100000, 0);
    // The list's item and the best-fit box are combined into one scale value. Load splits it again
    // with VScaleItem and VScaleBestFit.
    obj.LineChart_VScale =
        KXSettingsRules::VScaleOf(ComboLineChartVScale->currentIndex(), ChkTrendChartBestFit->isChecked());
    obj.LineChart_Regression = ChkTrendChartRegression->isChecked();
    obj.LineChart_ShowGaps = ChkTrendChartShowGaps->isChecked();
    obj.LineChart_HideUnplausible = ChkTrendChartHideUnreasonable->isChecked();
    for (int i = 1; i <= 3; ++i)
        obj.SetLineChart_Result(i, TStatResult(std::max(0, ComboTrendResult[size_t(i - 1)]->currentIndex())));
}
