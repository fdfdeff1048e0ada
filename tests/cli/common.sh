# What the command-line checks share, sourced by each:
#   . "$(dirname "$0")/common.sh"; begin_checks NAME path/to/veltrin
# begin_checks sets VELTRIN (an absolute path: some checks run from another folder),
# dir (a scratch folder, removed at the end) and failures; fail counts one and says it.
begin_checks() {
    case $2 in
    /*) VELTRIN=$2 ;;
    *) VELTRIN=$PWD/$2 ;;
    esac
    dir=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-$1-XXXXXX") || exit 1
    trap 'rm -rf "$dir"' EXIT
    failures=0
}
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
