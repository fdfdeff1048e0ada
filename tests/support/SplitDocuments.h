#pragma once
// Documents that the tests of a file parsed in parts split at every offset: the
// split parse's (two parts, their events) and the load's (two and more parts, the
// tree). Markup that hides tags, entities, text around the splits, errors early and
// late (on lines past the first), files that cannot split.

#include <string>
#include <vector>

struct SplitDocument {
    const char* name;
    std::string xml;
    bool splits; // well-formed UTF-8: most places inside the document element split
};

const std::vector<SplitDocument>& SplitDocuments();
