// Benchmarks run on the Linux host only (they time stages in child processes).
#include "core/Bench.h"

#include <ostream>

namespace fxhost
{
int RunBench(const BenchOptions&, std::ostream&, std::ostream& err)
{
    err << "fxhost: bench is not part of the Windows build; run it on Linux\n";
    return 1;
}
} // namespace fxhost
