#pragma once
// What the feature table and the statistics table draw alike: the silver of their
// title bands and grid lines, the slightly transparent body text, the object's font
// at a size relative to its own, sizes rounded up to whole layout units, and the
// measurement whose values they show.
#include "core/platform/KxTypes.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/objects/KXMeasIndexView.h"
#include "layout/drawing/ZelGraphics.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

namespace KXTableDrawing {

// Both tables are set in this size; the object string's font replaces it.
inline constexpr int TableFontSize = 9;

// Class-library colours.
inline constexpr TColor TitleBandColor = 0xC0C0C0;
inline constexpr TColor GridColor = 0xC0C0C0;
// Body texts are drawn in the font colour at this alpha, titles opaque.
inline constexpr uint8_t BodyTextAlpha = 225;
inline constexpr uint8_t OpaqueAlpha = 255;

// The font `font` at its size plus `delta` points. The sum is formed in floating
// point, so a size read from a file can be anything; a size that is not positive
// leaves the surface's font as it is.
inline void UseFont(TZelGraphics &g, const TFontSpec &font, int delta)
{
    g.SetFont(font.Name, float(font.Size) + float(delta), font.Style);
}

// A length rounded up to whole layout units, within the coordinates objects keep.
inline int CeilUnits(double length)
{
    if (!(length > 0))
        return 0;
    return int(std::min(std::ceil(length), double(KXGraphObjects::MaxCoordinate)));
}

// The measurement id of the newest selected measurement: the first selected record
// in the index's order. Nothing without an index or without a selected record.
inline std::optional<QString> NewestSelectedMeasID(const TKXMeasIndexView *index)
{
    if (!index)
        return std::nullopt;
    for (const TKXMeasIndexView::TRecord &record : index->Records()) {
        if (record.Selected)
            return record.MeasID;
    }
    return std::nullopt;
}

} // namespace KXTableDrawing
