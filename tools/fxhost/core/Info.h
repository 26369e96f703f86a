#pragma once
// `fxhost info`: the plug-in information and the parameter table a host
// shows, as text or as a Markdown table.
#include "core/Module.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
// One row of the table, already formatted for display.
struct ParamRow
{
    std::string index, name, displayName, type, defaultValue, range, group;
    std::vector<std::string> options, extensions;
    bool visible = true;
};

const char* ParamTypeName(unsigned type);

// Rows for every parameter; `displayNames` (from an instance) may be empty or
// shorter, then the name stands in, as hosts do for an empty display name.
std::vector<ParamRow> BuildParamRows(const Module& module,
                                     const std::vector<std::string>& displayNames);

void PrintPluginInfo(const Module& module, const std::string& path, std::ostream& out);
void PrintParamTable(const std::vector<ParamRow>& rows, std::ostream& out);
void PrintParamMarkdown(const std::vector<ParamRow>& rows, std::ostream& out);

// Loads the module, instantiates it once (640 x 360) for the display names,
// and prints. Returns the exit code.
int RunInfo(const std::string& modulePath, bool markdown, std::ostream& out, std::ostream& err);
} // namespace fxhost
