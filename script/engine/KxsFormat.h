#pragma once
// Number texts of the dialect's run-time library: FloatToStr, FormatFloat and
// Format. The decimal separator is the process-wide one (FormatSettings), so the
// texts never depend on the C locale.
#include "script/engine/KxsValue.h"

#include <QString>

namespace kxs {

// 15 significant digits; scientific ("1E20", "1.5E-6") when the first digit's
// decimal exponent is 15 or more or below -5; "NAN", "INF", "-INF".
QString FloatToStr(double x);
// The format picture: sections for positive;negative;zero, "0" and "#" digits,
// "." decimal point, "," thousands, "E+00"/"E-00" exponents, quoted literals.
// Halves are rounded away from zero.
QString FormatFloat(const QString &format, double x);
// %d %u %x %s %f %e %g %n %p with index ("%0:s"), "-" (left), width and precision,
// "*" taken from the arguments, %%. Throws EConvertError on a bad format or a
// mismatched argument.
QString Format(const QString &format, const ValueList &args);

} // namespace kxs
