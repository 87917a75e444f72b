// Arbitrary text as the name of an entry in an imported archive. Properties: nothing
// crashes; a name accepted gives a relative path without "..", "." or empty
// components, without "\" and control characters, that stays inside any folder it is
// joined to; a name with a ".." component, a leading separator or a drive is refused.
#include "core/platform/KxZipReader.h"
#include "fuzz/FuzzText.h"

#include <QDir>

namespace {

void Check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = kxfuzz::textFromBytes(data, size, size % 2 == 1);
    const std::optional<QString> path = kx::SafeZipEntryPath(name);
    QString slashed = name;
    slashed.replace(u'\\', u'/');
    if (slashed.startsWith(u'/') || slashed.split(u'/').contains(QStringLiteral(".."))
        || (slashed.size() >= 2 && slashed[1] == u':' && slashed[0].isLetter() && slashed[0].unicode() < 0x80))
        Check(!path);
    if (!path)
        return 0;
    Check(!path->isEmpty() && !path->startsWith(u'/') && !path->contains(u'\\'));
    QString body = *path;
    if (body.endsWith(u'/'))
        body.chop(1);
    for (const QString &part : body.split(u'/')) {
        Check(!part.isEmpty() && part != u"." && part != u"..");
        for (const QChar c : part)
            Check(c.unicode() >= 0x20 && c.unicode() != 0x7f);
    }
    const QString root = QStringLiteral("/base/folder");
    Check(QDir::cleanPath(root + u'/' + body).startsWith(root + u'/'));
    return 0;
}
