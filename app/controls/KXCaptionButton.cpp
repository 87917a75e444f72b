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

const TKXCaptionButton::TSizes &TKXCaptionButton::Sizes() const
{
    // Layouts ask for the sizes again and again: they are measured once a caption.
    if (!m_sizes.Valid || m_sizes.Caption != text()) {
        m_sizes.Caption = text();
        m_sizes.OneLine = HintFor(m_sizes.Caption);
        m_sizes.TwoLines = TwoLines();
        m_sizes.TwoLineSize = m_sizes.TwoLines.isEmpty() ? QSize() : HintFor(m_sizes.TwoLines);
        m_sizes.Valid = true;
    }
    return m_sizes;
}

QSize TKXCaptionButton::sizeHint() const
{
    // One line when the row has the room; high enough for two when it has not.
    const TSizes &sizes = Sizes();
    return sizes.TwoLines.isEmpty()
               ? sizes.OneLine
               : QSize(sizes.OneLine.width(), std::max(sizes.OneLine.height(), sizes.TwoLineSize.height()));
}

QSize TKXCaptionButton::minimumSizeHint() const
{
    const QSize full = sizeHint();
    const TSizes &sizes = Sizes();
    if (!sizes.TwoLines.isEmpty())
        return {std::min(full.width(), sizes.TwoLineSize.width()), full.height()};
    const int caption = fontMetrics().horizontalAdvance(text());
    const int least = fontMetrics().horizontalAdvance(QString(LeastLetters, u'M'));
    return {std::min(full.width(), full.width() - caption + least), full.height()};
}

QString TKXCaptionButton::ShownCaption() const
{
    const TSizes &sizes = Sizes();
    if (width() >= sizes.OneLine.width())
        return sizes.Caption;
    if (!sizes.TwoLines.isEmpty() && width() >= sizes.TwoLineSize.width())
        return sizes.TwoLines;
    // The style's margins around the caption, and a little room the style may take
    // when it draws.
    constexpr int Slack = 4;
    const int overhead = sizes.OneLine.width() - fontMetrics().horizontalAdvance(sizes.Caption) + Slack;
    return fontMetrics().elidedText(sizes.Caption, Qt::ElideRight, width() - overhead);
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_sizes.Valid = false;
        updateGeometry();
    }
}
