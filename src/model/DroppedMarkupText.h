#pragma once
// Names what a load dropped, for the save question and the command line's note:
// "12 comments, 1 processing instruction and a document type declaration".

#include <string>

struct XmlDroppedMarkup;

// Empty when nothing was dropped.
std::string DescribeDroppedMarkup(const XmlDroppedMarkup& dropped);
// sentence (kDroppedMarkupNote, kDroppedMarkupQuestion) filled with the list and the
// verb that agrees with it: "1 comment, which is not saved", "2 comments, which are".
std::string DroppedMarkupSentence(const char* sentence, const XmlDroppedMarkup& dropped);
