#pragma once
// The brand layer's lines of the module's memory census (FF_FX_MEMORY_CENSUS):
// the process-wide glyph cache, font cache and logo registry. Each instance's
// brand rows and text lines are added by Branded<T>::CountMemory.
#include "ffgl/FFGLTypes.h"

namespace fxbrand
{
void CountBrandMemory(FxMemoryCensus& census);

// Registers CountBrandMemory as the module's census of process-wide memory
// (idempotent; cheap enough for every instance to call).
void RegisterBrandMemoryCensus();
} // namespace fxbrand
