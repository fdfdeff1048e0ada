#pragma once
// Large, realistic, reproducible XML documents for the benchmarks: catalogue
// records with attributes to escape (& < > " ' TAB), mixed content, non-ASCII text
// (accents, CJK, emoji), CDATA, comments, processing instructions, character and
// entity references, wide lists of empty elements and deep branches. The same seed
// and size always give the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

struct XmlGeneratorStats {
    size_t bytes = 0;
    size_t elements = 0;
    size_t attributes = 0;
    size_t maxDepth = 0;
};

// Replaces out with a well-formed UTF-8 document of about targetBytes bytes (never
// less; a few kilobytes more at most, to close what is open).
XmlGeneratorStats GenerateXml(std::string& out, size_t targetBytes, uint64_t seed);

// Writes such a document to path. False (with a reason in error) when the file cannot be written.
bool GenerateXmlFile(const std::string& path, size_t targetBytes, uint64_t seed, XmlGeneratorStats* stats = nullptr,
                     std::string* error = nullptr);

// "100M", "10M", "512K", "1G" or plain bytes; 0 when not a size.
size_t ParseByteSize(const std::string& text);
