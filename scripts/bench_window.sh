#!/bin/sh
# Times the editor window on a generated document and compares it with
# `xmllint --noout` on the same file, side by side, with ratios.
#
#   scripts/bench_window.sh [--build DIR] [--size SIZE] [--markup KIND] [--runs N] [--reps N] [--cores LIST]
#
# SIZE of the generated document (seed 1), default 100M; KIND its markup besides
# elements and text (veltrin_genxml --markup: mixed, the default, none or comments). Each program runs N times
# (default 3); the fastest open and the fastest xmllint count. --reps: repetitions
# of each window operation (default 20; medians are shown). A second document with
# a million children of one element checks the widest case. The documents go to a
# temporary folder, removed at the end. Builds what is missing first (JOBS sets the
# build's parallelism). --cores LIST runs every program on those processors only
# (taskset's list, e.g. 0,1): the window's load parses a large file in as many parts
# as it may use processors (at most 4), and the table says how many it used.
#
# Beside them, also in the same run: a bare libxml2 SAX2 parse of the file
# (bench/bare_sax2_main.cpp), and `veltrin --format -o` beside `xmllint --format`
# and pugixml's load and indented save (bench/pugixml_format_main.cpp, built when
# pugixml is installed); those two run in turn, 2N+1 pairs, and their ratio is the
# median of the pairs'.
#
# Targets: open until painted <= half of xmllint's wall time and <= 1.6 times the
# bare SAX2 parse (<= 1.0 where the load may use four processors or more);
# `--format -o` no slower than pugixml; select, expand and scroll each under 50 ms; peak memory with the document open <= xmllint's and <= 3.0
# bytes per input byte; no gap
# in the window's event loop over 100 ms while the file opens or a load is
# cancelled, while saving and during New (beside it, the same load in one synchronous
# call: a single gap); closing the window hides it within 100 ms. Also shown: New's
# whole length, closing's, and the process's end after it.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
size=100M
markup=mixed
cores=""
runs=3
reps=20
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --markup) markup=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    -h | --help) sed -n '2,29p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

command -v xmllint >/dev/null || { echo "xmllint missing: apt-get install -y libxml2-utils" >&2; exit 1; }
# On the processors asked for, everything measured below (the build is not).
pin=""
if [ -n "$cores" ]; then
    command -v taskset >/dev/null || { echo "taskset missing: apt-get install -y util-linux" >&2; exit 1; }
    pin="taskset -c $cores"
fi
[ -x /usr/bin/time ] || { echo "/usr/bin/time missing: apt-get install -y time" >&2; exit 1; }

data=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-bench-window.XXXXXX")
trap 'rm -rf "$data"' EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
    bash "$repo/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$data/build.log" 2>&1 ||
        { cat "$data/build.log" >&2; exit 1; }
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target bench_window veltrin_genxml veltrin veltrin_bare_sax2 \
    >"$data/build.log" 2>&1 || { cat "$data/build.log" >&2; exit 1; }
# Only there when pugixml is installed.
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target veltrin_pugixml_format >/dev/null 2>&1 || true
veltrin="$build/veltrin"
bare="$build/bench/veltrin_bare_sax2"
pugi="$build/bench/veltrin_pugixml_format"
bench="$build/bench/gui/bench_window"
genxml="$build/bench/veltrin_genxml"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$data/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The window figures of the run with the fastest open, as "key=value" lines.
window_figures() {
    best=""
    i=0
    while [ $i -lt "$runs" ]; do
        $pin "$bench" --reps "$reps" "$1" >"$data/run.txt" 2>"$data/run.err" || {
            cat "$data/run.err" >&2
            echo "bench_window failed on $1" >&2
            exit 1
        }
        ended=$(date +%s%N)
        closed=$(sed -n 's/^RESULT closed_at_ns=//p' "$data/run.txt")
        echo "RESULT exit_ms=$(awk "BEGIN { printf \"%.2f\", ($ended - $closed) / 1e6 }")" >>"$data/run.txt"
        open=$(sed -n 's/^RESULT open_ms=//p' "$data/run.txt")
        if [ -z "$best" ] || awk "BEGIN { exit !($open < $best) }"; then
            best=$open
            sed -n 's/^RESULT //p' "$data/run.txt" >"$data/best.txt"
        fi
        i=$((i + 1))
    done
    cat "$data/best.txt"
}

# xmllint --noout: "seconds kilobytes" of the fastest run.
xmllint_figures() {
    i=0
    result=""
    while [ $i -lt "$runs" ]; do
        $pin /usr/bin/time -f '%e %M' -o "$data/time.txt" xmllint --noout "$1" || { echo "xmllint failed on $1" >&2; exit 1; }
        result=$(printf '%s\n%s\n' "$result" "$(cat "$data/time.txt")" | awk 'NF == 2' | sort -n | head -1)
        i=$((i + 1))
    done
    echo "$result"
}

# Any command, output to $1: "seconds kilobytes" of the fastest of $runs runs.
fastest() {
    out=$1
    shift
    i=0
    result=""
    while [ $i -lt "$runs" ]; do
        $pin /usr/bin/time -f '%e %M' -o "$data/time.txt" "$@" >"$out" || { echo "failed: $*" >&2; exit 1; }
        result=$(printf '%s\n%s\n' "$result" "$(cat "$data/time.txt")" | awk 'NF == 2' | sort -n | head -1)
        i=$((i + 1))
    done
    echo "$result"
}

value() { sed -n "s/^$1=//p" "$2"; }

doc="$data/doc-$size.xml"
"$genxml" --size "$size" --seed 1 --markup "$markup" "$doc" >/dev/null
flat="$data/flat-1M.xml"
awk 'BEGIN { print "<list>"; for (i = 0; i < 1000000; i++) printf "  <item n=\"%d\" kind=\"k%d\"/>\n", i, i % 7; print "</list>" }' >"$flat"

window_figures "$doc" >"$data/doc.txt"
x=$(xmllint_figures "$doc")
b=$(fastest /dev/null "$bare" "$doc")
fx=$(fastest "$data/xmllint.out" xmllint --format "$doc")
rm -f "$data/xmllint.out"
# `--format -o` and pugixml's load and save run in turn, 2 * runs + 1 pairs, so that
# a drift in the shared machine's speed hits both alike: the ratio is the median of
# the pairs' ratios, the seconds are each one's fastest.
fv=""
fp=""
fp_ratio=""
if [ -x "$pugi" ]; then
    pairs=$((2 * runs + 1))
    i=0
    : >"$data/pairs.txt"
    while [ $i -lt "$pairs" ]; do
        t0=$(date +%s.%N)
        $pin /usr/bin/time -f '%M' -o "$data/tv.txt" "$veltrin" --format --quiet -o "$data/veltrin.out" "$doc" >/dev/null ||
            { echo "failed: veltrin --format" >&2; exit 1; }
        t1=$(date +%s.%N)
        $pin /usr/bin/time -f '%M' -o "$data/tp.txt" "$pugi" "$doc" "$data/pugixml.out" >/dev/null ||
            { echo "failed: $pugi" >&2; exit 1; }
        t2=$(date +%s.%N)
        echo "$t0 $t1 $t2 $(tail -1 "$data/tv.txt") $(tail -1 "$data/tp.txt")" |
            awk '{ printf "%.4f %.4f %s %s\n", $2 - $1, $3 - $2, $4, $5 }' >>"$data/pairs.txt"
        i=$((i + 1))
    done
    rm -f "$data/veltrin.out" "$data/pugixml.out"
    fv=$(sort -n -k1,1 "$data/pairs.txt" | head -1 | awk '{ print $1, $3 }')
    fp=$(sort -n -k2,2 "$data/pairs.txt" | head -1 | awk '{ print $2, $4 }')
    fp_ratio=$(awk '{ print $1 / $2 }' "$data/pairs.txt" | sort -n | awk '{ r[NR] = $1 } END { printf "%.2f", r[int((NR + 1) / 2)] }')
    fp_spread=$(awk '{ print $1 / $2 }' "$data/pairs.txt" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
else
    fv=$(fastest /dev/null "$veltrin" --format --quiet -o "$data/veltrin.out" "$doc")
    rm -f "$data/veltrin.out"
fi
window_figures "$flat" >"$data/flat.txt"

report() {
bytes=$(wc -c <"$doc")
echo "machine: $(nproc) cores (shared), $(uname -sr); runs $runs, operations x$reps (medians)"
echo "the window's load: $(value cores "$data/doc.txt") processors to use${cores:+ (taskset -c $cores)}, the document in $(value parts "$data/doc.txt") parts"
echo "document: $size generated, seed 1, markup $markup: $bytes bytes, $(value items "$data/doc.txt") items"
printf '%-40s %12s %14s %8s %10s  %s\n' "" veltrin "xmllint" ratio target result
verdict() { # value limit -> "met" or "MISSED"
    if awk "BEGIN { exit !($1 <= $2) }"; then echo met; else echo MISSED; fi
}
open_ms=$(value open_ms "$data/doc.txt")
peak=$(value peak_open_mib "$data/doc.txt")
x_s=${x% *}
x_mib=$(awk "BEGIN { printf \"%.1f\", ${x#* } / 1024 }")
open_ratio=$(awk "BEGIN { printf \"%.2f\", $open_ms / 1000 / $x_s }")
peak_ratio=$(awk "BEGIN { printf \"%.2f\", $peak / $x_mib }")
printf '%-40s %10.2f s %12.2f s %8s %10s  %s\n' "open until painted (load $(value load_ms "$data/doc.txt") ms)" \
    "$(awk "BEGIN { print $open_ms / 1000 }")" "$x_s" "$open_ratio" "<= 0.50" "$(verdict "$open_ratio" 0.5)"
printf '%-40s %8.1f MiB %10.1f MiB %8s %10s  %s\n' "peak memory, document open" "$peak" "$x_mib" "$peak_ratio" \
    "<= 1.00" "$(verdict "$peak_ratio" 1.0)"
per_byte=$(awk "BEGIN { printf \"%.2f\", $peak * 1048576 / $bytes }")
printf '%-40s %12s %14s %8s %10s  %s\n' "  the same, bytes per input byte" "$per_byte" "" "" "<= 3.00" \
    "$(verdict "$per_byte" 3.0)"
printf '%-40s %8.1f MiB   (both documents held until the new one is swapped in)\n' \
    "peak memory, the file opened over itself" "$(value peak_reopen_mib "$data/doc.txt")"
b_s=${b% *}
bare_ratio=$(awk "BEGIN { printf \"%.2f\", $open_ms / 1000 / $b_s }")
# With four processors or more the load in parts is to beat one parser (goal 0.6).
bare_limit=1.60
[ "$(value cores "$data/doc.txt")" -ge 4 ] && bare_limit=1.00
printf '%-40s %10.2f s %12.2f s %8s %10s  %s\n' "open until painted, beside bare SAX2" \
    "$(awk "BEGIN { print $open_ms / 1000 }")" "$b_s" "$bare_ratio" "<= $bare_limit" "$(verdict "$bare_ratio" "$bare_limit")"
fv_s=${fv% *}
fx_s=${fx% *}
printf '%-40s %10.2f s %12.2f s %8s   (xmllint --format; peak %.1f MiB against %.1f MiB)\n' "--format -o" "$fv_s" "$fx_s" \
    "$(awk "BEGIN { printf \"%.2f\", $fv_s / $fx_s }")" "$(awk "BEGIN { print ${fv#* } / 1024 }")" \
    "$(awk "BEGIN { print ${fx#* } / 1024 }")"
if [ -n "$fp" ]; then
    fp_s=${fp% *}
    printf '%-40s %10.2f s %12.2f s %8s %10s  %s\n' "--format -o, beside pugixml load + save" "$fv_s" "$fp_s" \
        "$fp_ratio" "<= 1.00" "$(verdict "$fp_ratio" 1.0)"
    printf '%-40s %12s %14s %8s   (median of %d pairs run in turn; their range %s; peak %.1f MiB against %.1f MiB)\n' \
        "" "" "" "" "$pairs" "$fp_spread" "$(awk "BEGIN { print ${fv#* } / 1024 }")" "$(awk "BEGIN { print ${fp#* } / 1024 }")"
else
    echo "(pugixml not installed: no pugixml figure)"
fi
op() { # label key file
    ms=$(value "$2" "$3")
    printf '%-40s %9.2f ms %14s %8s %10s  %s\n' "$1" "$ms" "" "" "< 50 ms" "$(verdict "$ms" 49.999)"
}
op100() { # label key file
    ms=$(value "$2" "$3")
    printf '%-40s %9.2f ms %14s %8s %10s  %s\n' "$1" "$ms" "" "" "< 100 ms" "$(verdict "$ms" 99.999)"
}
op100 "longest event-loop gap during the open" gap_ms "$data/doc.txt"
op100 "longest gap, opened over itself" reopen_gap_ms "$data/doc.txt"
op100 "longest gap while a load is cancelled" cancel_gap_ms "$data/doc.txt"
op100 "longest gap while saving" save_gap_ms "$data/doc.txt"
printf '%-40s %9.2f ms   (its commit and fsyncs on a thread of their own)\n' "  the save, whole" \
    "$(value save_ms "$data/doc.txt")"
printf '%-40s %9.2f ms   (before: the whole load was one gap)\n' "the same load in one call" \
    "$(value sync_gap_ms "$data/doc.txt")"
op "select an element (properties painted)" select_ms "$data/doc.txt"
op "expand $(value expand_children "$data/doc.txt") children" expand_ms "$data/doc.txt"
op "scroll a page (scroll bar)" scroll_ms "$data/doc.txt"
op "scroll a page (Page Down, caret moves)" pagedown_ms "$data/doc.txt"
echo "flat document: one element with a million children"
printf '%-40s %9.2f ms\n' "open until painted" "$(value open_ms "$data/flat.txt")"
op100 "longest event-loop gap during the open" gap_ms "$data/flat.txt"
op "expand $(value expand_children "$data/flat.txt") children" expand_ms "$data/flat.txt"
op "select an element (properties painted)" select_ms "$data/flat.txt"
op "scroll a page (Page Down, caret moves)" pagedown_ms "$data/flat.txt"
printf '%-40s %8.1f MiB\n' "peak memory, document open" "$(value peak_open_mib "$data/flat.txt")"
echo "New, then closing (on the generated document)"
printf '%-40s %9.2f ms   (%s MiB resident after it and the release thread, which took %s ms more; pool %s MiB)\n' \
    "New, until the document is empty" "$(value new_ms "$data/doc.txt")" "$(value rss_after_new_mib "$data/doc.txt")" \
    "$(value release_wait_ms "$data/doc.txt")" "$(value pool_after_new_mib "$data/doc.txt")"
op100 "longest event-loop gap during New" new_gap_ms "$data/doc.txt"
op100 "closing: until the window is hidden" close_hidden_ms "$data/doc.txt"
printf '%-40s %9.2f ms   (the document left to the system, as the program does)\n' "closing: the whole call" \
    "$(value close_ms "$data/doc.txt")"
printf '%-40s %9.2f ms\n' "then until the process has ended" "$(value exit_ms "$data/doc.txt")"
}
report | tee "$data/report.txt"
! grep -q MISSED "$data/report.txt"
