#include "frame/UpdateRules.h"

#include "frame/CommandTable.h"
#include "platform/ListRows.h"
#include "platform/TreeStore.h"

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
    if (context.loading && !WorksWithoutDocument(id))
        return false;
    // The recent-file entries open like File Open.
    if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + kRecentFileIds)
        return true;
    const CTreeStore& tree = context.tree;
    const TreeItem selected = tree.GetSelectedItem();
    // An element's item data is its record; a text item has none.
    const bool element = tree.GetItemData(selected) != 0;

    switch (id) {
    case cmd::kEditCopy:
    case cmd::kEditCut:
    case cmd::kDeleteItem:
        return bool(selected);
    case cmd::kEditPaste:
        return context.remembersItem && element;
    case cmd::kAddProperty:
    case cmd::kParsePropertyString:
        return element;
    case cmd::kDeleteAllProperties:
        return selected && context.rows.GetItemCount() > 0;
    case cmd::kDeleteProperty:
        return context.rows.GetNextSelected() != -1;
    case cmd::kInsertItem:
        return !selected || element;
    case cmd::kExpandAll:
    case cmd::kCollapseAll:
        return bool(tree.GetRootItem());
    case cmd::kMoveItemUp:
        return bool(tree.GetPrevSiblingItem(selected));
    case cmd::kMoveItemDown:
        return bool(tree.GetNextSiblingItem(selected));
    default:
        break;
    }
    // No rule of its own: enabled when something along the route handles it.
    const CommandInfo* info = FindCommand(id);
    return info && (info->onTree || info->onProps || info->onFrame);
}
