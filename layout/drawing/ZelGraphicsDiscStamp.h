#pragma once
// Fills discs of one radius, many at a time.
//
// A chart of thousands of values repaints on every mouse move while a page is
// edited, and a true antialiased circle costs about ten times as much as copying a
// small image: on raster devices (screens, images) each colour's disc is drawn once
// into a small image that is then stamped at every centre, to the nearest device
// pixel, in device coordinates for as long as the stamper lives. Vector devices
// (PDF, printer, SVG) and transformed or very large discs get true circles.
#include "core/platform/KxTypes.h"
#include "layout/drawing/ZelGraphics.h"

#include <QImage>
#include <QPoint>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TZelDirectPixels;

class TZelDiscStamper
{
public:
    TZelDiscStamper(TZelGraphics &g, float radius);
    ~TZelDiscStamper();
    TZelDiscStamper(const TZelDiscStamper &) = delete;
    TZelDiscStamper &operator=(const TZelDiscStamper &) = delete;

    // One disc at `centre` (page units).
    void Fill(TPointF centre, TColor color);

    // The discs in their order, each over those before it: the picture of Fill for
    // each in turn, except that a disc that a later one stamps on the very same pixel
    // is left out. On a plain image (see TZelDirectPixels) the stamps are blended
    // straight into its pixels and cut at the clip: Qt's work per image drawn
    // outweighs their few pixels. Many discs from left to right are blended by
    // several threads at once.
    void FillAll(const std::vector<TPointF> &centres, const std::vector<TColor> &colors);

    // How many discs the last FillAll stamped. For tests.
    size_t Stamped() const { return m_stamped; }

private:
    // The part of each row of a stamp from its first to its last pixel that is not
    // transparent.
    struct TStampRow
    {
        int X, Y, Length;
        const uint32_t *Pixels; // in the stamp's image
    };
    struct TStamp
    {
        QImage Image;
        std::vector<TStampRow> Rows;
    };

    // How a disc is drawn: not at all, blended here into the image's pixels, or by Qt.
    enum class TWay : uint8_t { None, Blended, ByQt };
    // The discs of a FillAll: each one's stamp, the stamp's top left corner in device
    // pixels, and how it is drawn.
    struct TDiscs
    {
        std::vector<const TStamp *> Stamps;
        std::vector<QPoint> Corners;
        std::vector<TWay> Ways;
    };

    size_t PackDrawn(TDiscs &discs, int height) const;
    void BlendStamps(TZelDirectPixels &pixels, const QRect &bounds, const TDiscs &discs, size_t begin,
                     size_t end) const;
    int StampSide() const;
    std::optional<QPointF> StampTopLeft(TPointF centre, int side) const;
    const TStamp &Stamp(TColor color)
    {
        // Neighbouring values mostly share their colour.
        return m_lastStamp && color == m_lastColor ? *m_lastStamp : FindStamp(color);
    }
    const TStamp &FindStamp(TColor color);
    TStamp MakeStamp(TAlphaColor argb) const;

    TZelGraphics &m_g;
    float m_radius;
    bool m_stamp = false;
    double m_pixelRatio = 1;
    double m_deviceRadius = 0;
    QTransform m_toDevice;
    TColor m_lastColor = 0;
    // The stamps this stamper handed out, held for as long as it lives.
    std::vector<std::pair<TColor, std::shared_ptr<const TStamp>>> m_held;
    const TStamp *m_lastStamp = nullptr;
    size_t m_stamped = 0;
};
