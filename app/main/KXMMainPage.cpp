// The page view: which page and layout the renderer shows, the navigation and
// layout buttons, and the full-window and full-screen modes.
#include "app/main/KXMMain.h"

#include "app/main/KXMPageView.h"
#include "app/settings/KXMApp.h"
#include "core/KXProject.h"
#include "layout/KXReport.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The colours around the page: dark while there is no page or while it is edited,
// white around a page shown.
const QColor PageBackgroundDark(0x3b, 0x3b, 0x3b);
const QColor PageBackgroundLight(0xff, 0xff, 0xff);

// The borderless window that holds the page view in full-window and full-screen
// mode; Escape or a click brings the page back into the main window.
class TKXMFullScreenHost : public QWidget
{
public:
    explicit TKXMFullScreenHost(std::function<void()> onLeave)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_onLeave(std::move(onLeave))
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
        if (event->key() == Qt::Key_Escape)
            m_onLeave();
        else
            QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *) override { m_onLeave(); }

private:
    std::function<void()> m_onLeave;
};

} // namespace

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
    connect(button("BtnPrior"), &QToolButton::clicked, this, [this] { GoToPage(std::max(1, CurrentPage() - 1)); });
    connect(button("BtnNext"), &QToolButton::clicked, this, [this] { GoToPage(CurrentPage() + 1); });
    connect(button("BtnLast"), &QToolButton::clicked, this,
            [this] { GoToPage(FApp->Project().GroupCount()); });
    connect(EditPageNo, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const int page = EditPageNo->text().section(u'/', 0, 0).trimmed().toInt(&ok);
        GoToPage(ok ? page : CurrentPage());
    });
    connect(LayoutGroup, &QButtonGroup::idClicked, this, [this](int layout) { SelectLayout(layout); });
    connect(button("BtnRefreshMonitor"), &QToolButton::clicked, this, [this] { RepaintMonitor(); });
    connect(findChild<QAction *>(QStringLiteral("MIFullScreen")), &QAction::triggered, this,
            [this] { SetScreenMode(smFullScreen); });
    connect(findChild<QAction *>(QStringLiteral("MIFullWindow")), &QAction::triggered, this,
            [this] { SetScreenMode(smFullWindow); });
    connect(ToolBtnFullScreen, &QToolButton::clicked, this, [this] { SetScreenMode(smFullScreen); });
}

int TMainForm::CurrentPage() const
{
    return FApp->Report().PageNo();
}

void TMainForm::GoToPage(int page)
{
    TKXProject &project = FApp->Project();
    page = std::min(page, project.GroupCount());
    if (page < 2)
        page = 1;
    if (project.GroupCount() > 0)
        project.SetGroupIndex(page - 1);
    FApp->Report().SetPageNo(project.GroupCount() > 0 ? page : 0);
    FZoomDelta = 0;
    FNewObj = otUndef;
    LoadPageObjects();
    UpdatePageNavigation();
    RepaintMonitor();
}

void TMainForm::LoadPageObjects()
{
    TKXReport &report = FApp->Report();
    if (report.PageNo() > 0) {
        report.LoadObjects();
        FPageView->SetPageVisible(true);
    } else {
        report.Objects().Clear();
        FPageView->SetPageVisible(false);
    }
}

void TMainForm::RepaintMonitor()
{
    if (PageCtrl->currentIndex() == 0)
        FPageView->Invalidate();
}

void TMainForm::SelectLayout(int layout, bool force)
{
    if (layout < 0 || layout >= ObjTypeCount || !KXGraphObjects::GraphObjClass(layout))
        return;
    TKXReport &report = FApp->Report();
    if (report.Layout() != TObjType(layout) || force) {
        report.SetLayout(TObjType(layout));
        LoadPageObjects();
    }
    UpdateLayoutButtons();
    RepaintMonitor();
}

void TMainForm::UpdateLayoutButtons()
{
    const int layout = FApp->Report().Layout();
    if (QAbstractButton *button = LayoutGroup->button(layout))
        button->setChecked(true);
    // The feature list chooses the trend charts' feature.
    ComboFeatures->setVisible(layout == otLineChart || layout == otTrendChartGroup);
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

void TMainForm::SetDisplayMode()
{
    const bool projectNode = FApp && !FApp->Project().SEQName().isEmpty();
    const bool dark = !projectNode || FEditing;
    FPageView->SetBackground(dark ? PageBackgroundDark : PageBackgroundLight);
    if (FApp)
        FApp->Report().SetDisplayMode(FEditing ? dpmEditing : dpmDefault);
}

void TMainForm::SetScreenMode(int mode)
{
    if (mode < smNormal || mode > smFullScreen)
        mode = smNormal;
    if (mode == FScreenMode)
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
    // One host window, made at the first switch and kept for the next.
    if (!FFullScreenHost)
        FFullScreenHost = std::make_unique<TKXMFullScreenHost>([this] { SetScreenMode(smNormal); });
    FFullScreenHost->layout()->addWidget(FPageView);
    if (FScreenMode == smFullScreen) {
        FFullScreenHost->setGeometry(screen()->geometry());
        FFullScreenHost->showFullScreen();
    } else {
        FFullScreenHost->showNormal();
        FFullScreenHost->setGeometry(geometry());
    }
    FFullScreenHost->raise();
    FFullScreenHost->activateWindow();
    FPageView->setFocus();
}
