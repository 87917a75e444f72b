// Arbitrary shift configurations and queries: the first eight bytes choose the moment
// and the offset, the rest is the INI text. Nothing may crash or hang; an unreadable
// time or a result beyond the calendar raises EConvertError; a shift found for a
// moment holds it, start <= moment < end at whole seconds.
#include "core/shifts/KXShift.h"
#include "core/platform/KxError.h"
#include "core/platform/KxTextFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Query(const TKXShiftConfig &config, const QString &schema, kx::TDateTime moment, int offset)
{
    QString id;
    QString name;
    kx::TDateTime start = 0;
    kx::TDateTime end = 0;
    try {
        const bool found = config.GetShiftTime(schema, moment, offset, id, name, start, end);
        if (!found) {
            Check(start == 0 && end == 0);
            return;
        }
        const std::int64_t s = kx::DateTimeToSeconds(start);
        const std::int64_t e = kx::DateTimeToSeconds(end);
        Check(s < e && e - s <= kx::SecsPerDay);
        if (offset == 0) {
            const std::int64_t t = kx::DateTimeToSeconds(moment);
            Check(s <= t && t < e);
        }
    } catch (const EConvertError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    std::uint32_t secondsIn = 0;
    std::int32_t offset = 0;
    std::memcpy(&secondsIn, data, 4);
    std::memcpy(&offset, data + 4, 4);
    // A moment within a few thousand years of 1899-12-30, so the calendar holds it.
    const kx::TDateTime moment = kx::SecondsToDateTime(std::int64_t(secondsIn % 200'000'000u) * 400 - 40'000'000'000);

    TKXShiftConfig config;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 8), qsizetype(size - 8));
    config.SetStrings(kx::SplitLines(kx::DecodeText(bytes).Text));
    config.Validate();
    for (const QString &schema : config.ReadSections()) {
        config.GetShiftCount(schema);
        Query(config, schema, moment, 0);
        Query(config, schema, moment, offset);
        Query(config, schema, moment, offset % 50);
    }
    return 0;
}
