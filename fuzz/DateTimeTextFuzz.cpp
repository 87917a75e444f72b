// Feeds arbitrary texts, formats and format settings to the date and time readers and
// to FormatDateTime. Properties: nothing but EConvertError is ever raised, and only for
// invalid values; whatever is read is a valid moment (a time of day lies in [0, 1));
// a moment written with all its parts reads back to the same millisecond.
#include "core/platform/KxDateTime.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

using namespace kx;

namespace {

QString ConsumeText(FuzzedDataProvider &in, size_t maxBytes)
{
    return QString::fromUtf8(in.ConsumeRandomLengthString(maxBytes));
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRead(bool ok, TDateTime value)
{
    if (ok)
        Check(IsValidDateTime(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    TFormatSettings fs;
    fs.DateSeparator = QChar(in.ConsumeIntegral<char16_t>());
    fs.TimeSeparator = QChar(in.ConsumeIntegral<char16_t>());
    fs.DecimalSeparator = QChar(in.ConsumeIntegral<char16_t>());
    fs.ShortDateFormat = ConsumeText(in, 64);
    fs.LongDateFormat = ConsumeText(in, 64);
    fs.ShortTimeFormat = ConsumeText(in, 64);
    fs.LongTimeFormat = ConsumeText(in, 64);
    fs.TimeAMString = ConsumeText(in, 16);
    fs.TimePMString = ConsumeText(in, 16);
    const TDateTime moment =
        in.ConsumeBool() ? in.ConsumeFloatingPoint<double>() : in.ConsumeFloatingPointInRange(-693593.0, 2958465.9);
    const int clockYear = in.ConsumeIntegralInRange(1, 9999);
    const QString format = ConsumeText(in, 1024);
    const QString text = QString::fromUtf8(in.ConsumeRemainingBytesAsString());

    ClockOverride clock(EncodeDate(clockYear, 6, 15));

    TDateTime value = 0;
    CheckRead(TryStrToDate(text, value, fs), value);
    if (TryStrToTime(text, value, fs))
        Check(value >= 0 && value < 1);
    CheckRead(TryStrToDateTime(text, value, fs), value);

    const bool valid = IsValidDateTime(moment);
    try {
        FormatDateTime(format, moment, fs);
        FormatDateTime(QtPatternToFormat(format, fs.DateSeparator, fs.TimeSeparator), moment, fs);
        Check(valid);
    } catch (const EConvertError &) {
        Check(!valid);
    }

    if (valid) {
        TFormatSettings plain;
        plain.ShortDateFormat = "yyyy/mm/dd";
        plain.DecimalSeparator = '.';
        const QString written = FormatDateTime(u"yyyy/mm/dd hh:nn:ss.zzz", moment, plain);
        Check(TryStrToDateTime(written, value, plain));
        Check(DateTimeToMSecs(value) == DateTimeToMSecs(moment));
    }

    const TFormatRun run = FindFormatRun(format, text.isEmpty() ? QChar('y') : text.front());
    if (run.Found())
        ReadDigitsAt(text, run.Pos, run.Length);
    return 0;
}
