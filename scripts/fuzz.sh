#!/usr/bin/env bash
# Builds a libFuzzer target in build-fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it over its seed corpus for a while.
#
#   scripts/fuzz.sh [--edits] [SECONDS] [libFuzzer option...]      (default: 60 seconds)
#
# Without --edits: the loader and the writer (fuzz/fuzz_load.cpp), on inputs of up to
# 16 KiB, seeds in fuzz/corpus. With --edits: sequences of edits with undo and redo on
# small documents (fuzz/fuzz_edits.cpp), inputs of up to 1 KiB from the start, seeds in
# fuzz/corpus-edits. The seeds are never written; what the fuzzer finds new goes to
# build-fuzz/corpus (build-fuzz/corpus-edits) and is reused by the next run. A crash,
# a leak, undefined behaviour, an input slower than 10 s or a failed check stops the
# run with status 1 and leaves the input as build-fuzz/crash-* (edits-crash-*, and
# leak-*, timeout-*). Replay one with: build-fuzz/fuzz/veltrin_fuzz_load build-fuzz/crash-...
# (veltrin_fuzz_edits for an edits- input). The log is build-fuzz/fuzz.log (fuzz-edits.log).
# JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."

target=veltrin_fuzz_load
name=
options=(-dict=fuzz/xml.dict -max_len=16384)
seeds=fuzz/corpus
if [ $# -gt 0 ] && [ "$1" = --edits ]; then
    target=veltrin_fuzz_edits
    name=-edits
    options=(-max_len=1024 -len_control=0) # long sequences from the start: they reach further
    seeds=fuzz/corpus-edits
    shift
fi
seconds=60
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
    seconds=$1
    shift
fi

CC=clang CXX=clang++ bash scripts/configure.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRIN_FUZZ=ON -DVELTRIN_TESTS=OFF -DVELTRIN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target "$target"

corpus=build-fuzz/corpus$name
log=build-fuzz/fuzz$name.log
artifacts=build-fuzz/${name#-}${name:+-}
mkdir -p "$corpus"
status=0
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
    build-fuzz/fuzz/$target "${options[@]}" -timeout=10 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" "$@" \
    "$corpus" "$seeds" >"$log" 2>&1 || status=$?

if [ $status -ne 0 ]; then
    tail -n 80 "$log"
    echo "fuzzing$name found a fault (status $status): see $log and ${artifacts}crash-*" >&2
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
echo "fuzzing$name: no fault in $seconds s"
