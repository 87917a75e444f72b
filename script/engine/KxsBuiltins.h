#pragma once
// The classes every script has without a uses clause: TObject, Exception and its
// descendants, TStrings and TStringList. They are the same for every engine and
// immutable once built.
#include "script/engine/KxsTypes.h"

namespace kxs {

class ExceptionInstance : public Instance
{
public:
    explicit ExceptionInstance(QString message) : Message(std::move(message)) {}
    QString Message;
};

// The built-in class of that name (ASCII case ignored), or nullptr.
ScriptClass *BuiltinClass(const QString &name);
// Every built-in class, in definition order (parents first).
const std::vector<ScriptClass *> &BuiltinClasses();

// A new exception object of class `cls` (an Exception descendant).
Value MakeException(ScriptClass *cls, const QString &message);
// The Message of an exception object; the value's text for anything else.
QString ExceptionMessage(const Value &exceptionObject);
QString ExceptionClassName(const Value &exceptionObject);

// TStringList (KxsStringList.cpp).
void DefineStringListClasses(ScriptClass *tstrings, ScriptClass *tstringlist);

} // namespace kxs
