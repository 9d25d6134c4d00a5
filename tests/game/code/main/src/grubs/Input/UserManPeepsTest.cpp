// The table of local players.
#include <vector>

#include "UserManFixture.h"
#include "grubs/Input/InputMapper.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"

namespace
{
using UserManPeepsTest = UserManFixture;
using XPlatform::GamerImpl;
using XPlatform::Handle;
} // namespace

// SetUp has already run Init, so this looks at the state right after it: the channels exist and
// each player slot is empty.
TEST_F(UserManPeepsTest, InitRegistersTheChannelsAndMarksThePointerPositionsAnalogue)
{
    EXPECT_EQ(InputSystem::GetChannelCount(), 82u);
    std::vector<uint32_t> expected;
    for (const char* psz :
         {"PointerPosHudX", "PointerPosHudY", "PointerPosGuiX", "PointerPosGuiY", "PointerWorldX", "PointerWorldY"})
        expected.push_back(static_cast<uint32_t>(Channel(psz)));
    // The vectors are compared whole, so a missing, extra or reordered analogue channel also
    // fails.
    EXPECT_EQ(RecordingGui::s_Analog, expected);
    EXPECT_EQ(UserMan::GetMainPeep(), UserMan::kInvalidPeep);
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
    {
        EXPECT_EQ(UserMan::GetPeepFlags(i), 0u);
        EXPECT_EQ(UserMan::GetGuiUser(i), -1);
        EXPECT_EQ(UserMan::GetPeepSlot(i), -1);
        EXPECT_EQ(UserMan::GetHostPeep(i), -1);
    }
}

// Two different limits can refuse a player: the five GUI users and the seven table slots. Each is
// reached separately, and a refused add must change nothing.
TEST_F(UserManPeepsTest, AddPeepFillsASlotAndRefusesWhenTheTableOrTheGuiUsersRunOut)
{
    const uint32_t uPeep = UserMan::AddPeep();
    ASSERT_EQ(uPeep, 0u);
    EXPECT_EQ(UserMan::GetPeepFlags(0), 3u);
    EXPECT_EQ(UserMan::GetGuiUser(0), 0);
    EXPECT_TRUE(RecordingGui::s_abEnabled[0]);
    // A player added without a gamer holds no pad number, although its default bindings do read
    // pad 0, as the Fire check below shows.
    EXPECT_EQ(UserMan::GetPadNumber(0), -1);
    EXPECT_STREQ(UserMan::GetItemName(0), "DigiMesh0");
    ASSERT_NE(UserMan::GetBinder(0), nullptr);
    // The defaults read pad 0 and the player's own "AnyInput" source.
    Set(Pad(0), "A", 1.0f);
    float f = 0.0f;
    EXPECT_EQ(UserMan::GetBinder(0)->GetValueByName("Fire", &f), S_OK);
    EXPECT_EQ(f, 1.0f);
    ASSERT_NE(UserMan::GetAnyInputSource(0), nullptr);
    EXPECT_STREQ(UserMan::GetAnyInputSource(0)->GetName(), "AnyInput");

    // Five GUI users: the sixth add finds none and is refused, leaving the
    // table alone.
    for (uint32_t i = 1; i < 5; ++i)
        EXPECT_EQ(UserMan::AddPeep(), i);
    // Asking for a GUI user directly shows which limit was hit: slots 5 and 6 are still empty at
    // this point.
    EXPECT_EQ(UserMan::AllocateGuiUser(), -1);
    EXPECT_EQ(UserMan::AddPeep(), UserMan::kInvalidPeep);
    // Slot 5 would have been the next one used, so flags of 0 show that the refused add did not
    // leave it half filled.
    EXPECT_EQ(UserMan::GetPeepFlags(5), 0u);
    uint32_t auPeeps[UserMan::kMaxGuiUsers];
    EXPECT_EQ(UserMan::GetActivePeeps(auPeeps), 5u);

    // Seven used slots (two waiting for discovery): no slot at all.
    UserMan::RemovePeep(4);
    UserMan::RemovePeep(3);
    // The two removals gave back GUI users, so this time the refusal comes from the slots and not
    // from the GUI users.
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    // The flags are copied before the add, so the comparison afterwards covers every slot and not
    // just the one an add might take.
    uint32_t auFlags[UserMan::kMaxPeeps];
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
        auFlags[i] = UserMan::GetPeepFlags(i);
    EXPECT_EQ(UserMan::AddPeep(), UserMan::kInvalidPeep);
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
        EXPECT_EQ(UserMan::GetPeepFlags(i), auFlags[i]) << i;
}

TEST_F(UserManPeepsTest, TheGuiUserSearchStartsAfterTheClockValueAndWraps)
{
    s_uSearchStart = 2; // tries 3, 4, 0, 1, 2
    EXPECT_EQ(UserMan::AddPeep(), 0u);
    EXPECT_EQ(UserMan::GetGuiUser(0), 3);
    EXPECT_EQ(UserMan::AddPeep(), 1u);
    // The start value is still 2, so the search begins at 3 again, finds it taken and moves on to
    // 4. The third add passes 3 and 4 and wraps to 0.
    EXPECT_EQ(UserMan::GetGuiUser(1), 4);
    EXPECT_EQ(UserMan::AddPeep(), 2u);
    EXPECT_EQ(UserMan::GetGuiUser(2), 0);
}

// PushBinder puts a copy of the top binder on the stack and moves the others down by one;
// PopBinder removes the top. Index 0 is the top throughout.
TEST_F(UserManPeepsTest, PushPushPopLeavesTheFirstCopyOnTop)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    InputBinder* pOriginal = UserMan::GetBinder(0);
    UserMan::PushBinder(0);
    InputBinder* pFirstCopy = UserMan::GetBinder(0);
    EXPECT_NE(pFirstCopy, pOriginal);
    EXPECT_EQ(UserMan::GetBinderAt(0, 1), pOriginal);
    // The copy shares the mapper trees.
    const uint32_t uFire = static_cast<uint32_t>(Channel("Fire"));
    // Equal mapper pointers mean the copy is shallow: the binder is new, but its trees belong to
    // both.
    EXPECT_EQ(pFirstCopy->GetMapper(uFire), pOriginal->GetMapper(uFire));
    UserMan::PushBinder(0);
    UserMan::PopBinder(0);
    // The pop removed the second copy, so the pointer noted after the first push is on top again.
    EXPECT_EQ(UserMan::GetBinder(0), pFirstCopy);
    EXPECT_EQ(UserMan::GetBinderAt(0, 1), pOriginal);
    EXPECT_EQ(UserMan::GetBinderAt(0, 2), nullptr);

    // The last binder is never popped.
    UserMan::PopBinder(0);
    // The pop just before left the original alone on the stack. One more is reported and the
    // binder stays, so a player always has something to read.
    AssertCatcher reports;
    UserMan::PopBinder(0);
    EXPECT_TRUE(reports.Saw("m_Binders[0] != 0"));
    EXPECT_EQ(UserMan::GetBinder(0), pOriginal);
}

TEST_F(UserManPeepsTest, PushOnAFullStackDropsTheBottomBinder)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    InputBinder* pBottom = UserMan::GetBinder(0);
    // Three pushes on top of the first binder fill all four entries, which leaves the original at
    // index 3.
    for (int i = 0; i < 3; ++i)
        UserMan::PushBinder(0);
    EXPECT_EQ(UserMan::GetBinderAt(0, 3), pBottom);
    // Noted before the overflow. The fourth push moves index 2 to index 3, and the binder that was
    // there falls off the end.
    InputBinder* pSecond = UserMan::GetBinderAt(0, 2);
    AssertCatcher reports;
    UserMan::PushBinder(0);
    // The overflow is reported, yet the push is still carried out; only the oldest binder is lost.
    EXPECT_TRUE(reports.Saw("m_Binders[kMaxBinders - 1] == 0"));
    EXPECT_EQ(UserMan::GetBinderAt(0, 3), pSecond);
}

// Follows a host and its guest from joining, through shared bindings and shared identity, to the
// host leaving.
TEST_F(UserManPeepsTest, GuestsShareTheHostsBindingsAndLoseTheirHostWithIt)
{
    Handle<GamerImpl> gamer = m_Platform.AddGamer(0x1234);
    const uint32_t uHost = UserMan::AddPeepWithGamer(gamer);
    ASSERT_EQ(uHost, 0u);
    EXPECT_TRUE(gamer->IsInvolved(XPlatform::kInvolvedType_Active));
    EXPECT_STREQ(UserMan::GetItemName(uHost), "DigiMesh0");
    // The guest is added with the host's gamer, and that gamer is how the manager finds which
    // player is the host.
    const uint32_t uGuest = UserMan::AddGuestPeep(gamer);
    ASSERT_EQ(uGuest, 1u);
    EXPECT_EQ(UserMan::GetHostPeep(uGuest), 0);
    EXPECT_STREQ(UserMan::GetItemName(uGuest), "DigiMeshPC");
    EXPECT_EQ(UserMan::GetPadNumber(uGuest), -1);

    // Sharing pushes the guest's stack and puts a copy of the host's top on it.
    UserMan::BindDeviceAction(uHost, "Jump", "Keyboard", "J");
    // Noted so the next check can show that sharing keeps the guest's own binder underneath, where
    // a pop can bring it back.
    InputBinder* pGuestBefore = UserMan::GetBinder(uGuest);
    UserMan::ShareBinderWithGuest(uHost, uGuest);
    EXPECT_EQ(UserMan::GetBinderAt(uGuest, 1), pGuestBefore);
    const uint32_t uJump = static_cast<uint32_t>(Channel("Jump"));
    EXPECT_EQ(UserMan::GetBinder(uGuest)->GetMapper(uJump), UserMan::GetBinder(uHost)->GetMapper(uJump));
    // Only the mapper trees are shared. The binders are separate objects, so rebinding a channel
    // on one does not replace it on the other.
    EXPECT_NE(UserMan::GetBinder(uGuest), UserMan::GetBinder(uHost));

    // A guest plays for its host.
    UserMan::SetPeepSlot(uHost, 2);
    UserMan::SetPeepSlot(uGuest, 5);
    // The arguments are slots, not player indices. Slot 5 holds the guest, which counts as its
    // host in slot 2, so the two are the same player.
    EXPECT_FALSE(UserMan::AreDifferentPlayers(2, 5));
    const uint32_t uOther = UserMan::AddPeep();
    UserMan::SetPeepSlot(uOther, 1);
    EXPECT_TRUE(UserMan::AreDifferentPlayers(1, 5));

    // The host leaves: the signed-in player's controller question is
    // settled for the platform, and the guest has no host any more.
    UserMan::RemovePeep(uHost);
    EXPECT_EQ(UserMan::GetHostPeep(uGuest), -1);
    EXPECT_FALSE(gamer->IsInvolved(XPlatform::kInvolvedType_Active));
    // No update has run in this test, so the single page can only come from RemovePeep.
    ASSERT_EQ(m_Platform.m_Sent.size(), 1u);
    const auto& page = m_Platform.m_Sent[0];
    EXPECT_EQ(page->MustGetUint64("GamerCode"), 0x1234u);
    EXPECT_TRUE(page->MustGetBool("Connected"));
    EXPECT_FALSE(page->MustGetBool("Reassigned"));
    EXPECT_EQ(page->MustGetSint32("Arg"), -1);
    // GUI user 0 belonged to the host. It is switched off and taken from the player, which makes
    // it available again.
    EXPECT_FALSE(RecordingGui::s_abEnabled[0]);
    EXPECT_EQ(UserMan::GetGuiUser(uHost), -1);
}

TEST_F(UserManPeepsTest, LookupsFindTheFirstHolderOrAnswerNone)
{
    Handle<GamerImpl> gamer = m_Platform.AddGamer(77);
    // Known to the platform but never made a player, so it separates a listed gamer from one who
    // is playing.
    Handle<GamerImpl> stranger = m_Platform.AddGamer(78);
    const uint32_t uPeep = UserMan::AddPeepWithGamer(gamer);
    UserMan::SetPeepSlot(uPeep, 3);
    EXPECT_EQ(UserMan::FindPeepBySlot(3), uPeep);
    EXPECT_EQ(UserMan::FindPeepBySlot(4), UserMan::kInvalidPeep);
    EXPECT_EQ(UserMan::FindPeepByGamer(gamer), uPeep);
    // Lookups that return a player answer kInvalidPeep when nothing matches, while the slot lookup
    // below answers -1.
    EXPECT_EQ(UserMan::FindPeepByGamer(stranger), UserMan::kInvalidPeep);
    EXPECT_EQ(UserMan::GetSlotByGamer(gamer), 3);
    EXPECT_EQ(UserMan::GetSlotByGamer(stranger), -1);
    EXPECT_EQ(UserMan::FindGuiUserByGamer(gamer), 0);
    EXPECT_EQ(UserMan::FindPeepByGuiUser(0), uPeep);
    EXPECT_EQ(UserMan::FindPeepByGuiUser(1), UserMan::kInvalidPeep);
    EXPECT_EQ(UserMan::GetGamerBySlot(3).Get(), gamer.Get());
    // No player holds slot 9, so the handle comes back empty.
    EXPECT_FALSE(UserMan::GetGamerBySlot(9));
    EXPECT_EQ(UserMan::GetGamerByGuiUser(0).Get(), gamer.Get());
    EXPECT_FALSE(UserMan::GetLoginByGamer(gamer));
    // kInvalidPeep as a peep is ignored by the slot setter.
    UserMan::SetPeepSlot(UserMan::kInvalidPeep, 4);
    EXPECT_EQ(UserMan::FindPeepBySlot(4), UserMan::kInvalidPeep);
}

// Each row calls one entry point with an index past the seven slots and expects both a report and
// a harmless answer. Index 7 is the first one outside the table.
TEST_F(UserManPeepsTest, APeepIndexOutsideTheTableIsReportedAndTouchesNothing)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    QorPtr<RecordingTarget> pTarget(new RecordingTarget);
    struct Row
    {
        const char* pszCase;
        // The calls that return nothing simply answer true here; for those rows the report is the
        // real check.
        bool (*pfnCall)(RecordingTarget*);
    };
    const Row aRows[] = {
        {"GetBinder", [](RecordingTarget*) { return UserMan::GetBinder(7) == nullptr; }},
        {"GetPadNumber", [](RecordingTarget*) { return UserMan::GetPadNumber(100) == -1; }},
        {"GetGuiUser", [](RecordingTarget*) { return UserMan::GetGuiUser(8) == -1; }},
        {"GetPeepSlot", [](RecordingTarget*) { return UserMan::GetPeepSlot(7) == -1; }},
        {"GetGamer", [](RecordingTarget*) { return !UserMan::GetGamer(7); }},
        {"PushBinder", [](RecordingTarget*) { UserMan::PushBinder(7); return true; }},
        {"PopBinder", [](RecordingTarget*) { UserMan::PopBinder(9); return true; }},
        {"RemovePeep", [](RecordingTarget*) { return UserMan::RemovePeep(7) == 7u; }},
        {"AddTarget", [](RecordingTarget* p) { UserMan::AddTarget(p, 7); return p->GetRefCount() == 1u; }},
        {"UpdatePeep", [](RecordingTarget*) { UserMan::UpdatePeep(12); return true; }},
        {"ResetBinder", [](RecordingTarget*) { UserMan::ResetBinder(7); return true; }},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        // A new catcher for each row, so a report from an earlier call cannot satisfy a later row.
        AssertCatcher reports;
        EXPECT_TRUE(row.pfnCall(pTarget.Get()));
        EXPECT_TRUE(reports.Saw("uPeepIndex < kMaxPeeps"));
    }
    // The one real player still has the flags it was given when added, so none of the bad calls
    // reached it.
    EXPECT_EQ(UserMan::GetPeepFlags(0), 3u);

    // No main peep: nothing to save.
    AssertCatcher reports;
    EXPECT_EQ(UserMan::SaveMainBinder(), nullptr);
    UserMan::SetMainPeep(0);
    Script::Datum* pSaved = UserMan::SaveMainBinder();
    ASSERT_NE(pSaved, nullptr);
    EXPECT_NE(pSaved->GetChild("Fire"), nullptr);
    // The saved datum comes with a reference that the caller has to release.
    pSaved->Release();
}

// A player has four target entries. Removing a target leaves a gap instead of moving the later
// ones up, and the next add fills that gap.
TEST_F(UserManPeepsTest, TargetsFillFourEntriesAndReportMisuse)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    QorPtr<RecordingTarget> apTargets[5];
    for (auto& p : apTargets)
        p = QorPtr<RecordingTarget>(new RecordingTarget);
    for (uint32_t i = 0; i < 4; ++i)
        UserMan::AddTarget(apTargets[i].Get(), 0);
    {
        AssertCatcher reports;
        UserMan::AddTarget(apTargets[4].Get(), 0);
        EXPECT_TRUE(reports.Saw("false"));
        // A count of 1 is the test's own reference, so the refused add kept none.
        EXPECT_EQ(apTargets[4]->GetRefCount(), 1u);
    }
    UserMan::RemoveTarget(apTargets[1].Get(), 0);
    EXPECT_EQ(UserMan::GetTarget(0, 1), nullptr);
    // Removing the target gave back the manager's reference and left only the one held by the
    // array.
    EXPECT_EQ(apTargets[1]->GetRefCount(), 1u);
    {
        AssertCatcher reports;
        // The target is no longer in any entry, so a second removal is reported as misuse.
        UserMan::RemoveTarget(apTargets[1].Get(), 0);
        EXPECT_TRUE(reports.Saw("false"));
    }
    // The freed entry is the first empty one.
    UserMan::AddTarget(apTargets[4].Get(), 0);
    EXPECT_EQ(UserMan::GetTarget(0, 1), apTargets[4].Get());
}

TEST_F(UserManPeepsTest, MainPeepIsNoneAfterEnteringDiscovery)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    UserMan::SetMainPeep(0);
    EXPECT_EQ(UserMan::GetMainPeep(), 0u);
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    EXPECT_EQ(UserMan::GetMainPeep(), UserMan::kInvalidPeep);
}

// A guest can play on a pad only when one is connected and no local player
// holds it: connected alone is not free.
TEST_F(UserManPeepsTest, AGamePadIsFreeWhenConnectedAndHeldByNoPlayer)
{
    struct Case
    {
        const char* pszCase;
        std::vector<uint32_t> connected; // pads connected
        bool bPlayerOnPad0;
        bool bFree;
    };
    const Case cases[] = {{"none connected", {}, false, false},
                          {"pad 0 connected", {0}, false, true},
                          {"pad 0 held", {0}, true, false},
                          {"pad 1 beside the held pad 0", {0, 1}, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        // The pads outlive each case, so both are first put back to disconnected and then only the
        // listed ones are connected.
        for (uint32_t n = 0; n < 2; ++n)
            Pad(n)->SetStatus(InputSource::kStatus_Disconnected, -1);
        for (uint32_t n : c.connected)
            Pad(n)->SetStatus(InputSource::kStatus_Connected, -1);
        uint32_t uPeep = UserMan::kInvalidPeep;
        if (c.bPlayerOnPad0)
        {
            // The free-pad search starts at 0, so a signed-in player takes pad 0; the assertion
            // makes sure the case really tests a held pad.
            uPeep = UserMan::AddPeepWithGamer(m_Platform.AddGamer(0x77));
            ASSERT_EQ(UserMan::GetPadNumber(uPeep), 0);
        }
        // In the last case pad 0 is connected but held, while pad 1 is connected and held by
        // nobody, so the answer is true.
        EXPECT_EQ(UserMan::IsAnyGamePadFree(), c.bFree);
        // Removing the player gives pad 0 back before the next case.
        if (uPeep != UserMan::kInvalidPeep)
            UserMan::RemovePeep(uPeep);
    }
}
