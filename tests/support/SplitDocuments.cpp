/*
 * Holds a fixed table of small XML documents, each with what a parse in parts may expect of it.
 * The well-formed UTF-8 ones put markup, entities, white space or a byte order mark where a split
 * could go wrong. The others carry an error, or declare another encoding, and are marked as not
 * splitting. Callers go through the whole table and use the name to tell which document a failure
 * belongs to.
 */
#include "support/SplitDocuments.h"

// The table is built on the first call and lives until the program ends, so the reference, and
// pointers into the strings, stay good between tests. It is const because all callers share the
// one copy.
const std::vector<SplitDocument>& SplitDocuments()
{
    // A row that gives one flag uses it for the load as well, through the default of loadSplits;
    // only the two xml:space rows set them apart, as true and false. In a string, a hex escape
    // runs on over every hex digit after it: \xE9t is the byte E9 and a t, but an a in place of
    // the t would be taken into the escape.
    static const std::vector<SplitDocument> documents = {
        {"entities and markup",
         "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE r [\n<!ENTITY e '<b x=\"1\">in</b>t'>\n"
         "<!ATTLIST i t NMTOKEN #IMPLIED>\n<!-- c ]> -->\n]>\n<!-- before -->\n<r a='1 &gt; 0'>\n"
         "  <i t='  a  b '>&e;&amp;&#233;</i>\n  <!-- inside --><?pi x?>\n  <c><![CDATA[<no>\r\n]]>x</c>\n"
         "  <e/><f g=\"'\" h='\"'>text &e; more</f>\n  <deep><er><est>z</est></er></deep>\n</r>\n<!-- after -->\n",
         true},
        {"markup in entities and around the root",
         "<!DOCTYPE r PUBLIC '-//x//y' 'r.dtd' [<!ENTITY m '<!--em--><?pe d?><![CDATA[c]]><b/>'>]>\n<?top?><!--top-->\n"
         "<r><a>&m;</a><!--1--><b><![CDATA[x]]><![CDATA[y]]>z</b><?p q?><c>&m;&m;</c></r>\n<!--end--><?end?>",
         true},
        {"kept markup around the splits",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n <!ELEMENT r ANY>\n <!ATTLIST a id ID #IMPLIED>\n"
         " <!ENTITY t \"<c>ent</c><!--ec-->\">\n <?dtdpi x?>\n <!-- in the subset <r><a> -->\n]>\n"
         "<?style href=\"s.css\"?>\n<!-- top <r> -->\n<r>\n  <a id=\"x1\"><![CDATA[ one <b> ]]></a>\n"
         "  <!-- c1 <b> --><b>pre<![CDATA[mid]]>post</b>\n  <?p <q/>?>\n  <c><![CDATA[]]></c>"
         "<d><![CDATA[a]]><![CDATA[b]]></d>\n  &t;<e>  <![CDATA[x]]>  </e><f><!--only--></f>\n"
         "  <g> t <?pi?> u </g>\n</r>\n<?after?>\n<!-- end -->\n",
         true},
        // White space kept exactly where an element says so, and not past where one says
        // default; the load cannot split inside the preserving elements.
        {"xml:space inside",
         "<r>\n <p xml:space=\"preserve\"> lead <a/>  <b> in </b>\n  <![CDATA[ c ]]>  <c>\n</c> </p>\n"
         " <q> t <x/> </q>\n <s xml:space='preserve'><t xml:space='default'> u <v/>  </t>  w  <y> </y></s>\n"
         " <z>  </z>\n</r>",
         true, false},
        {"xml:space on the document element",
         "<r xml:space='preserve'>\n  <a>  x  </a>\n  <b> <c/> </b>\n  <d xml:space='default'>\n    <e> y </e>\n"
         "  </d>\n  <f>\n</f>  <!-- k -->  \n</r>\n",
         true, false},
        // Text before, between and after children: trimmed among others, kept alone.
        {"texts around the splits",
         "<r> lead <a>  only  </a> mid <b><c/> tail </b>\n  <d>x<e/>y<f/>z</d>\n  <g>  </g><h> <i/> </h>end </r>",
         true},
        {"deep and wide", "<r><a><b><c><d>1</d><d>2</d></c><c/></b><b x='y'/></a><a><b/></a>t<z/></r>", true},
        {"byte order mark", "\xEF\xBB\xBF<r><a>one</a><b>two</b><c/></r>", true},
        {"mismatch late", "<r><a>one</a>\n<b>two</b>\n<c>three</c>\n<d>four</e></r>", false},
        {"mismatch early", "<r><a>one</b>\n<b>two</b><c>three</c><d>four</d></r>", false},
        {"truncated", "<r><a>one</a>\n<b>two</b>\n<c>three", false},
        {"undeclared entity late", "<r><a>one</a>\n\n<b>two</b><c>&nope;</c></r>", false},
        {"a second root", "<r><a/></r>\n<s><b/></s>", false},
        {"declared encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><r><a>\xE9t\xE9</a><b/></r>", false},
    };
    return documents;
}
