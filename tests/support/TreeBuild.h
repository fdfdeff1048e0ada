#pragma once
// Trees for tests, built from a compact notation: "r(a(a1),b)" is r with the children
// a (with a1) and b. Labels run up to one of ( ) [ ] , and a quoted "text" is a text
// item; the other kinds stand in their markup, as DumpTree writes them:
// <![CDATA[text]]>, <!--comment-->, <?target data?>, <!DOCTYPE r> (its label runs to
// the first ">", or to "]>" after a "["). For a document, an element's properties follow it in brackets:
//   cat[v=1](book[id=1 lang=en]("Hello",<!--note-->),shelf)
// Both return the items by label (the first item of a label, where it repeats). The
// inverse, for labels only, is DumpLabels (support/TreeDump.h).

#include <map>
#include <string>
#include <string_view>

#include "store/TreeStore.h"

class CXMLEditorDoc;

// Plain store items, as the loader shapes them but without records: elements with
// the closed and open folder pictures, text items bold with the text picture, the
// other kinds with their pictures. A property in brackets needs a document
// (std::invalid_argument).
std::map<std::string, TreeItem> BuildTree(CTreeStore& tree, std::string_view notation);
// Elements with records and the other items, through the document's edit operations.
std::map<std::string, TreeItem> BuildTree(CXMLEditorDoc& doc, std::string_view notation);
