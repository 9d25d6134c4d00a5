/*
 * Checks which changes to a gamer are told to its portal and which only move its own state and
 * change counter. A recorded portal collects the pages that the gamer sends, and Notices turns the
 * involvement pages into short text that a test can compare. Constructing a gamer on a portal
 * already sends one notice, so tests read or drop it before they look for anything else.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/PortalImpl.h"

using namespace XPlatform;

namespace GamerImplTest
{
// The involvement notices the gamer pushed since the last call, as masks.
std::string Notices(PlatformTest::RecordedPortal& p)
{
    // Empties the whole queue, and pages of other forms are dropped unseen, so read any such page
    // with Next before calling this. Each notice becomes mask@gamer, so "6@5;" is mask 6 for gamer
    // 5.
    std::string masks;
    for (Handle<DataPageImpl> page = p.Next(); page; page = p.Next())
        if (page->GetFormCode() == HashName("TargetUpdateInvolved"))
            masks += std::to_string(page->MustGetUint32("Involved")) + "@" +
                     std::to_string(page->MustGetUint64("GamerCode")) + ";";
    return masks;
}

// Each involvement type is one bit: Active gives 1, OnlineMenus 2 and OnlineMatch 4. A notice
// holds the full mask after the change, not the bit that changed.
TEST(GamerImpl, InvolvementNoticesCarryTheWholeMask)
{
    PlatformTest::RecordedPortal p;
    Handle<GamerImpl> gamer(new GamerImpl(p.portal.Get(), 5, "", p.bridge->GetLogins()[0]));
    EXPECT_EQ(Notices(p), "0@5;") << "told at construction";
    EXPECT_STREQ(gamer->GetNameText(), "");
    EXPECT_EQ(gamer->GetResult(), kResult_Pending);
    EXPECT_EQ(gamer->GetChangeCount(), 1u);
    EXPECT_EQ(gamer->GetAwarder()->GetName(), "");

    gamer->InsertInvolved(kInvolvedType_OnlineMenus);
    gamer->InsertInvolved(kInvolvedType_OnlineMenus);
    EXPECT_EQ(Notices(p), "2@5;") << "added twice, told once";
    EXPECT_EQ(gamer->GetChangeCount(), 2u);
    // From mask 2, adding the match gives 2 + 4 = 6, and removing the menus leaves 4. The last two
    // removals find their bits already clear, so they send nothing and the counter goes only from
    // 2 to 4.
    gamer->InsertInvolved(kInvolvedType_OnlineMatch);
    gamer->RemoveInvolved(kInvolvedType_OnlineMenus);
    gamer->RemoveInvolved(kInvolvedType_OnlineMenus);
    gamer->RemoveInvolved(kInvolvedType_Active);
    EXPECT_EQ(Notices(p), "6@5;4@5;");
    EXPECT_TRUE(gamer->IsInvolved(kInvolvedType_OnlineMatch));
    EXPECT_FALSE(gamer->IsInvolved(kInvolvedType_OnlineMenus));
    EXPECT_EQ(gamer->GetChangeCount(), 4u);

    // Bans change the mask and the counter, and tell nobody.
    EXPECT_TRUE(gamer->Insert_Ban(kBanType_TooYoung));
    EXPECT_FALSE(gamer->Insert_Ban(kBanType_TooYoung));
    EXPECT_FALSE(gamer->Remove_Ban(kBanType_NoAvatars)) << "a clear bit stays clear";
    // An out of range type is refused, with the mask and the counter left alone.
    EXPECT_FALSE(gamer->Insert_Ban(8));
    EXPECT_TRUE(gamer->TestBan(kBanType_TooYoung));
    EXPECT_EQ(gamer->GetBanMask(), 1u << kBanType_TooYoung);
    // Of the four ban calls only the first changed a bit, hence a single step from 4.
    EXPECT_EQ(gamer->GetChangeCount(), 5u);
    gamer->SetName("Five");
    EXPECT_EQ(gamer->GetName(), "Five");
    EXPECT_EQ(gamer->GetChangeCount(), 6u);
    EXPECT_EQ(Notices(p), "");
}

// A final result is kept and ends the gamer's link to its portal.
TEST(GamerImpl, FinalResultKeptAndPortalLinkCleared)
{
    PlatformTest::RecordedPortal p;
    Handle<GamerImpl> gamer(new GamerImpl(p.portal.Get(), 5, "Five", {}));
    Notices(p);
    // Running is not final, so the portal link must survive it.
    gamer->SetResult(kResult_Running);
    EXPECT_EQ(gamer->GetPortal(), p.portal.Get());
    gamer->SetResult(kResult_Success);
    EXPECT_EQ(gamer->GetPortal(), nullptr);
    gamer->SetResult(kResult_Running);
    EXPECT_EQ(gamer->GetResult(), kResult_Success) << "once final, final";
    gamer->InsertInvolved(kInvolvedType_Active);
    EXPECT_EQ(Notices(p), "") << "no portal, no notice";
    EXPECT_EQ(gamer->GetInvolvedMask(), 1u);
    // The counter began at 1 and the involvement moved it to 2, so none of the three SetResult
    // calls counted.
    EXPECT_EQ(gamer->GetChangeCount(), 2u);
    EXPECT_FALSE(gamer->SetOnlinePresence("Idle"));

    // A gamer that never had a portal is as quiet.
    Handle<GamerImpl> alone(new GamerImpl(nullptr, 6, "Six", {}));
    // The mask is kept locally, so it changes even with nobody to tell.
    alone->InsertInvolved(kInvolvedType_OnlineMatch);
    EXPECT_EQ(alone->GetInvolvedMask(), 4u);
    EXPECT_EQ(Notices(p), "");
    EXPECT_FALSE(alone->FindBuddy(6));
    EXPECT_FALSE(alone->FindBlock(6));
    EXPECT_EQ(alone->GetBuddyCount() + alone->GetBlockCount(), 0u);
}

// Presence goes through the portal with a ticket.
TEST(GamerImpl, PresenceWithATicket)
{
    PlatformTest::RecordedPortal p;
    Handle<GamerImpl> gamer(new GamerImpl(p.portal.Get(), 5, "Five", {}));
    // Drops the construction notice, which Next would otherwise return in place of the presence
    // page.
    Notices(p);
    Handle<GopherImpl> ticket = gamer->SetOnlinePresence("InMatch");
    ASSERT_TRUE(ticket);
    Handle<DataPageImpl> page = p.Next();
    ASSERT_TRUE(page);
    EXPECT_STREQ(page->MustGetString("PresenceMode").Begin(), "InMatch");
    EXPECT_EQ(page->MustGetUint64("GamerCode"), 5u);
    // The page carries the ticket's id, and the answer below uses the same id to reach this ticket
    // and set its result.
    EXPECT_EQ(page->MustGetUint32("Gophid"), ticket->GetId());
    EXPECT_TRUE(p.Ticket(ticket->GetId(), kResult_Success));
    EXPECT_EQ(ticket->GetResult(), kResult_Success);
}
} // namespace GamerImplTest
