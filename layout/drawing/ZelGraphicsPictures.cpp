#include "layout/drawing/ZelGraphicsPictures.h"

#include "core/common/KXPicture.h"
#include "core/platform/KxAhead.h"

#include <QBuffer>
#include <QCache>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <future>

namespace ZelGraphicsPictures {

// A picture is converted once, when it is loaded, to the format that draws fastest.
QImage PreparedForDrawing(const QImage &picture)
{
    if (picture.isNull())
        return {};
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

} // namespace ZelGraphicsPictures

namespace {

// Picture files decoded for DrawImage, kept until the file changes. The cache is used
// on the GUI thread only, so it needs no lock; a file asked for ahead is decoded on a
// pool thread meanwhile, and only that decoding's result crosses threads.
class TPictureFileCache
{
public:
    static TPictureFileCache &Instance()
    {
        static TPictureFileCache cache;
        return cache;
    }

    // The decoded picture, or a null image when the file cannot be read. A picture
    // that failed to load is remembered too, so that a damaged file is not read again
    // on every paint.
    QImage Picture(const QString &fileName)
    {
        const QFileInfo info(fileName);
        const QString key = info.absoluteFilePath();
        if (!info.isFile()) {
            m_entries.remove(key);
            return {};
        }
        TEntry *entry = m_entries.object(key);
        if (!entry || !entry->Holds(info))
            return keep(key, TEntry{decode(fileName), info});
        if (entry->decoding.valid()) // asked for ahead: kept now with its real size
            return keep(key, TEntry{entry->decoding.get(), info});
        return entry->picture;
    }

    // Starts decoding the file on a pool thread, unless its picture is kept already.
    void LoadAhead(const QString &fileName)
    {
        const QFileInfo info(fileName);
        const QString key = info.absoluteFilePath();
        if (!info.isFile())
            return;
        if (const TEntry *entry = m_entries.object(key); entry && entry->Holds(info))
            return;
        TEntry entry{{}, info};
        entry.decoding = kx::RunAhead([fileName] { return decode(fileName); });
        keep(key, std::move(entry));
    }

    void Clear() { m_entries.clear(); }

private:
    struct TEntry
    {
        TEntry(QImage picture, const QFileInfo &file)
            : picture(std::move(picture)), modified(file.lastModified().toMSecsSinceEpoch()), size(file.size())
        {}
        bool Holds(const QFileInfo &file) const
        {
            return modified == file.lastModified().toMSecsSinceEpoch() && size == file.size();
        }

        QImage picture;
        std::future<QImage> decoding; // set while the picture is decoded ahead
        qint64 modified = 0;
        qint64 size = 0;
    };

    static QImage decode(const QString &fileName)
    {
        QString errorText;
        return ZelGraphicsPictures::PreparedForDrawing(KXPicture::TryLoadPictureFile(fileName, errorText).Graphic());
    }

    // Keeps `entry` under `key` in place of what was kept there and returns its picture
    // (a picture too large for the cache is returned all the same, and not kept).
    QImage keep(const QString &key, TEntry entry)
    {
        const QImage picture = entry.picture;
        m_entries.insert(key, new TEntry(std::move(entry)), costOf(picture));
        return picture;
    }

    static qsizetype costOf(const QImage &picture) { return std::max<qsizetype>(1, picture.sizeInBytes() / 1024); }

    QCache<QString, TEntry> m_entries{256 * 1024}; // KiB
};

// Copies of pictures scaled down to the size they take on a raster device: a large
// photograph is then resampled once, not on every paint, and with area averaging.
struct TScaledKey
{
    qint64 picture = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TScaledKey &, const TScaledKey &) = default;
};

size_t qHash(const TScaledKey &key, size_t seed = 0) { return qHashMulti(seed, key.picture, key.width, key.height); }

class TScaledPictureCache
{
public:
    static TScaledPictureCache &Instance()
    {
        static TScaledPictureCache cache;
        return cache;
    }

    QImage Scaled(const QImage &picture, QSize size)
    {
        const TScaledKey key{picture.cacheKey(), size.width(), size.height()};
        if (const QImage *scaled = m_copies.object(key))
            return *scaled;
        auto *scaled = new QImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const QImage result = *scaled;
        m_copies.insert(key, scaled, std::max<qsizetype>(1, result.sizeInBytes() / 1024));
        return result;
    }

    void Clear() { m_copies.clear(); }

private:
    QCache<TScaledKey, QImage> m_copies{64 * 1024}; // KiB
};

} // namespace

namespace ZelGraphicsPictures {

QImage FilePicture(const QString &fileName) { return TPictureFileCache::Instance().Picture(fileName); }

void LoadFilePictureAhead(const QString &fileName) { TPictureFileCache::Instance().LoadAhead(fileName); }

QImage ScaledPicture(const QImage &picture, QSize size)
{
    return TScaledPictureCache::Instance().Scaled(picture, size);
}

QImage DecodePictureData(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()
        && qint64(size.width()) * size.height() * 4 > qint64(KXPicture::MaxPictureMegabytes) * 1024 * 1024)
        return {};
    QImage picture;
    if (!reader.read(&picture))
        return {};
    return PreparedForDrawing(picture);
}

void ClearCaches()
{
    TPictureFileCache::Instance().Clear();
    TScaledPictureCache::Instance().Clear();
}

} // namespace ZelGraphicsPictures
