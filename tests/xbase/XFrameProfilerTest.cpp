/*
 * Drives XFrameProfiler through its frame protocol and reads the recorded brackets and events back
 * through its getters. A newly built profiler becomes the one GetInstance returns, so each test
 * builds its own on the stack and lets it go at scope end. StartFrame empties the recording,
 * StartBracket and EndBracket open and close nesting levels, and the records stay until the next
 * StartFrame. Where a report is expected or ruled out, an AssertCatcher is in place before the
 * calls that could raise it.
 */
#include "xbase/XFrameProfiler.h"

#include <gtest/gtest.h>

#include <string>

#include "support/AssertCatcher.h"

TEST(XFrameProfiler, NestedBracketsRecordDepthOrderAndTimes)
{
    XFrameProfiler profiler;
    EXPECT_EQ(XFrameProfiler::GetInstance(), &profiler);
    profiler.StartFrame();
    profiler.StartBracket("frame");
    profiler.StartBracket("cull");
    profiler.EndBracket("cull");
    profiler.StartBracket("draw");
    profiler.AddEvent("swap");
    profiler.EndBracket("draw");
    profiler.EndBracket("frame");
    profiler.EndFrame();

    ASSERT_EQ(profiler.GetNumBrackets(), 3u);
    EXPECT_EQ(profiler.GetBracketDepth(), 0u);
    const XFrameProfiler::Bracket* b = profiler.GetBrackets();
    // Records lie in the order the brackets were opened, not closed: "frame" closes last and still
    // has index 0.
    const char* names[] = {"frame", "cull", "draw"};
    const uint32_t depths[] = {0, 1, 1};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(b[i].m_pszName, names[i]);
        EXPECT_EQ(b[i].m_uDepth, depths[i]);
        EXPECT_GE(b[i].m_Start, profiler.GetFrameStart());
        EXPECT_GE(b[i].m_End, b[i].m_Start);
        EXPECT_LE(b[i].m_End, profiler.GetFrameEnd());
    }
    // The outer bracket's times enclose those of its children, so a reader can rebuild the nesting
    // from times as well as from depths.
    EXPECT_LE(b[0].m_Start, b[1].m_Start);
    EXPECT_GE(b[0].m_End, b[2].m_End);
    ASSERT_EQ(profiler.GetNumEvents(), 1u);
    EXPECT_STREQ(profiler.GetEvents()[0].m_pszName, "swap");
    EXPECT_GE(profiler.GetEvents()[0].m_Time, b[2].m_Start);
}

TEST(XFrameProfiler, BracketArrayDoublesAndKeepsCapacityAcrossFrames)
{
    XFrameProfiler profiler;
    profiler.StartFrame();
    uint32_t capacities[3];
    for (int i = 0; i < 3; ++i)
    {
        profiler.StartBracket("b");
        profiler.EndBracket("b");
        capacities[i] = profiler.GetMaxBrackets();
    }
    // The array doubles only when it is full: the third bracket finds 2 slots taken and takes the
    // capacity to 4, leaving one free.
    EXPECT_EQ(capacities[0], 1u);
    EXPECT_EQ(capacities[1], 2u);
    EXPECT_EQ(capacities[2], 4u);
    EXPECT_EQ(profiler.GetNumBrackets(), 3u);

    // A new StartFrame needs no EndFrame before it. It drops the records but keeps the memory, and
    // the zero end time marks the frame as still running.
    profiler.StartFrame();
    EXPECT_EQ(profiler.GetNumBrackets(), 0u);
    EXPECT_EQ(profiler.GetMaxBrackets(), 4u);
    EXPECT_EQ(profiler.GetFrameEnd(), 0);
}

TEST(XFrameProfiler, DepthLimitIgnoresDeeperBracketAndReportsCrossedEnd)
{
    XFrameProfiler profiler;
    profiler.StartFrame();
    for (uint32_t i = 0; i < XFrameProfiler::kMaxBracketDepth; ++i)
        profiler.StartBracket("level");
    // The 257th start is neither recorded nor counted in the depth, so the end call that belongs
    // to it meets the innermost recorded bracket instead. That one is named "level", hence the
    // name report.
    profiler.StartBracket("too deep");
    EXPECT_EQ(profiler.GetNumBrackets(), 256u);
    EXPECT_EQ(profiler.GetBracketDepth(), 256u);

    AssertCatcher catcher;
    profiler.EndBracket("too deep"); // closes the 256th bracket
    EXPECT_EQ(profiler.GetBracketDepth(), 255u);
    EXPECT_NE(profiler.GetBrackets()[255].m_End, 0);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_TRUE(catcher.Saw("rBracket.m_pszName == pszName"));

    // A different pointer to the same text is not a mismatch.
    std::string copy = "level";
    profiler.EndBracket(copy.c_str());
    EXPECT_EQ(catcher.Count(), 1u);
}

TEST(XFrameProfiler, UnbalancedAndExtraCallsAreIgnoredSilently)
{
    XFrameProfiler profiler;
    AssertCatcher catcher;
    profiler.StartFrame();
    // With no bracket open the depth stays at 0; as an unsigned count it would otherwise wrap.
    profiler.EndBracket("nothing open");
    EXPECT_EQ(profiler.GetNumBrackets(), 0u);
    EXPECT_EQ(profiler.GetBracketDepth(), 0u);

    profiler.AddEvent("first");
    profiler.AddEvent("second");
    // The event array holds one entry here and does not grow as the bracket array does: the second
    // event is dropped without a report.
    ASSERT_EQ(profiler.GetNumEvents(), 1u);
    EXPECT_STREQ(profiler.GetEvents()[0].m_pszName, "first");
    EXPECT_EQ(profiler.GetMaxEvents(), 1u);
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST(XFrameProfiler, DisableCountComposesAndStartFrameStillResets)
{
    XFrameProfiler profiler;
    profiler.StartFrame();
    profiler.StartBracket("kept");
    profiler.EndBracket("kept");

    EXPECT_FALSE(profiler.EnableProfiling(false));
    EXPECT_FALSE(profiler.EnableProfiling(false));
    // The reset works while profiling is off, otherwise the "kept" bracket of the frame before
    // would still be listed.
    profiler.StartFrame();
    EXPECT_EQ(profiler.GetNumBrackets(), 0u);
    profiler.StartBracket("ignored");
    profiler.AddEvent("ignored");
    profiler.EndBracket("ignored");
    EXPECT_EQ(profiler.GetNumBrackets(), 0u);
    EXPECT_EQ(profiler.GetNumEvents(), 0u);

    // Disabling is counted and the call answers the state it leaves. After two disables the first
    // enable still answers false, the second true.
    EXPECT_FALSE(profiler.EnableProfiling(true));
    EXPECT_TRUE(profiler.EnableProfiling(true));

    AssertCatcher catcher;
    EXPECT_TRUE(profiler.EnableProfiling(true));
    EXPECT_TRUE(catcher.Saw("Attempted to enable profiling when it wasn't disabled"));
    EXPECT_TRUE(profiler.IsProfilingEnabled());
}

TEST(XFrameProfiler, SecondProfilerIsReportedAndInstanceClearsOnDestruction)
{
    AssertCatcher catcher;
    {
        XFrameProfiler first;
        EXPECT_EQ(catcher.Count(), 0u);
        {
            XFrameProfiler second;
            EXPECT_TRUE(catcher.Saw("There should only ever be one frame profiler"));
            // The newcomer takes over as the instance although it is reported, and its end leaves
            // null: the first profiler is not put back.
            EXPECT_EQ(XFrameProfiler::GetInstance(), &second);
        }
        EXPECT_EQ(XFrameProfiler::GetInstance(), nullptr);
        // Dropping the reports so far makes the check below prove that the first profiler's
        // destructor raised its own.
        catcher.Clear();
    }
    // The first profiler was no longer the instance when it went.
    EXPECT_TRUE(catcher.Saw("c_pTheInstance == this"));
    EXPECT_EQ(XFrameProfiler::GetInstance(), nullptr);
}
