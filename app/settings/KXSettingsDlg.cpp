#include "app/settings/KXSettingsDlg.h"

#include "app/controls/KXWheelGuard.h"
#include "app/controls/ZelButtonGroup.h"
#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/KXQtTexts.h"
#include "app/main/KXMStyle.h"
#include "app/settings/KXMApp.h"
#include "app/settings/KXSettingsRules.h"
#include "core/KXLibColors.h"
#include "core/KXLibConvert.h"
#include "core/KXLibGeometry.h"
#include "core/KXMsg.h"
#include "core/KXProject.h"
#include "core/ZelLang.h"
#include "core/ZelStatistics.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "layout/KXReport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

using ZelLang::LangText;

namespace {

constexpr QRgb PairSelectedColor = qRgb(0x20, 0x28, 0x2E);  // $2E2820
constexpr QRgb PairUnselectedColor = qRgb(0x41, 0x47, 0x4F); // $4F4741
constexpr QRgb PairHotColor = qRgb(0x2D, 0x35, 0x3B);       // $3B352D
constexpr int SmallButtonWidth = 24;
constexpr int FieldWidth = 80;

const QStringList EncodingItems{QStringLiteral("Default"), QStringLiteral("ANSI"), QStringLiteral("UTF-8")};
// The ratings of unmeasured characteristics and those without specs, in TUnmeasuredChars order.
constexpr int RatingTexts[] = {351, 354, 355, 362};
// The languages the list offers, in ascending code order.
constexpr int OfferedLanguages[] = {ZelLang::LangGerman, ZelLang::LangEnglish, ZelLang::LangItalian,
                                    ZelLang::LangPortuguese};

QChar DecimalMark()
{
    return kx::FormatSettings().DecimalSeparator;
}

template<typename T>
T *Named(const char *name, QWidget *parent)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit *DigitsEdit(const char *name, QWidget *parent)
{
    auto *edit = Named<QLineEdit>(name, parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
    edit->setFixedWidth(FieldWidth);
    return edit;
}

// Digits with at most one decimal mark (either mark is accepted while typing).
QLineEdit *DecimalEdit(const char *name, QWidget *parent)
{
    auto *edit = Named<QLineEdit>(name, parent);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}([.,][0-9]{0,7})?")), edit));
    edit->setFixedWidth(FieldWidth);
    return edit;
}

QPushButton *SmallButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = Named<QPushButton>(name, parent);
    button->setText(text);
    button->setFixedWidth(SmallButtonWidth);
    // A sign or "..." needs none of the room the look gives captioned buttons.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    button->setFlat(true);
    button->setAutoDefault(false);
    return button;
}

void SetBoxColour(QWidget *box, TColor colour)
{
    const QColor back = KXLib::ColorToQColor(colour);
    const QColor text = KXLib::ColorToQColor(KXLib::BackgroundToTextColor(colour));
    box->setProperty("KXColor", colour);
    box->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border: 1px solid #808080;")
                           .arg(back.name(), text.name()));
}

TColor BoxColour(const QWidget *box)
{
    return box->property("KXColor").toInt();
}

// A colour-mode box of the feature-table pairs: Tag 1 when selected.
class TPairBox : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;
    int Tag() const { return property("Tag").toInt(); }
    void SetTag(int tag)
    {
        setProperty("Tag", tag);
        Paint(false);
    }

protected:
    void enterEvent(QEnterEvent *) override { Paint(true); }
    void leaveEvent(QEvent *) override { Paint(false); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
            OnClick();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Space) && OnClick)
            OnClick();
        else
            QLabel::keyPressEvent(event);
    }

private:
    void Paint(bool hot)
    {
        const QRgb back = hot ? PairHotColor : Tag() == 1 ? PairSelectedColor : PairUnselectedColor;
        setStyleSheet(QStringLiteral("background-color: %1; color: white; padding: 2px 8px;")
                          .arg(QColor(back).name()));
    }
};

// A label that toggles its check box when clicked.
class TToggleLabel : public QLabel
{
public:
    TToggleLabel(QCheckBox *box, QWidget *parent) : QLabel(parent), m_box(box) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_box->isEnabled())
            m_box->click();
    }

private:
    QCheckBox *m_box;
};

// One page: its heading and groups of rows.
class TPage
{
public:
    TPage(QWidget *page, std::vector<std::function<void()>> &translators) : m_page(page), m_translators(translators)
    {
        m_column = new QVBoxLayout(page);
        m_column->setContentsMargins(12, 8, 12, 8);
        m_column->setSpacing(4);
    }
    void Heading(int textId)
    {
        auto *label = new QLabel(m_page);
        label->setObjectName(QStringLiteral("LHeading"));
        label->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
        Translate(label, [textId] { return LangText(textId); });
        m_column->addWidget(label);
    }
    void Group(std::function<QString()> text)
    {
        auto *label = new QLabel(m_page);
        label->setStyleSheet(QStringLiteral("font-weight: bold; margin-top: 8px;"));
        Translate(label, std::move(text));
        m_column->addWidget(label);
        m_grid = new QGridLayout;
        m_grid->setContentsMargins(16, 0, 0, 0);
        m_grid->setHorizontalSpacing(8);
        m_grid->setColumnStretch(2, 1);
        // The controls of every group start at the same place.
        m_grid->setColumnMinimumWidth(0, 190);
        m_column->addLayout(m_grid);
    }
    void Group(int textId) { Group([textId] { return LangText(textId); }); }
    // A row: its label (none for an empty function) and the controls side by side.
    QLabel *Row(std::function<QString()> label, std::initializer_list<QWidget *> controls)
    {
        const int row = m_grid->rowCount();
        QLabel *caption = nullptr;
        if (label) {
            caption = new QLabel(m_page);
            Translate(caption, std::move(label));
            m_grid->addWidget(caption, row, 0);
        }
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        for (QWidget *control : controls)
            if (control)
                line->addWidget(control);
        line->addStretch();
        m_grid->addLayout(line, row, 1, 1, 2);
        if (caption && controls.size() > 0)
            caption->setBuddy(*controls.begin());
        return caption;
    }
    QLabel *Row(int textId, std::initializer_list<QWidget *> controls)
    {
        return Row([textId] { return LangText(textId) + QStringLiteral(":"); }, controls);
    }
    template<typename T>
    T *Captioned(T *widget, std::function<QString()> text)
    {
        Translate(widget, std::move(text));
        return widget;
    }
    QLabel *Text(const QString &text)
    {
        auto *label = new QLabel(text, m_page);
        return label;
    }
    QLabel *Text(int textId)
    {
        auto *label = new QLabel(m_page);
        Translate(label, [textId] { return LangText(textId); });
        return label;
    }
    void Finish() { m_column->addStretch(); }
    QWidget *Widget() const { return m_page; }

    template<typename T>
    void Translate(T *widget, std::function<QString()> text)
    {
        m_translators.push_back([widget, text = std::move(text)] { widget->setText(text()); });
    }

private:
    QWidget *m_page;
    std::vector<std::function<void()>> &m_translators;
    QVBoxLayout *m_column;
    QGridLayout *m_grid = nullptr;
};

std::function<QString()> Txt(int id)
{
    return [id] { return LangText(id); };
}

} // namespace

// --- construction ------------------------------------------------------------------------

TKXSettingsDlg::TKXSettingsDlg(TKXMApp &app, QWidget *parent, int measUnits)
    : TKXCustomDlg(parent)
    , FApp(app)
    , FSettings(app.Settings())
    , FLanguageAtStart(ZelLang::CurrentLanguage())
{
    setObjectName(QStringLiteral("KXSettingsDlg"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);
    SetCentredOnOwner(true);
    if (measUnits < 0)
        measUnits = KXLib::StrToIntDef(KXLib::GetUserLocaleInfo(KXLib::LOCALE_IMEASURE), 0) == 1 ? 1 : 0;
    FMeasUnits = measUnits == 1 ? 1 : 0;
    CreateControls();
    // Scrolling a page with the pointer on a list must not change the list.
    KXWheelGuard::ProtectChildren(PageCtrl);
    // Check boxes and radio buttons keep the width of their captions: a page too
    // narrow for them grows the dialog instead of cutting them.
    for (QAbstractButton *button : PageCtrl->findChildren<QAbstractButton *>())
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            button->setSizePolicy(QSizePolicy::Minimum, button->sizePolicy().verticalPolicy());
    const int height = parent ? int(parent->height() * 0.9) : 640;
    resize(760, std::max(height, 480));
    ShowPage(0);
    FillControls();
    Translate();
}

TKXSettingsDlg::~TKXSettingsDlg() = default;

void TKXSettingsDlg::CreateControls()
{
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    ContentLayout()->addLayout(body, 1);

    BtnGroup = Named<TzelButtonGroup>("BtnGroup", this);
    BtnGroup->SetButtonOptions(TzelGrpButtonOptions(gboFullSize) | gboGroupStyle | gboShowCaptions);
    BtnGroup->SetButtonHeight(36);
    BtnGroup->setFixedWidth(150);
    body->addWidget(BtnGroup);
    // The page follows the selected button, also when the keys move the selection.
    BtnGroup->OnChange = [this](TzelButtonGroup *group) {
        if (group->ItemIndex() >= 0 && group->ItemIndex() < PageCtrl->count())
            PageCtrl->setCurrentIndex(group->ItemIndex());
    };

    PageCtrl = Named<QStackedWidget>("PageCtrl", this);
    body->addWidget(PageCtrl, 1);
    struct TPageDef
    {
        const char *Action;
        int TextId;
        QWidget *Page;
    };
    const TPageDef pages[] = {{"ActGeneral", 142, CreateGeneralPage()},
                              {"ActCharts", 143, CreateChartsPage()},
                              {"ActView", 265, CreateViewPage()},
                              {"ActAdvanced", 257, CreateAdvancedPage()}};
    for (int i = 0; i < 4; ++i) {
        auto *scroll = new QScrollArea(PageCtrl);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(pages[i].Page);
        PageCtrl->addWidget(scroll);
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(pages[i].Action));
        connect(action, &QAction::triggered, this, [this, i] { PageCtrl->setCurrentIndex(i); });
        const int textId = pages[i].TextId;
        TzelGrpButtonItem *item = BtnGroup->Items().Add();
        item->SetAction(action);
        FTranslators.push_back([action, item, textId] {
            action->setText(LangText(textId));
            item->SetCaption(LangText(textId));
        });
    }
    // A change of these radio groups or pairs by the user is what commits them.
    const char *const tracked[] = {"ChkDateFilterOff", "ChkDateFilterDate", "ChkDateFilterDays", "ChkDateFilterShifts"};
    for (const char *name : tracked)
        connect(findChild<QAbstractButton *>(QLatin1String(name)), &QAbstractButton::clicked, this,
                [this] { FTouched.insert(QStringLiteral("DateFilter")); });
    connect(findChild<QComboBox *>(QStringLiteral("ComboDateFilterShifts")), &QComboBox::activated, this,
            [this] { FTouched.insert(QStringLiteral("DateFilter")); });
    for (const char *name : tracked)
        connect(findChild<QAbstractButton *>(QLatin1String(name)), &QAbstractButton::toggled, this, [this] { UpdateEnabledStates(); });
}

QWidget *TKXSettingsDlg::CreateGeneralPage()
{
    TPage p(Named<QWidget>("TabGeneral", nullptr), FTranslators);
    QWidget *w = p.Widget();
    p.Heading(142);
    auto folderRow = [&](const char *editName, const char *buttonName, const QString &caption) {
        auto *edit = Named<QLineEdit>(editName, w);
        edit->setMinimumWidth(320);
        auto *button = SmallButton(buttonName, QStringLiteral("..."), w);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { UpdateFolderColour(edit); });
        connect(button, &QPushButton::clicked, this, [this, edit, caption] { ChooseFolder(edit, caption); });
        p.Row(147, {edit, button});
    };
    p.Group(146);
    folderRow("EditSEQDir", "BtnSEQDir", QStringLiteral("SEQ"));
    auto *seqEnc = Named<QComboBox>("ComboSEQEncoding", w);
    seqEnc->addItems(EncodingItems);
    p.Row(397, {seqEnc});

    p.Group(149);
    folderRow("EditMeasDir", "BtnMeasDir", QString());
    auto *fms = Named<QLineEdit>("EditFMSFile", w);
    fms->setMinimumWidth(320);
    auto *fmsBtn = SmallButton("BtnFMSFile", QStringLiteral("..."), w);
    connect(fmsBtn, &QPushButton::clicked, this, &TKXSettingsDlg::ChooseFormatFile);
    p.Row([] { return LangText(150) + QStringLiteral(" (*.fms):"); }, {fms, fmsBtn});
    p.Row(251, {DigitsEdit("EditMeasMaxFileCount", w)});
    auto *measEnc = Named<QComboBox>("ComboMeasEncoding", w);
    measEnc->addItems(EncodingItems);
    p.Row(397, {measEnc});

    p.Group(152);
    folderRow("EditScanDir", "BtnScanDir", QString());
    p.Finish();
    return w;
}

QWidget *TKXSettingsDlg::CreateChartsPage()
{
    TPage p(Named<QWidget>("TabCharts", nullptr), FTranslators);
    QWidget *w = p.Widget();
    p.Heading(143);

    p.Group(142);
    auto *decimals = DigitsEdit("EditDecimals", w);
    auto *decDown = SmallButton("BtnDecDown", QStringLiteral("-"), w);
    auto *decUp = SmallButton("BtnDecUp", QStringLiteral("+"), w);
    connect(decDown, &QPushButton::clicked, this,
            [decimals] { decimals->setText(QString::number(KXSettingsRules::StepDecimals(decimals->text(), -1))); });
    connect(decUp, &QPushButton::clicked, this,
            [decimals] { decimals->setText(QString::number(KXSettingsRules::StepDecimals(decimals->text(), 1))); });
    p.Row(153, {decimals, decDown, decUp});
    p.Row(348, {DecimalEdit("EditOKPercentLimit", w), p.Text(QStringLiteral("%"))});
    p.Row(350, {Named<QComboBox>("ComboUnmeasuredChars", w)});
    p.Row(381, {Named<QComboBox>("ComboCharsWithoutSpecs", w)});
    p.Row(417, {p.Captioned(Named<QCheckBox>("ChkMaskUnreasonable", w), Txt(418))});

    p.Group(154);
    p.Row(156, {Named<QComboBox>("ComboPageSize", w)});
    const QString unit = FMeasUnits == 1 ? QStringLiteral("in") : QStringLiteral("mm");
    QLineEdit *hdr = FMeasUnits == 1 ? DecimalEdit("EditHdrHeight", w) : DigitsEdit("EditHdrHeight", w);
    QLineEdit *foot = FMeasUnits == 1 ? DecimalEdit("EditFootHeight", w) : DigitsEdit("EditFootHeight", w);
    p.Row(157, {hdr, p.Text(unit)});
    p.Row(158, {foot, p.Text(unit)});
    p.Row(nullptr, {p.Captioned(Named<QCheckBox>("ChkFirstPageDifferent", w), Txt(159))});

    p.Group(415);
    p.Row(276, {DecimalEdit("EditConnectorPenSize", w), p.Text(QStringLiteral("pt"))});
    auto *connColour = Named<QPushButton>("PnlConnectorColor", w);
    connColour->setFixedWidth(FieldWidth);
    connect(connColour, &QPushButton::clicked, this, [this, connColour] { ChooseColour(connColour); });
    p.Row(352, {connColour});

    p.Group(131);
    auto pair = [&](const char *textName, const char *cellName, const QString &caption) {
        auto *text = Named<TPairBox>(textName, w);
        auto *cell = Named<TPairBox>(cellName, w);
        text->setText(caption);
        cell->setText(QString());
        cell->setFixedWidth(30);
        text->setFocusPolicy(Qt::StrongFocus);
        cell->setFocusPolicy(Qt::StrongFocus);
        text->OnClick = [this, text, cell] { SelectPairBox(text, cell); };
        cell->OnClick = [this, text, cell] { SelectPairBox(cell, text); };
        return std::pair<QWidget *, QWidget *>(text, cell);
    };
    const auto ok = pair("PnlOKColorText", "PnlOKColorCell", QStringLiteral("OK"));
    const auto nok = pair("PnlNOKColorText", "PnlNOKColorCell", QStringLiteral("NOK"));
    p.Row(269, {ok.first, ok.second, nok.first, nok.second});
    auto *emptyCell = Named<QPushButton>("BtnEmptyCell", w);
    emptyCell->setFixedWidth(FieldWidth);
    connect(emptyCell, &QPushButton::clicked, this, [this, emptyCell] { ChooseColour(emptyCell); });
    p.Row([] { return LangText(410) + QStringLiteral(":"); }, {emptyCell});
    p.Row(411, {Named<QComboBox>("ComboFeatShowSpecsAs", w)});
    auto *bestFit = p.Captioned(Named<QRadioButton>("ChkFeatTableBestFit", w),
                                [] { return LangText(407) + QStringLiteral(" (") + LangText(271) + QStringLiteral(")"); });
    auto *evenly = p.Captioned(Named<QRadioButton>("ChkFeatTableColsEvenly", w), Txt(408));
    auto *columnsBox = new QWidget(w);
    auto *columnsLine = new QHBoxLayout(columnsBox);
    columnsLine->setContentsMargins(0, 0, 0, 0);
    columnsLine->addWidget(bestFit);
    columnsLine->addWidget(evenly);
    p.Row(406, {columnsBox});

    p.Group(132);
    for (int i = 1; i <= 4; ++i) {
        auto *combo = Named<QComboBox>(QStringLiteral("ComboStatResult%1").arg(i).toLatin1().constData(), w);
        if (i == 1)
            p.Row(161, {p.Text(QStringLiteral("1")), combo});
        else
            p.Row(nullptr, {p.Text(QString::number(i)), combo});
    }

    p.Group(133);
    auto *samples = Named<QLineEdit>("EditLineChartM", w);
    samples->setFixedWidth(FieldWidth);
    auto *mDown = SmallButton("BtnLineChartMDown", QStringLiteral("-"), w);
    auto *mUp = SmallButton("BtnLineChartMUp", QStringLiteral("+"), w);
    connect(mDown, &QPushButton::clicked, this,
            [samples] { samples->setText(KXSettingsRules::StepSamplesM(samples->text(), -1, LangText(191))); });
    connect(mUp, &QPushButton::clicked, this,
            [samples] { samples->setText(KXSettingsRules::StepSamplesM(samples->text(), 1, LangText(191))); });
    p.Row([] { return LangText(163) + QStringLiteral(" (M):"); }, {samples, mDown, mUp, p.Text(164)});
    p.Row(165, {Named<QComboBox>("ComboLineChartVScale", w)});
    auto toggleRow = [&](const char *name, int textId) {
        auto *box = Named<QCheckBox>(name, w);
        auto *label = new TToggleLabel(box, w);
        p.Translate(label, Txt(textId));
        p.Row(nullptr, {box, label});
    };
    toggleRow("ChkTrendChartBestFit", 168);
    p.Row(nullptr, {p.Captioned(Named<QCheckBox>("ChkTrendChartRegression", w), Txt(302))});
    p.Row(nullptr, {p.Captioned(Named<QCheckBox>("ChkTrendChartShowGaps", w), Txt(316))});
    toggleRow("ChkTrendChartHideUnreasonable", 419);
    for (int i = 1; i <= 3; ++i) {
        auto *combo = Named<QComboBox>(QStringLiteral("ComboTrendResult%1").arg(i).toLatin1().constData(), w);
        if (i == 1)
            p.Row(161, {p.Text(QStringLiteral("1")), combo});
        else
            p.Row(nullptr, {p.Text(QString::number(i)), combo});
    }

    p.Group(134);
    p.Row(169, {DecimalEdit("EditScanResolution", w), p.Text(QStringLiteral("mm"))});
    auto *scanGroup = new QWidget(w);
    auto *scanLine = new QHBoxLayout(scanGroup);
    scanLine->setContentsMargins(0, 0, 0, 0);
    scanLine->addWidget(p.Captioned(Named<QRadioButton>("ChkScanFileNameId", scanGroup), Txt(328)));
    scanLine->addWidget(p.Captioned(Named<QRadioButton>("ChkScanFileNameLabel", scanGroup), Txt(404)));
    p.Row(405, {scanGroup});
    p.Finish();
    return w;
}

QWidget *TKXSettingsDlg::CreateViewPage()
{
    TPage p(Named<QWidget>("TabView", nullptr), FTranslators);
    QWidget *w = p.Widget();
    p.Heading(265);

    p.Group(258);
    auto *filters = DigitsEdit("EditFilterCount", w);
    auto *fDown = SmallButton("BtnFilterCountDown", QStringLiteral("-"), w);
    auto *fUp = SmallButton("BtnFilterCountUp", QStringLiteral("+"), w);
    connect(fDown, &QPushButton::clicked, this,
            [filters] { filters->setText(QString::number(KXSettingsRules::StepFilterCount(filters->text(), -1))); });
    connect(fUp, &QPushButton::clicked, this,
            [filters] { filters->setText(QString::number(KXSettingsRules::StepFilterCount(filters->text(), 1))); });
    p.Row(260, {filters, fDown, fUp});
    p.Row(nullptr, {p.Captioned(Named<QCheckBox>("ChkClearFiltersAfterProjectChange", w), Txt(377))});

    p.Group(307);
    for (int i = 1; i <= 4; ++i) {
        auto *edit = DigitsEdit(QStringLiteral("EditRecent%1").arg(i).toLatin1().constData(), w);
        p.Row(nullptr, {p.Text(QString::number(i)), edit, i == 1 ? p.Text(164) : nullptr});
    }

    p.Group(259);
    auto *dateGroup = new QWidget(w);
    auto *dateLine = new QHBoxLayout(dateGroup);
    dateLine->setContentsMargins(0, 0, 0, 0);
    dateLine->addWidget(p.Captioned(Named<QRadioButton>("ChkDateFilterOff", dateGroup), Txt(197)));
    dateLine->addWidget(p.Captioned(Named<QRadioButton>("ChkDateFilterDate", dateGroup), Txt(288)));
    dateLine->addWidget(p.Captioned(Named<QRadioButton>("ChkDateFilterDays", dateGroup), Txt(340)));
    auto *shifts = p.Captioned(Named<QRadioButton>("ChkDateFilterShifts", dateGroup), Txt(327));
    auto *shiftList = Named<QComboBox>("ComboDateFilterShifts", dateGroup);
    dateLine->addWidget(shifts);
    dateLine->addWidget(shiftList);
    // Filtering by shift schema is not offered on this page; the controls keep its value.
    shifts->hide();
    shiftList->hide();
    p.Row(nullptr, {dateGroup});

    p.Group(374);
    p.Row(nullptr, {p.Captioned(Named<QCheckBox>("ChkFilterShowFileCount", w), [] {
        return LangText(376) + QStringLiteral(" (") + LangText(378) + QStringLiteral(")");
    })});

    p.Group(215);
    auto *language = Named<QComboBox>("ComboLanguage", w);
    connect(language, &QComboBox::activated, this, &TKXSettingsDlg::LanguageChanged);
    p.Row(113, {language});
    p.Finish();
    return w;
}

QWidget *TKXSettingsDlg::CreateAdvancedPage()
{
    TPage p(Named<QWidget>("TabAdvanced", nullptr), FTranslators);
    QWidget *w = p.Widget();
    p.Heading(257);

    p.Group([] { return LangText(255) + QStringLiteral(" - ") + LangText(398); });
    auto *liveGroup = new QWidget(w);
    auto *liveColumn = new QGridLayout(liveGroup);
    liveColumn->setContentsMargins(0, 0, 0, 0);
    auto *scan = p.Captioned(Named<QRadioButton>("ChkDirectoryScan", liveGroup), Txt(399));
    auto *tcp = Named<QRadioButton>("ChkTCP", liveGroup);
    tcp->setText(QStringLiteral("TCP/IP"));
    auto *interval = DigitsEdit("EditRefreshInterval", liveGroup);
    auto *port = DigitsEdit("EditTCPPort", liveGroup);
    auto *messageEnd = Named<QLineEdit>("EditTCPMessageEnd", liveGroup);
    auto *fileError = Named<QLineEdit>("EditTCPFileError", liveGroup);
    messageEnd->setFixedWidth(160);
    fileError->setMinimumWidth(200);
    auto label = [&](std::function<QString()> text) {
        auto *l = new QLabel(liveGroup);
        p.Translate(l, std::move(text));
        return l;
    };
    liveColumn->addWidget(scan, 0, 0, 1, 3);
    liveColumn->addWidget(label([] { return LangText(261) + QStringLiteral(":"); }), 1, 1);
    auto *intervalLine = new QHBoxLayout;
    intervalLine->addWidget(interval);
    // The unit in the user's language: the table has the word.
    intervalLine->addWidget(label(Txt(ZelLang::txtSeconds)));
    intervalLine->addStretch();
    liveColumn->addLayout(intervalLine, 1, 2);
    liveColumn->addWidget(tcp, 2, 0, 1, 3);
    liveColumn->addWidget(label([] { return LangText(400) + QStringLiteral(":"); }), 3, 1);
    liveColumn->addWidget(port, 3, 2, Qt::AlignLeft);
    liveColumn->addWidget(label([] { return LangText(401) + QStringLiteral(":"); }), 4, 1);
    liveColumn->addWidget(messageEnd, 4, 2, Qt::AlignLeft);
    liveColumn->addWidget(label([] { return LangText(361) + QStringLiteral(": ") + LangText(402) + QStringLiteral(":"); }),
                          5, 1);
    liveColumn->addWidget(fileError, 5, 2);
    liveColumn->setColumnMinimumWidth(0, 16);
    p.Row(nullptr, {liveGroup});

    p.Group(270);
    auto *contentGroup = new QWidget(w);
    auto *contentColumn = new QVBoxLayout(contentGroup);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(p.Captioned(Named<QRadioButton>("ChkAutoShowAll", contentGroup), Txt(272)));
    contentColumn->addWidget(p.Captioned(Named<QRadioButton>("ChkAutoNOKFeatures", contentGroup), Txt(273)));
    contentColumn->addWidget(p.Captioned(Named<QRadioButton>("ChkAutoNOKChars", contentGroup), Txt(274)));
    p.Row(nullptr, {contentGroup});

    p.Group(149);
    auto *offset = p.Captioned(Named<QCheckBox>("ChkSampleOffset", w), Txt(367));
    auto *countLabel = Named<QLabel>("LSampleOffset", w);
    p.Translate(countLabel, [] { return LangText(337) + QStringLiteral(":"); });
    p.Row(nullptr, {offset, countLabel, DigitsEdit("EditSampleOffset", w)});
    connect(offset, &QCheckBox::toggled, this, [this] { UpdateEnabledStates(); });

    p.Group(266);
    auto *scriptDir = Named<QLineEdit>("EditScriptDir", w);
    scriptDir->setMinimumWidth(320);
    auto *scriptBtn = SmallButton("BtnScriptDir", QStringLiteral("..."), w);
    connect(scriptDir, &QLineEdit::textChanged, this, [this, scriptDir] { UpdateFolderColour(scriptDir); });
    connect(scriptBtn, &QPushButton::clicked, this, [this, scriptDir] { ChooseFolder(scriptDir, LangText(266)); });
    p.Row(147, {scriptDir, scriptBtn});

    p.Group(149);
    auto *keyGroup = new QWidget(w);
    auto *keyLine = new QHBoxLayout(keyGroup);
    keyLine->setContentsMargins(0, 0, 0, 0);
    keyLine->addWidget(p.Captioned(Named<QRadioButton>("ChkAdvKeyField_GroupChar", keyGroup),
                                   [] { return LangText(218) + QStringLiteral(", ") + LangText(357); }));
    keyLine->addWidget(p.Captioned(Named<QRadioButton>("ChkAdvKeyField_Char", keyGroup), Txt(357)));
    p.Row(414, {keyGroup});
    p.Finish();

    return w;
}

// --- filling -------------------------------------------------------------------------------

void TKXSettingsDlg::FillControls()
{
    FFilling = true;
    const TKXReport &report = FApp.Report();
    const TKXObjSettings &obj = report.ObjectSettings();
    const TKXPageSetup &page = report.PageSetup();
    const TKXData &data = FApp.Project().Data();
    const QChar mark = DecimalMark();
    auto edit = [this](const char *name) { return findChild<QLineEdit *>(QLatin1String(name)); };
    auto combo = [this](const char *name) { return findChild<QComboBox *>(QLatin1String(name)); };
    auto check = [this](const char *name) { return findChild<QAbstractButton *>(QLatin1String(name)); };

    edit("EditSEQDir")->setText(FSettings.SeqDir);
    combo("ComboSEQEncoding")->setCurrentIndex(std::clamp(FSettings.SEQEncoding, 0, 2));
    edit("EditMeasDir")->setText(FSettings.MeasDir);
    edit("EditFMSFile")->setText(FSettings.FMSFile);
    edit("EditMeasMaxFileCount")->setText(QString::number(FSettings.MeasMaxFileCount));
    combo("ComboMeasEncoding")->setCurrentIndex(std::clamp(FSettings.MeasEncoding, 0, 2));
    edit("EditScanDir")->setText(FSettings.ScanDir);

    edit("EditDecimals")->setText(QString::number(FSettings.Decimals));
    edit("EditOKPercentLimit")->setText(KXLib::DoubleToStr(obj.OKPercentLimit, 1, mark));
    check("ChkMaskUnreasonable")->setChecked(FSettings.MaskUnreasonable);
    edit("EditHdrHeight")->setText(KXSettingsRules::HeightToText(page.HeaderHeight, FMeasUnits, mark));
    edit("EditFootHeight")->setText(KXSettingsRules::HeightToText(page.FooterHeight, FMeasUnits, mark));
    check("ChkFirstPageDifferent")->setChecked(page.DifferentFirstPage);
    edit("EditConnectorPenSize")->setText(KXSettingsRules::FloatToText(obj.ConnectorPenSize, mark));
    SetBoxColour(findChild<QWidget *>(QStringLiteral("PnlConnectorColor")), obj.ConnectorColor);
    auto pairBox = [this](const char *name) { return static_cast<TPairBox *>(findChild<QLabel *>(QLatin1String(name))); };
    const bool okCell = obj.FeatTableOKColor != ccmStandard;
    pairBox("PnlOKColorCell")->SetTag(okCell ? 1 : 0);
    pairBox("PnlOKColorText")->SetTag(okCell ? 0 : 1);
    const bool nokText = obj.FeatTableNOKColor == ccmStopLightText;
    pairBox("PnlNOKColorText")->SetTag(nokText ? 1 : 0);
    pairBox("PnlNOKColorCell")->SetTag(nokText ? 0 : 1);
    SetBoxColour(findChild<QWidget *>(QStringLiteral("BtnEmptyCell")), obj.FeatTableEmptyValueColor);
    check(obj.FeatTableColumns == csEvenWidths ? "ChkFeatTableColsEvenly" : "ChkFeatTableBestFit")->setChecked(true);
    edit("EditLineChartM")->setText(obj.LineChart_M <= 0 ? LangText(191) : QString::number(obj.LineChart_M));
    check("ChkTrendChartBestFit")->setChecked(KXSettingsRules::VScaleBestFit(obj.LineChart_VScale));
    check("ChkTrendChartRegression")->setChecked(obj.LineChart_Regression);
    check("ChkTrendChartShowGaps")->setChecked(obj.LineChart_ShowGaps);
    check("ChkTrendChartHideUnreasonable")->setChecked(obj.LineChart_HideUnplausible);
    edit("EditScanResolution")->setText(KXSettingsRules::FloatToText(obj.ScanResolution, mark));
    check(FSettings.ScanFileNameFormat == sffCharId ? "ChkScanFileNameId" : "ChkScanFileNameLabel")->setChecked(true);

    edit("EditFilterCount")->setText(QString::number(FSettings.FilterCount));
    check("ChkClearFiltersAfterProjectChange")->setChecked(FSettings.ClearFiltersAfterProjectChange);
    const std::uint16_t recent[] = {FSettings.Recent1Count, FSettings.Recent2Count, FSettings.Recent3Count,
                                    FSettings.Recent4Count};
    for (int i = 0; i < 4; ++i)
        findChild<QLineEdit *>(QStringLiteral("EditRecent%1").arg(i + 1))->setText(QString::number(recent[i]));
    // The last hours (set only by the settings file) have no button; "None" shows then.
    const char *dateButton = "ChkDateFilterOff";
    switch (data.DateTimeFilter()) {
    case dtfDate: dateButton = "ChkDateFilterDate"; break;
    case dtfDays: dateButton = "ChkDateFilterDays"; break;
    case dtfShifts: dateButton = "ChkDateFilterShifts"; break;
    default: break;
    }
    check(dateButton)->setChecked(true);
    QComboBox *shifts = combo("ComboDateFilterShifts");
    shifts->clear();
    shifts->addItem(QString());
    for (const QString &name : FApp.GetShiftTypes().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        shifts->addItem(name);
    shifts->addItem(LangText(325) + QStringLiteral("..."));
    shifts->setCurrentIndex(std::max(0, shifts->findText(data.FilterShiftSchema())));
    check("ChkFilterShowFileCount")->setChecked(FSettings.ShowFileCount);

    check(FSettings.LiveMethod == lmTCP ? "ChkTCP" : "ChkDirectoryScan")->setChecked(true);
    edit("EditRefreshInterval")->setText(QString::number(FSettings.LiveInterval));
    edit("EditTCPPort")->setText(QString::number(FSettings.LiveTCPPort));
    // Control characters (the CR LF of the message end) show in their escaped form.
    edit("EditTCPMessageEnd")->setText(KXSettings::EscapeControlChars(FSettings.LiveTCPMessageEnd));
    edit("EditTCPFileError")->setText(KXSettings::EscapeControlChars(FSettings.LiveMessage_FileNotFound));
    const char *content[] = {"ChkAutoShowAll", "ChkAutoNOKFeatures", "ChkAutoNOKChars"};
    check(content[std::clamp(int(FSettings.LiveContent), 0, 2)])->setChecked(true);
    check("ChkSampleOffset")->setChecked(FSettings.LiveSampleOffset > 0);
    edit("EditSampleOffset")->setText(QString::number(FSettings.LiveSampleOffset));
    edit("EditScriptDir")->setText(FSettings.ScriptDir);
    check(FSettings.MeasCharIdentification == ciLabel ? "ChkAdvKeyField_Char" : "ChkAdvKeyField_GroupChar")
        ->setChecked(true);

    FFilling = false;
    UpdateEnabledStates();
    FillTranslatedLists();
}

void TKXSettingsDlg::FillTranslatedLists()
{
    const TKXObjSettings &obj = FApp.Report().ObjectSettings();
    const TKXPageSetup &page = FApp.Report().PageSetup();
    auto combo = [this](const QString &name) { return findChild<QComboBox *>(name); };
    // A list filled anew keeps the choice the user made in it (a language change
    // re-translates while the dialog is open), else shows the stored value.
    auto refill = [](QComboBox *box, const QStringList &items, int stored) {
        const int index = box->property("KXFilled").toBool() ? box->currentIndex() : stored;
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(index);
        box->setProperty("KXFilled", true);
    };
    QStringList ratings;
    for (int id : RatingTexts)
        ratings << LangText(id);
    refill(combo(QStringLiteral("ComboUnmeasuredChars")), ratings, int(FSettings.UnmeasuredChars));
    refill(combo(QStringLiteral("ComboCharsWithoutSpecs")), ratings, int(FSettings.CharsWithoutSpecs));
    QStringList pageSizes;
    for (std::uint16_t code : KXLib::PageFormatCodes)
        pageSizes << KXLib::PageFormatName(code);
    const auto *code = std::find(KXLib::PageFormatCodes.begin(), KXLib::PageFormatCodes.end(), page.PageSize);
    refill(combo(QStringLiteral("ComboPageSize")), pageSizes,
           code == KXLib::PageFormatCodes.end() ? -1 : int(code - KXLib::PageFormatCodes.begin()));
    refill(combo(QStringLiteral("ComboFeatShowSpecsAs")), {LangText(412), LangText(413)},
           obj.FeatTableSpecsAsDeviation ? 1 : 0);
    QStringList results;
    // The results a setting can hold (the settings file keeps no other).
    for (int r = statNone; r <= statLastDeviation; ++r)
        results << ZelStatistics::StatResultCaption(TStatResult(r), false);
    for (int i = 1; i <= 4; ++i)
        refill(combo(QStringLiteral("ComboStatResult%1").arg(i)), results, int(obj.GetStatsResult(i)));
    for (int i = 1; i <= 3; ++i)
        refill(combo(QStringLiteral("ComboTrendResult%1").arg(i)), results, int(obj.GetLineChartResult(i)));
    QStringList scales;
    for (int i = 1; i <= 3; ++i)
        scales << QStringLiteral("%1 x ").arg(i) + LangText(166);
    refill(combo(QStringLiteral("ComboLineChartVScale")), scales, KXSettingsRules::VScaleItem(obj.LineChart_VScale));

    QComboBox *language = combo(QStringLiteral("ComboLanguage"));
    QStringList languages{LangText(248)};
    for (int code : OfferedLanguages)
        languages << ZelLang::LanguageName(code);
    language->clear();
    language->addItems(languages);
    language->setCurrentIndex(FSettings.UseSysLanguage ? 0 : std::max(0, int(languages.indexOf(
                                                                      ZelLang::LanguageName(ZelLang::CurrentLanguage())))));
}

void TKXSettingsDlg::Translate()
{
    TKXCustomDlg::Translate();
    setWindowTitle(LangText(111));
    for (const auto &translate : FTranslators)
        translate();
    if (PageCtrl) { // the lists exist once the controls are made
        FillTranslatedLists();
        if (isVisible())
            FitWidthToPages();
    }
}

void TKXSettingsDlg::showEvent(QShowEvent *event)
{
    FitWidthToPages();
    TKXCustomDlg::showEvent(event);
}

void TKXSettingsDlg::FitWidthToPages()
{
    // As wide as the widest page needs in the language shown: no page scrolls
    // sideways or cuts a caption.
    int widest = 0;
    int scrollBar = 0;
    for (int i = 0; i < PageCtrl->count(); ++i)
        if (auto *scroll = qobject_cast<QScrollArea *>(PageCtrl->widget(i))) {
            // Also the pages not shown yet, in the look they will show with.
            widest = std::max(widest, KXDialogParts::MeasuredMinimumSize(scroll->widget()).width());
            scrollBar = std::max(scrollBar, scroll->verticalScrollBar()->sizeHint().width());
        }
    // The dialog's layout makes the dialog as wide as the pages need.
    PageCtrl->setMinimumWidth(widest + scrollBar);
}

void TKXSettingsDlg::ShowPage(int index)
{
    BtnGroup->SetItemIndex(index);
    PageCtrl->setCurrentIndex(index);
}

int TKXSettingsDlg::CurrentPage() const
{
    return PageCtrl->currentIndex();
}

// --- behaviour while open ----------------------------------------------------------------------

void TKXSettingsDlg::UpdateFolderColour(QLineEdit *edit)
{
    const bool exists = !edit->text().isEmpty() && QFileInfo(edit->text()).isDir();
    edit->setStyleSheet(exists ? QString() : QStringLiteral("color: %1;").arg(QColor(KXMStyle::WarningTextColor).name()));
}

void TKXSettingsDlg::ChooseFolder(QLineEdit *edit, const QString &caption)
{
    const QString folder = KXDialogs::DialogService().FolderName(this, caption, edit->text());
    if (!folder.isEmpty())
        edit->setText(QDir::toNativeSeparators(folder));
}

void TKXSettingsDlg::ChooseFormatFile()
{
    QLineEdit *edit = findChild<QLineEdit *>(QStringLiteral("EditFMSFile"));
    const QString name = KXDialogs::DialogService().OpenFileName(
        this, QStringLiteral("Select format definition file"), edit->text(),
        QStringLiteral("Format definition (*.fmt);;Custom format definition (*.fms);;All files (*)"));
    if (!name.isEmpty())
        edit->setText(name);
}

void TKXSettingsDlg::ChooseColour(QPushButton *box)
{
    TColor colour = BoxColour(box);
    QString custom = FSettings.CustomColors;
    if (!KXLib::ExecuteColorDialog(colour, custom))
        return;
    SetBoxColour(box, colour);
    FSettings.CustomColors = custom;
}

void TKXSettingsDlg::SelectPairBox(QWidget *box, QWidget *partner)
{
    static_cast<TPairBox *>(box)->SetTag(1);
    static_cast<TPairBox *>(partner)->SetTag(0);
    FTouched.insert(box->objectName().contains(QStringLiteral("NOK")) ? QStringLiteral("NOKColor")
                                                                       : QStringLiteral("OKColor"));
}

void TKXSettingsDlg::LanguageChanged(int index)
{
    if (index < 0)
        return;
    FSettings.UseSysLanguage = index == 0;
    const int language = index == 0 ? ZelLang::GetDefaultLanguage()
                                    : ZelLang::LanguageFromName(findChild<QComboBox *>(QStringLiteral("ComboLanguage"))
                                                                    ->itemText(index));
    ZelLang::SetCurrentLanguage(ZelLang::TLanguageCode(language));
    KXQtTexts::Follow(ZelLang::CurrentLanguage());
    Translate();
}

void TKXSettingsDlg::UpdateEnabledStates()
{
    if (FFilling)
        return;
    const bool offset = findChild<QCheckBox *>(QStringLiteral("ChkSampleOffset"))->isChecked();
    findChild<QLineEdit *>(QStringLiteral("EditSampleOffset"))->setEnabled(offset);
    findChild<QLabel *>(QStringLiteral("LSampleOffset"))->setEnabled(offset);
    findChild<QComboBox *>(QStringLiteral("ComboDateFilterShifts"))
        ->setEnabled(findChild<QRadioButton *>(QStringLiteral("ChkDateFilterShifts"))->isChecked());
}

// --- commit --------------------------------------------------------------------------------------

bool TKXSettingsDlg::Refuse(QWidget *field, const QString &message)
{
    for (int i = 0; i < PageCtrl->count(); ++i)
        if (PageCtrl->widget(i)->isAncestorOf(field))
            ShowPage(i);
    field->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    KXDialogs::DialogService().MessageBox(this, message, {KXMsg::mbOK});
    return false;
}

bool TKXSettingsDlg::Commit()
{
    using KXSettingsRules::TNumberState;
    TKXSettings s = FSettings;
    TKXObjSettings obj = FApp.Report().ObjectSettings();
    TKXPageSetup page = FApp.Report().PageSetup();
    TKXDateTimeFilter dateFilter = FApp.Project().Data().DateTimeFilter();
    QString shiftSchema = FApp.Project().Data().FilterShiftSchema();
    const QChar mark = DecimalMark();
    auto edit = [this](const QString &name) { return findChild<QLineEdit *>(name); };
    auto combo = [this](const QString &name) { return findChild<QComboBox *>(name); };
    auto checked = [this](const QString &name) { return findChild<QAbstractButton *>(name)->isChecked(); };
    // A whole number in min..max; an empty text or no number gives `fallback` where
    // the field has one, otherwise the field is refused.
    bool failed = false;
    auto number = [&](const char *name, int min, int max, std::optional<int> fallback) -> int {
        if (failed)
            return 0;
        QLineEdit *field = edit(QLatin1String(name));
        const auto read = KXSettingsRules::ReadWholeNumber(field->text(), min, max);
        if (read.State == TNumberState::Ok)
            return read.Value;
        if ((read.State == TNumberState::Empty || read.State == TNumberState::NoNumber) && fallback)
            return *fallback;
        failed = !Refuse(field, LangText(500, {QString::number(min), QString::number(max)}));
        return 0;
    };
    auto decimal = [&](const char *name, double min, double max, bool allowEmpty) -> double {
        if (failed)
            return 0;
        QLineEdit *field = edit(QLatin1String(name));
        const QString text = QString(field->text()).replace(u',', mark).replace(u'.', mark).trimmed();
        if (text.isEmpty() && allowEmpty)
            return std::nan("");
        const auto read = KXLib::ReadFloat(text, mark);
        if (read && double(*read) >= min && double(*read) <= max)
            return double(*read);
        failed = !Refuse(field, LangText(501, {KXSettingsRules::FloatToText(min, mark),
                                                       KXSettingsRules::FloatToText(max, mark)}));
        return 0;
    };

    // 1. folders, encodings, counts
    s.SeqDir = edit(QStringLiteral("EditSEQDir"))->text();
    s.SEQEncoding = std::max(0, combo(QStringLiteral("ComboSEQEncoding"))->currentIndex());
    s.MeasDir = edit(QStringLiteral("EditMeasDir"))->text();
    s.FMSFile = edit(QStringLiteral("EditFMSFile"))->text();
    s.MeasMaxFileCount = number("EditMeasMaxFileCount", 0, 1000000000, FSettings.MeasMaxFileCount);
    s.MeasEncoding = std::max(0, combo(QStringLiteral("ComboMeasEncoding"))->currentIndex());
    s.ScanDir = edit(QStringLiteral("EditScanDir"))->text();
    s.Decimals = std::uint8_t(number("EditDecimals", 0, 15, int(FSettings.Decimals)));
    // 2. OK limit: one decimal; an empty text leaves no limit
    const double okLimit = decimal("EditOKPercentLimit", 0, 100, true);
    obj.OKPercentLimit = std::isnan(okLimit) ? okLimit : KXLib::RoundHalfAwayFromZero(okLimit, 1);
    // 3. ratings
    s.UnmeasuredChars = TUnmeasuredChars(std::max(0, combo(QStringLiteral("ComboUnmeasuredChars"))->currentIndex()));
    s.CharsWithoutSpecs = TUnmeasuredChars(std::max(0, combo(QStringLiteral("ComboCharsWithoutSpecs"))->currentIndex()));
    s.MaskUnreasonable = checked(QStringLiteral("ChkMaskUnreasonable"));
    // 4. page format
    const int pageIndex = combo(QStringLiteral("ComboPageSize"))->currentIndex();
    if (pageIndex >= 0 && pageIndex < int(KXLib::PageFormatCodes.size()))
        page.PageSize = KXLib::PageFormatCodes[size_t(pageIndex)];
    // 5. header and footer
    for (const auto &[name, target, def] : {std::tuple{"EditHdrHeight", &page.HeaderHeight, FMeasUnits == 1 ? 0.5 : 13.0},
                                            std::tuple{"EditFootHeight", &page.FooterHeight, 0.0}}) {
        if (failed)
            break;
        const int units = KXSettingsRules::HeightFromText(edit(QLatin1String(name))->text(), FMeasUnits, mark, def);
        if (units < 0)
            failed = !Refuse(edit(QLatin1String(name)),
                             LangText(501, {QStringLiteral("0"), FMeasUnits == 1 ? QStringLiteral("39.37")
                                                                                        : QStringLiteral("1000")}));
        else
            *target = units;
    }
    // 6. first page
    page.DifferentFirstPage = checked(QStringLiteral("ChkFirstPageDifferent"));
    // 7. connectors
    if (edit(QStringLiteral("EditConnectorPenSize"))->text().trimmed().isEmpty())
        ; // keeps the current width
    else
        obj.ConnectorPenSize = float(decimal("EditConnectorPenSize", 0, 100, false));
    obj.ConnectorColor = BoxColour(findChild<QWidget *>(QStringLiteral("PnlConnectorColor")));
    // 8. feature tables
    if (FTouched.contains(QStringLiteral("OKColor")))
        obj.FeatTableOKColor = findChild<QLabel *>(QStringLiteral("PnlOKColorText"))->property("Tag").toInt() == 1
                                   ? ccmStandard
                                   : ccmStopLightBackground;
    if (FTouched.contains(QStringLiteral("NOKColor")))
        obj.FeatTableNOKColor = findChild<QLabel *>(QStringLiteral("PnlNOKColorText"))->property("Tag").toInt() == 1
                                    ? ccmStopLightText
                                    : ccmStopLightBackground;
    obj.FeatTableEmptyValueColor = BoxColour(findChild<QWidget *>(QStringLiteral("BtnEmptyCell")));
    obj.FeatTableColumns = checked(QStringLiteral("ChkFeatTableColsEvenly")) ? csEvenWidths : csBestFit;
    obj.FeatTableSpecsAsDeviation = combo(QStringLiteral("ComboFeatShowSpecsAs"))->currentIndex() == 1;
    // 9. statistics table
    for (int i = 1; i <= 4; ++i)
        obj.SetStatsResult(i, TStatResult(std::max(0, combo(QStringLiteral("ComboStatResult%1").arg(i))->currentIndex())));
    // 10. trend charts
    {
        QLineEdit *field = edit(QStringLiteral("EditLineChartM"));
        if (field->text().trimmed() == LangText(191))
            obj.LineChart_M = 0;
        else
            obj.LineChart_M = number("EditLineChartM", 0, 100000, 0);
    }
    obj.LineChart_VScale = KXSettingsRules::VScaleOf(combo(QStringLiteral("ComboLineChartVScale"))->currentIndex(),
                                                     checked(QStringLiteral("ChkTrendChartBestFit")));
    obj.LineChart_Regression = checked(QStringLiteral("ChkTrendChartRegression"));
    obj.LineChart_ShowGaps = checked(QStringLiteral("ChkTrendChartShowGaps"));
    obj.LineChart_HideUnplausible = checked(QStringLiteral("ChkTrendChartHideUnreasonable"));
    for (int i = 1; i <= 3; ++i)
        obj.SetLineChart_Result(i,
                                TStatResult(std::max(0, combo(QStringLiteral("ComboTrendResult%1").arg(i))->currentIndex())));
    // 11. scan resolution: a number is required
    const double resolution = decimal("EditScanResolution", 0.001, 1000, false);
    if (!failed)
        obj.ScanResolution = resolution;
    // 12.
    s.ScanFileNameFormat = checked(QStringLiteral("ChkScanFileNameId")) ? sffCharId : sffCharLabel;
    // 13. filters
    s.FilterCount = number("EditFilterCount", 0, TKXFilter::MaxFilterCount(), FSettings.FilterCount);
    s.ClearFiltersAfterProjectChange = checked(QStringLiteral("ChkClearFiltersAfterProjectChange"));
    // 14. date filter, kept unless the user chose another
    if (FTouched.contains(QStringLiteral("DateFilter"))) {
        dateFilter = checked(QStringLiteral("ChkDateFilterDate"))     ? dtfDate
                     : checked(QStringLiteral("ChkDateFilterDays"))   ? dtfDays
                     : checked(QStringLiteral("ChkDateFilterShifts")) ? dtfShifts
                                                                      : dtfOff;
        QComboBox *shifts = combo(QStringLiteral("ComboDateFilterShifts"));
        // The last item opens the configuration; it never becomes a schema name.
        shiftSchema = shifts->currentIndex() == shifts->count() - 1 ? QString() : shifts->currentText();
    }
    // 15. shortcut buttons
    std::uint16_t *recent[] = {&s.Recent1Count, &s.Recent2Count, &s.Recent3Count, &s.Recent4Count};
    const std::uint16_t recentBefore[] = {FSettings.Recent1Count, FSettings.Recent2Count, FSettings.Recent3Count,
                                          FSettings.Recent4Count};
    for (int i = 0; i < 4; ++i)
        *recent[i] = std::uint16_t(
            number(QStringLiteral("EditRecent%1").arg(i + 1).toLatin1().constData(), 0, 65535, recentBefore[i]));
    s.ShowFileCount = checked(QStringLiteral("ChkFilterShowFileCount"));
    // 16. language: already in force; the record says whether it follows the system
    // 17. live refresh
    s.LiveMethod = checked(QStringLiteral("ChkTCP")) ? lmTCP : lmDirectoryScan;
    s.LiveInterval = number("EditRefreshInterval", 1, 86400, FSettings.LiveInterval);
    s.LiveTCPPort = number("EditTCPPort", 1, 65535, std::nullopt);
    s.LiveTCPMessageEnd = KXSettings::UnescapeControlChars(edit(QStringLiteral("EditTCPMessageEnd"))->text());
    if (s.LiveTCPMessageEnd.isEmpty())
        s.LiveTCPMessageEnd = QStringLiteral("\r\n"); // an empty end would make every chunk a message
    s.LiveMessage_FileNotFound = KXSettings::UnescapeControlChars(edit(QStringLiteral("EditTCPFileError"))->text());
    s.ScriptDir = edit(QStringLiteral("EditScriptDir"))->text();
    // 18.
    s.LiveContent = checked(QStringLiteral("ChkAutoNOKFeatures")) ? lcfNOKFeatures
                    : checked(QStringLiteral("ChkAutoNOKChars"))  ? lcfNOKChars
                                                                  : lcfShowAll;
    // 19.
    const int offset = number("EditSampleOffset", 0, 1000000, 0);
    s.LiveSampleOffset = checked(QStringLiteral("ChkSampleOffset")) ? offset : 0;
    // 20.
    s.MeasCharIdentification = checked(QStringLiteral("ChkAdvKeyField_Char")) ? ciLabel : ciGroupLabel;
    if (failed)
        return false;

    // Everything could be taken: commit all of it, then keep it on disk.
    FApp.Report().ObjectSettings() = obj;
    FApp.Report().PageSetup() = page;
    FApp.Project().Data().SetDateTimeFilter(dateFilter);
    FApp.Project().Data().SetFilterShiftSchema(shiftSchema);
    FApp.SetSettings(s);
    FSettings = s;
    try {
        FApp.WriteSettings();
    } catch (const EKXError &error) {
        // The settings are in force; they are written again when the program closes.
        KXDialogs::DialogService().MessageBox(this, LangText(502) + QStringLiteral("\r\n") + error.Message(),
                                              {KXMsg::mbOK});
    }
    return true;
}

void TKXSettingsDlg::done(int result)
{
    if (result == QDialog::Accepted && !FCommitted) {
        // Stays open on a field that cannot be taken.
        if (!Commit())
            return;
        FCommitted = true;
    }
    // A language tried out in the list is not kept by Cancel.
    if (result != QDialog::Accepted && ZelLang::CurrentLanguage() != FLanguageAtStart) {
        ZelLang::SetCurrentLanguage(ZelLang::TLanguageCode(FLanguageAtStart));
        KXQtTexts::Follow(ZelLang::CurrentLanguage());
    }
    QDialog::done(result);
}

namespace KXSettingsDialog {

bool EditSettings(TKXMApp &app, QWidget *parent)
{
    // The page confirmed last is where the next opening starts.
    static int lastPage = 0;
    TKXSettingsDlg dialog(app, parent);
    dialog.ShowPage(lastPage);
    KXDialogs::DialogService().Exec(dialog);
    // What the dialog closed with: a confirmation that could not be committed leaves it
    // open, never accepted.
    if (dialog.result() != QDialog::Accepted)
        return false;
    lastPage = dialog.CurrentPage();
    return true;
}

} // namespace KXSettingsDialog
