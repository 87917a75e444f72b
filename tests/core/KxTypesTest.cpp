/*
 * Tests the value types. TRect stores left, top, right and bottom with right and bottom outside
 * the rectangle. It converts to and from Qt's rectangles, intersects and offsets, and computes
 * extents with wrap-around rather than overflow. TFontSpec turns a name, size and styles into a
 * QFont.
 */
#include "core/platform/KxTypes.h"

#include <QFont>
#include <gtest/gtest.h>
#include <limits>

TEST(TRect, RightAndBottomAreExclusive)
{
    // Left 10, top 20, right 110, bottom 70: width 110-10=100 and height 70-20=50, checked at
    // compile time.
    constexpr TRect r{10, 20, 110, 70};
    static_assert(r.Width() == 100 && r.Height() == 50);
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_TRUE(r.Contains({109, 69}));
    EXPECT_FALSE(r.Contains({110, 40}));
    EXPECT_FALSE(r.Contains({50, 70}));
    EXPECT_FALSE(r.Contains({9, 40}));

    // A right equal to the left, or a bottom above the top, makes the rectangle empty.
    EXPECT_TRUE((TRect{5, 5, 5, 10}.IsEmpty()));
    EXPECT_TRUE((TRect{5, 5, 10, 4}.IsEmpty()));
    EXPECT_FALSE((TRect{5, 5, 6, 6}.IsEmpty()));
    // Bounds takes left, top, width and height.
    EXPECT_EQ(TRect::Bounds(10, 20, 100, 50), r);
    // (10+110)/2 = 60 and (20+70)/2 = 45.
    EXPECT_EQ(r.CenterPoint(), (TPoint{60, 45}));
}

TEST(TRect, QtConversionsKeepTheExtent)
{
    constexpr TRect r{10, 20, 110, 70};
    const QRect q = r.toQRect();
    EXPECT_EQ(q.x(), 10);
    EXPECT_EQ(q.width(), 100);
    EXPECT_EQ(q.height(), 50);
    EXPECT_EQ(q.right(), 109); // Qt's inclusive right: the reason stored geometry is a TRect
    EXPECT_EQ(TRect::fromQRect(q), r);

    const QRectF f = r.toQRectF();
    EXPECT_EQ(f, QRectF(10, 20, 100, 50));
    EXPECT_EQ(TRectF::fromQRectF(f), TRectF(r));
    EXPECT_EQ(TRectF(r).toQRectF(), f);
    EXPECT_EQ(TRect{}.toQRect(), QRect());
}

TEST(TRect, IntersectAndOffset)
{
    const TRect a{0, 0, 100, 100};
    // The two overlap from 50 to 100 across and from 60 to 80 down.
    EXPECT_EQ(TRect::Intersect(a, {50, 60, 200, 80}), (TRect{50, 60, 100, 80}));
    // Rectangles that only touch share no point.
    EXPECT_FALSE(a.IntersectsWith({100, 0, 200, 100}));
    // No overlap gives the default TRect.
    EXPECT_EQ(TRect::Intersect(a, {100, 0, 200, 100}), TRect{});
    EXPECT_TRUE(a.IntersectsWith({99, 99, 200, 200}));

    TRect moved = a;
    moved.Offset(5, -7);
    EXPECT_EQ(moved, (TRect{5, -7, 105, 93}));
}

TEST(TRect, ExtentBeyondIntWrapsInsteadOfOverflowing)
{
    constexpr int big = 2000000000;
    const TRect hostile{-big, -big, big, big};
    // The extent 2000000000 - (-2000000000) = 4000000000 is taken modulo 2^32 and read as int,
    // which gives -294967296; IsEmpty still reports false.
    EXPECT_EQ(hostile.Width(), int(uint32_t(2 * uint32_t(big))));
    EXPECT_FALSE(hostile.IsEmpty());
    EXPECT_EQ(hostile.CenterPoint(), (TPoint{0, 0}));
    TRect moved{0, 0, 10, 10};
    // Left and right wrap alike, so the width stays 10.
    moved.Offset(std::numeric_limits<int>::max(), 0); // wraps, no undefined behaviour
    EXPECT_EQ(moved.Width(), 10);
}

TEST(TFontSpec, ToQFontCarriesNameSizeAndStyles)
{
    TFontSpec spec;
    EXPECT_EQ(spec.Name, "Arial");
    EXPECT_EQ(spec.Size, 10);
    EXPECT_EQ(spec.Style, TFontStyles());

    spec.Name = "Liberation Serif";
    spec.Size = 14;
    spec.Style = TFontStyle::fsBold | TFontStyle::fsStrikeOut;
    const QFont font = spec.toQFont();
    EXPECT_EQ(font.family(), "Liberation Serif");
    EXPECT_EQ(font.pointSize(), 14);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_TRUE(font.strikeOut());

    spec.Size = 0; // no size: Qt's default rather than an invalid point size
    EXPECT_GT(spec.toQFont().pointSize(), 0);
}
