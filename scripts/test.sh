#!/usr/bin/env bash
# Installs what is missing, checks the layers' includes, builds Veltrin (warnings
# are errors) and runs every test: once in a normal build (build/), with the checks
# of what it installs and packages, and once under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/); then fuzzes the loader and the writer
# for a minute (build-fuzz/). Each step that runs the program fails when it leaves a
# process running, naming it (scripts/no_leftovers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=${JOBS:-$(nproc)} # JOBS sets the parallelism
export QT_QPA_PLATFORM=offscreen
contained() { bash scripts/no_leftovers.sh "$@"; }

echo "== Layers and format"
bash scripts/check_layers.sh
bash scripts/check_format.sh

echo "== Normal build"
bash scripts/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIN_WERROR=ON
cmake --build build -j "$jobs"
contained ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Install and package"
contained bash scripts/check_install.sh build

echo "== Sanitizer build"
bash scripts/configure.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_SANITIZE=ON -DVELTRIN_BENCH=OFF -DVELTRIN_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  contained ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Fuzzing"
JOBS=$jobs contained bash scripts/fuzz.sh 60
