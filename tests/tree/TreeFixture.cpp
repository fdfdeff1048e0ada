#include "tree/TreeFixture.h"

namespace treetest {

// The notation must be well formed, with quotes, brackets and parentheses closed. In
// "cat[v=1](book)" cat is inserted, gets v=1, becomes the parent at "(", and book goes below it.
std::map<std::string, TreeItem> Build(CXMLEditorDoc& doc, std::string_view spec)
{
    std::map<std::string, TreeItem> items;
    // The null item at the bottom is the parent of top-level items, so a notation may have
    // several.
    std::vector<TreeItem> parents{TreeItem()};
    TreeItem last;
    size_t i = 0;
    while (i < spec.size()) {
        const char c = spec[i];
        if (c == '(') {
            parents.push_back(last);
            ++i;
        } else if (c == ')') {
            parents.pop_back();
            ++i;
        } else if (c == ',') {
            ++i;
        } else if (c == '"') {
            const size_t end = spec.find('"', i + 1);
            const std::string text(spec.substr(i + 1, end - i - 1));
            last = doc.InsertText(parents.back(), InsertPos::AtLast(), text);
            // emplace leaves an existing entry alone, so a repeated label keeps its first item.
            items.emplace(text, last);
            i = end + 1;
        } else {
            size_t j = i;
            while (j < spec.size() && std::string_view("()[],").find(spec[j]) == std::string_view::npos)
                ++j;
            const std::string name(spec.substr(i, j - i));
            last = doc.InsertElement(parents.back(), InsertPos::AtLast(), name);
            items.emplace(name, last);
            i = j;
            if (i < spec.size() && spec[i] == '[') {
                const size_t end = spec.find(']', i);
                std::string_view props = spec.substr(i + 1, end - i - 1);
                CXMLItem* record = CXMLEditorDoc::GetItemRecord(doc.Tree(), last);
                while (!props.empty()) {
                    const size_t blank = props.find(' ');
                    const std::string_view pair = props.substr(0, blank);
                    const size_t eq = pair.find('=');
                    record->SetProperty(pair.substr(0, eq), pair.substr(eq + 1), true);
                    // Without a blank this was the last pair, and the empty view ends the loop.
                    props = blank == std::string_view::npos ? std::string_view() : props.substr(blank + 1);
                }
                i = end + 1;
            }
        }
    }
    return items;
}

void CFakePanes::StoreItemProperties(TreeItem item)
{
    if (m_hasRows && item == m_doc->Tree().GetSelectedItem()) {
        std::vector<CPropertyMap::Entry> rows = m_rows;
        m_doc->SetItemProperties(item, rows);
    }
}

// A depth of 0 inserts nothing and returns the null item.
TreeItem BuildChain(CXMLEditorDoc& doc, int depth, TreeItem parent)
{
    TreeItem top, item = parent;
    for (int i = 0; i < depth; ++i) {
        item = doc.InsertElement(item, InsertPos::AtLast(), "d");
        if (!top)
            top = item;
    }
    return top;
}

} // namespace treetest
