#pragma once
// Texts measured and laid out once and kept, for the drawing layer.
//
// Shaping and laying out a text costs several times what drawing its glyphs does, and
// a page draws the same short texts again and again (axis labels, limits, captions,
// table values), on every repaint and on every mouse move while it is edited. The
// drawing layer therefore keeps, per font and text, what it measured and the layout
// it drew. A kept layout is the one QPainter::drawText makes for the text, and it is
// placed and clipped the way QPainter::drawText does it, so the glyphs land on exactly
// the same device pixels as without the cache.
//
// The caches belong to the GUI thread, where painting happens, and need no lock;
// other threads measure and draw without them. They are emptied when the set of
// installed fonts changes and when the application ends.
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <memory>
#include <vector>

class QFontMetricsF;
class QPainter;
class QRectF;

namespace ZelGraphics {

// What measuring a text yields, in the pixels of the font it was measured with: the
// advance of the widest line (trailing blanks not counted) and the number of lines.
struct TTextExtent
{
    qreal WidestAdvance = 0;
    int LineCount = 0;
};

// The extent of `text` measured with `metrics`.
TTextExtent MeasureText(const QFontMetricsF &metrics, const QString &text);

// The lines of a text as they are measured and drawn: a CR LF, LF or lone CR
// breaks a line.
QStringList TextLines(const QString &text);
// The text with its line breaks as LF.
QString WithUniformLineBreaks(const QString &text);

// A text laid out as QPainter::drawText lays it out: unbounded across, or wrapped at
// a line width.
class TLaidOutText
{
public:
    // `font` is the font as the painter holds it (QPainter::font() after setFont).
    // `wrap` is the wrap mode of the text option and `lineWidth` the width to wrap at,
    // or a negative number for no bound.
    TLaidOutText(const QString &text, const QFont &font, Qt::LayoutDirection direction, QTextOption::WrapMode wrap,
                 qreal lineWidth);

    // Whether a layout stands in exactly for QPainter::drawText with this text and
    // font: not for decorated fonts (Qt draws their lines across a whole line at
    // once), nor for right-to-left text (trailing blanks shift it), nor for texts
    // with length variants.
    static bool StandsIn(const QString &text, const QFont &font, Qt::LayoutDirection direction);

    // Both draw in the painter's pen and transform, as QPainter::drawText draws the
    // text with uniform line breaks (WithUniformLineBreaks).
    // As drawText(rect, alignment | Qt::TextDontClip, text), with Qt::TextWordWrap
    // when the layout has a line width (and the default wrap mode).
    void Draw(QPainter &painter, const QRectF &rect, Qt::Alignment alignment) const;
    // As drawText(rect, text, option) with a text option of this alignment, wrap mode
    // and direction and no tabs: the lines that reach into the rectangle, clipped to
    // it when they overflow it.
    void DrawClipped(QPainter &painter, const QRectF &rect, Qt::Alignment alignment) const;

private:
    static qreal verticalOffset(const QRectF &rect, Qt::Alignment alignment, qreal height);
    // The first `count` lines, aligned as a block of their height.
    void drawLines(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, int count) const;

    QTextLayout m_layout;
    // Per line, the height from the top to its end: the lines with the leading
    // between them, each on a whole pixel.
    std::vector<qreal> m_bottoms;
};

class TTextCache
{
public:
    static TTextCache &Instance();
    // Whether this thread may use the cache: fonts belong to the thread that made
    // them, and the cache to the GUI thread.
    static bool Usable();

    // MeasureText(metrics, text), where the metrics belong to `font`; `fontHash` is
    // qHash(font), passed in because callers keep their fonts.
    TTextExtent Extent(const QFontMetricsF &metrics, const QFont &font, size_t fontHash, const QString &text);

    // The layout of `text`, made on first use (see TLaidOutText). `fontHash` is a
    // hash of the font and anything else that must keep layouts apart.
    const TLaidOutText &Layout(const QFont &font, size_t fontHash, const QString &text, Qt::LayoutDirection direction,
                               QTextOption::WrapMode wrap, qreal lineWidth);

    void Clear();

private:
    TTextCache();
    ~TTextCache();

    struct TData;
    std::unique_ptr<TData> d;
};

} // namespace ZelGraphics
