#pragma once
// The observers of a store, told of changes in order. An observer may remove
// itself (or another) while being told: its place is emptied and closed up when
// the outermost notification ends.

#include <algorithm>
#include <cstddef>
#include <vector>

template <class Observer> class CObserverList {
public:
    void Add(Observer* observer)
    {
        if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            m_observers.push_back(observer);
    }

    void Remove(Observer* observer)
    {
        auto it = std::find(m_observers.begin(), m_observers.end(), observer);
        if (it == m_observers.end())
            return;
        if (m_depth > 0) {
            *it = nullptr;
            m_holes = true;
        } else {
            m_observers.erase(it);
        }
    }

    template <class F> void Notify(F&& f)
    {
        // The depth comes down however the call ends: after an observer that threw,
        // removals must close up the list again.
        struct CDepth {
            CObserverList& list;
            explicit CDepth(CObserverList& l) : list(l) { ++list.m_depth; }
            ~CDepth()
            {
                if (--list.m_depth == 0 && list.m_holes) {
                    std::erase(list.m_observers, nullptr);
                    list.m_holes = false;
                }
            }
        } depth(*this);
        for (size_t k = 0; k < m_observers.size(); ++k) {
            if (Observer* o = m_observers[k])
                f(*o);
        }
    }

    bool empty() const { return m_observers.empty(); }
    size_t MemoryUsage() const { return m_observers.capacity() * sizeof(Observer*); }

private:
    std::vector<Observer*> m_observers;
    int m_depth = 0;
    bool m_holes = false;
};
