/*
 * Hands out shared render targets by context and size, keeping the entries in one process-wide
 * registry. Acquire tries the caller's entry, then a matching shared one, then a new allocation.
 */
#include "framework/SharedTargetPool.h"

#include "framework/ContextRegistry.h"

#include "platform/Platform.h"

#include <memory>

namespace fx
{
struct SharedTargetPool::Entry
{
    void* context = nullptr;
    int width = 0, height = 0;
    GLenum format = GL_RGBA8;
    int references = 0;
    RenderTarget target;
};

namespace
{
ContextRegistry<SharedTargetPool::Entry>& Pool()
{
    static ContextRegistry<SharedTargetPool::Entry> pool;
    return pool;
}
} // namespace

SharedTargetPool::Entry* SharedTargetPool::Acquire(Entry* current, int w, int h)
{
    void* ctx = fxplat::CurrentGLContext();
    if (current && current->context == ctx && current->width == w && current->height == h &&
        current->target.Valid())
        return current;
    // Dropped before the search, so an old target nobody else uses is freed before a new one is
    // allocated.
    Drop(current);
    if (Entry* shared = Pool().Share(ctx, [&](const Entry& e)
                                     { return e.width == w && e.height == h && e.target.Valid(); }))
        return shared;
    auto e = std::make_unique<Entry>();
    e->context = ctx;
    e->width = w;
    e->height = h;
    if (!e->target.Allocate(w, h, GL_RGBA8)) return nullptr;
    return Pool().Add(std::move(e));
}

void SharedTargetPool::Drop(Entry* entry)
{
    if (!entry) return;
    // The registry gives the entry back once it leaves the pool; its target needs an explicit
    // Release because the destructor deletes no GL names.
    if (std::unique_ptr<Entry> gone = Pool().Drop(entry)) gone->target.Release();
}

RenderTarget* SharedTargetPool::Target(Entry* entry)
{
    return entry ? &entry->target : nullptr;
}

size_t SharedTargetPool::Size()
{
    return Pool().Size();
}
} // namespace fx
