// Arbitrary bytes as a format file and as a user-field file. Nothing may crash or
// hang; a format always has an extension and one of the four separators, and no
// column keeps a "$", a line break or the separator (names otherwise stay as
// written, spaces included); a user-field file names at most
// ten fields with single-digit options.
#include "core/project/KXFormatFile.h"
#include "core/platform/KxTextFile.h"
#include "fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = kx::DecodeText(QByteArrayView(data, qsizetype(size))).Text;

    const TKXMeasFileFormat format = KXFormatFile::ParseFormatText(text);
    Check(format.FileExtension.size() >= 2 && format.FileExtension.startsWith(u'.'));
    Check(QStringView(u"\t;,:").contains(format.FieldSeparator));
    for (const QString &column : format.Columns) {
        Check(!column.contains(u'$') && !column.contains(format.FieldSeparator));
        Check(!column.contains(u'\r') && !column.contains(u'\n'));
    }

    const TKXUserFieldFile fields = KXFormatFile::ParseUserFieldText(text);
    Check(fields.Fields.size() <= size_t(UserFieldCount));
    Check(fields.ReadToEnd || fields.Fields.size() == size_t(UserFieldCount));
    for (const TKXUserFieldEntry &entry : fields.Fields)
        Check(entry.Options <= 9);
    TKXUserFields applied;
    fields.ApplyTo(applied);
    for (size_t k = fields.Fields.size(); k < applied.size(); ++k)
        Check(applied[k] == TKXUserField());
    return 0;
}
