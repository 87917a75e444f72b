#pragma once
// Runs script snippets for the engine's tests: output captured, errors as text.
#include "script/engine/KxsEngine.h"

#include <QString>

namespace kxstest {

// Compiles `source` (file name "test.pas") in `engine` and calls `routine`.
inline kxs::Value Call(kxs::Engine &engine, const QString &source, const QString &routine, kxs::ValueList args = {})
{
    engine.setSource(source, QStringLiteral("test.pas"));
    return engine.call(routine, std::move(args));
}

// Runs a program's main block and returns what it wrote, or "ERROR: <message>".
inline QString Run(const QString &source, std::int64_t steps = 0)
{
    kxs::Engine engine;
    QString out;
    engine.setOutput([&](const QString &text) { out += text; });
    engine.setStepBudget(steps);
    engine.setSource(source, QStringLiteral("test.pas"));
    try {
        engine.runMain();
    } catch (const kxs::ScriptError &e) {
        return out + QStringLiteral("ERROR: ") + e.Message();
    }
    return out;
}

} // namespace kxstest
