#!/usr/bin/env bash
# Builds the font-name / UTF-8 fuzz target with clang's libFuzzer and runs it
# for a fixed time (default 30 s; FX_FUZZ_SECONDS or the first argument).
# Exits non-zero when the fuzzer finds a crash; the input is left in the build
# folder as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-${FX_FUZZ_SECONDS:-30}}
BUILD=${FX_FUZZ_BUILD_DIR:-$PWD/build-fuzz}

cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target brand_names_fuzz >/dev/null
mkdir -p "$BUILD/corpus/brand_names"
cd "$BUILD"
if ! ./brand_names_fuzz -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -print_final_stats=1 \
  corpus/brand_names "$OLDPWD/fuzz/corpus/brand_names" >brand_names_fuzz.log 2>&1; then
  tail -n 40 brand_names_fuzz.log
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' brand_names_fuzz.log || tail -n 3 brand_names_fuzz.log
