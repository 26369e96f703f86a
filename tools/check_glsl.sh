#!/usr/bin/env bash
# Compiles the assembled effect programs without a GL context, with
# glslangValidator (the reference GLSL front end):
#   - HeatSweep's main text behind the SDK header and its parameter uniforms;
#   - a text that calls every common-library function, as a main program with
#     all four switches on and with all off, and as pre and state programs.
# The texts are assembled by the real code (framework/ProgramText.cpp) inside
# the unit test ProgramTextGlslang, which this script builds and runs.
#
#   tools/check_glsl.sh [BUILD_DIR]      default: build-check-glsl
#
# The assembled texts (*.frag) and the validator's output (*.log) are kept in
# BUILD_DIR/glsl-check for inspection.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-check-glsl}

if ! command -v glslangValidator >/dev/null 2>&1; then
  echo "check_glsl: glslangValidator is missing (Debian package glslang-tools)" >&2
  exit 2
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" --target unit_framework -j2

out=$build/glsl-check
rm -rf "$out"
mkdir -p "$out"
FX_GLSL_KEEP=$out "$build/tests/unit_framework" --gtest_filter='ProgramTextGlslang.*' --gtest_brief=1
echo "check_glsl: all programs compile; texts in $out"
