#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "grubs/AI/AICommands.h"
#include "grubs/AI/AIStack.h"
#include "support/AssertCatcher.h"

namespace
{
// The stack's and queue's store with a guard word on each side, so a write
// outside the 256 words shows.
template <class T>
struct Guarded
{
    uint32_t uBefore = 0xA5A5A5A5u;
    T Value;
    uint32_t uAfter = 0x5A5A5A5Au;
};

// A sequence pushed in reverse runs forwards: the processor takes the top,
// runs it and pops it.
TEST(AIStack, RunsThePushedSequenceLastInFirstOut)
{
    AssertCatcher catcher;
    AIStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetSp(), -1);
    const uint32_t kNode = 17;
    stack.Push(kAICommand_Think_Start);                 // A
    stack.Push(kNode);                                  // argument of B
    stack.Push(kAICommand_Move_WalkLeft);               // B
    stack.Push(kAICommand_Wait_GrubIdle_ReleaseInputs); // C
    EXPECT_EQ(stack.Peek(-1), kAICommand_Move_WalkLeft);
    EXPECT_EQ(stack.Peek(-2), kNode);
    std::vector<uint32_t> ran;
    while (!stack.IsEmpty())
    {
        const uint32_t uWord = stack.Peek();
        ran.push_back(uWord);
        // A Move command pops itself and its node argument.
        stack.Pop(GetAICommandGroup(uWord) == kAICommandGroup_Move ? 2 : 1);
    }
    EXPECT_EQ(ran, (std::vector<uint32_t>{kAICommand_Wait_GrubIdle_ReleaseInputs, kAICommand_Move_WalkLeft,
                                          kAICommand_Think_Start}));
    EXPECT_EQ(stack.GetSp(), -1);
    EXPECT_EQ(catcher.Count(), 0u);
    stack.Push(1);
    stack.Push(2);
    stack.Reset();
    EXPECT_TRUE(stack.IsEmpty());
}

// Every bound is reported, nothing outside the 256 words is written and a
// refused read answers "no command".
TEST(AIStack, ReportsItsBoundsAndStaysInsideItsStore)
{
    struct Case
    {
        const char* pszName;
        int32_t nFill;
        void (*pfnAct)(AIStack&);
        const char* pszReport;
        int32_t nSpAfter;
    };
    const Case kCases[] = {
        {"257th push", 256, [](AIStack& s) { s.Push(0xDEADBEEFu); }, "AI stack overflow", 255},
        {"pop below empty", 2, [](AIStack& s) { s.Pop(3); }, "AI stack underflow", -1},
        {"pop of an empty stack", 0, [](AIStack& s) { s.Pop(); }, "AI stack underflow", -1},
        {"positive peek", 3, [](AIStack& s) { EXPECT_EQ(s.Peek(1), 0u); }, "AI stack underflow", 2},
        {"peek below the bottom", 3, [](AIStack& s) { EXPECT_EQ(s.Peek(-3), 0u); }, "AI stack underflow", 2},
        {"peek of an empty stack", 0, [](AIStack& s) { EXPECT_EQ(s.Peek(), 0u); }, "AI stack underflow", -1},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        Guarded<AIStack> g;
        for (int32_t i = 0; i < c.nFill; ++i)
            g.Value.Push(static_cast<uint32_t>(i + 1));
        AssertCatcher catcher;
        c.pfnAct(g.Value);
        EXPECT_EQ(catcher.Count(), 1u);
        EXPECT_TRUE(catcher.Saw(c.pszReport));
        EXPECT_EQ(g.Value.GetSp(), c.nSpAfter);
        EXPECT_EQ(g.uBefore, 0xA5A5A5A5u);
        EXPECT_EQ(g.uAfter, 0x5A5A5A5Au);
        if (c.nSpAfter == 255)
        {
            EXPECT_EQ(g.Value.Peek(), 256u); // the refused word is not the top
        }
    }
}

// A queue's head wraps from 255 to 0 and the words read in the order they
// were pushed.
TEST(AIQueue, WrapsItsHeadAndReadsInOrder)
{
    AssertCatcher catcher;
    AIQueue queue;
    for (uint32_t i = 0; i < 250; ++i)
        queue.Push(i);
    queue.Pop(250);
    EXPECT_EQ(queue.GetHead(), 250);
    EXPECT_TRUE(queue.IsEmpty());
    // Movement-node pairs across the end of the store.
    for (uint32_t i = 0; i < 20; ++i)
        queue.Push(1000 + i);
    EXPECT_EQ(queue.GetLength(), 20);
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(queue.Peek(i), 1000u + i);
    std::vector<uint32_t> read;
    while (!queue.IsEmpty())
    {
        read.push_back(queue.Peek(0));
        read.push_back(queue.Peek(1));
        queue.Pop(2);
    }
    ASSERT_EQ(read.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(read[i], 1000 + i);
    EXPECT_EQ(queue.GetHead(), (250 + 20) % 256);
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST(AIQueue, ReportsItsBoundsAndStaysInsideItsStore)
{
    struct Case
    {
        const char* pszName;
        int32_t nFill;
        void (*pfnAct)(AIQueue&);
        const char* pszReport;
        int32_t nLengthAfter;
    };
    const Case kCases[] = {
        {"257th push", 256, [](AIQueue& q) { q.Push(0xDEADBEEFu); }, "AI queue overflow", 256},
        {"pop of more than held", 3, [](AIQueue& q) { q.Pop(4); }, "AI Queue underflow", 0},
        {"peek past the newest", 3, [](AIQueue& q) { EXPECT_EQ(q.Peek(3), 0u); }, "AI queue underflow", 3},
        {"negative peek", 3, [](AIQueue& q) { EXPECT_EQ(q.Peek(-1), 0u); }, "AI queue underflow", 3},
        {"peek of an empty queue", 0, [](AIQueue& q) { EXPECT_EQ(q.Peek(0), 0u); }, "AI queue underflow", 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        Guarded<AIQueue> g;
        for (int32_t i = 0; i < c.nFill; ++i)
            g.Value.Push(static_cast<uint32_t>(i + 1));
        AssertCatcher catcher;
        c.pfnAct(g.Value);
        EXPECT_EQ(catcher.Count(), 1u);
        EXPECT_TRUE(catcher.Saw(c.pszReport));
        EXPECT_EQ(g.Value.GetLength(), c.nLengthAfter);
        EXPECT_EQ(g.uBefore, 0xA5A5A5A5u);
        EXPECT_EQ(g.uAfter, 0x5A5A5A5Au);
        if (c.nLengthAfter == 256)
        {
            EXPECT_EQ(g.Value.Peek(0), 1u);
            EXPECT_EQ(g.Value.Peek(255), 256u);
        }
    }
}

// The six moves become the Move commands a replayed path plays.
TEST(AICommands, MovesMapToTheirMoveCommands)
{
    const uint32_t kExpected[] = {0x3000, 0x3001, 0x3004, 0x3005, 0x3006, 0x3007};
    for (uint32_t m = 0; m < kAIMove_Count; ++m)
    {
        EXPECT_EQ(GetAIMoveCommand(m), kExpected[m]);
        EXPECT_EQ(GetAICommandGroup(GetAIMoveCommand(m)), kAICommandGroup_Move);
    }
    EXPECT_EQ(GetAIMoveCommand(6), 0u);
}
} // namespace
