#include "app/settings/KXSettingsDlg.h"

#include "app/controls/KXWheelGuard.h"
#include "app/controls/ZelButtonGroup.h"
#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/KXQtTexts.h"
#include "app/settings/KXMApp.h"
#include "app/settings/KXSettingsAdvancedPage.h"
#include "app/settings/KXSettingsChartsPage.h"
#include "app/settings/KXSettingsGeneralPage.h"
#include "app/settings/KXSettingsViewPage.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibGeometry.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "layout/render/KXReport.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using ZelLang::LangText;

// --- construction ------------------------------------------------------------------------

TKXSettingsDlg::TKXSettingsDlg(const TKXStationSettings &values, const QStringList &shiftSchemas, QWidget *parent,
                               int measUnits)
    : TKXCustomDlg(parent), m_values(values), m_languageAtStart(values.Language), m_language(values.Language),
      m_onLanguageChosen(KXSettingsDialog::UseLanguage)
{
    setObjectName(QStringLiteral("KXSettingsDlg"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);
    SetCentredOnOwner(true);
    if (measUnits < 0)
        measUnits = KXLib::StrToIntDef(KXLib::GetUserLocaleInfo(KXLib::LOCALE_IMEASURE), 0) == 1 ? 1 : 0;
    m_measUnits = measUnits == 1 ? 1 : 0;
    CreateControls(shiftSchemas);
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
    for (TKXSettingsPage *page : m_pages)
        page->Load(m_values);
    Translate();
}

TKXSettingsDlg::~TKXSettingsDlg() = default;

void TKXSettingsDlg::CreateControls(const QStringList &shiftSchemas)
{
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    ContentLayout()->addLayout(body, 1);

    BtnGroup = new TzelButtonGroup(this);
    BtnGroup->setObjectName(QStringLiteral("BtnGroup"));
    BtnGroup->SetButtonOptions(TzelGrpButtonOptions(gboFullSize) | gboGroupStyle | gboShowCaptions);
    BtnGroup->SetButtonHeight(36);
    BtnGroup->setFixedWidth(150);
    body->addWidget(BtnGroup);
    // The page follows the selected button, also when the keys move the selection.
    BtnGroup->OnChange = [this](TzelButtonGroup *group) {
        if (group->ItemIndex() >= 0 && group->ItemIndex() < PageCtrl->count())
            PageCtrl->setCurrentIndex(group->ItemIndex());
    };

    PageCtrl = new QStackedWidget(this);
    PageCtrl->setObjectName(QStringLiteral("PageCtrl"));
    body->addWidget(PageCtrl, 1);
    auto *general = new TKXSettingsGeneralPage;
    auto *charts = new TKXSettingsChartsPage(m_measUnits);
    m_viewPage = new TKXSettingsViewPage(shiftSchemas);
    auto *advanced = new TKXSettingsAdvancedPage;
    m_pages = {general, charts, m_viewPage, advanced};
    m_viewPage->OnLanguageChosen = [this](int language) { LanguageChosen(language); };
    struct TPageButton
    {
        const char *Action;
        int TextId;
    };
    constexpr TPageButton buttons[] = {{"ActGeneral", ZelLang::txtGeneral},
                                       {"ActCharts", ZelLang::txtConfigCharts},
                                       {"ActView", ZelLang::txtView},
                                       {"ActAdvanced", ZelLang::txtAdvanced}};
    for (int i = 0; i < int(m_pages.size()); ++i) {
        auto *scroll = new QScrollArea(PageCtrl);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(m_pages[size_t(i)]);
        PageCtrl->addWidget(scroll);
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(buttons[i].Action));
        connect(action, &QAction::triggered, this, [this, i] { PageCtrl->setCurrentIndex(i); });
        const int textId = buttons[i].TextId;
        TzelGrpButtonItem *item = BtnGroup->Items().Add();
        item->SetAction(action);
        m_translators.push_back([action, item, textId] {
            action->setText(LangText(textId));
            item->SetCaption(LangText(textId));
        });
    }
}

// --- texts and size ---------------------------------------------------------------------------------

void TKXSettingsDlg::Translate()
{
    TKXCustomDlg::Translate();
    setWindowTitle(LangText(ZelLang::txtSettings));
    for (const auto &translate : m_translators)
        translate();
    for (TKXSettingsPage *page : m_pages)
        if (page) // the pages exist once the controls are made
            page->Translate();
    if (PageCtrl && isVisible())
        FitWidthToPages();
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

int TKXSettingsDlg::CurrentPage() const { return PageCtrl->currentIndex(); }

// --- while open ---------------------------------------------------------------------------------------

void TKXSettingsDlg::LanguageChosen(int language)
{
    m_language = language;
    m_onLanguageChosen(language);
    Translate();
}

// --- closing ---------------------------------------------------------------------------------------------

void TKXSettingsDlg::Refuse(QWidget *field, const QString &message)
{
    for (int i = 0; i < PageCtrl->count(); ++i)
        if (PageCtrl->widget(i)->isAncestorOf(field))
            ShowPage(i);
    field->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    KXDialogs::DialogService().MessageBox(this, message, {KXMsg::mbOK});
}

std::optional<TKXStationSettings> TKXSettingsDlg::ReadPages()
{
    TKXStationSettings values = m_values;
    TKXFieldReader fields(KXSettingsControls::DecimalMark());
    // Page by page in their order, so the first field refused is the first one shown.
    for (const TKXSettingsPage *page : m_pages) {
        page->Apply(values, fields);
        if (const auto &refused = fields.Refused()) {
            Refuse(refused->Field, refused->Message);
            return std::nullopt;
        }
    }
    return values;
}

void TKXSettingsDlg::done(int result)
{
    if (result == QDialog::Accepted && !m_confirmed) {
        m_confirmed = ReadPages();
        // Stays open on a field that cannot be taken.
        if (!m_confirmed)
            return;
    }
    // A language tried out in the list is not kept by Cancel.
    if (result != QDialog::Accepted && m_language != m_languageAtStart) {
        m_language = m_languageAtStart;
        m_onLanguageChosen(m_languageAtStart);
    }
    QDialog::done(result);
}

std::optional<TKXStationSettings> TKXSettingsDlg::Execute(const TKXStationSettings &values,
                                                          const QStringList &shiftSchemas, QWidget *parent,
                                                          TLanguageChoice onLanguage)
{
    // Every opening starts on the first page (General).
    TKXSettingsDlg dialog(values, shiftSchemas, parent);
    if (onLanguage)
        dialog.SetOnLanguageChosen(std::move(onLanguage));
    KXDialogs::DialogService().Exec(dialog);
    // What the dialog closed with: a confirmation that could not be read leaves it
    // open, never accepted.
    if (dialog.result() != QDialog::Accepted || !dialog.ConfirmedValues())
        return std::nullopt;
    return dialog.ConfirmedValues();
}

// --- between the application object and the dialog ----------------------------------------------------

namespace KXSettingsDialog {

QStringList ShiftSchemas(const TKXMApp &app)
{
    return app.GetShiftTypes().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

std::optional<TKXStationSettings> EditSettings(const TKXMApp &app, QWidget *parent)
{
    return TKXSettingsDlg::Execute(app.StationSettings(), ShiftSchemas(app), parent);
}

void ApplySettings(TKXMApp &app, const TKXStationSettings &values, QWidget *parent)
{
    app.Report().ObjectSettings() = values.ObjectSettings;
    app.Report().PageSetup() = values.PageSetup;
    app.Project().Data().SetDateTimeFilter(values.DateTimeFilter);
    app.Project().Data().SetFilterShiftSchema(values.FilterShiftSchema);
    app.SetSettings(values.Settings);
    try {
        app.WriteSettings();
    } catch (const EKXError &error) {
        KXDialogs::DialogService().MessageBox(
            parent, LangText(ZelLang::txtSettingsNotSaved) + QStringLiteral("\r\n") + error.Message(), {KXMsg::mbOK});
    }
}

void UseLanguage(int language)
{
    ZelLang::SetCurrentLanguage(ZelLang::TLanguageCode(language));
    KXQtTexts::Follow(ZelLang::CurrentLanguage());
}

} // namespace KXSettingsDialog
