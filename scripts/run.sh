#!/usr/bin/env bash
# Installs what is missing, builds Veltrin and opens the editor on a bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

file=${1:-samples/catalog.xml}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the editor runs on the offscreen platform and shows nothing." >&2
  echo "Formatted sample:" >&2
  build/veltrin --format "$file"
  export QT_QPA_PLATFORM=offscreen
fi
exec build/veltrin "$file"
