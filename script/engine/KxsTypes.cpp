/*
 * Builds the built-in type descriptors once per process, derives names, cell counts, initial
 * values and assignment conversions from a TypeInfo's kind, and keeps the registries of host
 * classes. The built-in accessors hold their descriptor in a function-local static, so repeated
 * calls return one pointer, and dynamic-array types are cached per element pointer. DefaultValue,
 * ValueCells and TypeDisplayName recurse through element and field types for static arrays and
 * records. Class tables are keyed by Fold(name), so every lookup expects an already folded name
 * and walks from the class up through its parents, the nearest entry winning.
 */
#include "script/engine/KxsTypes.h"

#include "script/engine/KxsError.h"
#include "script/engine/KxsLexer.h"
#include "script/engine/KxsOps.h"

#include <map>
#include <mutex>

namespace kxs {

namespace types {

namespace {
// Only Kind and Name are set here; the rest keeps the TypeInfo defaults (High -1 below Low 0, no
// element, record or class).
TypeInfo *make(TKind kind, const char *name)
{
    auto *t = new TypeInfo; // lives for the process, like the built-in types of a compiler
    t->Kind = kind;
    t->Name = QString::fromLatin1(name);
    return t;
}
} // namespace

const TypeInfo *variant()
{
    static const TypeInfo *t = make(TKind::Variant, "Variant");
    return t;
}
const TypeInfo *integer()
{
    // A lambda because make sets only kind and name, and the range must be filled before the
    // pointer is published in the static.
    static const TypeInfo *t = [] {
        TypeInfo *i = make(TKind::Integer, "Integer");
        i->Low = INT32_MIN; // the range High(Integer) and Low(Integer) give
        i->High = INT32_MAX;
        return i;
    }();
    return t;
}
const TypeInfo *dbl()
{
    static const TypeInfo *t = make(TKind::Double, "Double");
    return t;
}
const TypeInfo *boolean()
{
    static const TypeInfo *t = make(TKind::Boolean, "Boolean");
    return t;
}
const TypeInfo *string()
{
    static const TypeInfo *t = make(TKind::String, "String");
    return t;
}
const TypeInfo *chr()
{
    static const TypeInfo *t = make(TKind::Char, "Char");
    return t;
}
const TypeInfo *dateTime()
{
    static const TypeInfo *t = make(TKind::DateTime, "TDateTime");
    return t;
}

// The mutex guards the shared cache, since these types are shared by every engine. One element
// pointer always maps to one TypeInfo; a null element gives the name "array of Variant".
const TypeInfo *dynArrayOf(const TypeInfo *element)
{
    static std::mutex mutex;
    // Never destroyed, like the built-in types: they outlive every engine.
    static auto *cache = new std::map<const TypeInfo *, const TypeInfo *>;
    std::lock_guard lock(mutex);
    auto it = cache->find(element);
    if (it != cache->end())
        return it->second;
    auto *t = new TypeInfo;
    t->Kind = TKind::DynArray;
    t->Element = element;
    t->Name = QStringLiteral("array of ") + TypeDisplayName(element);
    cache->emplace(element, t);
    return t;
}

} // namespace types

// A null type reads as Variant; a named type keeps its name; otherwise the name is derived from
// the kind, so an unnamed set or record shows only "set" or "record".
QString TypeDisplayName(const TypeInfo *t)
{
    if (!t)
        return QStringLiteral("Variant");
    if (!t->Name.isEmpty())
        return t->Name;
    switch (t->Kind) {
    case TKind::DynArray: return QStringLiteral("array of ") + TypeDisplayName(t->Element);
    case TKind::StaticArray: return QStringLiteral("array of ") + TypeDisplayName(t->Element);
    case TKind::Set: return QStringLiteral("set");
    case TKind::Record: return QStringLiteral("record");
    default: return QStringLiteral("Variant");
    }
}

// Example: array[1..10] of Integer gives n = 10, each = 1, so 10; a record of two Integer fields
// gives 1 + 1 + 1 = 3, the record itself counting as one cell. High below Low gives 0.
std::int64_t ValueCells(const TypeInfo *t)
{
    if (!t)
        return 1;
    if (t->Kind == TKind::StaticArray) {
        const std::int64_t n = t->High - t->Low + 1;
        const std::int64_t each = ValueCells(t->Element);
        // The product is tested before it is formed, so an element type that already saturated
        // (each = INT64_MAX) cannot overflow the multiplication.
        if (n > 0 && each > INT64_MAX / n)
            return INT64_MAX;
        return std::max<std::int64_t>(n, 0) * each;
    }
    if (t->Kind == TKind::Record) {
        std::int64_t sum = 1;
        for (const RecordField &f : t->Record->Fields) {
            const std::int64_t c = ValueCells(f.Type);
            if (c > INT64_MAX - sum)
                return INT64_MAX;
            sum += c;
        }
        return sum;
    }
    return 1;
}

// Each field name is folded on every call, so `folded` must already be folded for a match.
int RecordType::fieldIndex(const QString &folded) const
{
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fold(Fields[i].Name) == folded)
            return int(i);
    return -1;
}

Value DefaultValue(const TypeInfo *t)
{
    if (!t)
        return Value();
    switch (t->Kind) {
    case TKind::Variant: return Value();
    case TKind::Integer:
    case TKind::Enum: return Value(std::int64_t(0));
    case TKind::Double: return Value(0.0);
    case TKind::DateTime: return Value::date(0);
    case TKind::Boolean: return Value(false);
    case TKind::String:
    case TKind::Char: return Value(QString());
    // A dynamic array starts as an array value with no data at all, not an empty ArrayData.
    case TKind::DynArray: return Value::array(nullptr);
    // Items are built eagerly, each from the element's own default; Low is kept so indexes can be
    // offset. Example: array[1..3] of Integer gives Low 1 and three Int 0. An empty range reserves
    // nothing and adds nothing.
    case TKind::StaticArray: {
        auto data = NewArray();
        data->Low = t->Low;
        data->IsStatic = true;
        const std::int64_t n = t->High - t->Low + 1;
        data->Items.reserve(size_t(std::max<std::int64_t>(n, 0)));
        for (std::int64_t i = 0; i < n; ++i)
            data->Items.push_back(DefaultValue(t->Element));
        return Value::array(std::move(data));
    }
    // Field values follow the RecordType's field order, so an index from fieldIndex selects the
    // matching entry of data->Fields.
    case TKind::Record: {
        auto data = NewRecord();
        data->Type = t->Record;
        for (const RecordField &f : t->Record->Fields)
            data->Fields.push_back(DefaultValue(f.Type));
        return Value::record(std::move(data));
    }
    case TKind::Set: return Value::set(0);
    case TKind::Class: return Value::nil();
    case TKind::Method: return Value::nil();
    }
    // Reached only for a Kind outside the enumerators.
    return Value();
}

Value ConvertTo(const TypeInfo *t, const Value &v)
{
    if (!t)
        return v.CopyForAssign();
    switch (t->Kind) {
    case TKind::Variant: return v.CopyForAssign();
    // Numbers, texts and truth values convert by the Variant rules: a text must read
    // as a number, True is -1, a fraction is rounded half to even.
    case TKind::Integer:
    case TKind::Enum:
        if (v.type() == VType::Int)
            return v;
        // Bool is handled apart because toInt turns True into 1, while an assignment to an integer
        // wants -1.
        if (v.type() == VType::Bool)
            return Value(std::int64_t(v.rawBool() ? -1 : 0));
        // Fractions round through toInt; for example 2.5 becomes 2 and 3.5 becomes 4.
        return Value(v.toInt());
    case TKind::Double:
        if (v.type() == VType::Double)
            return v;
        if (v.type() == VType::Bool)
            return Value(v.rawBool() ? -1.0 : 0.0);
        return Value(v.toDouble());
    case TKind::DateTime:
        if (v.type() == VType::Date)
            return v;
        return Value::date(v.toDouble());
    case TKind::Boolean:
        if (v.type() == VType::Bool)
            return v;
        return Value(v.toBool());
    case TKind::String:
        if (v.type() == VType::String)
            return v;
        return Value(v.toString());
    case TKind::Char: {
        // Example: Int 65 becomes the one-unit text "A"; a text 'abc' is cut to 'a'; an empty text
        // stays empty.
        if (v.type() == VType::Int) // Char(65), #65 held as a number
            return Value(QString(QChar(char16_t(v.rawInt()))));
        QString s = v.toString();
        if (s.size() > 1)
            s.truncate(1);
        return Value(s);
    }
    case TKind::Set:
        if (v.type() == VType::Set)
            return v;
        return Value::set(v.toSet());
    case TKind::Class:
        // Any object value, nil included, passes through; Unassigned and Null become nil; every
        // other kind raises.
        if (v.type() == VType::Object || v.isUnassigned() || v.isNull())
            return v.type() == VType::Object ? v : Value::nil();
        Raise("EInvalidCast", QStringLiteral("Incompatible types: %1 is no object").arg(v.typeName()));
    case TKind::Method:
        if (v.type() == VType::Method || v.isNil())
            return v;
        Raise("EInvalidCast", QStringLiteral("Incompatible types: %1 is no method").arg(v.typeName()));
    case TKind::DynArray:
        // Unassigned becomes an array with no data; Null and scalars raise.
        if (v.type() == VType::Array || v.isUnassigned())
            return v.type() == VType::Array ? v : Value::array(nullptr);
        Raise("EInvalidCast", QStringLiteral("Incompatible types: %1 is no array").arg(v.typeName()));
    case TKind::StaticArray:
    case TKind::Record:
        // A matching record or array is deep-copied, so the target variable never aliases the
        // source.
        if ((t->Kind == TKind::Record && v.type() == VType::Record)
            || (t->Kind == TKind::StaticArray && v.type() == VType::Array))
            return v.CopyForAssign();
        Raise("EInvalidCast",
              QStringLiteral("Incompatible types: got %1 expected %2").arg(v.typeName(), TypeDisplayName(t)));
    }
    return v;
}

bool NativeRoutine::isByRef(int index) const
{
    for (int i : ByRef)
        if (i == index)
            return true;
    return false;
}

bool ScriptClass::inheritsFrom(const ScriptClass *other) const
{
    // The loop starts at this class, so a class counts as inheriting from itself.
    for (const ScriptClass *c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

PropertyInfo &ScriptClass::addProperty(const QString &name, PropGetter get, PropSetter set, int indexCount)
{
    // A name already registered in this class is overwritten; the same name in a parent is
    // shadowed, since lookups stop at the first class that has it. The entry is returned so the
    // caller can set further fields such as IsEvent.
    PropertyInfo &p = m_props[Fold(name)];
    p.Name = name;
    p.Get = std::move(get);
    p.Set = std::move(set);
    p.IndexCount = indexCount;
    return p;
}

MethodInfo &ScriptClass::addMethod(const QString &name, int minArgs, int maxArgs, MethodFn fn, bool isFunction)
{
    MethodInfo &m = m_methods[Fold(name)];
    m.Name = name;
    m.MinArgs = minArgs;
    m.MaxArgs = maxArgs;
    m.Fn = std::move(fn);
    m.IsFunction = isFunction;
    return m;
}

void ScriptClass::addConstructor(const QString &name, int minArgs, int maxArgs, CtorFn fn)
{
    // insert replaces an earlier constructor of the same folded name in this class.
    m_ctors.insert(Fold(name), Ctor{minArgs, maxArgs, std::move(fn)});
}

const PropertyInfo *ScriptClass::findProperty(const QString &folded) const
{
    for (const ScriptClass *c = this; c; c = c->m_parent) {
        auto it = c->m_props.constFind(folded);
        if (it != c->m_props.cend())
            return &it.value();
    }
    return nullptr;
}

const MethodInfo *ScriptClass::findMethod(const QString &folded) const
{
    for (const ScriptClass *c = this; c; c = c->m_parent) {
        auto it = c->m_methods.constFind(folded);
        if (it != c->m_methods.cend())
            return &it.value();
    }
    return nullptr;
}

const ScriptClass::Ctor *ScriptClass::findConstructor(const QString &folded) const
{
    for (const ScriptClass *c = this; c; c = c->m_parent) {
        auto it = c->m_ctors.constFind(folded);
        if (it != c->m_ctors.cend())
            return &it.value();
    }
    return nullptr;
}

const PropertyInfo *ScriptClass::defaultProperty() const
{
    // The nearest class that names a default property decides; the lookup then starts again at
    // this class, so a subclass's property of that name wins. If no property has that name, the
    // result is nullptr and further parents are not tried.
    for (const ScriptClass *c = this; c; c = c->m_parent)
        if (!c->m_defaultProperty.isEmpty())
            return findProperty(Fold(c->m_defaultProperty));
    return nullptr;
}

} // namespace kxs
