/*
 * Drives an awarder by hand through sending, being answered and sending again, with the test in
 * the target's place. Pump lets the awarder send and reads the request page it posted, Answer
 * feeds a result to the open ticket, and States prints the award list in its current order. Time
 * moves only when a test advances the fake clock, and a send needs the clock to be strictly past
 * the next send time, so the exact steps of one millisecond matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xplatform/Impl/AwarderImpl.h"
#include "xplatform/Impl/PortalImpl.h"

using namespace XPlatform;

namespace AwarderImplTest
{
// An awarder of a running portal on the hand-driven clock; the test plays
// the target. The retry delay is the test's own, or absent.
struct Awards
{
    explicit Awards(const char* pszDelay)
    {
        // The matron's configuration has no delay until a target file adds
        // one; the recording portal's bridge loaded the local target's.
        Script::Datum* pConfig = p.matron->GetConfig();
        uint32_t uDelay = 0;
        EXPECT_EQ(Script::ToNumber(pConfig, "player_award_retry_delay", &uDelay), S_OK);
        EXPECT_EQ(uDelay, 5000u) << "the local target's";
        pConfig->RemoveChild("player_award_retry_delay");
        if (pszDelay)
        {
            // A delay of "5000" becomes the script text player_award_retry_delay = 5000; and is
            // loaded like a line of a target file.
            const std::string text = std::string("player_award_retry_delay = ") + pszDelay + ";";
            Script::Datum* pDelay = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "delay");
            pConfig->AddChild(pDelay);
            // Gives up the test's own reference, so pDelay must not be used after this.
            pDelay->Release();
        }
        awarder = new AwarderImpl(p.portal.Get(), 77, "Seventy");
        // Drains the forms left from opening the portal, so that the first Pump sees only what the
        // awarder sends.
        p.Sent();
    }
    // One pump of the portal's awards: send, then read the answer.
    std::string Pump()
    {
        awarder->Send();
        awarder->Poll();
        Handle<DataPageImpl> page = p.Next();
        // The dash means that no page was sent at all, which differs from a page with an empty
        // award list.
        if (!page)
            return "-";
        EXPECT_EQ(page->GetFormCode(), HashName("PortalGivePlayerAwards"));
        EXPECT_EQ(page->MustGetUint64("GamerCode"), 77u);
        return PlatformTest::RecordedPortal::Names(*page, "AwardsList", "AwardName");
    }
    void Answer(Result uResult, std::initializer_list<const char*> names)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(awarder->GetTicket());
        // The answer must carry the id of the open ticket. The Poll after it makes the new states
        // visible on return.
        EXPECT_TRUE(p.Ticket(awarder->GetTicket()->GetId(), uResult, "AwardDataItem", "AwardName", names));
        awarder->Poll();
    }
    std::string States() const
    {
        // In these tests 0 stands for a failed award, 1 for one not yet confirmed and 2 for a
        // confirmed one. New awards stand at the front.
        std::string states;
        for (const AwarderImpl::Award& award : awarder->GetAwards())
            states += award.name + "=" + std::to_string(award.uState) + ";";
        return states;
    }
    PlatformTest::FakeClock clock;
    PlatformTest::RecordedPortal p;
    Handle<AwarderImpl> awarder;
};

TEST(AwarderImpl, SameNameQueuedOnceEvenAfterConfirmation)
{
    Awards a(nullptr);
    EXPECT_EQ(a.Pump(), "-") << "nothing to send";
    a.awarder->AddAward("GamerPic1");
    a.awarder->AddAward("GamerPic1");
    EXPECT_EQ(a.awarder->GetNextSendTime(), 0u);
    EXPECT_EQ(a.Pump(), "-") << "the clock is not past 0 yet";
    a.clock.Advance(1);
    EXPECT_EQ(a.Pump(), "GamerPic1;");
    a.Answer(kResult_Success, {"GamerPic1"});
    EXPECT_EQ(a.States(), "GamerPic1=2;");
    EXPECT_EQ(a.awarder->GetNextSendTime(), AwarderImpl::kNever);
    EXPECT_FALSE(a.awarder->GetTicket());
    // The confirmed award stays in the list, so its name is still found and nothing is queued.
    a.awarder->AddAward("GamerPic1");
    a.clock.Advance(10);
    EXPECT_EQ(a.Pump(), "-");
    EXPECT_EQ(a.States(), "GamerPic1=2;");

    // Sent again, all of them, when the platform asks.
    a.awarder->AddAward("GamerPic2");
    a.clock.Advance(1);
    EXPECT_EQ(a.Pump(), "GamerPic2;");
    a.Answer(kResult_Success, {"GamerPic2"});
    a.awarder->ResendAll();
    a.clock.Advance(1);
    EXPECT_EQ(a.Pump(), "GamerPic2;GamerPic1;") << "newest first";
}

TEST(AwarderImpl, AwardsAddedInFlightGoAfterTheDelay)
{
    Awards a("5000");
    a.awarder->AddAward("A");
    a.clock.Advance(1);
    EXPECT_EQ(a.Pump(), "A;");
    a.awarder->AddAward("B");
    // A was sent at 1 and is answered at 101. With the delay of 5000 the next send time is 5101,
    // so the Pump at 5101 gives nothing and the one at 5102 sends B.
    a.clock.Advance(100);
    EXPECT_EQ(a.Pump(), "-") << "one request at a time";
    a.Answer(kResult_Success, {"A"});
    EXPECT_EQ(a.States(), "B=1;A=2;");
    a.clock.Advance(5000);
    EXPECT_EQ(a.Pump(), "-");
    a.clock.Advance(1);
    EXPECT_EQ(a.Pump(), "B;");
    // An answer that names nothing leaves the states, and the award goes
    // again after the delay.
    a.Answer(kResult_Success, {});
    EXPECT_EQ(a.States(), "B=1;A=2;");
    // The answer came at 5102, so 10103 is the first moment past the delay.
    a.clock.Advance(5001);
    EXPECT_EQ(a.Pump(), "B;");
}

TEST(AwarderImpl, FailedAwardsGoBehindAndAgainPastTheAnswer)
{
    Awards a(nullptr);
    for (const char* psz : {"A", "B", "C", "D"})
        a.awarder->AddAward(psz);
    a.clock.Advance(1);
    EXPECT_EQ(a.Pump(), "D;C;B;A;");
    // The list D, C, B, A is split into C, A and D, B. Without a configured delay the next send
    // time is the answer's own time.
    a.Answer(kResult_Failure, {"D", "B"});
    EXPECT_EQ(a.States(), "C=1;A=1;D=0;B=0;") << "failed ones behind, each group in its order";
    EXPECT_EQ(a.Pump(), "-") << "not yet past the answer's time";
    a.clock.Advance(1);
    EXPECT_EQ(a.Pump(), "C;A;D;B;");
    EXPECT_EQ(a.States(), "C=1;A=1;D=1;B=1;");
}
} // namespace AwarderImplTest
