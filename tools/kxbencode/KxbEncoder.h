#pragma once
// Encoding of the gauge's run-length coded picture format (.kxb); the program itself
// only reads it (KXPicture::DecodeKxb), so the encoder lives with the developer tools.
#include <QByteArray>
#include <QImage>
#include <optional>

namespace KxbEncoder {

// The palette index whose colour is nearest to `colour` (exact colours map to their
// lowest index, so black is 0). Entries 232-255 repeat black and are never chosen.
int NearestPaletteIndex(QRgb colour);

// The bytes of a .kxb file for `image`: every pixel mapped to its nearest palette
// index. With `transparentIndex`, the picture flags that index's colour as transparent
// and pixels that are more than half transparent take that index. Trailing pixels of
// index 0 are left out: the reader leaves unpainted pixels at 0.
// Throws std::invalid_argument for an image without pixels or wider or higher than
// 4095 pixels.
QByteArray Encode(const QImage &image, std::optional<int> transparentIndex = std::nullopt);

} // namespace KxbEncoder
