#pragma once
// The product utility module: plain routines used throughout the program.
#include "core/KXLibConvert.h"
#include "core/KXLibGeometry.h"
