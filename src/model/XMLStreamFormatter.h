#pragma once
// Writes the save format's text of a document while it is parsed, without building
// the tree: the same text rules as the loader (CXMLContentRules) and the same lines
// as the tree writer (XMLLineLayout.h), so the bytes equal those of a load and a
// save. An element's line ends by what its children are, so the innermost element's
// head is written at once and its tail (empty, lone text, or children to follow) at
// its first child or its end. The top level's markup and its first element are
// written.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileSink.h"
#include "model/PropertyMap.h"
#include "model/XMLContentRules.h"

class CXMLStreamFormatter : public CXMLContentRules<CXMLStreamFormatter> {
public:
    // Thrown from an event once more than the budget's bytes are written.
    struct OverBudget {};

    explicit CXMLStreamFormatter(CBufferedSink& out, uint64_t budget = std::numeric_limits<uint64_t>::max())
        : m_out(out), m_budget(budget)
    {
    }

private:
    friend class CXMLContentRules<CXMLStreamFormatter>;
    void OpenElement(std::string_view name, const std::vector<CPropertyMap::Entry>& properties);
    void AddText(std::string_view text, bool onlyChild);
    void AddMarkup(TreeKind kind, std::string_view label);
    void CloseElement();

    std::string_view Top() const;
    // The innermost element's tail: children follow, on lines of their own or, inlined,
    // on its line (its content is kept exactly).
    void OpenTop(bool inlined);
    void CheckBudget() const
    {
        if (m_out.BytesWritten() > m_budget)
            throw OverBudget();
    }

    // How far the innermost open element is written.
    enum class State {
        Head,      // its head only: the tail waits for its first child or its end
        Open,      // its head and tail: its children follow, then a closing line
        Preserved, // its head: its children follow inlined, then its closing tag
        Closed,    // its whole line (a lone text): nothing at its end
    };

    CBufferedSink& m_out;
    uint64_t m_budget;
    std::string m_names;           // the open elements' names, back to back
    std::vector<size_t> m_nameEnd; // where each one ends in m_names, innermost last
    State m_state = State::Open;
    bool m_done = false; // the first top-level element has ended
};
