/*
 * Checks a pool that hands out aligned runs from a chain of blocks and takes them back only all at
 * once, by Reset or FreeAll. The tests walk the chain from GetHead and count blocks, since a new
 * block is the visible sign that a request did not fit. New blocks become the head, and the head
 * is searched first. Request sizes are chosen around the block size, where the fit rule and the
 * alignment padding decide the outcome.
 */
#include "xbase/XMemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/AssertCatcher.h"

namespace
{
size_t BlockCount(const XMemoryPool& pool)
{
    size_t n = 0;
    for (const XMemoryPool::Block* b = pool.GetHead(); b; b = b->pNext)
        ++n;
    return n;
}

// How many requests of nBytes (at nAlign) the first block serves.
size_t ServedByFirstBlock(uint32_t nBlockSize, uint32_t nBytes, uint32_t nAlign)
{
    XMemoryPool pool(nBlockSize);
    size_t n = 0;
    while (BlockCount(pool) == 1)
    {
        pool.Allocate(nBytes, nAlign);
        ++n;
    }
    // The loop ends when a request has opened a second block; that request was not served by the
    // first one.
    return n - 1;
}
} // namespace

TEST(XMemoryPool, RequestsServedPerBlock)
{
    struct Case
    {
        uint32_t blockSize, bytes, align;
        size_t served;
    };
    // A request has to leave at least one byte over. With 32-byte records, 256 would fill 8192
    // exactly, so only 255 are served. With 28 bytes at 16, the 256th starts at 8160 and ends at
    // 8188, so it fits.
    const Case cases[] = {
        {8192, 28, 4, 292},  // packed: the last leaves 16 bytes, the next goes to a new block
        {56, 28, 4, 1},      // an exact fit is passed over
        {8192, 28, 16, 256}, // each 28-byte record padded to a 16-byte boundary
        {8192, 32, 8, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServedByFirstBlock(c.blockSize, c.bytes, c.align), c.served)
            << c.blockSize << "/" << c.bytes << "/" << c.align;
}

TEST(XMemoryPool, AllocationsAreAlignedAndDisjoint)
{
    struct Record
    {
        double d;
        void* p;
        int i;
    };
    XMemoryPool pool(512);
    pool.Allocate(1, 1); // leave the head unaligned
    Record* records[100];
    for (int i = 0; i < 100; ++i)
    {
        records[i] = pool.AllocateFor<Record>();
        ASSERT_EQ(reinterpret_cast<uintptr_t>(records[i]) % alignof(Record), 0u);
        *records[i] = Record{i * 0.5, records[i], i};
    }
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(records[i]->i, i);
        EXPECT_EQ(records[i]->p, records[i]);
    }

    // Each 3-byte run leaves the free pointer off the next boundary, so each larger alignment has
    // to skip bytes first.
    for (uint32_t align : {1u, 2u, 8u, 16u, 64u, 256u})
    {
        void* p = pool.Allocate(3, align);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align;
    }
    void* p = pool.Allocate(5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);

    // A large alignment on a fresh block still fits inside it.
    XMemoryPool tight(64);
    AssertCatcher catcher;
    uint8_t* q = static_cast<uint8_t*>(tight.Allocate(64, 128));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 128, 0u);
    // Up to 127 bytes can go before the first 128-byte boundary. The block has to be sized with
    // them counted in, or the run would end past pEnd.
    EXPECT_LE(q + 64, tight.GetHead()->pEnd);
}

TEST(XMemoryPool, OversizeRequestGetsItsOwnExactBlockAndIsReported)
{
    XMemoryPool pool(64);
    AssertCatcher catcher;
    uint8_t* p = static_cast<uint8_t*>(pool.Allocate(100));
    EXPECT_TRUE(catcher.Saw("pBlock->pEnd - pBlock->pFirstFree) > nBytes"));
    ASSERT_EQ(BlockCount(pool), 2u);
    const XMemoryPool::Block* head = pool.GetHead();
    EXPECT_EQ(p, head->pStart);
    // The block is sized for this request alone, 100 bytes and not 64, so an exact fit is accepted
    // here.
    EXPECT_EQ(head->pEnd - head->pStart, 100);
    std::memset(p, 0xAB, 100); // the whole run is usable
}

TEST(XMemoryPool, ResetReusesBlocksAndFreeAllDropsThem)
{
    XMemoryPool pool(256);
    void* first = pool.Allocate(200);
    pool.Allocate(200); // second block, now the head
    ASSERT_EQ(BlockCount(pool), 2u);

    // Reset rewinds the free pointer of each block and keeps the chain, so pointers handed out
    // before it now refer to memory that will be given out again.
    pool.Reset();
    EXPECT_EQ(BlockCount(pool), 2u);
    for (const XMemoryPool::Block* b = pool.GetHead(); b; b = b->pNext)
        EXPECT_EQ(b->pFirstFree, b->pStart);
    // The head (newest) block is searched first after a reset.
    void* again = pool.Allocate(200);
    EXPECT_EQ(again, pool.GetHead()->pStart);
    EXPECT_NE(again, first);

    pool.FreeAll();
    EXPECT_EQ(pool.GetHead(), nullptr);
    // The pool stays usable after FreeAll: the next request builds a first block again.
    EXPECT_NE(pool.Allocate(8), nullptr);
    EXPECT_EQ(BlockCount(pool), 1u);
}

TEST(XMemoryPool, DefaultBlockSizeAppliesToLaterPools)
{
    const uint32_t saved = XMemoryPool::GetDefaultBlockSize();
    EXPECT_EQ(saved, 8192u);
    XMemoryPool::SetDefaultBlockSize(1024);
    XMemoryPool pool;
    // The pool took its size when it was built. The default is put back before the checks, so
    // later pools in the same run are not affected.
    XMemoryPool::SetDefaultBlockSize(saved);
    EXPECT_EQ(pool.GetBlockSize(), 1024u);
    EXPECT_EQ(pool.GetHead()->pEnd - pool.GetHead()->pStart, 1024);
}

TEST(XMemoryPool, FrameAfterResetReusesEveryBlock)
{
    XMemoryPool pool(1024);
    auto frame = [&pool] {
        for (int i = 0; i < 1000; ++i)
            std::memset(pool.Allocate(28), i & 0xFF, 28);
    };
    frame();
    const size_t blocks = BlockCount(pool);
    // Where the default alignment is 16, the 28-byte runs lie 32 bytes apart. A block of 1024 then
    // holds 32, as the last ends at 1020, and 1000 requests take 32 blocks.
    EXPECT_GT(blocks, 20u);
    for (int f = 0; f < 3; ++f)
    {
        pool.Reset();
        frame();
        EXPECT_EQ(BlockCount(pool), blocks);
    }
}
