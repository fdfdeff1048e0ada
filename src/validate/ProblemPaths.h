#pragma once
// The paths a validation's problems are printed with: the XPath engine's canonical
// path of the item (and of the attribute a problem is about), with names as the
// document writes them, /catalog[1]/book[2]/@id. Paths asked for in the problems'
// order, which is the document's, count each run of siblings once.

#include <string>

#include "model/XPathRecords.h"
#include "store/TreeStore.h"
#include "xpath/XPathPaths.h"
#include "xpath/XPathPrefixTable.h"

class CProblemPaths {
public:
    explicit CProblemPaths(const CTreeStore& tree) : m_records(tree), m_paths(m_records.Doc(), m_asWritten) {}
    CProblemPaths(const CProblemPaths&) = delete;
    CProblemPaths& operator=(const CProblemPaths&) = delete;

    // property: a position in the record's name order (CProblemList::Property), or -1.
    std::string Path(TreeItem item, int property) { return m_paths.Canonical(item, property); }

private:
    CXPathRecords m_records;
    const CXPathPrefixTable m_asWritten; // none: names as written
    CXPathPaths m_paths;
};
