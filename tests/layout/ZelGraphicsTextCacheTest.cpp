#include "layout/ZelGraphicsTextCache.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace ZelGraphics;

namespace {

// The painter state the drawing layer draws text with: its hints, a font at a large
// reference size and a transform that scales it onto the page.
struct TextScene
{
    QString Text;
    QFont Font;
    Qt::Alignment Alignment;
    QRectF Rect;
    QTransform Transform;
    qreal LineWidth = -1; // wraps the text when not negative
};

QImage drawn(const TextScene &scene, bool fromLayout)
{
    QImage page(320, 200, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setWorldTransform(scene.Transform);
    painter.setFont(scene.Font);
    painter.setPen(QColor(20, 40, 160, 200));
    if (fromLayout) {
        TLaidOutText(scene.Text, painter.font(), painter.layoutDirection(), scene.LineWidth)
            .Draw(painter, scene.Rect, scene.Alignment);
    } else {
        const int wrap = scene.LineWidth >= 0 ? Qt::TextWordWrap : 0;
        painter.drawText(scene.Rect, int(scene.Alignment) | Qt::TextDontClip | wrap,
                         WithUniformLineBreaks(scene.Text));
    }
    return page;
}

QFont referenceFont(const QString &family, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(256);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

// A kept layout must put every glyph where QPainter::drawText puts it: texts of one
// and more lines (every kind of break), blanks at both ends, tabs, ligatures and
// kerning pairs, accents, other scripts, in several fonts, at every alignment, at
// fractional positions and scales, unbounded and wrapped.
TEST(TextLayouts, DrawExactlyAsThePainterDrawsText)
{
    const QStringList pieces = {"0",    "1",  "2.5",    "-10.00", "100%",  "Cpk", "NOK ", " ", "  ",
                                "Gap",  "\n", "\r\n",   "\r",     "\t",    "ÄÖü", "W",    "fi", "AV",
                                "漢字", "x̃", "Tg",     "P12_Flush long words to wrap"};
    const QStringList families = {"Arial", "Times New Roman", "Courier New", "DejaVu Sans"};
    const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    QRandomGenerator random(4711);
    for (int i = 0; i < 400; ++i) {
        TextScene scene;
        for (int n = 1 + int(random.bounded(5)); n > 0; --n)
            scene.Text += pieces[random.bounded(int(pieces.size()))];
        scene.Font = referenceFont(families[random.bounded(int(families.size()))], random.bounded(3) == 0,
                                   random.bounded(4) == 0);
        scene.Alignment = horizontal[random.bounded(3)] | vertical[random.bounded(3)];
        const double scale = 0.02 + random.generateDouble() * 0.2;
        scene.Transform = QTransform::fromScale(scale, scale)
                        * QTransform::fromTranslate(random.generateDouble() * 20, random.generateDouble() * 20);
        scene.Rect = QRectF(random.generateDouble() * 1000, random.generateDouble() * 600,
                            random.bounded(4) == 0 ? 0 : random.generateDouble() * 1500,
                            random.generateDouble() * 600);
        if (random.bounded(3) == 0)
            scene.LineWidth = scene.Rect.width();
        SCOPED_TRACE(testing::Message() << "text " << i << ": \"" << scene.Text.toStdString() << "\" in "
                                        << scene.Font.family().toStdString());
        ASSERT_EQ(drawn(scene, true), drawn(scene, false));
    }
}

TEST(TextLayouts, StandInOnlyWherePlacedAlike)
{
    QFont plain = referenceFont("Arial", false, false);
    EXPECT_TRUE(TLaidOutText::StandsIn("Cpk 1.33", plain, Qt::LayoutDirectionAuto));
    EXPECT_TRUE(TLaidOutText::StandsIn("Cpk 1.33", plain, Qt::LeftToRight));
    // Qt moves right-to-left text by its trailing blanks when aligning it.
    EXPECT_FALSE(TLaidOutText::StandsIn(QString::fromUtf8("שלום "), plain, Qt::LayoutDirectionAuto));
    EXPECT_FALSE(TLaidOutText::StandsIn("Cpk", plain, Qt::RightToLeft));
    // Text with length variants.
    EXPECT_FALSE(TLaidOutText::StandsIn(QStringLiteral("long\x9C") + "short", plain, Qt::LeftToRight));
    // Decorations are drawn across the line.
    for (const auto decorate : {&QFont::setUnderline, &QFont::setStrikeOut, &QFont::setOverline}) {
        QFont decorated = plain;
        (decorated.*decorate)(true);
        EXPECT_FALSE(TLaidOutText::StandsIn("Cpk", decorated, Qt::LeftToRight));
    }
}

TEST(TextLayouts, KeptPerFontTextAndWidth)
{
    TTextCache &cache = TTextCache::Instance();
    const QFont arial = referenceFont("Arial", false, false);
    const QFont bold = referenceFont("Arial", true, false);
    const TLaidOutText &first = cache.Layout(arial, qHash(arial), "3.50", Qt::LeftToRight, -1);
    EXPECT_EQ(&first, &cache.Layout(arial, qHash(arial), "3.50", Qt::LeftToRight, -1));
    EXPECT_NE(&first, &cache.Layout(bold, qHash(bold), "3.50", Qt::LeftToRight, -1));
    EXPECT_NE(&first, &cache.Layout(arial, qHash(arial), "3.51", Qt::LeftToRight, -1));
    EXPECT_NE(&first, &cache.Layout(arial, qHash(arial), "3.50", Qt::LeftToRight, 100));

    const QFontMetricsF metrics(arial);
    const TTextExtent extent = cache.Extent(metrics, arial, qHash(arial), "ab  \r\nabcd\rx");
    EXPECT_EQ(extent.LineCount, 3);
    EXPECT_DOUBLE_EQ(extent.WidestAdvance, metrics.horizontalAdvance("abcd"));
    EXPECT_DOUBLE_EQ(cache.Extent(metrics, arial, qHash(arial), "abcd   ").WidestAdvance,
                     metrics.horizontalAdvance("abcd"));
}
