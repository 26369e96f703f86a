/*
 * Reads the debris parameters through one table that pairs each name with a fallback value and the
 * member it fills.
 */
#include "framework/debris/DebrisParams.h"

#include "ffgl/ffglqs.h"

namespace fx
{
namespace
{
using Read = ffglqs::ParamRead<DebrisParams>;

// These fallbacks repeat the defaults in DebrisParams; change both together.
const Read kDebrisParamTable[] = {
    {"Material", 0.0f, &DebrisParams::material}, {"Debris", 0.0f, &DebrisParams::amount},
    {"Collide", 1.0f, &DebrisParams::collide},   {"Ground", 1.0f, &DebrisParams::ground},
    {"Inertia", 1.0f, &DebrisParams::inertia},
};
} // namespace

DebrisParams ReadDebrisParams(const ffglqs::Plugin& plugin)
{
    DebrisParams p;
    plugin.ReadParams(kDebrisParamTable, p);
    return p;
}
} // namespace fx
