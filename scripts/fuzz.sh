#!/usr/bin/env bash
# Fuzzes the spreadsheet reader for a bounded time: builds it alone with clang's libFuzzer and the
# address and undefined-behaviour sanitizers, seeds it with the committed workbooks and runs it.
# The corpus it grows stays in the build folder for the next run; a crash leaves its input there
# too (crash-*) and fails the run.
#   scripts/fuzz.sh [build folder] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-build-fuzz}")
seconds=${2:-60}

# Only fuzzing needs clang and its fuzzer runtime, so `make test` does not install them.
bash "$root/scripts/install-deps.sh" clang libclang-rt-14-dev python3

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$build"

rm -rf "$build/seeds"
mkdir -p "$build/corpus"
python3 "$root/tests/fuzz/make_seeds.py" "$root/tests/fixtures/xlsx" "$build/seeds"

cd "$build"
# A small quarantine keeps freed blocks from counting against the RSS limit.
ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ./fuzz_xlsxreader -max_total_time="$seconds" -rss_limit_mb=512 -timeout=10 -max_len=65536 \
    -dict="$root/tests/fuzz/xlsx.dict" -artifact_prefix="$build/" -print_final_stats=1 \
    corpus seeds
