/*
 * Turns a whole CTreeStore into text, so that two trees can be compared as strings. DumpTree takes
 * the items in the order CTreeWalk hands them out and lets an item's record, or failing that its
 * kind, decide the form of its line. DumpLabels follows the child, sibling and parent links
 * itself, since it must know when a level closes. Both only read the store.
 */
#include "support/TreeDump.h"

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "store/TreeWalk.h"

std::string DumpTree(const CTreeStore& tree)
{
    std::string out;
    CTreeWalk walk(tree, {}); // the whole tree, no recursion (trees may be very deep)
    while (const TreeItem item = walk.Next()) {
        out.append(static_cast<size_t>(walk.Depth()) * 2, ' ');
        // An item with a record is written as an element. Without one its kind picks the markup,
        // and a kind the switch does not name comes out quoted.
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
            const std::string label(tree.GetItemText(item));
            switch (tree.GetItemKind(item)) {
            case TreeKind::Cdata:
                out += "<![CDATA[" + label + "]]>";
                break;
            case TreeKind::Comment:
                out += "<!--" + label + "-->";
                break;
            case TreeKind::ProcessingInstruction:
                out += "<?" + label + "?>";
                break;
            case TreeKind::Doctype:
                out += "<!" + label + ">";
                break;
            default:
                out += "\"" + label + "\"";
                break;
            }
        }
        out += "\n";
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
        // Climbs from a last child until an ancestor has a next sibling. In r(a(a1),b) the climb
        // from a1 stops at a after one ")", and the "," then leads on to b. Past a top-level item
        // cur is empty, so no ")" is added there.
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
