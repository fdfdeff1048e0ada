/*
 * Observes the store for exactly this object's lifetime, so the store must outlive it.
 */
#include "results/TreeChangeWatch.h"

#include <utility>

CTreeChangeWatch::CTreeChangeWatch(CTreeStore& tree, std::function<void()> changed)
    : m_tree(tree), m_changed(std::move(changed))
{
    m_tree.AddObserver(this);
}

CTreeChangeWatch::~CTreeChangeWatch()
{
    m_tree.RemoveObserver(this);
}
