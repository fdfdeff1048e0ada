#include "model/PropertyRules.h"

#include "platform/TextServices.h"

int PropertyImageFor(std::string_view name)
{
    if (text::EqualsNoCase(name, "VALUE"))
        return kImageValue;
    if (text::EqualsNoCase(name, "TYPE"))
        return kImageType;
    if (text::EqualsNoCase(name, "HREF"))
        return kImageHref;
    return kImageProperty;
}
