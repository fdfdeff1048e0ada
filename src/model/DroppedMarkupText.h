#pragma once
// What a load could not keep, and its name for the save question and the command
// line's note: "the markers of 2 CDATA sections".

#include <cstddef>
#include <string>

// The markers of CDATA sections in a text that mixes them with plain text (or that
// holds nothing else: an empty section alone): the text is kept, escaped, as one
// text item; that it was CDATA is not.
struct DroppedMarkup {
    size_t cdataSections = 0;

    bool Any() const { return cdataSections != 0; }
};

// Empty when nothing was dropped.
std::string DescribeDroppedMarkup(const DroppedMarkup& dropped);
// sentence (kDroppedMarkupNote, kDroppedMarkupQuestion) filled with the list and the
// verb that agrees with it ("the markers of 1 CDATA section, which are not saved").
std::string DroppedMarkupSentence(const char* sentence, const DroppedMarkup& dropped);
