// Object strings reach the program from layout files of any station and version and
// from clipboard text of any application. Whatever the text, reading it never
// crashes or overflows; what the program writes has 30 fields and no line break and
// reads back to the same string; the placement routines cope with any geometry read.
#include "FuzzText.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/objects/KXLayoutFile.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

void place(TKXCustomObj &obj)
{
    const TRect page{0, 0, 3508, 2480};
    const TRect inner{590, 626, 2918, 2008};
    obj.SetFeaturePos(obj.LinePoint());
    obj.Realign(page);
    obj.SetLinePos(obj.LinePos()); // as read: any number
    obj.UpdateLinePoint(page);
    obj.AdjustPosition(inner, page, TObjAlign(obj.BorderFlags() % 7));
    obj.MoveToLinePoint(obj.LinePoint(), inner, obj.Size());
    obj.InitPosition(page);
    obj.StartMouseOperation({100, 100});
    obj.ChangeSizeTo(obj.BorderFlags() & 15, {130, 80});
    obj.ChangeSize(obj.BorderFlags() & 15, -30, 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = kxfuzz::textFromBytes(data, size, false);
    const auto obj = KXGraphObjects::CreateGraphObjFromString(nullptr, text);
    check((obj != nullptr) == KXGraphObjects::IsObjectString(text));
    if (obj) {
        const QString written = obj->PropsToString();
        check(!written.contains(u'\r') && !written.contains(u'\n'));
        check(KXGraphObjects::SplitObjectString(written).size() == ObjFieldCount);
        const auto again = KXGraphObjects::CreateGraphObjFromString(nullptr, written);
        check(again && again->ObjType() == obj->ObjType());
        check(again->PropsToString() == written);
        place(*obj);
        obj->PropsToString();
    }
    // The same text pasted as clipboard text.
    KXLayoutFile::ObjectsFromClipboardText(nullptr, text);
    return 0;
}
