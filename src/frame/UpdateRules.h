#pragma once
// The enabling rules of the main window's commands: one function that reads the
// tree store and the property rows (and whether the tree pane remembers a cut or
// copied item), so it runs and is tested without a window.

#include "store/TreeStore.h"

class CListRows;

struct UpdateContext {
    const CTreeStore& tree;
    const CListRows& rows;
    bool remembersItem = false;     // the tree pane holds a copied or a cut item
    bool clipboardHasText = false;  // the system clipboard holds text
    bool loading = false;           // a file is being loaded (or saved): the document is not there
    bool canUndo = false;           // the history has a step to undo
    bool canRedo = false;           // ... to redo
    TreeItem rememberedItem{};      // the item the tree pane holds copied or cut, when known
    bool xpathPaneShown = false;    // the XPath pane is shown
    int xpathHits = 0;              // ... and lists that many rows
    bool problemsPaneShown = false; // the Problems pane is shown
    int problems = 0;               // ... and lists that many problems
    bool schemaChosen = false;      // a schema is chosen for the document (not the one it names)
};

// Whether the command may run now. Commands without a rule of their own are enabled
// when some object handles them. Undo and Redo follow the history. While a
// file loads (or an XPath evaluation or a validation reads the document) only the
// commands that do not touch the document stay enabled (Exit, the bars and the bottom
// panes, the panes, the information dialogs).
bool IsCommandEnabled(int id, const UpdateContext& context);

// The property pane's context menu (Add property, Delete property, Parse property
// string): Delete property needs a selected row, the other two an element selected in
// the tree. Ids not on that menu are disabled.
bool IsPropertyMenuCommandEnabled(int id, const UpdateContext& context);

// The tree pane's context menu: its own conditions for the ids it shows.
bool IsTreeMenuCommandEnabled(int id, const UpdateContext& context);
