#pragma once
// An XPath node-set as a result list's rows: the compact array of nodes the engine
// returned, each row's path and text made when the list asks for them. A node
// whose item has gone since (deleted, or kept only by an undo step), or whose
// property is no longer there, leads nowhere and says so.

#include <vector>

#include "results/ResultRows.h"
#include "xpath/XPathNode.h"

class CXPathContext;

class CXPathResultRows final : public IResultRows {
public:
    // The longest text a row shows, in bytes.
    static constexpr size_t kMaxTextBytes = 512;
    // The most items read below an element for its text.
    static constexpr size_t kMaxTextItems = 4096;

    CXPathResultRows(CXPathContext& context, std::vector<XPathNode> nodes);

    size_t Count() const override { return m_nodes.size(); }
    ResultTarget Target(size_t row) override;
    std::string Path(size_t row) override;
    std::string Text(size_t row) override;

private:
    // The node as it stands now: its item in the tree, its property still there.
    bool IsLive(const XPathNode& node);

    CXPathContext& m_context;
    std::vector<XPathNode> m_nodes;
};
