#!/usr/bin/env bash
# Compares what two builds of the program write for the same files, so that a change
# to the save format can show which files it leaves byte for byte as they were.
#
#   scripts/compare_format.sh OLD_VELTRIN [NEW_VELTRIN] [FILE...]
#
# NEW_VELTRIN defaults to build/veltrin. The files default to the fuzz corpus, the
# samples and generated documents without markup besides elements and text
# (veltrin_genxml --markup none, three seeds). Each file is formatted by both
# (`--format --quiet`, to standard output and with -o): a file whose new output holds
# no comment, processing instruction, CDATA section or DOCTYPE (nor xml:space in its
# input) must give the same bytes and the same messages from both; the others are
# counted apart. Exits 1 on a difference, naming the file.
set -uo pipefail
cd "$(dirname "$0")/.."

old=${1:?usage: scripts/compare_format.sh OLD_VELTRIN [NEW_VELTRIN] [FILE...]}
new=${2:-build/veltrin}
shift $(($# < 2 ? $# : 2))
work=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    files=(fuzz/corpus/* samples/*.xml)
    genxml=build/bench/veltrin_genxml
    if [ -x "$genxml" ]; then
        for seed in 1 2 3; do
            "$genxml" --size 1M --seed "$seed" --markup none "$work/plain-$seed.xml" >/dev/null
            files+=("$work/plain-$seed.xml")
        done
    fi
fi

same=0
kept=0
failed=0
status=0
for f in "${files[@]}"; do
    "$new" --format --quiet "$f" >"$work/new.out" 2>"$work/new.err"
    newStatus=$?
    if [ $newStatus -eq 0 ] && { grep -qaE '<!--|<\?|<!\[CDATA\[|<!DOCTYPE' "$work/new.out" || grep -qa 'xml:space' "$f"; }; then
        kept=$((kept + 1)) # what this change keeps now: not comparable
        continue
    fi
    "$old" --format --quiet "$f" >"$work/old.out" 2>"$work/old.err"
    oldStatus=$?
    if [ $newStatus -ne $oldStatus ] || ! cmp -s "$work/old.out" "$work/new.out" || ! cmp -s "$work/old.err" "$work/new.err"; then
        echo "differs: $f (exit $oldStatus against $newStatus)" >&2
        status=1
        continue
    fi
    # The format written while parsing, to a file.
    rm -f "$work/old-o.xml" "$work/new-o.xml"
    "$old" --format --quiet -o "$work/old-o.xml" "$f" 2>/dev/null
    "$new" --format --quiet -o "$work/new-o.xml" "$f" 2>/dev/null
    if [ -e "$work/old-o.xml" ] || [ -e "$work/new-o.xml" ]; then
        if ! cmp -s "$work/old-o.xml" "$work/new-o.xml"; then
            echo "differs with -o: $f" >&2
            status=1
            continue
        fi
    fi
    if [ $newStatus -eq 0 ]; then
        same=$((same + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "compare_format: $same files written byte for byte as before, $failed refused alike, $kept with markup now kept"
exit $status
