#pragma once
// Pictures: the gauge's own run-length coded 8-bit format (".kxb") and every common
// image format, behind one loader used for group pictures and for image objects.
//
// .kxb layout, little-endian:
//   word  width   (low 12 bits; the high 4 bits are unused)
//   word  height  (low 12 bits; a word of $F000 or more flags a transparent colour)
//   byte  palette index of the transparent colour (only used when flagged)
//   then  (count, palette index) byte pairs up to the end of the file
// Runs paint pixels in row order from the top-left corner; pixels no run reaches
// keep index 0. The palette is fixed (see KxbPalette).
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>

// A holder of one graphic of any type the program reads. Bitmaps (.kxb and BMP
// pictures, or pictures already turned into bitmaps) are drawn and scaled as they
// are; other types (JPEG, PNG, GIF, ...) are turned into bitmaps first
// (ZelWin::GraphicToBitmap).
class TPicture
{
public:
    bool HasGraphic() const { return !m_graphic.isNull(); }
    const QImage &Graphic() const { return m_graphic; }
    bool IsBitmap() const { return m_isBitmap; }

    // Replaces the graphic; a null image empties the holder.
    void SetGraphic(const QImage &graphic, bool isBitmap);
    void Assign(const TPicture &source) { SetGraphic(source.m_graphic, source.m_isBitmap); }
    void Clear() { SetGraphic(QImage(), false); }

private:
    QImage m_graphic;
    bool m_isBitmap = false;
};

// The picture container of the project's groups: loads .kxb and common formats and
// remembers the file it loaded last.
class TKXPicture : public TPicture
{
public:
    // False when the file does not exist. Otherwise loads it (see
    // KXPicture::LoadPictureFile), replacing the graphic, sets FileName and returns
    // true; a file that cannot be read or decoded raises EInOutError or EFormatError
    // and leaves the container as it was.
    bool LoadKXBFromFile(const QString &fileName);

    // The file last loaded; empty at first.
    const QString &FileName() const { return m_fileName; }

private:
    QString m_fileName;
};

namespace KXPicture {

// Files longer than this are refused before they are read: even a 4095 x 4095
// picture coded with one run per pixel needs less than half of it.
inline constexpr qsizetype MaxKxbFileSize = 64 * 1024 * 1024;

// Pictures in other formats are refused when decoding would need more memory than this.
inline constexpr int MaxPictureMegabytes = 128;

// The fixed 256-colour palette of .kxb pictures, all entries opaque.
const QList<QRgb> &KxbPalette();

// Decodes the bytes of a .kxb file into an 8-bit palette image. With a transparent
// colour, every palette entry of that colour (not only the flagged index: black is
// entry 0, 16 and 232-255) becomes fully transparent, so transparency follows the
// colour as it does on screen. Raises EFormatError for a file shorter than its
// header, a file ending inside a run, runs painting more pixels than the picture
// has, or a picture without pixels; `sourceName` names the file in the message.
QImage DecodeKxb(QByteArrayView bytes, const QString &sourceName = QString());

// True when the file name's extension is ".kxb" in any letter case.
bool IsKxbFileName(const QString &fileName);

// The choice of picture files for an open-file dialog: the types LoadPictureFile
// reads, then every file.
QString OpenDialogFilter();

// Loads any picture the program supports: .kxb by extension, any other file by its
// content through Qt's image readers. Raises EInOutError when the file cannot be
// read and EFormatError when it is damaged, of an unknown type or too large.
TPicture LoadPictureFile(const QString &fileName);

// LoadPictureFile for callers that show the failure instead of raising it: an empty
// picture, and the reason in `errorText` (empty on success).
TPicture TryLoadPictureFile(const QString &fileName, QString &errorText);

} // namespace KXPicture
