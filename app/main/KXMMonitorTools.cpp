#include "app/main/KXMMonitorTools.h"

#include "app/controls/KXCaptionButton.h"
#include "app/main/KXMCaptions.h"
#include "app/main/KXMControlFactory.h"
#include "core/ZelLang.h"
#include "layout/KXGraphObjects.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

using namespace KXMCaptions;
using namespace KXMControls;
using namespace ZelLang;

namespace {

constexpr TCaptionRow Captions[] = {
    {"BtnFirst", txtFirstPage, false, ckHint},
    {"BtnPrior", txtPriorPage, false, ckHint},
    {"BtnNext", txtNextPage, false, ckHint},
    {"BtnLast", txtLastPage, false, ckHint},
    {"BtnLayout_FeatBox", txtFeatureTable, false, ckCaptionAndHint},
    {"BtnLayout_StatsTable", txtStatsTable, false, ckCaptionAndHint},
    {"BtnLayout_LineChart", txtTrendChart, false, ckCaptionAndHint},
    {"BtnLayout_ProfileChart", txtScanChart, false, ckCaptionAndHint},
    {"BtnLayout_LineCycleChart", txtLineCycleChart, false, ckCaptionAndHint},
    {"BtnLayout_ShiftTable", txtShiftTable, false, ckCaptionAndHint},
    {"BtnRefreshMonitor", txtRepaint, false, ckHint},
    {"Btn_PageEdit", txtEditReport, false, ckHint},
};

} // namespace

TKXMMonitorTools::TKXMMonitorTools(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PnlMonitorTools"));
    setAttribute(Qt::WA_StyledBackground);
    // A narrow window cuts the row off at the right rather than growing wider than
    // the screen.
    setMinimumWidth(120);
    auto *row = Row(this, 4, 2);
    auto step = [this, row](const char *name, const QString &glyph, TKXMPageStep pageStep) {
        QToolButton *button = ToolRowButton(name, glyph, this);
        connect(button, &QToolButton::clicked, this, [this, pageStep] { OnPageStep(pageStep); });
        row->addWidget(button);
    };
    step("BtnFirst", QStringLiteral("\u00ab"), TKXMPageStep::First);
    step("BtnPrior", QStringLiteral("\u2039"), TKXMPageStep::Prior);
    m_pageNo = Named<QLineEdit>("EditPageNo", this);
    m_pageNo->setFixedWidth(64);
    m_pageNo->setAlignment(Qt::AlignCenter);
    row->addWidget(m_pageNo);
    step("BtnNext", QStringLiteral("\u203a"), TKXMPageStep::Next);
    step("BtnLast", QStringLiteral("\u00bb"), TKXMPageStep::Last);
    row->addSpacing(16);

    m_layouts = new QButtonGroup(this);
    m_layouts->setExclusive(true);
    const struct
    {
        const char *Name;
        TObjType Layout;
    } layouts[] = {
        {"BtnLayout_FeatBox", otFeatTable},     {"BtnLayout_LineChart", otTrendChartGroup},
        {"BtnLayout_StatsTable", otStatsTable}, {"BtnLayout_ProfileChart", otProfileChart},
        {"BtnLayout_ShiftTable", otShiftTable}, {"BtnLayout_LineCycleChart", otLineCycleChart},
    };
    for (const auto &entry : layouts) {
        // In a narrow window the captions give way with "..." instead of being cut.
        auto *button = ToolRowButton<TKXCaptionButton>(entry.Name, QString(), this, true);
        button->setProperty("Tag", int(entry.Layout));
        m_layouts->addButton(button, int(entry.Layout));
        row->addWidget(button);
    }
    m_features = Named<QComboBox>("ComboFeatures", this);
    m_features->setMinimumWidth(120);
    m_features->hide();
    row->addWidget(m_features);
    row->addStretch(1);
    QToolButton *refresh =
        ToolRowButton("BtnRefreshMonitor", QString(), this, false, QStringLiteral("Large Icons\\Refresh negative"));
    row->addWidget(refresh);
    m_edit = ToolRowButton("Btn_PageEdit", QString(), this, true, QStringLiteral("Large Icons\\Pen negative"));
    row->addWidget(m_edit);

    connect(m_pageNo, &QLineEdit::returnPressed, this, [this] { PageFieldLeft(); });
    connect(m_pageNo, &QLineEdit::editingFinished, this, [this] {
        if (!m_pageNo->hasFocus())
            PageFieldLeft();
    });
    connect(m_layouts, &QButtonGroup::idClicked, this, [this](int layout) {
        if (layout == otTrendChartGroup || layout == otLineChart) {
            m_features->setFocus();
            layout = m_features->currentText().isEmpty() ? otTrendChartGroup : otLineChart;
        }
        OnLayoutChosen(layout);
    });
    connect(m_features, &QComboBox::activated, this, [this] { OnFeatureChosen(m_features->currentText()); });
    connect(refresh, &QToolButton::clicked, this, [this] { OnRefresh(); });
    connect(m_edit, &QToolButton::clicked, this, [this] { OnEditClicked(); });
}

void TKXMMonitorTools::PageFieldLeft()
{
    bool ok = false;
    const int page = m_pageNo->text().trimmed().toInt(&ok);
    OnPageEntered(ok ? std::optional<int>(page) : std::nullopt);
}

void TKXMMonitorTools::ShowPage(int page, int count)
{
    m_pageNo->setEnabled(count > 0);
    m_pageNo->setText(QString::number(page));
}

void TKXMMonitorTools::ShowLayout(int layout)
{
    if (layout == otLineChart)
        layout = otTrendChartGroup; // one button for both trend layouts
    if (QAbstractButton *button = m_layouts->button(layout))
        button->setChecked(true);
    // The feature list chooses the trend charts' feature.
    m_features->setVisible(layout == otTrendChartGroup);
}

void TKXMMonitorTools::SetFeatures(const QStringList &features)
{
    const QSignalBlocker blocker(m_features);
    m_features->clear();
    m_features->addItem(QString());
    m_features->addItems(features);
    m_features->setCurrentIndex(0);
}

void TKXMMonitorTools::Translate() { Apply(*this, Captions); }
