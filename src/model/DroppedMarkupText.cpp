#include "model/DroppedMarkupText.h"

#include <climits>

#include "base/TextServices.h"
#include "model/StringTable.h"

std::string DescribeDroppedMarkup(const DroppedMarkup& dropped)
{
    const size_t n = dropped.cdataSections;
    if (n == 0)
        return {};
    if (n == 1)
        return str::kOneCdataSection;
    return text::Format(str::kCdataSections, {n > INT_MAX ? INT_MAX : static_cast<int>(n)});
}

std::string DroppedMarkupSentence(const char* sentence, const DroppedMarkup& dropped)
{
    // What is named are markers, and a section has two of them: the verb is plural.
    return text::Format(sentence, {DescribeDroppedMarkup(dropped), str::kAre});
}
