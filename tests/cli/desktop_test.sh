#!/bin/sh
# The command line as a desktop user meets it: Qt's own options (one dash or two) start
# the editor like any Qt program's, --help-all lists them, a second FILE is refused
# with a clear message, and none of this needs a display.
#   desktop_test.sh path/to/veltrin
set -u
. "$(dirname "$0")/common.sh"
begin_checks desktop "$1"
# The program as a desktop user without a display starts it, its settings and runtime
# folder in the test's folder.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir"
run() { "$VELTRIN" "$@"; }
printf '<catalog><book id="b1"/></catalog>' >"$dir/a.xml"
printf '<other/>' >"$dir/b.xml"

# --help-all: our options and Qt's, status 0.
run --help-all >"$dir/out.txt" 2>"$dir/err.txt" || fail "help-all: exit status $?: $(cat "$dir/err.txt")"
for option in --format --output -platform -reverse -qwindowgeometry; do
    grep -q -- "$option" "$dir/out.txt" || fail "help-all: $option not listed"
done

# A second FILE: a usage error that says why, with or without Qt's options.
for args in "$dir/a.xml $dir/b.xml" "-platform offscreen $dir/a.xml $dir/b.xml" "$dir/a.xml -- $dir/b.xml"; do
    # shellcheck disable=SC2086
    run $args >"$dir/out.txt" 2>"$dir/err.txt"
    status=$?
    [ $status -eq 2 ] || fail "two files ($args): exit status $status"
    [ "$(cat "$dir/err.txt")" = "Veltrin opens one FILE at a time: name just one." ] ||
        fail "two files ($args): message: $(cat "$dir/err.txt")"
done

# Qt's options do not disturb the headless commands.
run --format "$dir/a.xml" >"$dir/plain.xml" 2>/dev/null
run -platform offscreen --format "$dir/a.xml" -reverse >"$dir/out.xml" 2>"$dir/err.txt" ||
    fail "format with Qt's options: exit status $?: $(cat "$dir/err.txt")"
cmp -s "$dir/plain.xml" "$dir/out.xml" || fail "format with Qt's options: other output"

# The editor with Qt's options, one dash or two: it comes up, opens the file (so the
# file joins the recent files) and runs until it is closed, here by the test.
for options in "--platform offscreen -reverse --style fusion" "-platform offscreen -style=Fusion -qwindowgeometry 640x480+0+0"; do
    rm -rf "$dir/config"
    # shellcheck disable=SC2086
    sh "$(dirname "$0")/open_then_close.sh" "$dir/config/Quenmark/Veltrin.conf" a.xml "$VELTRIN" $options "$dir/a.xml" \
        2>"$dir/err.txt" || fail "editor ($options): $(cat "$dir/err.txt")"
done

[ $failures -eq 0 ] && echo "all desktop command-line checks passed"
exit $failures
