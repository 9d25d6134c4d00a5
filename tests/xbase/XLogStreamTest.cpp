/*
 * Checks the output streams of the log: those that add text at the start of a line, the one that
 * copies writes to several targets, and those that discard what they get. The tests write through
 * a stream into a CaptureStream and compare the whole text that arrives, so a missing or doubled
 * prefix shows at once. CaptureStream can be told to fail from a given write on, which shows how
 * errors travel back to the writer. The time stamps run on a fake tick source that has to be taken
 * out again after use.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/AssertCatcher.h"
#include "support/CaptureStream.h"
#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"
#include "xbase/XLogStream.h"

namespace
{
// The length comes from the string, so no terminator is written and an empty text becomes a write
// of zero bytes.
HRESULT WriteText(IXSequentialStream* pStream, const std::string& text)
{
    return pStream->Write(text.data(), static_cast<uint32_t>(text.size()), nullptr);
}
} // namespace

TEST(XLogStreamTest, PrefixOncePerLineAcrossWrites)
{
    struct Case
    {
        const char* pszName;
        std::vector<std::string> writes;
        const char* pszExpected;
    };
    // A prefix goes out with the first character of a line, not with the newline before it. So
    // "x\ny" gives "+ x\n+ y", and a following "z\n" joins the open line without a second prefix.
    const Case aCases[] = {
        {"line in pieces", {"a", "b\n", "c\n"}, "+ ab\n+ c\n"},
        {"two lines in one write", {"x\ny"}, "+ x\n+ y"},
        {"continues an open line", {"x\ny", "z\n"}, "+ x\n+ yz\n"},
        {"empty line", {"\n\n"}, "+ \n+ \n"},
        {"empty write", {""}, ""},
    };
    for (const Case& c : aCases)
    {
        CaptureStream target;
        XPrefixStream stream(&target);
        stream.SetPrefix("+ ");
        for (const std::string& w : c.writes)
            EXPECT_EQ(WriteText(&stream, w), S_OK) << c.pszName;
        EXPECT_EQ(target.Text(), c.pszExpected) << c.pszName;
    }
}

TEST(XLogStreamTest, TypedOutputAndStackedPrefixes)
{
    CaptureStream target;
    XEventLogStream channel(&target);
    channel.SetPrefix("! ");
    // The unit stream writes into the channel stream, so the channel's prefix lands in front of
    // the unit's. The pieces "count ", 3 and the newline arrive as one line and get each prefix
    // once.
    XEventLogStream unit(&channel);
    unit.SetPrefix("XBase      | ");
    unit << "count " << 3 << "\n";
    unit.Printf("%s\n", "next");
    EXPECT_EQ(target.Text(), "! XBase      | count 3\n! XBase      | next\n");
}

TEST(XLogStreamTest, TargetFailureStopsTheWrite)
{
    CaptureStream target;
    XPrefixStream stream(&target);
    stream.SetPrefix("> ");
    target.FailFrom(1); // the prefix goes out, the text fails
    // The target's error code comes back to the writer, and the text of the failed write is lost:
    // only the prefix sent before it remains.
    EXPECT_EQ(WriteText(&stream, "a\nb\n"), E_FAIL);
    EXPECT_EQ(target.Text(), "> ");
    // The line had started: no second prefix once the target recovers.
    target.FailFrom(-1);
    EXPECT_EQ(WriteText(&stream, "c\n"), S_OK);
    EXPECT_EQ(target.Text(), "> c\n");
}

TEST(XLogStreamTest, TimeStreamStampsEachLine)
{
    QorSetTickSource(&FakeTicks, 1000); // one tick per millisecond
    g_nFakeTicks = 0;
    QorGetMilliseconds(); // the clock starts at 0
    CaptureStream target;
    XTimeStream stream(&target);
    g_nFakeTicks = 42;
    WriteText(&stream, "a\nb");
    // The stamp is taken when a line begins. "b" was begun at 42, so the "c" that finishes it adds
    // no new stamp, and 1234567 first shows on the "d" line.
    g_nFakeTicks = 1234567;
    WriteText(&stream, "c\nd\n");
    // The default format pads the number to seven places, as the expected text shows; a new format
    // applies from the next line begun.
    stream.SetFormat("[%d] ");
    WriteText(&stream, "e\n");
    // The tick source is not tied to this test's objects, so the fake is withdrawn here before
    // other code reads the clock.
    QorSetTickSource(nullptr, 0);
    EXPECT_EQ(target.Text(), "     42 | a\n     42 | bc\n1234567 | d\n[1234567] e\n");
}

TEST(XLogStreamTest, FanOutCopiesWritesInOrder)
{
    XMultiStream* pFanOut = XMultiStream::CreateInstance();
    ASSERT_NE(pFanOut, nullptr);
    pFanOut->AddRef();
    EXPECT_EQ(WriteText(pFanOut, "nobody"), S_OK);

    CaptureStream a, b;
    // A fan-out that held itself would pass each write back to itself without end.
    EXPECT_EQ(pFanOut->AddStream(pFanOut), E_FAIL);
    EXPECT_EQ(pFanOut->AddStream(nullptr), E_FAIL);
    EXPECT_EQ(pFanOut->AddStream(&a), S_OK);
    EXPECT_EQ(pFanOut->AddStream(&b), S_OK);
    EXPECT_EQ(pFanOut->AddStream(&a), S_OK); // twice is allowed
    EXPECT_EQ(WriteText(pFanOut, "x"), S_OK);
    // The list is now a, b, a, so one write reaches a twice.
    EXPECT_EQ(a.Text(), "xx");
    EXPECT_EQ(b.Text(), "x");

    // Removal takes the first occurrence and keeps the order of the rest.
    EXPECT_EQ(pFanOut->RemoveStream(&a), S_OK);
    ASSERT_EQ(pFanOut->GetStreamCount(), 2u);
    EXPECT_EQ(pFanOut->GetStreamAt(0), &b);
    EXPECT_EQ(pFanOut->GetStreamAt(1), &a);
    CaptureStream stranger;
    EXPECT_EQ(pFanOut->RemoveStream(&stranger), E_FAIL);
    EXPECT_EQ(pFanOut->RemoveStream(pFanOut), E_FAIL);

    // The first failure is returned at once; later streams get nothing.
    b.FailFrom(0);
    // The list is now b, a. With the old "xx" cleared, an empty text proves that a was not written
    // to after b failed.
    a.Clear();
    EXPECT_EQ(WriteText(pFanOut, "y"), E_FAIL);
    EXPECT_EQ(a.Text(), "");

    uint32_t nPos = 7;
    EXPECT_EQ(pFanOut->Seek(0, kSeekCurrent, &nPos), E_NOTIMPL);
    EXPECT_EQ(pFanOut->RemoveAllStreams(), S_OK);
    EXPECT_EQ(pFanOut->GetStreamCount(), 0u);
    pFanOut->Release();
}

TEST(XLogStreamTest, NullStreamsDiscard)
{
    XNullStream* pNull = XNullStream::CreateInstance();
    ASSERT_NE(pNull, nullptr);
    pNull->AddRef();
    uint32_t nCount = 0;
    EXPECT_EQ(pNull->Write("abc", 3, &nCount), S_OK);
    EXPECT_EQ(nCount, 3u);
    uint32_t nPos = 9;
    EXPECT_EQ(pNull->Seek(5, kSeekSet, &nPos), S_OK);
    // The position stays 0 even after a seek to 5, since no data is kept.
    EXPECT_EQ(nPos, 0u);
    XStreamStats stats = {};
    EXPECT_EQ(pNull->Stat(&stats), S_OK);
    EXPECT_STREQ(stats.pszName, "null");
    EXPECT_EQ(stats.nSize, 0u);
    EXPECT_EQ(pNull->Read(&nCount, 1, nullptr), E_NOTIMPL);
    pNull->Release();

    // The static one touches no out argument and counts nothing.
    StaticNullStream* pStatic = StaticNullStream::GetInstance();
    EXPECT_EQ(pStatic, StaticNullStream::GetInstance());
    nCount = 77;
    EXPECT_EQ(pStatic->Write("abc", 3, &nCount), S_OK);
    EXPECT_EQ(pStatic->Read(&nPos, 4, &nCount), S_OK);
    EXPECT_EQ(nCount, 77u);
    // The shared instance does not count references: both calls answer 1, so unbalanced pairs
    // cannot destroy it.
    EXPECT_EQ(pStatic->AddRef(), 1u);
    EXPECT_EQ(pStatic->Release(), 1u);
}

TEST(XLogStreamTest, StaticNullStreamIsAKindOfNullStream)
{
    StaticNullStream* pStatic = StaticNullStream::GetInstance();
    IXStream* pStream = pStatic;
    XNullStream* pAsNull = pStatic;
    // Asked through the base pointer, the object still names its own class, whose parent link is
    // what lets the casts below go both ways.
    EXPECT_EQ(pAsNull->GetClass(), &StaticNullStream::c_class);
    EXPECT_EQ(StaticNullStream::c_class.GetParent(), &XNullStream::c_class);

    AssertCatcher catcher;
    EXPECT_EQ(QorCast<XNullStream>(pAsNull), pAsNull);
    EXPECT_EQ(QorCast<StaticNullStream>(pAsNull), pStatic);
    EXPECT_EQ(catcher.Count(), 0u);
    // Reached through its base, it still keeps its own rules.
    uint32_t nCount = 5;
    EXPECT_EQ(pAsNull->Write("abc", 3, &nCount), S_OK);
    EXPECT_EQ(nCount, 5u);
    EXPECT_EQ(pAsNull->Read(&nCount, 1, nullptr), S_OK);
    EXPECT_EQ(pStream->AddRef(), 1u);
    EXPECT_EQ(pStream->Release(), 1u);

    // A plain null stream is not the static one.
    XNullStream* pNull = XNullStream::CreateInstance();
    pNull->AddRef();
    // A cast to a class the object does not have answers null and also reports, so a caller has to
    // check the result.
    EXPECT_EQ(QorCast<StaticNullStream>(pNull), nullptr);
    EXPECT_TRUE(catcher.Saw("IsKindOf"));
    pNull->Release();
}

TEST(XLogStreamTest, NullTargetIsReported)
{
    AssertCatcher catcher;
    XPrefixStream stream(nullptr);
    EXPECT_TRUE(catcher.Saw("pStream != 0"));
    // The null target is reported at construction, and later writes fail with an error instead of
    // going through the null pointer.
    EXPECT_TRUE(XFAILED(stream.Write("a", 1, nullptr)));
}
