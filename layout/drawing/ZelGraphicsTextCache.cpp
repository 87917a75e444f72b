/*
 * Measures and lays out texts the way QPainter::drawText does, and keeps the results in two QCache
 * tables keyed by font, text, line width, direction and wrap mode. MeasureText, TextLines and
 * asDrawn all go through WithUniformLineBreaks, so measured and drawn lines split at the same
 * places. TLaidOutText shapes its QTextLayout once and records where each line ends. Draw and
 * DrawClipped then only place those lines by alignment through drawLines. TTextCache::Instance is
 * a function-local singleton that clears itself when the application ends and when the current
 * QGuiApplication's font database changes. Usable tells whether the calling thread is the
 * application's thread, because the caches take no lock.
 */
#include "layout/drawing/ZelGraphicsTextCache.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTextOption>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace ZelGraphics {

namespace {

// Counts up to the last non-blank character, so trailing blanks do not widen a measured line. "ab
// " gives 2, and an empty or all-blank line gives 0.
qsizetype lengthWithoutTrailingBlanks(const QString &line)
{
    qsizetype length = line.size();
    while (length > 0 && line.at(length - 1).isSpace())
        --length;
    return length;
}

// What QPainter::drawText does to a text before laying it out when it neither
// expands tabs nor shows mnemonics: a line break becomes a line separator, a
// carriage return or a tab a blank.
QString asDrawn(const QString &text)
{
    // Line breaks are made uniform first, so a CR LF becomes a single line separator rather than a
    // separator followed by a blank.
    QString drawn = WithUniformLineBreaks(text);
    for (QChar &c : drawn) {
        if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\r' || c == u'\t')
            c = u' ';
    }
    return drawn;
}

// The U+009C that separates the length variants of a text QPainter::drawText chooses from.
constexpr QChar LengthVariantSeparator(0x9C);

// Layouts are far larger than extents; both caches hold what a few pages of charts
// and tables draw.
constexpr qsizetype MaxLayouts = 4096;
constexpr qsizetype MaxExtents = 16384;

struct TTextKey
{
    QFont Font;
    // Compared first in operator== as a cheap reject. Font stays in the key as well, so two fonts
    // whose hashes collide never share a result.
    size_t FontHash = 0;
    QString Text;
    // Extent keys keep these defaults, while layout keys set all three.
    qreal LineWidth = -1;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    QTextOption::WrapMode Wrap = QTextOption::WordWrap;

    friend bool operator==(const TTextKey &a, const TTextKey &b)
    {
        return a.FontHash == b.FontHash && a.LineWidth == b.LineWidth && a.Direction == b.Direction && a.Wrap == b.Wrap
               && a.Text == b.Text && a.Font == b.Font;
    }
};

size_t qHash(const TTextKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.FontHash, key.Text, key.LineWidth, int(key.Direction), int(key.Wrap));
}

} // namespace

TTextExtent MeasureText(const QFontMetricsF &metrics, const QString &text)
{
    // "ab \r\ncde" splits into "ab " and "cde", giving the wider of the advances of "ab" and "cde"
    // and a LineCount of 2. An empty text splits into one empty line: width 0, LineCount 1.
    const QStringList lines = TextLines(text);
    qreal widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line, int(lengthWithoutTrailingBlanks(line))));
    return {widest, int(lines.size())};
}

QStringList TextLines(const QString &text) { return WithUniformLineBreaks(text).split(QLatin1Char('\n')); }

QString WithUniformLineBreaks(const QString &text)
{
    // Without a CR the text is returned as it is, with no copy.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString uniform = text;
    // CR LF must be replaced before a lone CR; in the other order "a\r\nb" would become "a\n\nb",
    // with an extra empty line.
    uniform.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    uniform.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return uniform;
}

// --- TLaidOutText ---------------------------------------------------------------------------

TLaidOutText::TLaidOutText(const QString &text, const QFont &font, Qt::LayoutDirection direction,
                           QTextOption::WrapMode wrap, qreal lineWidth)
    : m_layout(asDrawn(text), font)
{
    QTextOption option;
    option.setWrapMode(wrap);
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft); // the alignment places the lines when they are drawn
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true); // keeps the shaped glyphs for drawing

    // As QPainter::drawText: lines follow each other with the font's leading, each
    // starting on a whole pixel.
    const qreal leading = QFontMetricsF(font).leading();
    // A negative lineWidth lays out against a very large width, so lines break only at line
    // separators.
    const qreal width = lineWidth < 0 ? qreal(0x01000000) : lineWidth;
    qreal height = -leading;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        m_bottoms.push_back(height);
    }
    m_layout.endLayout();
}

bool TLaidOutText::StandsIn(const QString &text, const QFont &font, Qt::LayoutDirection direction)
{
    if (font.underline() || font.strikeOut() || font.overline())
        return false;
    // For Qt::LayoutDirectionAuto, the text itself decides whether it is right-to-left.
    if (direction == Qt::RightToLeft || (direction != Qt::LeftToRight && text.isRightToLeft()))
        return false;
    return !text.contains(LengthVariantSeparator);
}

void TLaidOutText::Draw(QPainter &painter, const QRectF &rect, Qt::Alignment alignment) const
{
    drawLines(painter, rect, alignment, int(m_bottoms.size()));
}

void TLaidOutText::DrawClipped(QPainter &painter, const QRectF &rect, Qt::Alignment alignment) const
{
    // The lines that reach into the rectangle: Qt stops at the first one ending at or
    // below its bottom.
    int count = 0;
    qreal width = 0;
    while (count < int(m_bottoms.size())) {
        width = std::max(width, m_layout.lineAt(count).naturalTextWidth());
        if (m_bottoms[size_t(count++)] >= rect.height())
            break;
    }
    if (count == 0)
        return;
    const qreal height = m_bottoms[size_t(count - 1)];
    qreal xOffset = 0;
    if (alignment & Qt::AlignRight)
        xOffset = rect.width() - width;
    else if (alignment & Qt::AlignHCenter)
        xOffset = (rect.width() - width) / 2;
    const QRectF bounds(rect.x() + xOffset, rect.y() + verticalOffset(rect, alignment, height), width, height);
    // When the drawn block lies inside the rectangle, the painter's save, clip and restore are
    // skipped.
    if (rect.contains(bounds)) {
        drawLines(painter, rect, alignment, count);
        return;
    }
    // save and restore keep the added clip from outliving this draw.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    drawLines(painter, rect, alignment, count);
    painter.restore();
}

qreal TLaidOutText::verticalOffset(const QRectF &rect, Qt::Alignment alignment, qreal height)
{
    // Bottom wins over vertical centre, and top is the default. The offset is negative when the
    // text is taller than the rectangle.
    if (alignment & Qt::AlignBottom)
        return rect.height() - height;
    if (alignment & Qt::AlignVCenter)
        return (rect.height() - height) / 2;
    return 0;
}

void TLaidOutText::drawLines(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, int count) const
{
    if (count == 0)
        return;
    // Aligns by the bottom of the last line drawn, so a clipped block is placed as a block of
    // count lines, not of the whole layout.
    const qreal yOffset = verticalOffset(rect, alignment, m_bottoms[size_t(count - 1)]);
    for (int i = 0; i < count; ++i) {
        const QTextLine line = m_layout.lineAt(i);
        const qreal advance = line.horizontalAdvance();
        qreal xOffset = 0;
        if (alignment & Qt::AlignRight)
            xOffset = rect.width() - advance;
        else if (alignment & Qt::AlignHCenter)
            xOffset = (rect.width() - advance) / 2;
        line.draw(&painter, QPointF(rect.x() + xOffset, rect.y() + yOffset));
    }
}

// --- TTextCache -------------------------------------------------------------------------------

struct TTextCache::TData
{
    // Each insert uses QCache's default cost of 1, so the limits count entries. The cache owns its
    // objects and deletes those it evicts.
    QCache<TTextKey, TTextExtent> Extents{MaxExtents};
    QCache<TTextKey, TLaidOutText> Layouts{MaxLayouts};
    QPointer<QGuiApplication> WatchedApplication;
};

namespace {

// Set once a post routine is registered for the current application, and cleared when that routine
// runs.
bool clearAtExitRegistered = false;

void clearTextCacheAtExit()
{
    // Kept layouts hold font engines, which must go before the application does.
    TTextCache::Instance().Clear();
    clearAtExitRegistered = false; // a later application registers again
}

} // namespace

TTextCache &TTextCache::Instance()
{
    static TTextCache cache;
    if (!clearAtExitRegistered) {
        clearAtExitRegistered = true;
        // qAddPostRoutine runs the routine while the QCoreApplication is destroyed.
        qAddPostRoutine(clearTextCacheAtExit);
    }
    // The QPointer turns null once the watched application is gone, so a later QGuiApplication is
    // connected again. No connection is made while the application is closing down. Using qGuiApp
    // as the context ends the connection together with the application.
    if (qGuiApp && !QCoreApplication::closingDown() && cache.d->WatchedApplication != qGuiApp) {
        cache.d->WatchedApplication = qGuiApp;
        // Fonts added or removed change what a family resolves to.
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { Instance().Clear(); });
    }
    return cache;
}

bool TTextCache::Usable()
{
    const QCoreApplication *application = QCoreApplication::instance();
    // False when no application exists.
    return application && QThread::currentThread() == application->thread();
}

TTextCache::TTextCache() : d(std::make_unique<TData>()) {}

TTextCache::~TTextCache() = default;

void TTextCache::Clear()
{
    d->Extents.clear();
    d->Layouts.clear();
}

TTextExtent TTextCache::Extent(const QFontMetricsF &metrics, const QFont &font, size_t fontHash, const QString &text)
{
    // The key leaves line width, direction and wrap at their defaults. The metrics are taken to
    // belong to font.
    TTextKey key{font, fontHash, text};
    if (const TTextExtent *known = d->Extents.object(key))
        return *known;
    const TTextExtent extent = MeasureText(metrics, text);
    // The copy is returned, not the cached object, so a later eviction cannot affect the caller.
    d->Extents.insert(std::move(key), new TTextExtent(extent));
    return extent;
}

const TLaidOutText &TTextCache::Layout(const QFont &font, size_t fontHash, const QString &text,
                                       Qt::LayoutDirection direction, QTextOption::WrapMode wrap, qreal lineWidth)
{
    TTextKey key{font, fontHash, text, lineWidth, direction, wrap};
    if (const TLaidOutText *known = d->Layouts.object(key))
        return *known;
    auto *laidOut = new TLaidOutText(text, font, direction, wrap, lineWidth);
    // The returned reference points into the cache, which deletes the object when it is evicted by
    // later inserts or by Clear. The reference is valid only until then.
    d->Layouts.insert(std::move(key), laidOut); // stays: the cost of one is far below the limit
    return *laidOut;
}

} // namespace ZelGraphics
