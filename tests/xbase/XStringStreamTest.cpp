/*
 * Checks a stream whose storage is an XString: reads, writes, seeks and size changes go through
 * the stream, and the tests compare the string itself afterwards. The position carries over from
 * call to call, so within a test each check depends on the ones before it. The last test uses a
 * stream with no string attached.
 */
#include "xbase/XStringStream.h"

#include <gtest/gtest.h>

#include "support/AssertCatcher.h"
#include "xbase/XString.h"

namespace
{
// Made the way callers make it: a local object with a reference of their own.
struct LocalStringStream
{
    XString text;
    // Declared after text because members are built in that order and destroyed in reverse: the
    // string exists for as long as the stream points at it.
    XStringStream stream{&text};
    LocalStringStream(const char* psz) : text(psz) { stream.AddRef(); }
    uint32_t Position()
    {
        // A move of zero from the current position changes nothing and hands the position back
        // through the third argument.
        uint32_t n = 0;
        stream.Seek(0, kSeekCurrent, &n);
        return n;
    }
};
} // namespace

TEST(XStringStream, WriteReplacesEverythingAfterThePosition)
{
    LocalStringStream s("xyz");
    ASSERT_EQ(s.stream.Seek(1, kSeekSet, nullptr), S_OK);
    uint32_t n = 0;
    EXPECT_EQ(s.stream.Write("ab", 2, &n), S_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_STREQ(static_cast<const char*>(s.text), "xab");
    EXPECT_EQ(s.Position(), 3u);
    EXPECT_EQ(s.stream.Write("cd", 2, nullptr), S_OK);
    EXPECT_STREQ(static_cast<const char*>(s.text), "xabcd");
}

TEST(XStringStream, ReadSeekAndStat)
{
    LocalStringStream s("hello world");
    char buf[16] = {};
    uint32_t n = 0;
    // As a signed 32-bit offset 0xFFFFFFFB is -5, so the position becomes 11 - 5 = 6, the start of
    // "world".
    ASSERT_EQ(s.stream.Seek(0xFFFFFFFB, kSeekEnd, nullptr), S_OK); // five back from the end
    EXPECT_EQ(s.stream.Read(buf, 16, &n), S_OK);
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(s.stream.Read(buf, 16, &n), S_OK);
    EXPECT_EQ(n, 0u);

    uint32_t nOld = 0;
    // The end, 11, is the furthest valid position. A refused seek still reports the position,
    // which stays where it was.
    EXPECT_EQ(s.stream.Seek(12, kSeekSet, &nOld), XE_STREAM_BAD_SEEK);
    EXPECT_EQ(nOld, 11u);
    EXPECT_EQ(s.Position(), 11u);
    {
        AssertCatcher catcher;
        EXPECT_EQ(s.stream.Seek(3, 9, nullptr), S_OK); // unknown origin: stays put
        EXPECT_TRUE(catcher.Saw("Internal error"));
        EXPECT_EQ(s.Position(), 11u);
    }

    XStreamStats st = {};
    EXPECT_EQ(s.stream.Stat(&st), S_OK);
    EXPECT_EQ(st.nSize, 11u);
    EXPECT_STREQ(st.pszName, "XStringStream");

    EXPECT_EQ(s.stream.SetSize(5), S_OK);
    EXPECT_STREQ(static_cast<const char*>(s.text), "hello");
    // A size beyond the text succeeds but adds nothing: SetSize can only shorten.
    EXPECT_EQ(s.stream.SetSize(50), S_OK);
    EXPECT_STREQ(static_cast<const char*>(s.text), "hello");
}

TEST(XStringStream, WithoutTargetEverySlotFailsAfterReporting)
{
    XStringStream s;
    s.AddRef();
    AssertCatcher catcher;
    uint32_t n = 9;
    EXPECT_TRUE(XFAILED(s.Write("a", 1, &n)));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(XFAILED(s.Read(&n, 1, nullptr)));
    EXPECT_GE(catcher.Count(), 2u);
}
