#!/bin/sh
# Formats the same generated documents with `veltrin --format` and `xmllint --format`,
# side by side, and prints wall time, peak memory and their ratios. `veltrin` writes
# to standard output (load, then save); `veltrin -o` to a file, written while the
# input parses.
#
#   scripts/bench_format.sh [--build DIR] [--runs N] [--markup KIND] [SIZE...]     (default sizes: 10M 100M)
#
# KIND: the documents' markup besides elements and text (veltrin_genxml --markup:
# mixed, the default, none or comments).
#
# The documents are generated into DIR/bench-data (never into the source tree) and
# removed at the end; the outputs go to files beside them. Each program runs N times (default 3); the fastest
# run counts. The target: on the largest document veltrin takes at most half the wall
# time and half the peak memory of xmllint.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
runs=3
markup=mixed
sizes=""
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --markup) markup=$2; shift 2 ;;
    -h | --help) sed -n '2,14p' "$0"; exit 0 ;;
    *) sizes="$sizes $1"; shift ;;
    esac
done
[ -n "$sizes" ] || sizes="10M 100M"

veltrin="$build/veltrin"
genxml="$build/bench/veltrin_genxml"
for f in "$veltrin" "$genxml"; do
    [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
command -v xmllint >/dev/null || { echo "xmllint missing: apt-get install -y libxml2-utils" >&2; exit 1; }

# Peak memory comes from GNU time; without it, from the kernel's rusage through Python.
if [ -x /usr/bin/time ]; then
    timer=gnu
elif command -v python3 >/dev/null; then
    echo "note: /usr/bin/time missing (apt-get install -y time); measuring through python3" >&2
    timer=python
else
    echo "need /usr/bin/time: apt-get install -y time" >&2
    exit 1
fi

data="$build/bench-data"
mkdir -p "$data"
trap 'rm -rf "$data"' EXIT

# Runs a command with stdout to $2; prints "seconds kilobytes".
measure() {
    out=$1
    shift
    if [ $timer = gnu ]; then
        /usr/bin/time -f '%e %M' -o "$data/time.txt" "$@" >"$out" || { echo "failed: $*" >&2; exit 1; }
        cat "$data/time.txt"
    else
        python3 - "$out" "$@" <<'EOF'
import resource, subprocess, sys, time
start = time.monotonic()
with open(sys.argv[1], "wb") as out:
    status = subprocess.call(sys.argv[2:], stdout=out)
elapsed = time.monotonic() - start
if status:
    sys.exit("failed: " + " ".join(sys.argv[2:]))
print("%.2f %d" % (elapsed, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
EOF
    fi
}

# The fastest of $runs runs: "seconds kilobytes".
best() {
    out=$1
    shift
    i=0
    result=""
    while [ $i -lt "$runs" ]; do
        r=$(measure "$out" "$@")
        result=$(printf '%s\n%s\n' "$result" "$r" | awk 'NF == 2' | sort -n | head -1)
        i=$((i + 1))
    done
    echo "$result"
}

printf '%-6s %-10s %10s %10s %12s\n' size program "wall s" "peak MiB" "output MB"
verdict=0
for size in $sizes; do
    input="$data/doc-$size.xml"
    "$genxml" --size "$size" --seed 1 --markup "$markup" "$input" >/dev/null
    v=$(best "$data/veltrin-$size.out" "$veltrin" --format --quiet "$input")
    o=$(best /dev/null "$veltrin" --format --quiet -o "$data/veltrin-o-$size.out" "$input")
    cmp -s "$data/veltrin-$size.out" "$data/veltrin-o-$size.out" || { echo "-o and standard output differ" >&2; exit 1; }
    rm -f "$data/veltrin-o-$size.out"
    x=$(best "$data/xmllint-$size.out" xmllint --format "$input")
    vout=$(wc -c <"$data/veltrin-$size.out")
    xout=$(wc -c <"$data/xmllint-$size.out")
    echo "$size $v $x $vout $xout $o" | awk '{
        printf "%-6s %-10s %10.2f %10.1f %12.1f\n", $1, "veltrin", $2, $3 / 1024, $6 / 1e6
        printf "%-6s %-10s %10.2f %10.1f %12.1f\n", $1, "veltrin -o", $8, $9 / 1024, $6 / 1e6
        printf "%-6s %-10s %10.2f %10.1f %12.1f\n", $1, "xmllint", $4, $5 / 1024, $7 / 1e6
        tr = $4 > 0 ? $2 / $4 : 0; mr = $5 > 0 ? $3 / $5 : 0
        printf "%-6s %-10s %10.2f %10.2f   (veltrin / xmllint; target <= 0.50 each)\n", $1, "ratio", tr, mr
        tr = $4 > 0 ? $8 / $4 : 0; mr = $5 > 0 ? $9 / $5 : 0
        printf "%-6s %-10s %10.2f %10.2f   (veltrin -o / xmllint)\n", $1, "ratio -o", tr, mr
    }'
    last="$v $x"
done
# The verdict is on the largest (last) size.
echo "$last" | awk '{ ok = ($1 <= 0.5 * $3) && ($2 <= 0.5 * $4); print ok ? "target met" : "target missed"; exit !ok }' ||
    verdict=1
exit $verdict
