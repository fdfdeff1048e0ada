#pragma once
// Kinds of items the store does not tell apart yet, for items that are not elements
// (comments and processing instructions; until they are items of their own, tests
// stand in for them). A processing instruction's label is "target data".

#include <cstdint>

class IXPathItemKinds {
public:
    virtual ~IXPathItemKinds() = default;
    virtual bool IsComment(uint32_t slot) const = 0;
    virtual bool IsProcessingInstruction(uint32_t slot) const = 0;
};
