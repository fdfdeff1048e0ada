#include "support/SplitDocuments.h"

const std::vector<SplitDocument>& SplitDocuments()
{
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
