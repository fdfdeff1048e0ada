#!/usr/bin/env bash
# Installs what is missing, checks the layers' includes, builds Veltrin (warnings
# are errors) and runs every test: once in a normal build (build/), with the checks
# of what it installs and packages, and once under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/); then fuzzes the loader and the writer
# for a minute and sequences of edits with undo and redo for 25 seconds (build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=${JOBS:-$(nproc)} # JOBS sets the parallelism
export QT_QPA_PLATFORM=offscreen

echo "== Layers and format"
bash scripts/check_layers.sh
bash scripts/check_format.sh

echo "== Normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIN_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Install and package"
bash scripts/check_install.sh build

echo "== Sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_SANITIZE=ON -DVELTRIN_BENCH=OFF -DVELTRIN_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Fuzzing"
bash scripts/fuzz.sh 60
bash scripts/fuzz.sh --edits 25
