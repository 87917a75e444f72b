/*
 * Builds and runs the about box: a fixed-size frameless window whose top band is painted directly
 * (a gradient, the drawn logo and the title) and whose lower part is a dark panel of labels in a
 * grid. The constructor creates the panel, wires the two links and the close button, then fills
 * the language-dependent captions through Translate, which runs again on each language change. The
 * box closes on Escape, on its button and on losing activation, except for as long as
 * LSupportClick's ShowVendors call lasts, which m_vendorsShowing marks. ShowAboutBox creates,
 * centres, shows and activates it.
 */
#include "app/dialogs/KXAbout.h"

#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXVendors.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>

namespace {

// Fill of the lower panel; the box itself is painted only in paintEvent, and this panel's
// auto-filled background covers everything from InfoPanelTop down.
constexpr QRgb InfoPanelColor = qRgb(0x14, 0x14, 0x14);
constexpr int LogoSize = 64;
// With the fixed 305-pixel height, the panel starting here is 185 pixels tall, and paintEvent's
// gradient runs from the top edge down to this line.
constexpr int InfoPanelTop = 120;

// Plain text keeps a translated caption or a version string from ever being read as markup; the
// light grey shows on the near-black panel.
QLabel *InfoLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    label->setPalette(palette);
    return label;
}

// With only link interaction enabled, a click or the keyboard activates the link and the label
// emits linkActivated; the text itself cannot be selected.
QLabel *LinkLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

QString LinkText(const QString &caption)
{
    // The caption is HTML-escaped, so a translation containing "&" or "<" shows as written; the
    // "#" target is never opened, because activation goes to the slot connected to linkActivated.
    return QStringLiteral("<a href=\"#\" style=\"color:#7fb2e5\">%1</a>").arg(caption.toHtmlEscaped());
}

// The program's mark: a rounded slate square with the letters "KX" and a gauge
// line below them.
void DrawLogo(QPainter &painter, const QRectF &box)
{
    // save and restore keep the antialiasing, pens, brush and font set here out of the title
    // drawing that follows in paintEvent.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(0x5B, 0x7D, 0x9D));
    fill.setColorAt(1, QColor(0x30, 0x4A, 0x61));
    painter.setPen(QPen(QColor(0xC8, 0xD6, 0xE5), 2));
    painter.setBrush(fill);
    // Inset by one pixel so the 2-pixel border stays inside the box; the corner radius is a sixth
    // of the width, about 10.7 pixels for the 64-pixel logo.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.width() / 6, box.width() / 6);
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    // For the 64-pixel logo the letters are int(26.88) = 26 pixels high.
    font.setPixelSize(int(box.height() * 0.42));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text rectangle is raised by a tenth of the height (6.4 pixels at 64) so the letters
    // clear the line drawn at 76% of the height.
    painter.drawText(box.adjusted(0, -box.height() * 0.1, 0, -box.height() * 0.1), Qt::AlignCenter,
                     QStringLiteral("KX"));
    painter.setPen(QPen(QColor(0xFF, 0xB0, 0x30), 3, Qt::SolidLine, Qt::RoundCap));
    const qreal y = box.top() + box.height() * 0.76;
    // For a 64-pixel box at the origin the line runs from x 14.08 to 49.92 at y 48.64; a QRectF's
    // right edge is its left plus its width, so the line is centred.
    painter.drawLine(QPointF(box.left() + box.width() * 0.22, y), QPointF(box.right() - box.width() * 0.22, y));
    painter.restore();
}

} // namespace

// The window flag makes the box a top-level window of its own even though it has a parent, and the
// frameless hint removes its title bar, so Escape, the close button and deactivation are the only
// ways out.
TKXAboutBox::TKXAboutBox(const QString &VendorFileName, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_vendorFileName(VendorFileName)
{
    setObjectName(QStringLiteral("KXAboutBox"));
    // Every close deletes the box, so the pointer ShowAboutBox returned must not be used after the
    // box closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(BoxWidth, BoxHeight);

    auto *info = new QWidget(this);
    info->setObjectName(QStringLiteral("InfoPanel"));
    info->setAutoFillBackground(true);
    QPalette infoPalette = info->palette();
    infoPalette.setColor(QPalette::Window, QColor(InfoPanelColor));
    info->setPalette(infoPalette);
    // The box has no layout of its own: the panel is placed by hand below the painted band, 456 by
    // 185 pixels at y 120.
    info->setGeometry(0, InfoPanelTop, BoxWidth, BoxHeight - InfoPanelTop);

    // Captions that change with the language are kept as members for Translate; the product name
    // and version values stay as created.
    m_lProductName = InfoLabel(info, "LProductName");
    m_lVersion = InfoLabel(info, "LVersion");
    auto *productName = InfoLabel(info, "ProductName", QStringLiteral("KX Monitor"));
    // The release the user has, without the build number.
    auto *version = InfoLabel(info, "Version", KXLib::ProdVersionToStr(KXLib::ProgramVersion()));
    auto *linkZel = LinkLabel(info, "LinkZel");
    linkZel->setText(LinkText(QLatin1String(WebLink)));
    m_lSupport = LinkLabel(info, "LSupport");
    // Leaving by another window or Escape is not what everybody knows: a button says it.
    m_closeBtn = new QPushButton(info);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    m_closeBtn->setAutoDefault(false);

    auto *grid = new QGridLayout(info);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(12);
    grid->addWidget(m_lProductName, 0, 0);
    grid->addWidget(productName, 0, 1);
    grid->addWidget(m_lVersion, 1, 0);
    grid->addWidget(version, 1, 1);
    grid->addWidget(linkZel, 2, 0, 1, 2);
    grid->addWidget(m_lSupport, 3, 0, 1, 2);
    // Last row, right column; because row 4 takes the spare height, the button sits in the panel's
    // bottom-right corner.
    grid->addWidget(m_closeBtn, 4, 1, Qt::AlignRight | Qt::AlignBottom);
    // The value column takes the spare width, so the caption column stays as wide as its longest
    // caption.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);

    connect(linkZel, &QLabel::linkActivated, this, &TKXAboutBox::LinkZelClick);
    connect(m_lSupport, &QLabel::linkActivated, this, &TKXAboutBox::LSupportClick);
    // Called only after every member it writes exists.
    Translate();
}

void TKXAboutBox::Translate()
{
    m_lProductName->setText(ZelLang::LangText(ZelLang::txtProductName) + u':');
    m_lVersion->setText(ZelLang::LangText(ZelLang::txtProdVersion) + u':');
    m_lSupport->setText(LinkText(ZelLang::LangText(ZelLang::txtSupport)));
    m_closeBtn->setText(ZelLang::LangText(ZelLang::txtClose));
}

void TKXAboutBox::LSupportClick()
{
    m_vendorsShowing = true;
    // The guard clears the flag when ShowVendors returns, also when it leaves by an exception, so
    // deactivation closes the box again afterwards; while the flag is set, activation lost to the
    // distributor list does not close it.
    const auto shown = qScopeGuard([this] { m_vendorsShowing = false; });
    ShowVendors(m_vendorFileName);
}

void TKXAboutBox::LinkZelClick()
{
    // Without a desktop there may be nothing to open it with; that is no error.
    QDesktopServices::openUrl(QUrl(QLatin1String(WebLink)));
}

void TKXAboutBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient runs from the top-left corner to the right end of InfoPanelTop; rect() is
    // filled with it, and its lower part is hidden under the panel.
    QLinearGradient background(0, 0, BoxWidth, InfoPanelTop);
    background.setColorAt(0, QColor(0x3B, 0x3B, 0x3B));
    background.setColorAt(1, QColor(0x22, 0x2A, 0x33));
    painter.fillRect(rect(), background);
    DrawLogo(painter, QRectF(LogoLeft, LogoTop, LogoSize, LogoSize));
    QFont title(font());
    title.setPixelSize(26);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0xF0, 0xF0, 0xF0));
    // Starts 16 pixels right of the logo (20 + 64 + 16 = 100) and is as tall as the logo, so the
    // title is centred on the logo's height.
    painter.drawText(QRect(LogoLeft + LogoSize + 16, LogoTop, BoxWidth, LogoSize), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("KX Monitor"));
}

void TKXAboutBox::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the box; any other key goes to the base handler.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TKXAboutBox::changeEvent(QEvent *event)
{
    // Base handler first; losing activation to another window then goes through the deactivation
    // rule.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
    else if (event->type() == QEvent::LanguageChange)
        Translate();
}

void TKXAboutBox::FormDeactivate()
{
    if (!m_vendorsShowing)
        close();
}

TKXAboutBox *ShowAboutBox(QWidget *MainWindow, const QString &VendorFileName)
{
    auto *box = new TKXAboutBox(VendorFileName, MainWindow);
    // Centred before being shown; the size is fixed in the constructor, so the centre computed
    // here holds.
    KXDialogParts::CentreOnOwner(box, MainWindow);
    box->show();
    // Made the active window, so a later switch to another window produces the deactivation that
    // closes it.
    box->activateWindow();
    return box;
}
