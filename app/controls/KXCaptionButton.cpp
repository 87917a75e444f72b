#include "app/controls/KXCaptionButton.h"

#include <QEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>

namespace {

constexpr int LeastLetters = 4;

} // namespace

TKXCaptionButton::TKXCaptionButton(QWidget *parent) : QToolButton(parent)
{
    // Checked by the tests that look for cut captions: this one shortens on purpose.
    setProperty("ElidesCaption", true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TKXCaptionButton::minimumSizeHint() const
{
    const QSize full = sizeHint();
    const int caption = fontMetrics().horizontalAdvance(text());
    const int least = fontMetrics().horizontalAdvance(QString(LeastLetters, u'M'));
    return {std::min(full.width(), full.width() - caption + least), full.height()};
}

QString TKXCaptionButton::ShownCaption() const
{
    const QString caption = text();
    const int full = sizeHint().width();
    if (width() >= full)
        return caption;
    // The style's margins around the caption, and a little room the style may take
    // when it draws.
    constexpr int Slack = 4;
    const int overhead = full - fontMetrics().horizontalAdvance(caption) + Slack;
    return fontMetrics().elidedText(caption, Qt::ElideRight, width() - overhead);
}

void TKXCaptionButton::paintEvent(QPaintEvent *event)
{
    if (width() >= sizeHint().width()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = ShownCaption();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void TKXCaptionButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}
