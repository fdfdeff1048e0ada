// The observer list: removals while a notification runs, and a notification that an
// observer ends with a throw.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "store/ObserverList.h"

namespace {

struct CObserver {
    int told = 0;
    bool throws = false;
};

void Tell(CObserver& o)
{
    ++o.told;
    if (o.throws)
        throw std::runtime_error("observer failed");
}

} // namespace

TEST(ObserverList, RemovalWhileNotifyingClosesUpAfterwards)
{
    CObserverList<CObserver> list;
    CObserver a, b;
    list.Add(&a);
    list.Add(&b);
    list.Notify([&](CObserver& o) {
        Tell(o);
        list.Remove(&a);
        list.Remove(&b);
    });
    EXPECT_EQ(a.told, 1);
    EXPECT_EQ(b.told, 0); // removed before its turn
    EXPECT_TRUE(list.empty());
}

TEST(ObserverList, ThrowingObserverLeavesTheListUsable)
{
    CObserverList<CObserver> list;
    CObserver a, b;
    a.throws = true;
    list.Add(&a);
    list.Add(&b);
    EXPECT_THROW(list.Notify(Tell), std::runtime_error);
    // The notification is over: removing closes the list up at once.
    list.Remove(&a);
    list.Remove(&b);
    EXPECT_TRUE(list.empty());
    CObserver c;
    list.Add(&c);
    list.Notify(Tell);
    EXPECT_EQ(c.told, 1);
}
