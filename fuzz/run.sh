#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer, ASan and UBSan, and runs it
# for a fixed time:
#   fuzz/run.sh TARGET [SECONDS]
# TARGET is one of fuzz/CMakeLists.txt (brand_names_fuzz, font_load_fuzz,
# logo_decode_fuzz, text_line_fuzz) or entry_fuzz, the stateful entry-point
# fuzzer, which the main tree builds with the module instrumented
# (FX_BUILD_ENTRY_FUZZ, in the build folder's entry/); SECONDS defaults to FX_FUZZ_SECONDS,
# else 30. The seeds are fuzz/corpus/<TARGET without _fuzz>/ (plus the
# embedded fonts for font_load_fuzz; the logo fixtures for logo_decode_fuzz);
# what a run finds collects in the build folder's corpus/ and
# seeds the next run. Exits non-zero on a crash, sanitizer report, leak, hang
# (a unit running longer than 20 s) or allocation over 2 GiB; the input is left
# in the build folder (FX_FUZZ_BUILD_DIR, default build-fuzz) as crash-*,
# leak-*, timeout-* or oom-*.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
TARGET=${1:?usage: fuzz/run.sh TARGET [SECONDS]}
SECONDS_TO_RUN=${2:-${FX_FUZZ_SECONDS:-30}}
BUILD=${FX_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
NAME=${TARGET%_fuzz}

SEEDS=("$ROOT/fuzz/corpus/$NAME")
OPTS=(-timeout=20 -rss_limit_mb=2048)
case "$TARGET" in
  brand_names_fuzz) OPTS+=(-max_len=4096) ;;
  font_load_fuzz) SEEDS+=("$ROOT/resources/fonts") OPTS+=(-max_len=180000) ;;
  logo_decode_fuzz)
    # Stale-looking heap memory, so that reads of bytes never written show up.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=16777216:malloc_fill_byte=255}
    SEEDS=("$ROOT/tests/fixtures/logo" "$ROOT/tests/fixtures/logo/seeds")
    OPTS=(-timeout=20 -rss_limit_mb=4096 -max_len=65536) ;;
  text_line_fuzz) OPTS+=(-max_len=2048) ;;
  entry_fuzz)
    # Only the system's GL stack may keep memory for the life of the process.
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}
    # No record of dynamic TLS blocks: see scripts/test.d/sanitize.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:detect_leaks=1:intercept_tls_get_addr=0}
    # Whole call programs from the start, not only the short ones first.
    OPTS=(-timeout=60 -rss_limit_mb=4096 -max_len=1024 -len_control=0) ;;
  *) echo "fuzz/run.sh: unknown target $TARGET" >&2; exit 2 ;;
esac

if [ "$TARGET" = entry_fuzz ]; then
  # The module, the host core and the fuzzer, all instrumented.
  cmake -S . -B "$BUILD/entry" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFX_BUILD_TESTS=OFF -DFX_BUILD_BENCH=OFF \
    -DFX_BUILD_ENTRY_FUZZ=ON -DFX_SANITIZE=fuzzer-no-link,address,undefined >/dev/null
  cmake --build "$BUILD/entry" --target entry_fuzz >"$BUILD/entry_fuzz.build.log" 2>&1 ||
    { tail -n 40 "$BUILD/entry_fuzz.build.log"; exit 1; }
  ln -sf entry/entry_fuzz "$BUILD/entry_fuzz"
else
  cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" --target "$TARGET" >"$BUILD/$TARGET.build.log" 2>&1 ||
    { tail -n 40 "$BUILD/$TARGET.build.log"; exit 1; }
fi
mkdir -p "$BUILD/corpus/$NAME"
cd "$BUILD"
LOG="$BUILD/$TARGET.log"
# A smaller quarantine keeps ASan from touching fresh pages on every run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
if ! "./$TARGET" -max_total_time="$SECONDS_TO_RUN" "${OPTS[@]}" -print_final_stats=1 \
  "corpus/$NAME" "${SEEDS[@]}" >"$LOG" 2>&1; then
  tail -n 60 "$LOG"
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' "$LOG" || tail -n 3 "$LOG"
