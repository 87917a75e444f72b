#pragma once
// Number texts of the dialect's run-time library: FloatToStr, FormatFloat and
// Format. Separators come from the formats given (by default those of the script
// running on this thread), so the texts never depend on the C locale.
#include "script/engine/KxsFormatSettings.h"

#include <QString>

namespace kxs {

// 15 significant digits; scientific ("1E20", "1.5E-6") when the first digit's
// decimal exponent is 15 or more or below -5; "NAN", "INF", "-INF" (every routine
// here writes a number without digits so).
QString FloatToStr(double x, const Formats &formats = CurrentFormats());
// The format picture: sections for positive;negative;zero, "0" and "#" digits,
// "." decimal point, "," thousands, "E+00"/"E-00" exponents, quoted literals.
// Halves are rounded away from zero.
QString FormatFloat(const QString &format, double x, const Formats &formats = CurrentFormats());
// %d %u %x %s %f %e %g %n %p with index ("%0:s"), "-" (left), width and precision,
// "*" taken from the arguments, %%. Widths and precisions are at most 100,000 (a text
// cannot be made huge by them); floats show at most 18 decimals and 17 significant
// digits. Throws EConvertError on a bad format or a mismatched argument.
QString Format(const QString &format, const ValueList &args, const Formats &formats = CurrentFormats());

} // namespace kxs
