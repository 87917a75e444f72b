#pragma once
// The product utility module: plain routines used throughout the program.
#include "core/KXLibConvert.h"
#include "core/KXLibGeometry.h"
#include "core/KXLibFiles.h"
#include "core/KXLibColors.h"
#include "core/KXLibCaptions.h"
