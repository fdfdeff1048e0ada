/*
 * Settles the small questions of white space, attributes and processing instruction labels that
 * the content rules rest on. The functions keep no state between calls; the views they return for
 * trimmed text and split labels point into the caller's text, which must outlive them.
 */
#include "model/XMLContentRules.h"

namespace content {

namespace {

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool IsAllSpace(std::string_view s)
{
    // An empty text counts as all space, since the loop finds nothing against it.
    for (char c : s)
        if (!IsXmlSpace(c))
            return false;
    return true;
}

std::string_view Trimmed(std::string_view s)
{
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && IsXmlSpace(s[begin]))
        ++begin;
    while (end > begin && IsXmlSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

Space SpaceOf(std::string_view value)
{
    if (value == "preserve")
        return Space::Preserve;
    if (value == "default")
        return Space::Default;
    return Space::Inherit;
}

Space CollectProperties(const XmlAttribute* attributes, size_t count, std::vector<CPropertyMap::Entry>& out)
{
    // Cleared even when there are no attributes, or a reused buffer would still hold the previous
    // element's entries.
    out.clear();
    Space space = Space::Inherit;
    if (count == 0)
        return space;
    for (size_t i = 0; i < count; ++i) {
        const XmlAttribute& a = attributes[i];
        if (!a.name.empty() || !a.value.empty())
            out.emplace_back(a.name, a.value);
        if (a.name.size() == kXmlSpace.size() && a.name == kXmlSpace) [[unlikely]]
            space = SpaceOf(a.value);
    }
    CPropertyMap::SortUnique(out); // of two equal names the last wins, as when set with overwrite
    return space;
}

std::pair<std::string_view, std::string_view> SplitPiLabel(std::string_view label)
{
    // A target is a name: it holds no white space, and the data begins after one blank.
    size_t end = 0;
    while (end < label.size() && !IsXmlSpace(label[end]))
        ++end;
    // Only one blank is skipped, so a label of "t", two blanks and "x" gives the data " x", and
    // PiLabel joins the two back into the same label.
    const std::string_view data = end < label.size() ? label.substr(end + 1) : std::string_view();
    return {label.substr(0, end), data};
}

void PiLabel(std::string_view target, std::string_view data, std::string& out)
{
    out.assign(target);
    if (!data.empty()) {
        out += ' ';
        out += data;
    }
}

} // namespace content
