/*
 * Registers names in a SymbolTable: each define call builds a Symbol of the matching kind, stores
 * what it defines (routine, class, type, record or value slot) in a container the table owns, and
 * inserts the Symbol under the folded name. QHash::insert replaces any earlier entry of that name.
 * Routines, types, records and values live in deques, whose emplace_back keeps earlier elements in
 * place, so pointers already stored in Symbols stay valid; classes are held by unique_ptr. Lookups
 * go through find, which expects a name that is already folded, or through findRoutine, which
 * folds the name itself.
 */
#include "script/engine/KxsScope.h"

#include "script/engine/KxsBuiltins.h"
#include "script/engine/KxsLexer.h"

namespace kxs {

NativeRoutine &SymbolTable::defineRoutine(const QString &name, int minArgs, int maxArgs, NativeFn fn, bool isFunction)
{
    NativeRoutine r;
    r.Name = name;
    r.MinArgs = minArgs;
    r.MaxArgs = maxArgs;
    r.Fn = std::move(fn);
    r.IsFunction = isFunction;
    return defineRoutine(std::move(r));
}

NativeRoutine &SymbolTable::defineRoutine(NativeRoutine routine)
{
    // The deque keeps this element's address when later routines are added, so s.N and the
    // returned reference remain usable.
    NativeRoutine &r = m_natives.emplace_back(std::move(routine));
    Symbol s;
    s.Kind = SymKind::Native;
    s.N = &r;
    m_symbols.insert(Fold(r.Name), s);
    return r;
}

void SymbolTable::defineConstant(const QString &name, Value value)
{
    Symbol s;
    s.Kind = SymKind::Const;
    s.ConstValue = std::move(value);
    m_symbols.insert(Fold(name), s);
}

ScriptClass *SymbolTable::defineClass(const QString &name, ScriptClass *parent)
{
    // A null parent falls back to the built-in TObject class, so every class defined here has a
    // parent.
    auto cls = std::make_unique<ScriptClass>(name, parent ? parent : BuiltinClass(QStringLiteral("TObject")));
    ScriptClass *p = cls.get();
    m_classes.push_back(std::move(cls));
    addClass(p);
    return p;
}

void SymbolTable::addClass(ScriptClass *cls)
{
    Symbol s;
    s.Kind = SymKind::Class;
    s.C = cls;
    m_symbols.insert(Fold(cls->name()), s);
}

const TypeInfo *SymbolTable::defineRecord(const QString &name,
                                          const std::vector<std::pair<QString, const TypeInfo *>> &fields)
{
    RecordType &rec = m_records.emplace_back();
    rec.Name = name;
    for (const auto &[n, t] : fields)
        rec.Fields.push_back({n, t});
    TypeInfo &t = m_types.emplace_back();
    t.Kind = TKind::Record;
    t.Name = name;
    t.Record = &rec;
    defineType(name, &t);
    return &t;
}

void SymbolTable::defineType(const QString &name, const TypeInfo *type)
{
    Symbol s;
    s.Kind = SymKind::Type;
    s.Type = type;
    m_symbols.insert(Fold(name), s);
}

void SymbolTable::addObject(const QString &name, const Value &value)
{
    const QString folded = Fold(name);
    // Only an existing HostObject entry is updated in place; code that kept its Slot pointer then
    // reads the new value. A name held by any other kind of symbol gets a fresh slot, and that
    // symbol is replaced.
    auto it = m_symbols.find(folded);
    if (it != m_symbols.end() && it->Kind == SymKind::HostObject) {
        *it->Slot = value;
        return;
    }
    Value &slot = m_objects.emplace_back(value);
    Symbol s;
    s.Kind = SymKind::HostObject;
    s.Slot = &slot;
    // Only a non-null object gets a class type; any other value leaves Type null.
    if (value.type() == VType::Object && value.objectBox()) {
        // Member names after "." are checked at run time; the class is known for "with".
        TypeInfo &t = m_types.emplace_back();
        t.Kind = TKind::Class;
        t.Class = value.objectBox()->Class;
        t.Name = t.Class->name();
        s.Type = &t;
    }
    m_symbols.insert(folded, s);
}

Value *SymbolTable::defineVariable(const QString &name, const TypeInfo *type, const Value &value)
{
    Value &slot = m_objects.emplace_back(value);
    Symbol s;
    s.Kind = SymKind::Global;
    s.Slot = &slot;
    s.Type = type;
    m_symbols.insert(Fold(name), s);
    return &slot;
}

const Symbol *SymbolTable::find(const QString &folded) const
{
    auto it = m_symbols.constFind(folded);
    return it == m_symbols.cend() ? nullptr : &it.value();
}

NativeRoutine *SymbolTable::findRoutine(const QString &name) const
{
    // Folds the name before the lookup; a name bound to any kind other than Native yields nullptr.
    const Symbol *s = find(Fold(name));
    return s && s->Kind == SymKind::Native ? s->N : nullptr;
}

} // namespace kxs
