#pragma once
// A whole tree as text, so tests compare trees in one assertion:
//   <!DOCTYPE catalog>
//   catalog [version=1]
//     book [id=b1 lang=en]
//       "XML & You"
//       <![CDATA[a < b]]>
//     <!--a comment-->
//     <?target data?>
// Two blanks per level; text items quoted, the other kinds in their markup (their
// labels as they stand); properties in map order.

#include <string>

class CTreeStore;

std::string DumpTree(const CTreeStore& tree);

// Labels only, nested with parentheses: "r(a(a1),b,c)".
std::string DumpLabels(const CTreeStore& tree);
