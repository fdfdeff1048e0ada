#!/bin/sh
# Validation after a load beside `xmllint --noout --noent --schema` (which parses and
# validates), on generated documents and the schema of their kind (bench/corpus.xsd),
# side by side in one run: the time of each, their ratio, and the memory during the
# validation beside the loaded document's.
#
#   scripts/bench_validate.sh [--build DIR] [--runs N] [SIZE...]     (default sizes: 100M 1G)
#
# The documents are generated into DIR/bench-data (never into the source tree) and
# removed at the end. Each side runs N times (default 3); the fastest run counts. The
# targets, on every size: the validation takes at most half of xmllint's time, and the
# resident memory at its peak stays within 5% of the loaded document's.
# The 1 GB document needs several GB of memory: about 3 GB for the loaded tree, and
# about 14 GB for xmllint's (run first, never beside the tree).
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
runs=3
sizes=""
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h | --help) sed -n '2,14p' "$0"; exit 0 ;;
    *) sizes="$sizes $1"; shift ;;
    esac
done
[ -n "$sizes" ] || sizes="100M 1G"

bench="$build/bench/veltrin_bench_validate"
genxml="$build/bench/veltrin_genxml"
for f in "$bench" "$genxml"; do
    [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
command -v xmllint >/dev/null || { echo "xmllint missing: apt-get install -y libxml2-utils" >&2; exit 1; }

data="$build/bench-data"
mkdir -p "$data"
trap 'rm -rf "$data"' EXIT

printf '%-12s %8s %10s %10s %7s %11s %11s %7s %12s %9s %s\n' document "load s" "validate s" "xmllint s" ratio \
    "loaded MiB" "peak MiB" ratio "xmllint MiB" problems verdict
verdict=0
for size in $sizes; do
    input="$data/doc-$size.xml"
    "$genxml" --size "$size" --seed 1 "$input" >/dev/null
    row=$("$bench" "$repo/bench/corpus.xsd" "$input" --runs "$runs")
    echo "$row"
    echo "$row" | awk '{ ok = ($5 <= 0.5) && ($8 <= 1.05); exit !ok }' || verdict=1
    rm -f "$input"
done
if [ $verdict -eq 0 ]; then echo "targets met (time <= 0.50 of xmllint's, memory <= 1.05 of the loaded document's)"; else echo "target missed"; fi
exit $verdict
