#!/usr/bin/env bash
# Configures a build folder: a new one with Ninja, one that exists with the generator
# it was made with (a build/ made by hand with another generator keeps working).
#
#   scripts/configure.sh BUILD_DIR [CMAKE_ARGUMENT...]
set -euo pipefail
if (($# == 0)); then
    echo "usage: $0 BUILD_DIR [CMAKE_ARGUMENT...]" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
exec cmake -S "$repo" -B "$build" "${generator[@]}" "$@"
