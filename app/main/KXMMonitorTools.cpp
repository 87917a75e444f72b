#include "app/main/KXMMonitorTools.h"

#include "app/controls/KXCaptionButton.h"
#include "app/main/KXMCaptions.h"
#include "app/main/KXMControlFactory.h"
#include "core/common/ZelLang.h"
#include "layout/objects/KXGraphObjects.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <algorithm>

using namespace KXMCaptions;
using namespace KXMControls;
using namespace ZelLang;

namespace {

constexpr TCaptionRow Captions[] = {
    {"BtnFirst", txtFirstPage, false, ckHint},        {"BtnPrior", txtPriorPage, false, ckHint},
    {"BtnNext", txtNextPage, false, ckHint},          {"BtnLast", txtLastPage, false, ckHint},
    {"BtnRefreshMonitor", txtRepaint, false, ckHint}, {"Btn_PageEdit", txtEditReport, false, ckHint},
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
        connect(button, &QToolButton::clicked, this, [this, pageStep] { emit PageStep(pageStep); });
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
    m_layoutBox = Named<QWidget>("PnlLayoutButtons", this);
    m_layoutGrid = new QGridLayout(m_layoutBox);
    m_layoutGrid->setContentsMargins(0, 0, 0, 0);
    m_layoutGrid->setSpacing(2);
    int column = 0;
    for (const auto &entry : layouts) {
        // Only in a window too narrow even for two rows do the captions give way with
        // "..." instead of being cut.
        auto *button = ToolRowButton<TKXCaptionButton>(entry.Name, QString(), m_layoutBox, true);
        button->setProperty("Tag", int(entry.Layout));
        m_layouts->addButton(button, int(entry.Layout));
        // One row until the captions (Translate) and the width (resizeEvent) arrange them.
        m_layoutGrid->addWidget(button, 0, column++);
    }
    row->addWidget(m_layoutBox);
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
        emit LayoutChosen(layout);
    });
    connect(m_features, &QComboBox::activated, this, [this] { emit FeatureChosen(m_features->currentText()); });
    connect(refresh, &QToolButton::clicked, this, &TKXMMonitorTools::RefreshClicked);
    connect(m_edit, &QToolButton::clicked, this, &TKXMMonitorTools::EditClicked);
}

void TKXMMonitorTools::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeLayoutButtons();
}

void TKXMMonitorTools::ArrangeLayoutButtons()
{
    const QList<QAbstractButton *> buttons = m_layouts->buttons();
    // The width the buttons take on rows of `columns`: in the grid each column is as
    // wide as its widest button, whichever row that one stands in.
    const auto rowsWidth = [&](int columns) {
        int width = m_layoutGrid->spacing() * (columns - 1);
        for (int column = 0; column < columns; ++column) {
            int widest = 0;
            for (int i = column; i < buttons.size(); i += columns)
                widest = std::max(widest, buttons[i]->sizeHint().width());
            width += widest;
        }
        return width;
    };
    // What the other tools of the row take: the row's wish less the buttons' own.
    const int others = layout() ? layout()->sizeHint().width() - m_layoutBox->sizeHint().width() : 0;
    const int room = width() - others;
    const int count = int(buttons.size());
    // One row at the normal size; else two rows, at a size down to four points
    // smaller where even those are too wide for whole captions.
    const auto sized = [&](int smaller) {
        // Set on each button with its size given: no size is left over from before.
        QFont font = this->font();
        font.setPointSizeF(std::max(7.0, this->font().pointSizeF() - smaller));
        for (QAbstractButton *button : buttons)
            button->setFont(font);
    };
    sized(0);
    const int rows = rowsWidth(count) <= room ? 1 : 2;
    for (int smaller = 1; rows == 2 && smaller <= 4 && rowsWidth((count + 1) / 2) > room; ++smaller)
        sized(smaller);
    if (rows == m_layoutRows)
        return;
    m_layoutRows = rows;
    const int columns = (count + rows - 1) / rows;
    for (int i = 0; i < count; ++i) {
        m_layoutGrid->removeWidget(buttons[i]);
        m_layoutGrid->addWidget(buttons[i], i / columns, i % columns);
    }
}

void TKXMMonitorTools::PageFieldLeft()
{
    bool ok = false;
    const int page = m_pageNo->text().trimmed().toInt(&ok);
    emit PageEntered(ok ? std::optional<int>(page) : std::nullopt);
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

void TKXMMonitorTools::Translate()
{
    Apply(*this, Captions);
    // A layout button has the caption its kind registered, as hint too.
    for (QAbstractButton *button : m_layouts->buttons()) {
        const QString caption = KXGraphObjects::ObjTypeLangId(m_layouts->id(button));
        button->setText(caption);
        button->setToolTip(caption);
    }
    m_layoutRows = 0; // captions of another length: arranged anew
    ArrangeLayoutButtons();
}
