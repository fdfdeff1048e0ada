#!/usr/bin/env bash
# The test command. Installs what is missing, checks the layers' includes and the
# layout of the code, builds Veltrin (warnings are errors) and runs every test in
# build/, the core tests once more as an unprivileged user when run as root; checks
# what it installs and packages; builds and runs every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/); then fuzzes the
# loader and the writer for a minute and sequences of edits with undo and redo for 25
# seconds (build-fuzz/). Each step that runs the program
# fails when it leaves a process running, naming it (scripts/no_leftovers.sh).
#
#   bash scripts/test.sh            the whole command, which CI runs (.ci/run)
#   QUICK=1 bash scripts/test.sh    a developer's run: the layers, the layout, the
#                                   build and every test once in build/, nothing more
#
# JOBS sets the parallelism (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=${JOBS:-$(nproc)}
quick=${QUICK:-0}
export QT_QPA_PLATFORM=offscreen
contained() { bash scripts/no_leftovers.sh "$@"; }

echo "== Layers and format"
bash scripts/check_layers.sh
bash scripts/check_format.sh

echo "== Normal build"
bash scripts/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIN_WERROR=ON
cmake --build build -j "$jobs"
if [ "$quick" != 0 ]; then
    # Every test once: not the core tests' second run as another user.
    contained ctest --test-dir build --output-on-failure -j "$jobs" -LE unprivileged
    echo "== Quick run passed (the whole command adds the install and package checks, the sanitizers and fuzzing)"
    exit 0
fi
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
JOBS=$jobs contained bash scripts/fuzz.sh --edits 25
