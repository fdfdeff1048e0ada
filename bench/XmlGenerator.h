#pragma once
// Large, realistic, reproducible XML documents for the benchmarks: catalogue
// records with attributes to escape (& < > " ' TAB), mixed content, non-ASCII text
// (accents, CJK, emoji), CDATA, comments, processing instructions, character and
// entity references, wide lists of empty elements and deep branches. The same seed
// and size always give the same bytes.
//
// The markup besides elements and text can be chosen: the usual mix, none at all (no
// document type declaration, comments, processing instructions or CDATA, and no
// entity reference that would need the declaration), or comments as a third of the
// nodes (elements, texts and comments), each before an element or a text.

#include <cstddef>
#include <cstdint>
#include <string>

enum class XmlMarkup { Mixed, None, Comments };

struct XmlGeneratorStats {
    size_t bytes = 0;
    size_t elements = 0;
    size_t texts = 0; // runs of text between tags (outside CDATA), roughly as a loader counts them
    size_t comments = 0;
    size_t attributes = 0;
    size_t maxDepth = 0;
};

// Replaces out with a well-formed UTF-8 document of about targetBytes bytes (never
// less; a few kilobytes more at most, to close what is open).
XmlGeneratorStats GenerateXml(std::string& out, size_t targetBytes, uint64_t seed, XmlMarkup markup = XmlMarkup::Mixed);

// Writes such a document to path. False (with a reason in error) when the file cannot be written.
bool GenerateXmlFile(const std::string& path, size_t targetBytes, uint64_t seed, XmlGeneratorStats* stats = nullptr,
                     std::string* error = nullptr, XmlMarkup markup = XmlMarkup::Mixed);
// "mixed", "none" or "comments"; false for anything else.
bool ParseXmlMarkup(const std::string& text, XmlMarkup& markup);

// "100M", "10M", "512K", "1G" or plain bytes; 0 when not a size.
size_t ParseByteSize(const std::string& text);
