/*
 * Turns an image into the bytes of a .kxb picture. The output is a five-byte header followed by
 * (length, palette index) pairs. Encode checks the size and transparent index and converts the
 * image to ARGB32. It then maps each pixel to a palette index, caching the result per colour, and
 * gathers runs row after row, so a run can continue past the end of a line. Runs of index 0 at the
 * very end are cut off.
 */
#include "KxbEncoder.h"

#include "core/common/KXPicture.h"

#include <QHash>
#include <limits>
#include <stdexcept>

namespace KxbEncoder {

namespace {

// Entries from here on repeat black.
constexpr int UsablePaletteEntries = 232;
// Width and height fit in 12 bits, which leaves the top four bits of the height word free for
// TransparentFlag.
constexpr int MaxSide = 0x0FFF;
constexpr quint16 TransparentFlag = 0xF000;

// Little-endian: 300 is written as 0x2C, then 0x01.
void appendWord(QByteArray &bytes, quint16 word)
{
    bytes.append(char(word & 0xFF));
    bytes.append(char(word >> 8));
}

} // namespace

int NearestPaletteIndex(QRgb colour)
{
    const QList<QRgb> &palette = KXPicture::KxbPalette();
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < UsablePaletteEntries; ++i) {
        const int dr = qRed(palette[i]) - qRed(colour);
        const int dg = qGreen(palette[i]) - qGreen(colour);
        const int db = qBlue(palette[i]) - qBlue(colour);
        // Squared RGB distance. The strict comparison below keeps the lowest index when two
        // entries tie.
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QByteArray Encode(const QImage &image, std::optional<int> transparentIndex)
{
    if (image.isNull() || image.width() > MaxSide || image.height() > MaxSide)
        throw std::invalid_argument("a .kxb picture has 1 to 4095 pixels per side");
    if (transparentIndex && (*transparentIndex < 0 || *transparentIndex > 255))
        throw std::invalid_argument("a palette index lies between 0 and 255");

    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    appendWord(bytes, quint16(argb.width()));
    appendWord(bytes, quint16(argb.height() | (transparentIndex ? TransparentFlag : 0)));
    bytes.append(char(transparentIndex.value_or(0)));

    QHash<QRgb, int> indexOfColour; // drawings use few colours
    auto indexOf = [&](QRgb pixel) {
        if (transparentIndex && qAlpha(pixel) < 128)
            return *transparentIndex;
        // Without a transparent index, alpha is ignored. Forcing it opaque lets colours that
        // differ only in alpha share one cache entry.
        const QRgb opaque = pixel | 0xFF000000u;
        auto found = indexOfColour.constFind(opaque);
        if (found == indexOfColour.constEnd())
            found = indexOfColour.insert(opaque, NearestPaletteIndex(opaque));
        return *found;
    };

    QByteArray runs;
    qsizetype lengthWithoutTrailingBlack = 0;
    int runIndex = -1;
    int runLength = 0;
    auto flush = [&] {
        if (runLength == 0)
            return;
        runs.append(char(runLength));
        runs.append(char(runIndex));
        if (runIndex != 0)
            lengthWithoutTrailingBlack = runs.size();
        runLength = 0;
    };
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int index = indexOf(line[x]);
            // The run length is a single byte, so 300 pixels of index i become (255,i),(45,i).
            if (index != runIndex || runLength == 255) {
                flush();
                runIndex = index;
            }
            ++runLength;
        }
    }
    flush();
    runs.truncate(lengthWithoutTrailingBlack);
    return bytes + runs;
}

} // namespace KxbEncoder
