#pragma once
// The product utility module: plain routines used throughout the program.
#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibGeometry.h"
#include "core/common/KXLibFiles.h"
#include "core/common/KXLibColors.h"
#include "core/common/KXLibCaptions.h"
