#!/usr/bin/env bash
# Fails on any #include in src/ that points to a higher layer or sideways, naming the
# file and the line. The layers and what each may include are read from the table in
# CMakeLists.txt (the VELTRIN_VIEW_<folder> lines), which also builds each target's
# include path, so the two cannot drift apart.
#
#   scripts/check_layers.sh [SOURCE_DIR]
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
declare -A allowed
while read -r layer folders; do
    allowed[$layer]=" $folders "
done < <(sed -n 's/^set(VELTRIN_VIEW_\([^ ]*\) \(.*\))$/\1 \2/p' "$root/CMakeLists.txt")
((${#allowed[@]} > 0)) || { echo "check_layers: no layer table in $root/CMakeLists.txt" >&2; exit 2; }

# The layer of a path below src/: the longest layer folder it lies in.
layer_of() {
    local path=$1 best=""
    for layer in "${!allowed[@]}"; do
        if [[ $path == "$layer"/* && ${#layer} -gt ${#best} ]]; then
            best=$layer
        fi
    done
    echo "$best"
}

status=0
checked=0
while IFS= read -r -d '' file; do
    rel=${file#"$root/src/"}
    from=$(layer_of "$rel")
    if [ -z "$from" ]; then
        echo "$file: in no layer (add its folder to the table in CMakeLists.txt)" >&2
        status=1
        continue
    fi
    dir=$(dirname "$file")
    while IFS=: read -r line text; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/' <<<"$text")
        # An include names a layer by its first folders, or a file next to the includer.
        if [ -e "$dir/$target" ]; then
            resolved=$(realpath -m --relative-to="$root/src" "$dir/$target")
        else
            resolved=$target
        fi
        to=$(layer_of "$resolved")
        [ -n "$to" ] || continue # the system's or Qt's headers, generated files
        checked=$((checked + 1))
        if [[ ${allowed[$from]} != *" $to "* ]]; then
            echo "src/$rel:$line: includes \"$target\" from layer $to, which layer $from may not use (it may use:${allowed[$from]% })" >&2
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ $status -eq 0 ]; then
    echo "layers: $checked includes of our own, none upward or sideways"
fi
exit $status
