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

QSize TKXCaptionButton::HintFor(const QString &caption) const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = caption;
    const QFontMetrics metrics = fontMetrics();
    QSize size = metrics.size(Qt::TextShowMnemonic, caption);
    size.setWidth(size.width() + metrics.horizontalAdvance(u' ') * 2);
    option.rect.setSize(size);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, size, this);
}

QString TKXCaptionButton::TwoLines() const
{
    // Broken at the blank, or after the hyphen, that makes the longer line shortest.
    const QString caption = text();
    const QFontMetrics metrics = fontMetrics();
    QString best;
    int bestWidth = metrics.horizontalAdvance(caption);
    for (qsizetype at = 1; at < caption.size() - 1; ++at) {
        if (caption[at] != u' ' && caption[at - 1] != u'-')
            continue;
        const QString first = caption.left(at).trimmed();
        const QString second = caption.mid(at).trimmed();
        const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = first + u'\n' + second;
        }
    }
    return best;
}

QSize TKXCaptionButton::sizeHint() const
{
    // One line when the row has the room; high enough for two when it has not.
    const QSize oneLine = HintFor(text());
    const QString twoLines = TwoLines();
    return twoLines.isEmpty() ? oneLine : QSize(oneLine.width(), std::max(oneLine.height(), HintFor(twoLines).height()));
}

QSize TKXCaptionButton::minimumSizeHint() const
{
    const QSize full = sizeHint();
    const QString twoLines = TwoLines();
    if (!twoLines.isEmpty())
        return {std::min(full.width(), HintFor(twoLines).width()), full.height()};
    const int caption = fontMetrics().horizontalAdvance(text());
    const int least = fontMetrics().horizontalAdvance(QString(LeastLetters, u'M'));
    return {std::min(full.width(), full.width() - caption + least), full.height()};
}

QString TKXCaptionButton::ShownCaption() const
{
    const QString caption = text();
    if (width() >= HintFor(caption).width())
        return caption;
    const QString twoLines = TwoLines();
    if (!twoLines.isEmpty() && width() >= HintFor(twoLines).width())
        return twoLines;
    // The style's margins around the caption, and a little room the style may take
    // when it draws.
    constexpr int Slack = 4;
    const int overhead = HintFor(caption).width() - fontMetrics().horizontalAdvance(caption) + Slack;
    return fontMetrics().elidedText(caption, Qt::ElideRight, width() - overhead);
}

void TKXCaptionButton::paintEvent(QPaintEvent *)
{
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
