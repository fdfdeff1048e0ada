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

} // namespace

std::string DescribeDroppedMarkup(const XmlDroppedMarkup& dropped)
{
    std::vector<std::string> parts;
    if (dropped.comments)
        parts.push_back(Counted(dropped.comments, str::kOneComment, str::kComments));
    if (dropped.processingInstructions)
        parts.push_back(
            Counted(dropped.processingInstructions, str::kOneProcessingInstruction, str::kProcessingInstructions));
    if (dropped.doctype)
        parts.push_back(str::kDoctype);
    if (dropped.cdataSections)
        parts.push_back(Counted(dropped.cdataSections, str::kOneCdataSection, str::kCdataSections));
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += i + 1 == parts.size() ? str::kListAnd : str::kListComma;
        out += parts[i];
    }
    return out;
}
