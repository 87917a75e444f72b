#pragma once
// Types, classes and native routines: what the parser checks against and what the
// host and the libraries register.
//
// A host class is a ScriptClass with properties and methods backed by callbacks;
// its objects are Instance subclasses of the host's own. A native routine is a
// callback with an argument range and the indexes of by-reference parameters:
// the evaluator hands it the argument values and writes the by-reference ones
// back into the script's variables (or properties) after the call.
#include "script/engine/KxsValue.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kxs {

class Runtime;

// The base of every object a script can reference.
class Instance
{
public:
    virtual ~Instance() = default;
    // False once the native object behind it is gone (a deleted widget): the
    // script gets "object has been freed" instead of a crash.
    virtual bool alive() const { return true; }
    // What `=` compares: two references to one native object are equal.
    virtual const void *identity() const { return this; }
};

enum class TKind : std::uint8_t {
    Variant,
    Integer,
    Double,
    Boolean,
    String,
    Char,
    DateTime,
    DynArray,
    StaticArray,
    Record,
    Set,
    Enum,
    Class,
    Method,
};

struct TypeInfo;

struct RecordField
{
    QString Name;
    const TypeInfo *Type = nullptr;
};

struct RecordType
{
    QString Name;
    std::vector<RecordField> Fields;
    // The index of a field (name folded), -1 when there is none.
    int fieldIndex(const QString &folded) const;
};

struct TypeInfo
{
    TKind Kind = TKind::Variant;
    QString Name;
    const TypeInfo *Element = nullptr;  // arrays, sets
    std::int64_t Low = 0, High = -1;    // static arrays, subranges of sets
    const RecordType *Record = nullptr; // records
    ScriptClass *Class = nullptr;       // classes
    QStringList EnumNames;              // enumerations
};

// Built-in types shared by every engine.
namespace types {
const TypeInfo *variant();
const TypeInfo *integer();
const TypeInfo *dbl();
const TypeInfo *boolean();
const TypeInfo *string();
const TypeInfo *chr();
const TypeInfo *dateTime();
const TypeInfo *dynArrayOf(const TypeInfo *element); // cached per element type
} // namespace types

// The initial value of a variable of type `t` (0, '', False, nil, Unassigned,
// an empty array, a record of initial fields, a static array of initial items).
Value DefaultValue(const TypeInfo *t);
// Converts for an assignment to a variable of type `t` (Variant keeps the value).
Value ConvertTo(const TypeInfo *t, const Value &v);
// The kind of value ConvertTo(t, v) gives back unchanged, so the evaluator copies such
// a value without the call; kNoAsIs where every value goes through ConvertTo.
inline constexpr std::uint8_t kNoAsIs = 0xFF;
inline std::uint8_t AsIsKind(const TypeInfo *t)
{
    if (!t)
        return kNoAsIs;
    switch (t->Kind) {
    case TKind::Integer:
    case TKind::Enum: return std::uint8_t(VType::Int);
    case TKind::Double: return std::uint8_t(VType::Double);
    case TKind::DateTime: return std::uint8_t(VType::Date);
    case TKind::Boolean: return std::uint8_t(VType::Bool);
    case TKind::String: return std::uint8_t(VType::String);
    default: return kNoAsIs;
    }
}
QString TypeDisplayName(const TypeInfo *t);
// How many values a variable of type `t` holds (static arrays and records count all
// their items), saturating at INT64_MAX.
std::int64_t ValueCells(const TypeInfo *t);

using NativeFn = std::function<Value(Runtime &, ValueList &args)>;

struct NativeRoutine
{
    QString Name;
    int MinArgs = 0;
    int MaxArgs = 0;        // -1: any number (Format's open arrays are one argument)
    std::vector<int> ByRef; // 0-based indexes written back after the call
    NativeFn Fn;
    bool IsFunction = true;
    const TypeInfo *ResultType = nullptr; // nullptr: Variant (or nothing for procedures)
    std::vector<int> OpenArrays;          // arguments written [a, b] that are arrays, not sets
    QString ParamText;                    // as editors show it, e.g. "Id: Integer; Options: TDictOptions = []"
    bool isByRef(int index) const;
};

using PropGetter = std::function<Value(Runtime &, Instance &self, const ValueList &index)>;
using PropSetter = std::function<void(Runtime &, Instance &self, const ValueList &index, const Value &value)>;
using MethodFn = std::function<Value(Runtime &, Instance &self, ValueList &args)>;
// Creates an instance; `args` are the constructor's arguments. Returns the object value
// (Runtime::newObject), so the constructor decides who owns the instance.
using CtorFn = std::function<Value(Runtime &, ScriptClass &cls, ValueList &args)>;

struct PropertyInfo
{
    QString Name;
    int IndexCount = 0;   // 1 for Strings[i], Values[name], ...
    PropGetter Get;       // empty: write-only
    PropSetter Set;       // empty: read-only
    bool IsEvent = false; // holds a method reference (OnClick)
};

struct MethodInfo
{
    QString Name;
    int MinArgs = 0;
    int MaxArgs = 0;
    std::vector<int> ByRef;
    MethodFn Fn;
    bool IsFunction = false;
};

class ScriptClass
{
public:
    ScriptClass(QString name, ScriptClass *parent) : m_name(std::move(name)), m_parent(parent) {}
    const QString &name() const { return m_name; }
    ScriptClass *parent() const { return m_parent; }
    bool inheritsFrom(const ScriptClass *other) const;

    PropertyInfo &addProperty(const QString &name, PropGetter get, PropSetter set = {}, int indexCount = 0);
    MethodInfo &addMethod(const QString &name, int minArgs, int maxArgs, MethodFn fn, bool isFunction = false);
    // `Create` and friends; a class without one cannot be created by scripts.
    void addConstructor(const QString &name, int minArgs, int maxArgs, CtorFn fn);
    void setDefaultProperty(const QString &name) { m_defaultProperty = name; }

    // Lookups through the parents; names are compared without regard to ASCII case.
    const PropertyInfo *findProperty(const QString &folded) const;
    const MethodInfo *findMethod(const QString &folded) const;
    struct Ctor
    {
        int MinArgs = 0, MaxArgs = 0;
        CtorFn Fn;
    };
    const Ctor *findConstructor(const QString &folded) const;
    const PropertyInfo *defaultProperty() const;

private:
    QString m_name;
    ScriptClass *m_parent;
    QHash<QString, PropertyInfo> m_props;
    QHash<QString, MethodInfo> m_methods;
    QHash<QString, Ctor> m_ctors;
    QString m_defaultProperty;
};

} // namespace kxs
