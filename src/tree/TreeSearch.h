#pragma once
// One search of the tree for a string: from the item after the selection, in
// document order down or up, to the first item that matches under the options.
// A plain class, made for each press of Find; no window is needed.

#include <string>
#include <string_view>
#include <vector>

#include "store/TreeStore.h"

class CTreeSearch {
public:
    explicit CTreeSearch(const CTreeStore& tree) : m_pTree(&tree) {}

    // nDirection: 0 searches up, any other value down.
    void SetOptions(int nDirection, bool bItemNames, bool bItemValues, bool bProperties, bool bMatchCase,
                    bool bWholeWords);
    // The item after (down) or before (up) in document order; null at the end.
    TreeItem NextItem(TreeItem item) const;
    // Whether the text contains the search string under the options.
    bool MatchText(std::string_view text);
    // Examines items from item on until one matches (returned) or the tree ends (null).
    TreeItem SearchFrom(TreeItem item);
    // Stores the string and searches from the item after the selection, or from the
    // first top-level item when nothing is selected.
    TreeItem Find(std::string_view str);

private:
    bool Examine(TreeItem item);
    // atBoundary(pos): whether a match may begin or end at pos of hay.
    template <class Boundary> bool Occurs(std::string_view hay, std::string_view needle, Boundary atBoundary) const;

    std::string m_strFind;
    std::string m_strLowFind;         // m_strFind lower-cased, for a search without case
    std::string m_lowText;            // scratch: a non-ASCII text lower-cased, reused
    std::vector<size_t> m_lowOrigins; // scratch: where in the text each byte of m_lowText comes from
    const CTreeStore* m_pTree;
    bool m_bDown = true;
    bool m_bWholeWords = false;
    bool m_bMatchCase = false;
    bool m_bItemNames = true;
    bool m_bItemValues = true;
    bool m_bProperties = true;
};
