#pragma once
// A process-wide list of entries made for one GL context each and shared by
// reference count: the shared target pool and the logo textures.
//
//     static ContextRegistry<Entry> registry;
//     Entry* e = registry.Share(ctx, [&](const Entry& x) { return x.width == w; });
//     if (!e) e = registry.Add(MakeEntry(ctx, w));   // made outside the lock
//     ...
//     if (auto gone = registry.Drop(e)) FreeGL(*gone); // the last reference
//
// `Entry` has the members `void* context` (the context it was made in) and
// `int references`. The lock guards the list only: making an entry and
// releasing its GL objects happen outside it. The list holds at most one
// entry per live reference.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace fx
{
template <class Entry> class ContextRegistry
{
  public:
    // One more reference to an entry of `context` for which `match(entry)`
    // holds; null when there is none.
    template <class Match> Entry* Share(void* context, Match&& match)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& e : entries)
            if (e->context == context && match(static_cast<const Entry&>(*e)))
            {
                ++e->references;
                return e.get();
            }
        return nullptr;
    }

    // Lists a newly made entry with one reference.
    Entry* Add(std::unique_ptr<Entry> entry)
    {
        entry->references = 1;
        std::lock_guard<std::mutex> guard(lock);
        entries.push_back(std::move(entry));
        return entries.back().get();
    }

    // Drops one reference to `entry`; when that was the last, the entry leaves
    // the list and is handed back for its GL objects to be released. Null for
    // an entry not in the list.
    std::unique_ptr<Entry> Drop(const Entry* entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const std::unique_ptr<Entry>& e) { return e.get() == entry; });
        if (it == entries.end() || --(*it)->references > 0) return nullptr;
        std::unique_ptr<Entry> gone = std::move(*it);
        entries.erase(it);
        return gone;
    }

    // Calls `visit(const Entry&)` for every entry, under the lock (for
    // diagnostics: `visit` must not call back into the registry).
    template <class Visit> void ForEach(Visit&& visit) const
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& e : entries)
            visit(static_cast<const Entry&>(*e));
    }

    size_t Size() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return entries.size();
    }

  private:
    mutable std::mutex lock;
    std::vector<std::unique_ptr<Entry>> entries;
};
} // namespace fx
