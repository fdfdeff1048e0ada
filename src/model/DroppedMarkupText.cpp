#include "model/DroppedMarkupText.h"

#include <climits>
#include <vector>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "xml/XmlParser.h"

namespace {

std::string Counted(size_t n, const char* one, const char* many)
{
    if (n == 1)
        return one;
    return text::Format(many, {n > INT_MAX ? INT_MAX : static_cast<int>(n)});
}

// The list, and whether it names more than one thing: several kinds, a count above
// one, or the markers (always two) of a CDATA section.
std::string DescribeList(const XmlDroppedMarkup& dropped, bool& plural)
{
    std::vector<std::string> parts;
    plural = false;
    if (dropped.comments) {
        parts.push_back(Counted(dropped.comments, str::kOneComment, str::kComments));
        plural = dropped.comments > 1;
    }
    if (dropped.processingInstructions) {
        parts.push_back(
            Counted(dropped.processingInstructions, str::kOneProcessingInstruction, str::kProcessingInstructions));
        plural = dropped.processingInstructions > 1;
    }
    if (dropped.doctype)
        parts.push_back(str::kDoctype);
    if (dropped.cdataSections) {
        parts.push_back(Counted(dropped.cdataSections, str::kOneCdataSection, str::kCdataSections));
        plural = true;
    }
    plural = plural || parts.size() > 1;
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += i + 1 == parts.size() ? str::kListAnd : str::kListComma;
        out += parts[i];
    }
    return out;
}

} // namespace

std::string DescribeDroppedMarkup(const XmlDroppedMarkup& dropped)
{
    bool plural = false;
    return DescribeList(dropped, plural);
}

std::string DroppedMarkupSentence(const char* sentence, const XmlDroppedMarkup& dropped)
{
    bool plural = false;
    const std::string list = DescribeList(dropped, plural);
    return text::Format(sentence, {list, plural ? str::kAre : str::kIs});
}
