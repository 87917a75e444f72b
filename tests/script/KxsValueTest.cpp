// The script value: copies, moves and assignments between every kind keep the contents
// and the sharing rules; accessors of another kind give empty results, never garbage.
#include "script/engine/KxsValue.h"

#include <gtest/gtest.h>

#include <functional>

using kxs::Value;
using kxs::VType;

namespace {

struct Kind
{
    const char *Name;
    std::function<Value()> Make;
};

// One value of each kind; the containers are made anew for every use.
std::vector<Kind> kinds()
{
    // The target is static so the pointer held by each "reference" value stays valid after kinds()
    // returns and across every call to it.
    static Value target(std::int64_t(7));
    return {
        {"unassigned", [] { return Value(); }},
        {"null", [] { return Value::null(); }},
        {"boolean", [] { return Value(true); }},
        {"integer", [] { return Value(std::int64_t(-42)); }},
        {"double", [] { return Value(2.5); }},
        {"date", [] { return Value::date(45000.25); }},
        {"text", [] { return Value(QStringLiteral("some text that is long enough to be shared")); }},
        {"empty text", [] { return Value(QString()); }},
        {"array",
         [] {
             auto a = kxs::NewArray();
             // The two items are of different kinds, so describe's item loop covers both the
             // integer and the text branch.
             a->Items = {Value(1), Value(QStringLiteral("x"))};
             return Value::array(a);
         }},
        {"nil array", [] { return Value::array(nullptr); }},
        {"record",
         [] {
             auto r = kxs::NewRecord();
             r->Fields = {Value(QStringLiteral("k")), Value(3)};
             return Value::record(r);
         }},
        {"set", [] { return Value::set(0b1011); }},
        {"nil object", [] { return Value::nil(); }},
        {"method", [] { return Value::method(reinterpret_cast<kxs::Routine *>(0x10)); }},
        {"reference", [] { return Value::ref(&target, std::make_shared<int>(1)); }},
    };
}

// What a value holds, as text, so two values can be compared whatever their kind.
std::string describe(const Value &v)
{
    // The type name comes first because Bool and Int share the rawInt branch, and Double and Date
    // share rawDouble; without it a boolean and an integer holding the same number would compare
    // equal.
    QString s = v.typeName() + u':';
    switch (v.type()) {
    case VType::Bool:
    case VType::Int: s += QString::number(v.rawInt()); break;
    case VType::Double:
    case VType::Date: s += QString::number(v.rawDouble()); break;
    // A null QString is marked "(null)", so a copy that turns the "empty text" kind's null string
    // into an empty non-null one shows up as a difference.
    case VType::String: s += v.rawString() + (v.rawString().isNull() ? QStringLiteral("(null)") : QString()); break;
    case VType::Set: s += QString::number(v.rawSet()); break;
    case VType::Array:
        // The "nil array" kind has no data, so this is checked before Items is read.
        if (!v.arrayData()) {
            s += QStringLiteral("nil");
            break;
        }
        s += QString::number(v.arrayData()->Items.size());
        for (const Value &item : v.arrayData()->Items)
            s += u',' + QString::fromStdString(describe(item));
        break;
    case VType::Record:
        for (const Value &field : v.recordData()->Fields)
            s += u',' + QString::fromStdString(describe(field));
        break;
    case VType::Object: s += v.isNil() ? QStringLiteral("nil") : QStringLiteral("object"); break;
    // A method value is compared by its target pointer as a number; for the method kind, 0x10
    // gives "16".
    case VType::Method: s += QString::number(reinterpret_cast<std::uintptr_t>(v.methodRef().Target)); break;
    case VType::Ref:
        // A reference is described by its target's text plus "/kept" when it carries a keep-alive
        // owner, so a copy that drops the owner differs from its source.
        s += QString::fromStdString(describe(*v.refTarget())) + (v.keepAlive() ? QStringLiteral("/kept") : QString());
        break;
    // Unassigned and null values describe as their type name alone.
    default: break;
    }
    return s.toStdString();
}

// Every ordered pair of the 15 kinds, 225 in all, is tried. The target is first filled with a
// value of the other kind, so each assignment must release old contents of any kind and take on
// the new ones.
TEST(KxsValue, CopiesMovesAndAssignmentsBetweenAllKindsKeepTheContents)
{
    for (const Kind &from : kinds()) {
        for (const Kind &to : kinds()) {
            SCOPED_TRACE(std::string(from.Name) + " over " + to.Name);
            // Source and expected text are made once per pair and checked again after the copy to
            // show the source is unchanged.
            const Value source = from.Make();
            const std::string expected = describe(source);

            Value copied = to.Make();
            copied = source;
            EXPECT_EQ(describe(copied), expected);
            EXPECT_EQ(describe(source), expected);                         // a copy leaves the source alone
            // Equal keep-alive pointers show a container is shared rather than duplicated; for
            // kinds without a shared part both sides are null and still equal.
            EXPECT_EQ(copied.keepAlive().get(), source.keepAlive().get()); // containers are shared

            Value moved = to.Make();
            // The move takes from a copy, so source stays intact for the checks that follow.
            Value temp = source;
            moved = std::move(temp);
            EXPECT_EQ(describe(moved), expected);

            Value constructed(source);
            Value moveConstructed(std::move(constructed));
            EXPECT_EQ(describe(moveConstructed), expected);

            Value self = source;
            Value &alias = self;
            // The cast forces copy assignment from the same object, and the next line then moves
            // the value into itself; the contents must survive both.
            self = static_cast<const Value &>(alias);
            self = std::move(alias);
            EXPECT_EQ(describe(self), expected);
        }
    }
}

TEST(KxsValue, AValueCanTakeAnItemOfTheArrayItHolds)
{
    // The array goes when the value lets go of it, so the item must be taken first.
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        auto data = kxs::NewArray();
        data->Items = {Value(QStringLiteral("the only item, long enough to live on the heap"))};
        // Moving data in leaves v as the array's only holder, so releasing the array also destroys
        // the item being assigned.
        Value v = Value::array(std::move(data));
        if (move)
            v = std::move(v.arrayData()->Items[0]);
        else
            v = v.arrayData()->Items[0];
        EXPECT_EQ(v.toString(), QStringLiteral("the only item, long enough to live on the heap"));
    }
}

TEST(KxsValue, AccessorsOfAnotherKindGiveEmptyResults)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.Name);
        const Value v = k.Make();
        if (v.type() != VType::String) {
            EXPECT_TRUE(v.rawString().isEmpty());
        }
        if (v.type() != VType::Method) {
            EXPECT_EQ(v.methodRef().Target, nullptr);
        }
        // These kinds hold a shared part; for them no emptiness is required, so only the other
        // kinds are checked below.
        const bool shares = v.type() == VType::Array || v.type() == VType::Record || v.type() == VType::Object
                            || v.type() == VType::Ref;
        if (!shares) {
            // Keep-alive and every container accessor must be null for a kind that holds no
            // container, rather than reinterpreting its stored bits.
            EXPECT_FALSE(v.keepAlive());
            EXPECT_EQ(v.arrayData(), nullptr);
            EXPECT_EQ(v.recordData(), nullptr);
            EXPECT_EQ(v.objectBox(), nullptr);
        }
    }
}

} // namespace
