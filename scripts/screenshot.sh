#!/bin/sh
# Makes docs/screenshot.png: the editor window on the offscreen platform with
# samples/catalog.xml open, the tree expanded and the first book selected;
# docs/xpath_pane.png, the same with the XPath pane open below, an expression
# evaluated on the sample and its second hit followed, and docs/problems_pane.png, the
# sample validated against samples/catalog.xsd in the Problems pane, its second problem
# followed (both not for another FILE);
# docs/dialog_*.png and docs/dlg_*.png, both panes' dialogs (also at twice the scale),
# the About box and the products dialog; docs/pane_value_editor.png, a value edited in place;
# docs/menu_*.png, the window with a main-menu popup open; and docs/icons_1x.png and
# docs/icons_2x.png, every picture of res/ on one sheet.
#
#   scripts/screenshot.sh [--build DIR] [--size WxH] [FILE [OUT.png]]
#   scripts/screenshot.sh --loading [--build DIR] [--size WxH]
#
# --loading makes docs/loading.png instead: the window while a generated 100 MB
# document loads, its progress in the status bar past half way.
#
# Builds what is missing first (JOBS sets the build's parallelism).
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
size=1000x640
loading=""
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --loading) loading=--loading; shift ;;
    -h | --help) sed -n '2,19p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
work=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-screenshot.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -n "$loading" ]; then
    file=$work/doc-100M.xml
    out=$repo/docs/loading.png
else
    file=${1:-$repo/samples/catalog.xml}
    out=${2:-$repo/docs/screenshot.png}
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    bash "$repo/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; exit 1; }
fi
targets="veltrin_screenshot veltrin_dialog_screenshots veltrin_chrome_screenshots veltrin_icon_sheet"
[ -n "$loading" ] && targets="$targets veltrin_genxml"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target $targets >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
if [ -n "$loading" ]; then
    "$build/bench/veltrin_genxml" --size 100M --seed 1 "$file" >/dev/null
fi

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$(dirname "$out")"
"$build/tools/veltrin_screenshot" --size "$size" $loading "$file" "$out" 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
if [ -z "$loading" ] && [ $# -eq 0 ]; then
    "$build/tools/veltrin_screenshot" --size "$size" --xpath "//book[@lang != 'en']/title | //@currency" \
        "$file" "$repo/docs/xpath_pane.png" 2>"$work/run.err" || { cat "$work/run.err" >&2; exit 1; }
    "$build/tools/veltrin_screenshot" --size "$size" --validate "$repo/samples/catalog.xsd" \
        "$file" "$repo/docs/problems_pane.png" 2>"$work/run.err" || { cat "$work/run.err" >&2; exit 1; }
fi
"$build/tools/veltrin_dialog_screenshots" "$repo/docs" 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
QT_SCALE_FACTOR=2 "$build/tools/veltrin_dialog_screenshots" "$repo/docs" _2x 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
"$build/tools/veltrin_chrome_screenshots" "$repo/docs" 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
QT_SCALE_FACTOR=2 "$build/tools/veltrin_chrome_screenshots" "$repo/docs" _2x 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
"$build/tools/veltrin_icon_sheet" "$repo/res" "$repo/docs/icons_1x.png" "$repo/docs/icons_2x.png" 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; exit 1; }
