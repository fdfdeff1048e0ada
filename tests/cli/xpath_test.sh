#!/bin/sh
# The headless XPath command as a user runs it: what it prints, exit statuses,
# messages on standard error. No display is needed.
#   xpath_test.sh path/to/veltrin
set -u
VELTRIN=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-xpath-XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$VELTRIN" "$@"; }
tab=$(printf '\t')

printf '%s' '<catalog xmlns:x="urn:x">
  <book id="b1"><title>XML &amp; You</title></book>
  <book id="b2"><title>Tab	and \ slash</title><x:note>n</x:note></book>
  <note>one<br/>two</note>
</catalog>' >"$dir/catalog.xml"

# A node-set: a line per node, its path, a tab, its string-value escaped.
run --xpath '//title | //book[2]/@id | //note/text()' "$dir/catalog.xml" >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
[ $status -eq 0 ] || fail "node-set: exit status $status"
printf '/catalog[1]/book[1]/title[1]\tXML & You\n/catalog[1]/book[2]/@id\tb2\n/catalog[1]/book[2]/title[1]\tTab\\tand \\\\ slash\n/catalog[1]/note[1]/text()[1]\tone\n/catalog[1]/note[1]/text()[2]\ttwo\n' >"$dir/expected.txt"
cmp -s "$dir/out.txt" "$dir/expected.txt" || fail "node-set: printed $(cat "$dir/out.txt")"
[ -s "$dir/err.txt" ] && fail "node-set: unexpected message: $(cat "$dir/err.txt")"

# Several expressions in turn; numbers, strings and booleans as their string values.
out=$(run --xpath 'count(//*)' --xpath 'string(//book/@id)' --xpath '1 div 0' --xpath '//nothing' \
    --xpath 'boolean(//x:note)' --xpath '-0' "$dir/catalog.xml")
[ "$out" = "$(printf '8\nb1\nInfinity\ntrue\n0')" ] || fail "values: printed $out"

# A prefix bound on the command line beside the document's own; paths use the
# first prefix of a URI.
out=$(run --ns q=urn:x --xpath '//q:note' "$dir/catalog.xml")
[ "$out" = "/catalog[1]/book[2]/q:note[1]${tab}n" ] || fail "--ns: printed $out"
# A default namespace gets the prefix d.
printf '<r xmlns="urn:r"><a>1</a><a>2</a></r>' >"$dir/default.xml"
out=$(run --xpath '/d:r/d:a[2]' "$dir/default.xml")
[ "$out" = "/d:r[1]/d:a[2]${tab}2" ] || fail "default namespace: printed $out"

# An XPath error: status 2, the message with its position, nothing printed.
run --xpath '//book[' "$dir/catalog.xml" >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
[ $status -eq 2 ] || fail "syntax error: exit status $status"
[ "$(cat "$dir/err.txt")" = 'XPath error at position 8: found the end of the expression while expecting an expression.' ] ||
    fail "syntax error: message: $(cat "$dir/err.txt")"
[ -s "$dir/out.txt" ] && fail "syntax error: unexpected output"
run --xpath 'count(//*)' --xpath 'nosuch()' "$dir/catalog.xml" >"$dir/out.txt" 2>"$dir/err.txt"
[ $? -eq 2 ] || fail "unknown function: exit status"
grep -q 'position 1: there is no function "nosuch"' "$dir/err.txt" || fail "unknown function: $(cat "$dir/err.txt")"
[ -s "$dir/out.txt" ] && fail "unknown function: printed before the error"
run --xpath '//y:a' "$dir/catalog.xml" >/dev/null 2>"$dir/err.txt"
[ $? -eq 2 ] || fail "unknown prefix: exit status"
grep -q 'the prefix "y" is not bound' "$dir/err.txt" || fail "unknown prefix: $(cat "$dir/err.txt")"
# The syntax is checked before the file is read.
run --xpath '1 +' "$dir/missing.xml" >/dev/null 2>&1
[ $? -eq 2 ] || fail "syntax before the file: exit status"

# A file that cannot be loaded: status 1, the loader's message.
run --xpath '/' "$dir/missing.xml" >/dev/null 2>"$dir/err.txt"
[ $? -eq 1 ] || fail "missing file: exit status"
grep -q 'Cannot open the file' "$dir/err.txt" || fail "missing file: message: $(cat "$dir/err.txt")"
printf '<a><b></a>' >"$dir/broken.xml"
run --xpath '/' "$dir/broken.xml" >/dev/null 2>"$dir/err.txt"
[ $? -eq 1 ] || fail "broken file: exit status"
grep -q '^Error on line 1' "$dir/err.txt" || fail "broken file: message: $(cat "$dir/err.txt")"

# Usage errors.
for args in "--xpath /" "--xpath / $dir/catalog.xml $dir/catalog.xml" "--xpath / --format $dir/catalog.xml" \
    "--ns p=u $dir/catalog.xml" "--xpath / --ns nobinding $dir/catalog.xml" "--xpath / -o $dir/x.xml $dir/catalog.xml"; do
    # shellcheck disable=SC2086
    run $args >/dev/null 2>"$dir/err.txt"
    status=$?
    [ $status -eq 2 ] || fail "usage ($args): exit status $status"
    [ -s "$dir/err.txt" ] || fail "usage ($args): no message"
done

# 100,000 levels: counted, and the deepest item's path and its ancestors.
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "<a>"; printf "deep"; for (i = 0; i < 100000; i++) printf "</a>" }' >"$dir/deep.xml"
out=$(run --xpath 'count(//*)' --xpath 'count(//*[last()])' --xpath 'count((//*)[last()]/ancestor::*)' \
    --xpath '(//*)[last()]/ancestor::*[99999]' "$dir/deep.xml")
[ "$out" = "$(printf '100000\n100000\n99999\n/a[1]\tdeep')" ] || fail "deep: printed $(echo "$out" | head -c 200)"
line=$(run --xpath '(//*)[last()]' "$dir/deep.xml")
[ "$line" = "$(awk 'BEGIN { for (i = 0; i < 100000; i++) printf "/a[1]"; printf "\tdeep" }')" ] || fail "deep: the deepest path"

# --help names the command.
run --help | grep -q -- '--xpath <EXPR>' || fail "--help does not name --xpath"
run --help | grep -q -- '--ns <P=URI>' || fail "--help does not name --ns"

[ $failures -eq 0 ] && echo "xpath: all passed"
exit $((failures > 0))
