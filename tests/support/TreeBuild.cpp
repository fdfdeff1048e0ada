/*
 * Builds test trees from a short notation, so that a test can state a tree in one string. One
 * reader goes through the notation and hands each item, with its parent, to a function that
 * inserts it; one such function fills a bare store, the other a document whose elements can have
 * properties. Parents are made before their children, in document order, and the result finds
 * items by label. The notation is taken as well-formed: brackets, quotes and markup must be
 * closed.
 */
#include "support/TreeBuild.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"

namespace {

// What one item of the notation asks for: under parent, an element (with the pairs
// between its brackets, "a=1 b=2") or an item of another kind.
struct NotationItem {
    TreeItem parent;
    std::string label;
    TreeKind kind = TreeKind::Element;
    // A view into the notation, good only while the caller's string lives; make uses it at once.
    std::string_view properties;
};

// The markup forms of the notation: their start, their end and their kind.
struct MarkupForm {
    std::string_view open, close;
    TreeKind kind;
};
// The first form that fits wins, so "<!" has to stay last: it also begins a comment and a CDATA
// section.
constexpr MarkupForm kMarkupForms[] = {
    {"<![CDATA[", "]]>", TreeKind::Cdata},
    {"<!--", "-->", TreeKind::Comment},
    {"<?", "?>", TreeKind::ProcessingInstruction},
    {"<!", ">", TreeKind::Doctype},
};

// Reads the notation in document order, the open elements on a stack (no recursion); make
// inserts each item and returns it.
std::map<std::string, TreeItem> Build(std::string_view notation,
                                      const std::function<TreeItem(const NotationItem&)>& make)
{
    std::map<std::string, TreeItem> items;
    // The empty item at the bottom is the parent of the top level. For a[x=1](b,"t") the "("
    // pushes a, b and the text t go under it, and ")" pops it. Each ")" needs its "(", or the
    // stack would run empty.
    std::vector<TreeItem> parents{TreeItem()};
    TreeItem last;
    size_t i = 0;
    while (i < notation.size()) {
        const char c = notation[i];
        if (c == '(') {
            parents.push_back(last);
            ++i;
            continue;
        }
        if (c == ')') {
            parents.pop_back();
            ++i;
            continue;
        }
        if (c == ',') {
            ++i;
            continue;
        }
        NotationItem item{parents.back(), {}, c == '"' ? TreeKind::Text : TreeKind::Element, {}};
        const MarkupForm* form = nullptr;
        for (const MarkupForm& f : kMarkupForms) {
            if (notation.substr(i).starts_with(f.open)) {
                form = &f;
                break;
            }
        }
        if (form) {
            const size_t from = i + form->open.size();
            // A document type declaration with an internal subset ends at "]>".
            const size_t gt = notation.find('>', from);
            const size_t bracket = notation.find('[', from);
            // The "[" must come before the first ">", or it belongs to a later item: in <!DOCTYPE
            // r>,a[x=1] it opens a's properties. With no "[" at all, npos is never less than gt.
            const bool subset = form->kind == TreeKind::Doctype && bracket < gt;
            // The + 1 keeps the "]" in the label and leaves end on the ">": <!DOCTYPE r [<!ENTITY
            // e 'x'>]> gives the label DOCTYPE r [<!ENTITY e 'x'>].
            const size_t end = subset ? notation.find("]>", from) + 1 : notation.find(form->close, from);
            item.kind = form->kind;
            item.label = std::string(notation.substr(from, end - from));
            i = end + form->close.size();
        } else if (item.kind == TreeKind::Text) {
            const size_t end = notation.find('"', i + 1);
            item.label = std::string(notation.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A label that runs to the end of the notation finds no delimiter; min turns npos into
            // the length.
            const size_t end = std::min(notation.find_first_of("()[],", i), notation.size());
            item.label = std::string(notation.substr(i, end - i));
            i = end;
            if (i < notation.size() && notation[i] == '[') {
                const size_t close = notation.find(']', i);
                item.properties = notation.substr(i + 1, close - i - 1);
                i = close + 1;
            }
        }
        last = make(item);
        // emplace keeps the first item of a label; later ones with the same label are in the tree
        // but not in the map.
        items.emplace(item.label, last);
    }
    return items;
}

} // namespace

std::map<std::string, TreeItem> BuildTree(CTreeStore& tree, std::string_view notation)
{
    return Build(notation, [&tree](const NotationItem& item) {
        // A bare store has no place here for properties, so a notation with them fails loudly
        // instead of losing them.
        if (!item.properties.empty())
            throw std::invalid_argument("properties need a document: " + item.label);
        if (item.kind == TreeKind::Element)
            return tree.InsertItem(item.label, kImageElementClosed, kImageElementOpen, item.parent);
        const int image = CXMLEditorDoc::ImageOf(item.kind);
        const TreeItem other = tree.InsertItem(item.label, image, image, item.parent);
        tree.SetItemKind(other, item.kind);
        tree.SetBold(other, tree.IsTextItem(other));
        return other;
    });
}

std::map<std::string, TreeItem> BuildTree(CXMLEditorDoc& doc, std::string_view notation)
{
    return Build(notation, [&doc](const NotationItem& item) {
        if (item.kind == TreeKind::Text)
            return doc.InsertText(item.parent, InsertPos::AtLast(), item.label);
        if (item.kind != TreeKind::Element)
            return doc.InsertMarkup(item.parent, InsertPos::AtLast(), item.kind, item.label);
        const TreeItem element = doc.InsertElement(item.parent, InsertPos::AtLast(), item.label);
        CXMLItem* record = CXMLEditorDoc::GetItemRecord(doc.Tree(), element);
        // Takes one pair a turn: "a=1 b=2" sets a to 1, leaves "b=2", then sets b to 2 and ends,
        // as no blank is left. Pairs are split at single blanks, so a value cannot contain one.
        for (std::string_view rest = item.properties; !rest.empty();) {
            const size_t blank = rest.find(' ');
            const std::string_view pair = rest.substr(0, blank);
            const size_t eq = pair.find('=');
            record->SetProperty(pair.substr(0, eq), pair.substr(eq + 1), true);
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        return element;
    });
}
