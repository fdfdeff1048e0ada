/*
 * Holds the fixed tables from which the main window's commands, menus, toolbar and menu pictures
 * can be built, with small functions that hand them out read-only. The command id ties the tables
 * together: the menu and toolbar lists and the picture list store ids alone, and FindCommand turns
 * an id into its row with texts, keys and handlers. The returned spans and pointers refer to
 * arrays that last as long as the program, so callers may keep them and free nothing. Three text
 * helpers cut the combined menu and prompt strings of a row into the parts shown in different
 * places.
 */
#include "frame/CommandTable.h"

#include "frame/MainFrame.h"
#include "model/StringTable.h"
#include "props/PropertyListView.h"
#include "tree/LeftView.h"

namespace {

using F = CMainFrame;
using T = CLeftView;
using P = CPropertyListView;

// In the order of the command ids. Routing: the active pane's handler if it has one,
// otherwise the frame's (the application's and the document's commands, New, Open,
// Save, Exit and About, are carried by the frame here).
const CommandInfo kCommands[] = {
    {cmd::kOtherProducts, str::kMenuOtherProducts, nullptr, ":/res/tb_other_products.svg", nullptr, false, nullptr,
     nullptr, &F::OnOtherProducts},
    {cmd::kDeleteProperty, str::kMenuDeleteProperty, "Ctrl+Del", ":/res/tb_delete_property.svg",
     str::kPromptDeleteProperty, false, nullptr, &P::OnDeleteProperty, &F::OnDeleteProperty},
    {cmd::kAddProperty, str::kMenuAddProperty, nullptr, ":/res/tb_add_property.svg", str::kPromptAddProperty, false,
     &T::OnAddProperty, &P::OnAddProperty, &F::OnAddProperty},
    {cmd::kDeleteAllProperties, str::kMenuDeleteAllProperties, nullptr, nullptr, str::kPromptDeleteAllProperties, false,
     &T::OnDeleteAllProperties, nullptr, &F::OnDeleteAllProperties},
    {cmd::kDeleteItem, str::kMenuDeleteItem, nullptr, ":/res/tb_delete_item.svg", str::kPromptDeleteItem, false,
     &T::OnDeleteItem, nullptr, &F::OnDeleteItem},
    {cmd::kInsertItem, str::kMenuInsertItem, "Ins", ":/res/tb_insert_item.svg", str::kPromptInsertItem, false,
     &T::OnInsertItem, nullptr, &F::OnInsertItem},
    {cmd::kFind, str::kMenuFind, "Ctrl+F", nullptr, str::kPromptFind, false, nullptr, nullptr, &F::OnFind},
    {cmd::kExpandAll, str::kMenuExpandAll, nullptr, nullptr, str::kPromptExpandAll, false, nullptr, nullptr,
     &F::OnExpandAll},
    {cmd::kCollapseAll, str::kMenuCollapseAll, nullptr, nullptr, str::kPromptCollapseAll, false, nullptr, nullptr,
     &F::OnCollapseAll},
    {cmd::kParsePropertyString, str::kMenuParsePropertyString, nullptr, nullptr, str::kPromptParsePropertyString, false,
     nullptr, &P::OnParsePropertyString, &F::OnParsePropertyString},
    // Alt+Up and Alt+Down, as in other editors that move lines or items.
    {cmd::kMoveItemUp, str::kMenuMoveItemUp, "Alt+Up", ":/res/tb_move_up.svg", str::kPromptMoveItemUp, false, nullptr,
     nullptr, &F::OnMoveItemUp},
    {cmd::kMoveItemDown, str::kMenuMoveItemDown, "Alt+Down", ":/res/tb_move_down.svg", str::kPromptMoveItemDown, false,
     nullptr, nullptr, &F::OnMoveItemDown},
    {cmd::kInsertComment, str::kMenuInsertComment, "Ctrl+Shift+C", nullptr, str::kPromptInsertComment, false,
     &T::OnInsertComment, nullptr, &F::OnInsertComment},
    // Ctrl+/ belongs to the toggle, which runs whichever of the two fits the item.
    {cmd::kCommentOut, str::kMenuCommentOut, nullptr, nullptr, str::kPromptCommentOut, false, &T::OnCommentOut, nullptr,
     &F::OnCommentOut},
    {cmd::kUncomment, str::kMenuUncomment, nullptr, nullptr, str::kPromptUncomment, false, &T::OnUncomment, nullptr,
     &F::OnUncomment},
    {cmd::kToggleComment, nullptr, "Ctrl+/", nullptr, str::kPromptToggleComment, false, &T::OnToggleComment, nullptr,
     &F::OnToggleComment},
    // Ctrl+Shift+F shows the pane with the focus in its field, and hides it when the
    // focus is in it already. F3 and Shift+F3 step through its list while it is shown.
    {cmd::kFindXPath, str::kMenuFindXPath, "Ctrl+Shift+F", nullptr, str::kPromptFindXPath, false, nullptr, nullptr,
     &F::OnFindXPath},
    {cmd::kCopyXPath, str::kMenuCopyXPath, nullptr, nullptr, str::kPromptCopyXPath, false, nullptr, nullptr,
     &F::OnCopyXPath},
    {cmd::kNextHit, nullptr, "F3", nullptr, str::kPromptNextHit, false, nullptr, nullptr, &F::OnNextHit},
    {cmd::kPreviousHit, nullptr, "Shift+F3", nullptr, str::kPromptPreviousHit, false, nullptr, nullptr,
     &F::OnPreviousHit},
    {cmd::kViewXPathPane, str::kMenuXPathPane, nullptr, nullptr, str::kPromptXPathPane, true, nullptr, nullptr,
     &F::OnViewXPathPane},
    // F7 validates and shows the Problems pane; F8 and Shift+F8 step through its list
    // while it is shown.
    {cmd::kValidate, str::kMenuValidate, "F7", nullptr, str::kPromptValidate, false, nullptr, nullptr, &F::OnValidate},
    {cmd::kChooseSchema, str::kMenuChooseSchema, nullptr, nullptr, str::kPromptChooseSchema, false, nullptr, nullptr,
     &F::OnChooseSchema},
    {cmd::kUseDocumentSchema, str::kMenuUseDocumentSchema, nullptr, nullptr, str::kPromptUseDocumentSchema, false,
     nullptr, nullptr, &F::OnUseDocumentSchema},
    {cmd::kNextProblem, nullptr, "F8", nullptr, str::kPromptNextProblem, false, nullptr, nullptr, &F::OnNextProblem},
    {cmd::kPreviousProblem, nullptr, "Shift+F8", nullptr, str::kPromptPreviousProblem, false, nullptr, nullptr,
     &F::OnPreviousProblem},
    {cmd::kViewProblemsPane, str::kMenuProblemsPane, nullptr, nullptr, str::kPromptProblemsPane, true, nullptr, nullptr,
     &F::OnViewProblemsPane},
    {cmd::kFileNew, str::kMenuNew, "Ctrl+N", ":/res/tb_new.svg", str::kPromptNew, false, nullptr, nullptr,
     &F::OnFileNew},
    {cmd::kFileOpen, str::kMenuOpen, "Ctrl+O", ":/res/tb_open.svg", str::kPromptOpen, false, nullptr, nullptr,
     &F::OnFileOpen},
    {cmd::kFileSave, str::kMenuSave, "Ctrl+S", ":/res/tb_save.svg", str::kPromptSave, false, nullptr, nullptr,
     &F::OnFileSave},
    {cmd::kFileSaveAs, str::kMenuSaveAs, "Ctrl+Shift+S", nullptr, str::kPromptSaveAs, false, nullptr, nullptr,
     &F::OnFileSaveAs},
    // Ctrl+Insert copies; Add property has no key.
    {cmd::kEditCopy, str::kMenuCopy, "Ctrl+C;Ctrl+Ins", ":/res/tb_copy.svg", str::kPromptCopy, false, nullptr, nullptr,
     &F::OnEditCopy},
    {cmd::kEditCut, str::kMenuCut, "Ctrl+X;Shift+Del", ":/res/tb_cut.svg", str::kPromptCut, false, nullptr, nullptr,
     &F::OnEditCut},
    {cmd::kEditPaste, str::kMenuPaste, "Ctrl+V;Shift+Ins", ":/res/tb_paste.svg", str::kPromptPaste, false, nullptr,
     nullptr, &F::OnEditPaste},
    // The menu text is set from the history ("&Undo Delete item"); the first key is the one shown.
    {cmd::kEditUndo, str::kMenuUndo, "Ctrl+Z;Alt+Backspace", ":/res/tb_undo.svg", str::kPromptUndo, false, nullptr,
     nullptr, &F::OnEditUndo},
    {cmd::kEditRedo, str::kMenuRedo, "Ctrl+Y;Ctrl+Shift+Z", ":/res/tb_redo.svg", str::kPromptRedo, false, nullptr,
     nullptr, &F::OnEditRedo},
    {cmd::kAppAbout, str::kMenuAbout, nullptr, nullptr, str::kPromptAbout, false, nullptr, nullptr, &F::OnAppAbout},
    // Ctrl+Q, as on every Linux desktop.
    {cmd::kAppExit, str::kMenuExit, "Ctrl+Q", nullptr, str::kPromptExit, false, nullptr, nullptr, &F::OnAppExit},
    {cmd::kNextPane, nullptr, "F6", nullptr, str::kPromptNextPane, false, nullptr, nullptr, &F::OnNextPane},
    {cmd::kPrevPane, nullptr, "Shift+F6", nullptr, str::kPromptPrevPane, false, nullptr, nullptr, &F::OnPrevPane},
    {cmd::kViewToolbar, str::kMenuToolbar, nullptr, nullptr, str::kPromptToolbar, true, nullptr, nullptr,
     &F::OnViewToolbar},
    {cmd::kViewStatusBar, str::kMenuStatusBar, nullptr, nullptr, str::kPromptStatusBar, true, nullptr, nullptr,
     &F::OnViewStatusBar},
};

// Each nonzero id in this list and the other menu lists has a row in kCommands, and an id added
// here needs one too, or FindCommand returns nullptr for it. The recent-file ids from
// kFileMruFirst on are in neither table, so whoever builds this menu has to add those entries
// separately.
constexpr int kFileMenu[] = {cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave, cmd::kFileSaveAs, 0, cmd::kAppExit};
// Commands whose menu text is nullptr, such as kNextHit and kPreviousHit, are left out of the
// menus: they work by key alone and have no caption to show.
constexpr int kEditMenu[] = {
    cmd::kEditUndo,  cmd::kEditRedo, 0, cmd::kFind, 0, cmd::kEditCut, cmd::kEditCopy, cmd::kEditPaste, 0,
    cmd::kFindXPath, cmd::kCopyXPath};
// These four are the rows of kCommands marked checkable. None has a picture of its own in
// kMenuImages, so the shared check image under key 0 does not compete with another one.
constexpr int kViewMenu[] = {cmd::kViewToolbar, cmd::kViewStatusBar, cmd::kViewXPathPane, cmd::kViewProblemsPane};
// Several of these ids have different handlers by pane. By the routing rule, kAddProperty runs the
// tree's or the property list's own handler when that pane is active, while kDeleteProperty has
// none for the tree and so falls to the frame's there. kToggleComment is absent because its row
// has no menu text.
constexpr int kActionsMenu[] = {cmd::kAddProperty,
                                cmd::kDeleteProperty,
                                cmd::kDeleteAllProperties,
                                cmd::kParsePropertyString,
                                0,
                                cmd::kDeleteItem,
                                cmd::kInsertItem,
                                0,
                                cmd::kInsertComment,
                                cmd::kCommentOut,
                                cmd::kUncomment,
                                0,
                                cmd::kExpandAll,
                                cmd::kCollapseAll,
                                cmd::kMoveItemUp,
                                cmd::kMoveItemDown,
                                0,
                                cmd::kValidate,
                                cmd::kChooseSchema,
                                cmd::kUseDocumentSchema};
// kOtherProducts is also the last toolbar button; its row has no prompt, so StatusTipOf and
// ToolTipOf both give an empty string for it.
constexpr int kHelpMenu[] = {cmd::kOtherProducts, 0, cmd::kAppAbout};

// The order here is the order in which the layout is handed out. Each entry's span points at one
// of the arrays above and takes its length from it, so adding an id to an array needs no change
// here, but the arrays must keep static storage.
const MenuLayout kMainMenu[] = {
    {str::kMenuFile, kFileMenu},       {str::kMenuEdit, kEditMenu}, {str::kMenuView, kViewMenu},
    {str::kMenuActions, kActionsMenu}, {str::kMenuHelp, kHelpMenu},
};

// Each command here has a toolbar picture in its kCommands row. A command added without one would
// give a button with no icon, since kMenuImages is a separate set meant for the menus.
constexpr int kToolbar[] = {cmd::kFileNew,
                            cmd::kFileOpen,
                            cmd::kFileSave,
                            0,
                            cmd::kEditCut,
                            cmd::kEditCopy,
                            cmd::kEditPaste,
                            0,
                            cmd::kEditUndo,
                            cmd::kEditRedo,
                            0,
                            cmd::kInsertItem,
                            cmd::kAddProperty,
                            cmd::kDeleteItem,
                            cmd::kDeleteProperty,
                            0,
                            cmd::kMoveItemUp,
                            cmd::kMoveItemDown,
                            0,
                            cmd::kOtherProducts};

// The main menu's images, 16 by 16; key 0 is the image of any checked item.
const MenuImage kMenuImages[] = {
    {cmd::kFileOpen, ":/res/menu_open.svg"},
    {cmd::kFileSave, ":/res/menu_save.svg"},
    {cmd::kEditCut, ":/res/menu_cut.svg"},
    {cmd::kEditCopy, ":/res/menu_copy.svg"},
    {cmd::kEditPaste, ":/res/menu_paste.svg"},
    {cmd::kAddProperty, ":/res/menu_add_property.svg"},
    {cmd::kDeleteProperty, ":/res/menu_delete_property.svg"},
    {cmd::kInsertItem, ":/res/menu_insert_item.svg"},
    {cmd::kDeleteItem, ":/res/menu_delete_item.svg"},
    {cmd::kMoveItemUp, ":/res/menu_move_up.svg"},
    {cmd::kMoveItemDown, ":/res/menu_move_down.svg"},
    {cmd::kInsertComment, ":/res/menu_insert_comment.svg"},
    {cmd::kCommentOut, ":/res/menu_comment_out.svg"},
    {cmd::kUncomment, ":/res/menu_uncomment.svg"},
    {cmd::kAppAbout, ":/res/menu_about.svg"},
    {0, ":/res/menu_check.svg"},
};

// The panes' context menus carry the same ids.
static_assert(CLeftView::kIdCopyToClipboard == cmd::kCopyToClipboard &&
              CLeftView::kIdPasteFromClipboard == cmd::kPasteFromClipboard &&
              CLeftView::kIdAddProperty == cmd::kAddProperty &&
              CLeftView::kIdDeleteAllProperties == cmd::kDeleteAllProperties &&
              CLeftView::kIdDeleteItem == cmd::kDeleteItem && CLeftView::kIdInsertItem == cmd::kInsertItem &&
              CLeftView::kIdEditItem == cmd::kEditItem && CLeftView::kIdCopyXPath == cmd::kCopyXPath &&
              CLeftView::kIdInsertComment == cmd::kInsertComment && CLeftView::kIdCommentOut == cmd::kCommentOut &&
              CLeftView::kIdUncomment == cmd::kUncomment);
// These three are the commands with a property-list handler in kCommands. Their numbers are named
// both in the pane's class and in cmd; a change on one side alone stops the build here, where
// otherwise a context-menu item would carry an id that means another command or none.
static_assert(CPropertyListView::kIdDeleteProperty == cmd::kDeleteProperty &&
              CPropertyListView::kIdAddProperty == cmd::kAddProperty &&
              CPropertyListView::kIdParsePropertyString == cmd::kParsePropertyString);

// Returns the part of the text ahead of the first separator, or the whole text when there is none.
// For "Save\tCtrl+S" and a tab, find gives 4 and the result is the four characters "Save".
std::string Before(const char* text, char separator)
{
    // Null is a normal value in the table (keys-only commands have no menu text), and building a
    // std::string from a null pointer is undefined, so this test has to come first.
    if (!text)
        return {};
    const std::string s(text);
    // Without a separator find returns npos, which substr takes as "to the end", so that case
    // needs no branch of its own.
    return s.substr(0, s.find(separator));
}

} // namespace

std::span<const CommandInfo> Commands()
{
    return kCommands;
}

// Searches from the top and returns the row itself, not a copy. Callers must check for nullptr,
// because not every id in cmd has a row.
const CommandInfo* FindCommand(int id)
{
    for (const CommandInfo& c : kCommands) {
        if (c.id == id)
            return &c;
    }
    // Reached for 0, the separator mark, and for ids that exist only in the tree's context menu,
    // such as kEditItem (32776), as well as for unknown numbers.
    return nullptr;
}

// The titles are raw string-table texts, passed on unchanged.
std::span<const MenuLayout> MainMenuLayout()
{
    return kMainMenu;
}

// Zeros are part of the sequence, so a caller has to test for them before looking an id up.
std::span<const int> ToolbarLayout()
{
    return kToolbar;
}

// Here 0 is the key of the check image, whereas in the menu and toolbar lists it marks a
// separator; a search by id must therefore not be made for separators.
std::span<const MenuImage> MenuImages()
{
    return kMenuImages;
}

// Drops the key named in the text, so that a caller can show the caption alone or append a key of
// its own choosing. Null gives an empty string.
std::string MenuTextOf(const char* text)
{
    return Before(text, '\t');
}

// A prompt without a newline is all status text and comes back whole, while ToolTipOf gives
// nothing for the same prompt.
std::string StatusTipOf(const char* prompt)
{
    return Before(prompt, '\n');
}

// The counterpart of StatusTipOf: for "Save the file\nSave" the newline is at 13, so this returns
// the text from 14 on, "Save". Only the first newline divides; later ones stay in the tip.
std::string ToolTipOf(const char* prompt)
{
    if (!prompt)
        return {};
    const std::string s(prompt);
    const size_t nl = s.find('\n');
    // The npos test is needed: npos + 1 wraps round to 0, and substr(0) would return the whole
    // status text as a tool tip. A newline at the very end is harmless, as substr accepts a start
    // equal to the length and gives an empty string.
    return nl == std::string::npos ? std::string() : s.substr(nl + 1);
}
