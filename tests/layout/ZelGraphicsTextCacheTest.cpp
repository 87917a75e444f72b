#include "layout/drawing/ZelGraphicsTextCache.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ZelGraphics;

namespace {

// The painter state the drawing layer draws text with: its hints, a font at a large
// reference size and a transform that scales it onto the page.
struct TextScene
{
    enum TForm {
        Unbounded, // aligned on the rectangle, not wrapped, not clipped
        Wrapped,   // wrapped at the rectangle's width, not clipped
        Clipped,   // wrapped at the rectangle's width and clipped to it
    };
    QString Text;
    QFont Font;
    Qt::Alignment Alignment;
    QRectF Rect;
    QTransform Transform;
    TForm Form = Unbounded;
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
    const QString text = WithUniformLineBreaks(scene.Text);
    const qreal width = std::max<qreal>(0, scene.Rect.width());
    if (scene.Form == TextScene::Clipped) {
        QTextOption option(scene.Alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        if (fromLayout)
            TLaidOutText(scene.Text, painter.font(), option.textDirection(), option.wrapMode(), width)
                .DrawClipped(painter, scene.Rect, scene.Alignment);
        else
            painter.drawText(scene.Rect, text, option);
        return page;
    }
    const bool wrapped = scene.Form == TextScene::Wrapped;
    if (fromLayout)
        TLaidOutText(scene.Text, painter.font(), painter.layoutDirection(), QTextOption::WordWrap, wrapped ? width : -1)
            .Draw(painter, scene.Rect, scene.Alignment);
    else
        painter.drawText(scene.Rect, int(scene.Alignment) | Qt::TextDontClip | (wrapped ? Qt::TextWordWrap : 0), text);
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
// fractional positions and scales, unbounded, wrapped, and wrapped and clipped to
// rectangles both larger and smaller than the text.
TEST(TextLayouts, DrawExactlyAsThePainterDrawsText)
{
    const QStringList pieces = {"0",
                                "1",
                                "2.5",
                                "-10.00",
                                "100%",
                                "Cpk",
                                "NOK ",
                                " ",
                                "  ",
                                "Gap",
                                "\n",
                                "\r\n",
                                "\r",
                                "\t",
                                "ÄÖü",
                                "W",
                                "fi",
                                "AV",
                                "漢字",
                                "x̃",
                                "Tg",
                                "P12_Flush long words to wrap",
                                "Karosseriespaltmaßprüfung"};
    const QStringList families = {"Arial", "Times New Roman", "Courier New", "DejaVu Sans"};
    const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    QRandomGenerator random(4711);
    for (int i = 0; i < 600; ++i) {
        TextScene scene;
        for (int n = 1 + int(random.bounded(5)); n > 0; --n)
            scene.Text += pieces[random.bounded(int(pieces.size()))];
        scene.Font = referenceFont(families[random.bounded(int(families.size()))], random.bounded(3) == 0,
                                   random.bounded(4) == 0);
        scene.Alignment = horizontal[random.bounded(3)] | vertical[random.bounded(3)];
        const double scale = 0.02 + random.generateDouble() * 0.2;
        scene.Transform = QTransform::fromScale(scale, scale)
                          * QTransform::fromTranslate(random.generateDouble() * 20, random.generateDouble() * 20);
        scene.Form = TextScene::TForm(random.bounded(3));
        scene.Rect = QRectF(random.generateDouble() * 1000, random.generateDouble() * 600,
                            random.bounded(4) == 0 ? 0 : random.generateDouble() * 1500, random.generateDouble() * 600);
        if (scene.Form == TextScene::Clipped) {
            scene.Text.remove(u'\t'); // Qt expands tabs there; such texts are not kept
            if (scene.Rect.width() == 0)
                scene.Rect.setWidth(1 + random.generateDouble() * 1500);
            if (scene.Text.isEmpty())
                scene.Text = "Gap";
        }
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
    const auto layout = [&cache](const QFont &font, const QString &text, QTextOption::WrapMode wrap, qreal width) {
        return &cache.Layout(font, qHash(font), text, Qt::LeftToRight, wrap, width);
    };
    const TLaidOutText *first = layout(arial, "3.50", QTextOption::WordWrap, -1);
    EXPECT_EQ(first, layout(arial, "3.50", QTextOption::WordWrap, -1));
    EXPECT_NE(first, layout(bold, "3.50", QTextOption::WordWrap, -1));
    EXPECT_NE(first, layout(arial, "3.51", QTextOption::WordWrap, -1));
    EXPECT_NE(first, layout(arial, "3.50", QTextOption::WordWrap, 100));
    EXPECT_NE(first, layout(arial, "3.50", QTextOption::WrapAtWordBoundaryOrAnywhere, -1));

    const QFontMetricsF metrics(arial);
    const TTextExtent extent = cache.Extent(metrics, arial, qHash(arial), "ab  \r\nabcd\rx");
    EXPECT_EQ(extent.LineCount, 3);
    EXPECT_DOUBLE_EQ(extent.WidestAdvance, metrics.horizontalAdvance("abcd"));
    EXPECT_DOUBLE_EQ(cache.Extent(metrics, arial, qHash(arial), "abcd   ").WidestAdvance,
                     metrics.horizontalAdvance("abcd"));
}
