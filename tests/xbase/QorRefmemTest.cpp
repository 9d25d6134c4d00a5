/*
 * Exercises a reference-counted block that is addressed through a typed element pointer. A holder
 * starts as a null pointer, gets a block from QorRefmemResize, shares it through QorRefmemAddRef
 * or QorRefmemAssign and gives it up with QorRefmemRelease, which nulls the holder. Resizing a
 * shared block moves the caller to a block of its own, so later writes do not reach the other
 * holders. The tests read counts from the block's header, element lifetimes from a log and
 * destructions from an atomic counter.
 */
#include "xbase/QorRefmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/AssertCatcher.h"

namespace
{
std::vector<std::string> g_Log;

// An element that records its life.
struct Tracked
{
    int id;
    // The id -1 marks a default-constructed element, so the log can tell it from a copied or
    // numbered one.
    Tracked() : id(-1) { g_Log.push_back("ctor"); }
    Tracked(const Tracked& o) : id(o.id) { g_Log.push_back("copy " + std::to_string(id)); }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { g_Log.push_back("dtor " + std::to_string(id)); }
};

// Reads the count in the block's header, so p must belong to a live block and not be null.
template <class T> uint32_t Refs(T* p) { return QorRefmemHeaderOf(p)->Refs; }
} // namespace

TEST(QorRefmem, ResizeOfNullGivesABlockEvenForZeroCapacity)
{
    int* p = nullptr;
    int* pResult = nullptr;
    EXPECT_EQ(QorRefmemGetTailSize(&p), 0u);
    // Even an empty block is a real one: the holder is no longer null and has to be released in
    // the end.
    ASSERT_NE(QorRefmemResize(&p, 0, 0, &pResult), nullptr);
    EXPECT_EQ(p, pResult);
    EXPECT_EQ(QorRefmemGetTailSize(&p), 0u);
    EXPECT_EQ(QorRefmemGetStopSize(&p), 0u);
    QorRefmemResize(&p, 3, 5, &pResult);
    EXPECT_EQ(QorRefmemGetTailSize(&p), 3u);
    EXPECT_EQ(QorRefmemGetStopSize(&p), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p[i], 0); // scalars are value-initialised
    QorRefmemRelease(&p);
    EXPECT_EQ(p, nullptr);
}

TEST(QorRefmem, ResizeToCurrentSizesUnsharesOnlyWhenShared)
{
    int* a = nullptr;
    int* pResult = nullptr;
    QorRefmemResize(&a, 2, 4, &pResult);
    a[0] = 10;
    a[1] = 11;
    int* before = a;
    // With one holder and unchanged sizes the same pointer comes back, so the elements do not
    // move.
    EXPECT_EQ(QorRefmemResize(&a, 2, 4, &pResult), before);
    EXPECT_EQ(Refs(a), 1u);

    int* b = nullptr;
    QorRefmemAddRef(&b, a);
    EXPECT_EQ(Refs(a), 2u);
    // The count is 2, so the same call now moves b to a new block with copies of 10 and 11 and
    // takes one reference off a's block. Both counts end at 1.
    QorRefmemResize(&b, 2, 4, &pResult);
    EXPECT_NE(b, a);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 11);
    EXPECT_EQ(QorRefmemGetStopSize(&b), 4u);
    EXPECT_EQ(Refs(a), 1u);
    EXPECT_EQ(Refs(b), 1u);
    b[0] = 99;
    EXPECT_EQ(a[0], 10);

    QorRefmemAssign(&b, b); // own pointer: nothing changes
    EXPECT_EQ(Refs(b), 1u);
    QorRefmemAssign(&b, a); // b's block goes, a's gains a holder
    EXPECT_EQ(b, a);
    EXPECT_EQ(Refs(a), 2u);
    QorRefmemRelease(&a);
    EXPECT_EQ(Refs(b), 1u);
    QorRefmemRelease(&b);
}

TEST(QorRefmem, ElementLifeOrder)
{
    g_Log.clear();
    Tracked* p = nullptr;
    Tracked* pResult = nullptr;
    QorRefmemResize(&p, 5, 5, &pResult);
    EXPECT_EQ(g_Log.size(), 5u);
    for (int i = 0; i < 5; ++i)
        p[i].id = i;

    g_Log.clear();
    // Shrinking in place destroys the dropped elements from the back, 4 down to 2, and copies none
    // of the kept ones.
    QorRefmemResize(&p, 2, 5, &pResult);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"dtor 4", "dtor 3", "dtor 2"}));

    Tracked* q = nullptr;
    QorRefmemAddRef(&q, p);
    g_Log.clear();
    // The originals stay with p, which is why the log shows copies but no destruction.
    QorRefmemResize(&q, 3, 3, &pResult); // shared: copy 2, construct 1
    EXPECT_EQ(g_Log, (std::vector<std::string>{"copy 0", "copy 1", "ctor"}));

    g_Log.clear();
    QorRefmemRelease(&p);
    // A full release destroys from the front, the opposite of the order used when shrinking.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"dtor 0", "dtor 1"}));
    EXPECT_EQ(p, nullptr);
    g_Log.clear();
    QorRefmemRelease(&q);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"dtor 0", "dtor 1", "dtor -1"}));
}

TEST(QorRefmem, MisuseIsReportedAndHarmless)
{
    AssertCatcher catcher;
    int* p = nullptr;
    int* pResult = nullptr;
    QorRefmemResize(&p, 3, 2, &pResult);
    EXPECT_TRUE(catcher.Saw("uStopSize >= uTailSize"));
    EXPECT_EQ(QorRefmemGetTailSize(&p), 3u);
    EXPECT_GE(QorRefmemGetStopSize(&p), 3u); // no element beyond the capacity

    // The lock count is already 0, so an unlock without a lock must leave it there and not wrap
    // round.
    QorRefmemUnlock(QorRefmemHeaderOf(p));
    EXPECT_TRUE(catcher.Saw("Lock != 0"));
    EXPECT_EQ(QorRefmemHeaderOf(p)->Lock, 0u);

    // A size whose byte count does not fit 32 bits is refused; the holder
    // keeps its block.
    int* before = p;
    // 0x40000000 ints of 4 bytes make 2^32 bytes, one more than an unsigned 32-bit count can hold.
    EXPECT_EQ(QorRefmemResize(&p, 0x40000000u, 0x40000000u, &pResult), nullptr);
    EXPECT_EQ(pResult, nullptr);
    EXPECT_EQ(p, before);
    EXPECT_EQ(QorRefmemGetTailSize(&p), 3u);
    EXPECT_TRUE(catcher.Saw("32-bit limit"));
    QorRefmemRelease(&p);
}

TEST(QorRefmem, HoldersOnSeveralThreads)
{
    int* shared = nullptr;
    int* pResult = nullptr;
    QorRefmemResize(&shared, 4, 4, &pResult);
    for (int i = 0; i < 4; ++i)
        shared[i] = i;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([shared] {
            // A round leaves the count as it found it: mine and other add two references,
            // un-sharing gives one back and releasing other gives back the second.
            for (int i = 0; i < 5000; ++i)
            {
                int* mine = nullptr;
                QorRefmemAddRef(&mine, shared);
                int* other = nullptr;
                QorRefmemAssign(&other, mine);
                int* pOut = nullptr;
                QorRefmemResize(&mine, 4, 4, &pOut); // un-share
                // Goes to the private copy; had un-sharing failed, shared[0] would no longer be 0
                // after the joins.
                mine[0] = -1;
                QorRefmemRelease(&mine);
                QorRefmemRelease(&other);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Refs(shared), 1u);
    EXPECT_EQ(shared[0], 0);
    QorRefmemRelease(&shared);
}

namespace
{
// Atomic because destructors run on both dropping threads.
std::atomic<int> g_Dead{0};
struct Mortal
{
    ~Mortal() { g_Dead.fetch_add(1); }
};
} // namespace

// The last holder drops its block without the lock; two holders letting go
// at once on two threads free each block once, its elements destroyed once.
TEST(QorRefmem, TwoLastHoldersOnTwoThreads)
{
    constexpr int kRounds = 20000;
    std::vector<Mortal*> blocks(kRounds, nullptr);
    std::vector<Mortal*> copies(kRounds, nullptr);
    for (int i = 0; i < kRounds; ++i)
    {
        Mortal* pResult = nullptr;
        QorRefmemResize(&blocks[i], 2, 2, &pResult);
        QorRefmemAddRef(&copies[i], blocks[i]);
    }
    g_Dead = 0;
    std::atomic<int> go{0};
    auto Drop = [&go](std::vector<Mortal*>& holders) {
        // A starting gate: each thread adds one and spins until both have arrived, so that their
        // releases of the same blocks overlap.
        go.fetch_add(1);
        while (go.load() < 2)
        {
        }
        for (Mortal*& p : holders)
            QorRefmemRelease(&p);
    };
    std::thread a([&] { Drop(blocks); }), b([&] { Drop(copies); });
    a.join();
    b.join();
    // Two elements in each of 20000 blocks make 40000; a lower number would mean a leak, a higher
    // one a double destruction.
    EXPECT_EQ(g_Dead.load(), 2 * kRounds);
}
