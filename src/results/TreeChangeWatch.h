#pragma once
// Tells when the tree's content changes (an item inserted, removed, moved or
// relabelled, or the whole tree replaced), so that a result list can say that it was
// made before: the bottom panes' stale mark. The caret and the expanded state are not
// content. Property changes do not reach the store; the window learns of them from
// the undo history.

#include <functional>

#include "store/TreeStore.h"

class CTreeChangeWatch final : private ITreeObserver {
public:
    CTreeChangeWatch(CTreeStore& tree, std::function<void()> changed);
    ~CTreeChangeWatch() override;
    CTreeChangeWatch(const CTreeChangeWatch&) = delete;
    CTreeChangeWatch& operator=(const CTreeChangeWatch&) = delete;

private:
    void OnEndInsert(TreeItem) override { m_changed(); }
    void OnEndRemove() override { m_changed(); }
    void OnEndMove(TreeItem) override { m_changed(); }
    void OnEndReset() override { m_changed(); }
    void OnItemChanged(TreeItem) override { m_changed(); }

    CTreeStore& m_tree;
    std::function<void()> m_changed;
};
