// Arbitrary bytes as a .kxb picture: decoding either gives an 8-bit palette image of
// the size the header names, or a format error. Nothing may crash or read past the
// bytes; a damaged file must never pass as a picture.
#include "core/common/KXPicture.h"
#include "core/platform/KxError.h"

#include <QByteArrayView>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QImage image = KXPicture::DecodeKxb(bytes);
        Check(size >= 5 && (size - 5) % 2 == 0);
        Check(image.format() == QImage::Format_Indexed8 && image.colorCount() == 256);
        Check(image.width() == ((data[0] | data[1] << 8) & 0x0FFF));
        Check(image.height() == ((data[2] | data[3] << 8) & 0x0FFF));
        qint64 painted = 0;
        for (size_t at = 5; at < size; at += 2)
            painted += data[at];
        Check(painted <= qint64(image.width()) * image.height());
    } catch (const EFormatError &) {
    }
    return 0;
}
