// Arbitrary bytes as a script that is compiled and run with a small step and time
// budget: its main block and every routine without parameters. Nothing may crash,
// hang or leak; every failure is one ScriptError. Routines that touch files or wait
// are replaced by harmless ones, so a fuzzed script cannot change the machine.
#include "FuzzText.h"
#include "script/engine/KxsBuiltins.h"
#include "script/engine/KxsEngine.h"
#include "script/libs/ScriptLibraries.h"

#include <cstdint>

namespace {

void disarm(kxs::Engine &engine)
{
    auto nothing = [](kxs::Runtime &, kxs::ValueList &) { return kxs::Value(false); };
    for (const char *name : {"DeleteFile", "RenameFile", "ForceDirectories", "CreateDir", "RemoveDir", "Sleep"})
        engine.host().defineRoutine(QString::fromLatin1(name), 0, -1, nothing);
    static const bool classesDisarmed = [] {
        kxs::ScriptClass *strings = kxs::BuiltinClass(QStringLiteral("TStrings"));
        auto none = [](kxs::Runtime &, kxs::Instance &, kxs::ValueList &) { return kxs::Value(); };
        strings->addMethod(QStringLiteral("SaveToFile"), 1, 1, none);
        strings->addMethod(QStringLiteral("LoadFromFile"), 1, 1, none);
        return true;
    }();
    (void)classesDisarmed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (kxs::RegisterScriptLibraries(), true);
    (void)registered;
    if (size == 0)
        return 0;
    const QString source = kxfuzz::textFromBytes(data + 1, size - 1, (data[0] & 1) != 0);
    kxs::Engine engine;
    disarm(engine);
    engine.setOutput([](const QString &) {});
    engine.setStepBudget(20000);
    engine.setTimeBudget(2000);
    engine.setSource(source, QStringLiteral("fuzz.pas"));
    try {
        engine.compile();
    } catch (const kxs::ScriptError &) {
        return 0;
    }
    try {
        engine.runMain();
    } catch (const kxs::ScriptError &) {
    }
    for (const QString &name : engine.routineNames()) {
        try {
            engine.call(name);
        } catch (const kxs::ScriptError &) {
        }
    }
    return 0;
}
