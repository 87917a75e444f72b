#pragma once
// Product utilities: conversions of truth values, numbers, versions and lists to text
// and back, start-parameter and NAME=value entries, delimited text, token cutting.
// Plain routines without state; they never use the C locale, strtod, printf or
// QLocale, so results do not depend on the machine's regional settings.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace KXLib {

// A version of four parts; text form major.minor.release, build on request.
struct TProductVersion
{
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Release = 0;
    uint32_t Build = 0;
    bool operator==(const TProductVersion &) const = default;
};

// --- integers ---------------------------------------------------------------
// The integer text of the program: optional leading blanks, optional sign, then
// decimal digits (must fit a signed 32-bit integer) or up to 8 hexadecimal digits
// after "$", "x" or "0x" (wrapping to 32 bits: "$E5FFFFFF" reads as -436207617).
// Nothing may follow. Returns nothing when the text is not an integer text.
std::optional<int32_t> ReadInteger(QStringView text);
// ReadInteger, or `def` when the text is not an integer text.
int32_t StrToIntDef(QStringView text, int32_t def);

bool OptionEnabled(uint32_t option, uint32_t options);
int16_t BoolToInt(bool value);
bool ParamStrToBool(const QString &value);
int32_t StrToIntOrName(const QString &text, const std::function<int32_t(const QString &)> &nameToInt);
QString GetParamValue(const QString &text, const QString &name);
QString IntToSignedStr(int32_t value);

// --- floating point ------------------------------------------------------------
// A missing number is NaN; a valid one is neither NaN nor infinite.
bool IsDoubleOK(double x);
// The strict floating-point grammar with the given decimal mark: optional blanks,
// sign, digits with at most one mark, optional exponent; no thousands separators,
// no "inf"/"nan"/hex. Returns nothing for unreadable or non-finite texts.
std::optional<long double> ReadFloat(QStringView text, QChar decimalMark);
// Two roundings to `decimals` places, both with halves away from zero (a negative
// `decimals` rounds to tens, hundreds, ...); decimals beyond +-300 leave a number
// unrounded (never undefined behaviour):
// - A number given as a value (computed, or already a double) is rounded in
//   extended precision on its binary value: 2.675 as a double lies a little below
//   the half and gives 2.67. RoundHalfAwayFromZero does this.
// - A number given as text (read from a file or typed) is rounded on its decimal
//   digits, as anyone rounds the printed number: "2.675" gives 2.68, "2.67499" 2.67;
//   the result is the double nearest to the rounded decimal. StrToDouble and
//   ReadRoundedFloat do this, so every value read from a file matches its text.
double RoundHalfAwayFromZero(long double value, int decimals);
// Decimals that leave a number unrounded: a text then reads as its nearest double.
inline constexpr int NoRounding = std::numeric_limits<int>::max();
// Reads `text` in the strict grammar with the given decimal mark and rounds it on its
// decimal digits (see above); NaN for unreadable or non-finite texts.
double ReadRoundedFloat(QStringView text, QChar decimalMark, int decimals);
// Fixed-point text with exactly `decimals` digits; `separator` #0 means the
// process-wide decimal separator. Invalid values give the empty text.
QString DoubleToStr(double x, int decimals, QChar separator = QChar(0));
// Reads a number with the process-wide decimal separator (or the one the text
// shows, with `autoDetectSeparator`) and rounds it on its decimal digits (see
// above); NaN for blank, unreadable or non-finite texts.
double StrToDouble(QStringView s, int decimals, bool autoDetectSeparator = false);
// The same with `separator` in place of FormatSettings' (for threads other than the
// one that sets them).
double StrToDouble(QStringView s, int decimals, bool autoDetectSeparator, QChar separator);

// --- delimited text and tokens ------------------------------------------------------
QString ArrayToDelimitedStr(const QStringList &items, QChar delimiter);
// Fills `items` (previous contents discarded) with the items of `text`.
void DelimitedStrToArray(QStringView text, QChar delimiter, QStringList &items, bool skipEmpty);
QString SubString(QStringView s, int index, QChar separator);
// Cuts the next token from the front of `s` (see the delimiters in `separators`
// then `stop`); without any, returns all of `s` and empties it.
QString GetNextToken(QString &s, const QString &separators, const QString &stop = QString());

// --- versions --------------------------------------------------------------------
TProductVersion StrToProdVersion(QString s);
QString ProdVersionToStr(const TProductVersion &version, bool includeBuild = false);
int CompareProdVersion(const TProductVersion &v1, const TProductVersion &v2);
// 0.0.0.0 for an empty or missing file; the compiled-in version for the program's
// own executable; raises EInOutError for any other file (no version resources here).
TProductVersion GetAppVersion(const QString &exeName);
// The running program's version (4.0.0.0).
TProductVersion ProgramVersion();

} // namespace KXLib
