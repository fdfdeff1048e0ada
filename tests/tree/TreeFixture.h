#pragma once
// A document for the tree commands' tests, built from the notation of BuildTree, with a
// stand-in for the panes: the "rows" that a move writes back into the record.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "qt/QtUndoHistory.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "support/TreeBuild.h"
#include "support/TreeDump.h"
#include "tree/ItemCommands.h"

namespace treetest {

class CFakePanes : public IDocumentPanes {
public:
    void StoreItemProperties(TreeItem item) override;
    void ForgetRememberedItem(TreeItem item) override
    {
        if (m_commands)
            m_commands->ForgetRememberedItem(item);
    }
    CXMLEditorDoc* m_doc = nullptr;
    CItemCommands* m_commands = nullptr;
    std::vector<CPropertyMap::Entry> m_rows; // the edited rows of the selected element
    bool m_hasRows = false;
};

struct Doc {
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
    CFakePanes panes;
    CItemCommands commands{doc, panes};
    CScriptedPrompt prompt;
    CPromptScope scope{prompt};
    std::map<std::string, TreeItem> items;

    explicit Doc(std::string_view spec)
    {
        panes.m_doc = &doc;
        panes.m_commands = &commands;
        doc.SetPanes(&panes);
        items = BuildTree(doc, spec);
    }
    ~Doc() { doc.SetPanes(nullptr); }
    TreeItem operator[](const std::string& label) { return items.at(label); }
    std::string Dump() const { return DumpTree(tree); }
};

// The same with the program's undo history.
struct UndoDoc : Doc {
    CQtUndoHistory history;
    explicit UndoDoc(std::string_view spec) : Doc(spec) { doc.SetUndoHistory(&history); }
    ~UndoDoc()
    {
        doc.ClearHistory();
        doc.SetUndoHistory(nullptr);
    }
    // What a save writes, and the tree with its text items: both must come back.
    std::string State();
};

// A chain of depth elements "d", each the only child of the one before.
TreeItem BuildChain(CXMLEditorDoc& doc, int depth, TreeItem parent = {});

} // namespace treetest
