/*
 * Checks that handles built from a name share one reference-counted slot of a fixed pool, and that
 * the slot works as a recursive lock. The tests compare slot numbers and counts for equal,
 * differing, overlong and surplus names, and the last one locks from several threads. The pool is
 * process-wide, so a section left held by one test would change the slots a later one sees.
 */
#include "xbase/QorCriticalSection.h"

#include "support/AssertCatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(QorCriticalSection, SameNameSharesOneSlotUntilLastRelease)
{
    QorCriticalSection a("DynamicWater");
    QorCriticalSection b("DynamicWater");
    EXPECT_EQ(a.GetSlot(), b.GetSlot());
    EXPECT_EQ(a.GetRefCount(), 2u);
    int slot = a.GetSlot();
    a.Release();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(b.GetRefCount(), 1u);
    EXPECT_TRUE(QorCriticalSectionImpl::c_pInstanceUsed[slot]);
    b.Release();
    EXPECT_FALSE(QorCriticalSectionImpl::c_pInstanceUsed[slot]);
}

TEST(QorCriticalSection, NewNameTakesLowestFreeSlot)
{
    // The literal slots 0 and 1 hold only while no other section in the process is in use.
    QorCriticalSection a("A");
    QorCriticalSection b("B");
    EXPECT_EQ(a.GetSlot(), 0);
    EXPECT_EQ(b.GetSlot(), 1);
    a.Release();
    QorCriticalSection c("C");
    EXPECT_EQ(c.GetSlot(), 0);
    EXPECT_EQ(b.GetSlot(), 1);
}

TEST(QorCriticalSection, NamesAreCaseSensitiveAndLengthChecked)
{
    AssertCatcher catcher;
    QorCriticalSection lower("water");
    QorCriticalSection upper("Water");
    EXPECT_NE(lower.GetSlot(), upper.GetSlot());

    QorCriticalSection fifteen("ABCDEFGHIJKLMNO");
    QorCriticalSection fifteenAgain("ABCDEFGHIJKLMNO");
    // A prefix of the name above: a comparison that stopped at the shorter length would match
    // them.
    QorCriticalSection fourteen("ABCDEFGHIJKLMN");
    EXPECT_EQ(fifteen.GetSlot(), fifteenAgain.GetSlot());
    EXPECT_NE(fifteen.GetSlot(), fourteen.GetSlot());
    EXPECT_EQ(catcher.Count(), 0u);

    // Sixteen characters: reported, stored cut, and still shared by name.
    QorCriticalSection longA("0123456789abcdefXYZ");
    EXPECT_TRUE(catcher.Saw("QorStrlen( pName ) < kMaxCriticalSectionNameLength"));
    QorCriticalSection longB("0123456789abcdefXYZ");
    EXPECT_EQ(longA.GetSlot(), longB.GetSlot());
    EXPECT_EQ(longB.GetRefCount(), 2u);
}

TEST(QorCriticalSection, FullPoolLeavesHandleEmptyAndItsUseIsAReportedNoOp)
{
    std::vector<std::unique_ptr<QorCriticalSection>> held;
    for (int i = 0; i < kMaxCriticalSections; ++i)
        held.push_back(std::make_unique<QorCriticalSection>(("L" + std::to_string(i)).c_str()));

    AssertCatcher catcher;
    QorCriticalSection extra("Extra");
    EXPECT_TRUE(extra.IsEmpty());
    EXPECT_TRUE(catcher.Saw("false"));

    // Drops the constructor's report, so the 3 counted below are one for each call.
    catcher.Clear();
    extra.Enter();
    extra.Leave();
    extra.Release();
    EXPECT_EQ(catcher.Count(), 3u);

    // A held name still resolves while the pool is full.
    QorCriticalSection again("L7");
    EXPECT_EQ(again.GetSlot(), held[7]->GetSlot());
    EXPECT_EQ(again.GetRefCount(), 2u);
}

TEST(QorCriticalSection, SectionIsRecursiveAndExcludesOtherThreads)
{
    QorCriticalSection lock("Counter");
    // The second Enter would hang here if the section were not recursive.
    lock.Enter();
    lock.Enter();
    lock.Leave();
    lock.Leave();

    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&counter] {
            // The name alone leads each thread's own handle to the slot that the outer one keeps
            // in use. Without the lock, increments could be lost and the sum fall short of 4 *
            // 20000.
            QorCriticalSection mine("Counter");
            for (int i = 0; i < 20000; ++i)
            {
                mine.Enter();
                counter = counter + 1;
                mine.Leave();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}
