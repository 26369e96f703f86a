#include "framework/SharedTargetPool.h"

#include "platform/Platform.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace fx
{
struct SharedTargetPool::Entry
{
    void* context = nullptr;
    int width = 0, height = 0;
    GLenum format = GL_RGBA8;
    int refs = 0;
    RenderTarget target;
};

namespace
{
std::vector<std::unique_ptr<SharedTargetPool::Entry>>& Pool()
{
    static std::vector<std::unique_ptr<SharedTargetPool::Entry>> pool;
    return pool;
}
} // namespace

SharedTargetPool::Entry* SharedTargetPool::Acquire(Entry* current, int w, int h)
{
    void* ctx = fxplat::CurrentGLContext();
    if (current && current->context == ctx && current->width == w && current->height == h &&
        current->target.Valid())
        return current;
    Drop(current);
    for (auto& e : Pool())
        if (e->context == ctx && e->width == w && e->height == h && e->target.Valid())
        {
            ++e->refs;
            return e.get();
        }
    auto e = std::make_unique<Entry>();
    e->context = ctx;
    e->width = w;
    e->height = h;
    e->refs = 1;
    if (!e->target.Allocate(w, h, GL_RGBA8)) return nullptr;
    Pool().push_back(std::move(e));
    return Pool().back().get();
}

void SharedTargetPool::Drop(Entry* entry)
{
    if (!entry) return;
    auto& pool = Pool();
    auto it = std::find_if(pool.begin(), pool.end(), [&](auto& e) { return e.get() == entry; });
    if (it == pool.end()) return;
    if (--entry->refs > 0) return;
    entry->target.Release();
    pool.erase(it);
}

RenderTarget* SharedTargetPool::Target(Entry* entry)
{
    return entry ? &entry->target : nullptr;
}

size_t SharedTargetPool::Size()
{
    return Pool().size();
}
} // namespace fx
