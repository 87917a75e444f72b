/*
 * Implements the dialect's operators on values. BinaryOp sorts a pair of operands by kind: two
 * integers take the wrapping integerOp path, and comparisons and `in` go to relationOp. A Null
 * operand yields Null, sets go to setOp, two texts under `+` concatenate, and two Booleans go to
 * booleanOp. Anything else goes to numberOp, which reads texts, Unassigned and Booleans as numbers
 * and re-enters BinaryOp once both sides are integers. Compare and Equal supply the ordering and
 * equality that relationOp uses, and failures raise script exceptions by class name.
 */
#include "script/engine/KxsOps.h"

#include "script/engine/KxsError.h"
#include "script/engine/KxsTypes.h"

#include <cmath>

namespace kxs {

namespace {

// Raises EVariantError naming both operand kinds and the operator; being noreturn lets the
// callers' switches end in it without a return.
[[noreturn]] void invalidOp(Op op, const Value &a, const Value &b)
{
    Raise("EVariantError", QStringLiteral("Invalid operation: %1 %2 %3").arg(a.typeName(), OpText(op), b.typeName()));
}

// Computing in unsigned makes overflow wrap modulo 2^64 instead of being undefined, so
// wrapAdd(INT64_MAX, 1) gives INT64_MIN.
std::int64_t wrapAdd(std::int64_t a, std::int64_t b) { return std::int64_t(std::uint64_t(a) + std::uint64_t(b)); }
std::int64_t wrapSub(std::int64_t a, std::int64_t b) { return std::int64_t(std::uint64_t(a) - std::uint64_t(b)); }
std::int64_t wrapMul(std::int64_t a, std::int64_t b) { return std::int64_t(std::uint64_t(a) * std::uint64_t(b)); }

// A string in arithmetic is read as a number: Int when it is an integer text.
Value numeric(const Value &v)
{
    // A text becomes Int only when it is whole, below 9e15 (inside the range a double holds
    // exactly) and has no '.', 'e' or 'E'. So "42" gives Int 42, while "42.0" and "1e3" give
    // doubles.
    if (v.type() == VType::String) {
        const double d = v.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 9e15 && !v.rawString().contains(u'.') && !v.rawString().contains(u'e')
            && !v.rawString().contains(u'E'))
            return Value(std::int64_t(d));
        return Value(d);
    }
    // Unassigned reads as 0 and a Boolean as 0 or 1; other kinds come back unchanged, so callers
    // check that they are numbers.
    if (v.type() == VType::Unassigned)
        return Value(std::int64_t(0));
    if (v.type() == VType::Bool)
        return Value(std::int64_t(v.rawBool() ? 1 : 0));
    return v;
}

bool isIntLike(const Value &v) { return v.type() == VType::Int; }

// A comparison with NaN (a missing measurement) is unordered: every comparison is
// false but "<>", as in IEEE arithmetic, so a limits check never passes a NaN.
bool isNaN(const Value &v)
{
    // Dates are included because they carry a double.
    return (v.type() == VType::Double || v.type() == VType::Date) && std::isnan(v.rawDouble());
}

} // namespace

QString OpText(Op op)
{
    // Indexed by int(op), so the order must follow Op's enumerators.
    static const char *names[] = {"+",   "-",   "*", "/",  "div", "mod", "and", "or", "xor",
                                  "shl", "shr", "=", "<>", "<",   "<=",  ">",   ">=", "in"};
    return QString::fromLatin1(names[int(op)]);
}

// A one-character text gives its UTF-16 code unit ('A' gives 65); any other text raises.
std::int64_t Ordinal(const Value &v)
{
    switch (v.type()) {
    case VType::Int: return v.rawInt();
    case VType::Bool: return v.rawBool() ? 1 : 0;
    case VType::String:
        if (v.rawString().size() == 1)
            return v.rawString()[0].unicode();
        Raise("EConvertError", QStringLiteral("Ordinal value expected, got the string '%1'").arg(v.rawString()));
    default: return v.toInt();
    }
}

int Compare(const Value &a, const Value &b)
{
    const VType ta = a.type(), tb = b.type();
    // Results are always normalised to -1, 0 or 1.
    if (ta == VType::Int && tb == VType::Int)
        return a.rawInt() < b.rawInt() ? -1 : (a.rawInt() > b.rawInt() ? 1 : 0);
    // Two texts, or Unassigned with a text, compare case-sensitively by code unit through
    // rawString.
    if ((ta == VType::String || ta == VType::Unassigned) && (tb == VType::String || tb == VType::Unassigned)) {
        const int c = QString::compare(a.rawString(), b.rawString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // false orders before true: true against false gives 1.
    if (ta == VType::Bool && tb == VType::Bool)
        return int(a.rawBool()) - int(b.rawBool());
    // Mixed kinds are read through numeric, so Compare("10", 9) compares Int 10 with 9 and gives
    // 1. A NaN gives 0 here, which is why Equal and relationOp test for NaN first.
    if ((a.isNumber() || ta == VType::String || ta == VType::Unassigned || ta == VType::Bool)
        && (b.isNumber() || tb == VType::String || tb == VType::Unassigned || tb == VType::Bool)) {
        const Value na = numeric(a), nb = numeric(b);
        if (na.type() == VType::Int && nb.type() == VType::Int)
            return na.rawInt() < nb.rawInt() ? -1 : (na.rawInt() > nb.rawInt() ? 1 : 0);
        const double x = na.toDouble(), y = nb.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Any other pair, such as an object against a number, raises.
    Raise("EVariantError", QStringLiteral("Invalid comparison: %1 with %2").arg(a.typeName(), b.typeName()));
}

bool Equal(const Value &a, const Value &b)
{
    const VType ta = a.type(), tb = b.type();
    // Checked before anything else, so NaN = NaN is false.
    if (isNaN(a) || isNaN(b))
        return false;
    // Null equals only Null.
    if (ta == VType::Null || tb == VType::Null)
        return ta == tb;
    // Objects are equal when both sides hold the same box, or when both wrap objects whose
    // identity() matches. A box without an object equals only itself.
    if (ta == VType::Object || tb == VType::Object) {
        if (ta != tb)
            return false;
        const ObjectBox *x = a.objectBox(), *y = b.objectBox();
        if (!x || !y)
            return x == y;
        if (x == y)
            return true;
        if (!x->Object || !y->Object)
            return false;
        return x->Object->identity() == y->Object->identity();
    }
    // Method references compare by Target alone.
    if (ta == VType::Method || tb == VType::Method)
        return ta == tb && a.methodRef().Target == b.methodRef().Target;
    if (ta == VType::Set || tb == VType::Set)
        return a.toSet() == b.toSet();
    // Arrays and records compare by the storage keepAlive returns, not item by item.
    if (ta == VType::Array || ta == VType::Record || tb == VType::Array || tb == VType::Record)
        return a.keepAlive() == b.keepAlive();
    // Every remaining pair goes to Compare, which may raise.
    return Compare(a, b) == 0;
}

Value Negate(const Value &a)
{
    // Negating through wrapSub keeps INT64_MIN as INT64_MIN instead of overflowing.
    if (a.type() == VType::Int)
        return Value(wrapSub(0, a.rawInt()));
    if (a.type() == VType::Double)
        return Value(-a.rawDouble());
    // A negated date stays a date; Null stays Null.
    if (a.type() == VType::Date)
        return Value::date(-a.rawDouble());
    if (a.isNull())
        return a;
    const Value n = numeric(a);
    if (n.type() == VType::Int)
        return Value(wrapSub(0, n.rawInt()));
    return Value(-n.toDouble());
}

Value NotOp(const Value &a)
{
    if (a.type() == VType::Bool)
        return Value(!a.rawBool());
    // On an integer, `not` is the bitwise complement, so not 5 gives -6.
    if (a.type() == VType::Int)
        return Value(~a.rawInt());
    if (a.isNull())
        return a;
    if (a.type() == VType::String)
        return Value(!a.toBool());
    Raise("EVariantError", QStringLiteral("Invalid operation: not %1").arg(a.typeName()));
}

namespace {

// Integer arithmetic (wrapping, as the dialect's 64-bit integers do) and comparisons;
// not `in`. Inlined: the interpreter's loops come here for every `mod` and `*`.
[[gnu::always_inline]] inline Value integerOp(Op op, std::int64_t x, std::int64_t y)
{
    // `/` always gives a double and raises EZeroDivide on 0, while `div` and `mod` raise
    // EDivByZero. Both truncate toward zero: -7 div 2 is -3 and -7 mod 2 is -1.
    switch (op) {
    case Op::Add: return Value(wrapAdd(x, y));
    case Op::Sub: return Value(wrapSub(x, y));
    case Op::Mul: return Value(wrapMul(x, y));
    case Op::FDiv:
        if (y == 0)
            Raise("EZeroDivide", QStringLiteral("Division by zero"));
        return Value(double(x) / double(y));
    case Op::IDiv:
        if (y == 0)
            Raise("EDivByZero", QStringLiteral("Division by zero"));
        // INT64_MIN / -1 overflows in C++, so division by -1 becomes a wrapping negation and mod
        // -1 is always 0.
        if (y == -1)
            return Value(wrapSub(0, x));
        return Value(x / y);
    case Op::Mod:
        if (y == 0)
            Raise("EDivByZero", QStringLiteral("Division by zero"));
        if (y == -1)
            return Value(std::int64_t(0));
        return Value(x % y);
    case Op::And: return Value(x & y);
    case Op::Or: return Value(x | y);
    case Op::Xor: return Value(x ^ y);
    // Shifts by 64 or more, or by a negative count, give 0. Shifting as unsigned makes shr
    // logical, so -1 shr 60 gives 15.
    case Op::Shl: return Value(y >= 64 || y < 0 ? std::int64_t(0) : std::int64_t(std::uint64_t(x) << y));
    case Op::Shr: return Value(y >= 64 || y < 0 ? std::int64_t(0) : std::int64_t(std::uint64_t(x) >> y));
    case Op::Eq: return Value(x == y);
    case Op::Ne: return Value(x != y);
    case Op::Lt: return Value(x < y);
    case Op::Le: return Value(x <= y);
    case Op::Gt: return Value(x > y);
    case Op::Ge: return Value(x >= y);
    // BinaryOp's fast path excludes `in`, so it does not reach this switch.
    case Op::In: break;
    }
    return Value();
}

// The comparisons and `in`, whatever the kinds; sets compare as subsets.
Value relationOp(Op op, const Value &a, const Value &b)
{
    const VType ta = a.type(), tb = b.type();
    // Any NaN makes every comparison false except `<>`. `in` is exempt because its left side is an
    // ordinal.
    if (op != Op::In && (isNaN(a) || isNaN(b)))
        return Value(op == Op::Ne);
    switch (op) {
    case Op::Eq: return Value(Equal(a, b));
    case Op::Ne: return Value(!Equal(a, b));
    case Op::Lt: return Value(Compare(a, b) < 0);
    case Op::Le:
        // For sets, `<=` means subset (a has no bit outside b) and `>=` means superset.
        if (ta == VType::Set && tb == VType::Set)
            return Value((a.rawSet() & ~b.rawSet()) == 0);
        return Value(Compare(a, b) <= 0);
    case Op::Gt: return Value(Compare(a, b) > 0);
    case Op::Ge:
        if (ta == VType::Set && tb == VType::Set)
            return Value((b.rawSet() & ~a.rawSet()) == 0);
        return Value(Compare(a, b) >= 0);
    default: {
        // The remaining case is `in`: ordinals outside 0..63 are never members, so 3 in a set
        // tests its bit 3.
        const std::int64_t o = Ordinal(a);
        return Value(o >= 0 && o < 64 && (b.toSet() >> o & 1u) != 0);
    }
    }
}

// Union, difference and intersection; both operands must be sets.
Value setOp(Op op, const Value &a, const Value &b)
{
    // The caller knows one side is a set, so a set mixed with any other kind raises here.
    if (a.type() != b.type())
        invalidOp(op, a, b);
    switch (op) {
    case Op::Add: return Value::set(a.rawSet() | b.rawSet());
    case Op::Sub: return Value::set(a.rawSet() & ~b.rawSet());
    case Op::Mul: return Value::set(a.rawSet() & b.rawSet());
    default: invalidOp(op, a, b);
    }
}

// Both operands are already evaluated; the short-circuit case is handled elsewhere.
Value booleanOp(Op op, const Value &a, const Value &b)
{
    switch (op) {
    case Op::And: return Value(a.rawBool() && b.rawBool());
    case Op::Or: return Value(a.rawBool() || b.rawBool());
    case Op::Xor: return Value(a.rawBool() != b.rawBool());
    default: invalidOp(op, a, b);
    }
}

// Numbers of mixed kinds, texts read as numbers: integers where both are, else
// floating point; a date plus or minus a number stays a date.
Value numberOp(Op op, const Value &a, const Value &b)
{
    const VType ta = a.type(), tb = b.type();
    const bool okA = a.isNumber() || ta == VType::String || ta == VType::Unassigned || ta == VType::Bool;
    const bool okB = b.isNumber() || tb == VType::String || tb == VType::Unassigned || tb == VType::Bool;
    if (!okA || !okB)
        invalidOp(op, a, b);
    const Value na = numeric(a), nb = numeric(b);
    // Once both sides read as integers the result is recomputed on the integer path, so "2" + 3
    // gives Int 5.
    if (isIntLike(na) && isIntLike(nb))
        return BinaryOp(op, na, nb);
    // A date plus a number stays a date, as does a date minus a number. Date + date, date - date
    // and number - date give plain doubles.
    const bool isDate = (ta == VType::Date || tb == VType::Date) && (op == Op::Add || op == Op::Sub);
    switch (op) {
    case Op::Add: {
        const double r = na.toDouble() + nb.toDouble();
        return isDate && !(ta == VType::Date && tb == VType::Date) ? Value::date(r) : Value(r);
    }
    case Op::Sub: {
        const double r = na.toDouble() - nb.toDouble();
        return isDate && ta == VType::Date && tb != VType::Date ? Value::date(r) : Value(r);
    }
    case Op::Mul: return Value(na.toDouble() * nb.toDouble());
    case Op::FDiv: {
        const double y = nb.toDouble();
        if (y == 0)
            Raise("EZeroDivide", QStringLiteral("Division by zero"));
        return Value(na.toDouble() / y);
    }
    case Op::IDiv:
    case Op::Mod:
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Shl:
    // The integer-only operators convert both sides with toInt and recompute as integers.
    case Op::Shr: return BinaryOp(op, Value(na.toInt()), Value(nb.toInt()));
    default: invalidOp(op, a, b);
    }
}

} // namespace

Value BinaryOp(Op op, const Value &a, const Value &b)
{
    const VType ta = a.type(), tb = b.type();
    // Fast path: both integers.
    if (ta == VType::Int && tb == VType::Int && op != Op::In)
        return integerOp(op, a.rawInt(), b.rawInt());
    // Relies on the comparisons and `in` being the last enumerators from Eq on. Because they come
    // before the Null check, comparisons with Null go through Equal and Compare rather than
    // yielding Null.
    if (op >= Op::Eq)
        return relationOp(op, a, b);
    if (ta == VType::Null || tb == VType::Null)
        return Value::null();
    if (ta == VType::Set || tb == VType::Set)
        return setOp(op, a, b);
    if (op == Op::Add && (ta == VType::String || ta == VType::Unassigned)
        && (tb == VType::String || tb == VType::Unassigned)) {
        // The joined length is checked against 64 Mi (67,108,864) characters before the new text
        // is built, and EOutOfMemory is raised above it.
        if (a.rawString().size() + b.rawString().size() > 64 * 1024 * 1024)
            Raise("EOutOfMemory",
                  QStringLiteral("Out of memory: a text longer than %1 characters").arg(64 * 1024 * 1024));
        return Value(a.rawString() + b.rawString());
    }
    if (ta == VType::Bool && tb == VType::Bool)
        return booleanOp(op, a, b);
    return numberOp(op, a, b);
}

} // namespace kxs
