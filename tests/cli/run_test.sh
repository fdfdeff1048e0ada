#!/bin/sh
# The run command on a machine without a display: standard output carries the
# formatted file and nothing else, however much the set-up's package installer and
# the build tool have to say (they speak on standard error). The command runs from a
# copy of its scripts, with stand-ins for apt-get, dpkg-query, id and cmake that talk
# as the real ones do and build by handing over the program under test, so that the
# check neither installs nor builds anything.
#   run_test.sh path/to/veltrin path/to/the/source
set -u
. "$(dirname "$0")/common.sh"
begin_checks run "$1"
SOURCE=$2

mkdir -p "$dir/repo/scripts" "$dir/repo/samples" "$dir/bin" "$dir/work"
cp "$SOURCE/scripts/run.sh" "$SOURCE/scripts/setup.sh" "$SOURCE/scripts/configure.sh" "$dir/repo/scripts/"
cp "$SOURCE/samples/catalog.xml" "$dir/repo/samples/"
printf '<note><to a="1">Ann</to><body>Hi &amp; bye</body></note>' >"$dir/work/note.xml"

# As root, with one package missing: the installer runs and talks.
cat >"$dir/bin/id" <<'STUB'
#!/bin/sh
[ "$1" = -u ] && { echo 0; exit 0; }
echo "uid=0(root) gid=0(root) groups=0(root)"
STUB
cat >"$dir/bin/dpkg-query" <<'STUB'
#!/bin/sh
for p; do :; done
[ "$p" = time ] && exit 1
printf 'install ok installed'
STUB
cat >"$dir/bin/apt-get" <<'STUB'
#!/bin/sh
echo "Reading package lists... Done"
[ "$1" = install ] && echo "Setting up time (1.9-0.2) ..."
exit 0
STUB
# Configuring talks, and so does the build, which "makes" the program under test.
cat >"$dir/bin/cmake" <<STUB
#!/bin/sh
if [ "\$1" = --build ]; then
    echo "[1/2] Building CXX object src/app/CMakeFiles/veltrin_app.dir/main.cpp.o"
    echo "[2/2] Linking CXX executable veltrin"
    printf '#!/bin/sh\nexec "%s" "\$@"\n' "$VELTRIN" >"\$2/veltrin"
    chmod +x "\$2/veltrin"
    exit 0
fi
while [ \$# -gt 0 ]; do [ "\$1" = -B ] && mkdir -p "\$2"; shift; done
echo "-- Configuring done"
echo "-- Build files have been written"
STUB
chmod +x "$dir/bin/"*

runcmd() { env -u DISPLAY -u WAYLAND_DISPLAY PATH="$dir/bin:$PATH" bash "$dir/repo/scripts/run.sh" "$@"; }
formatted() { env -u DISPLAY -u WAYLAND_DISPLAY "$VELTRIN" --format "$1"; }

# A FILE named from where the user is, and the bundled sample when none is named.
for case in relative sample; do
    if [ $case = relative ]; then
        (cd "$dir/work" && runcmd note.xml >"$dir/out.xml" 2>"$dir/err.txt")
        status=$?
        formatted "$dir/work/note.xml" >"$dir/expected.xml" 2>/dev/null
    else
        runcmd >"$dir/out.xml" 2>"$dir/err.txt"
        status=$?
        formatted "$dir/repo/samples/catalog.xml" >"$dir/expected.xml" 2>/dev/null
    fi
    [ $status -eq 0 ] || fail "$case: exit status $status: $(cat "$dir/err.txt")"
    [ -s "$dir/expected.xml" ] || fail "$case: veltrin --format printed nothing"
    cmp -s "$dir/out.xml" "$dir/expected.xml" ||
        fail "$case: standard output is not the formatted file; it begins: $(head -c 200 "$dir/out.xml")"
    # What the installer and the build said is on standard error, with the note.
    for said in "Installing: time" "Reading package lists" "Setting up time" "Linking CXX executable" \
        "No display found"; do
        grep -qF "$said" "$dir/err.txt" || fail "$case: \"$said\" missing from standard error"
    done
done

[ $failures -eq 0 ] && echo "all run command checks passed"
exit $failures
