// Arbitrary bytes as a script: the lexer and parser must give a compile error or a
// compiled script, never crash, hang or leak. No search path, so no unit is read.
#include "FuzzText.h"
#include "script/engine/KxsEngine.h"
#include "script/libs/ScriptLibraries.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (kxs::RegisterScriptLibraries(), true);
    (void)registered;
    if (size == 0)
        return 0;
    const QString source = kxfuzz::textFromBytes(data + 1, size - 1, (data[0] & 1) != 0);
    kxs::Engine engine;
    engine.setOutput([](const QString &) {});
    engine.setStepBudget(10000);
    engine.setSource(source, QStringLiteral("fuzz.pas"));
    try {
        engine.compile();
    } catch (const kxs::ScriptError &e) {
        if (!e.Message().startsWith(QStringLiteral("fuzz.pas")))
            kxfuzz::invariantBroken(); // every error names its place
    }
    return 0;
}
