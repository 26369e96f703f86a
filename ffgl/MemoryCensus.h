#pragma once
// The memory census of FF_FX_MEMORY_CENSUS: who holds how many bytes.
//
// Process-wide caches register one function that adds their lines; each live
// instance adds its own through CFFGLPlugin::CountMemory. Lines of the same
// name add up, so "brand rows" is the sum over every instance.
#include "ffgl/FFGLTypes.h"

#include <cstdint>

namespace ffgl
{
// Adds bytes and entries to the line called `name` (at most 23 characters
// kept), starting it (with `limit`) when there is none yet and room is left.
void AddMemoryLine(FxMemoryCensus& census, const char* name, uint64_t bytes, uint64_t entries,
                   uint64_t limit = 0);

using MemoryCensusFunction = void (*)(FxMemoryCensus& census);

// Idempotent; the last function registered is the one called.
void SetMemoryCensus(MemoryCensusFunction fn);

// Calls the registered function, if any, and adds the linked programs.
void CountProcessMemory(FxMemoryCensus& census);
} // namespace ffgl
