#pragma once
// Product utilities: captions of length units, of the fields that identify a
// characteristic and of the levels at which dashboards count, in the current
// language.
#include "core/common/KXConst.h"

#include <QString>

#include <cstdint>

namespace KXLib {

// The unit of lengths that the user edits: 1 inches, every other value millimetres.
inline constexpr uint8_t MeasUnitsInch = 1;
// "in" for inches, "mm" otherwise (the same in every language).
QString MeasUnitsToStr(uint8_t units);

// The caption of one field of the characteristic identification, given by its bit:
// 0 None, 1 Project, 2 Project Short Desc., 4 Group, 16 Point, 64 Label, 256 Feature,
// 512 ID, 1024 Gage; any other value Unknown.
QString CharFieldCaption(int field);

// Actuals, Samples, Points or Characteristics; the empty text for a value that is
// no aggregation level.
QString AggregationCaption(TKXAggregation aggregation);

} // namespace KXLib
