#!/bin/sh
# Makes the pictures of the property pane's dialogs in docs/: Add Property, Parse
# property string, the value editor in the pane, and Add Property at twice the scale.
#
#   scripts/dialog_screenshots.sh [--build DIR]
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
if [ "${1:-}" = "--build" ]; then build=$2; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-dialogs.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; exit 1; }
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target veltrin_dialog_screenshot >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
shot="$build/tools/veltrin_dialog_screenshot"
"$shot" add "$repo/docs/dlg_add_property.png"
"$shot" parse "$repo/docs/dlg_parse_property.png"
"$shot" inplace "$repo/docs/pane_value_editor.png"
QT_SCALE_FACTOR=2 "$shot" add "$repo/docs/dlg_add_property_2x.png"
QT_SCALE_FACTOR=2 "$shot" parse "$repo/docs/dlg_parse_property_2x.png"
