/*
 * Checks how queued achievements are gathered per gamer, sent, confirmed by name, retried and read
 * back, and when a portal's end clears them. Each test makes a Book, queues awards through free
 * functions, pumps, and answers the recorded requests through their tickets. The records are
 * reached without an object, so the Book's members only drive the clock and play the target.
 * Answers take effect at the next pump, so a test pumps before it looks at the states.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "xplatform/Targ/Local/PortalAchievements.h"

using namespace XPlatform;

namespace PortalAchievementsTest
{
// The bookkeeping of a running portal on the hand-driven clock, the test
// playing the target; the retry delay is the local target's (5000 ms).
struct Book
{
    Book() { p.Sent(); }
    // One pump of the bookkeeping; the award requests it sent, as
    // "<gamer>:<names>".
    std::string Pump()
    {
        // One pump may send several pages, so the loop drains them all in the order sent. Pages of
        // other forms are passed over without a trace in the text.
        PortalAchievements::Pump();
        std::string sent;
        for (Handle<DataPageImpl> page = p.Next(); page; page = p.Next())
        {
            if (page->GetFormCode() == HashName("PortalAwardAchievements"))
                sent += std::to_string(page->MustGetUint64("GamerCode")) + ":" +
                        PlatformTest::RecordedPortal::Names(*page, "AchievementsData", "AchievementName") + " ";
            else if (page->GetFormCode() == HashName("PortalReadAchievements"))
                sent += "read" + std::to_string(page->MustGetUint64("GamerCode")) + " ";
        }
        return sent;
    }
    const PortalAchievements::Record& Record(size_t uIndex) const { return PortalAchievements::GetRecords()[uIndex]; }
    // The states as "name=state;" in the record's order: 1 is queued or not yet confirmed, 2 is
    // confirmed, 0 is left by a failed request.
    std::string States(size_t uIndex) const
    {
        std::string states;
        for (const PortalAchievements::Item& item : Record(uIndex).items)
            states += item.name + "=" + std::to_string(item.uState) + ";";
        return states;
    }
    // Declared before the portal, so the clock is made first and destroyed last.
    PlatformTest::FakeClock clock;
    PlatformTest::RecordedPortal p;
};

TEST(PortalAchievements, AwardsSentTogetherAndConfirmedByName)
{
    Book b;
    QueueGamerAchievement(5, "Alpha");
    QueueGamerAchievement(5, "Beta");
    QueueGamerAchievement(5, "Alpha");
    QueueGamerAchievement(5, "");
    QueueGamerAchievement(6, "Gamma");
    EXPECT_EQ(PortalAchievements::GetRecords().size(), 2u);
    EXPECT_EQ(b.States(0), "Alpha=1;Beta=1;") << "once, in award order";
    b.clock.Advance(1);
    EXPECT_EQ(b.Pump(), "5:Alpha;Beta; 6:Gamma; ");
    EXPECT_EQ(b.Pump(), "") << "one request per gamer in flight";

    ASSERT_TRUE(b.Record(0).awardTicket);
    // The answer succeeds but names Beta alone: Alpha stays at 1 and is sent again later, without
    // Beta.
    EXPECT_TRUE(b.p.Ticket(b.Record(0).awardTicket->GetId(), kResult_Success, "AchievementsDataItem", "AchievementName",
                           {"Beta"}));
    EXPECT_TRUE(b.p.Ticket(b.Record(1).awardTicket->GetId(), kResult_Failure, "AchievementsDataItem", "AchievementName",
                           {"Gamma"}));
    EXPECT_EQ(b.Pump(), "");
    EXPECT_EQ(b.States(0), "Alpha=1;Beta=2;");
    EXPECT_EQ(b.States(1), "Gamma=0;");
    EXPECT_FALSE(b.Record(0).awardTicket);
    // The delay has to be exceeded: nothing goes at exactly 5000 ms, both requests go at 5001.
    b.clock.Advance(5000);
    EXPECT_EQ(b.Pump(), "") << "the retry delay";
    b.clock.Advance(1);
    EXPECT_EQ(b.Pump(), "5:Alpha; 6:Gamma; ");
    EXPECT_TRUE(b.p.Ticket(b.Record(0).awardTicket->GetId(), kResult_Success, "AchievementsDataItem", "AchievementName",
                           {"Alpha"}));
    b.Pump();
    EXPECT_EQ(b.Record(0).uNextSend, PortalAchievements::kNever) << "all confirmed";

    // A resend takes the confirmed ones too.
    EXPECT_TRUE(b.p.Deliver(b.p.Page("PortalResendAchievements")));
    b.clock.Advance(1);
    // Gamma is absent because gamer 6's second request was not answered.
    EXPECT_EQ(b.Pump(), "5:Alpha;Beta; ");
}

TEST(PortalAchievements, ReadsWhatTheGamerHolds)
{
    Book b;
    EXPECT_TRUE(b.p.Insert(10, 1, "Ten"));
    EXPECT_EQ(b.Pump(), "read10 ");
    PortalAchievements::ReadForGamer(10);
    EXPECT_EQ(b.Pump(), "") << "one read in flight";
    EXPECT_EQ(b.Record(0).uNextSend, PortalAchievements::kNever);
    QueueGamerAchievement(10, "Alpha");
    EXPECT_TRUE(b.p.Ticket(b.Record(0).readTicket->GetId(), kResult_Success, "AchievementsDataItem", "AchievementName",
                           {"Alpha", "Held"}));
    b.clock.Advance(1);
    EXPECT_EQ(b.Pump(), "10:Alpha; ") << "sent before the read's answer is taken";
    // Alpha is confirmed by the read although its own award request is unanswered, and Held gets
    // an item without having been queued.
    EXPECT_EQ(b.States(0), "Alpha=2;Held=2;");
    EXPECT_FALSE(b.Record(0).readTicket);
}

TEST(PortalAchievements, OnlyItsOwnPortalDetaches)
{
    Book b;
    QueueGamerAchievement(5, "Alpha");
    PortalImpl other;
    PortalAchievements::Detach(&other);
    EXPECT_EQ(PortalAchievements::GetPortal(), b.p.portal.Get());
    EXPECT_EQ(PortalAchievements::GetRecords().size(), 1u);
    b.p.portal->Kill();
    EXPECT_EQ(PortalAchievements::GetPortal(), nullptr);
    EXPECT_EQ(PortalAchievements::GetRecords().size(), 0u);
    // Moves past the send time, so that the missing portal is what holds Beta back.
    b.clock.Advance(1);
    QueueGamerAchievement(5, "Beta");
    EXPECT_EQ(b.Pump(), "") << "nothing goes without a portal";
}
} // namespace PortalAchievementsTest
