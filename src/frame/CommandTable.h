#pragma once
// Every command of the main window in one table: id, menu text, keys, toolbar
// picture, prompt and the objects along its route that handle it. The frame builds
// all its actions, menus and the toolbar from here.

#include <span>
#include <string>

class CMainFrame;
class CLeftView;
class CPropertyListView;

namespace cmd {
enum : int {
    kOtherProducts = 182,
    kCopyToClipboard = 183,    // tree pane's context menu only
    kPasteFromClipboard = 184, // tree pane's context menu only
    kDeleteProperty = 32771,
    kAddProperty = 32772,
    kDeleteAllProperties = 32773,
    kDeleteItem = 32774,
    kInsertItem = 32775,
    kEditItem = 32776, // tree pane's context menu only
    kFind = 32780,
    kExpandAll = 32782,
    kCollapseAll = 32783,
    kParsePropertyString = 32784,
    kMoveItemUp = 32785,
    kMoveItemDown = 32786,
    kInsertComment = 32787,
    kCommentOut = 32788,
    kUncomment = 32789,
    kToggleComment = 32790, // keys only: Comment out or Uncomment, as the item is
    // The XPath pane and the path of the selection (our own).
    kFindXPath = 32800,
    kCopyXPath = 32801, // also in the tree pane's context menu
    kNextHit = 32802,
    kPreviousHit = 32803,
    kViewXPathPane = 32804,
    // Validation and the Problems pane (our own).
    kValidate = 32805,
    kChooseSchema = 32806,
    kUseDocumentSchema = 32807,
    kNextProblem = 32808,
    kPreviousProblem = 32809,
    kViewProblemsPane = 32810,
    kFileNew = 57600,
    kFileOpen = 57601,
    kFileSave = 57603,
    kFileSaveAs = 57604,
    kFileMruFirst = 57616, // the recent-file entries, 57616 to 57631
    kEditCopy = 57634,
    kEditCut = 57635,
    kEditPaste = 57637,
    kEditUndo = 57643,
    kEditRedo = 57644,
    kAppAbout = 57664,
    kAppExit = 57665,
    kNextPane = 57680,
    kPrevPane = 57681,
    kViewToolbar = 59392,
    kViewStatusBar = 59393,
};
} // namespace cmd

struct CommandInfo {
    int id;
    const char* text;   // menu text as the string table has it, "\t" and key included; nullptr: keys only
    const char* keys;   // accelerators in QKeySequence's portable form, ";" between them; a menu
                        // shows the first only when its text names a key
    const char* icon;   // toolbar picture (resource path), nullptr when none
    const char* prompt; // status-bar text, then "\n" and the tool tip where there is one; nullptr: none
    bool checkable;     // bears a check mark (the bars' toggles)
    // Handlers along the route: the active pane's, then the frame's. A command with
    // none has no handler and is never enabled.
    void (CLeftView::*onTree)();
    void (CPropertyListView::*onProps)();
    void (CMainFrame::*onFrame)();
};

std::span<const CommandInfo> Commands();
const CommandInfo* FindCommand(int id);

// The main menu's popups and the toolbar, as ids; 0 stands for a separator.
struct MenuLayout {
    const char* title;
    std::span<const int> ids;
};
std::span<const MenuLayout> MainMenuLayout();
std::span<const int> ToolbarLayout();

// Which picture a main-menu item shows beside its text; id 0 stands for any item that
// bears a check mark. Commands not listed show none.
struct MenuImage {
    int id;
    const char* picture; // resource path
};
std::span<const MenuImage> MenuImages();

// Parts of the texts: the menu text before "\t"; the status-bar prompt before "\n";
// the tool tip after "\n" (empty when there is none).
std::string MenuTextOf(const char* text);
std::string StatusTipOf(const char* prompt);
std::string ToolTipOf(const char* prompt);
