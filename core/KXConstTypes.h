#pragma once
// The shared enumerations live in KXConst.h; this name is kept for the modules that
// still include it, so both headers can be used in one translation unit.
#include "core/KXConst.h"
