#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format (with the
# repository's .clang-format) makes of it, naming the files. Fix with:
#   clang-format -i $(git ls-files '*.h' '*.cpp')
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "check_format: clang-format is not installed (scripts/setup.sh installs it)" >&2
    exit 2
fi
mapfile -t files < <(git ls-files '*.h' '*.cpp' 2>/dev/null || find src tests bench fuzz tools -name '*.h' -o -name '*.cpp')
bad=()
for f in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        bad+=("$f")
    fi
done
if ((${#bad[@]})); then
    echo "check_format: not as clang-format lays them out (clang-format -i FILE):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "format: ${#files[@]} files as clang-format lays them out"
