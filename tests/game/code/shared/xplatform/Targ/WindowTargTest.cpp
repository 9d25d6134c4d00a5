#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "support/AssertCatcher.h"
#include "xplatform/Targ/WindowTarg.h"

using namespace XPlatform;

namespace
{
struct Parts
{
    uint8_t* h1;
    uint8_t* s1;
    uint8_t* h2;
    uint8_t* s2;
};

Parts Used(const WindowTarg& w)
{
    Parts p;
    w.GetUsedParts(&p.h1, &p.s1, &p.h2, &p.s2);
    return p;
}

Parts Free(const WindowTarg& w)
{
    Parts p;
    w.GetFreeParts(&p.h1, &p.s1, &p.h2, &p.s2);
    return p;
}

// Writes n counting bytes starting at uFirst and declares them written.
void Push(WindowTarg& w, uint32_t n, uint8_t uFirst)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uFirst);
    ASSERT_TRUE(w.PokeFree(0, bytes.data(), n));
    w.AdvanceTail(n);
}

TEST(WindowTarg, PartsAsTheRingFillsAndWraps)
{
    Handle<WindowTarg> window(new WindowTarg(16));
    WindowTarg& w = *window;
    EXPECT_TRUE(w.IsKindOf(kClassId_Window));
    EXPECT_FALSE(w.IsKindOf(kClassId_Stream));

    // Empty: four null used parts; the free bytes are one part.
    Parts p = Used(w);
    EXPECT_EQ(p.h1, nullptr);
    EXPECT_EQ(p.s1, nullptr);
    EXPECT_EQ(p.h2, nullptr);
    EXPECT_EQ(p.s2, nullptr);
    p = Free(w);
    uint8_t* pStart = p.h1;
    EXPECT_EQ(p.s1 - p.h1, 16);
    EXPECT_EQ(p.h2, pStart);
    EXPECT_EQ(p.s2, pStart);

    // Filling exactly the free size makes it full: no free parts, and the
    // used bytes are (head, end) and (start, tail).
    Push(w, 16, 0);
    EXPECT_EQ(w.GetUsedSize(), 16u);
    EXPECT_EQ(w.GetFreeSize(), 0u);
    p = Free(w);
    EXPECT_EQ(p.h1, nullptr);
    EXPECT_EQ(p.s2, nullptr);
    p = Used(w);
    EXPECT_EQ(p.h1, pStart);
    EXPECT_EQ(p.s1, pStart + 16);
    EXPECT_EQ(p.h2, pStart);
    EXPECT_EQ(p.s2, pStart);

    // A full window whose head and tail sit inside the storage.
    w.AdvanceHead(10);
    Push(w, 10, 100);
    EXPECT_EQ(w.GetFreeSize(), 0u);
    p = Used(w);
    EXPECT_EQ(p.h1, pStart + 10);
    EXPECT_EQ(p.s1, pStart + 16);
    EXPECT_EQ(p.h2, pStart);
    EXPECT_EQ(p.s2, pStart + 10);

    // PeekUsed at an offset on the end of part 1 copies from part 2.
    uint8_t ab[4] = {};
    EXPECT_TRUE(w.PeekUsed(6, ab, 2));
    EXPECT_EQ(ab[0], 100);
    EXPECT_EQ(ab[1], 101);
    // One that straddles the wrap.
    EXPECT_TRUE(w.PeekUsed(4, ab, 4));
    EXPECT_EQ(ab[0], 14);
    EXPECT_EQ(ab[1], 15);
    EXPECT_EQ(ab[2], 100);
    EXPECT_EQ(ab[3], 101);

    // Dropping exactly to the storage end wraps the head to the start.
    w.AdvanceHead(6);
    p = Used(w);
    EXPECT_EQ(p.h1, pStart);
    EXPECT_EQ(p.s1, pStart + 10);
    EXPECT_EQ(p.h2, nullptr);
    p = Free(w);
    EXPECT_EQ(p.h1, pStart + 10);
    EXPECT_EQ(p.s1, pStart + 16);
    EXPECT_EQ(p.s2, pStart);
    w.AdvanceHead(10);
    EXPECT_EQ(w.GetUsedSize(), 0u);
}

TEST(WindowTarg, RequestsPastTheBytesAreRefused)
{
    Handle<WindowTarg> window(new WindowTarg(8));
    WindowTarg& w = *window;
    Push(w, 5, 1);
    uint8_t ab[16] = {};
    struct Case
    {
        const char* pszReport;
        bool (*pfn)(WindowTarg&, uint8_t*);
    };
    const Case aCases[] = {
        {"Size <= GetFreeSize()",
         [](WindowTarg& t, uint8_t*) {
             t.AdvanceTail(4);
             return true;
         }},
        {"Size <= GetUsedSize()",
         [](WindowTarg& t, uint8_t*) {
             t.AdvanceHead(6);
             return true;
         }},
        {"Offs + Size <= GetUsedSize()", [](WindowTarg& t, uint8_t* p) { return t.PeekUsed(3, p, 3); }},
        {"Offs + Size <= GetUsedSize()", [](WindowTarg& t, uint8_t* p) { return t.PeekUsed(0xFFFFFFFF, p, 2); }},
        {"Offs + Size <= GetFreeSize()", [](WindowTarg& t, uint8_t* p) { return t.PokeFree(1, p, 3); }},
    };
    for (const Case& c : aCases)
    {
        AssertCatcher asserts;
        c.pfn(w, ab);
        EXPECT_TRUE(asserts.Saw(c.pszReport)) << c.pszReport;
        EXPECT_EQ(w.GetUsedSize(), 5u) << c.pszReport;
    }
    EXPECT_TRUE(w.PeekUsed(0, ab, 5));
    EXPECT_EQ(ab[4], 5);

    Handle<WindowTarg> none(new WindowTarg(0));
    Parts p = Used(*none);
    EXPECT_EQ(p.h1, nullptr);
    p = Free(*none);
    EXPECT_EQ(p.h1, nullptr);
}
} // namespace
