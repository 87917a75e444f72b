#pragma once
// The pixels of the image a surface paints on, for drawings that blend many small
// pieces and would spend most of their time in Qt's per-call work: where Qt would
// draw a premultiplied pixel over the image unclipped, blending it here with the
// same integer formula gives the same pixel.
//
// Only for a plain image: a raster surface on a premultiplied or 32-bit RGB image at
// pixel ratio 1 (a widget's painter paints into the image of its window), a transform
// that only scales and moves, full opacity, source-over, and a clip that is one
// rectangle. Safe() is the part of the image that any clip in
// force surely includes; pieces reaching outside it go to Qt, or are cut at Clip().
#include <QImage>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <optional>

class QPainter;

class TZelGraphics;

class TZelDirectPixels
{
public:
    explicit TZelDirectPixels(TZelGraphics &g);

    bool Usable() const { return m_image != nullptr; }
    // Page coordinates to the image's pixels, as the paint engine maps them.
    const QTransform &ToDevice() const { return m_toDevice; }
    // Where the painter's origin without its world transform lies in the image: a
    // widget's place in its window.
    const QPoint &Offset() const { return m_offset; }
    const QRect &Safe() const { return m_safe; }
    // The pixels the clip in force lets through, inside the image, as Qt rounds the
    // clip: asked of Qt itself the first time (see the source). None where Qt's answer
    // is not a plain rectangle.
    const std::optional<QRect> &Clip();

    // The pixels of row y, inside Safe() or Clip().
    uint32_t *Line(int y) { return reinterpret_cast<uint32_t *>(m_bits + qsizetype(y) * m_bytesPerLine); }
    // Blends `pixel` (premultiplied) over the pixels from (x, y) to (x + length - 1, y),
    // all inside Safe() or Clip().
    void BlendRun(int x, int y, int length, uint32_t pixel)
    {
        uint32_t *line = reinterpret_cast<uint32_t *>(m_bits + qsizetype(y) * m_bytesPerLine) + x;
        if ((pixel >> 24) == 255) {
            for (int i = 0; i < length; ++i)
                line[i] = pixel;
            return;
        }
        for (int i = 0; i < length; ++i)
            line[i] = SourceOver(pixel, line[i]);
    }

    // The same for the pixels from (x, top) down to (x, bottom). Rows lie too far
    // apart for the processor to fetch them ahead by itself.
    void BlendColumn(int x, int top, int bottom, uint32_t pixel)
    {
        constexpr int ahead = 8;
        uchar *row = m_bits + qsizetype(top) * m_bytesPerLine + qsizetype(x) * 4;
        for (int y = top; y <= bottom; ++y, row += m_bytesPerLine) {
            if (y + ahead <= bottom)
                __builtin_prefetch(row + ahead * m_bytesPerLine, 1);
            auto *target = reinterpret_cast<uint32_t *>(row);
            *target = (pixel >> 24) == 255 ? pixel : SourceOver(pixel, *target);
        }
    }

    // x * a / 255 per channel, rounded as Qt rounds it.
    static uint32_t ByteMultiply(uint32_t x, uint32_t a)
    {
        uint64_t t = ((uint64_t(x) | (uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
        t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
        t &= 0x00ff00ff00ff00ffULL;
        return uint32_t(t) | uint32_t(t >> 24);
    }
    // `source` over `destination`, both premultiplied.
    static uint32_t SourceOver(uint32_t source, uint32_t destination)
    {
        return source + ByteMultiply(destination, 255 - (source >> 24));
    }

private:
    std::optional<QRect> AskClip() const;

    QPainter *m_painter = nullptr;
    QImage *m_image = nullptr;
    uchar *m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    QTransform m_toDevice;
    QPoint m_offset;
    QRect m_safe;
    QRect m_around; // the image's pixels the clip might let through
    bool m_clipAsked = false;
    std::optional<QRect> m_clip;
};
