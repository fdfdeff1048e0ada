#pragma once
// Documents that the tests of a file parsed in parts split at every offset: the
// split parse's (two parts, their events) and the load's (two and more parts, the
// tree). Markup that hides tags, entities, text around the splits, comments,
// processing instructions, CDATA sections and a DOCTYPE with an internal subset before,
// inside and after the document element, xml:space, errors early and late (on lines
// past the first), files that cannot split.

#include <string>
#include <vector>

struct SplitDocument {
    const char* name;
    std::string xml;
    bool splits; // well-formed UTF-8: most places inside the document element split
    // The load too, at most places (its parts build apart, and no part begins where an
    // open element keeps white space: bare tags would not say so).
    bool loadSplits = splits;
};

const std::vector<SplitDocument>& SplitDocuments();
