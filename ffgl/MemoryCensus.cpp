/*
 * Collects memory figures in a fixed table supplied by the caller. AddMemoryLine merges figures of
 * the same name, so several instances add up in one line. CountProcessMemory first lets the
 * registered function add its share, then adds the program library's totals.
 */
#include "ffgl/MemoryCensus.h"

#include "ffgl/ProgramLibrary.h"

#include <atomic>
#include <cstring>

namespace ffgl
{
namespace
{
std::atomic<MemoryCensusFunction> gCensus{nullptr};
} // namespace

void AddMemoryLine(FxMemoryCensus& census, const char* name, uint64_t bytes, uint64_t entries,
                   uint64_t limit)
{
    const FFUInt32 n = census.count < kFxMemoryLines ? census.count : kFxMemoryLines;
    for (FFUInt32 i = 0; i < n; ++i)
    {
        FxMemoryLine& line = census.lines[i];
        // Compares 23 characters, as many as are stored, so a longer name still finds its line.
        if (std::strncmp(line.name, name, sizeof line.name - 1) == 0)
        {
            // The limit stays as the first call for this name set it.
            line.bytes += bytes;
            line.entries += entries;
            return;
        }
    }
    // A full table still adds to known names but ignores new ones.
    if (n == kFxMemoryLines) return;
    FxMemoryLine& line = census.lines[n];
    // The zero fill also supplies the terminator that strncpy omits for long names.
    std::memset(&line, 0, sizeof line);
    std::strncpy(line.name, name, sizeof line.name - 1);
    line.bytes = bytes;
    line.entries = entries;
    line.limit = limit;
    census.count = n + 1;
}

void SetMemoryCensus(MemoryCensusFunction fn)
{
    gCensus.store(fn);
}

void CountProcessMemory(FxMemoryCensus& census)
{
    if (MemoryCensusFunction fn = gCensus.load()) fn(census);
    // The bytes are the texts kept to find each program again; the driver's
    // own memory for the programs is not visible from here.
    const ffglex::ProgramLibrary::Stats programs = ffglex::ProgramLibrary::GetStats();
    AddMemoryLine(census, "linked programs", programs.textBytes, programs.programs);
}
} // namespace ffgl
