/*
 * Implements the out-of-line parts of Value: assignment and copying of its counted member, the
 * factories for references and containers, the Variant-rule conversions and the deep copy of
 * value-semantic kinds. Conversions from text go through one parser (decimal, $hex, then floating
 * point), and each failed conversion raises EVariantError naming both kinds. Every container made
 * by NewArray or NewRecord is also registered, as a weak pointer, with the thread's current
 * tracker, whose clear empties the survivors so that reference cycles release their memory.
 */
#include "script/engine/KxsValue.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxDateTime.h"
#include "script/engine/KxsError.h"
#include "script/engine/KxsFormat.h"
#include "script/engine/KxsTypes.h"

#include <cmath>
#include <limits>

namespace kxs {

namespace {

[[noreturn]] void cannotConvert(const Value &v, const char *target)
{
    Raise("EVariantError", QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                               .arg(v.typeName(), QString::fromLatin1(target)));
}

// Integer text (decimal or $hex, optional blanks and sign) or a floating-point text.
bool parseNumber(const QString &s, std::int64_t &i, double &d, bool &isInt)
{
    // Blanks around the text are ignored, so " 12 " reads as 12; an empty or all-blank text fails.
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Example: "$FF" gives 255 and "-$10" gives -16. A text with a failing hex part is rejected
    // without trying the floating-point reading.
    if (t.startsWith(u'$') || t.startsWith(QStringLiteral("-$"))) {
        const bool neg = t.startsWith(u'-');
        const qint64 v = t.mid(neg ? 2 : 1).toLongLong(&ok, 16);
        if (ok) {
            i = neg ? -v : v;
            isInt = true;
            return true;
        }
        return false;
    }
    const qint64 v = t.toLongLong(&ok, 10);
    if (ok) {
        i = v;
        isInt = true;
        return true;
    }
    // Only texts that are no whole number reach this; "2.5" with a '.' separator gives d = 2.5 and
    // isInt false.
    const auto f = KXLib::ReadFloat(t, CurrentDecimalSeparator());
    if (!f)
        return false;
    d = double(*f);
    isInt = false;
    return true;
}

} // namespace

namespace {

template <typename T>
void prune(std::vector<std::weak_ptr<T>> &list)
{
    // Forget dead entries now and then, so a long-running host does not grow the list.
    if (list.size() >= 1024 && (list.size() & (list.size() - 1)) == 0)
        std::erase_if(list, [](const std::weak_ptr<T> &w) { return w.expired(); });
}

} // namespace

void ContainerTracker::add(const std::shared_ptr<ArrayData> &a)
{
    prune(m_arrays);
    m_arrays.push_back(a);
}

void ContainerTracker::add(const std::shared_ptr<RecordData> &r)
{
    prune(m_records);
    m_records.push_back(r);
}

void ContainerTracker::clear()
{
    // Move the items out first: destroying them may free other tracked containers.
    std::vector<ValueList> doomed;
    // The lock keeps each container alive while its items are moved out; emptied containers stay
    // valid, just without items or fields.
    for (const auto &w : m_arrays)
        if (auto a = w.lock())
            doomed.push_back(std::move(a->Items));
    for (const auto &w : m_records)
        if (auto r = w.lock())
            doomed.push_back(std::move(r->Fields));
    m_arrays.clear();
    m_records.clear();
    // The items are destroyed only here, after both lists were cleared, so containers freed along
    // the way are no longer walked.
    doomed.clear();
}

ContainerTracker *&CurrentContainerTracker()
{
    // One slot per thread, returned by reference so the engine can set and reset it; containers
    // made while it is null are not remembered.
    thread_local ContainerTracker *tracker = nullptr;
    return tracker;
}

std::shared_ptr<ArrayData> NewArray()
{
    auto a = std::make_shared<ArrayData>();
    if (ContainerTracker *t = CurrentContainerTracker())
        t->add(a);
    return a;
}

std::shared_ptr<ArrayData> NewArray(const ArrayData &copy)
{
    auto a = std::make_shared<ArrayData>(copy);
    if (ContainerTracker *t = CurrentContainerTracker())
        t->add(a);
    return a;
}

std::shared_ptr<RecordData> NewRecord()
{
    auto r = std::make_shared<RecordData>();
    if (ContainerTracker *t = CurrentContainerTracker())
        t->add(r);
    return r;
}

std::shared_ptr<RecordData> NewRecord(const RecordData &copy)
{
    auto r = std::make_shared<RecordData>(copy);
    if (ContainerTracker *t = CurrentContainerTracker())
        t->add(r);
    return r;
}

void Value::assignHeap(Value &&o) noexcept
{
    // The source is taken first, then this value is destroyed and rebuilt in place by the move
    // constructor, which copies the tag and word from `taken`.
    Value taken(std::move(o));
    if (holdsHeap(m_type))
        destroyHeap();
    new (this) Value(std::move(taken));
}

// The copy owns its own count before the old contents of this value are released.
void Value::assignHeap(const Value &o) noexcept { assignHeap(Value(o)); }

void Value::copyHeap(const Value &o) noexcept
{
    // The caller has already copied m_type and m_u; only the text, or the shared pointer with its
    // count, still needs copying.
    if (o.m_type == VType::String)
        new (&m_s) QString(o.m_s);
    else
        new (&m_ref) std::shared_ptr<void>(o.m_ref);
}

void Value::destroyHeap() noexcept
{
    if (m_type == VType::String)
        m_s.~QString();
    else
        m_ref.~shared_ptr();
}

Value Value::object(std::shared_ptr<ObjectBox> box) { return Value(VType::Object, std::move(box)); }

Value Value::array(std::shared_ptr<ArrayData> data) { return Value(VType::Array, std::move(data)); }

Value Value::record(std::shared_ptr<RecordData> data) { return Value(VType::Record, std::move(data)); }

// Method is no heap kind, so the routine pointer is stored plainly and not owned.
Value Value::method(Routine *target)
{
    Value v;
    v.m_type = VType::Method;
    v.m_u.ptr2 = target;
    return v;
}

// m_u.ptr points at the target slot, while keepAlive holds whatever owns that slot so it outlives
// the reference.
Value Value::ref(Value *target, std::shared_ptr<void> keepAlive)
{
    Value v(VType::Ref, std::move(keepAlive));
    v.m_u.ptr = target;
    return v;
}

Value Value::stringList(const QStringList &items)
{
    // The result is a dynamic array: Low 0, IsStatic false.
    auto data = NewArray();
    data->Items.reserve(size_t(items.size()));
    for (const QString &s : items)
        data->Items.emplace_back(s);
    return array(std::move(data));
}

std::int64_t Value::toInt() const
{
    switch (m_type) {
    case VType::Int: return m_u.i;
    // Here True is 1; ConvertTo gives -1 for integer variables.
    case VType::Bool: return m_u.b ? 1 : 0;
    case VType::Unassigned: return 0;
    case VType::Double:
    case VType::Date: {
        const double r = std::nearbyint(m_u.d);
        // nearbyint rounds by the current mode, half to even by default, so 2.5 gives 2. NaN fails
        // the comparison and raises, as does any magnitude of 9.2e18 or more.
        if (!(std::fabs(r) < 9.2e18))
            cannotConvert(*this, "Int64");
        return std::int64_t(r);
    }
    case VType::String: {
        std::int64_t i = 0;
        double d = 0;
        bool isInt = false;
        if (!parseNumber(m_s, i, d, isInt))
            cannotConvert(*this, "Integer");
        // A whole-number text is returned exactly; only a fractional text is rounded.
        if (isInt)
            return i;
        if (!(std::fabs(d) < 9.2e18))
            cannotConvert(*this, "Integer");
        return std::int64_t(std::nearbyint(d));
    }
    case VType::Set: return std::int64_t(m_u.set);
    default: cannotConvert(*this, "Integer");
    }
}

double Value::toDouble() const
{
    switch (m_type) {
    case VType::Double:
    case VType::Date: return m_u.d;
    case VType::Int: return double(m_u.i);
    case VType::Bool: return m_u.b ? 1 : 0;
    case VType::Unassigned: return 0;
    case VType::String: {
        std::int64_t i = 0;
        double d = 0;
        bool isInt = false;
        if (!parseNumber(m_s, i, d, isInt))
            cannotConvert(*this, "Double");
        return isInt ? double(i) : d;
    }
    default: cannotConvert(*this, "Double");
    }
}

bool Value::toBool() const
{
    switch (m_type) {
    case VType::Bool: return m_u.b;
    case VType::Int: return m_u.i != 0;
    case VType::Double:
    case VType::Date: return m_u.d != 0;
    case VType::Unassigned: return false;
    case VType::String: {
        // The exact words compare without regard to case but without trimming; anything else must
        // read as a number, so "0" and "0.0" give false and "abc" raises.
        if (m_s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (m_s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            return false;
        std::int64_t i = 0;
        double d = 0;
        bool isInt = false;
        if (!parseNumber(m_s, i, d, isInt))
            cannotConvert(*this, "Boolean");
        return isInt ? i != 0 : d != 0;
    }
    default: cannotConvert(*this, "Boolean");
    }
}

QString Value::toString() const
{
    switch (m_type) {
    case VType::String: return m_s;
    case VType::Int: return QString::number(m_u.i);
    case VType::Double: return FloatToStr(m_u.d);
    case VType::Date:
        // A date outside the valid range shows as its plain number rather than failing.
        if (!kx::IsValidDateTime(m_u.d))
            return FloatToStr(m_u.d);
        return kx::DateTimeToStr(m_u.d, CurrentFormats().Base);
    case VType::Bool: return m_u.b ? QStringLiteral("True") : QStringLiteral("False");
    case VType::Unassigned:
    case VType::Null: return QString();
    default: cannotConvert(*this, "String");
    }
}

std::uint64_t Value::toSet() const
{
    switch (m_type) {
    case VType::Set: return m_u.set;
    // The integer's bits are taken as the mask, so -1 sets every bit.
    case VType::Int: return std::uint64_t(m_u.i);
    case VType::Unassigned: return 0;
    default: cannotConvert(*this, "Set");
    }
}

Instance &Value::toObject() const
{
    // Three distinct errors: no object value at all, a nil reference, and an object already freed
    // or whose native object is gone.
    if (m_type != VType::Object)
        Raise("EInvalidCast", QStringLiteral("Invalid class typecast: %1 is no object").arg(typeName()));
    ObjectBox *box = objectBox();
    if (!box)
        Raise("EAccessViolation", QStringLiteral("Access to a nil object reference"));
    if (!box->Object || !box->Object->alive())
        Raise("EAccessViolation", QStringLiteral("object has been freed"));
    return *box->Object;
}

Value Value::CopyForAssign() const
{
    // The container is copied, then each item is replaced by its own copy, so nested records and
    // static arrays are copied too while dynamic arrays and objects inside stay shared. A record
    // value without data is returned as it is.
    if (m_type == VType::Record && m_ref) {
        auto copy = NewRecord(*recordData());
        for (Value &f : copy->Fields)
            f = f.CopyForAssign();
        return record(std::move(copy));
    }
    if (m_type == VType::Array && m_ref && arrayData()->IsStatic) {
        auto copy = NewArray(*arrayData());
        for (Value &f : copy->Items)
            f = f.CopyForAssign();
        return array(std::move(copy));
    }
    return *this;
}

QString Value::typeName() const
{
    switch (m_type) {
    case VType::Unassigned: return QStringLiteral("Unassigned");
    case VType::Null: return QStringLiteral("Null");
    case VType::Bool: return QStringLiteral("Boolean");
    case VType::Int: return QStringLiteral("Integer");
    case VType::Double: return QStringLiteral("Double");
    case VType::Date: return QStringLiteral("Date");
    case VType::String: return QStringLiteral("String");
    case VType::Array: return QStringLiteral("Array");
    case VType::Record: return QStringLiteral("Record");
    case VType::Set: return QStringLiteral("Set");
    case VType::Object: return QStringLiteral("Object");
    case VType::Method: return QStringLiteral("Method");
    case VType::Ref: return QStringLiteral("Reference");
    }
    return QString();
}

} // namespace kxs
