#include "support/TreeDump.h"

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"

std::string DumpTree(const CTreeStore& tree)
{
    std::string out;
    // Pre-order walk with the store's links, no recursion (trees may be very deep).
    TreeItem item = tree.GetRootItem();
    int depth = 0;
    while (item) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(tree, item);
        if (record) {
            out += tree.GetItemText(item);
            if (record->GetPropertyCount() > 0) {
                out += " [";
                for (int i = 0; i < record->GetPropertyCount(); ++i) {
                    std::string name, value;
                    record->GetProperty(i, name, value);
                    out += (i ? " " : "") + name + "=" + value;
                }
                out += "]";
            }
        } else {
            out += "\"" + std::string(tree.GetItemText(item)) + "\"";
        }
        out += "\n";
        if (TreeItem child = tree.GetChildItem(item)) {
            item = child;
            ++depth;
            continue;
        }
        while (item && !tree.GetNextSiblingItem(item)) {
            item = tree.GetParentItem(item);
            --depth;
        }
        if (item)
            item = tree.GetNextSiblingItem(item);
    }
    return out;
}

std::string DumpLabels(const CTreeStore& t)
{
    std::string out;
    TreeItem cur = t.GetRootItem();
    while (cur) {
        out += t.GetItemText(cur);
        if (TreeItem child = t.GetChildItem(cur)) {
            out += '(';
            cur = child;
            continue;
        }
        while (cur && !t.GetNextSiblingItem(cur)) {
            cur = t.GetParentItem(cur);
            if (cur)
                out += ')';
        }
        if (cur) {
            out += ',';
            cur = t.GetNextSiblingItem(cur);
        }
    }
    return out;
}
