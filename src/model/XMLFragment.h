#pragma once
// A text parsed as the content of an element, made into the document's items by the
// loader's rules (CXMLContentRules) and its edit operations, apart from the tree: what
// Uncomment puts in a comment's place. The texts come out as among other children
// (trimmed, white space only making none), or exactly inside xml:space="preserve".

#include <string_view>
#include <vector>

#include "store/TreeStore.h"
#include "xml/XmlParser.h"

class CXMLEditorDoc;

struct XmlFragment {
    XmlParseResult result;       // the parse's outcome; the items are made only when it is Ok
    std::vector<TreeItem> items; // the items the text makes, in order, each detached
};

// doctype: the document type declaration's label (its entities may be used in the
// text), or empty; preserve: the text stands in content kept exactly. An error found
// at the text's end names it as textEnd says.
XmlFragment ParseXmlFragment(CXMLEditorDoc& doc, std::string_view text, std::string_view doctype, bool preserve,
                             std::string_view textEnd);
