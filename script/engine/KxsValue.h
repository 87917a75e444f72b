#pragma once
// The value model of the script language: one tagged value type for every kind a
// script can hold. Integers are 64-bit inside whatever the declared width; strings
// are QString (1-based indexing is done by the evaluator); a TDateTime is a double
// that remembers it is a date, so Variant texts show it as one.
//
// Records and static arrays have value semantics: they are copied when assigned
// (CopyForAssign). Dynamic arrays and objects are references, as in the dialect.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kxs {

class ScriptClass;
class Instance;
struct RecordType;
struct Routine;
class Engine;

enum class VType : std::uint8_t {
    Unassigned,
    Null,
    Bool,
    Int,
    Double,
    Date, // a TDateTime: a double shown as a date and time
    String,
    Array,
    Record,
    Set,
    Object, // an object reference; a nil reference is Object with no box
    Method, // a reference to a script routine (event properties)
    Ref,    // internal: a by-reference parameter slot
};

class Value;

struct ArrayData
{
    std::int64_t Low = 0; // 0 for dynamic arrays
    bool IsStatic = false;
    std::vector<Value> Items;
};

struct RecordData
{
    const RecordType *Type = nullptr;
    std::vector<Value> Fields;
};

// The shared cell of an object: every Value referring to the object holds the same
// box, so identity, Free and "has been freed" are seen through all references.
struct ObjectBox
{
    ScriptClass *Class = nullptr;
    std::unique_ptr<Instance> Object; // null after Free
    bool ScriptOwned = false;          // created by the script: Free deletes it
};

struct MethodRef
{
    Routine *Target = nullptr;
    Engine *Owner = nullptr;
};

class Value
{
public:
    Value() noexcept : m_type(VType::Unassigned) { m_u.i = 0; }
    Value(bool b) noexcept : m_type(VType::Bool) { m_u.i = 0; m_u.b = b; }
    Value(int v) noexcept : m_type(VType::Int) { m_u.i = v; }
    Value(std::int64_t v) noexcept : m_type(VType::Int) { m_u.i = v; }
    Value(double v) noexcept : m_type(VType::Double) { m_u.d = v; }
    Value(QString s) noexcept : m_type(VType::String), m_s(std::move(s)) { m_u.i = 0; }
    Value(const char16_t *s) : Value(QString::fromUtf16(s)) {}
    Value(const char *) = delete; // say which encoding

    // Copies and moves of scalars skip the string and reference members, which are
    // empty for them: the evaluator copies values on every step.
    Value(const Value &o) noexcept : m_type(o.m_type), m_u(o.m_u), m_ref2(o.m_ref2)
    {
        if (o.hasHeapParts()) {
            m_s = o.m_s;
            m_ref = o.m_ref;
        }
    }
    Value(Value &&o) noexcept : m_type(o.m_type), m_u(o.m_u), m_ref2(o.m_ref2)
    {
        if (o.hasHeapParts()) {
            m_s = std::move(o.m_s);
            m_ref = std::move(o.m_ref);
        }
    }
    Value &operator=(const Value &o)
    {
        if (!hasHeapParts() && !o.hasHeapParts()) {
            m_type = o.m_type;
            m_u = o.m_u;
            m_ref2 = o.m_ref2;
            return *this;
        }
        Value copy(o);
        return *this = std::move(copy);
    }
    Value &operator=(Value &&o) noexcept
    {
        m_type = o.m_type;
        m_u = o.m_u;
        m_ref2 = o.m_ref2;
        if (hasHeapParts() || o.hasHeapParts()) {
            m_s = std::move(o.m_s);
            m_ref = std::move(o.m_ref);
        }
        return *this;
    }
    ~Value() = default;

    static Value null() { Value v; v.m_type = VType::Null; return v; }
    static Value date(double d) { Value v(d); v.m_type = VType::Date; return v; }
    static Value set(std::uint64_t mask) { Value v; v.m_type = VType::Set; v.m_u.set = mask; return v; }
    static Value nil() { Value v; v.m_type = VType::Object; return v; }
    static Value object(std::shared_ptr<ObjectBox> box);
    static Value array(std::shared_ptr<ArrayData> data);
    static Value record(std::shared_ptr<RecordData> data);
    static Value method(Routine *target, Engine *owner);
    static Value ref(Value *target, std::shared_ptr<void> keepAlive);
    static Value stringList(const QStringList &items); // an array of texts

    VType type() const noexcept { return m_type; }
    bool isUnassigned() const noexcept { return m_type == VType::Unassigned; }
    bool isNull() const noexcept { return m_type == VType::Null; }
    bool isNumber() const noexcept { return m_type == VType::Int || m_type == VType::Double || m_type == VType::Date; }
    bool isString() const noexcept { return m_type == VType::String; }
    bool isNil() const noexcept { return m_type == VType::Object && !m_ref; }

    // Raw accessors: valid for the matching type only.
    std::int64_t rawInt() const noexcept { return m_u.i; }
    double rawDouble() const noexcept { return m_u.d; }
    bool rawBool() const noexcept { return m_u.b; }
    std::uint64_t rawSet() const noexcept { return m_u.set; }
    const QString &rawString() const noexcept { return m_s; }
    QString &rawStringMut() noexcept { return m_s; }
    Value *refTarget() const noexcept { return m_u.ptr; }
    ArrayData *arrayData() const noexcept { return static_cast<ArrayData *>(m_ref.get()); }
    RecordData *recordData() const noexcept { return static_cast<RecordData *>(m_ref.get()); }
    ObjectBox *objectBox() const noexcept { return static_cast<ObjectBox *>(m_ref.get()); }
    std::shared_ptr<ObjectBox> sharedBox() const { return std::static_pointer_cast<ObjectBox>(m_ref); }
    std::shared_ptr<ArrayData> sharedArray() const { return std::static_pointer_cast<ArrayData>(m_ref); }
    std::shared_ptr<RecordData> sharedRecord() const { return std::static_pointer_cast<RecordData>(m_ref); }
    const std::shared_ptr<void> &keepAlive() const noexcept { return m_ref; }
    MethodRef methodRef() const noexcept { return {static_cast<Routine *>(m_u.ptr2), static_cast<Engine *>(m_ref2)}; }

    // Conversions with the dialect's Variant rules; they throw ScriptException
    // (EConvertError, EVariantError) when the value cannot be converted.
    std::int64_t toInt() const;
    double toDouble() const;
    bool toBool() const;
    QString toString() const; // VarToStr: Null and Unassigned give ''
    std::uint64_t toSet() const;
    // The object of an Object value; throws when nil or freed.
    Instance &toObject() const;

    // Records and static arrays are copied (deeply for nested value types), so an
    // assignment never aliases; everything else is returned as it is.
    Value CopyForAssign() const;

    // The name of the kind for messages ("Integer", "String", ...).
    QString typeName() const;

private:
    bool hasHeapParts() const noexcept { return !m_s.isNull() || m_ref; }

    VType m_type;
    union {
        std::int64_t i;
        double d;
        bool b;
        std::uint64_t set;
        Value *ptr;
        void *ptr2;
    } m_u;
    void *m_ref2 = nullptr;
    QString m_s;
    std::shared_ptr<void> m_ref;
};

using ValueList = std::vector<Value>;

// Arrays and records made while an engine compiles or runs are remembered, so that the
// engine can empty the ones still alive when it ends: reference cycles (an array that
// holds itself, directly or through a record) would otherwise never be freed.
class ContainerTracker
{
public:
    void add(const std::shared_ptr<ArrayData> &a);
    void add(const std::shared_ptr<RecordData> &r);
    // Empties every container still alive, which breaks the cycles.
    void clear();

private:
    std::vector<std::weak_ptr<ArrayData>> m_arrays;
    std::vector<std::weak_ptr<RecordData>> m_records;
};

// The tracker of the engine working on this thread (set by the engine while it compiles
// or runs); nullptr outside.
ContainerTracker *&CurrentContainerTracker();
// New containers, remembered by the current tracker.
std::shared_ptr<ArrayData> NewArray();
std::shared_ptr<ArrayData> NewArray(const ArrayData &copy);
std::shared_ptr<RecordData> NewRecord();
std::shared_ptr<RecordData> NewRecord(const RecordData &copy);

} // namespace kxs
