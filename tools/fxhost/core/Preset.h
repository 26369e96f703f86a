#pragma once
// Presets: the values of every parameter of a plug-in, by parameter name, in
// a small text file that `fxhost live` writes and `fxhost render --preset`
// and `fxhost live --preset` read.
//
//   # fxhost preset: Veyra HeatSweep (ZQ7H)
//   Threshold = 0.5
//   Blob_Source = "Person"
//   Top_Bar = "HEAT SWEEP|CAM I"
//
// One "NAME = VALUE" a line; blank lines and lines starting with "#" are
// skipped. Numbers stand as they are; option values are their element names,
// text and file values are in double quotes with \" \\ \n \t \r escapes.
// Names, not indices, identify the values, so a preset survives a module
// that adds parameters.
#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
class Module;
class Instance;

// Reads a preset into "NAME=VALUE" assignments (the form `--set` takes and
// Instance::SetFromString applies). False with `error` naming the file and
// line on a malformed line or a name the module does not have.
bool ReadPreset(const std::string& path, const Module& module, std::vector<std::string>& sets,
                std::string& error);

// The preset text for the instance's current values, read back through the
// entry point.
std::string FormatPreset(const Module& module, const Instance& instance);

// Writes `text` to `path` (creating missing folders).
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

// The first "<stem>-NNNN<ext>" (NNNN from 0001) that does not exist yet.
std::string NextFreeName(const std::string& stem, const std::string& ext);
} // namespace fxhost
