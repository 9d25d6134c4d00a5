// The shared views of the state audit, with this test playing the audit
// process's part on the views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "grubs/framework/AuditViews.h"
#include "support/AssertCatcher.h"

// Inside the audit's namespace: its names read as they stand, without
// leaking into the other tests of a unity batch.
namespace Audit
{
namespace
{
// Counts the calls that reach the sleep hook. With CountSleep installed no time passes, so a wait
// that runs to its limit finishes at once and the tests can compare the exact number of sleeps.
uint32_t g_uSleeps = 0;
void CountSleep(uint32_t)
{
    ++g_uSleeps;
}

class AuditViewsTest : public ::testing::Test
{
protected:
    // Each test opens its own pair of shared objects. The process id keeps test processes running
    // at the same time apart, and the counter keeps tests within one process apart, so no test
    // finds views another one filled.
    void SetUp() override
    {
        static uint32_t s_uCount = 0;
        std::string base = "/AuditViewsTest-" + std::to_string(getpid()) + "-" + std::to_string(++s_uCount);
        ASSERT_EQ(g_Files[kFile_Save].Open((base + "-save").c_str()), S_OK);
        ASSERT_EQ(g_Files[kFile_Load].Open((base + "-load").c_str()), S_OK);
        // Channels start active, so a test that later reads 0 for one knows that the failing call
        // switched it off.
        std::memset(g_ActiveChannels, 1, sizeof(g_ActiveChannels));
        g_bEnded = false;
        g_uSleeps = 0;
        SetSleepHook(CountSleep);
    }
    void TearDown() override
    {
        // The hook and the view pointers are globals that outlive the fixture. The pointers refer
        // to views inside g_Files, so they are cleared before the files are closed.
        SetSleepHook(nullptr);
        std::memset(g_ReadViews, 0, sizeof(g_ReadViews));
        std::memset(g_SaveViews, 0, sizeof(g_SaveViews));
        std::memset(g_ActiveChannels, 0, sizeof(g_ActiveChannels));
        g_bEnded = false;
        for (File& rFile : g_Files)
            rFile.Close();
    }
    // Plays the audit process: fills a pending view with data and a link.
    static void Fill(View& rView, const std::string& data, uint32_t uLink, uint32_t uSize = 0)
    {
        std::memcpy(rView.GetBase() + kHeaderBytes, data.data(), data.size());
        rView.SetWord(kSizeOffs, uSize ? uSize : kHeaderBytes + static_cast<uint32_t>(data.size()));
        rView.SetWord(kLinkOffs, uLink);
        rView.SetWord(kLockOffs, kLock_Done);
    }
};
} // namespace

TEST_F(AuditViewsTest, MappedViewsStartCleared)
{
    File& rFile = g_Files[kFile_Save];
    EXPECT_TRUE(rFile.IsOpen());
    for (uint32_t i = 0; i < kViewCount; ++i)
    {
        View& rView = rFile.GetView(i);
        EXPECT_EQ(rView.GetWord(kLinkOffs), kNoAddr);
        EXPECT_EQ(rView.GetAddr(), kNoAddr);
        EXPECT_EQ(rView.GetSize(), kHeaderBytes);
        EXPECT_EQ(rView.GetLock(), kLock_Free);
    }
    // Views of one object share its memory: what one mapping of view 1
    // writes, the object holds at 256 KB.
    File other;
    ASSERT_EQ(other.Open(rFile.GetName().c_str()), S_OK);
    other.GetView(1).SetWord(kAddrOffs, 42);
    EXPECT_EQ(rFile.GetView(1).GetAddr(), 42u);
}

TEST_F(AuditViewsTest, ClaimingAWriteViewClearsDoneViewsOnTheWay)
{
    File& rFile = g_Files[kFile_Save];
    // Two finished views stand in the way of the claim. It takes view 0 and stops there, so view 1
    // must still be marked done afterwards.
    for (uint32_t i : {0u, 1u})
    {
        rFile.GetView(i).SetWord(kAddrOffs, i * kViewBytes);
        rFile.GetView(i).SetWord(kLockOffs, kLock_Done);
    }
    View* pView = rFile.ClaimWriteView(5 * kViewBytes);
    EXPECT_EQ(pView, &rFile.GetView(0));
    EXPECT_EQ(pView->GetAddr(), 5 * kViewBytes);
    EXPECT_EQ(pView->GetLock(), kLock_Free);
    EXPECT_EQ(rFile.GetView(1).GetLock(), kLock_Done);

    // Sixteen claims take every view; the seventeenth finds none.
    for (uint32_t i = 1; i < kViewCount; ++i)
        EXPECT_NE(rFile.ClaimWriteView((6 + i) * kViewBytes), nullptr);
    // A claimed view has the same free lock as an unused one, as checked above for view 0. What
    // sets it apart is its address, which is no longer kNoAddr.
    EXPECT_EQ(rFile.ClaimWriteView(99 * kViewBytes), nullptr);
    AssertCatcher catcher;
    EXPECT_EQ(ClaimReadView(kFile_Save, 0), nullptr);
    EXPECT_TRUE(catcher.Saw("(File == kFile_Load) || (File == kFile_Twin)"));
}

TEST_F(AuditViewsTest, AWriteThatOverflowsAViewHandsItOverAndGoesOn)
{
    // The channel's first view sits at address 0. Addresses below kChannelCount views are left for
    // the channels' first views, so the next one handed out starts right after them. SetUp doesn't
    // set g_NextAddr, so the test has to.
    g_SaveViews[0] = ClaimWriteView(0);
    g_NextAddr = kChannelCount * kViewBytes;
    // A view holds 262144 - 16 = 262128 bytes of data, so 262200 bytes fill one and leave 72 for
    // the next. The pattern repeats only every 256 bytes, and 262128 is no multiple of that, so a
    // second view filled from the start of the data again would fail the compare.
    std::vector<uint8_t> data(262200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13);
    // Kept here because WriteChannel puts the following view into g_SaveViews[0].
    View* pFirst = g_SaveViews[0];
    ASSERT_EQ(WriteChannel(0, data.data(), static_cast<uint32_t>(data.size())), S_OK);
    EXPECT_EQ(pFirst->GetSize(), kViewBytes);
    EXPECT_EQ(pFirst->GetWord(kLinkOffs), kChannelCount * kViewBytes);
    EXPECT_EQ(pFirst->GetLock(), kLock_Pend);
    View* pSecond = g_SaveViews[0];
    ASSERT_NE(pSecond, pFirst);
    EXPECT_EQ(pSecond->GetAddr(), kChannelCount * kViewBytes);
    EXPECT_EQ(pSecond->GetSize(), kHeaderBytes + 72);
    // Only a full view is handed over; this one has room left and stays with the writer.
    EXPECT_EQ(pSecond->GetLock(), kLock_Free);
    EXPECT_EQ(g_NextAddr, (kChannelCount + 1) * kViewBytes);
    EXPECT_EQ(std::memcmp(pSecond->GetBase() + kHeaderBytes, data.data() + 262128, 72), 0);

    // Without a view to go on in, the channel fails and goes inactive.
    std::memset(g_SaveViews, 0, sizeof(g_SaveViews));
    EXPECT_EQ(WriteChannel(1, data.data(), 1), E_FAIL);
    EXPECT_EQ(g_ActiveChannels[kFile_Save][1], 0);
}

TEST_F(AuditViewsTest, AWaitChecksTheFilledView)
{
    // The view under test lies at 2 * kViewBytes. Its size must cover the 16 header bytes and stay
    // within 262144, so 15 and 262145 fall just outside either end. A link must point past the
    // view itself, so a chain can only move forward; kNoAddr is accepted as the end of one.
    struct Case
    {
        const char* pszWhat;
        uint32_t uSize;
        uint32_t uLink;
        HRESULT hExpected;
    } cases[] = {
        {"size 15", 15, kNoAddr, E_FAIL},
        {"size 262145", 262145, kNoAddr, E_FAIL},
        {"a link below the view", 20, kViewBytes, E_FAIL},
        {"no link", 20, kNoAddr, S_OK},
        {"a link after the view", kViewBytes, 9 * kViewBytes, S_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        View* pView = ClaimReadView(kFile_Load, 2 * kViewBytes);
        ASSERT_NE(pView, nullptr);
        Fill(*pView, "", c.uLink, c.uSize);
        EXPECT_EQ(pView->Wait(), c.hExpected);
        if (c.hExpected == S_OK)
        {
            // The limit is counted from the base and not from the data, as the size includes the
            // header.
            EXPECT_EQ(pView->GetLimit(), pView->GetBase() + c.uSize);
        }
        pView->Clear();
    }
    // The views were filled before the wait, so neither the good nor the bad ones cost a sleep: a
    // bad header fails at once and isn't tried again.
    EXPECT_EQ(g_uSleeps, 0u);

    // Never answered: 50 sleeps, then a failure.
    View* pView = ClaimReadView(kFile_Load, 0);
    EXPECT_EQ(pView->Wait(), E_FAIL);
    EXPECT_EQ(g_uSleeps, 50u);
}

TEST_F(AuditViewsTest, ReadsFollowTheChainAndEndWithIt)
{
    // Two linked views hold 10 and 6 bytes. Slot 0 of the channel is the view being read and slot
    // 1 the one its link names, which can be claimed only once the first has been filled.
    View* pFirst = ClaimReadView(kFile_Load, 0);
    Fill(*pFirst, "0123456789", 5 * kViewBytes);
    ASSERT_EQ(pFirst->Wait(), S_OK);
    g_ReadViews[kFile_Load][0][0] = pFirst;
    g_ReadViews[kFile_Load][0][1] = ClaimReadView(kFile_Load, pFirst->GetLink());
    ASSERT_NE(g_ReadViews[kFile_Load][0][1], nullptr);
    Fill(*g_ReadViews[kFile_Load][0][1], "abcdef", kNoAddr);

    char aBuffer[32] = {};
    ASSERT_EQ(ReadChannel(0, kFile_Load, aBuffer, 4), S_OK);
    // Crosses from one view into the next: 6 bytes, "456789", are left in the first, and "ab"
    // comes from the second.
    ASSERT_EQ(ReadChannel(0, kFile_Load, aBuffer + 4, 8), S_OK);
    EXPECT_EQ(std::string(aBuffer, 12), "0123456789ab");
    // The first view was read to its end and freed.
    EXPECT_EQ(pFirst->GetAddr(), kNoAddr);
    EXPECT_EQ(pFirst->GetLock(), kLock_Free);
    EXPECT_FALSE(g_bEnded);
    // The last view of the chain runs out: the stream has ended.
    EXPECT_EQ(ReadChannel(0, kFile_Load, aBuffer, 5), E_FAIL);
    // Five bytes were asked for and four were left. These are still copied out although the call
    // fails.
    EXPECT_EQ(std::string(aBuffer, 4), "cdef");
    EXPECT_TRUE(g_bEnded);
    EXPECT_EQ(g_ActiveChannels[kFile_Load][0], 0);
}

TEST_F(AuditViewsTest, TheCommandLineNamesOnlyWhatIsThere)
{
    const ReportConfig none;
    // The empty names and the default report settings must add no option. Comparing the whole list
    // also pins the order and rules out extras, and 0x1234 comes out padded to eight digits.
    std::vector<std::string> args = BuildCommandLine("./audit", "/q", "/l", "/data/l.aud", "", "", "", "", false, 0x1234, none);
    const std::vector<std::string> expected = {"./audit", "-term", "/q", "-load", "/l", "/data/l.aud", "-views", "16", "-bytes", "262144",
                                               "-link_offs", "0", "-size_offs", "2", "-addr_offs", "1", "-lock_offs", "3", "-lock_pend",
                                               "1", "-lock_done", "2", "-bind", "0x00001234"};
    EXPECT_EQ(args, expected);

    ReportConfig reports;
    reports.m_StoragePath = "/reports";
    reports.m_MailServer = "mail.example";
    args = BuildCommandLine("./audit", "/q", "", "", "/t", "/a b/t.aud", "/s", "/s.aud", true, 1, reports);
    // Compares by content, as the elements are std::string. These checks look for presence only,
    // not for order.
    auto Has = [&](const char* psz) { return std::find(args.begin(), args.end(), psz) != args.end(); };
    EXPECT_TRUE(Has("-quiet"));
    EXPECT_TRUE(Has("/a b/t.aud")); // a path with a blank stays one argument
    EXPECT_TRUE(Has("-save"));
    EXPECT_FALSE(Has("-load"));
    EXPECT_TRUE(Has("/reports"));
    EXPECT_TRUE(Has("mail.example"));
    EXPECT_FALSE(Has("-src_email"));
    EXPECT_FALSE(Has("-logfile_path"));
}
} // namespace Audit
