#pragma once
// Document order for node-sets: sorting and removing duplicates without comparing
// ancestor chains pair by pair (except for a handful of nodes): the nodes are marked
// with their ancestors, and one pre-order walk over the marked part of the tree
// reads them off in order.

#include <vector>

#include "xpath/XPathDocument.h"
#include "xpath/XPathNode.h"

namespace xpath {
// Puts the nodes in document order and drops duplicates.
void SortDocumentOrder(const CXPathDocument& doc, std::vector<XPathNode>& nodes);
// Whether a comes before b in document order (a few nodes only: it climbs to the root).
bool Precedes(const CXPathDocument& doc, const XPathNode& a, const XPathNode& b);
} // namespace xpath
