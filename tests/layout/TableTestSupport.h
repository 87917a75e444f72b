#pragma once
// Fixtures of the table tests: features with characteristics and values built in
// code, a stand-in for the measurement index's selection, and probes of rendered
// pages (ink and colours inside rectangles computed by the test).
#include "RenderProbe.h"
#include "core/features/KXFeature.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/objects/KXMeasIndexView.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace kxtest {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The records of a measurement index, newest first, as the index would show them.
class FakeMeasIndex : public TKXMeasIndexView
{
public:
    explicit FakeMeasIndex(std::vector<TRecord> records = {}) : Rows(std::move(records)) {}
    const std::vector<TRecord> &Records() const override
    {
        ++Asked;
        return Rows;
    }
    void UnselectAll()
    {
        for (TRecord &record : Rows)
            record.Selected = false;
    }

    std::vector<TRecord> Rows;
    mutable int Asked = 0;
};

struct CharSpec
{
    QString Name;
    QString Type; // the project table's FEATURE column
    double Nominal = NaN;
    double LSL = NaN;
    double USL = NaN;
    double RMin = NaN;
    double RMax = NaN;
};

inline TChar &AddChar(TFeature &feature, const CharSpec &spec)
{
    TChar &c = *feature.Chars().NewChar(spec.Name);
    c.KX().SetFeature(spec.Type);
    c.KX().SetNom_Value(spec.Nominal);
    c.KX().SetMin_Value(spec.LSL);
    c.KX().SetMax_Value(spec.USL);
    c.KX().SetRMin_Value(spec.RMin);
    c.KX().SetRMax_Value(spec.RMax);
    c.SetDecimals(1);
    return c;
}

// `count` values of `value`, measurement ids "<prefix>1", "<prefix>2", ...
inline void AddValues(TChar &c, const QString &prefix, int count, double value, double firstDate = 44000)
{
    for (int i = 1; i <= count; ++i)
        c.AddActual(prefix + QString::number(i), firstDate + i, value, QString());
}

// Draws only the object's content, so probes see nothing of background or frame.
inline QImage RenderContent(TKXCustomObj &obj, int width, int height, QColor fill = Qt::white)
{
    QImage page = MakePage(width, height, 300, fill);
    DrawOn(page, zpuDocument, [&](TZelGraphics &g) { obj.DrawContent(g); });
    return page;
}

inline int ColourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The pixel of `area` that differs most from `background`: the core of any text.
inline QRgb StrongestInk(const QImage &page, const QRect &area, QRgb background)
{
    QRgb strongest = background;
    int best = 0;
    const QRect clipped = area & page.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (const int d = ColourDistance(page.pixel(x, y), background); d > best) {
                best = d;
                strongest = page.pixel(x, y);
            }
    return strongest;
}

// The bounding box of the pixels of `area` that differ from `background` by more
// than `threshold` in some channel; null when there are none.
inline QRect InkIn(const QImage &page, const QRect &area, QRgb background = qRgb(255, 255, 255), int threshold = 60)
{
    QRect bounds;
    const QRect clipped = area & page.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (ColourDistance(page.pixel(x, y), background) > threshold)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The pixels of `area` that are clearly red (red text or fill).
inline int RedPixels(const QImage &page, const QRect &area)
{
    int count = 0;
    const QRect clipped = area & page.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) > 150 && qRed(p) - qGreen(p) > 80 && qRed(p) - qBlue(p) > 80)
                ++count;
        }
    return count;
}

// A rectangle of whole pixels from page coordinates, edges rounded inwards.
inline QRect PixelRect(double left, double top, double right, double bottom)
{
    const int l = int(std::ceil(left));
    const int t = int(std::ceil(top));
    return QRect(l, t, int(std::floor(right)) - l, int(std::floor(bottom)) - t);
}

// An object read back from the string it wrote gives the same text in every field
// (for an object without a feature: the feature's name is written, not read).
inline void ExpectFieldsRoundTrip(const TKXCustomObj &obj)
{
    const QString written = obj.PropsToString();
    const auto reread = KXGraphObjects::CreateGraphObjFromString(nullptr, written);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->ClassType(), obj.ClassType());
    for (int field = 0; field < ObjFieldCount; ++field) {
        SCOPED_TRACE(field);
        EXPECT_EQ(reread->GetFieldAsString(TObjField(field)), obj.GetFieldAsString(TObjField(field)));
    }
    EXPECT_EQ(reread->PropsToString(), written);
}

} // namespace kxtest
