// Feeds any text to the number, parameter and version readers: they must never crash,
// hang or hit undefined behaviour, integers must read back from their own text, and
// every finite value must read back from DoubleToStr within its rounding.
#include "core/platform/KXLibConvert.h"
#include "fuzz/FuzzText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void checkIntegers(const QString &text)
{
    const std::optional<int32_t> value = KXLib::ReadInteger(text);
    if (KXLib::StrToIntDef(text, 7) != value.value_or(7))
        kxfuzz::invariantBroken();
    if (value && KXLib::ReadInteger(KXLib::IntToSignedStr(*value)) != value)
        kxfuzz::invariantBroken();
}

// DoubleToStr's text reads back within half a unit of its last decimal (plus the
// 15-digit precision of the text).
void checkWritesBack(double value, int decimals)
{
    const QString text = KXLib::DoubleToStr(value, decimals, u'.');
    if (!std::isfinite(value)) {
        if (!text.isEmpty())
            kxfuzz::invariantBroken();
        return;
    }
    const std::optional<long double> read = KXLib::ReadFloat(text, u'.');
    if (!read)
        kxfuzz::invariantBroken();
    const int shown = std::clamp(decimals, 0, 18);
    const long double tolerance = 0.5L * std::pow(10.0L, -shown) + std::fabs((long double)value) * 1e-14L;
    if (std::fabs(*read - (long double)value) > tolerance)
        kxfuzz::invariantBroken();
    if (text.startsWith(u'-') && *read == 0)
        kxfuzz::invariantBroken(); // no "-0.00"
}

void checkFloats(const QString &text, int decimals, bool autoDetect, const uint8_t *raw, size_t rawSize)
{
    KXLib::ReadFloat(text, u'.');
    KXLib::ReadFloat(text, u',');
    const double value = KXLib::StrToDouble(text, decimals, autoDetect);
    if (std::isinf(value) || std::isinf(KXLib::ReadRoundedFloat(text, u',', decimals)))
        kxfuzz::invariantBroken(); // a missing number is NaN, never infinite
    checkWritesBack(value, decimals);

    // Any bit pattern as a double: NaNs, infinities, subnormals.
    if (rawSize >= sizeof(double)) {
        double bits = 0;
        std::memcpy(&bits, raw, sizeof bits);
        checkWritesBack(bits, decimals);
        KXLib::RoundHalfAwayFromZero(bits, decimals);
    }
}

void checkEntries(const QString &text, uint8_t nameLength)
{
    for (const QString &name : {QStringLiteral("SEQ"), QStringLiteral("FILENAME"), text.left(nameLength % 12)}) {
        if (KXLib::GetParamValue(text, name).size() > text.size())
            kxfuzz::invariantBroken();
    }
    KXLib::ParamStrToBool(text);
    KXLib::StrToIntOrName(text, [](const QString &name) { return int32_t(name.size()); });
    const KXLib::TProductVersion version = KXLib::StrToProdVersion(text);
    if (KXLib::CompareProdVersion(version, version) != 0)
        kxfuzz::invariantBroken();
    KXLib::ProdVersionToStr(version, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: encoding and separator detection; bytes 1-2: the decimals (any 16-bit
    // value, far beyond what files hold); the rest is the text.
    const bool utf16 = data[0] & 1;
    const bool autoDetect = data[0] & 2;
    const int decimals = int16_t(uint16_t(data[1]) | uint16_t(data[2]) << 8);
    const QString text = kxfuzz::textFromBytes(data + 3, size - 3, utf16);

    checkIntegers(text);
    checkFloats(text, decimals, autoDetect, data + 3, size - 3);
    checkEntries(text, data[0] >> 2);
    return 0;
}
