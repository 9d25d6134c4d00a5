/*
 * Checks the state a rival keeps, on one rival of this machine and one that belongs to a confab.
 * It is a single test whose steps build on each other: ids, results and listings set early decide
 * what later calls report, so the steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include "support/AssertCatcher.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/RivalImpl.h"

using namespace XPlatform;

namespace RivalImplTest
{
TEST(RivalImpl, ResultsIdsAndModes)
{
    Handle<ObjectImpl> gamer(new ObjectImpl);
    Handle<RivalImpl> local(new RivalImpl(nullptr, 1, "Here", 10, gamer));
    Handle<MethodImpl> confab(new MethodImpl(nullptr, nullptr));
    Handle<RivalImpl> remote(new RivalImpl(confab.Get(), 2, "There", 20, {}));
    EXPECT_TRUE(local->IsLocal());
    EXPECT_FALSE(remote->IsLocal());
    EXPECT_EQ(remote->GetMicMode(), kMicMode_AlwaysOff);
    EXPECT_EQ(remote->GetResult(), kResult_Pending);

    // A rival of this machine never takes a head id.
    local->SetHeadID(4);
    EXPECT_EQ(local->GetHeadID(), 0xFFFFFFFFu);
    remote->SetHeadID(4);
    EXPECT_EQ(remote->GetHeadID(), 4u);
    {
        AssertCatcher asserts;
        // The first user id replaces the unset value ~0u without a report. The second finds 7
        // there and trips the assert, but is stored all the same. The head id is already 4 from
        // above, so setting 5 trips its assert at once.
        remote->SetUserID(7);
        EXPECT_EQ(asserts.Count(), 0u);
        remote->SetUserID(8);
        EXPECT_TRUE(asserts.Saw("(m_UserID == ~0u) && (UserID != ~0u)"));
        EXPECT_EQ(remote->GetUserID(), 8u) << "reported and stored";
        remote->SetHeadID(5);
        EXPECT_TRUE(asserts.Saw("(m_HeadID == ~0u) && (HeadID != ~0u)"));
    }

    // The first final result detaches the confab; a second is ignored.
    remote->SetResult(kResult_Aborted);
    EXPECT_EQ(remote->GetConfab(), nullptr);
    remote->SetResult(kResult_Success);
    EXPECT_EQ(remote->GetResult(), kResult_Aborted);

    remote->SetMicMode(kMicMode_AlwaysOff);
    EXPECT_EQ(remote->GetMicMode(), kMicMode_AlwaysOff);
    remote->SetMicMode(kMicMode_PushToTalk);
    EXPECT_EQ(remote->GetMicMode(), kMicMode_PushToTalk);
    remote->SetDucking(0.25f);
    EXPECT_EQ(remote->GetDucking(), 0.25f);
    EXPECT_EQ(remote->GetDuckingTime(), 500u);

    remote->SetListed(*local, true);
    // Listing is a flag, not a count: after two listings a single removal is enough.
    remote->SetListed(*local, true);
    EXPECT_TRUE(remote->IsListed(*local));
    remote->SetListed(*local, false);
    EXPECT_FALSE(remote->IsListed(*local));

    Handle<BuddyImpl> buddy(new BuddyImpl(9, nullptr));
    EXPECT_STREQ(buddy->GetNameText(), "");
    EXPECT_TRUE(buddy->IsKindOf(kClassId_Buddy));
    EXPECT_FALSE(buddy->IsKindOf(kClassId_Rival));
}
} // namespace RivalImplTest
