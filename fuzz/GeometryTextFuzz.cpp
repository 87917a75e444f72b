// Layout files and pasted clipboard text carry fonts, points and rectangles; the
// command line carries page format names. None of them may crash, overflow or break
// the round trip of what the program writes itself.
//
// Input: a fixed header of numbers (missing bytes read as 0), then the text.
//   double scale | int32 rect left, top, right, bottom | int32 origin x, y |
//   int32 target x, y | int32 cx, cy | float page scale | uint16 page format |
//   uint8 landscape | float factor1, factor2
#include "core/common/KXLibGeometry.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace KXLib;

namespace {

class HeaderReader
{
public:
    HeaderReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    template <typename T>
    T Take()
    {
        T value{};
        const size_t n = m_pos < m_size ? std::min(sizeof(T), m_size - m_pos) : 0;
        if (n)
            std::memcpy(&value, m_data + m_pos, n);
        m_pos += sizeof(T);
        return value;
    }
    QString RestAsText() const
    {
        if (m_pos >= m_size)
            return QString();
        return QString::fromUtf8(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(m_size - m_pos));
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void fuzzTexts(const QString &text, double scale)
{
    TFontSpec font;
    StrToFont(text, font);
    // What the program writes reads back, unless the name holds a character that ends a field.
    if (!font.Name.isEmpty() && !font.Name.contains(FontFieldSeparator) && !font.Name.contains(u')')) {
        TFontSpec reread{QStringLiteral("x"), 1, {}, 1};
        StrToFont(FontToStr(font), reread);
        check(reread == font);
    }

    const TPoint point = StrToPoint(text, scale);
    check(StrToPoint(PointToStr(point)) == point);
    CoordsToStr(point.X, point.Y, scale);

    const TRect rect = StrToRect(text, scale);
    if (!rect.IsEmpty())
        check(StrToRect(RectToStr(rect)) == rect);
    RectToStr(rect, scale);

    check(IsValidPageFormat(PageFormatFromShortName(text)));
    check(IsValidPageFormat(PageFormatFromShortName(text.left(6))));
}

void fuzzGeometry(HeaderReader &in)
{
    const TRect rect{in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>()};
    const TPoint origin{in.Take<int32_t>(), in.Take<int32_t>()};
    const TPoint target{in.Take<int32_t>(), in.Take<int32_t>()};
    const int32_t cx = in.Take<int32_t>();
    const int32_t cy = in.Take<int32_t>();

    RectBorderIntersection(target, origin, rect);
    RectBorderIntersection(target, rect.CenterPoint(), rect);

    const TRect fitted = FitRectToRatio(rect, cx, cy);
    if (!(fitted == rect)) {
        check(fitted.Left >= rect.Left && fitted.Right <= rect.Right);
        check(fitted.Top >= rect.Top && fitted.Bottom <= rect.Bottom);
    }
    FitRectToSize(rect, {cy, cx});

    const float pageScale = in.Take<float>();
    const uint16_t pageFormat = in.Take<uint16_t>();
    const bool landscape = in.Take<uint8_t>() & 1;
    const TSize page = GetPageSize(pageFormat, landscape, pageScale);
    if (!IsValidPageFormat(pageFormat))
        check(page == TSize{});
    PageFormatName(pageFormat);
    ValidPageFormat(cx);

    const float factor1 = in.Take<float>();
    const float factor2 = in.Take<float>();
    const TPageMapping mapping = TPageMapping::Make(origin.X, origin.Y, factor1, factor2, cx, cy);
    check(mapping.WindowExtent >= 1 && mapping.DpiX >= 1 && mapping.DpiY >= 1);
    DeviceToLogicalPoint(mapping, LogicalToDevicePoint(mapping, target));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HeaderReader in(data, size);
    const double scale = in.Take<double>();
    fuzzGeometry(in);
    const QString text = in.RestAsText();
    fuzzTexts(text, scale);
    fuzzTexts(text, 1);
    return 0;
}
