#pragma once
// Names what a load dropped, for the save question and the command line's note:
// "12 comments, 1 processing instruction and a document type declaration".

#include <string>

struct XmlDroppedMarkup;

// Empty when nothing was dropped.
std::string DescribeDroppedMarkup(const XmlDroppedMarkup& dropped);
