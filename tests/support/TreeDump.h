#pragma once
// A whole tree as text, so tests compare trees in one assertion:
//   catalog [version=1]
//     book [id=b1 lang=en]
//       "XML & You"
// Two blanks per level; text items quoted; properties in map order.

#include <string>

class CTreeStore;

std::string DumpTree(const CTreeStore& tree);

// Labels only, nested with parentheses: "r(a(a1),b,c)".
std::string DumpLabels(const CTreeStore& tree);
