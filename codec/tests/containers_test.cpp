/*
 * Checks growth and ownership in ivector by counting live items, and that a nested TNotReent
 * neither enters nor clears the flag.
 */
#include <gtest/gtest.h>

#include "codec/containers.h"

namespace {
struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;
}  // namespace

TEST(IVector, GrowsBy256ThenDoublesAndOwnsItsItems)
{
    {
        ivector<Counted> v;
        EXPECT_EQ(v.capacity(), 0u);
        v.push_back(new Counted);
        EXPECT_EQ(v.capacity(), 256u);
        // 257 items in all, one more than the first capacity holds, which forces the step to 512.
        for (int i = 1; i < 257; ++i) v.push_back(new Counted);
        EXPECT_EQ(v.capacity(), 512u);
        EXPECT_EQ(Counted::alive, 257);
        v.clear();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(v.capacity(), 0u);
        // Left in place so that the destructor has something to delete.
        v.push_back(new Counted);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(TNotReent, SecondEntryFindsTheFlagSetAndLeavesItToTheFirst)
{
    bool busy = false;
    {
        TNotReent outer(busy);
        EXPECT_TRUE(outer.entered());
        EXPECT_TRUE(busy);
        {
            TNotReent inner(busy);
            EXPECT_FALSE(inner.entered());
        }
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(busy);
}
