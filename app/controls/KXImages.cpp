/*
 * Draws a fixed set of twenty line icons with QPainter on a 24-unit grid and hands them out as
 * QIcons whose engine renders each request at its exact pixel size. A name's position in
 * ImageNames is both the TImage value DrawImage switches on and the index the engine keeps, so the
 * name list and the enum must stay in the same order. TKXDMImages also sizes tool-button glyphs
 * from button height and dpi, and reruns that over every tool button of the active window whenever
 * the application's focus window changes.
 */
#include "app/controls/KXImages.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cstdint>
#include <tuple>

namespace {

// Every icon is designed on a grid of 24 x 24 units and drawn at the size asked.
constexpr qreal Grid = 24.0;

// Line colours of the engine: Light in the normal modes and Dimmed in the disabled one; Accent and
// DarkRed fill the folder and project images whatever the mode.
const QColor Light(0xE6, 0xE6, 0xE6);
const QColor Dimmed(0x80, 0x80, 0x80);
const QColor Accent(0x5B, 0x7D, 0x9D);
const QColor DarkRed(0x9B, 0x1C, 0x1C);

// Each entry's position is its index in TKXDMImages::ImageNames and the number DrawImage receives,
// so adding or moving one needs the same change in that list and in ImageCount.
enum TImage {
    imCloseX,
    imOpen,
    imSave,
    imPrinter,
    imRefresh,
    imTimer,
    imPen,
    imFullScreen,
    imTreeLine,
    imTreeCollapsed,
    imTreeExpanded,
    imProject,
    imMultiProject,
    imFeatureBox,
    imNew,
    imTrash,
    imExport,
    imFontColor,
    imColorBucket,
    imUndo,
};

// Every line uses round caps and joins, so stroke ends and polygon corners stay rounded at any
// scale; the width is in grid units, 2 by default.
QPen Stroke(const QColor &colour, qreal width = 2.0)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws only the two barbs of an arrow at `tip`, each `length` long and turned 35 degrees to
// either side of the line back toward `from`; the shaft is left to the caller. For the undo image,
// tip (5, 10) and from (15, 10) give a back line at angle 0, so the barbs run at 35 and -35
// degrees.
void DrawArrowHead(QPainter &p, QPointF tip, QPointF from, qreal length = 4.5)
{
    const QLineF back(tip, from);
    QLineF side1 = back;
    side1.setLength(length);
    side1.setAngle(back.angle() + 35);
    QLineF side2 = back;
    side2.setLength(length);
    side2.setAngle(back.angle() - 35);
    p.drawLine(side1);
    p.drawLine(side2);
}

// Draws image `index` on the 24-unit grid with `ink` as its line colour.
void DrawImage(QPainter &p, int index, const QColor &ink)
{
    // Each image starts from a 2-unit stroke in `ink` with no fill; cases that fill or thin their
    // lines set that themselves, and the engine restores the painter state afterwards.
    p.setPen(Stroke(ink));
    p.setBrush(Qt::NoBrush);
    // An index outside the enum matches no case and draws nothing; TKXDMImages::Icon checks the
    // range before an engine is made.
    switch (TImage(index)) {
    case imCloseX:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case imOpen:
        p.drawPolyline(
            QPolygonF{QPointF(3, 19), QPointF(3, 5), QPointF(9, 5), QPointF(11, 7), QPointF(18, 7), QPointF(18, 10)});
        p.drawPolygon(QPolygonF{QPointF(3, 19), QPointF(7, 10), QPointF(22, 10), QPointF(18, 19)});
        break;
    case imSave:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case imPrinter:
        p.drawRect(QRectF(7, 3, 10, 6));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 14, 10, 7));
        p.drawPoint(QPointF(17.5, 12));
        break;
    case imRefresh: {
        // Qt measures arc angles in sixteenths of a degree: the arc starts at 30 degrees and
        // sweeps 280, leaving an 80-degree gap where the arrow tip sits near the arc's start.
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 280 * 16);
        const QPointF tip(18.9, 8.5);
        p.drawLine(tip, QPointF(19.5, 3.5));
        p.drawLine(tip, QPointF(14.5, 8.8));
        break;
    }
    case imTimer:
        p.drawEllipse(QRectF(4, 6, 16, 16));
        p.drawLine(QPointF(10, 2.5), QPointF(14, 2.5));
        p.drawLine(QPointF(12, 2.5), QPointF(12, 6));
        p.drawLine(QPointF(12, 14), QPointF(12, 9.5));
        p.drawLine(QPointF(12, 14), QPointF(15.5, 14));
        break;
    case imPen:
        p.drawPolygon(QPolygonF{QPointF(15, 4), QPointF(20, 9), QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)});
        p.drawLine(QPointF(12.5, 6.5), QPointF(17.5, 11.5));
        break;
    case imFullScreen:
        // One bracket per corner: dx and dy are +1 or -1, so both 5-unit arms point into the
        // square.
        for (const auto &[corner, dx, dy] : {std::tuple{QPointF(4, 4), 1, 1}, std::tuple{QPointF(20, 4), -1, 1},
                                             std::tuple{QPointF(4, 20), 1, -1}, std::tuple{QPointF(20, 20), -1, -1}}) {
            p.drawLine(corner, corner + QPointF(5 * dx, 0));
            p.drawLine(corner, corner + QPointF(0, 5 * dy));
        }
        break;
    case imTreeLine: {
        // Flat caps keep the dots of the dotted pen apart; the vertical line spans the full 24
        // units from the top edge to the bottom edge.
        QPen dotted = Stroke(ink, 1.5);
        dotted.setStyle(Qt::DotLine);
        dotted.setCapStyle(Qt::FlatCap);
        p.setPen(dotted);
        p.drawLine(QPointF(12, 0), QPointF(12, 24));
        p.drawLine(QPointF(12, 12), QPointF(22, 12));
        break;
    }
    case imTreeCollapsed: {
        // A closed folder: tab and body, filled in the accent colour.
        p.setPen(Stroke(ink, 1.5));
        p.setBrush(Accent);
        p.drawPolygon(QPolygonF{QPointF(2.5, 5), QPointF(9, 5), QPointF(11, 7.5), QPointF(21.5, 7.5),
                                QPointF(21.5, 19.5), QPointF(2.5, 19.5)});
        p.drawLine(QPointF(2.5, 10), QPointF(21.5, 10));
        break;
    }
    case imTreeExpanded: {
        // An open folder: its back, and the front flap tilted open before it.
        p.setPen(Stroke(ink, 1.5));
        // The back is filled a shade darker than the front flap so the two parts stay distinct
        // where they overlap.
        p.setBrush(Accent.darker(140));
        p.drawPolygon(QPolygonF{QPointF(2.5, 19.5), QPointF(2.5, 5), QPointF(9, 5), QPointF(11, 7.5),
                                QPointF(18.5, 7.5), QPointF(18.5, 10)});
        p.setBrush(Accent);
        p.drawPolygon(QPolygonF{QPointF(2.5, 19.5), QPointF(6.5, 10), QPointF(22.5, 10), QPointF(18.5, 19.5)});
        break;
    }
    case imProject:
    case imMultiProject: {
        // The multi-project image first draws a second card behind and above, then a front card
        // smaller than the single one that covers part of it.
        const bool several = index == imMultiProject;
        if (several) {
            p.setPen(Stroke(Light, 1.5));
            p.setBrush(Accent.darker(130));
            p.drawRoundedRect(QRectF(7, 2, 15, 15), 2.5, 2.5);
        }
        const QRectF box = several ? QRectF(2, 7, 15, 15) : QRectF(3, 3, 18, 18);
        p.setPen(Stroke(Light, 1.5));
        p.setBrush(several ? Accent : DarkRed);
        p.drawRoundedRect(box, 2.5, 2.5);
        // The pixel size is in grid units, because the painter is already scaled: at a 48-pixel
        // icon the 10-unit letters come out 20 pixels high.
        QFont font(QStringLiteral("Sans Serif"));
        font.setBold(true);
        font.setPixelSize(several ? 8 : 10);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("KX"));
        break;
    }
    case imFeatureBox:
        p.drawRect(QRectF(3, 4, 18, 16));
        p.drawLine(QPointF(3, 9), QPointF(21, 9));
        p.setPen(Stroke(ink, 1.5));
        p.drawLine(QPointF(6, 13), QPointF(18, 13));
        p.drawLine(QPointF(6, 16.5), QPointF(14, 16.5));
        break;
    case imNew:
        p.drawPolygon(QPolygonF{QPointF(5, 3), QPointF(14, 3), QPointF(19, 8), QPointF(19, 21), QPointF(5, 21)});
        p.drawLine(QPointF(12, 10), QPointF(12, 18));
        p.drawLine(QPointF(8, 14), QPointF(16, 14));
        break;
    case imTrash:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(9, 6), QPointF(10, 3));
        p.drawLine(QPointF(10, 3), QPointF(14, 3));
        p.drawLine(QPointF(14, 3), QPointF(15, 6));
        p.drawPolyline(QPolygonF{QPointF(6, 6), QPointF(7, 21), QPointF(17, 21), QPointF(18, 6)});
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case imExport:
        p.drawPolyline(QPolygonF{QPointF(10, 4), QPointF(4, 4), QPointF(4, 20), QPointF(20, 20), QPointF(20, 14)});
        p.drawLine(QPointF(11, 13), QPointF(20, 4));
        DrawArrowHead(p, QPointF(20, 4), QPointF(11, 13), 6);
        break;
    case imFontColor: {
        p.drawLine(QPointF(6, 16), QPointF(12, 3));
        p.drawLine(QPointF(12, 3), QPointF(18, 16));
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        // fillRect ignores the pen and brush, so this band keeps its own colour in every mode;
        // only the engine's opacity fades it when disabled.
        p.fillRect(QRectF(3, 18.5, 18, 3.5), QColor(0xE8, 0x11, 0x23));
        break;
    }
    case imColorBucket: {
        p.drawPolygon(QPolygonF{QPointF(10, 3), QPointF(18, 11), QPointF(11, 18), QPointF(3, 10)});
        // The drop has its own stroke and fill colour, independent of `ink`.
        p.setPen(Stroke(QColor(0x00, 0xBF, 0xFF), 1.5));
        p.setBrush(QColor(0x00, 0xBF, 0xFF));
        QPainterPath drop;
        drop.moveTo(20, 13);
        drop.cubicTo(22.5, 17, 22.5, 20, 20, 20);
        drop.cubicTo(17.5, 20, 17.5, 17, 20, 13);
        p.drawPath(drop);
        break;
    }
    case imUndo: {
        QPainterPath arc;
        arc.moveTo(5, 10);
        arc.lineTo(15, 10);
        arc.cubicTo(22, 10, 22, 20, 15, 20);
        arc.lineTo(10, 20);
        p.drawPath(arc);
        DrawArrowHead(p, QPointF(5, 10), QPointF(15, 10), 5);
        break;
    }
    }
}

// Draws one image of the collection at exactly the pixel size asked, so it is
// never a scaled bitmap.
class TKXImageEngine : public QIconEngine
{
public:
    explicit TKXImageEngine(int index, int onIndex = -1) : m_index(index), m_onIndex(onIndex) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The image is drawn in the largest square that fits the rect, centred along the longer
        // side; an empty rect draws nothing. A 32 x 24 rect gives side 24, a 4-pixel shift to the
        // right and a scale of 1.
        const qreal side = qMin(rect.width(), rect.height());
        if (side <= 0)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / Grid, side / Grid);
        // Disabled: the same picture, faded, also where it has colours of its own.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.45);
        // The On state draws the second image only when one was given; an `m_onIndex` of -1 falls
        // back to the Off image.
        DrawImage(*painter, state == QIcon::On && m_onIndex >= 0 ? m_onIndex : m_index,
                  mode == QIcon::Disabled ? Dimmed : Light);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Filled with transparency first, because paint leaves everything outside the centred
        // square untouched.
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    // Every asked size is drawn exactly, so the icon never reports a smaller size to be scaled up.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    // A copied engine must carry both indexes, or the copy would lose its On image.
    QIconEngine *clone() const override { return new TKXImageEngine(m_index, m_onIndex); }
    QString key() const override { return QStringLiteral("TKXImageEngine"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Only the sizes offered to callers that enumerate them; paint and pixmap accept any size.
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

private:
    int m_index;
    int m_onIndex; // the image of the On state; -1: the same in both states
};

} // namespace

int ScaledGlyphSize(int height, int dpi)
{
    // Example: a 30-pixel button gives 24, and at 144 dpi 24 * 144 / 96 = 36; a 50-pixel button is
    // capped at 32; a 7-pixel one gives 0. The product is taken in 64 bits, so the multiplication
    // cannot overflow.
    const int size = qMin(32, (height / 8) * 8);
    if (size <= 0)
        return 0;
    return int(std::int64_t(size) * dpi / 96);
}

TKXDMImages::TKXDMImages(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("KXDMImages"));
    // Outside a GUI application the cast fails and no hook is made, so glyphs are then scaled only
    // by explicit calls.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::focusWindowChanged, this, &TKXDMImages::ActiveFormChange);
}

const QStringList &TKXDMImages::ImageNames()
{
    // Built once on first use; its order must match TImage, because a name's position is the image
    // drawn for it.
    static const QStringList names{
        QStringLiteral("Large Icons\\CloseX negative"),
        QStringLiteral("Large Icons\\Open negative"),
        QStringLiteral("Large Icons\\Save negative"),
        QStringLiteral("Large Icons\\Printer negative"),
        QStringLiteral("Large Icons\\Refresh negative"),
        QStringLiteral("Large Icons\\Timer negative"),
        QStringLiteral("Large Icons\\Pen negative"),
        QStringLiteral("Large Icons\\FullScreen negative"),
        QStringLiteral("Tree Icons\\Tree Line negative"),
        QStringLiteral("Tree Icons\\Tree Collapsed negative"),
        QStringLiteral("Tree Icons\\Tree Expanded negative"),
        QStringLiteral("Tree Icons\\KX dark_red"),
        QStringLiteral("Tree Icons\\Trovane"),
        QStringLiteral("Objects\\Obj FeatureBox negative"),
        QStringLiteral("New negativ"),
        QStringLiteral("Large Icons\\Trash negative"),
        QStringLiteral("Large Icons\\Export negative"),
        QStringLiteral("16x16\\Tool-font color"),
        QStringLiteral("16x16\\Tool-color bucket"),
        QStringLiteral("Undo negativ"),
    };
    return names;
}

// The comparison is exact, so letter case, blanks and backslashes must match the list.
int TKXDMImages::IndexOf(const QString &name) { return int(ImageNames().indexOf(name)); }

QIcon TKXDMImages::Icon(int index)
{
    if (index < 0 || index >= ImageCount)
        return QIcon();
    return QIcon(new TKXImageEngine(index));
}

QIcon TKXDMImages::Icon(const QString &name) { return Icon(IndexOf(name)); }

QIcon TKXDMImages::Icon(const QString &off, const QString &on)
{
    const int offIndex = IndexOf(off);
    const int onIndex = IndexOf(on);
    // Both names must be known: an icon with only one of its two states is never made.
    if (offIndex < 0 || onIndex < 0)
        return QIcon();
    return QIcon(new TKXImageEngine(offIndex, onIndex));
}

void TKXDMImages::ScaleButtonGlyph(QToolButton *Button, int dpi)
{
    if (!Button)
        return;
    // The side comes from the button's current height, so this should run once layout has given
    // the button its height.
    const int side = ScaledGlyphSize(Button->height(), dpi);
    // A side of 0 sets a zero icon size, which hides the glyph of a button lower than 8 pixels.
    Button->setIconSize(QSize(side, side));
}

void TKXDMImages::ScaleFormGlyphs(QWidget *form, int dpi)
{
    if (!form)
        return;
    for (QToolButton *button : form->findChildren<QToolButton *>()) {
        // A tool bar sizes its own buttons' icons.
        if (qobject_cast<QToolBar *>(button->parentWidget()))
            continue;
        ScaleButtonGlyph(button, dpi);
    }
}

// Runs on every change of the focus window; when no window of the application is active, nothing
// happens.
void TKXDMImages::ActiveFormChange()
{
    // Logical pixels: the class library multiplies by the screen's pixel ratio itself.
    if (QWidget *form = QApplication::activeWindow())
        ScaleFormGlyphs(form, form->logicalDpiX());
}
