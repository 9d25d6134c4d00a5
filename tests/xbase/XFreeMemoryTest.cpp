// Freed heap memory goes back to the system: with the heap's top held by a
// block still in use, the allocator keeps tens of megabytes of freed pieces
// resident below it until it is asked to let them go.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "xbase/XFreeMemory.h"

namespace
{
// The process's resident size in bytes.
uint64_t ResidentBytes()
{
    std::ifstream in("/proc/self/statm");
    uint64_t uPages = 0, uResident = 0;
    in >> uPages >> uResident;
    return uResident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}
} // namespace

TEST(XFreeMemory, FreedPiecesBelowABlockInUseLeaveTheResidentSize)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own memory";
#endif
#if !defined(__GLIBC__)
    GTEST_SKIP() << "no allocator that can be asked";
#endif
    // 64 MiB in pieces small enough to come from the heap itself, each
    // written so that its pages are resident, then a block that holds the
    // heap's top above them.
    constexpr size_t kPiece = 16 * 1024, kPieces = 4096;
    std::vector<void*> pieces;
    for (size_t i = 0; i < kPieces; ++i)
    {
        void* p = std::malloc(kPiece);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, kPiece);
        pieces.push_back(p);
    }
    void* pTop = std::malloc(kPiece);
    ASSERT_NE(pTop, nullptr);
    std::memset(pTop, 1, kPiece);
    for (void* p : pieces)
        std::free(p);
    const uint64_t uBefore = ResidentBytes();
    QorReleaseFreeMemory();
    const uint64_t uAfter = ResidentBytes();
    std::free(pTop);
    // Most of the 64 MiB leaves; the block in use and the heap's own
    // bookkeeping stay.
    EXPECT_LT(uAfter + 48u * 1024u * 1024u, uBefore) << "resident " << uBefore << " bytes before, " << uAfter << " after";
}
