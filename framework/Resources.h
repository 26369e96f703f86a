#pragma once
// Files embedded into the module at build time (shader texts, fonts).
// Looked up by file name, e.g. fxres::Text("common.glsl").
#include <cstddef>
#include <string_view>

namespace fxres
{
struct Entry
{
    const char* name;
    const unsigned char* data; // NUL-terminated copy of the file
    size_t size;               // bytes, without the terminating NUL
};
extern const Entry kEntries[]; // ends with a {nullptr, nullptr, 0} entry

// The entry of that name, or null.
const Entry* Find(std::string_view name);
// The file as text; empty when absent.
std::string_view Text(std::string_view name);
} // namespace fxres
