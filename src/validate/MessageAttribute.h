#pragma once
// The property a validator's message is about, found by the attribute it names:
// XML Schema says "Element 'a', attribute 'v': ..." (a namespaced one as
// '{uri}local'), a DTD "... attribute v of a ...", RELAX NG "Invalid attribute v
// for element a". Messages are libxml2's own texts; this is the one place that
// reads them.

#include <string_view>

class CNamespaceScope;
class CPropertyMap;

// The position of the property (in name order) that message names, or -1 when it
// names none of them. scope, when given, resolves the properties' prefixes for a
// '{uri}local' name (the element's declarations must be open in it).
int PropertyNamedIn(std::string_view message, const CPropertyMap& properties, const CNamespaceScope* scope);
// The position of the property with this name, or -1.
int PropertyPosition(const CPropertyMap& properties, std::string_view name);
