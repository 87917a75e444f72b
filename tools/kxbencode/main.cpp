// kxbencode [--size <width>x<height>] [--transparent <index>] <input> <output>
//
// Reads any image Qt reads (an SVG drawing too, rendered at --size) or a .kxb picture
// (through the program's loader, to look at one) and writes it as a
// .kxb picture when the output name ends in ".kxb", else in the format of the output's
// extension. A written .kxb is decoded again and compared pixel by pixel, so a
// committed picture is known to read back as drawn (up to the palette).
#include "KxbEncoder.h"

#include "core/common/KXPicture.h"
#include "core/platform/KXLibConvert.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QStringList>
#include <QTextStream>
#include <exception>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "kxbencode: " << message << Qt::endl;
    return 1;
}

int usage()
{
    return fail(QStringLiteral("usage: kxbencode [--size <width>x<height>] [--transparent <index>] <input> <output>"));
}

bool parseSize(const QString &text, QSize &size)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return false;
    const auto width = KXLib::ReadInteger(parts[0]);
    const auto height = KXLib::ReadInteger(parts[1]);
    if (!width || !height || *width <= 0 || *height <= 0)
        return false;
    size = QSize(*width, *height);
    return true;
}

// Whether the decoded picture shows every pixel in the palette colour the encoder chose.
bool decodesAsEncoded(const QImage &source, const QByteArray &kxb, std::optional<int> transparentIndex)
{
    const QImage decoded = KXPicture::DecodeKxb(kxb);
    if (decoded.size() != source.size())
        return false;
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            const int expected = transparentIndex && qAlpha(pixel) < 128
                                     ? *transparentIndex
                                     : KxbEncoder::NearestPaletteIndex(pixel | 0xFF000000u);
            if (decoded.pixelIndex(x, y) != expected)
                return false;
        }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Rendering drawings needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    QSize size;
    std::optional<int> transparentIndex;
    while (args.size() > 2) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        bool ok = true;
        if (option == u"--size")
            ok = parseSize(value, size);
        else if (option == u"--transparent")
            ok = (transparentIndex = KXLib::ReadInteger(value)).has_value();
        else
            ok = false;
        if (!ok)
            return usage();
    }
    if (args.size() != 2)
        return usage();
    const QString input = args[0];
    const QString output = args[1];

    try {
        QImage image;
        if (KXPicture::IsKxbFileName(input)) {
            // Through the program's own loader: shows a .kxb picture as the program does.
            image = KXPicture::LoadPictureFile(input).Graphic();
        } else {
            QImageReader reader(input);
            if (size.isValid())
                reader.setScaledSize(size);
            image = reader.read();
            if (image.isNull())
                return fail(QStringLiteral("cannot read %1: %2").arg(input, reader.errorString()));
        }
        if (!KXPicture::IsKxbFileName(output)) {
            if (!image.save(output))
                return fail(QStringLiteral("cannot write %1").arg(output));
            return 0;
        }
        const QByteArray kxb = KxbEncoder::Encode(image, transparentIndex);
        if (!decodesAsEncoded(image, kxb, transparentIndex))
            return fail(QStringLiteral("the encoded picture does not decode to the drawing"));
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly) || file.write(kxb) != kxb.size())
            return fail(QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    return 0;
}
