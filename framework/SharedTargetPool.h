#pragma once
// Process-wide RGBA8 targets shared by instances that render at the same size
// in the same GL context (scaled output, debris). Reference-counted; an entry
// leaves the pool and releases its target when its last reference is dropped
// (the list is a ContextRegistry).
#include "framework/RenderTarget.h"

#include <cstddef>

namespace fx
{
class SharedTargetPool
{
  public:
    struct Entry;

    // A reference to the entry for (current GL context, w, h): `current` is
    // kept when it still matches and holds a framebuffer; otherwise it is
    // dropped and a matching entry is shared, or a new one allocated. Null when
    // allocation fails.
    static Entry* Acquire(Entry* current, int w, int h);
    static void Drop(Entry* entry);
    static RenderTarget* Target(Entry* entry);
    // Entries alive in the whole process (for tests and leak checks).
    static size_t Size();
};
} // namespace fx
