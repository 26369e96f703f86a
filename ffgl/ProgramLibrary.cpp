/*
 * Keeps one process-wide list of linked GL programs, keyed by context and both source texts, and
 * counts the references to them. A caller tries Share first and, on a miss, links the program and
 * hands it to Add; either way it gains one reference, which Drop takes back. Join and Leave count
 * the live instances of a context, and that count decides whether an unreferenced program stays
 * listed. One mutex guards the list, the counts and the tick, and glDeleteProgram runs after it is
 * released.
 */
#include "ffgl/ProgramLibrary.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ffglex
{
namespace ProgramLibrary
{
namespace
{
struct Entry
{
    // Programs of unrelated contexts can have equal names, so lookups compare the context too.
    void* context = nullptr;
    std::string vertexText, fragmentText;
    GLuint program = 0;
    int references = 0;
    uint64_t idleSince = 0; // tick of the last drop to no reference
};

struct Joined
{
    void* context = nullptr;
    int instances = 0;
};

struct Library
{
    std::mutex lock;
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<Joined> contexts;
    // Counts drops to no reference, not time: a smaller idleSince means idle for longer.
    uint64_t tick = 0;

    int InstancesOf(void* context) const
    {
        for (const Joined& j : contexts)
            if (j.context == context) return j.instances;
        return 0;
    }

    // Takes entry `i` out of the list; its program is to be deleted when its
    // context is current.
    GLuint Remove(size_t i, void* current)
    {
        // Gives 0 when another context is current, which DeletePrograms skips; the entry leaves
        // the list either way.
        const GLuint program = entries[i]->context == current ? entries[i]->program : 0;
        entries.erase(entries.begin() + static_cast<long>(i));
        return program;
    }
};

Library& Lib()
{
    static Library* library = new Library; // outlives every static destructor
    return *library;
}

void DeletePrograms(const std::vector<GLuint>& programs)
{
    for (GLuint p : programs)
        if (p) glDeleteProgram(p);
}
} // namespace

GLuint Share(const std::string& vertexText, const std::string& fragmentText, void*& context)
{
    context = fxplat::CurrentGLContext();
    Library& lib = Lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    // A hit on an idle entry brings it back into use with 1 reference; its old idleSince is
    // ignored until the next drop to zero rewrites it.
    for (auto& e : lib.entries)
        if (e->context == context && e->fragmentText.size() == fragmentText.size() &&
            e->vertexText == vertexText && e->fragmentText == fragmentText)
        {
            ++e->references;
            return e->program;
        }
    return 0;
}

void Add(const std::string& vertexText, const std::string& fragmentText, GLuint program)
{
    auto e = std::make_unique<Entry>();
    e->context = fxplat::CurrentGLContext();
    e->vertexText = vertexText;
    e->fragmentText = fragmentText;
    e->program = program;
    e->references = 1;
    Library& lib = Lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.entries.push_back(std::move(e));
}

void Drop(void* context, GLuint program)
{
    if (!program) return;
    void* current = fxplat::CurrentGLContext();
    std::vector<GLuint> doomed;
    {
        Library& lib = Lib();
        std::lock_guard<std::mutex> guard(lib.lock);
        auto it = std::find_if(lib.entries.begin(), lib.entries.end(),
                               [&](const auto& e)
                               { return e->context == context && e->program == program; });
        // An unlisted program has no count to lower, so it goes at once if its context is current.
        if (it == lib.entries.end())
            doomed.push_back(context == current ? program : 0);
        else if (--(*it)->references <= 0)
        {
            Entry& e = **it;
            e.references = 0;
            e.idleSince = ++lib.tick;
            // With no instance joined, no Leave is due that would clear an idle program, so it
            // goes now.
            if (lib.InstancesOf(context) == 0)
                doomed.push_back(
                    lib.Remove(static_cast<size_t>(it - lib.entries.begin()), current));
            else
            {
                // Past the bound the program idle longest goes.
                size_t idle = 0, oldest = lib.entries.size();
                // An oldest equal to entries.size() means none found yet. With 97 idle programs in
                // this context, 97 > 96 holds and the smallest tick goes; the entry just dropped
                // has the largest tick, so it stays.
                for (size_t i = 0; i < lib.entries.size(); ++i)
                {
                    const Entry& x = *lib.entries[i];
                    if (x.context != context || x.references > 0) continue;
                    ++idle;
                    if (oldest == lib.entries.size() ||
                        x.idleSince < lib.entries[oldest]->idleSince)
                        oldest = i;
                }
                if (idle > kIdleProgramLimit) doomed.push_back(lib.Remove(oldest, current));
            }
        }
    }
    DeletePrograms(doomed);
}

void* Join()
{
    void* context = fxplat::CurrentGLContext();
    Library& lib = Lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    for (Joined& j : lib.contexts)
        if (j.context == context)
        {
            ++j.instances;
            return context;
        }
    lib.contexts.push_back({context, 1});
    return context;
}

void Leave(void* context)
{
    void* current = fxplat::CurrentGLContext();
    std::vector<GLuint> doomed;
    {
        Library& lib = Lib();
        std::lock_guard<std::mutex> guard(lib.lock);
        auto j = std::find_if(lib.contexts.begin(), lib.contexts.end(),
                              [&](const Joined& x) { return x.context == context; });
        if (j == lib.contexts.end() || --j->instances > 0) return;
        lib.contexts.erase(j);
        // Walks backwards because Remove erases in place, so the indices still to visit do not
        // shift. Programs still referenced stay listed for a later Drop.
        for (size_t i = lib.entries.size(); i-- > 0;)
            if (lib.entries[i]->context == context && lib.entries[i]->references == 0)
                doomed.push_back(lib.Remove(i, current));
    }
    DeletePrograms(doomed);
}

Stats GetStats()
{
    Stats s;
    Library& lib = Lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    for (const auto& e : lib.entries)
    {
        ++s.programs;
        if (e->references == 0) ++s.idle;
        s.textBytes += e->vertexText.capacity() + e->fragmentText.capacity();
    }
    return s;
}
} // namespace ProgramLibrary
} // namespace ffglex
