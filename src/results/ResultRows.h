#pragma once
// What a bottom pane's result list shows: rows that each lead to an item of the
// document (and, optionally, one of its properties), with a path and a text. The
// list asks for a row's parts only when it paints or follows the row, so a source
// keeps its rows compact (an XPath node-set, a list of problems) and makes the texts
// on the spot.

#include <cstddef>
#include <string>

#include "store/TreeStore.h"

// Where a row leads: an item and, when the row stands for one of its properties, the
// property's name. A null item: the row leads nowhere (its item has gone, or it
// stands for no item, as the root node does).
struct ResultTarget {
    TreeItem item;
    std::string property;
};

class IResultRows {
public:
    // The longest path a row shows, in bytes (a path keeps its end).
    static constexpr size_t kMaxPathBytes = 1024;

    virtual ~IResultRows() = default;
    virtual size_t Count() const = 0;
    virtual ResultTarget Target(size_t row) = 0;
    // The row's texts, as shown: one line each, cut to a length a list can show.
    virtual std::string Path(size_t row) = 0;
    virtual std::string Text(size_t row) = 0;

    // A path as a row shows it: the end of a long one, which says most (where in its
    // parent the item is), after an ellipsis.
    static std::string ShownPath(std::string path);
};
