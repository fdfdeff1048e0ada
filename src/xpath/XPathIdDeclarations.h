#pragma once
// The attributes a document type declaration's internal subset declares of type ID
// (<!ATTLIST element attribute ID ...>), which id() looks up. Parameter entities
// are not expanded, so a declaration made through one is not seen.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xpath {

// (element name, attribute name) pairs in the order declared. `declaration` is the
// kept declaration's label: "DOCTYPE name ... [subset]".
std::vector<std::pair<std::string, std::string>> DeclaredIdAttributes(std::string_view declaration);

} // namespace xpath
