#pragma once
// What the store's source files share: the bits of a slot's flags and the small
// checks on what an item may hold. Inside the store only.

#include <cstdint>
#include <limits>
#include <string_view>

namespace treestore {

constexpr uint8_t kExpanded = 1;
constexpr uint8_t kBold = 2;
constexpr uint8_t kDetached = 4;  // the slot belongs to a detached subtree
constexpr uint8_t kRightmost = 8; // on the path to the last item in document order (see TrackOrder)
// Bits 4 to 6 hold the kind of an item without a record (CTreeStore::kKindMask).

// Parents with at most this many children answer positional requests by walking
// their short sibling list, so that most parents never need an index.
constexpr uint32_t kSmallParent = 8;

inline bool FitsImage(int image)
{
    return image >= std::numeric_limits<int8_t>::min() && image <= std::numeric_limits<int8_t>::max();
}

inline bool FitsLabel(std::string_view label)
{
    return label.size() < std::numeric_limits<uint32_t>::max();
}

} // namespace treestore
