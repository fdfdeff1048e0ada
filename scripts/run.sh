#!/usr/bin/env bash
# Installs what is missing, builds Veltrin and opens the editor on FILE (default: the
# bundled sample). FILE is taken from the folder this was called from. Without a
# display it prints FILE in the save format on standard output (everything else goes
# to standard error, so `run.sh FILE > out.xml` gives the formatted file), says how to
# see the window, and ends.
# JOBS sets the build's parallelism.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

file=${1:-$repo/samples/catalog.xml}
# Relative to where the user is, before anything changes folder.
case $file in
/*) ;;
*) file=$PWD/$file ;;
esac

# The set-up's and the build's lines go to standard error: without a display,
# standard output carries the formatted file and nothing else.
(cd "$repo" && bash scripts/setup.sh) >&2
bash "$repo/scripts/configure.sh" "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build" -j "${JOBS:-$(nproc)}" >&2

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No window can be shown: print the file instead, and end.
  status=0
  "$repo/build/veltrin" --format "$file" || status=$?
  echo "No display found, so the file was printed above in the save format; on a desktop (X11 or Wayland)" \
    "the same command opens it in the editor window." >&2
  exit $status
fi
exec "$repo/build/veltrin" "$file"
