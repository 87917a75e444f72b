#pragma once
// Shared by the fuzz targets: turns the fuzzer's bytes into the text a parser reads.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kxfuzz {

// The bytes as UTF-16 (native byte order) or as UTF-8, where invalid sequences become
// replacement characters, as when a file is read.
inline QString textFromBytes(const uint8_t *data, size_t size, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);
    return text;
}

// Stops the run with a crash the fuzzer records: a broken invariant.
[[noreturn]] inline void invariantBroken() { __builtin_trap(); }

} // namespace kxfuzz
