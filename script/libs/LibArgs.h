#pragma once
// Reading the arguments of library routines: the script passes Variants, the wrapped
// routines want their own kinds. Every conversion that cannot be made raises the
// script conversion error of the engine, with the call's place, never a crash.
#include "script/engine/KxsError.h"
#include "script/engine/KxsValue.h"

#include <QString>

#include <cstdint>
#include <limits>

namespace kxs::libargs {

// An integer that must fit `Low`..`High` (Integer, Cardinal, Word, Byte parameters).
template <std::int64_t Low, std::int64_t High>
std::int64_t Ranged(const Value &v, const char *what)
{
    const std::int64_t n = v.toInt();
    if (n < Low || n > High)
        Raise("ERangeError",
              QStringLiteral("%1: %2 is out of range %3..%4").arg(QString::fromLatin1(what)).arg(n).arg(Low).arg(High));
    return n;
}

inline std::int32_t Int32(const Value &v, const char *what)
{
    return std::int32_t(
        Ranged<std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()>(v, what));
}
inline std::uint32_t Cardinal(const Value &v, const char *what)
{
    return std::uint32_t(Ranged<0, std::numeric_limits<std::uint32_t>::max()>(v, what));
}
inline std::uint16_t Word(const Value &v, const char *what) { return std::uint16_t(Ranged<0, 65535>(v, what)); }
inline std::int16_t SmallInt(const Value &v, const char *what) { return std::int16_t(Ranged<-32768, 32767>(v, what)); }
inline std::uint8_t Byte(const Value &v, const char *what) { return std::uint8_t(Ranged<0, 255>(v, what)); }
// A colour: the class library's values are 32-bit, written by scripts signed or
// unsigned ($FF00000F for a system colour).
inline std::int32_t Color(const Value &v, const char *what)
{
    return std::int32_t(std::uint32_t(
        Ranged<std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max()>(v, what)));
}

// A Char parameter: the first character of the text; an empty text (or none at
// all) gives the parameter's default, so nothing is read beyond the text.
inline QChar Char(const Value &v, QChar def = QChar(0))
{
    if (v.type() == VType::Int)
        return QChar(char16_t(Ranged<0, 65535>(v, "Char")));
    const QString s = v.toString();
    return s.isEmpty() ? def : s.front();
}

// An object parameter that must be an object reference or nil (no other kind).
inline bool IsObjectOrNil(const Value &v) { return v.type() == VType::Object; }
[[noreturn]] inline void ObjectExpected(const char *what, const char *className)
{
    Raise("EInvalidCast",
          QStringLiteral("%1: a %2 object expected").arg(QString::fromLatin1(what), QString::fromLatin1(className)));
}

} // namespace kxs::libargs
