#!/bin/sh
# Runs a test program as an unprivileged user (uid and gid 65534) when started as
# root, as CI is: root passes every permission check, so the tests of unreadable
# files and read-only folders skip themselves under root. The program is copied to a
# temporary folder first, so that the build folder need not be reachable by that user.
#   run_unprivileged.sh PROGRAM [ARG...]
set -eu
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-unprivileged-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/"
chmod 755 "$dir"
mkdir "$dir/home"
chown 65534:65534 "$dir/home"
cd "$dir/home"
# Root's files that anyone may write, in folders anyone may write to (one sticky, as
# /tmp is): a save by the unprivileged user must leave them root's.
mkdir -m 0777 "$dir/shared"
mkdir -m 1777 "$dir/sticky"
for folder in shared sticky; do
    printf '<old></old>\r\n' >"$dir/$folder/root.xml"
    chmod 0666 "$dir/$folder/root.xml"
done
# Not exec: the trap removes the folder afterwards. A skipped test fails here, since
# nothing should skip once the user is not root.
setpriv --reuid=65534 --regid=65534 --clear-groups env TMPDIR="$dir/home" HOME="$dir/home" \
    VELTRIN_TEST_ROOT_FILES="$dir/shared/root.xml:$dir/sticky/root.xml" \
    "$dir/$(basename "$program")" "$@" >"$dir/out.txt" 2>&1 || status=$?
cat "$dir/out.txt"
[ "${status:-0}" -eq 0 ] || exit "$status"
if grep -q '^\[  SKIPPED \]' "$dir/out.txt"; then
    echo "tests skipped although the user is not root" >&2
    exit 1
fi
