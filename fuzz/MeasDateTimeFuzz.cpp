// Reads any texts as the "DATE" and "TIME" columns of measurement files, under any
// format. Only EConvertError may be raised; a date read is a valid day (no time of
// day), a time read lies in [0, 1); a date written in a format reads back with it.
//
// Input: one control byte (clock year and decimal separator), then the format, the
// date text and the time text, separated by line feeds (UTF-8).
#include "core/measurements/KXMeasFile.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace KXMeasFile;

namespace {

void Check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

void CheckDate(QStringView text, QStringView format)
{
    try {
        const kx::TDateTime date = DateStrToDate(text, format);
        Check(kx::IsValidDateTime(date) && kx::DateOf(date) == date);
    } catch (const EConvertError &) {
    }
}

void CheckTime(QStringView text)
{
    try {
        const kx::TDateTime time = TimeStrToTime(text);
        Check(time >= 0 && time < 1);
    } catch (const EConvertError &) {
    }
}

// A date read back from its own text in the two kinds of format.
void CheckRoundTrip(kx::TDateTime date)
{
    if (!kx::IsValidDateTime(date))
        return;
    date = kx::DateOf(date);
    kx::TFormatSettings plain;
    Check(DateStrToDate(kx::FormatDateTime(u"mm/dd/yyyy", date, plain), u"MM/DD/YYYY") == date);
    Check(DateStrToDate(kx::FormatDateTime(u"yyyy-mm-dd", date, plain), u"YYYY.MM.DD") == date);
    Check(DateStrToDate(kx::FormatDateTime(u"yyyymmdd", date, plain), u"YYYYMMDD") == date);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const kx::ClockOverride clock(kx::EncodeDate(1950 + (control & 0x7F) * 3, 6, 15));
    const kx::FormatSettingsGuard restore;
    kx::FormatSettings().DecimalSeparator = control & 0x80 ? u',' : u'.';

    const QStringList parts = kxfuzz::textFromBytes(data + 1, size - 1, false).split(u'\n');
    const QString format = parts.value(0);
    const QString dateText = parts.value(1);
    const QString timeText = parts.value(2);

    CheckDate(dateText, format);
    CheckDate(dateText, u"MM/DD/YYYY");
    CheckDate(dateText, u"YYMMDD");
    CheckTime(timeText);
    CheckTime(dateText);

    // Any moment the bytes name, written and read back.
    if (size >= 1 + sizeof(double)) {
        double moment = 0;
        std::memcpy(&moment, data + size - sizeof(double), sizeof(double));
        CheckRoundTrip(moment);
    }
    return 0;
}
