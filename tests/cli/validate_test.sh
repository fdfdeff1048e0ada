#!/bin/sh
# The headless validate command as a user runs it: the problems and the verdict on
# standard output, why a file or a schema cannot be read on standard error, the exit
# status. No display is needed.
#   validate_test.sh path/to/veltrin
set -u
VELTRIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-cli-XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$VELTRIN" "$@"; }
# Runs the command; checks its exit status, standard output and standard error.
check() {
    what=$1 status=$2 out=$3 err=$4
    shift 4
    run "$@" >"$dir/out.txt" 2>"$dir/err.txt"
    got=$?
    [ $got -eq "$status" ] || fail "$what: exit status $got, not $status"
    [ "$(cat "$dir/out.txt")" = "$out" ] || fail "$what: standard output: $(cat "$dir/out.txt")"
    [ "$(cat "$dir/err.txt")" = "$err" ] || fail "$what: standard error: $(cat "$dir/err.txt")"
}

mkdir "$dir/my schemas"
cat >"$dir/my schemas/catalog.xsd" <<'XSD'
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="catalog">
    <xs:complexType>
      <xs:sequence><xs:element name="book" maxOccurs="unbounded" type="bookType"/></xs:sequence>
    </xs:complexType>
  </xs:element>
  <xs:complexType name="bookType">
    <xs:sequence><xs:element name="price" type="xs:decimal"/></xs:sequence>
    <xs:attribute name="id" type="xs:ID" use="required"/>
  </xs:complexType>
</xs:schema>
XSD
xsi='xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation="my%20schemas/catalog.xsd"'
printf '<catalog %s>\n  <book id="b1"><price>1.50</price></book>\n</catalog>\n' "$xsi" >"$dir/good.xml"
printf '<catalog %s>\n  <book id="b1"><price>1.50</price></book>\n  <book id="b2" colour="red"><price>cheap</price></book>\n  <book/>\n</catalog>\n' "$xsi" >"$dir/bad.xml"
schema="$dir/my schemas/catalog.xsd"

check "valid" 0 "$dir/good.xml validates" "" --validate "$schema" "$dir/good.xml"
check "auto, valid" 0 "$dir/good.xml validates" "" --validate auto "$dir/good.xml"
bad="$dir/bad.xml: /catalog[1]/book[2]/@colour: Element 'book', attribute 'colour': The attribute 'colour' is not allowed.
$dir/bad.xml: /catalog[1]/book[2]/price[1]: Element 'price': 'cheap' is not a valid value of the atomic type 'xs:decimal'.
$dir/bad.xml: /catalog[1]/book[3]: Element 'book': The attribute 'id' is required but missing.
$dir/bad.xml: /catalog[1]/book[3]: Element 'book': Missing child element(s). Expected is ( price ).
$dir/bad.xml fails to validate"
check "invalid" 1 "$bad" "" --validate "$schema" "$dir/bad.xml"
check "auto, invalid" 1 "$bad" "" --validate auto "$dir/bad.xml"
# FILE as the user names it, relative or not.
(cd "$dir" && run --validate auto bad.xml >"$dir/out.txt" 2>&1)
[ $? -eq 1 ] || fail "relative: exit status"
[ "$(tail -n 1 "$dir/out.txt")" = "bad.xml fails to validate" ] || fail "relative: $(tail -n 1 "$dir/out.txt")"
grep -q '^bad.xml: /catalog\[1\]/book\[2\]/@colour: ' "$dir/out.txt" || fail "relative: $(head -n 1 "$dir/out.txt")"

# DTD and RELAX NG, the same way.
printf '<!ELEMENT catalog (book+)>\n<!ATTLIST catalog xmlns:xsi CDATA #IMPLIED xsi:noNamespaceSchemaLocation CDATA #IMPLIED>\n<!ELEMENT book (price)>\n<!ATTLIST book id ID #REQUIRED>\n<!ELEMENT price (#PCDATA)>\n' >"$dir/catalog.dtd"
check "dtd, valid" 0 "$dir/good.xml validates" "" --validate "$dir/catalog.dtd" "$dir/good.xml"
run --validate "$dir/catalog.dtd" "$dir/bad.xml" >"$dir/out.txt" 2>"$dir/err.txt"
[ $? -eq 1 ] || fail "dtd, invalid: exit status"
grep -qxF "$dir/bad.xml: /catalog[1]/book[2]/@colour: No declaration for attribute colour of element book" "$dir/out.txt" ||
    fail "dtd, invalid: $(cat "$dir/out.txt")"
# The document's own DOCTYPE with auto: its SYSTEM file from the document's folder
# (run from another), its internal subset; a DTD on the network is never fetched.
mkdir "$dir/dtd"
cp "$dir/catalog.dtd" "$dir/dtd/catalog.dtd"
printf '<!DOCTYPE catalog SYSTEM "dtd/catalog.dtd">\n<catalog>\n  <book id="b1"><price>1.50</price></book>\n</catalog>\n' >"$dir/own.xml"
cd / || exit 1
check "auto, the DOCTYPE's file, valid" 0 "$dir/own.xml validates" "" --validate auto "$dir/own.xml"
cd - >/dev/null || exit 1
printf '<!DOCTYPE catalog [\n<!ELEMENT catalog (book+)>\n<!ELEMENT book (price)>\n<!ATTLIST book id ID #REQUIRED>\n<!ELEMENT price (#PCDATA)>\n]>\n<catalog>\n  <book><price>1</price></book>\n  <book id="b2"/>\n</catalog>\n' >"$dir/subset.xml"
check "auto, the internal subset, invalid" 1 "$dir/subset.xml: /catalog[1]/book[1]: Element book does not carry attribute id
$dir/subset.xml: /catalog[1]/book[2]: Element book content does not follow the DTD, Expecting more child
$dir/subset.xml fails to validate" "" --validate auto "$dir/subset.xml"
printf '<!DOCTYPE catalog SYSTEM "http://127.0.0.1:9/catalog.dtd">\n<catalog/>\n' >"$dir/netdtd.xml"
check "auto, a DOCTYPE on the network" 1 "" \
    "The schema location \"http://127.0.0.1:9/catalog.dtd\" is not a local file: schemas are read only from local files, never from the network." \
    --validate auto "$dir/netdtd.xml"
printf '<element name="catalog" xmlns="http://relaxng.org/ns/structure/1.0"><zeroOrMore><attribute><anyName/></attribute></zeroOrMore><oneOrMore><element name="book"><attribute name="id"/><element name="price"><text/></element></element></oneOrMore></element>\n' >"$dir/catalog.rng"
check "rng, valid" 0 "$dir/good.xml validates" "" --validate "$dir/catalog.rng" "$dir/good.xml"
run --validate "$dir/catalog.rng" "$dir/bad.xml" >"$dir/out.txt" 2>"$dir/err.txt"
[ $? -eq 1 ] || fail "rng, invalid: exit status"
[ "$(tail -n 1 "$dir/out.txt")" = "$dir/bad.xml fails to validate" ] || fail "rng, invalid: $(cat "$dir/out.txt")"

# What cannot be read: status 1, the reason on standard error, nothing on standard output.
check "missing schema" 1 "" "Cannot read the schema \"$dir/none.xsd\": No such file or directory." \
    --validate "$dir/none.xsd" "$dir/good.xml"
check "missing file" 1 "" "Cannot open the file \"$dir/none.xml\": No such file or directory." \
    --validate "$schema" "$dir/none.xml"
printf '<catalog>\n<book>\n</catalog>\n' >"$dir/broken.xml"
run --validate "$schema" "$dir/broken.xml" >"$dir/out.txt" 2>"$dir/err.txt"
[ $? -eq 1 ] || fail "broken file: exit status"
grep -q '^Error on line 3\. Found ' "$dir/err.txt" || fail "broken file: $(cat "$dir/err.txt")"
[ -s "$dir/out.txt" ] && fail "broken file: unexpected standard output"
printf '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">\n<xs:element name="catalog" type="nothing"/>\n</xs:schema>\n' >"$dir/broken.xsd"
check "broken schema" 1 "" "The schema \"$dir/broken.xsd\" has errors and cannot be used.
$dir/broken.xsd:2: element decl. 'catalog', attribute 'type': The QName value 'nothing' does not resolve to a(n) type definition." \
    --validate "$dir/broken.xsd" "$dir/good.xml"
printf '<!DOCTYPE catalog>\n<catalog/>\n' >"$dir/plain.xml"
check "auto, no schema named" 1 "" \
    "The document names no schema: its root element has no xsi:noNamespaceSchemaLocation or xsi:schemaLocation, and it has no DOCTYPE with a DTD." \
    --validate auto "$dir/plain.xml"
printf '<catalog xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation="http://127.0.0.1:9/c.xsd"/>\n' >"$dir/net.xml"
check "auto, network" 1 "" \
    "The schema location \"http://127.0.0.1:9/c.xsd\" is not a local file: schemas are read only from local files, never from the network." \
    --validate auto "$dir/net.xml"

# Usage errors: status 2.
for args in "--validate" "--validate $dir/catalog.dtd" "--validate auto $dir/good.xml $dir/bad.xml" \
    "--validate auto --format $dir/good.xml" "--validate auto -o $dir/x.xml $dir/good.xml" \
    "--validate auto --quiet $dir/good.xml"; do
    # shellcheck disable=SC2086
    run $args >/dev/null 2>"$dir/err.txt"
    status=$?
    [ $status -eq 2 ] || fail "usage '$args': exit status $status"
done
[ "$(run --validate auto --format "$dir/good.xml" 2>&1)" = "--format and --validate cannot be combined." ] ||
    fail "usage: --format and --validate"
[ "$(run --validate auto "$dir/good.xml" "$dir/bad.xml" 2>&1)" = "--validate needs a SCHEMA and exactly one FILE." ] ||
    fail "usage: two files"
run --help >"$dir/out.txt" 2>&1 || fail "help: exit status $?"
grep -q -- '--validate <SCHEMA>' "$dir/out.txt" || fail "help: no --validate"

[ $failures -eq 0 ] && echo "all validate command checks passed"
exit $failures
