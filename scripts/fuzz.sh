#!/usr/bin/env bash
# Builds the libFuzzer target in build-fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it over the seed corpus for a while.
#
#   scripts/fuzz.sh [SECONDS] [libFuzzer option...]      (default: 60 seconds)
#
# Inputs are up to 16 KiB. The seeds in fuzz/corpus are never written; what the
# fuzzer finds new goes to build-fuzz/corpus and is reused by the next run. A crash,
# a leak, undefined behaviour, an input slower than 10 s or a round trip that changes
# the document stops the run with status 1 and leaves the input as
# build-fuzz/crash-* (or leak-*, timeout-*). Replay one with: build-fuzz/fuzz/veltrin_fuzz_load build-fuzz/crash-...
# The log is build-fuzz/fuzz.log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
    seconds=$1
    shift
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRIN_FUZZ=ON -DVELTRIN_TESTS=OFF -DVELTRIN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target veltrin_fuzz_load

mkdir -p build-fuzz/corpus
status=0
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
    build-fuzz/fuzz/veltrin_fuzz_load -dict=fuzz/xml.dict -max_len=16384 -timeout=10 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build-fuzz/ "$@" \
    build-fuzz/corpus fuzz/corpus >build-fuzz/fuzz.log 2>&1 || status=$?

if [ $status -ne 0 ]; then
    tail -n 80 build-fuzz/fuzz.log
    echo "fuzzing found a fault (status $status): see build-fuzz/fuzz.log and build-fuzz/crash-*" >&2
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' build-fuzz/fuzz.log || true
echo "fuzzing: no fault in $seconds s"
