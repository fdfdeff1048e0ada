#pragma once
// What the XPath engine reads of an element's record: its properties as name/value
// pairs, in the record's order (by name, as bytes). The engine lies below the
// records' layer; the document implements this for its records.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

class IXPathProperties {
public:
    using Property = std::pair<std::string_view, std::string_view>;
    virtual ~IXPathProperties() = default;
    // data is an element item's data, as the store holds it. Views stay valid while
    // the record is not changed.
    virtual size_t Count(uintptr_t data) const = 0;
    virtual Property At(uintptr_t data, size_t index) const = 0;
    // The index of the first property whose name is not less than name (bytewise).
    virtual size_t LowerBound(uintptr_t data, std::string_view name) const = 0;
};
