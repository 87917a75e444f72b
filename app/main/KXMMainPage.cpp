// The page view: which page and layout the renderer shows, the navigation and
// layout buttons, dashboards, the SEQ, scan and TXT views, the full-window and
// full-screen modes and the status bar's warning.
#include "app/main/KXMMain.h"

#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMCaptions.h"
#include "app/main/KXMMainWidgets.h"
#include "app/main/KXMStatusPanels.h"
#include "app/main/KXMTopBand.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMViewRules.h"
#include "app/settings/KXMApp.h"
#include "core/KXData.h"
#include "core/KXLibConvert.h"
#include "core/KXMsg.h"
#include "core/KXProject.h"
#include "core/ZelLang.h"
#include "core/platform/KxPath.h"
#include "layout/KXProfileChart.h"
#include "layout/KXReport.h"
#include "layout/KXScanView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGestureEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPanGesture>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QSwipeGesture>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>

using ZelLang::LangText;

namespace {

// The colours around the page: dark while there is no page or while it is edited,
// white around a page shown.
const QColor PageBackgroundDark(0x3b, 0x3b, 0x3b);
const QColor PageBackgroundLight(0xff, 0xff, 0xff);

// Pages of PageCtrl.
constexpr int TabMonitorIndex = 0;
constexpr int TabScansIndex = 1;
constexpr int TabSEQIndex = 2;
constexpr int TabMeasFileIndex = 3;

// The borderless black window that holds the page view in full-window and
// full-screen mode. It is made once and kept for the next switch; Escape or a click
// brings the page back into the main window.
class TKXMFullScreenHost : public QWidget
{
public:
    TKXMFullScreenHost(QWidget *owner, std::function<bool(int key)> onKey, std::function<void()> onClick)
        : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), m_onKey(std::move(onKey)),
          m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("FullScreenHost"));
        setWindowTitle(QStringLiteral("KX Monitor"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: black;"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_onKey(event->key()))
            QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *) override { m_onClick(); }

private:
    std::function<bool(int)> m_onKey;
    std::function<void()> m_onClick;
};

using namespace ZelLang;
using namespace KXMCaptions;
constexpr TCaptionRow PageAreaCaptions[] = {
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
    {"BtnRefreshDashboard", txtRepaint, false, ckHint},
    {"Btn_PageEdit", txtEditReport, false, ckHint},
    {"Btn_PageEdit2", txtEditReport, false, ckHint},
    {"BtnNewDashboard", txtNewDashboard, false, ckHint},
    {"PnlObjectsTitle", txtObjects, false, ckCaption},
    {"BtnMonitor", txtMonitor, false, ckCaption},
    {"BtnScan", txtScans, false, ckCaption},
};

} // namespace

void TMainForm::TranslatePageArea()
{
    Apply(*PnlMain, PageAreaCaptions);
    Apply(*PnlDesign, PageAreaCaptions);
}

void TMainForm::CreatePageView(QWidget *parent)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    FPageView = new TKXMPageView(parent);
    FPageView->setObjectName(QStringLiteral("PaintBox"));
    layout->addWidget(FPageView);
}

QWidget *TMainForm::PaintBox() const
{
    return FPageView;
}

int TMainForm::PaintCount() const
{
    return FPageView->PagePaintCount();
}

void TMainForm::ConnectPageActions()
{
    auto button = [this](const char *name) { return findChild<QToolButton *>(QLatin1String(name)); };
    connect(button("BtnFirst"), &QToolButton::clicked, this, [this] { GoToPage(1); });
    connect(button("BtnPrior"), &QToolButton::clicked, this, [this] {
        if (CurrentPage() > 1)
            GoToPage(CurrentPage() - 1);
    });
    connect(button("BtnNext"), &QToolButton::clicked, this, [this] {
        if (CurrentPage() < FApp->Project().GroupCount())
            GoToPage(CurrentPage() + 1);
    });
    connect(button("BtnLast"), &QToolButton::clicked, this, [this] { GoToPage(FApp->Project().GroupCount()); });
    connect(EditPageNo, &QLineEdit::returnPressed, this, [this] { EditPageNoExit(); });
    connect(EditPageNo, &QLineEdit::editingFinished, this, [this] {
        if (!EditPageNo->hasFocus())
            EditPageNoExit();
    });
    connect(LayoutGroup, &QButtonGroup::idClicked, this, [this](int layout) {
        if (layout == otTrendChartGroup || layout == otLineChart) {
            ComboFeatures->setFocus();
            layout = ComboFeatures->currentText().isEmpty() ? otTrendChartGroup : otLineChart;
        }
        SelectLayout(layout);
    });
    connect(button("BtnRefreshMonitor"), &QToolButton::clicked, this, [this] { RepaintMonitor(); });
    connect(button("BtnRefreshDashboard"), &QToolButton::clicked, this, [this] { RepaintMonitor(); });
    connect(button("BtnNewDashboard"), &QToolButton::clicked, this, [this] { BtnNewDashboardClick(); });
    auto *dashboards = findChild<QTabBar *>(QStringLiteral("TabCtrlDashboards"));
    connect(dashboards, &QTabBar::currentChanged, this, [this] { TabCtrlDashboardsChange(); });
    // The first tab added is current at once, without a change: a click on the current
    // tab opens it all the same.
    connect(dashboards, &QTabBar::tabBarClicked, this, [this, dashboards](int index) {
        if (index >= 0 && index == dashboards->currentIndex())
            TabCtrlDashboardsChange();
    });
    connect(findChild<QAction *>(QStringLiteral("MIFullScreen")), &QAction::triggered, this,
            [this] { SetScreenMode(smFullScreen); });
    connect(findChild<QAction *>(QStringLiteral("MIFullWindow")), &QAction::triggered, this,
            [this] { SetScreenMode(smFullWindow); });
    connect(FTopBand->FullScreenButton(), &QToolButton::clicked, this, [this] { SetScreenMode(smFullScreen); });

    connect(FPageView, &TzelPaintBox::KeyDown, this, [this](QKeyEvent *event) { PaintBoxKeyDown(event); });
    FPageView->installEventFilter(this);
    for (QWidget *swiped : {static_cast<QWidget *>(FPageView), PnlPage, PnlMonitor}) {
        swiped->grabGesture(Qt::PanGesture);
        swiped->grabGesture(Qt::SwipeGesture);
        swiped->installEventFilter(this);
    }

    connect(ScanListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        FScanView->ChooseFile(item->text());
        if (auto *memo = findChild<QPlainTextEdit *>(QStringLiteral("MemoScan")))
            memo->setPlainText(FScanView->Text());
        PaintBoxScan->Invalidate();
    });
    PaintBoxScan->SetOnPaint([this](TzelPaintBox *box, QPainter &painter) { FScanView->Paint(painter, box->size()); });
    connect(PaintBoxScan, &TzelPaintBox::KeyDown, this, [this](QKeyEvent *event) {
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
    PaintBoxScan->installEventFilter(this);
}

// --- pages and layouts -------------------------------------------------------------------------

int TMainForm::CurrentPage() const
{
    return FApp->Report().PageNo();
}

void TMainForm::GoToPage(int page)
{
    TKXProject &project = FApp->Project();
    TKXReport &report = FApp->Report();
    page = KXMViewRules::ClampPage(page, project.GroupCount());
    if (FEditing && report.PageNo() > 0)
        report.SaveObjects();
    if (project.GroupCount() > 0)
        project.SetGroupIndex(page - 1);
    report.SetPageNo(project.GroupCount() > 0 ? page : 0);
    FZoomDelta = 0;
    report.Objects().ClearSelection();
    if (FEditing)
        SetEditing(true);
    FNewObj = otUndef;
    LoadPageObjects();
    UpdatePageNavigation();
    RepaintMonitor();
}

void TMainForm::EditPageNoExit()
{
    bool ok = false;
    const int page = EditPageNo->text().section(u'/', 0, 0).trimmed().toInt(&ok);
    if (ok && page != CurrentPage())
        GoToPage(page);
    UpdatePageNavigation();
}

void TMainForm::LoadPageObjects()
{
    TKXReport &report = FApp->Report();
    if (report.PageNo() > 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            report.LoadObjects();
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        FPageView->SetPageVisible(true);
    } else {
        report.Objects().Clear();
        FPageView->SetPageVisible(false);
    }
}

void TMainForm::RepaintMonitor()
{
    if (PageCtrl->currentIndex() != TabMonitorIndex)
        return;
    TKXReport &report = FApp->Report();
    if (report.Layout() == otProfileChart)
        for (int i = 0; i < report.ObjectCount(); ++i)
            if (auto *chart = dynamic_cast<TKXProfileChart *>(report.Objects().Items(i)))
                chart->LoadProfile(QString());
    FPageView->Invalidate();
}

void TMainForm::SelectLayout(int layout, bool force)
{
    if (layout < 0 || layout >= ObjTypeCount || !KXGraphObjects::GraphObjClass(layout))
        return;
    TKXReport &report = FApp->Report();
    const TObjType previous = report.Layout();
    report.SetLayout(TObjType(layout));
    UpdateLayoutButtons();
    if (previous != TObjType(layout) || force) {
        LoadPageObjects();
        RepaintMonitor();
    }
}

void TMainForm::UpdateLayoutButtons()
{
    int layout = FApp->Report().Layout();
    if (layout == otLineChart)
        layout = otTrendChartGroup; // one button for both trend layouts
    if (QAbstractButton *button = LayoutGroup->button(layout))
        button->setChecked(true);
    // The feature list chooses the trend charts' feature.
    ComboFeatures->setVisible(layout == otTrendChartGroup);
}

void TMainForm::UpdatePageNavigation()
{
    const int count = FApp->Project().GroupCount();
    EditPageNo->setEnabled(count > 0);
    EditPageNo->setText(count > 0 ? QStringLiteral("%1 / %2").arg(CurrentPage()).arg(count) : QString());
}

void TMainForm::UpdatePageRects()
{
    UpdatePageNavigation();
}

void TMainForm::PaintBoxKeyDown(QKeyEvent *event)
{
    if (FScreenMode != smNormal) {
        if (FullScreenKeyDown(event->key()))
            event->accept();
        return;
    }
    if (event->modifiers().testFlag(Qt::ControlModifier) || FApp->Report().Objects().SelectedCount() > 0)
        return;
    const int count = FApp->Project().GroupCount();
    const int page = CurrentPage();
    switch (event->key()) {
    case Qt::Key_End:
        GoToPage(count);
        break;
    case Qt::Key_Home:
        GoToPage(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        if (page > 1)
            GoToPage(page - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        if (page < count)
            GoToPage(page + 1);
        break;
    default:
        return;
    }
    event->accept();
}

bool TMainForm::FullScreenKeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        SetScreenMode(smNormal);
        return true;
    }
    const int page = KXMViewRules::FullScreenKeyPage(key, CurrentPage(), FApp->Project().GroupCount());
    if (page <= 0)
        return false;
    GoToPage(page);
    return true;
}

void TMainForm::SetDisplayMode()
{
    const bool projectNode = FApp && !FApp->Project().SEQName().isEmpty();
    const bool dark = !projectNode || FEditing;
    FPageView->SetBackground(dark ? PageBackgroundDark : PageBackgroundLight);
    if (FApp)
        FApp->Report().SetDisplayMode(FEditing ? dpmEditing : dpmDefault);
}

// --- the pages of PageCtrl ---------------------------------------------------------------------

void TMainForm::BottomBarClick(int button)
{
    switch (button) {
    case 0: // Monitor
        FMode = kxmMonitor;
        ShowPageCtrlPage(TabMonitorIndex);
        PnlMonitorTools->show();
        PnlDashboardTools->hide();
        RepaintMonitor();
        break;
    case 1: // Scans
        ShowPageCtrlPage(TabScansIndex);
        UpdateScanList();
        break;
    case 2: // SEQ
        ShowPageCtrlPage(TabSEQIndex);
        ShowSEQView();
        break;
    case 3: // TXT
        ShowPageCtrlPage(TabMeasFileIndex);
        ShowMeasFileView();
        break;
    case 4: // Dashboard
        FMode = kxmDashboard;
        ShowPageCtrlPage(TabMonitorIndex);
        PnlMonitorTools->hide();
        PnlDashboardTools->show();
        GoToPage(1);
        break;
    default:
        break;
    }
    FScanView->SetShown(PageCtrl->currentIndex() == TabScansIndex);
}

void TMainForm::BtnNewDashboardClick()
{
    QString name;
    if (!KXDialogs::DialogService().InputText(this, LangText(ZelLang::txtNewDashboard),
                                              LangText(ZelLang::txtCaption), name) ||
        name.isEmpty())
        return;
    // The name becomes a layout file in the project folder: it must be a plain name.
    if (!KXMViewRules::IsValidDashboardName(name)) {
        KXMsg::ShowMsg(LangText(ZelLang::txtInvalidDashboardName) + QStringLiteral(":\r\n") + name);
        return;
    }
    auto *tabs = findChild<QTabBar *>(QStringLiteral("TabCtrlDashboards"));
    const QSignalBlocker blocker(tabs); // added, not chosen: no file is written yet
    const int current = tabs->currentIndex();
    tabs->addTab(name);
    if (current >= 0)
        tabs->setCurrentIndex(current);
}

void TMainForm::TabCtrlDashboardsChange()
{
    auto *tabs = findChild<QTabBar *>(QStringLiteral("TabCtrlDashboards"));
    const QString name = tabs->tabText(tabs->currentIndex());
    if (name.isEmpty() || !KXMViewRules::IsValidDashboardName(name))
        return;
    FApp->Report().SetKXMFileName(QDir(FApp->Settings().SeqDir).filePath(name + QStringLiteral(".kxm")));
    LoadPageObjects();
    RepaintMonitor();
}

void TMainForm::ShowSEQView()
{
    const QStringList lines = FApp->Project().SEQ();
    const QFontMetrics metrics(SEQGrid->font());
    SEQGrid->setUpdatesEnabled(false);
    SEQHeaderMemo->clear();
    SEQGrid->clear();
    SEQGrid->setRowCount(2);
    SEQGrid->setColumnCount(1);
    QStringList header;
    int dollarLines = 0;
    bool tableStarted = false;
    std::vector<int> widths(1, 0);
    qint64 shown = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // A huge file shows its beginning: the view is for reading, not for editing.
        shown += line.size();
        if (shown > KXMViewRules::MaxRawFileBytes)
            break;
        if (line.startsWith(u'$')) {
            ++dollarLines;
            QString headerLine = KXMViewRules::EscapeControlCharacters(line);
            const qsizetype blank = headerLine.indexOf(u' ');
            if (blank >= 0)
                headerLine.replace(blank, 1, QStringLiteral("\t\t"));
            header << headerLine;
            continue;
        }
        const int row = i - dollarLines;
        if (!tableStarted) {
            SEQGrid->setRowCount(std::max(2, int(lines.size()) - dollarLines));
            tableStarted = true;
        }
        QStringList items = line.split(u'\t');
        if (items.size() > KXMViewRules::MaxRawColumns)
            items = items.mid(0, KXMViewRules::MaxRawColumns);
        if (items.size() > SEQGrid->columnCount()) {
            SEQGrid->setColumnCount(int(items.size()));
            widths.resize(items.size(), 0);
        }
        if (row + 1 > SEQGrid->rowCount())
            SEQGrid->setRowCount(row + 1);
        for (int j = 0; j < items.size(); ++j) {
            SEQGrid->setItem(row, j, new QTableWidgetItem(KXMViewRules::EscapeControlCharacters(items[j])));
            widths[j] = std::max(widths[j], metrics.horizontalAdvance(items[j] + QStringLiteral("  ")));
        }
    }
    for (int j = 0; j < int(widths.size()); ++j)
        if (widths[j] > SEQGrid->columnWidth(j))
            SEQGrid->setColumnWidth(j, widths[j]);
    SEQHeaderMemo->setPlainText(header.join(u'\n'));
    SEQHeaderMemo->moveCursor(QTextCursor::Start);
    SEQGrid->setUpdatesEnabled(true);
}

void TMainForm::ShowMeasFileView()
{
    MemoMeasFile->clear();
    TKXData &data = FApp->Project().Data();
    // Only a chosen file is shown: without a selection there is nothing to read.
    if (!data.LocateFirstSelected())
        return;
    const QString fileName = data.FilesData().AsString(TKXData::dfFileName);
    if (fileName.isEmpty())
        return;
    MemoMeasFile->setPlainText(
        KXMViewRules::ReadRawFile(QDir(data.Directory()).filePath(fileName)));
}

void TMainForm::UpdateScanList()
{
    if (!FScanView)
        return;
    TKXData &data = FApp->Project().Data();
    const bool hasRecords = data.DataSet().HasRecord();
    const QString fileName = hasRecords ? data.DataSet().AsString(TKXData::dfFileName) : QString();
    if (auto *label = findChild<QLabel *>(QStringLiteral("LScanMeasurement")))
        label->setText(KXMViewRules::MeasurementDisplayName(fileName, FApp->Project().SEQName()));
    FScanView->SetScanDir(FApp->Settings().ScanDir);
    FScanView->SetShown(PageCtrl->currentIndex() == TabScansIndex);
    const bool changed = FScanView->CurrentMeasurement() != fileName;
    FScanView->SetCurrentMeasurement(fileName, hasRecords);
    ScanListBox->setEnabled(FScanView->ListEnabled());
    // The folder is read only while the list is shown.
    if (FScanView->Shown() && (changed || ScanListBox->count() == 0)) {
        ScanListBox->clear();
        ScanListBox->addItems(FScanView->ScanFiles());
    }
    PaintBoxScan->Invalidate();
}

void TMainForm::ZoomScan(float delta)
{
    if (FScanView->ZoomScan(delta))
        PaintBoxScan->Invalidate();
}

// --- screen modes --------------------------------------------------------------------------------

void TMainForm::SetScreenMode(int mode)
{
    if (mode < smNormal || mode > smFullScreen)
        mode = smNormal;
    if (mode == FScreenMode && (mode == smNormal || (FFullScreenHost && FFullScreenHost->isVisible())))
        return;
    FScreenMode = TScreenMode(mode);
    if (FScreenMode == smNormal) {
        if (FFullScreenHost) {
            PnlPage->layout()->addWidget(FPageView);
            FFullScreenHost->hide();
        }
        FPageView->setFocus();
        RepaintMonitor();
        return;
    }
    if (FEditing)
        SetEditing(false);
    // One host window, made at the first switch and kept for the next.
    if (!FFullScreenHost)
        FFullScreenHost = std::make_unique<TKXMFullScreenHost>(
            this, [this](int key) { return FullScreenKeyDown(key); }, [this] { SetScreenMode(smNormal); });
    FFullScreenHost->layout()->addWidget(FPageView);
    FFullScreenHost->setWindowFlag(Qt::WindowStaysOnTopHint, FScreenMode == smFullScreen);
    if (FScreenMode == smFullScreen) {
        if (const QScreen *where = screen())
            FFullScreenHost->setGeometry(where->geometry());
        FFullScreenHost->showFullScreen();
    } else {
        FFullScreenHost->showNormal();
        FFullScreenHost->setGeometry(geometry());
    }
    FFullScreenHost->raise();
    FFullScreenHost->activateWindow();
    FPageView->setFocus();
}

QWidget *TMainForm::FullScreenHost() const
{
    return FFullScreenHost.get();
}

// --- gestures and the wheel ------------------------------------------------------------------------

bool TMainForm::PageGestureEvent(QGestureEvent *event)
{
    if (auto *swipe = static_cast<QSwipeGesture *>(event->gesture(Qt::SwipeGesture))) {
        if (swipe->state() == Qt::GestureFinished) {
            if (swipe->horizontalDirection() == QSwipeGesture::Left && CurrentPage() < FApp->Project().GroupCount())
                GoToPage(CurrentPage() + 1);
            else if (swipe->horizontalDirection() == QSwipeGesture::Right && CurrentPage() > 1)
                GoToPage(CurrentPage() - 1);
        }
        event->accept(swipe);
        return true;
    }
    if (auto *pan = static_cast<QPanGesture *>(event->gesture(Qt::PanGesture))) {
        const int x = int(PnlPage->mapFromGlobal(pan->hotSpot()).x() + pan->offset().x());
        const int width = PnlPage->width();
        if (pan->state() == Qt::GestureStarted)
            FSwipe.Start = x;
        if (pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled) {
            PnlPage->move(0, PnlPage->y());
            PnlMonitor->layout()->invalidate();
            RepaintMonitor();
        } else {
            const KXMViewRules::TKXMSwipeStep step =
                KXMViewRules::PageSwipe(FSwipe, x, width, CurrentPage(), FApp->Project().GroupCount());
            if (step.PageDelta != 0)
                GoToPage(CurrentPage() + step.PageDelta);
            PnlPage->move(step.PageLeft, PnlPage->y());
        }
        event->accept(pan);
        return true;
    }
    return false;
}

void TMainForm::wheelEvent(QWheelEvent *event)
{
    // The wheel zooms only with Ctrl: the scan view's chart here; the picture zoom of
    // the page comes with page editing.
    if (event->modifiers().testFlag(Qt::ControlModifier) && PageCtrl->currentIndex() == TabScansIndex) {
        ZoomScan(event->angleDelta().y() < 0 ? 0.2f : -0.2f);
        event->accept();
        return;
    }
    QMainWindow::wheelEvent(event);
}

bool TMainForm::PageViewEvent(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Gesture && (watched == FPageView || watched == PnlPage || watched == PnlMonitor))
        return PageGestureEvent(static_cast<QGestureEvent *>(event));
    if (watched == PaintBoxScan) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                FScanView->MousePress(mouse->position().toPoint());
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->buttons().testFlag(Qt::LeftButton) && FScanView->MouseMove(mouse->position().toPoint()))
                PaintBoxScan->Invalidate();
            break;
        }
        case QEvent::MouseButtonRelease:
            FScanView->MouseRelease();
            break;
        case QEvent::Wheel: {
            auto *wheel = static_cast<QWheelEvent *>(event);
            if (wheel->modifiers().testFlag(Qt::ControlModifier)) {
                ZoomScan(wheel->angleDelta().y() < 0 ? 0.2f : -0.2f);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return false;
}

// --- status bar ------------------------------------------------------------------------------------

void TMainForm::SetStatusWarning(const QString &text)
{
    FStatus->SetWarnings(text);
}

void TMainForm::RemoveStatusWarning(const QString &text)
{
    FStatus->RemoveWarning(text);
}

QString TMainForm::StatusWarning() const
{
    return FStatus->Warnings();
}

void TMainForm::SetStatusFileName(const QString &fileName)
{
    FFileName = fileName;
    FStatus->SetFileName(fileName);
}
