/*
 * Tests the decoding of run-length ".kxb" pictures into indexed images and the loading of picture
 * files through `TKXPicture` and the `KXPicture` helpers. The decoder tests build raw byte strings
 * with `kxb`. They cover the header words, the 256-entry palette, transparency, run bounds and the
 * malformed inputs that must raise `EFormatError`. The loader tests write files into a
 * `kxtest::TempDir` and check the file-type choice, which outcomes return false and which raise,
 * and that a failed load keeps the previously loaded picture. The last tests cover the error text
 * of the non-throwing `TryLoadPictureFile` and the refusal of oversized headers.
 */
#include "core/common/KXPicture.h"

#include "core/platform/KxError.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

// Expected colours; `qRgb` gives alpha 255, so these compare equal only to opaque pixels.
const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb black = qRgb(0, 0, 0);

// Turns a list of byte values into raw file content; each int is cut to a `char`, so only values 0
// to 255 keep their meaning.
QByteArray kxb(std::initializer_list<int> bytes)
{
    QByteArray result;
    for (int b : bytes)
        result.append(char(b));
    return result;
}

// 3 x 2, no transparency, runs (4, 12) and (2, 9): red, red, red / red, blue, blue.
const QByteArray examplePicture = kxb({0x03, 0x00, 0x02, 0x00, 0x00, 0x04, 0x0C, 0x02, 0x09});

// Flattens an image row by row with x varying fastest, so a 3 x 2 image yields (0,0), (1,0),
// (2,0), (0,1), (1,1), (2,1).
QList<QRgb> rowsOf(const QImage &image)
{
    QList<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.append(image.pixel(x, y));
    return pixels;
}

// Encodes the image as PNG in memory and stores it under `name` in the temporary folder, returning
// the path; the extension in `name` has no effect on the bytes written.
QString writePng(const kxtest::TempDir &dir, const QString &name, const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return dir.write(name, bytes);
}

} // namespace

// Palette index 12 is red and 9 is blue. The first run of 4 fills row 0 and the first pixel of row
// 1, and the run of 2 fills the remaining two pixels.
TEST(KxbDecode, ExamplePictureGivesRowsOfRedAndBlue)
{
    const QImage image = KXPicture::DecodeKxb(examplePicture);
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(rowsOf(image), (QList<QRgb>{red, red, red, red, blue, blue}));
}

// Entries 0 to 15 are fixed colours and 16 to 231 form a 6 x 6 x 6 cube with 50 per step. Index 16
// + 36*5 + 6*2 + 1 = 209 gives (5*50, 2*50, 1*50) = (250, 100, 50), and 231 is the cube's last
// corner.
TEST(KxbDecode, PaletteHasFixedColoursCubeInStepsOf50AndBlackTail)
{
    const QList<QRgb> &palette = KXPicture::KxbPalette();
    ASSERT_EQ(palette.size(), 256);
    EXPECT_EQ(palette[6], qRgb(255, 165, 0));
    EXPECT_EQ(palette[8], qRgb(105, 105, 105));
    EXPECT_EQ(palette[15], qRgb(255, 255, 255));
    EXPECT_EQ(palette[16], qRgb(0, 0, 0));
    EXPECT_EQ(palette[16 + 36 * 5 + 6 * 2 + 1], qRgb(250, 100, 50));
    EXPECT_EQ(palette[231], qRgb(250, 250, 250));
    for (int i = 232; i < 256; ++i)
        EXPECT_EQ(palette[i], black) << i;
}

// The height word is little-endian: bytes 0x02 0xF0 give 0xF002. Its top four bits are all set, so
// transparency is on, and the low twelve bits give height 2. The fifth byte 0x0F selects index 15,
// which is white, as the transparent colour.
TEST(KxbDecode, HeightWordFlagsTransparencyOnlyWithAllTopBitsSet)
{
    // 2 x 2: black (index 0), white, then the runs stop: the rest stays index 0.
    const QImage flagged = KXPicture::DecodeKxb(kxb({0x02, 0x00, 0x02, 0xF0, 0x0F, 0x01, 0x00, 0x01, 0x0F}));
    ASSERT_EQ(flagged.size(), QSize(2, 2));
    EXPECT_EQ(flagged.pixel(0, 0), black);
    EXPECT_EQ(qAlpha(flagged.pixel(1, 0)), 0) << "white is the transparent colour";
    EXPECT_EQ(qAlpha(flagged.pixel(0, 1)), 255);

    // Here the height word is 0x7002: the low bits still give height 2, but the top four bits are
    // not all set, so the image gets no alpha channel.
    const QImage unflagged = KXPicture::DecodeKxb(kxb({0x02, 0x00, 0x02, 0x70, 0x0F, 0x01, 0x00, 0x01, 0x0F}));
    ASSERT_EQ(unflagged.size(), QSize(2, 2));
    EXPECT_FALSE(unflagged.hasAlphaChannel());
}

// Width 4, height word 0xF001 and transparent index 0xE8 = 232. The runs paint indices 0, 16, 232
// and 12, one pixel each; the first three share the colour black, so all of them lose their alpha.
TEST(KxbDecode, TransparencyFollowsTheColourNotTheIndex)
{
    // Transparent index 232 is black, like entries 0 and 16: all three vanish; red stays.
    const QImage image =
        KXPicture::DecodeKxb(kxb({0x04, 0x00, 0x01, 0xF0, 0xE8, 0x01, 0x00, 0x01, 0x10, 0x01, 0xE8, 0x01, 0x0C}));
    ASSERT_EQ(image.size(), QSize(4, 1));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 0);
    EXPECT_EQ(image.pixel(3, 0), red);
}

// The first run has length 0 with index 12 and paints no red. The run (5, 9) continues across row
// ends, and pixel 6 keeps the initial index 0, which is black.
TEST(KxbDecode, RunsOfZeroPaintNothingAndCrossRows)
{
    // 2 x 3: a zero run, then one run of 5 across three rows, the last pixel untouched.
    const QImage image = KXPicture::DecodeKxb(kxb({0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0C, 0x05, 0x09}));
    EXPECT_EQ(rowsOf(image), (QList<QRgb>{blue, blue, blue, blue, blue, black}));
}

// Width bytes 0x03 0xF0 form 0xF003; only the low twelve bits count, giving width 3.
TEST(KxbDecode, UnusedHighBitsOfWidthAreIgnored)
{
    const QImage image = KXPicture::DecodeKxb(kxb({0x03, 0xF0, 0x02, 0x00, 0x00, 0x04, 0x0C, 0x02, 0x09}));
    EXPECT_EQ(image.size(), QSize(3, 2));
}

// Both words are 0x0FFF = 4095, the largest value twelve bits hold. A single run (255, 12) paints
// pixels x = 0..254 of row 0, and everything after stays index 0.
TEST(KxbDecode, LargestPictureDecodes)
{
    QByteArray bytes = kxb({0xFF, 0x0F, 0xFF, 0x0F, 0x00});
    bytes.append(kxb({0xFF, 0x0C}));
    const QImage image = KXPicture::DecodeKxb(bytes);
    EXPECT_EQ(image.size(), QSize(4095, 4095));
    EXPECT_EQ(image.pixel(254, 0), red);
    EXPECT_EQ(image.pixel(255, 0), black);
    EXPECT_EQ(image.pixel(4094, 4094), black);
}

TEST(KxbDecode, MalformedFilesAreFormatErrors)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // 4095 * 4095 = 16,769,025 pixels. Integer division by 255 gives 65760, plus 1 makes 65761
    // runs of 255, which is 16,769,055 pixels: 30 more than the largest picture holds.
    QByteArray tooManyForLargest = kxb({0xFF, 0x0F, 0xFF, 0x0F, 0x00});
    for (int i = 0; i < 4095 * 4095 / 255 + 1; ++i)
        tooManyForLargest.append(kxb({0xFF, 0x01}));
    // Each case breaks a different bound. Examples are a header under five bytes, a count byte
    // without its index, runs summing to 7 for a 6-pixel picture, a run after an exact fill, and a
    // width or height of zero, including a width whose low twelve bits are zero.
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"shorter than the header", kxb({0x03, 0x00, 0x02, 0x00})},
        {"ends inside a run", examplePicture + kxb({0x01})},
        {"one pixel too many", kxb({0x03, 0x00, 0x02, 0x00, 0x00, 0x04, 0x0C, 0x03, 0x09})},
        {"too many after exact fill", examplePicture + kxb({0x01, 0x01})},
        {"runs overflow the largest picture", tooManyForLargest},
        {"width 0 with runs", kxb({0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01})},
        {"width 0 (masked) with runs", kxb({0x00, 0xF0, 0x02, 0x00, 0x00, 0x01, 0x01})},
        {"height 0 with a painting run", kxb({0x03, 0x00, 0x00, 0xF0, 0x00, 0x01, 0x01})},
        {"no pixels at all", kxb({0x00, 0x00, 0x00, 0x00, 0x00})},
        {"width 0 without runs", kxb({0x00, 0x00, 0x05, 0x00, 0x00})},
    };
    // The file name argument is only used in the error message; every case must raise
    // `EFormatError` rather than return an image.
    for (const Case &c : cases)
        EXPECT_THROW(KXPicture::DecodeKxb(c.bytes, QStringLiteral("part.kxb")), EFormatError) << c.what;
}

// The message must carry both the file name passed in and the reason text, here the trailing count
// byte 0x01 that has no index byte.
TEST(KxbDecode, FormatErrorNamesTheFileAndTheReason)
{
    try {
        KXPicture::DecodeKxb(examplePicture + kxb({0x01}), QStringLiteral("door.kxb"));
        FAIL() << "no error";
    } catch (const EFormatError &error) {
        EXPECT_TRUE(error.Message().contains(QLatin1String("door.kxb")));
        EXPECT_TRUE(error.Message().contains(QLatin1String("ends inside a run")));
    }
}

// The ".kxb" test ignores case, so "PART2.KXB" is decoded the same way. The index-9 pixel at (1,1)
// being blue shows that the run decoder was used.
TEST(KXPictureLoad, KxbByExtensionInAnyCaseSetsFileName)
{
    kxtest::TempDir dir;
    for (const QString &name : {QStringLiteral("part.kxb"), QStringLiteral("PART2.KXB")}) {
        const QString path = dir.write(name, examplePicture);
        TKXPicture picture;
        ASSERT_TRUE(picture.LoadKXBFromFile(path)) << name.toStdString();
        EXPECT_EQ(picture.FileName(), path);
        EXPECT_TRUE(picture.IsBitmap());
        EXPECT_EQ(picture.Graphic().pixel(1, 1), blue);
    }
}

// A missing path and a folder both make the load return false, without raising and without
// replacing the picture or file name loaded before.
TEST(KXPictureLoad, MissingFileGivesFalseAndKeepsThePicture)
{
    kxtest::TempDir dir;
    TKXPicture picture;
    ASSERT_TRUE(picture.LoadKXBFromFile(dir.write("a.kxb", examplePicture)));
    EXPECT_FALSE(picture.LoadKXBFromFile(dir.file("missing.kxb")));
    EXPECT_FALSE(picture.LoadKXBFromFile(dir.path())) << "a folder is no picture file";
    EXPECT_TRUE(picture.HasGraphic());
    EXPECT_EQ(picture.FileName(), dir.file("a.kxb"));
}

// `left(8)` drops the final index byte, so the file ends inside a run. That raises `EFormatError`,
// and the earlier 3 x 2 picture and its file name survive.
TEST(KXPictureLoad, DamagedKxbRaisesAndKeepsThePreviousPicture)
{
    kxtest::TempDir dir;
    TKXPicture picture;
    ASSERT_TRUE(picture.LoadKXBFromFile(dir.write("good.kxb", examplePicture)));
    const QString bad = dir.write("bad.kxb", examplePicture.left(8));
    EXPECT_THROW(picture.LoadKXBFromFile(bad), EFormatError);
    EXPECT_EQ(picture.FileName(), dir.file("good.kxb"));
    EXPECT_EQ(picture.Graphic().size(), QSize(3, 2));
}

// A semi-transparent PNG is loaded with its alpha intact but does not count as a bitmap; a BMP
// does.
TEST(KXPictureLoad, OtherFormatsByContentAndWhetherTheyAreBitmaps)
{
    kxtest::TempDir dir;
    QImage source(4, 3, QImage::Format_ARGB32);
    source.fill(qRgba(10, 20, 30, 128));

    TKXPicture png;
    ASSERT_TRUE(png.LoadKXBFromFile(writePng(dir, "part.png", source)));
    EXPECT_EQ(png.Graphic().size(), QSize(4, 3));
    EXPECT_FALSE(png.IsBitmap());
    EXPECT_EQ(qAlpha(png.Graphic().pixel(0, 0)), 128);

    // A PNG under a misleading extension is still read by its content.
    TKXPicture misnamed;
    // The ".jpg" name is ignored in favour of the PNG content.
    ASSERT_TRUE(misnamed.LoadKXBFromFile(writePng(dir, "part.jpg", source)));
    EXPECT_EQ(misnamed.Graphic().size(), QSize(4, 3));

    const QString bmpPath = dir.file("part.bmp");
    // Converting to RGB32 before saving keeps the test independent of BMP alpha support.
    ASSERT_TRUE(source.convertToFormat(QImage::Format_RGB32).save(bmpPath, "BMP"));
    TKXPicture bmp;
    ASSERT_TRUE(bmp.LoadKXBFromFile(bmpPath));
    EXPECT_TRUE(bmp.IsBitmap());
}

// `LoadPictureFile` raises `EFormatError` for unreadable content. It raises `EInOutError` for any
// path it cannot read as a file, whatever the extension, and for a device such as "/dev/zero".
TEST(KXPictureLoad, UnreadableOtherFormatsGiveClearErrors)
{
    kxtest::TempDir dir;
    const QString garbage = dir.write("part.png", QByteArray("definitely not a picture"));
    EXPECT_THROW(KXPicture::LoadPictureFile(garbage), EFormatError);
    EXPECT_THROW(KXPicture::LoadPictureFile(dir.file("missing.png")), EInOutError);
    EXPECT_THROW(KXPicture::LoadPictureFile(dir.file("missing.kxb")), EInOutError);
    EXPECT_THROW(KXPicture::LoadPictureFile(QStringLiteral("/dev/zero")), EInOutError) << "a device is no picture";

    QString error;
    // The non-throwing variant returns a picture without graphic and puts a message naming the
    // file into `error`.
    const TPicture picture = KXPicture::TryLoadPictureFile(garbage, error);
    EXPECT_FALSE(picture.HasGraphic());
    EXPECT_TRUE(error.contains(QLatin1String("part.png"))) << error.toStdString();

    // `error` still holds the previous message here, so an empty result shows that a successful
    // load clears it.
    KXPicture::TryLoadPictureFile(dir.write("ok.kxb", examplePicture), error);
    EXPECT_TRUE(error.isEmpty());
}

// The header is complete, so the decoder would accept the dimensions; the test expects the size to
// be refused from the header alone, not by an allocation failure while decoding.
TEST(KXPictureLoad, HugeDimensionsAreRefusedBeforeDecoding)
{
    // A valid BMP header claiming 30000 x 30000 pixels at 32 bits, with no pixel data.
    QByteArray bmp;
    // Writes little-endian, as BMP headers require.
    const auto put32 = [&bmp](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [&bmp](quint16 v) {
        bmp.append(char(v & 0xFF));
        bmp.append(char(v >> 8));
    };
    // The 14-byte file header plus a 40-byte info header make 54 bytes, so the pixel offset points
    // at the end of the file. The six zero words fill the rest of the info header.
    bmp.append("BM");
    put32(54); // file size (lies)
    put32(0);  // reserved
    put32(54); // pixel data offset
    put32(40); // info header size
    put32(30000);
    put32(30000);
    put16(1);  // planes
    put16(32); // bits per pixel
    for (int i = 0; i < 6; ++i)
        put32(0);
    kxtest::TempDir dir;
    QString error;
    // No graphic and a non-empty message show the refusal took the error path, not an exception.
    const TPicture picture = KXPicture::TryLoadPictureFile(dir.write("huge.bmp", bmp), error);
    EXPECT_FALSE(picture.HasGraphic());
    EXPECT_FALSE(error.isEmpty());
}
