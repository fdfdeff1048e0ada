#!/bin/sh
# Times XPath queries over the store beside pugixml's XPath over its own tree of the
# same file, on generated documents: per query both times (the best of the runs),
# their ratio and the hits, which must agree; then the totals.
#
#   scripts/bench_xpath.sh [--build DIR] [--runs N] [--large] [--edited] [SIZE...]   (default: 100M)
#
# --edited runs each file once more as after an edit (the store's slots out of
# document order: the scans follow the links, and sorting walks the tree).
# --large adds the 1 GB document (it needs about 3 GB for our load and more for
# pugixml's, both held at once). The documents are generated into DIR/bench-data
# and removed at the end. Exit status 1 when a hit count disagrees.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
runs=3
edited=false
sizes=""
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --large) sizes="$sizes 1G"; shift ;;
    --edited) edited=true; shift ;;
    -h | --help) sed -n '2,13p' "$0"; exit 0 ;;
    *) sizes="$sizes $1"; shift ;;
    esac
done
case " $sizes " in
*" 100M "*) ;;
*) sizes="100M $sizes" ;;
esac

bench="$build/bench/veltrin_bench_xpath"
genxml="$build/bench/veltrin_genxml"
for f in "$bench" "$genxml"; do
    [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build; needs libpugixml-dev)" >&2; exit 1; }
done

data="$build/bench-data"
mkdir -p "$data"
status=0
for size in $sizes; do
    doc="$data/xpath-$size.xml"
    "$genxml" --size "$size" --seed 1 "$doc" >/dev/null
    echo "== $size"
    "$bench" "$doc" --runs "$runs" || status=1
    if $edited; then
        echo "== $size, edited"
        "$bench" "$doc" --runs "$runs" --edited || status=1
    fi
    rm -f "$doc"
    echo
done
exit $status
