#!/bin/sh
# The headless format command as a user runs it: bytes on standard output or in
# the -o file, exit status, messages on standard error. No display is needed.
#   format_test.sh path/to/veltrin
set -u
. "$(dirname "$0")/common.sh"
begin_checks cli "$1"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$VELTRIN" "$@"; }

# The catalogue example: its saved form, byte for byte.
printf '%s' '<?xml version="1.0"?>
<catalog version="1"><book lang="en" id="b1">XML &amp; You</book>
  <empty flag="on"/>
  <note>Hello<br/>World</note></catalog>' >"$dir/catalog.xml"
printf '<catalog version="1">\r\n    <book id="b1" lang="en">XML &amp; You</book>\r\n    <empty flag="on"></empty>\r\n\r\n    <note>\r\n        Hello\r\n        <br></br>\r\n\r\n        World\r\n    </note>\r\n</catalog>\r\n' >"$dir/expected.xml"

run --format "$dir/catalog.xml" >"$dir/out.xml" 2>"$dir/err.txt"
status=$?
[ $status -eq 0 ] || fail "format: exit status $status"
cmp -s "$dir/out.xml" "$dir/expected.xml" || fail "format: standard output differs from the expected bytes"
[ -s "$dir/err.txt" ] && fail "format: unexpected message: $(cat "$dir/err.txt")"

run --format "$dir/catalog.xml" -o "$dir/saved.xml" >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
[ $status -eq 0 ] || fail "format -o: exit status $status"
cmp -s "$dir/saved.xml" "$dir/expected.xml" || fail "format -o: the file differs from the expected bytes"
[ -s "$dir/out.txt" ] && fail "format -o: unexpected standard output"

# Its own output formats to the same bytes.
run --format "$dir/saved.xml" >"$dir/again.xml" 2>/dev/null
cmp -s "$dir/again.xml" "$dir/expected.xml" || fail "format of the saved file differs"

# "-": standard input for FILE, standard output for OUT, as other XML tools take it;
# a pipe or a redirected file alike, and no file named "-" is made.
(cd "$dir" && run --format catalog.xml -o - >"$dir/out.xml" 2>"$dir/err.txt") || fail "-o -: exit status $?"
cmp -s "$dir/out.xml" "$dir/expected.xml" || fail "-o -: standard output differs from the expected bytes"
[ -e "$dir/-" ] && fail "-o -: made a file named -"
cat "$dir/catalog.xml" | run --format - >"$dir/out.xml" 2>"$dir/err.txt" || fail "stdin pipe: exit status $?"
cmp -s "$dir/out.xml" "$dir/expected.xml" || fail "stdin pipe: standard output differs from the expected bytes"
[ -s "$dir/err.txt" ] && fail "stdin pipe: unexpected message: $(cat "$dir/err.txt")"
run --format - <"$dir/catalog.xml" >"$dir/out.xml" 2>/dev/null || fail "stdin file: exit status $?"
cmp -s "$dir/out.xml" "$dir/expected.xml" || fail "stdin file: standard output differs from the expected bytes"
cat "$dir/catalog.xml" | run --format - -o - >"$dir/out.xml" 2>/dev/null || fail "stdin to -o -: exit status $?"
cmp -s "$dir/out.xml" "$dir/expected.xml" || fail "stdin to -o -: standard output differs from the expected bytes"
for source in pipe file; do
    rm -f "$dir/from-stdin.xml"
    if [ $source = pipe ]; then
        cat "$dir/catalog.xml" | run --format - -o "$dir/from-stdin.xml" >"$dir/out.txt" 2>&1
    else
        run --format - -o "$dir/from-stdin.xml" <"$dir/catalog.xml" >"$dir/out.txt" 2>&1
    fi
    status=$?
    [ $status -eq 0 ] || fail "stdin $source to -o: exit status $status"
    cmp -s "$dir/from-stdin.xml" "$dir/expected.xml" || fail "stdin $source to -o: the file differs"
    [ -s "$dir/out.txt" ] && fail "stdin $source to -o: unexpected output: $(cat "$dir/out.txt")"
done
printf '<a>\n<b></a>\n' | run --format - >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
[ $status -eq 1 ] || fail "broken stdin: exit status $status"
grep -q '^Error on line 2\. Found .* while expecting ' "$dir/err.txt" || fail "broken stdin: message: $(cat "$dir/err.txt")"
[ -s "$dir/out.txt" ] && fail "broken stdin: unexpected standard output"

# In place: the file is read completely before it is replaced.
cp "$dir/catalog.xml" "$dir/inplace.xml"
run --format "$dir/inplace.xml" -o "$dir/inplace.xml" 2>/dev/null || fail "in place: exit status $?"
cmp -s "$dir/inplace.xml" "$dir/expected.xml" || fail "in place: the file differs from the expected bytes"

# A broken file: status 1, the editor's message on standard error, nothing on standard output.
printf '<a>\n<b></a>\n' >"$dir/broken.xml"
run --format "$dir/broken.xml" >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
[ $status -eq 1 ] || fail "broken: exit status $status"
grep -q '^Error on line 2\. Found .* while expecting ' "$dir/err.txt" || fail "broken: message: $(cat "$dir/err.txt")"
[ -s "$dir/out.txt" ] && fail "broken: unexpected standard output"

# A broken file to -o: the same message and status, the old file unchanged, no temporary left.
printf 'old' >"$dir/target.xml"
run --format "$dir/broken.xml" -o "$dir/target.xml" >"$dir/out.txt" 2>"$dir/err-o.txt"
status=$?
[ $status -eq 1 ] || fail "broken -o: exit status $status"
cmp -s "$dir/err.txt" "$dir/err-o.txt" || fail "broken -o: message: $(cat "$dir/err-o.txt")"
[ "$(cat "$dir/target.xml")" = old ] || fail "broken -o: the old file changed"
[ "$(ls "$dir" | grep -c '^target')" -eq 1 ] || fail "broken -o: left $(ls "$dir" | grep '^target')"

# A deep nest of short tags saves far larger than it is (4 blanks a level): the
# output written while parsing gives way to the load and the save's size check,
# with the same bytes as on standard output.
awk 'BEGIN { for (i = 0; i < 1500; i++) printf "<d>"; printf "x"; for (i = 0; i < 1500; i++) printf "</d>" }' \
    >"$dir/deep.xml"
run --format "$dir/deep.xml" >"$dir/deep-stdout.xml" 2>/dev/null || fail "deep: exit status $?"
run --format "$dir/deep.xml" -o "$dir/deep-saved.xml" 2>"$dir/err.txt" || fail "deep -o: exit status $?"
cmp -s "$dir/deep-stdout.xml" "$dir/deep-saved.xml" || fail "deep -o: the file differs from standard output"
[ "$(wc -c <"$dir/deep-saved.xml")" -gt 8000000 ] || fail "deep -o: only $(wc -c <"$dir/deep-saved.xml") bytes"
[ -s "$dir/err.txt" ] && fail "deep -o: unexpected message: $(cat "$dir/err.txt")"

# Deeper, its saved text (about 360 GB) cannot fit: once the output written while
# parsing passes its budget, the save's size check refuses it with its own message;
# the old file stays and no temporary is left.
awk 'BEGIN { for (i = 0; i < 300000; i++) printf "<d>"; for (i = 0; i < 300000; i++) printf "</d>" }' >"$dir/deeper.xml"
free_kb=$(df -Pk "$dir" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt 300000000 ]; then
    printf 'old' >"$dir/deeper-out.xml"
    run --format "$dir/deeper.xml" -o "$dir/deeper-out.xml" >/dev/null 2>"$dir/err.txt"
    status=$?
    [ $status -eq 1 ] || fail "deeper -o: exit status $status"
    grep -qF "Cannot save the file \"$dir/deeper-out.xml\": the saved text takes " "$dir/err.txt" ||
        fail "deeper -o: message: $(cat "$dir/err.txt")"
    [ "$(cat "$dir/deeper-out.xml")" = old ] || fail "deeper -o: the old file changed"
    [ "$(ls "$dir" | grep -c '^deeper-out')" -eq 1 ] || fail "deeper -o: left $(ls "$dir" | grep '^deeper-out')"
fi
rm -f "$dir/deeper.xml" "$dir/deeper-out.xml"

# A missing file.
run --format "$dir/missing.xml" >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
[ $status -eq 1 ] || fail "missing: exit status $status"
grep -qF "Cannot open the file \"$dir/missing.xml\"" "$dir/err.txt" || fail "missing: message: $(cat "$dir/err.txt")"

# A save that cannot happen: status 1 and the save message.
run --format "$dir/catalog.xml" -o "$dir/no/such/out.xml" >/dev/null 2>"$dir/err.txt"
status=$?
[ $status -eq 1 ] || fail "unsavable: exit status $status"
expected="Cannot save the file \"$dir/no/such/out.xml\": No such file or directory. The file on disk was not changed."
[ "$(cat "$dir/err.txt")" = "$expected" ] || fail "unsavable: message: $(cat "$dir/err.txt")"

# Under a file size limit (ulimit -f, in a subshell) the output that passes it fails
# with the save's message, status 1 and the old file kept, or on standard output with
# its own: SIGXFSZ no longer ends the program unheard (status 153).
awk 'BEGIN { printf "<list>"; for (i = 0; i < 2000; i++) printf "<item n=\"%d\">some text</item>", i; printf "</list>" }' \
    >"$dir/long.xml"
printf 'old' >"$dir/limited.xml"
(ulimit -f 8 && run --format "$dir/long.xml" -o "$dir/limited.xml") >/dev/null 2>"$dir/err.txt"
status=$?
[ $status -eq 1 ] || fail "size limit -o: exit status $status"
expected="Cannot save the file \"$dir/limited.xml\": File too large. The file on disk was not changed."
[ "$(cat "$dir/err.txt")" = "$expected" ] || fail "size limit -o: message: $(cat "$dir/err.txt")"
[ "$(cat "$dir/limited.xml")" = old ] || fail "size limit -o: the old file changed"
[ "$(ls "$dir" | grep -c '^limited')" -eq 1 ] || fail "size limit -o: left $(ls "$dir" | grep '^limited')"
(ulimit -f 8 && run --format "$dir/long.xml") >"$dir/limited-stdout.xml" 2>"$dir/err.txt"
status=$?
[ $status -eq 1 ] || fail "size limit, standard output: exit status $status"
[ "$(cat "$dir/err.txt")" = "Cannot write to standard output: File too large." ] ||
    fail "size limit, standard output: message: $(cat "$dir/err.txt")"

# Standard output that cannot be written.
if [ -w /dev/full ]; then
    run --format "$dir/catalog.xml" >/dev/full 2>"$dir/err.txt"
    status=$?
    [ $status -eq 1 ] || fail "full: exit status $status"
    grep -qF 'Cannot write to standard output: No space left on device.' "$dir/err.txt" ||
        fail "full: message: $(cat "$dir/err.txt")"
fi

# Comments, processing instructions, the DOCTYPE and a CDATA section are kept, and
# nothing is noted; both ways of writing give the same bytes.
printf '<?xml version="1.0"?>\n<!DOCTYPE a>\n<!-- one --><?pi x?><a><!-- two --><![CDATA[x]]></a>\n' >"$dir/kept.xml"
printf '<!DOCTYPE a>\r\n<!-- one -->\r\n<?pi x?>\r\n<a>\r\n    <!-- two -->\r\n    <![CDATA[x]]>\r\n</a>\r\n' \
    >"$dir/kept-expected.xml"
run --format "$dir/kept.xml" >"$dir/out.xml" 2>"$dir/err.txt" || fail "kept: exit status $?"
cmp -s "$dir/out.xml" "$dir/kept-expected.xml" || fail "kept: standard output differs from the expected bytes"
[ -s "$dir/err.txt" ] && fail "kept: unexpected message: $(cat "$dir/err.txt")"
run --format "$dir/kept.xml" -o "$dir/kept-saved.xml" 2>"$dir/err.txt" || fail "kept -o: exit status $?"
cmp -s "$dir/kept-saved.xml" "$dir/kept-expected.xml" || fail "kept -o: the file differs"
[ -s "$dir/err.txt" ] && fail "kept -o: unexpected message: $(cat "$dir/err.txt")"

# What the save format does not keep (CDATA markers in mixed text): a note on
# standard error, the output as ever, exit status 0; --quiet silences the note.
printf '<?xml version="1.0"?>\n<!-- one --><a><!-- two --><![CDATA[x]]>y</a>\n' >"$dir/dropped.xml"
printf '<!-- one -->\r\n<a>\r\n    <!-- two -->\r\n    xy\r\n</a>\r\n' >"$dir/dropped-expected.xml"
note='Note: this file has the markers of 1 CDATA section, which are not saved.'
run --format "$dir/dropped.xml" >"$dir/out.xml" 2>"$dir/err.txt"
status=$?
[ $status -eq 0 ] || fail "dropped: exit status $status"
cmp -s "$dir/out.xml" "$dir/dropped-expected.xml" || fail "dropped: standard output differs from the expected bytes"
[ "$(cat "$dir/err.txt")" = "$note" ] || fail "dropped: note: $(cat "$dir/err.txt")"
run --format "$dir/dropped.xml" -o "$dir/dropped-saved.xml" 2>"$dir/err.txt" || fail "dropped -o: exit status $?"
[ "$(cat "$dir/err.txt")" = "$note" ] || fail "dropped -o: note: $(cat "$dir/err.txt")"
for quiet in --quiet -q; do
    run --format "$dir/dropped.xml" $quiet >"$dir/out.xml" 2>"$dir/err.txt"
    status=$?
    [ $status -eq 0 ] || fail "$quiet: exit status $status"
    cmp -s "$dir/out.xml" "$dir/dropped-expected.xml" || fail "$quiet: standard output differs from the expected bytes"
    [ -s "$dir/err.txt" ] && fail "$quiet: unexpected message: $(cat "$dir/err.txt")"
    run --format "$dir/dropped.xml" $quiet -o "$dir/dropped-quiet.xml" 2>"$dir/err.txt" || fail "$quiet -o: exit status $?"
    cmp -s "$dir/dropped-quiet.xml" "$dir/dropped-expected.xml" || fail "$quiet -o: the file differs"
    [ -s "$dir/err.txt" ] && fail "$quiet -o: unexpected message: $(cat "$dir/err.txt")"
done

# A document type declaration is kept: no note, and the declaration in the output.
printf '<!DOCTYPE a>\n<a/>\n' >"$dir/doctype.xml"
run --format "$dir/doctype.xml" >"$dir/out.xml" 2>"$dir/err.txt" || fail "doctype: exit status $?"
[ -s "$dir/err.txt" ] && fail "doctype: note: $(cat "$dir/err.txt")"
grep -q '^<!DOCTYPE a>' "$dir/out.xml" || fail "doctype: not in the output: $(head -c 200 "$dir/out.xml")"

# A pipe as the target is written in place, as before.
mkfifo "$dir/fifo"
cat "$dir/fifo" >"$dir/from-fifo.xml" &
reader=$!
run --format "$dir/catalog.xml" -o "$dir/fifo" 2>"$dir/err.txt" || fail "fifo: exit status $?"
# Opened and closed once more, so that a reader still waiting for a writer (the
# command never opened the pipe) sees the end instead of waiting for good.
: <>"$dir/fifo"
wait $reader
cmp -s "$dir/from-fifo.xml" "$dir/expected.xml" || fail "fifo: the reader got other bytes"
[ -p "$dir/fifo" ] || fail "fifo: no longer a pipe"

# Files that crashed the loader: a clear error and status 1.
printf '\000\074\000\000' >"$dir/ucs4.xml"
run --format "$dir/ucs4.xml" >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
[ $status -eq 1 ] || fail "ucs4: exit status $status"
grep -qF 'Error on line 1. Found UCS-4 text in the unsupported byte order 3412 while expecting an encoding this program knows' "$dir/err.txt" ||
    fail "ucs4: message: $(cat "$dir/err.txt")"

# Help, version and usage errors.
run --help >"$dir/out.txt" 2>&1 || fail "help: exit status $?"
grep -q -- '--format' "$dir/out.txt" || fail "help: no --format"
grep -q -- '--quiet' "$dir/out.txt" || fail "help: no --quiet"
# The help's lines are wrapped: read as one.
help=$(tr -s '\n ' '  ' <"$dir/out.txt")
case $help in *"- is standard output"*) ;; *) fail "help: -o - not explained" ;; esac
case $help in *"- reads standard input"*) ;; *) fail "help: FILE - not explained" ;; esac
[ "$(run --version 2>&1)" = "Veltrin $2" ] || fail "version: $(run --version 2>&1)"
run --format >/dev/null 2>&1
[ $? -eq 2 ] || fail "format without a file: not a usage error"
run --no-such-option >/dev/null 2>&1
[ $? -eq 2 ] || fail "unknown option: not a usage error"
[ "$(run --quiet "$dir/catalog.xml" 2>&1)" = "--quiet needs --format." ] || fail "quiet without --format"

[ $failures -eq 0 ] && echo "all format command checks passed"
exit $failures
