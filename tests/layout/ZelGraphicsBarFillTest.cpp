/*
 * Checks that the bar filler and the direct pixel writer give exactly the pixels Qt's own drawing
 * gives. Each bar test builds a TBarScene from a seed (surface size, image format, translation,
 * zoom, optional clip, brush colour and rectangles in page units). It draws the scene twice on the
 * same noise, once with FillRectangle and once through TZelBarFill, and compares the images pixel
 * for pixel. WorksOutPixels is read before the first Fill, so a test can tell whether the filler
 * took its own path or handed every rectangle to FillRectangle. The DirectPixels tests compare
 * BlendRun with QPainter::drawImage, and Clip() with the pixels a Source fill reaches through the
 * same clips.
 */
#include "layout/drawing/ZelGraphicsBarFill.h"
#include "layout/drawing/ZelGraphicsDirectPixels.h"

#include "layout/SurfaceScene.h"
#include "layout/drawing/ZelGraphics.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// A drawing the bar filler must reproduce: the surface, its brush, and the
// rectangles in page units.
struct TBarScene : kxtest::TSurfaceScene
{
    // Opaque black by default; the top byte is the alpha, so 0x80000000 further down is a
    // translucent brush.
    TAlphaColor Color = 0xFF000000;
    // Filled in this order, so a later rectangle blends over an earlier one where they overlap.
    std::vector<TRectF> Rects;
};

// The same seed that render passes to DrawOnNoise, so an untouched image can be compared with one
// that was drawn on.
QImage background(const TBarScene &scene, quint32 seed) { return kxtest::NoiseImage(scene, seed); }

// Draws the scene with FillRectangle (`quick` false) or the bar filler; reports
// whether the filler worked the pixels out itself.
QImage render(const TBarScene &scene, bool quick, quint32 seed, bool *workedOut = nullptr)
{
    // Both renders of a test use the same seed and so start from identical noise; only the fill
    // path differs between them.
    return kxtest::DrawOnNoise(scene, seed, [&](TZelGraphics &g) {
        g.SetBrushColor(scene.Color);
        if (quick) {
            TZelBarFill bars(g);
            // Read once, before any rectangle is filled, so the flag describes the filler's choice
            // for the whole scene.
            if (workedOut)
                *workedOut = bars.WorksOutPixels();
            // Rectangles the filler cannot match are left to FillRectangle, so this loop still
            // yields the full picture in every case.
            for (const TRectF &rect : scene.Rects)
                bars.Fill(rect);
        } else {
            // The reference: every rectangle through the ordinary fill, in the same order.
            for (const TRectF &rect : scene.Rects)
                g.FillRectangle(rect);
        }
    });
}

// A dense line as the trend chart draws it: one bar per device pixel column, its
// sides where the column's sides fall in page units, its ends anywhere, with some
// rectangles of any size and place among them (near and over the image's and the
// clip's edges too).
TBarScene randomScene(quint32 seed)
{
    // Everything below comes from this one generator, so a failing seed rebuilds the same scene.
    QRandomGenerator random(seed);
    TBarScene scene;
    // Width from 60 to 259 pixels, height from 40 to 199.
    scene.Size = QSize(60 + random.bounded(200), 40 + random.bounded(160));
    // One scene in four uses an opaque RGB32 image, the rest premultiplied ARGB.
    scene.Format = random.bounded(4) == 0 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    // Half the scenes are moved by a fraction in [-5, 15) on each axis, so column edges fall
    // between page units.
    scene.Translation = random.bounded(2) ? QPointF(random.bounded(20.0) - 5, random.bounded(20.0) - 5) : QPointF();
    // Zoom from 0.2 up to 3.2, so a device pixel may be much larger or much smaller than a page
    // unit.
    scene.Zoom = float(0.2 + random.bounded(3.0));
    const TAlphaColor colors[] = {0xFF000000, 0xFF0000FF, 0xFF7F3F1F, 0xFFFFFFFF};
    scene.Color = colors[random.bounded(4)];

    const QTransform toPage = kxtest::ToPage(scene);
    const QTransform toDevice = toPage.inverted();
    // Undoes only the scale and the translation of toDevice: with m11 = 2 and dx = 5, device
    // column 9 gives page x (9 - 5) / 2 = 2.
    const auto pageX = [&](double column) { return float((column - toDevice.dx()) / toDevice.m11()); };
    const auto pageY = [&](double row) { return float((row - toDevice.dy()) / toDevice.m22()); };
    // A position from 10 before the start of the range to 10 past its end, so shapes also reach
    // beyond the image.
    const auto anywhere = [&](int range) { return random.bounded(double(range) + 20) - 10; };

    // Two scenes in three get a clip.
    if (random.bounded(3) != 0) {
        scene.Clipped = true;
        const double left = anywhere(scene.Size.width());
        const double top = anywhere(scene.Size.height());
        // The clip may start off the image and may be as narrow as zero pixels.
        const QRectF device(left, top, random.bounded(double(scene.Size.width())),
                            random.bounded(double(scene.Size.height())));
        const QRectF page = toPage.mapRect(device);
        scene.Clip = TRectF(float(page.left()), float(page.top()), float(page.right()), float(page.bottom()));
    }

    // Bars start anywhere from 3 columns left of the image up to its middle.
    const int firstColumn = random.bounded(scene.Size.width() / 2) - 3;
    // Zero columns is possible and gives a scene with no rectangles.
    const int columns = random.bounded(scene.Size.width());
    double level = random.bounded(double(scene.Size.height()));
    for (int column = firstColumn; column < firstColumn + columns; ++column) {
        // About one column in ten gets an arbitrary rectangle in place of its bar.
        if (random.bounded(10) == 0) {
            // Any rectangle, sometimes thinner or lower than a pixel.
            const double x = anywhere(scene.Size.width());
            const double y = anywhere(scene.Size.height());
            // Half of these are thinner than 1.5 pixels, and so may cover no pixel centre at all.
            const double w = random.bounded(2) ? random.bounded(1.5) : random.bounded(40.0);
            const double h = random.bounded(2) ? random.bounded(1.5) : random.bounded(40.0);
            scene.Rects.emplace_back(pageX(x), pageY(y), pageX(x + w), pageY(y + h));
            continue;
        }
        // The line wanders by less than 6 rows per column and stays within 5 rows of the image's
        // top and bottom.
        level = std::clamp(level + random.bounded(12.0) - 6, -5.0, double(scene.Size.height()) + 5);
        // Half the bars are shorter than a pixel, the others up to 25 rows long.
        const double reach = random.bounded(2) ? random.bounded(1.0) : random.bounded(25.0);
        // The bar's top lies up to reach + 0.01 above the level, so bars hang around the line
        // rather than start on it.
        const double top = level - random.bounded(reach + 0.01);
        // Left and right are the page positions of this column's two device edges, so each bar
        // covers exactly one device column.
        scene.Rects.emplace_back(pageX(column), pageY(top), pageX(column + 1), pageY(top + reach));
    }
    return scene;
}

::testing::AssertionResult sameImages(const QImage &expected, const QImage &actual)
{
    return kxtest::SameImages(expected, actual);
}

} // namespace

TEST(BarFill, MatchesFillRectanglePixelForPixelOnRandomScenes)
{
    // Scenes where the filler did the work itself, not just passing rectangles on.
    int workedOut = 0;
    constexpr quint32 scenes = 300;
    for (quint32 seed = 1; seed <= scenes; ++seed) {
        const TBarScene scene = randomScene(seed);
        bool quick = false;
        // Same seed for both renders, so any difference comes from the fill alone.
        const QImage expected = render(scene, false, seed);
        const QImage actual = render(scene, true, seed, &quick);
        workedOut += quick ? 1 : 0;
        // Stops at the first differing scene and reports its seed so it can be replayed.
        ASSERT_TRUE(sameImages(expected, actual)) << "scene " << seed;
    }
    // The comparison proves nothing unless the filler really did the work.
    EXPECT_GT(workedOut, int(scenes) / 2);
}

// A line through many values: tall bars from left to right, enough for the filler to
// share them out among threads, some reaching past the clip (filled by
// FillRectangle in their turn).
TEST(BarFill, ManyTallBarsFromLeftToRightMatchFillRectangle)
{
    // Four scenes of 900 bars, enough for the filler to split the work between threads.
    for (quint32 seed = 1; seed <= 4; ++seed) {
        QRandomGenerator random(seed);
        TBarScene scene;
        scene.Size = QSize(900, 400);
        scene.Translation = QPointF(random.bounded(3.0), random.bounded(3.0));
        scene.Zoom = float(0.5 + random.bounded(1.0));
        scene.Color = seed % 2 ? 0xFF000000 : 0xFF3F7F1F;
        const QTransform toPage = kxtest::ToPage(scene);
        const auto page = [&](double x, double y) { return toPage.map(QPointF(x, y)); };
        scene.Clipped = true;
        // Clip edges fall inside device pixels, at fractions such as 10.4 and 380.2.
        const QPointF clipTopLeft = page(10.4, 20.7), clipBottomRight = page(880.6, 380.2);
        scene.Clip = TRectF(float(clipTopLeft.x()), float(clipTopLeft.y()), float(clipBottomRight.x()),
                            float(clipBottomRight.y()));
        double level = 200;
        for (int column = 0; column < 900; ++column) {
            // The level stays between rows 170 and 230.
            level = std::clamp(level + random.bounded(20.0) - 10, 170.0, 230.0);
            // Columns 150, 451 and 752 reach 390 rows: at a level of 200 that is rows 5 to 395,
            // beyond the clip's top at 20.7 and bottom at 380.2. Other bars reach at most 145 rows
            // either side of a level from 170 to 230, so they stay between rows 25 and 375, inside
            // the clip.
            const double reach = column % 301 == 150 ? 390 : 150 + random.bounded(140.0);
            const QPointF topLeft = page(column, level - reach / 2), bottomRight = page(column + 1, level + reach / 2);
            scene.Rects.emplace_back(float(topLeft.x()), float(topLeft.y()), float(bottomRight.x()),
                                     float(bottomRight.y()));
        }
        bool quick = false;
        const QImage expected = render(scene, false, seed);
        const QImage actual = render(scene, true, seed, &quick);
        // Such a scene must go through the filler's own path; otherwise the comparison proves
        // nothing.
        EXPECT_TRUE(quick);
        EXPECT_TRUE(sameImages(expected, actual)) << "scene " << seed;
    }
}

TEST(BarFill, LeavesWhatItCannotMatchToFillRectangle)
{
    TBarScene scene;
    // Forty bars, each 2 page units wide, each a row lower than the last, at zoom 0.7.
    scene.Size = QSize(80, 60);
    scene.Zoom = 0.7f;
    for (int i = 0; i < 40; ++i)
        scene.Rects.emplace_back(float(10 + 2 * i), float(10 + i), float(12 + 2 * i), float(60 + i % 7));

    struct TCase
    {
        const char *Name;
        TAlphaColor Color;
        QImage::Format Format;
        bool WorksOut;
    };
    // Only the opaque brush on a premultiplied image is worked out by the filler; in the other two
    // cases everything goes to FillRectangle, and all three must still match.
    const TCase cases[] = {
        {"opaque on a premultiplied image", 0xFF000000, QImage::Format_ARGB32_Premultiplied, true},
        {"translucent brush", 0x80000000, QImage::Format_ARGB32_Premultiplied, false},
        {"image format without a fast blend", 0xFF000000, QImage::Format_RGB888, false},
    };
    for (const TCase &c : cases) {
        scene.Color = c.Color;
        scene.Format = c.Format;
        bool quick = false;
        // Same seed for both renders, as in the other tests.
        const QImage expected = render(scene, false, 7);
        const QImage actual = render(scene, true, 7, &quick);
        EXPECT_EQ(quick, c.WorksOut) << c.Name;
        EXPECT_TRUE(sameImages(expected, actual)) << c.Name;
    }
}

TEST(DirectPixels, BlendLikeQtDrawingAnImage)
{
    // Each format is blended into by BlendRun and by drawImage from the same noise.
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        TBarScene scene;
        scene.Size = QSize(64, 64);
        scene.Format = format;
        const QImage start = background(scene, 11);

        // Premultiplied pixels of every alpha, opaque and clear ones among them.
        QImage piece(16, 16, QImage::Format_ARGB32_Premultiplied);
        QRandomGenerator random(12);
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x) {
                // Column 0 is fully opaque and column 1 fully clear; each colour channel is at
                // most the alpha, so every pixel is a valid premultiplied value.
                const int alpha = x == 0 ? 255 : x == 1 ? 0 : random.bounded(256);
                piece.setPixel(
                    x, y,
                    qRgba(random.bounded(alpha + 1), random.bounded(alpha + 1), random.bounded(alpha + 1), alpha));
            }
        // Places that make the piece overlap neither the other pieces nor the image's edges.
        const QPoint places[] = {{3, 5}, {10, 12}, {40, 41}};

        QImage expected = start;
        {
            // The reference: QPainter's default SourceOver blend of the whole piece at each place.
            QPainter painter(&expected);
            for (const QPoint &place : places)
                painter.drawImage(place, piece);
        }
        QImage actual = start;
        {
            QPainter painter(&actual);
            TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
            // Removes the page-unit scale that the TZelGraphics put on the painter, so places and
            // offsets below are device pixels.
            painter.setWorldTransform(QTransform());
            TZelDirectPixels pixels(g);
            // Both formats must be usable; otherwise the loop would blend nothing.
            ASSERT_TRUE(pixels.Usable());
            for (const QPoint &place : places)
                for (int y = 0; y < piece.height(); ++y)
                    for (int x = 0; x < piece.width(); ++x)
                        if (piece.pixel(x, y) != 0)
                            pixels.BlendRun(place.x() + x, place.y() + y, 1, piece.pixel(x, y));
        }
        EXPECT_TRUE(sameImages(expected, actual)) << "format " << format;
    }
}

// Qt's own rounding of a clip to device pixels, however the clip came about: a clip
// of the painter before the surface (which the surface's clip then narrows), page
// scales and moves of every fraction. Asking Qt leaves the image as it was.
TEST(DirectPixels, ClipIsWhereQtCutsAndAskingLeavesTheImageAsItWas)
{
    // Scenes in which the direct pixel writer was usable and its clip was checked.
    int asked = 0;
    for (quint32 seed = 1; seed <= 200; ++seed) {
        QRandomGenerator random(seed);
        TBarScene scene = randomScene(seed);
        // Scenes without their own clip get one half the time, so most scenes are clipped.
        scene.Clipped = scene.Clipped || random.bounded(2) == 0;
        // One scene in three also clips the painter first, in device pixels before any
        // translation.
        const bool painterClip = random.bounded(3) == 0;
        const QRectF painterArea(random.bounded(30.0) - 10, random.bounded(30.0) - 10,
                                 random.bounded(double(scene.Size.width())), random.bounded(double(scene.Size.height())));
        // Builds the same painter and surface state each time: painter clip, translation, page
        // unit, zoom and clip, in this order, then runs the work on it.
        const auto paint = [&](QImage &image, const std::function<void(QPainter &, TZelGraphics &)> &work) {
            QPainter painter(&image);
            if (painterClip)
                painter.setClipRect(painterArea);
            painter.translate(scene.Translation);
            TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
            g.SetZoom(scene.Zoom);
            if (scene.Clipped)
                g.SetClip(scene.Clip);
            work(painter, g);
        };

        // Where Qt lets a fill through.
        QImage filled(scene.Size, scene.Format);
        // Every pixel starts at zero, so only the white the fill writes can equal 0xFFFFFFFF.
        filled.fill(0);
        paint(filled, [](QPainter &painter, TZelGraphics &) {
            // Source mode writes opaque white whatever lies beneath, and the identity transform
            // makes the huge rectangle cover the whole image: only the clips limit it.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setWorldTransform(QTransform());
            painter.fillRect(QRect(-1000, -1000, 4000, 4000), QColor(Qt::white));
        });
        QRect expected;
        // The bounding rectangle of every pixel the fill reached; Clip() is compared with it as a
        // whole rectangle.
        for (int y = 0; y < filled.height(); ++y)
            for (int x = 0; x < filled.width(); ++x)
                if (filled.pixel(x, y) == 0xFFFFFFFF)
                    expected |= QRect(x, y, 1, 1);

        QImage image = background(scene, seed);
        // A deep copy taken before the surface is set up, to show afterwards that asking for the
        // clip wrote nothing.
        const QImage before = image.copy();
        paint(image, [&](QPainter &, TZelGraphics &g) {
            TZelDirectPixels pixels(g);
            if (!pixels.Usable())
                return;
            ++asked;
            const std::optional<QRect> clip = pixels.Clip();
            // A usable writer must report a clip; Safe() must lie inside that clip.
            ASSERT_TRUE(clip.has_value()) << "scene " << seed;
            EXPECT_EQ(*clip, expected) << "scene " << seed;
            EXPECT_TRUE(clip->contains(pixels.Safe())) << "scene " << seed;
        });
        // Nothing was drawn, so any change here would come from setting up or querying the writer.
        EXPECT_TRUE(sameImages(before, image)) << "scene " << seed;
    }
    // Over half of the 200 scenes must have been checked.
    EXPECT_GT(asked, 100);
}
