#pragma once
// Symbol tables: the names a script can see. One table holds the run-time library,
// one the host's names, one each imported library; the parser adds tables for
// modules and routines. A table owns what is defined in it.
#include "script/engine/KxsRuntime.h"

#include <deque>

namespace kxs {

enum class SymKind : std::uint8_t {
    Local,      // Index in the routine's frame, Level of the routine
    RefParam,   // a var/out parameter: the slot holds a reference
    Global,     // Slot in a module's globals
    HostObject, // Slot in the host table; read-only name
    Const,
    Type,
    Routine,
    Native,
    Class,
    Unit,
};

struct Symbol
{
    SymKind Kind = SymKind::Const;
    int Index = 0;
    int Level = 0;
    Value *Slot = nullptr;
    Value ConstValue;
    const TypeInfo *Type = nullptr; // variables, constants, types
    Routine *R = nullptr;
    NativeRoutine *N = nullptr;
    ScriptClass *C = nullptr;
};

class SymbolTable
{
public:
    SymbolTable() = default;
    SymbolTable(const SymbolTable &) = delete;
    SymbolTable &operator=(const SymbolTable &) = delete;

    // A global routine backed by a callback. Returns the entry so callers can add
    // by-reference indexes, a result type or a parameter text.
    NativeRoutine &defineRoutine(const QString &name, int minArgs, int maxArgs, NativeFn fn, bool isFunction = true);
    NativeRoutine &defineRoutine(NativeRoutine routine);
    void defineConstant(const QString &name, Value value);
    // A class whose parent is `parent` (TObject when null).
    ScriptClass *defineClass(const QString &name, ScriptClass *parent = nullptr);
    // Registers a class made elsewhere (the built-in classes) under its name.
    void addClass(ScriptClass *cls);
    // A record type with value semantics (TRect, TProductVersion).
    const TypeInfo *defineRecord(const QString &name, const std::vector<std::pair<QString, const TypeInfo *>> &fields);
    void defineType(const QString &name, const TypeInfo *type);
    // A global object (or any value) under a name; a second call replaces the value
    // in place, so compiled scripts see the new one.
    void addObject(const QString &name, const Value &value);
    // A global variable scripts may assign (FormatSettings); its slot, which the
    // definer may change between runs.
    Value *defineVariable(const QString &name, const TypeInfo *type, const Value &value);

    const Symbol *find(const QString &folded) const;
    void add(const QString &folded, Symbol s) { m_symbols.insert(folded, std::move(s)); }
    bool contains(const QString &folded) const { return m_symbols.contains(folded); }
    const QHash<QString, Symbol> &symbols() const { return m_symbols; }
    // The routine of that name, or nullptr.
    NativeRoutine *findRoutine(const QString &name) const;

private:
    QHash<QString, Symbol> m_symbols;
    std::deque<NativeRoutine> m_natives;
    std::vector<std::unique_ptr<ScriptClass>> m_classes;
    std::deque<TypeInfo> m_types;
    std::deque<RecordType> m_records;
    std::deque<Value> m_objects;
};

} // namespace kxs
