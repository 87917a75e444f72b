/*
 * Loads pictures from files into TPicture values. Names ending in .kxb are read whole and
 * run-length decoded into an 8-bit indexed image with a fixed 256-entry palette; any other file is
 * decoded by Qt's image readers, which judge the type by content. Both paths open only regular
 * files and check a size limit before the image is allocated: file bytes for KXB, pixel memory for
 * the rest. Failures are thrown with a message naming the picture. TryLoadPictureFile turns them
 * into an error text and an empty picture, while TKXPicture::LoadKXBFromFile lets them propagate.
 */
#include "core/common/KXPicture.h"

#include "core/platform/KxError.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstring>

void TPicture::SetGraphic(const QImage &graphic, bool isBitmap)
{
    m_graphic = graphic;
    // A null image never counts as a bitmap, whatever the caller passes.
    m_isBitmap = !graphic.isNull() && isBitmap;
}

bool TKXPicture::LoadKXBFromFile(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    // LoadPictureFile throws on a damaged or unreadable file, so false is returned only for a
    // missing name. The stored file name changes only after a successful load.
    Assign(KXPicture::LoadPictureFile(fileName));
    m_fileName = fileName;
    return true;
}

namespace KXPicture {

namespace {

QList<QRgb> makeKxbPalette()
{
    QList<QRgb> palette(256, qRgb(0, 0, 0)); // 232-255 stay black
    static constexpr QRgb basic[16] = {
        qRgb(0, 0, 0),       qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(128, 0, 0),     qRgb(128, 0, 128), qRgb(255, 165, 0), qRgb(192, 192, 192),
        qRgb(105, 105, 105), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255),
    };
    // Entries 0 to 15 take the basic colours. The cube then fills entries 16 to 231 (16 + 36 x 5 +
    // 6 x 5 + 5 = 231).
    std::copy(std::begin(basic), std::end(basic), palette.begin());
    // A 6 x 6 x 6 colour cube in steps of 50 (not 51: the brightest level is 250).
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette[16 + 36 * r + 6 * g + b] = qRgb(50 * r, 50 * g, 50 * b);
    return palette;
}

QString pictureName(const QString &sourceName)
{
    return sourceName.isEmpty() ? QStringLiteral("The picture") : QStringLiteral("The picture \"%1\"").arg(sourceName);
}

EFormatError damaged(const QString &sourceName, const QString &reason)
{
    return EFormatError(QStringLiteral("%1 is damaged: %2.").arg(pictureName(sourceName), reason));
}

// Every entry with the colour of `transparentIndex` becomes fully transparent.
QList<QRgb> paletteWithTransparentColour(uchar transparentIndex)
{
    QList<QRgb> palette = KxbPalette();
    // The colour is matched by value, not by index. With index 0 (black), entry 16 and entries 232
    // to 255 are also black, so all of them turn transparent.
    const QRgb transparent = palette[transparentIndex];
    for (QRgb &entry : palette)
        if (entry == transparent)
            entry = qRgba(qRed(entry), qGreen(entry), qBlue(entry), 0);
    return palette;
}

// Only regular files: a pipe or device under a picture's name would block or never end.
void openPictureFile(QFile &file)
{
    if (!QFileInfo(file.fileName()).isFile())
        throw EInOutError(QStringLiteral("%1 does not exist or is not a file.").arg(pictureName(file.fileName())));
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("%1 cannot be read: %2.").arg(pictureName(file.fileName()), file.errorString()));
}

QByteArray readKxbFile(const QString &fileName)
{
    QFile file(fileName);
    openPictureFile(file);
    // Read one byte more than allowed to see an oversized file without trusting size().
    QByteArray bytes = file.read(MaxKxbFileSize + 1);
    // A short read at end of file is not an error. Only a device error reported by QFile stops the
    // load here.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("%1 cannot be read: %2.").arg(pictureName(fileName), file.errorString()));
    if (bytes.size() > MaxKxbFileSize)
        throw damaged(fileName, QStringLiteral("it is larger than %1 bytes").arg(MaxKxbFileSize));
    return bytes;
}

bool isBitmapFormat(const QByteArray &format) { return format == "bmp" || format == "dib"; }

TPicture readImageFile(const QString &fileName)
{
    QFile file(fileName);
    openPictureFile(file);

    // The content decides, so that a picture saved under the wrong extension still loads.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // The format is queried before read(), and the size check needs only the header, so an
    // oversized picture is rejected before its pixels are allocated.
    const QByteArray format = reader.format(); // known only before the image is read
    const QSize size = reader.size();
    // The estimate assumes 4 bytes per pixel. For example, 5000 x 5000 gives 100,000,000 bytes,
    // compared against the limit in mebibytes.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(MaxPictureMegabytes) * 1024 * 1024)
        throw EFormatError(QStringLiteral("%1 is too large (%2 x %3 pixels).")
                               .arg(pictureName(fileName))
                               .arg(size.width())
                               .arg(size.height()));

    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        const QString reason = reader.error() == QImageReader::UnsupportedFormatError
                                   ? QStringLiteral("it is not a picture of a known type")
                                   : reader.errorString();
        // A device error is reported as an input/output failure. Every other reader error counts
        // as undecodable content.
        if (reader.error() == QImageReader::DeviceError)
            throw EInOutError(QStringLiteral("%1 cannot be read: %2.").arg(pictureName(fileName), reason));
        throw EFormatError(QStringLiteral("%1 cannot be decoded: %2.").arg(pictureName(fileName), reason));
    }
    TPicture picture;
    picture.SetGraphic(image, isBitmapFormat(format));
    return picture;
}

} // namespace

const QList<QRgb> &KxbPalette()
{
    static const QList<QRgb> palette = makeKxbPalette();
    return palette;
}

QImage DecodeKxb(QByteArrayView bytes, const QString &sourceName)
{
    constexpr qsizetype headerSize = 5;
    if (bytes.size() < headerSize)
        throw damaged(sourceName, QStringLiteral("it is shorter than its %1-byte header").arg(headerSize));

    const auto byteAt = [&bytes](qsizetype i) { return uchar(bytes[i]); };
    // Both header words are little-endian, and only their low 12 bits hold the size, so neither
    // side exceeds 4095.
    const uint widthWord = byteAt(0) | uint(byteAt(1)) << 8;
    const uint heightWord = byteAt(2) | uint(byteAt(3)) << 8;
    const int width = int(widthWord & 0x0FFF);
    const int height = int(heightWord & 0x0FFF);
    // The transparent colour applies only when the top four bits of the height word are all set.
    const bool hasTransparentColour = heightWord >= 0xF000;
    const uchar transparentIndex = byteAt(4);

    const qsizetype runBytes = bytes.size() - headerSize;
    if (runBytes % 2 != 0)
        throw damaged(sourceName, QStringLiteral("it ends inside a run"));
    // This check comes before the zero-size check so that runs after a zero width get the more
    // specific message. It also keeps the division by width in the loop from being reached with 0.
    if (width == 0 && runBytes > 0)
        throw damaged(sourceName, QStringLiteral("its width is 0 but runs follow"));
    if (width == 0 || height == 0)
        throw damaged(sourceName, QStringLiteral("it has no pixels (%1 x %2)").arg(width).arg(height));

    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull())
        throw damaged(sourceName,
                      QStringLiteral("there is not enough memory for %1 x %2 pixels").arg(width).arg(height));
    image.setColorTable(hasTransparentColour ? paletteWithTransparentColour(transparentIndex) : KxbPalette());
    // Pixels left unpainted by the runs keep index 0. A file whose runs end early still decodes.
    image.fill(0);

    uchar *const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const qint64 pixelCount = qint64(width) * height;
    qint64 pixel = 0;
    for (qsizetype at = headerSize; at < bytes.size(); at += 2) {
        qint64 count = byteAt(at);
        const uchar index = byteAt(at + 1);
        // The overrun is checked before painting, so no byte is written past the image.
        if (count > pixelCount - pixel)
            throw damaged(sourceName,
                          QStringLiteral("its runs paint more than its %1 x %2 pixels").arg(width).arg(height));
        while (count > 0) {
            const qint64 row = pixel / width;
            const qint64 column = pixel % width;
            // A run wraps across rows. With width 3, a run of 5 from pixel 0 fills row 0 and then
            // columns 0 and 1 of row 1. A run of count 0 paints nothing.
            const qint64 span = std::min(count, width - column);
            // The write uses bytesPerLine rather than width, because Qt pads each row.
            std::memset(bits + row * bytesPerLine + column, index, size_t(span));
            pixel += span;
            count -= span;
        }
    }
    return image;
}

bool IsKxbFileName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("kxb"), Qt::CaseInsensitive) == 0;
}

QString OpenDialogFilter() { return QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.kxb);;All files (*)"); }

TPicture LoadPictureFile(const QString &fileName)
{
    // Only the extension selects the KXB decoder, and such a picture is always marked as a bitmap.
    if (!IsKxbFileName(fileName))
        return readImageFile(fileName);
    TPicture picture;
    picture.SetGraphic(DecodeKxb(readKxbFile(fileName), fileName), true);
    return picture;
}

TPicture TryLoadPictureFile(const QString &fileName, QString &errorText)
{
    // The text is cleared first, so that it is empty after a successful load.
    errorText.clear();
    try {
        return LoadPictureFile(fileName);
    } catch (const EKXError &error) {
        errorText = error.Message();
    } catch (const std::bad_alloc &) {
        errorText = QStringLiteral("%1 does not fit into memory.").arg(pictureName(fileName));
    }
    return TPicture();
}

} // namespace KXPicture
