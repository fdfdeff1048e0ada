#pragma once
// Rules of the property rows shared by the panes.

#include <string_view>

// Row icons, chosen by the property's name (ignoring case).
enum PropertyImage { kImageProperty = 0, kImageHref = 1, kImageType = 2, kImageValue = 3 };
int PropertyImageFor(std::string_view name);
