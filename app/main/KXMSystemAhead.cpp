#include "app/main/KXMSystemAhead.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QThreadPool>

namespace KXMSystemAhead {

void Load()
{
    QThreadPool::globalInstance()->start([] {
        // Both are guarded by Qt's own locks: a window thread that needs them meanwhile
        // waits for this load instead of starting its own.
        QFontDatabase::families();
        // Finding the format of bytes no plugin claims asks every plugin, which loads them.
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        QImageReader(&nothing).format();
    });
}

} // namespace KXMSystemAhead
