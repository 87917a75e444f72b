#pragma once
// Shared by the benchmark programs that draw: "Cold" repaints start from nothing the
// drawing layer keeps between paints.
#include "layout/drawing/ZelGraphicsPictures.h"
#include "layout/drawing/ZelGraphicsTextCache.h"

namespace kxbench {

// Forgets the decoded pictures and the measured and laid-out texts.
inline void ForgetDrawings()
{
    ZelGraphicsPictures::ClearCaches();
    ZelGraphics::TTextCache::Instance().Clear();
}

} // namespace kxbench
