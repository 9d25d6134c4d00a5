/*
 * Runs a finder through its whole life against a recorded portal, with the test sending the
 * answers that the target would send. Search opens the finder in its constructor and kills it in
 * its destructor, so a test body in between delivers notices and checks the matches, the result
 * and the change counter. Nothing moves until the matron is pumped, so steps come as an action, a
 * pump, then a check.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/FinderImpl.h"

using namespace XPlatform;
using PlatformTest::RecordedPortal;

namespace FinderImplTest
{
// A finder on a running portal, the test playing the target.
struct Search : RecordedPortal
{
    explicit Search(bool bGamers = true, const char* pszForm = "FinderDiscoverReq")
    {
        // Stays empty when bGamers is false, which lets a test open a finder that searches for
        // nobody.
        std::vector<Handle<GamerImpl>> gamers;
        if (bGamers)
        {
            EXPECT_TRUE(Insert(10, 1, "Ten"));
            EXPECT_TRUE(Insert(20, 2, "Twenty"));
            gamers = portal->GetGamers();
        }
        // Drops the pages recorded so far, so that the next page a test reads is the finder's own
        // open request.
        Sent();
        finder = new FinderImpl;
        finder->Setup(gamers, Page(pszForm), portal.Get());
        finder->Open();
        matron->Pump();
    }
    ~Search()
    {
        // The handle is used without a null check, so a test that resets finder must put another
        // one in before it ends. An open finder does not end on Kill alone: it sends a kill
        // request and waits for the acknowledgement. That answer is given inside the pumping loop,
        // because the request may turn up only after a pump.
        finder->Kill();
        PumpUntil([&] {
            for (Handle<DataPageImpl> page = Next(); page; page = Next())
                if (page->GetFormCode() == HashName("FinderKillReq"))
                    Answer("FinderKillAck", kResult_Success);
            return finder->IsEnded();
        });
        finder.Reset();
    }
    // True only if the acknowledgement was taken and the finder is running after the pump. If
    // nobody takes it, the pump is skipped.
    bool Run() { return Answer("FinderOpenAck", kResult_Running) && (matron->Pump(), finder->GetResult() == kResult_Running); }
    // A match notice; a null page for a name left empty.
    bool Match(const char* pszForm, uint64_t uCode, const char* pszTarget = nullptr, const char* pszApplet = nullptr)
    {
        Handle<DataPageImpl> page = Page(pszForm);
        page->MustSetUint64("ConfabCode", uCode);
        // A remove notice names its match by code alone. Insert and update set both pages even
        // when null, which is how an update can clear a page.
        if (page->GetFormCode() != HashName("FinderRemoveMatch"))
        {
            page->MustSetPage("TargetMatchData", pszTarget ? Page(pszTarget) : Handle<DataPageImpl>());
            page->MustSetPage("AppletMatchData", pszApplet ? Page(pszApplet) : Handle<DataPageImpl>());
        }
        return Deliver(page);
    }
    // Joins the codes in list order, so one comparison such as "7;9;" checks the content, the
    // order and the absence of duplicates.
    std::string Codes() const
    {
        std::string codes;
        for (const Handle<MatchImpl>& match : finder->GetMatches())
            codes += std::to_string(match->GetConfabCode()) + ";";
        return codes;
    }
    Handle<FinderImpl> finder;
};

// The request page is passed in with nothing but its form chosen, and GamerList is filled from the
// gamers given to Setup, in their order. That is why element 1 must be gamer 20. With no gamers
// the list can still be read and is empty.
TEST(FinderImpl, RequestCarriesTheSearchingGamers)
{
    for (const bool bGamers : {true, false})
    {
        Search s(bGamers, "FinderAnnounceReq");
        Handle<DataPageImpl> open = s.Next();
        ASSERT_TRUE(open);
        EXPECT_EQ(open->GetFormCode(), HashName("FinderAnnounceReq")) << "the caller's own request goes out";
        EXPECT_EQ(RecordedPortal::Names(*open, "GamerList", "GamerName"), bGamers ? "Ten;Twenty;" : "");
        const HandleVector<ObjectImpl> list = open->MustGetVector("GamerList");
        if (bGamers)
        {
            EXPECT_EQ(static_cast<const DataPageImpl*>(list[1].Get())->MustGetUint64("GamerCode"), 20u);
        }
        EXPECT_EQ(s.portal->GetChildCount(), 1u);
        EXPECT_EQ(s.finder->GetResult(), kResult_Pending);
        EXPECT_TRUE(s.Run());
        EXPECT_FALSE(s.finder->IsAutoConfab()) << "the local target's setting";
    }
}

// The list of matches as the target changes it, a table of notices with the
// list and the change counter after each.
TEST(FinderImpl, MatchNotices)
{
    // The rows build on one another, so their order matters. The counter is 1 when the first row
    // starts, and five of the eight rows change something, which brings it to 6.
    Search s;
    ASSERT_TRUE(s.Run());
    struct
    {
        const char* pszForm;
        uint64_t uCode;
        const char* pszApplet;
        const char* pszCodes;
        uint32_t uChanges;
    } const aCases[] = {
        {"FinderInsertMatch", 7, "ConfabMatchData", "7;", 2},
        {"FinderInsertMatch", 9, "ConfabMatchData", "7;9;", 3},
        {"FinderInsertMatch", 7, nullptr, "7;9;", 3},          // a known code changes nothing
        {"FinderUpdateMatch", 5, "ConfabMatchData", "7;9;", 3}, // an absent code too
        {"FinderRemoveMatch", 5, nullptr, "7;9;", 3},
        {"FinderUpdateMatch", 7, nullptr, "7;9;", 4},           // clears the game's page
        {"FinderRemoveMatch", 7, nullptr, "9;", 5},
        {"FinderInsertMatch", 7, nullptr, "9;7;", 6},           // in order of arrival
    };
    for (const auto& c : aCases)
    {
        // Match returns true for the ignored rows as well: the finder takes a notice about a known
        // or absent code, and simply leaves its list and counter alone.
        EXPECT_TRUE(s.Match(c.pszForm, c.uCode, "FinderGamerElem", c.pszApplet)) << c.pszForm;
        EXPECT_EQ(s.Codes(), c.pszCodes) << c.pszForm << " " << c.uCode;
        EXPECT_EQ(s.finder->GetChangeCount(), c.uChanges) << c.pszForm << " " << c.uCode;
    }
    // Code 9 is first because 7 was removed and came back behind it. The handle taken here is also
    // what keeps the match alive after the finder is gone.
    const Handle<MatchImpl> nine = s.finder->GetMatches()[0];
    EXPECT_TRUE(nine->GetAppletMatchData());
    EXPECT_EQ(nine->GetTargetMatchData()->GetFormCode(), HashName("FinderGamerElem"));
    EXPECT_EQ(nine->PeekTargetMatchData(), nine->GetTargetMatchData().Get());
    EXPECT_EQ(nine->GetInvitedGamerCode(), 0u);
    EXPECT_FALSE(s.finder->GetMatches()[1]->GetAppletMatchData()) << "inserted without a game page";
    EXPECT_TRUE(nine->IsKindOf(kClassId_Match) && nine->IsKindOf(kClassId_Object) && !nine->IsKindOf(kClassId_Method));
    EXPECT_TRUE(s.finder->IsKindOf(kClassId_Finder) && s.finder->IsKindOf(kClassId_Method));

    // The finder dies: the counter moves once, the matches stay with it and
    // with their holders.
    s.Sent();
    s.finder->Kill();
    s.matron->Pump();
    Handle<DataPageImpl> kill = s.Next();
    ASSERT_TRUE(kill);
    EXPECT_EQ(kill->GetFormCode(), HashName("FinderKillReq"));
    EXPECT_TRUE(s.Answer("FinderKillAck", kResult_Success));
    s.matron->Pump();
    ASSERT_TRUE(s.finder->IsEnded());
    // One step on from the 6 that the table ended with.
    EXPECT_EQ(s.finder->GetChangeCount(), 7u);
    EXPECT_EQ(s.Codes(), "9;7;");
    s.finder.Reset();
    EXPECT_EQ(nine->GetConfabCode(), 9u);
    EXPECT_TRUE(nine->GetTargetMatchData());
    s.finder = new FinderImpl; // the fixture's end kills an unopened finder
}

// An open acknowledgement with no wait armed is ignored, and the ticker
// fails a finder the target never answers.
TEST(FinderImpl, LateOpenAcknowledgementIgnored)
{
    // Declared before the Search so that it is in place when the finder opens, and is destroyed
    // only after the Search's destructor has done its last pumping.
    PlatformTest::FakeClock clock;
    Search s;
    // One millisecond past the limit, with no acknowledgement given.
    clock.Advance(MethodImpl::kTickerMs + 1);
    s.PumpUntil([&] { return s.finder->IsEnded(); });
    EXPECT_EQ(s.finder->GetResult(), kResult_Expired);
    EXPECT_EQ(s.finder->GetChangeCount(), 2u) << "once at the end";
    EXPECT_FALSE(s.Answer("FinderOpenAck", kResult_Running)) << "taken by nobody";
    EXPECT_EQ(s.finder->GetResult(), kResult_Expired);
}

// A stop from the target ends the finder without a kill request.
TEST(FinderImpl, StopFromTheTarget)
{
    // The result carried by the stop becomes the finder's own, so both a success and a failure are
    // tried.
    for (const Result uResult : {kResult_Success, kResult_Failure})
    {
        Search s;
        ASSERT_TRUE(s.Run());
        EXPECT_TRUE(s.Answer("FinderStopRst", uResult));
        s.PumpUntil([&] { return s.finder->IsEnded(); });
        EXPECT_EQ(s.Sent(), "") << "no kill request after a stop";
        EXPECT_FALSE(s.Next());
        EXPECT_EQ(s.finder->GetResult(), uResult);
    }
}

// Given a null request, Setup reports an assertion and leaves the finder unattached: it has no
// matron, and the portal does not count it as a child. Search is not used here because it would go
// on to open the finder.
TEST(FinderImpl, SetupWithoutPortalOrRequest)
{
    RecordedPortal p;
    AssertCatcher asserts;
    Handle<FinderImpl> lost(new FinderImpl);
    lost->Setup({}, Handle<DataPageImpl>(), p.portal.Get());
    EXPECT_TRUE(asserts.Saw("Portal != 0"));
    EXPECT_EQ(lost->GetMatron(), nullptr);
    EXPECT_EQ(p.portal->GetChildCount(), 0u);
}
} // namespace FinderImplTest
