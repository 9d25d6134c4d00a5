// The base gadget: set-up, equip and unequip with chaining, payload
// watching, the snapshot, the input filter of a payload under control, and
// deployment and completion as tables.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "GadgetTestSupport.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/EquipData.h"
#include "support/AssertCatcher.h"

namespace
{
using BaseGadgetTest = GadgetFixture;
} // namespace

TEST_F(BaseGadgetTest, SetupOfNothingReadsNoSoundAndNoRetreatTime)
{
    Start();
    Equip(kEquip_Nothing);
    BaseGadget* pNull = m_pMan->GetGadget(kGadget_Null);
    ASSERT_NE(pNull->GetDeploymentSound(), nullptr);
    EXPECT_STREQ(pNull->GetDeploymentSound()->GetSoundId(), "");
    // The hook count runs on through the whole test, so 0 here and 1 after kItemA means that the
    // one retreat call belongs to kItemA.
    EXPECT_EQ(m_Hooks.Count("Retreat"), 0u);
    Equip(kItemA);
    EXPECT_STREQ(m_pMan->GetGadget(kKindA)->GetDeploymentSound()->GetSoundId(), "Fendle/Weapons/Explosion");
    EXPECT_EQ(m_Hooks.Count("Retreat"), 1u);
}

TEST_F(BaseGadgetTest, UnequipTakesTheChainedGadgetAlongUnlessItIsChaining)
{
    Start();
    auto* pA = Gadget<ScriptedGadget>(kKindA);
    auto* pB = Gadget<ScriptedGadget>(kKindB);
    // Both passes chain B to A and then unequip A. Without RequestChain B goes down with A; with
    // it B stays equipped. Either way A forgets its chained gadget (back to kGadget_Max) and drops
    // its chain and equipped flags.
    for (bool bChaining : {false, true})
    {
        Equip(kItemA);
        pA->EquipChained(kKindB, kItemB);
        EXPECT_TRUE(pB->GetFlags() & BaseGadget::kFlag_Chained);
        EXPECT_TRUE(pB->IsEquipped());
        if (bChaining)
            pA->RequestChain();
        pA->Unequip();
        EXPECT_EQ(pB->IsEquipped(), bChaining) << bChaining;
        EXPECT_EQ(pA->GetChainedGadgetID(), kGadget_Max);
        EXPECT_EQ(pA->GetFlags() & (BaseGadget::kFlag_Chain | BaseGadget::kFlag_Equipped), 0);
        // After the chaining pass B is still equipped and has to be put away by itself, since A no
        // longer knows it.
        pB->Unequip();
    }
}

TEST_F(BaseGadgetTest, PayloadCountsCallFirstAndAllOnceAndIgnoreHandlesNotLive)
{
    Start();
    Equip(kItemA);
    auto* pA = Gadget<ScriptedGadget>(kKindA);
    pA->Deploy();
    // The expected count is set after Deploy because a deployment starts it again from 0, as the
    // second Deploy below relies on.
    pA->SetExpectedPayloadCount(2);
    ScriptedGadget::s_Log.clear();
    // With two expected, handle 11 is the first but not the last, so only the "first" call comes;
    // handle 12 makes the count 2 of 2 and brings the "all" call without repeating the "first".
    pA->GetWatcher().OnPayloadDeployed(11);
    EXPECT_EQ(ScriptedGadget::s_Log, std::vector<std::string>{"FirstDeployed"});
    pA->GetWatcher().OnPayloadDeployed(12);
    EXPECT_EQ(ScriptedGadget::s_Log, (std::vector<std::string>{"FirstDeployed", "AllDeployed"}));
    const BaseGadget::Data Before = pA->GetData();
    // Handle 99 was never deployed. Comparing the whole data block byte for byte catches a change
    // in any field, not only in the handle list.
    pA->GetWatcher().OnPayloadFinished(99);
    EXPECT_EQ(std::memcmp(&Before, &pA->GetData(), sizeof Before), 0);
    pA->GetWatcher().OnPayloadFinished(11);
    // The live handles stay packed: when 11 leaves slot 0, 12 moves down from slot 1 and the freed
    // slot reads -1. Code that keeps a slot index across a finish would therefore point at another
    // payload.
    EXPECT_EQ(pA->GetPayloadHandle(0), 12);
    EXPECT_EQ(pA->GetPayloadHandle(1), -1);
    pA->GetWatcher().OnPayloadFinished(12);
    EXPECT_EQ(ScriptedGadget::s_Log,
              (std::vector<std::string>{"FirstDeployed", "AllDeployed", "FirstFinished", "AllFinished"}));

    // Expected 0: neither "all" call.
    pA->Deploy();
    ScriptedGadget::s_Log.clear();
    pA->GetWatcher().OnPayloadDeployed(5);
    pA->GetWatcher().OnPayloadFinished(5);
    EXPECT_EQ(ScriptedGadget::s_Log, (std::vector<std::string>{"FirstDeployed", "FirstFinished"}));

    // Forty live handles fit (the strikes drop that many); the next is
    // reported and not written.
    pA->Deploy();
    // Handles 100 to 139 fill slots 0 to 39. The payload of the round before has finished, so the
    // list starts empty.
    for (int32_t h = 0; h < 40; ++h)
        pA->GetWatcher().OnPayloadDeployed(100 + h);
    // The catcher starts only after the fortieth handle, so the report it sees comes from the one
    // that would need slot 40. The count and the last slot (139) must then be unchanged.
    AssertCatcher Catcher;
    pA->GetWatcher().OnPayloadDeployed(999);
    EXPECT_TRUE(Catcher.Saw("(0 <= nIndex) && (nIndex < size)"));
    EXPECT_EQ(pA->GetLivePayloadCount(), 40u);
    EXPECT_EQ(pA->GetPayloadHandle(39), 139);
}

TEST_F(BaseGadgetTest, TheSnapshotTakenAfterEquipRestoresEverythingWithZeroedPadding)
{
    Start();
    Equip(kItemA, 1, 2);
    auto* pA = Gadget<ScriptedGadget>(kKindA);
    pA->SetExpectedPayloadCount(3);
    pA->GetWatcher().OnPayloadDeployed(41);
    pA->GetWatcher().OnPayloadDeployed(42);
    pA->SetTargetPoint(12.5f, -3.0f);
    pA->GetInput().SetPositive(BaseGadget::kInput_Fire, 1.0f);
    // The literal size fixes the layout of the snapshot: 272 bytes of gadget data and one byte
    // after them. A new or resized field changes this number and may move the offsets checked
    // below.
    ASSERT_EQ(pA->GetDataSize(), 273u);
    uint8_t aSaved[273];
    // The buffer is filled with 0xEE first, so a padding byte that SaveData skips shows up as 0xEE
    // and not as a chance zero.
    std::memset(aSaved, 0xEE, sizeof aSaved);
    EXPECT_EQ(pA->SaveData(aSaved), 273u);
    for (uint32_t Offset : {1u, 2u, 3u, 5u, 6u, 7u, 50u, 51u, 261u, 262u, 263u})
        EXPECT_EQ(aSaved[Offset], 0) << Offset;
    EXPECT_EQ(aSaved[272], 0);
    int32_t Team = 0;
    // The team passed to Equip (1) is read back from its fixed place, bytes 40 to 43. memcpy
    // avoids reading an int32_t through a byte pointer that may not be aligned for it.
    std::memcpy(&Team, aSaved + 40, 4);
    EXPECT_EQ(Team, 1);

    Step();
    Equip(kEquip_Nothing);
    // Proves that the step and the change of item really altered the gadget; otherwise the checks
    // after LoadData could pass on values that never left.
    EXPECT_NE(std::memcmp(aSaved, &pA->GetData(), 272), 0);
    EXPECT_EQ(pA->LoadData(aSaved), 273u);
    EXPECT_EQ(pA->GetFlags(), BaseGadget::kFlag_Equipped);
    EXPECT_EQ(pA->GetLivePayloadCount(), 2u);
    EXPECT_EQ(pA->GetPayloadHandle(1), 42);
    EXPECT_EQ(pA->GetTargetX(), 12.5f);
    EXPECT_EQ(pA->GetTeam(), 1);
    EXPECT_EQ(pA->GetGrub(), 2);
    EXPECT_TRUE(pA->IsFireEvent());
    // Saving the restored gadget must give the same 273 bytes. Two snapshots of equal state can be
    // compared with memcmp only because the padding is written as zero too.
    uint8_t aAgain[273];
    pA->SaveData(aAgain);
    EXPECT_EQ(std::memcmp(aSaved, aAgain, 273), 0);
}

TEST_F(BaseGadgetTest, APayloadUnderControlThatForbidsWalkingClearsOnlyWalking)
{
    Start();
    Equip(kItemA);
    // Only the walking permission may fall to 0; the jump, move and poison permissions stay 1, so
    // the filter must not be widened to movement as a whole.
    m_Hooks.m_bPayloadForbidsWalk = true;
    const GadgetUpdate Update = Step();
    EXPECT_EQ(Update.m_CanWalk, 0);
    EXPECT_EQ(Update.m_CanJump, 1);
    EXPECT_EQ(Update.m_CanMove, 1);
    EXPECT_EQ(Update.m_CanPoison, 1);
    EXPECT_EQ(Update.m_NextTurnEquip.m_bSet, 1);
    EXPECT_EQ(Update.m_NextTurnEquip.m_Value, kEquip_Nothing);
}

TEST_F(BaseGadgetTest, ALimitOfThreeTakesOneUnitAndIsSpentAtTheThird)
{
    SetItemGadget(kItemA, "        DeploymentLimit = 3;\n        CanDeployWhileJumping = false;\n");
    Start();
    Equip(kItemA);
    BaseGadget* pA = m_pMan->GetGadget(kKindA);
    // The state is checked before each deployment: with 0, 1 and 2 made, some are left and the
    // gadget is not spent. The third reaches the limit, and all three together cost one unit of
    // ammunition, while tally and speech come once per deployment.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(pA->HasDeploymentsLeft()) << i;
        EXPECT_FALSE(m_Hooks.m_abTurnFlags[kTurnFlag_GadgetSpent]) << i;
        pA->Deploy();
    }
    EXPECT_EQ(m_Hooks.m_Ammo[kItemA], 1u);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_GadgetSpent]);
    EXPECT_FALSE(pA->HasDeploymentsLeft());
    EXPECT_EQ(m_Hooks.Count("Tally"), 3u);
    EXPECT_FALSE(m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning]);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_PlayerActed]);
    EXPECT_EQ(m_Hooks.Count("Says(0,Fire)"), 3u);

    // Deployability by the grub's state.
    GadgetUpdate Update;
    Update.m_Ready = 1;
    // The limit is already used up here, yet the answer is true: CanDeploy goes by the grub's
    // state, and whether any deployments remain is a separate question for HasDeploymentsLeft.
    EXPECT_TRUE(pA->CanDeploy(Update));
    Update.m_Jumping = 1;
    EXPECT_FALSE(pA->CanDeploy(Update));
    // Jumping is taken back before readiness is removed, so the last refusal can come only from
    // m_Ready.
    Update.m_Jumping = 0;
    Update.m_Ready = 0;
    EXPECT_FALSE(pA->CanDeploy(Update));
}

// A deployment that suggests a replay starts the turn's recording with the
// gadget's camera and marks the shot for that camera (kind 9); one that does
// not, neither. A camera name that names none marks no camera kind.
TEST_F(BaseGadgetTest, ADeploymentThatSuggestsAReplayRecordsItWithTheShotMarkerForItsCamera)
{
    struct Case
    {
        const char* pszTweaks;
        const char* pszSuggested; // null: none
        const char* pszMarker;
    };
    const Case cases[] = {
        {"        StartReplayOnDeployment = false;\n", nullptr, nullptr},
        {"        StartReplayOnDeployment = true;\n        SuggestedReplayCam = \"kreplaycamera_vertigo\";\n",
         "SuggestReplay(kreplaycamera_vertigo)", "Marker(9,4)"},
        {"        StartReplayOnDeployment = true;\n        SuggestedReplayCam = \"Default\";\n",
         "SuggestReplay(Default)", "Marker(9,6)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszTweaks);
        // The item text is set before Start, and StopManager closes the pass, so each row runs on
        // a manager started with its own settings.
        SetItemGadget(kItemA, c.pszTweaks);
        Start();
        Equip(kItemA);
        // Start and Equip may log as well; from here the log holds only what Deploy causes.
        m_Hooks.m_Log.clear();
        m_pMan->GetGadget(kKindA)->Deploy();
        EXPECT_EQ(m_Hooks.Count("SuggestReplay"), c.pszSuggested ? 1u : 0u);
        if (c.pszSuggested)
        {
            EXPECT_EQ(m_Hooks.Count(c.pszSuggested), 1u);
        }
        // The open pattern counts kind 9 markers for any camera. Together with the exact text
        // below it rules out a second marker with another camera number: one in total, and that
        // one is the expected one.
        EXPECT_EQ(m_Hooks.Count("Marker(9,"), c.pszMarker ? 1u : 0u);
        if (c.pszMarker)
        {
            EXPECT_EQ(m_Hooks.Count(c.pszMarker), 1u);
        }
        EXPECT_EQ(m_Hooks.m_abTurnFlags[kTurnFlag_ReplaySuggested], c.pszSuggested != nullptr);
        // The hooks outlive the manager, so a raised flag would otherwise carry over into the next
        // row.
        m_Hooks.m_abTurnFlags[kTurnFlag_ReplaySuggested] = false;
        StopManager();
    }
}

TEST_F(BaseGadgetTest, EachCompletionWordLeavesItsFlagsAndSignal)
{
    // SignalBefore lets a row start with a signal already standing: EndOfTurn raises kSignal_Done
    // from none, but leaves a standing kSignal_Exit as it is. Reequip is the one word that both
    // deselects and makes a re-equip call.
    struct Case
    {
        const char* pszWord;
        uint32_t SignalBefore;
        uint32_t SignalAfter;
        bool bRetreat;
        bool bDeselect;
        size_t Reequips;
    } Cases[] = {
        {"RetreatTime", kSignal_None, kSignal_None, true, false, 0},
        {"EndOfTurn", kSignal_None, kSignal_Done, false, false, 0},
        {"EndOfTurn", kSignal_Exit, kSignal_Exit, false, false, 0},
        {"Deselect", kSignal_None, kSignal_None, false, true, 0},
        {"Nothing", kSignal_None, kSignal_None, false, false, 0},
        {"Reequip", kSignal_None, kSignal_None, false, true, 1},
    };
    int32_t Item = 0;
    // Row i of the table uses item i of this list, so both must grow together; a seventh row
    // without a seventh item would read past the end of the array.
    const int32_t aItems[] = {kEquip_Prod, kEquip_Electromagnet, kEquip_Mole, kEquip_Dynamite, kEquip_Mine, kEquip_Skunk};
    for (const Case& c : Cases)
        SetItemGadget(aItems[Item++], std::string("        OnCompletion = \"") + c.pszWord + "\";\n");
    Start();
    Item = 0;
    for (const Case& c : Cases)
    {
        // Every test item is served by test gadget A for this table.
        BaseGadget* pA = m_pMan->GetGadget(kKindA);
        pA->Setup(aItems[Item], EquipData::GetDatum(aItems[Item]), 0, 0, AvatarHandle(), 0, ~0u);
        ++Item;
        pA->Equip();
        m_Hooks.m_Signal = c.SignalBefore;
        // All flags start false except GadgetSpent, which starts true: completion has to set the
        // clock flag and clear the spent one, and each change is visible only from the opposite
        // value.
        std::memset(m_Hooks.m_abTurnFlags, 0, sizeof m_Hooks.m_abTurnFlags);
        m_Hooks.m_abTurnFlags[kTurnFlag_GadgetSpent] = true;
        // The log is not cleared between rows, so the calls of this row are the difference from
        // the count taken here.
        const size_t Reequips = m_Hooks.Count("Reequip");
        pA->Complete();
        EXPECT_EQ(m_Hooks.m_Signal, c.SignalAfter) << c.pszWord;
        EXPECT_EQ(m_Hooks.m_abTurnFlags[kTurnFlag_RetreatRequest], c.bRetreat) << c.pszWord;
        // The Deselect row comes right before the Nothing row, so this also checks that the flag
        // doesn't survive into the next set-up.
        EXPECT_EQ((pA->GetFlags() & BaseGadget::kFlag_Deselect) != 0, c.bDeselect) << c.pszWord;
        EXPECT_EQ(m_Hooks.Count("Reequip") - Reequips, c.Reequips) << c.pszWord;
        EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning]) << c.pszWord;
        EXPECT_FALSE(m_Hooks.m_abTurnFlags[kTurnFlag_GadgetSpent]) << c.pszWord;
        EXPECT_FALSE(pA->IsEquipped()) << c.pszWord;
        pA->Unequip();
    }
}

// The generated item files, read as the game reads them: every item names
// its after-use behaviour with one of the five words (a missing or unknown
// word would be reported), and the items a player knows behave so: a shot
// leaves time to retreat, passing ends the turn, a girder is taken up again
// and the jetpack leaves the turn going.
TEST_F(BaseGadgetTest, EveryGeneratedItemCompletesByAKnownWord)
{
    const std::string Root = QOR_DATA_ROOT;
    if (Root.empty() || !std::filesystem::is_regular_file(Root + "/commondata/Scripts/Equip/defaults.txt"))
        GTEST_SKIP() << "this build generates no data root";
    // The fixture's own storage is replaced before Start, so that the manager and EquipData work
    // from the generated files and not from the test's scripts.
    delete m_pRoot;
    m_pRoot = new TestRootStorage(Root + "/commondata", "scripts");
    Start();
    EquipData::Load();
    struct Expected
    {
        int32_t EquipID;
        bool bRetreat, bEndsTurn, bDeselect;
        size_t Reequips;
    };
    // Only these six have their behaviour checked; the loop below still sets up and completes
    // every item and requires that nothing is reported.
    const Expected Known[] = {
        {kEquip_Shotgun, true, false, false, 0},  {kEquip_Bazooka, true, false, false, 0},
        {kEquip_PassTurn, false, true, false, 0}, {kEquip_Girder, false, false, true, 1},
        {kEquip_JetPack, false, false, false, 0}, {kEquip_Nothing, false, false, false, 0},
    };
    BaseGadget* pA = m_pMan->GetGadget(kKindA);
    for (int32_t i = 0; i < kEquip_Max; ++i)
    {
        Script::Datum* pItem = EquipData::GetDatum(i);
        ASSERT_NE(pItem, nullptr) << i;
        {
            // The set-up reads the aim helper's settings; the aiming shots
            // read their timing and spread; the close-range items, as soon
            // as a player takes one (and each step it is held), their
            // struck circle and the kamikaze its sensor's scale.
            AssertCatcher Reports;
            pA->Setup(i, pItem, 0, 0, AvatarHandle(), 0, ~0u);
            // The values are thrown away: the reads are made only so that a key an item lacks gets
            // reported while the catcher listens.
            for (const char* pszKey : {"BetweenShotDelay", "WeaponResetDelay", "AimAngleRandomVariation", "MeleeRadius",
                                       "MeleeAvatarXOffset", "MeleeAvatarYOffset", "CollisionRadiusScale_Horiz",
                                       "CollisionRadiusScale_Vert", "CollisionRadiusScale_Ang"})
                pA->ReadFloat(pszKey);
            // The first report is added to the message only if there is one, since indexing an
            // empty list would be undefined.
            EXPECT_EQ(Reports.Count(), 0u)
                << EquipEnum::GetEquipName(i) << (Reports.Count() ? " " + Reports.Reports()[0] : "");
        }
        pA->Equip();
        m_Hooks.m_Signal = kSignal_None;
        std::memset(m_Hooks.m_abTurnFlags, 0, sizeof m_Hooks.m_abTurnFlags);
        const size_t Reequips = m_Hooks.Count("Reequip");
        {
            // A catcher of its own keeps reports of the completion word apart from those of the
            // set-up, so a failure tells which stage caused it.
            AssertCatcher Reports;
            pA->Complete();
            EXPECT_EQ(Reports.Count(), 0u)
                << EquipEnum::GetEquipName(i) << (Reports.Count() ? " " + Reports.Reports()[0] : "");
        }
        for (const Expected& e : Known)
            if (e.EquipID == i)
            {
                EXPECT_EQ(m_Hooks.m_abTurnFlags[kTurnFlag_RetreatRequest], e.bRetreat) << EquipEnum::GetEquipName(i);
                EXPECT_EQ(m_Hooks.m_Signal, e.bEndsTurn ? kSignal_Done : kSignal_None) << EquipEnum::GetEquipName(i);
                EXPECT_EQ((pA->GetFlags() & BaseGadget::kFlag_Deselect) != 0, e.bDeselect)
                    << EquipEnum::GetEquipName(i);
                EXPECT_EQ(m_Hooks.Count("Reequip") - Reequips, e.Reequips) << EquipEnum::GetEquipName(i);
            }
        pA->Unequip();
    }
    EquipData::Release();
}

TEST_F(BaseGadgetTest, ASimulatedShotCountsButTouchesNoAmmunitionAndNoPresentation)
{
    // Limit and word are chosen to leave traces in a real shot: the second deployment reaches the
    // limit, and EndOfTurn would turn the signal from none to done.
    SetItemGadget(kItemA, "        DeploymentLimit = 2;\n        OnCompletion = \"EndOfTurn\";\n");
    Start();
    Equip(kItemA);
    BaseGadget* pA = m_pMan->GetGadget(kKindA);
    m_Hooks.m_Log.clear();
    // Switched on after the item is equipped and the log cleared, so the whole shot, its
    // completion, the aim pose and a step run as a simulation.
    m_TaskHooks.m_bSimulating = true;
    pA->Deploy();
    pA->Deploy();
    pA->Complete();
    pA->UpdateAimPose();
    Step();
    m_TaskHooks.m_bSimulating = false;
    // The gadget's own count still advances to 2, so a simulated shot meets its limit as a real
    // one does, while ammunition, presentation calls and the turn's signal stay untouched.
    EXPECT_EQ(pA->GetDeploymentCount(), 2u);
    EXPECT_TRUE(pA->GetInput().GetFilter(BaseGadget::kInput_EquipPanel));
    EXPECT_EQ(m_Hooks.m_Ammo[kItemA], 0u);
    EXPECT_EQ(m_Hooks.PresentationCalls(), 0u) << m_Hooks.m_Log.size();
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_None);
}
