#pragma once
// Operators on values with the dialect's rules: Integer op Integer stays Integer
// (64-bit, wrapping), "/" is always floating point, strings concatenate, a string
// meeting a number is read as a number (Variant rules: '1' + 2 = 3), Null
// propagates through arithmetic, sets are bit masks of ordinals 0..63.
#include "script/engine/KxsValue.h"

namespace kxs {

enum class Op : std::uint8_t {
    Add,
    Sub,
    Mul,
    FDiv,
    IDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    In,
};

Value BinaryOp(Op op, const Value &a, const Value &b);
Value Negate(const Value &a);
Value NotOp(const Value &a);
// -1, 0, 1; Null and objects compare only for (in)equality (throws otherwise).
int Compare(const Value &a, const Value &b);
bool Equal(const Value &a, const Value &b);
// The ordinal of a value for sets, case and for loops: integers, Booleans, one-character strings.
std::int64_t Ordinal(const Value &v);
QString OpText(Op op);

} // namespace kxs
