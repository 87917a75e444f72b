/*
 * Draws three small controls: a word mark made of two bars and the program's name, a warning
 * triangle that appears only while warning text is set and shows that text as its tool tip, and a
 * combo that runs a callback just before its list opens.
 */
#include "app/main/KXMMainWidgets.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {
const QString LogoText = QStringLiteral("KX Monitor");
constexpr int LogoMargin = 14;
} // namespace

TKXMLogo::TKXMLogo(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setCursor(Qt::ArrowCursor);
}

// The text width is measured in the same bold 15-point font that paintEvent uses, so the hint and
// the drawing must change together. The text starts at 14 + 26 = 40, and the width adds 2 * 14 +
// 30 = 58, which leaves 18 px after the text. The height is a fixed 50.
QSize TKXMLogo::sizeHint() const
{
    QFont f = font();
    f.setPointSizeF(15);
    f.setBold(true);
    return {QFontMetrics(f).horizontalAdvance(LogoText) + 2 * LogoMargin + 30, 50};
}

void TKXMLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
    p.drawText(QRect(LogoMargin + 26, 0, width() - LogoMargin - 26, height()), Qt::AlignVCenter | Qt::AlignLeft,
               LogoText);
}

TKXMStatusWarning::TKXMStatusWarning(QWidget *parent) : QWidget(parent) {}

void TKXMStatusWarning::SetWarnings(const QString &warnings)
{
    // The same text again changes nothing: the tool tip is not reset and no repaint is asked for.
    if (warnings == m_warnings)
        return;
    m_warnings = warnings;
    setToolTip(warnings);
    update();
}

void TKXMStatusWarning::paintEvent(QPaintEvent *)
{
    // With no warnings the widget paints nothing and stays blank.
    if (m_warnings.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For a 20x20 widget, r runs from (2,3) to (18,17), so the triangle has its apex at (10,3) and
    // its base at y = 16.
    const QRectF r = QRectF(rect()).adjusted(2, 3, -2, -3);
    const QPolygonF triangle({QPointF(r.left(), r.bottom() - 1), QPointF(r.center().x(), r.top()),
                              QPointF(r.right(), r.bottom() - 1)});
    p.setPen(QColor(0x3b, 0x3b, 0x3b));
    p.setBrush(QColor(0xff, 0xff, 0x00));
    p.drawPolygon(triangle);
    QFont f = font();
    f.setPointSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    // The text box is moved 2 px down so the "!" sits in the wider, lower part of the triangle.
    p.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
}

void TKXMFilterCombo::showPopup()
{
    // Qt opens the list through showPopup both by mouse and by keyboard, so the items the callback
    // adds are in place before the list appears. Without a callback the list opens as it is.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}
