#include "tree/TreeSearch.h"

#include <array>

#include "base/TextServices.h"
#include "model/XMLContentRules.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "store/TreeWalk.h"

namespace {

// Blank, full stop, comma, tab, CR and LF end a word; anything else joins it.
constexpr std::array<bool, 256> MakeSeparators()
{
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '.', ',', '\t', '\r', '\n'})
        t[c] = true;
    return t;
}
constexpr std::array<bool, 256> kSeparator = MakeSeparators();

bool IsAscii(std::string_view s)
{
    // Without a branch per byte: most texts are short, and long ones vectorise.
    unsigned char bits = 0;
    for (const char ch : s)
        bits |= static_cast<unsigned char>(ch);
    return bits < 0x80;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void CTreeSearch::SetOptions(int nDirection, bool bItemNames, bool bItemValues, bool bProperties, bool bMatchCase,
                             bool bWholeWords)
{
    m_bDown = nDirection != 0;
    m_bItemNames = bItemNames;
    m_bItemValues = bItemValues;
    m_bProperties = bProperties;
    m_bMatchCase = bMatchCase;
    m_bWholeWords = bWholeWords;
}

// The neighbour in document order, where a parent comes before its children; null at either end.
TreeItem CTreeSearch::NextItem(TreeItem item) const
{
    const CTreeStore& tree = *m_pTree;
    if (!tree.IsValid(item))
        return {};
    if (m_bDown) {
        if (const TreeItem child = tree.GetChildItem(item))
            return child;
        // With no child, the next item is the nearest following sibling of the item itself or of
        // an ancestor.
        for (TreeItem cur = item; cur; cur = tree.GetParentItem(cur)) {
            if (const TreeItem next = tree.GetNextSiblingItem(cur))
                return next;
        }
        return {};
    }
    // Going up, the previous sibling's subtree lies in between, so its deepest last item comes
    // first; without such a sibling the parent is next.
    if (TreeItem prev = tree.GetPrevSiblingItem(item)) {
        // The last item in document order of the previous sibling's subtree.
        for (TreeItem last = tree.GetChildItem(prev); last; last = tree.GetChildItem(prev)) {
            prev = last;
            while (const TreeItem next = tree.GetNextSiblingItem(prev))
                prev = next;
        }
        return prev;
    }
    return tree.GetParentItem(item);
}

template <class Boundary>
bool CTreeSearch::Occurs(std::string_view hay, std::string_view needle, Boundary atBoundary) const
{
    // Each occurrence that starts and ends on a character boundary, from the left;
    // with whole words only one that separators (or the text's ends) surround.
    const size_t n = needle.size();
    for (size_t pos = hay.find(needle); pos != std::string_view::npos; pos = hay.find(needle, pos + 1)) {
        if (!atBoundary(pos) || !atBoundary(pos + n))
            continue;
        if (!m_bWholeWords)
            return true;
        const bool before = pos == 0 || kSeparator[static_cast<unsigned char>(hay[pos - 1])];
        const bool after = pos + n == hay.size() || kSeparator[static_cast<unsigned char>(hay[pos + n])];
        if (before && after)
            return true;
    }
    return false;
}

bool CTreeSearch::MatchText(std::string_view text)
{
    if (m_bMatchCase) {
        if (m_strFind.size() > text.size())
            return false;
        return Occurs(text, m_strFind, [text](size_t pos) { return text::IsBoundary(text, pos); });
    }
    // Without case, lengths are compared only once both sides are lowered: lowering
    // changes them (KELVIN SIGN, 3 bytes, lowers to "k").
    if (IsAscii(text)) {
        // Most texts: compared where they lie, a byte lowered at a time.
        const std::string_view needle = m_strLowFind;
        const size_t n = needle.size();
        if (n > text.size())
            return false;
        for (size_t pos = 0; pos + n <= text.size(); ++pos) {
            size_t k = 0;
            while (k < n && LowerAscii(text[pos + k]) == needle[k])
                ++k;
            if (k < n)
                continue;
            if (!m_bWholeWords)
                return true;
            const bool before = pos == 0 || kSeparator[static_cast<unsigned char>(text[pos - 1])];
            const bool after = pos + n == text.size() || kSeparator[static_cast<unsigned char>(text[pos + n])];
            if (before && after)
                return true;
        }
        return false;
    }
    // Other texts are lowered into reused buffers (separators stay as they are); a
    // match must begin and end where the lowering of one of the text's characters
    // does, so that it never covers part of one.
    text::LowerWithOrigins(text, m_lowText, m_lowOrigins);
    return Occurs(m_lowText, m_strLowFind, [this](size_t pos) { return m_lowOrigins[pos] != std::string_view::npos; });
}

bool CTreeSearch::Examine(TreeItem item)
{
    const CTreeStore& tree = *m_pTree;
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(tree, item);
    if (record) {
        if (m_bItemNames && MatchText(tree.GetItemText(item)))
            return true;
        if (m_bProperties) {
            for (const auto& [name, value] : record->m_mapProperties) {
                if (MatchText(name) || MatchText(value))
                    return true;
            }
        }
        return false;
    }
    const std::string_view label = tree.GetItemText(item);
    if (tree.GetItemKind(item) == TreeKind::ProcessingInstruction) {
        // Its target is a name, its data a value.
        const auto [target, data] = content::SplitPiLabel(label);
        return (m_bItemNames && MatchText(target)) || (m_bItemValues && MatchText(data));
    }
    // Text, CDATA, a comment's text and the document type declaration are values.
    return m_bItemValues && MatchText(label);
}

// Examines the given item too, so the caller must already have stepped past the selection.
TreeItem CTreeSearch::SearchFrom(TreeItem item)
{
    if (!m_pTree->IsValid(item))
        return {};
    if (m_bDown) {
        // Document order is the walk's order.
        CTreeWalk walk = CTreeWalk::StartingAt(*m_pTree, item);
        while (const TreeItem current = walk.Next()) {
            if (Examine(current))
                return current;
        }
        return {};
    }
    for (TreeItem current = item; current; current = NextItem(current)) {
        if (Examine(current))
            return current;
    }
    return {};
}

TreeItem CTreeSearch::Find(std::string_view str)
{
    m_strFind = std::string(str);
    m_strLowFind = text::ToLower(str);
    const TreeItem selected = m_pTree->GetSelectedItem();
    // Starting beyond the selected item lets a repeated search move on from the last hit instead
    // of finding it again.
    const TreeItem start = selected ? NextItem(selected) : m_pTree->GetRootItem();
    if (!start)
        return {};
    return SearchFrom(start);
}
