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
#include <new>
#include <vector>

namespace kxs {

class ScriptClass;
class Instance;
struct RecordType;
struct Routine;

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
    bool ScriptOwned = false;         // created by the script: Free deletes it
};

struct MethodRef
{
    Routine *Target = nullptr;
};

class Value
{
public:
    Value() noexcept : m_type(VType::Unassigned) { m_u.i = 0; }
    Value(bool b) noexcept : m_type(VType::Bool)
    {
        m_u.i = 0;
        m_u.b = b;
    }
    Value(int v) noexcept : m_type(VType::Int) { m_u.i = v; }
    Value(std::int64_t v) noexcept : m_type(VType::Int) { m_u.i = v; }
    Value(double v) noexcept : m_type(VType::Double) { m_u.d = v; }
    Value(QString s) noexcept : m_type(VType::String)
    {
        m_u.i = 0;
        new (&m_s) QString(std::move(s));
    }
    Value(const char16_t *s) : Value(QString::fromUtf16(s)) {}
    Value(const char *) = delete; // say which encoding

    // The evaluator copies values on every step: scalars are their tag and one word,
    // only texts and references touch their counted members.
    Value(const Value &o) noexcept : m_type(o.m_type), m_u(o.m_u)
    {
        if (holdsHeap(o.m_type))
            copyHeap(o);
    }
    Value(Value &&o) noexcept : m_type(o.m_type), m_u(o.m_u)
    {
        if (holdsHeap(o.m_type))
            moveHeap(o);
    }
    // A copy of a value known to hold neither a text nor a reference (isScalar), for
    // the evaluator's hot paths, which know it from the types.
    struct ScalarCopy
    {
    };
    Value(ScalarCopy, const Value &o) noexcept : m_type(o.m_type), m_u(o.m_u) { Q_ASSERT(!holdsHeap(o.m_type)); }
    // Whether values of kind `t` hold neither a text nor a reference.
    static constexpr bool isScalar(VType t) noexcept { return !holdsHeap(t); }
    Value &operator=(const Value &o)
    {
        if (!holdsHeap(m_type, o.m_type)) {
            copyScalar(o);
            return *this;
        }
        assignHeap(o);
        return *this;
    }
    Value &operator=(Value &&o) noexcept
    {
        if (!holdsHeap(m_type, o.m_type)) {
            copyScalar(o);
            return *this;
        }
        if (this != &o)
            assignHeap(std::move(o));
        return *this;
    }
    ~Value()
    {
        if (holdsHeap(m_type))
            destroyHeap();
    }

    // Makes this value an integer or a truth value in place: for the evaluator's hot
    // paths, which would otherwise build a value and assign it.
    void setInt(std::int64_t v) noexcept
    {
        if (holdsHeap(m_type))
            destroyHeap();
        m_type = VType::Int;
        m_u.i = v;
    }
    void setBool(bool b) noexcept
    {
        if (holdsHeap(m_type))
            destroyHeap();
        m_type = VType::Bool;
        m_u.i = 0;
        m_u.b = b;
    }

    static Value null()
    {
        Value v;
        v.m_type = VType::Null;
        return v;
    }
    static Value date(double d)
    {
        Value v(d);
        v.m_type = VType::Date;
        return v;
    }
    static Value set(std::uint64_t mask)
    {
        Value v;
        v.m_type = VType::Set;
        v.m_u.set = mask;
        return v;
    }
    static Value nil() { return Value(VType::Object, {}); }
    static Value object(std::shared_ptr<ObjectBox> box);
    static Value array(std::shared_ptr<ArrayData> data);
    static Value record(std::shared_ptr<RecordData> data);
    static Value method(Routine *target);
    static Value ref(Value *target, std::shared_ptr<void> keepAlive);
    static Value stringList(const QStringList &items); // an array of texts

    VType type() const noexcept { return m_type; }
    bool isUnassigned() const noexcept { return m_type == VType::Unassigned; }
    bool isNull() const noexcept { return m_type == VType::Null; }
    bool isNumber() const noexcept { return m_type == VType::Int || m_type == VType::Double || m_type == VType::Date; }
    bool isString() const noexcept { return m_type == VType::String; }
    bool isNil() const noexcept { return m_type == VType::Object && !m_ref; }

    // Raw accessors: valid for the matching type only; the text of a value that is no
    // text is empty, the shared parts of a value without them are null.
    std::int64_t rawInt() const noexcept { return m_u.i; }
    double rawDouble() const noexcept { return m_u.d; }
    bool rawBool() const noexcept { return m_u.b; }
    std::uint64_t rawSet() const noexcept { return m_u.set; }
    const QString &rawString() const noexcept { return m_type == VType::String ? m_s : s_noString; }
    QString &rawStringMut() noexcept
    {
        Q_ASSERT(m_type == VType::String);
        return m_s;
    }
    Value *refTarget() const noexcept { return m_u.ptr; }
    ArrayData *arrayData() const noexcept { return static_cast<ArrayData *>(sharedPart()); }
    RecordData *recordData() const noexcept { return static_cast<RecordData *>(sharedPart()); }
    ObjectBox *objectBox() const noexcept { return static_cast<ObjectBox *>(sharedPart()); }
    std::shared_ptr<ObjectBox> sharedBox() const { return std::static_pointer_cast<ObjectBox>(keepAlive()); }
    std::shared_ptr<ArrayData> sharedArray() const { return std::static_pointer_cast<ArrayData>(keepAlive()); }
    std::shared_ptr<RecordData> sharedRecord() const { return std::static_pointer_cast<RecordData>(keepAlive()); }
    const std::shared_ptr<void> &keepAlive() const noexcept { return holdsShared(m_type) ? m_ref : s_noRef; }
    MethodRef methodRef() const noexcept
    {
        if (m_type != VType::Method)
            return {};
        return {static_cast<Routine *>(m_u.ptr2)};
    }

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
    // Which kinds own a counted member: the text, or the shared container, object or
    // keep-alive of a reference.
    static constexpr unsigned kSharedKinds = (1u << unsigned(VType::Array)) | (1u << unsigned(VType::Record))
                                             | (1u << unsigned(VType::Object)) | (1u << unsigned(VType::Ref));
    static constexpr unsigned kHeapKinds = kSharedKinds | (1u << unsigned(VType::String));
    static constexpr bool holdsShared(VType t) noexcept { return (kSharedKinds >> unsigned(t)) & 1u; }
    static constexpr bool holdsHeap(VType t) noexcept { return (kHeapKinds >> unsigned(t)) & 1u; }
    static constexpr bool holdsHeap(VType a, VType b) noexcept
    {
        return ((kHeapKinds >> unsigned(a)) | (kHeapKinds >> unsigned(b))) & 1u;
    }

    Value(VType t, std::shared_ptr<void> shared) noexcept : m_type(t)
    {
        m_u.i = 0;
        new (&m_ref) std::shared_ptr<void>(std::move(shared));
    }
    void copyScalar(const Value &o) noexcept
    {
        m_type = o.m_type;
        m_u = o.m_u;
    }
    // Assignment where either side owns a counted member; `o` may live inside what this
    // value owns (an item of its own array), so it is taken before the old contents go.
    void assignHeap(Value &&o) noexcept;
    void assignHeap(const Value &o) noexcept;
    void *sharedPart() const noexcept { return holdsShared(m_type) ? m_ref.get() : nullptr; }
    void copyHeap(const Value &o) noexcept;
    void moveHeap(Value &o) noexcept
    {
        if (o.m_type == VType::String)
            new (&m_s) QString(std::move(o.m_s));
        else
            new (&m_ref) std::shared_ptr<void>(std::move(o.m_ref));
    }
    void destroyHeap() noexcept;

    static const QString s_noString;
    static const std::shared_ptr<void> s_noRef;

    VType m_type;
    union
    {
        std::int64_t i;
        double d;
        bool b;
        std::uint64_t set;
        Value *ptr;
        void *ptr2;
    } m_u;
    // One of these, by m_type: the text (String), the shared part (Array, Record,
    // Object, Ref); nothing for the other kinds, whose value is m_u alone.
    union
    {
        QString m_s;
        std::shared_ptr<void> m_ref;
    };
};

inline const QString Value::s_noString;
inline const std::shared_ptr<void> Value::s_noRef;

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
