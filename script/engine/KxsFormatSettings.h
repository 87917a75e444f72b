#pragma once
// The number and date formats of scripts. Every engine has its own record
// `FormatSettings` (type TFormatSettings), set from the program's regional settings at
// each compile; FloatToStr, StrToFloat, FormatFloat, Format, the date routines and the
// Variant conversions of that engine's script follow it. A script that changes it
// changes its own texts only: the program's settings and other engines stay as they are.
#include "core/platform/KxFormatSettings.h"
#include "script/engine/KxsValue.h"

namespace kxs {

struct TypeInfo;

struct Formats
{
    kx::TFormatSettings Base; // the decimal separator and the date and time formats
    QChar ThousandSeparator = u',';
};

// The program's settings now, with the thousands separator of the system's locale
// (or the one that differs from the decimal separator, when the locale's does not).
Formats ProgramFormats();

// The record type TFormatSettings; it lives for the process, like the built-in types.
const TypeInfo *FormatSettingsType();
Value FormatSettingsRecord(const Formats &formats);
// The formats a TFormatSettings record holds; a field a script left empty keeps the
// program's value.
Formats FormatsFromRecord(const Value &record);

// The formats of the engine compiling or running on this thread: its record; the
// program's outside any engine.
Formats CurrentFormats();
// Its decimal separator alone (for the Variant conversions, which need no more).
QChar CurrentDecimalSeparator();

// Makes `record` the formats of this thread while it lives (engines nest).
class FormatsScope
{
public:
    explicit FormatsScope(const Value *record);
    ~FormatsScope();
    FormatsScope(const FormatsScope &) = delete;
    FormatsScope &operator=(const FormatsScope &) = delete;

private:
    const Value *m_previous;
};

} // namespace kxs
