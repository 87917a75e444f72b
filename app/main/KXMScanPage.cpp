/*
 * Builds the scan view lazily and feeds it the current measurement. The TKXScanView created by
 * Bind holds the chosen scan file, the zoom and the panning. The widgets only pass clicks, keys,
 * mouse and wheel events to it and repaint when it reports a change. ShowMeasurement may run
 * before MakeControls. The measurement text and the list's enabled state are then stored in
 * fields, and MakeControls copies them into the widgets once it makes them. The list width follows
 * the splitter, so ListWidth returns the width the user dragged to.
 */
#include "app/main/KXMScanPage.h"

#include "app/controls/ZelControls.h"
#include "app/main/KXMControlFactory.h"
#include "app/model/KXMViewRules.h"
#include "core/measurements/KXData.h"
#include "core/project/KXProject.h"
#include "layout/objects/KXScanView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QWheelEvent>

using namespace KXMControls;

TKXMScanPage::TKXMScanPage(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("TabScans")); }

bool TKXMScanPage::MakeControls()
{
    // The splitter doubles as the "already made" flag, so a second call returns false and builds
    // nothing.
    if (m_splitter)
        return false;
    auto *layout = Row(this, 0, 0);
    m_splitter = Named<QSplitter>("SplitterScan", this, Qt::Horizontal);
    m_splitter->setChildrenCollapsible(false);
    m_list = Named<QListWidget>("ScanListBox", m_splitter);
    m_list->setMinimumWidth(80);
    // The scan files of a project begin alike; their ends tell them apart.
    m_list->setTextElideMode(Qt::ElideLeft);
    // It may have been set by SetListEnabled before the list existed.
    m_list->setEnabled(m_listEnabled);
    m_splitter->addWidget(m_list);

    auto *scanPanel = Named<QWidget>("PnlScan", m_splitter);
    auto *scanLayout = Column(scanPanel);
    m_measurement = Named<QLabel>("LScanMeasurement", scanPanel);
    m_measurement->setContentsMargins(8, 4, 8, 4);
    m_measurement->setText(m_measurementText);
    scanLayout->addWidget(m_measurement);
    m_chart = Named<TzelPaintBox>("PaintBoxScan", scanPanel);
    // StrongFocus lets the chart receive the Ctrl+"+" and Ctrl+"-" keys handled below.
    m_chart->setFocusPolicy(Qt::StrongFocus);
    scanLayout->addWidget(m_chart, 1);
    auto *memo = Named<QPlainTextEdit>("MemoScan", scanPanel);
    memo->setReadOnly(true);
    memo->hide();
    scanLayout->addWidget(memo);
    m_splitter->addWidget(scanPanel);
    // The list keeps its width when the window's changes; the user's choice is kept.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The panel's 800 is only a start value; with the stretch factors above, the panel takes
    // whatever the list leaves.
    m_splitter->setSizes({m_listWidth, 800});
    // The width is stored on each drag, so ListWidth and ApplyListWidth use the user's latest
    // width.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_listWidth = m_list->width(); });
    layout->addWidget(m_splitter);

    // A click makes the view load that file, then the raw text and the chart show it.
    connect(m_list, &QListWidget::itemClicked, this, [this, memo](QListWidgetItem *item) {
        m_view->ChooseFile(item->text());
        memo->setPlainText(m_view->Text());
        m_chart->Invalidate();
    });
    m_chart->SetOnPaint([this](TzelPaintBox *box, QPainter &painter) {
        // After Unbind the chart paints nothing but its background.
        if (m_view)
            m_view->Paint(painter, box->size());
    });
    connect(m_chart, &TzelPaintBox::KeyDown, this, [this](QKeyEvent *event) {
        // Only Ctrl combinations zoom: "+" by 1, "-" by -1. Other keys stay unaccepted for other
        // handlers.
        if (!event->modifiers().testFlag(Qt::ControlModifier))
            return;
        if (event->key() == Qt::Key_Plus) {
            ZoomScan(1);
            event->accept();
        } else if (event->key() == Qt::Key_Minus) {
            ZoomScan(-1);
            event->accept();
        }
    });
    // The mouse and wheel events of the chart arrive in eventFilter.
    m_chart->installEventFilter(this);
    return true;
}

TKXMScanPage::~TKXMScanPage() = default;

// Each Bind replaces the previous view, with its zoom and chosen file.
void TKXMScanPage::Bind(TKXProject &project) { m_view = std::make_unique<TKXScanView>(&project); }

void TKXMScanPage::Unbind() { m_view.reset(); }

void TKXMScanPage::ShowMeasurement(TKXProject &project, const QString &scanDir, bool shown)
{
    if (!m_view)
        return;
    TKXData &data = project.Data();
    // Without a current record the file name stays empty, and the view is told that no record
    // exists.
    const bool hasRecords = data.DataSet().HasRecord();
    const QString fileName = hasRecords ? data.DataSet().AsString(TKXData::dfFileName) : QString();
    m_measurementText = KXMViewRules::MeasurementDisplayName(fileName, project.SEQName());
    m_view->SetScanDir(scanDir);
    m_view->SetShown(shown);
    // This is taken before SetCurrentMeasurement, while the view still holds the previous file.
    const bool changed = m_view->CurrentMeasurement() != fileName;
    m_view->SetCurrentMeasurement(fileName, hasRecords);
    SetListEnabled(m_view->ListEnabled());
    if (!m_list)
        return; // the view was never shown: its controls take this when they are made
    m_measurement->setText(m_measurementText);
    // The folder is read only while the list is shown.
    if (m_view->Shown() && (changed || m_list->count() == 0)) {
        m_list->clear();
        m_list->addItems(m_view->ScanFiles());
    }
    m_chart->Invalidate();
}

void TKXMScanPage::SetShown(bool shown) { m_view->SetShown(shown); }

void TKXMScanPage::SetListEnabled(bool enabled)
{
    // Kept so that controls made later start in the same state.
    m_listEnabled = enabled;
    if (m_list)
        m_list->setEnabled(enabled);
}

void TKXMScanPage::ZoomScan(float delta)
{
    // The chart repaints only when the view reports that the zoom changed.
    if (m_view->ZoomScan(delta) && m_chart)
        m_chart->Invalidate();
}

void TKXMScanPage::ApplyListWidth()
{
    // A splitter 600 wide with a list width of 150 gets sizes {150, 450}. A splitter no wider than
    // the list width is left alone.
    if (m_splitter && m_splitter->width() > m_listWidth)
        m_splitter->setSizes({m_listWidth, m_splitter->width() - m_listWidth});
}

bool TKXMScanPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only the chart's events are looked at; everything else goes to the base class unchanged.
    if (watched != m_chart)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_view->MousePress(mouse->position().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Panning needs the left button held, and the chart repaints only when the view says the
        // picture moved.
        if (mouse->buttons().testFlag(Qt::LeftButton) && m_view->MouseMove(mouse->position().toPoint()))
            m_chart->Invalidate();
        break;
    }
    case QEvent::MouseButtonRelease: m_view->MouseRelease(); break;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers().testFlag(Qt::ControlModifier)) {
            // Scrolling toward the user (negative y) gives +0.2 and scrolling away gives -0.2. The
            // event is consumed so nothing else handles this wheel step.
            ZoomScan(wheel->angleDelta().y() < 0 ? 0.2f : -0.2f);
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
