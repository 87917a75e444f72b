/*
 * Builds the top band as a fixed-height row: a fixed tool bar of 50-pixel icon-only buttons, a
 * stretch, then the painted logo at the right end. Translate applies the Captions table by object
 * name, so the names given to toolButton must match the table's rows. The logo sizes itself from
 * the width of its bold 15-point text and draws two small bars before it.
 */
#include "app/main/KXMTopBand.h"

#include "app/main/KXMCaptions.h"
#include "app/main/KXMControlFactory.h"
#include "core/common/ZelLang.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QToolBar>

using namespace KXMCaptions;
using namespace KXMControls;
using namespace ZelLang;

namespace {

constexpr TCaptionRow Captions[] = {
    {"ToolBtnClose", txtExit, false, ckHint},
    {"ToolBtnOpen", txtOpen, false, ckHint},
    // The disk button writes the pages as a PDF file.
    {"ToolBtnSave", txtSaveAsPdf, true, ckCaptionAndHint},
    {"ToolBtnPrint", txtPrint, true, ckHint},
    {"ToolBtnTimer", txtAutoRefresh, false, ckHint},
    {"ToolBtnFullScreen", txtFullScreen, false, ckHint},
};

} // namespace

TKXMTopBand::TKXMTopBand(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PnlTop"));
    setFixedHeight(TopBandHeight);
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = Row(this, 0, 0);

    auto *toolBar = Named<QToolBar>("ToolBar", this);
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(32, 32));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each button gets the "<icon> negative" large icon, a fixed 50 by 50 size and no keyboard
    // focus. It is added to the tool bar in call order, which is the order the buttons appear in.
    auto toolButton = [toolBar](const char *name, bool checkable, const char *icon) {
        auto *button = Named<QToolButton>(name, toolBar);
        button->setIcon(TKXDMImages::Icon(QStringLiteral("Large Icons\\%1 negative").arg(QLatin1String(icon))));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(ToolButtonSize, ToolButtonSize);
        button->setCheckable(checkable);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFocusPolicy(Qt::NoFocus);
        toolBar->addWidget(button);
        return button;
    };
    m_close = toolButton("ToolBtnClose", false, "CloseX");
    toolButton("ToolBtnOpen", false, "Open");
    // Opening a project is the tree's job; the button is kept for scripts.
    toolBar->actions().constLast()->setVisible(false);
    m_save = toolButton("ToolBtnSave", false, "Save");
    m_print = toolButton("ToolBtnPrint", false, "Printer");
    toolBar->addSeparator();
    m_timer = toolButton("ToolBtnTimer", true, "Timer");
    m_fullScreen = toolButton("ToolBtnFullScreen", false, "FullScreen");
    m_fullScreen->setPopupMode(QToolButton::MenuButtonPopup);
    // This button is 14 pixels wider than the others, to leave room for the drop-down arrow of
    // MenuButtonPopup.
    m_fullScreen->setFixedSize(ToolButtonSize + 14, ToolButtonSize);
    layout->addWidget(toolBar);
    // The stretch pushes the logo to the right end whatever the window's width.
    layout->addStretch(1);

    layout->addWidget(Named<TKXMLogo>("Image1", this));
}

void TKXMTopBand::Translate() { Apply(*this, Captions); }

namespace {
const QString LogoText = QStringLiteral("KX Monitor");
constexpr int LogoMargin = 14;
} // namespace

TKXMLogo::TKXMLogo(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setCursor(Qt::ArrowCursor);
}

QSize TKXMLogo::sizeHint() const
{
    QFont f = font();
    f.setPointSizeF(15);
    f.setBold(true);
    // The width is the text's advance plus a margin on both sides and 30 pixels for the bars ahead
    // of it; for example, a 120-pixel text gives 120 + 28 + 30 = 178.
    return {QFontMetrics(f).horizontalAdvance(LogoText) + 2 * LogoMargin + 30, 50};
}

void TKXMLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Both 22-pixel bars are centred on this line, running from mid - 11 to mid + 11.
    const int mid = height() / 2;
    // A gauge's gap in two bars: the mark of a program that measures gaps.
    const QColor accent(0x7f, 0xa7, 0xcf);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(LogoMargin, mid - 11, 7, 22), 2, 2);
    p.setBrush(QColor(0xd8, 0xe0, 0xe8));
    p.drawRoundedRect(QRectF(LogoMargin + 11, mid - 11, 7, 22), 2, 2);

    QFont f = font();
    f.setPointSizeF(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xe6, 0xea, 0xee));
    // The text starts at LogoMargin + 26, past the second bar's end at LogoMargin + 18, and is
    // centred vertically.
    p.drawText(QRect(LogoMargin + 26, 0, width() - LogoMargin - 26, height()), Qt::AlignVCenter | Qt::AlignLeft,
               LogoText);
}
