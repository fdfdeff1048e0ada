// libFuzzer target: sequences of the editor's edits, with undo and redo, at the level
// of the document and the item commands (no window).
//
// The first byte picks a small document (or an empty one); each following group of
// bytes is one command: the item commands, the property commands on the rows of the
// selected element, selecting, undo, redo, a save (the state then is the clean one),
// expanding and collapsing, and an edit outside any command. The message boxes are
// answered from the bytes. After every command:
//   - the store is consistent (links, child indexes and rows, kinds, records, pictures,
//     no empty text item, at most one top-level item);
//   - the document is modified exactly when its history is not at its clean state, and
//     when what a save would write differs from the bytes of that clean state;
//   - saving and loading the saved text gives the same tree, as far as the format keeps
//     it (texts that stand side by side become one; texts among other children lose
//     their blanks at both ends; white space alone is no text).
// At the end, undoing every step gives the bytes from where the history began, and
// redoing every step the final bytes. Any difference aborts, so libFuzzer keeps the
// input. See the README for running it (scripts/fuzz.sh --edits).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "model/EditStep.h"
#include "model/PropertyParser.h"
#include "model/PropertyRules.h"
#include "model/StringTable.h"
#include "model/XMLContentRules.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "props/PropertyDrop.h"
#include "qt/QtUndoHistory.h"
#include "services/Clipboard.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"
#include "store/TreeWalk.h"
#include "tree/ItemCommands.h"

namespace {

// The documents a sequence starts from, in any form the loader takes ("" : an empty
// document, as after New).
constexpr std::string_view kDocuments[] = {
    "",
    "<cat v=\"1\"><book id=\"1\" x=\"5\">Hello<title t=\"2\"/></book><shelf s=\"3\" x=\"1\"/>loose</cat>",
    "<a/>",
    "<r><a k=\"\">t1</a><b>t2</b><c/><d>  spaced  </d></r>",
    "<p>one<b>two</b>three<i>four<u>five</u></i></p>",
    "<r><a><b><c><d n=\"&lt;&amp;&gt;\">deep</d></c></b></a><e/></r>",
};

// Names as the dialogs let them through (the name rule holds), texts as a user may type
// or paste them, labels for a rename (under the name rule), properties.
constexpr std::string_view kNames[] = {"a", "b", "item", "x_1", "\xC3\x84rger", "_u"};
constexpr std::string_view kTexts[] = {"t",      "two words", " edge ", "a&b<c>\"'",         "line\nbreak", "cr\r\nlf",
                                       "tab\tx", "  ",        "",       "\xC3\xBCn\xC3\xAF", "x]]>y",       "Hello"};
constexpr std::string_view kRenames[] = {"name", "9 lives", "", "a-b", "book", "\xC3\xA9t\xC3\xA9"};
constexpr std::string_view kPropertyNames[] = {"id", "x", "lang", "n_2", "HREF", "t"};
constexpr std::string_view kPropertyValues[] = {"1", "", "a b", "<&>\"", "\t\n\r", "\xC3\xA9", "5"};
constexpr std::string_view kPropertyStrings[] = {"a=\"1\" b=\"2\"",     "x=\"3\"", "bad", "=\"\"", "n_2=\"v\" id=\"q\"",
                                                 "9z=\"w\" lang=\"de\""};

// The input's bytes, read in order; 0 once they are used up.
class CBytes {
public:
    CBytes(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
    bool Done() const { return m_p == m_end; }
    uint8_t Next() { return m_p == m_end ? 0 : *m_p++; }
    template <class T, size_t N> T Pick(const T (&table)[N]) { return table[Next() % N]; }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

// What the tree pane does with the rows, without a window: the selected element's
// properties as rows, stored back into its record when the selection leaves it and
// when a step ends, held while a step replays (CLeftView's rules).
class CRowsPanes : public IDocumentPanes, private ITreeObserver {
public:
    CRowsPanes(CXMLEditorDoc& doc, CItemCommands& commands) : m_doc(doc), m_tree(doc.Tree()), m_commands(commands)
    {
        m_tree.AddObserver(this);
    }
    ~CRowsPanes() override { m_tree.RemoveObserver(this); }
    CRowsPanes(const CRowsPanes&) = delete;
    CRowsPanes& operator=(const CRowsPanes&) = delete;

    CListRows& Rows() { return m_rows; }

    void StoreItemProperties(TreeItem item) override
    {
        if (m_bReplaying || !CXMLEditorDoc::GetItemRecord(m_tree, item))
            return;
        std::vector<CPropertyMap::Entry> rows;
        for (int r = 0; r < m_rows.GetItemCount(); ++r)
            rows.emplace_back(m_rows.Row(r)->name, m_rows.Row(r)->value);
        m_doc.SetItemProperties(item, rows);
    }
    void ForgetRememberedItem(TreeItem item) override { m_commands.ForgetRememberedItem(item); }
    void BeginReplay() override
    {
        m_rows.DeleteAllItems();
        m_bReplaying = true;
    }
    // The rows come back in the record's order: the order and selection a step keeps
    // for the window change no content.
    void EndReplay(const CRowsShown& /*rows*/) override
    {
        m_bReplaying = false;
        Load(m_tree.GetSelectedItem());
    }

private:
    void OnSelChanged(TreeItem oldItem, TreeItem newItem) override
    {
        if (m_bReplaying)
            return;
        if (oldItem)
            StoreItemProperties(oldItem);
        Load(newItem);
    }
    void Load(TreeItem item)
    {
        m_rows.DeleteAllItems();
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, item);
        if (!record)
            return;
        for (const auto& [name, value] : record->m_mapProperties) {
            const int row = m_rows.InsertItem(m_rows.GetItemCount(), name, PropertyImageFor(name));
            m_rows.SetItemText(row, 1, value);
        }
    }

    CXMLEditorDoc& m_doc;
    CTreeStore& m_tree;
    CItemCommands& m_commands;
    CListRows m_rows;
    bool m_bReplaying = false;
};

// The items of the tree in pre-order.
std::vector<TreeItem> Items(const CTreeStore& tree)
{
    std::vector<TreeItem> items;
    CTreeWalk walk(tree, {});
    while (const TreeItem item = walk.Next())
        items.push_back(item);
    return items;
}

void CheckStore(const CTreeStore& tree)
{
    if (tree.GetRootItem() && tree.GetNextSiblingItem(tree.GetRootItem()))
        Fail("more than one top-level item", Dump(tree));
    if (const TreeItem caret = tree.GetSelectedItem(); caret && (!tree.IsValid(caret) || tree.IsDetached(caret)))
        Fail("the caret is on an item outside the tree", Dump(tree));
    // Every parent's children, walked by their links, against its count, its index and
    // the children's own links.
    std::vector<TreeItem> parents = Items(tree);
    parents.push_back({});
    for (const TreeItem parent : parents) {
        int row = 0;
        TreeItem prev;
        for (TreeItem child = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); child;
             child = tree.GetNextSiblingItem(child), ++row) {
            if (!tree.IsValid(child) || tree.IsDetached(child))
                Fail("a child that is not in the tree", Dump(tree));
            if (tree.GetParentItem(child) != parent || tree.GetPrevSiblingItem(child) != prev)
                Fail("a child's links do not lead back", Dump(tree));
            if (tree.GetChildAt(parent, row) != child || tree.GetRow(child) != row)
                Fail("a child's row is not where it stands", Dump(tree));
            const bool element = tree.IsElement(child);
            if (element != (CXMLEditorDoc::GetItemRecord(tree, child) != nullptr) || element == tree.IsTextItem(child))
                Fail("an item is neither an element nor a text item", Dump(tree));
            if (element ? tree.GetItemImage(child) != kImageElementClosed ||
                              tree.GetItemSelectedImage(child) != kImageElementOpen || tree.IsBold(child)
                        : tree.GetItemImage(child) != kImageText || !tree.IsBold(child) ||
                              tree.GetItemSelectedImage(child) != kImageText)
                Fail("an item has the pictures of another kind", Dump(tree));
            if (!element && (tree.GetItemText(child).empty() || tree.GetChildItem(child)))
                Fail("an empty text item, or one with children", Dump(tree));
            prev = child;
        }
        if (tree.GetChildCount(parent) != row)
            Fail("a parent's child count is not its children", Dump(tree));
    }
}

// What loading an element's saved lines gives as its children: its elements, and
// its texts as the format keeps them (an element is an item; a text is a label).
struct Reloaded {
    TreeItem element;
    std::string text;
};
std::vector<Reloaded> ReloadedChildren(const CTreeStore& tree, TreeItem e, size_t depth)
{
    std::vector<Reloaded> children;
    const TreeItem first = tree.GetChildItem(e);
    if (!first)
        return children;
    if (tree.IsTextItem(first) && !tree.GetNextSiblingItem(first)) {
        // "<e>text</e>": the element's only text, kept exactly, unless it is blank.
        if (!content::IsAllSpace(tree.GetItemText(first)))
            children.push_back({{}, std::string(tree.GetItemText(first))});
        return children;
    }
    // Each child on a line of its own. The texts between two elements (or an end) are
    // one run of character data with the line ends and indentation between them; a run
    // is kept exactly when the element has no other children, else trimmed.
    bool anyElement = false;
    for (TreeItem c = first; c; c = tree.GetNextSiblingItem(c))
        anyElement = anyElement || tree.IsElement(c);
    const std::string inner(4 * depth, ' '), outer(4 * (depth - 1), ' ');
    std::string run;
    bool inRun = false;
    const auto endRun = [&](const std::string& indentAfter) {
        if (!inRun)
            return;
        run += indentAfter;
        if (!content::IsAllSpace(run))
            children.push_back({{}, std::string(anyElement ? content::Trimmed(run) : std::string_view(run))});
        run.clear();
        inRun = false;
    };
    TreeItem before; // the element before the run
    for (TreeItem c = first; c; c = tree.GetNextSiblingItem(c)) {
        if (tree.IsElement(c)) {
            endRun(inner);
            children.push_back({c, {}});
            before = c;
            continue;
        }
        if (!inRun) {
            // The line end after "<e>", or an element's last line end and, after a
            // childless one, its empty line.
            run = before ? (tree.GetChildItem(before) ? "" : "\n") : "\n";
            inRun = true;
        }
        run += inner;
        run += tree.GetItemText(c);
        run += '\n';
    }
    endRun(outer);
    return children;
}

// The tree that loading its saved text gives, in Dump's form (only the first top-level
// item is saved). An explicit stack: documents may be deep.
std::string ExpectedReload(const CTreeStore& tree)
{
    std::string out;
    struct Level {
        std::vector<Reloaded> children;
        size_t next;
        size_t depth; // of the children
    };
    std::vector<Level> stack;
    const auto enter = [&](TreeItem e, size_t depth) {
        DumpLine(out, depth, TreeKind::Element, tree.GetItemText(e));
        for (const auto& [name, value] : CXMLEditorDoc::GetItemRecord(tree, e)->m_mapProperties)
            DumpProperty(out, name, value);
        stack.push_back({ReloadedChildren(tree, e, depth + 1), 0, depth + 1});
    };
    if (tree.IsElement(tree.GetRootItem()))
        enter(tree.GetRootItem(), 0);
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children.size()) {
            stack.pop_back();
            continue;
        }
        const Reloaded child = level.children[level.next++];
        const size_t depth = level.depth;
        if (child.element)
            enter(child.element, depth);
        else
            DumpLine(out, depth, TreeKind::Text, child.text);
    }
    return out;
}

} // namespace

namespace {

// One document with what edits it, as the window has them.
struct CSession {
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
    CQtUndoHistory history;
    CItemCommands commands;
    CRowsPanes panes;
    CMemoryClipboard clipboard;
    CClipboardScope clipboardScope{clipboard};
    std::string cleanBytes; // what the file holds: the bytes at the clean state
    std::string baseBytes;  // the bytes where the history began (or was last cleared)

    CSession() : commands(doc, panes), panes(doc, commands)
    {
        doc.SetPanes(&panes);
        doc.SetUndoHistory(&history);
    }
    ~CSession()
    {
        doc.ClearHistory();
        doc.SetUndoHistory(nullptr);
        doc.SetPanes(nullptr);
    }
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    std::string Saved()
    {
        // A small block: the save's own is a megabyte, set up afresh for every save.
        CStringOut out;
        CBufferedSink buffered(out, 4096);
        doc.SaveTree(buffered);
        return out.m_bytes;
    }
    CListRows& Rows() { return panes.Rows(); }
};

// The item at a position of the pre-order picked by a byte, or none (one position
// past the end, so that "nothing selected" comes up too).
TreeItem PickItem(const CTreeStore& tree, CBytes& in)
{
    const std::vector<TreeItem> items = Items(tree);
    const size_t n = in.Next() % (items.size() + 1);
    return n < items.size() ? items[n] : TreeItem();
}

void SelectRows(CListRows& rows, uint8_t mask)
{
    for (int r = 0; r < rows.GetItemCount(); ++r)
        rows.SetSelected(r, (mask >> (r % 8)) & 1);
}

// Runs the command the next bytes give, as the window would: only where its rule
// offers it (Edit item on a text item, renaming an element, Paste onto an element).
void RunCommand(CSession& s, CBytes& in, CScriptedPrompt& prompt)
{
    CTreeStore& tree = s.tree;
    CItemCommands& commands = s.commands;
    const uint8_t op = in.Next();
    if (std::getenv("VELTRIN_FUZZ_TRACE"))
        std::fprintf(stderr, "command %d\n", op % 24);
    // The answers to whatever the command asks: Yes, or No, throughout.
    prompt.m_answers.assign(8, (in.Next() & 1) ? MsgAnswer::Yes : MsgAnswer::No);
    const TreeItem selected = tree.GetSelectedItem();
    switch (op % 24) {
    case 0:
    case 1:
        tree.SelectItem(PickItem(tree, in));
        break;
    case 2:
        if (!selected || tree.IsElement(selected))
            commands.InsertNewItem(std::string(in.Pick(kNames)), (in.Next() & 1) ? std::string(in.Pick(kTexts)) : "");
        break;
    case 3:
        if (!selected || tree.IsElement(selected))
            commands.InsertNewItem("", std::string(in.Pick(kTexts)));
        break;
    case 4:
        if (selected)
            commands.DeleteSelectedItem();
        break;
    case 5:
        if (tree.IsTextItem(selected))
            commands.EditSelectedItem(std::string(in.Pick(kTexts)));
        break;
    case 6:
        commands.MoveItemUp();
        break;
    case 7:
        commands.MoveItemDown();
        break;
    case 8:
        if (selected)
            (in.Next() & 1) ? commands.CopyItem() : commands.CutItem();
        break;
    case 9:
        if (commands.RemembersItem() && tree.IsElement(selected))
            commands.PasteItem();
        break;
    case 10:
        s.clipboard.m_text = std::string(in.Pick(kTexts));
        commands.PasteFromClipboard();
        break;
    case 11:
        if (tree.IsElement(selected))
            commands.RenameItem(selected, std::string(in.Pick(kRenames)));
        break;
    case 12: {
        const TreeItem source = PickItem(tree, in);
        const TreeItem target = PickItem(tree, in);
        if (source) {
            tree.SelectItem(source); // a drag starts with a press on its row
            commands.DropItem(source, target, in.Next() & 1);
        }
        break;
    }
    case 13:
        if (tree.IsElement(selected)) {
            CEditStep step(s.doc, str::kStepAddProperty);
            AddPropertyRow(s.Rows(), std::string(in.Pick(kPropertyNames)), std::string(in.Pick(kPropertyValues)));
        }
        break;
    case 14: {
        SelectRows(s.Rows(), in.Next());
        if (s.Rows().GetNextSelected() < 0)
            break;
        CEditStep step(s.doc, str::kStepDeleteProperty);
        for (int row = s.Rows().GetNextSelected(); row != -1; row = s.Rows().GetNextSelected())
            s.Rows().DeleteItem(row);
        break;
    }
    case 15:
        if (tree.IsElement(selected))
            DeleteAllPropertyRows(&s.doc, s.Rows());
        break;
    case 16:
        if (tree.IsElement(selected)) {
            CEditStep step(s.doc, str::kStepParseProperties);
            ParsePropertyTokens(in.Pick(kPropertyStrings), [&s](std::string_view token) {
                return ParsePropertyPair(token, [&s](const std::string& name, const std::string& value) {
                    AddPropertyRow(s.Rows(), name, value);
                });
            });
        }
        break;
    case 17:
        if (const int rows = s.Rows().GetItemCount()) {
            // The value editor's commit: an empty value only after Yes.
            const int row = in.Next() % rows;
            const std::string value(in.Pick(kPropertyValues));
            CEditStep step(s.doc, str::kStepEditValue);
            if (!value.empty() ||
                Prompt().MessageBox(str::kZeroLengthValue, MsgButtons::YesNo, MsgIcon::None) == MsgAnswer::Yes)
                s.Rows().SetItemText(row, 1, value);
        }
        break;
    case 18: {
        SelectRows(s.Rows(), in.Next());
        const TreeItem target = PickItem(tree, in);
        if (s.Rows().GetNextSelected() >= 0)
            CPropertyDrop(s.doc, s.Rows()).Drop(selected, target, in.Next() & 1);
        break;
    }
    case 19:
    case 20:
        s.doc.Undo();
        break;
    case 21:
        s.doc.Redo();
        break;
    case 22:
        // A save: this state is the file's.
        s.doc.SetModifiedFlag(false);
        s.cleanBytes = s.Saved();
        break;
    case 23:
        // No edit: expanding and collapsing, and copying a label to the clipboard.
        (in.Next() & 1) ? commands.ExpandAll(PickItem(tree, in)) : commands.CollapseAll(PickItem(tree, in));
        commands.CopyToClipboard();
        break;
    }
}

void CheckRoundTrip(const CSession& s, const std::string& saved)
{
    static CMemoryFile file;
    if (!s.tree.GetRootItem())
        return; // an empty document is not saved
    CTreeStore tree;
    CXMLEditorDoc again(tree);
    if (!again.LoadXMLFile(file.Hold(saved)))
        Fail("the saved text does not load", saved);
    const std::string expected = ExpectedReload(s.tree);
    if (Dump(tree) != expected)
        Fail("the saved text loads as another tree", expected, Dump(tree));
}

void CheckModified(const CSession& s, const std::string& saved)
{
    const bool modified = s.doc.IsModified();
    if (modified != !s.history.IsClean())
        Fail("the modified state is not the history's");
    if (!modified && saved != s.cleanBytes)
        Fail("an edit left the document unmarked", s.cleanBytes, saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CMemoryFile file;
    static CScriptedPrompt prompt;
    static CPromptScope scope(prompt);
    prompt.Clear();

    CBytes in(data, size);
    CSession s;
    const std::string_view document = in.Pick(kDocuments);
    if (!document.empty() && !s.doc.LoadXMLFile(file.Hold(document)))
        Fail("a document of the table does not load", document);
    s.doc.SetModifiedFlag(false);
    s.cleanBytes = s.baseBytes = s.Saved();

    constexpr int kMaxCommands = 200;
    for (int n = 0; n < kMaxCommands && !in.Done(); ++n) {
        const int stepsBefore = s.history.Count();
        RunCommand(s, in, prompt);
        prompt.m_shown.clear();
        const std::string saved = s.Saved();
        if (s.history.Count() == 0 && stepsBefore > 0)
            Fail("the history was cleared by a command");
        CheckStore(s.tree);
        CheckModified(s, saved);
        CheckRoundTrip(s, saved);
        if (std::getenv("VELTRIN_FUZZ_TRACE"))
            std::fprintf(stderr, "%s\n(steps %d, clean %d)\n", Dump(s.tree).c_str(), s.history.Count(),
                         int(s.history.IsClean()));
    }
    // Every step undone gives the start, and redone again the end; the steps undone
    // before the end are redone too, and undone again.
    const std::string final = s.Saved();
    int undone = 0;
    for (; s.history.CanUndo(); ++undone) {
        if (!s.doc.Undo())
            Fail("an undo offered did not run");
        CheckStore(s.tree);
    }
    if (s.Saved() != s.baseBytes)
        Fail("undoing every step does not give the start", s.baseBytes, s.Saved());
    for (int n = 0; n < undone; ++n) {
        if (!s.doc.Redo())
            Fail("a redo offered did not run");
        CheckStore(s.tree);
    }
    if (s.Saved() != final)
        Fail("redoing every step does not give the end", final, s.Saved());
    int redone = 0;
    for (; s.history.CanRedo(); ++redone) {
        if (!s.doc.Redo())
            Fail("a redo offered did not run");
        CheckStore(s.tree);
    }
    for (int n = 0; n < redone; ++n)
        s.doc.Undo();
    if (s.Saved() != final)
        Fail("redoing the steps undone at the end and undoing them again does not give the end", final, s.Saved());
    return 0;
}
