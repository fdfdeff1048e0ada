/*
 * Answers whether a command may run, from its id and a snapshot of the window's state, without
 * changing the tree or the rows. IsCommandEnabled narrows down in order: the refusal while
 * loading, the recent-file range, a rule for the id, and last the command table. The two
 * context-menu functions have their own switches and pass shared ids on to it, so those entries
 * agree with the main menu. An id a context menu does not list is disabled there.
 */
#include "frame/UpdateRules.h"

#include "frame/CommandTable.h"
#include "model/ItemRules.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"

namespace {

constexpr int kRecentFileIds = 16; // 57616 to 57631

// What may run while the document is not there.
bool WorksWithoutDocument(int id)
{
    switch (id) {
    case cmd::kAppExit:
    case cmd::kAppAbout:
    case cmd::kOtherProducts:
    case cmd::kViewToolbar:
    case cmd::kViewStatusBar:
    case cmd::kViewXPathPane:
    case cmd::kViewProblemsPane:
    case cmd::kFindXPath:
    case cmd::kNextPane:
    case cmd::kPrevPane:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsCommandEnabled(int id, const UpdateContext& context)
{
    // Has to stand before the recent-file range, which returns true without looking at the state:
    // opening a recent file is thus refused during a load too.
    if (context.loading && !WorksWithoutDocument(id))
        return false;
    // The recent-file entries open like File Open.
    if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + kRecentFileIds)
        return true;
    const CTreeStore& tree = context.tree;
    const TreeItem selected = tree.GetSelectedItem();
    const bool element = tree.IsElement(selected);

    switch (id) {
    case cmd::kEditCopy:
    case cmd::kEditCut:
    case cmd::kDeleteItem:
    case cmd::kCopyXPath:
        return bool(selected);
    case cmd::kNextHit:
    case cmd::kPreviousHit:
        // The count alone is not enough: five hits listed in a hidden pane leave both commands
        // disabled until the pane is shown.
        return context.xpathPaneShown && context.xpathHits > 0;
    case cmd::kNextProblem:
    case cmd::kPreviousProblem:
        return context.problemsPaneShown && context.problems > 0;
    case cmd::kValidate:
    case cmd::kChooseSchema:
        return bool(tree.GetRootItem());
    case cmd::kUseDocumentSchema:
        return context.schemaChosen;
    case cmd::kEditPaste:
        // Never the document type declaration into an element.
        return context.remembersItem && element && tree.GetItemKind(context.rememberedItem) != TreeKind::Doctype;
    case cmd::kAddProperty:
    case cmd::kParsePropertyString:
        return element;
    case cmd::kDeleteAllProperties:
        // Counts the rows there are, whereas Delete property below needs one of them selected;
        // with three rows and none selected, this one is enabled and that one is not.
        return selected && context.rows.GetItemCount() > 0;
    case cmd::kDeleteProperty:
        return context.rows.GetNextSelected() != -1;
    case cmd::kInsertItem:
        // At the top level only into an empty tree: a file has one top-level element.
        return selected ? element : !tree.GetRootItem();
    case cmd::kExpandAll:
    case cmd::kCollapseAll:
        return bool(tree.GetRootItem());
    case cmd::kEditUndo:
        return context.canUndo;
    case cmd::kEditRedo:
        return context.canRedo;
    case cmd::kMoveItemUp:
        // The moves and comment commands ask the predicates in ItemRules, which the commands
        // share, so that an enabled entry and the command behind it follow one rule.
        return MayMoveUp(tree, selected);
    case cmd::kMoveItemDown:
        return MayMoveDown(tree, selected);
    case cmd::kInsertComment:
        return MayInsertComment(tree, selected);
    case cmd::kCommentOut:
        return MayCommentOut(tree, selected);
    case cmd::kUncomment:
        return MayUncomment(tree, selected);
    case cmd::kToggleComment:
        // The two conditions exclude each other, since one refuses a comment and the other demands
        // one. The toggle is therefore disabled where neither holds, as on the document element.
        return MayCommentOut(tree, selected) || MayUncomment(tree, selected);
    default:
        break;
    }
    // No rule of its own: enabled when something along the route handles it.
    const CommandInfo* info = FindCommand(id);
    // An id missing from the table gives a null info and stays disabled.
    return info && (info->onTree || info->onProps || info->onFrame);
}

bool IsPropertyMenuCommandEnabled(int id, const UpdateContext& context)
{
    switch (id) {
    case cmd::kDeleteProperty:
        return context.rows.GetNextSelected() != -1;
    case cmd::kAddProperty:
    case cmd::kParsePropertyString:
        // An element selected in the tree, as for the main menu's entries.
        return IsCommandEnabled(id, context);
    default:
        return false;
    }
}

bool IsTreeMenuCommandEnabled(int id, const UpdateContext& context)
{
    const CTreeStore& tree = context.tree;
    const TreeItem selected = tree.GetSelectedItem();
    switch (id) {
    case cmd::kCopyToClipboard:
        return bool(selected);
    case cmd::kPasteFromClipboard:
        return selected && context.clipboardHasText;
    case cmd::kEditItem:
        // Comments, text and the other kinds that are not elements are edited through this
        // command.
        return selected && !tree.IsElement(selected); // elements are renamed in place
    case cmd::kAddProperty:
    case cmd::kDeleteAllProperties:
    case cmd::kDeleteItem:
    case cmd::kInsertItem:
    case cmd::kCopyXPath:
    case cmd::kInsertComment:
    case cmd::kCommentOut:
    case cmd::kUncomment:
        // The main menu's rules apply unchanged, so a condition altered there alters this menu as
        // well.
        return IsCommandEnabled(id, context);
    default:
        return false;
    }
}
