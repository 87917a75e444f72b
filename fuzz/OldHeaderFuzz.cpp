// An old Default.kxm of any content (other stations, older versions) has its page
// header grid converted. Nothing may crash; every header object stands between the
// margins of the page with no negative size, and each is stored in section
// "Header" exactly as it writes itself.
#include "core/platform/KxIniFile.h"
#include "layout/page/KXCompatibility.h"
#include "layout/page/KXGraphObjectContainer.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kx::TMemIniFile oldFile;
    oldFile.LoadFromBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    kx::TMemIniFile defaultFile;
    TKXGraphObjects objects;
    objects.SetDefaultIni(&defaultFile);

    const KXCompatibility::TKXHeaderPage page{TRect{0, 0, 3508, 2480}, 118, QString()};
    KXCompatibility::ConvertOldHeader(objects, page, oldFile);

    check(objects.Count() <= 12); // two rows of three cells, each a value and a label at most
    for (int i = 0; i < objects.Count(); ++i) {
        const TKXCustomObj *obj = objects.GetItem(i);
        const TRect b = obj->BoundsRect();
        check(b.Left >= page.Margins && b.Right <= page.PageRect.Right - page.Margins);
        check(b.Width() >= 0 && b.Height() > 0);
        check(obj->Font().Size > 0 && obj->Font().Size <= 1000);
        check(defaultFile.ReadString(QStringLiteral("Header"), obj->ObjName(), QString()) == obj->PropsToString());
    }
    return 0;
}
