#pragma once
// The pictures the drawing surface draws: decoded once per file version and kept,
// and scaled copies for raster devices kept per size, so that no paint decodes or
// resamples a picture again. Painting happens on the GUI thread only; no locks. A
// file asked for ahead is decoded on a pool thread until the GUI thread needs it.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace ZelGraphicsPictures {

// The picture in the format that draws fastest; a null image stays null.
QImage PreparedForDrawing(const QImage &picture);
// The picture of a file (.kxb or a common format), kept until the file changes; a
// null image when the file cannot be read, which is remembered too, so that a damaged
// file is not read again on every paint.
QImage FilePicture(const QString &fileName);
// Starts decoding the file for FilePicture on a pool thread, unless it is kept already.
void LoadFilePictureAhead(const QString &fileName);
// `picture` scaled to `size` with area averaging, kept per picture and size.
QImage ScaledPicture(const QImage &picture, QSize size);
// A picture held in memory; a null image when it holds none or one too large.
QImage DecodePictureData(const QByteArray &bytes);
// Forgets every kept picture.
void ClearCaches();

} // namespace ZelGraphicsPictures
