// Reads any text as the "Custom Colors" setting: the reader must never crash, every
// slot must come out unset or a red-green-blue value, and what is written must read
// back as the same sixteen slots.
#include "core/common/KXLibColors.h"
#include "fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = kxfuzz::textFromBytes(data + 1, size - 1, data[0] & 1);

    const KXLib::TCustomColors colors = KXLib::StrToCustomColors(text);
    for (TColor color : colors)
        if (color != KXLib::UnsetCustomColor && (color < 0 || color > KXLib::clWhite))
            kxfuzz::invariantBroken();
    if (KXLib::StrToCustomColors(KXLib::CustomColorsToStr(colors)) != colors)
        kxfuzz::invariantBroken();
    return 0;
}
