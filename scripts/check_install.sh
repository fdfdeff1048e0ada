#!/usr/bin/env bash
# Checks what Veltrin installs and packages, from a finished build:
#  - `cmake --install` into a temporary prefix puts every file where a desktop looks;
#  - the desktop entry passes desktop-file-validate, the AppStream metadata
#    appstreamcli validate --no-net, and the man page renders without a warning and
#    names every option that --help lists;
#  - `cpack -G DEB` makes a package with the same files, the version of --version and
#    dependencies found in the binary, that dpkg installs into a scratch root, where
#    the desktop entry's Exec line starts the editor on a file.
#
#   scripts/check_install.sh [BUILD_DIR]     (default: build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
id=com.quenmark.Veltrin
work=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
step() { echo "-- $*"; }

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$build/veltrin" --version | awk '{ print $NF }')
[ -n "$version" ] || fail "veltrin --version printed no version"

step "install into a temporary prefix"
prefix="$work/prefix/usr"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
expected=(
    bin/veltrin
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    share/man/man1/veltrin.1
    "share/icons/hicolor/scalable/apps/$id.svg"
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
done
for f in "${expected[@]}"; do
    [ -s "$prefix/$f" ] || fail "not installed: $f"
done
for size in 16 256; do
    png="$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done
(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed.txt"
# Nothing else: no libraries, headers or test programs.
extra=$(printf 'usr/%s\n' "${expected[@]}" | sort | comm -13 - "$work/installed.txt")
[ -z "$extra" ] || fail "installed but not expected: $extra"

step "desktop entry"
desktop="$prefix/share/applications/$id.desktop"
# Hints and warnings count too: the entry must pass without a word.
if ! desktop-file-validate "$desktop" >"$work/desktop.txt" 2>&1 || [ -s "$work/desktop.txt" ]; then
    fail "desktop-file-validate: $(cat "$work/desktop.txt")"
fi
grep -qx 'Exec=veltrin %f' "$desktop" || fail "desktop entry: Exec is not 'veltrin %f'"
grep -qx 'MimeType=application/xml;text/xml;' "$desktop" || fail "desktop entry: MimeType"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry: Icon"

step "AppStream metadata"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 || fail "appstreamcli: $(cat "$work/appstream.txt")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo: no release $version"

step "man page"
man1="$prefix/share/man/man1/veltrin.1"
if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man1" >"$work/man.txt" 2>"$work/man.err" ||
    [ -s "$work/man.err" ]; then
    fail "man -l: $(cat "$work/man.err")"
fi
grep -q "Veltrin $version" "$work/man.txt" || fail "man page: not version $version"
grep -q "^EXIT STATUS" "$work/man.txt" || fail "man page: no EXIT STATUS"
# Every option of --help has its own entry in OPTIONS: a line that starts with it
# (after its short form, if any).
awk '/^OPTIONS/ { on = 1; next } /^[A-Z]/ { on = 0 } on' "$work/man.txt" >"$work/options.txt"
for option in $(env -u DISPLAY -u WAYLAND_DISPLAY "$build/veltrin" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qE -- "^ {7}(-[a-z?], )?$option( |,|\$)" "$work/options.txt" || fail "man page: no entry for $option in OPTIONS"
done

step "Debian package"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/package/*.deb)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "package: no maintainer"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "package: no description"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libxml2 'libicu[0-9]' libqt6svg6; do
    grep -qE "(^|, )$lib" <<<"$depends" || fail "package depends on no $lib: $depends"
done
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/packaged.txt"
diff -u "$work/installed.txt" "$work/packaged.txt" >"$work/files.diff" ||
    fail "the package's files differ from the install's: $(cat "$work/files.diff")"

step "dpkg -i into a scratch root, then the desktop entry's Exec"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# Only the package's own files go there: its dependencies are this machine's.
dpkg --instdir="$root" --admindir="$root/var/lib/dpkg" --force-not-root --force-depends --force-script-chrootless \
    -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
(cd "$root" && find usr -type f | sort) | diff -u "$work/installed.txt" - >"$work/root.diff" ||
    fail "dpkg installed other files: $(cat "$work/root.diff")"
[ "$("$root/usr/bin/veltrin" --version | awk '{ print $NF }')" = "$version" ] || fail "installed veltrin: wrong version"
# Exec with %f replaced by a file, on the offscreen platform: the editor comes up,
# opens the file (it joins the recent files) and keeps running until it is closed,
# here once it has opened the file. The time limit only ends a hang (nothing else here
# has one): the editor opens this file in well under a second.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$id.desktop")
printf '<catalog><book id="b1"/></catalog>\n' >"$work/catalog.xml"
command=${exec_line/\%f/$work/catalog.xml}
status=0
# shellcheck disable=SC2086
PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
    timeout 120 sh "$repo/tests/cli/open_then_close.sh" "$work/config/Quenmark/Veltrin.conf" catalog.xml $command \
    2>"$work/exec.log" || status=$?
case $status in
0) ;;
124) fail "the desktop entry's command '$command' did not open its file in 120 s (not in the recent files)" ;;
*) fail "the desktop entry's command '$command': $(cat "$work/exec.log")" ;;
esac

if [ $failures -gt 0 ]; then
    echo "$failures install or package check(s) failed" >&2
    exit 1
fi
echo "install and package checks passed (version $version)"
