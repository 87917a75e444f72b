#include "layout/drawing/ZelGraphicsDiscStamp.h"

#include "layout/SurfaceScene.h"
#include "layout/drawing/ZelGraphics.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Discs as a chart draws them, on a page scaled and moved by any fraction, with a
// clip whose edges cut through discs.
struct TDiscScene : kxtest::TSurfaceScene
{
    TDiscScene()
    {
        Size = QSize(420, 260);
        Clipped = true;
    }
    float Radius = 6;
    std::vector<TPointF> Centres;
    std::vector<TColor> Colors;
};

// Every disc on a pixel of its own (a disc that a later one stamps on the very same
// pixel is left out, which one disc after the other would not do), from left to
// right in columns of several discs, or in any order.
TDiscScene randomScene(quint32 seed, int count, bool leftToRight)
{
    QRandomGenerator random(seed);
    TDiscScene scene;
    scene.Format = random.bounded(4) == 0 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    scene.Translation = QPointF(random.bounded(20.0) - 5, random.bounded(20.0) - 5);
    scene.Zoom = float(0.3 + random.bounded(1.5));
    scene.Radius = float(2 + random.bounded(8.0));

    const QTransform toPage = kxtest::ToPage(scene);
    const auto page = [&](double x, double y) {
        const QPointF p = toPage.map(QPointF(x, y));
        return TPointF{float(p.x()), float(p.y())};
    };
    // A clip across the image with edges between pixels.
    const QPointF clipTopLeft = QPointF(20.3 + random.bounded(30.0), 15.6 + random.bounded(30.0));
    const QPointF clipBottomRight = QPointF(scene.Size.width() - 20.7 - random.bounded(30.0),
                                            scene.Size.height() - 15.2 - random.bounded(30.0));
    const TPointF a = page(clipTopLeft.x(), clipTopLeft.y()), b = page(clipBottomRight.x(), clipBottomRight.y());
    scene.Clip = TRectF(a.X, a.Y, b.X, b.Y);

    std::set<std::pair<int, int>> taken;
    const TColor colors[] = {0x00FF00, 0x0000FF, 0x00FFFF};
    const int columns = scene.Size.width() + 30;
    for (int i = 0; scene.Centres.size() < size_t(count) && i < 50 * count; ++i) {
        const int x = leftToRight ? int(scene.Centres.size()) * columns / count - 15 : random.bounded(columns) - 15;
        const int y = random.bounded(scene.Size.height() + 30) - 15;
        if (!taken.insert({x, y}).second)
            continue;
        // A quarter pixel off the pixel's centre, the same way for every disc: the
        // stamp's pixel is beyond doubt and no other disc's.
        scene.Centres.push_back(page(x + 0.75, y + 0.75));
        scene.Colors.push_back(random.bounded(10) == 0 ? colors[random.bounded(3)] : colors[0]);
    }
    return scene;
}

QImage render(const TDiscScene &scene, bool all, size_t *stamped = nullptr)
{
    return kxtest::DrawOnNoise(scene, 7, [&](TZelGraphics &g) {
        TZelDiscStamper stamper(g, scene.Radius);
        if (all) {
            stamper.FillAll(scene.Centres, scene.Colors);
            if (stamped)
                *stamped = stamper.Stamped();
        } else {
            for (size_t i = 0; i < scene.Centres.size(); ++i)
                stamper.Fill(scene.Centres[i], scene.Colors[i]);
        }
    });
}

} // namespace

// Many discs are shared out among threads and blended straight into the image, cut
// at the clip where it cuts them: the picture is that of one disc after the other
// drawn by Qt.
TEST(DiscStamp, ManyDiscsAtOnceGiveThePictureOfOneAfterTheOther)
{
    struct TCase
    {
        int Count;
        bool LeftToRight;
        bool Clipped;
    };
    const TCase cases[] = {
        {6000, true, true},  // shared out by strips of columns
        {6000, true, false}, // cut by the image's edges only
        {3000, false, true}, // in any order: one thread
        {40, true, true},    // few
    };
    quint32 seed = 0;
    for (const TCase &c : cases) {
        for (int round = 0; round < 3; ++round) {
            TDiscScene scene = randomScene(++seed, c.Count, c.LeftToRight);
            scene.Clipped = c.Clipped;
            size_t stamped = 0;
            const QImage expected = render(scene, false);
            const QImage actual = render(scene, true, &stamped);
            EXPECT_TRUE(kxtest::SameImages(expected, actual))
                << c.Count << " discs, scene " << seed << ", radius " << scene.Radius << ", zoom " << scene.Zoom;
            EXPECT_GT(stamped, 0u);
        }
    }
}

// A disc that a later one stamps on the very same pixel is covered by it and left out.
TEST(DiscStamp, ADiscUnderALaterOneOnTheSamePixelIsLeftOut)
{
    TDiscScene scene;
    scene.Clipped = false;
    scene.Zoom = 1;
    const QTransform toPage = kxtest::ToPage(scene);
    for (int i = 0; i < 3000; ++i) {
        const QPointF p = toPage.map(QPointF(20 + i / 10 + 0.3, 100.3));
        scene.Centres.push_back({float(p.x()), float(p.y())});
        scene.Colors.push_back(i % 2 ? 0x00FF00 : 0x0000FF);
    }
    size_t stamped = 0;
    render(scene, true, &stamped);
    EXPECT_EQ(stamped, 300u);
}
