#pragma once
// Errors of the script engine.
//
// ScriptError is the one exception type that reaches the engine's caller: compile
// errors and run-time errors alike, with the place in the script. Inside the
// evaluator two other types travel: ScriptException carries a script exception
// object (what `raise` throws and `try … except` catches), ScriptAbort stops the
// script and cannot be caught by it (exhausted budget, too deep recursion).
#include "core/platform/KxError.h"
#include "script/engine/KxsValue.h"

#include <cstdint>

namespace kxs {

// A place in a script: line and column count from 1; File indexes the engine's
// table of source file names.
struct SourcePos
{
    std::uint32_t Line = 0;
    std::uint16_t Column = 0;
    std::uint16_t File = 0;
    bool isSet() const { return Line != 0; }
};

class ScriptError : public EKXError
{
public:
    ScriptError(QString fileName, int line, int column, QString text);
    const QString &FileName() const { return m_fileName; }
    int Line() const { return m_line; }
    int Column() const { return m_column; }
    // The message without the place.
    const QString &Text() const { return m_text; }

private:
    QString m_fileName;
    int m_line;
    int m_column;
    QString m_text;
};

// A compile error before the engine has put a file name to it.
struct CompileFailure
{
    SourcePos Pos;
    QString Text;
};

// A script exception in flight: the exception object and where it was raised.
struct ScriptException
{
    Value Object; // an instance of Exception or a descendant
    SourcePos Pos;
};

struct ScriptAbort
{
    QString Text;
    SourcePos Pos;
};

// Raises a script exception of the named built-in class ("Exception",
// "EConvertError", "EDivByZero", "ERangeError", "EListError", "EInOutError",
// "EVariantError") with `message`; the place is filled in by the evaluator.
[[noreturn]] void Raise(const char *className, const QString &message);

} // namespace kxs
