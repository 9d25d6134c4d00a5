// The grub manager: grub indices team by team, the 17th unit left out, the
// snapshot, the current grub, the science buff, the round statistics, the
// rectangle, pending-damage and kill look-ups, hiding the current grub and
// the start of a grub's turn.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "GrubManTestSupport.h"
#include "grubs/Grubs/GrubSpeechHooks.h"
#include "support/AssertCatcher.h"

namespace
{
using GrubManTest::Fixture;

// Records what grubs are made to say.
class SpeechRecorder : public GrubSpeechHooks
{
public:
    // The recorder puts itself in a single global place and its destructor sets that place to null
    // instead of restoring an earlier recorder, so two must not be alive at once. Being local to a
    // test, it is gone before the fixture takes the grubs down.
    SpeechRecorder() { GrubSpeechHooks::Set(this); }
    ~SpeechRecorder() override { GrubSpeechHooks::Set(nullptr); }
    void SayBucket(int32_t nGrub, const char* pszBucket) override
    {
        // One line for each speech event: the grub's index, a space and the bucket, for example "1
        // WeaponAvailable". OnLowHealth brings no index, so its line cannot tell which grub spoke.
        m_Lines.push_back(std::to_string(nGrub) + " " + pszBucket);
    }
    void OnLowHealth() override { m_Lines.push_back("LowHealth"); }
    std::vector<std::string> m_Lines;
};

// The platform's answers for made-up names.
class NameHooks : public GrubManHooks
{
public:
    // Installing happens in the constructor, so the object has to exist before StartManager for
    // the manager to see these answers while it initialises.
    NameHooks(bool bRestricted, int32_t nLocalSlot) : m_bRestricted(bRestricted), m_nLocalSlot(nLocalSlot)
    {
        GrubMan::SetHooks(this);
    }
    ~NameHooks() override { GrubMan::SetHooks(nullptr); }
    bool IsAnyGamerRestricted() override { return m_bRestricted; }
    bool IsSlotLocal(int32_t nSlot) override { return nSlot == m_nLocalSlot; }
    bool m_bRestricted;
    int32_t m_nLocalSlot;
};

using GrubManLookups = Fixture;
using GrubManTurns = Fixture;
} // namespace

TEST_F(GrubManLookups, IndicesRunTeamByTeamAndUnitByUnit)
{
    BuildRound({3, 2, 4});
    StartManager();
    ASSERT_EQ(m_pMan->GetNumGrubs(), 9u);
    // Each first index is the sum of the team sizes before it: 0, then 3, then 3 + 2 = 5. Team 2's
    // last unit is therefore 5 + 3 = 8, the ninth grub.
    const int32_t anFirst[3] = {0, 3, 5};
    const int32_t anSize[3] = {3, 2, 4};
    for (int32_t t = 0; t < 3; ++t)
        for (int32_t u = 0; u < anSize[t]; ++u)
        {
            const int32_t nGrub = anFirst[t] + u;
            EXPECT_EQ(m_pTeams->GetGrubIdent(t, u), nGrub);
            EXPECT_EQ(m_pMan->GetGrubByTeamUnit(t, u), m_pMan->GetGrubByIndex(nGrub));
        }
    GrubTracker* pTracker = m_pMan->GetTracker();
    ASSERT_NE(pTracker, nullptr);
    // The tracker must list the same grubs under the same indices as the manager, since an index
    // taken from one is used with the other.
    ASSERT_EQ(pTracker->GetCount(), 9u);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(pTracker->GetGrub(i), m_pMan->GetGrubByIndex(i));

    // Indices at or above the count are reported and answer nothing.
    AssertCatcher catcher;
    // 9 is the first index out of range when there are nine grubs, so this checks the very edge of
    // the test against the count.
    EXPECT_EQ(m_pMan->GetGrubByIndex(9), nullptr);
    EXPECT_TRUE(catcher.Saw("GrubIndex < m_Ld.m_NumGrubs"));
}

TEST_F(GrubManLookups, TheSeventeenthUnitIsLeftOut)
{
    AssertCatcher catcher;
    // 9 + 8 = 17 units, one over the limit of 16. The catcher is made before the round so that the
    // report is seen whichever of the two set-up calls raises it.
    BuildRound({9, 8});
    StartManager();
    EXPECT_EQ(m_pMan->GetNumGrubs(), 16u);
    EXPECT_EQ(m_pMan->GetTracker()->GetCount(), 16u);
    EXPECT_TRUE(catcher.Saw("NumGrubs <= kMaxGrubsPerRound"));
}

// Made-up names only in a network game with a restricted gamer, only for
// the grubs played on this machine, counted over those grubs.
TEST_F(GrubManLookups, GrubsOfLocalSlotsGetMadeUpNamesWhenAGamerIsRestricted)
{
    // The first row meets all the conditions; each later row breaks just one: no network game, no
    // restricted gamer, or a local slot of -1, which matches no team's slot.
    const struct
    {
        bool bNetwork;
        bool bRestricted;
        int32_t nLocalSlot;
        bool bRenamed;
    } aCases[] = {
        {true, true, 1, true},
        {false, true, 1, false},
        {true, false, 1, false},
        {true, true, -1, false},
    };
    for (const auto& c : aCases)
    {
        BuildRound({2, 2});
        MatchSpec::SetIsNetworkGame(c.bNetwork);
        // Made anew in each pass and before StartManager; it stays installed until the end of the
        // loop body, after the manager has left the tree.
        NameHooks hooks(c.bRestricted, c.nLocalSlot);
        StartManager();
        for (int32_t i = 0; i < 4; ++i)
        {
            // With two teams of two, slot 1 owns grubs 2 and 3. Counting starts at 1 among the
            // local grubs, so they become "Grub1" and "Grub2", which is i - 1. The others must
            // keep the name the base class holds, read here by a qualified call that passes by
            // Grub's own GetName.
            const bool bMadeUp = c.bRenamed && i >= 2;
            const std::string expected = bMadeUp ? "Grub" + std::to_string(i - 1) : Grub_(i)->PhysicalEntity::GetName();
            EXPECT_EQ(Grub_(i)->GetName(), expected) << i << " " << c.bNetwork << c.bRestricted << c.nLocalSlot;
        }
        // The next pass builds a whole new round, so this one is taken down by hand: the manager
        // leaves the tree, the pointer to it is dropped, and Destroy undoes the Create at the end
        // of BuildRound.
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pMan = nullptr;
        Destroy();
    }
}

TEST_F(GrubManLookups, TheSnapshotHoldsTheCountAndTheCurrentGrub)
{
    BuildRound({2, 1});
    StartManager();
    ASSERT_EQ(m_pMan->GetDataSize(), 9u);
    // Team 1's first grub comes after the two of team 0, so the saved index is 2.
    MakeCurrent(1, 0);
    m_pMan->SetCurrentGrub();
    // This fill differs from the 0x11 used for the second save. A byte that SaveData left
    // unwritten would keep its fill and make the two buffers unequal.
    std::vector<uint8_t> saved(9, 0xCD);
    EXPECT_EQ(m_pMan->SaveData(saved.data()), 9u);
    // Moves the current grub away from the saved one, so that the 2 read after loading can only
    // come from the snapshot.
    m_pTurn->SetGrubIndex(0);
    m_pMan->SetCurrentGrub();
    EXPECT_EQ(m_pMan->GetCurrentGrubIndex(), 0);
    EXPECT_EQ(m_pMan->LoadData(saved.data()), 9u);
    EXPECT_EQ(m_pMan->GetCurrentGrubIndex(), 2);
    EXPECT_EQ(m_pMan->GetNumGrubs(), 3u);
    std::vector<uint8_t> again(9, 0x11);
    m_pMan->SaveData(again.data());
    EXPECT_EQ(saved, again);

    // A current grub index past the grubs (a damaged snapshot) names none.
    saved[4] = 12;
    m_pMan->LoadData(saved.data());
    EXPECT_EQ(m_pMan->GetCurrentGrub(), nullptr);
}

TEST_F(GrubManLookups, TheCurrentGrubIsNoneBeforeTheFirstTurnAndChecksTheCount)
{
    BuildRound({2, 2});
    StartManager();
    EXPECT_EQ(m_pMan->GetCurrentGrub(), nullptr);
    EXPECT_EQ(m_pMan->GetCurrentGrubIndex(), -1);

    MakeCurrent(1, 1);
    m_pMan->SetCurrentGrub();
    EXPECT_EQ(m_pMan->GetCurrentGrub(), Grub_(3));

    // An index past the grubs (though below 16) changes nothing.
    AssertCatcher catcher;
    // With four grubs 4 is the first index too many. The turn now says 4 while the manager holds
    // on to 3: the turn's index takes effect only when SetCurrentGrub accepts it.
    m_pTurn->SetGrubIndex(4);
    m_pMan->SetCurrentGrub();
    EXPECT_TRUE(catcher.Saw("Grub Index too high for setting the current grub"));
    EXPECT_EQ(m_pMan->GetCurrentGrub(), Grub_(3));
}

TEST_F(GrubManLookups, TheScienceBuffCountsLivingScientists)
{
    BuildRound({3, 2});
    // The odd capitals are deliberate input: the buff below is still applied, so the timing is
    // matched without regard to case, as is the class name "scientist".
    SetOption("ScienceHealthBuffTiming", "START-Round");
    SetOption("ScienceHealthBuffHealth", 5u);
    StartManager();
    m_pStats->SetClassName(0, "Scientist");
    m_pStats->SetClassName(1, "scientist");
    m_pStats->SetClassName(2, "Soldier");
    m_pStats->SetClassName(3, "Soldier");
    m_pStats->SetClassName(4, "Scout");
    // Two scientists at 5 each give 10; team 1 has none and gets 0.
    EXPECT_EQ(m_pMan->GetScienceHealthBuff(0), 10u);
    EXPECT_EQ(m_pMan->GetScienceHealthBuff(1), 0u);

    m_pMan->ApplyStartRoundScienceBuff();
    // The whole team gains the sum, not just its scientists: the soldier, grub 2, also goes from
    // 100 to 110.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Grub_(i)->GetHealth(), 110) << i;
    for (int32_t i = 3; i < 5; ++i)
        EXPECT_EQ(Grub_(i)->GetHealth(), 100) << i;

    // A dead scientist does not count.
    Grub_(0)->SetHealth(0);
    EXPECT_EQ(m_pMan->GetScienceHealthBuff(0), 5u);
}

TEST_F(GrubManLookups, TheScienceBuffWaitsForItsTimingAndAmount)
{
    BuildRound({2});
    StartManager();
    m_pStats->SetClassName(0, "Scientist");
    // No amount: no buff; no timing key: reported, nothing changes.
    EXPECT_EQ(m_pMan->GetScienceHealthBuff(0), 0u);
    m_pMan->ApplyStartRoundScienceBuff();
    EXPECT_EQ(Grub_(0)->GetHealth(), 100);
    SetOption("ScienceHealthBuffHealth", 5u);
    // The amount is now set, but this timing is not the start of the round, so the call must leave
    // health at 100.
    SetOption("ScienceHealthBuffTiming", "end-turn");
    m_pMan->ApplyStartRoundScienceBuff();
    EXPECT_EQ(Grub_(1)->GetHealth(), 100);

    // The turn's buff heals the team of a current scientist through the
    // unlimited pending damage.
    MakeCurrent(0, 0);
    m_pMan->SetCurrentGrub();
    m_pMan->HealTeam(0, 5);
    // Healing travels as negative damage: 5 health is a pending -5. The amount read with true is
    // kept apart from the one read with false and stays 0.
    EXPECT_EQ(Grub_(1)->GetPendingDamage(false), -5);
    EXPECT_EQ(Grub_(1)->GetPendingDamage(true), 0);
}

TEST_F(GrubManLookups, TheRoundStatisticsFollowTheGrubs)
{
    BuildRound({2, 2, 1});
    StartManager();
    m_pMan->RefreshRoundStats();
    // Equal totals keep the first team in the lead.
    EXPECT_EQ(m_pRound->GetLeadingTeam(), 0u);
    // Two grubs at 100 each. Team 0 has the same 200, so the lead is a tie here.
    EXPECT_EQ(m_pRound->GetTeamHealth(1), 200u);

    // Team 1 now totals 150 + 100 = 250 and team 0 totals 100 + 0 = 100. The records are read only
    // after the next RefreshRoundStats, which gathers the new health and also raises team 1's peak
    // from 200 to 250.
    Grub_(2)->SetHealth(150);
    Grub_(1)->SetHealth(0);
    m_pTeams->Surrender(2);
    m_pMan->RefreshRoundStats();
    EXPECT_EQ(m_pRound->GetLeadingTeam(), 1u);
    EXPECT_EQ(m_pRound->GetTeamHealth(0), 100u);
    EXPECT_EQ(m_pRound->GetTeamHealthPeak(1), 250u);
    EXPECT_EQ(m_pRound->GetGrubHealth(0, 1), 0u);
    EXPECT_FALSE(m_pTeams->IsGrubPlayable(0, 1));
    EXPECT_TRUE(m_pTeams->IsGrubPlayable(0, 0));
    // A surrendered team counts nothing and its grubs cannot play.
    EXPECT_EQ(m_pRound->GetTeamHealth(2), 0u);
    EXPECT_FALSE(m_pTeams->IsGrubPlayable(2, 0));
}

// The team logic's alive and playable flags follow one rule: health left
// and the team not surrendered. A team whose grubs are all dead or that has
// surrendered is no longer in play; a grub healed back counts again.
TEST_F(GrubManLookups, AliveAndPlayableFlagsFollowHealthAndSurrender)
{
    BuildRound({2, 2, 1});
    StartManager();
    Grub_(0)->SetHealth(0);
    Grub_(2)->SetHealth(0);
    Grub_(3)->SetHealth(0);
    m_pTeams->Surrender(2);
    m_pMan->RefreshRoundStats();
    const struct
    {
        int32_t nTeam, nSlot;
        bool bCounts;
    } aCases[] = {{0, 0, false}, {0, 1, true}, {1, 0, false}, {1, 1, false}, {2, 0, false}};
    for (const auto& c : aCases)
    {
        EXPECT_EQ(m_pTeams->IsGrubAlive(c.nTeam, c.nSlot), c.bCounts) << c.nTeam << "/" << c.nSlot;
        EXPECT_EQ(m_pTeams->IsGrubPlayable(c.nTeam, c.nSlot), c.bCounts) << c.nTeam << "/" << c.nSlot;
    }
    EXPECT_TRUE(m_pTeams->IsTeamInPlay(0));
    EXPECT_FALSE(m_pTeams->IsTeamInPlay(1));
    // Team 2's only grub still has its 100 health; surrender alone takes the team out.
    EXPECT_FALSE(m_pTeams->IsTeamInPlay(2));

    // Being out of play is worked out afresh at each refresh and not latched, so one grub with 20
    // health brings team 1 back.
    Grub_(3)->SetHealth(20);
    m_pMan->RefreshRoundStats();
    EXPECT_TRUE(m_pTeams->IsGrubAlive(1, 1));
    EXPECT_TRUE(m_pTeams->IsTeamInPlay(1));
}

TEST_F(GrubManLookups, RectanglesAreStrictlyInside)
{
    BuildRound({2});
    StartManager();
    Place(1, 10.0f, 0.0f);
    // The four numbers are the lower x, lower y, upper x and upper y. Each row after the first
    // moves one edge exactly onto the grub's position (10, 0), which then no longer counts as
    // inside. Grub 0 stands at (0, 0), outside all of them, so only grub 1 can give a true.
    const struct
    {
        float afRect[4];
        bool bInside;
    } aCases[] = {
        {{9.0f, -1.0f, 11.0f, 1.0f}, true},
        {{10.0f, -1.0f, 11.0f, 1.0f}, false},
        {{9.0f, -1.0f, 10.0f, 1.0f}, false},
        {{9.0f, 0.0f, 11.0f, 1.0f}, false},
        {{9.0f, -1.0f, 11.0f, 0.0f}, false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(m_pMan->IsAnyGrubInRect(c.afRect[0], c.afRect[1], c.afRect[2], c.afRect[3]), c.bInside)
            << c.afRect[0] << " " << c.afRect[1];
    // A grub without health is not looked for.
    Grub_(1)->SetHealth(0);
    EXPECT_FALSE(m_pMan->IsAnyGrubInRect(9.0f, -1.0f, 11.0f, 1.0f));
}

TEST_F(GrubManLookups, PendingDamageKillsAndTheLeader)
{
    BuildRound({2, 2});
    StartManager();
    // BuildRound makes one alliance per team, so alliance 1 is grubs 2 and 3.
    EXPECT_FALSE(m_pMan->AllianceHasPendingDamage(1));
    Grub_(3)->AddPendingDamage(5, false);
    EXPECT_TRUE(m_pMan->AllianceHasPendingDamage(1));
    EXPECT_FALSE(m_pMan->AllianceHasPendingDamage(0));
    {
        AssertCatcher catcher;
        EXPECT_FALSE(m_pMan->AllianceHasPendingDamage(2));
        EXPECT_TRUE(catcher.Saw("uAllianceIndex < MatchSpec::GetNumAlliances()"));
    }

    EXPECT_EQ(m_pMan->FindGrubToKill(), -1);
    Grub_(2)->SetHealth(0);
    // Grub 1 has no health either and a lower index, but it is taken out of play on the next line,
    // so the search must pass over it and answer 2.
    Grub_(1)->SetHealth(0);
    SetInPlay(1, false);
    EXPECT_EQ(m_pMan->FindGrubToKill(), 2);
    // A grub already dying is not offered again; otherwise the same death could be started twice.
    Grub_(2)->ChangeState(kGrubState_Dying);
    EXPECT_EQ(m_pMan->FindGrubToKill(), -1);

    m_pRound->SetLeadingTeam(1);
    float x = -1.0f, y = -1.0f;
    ASSERT_TRUE(m_pMan->GetLeaderGrubPosition(x, y));
    // Grub 3 stands at 10 × 3 = 30. Team 1's first grub, at 20, has no health and is dying, so it
    // is not the one reported.
    EXPECT_FLOAT_EQ(x, 30.0f);
    EXPECT_EQ(m_pMan->GetHatedGrub(3), Grub_(3)->GetHatedGrub());
    Grub_(3)->GetData().m_HatedGrub = 1;
    m_pMan->ClearHatedGrub(3);
    EXPECT_EQ(m_pMan->GetHatedGrub(3), -1);
}

TEST_F(GrubManTurns, HidingTheCurrentGrubIsRefused)
{
    BuildRound({2, 1});
    StartManager();
    MakeCurrent(0, 0);
    m_pMan->SetCurrentGrub();
    {
        AssertCatcher catcher;
        m_pMan->HideGrub(0);
        EXPECT_TRUE(catcher.Saw("you just tried to hide the current grub!"));
    }
    // Two separate records say whether a grub takes part, the team logic's playable flag and the
    // grub's own in-play flag. A refused hide must leave both alone; an accepted hide or a show
    // must change both together.
    EXPECT_TRUE(m_pTeams->IsGrubPlayable(0, 0));
    EXPECT_TRUE(Grub_(0)->IsInPlay());
    m_pMan->HideGrub(1);
    EXPECT_FALSE(m_pTeams->IsGrubPlayable(0, 1));
    EXPECT_FALSE(Grub_(1)->IsInPlay());
    m_pMan->ShowGrub(1, 1, 40.0f, 5.0f, false);
    EXPECT_TRUE(m_pTeams->IsGrubPlayable(0, 1));
    EXPECT_TRUE(Grub_(1)->IsInPlay());
    EXPECT_EQ(Grub_(1)->GetFacing(), 1);
    EXPECT_FLOAT_EQ(Grub_(1)->GetAvatar().GetPosition().x, 40.0f);
}

TEST_F(GrubManTurns, StartingATurnHandsOverControlAndReselectsEquipment)
{
    BuildRound({2, 2});
    StartManager();
    SpeechRecorder speech;
    // Control is given to another grub by hand, so that the start of the turn has something to
    // take away.
    Grub_(3)->GetData().m_FlagsA |= kGrubA_HasControl;
    Grub_(2)->SetHealth(9);
    // The item kept needs ammunition and no delay.
    Grub_(2)->GetData().m_Equipment = 7;
    m_pTeams->SetAmmoFromScript(1, 7, 0);
    MakeCurrent(1, 0);
    // SetCurrentGrub is not called first: starting the turn adopts the turn's grub itself.
    m_pMan->StartCurrentGrubTurn();
    EXPECT_EQ(m_pMan->GetCurrentGrub(), Grub_(2));
    EXPECT_TRUE(Grub_(2)->TestA(kGrubA_HasControl));
    EXPECT_TRUE(Grub_(2)->TestA(kGrubA_MovementLocked));
    EXPECT_FALSE(Grub_(3)->TestA(kGrubA_HasControl));
    EXPECT_EQ(Grub_(2)->GetEquipment(), 0);
    ASSERT_FALSE(speech.m_Lines.empty());
    EXPECT_EQ(speech.m_Lines[0], "LowHealth");

    // With ammunition and no delay the item stays.
    m_pTeams->SetAmmoFromScript(1, 7, 3);
    m_pTeams->SetDelay(1, 7, 0);
    // The start above reset the equipment to 0, so the item is put back before trying again.
    Grub_(2)->GetData().m_Equipment = 7;
    m_pMan->StartCurrentGrubTurn();
    EXPECT_EQ(Grub_(2)->GetEquipment(), 7);
    // Ammunition is still 3, so the delay alone makes the grub lose the item.
    m_pTeams->SetDelay(1, 7, 2);
    m_pMan->StartCurrentGrubTurn();
    EXPECT_EQ(Grub_(2)->GetEquipment(), 0);

    m_pMan->ClearCurrentGrubMovementLock();
    EXPECT_FALSE(Grub_(2)->TestA(kGrubA_MovementLocked));
    m_pMan->MarkCurrentGrubTurnDone();
    EXPECT_TRUE(Grub_(2)->TestB(kGrubB_TurnDone));
    // The turn ends in the middle of a walk, to show that ending it also brings the grub back to
    // the stable state.
    Grub_(2)->ChangeState(kGrubState_Walking);
    m_pMan->EndCurrentGrubTurn();
    EXPECT_FALSE(Grub_(2)->TestB(kGrubB_TurnDone));
    EXPECT_EQ(Grub_(2)->GetCurrentState(), static_cast<uint32_t>(kGrubState_Stable));
}

TEST_F(GrubManTurns, ANewItemIsAnnouncedAtTheTeamsTurnCount)
{
    BuildRound({1, 1});
    StartManager();
    // Team 1 gets item 4 at its second turn, nothing at its first.
    for (int32_t e = 0; e < kEquip_Max; ++e)
        MatchSpec::SetRoundTeamEquip(0, 1, e, e == 4 ? 1 : 0, e == 4 ? 1 : 255, true);
    SpeechRecorder speech;
    MakeCurrent(1, 0);
    m_pMan->StartCurrentGrubTurn();
    EXPECT_TRUE(speech.m_Lines.empty());
    m_pRound->IncrementTeamTurns(1);
    m_pMan->StartCurrentGrubTurn();
    EXPECT_EQ(speech.m_Lines, std::vector<std::string>({"1 WeaponAvailable"}));
}

TEST(GrubManScriptDamage, ScriptDamageStopsAtTheLargestInt)
{
    const struct
    {
        uint32_t uIn;
        // 0x80000000 is one above INT_MAX. Converted without the limit it would come out negative,
        // and negative damage heals.
        int32_t nOut;
    } aCases[] = {{0u, 0}, {25u, 25}, {0x7FFFFFFFu, INT_MAX}, {0x80000000u, INT_MAX}, {0xFFFFFFFFu, INT_MAX}};
    for (const auto& c : aCases)
        EXPECT_EQ(GrubMan::ScriptDamageAmount(c.uIn), c.nOut) << c.uIn;
}

// Two runs of the same turns give the same manager, tracker and round
// statistics bytes.
TEST_F(GrubManTurns, TwoRunsGiveEqualStateBytes)
{
    auto run = [this]() {
        BuildRound({3, 2, 2});
        StartManager();
        for (uint32_t uStep = 0; uStep < 200; ++uStep)
        {
            if (uStep % 20 == 0)
            {
                // Ten turns for seven grubs: 0 to 6, then 0, 1 and 2 again. At step 20, for
                // example, grub 1 takes 20 % 13 = 7 damage.
                const uint32_t uGrub = (uStep / 20) % 7;
                m_pTurn->SetGrubIndex(uGrub);
                m_pMan->StartCurrentGrubTurn();
                Grub_(static_cast<int32_t>(uGrub))->AddPendingDamage(static_cast<int32_t>(uStep % 13), false);
                m_pMan->ApplyAllPendingDamage();
                m_pMan->EndCurrentGrubTurn();
            }
            // Time comes from the step number and not from a real clock, so both runs see the same
            // times.
            m_pMan->LogicalUpdate(uStep * 33);
        }
        // Sized for three blocks laid end to end; each SaveData returns its length, which moves p
        // to the start of the next. They are copied out before the tree is taken down.
        std::vector<uint8_t> bytes(m_pMan->GetDataSize() + m_pMan->GetTracker()->GetDataSize() + m_pRound->GetDataSize());
        uint8_t* p = bytes.data();
        p += m_pMan->SaveData(p);
        p += m_pMan->GetTracker()->SaveData(p);
        m_pRound->SaveData(p);
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pMan = nullptr;
        Destroy();
        return bytes;
    };
    const std::vector<uint8_t> first = run();
    // Both runs share one fixture, so this also catches state that outlives Destroy and leaks from
    // the first run into the second.
    EXPECT_EQ(run(), first);
}
