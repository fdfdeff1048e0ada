#!/bin/sh
# Makes docs/screenshot.png: the editor window on the offscreen platform with
# samples/catalog.xml open, the tree expanded and the first book selected;
# docs/dialog_*.png, the tree pane's dialogs, the About box and the products dialog;
# docs/menu_*.png, the window with a main-menu popup open; and docs/icons_1x.png and
# docs/icons_2x.png, every picture of res/ on one sheet.
#
#   scripts/screenshot.sh [--build DIR] [--size WxH] [FILE [OUT.png]]
#
# Builds what is missing first (JOBS sets the build's parallelism).
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
size=1000x640
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
file=${1:-$repo/samples/catalog.xml}
out=${2:-$repo/docs/screenshot.png}

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-screenshot.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; exit 1; }
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target veltrin_screenshot veltrin_dialog_screenshots \
    veltrin_chrome_screenshots veltrin_icon_sheet >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$(dirname "$out")"
"$build/tools/veltrin_screenshot" --size "$size" "$file" "$out" 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
"$build/tools/veltrin_dialog_screenshots" "$repo/docs" 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
"$build/tools/veltrin_chrome_screenshots" "$repo/docs" 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
QT_SCALE_FACTOR=2 "$build/tools/veltrin_chrome_screenshots" "$repo/docs" _2x 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
"$build/tools/veltrin_icon_sheet" "$repo/res" "$repo/docs/icons_1x.png" "$repo/docs/icons_2x.png" 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
