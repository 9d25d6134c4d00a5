// The utilities that fire nothing into the world: pass turn, surrender,
// grub select; and two runs of the same match steps giving equal state
// hashes of every gadget and helper.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GrubSelectGadget.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/SurrenderGadget.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XTigerHash.h"

namespace
{
using UtilityGadgetsTest = GadgetFixture;

// Completion is set to do nothing, unlike the pass turn item's "EndOfTurn", so these tests watch
// the turn signal that the surrender's own states give.
const char kSurrenderItem[] = "        OnCompletion = \"Nothing\";\n        DeploymentLimit = 1;\n";
} // namespace

// The first pass starts with no signal: a press in the air does nothing, a press on the ground
// deploys and ends the turn. The second starts with the turn already exiting, and the press must
// change nothing.
TEST_F(UtilityGadgetsTest, PassTurnNeedsContactThenPlaysCountsDeploysCompletesAndEndsTheTurn)
{
    SetItemGadget(kEquip_PassTurn, "        OnCompletion = \"EndOfTurn\";\n");
    Start();
    for (uint32_t Before : {static_cast<uint32_t>(kSignal_None), static_cast<uint32_t>(kSignal_Exit)})
    {
        Equip(kEquip_PassTurn, 0, 1);
        BaseGadget* pPass = m_pMan->GetCurrentGadget();
        m_Hooks.m_Signal = Before;
        Fire(pPass);
        Step(false);
        // The bare name matches an entry whatever its arguments. The log is not cleared between
        // passes, so the 1 in the second pass is the scene played in the first.
        EXPECT_EQ(m_Hooks.Count("Scene"), Before == kSignal_None ? 0u : 1u);
        EXPECT_EQ(pPass->GetDeploymentCount(), 0u);
        if (Before == kSignal_Exit)
            continue; // the turn is ending: no deployments left
        Fire(pPass);
        Step(true);
        EXPECT_EQ(m_Hooks.Count("Scene(PassTurn,1)"), 1u);
        EXPECT_EQ(m_Hooks.Count("Stats(6,7)"), 1u);
        EXPECT_EQ(pPass->GetDeploymentCount(), 1u);
        EXPECT_FALSE(pPass->IsEquipped());
        EXPECT_EQ(m_Hooks.m_Signal, kSignal_Done);
    }
    // The refused press has not replaced the exit signal with Done.
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_Exit);
}

TEST_F(UtilityGadgetsTest, ANetworkSurrenderFiresByItselfOneSecondAfterItsFirstStep)
{
    SetItemGadget(kEquip_Surrender, kSurrenderItem);
    Start();
    MatchSpec::SetIsNetworkGame(true);
    m_Hooks.m_bLoginPending = false;
    Equip(kEquip_Surrender, 0, 0);
    auto* pSurrender = static_cast<SurrenderGadget*>(m_pMan->GetCurrentGadget());
    // Right after equipping, 1 stands in the field as a mark that the time is still to be set; the
    // first step replaces it with a clock time.
    EXPECT_EQ(pSurrender->GetOwnData().m_AutoSurrender, 1u);
    // In the air and with the turn ending: still fires.
    m_Hooks.m_Signal = kSignal_Abort;
    // Read before the step, because the step itself moves the clock on.
    const uint32_t First = Now();
    Step(false);
    EXPECT_EQ(pSurrender->GetOwnData().m_AutoSurrender, First + 1000);
    // With steps of 33 ms the loop's last step runs at First + 990, still too early. The clock
    // then stands at First + 1023, and the step after the loop is the first one past the deadline.
    while (Now() < First + 1000)
    {
        EXPECT_EQ(pSurrender->GetOwnData().m_State, SurrenderGadget::kState_Waiting);
        Step(false);
    }
    Step(false);
    EXPECT_EQ(pSurrender->GetOwnData().m_State, SurrenderGadget::kState_Marked);
}

// The order passes through two timed states. Marking makes the other living grubs surrender at
// once; the gadget's own grub and the team follow after the first wait, and the turn ends after
// the second.
TEST_F(UtilityGadgetsTest, TheSurrenderOrderWaitsFortySixAndNinetyOneStepsAndMarksTheTeam)
{
    SetItemGadget(kEquip_Surrender, kSurrenderItem);
    Start();
    m_Hooks.m_Dead[2] = true;
    m_Hooks.m_Facing[1] = 0;
    // The same grub as in the Equip call below, so slot 1 is the one whose own surrender is held
    // back.
    m_Hooks.m_CurrentGrub = 1;
    Equip(kEquip_Surrender, 0, 1);
    auto* pSurrender = static_cast<SurrenderGadget*>(m_pMan->GetCurrentGadget());
    Fire(pSurrender);
    Step();
    EXPECT_EQ(pSurrender->GetOwnData().m_State, SurrenderGadget::kState_Marked);
    // Marking: dead slot 2 skipped, the gadget's own grub only pending.
    EXPECT_EQ(m_Hooks.Count("GrubSurrender(1,0,1)"), 1u);
    EXPECT_EQ(m_Hooks.Count("Surrendering(0)"), 1u);
    EXPECT_EQ(m_Hooks.Count("Surrendering(3)"), 1u);
    EXPECT_EQ(m_Hooks.Count("Surrendering(2)"), 0u);
    EXPECT_EQ(m_Hooks.Count("Says(4,Skip)"), 1u);
    int Steps = 0;
    // The limit of 1000 keeps a state that never changes from hanging the test; the exact count
    // below then fails.
    while (pSurrender->GetOwnData().m_State == SurrenderGadget::kState_Marked && Steps < 1000)
    {
        Step();
        ++Steps;
    }
    // At 33 ms a step, 46 steps are 1518 ms, and the 91 steps of the second wait are 3003 ms.
    EXPECT_EQ(Steps, 46);
    EXPECT_EQ(m_Hooks.Count("Surrendering(1)"), 1u);
    EXPECT_EQ(m_Hooks.Count("TeamSurrendered(0)"), 1u);
    EXPECT_GE(m_Hooks.Count("Rotation(1,pi)"), 1u);
    Steps = 0;
    while (pSurrender->GetOwnData().m_State == SurrenderGadget::kState_Surrendered && Steps < 1000)
    {
        // Checked before every step of the wait, so an early end of the turn shows up at the step
        // where it happens.
        EXPECT_EQ(m_Hooks.m_Signal, kSignal_None);
        Step();
        ++Steps;
    }
    EXPECT_EQ(Steps, 91);
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_Done);
    EXPECT_EQ(pSurrender->GetOwnData().m_State, SurrenderGadget::kState_Done);
}

TEST_F(UtilityGadgetsTest, ALocalSurrenderNeverFiredEndsInStateThreeAtTheEndOfTheTurn)
{
    SetItemGadget(kEquip_Surrender, kSurrenderItem);
    Start();
    Equip(kEquip_Surrender, 0, 0);
    auto* pSurrender = static_cast<SurrenderGadget*>(m_pMan->GetCurrentGadget());
    Step();
    m_Hooks.m_Signal = kSignal_Done;
    Step();
    EXPECT_EQ(pSurrender->GetOwnData().m_State, SurrenderGadget::kState_Done);
    EXPECT_EQ(m_Hooks.Count("GrubSurrender"), 0u);
    // Pins the snapshot size, which SaveState below relies on to reserve room for SaveData.
    ASSERT_EQ(pSurrender->GetDataSize(), 285u);
}

TEST_F(UtilityGadgetsTest, GrubSelectCountsAUseButKeepsTheClockRunning)
{
    SetItemGadget(kEquip_GrubSelect, "        OnCompletion = \"Nothing\";\n        DeploymentLimit = 1;\n");
    Start();
    Equip(kEquip_GrubSelect, 0, 0);
    auto* pGadget = static_cast<GrubSelectGadget*>(m_pMan->GetCurrentGadget());
    GrubSelectHelper* pHelper = m_pMan->GetGrubSelectHelper();
    EXPECT_EQ(pHelper->GetState(), GrubSelectHelper::kState_WaitFire);
    // The press goes to the helper's input and not to the gadget's; the gadget follows the
    // helper's choice in the same step.
    pHelper->GetInput().SetPositive(GrubSelectHelper::kInput_Fire, 1.0f);
    // The returned update holds what the gadget wrote back, here that the grub may not walk.
    const GadgetUpdate Update = Step();
    EXPECT_EQ(pGadget->GetOwnData().m_State, GrubSelectGadget::kState_Choosing);
    EXPECT_EQ(pGadget->GetDeploymentCount(), 1u);
    EXPECT_EQ(m_Hooks.m_Ammo[kEquip_GrubSelect], 1u);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning]);
    EXPECT_EQ(Update.m_CanWalk, 0);
    // The time runs out while settling: finishes at once.
    m_Hooks.m_TurnTimeLeft = 1.0f;
    Step();
    EXPECT_EQ(pGadget->GetOwnData().m_State, GrubSelectGadget::kState_Done);
    EXPECT_FALSE(pGadget->IsEquipped());
    // Unequipped: the item choice is open again.
    m_Hooks.m_abTurnFlags[kTurnFlag_ItemChoice] = false;
    Equip(kEquip_Nothing);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ItemChoice]);
}

namespace
{
// The digest of every snapshot byte of the manager and its children.
std::vector<uint8_t> SaveState(GadgetMan* pMan)
{
    std::vector<uint8_t> Bytes;
    // Appends one object's block. The position is kept as an offset, since growing the vector may
    // move its storage.
    auto Add = [&](TaskObject* p) {
        const size_t At = Bytes.size();
        Bytes.resize(At + p->GetDataSize());
        p->SaveData(Bytes.data() + At);
    };
    Add(pMan);
    for (TaskObject* p = pMan->GetFirstChild(); p; p = p->GetNextSibling())
        Add(p);
    return Bytes;
}

// Reads the blocks in the order SaveState wrote them, the manager first and then its children.
// Nothing marks where a block starts, so the children must be the same ones in the same order, and
// each LoadData must return exactly the size it read.
void LoadState(GadgetMan* pMan, const std::vector<uint8_t>& Bytes)
{
    uint32_t At = pMan->LoadData(Bytes.data());
    for (TaskObject* p = pMan->GetFirstChild(); p; p = p->GetNextSibling())
        At += p->LoadData(Bytes.data() + At);
}

// Reduces the snapshot to the 24 bytes of a Tiger digest. They are copied out because Finish hands
// back a pointer and the hash object ends with this function.
std::vector<uint8_t> HashState(GadgetMan* pMan)
{
    const std::vector<uint8_t> Bytes = SaveState(pMan);
    XTigerHash Hash;
    Hash.Init();
    Hash.Update(Bytes.data(), Bytes.size());
    const uint8_t* pDigest = Hash.Finish();
    return std::vector<uint8_t>(pDigest, pDigest + 24);
}
} // namespace

TEST_F(UtilityGadgetsTest, TwoRunsOfTheSameStepsGiveEqualStateHashes)
{
    SetItemGadget(kEquip_Surrender, kSurrenderItem);
    SetItemGadget(kItemA, "        DeploymentLimit = 9;\n        FuseTimeHelper = { T = 1; T = 2; T = 3; }\n");
    Start();
    auto Run = [&]() {
        // The recording hooks are not part of the snapshot, so each run starts with fresh ones.
        m_Hooks = RecordingHooks();
        std::vector<std::vector<uint8_t>> Hashes;
        const int32_t aItems[] = {kItemA, kEquip_PassTurn, kEquip_GrubSelect, kEquip_Surrender};
        for (int32_t Round = 0; Round < 40; ++Round)
        {
            // Pass turn and surrender leave an end-of-turn signal behind, which would keep the
            // next round's gadget from firing.
            m_Hooks.m_Signal = kSignal_None;
            // The remainders mix items, teams and grubs: round 5 gives pass turn with 1 and 2, and
            // the combinations repeat after 12 rounds.
            Equip(aItems[Round % 4], Round % 2, Round % 3);
            for (int32_t s = 0; s < 30; ++s)
            {
                BaseGadget* p = m_pMan->GetCurrentGadget();
                if (s % 7 == 3)
                    Fire(p);
                if (s % 5 == 1)
                    m_pMan->GetFuseTimeHelper()->GetInput().SetClickPositive(0, 1.0f);
                if (s % 4 == 2)
                    m_pMan->GetGrubSelectHelper()->GetInput().SetPositive(GrubSelectHelper::kInput_Fire, 1.0f);
                if (p->GetEquipID() == kItemA && s % 6 == 5)
                    p->Deploy();
                // Every third step is in the air. Fire is pressed at steps 3, 10, 17 and 24, so 3
                // and 24 fall in the air and 10 and 17 on the ground.
                Step(s % 3 != 0);
            }
            Hashes.push_back(HashState(m_pMan));
        }
        return Hashes;
    };
    // The gadgets store absolute times, such as the automatic surrender's, and the clock is not in
    // the snapshot. Both runs therefore have to start from the same clock value.
    m_pTaskMan->SetGameClock(5000);
    const std::vector<uint8_t> Start = SaveState(m_pMan);
    const auto First = Run();
    // The same steps again from the same state.
    LoadState(m_pMan, Start);
    m_pTaskMan->SetGameClock(5000);
    const auto Second = Run();
    ASSERT_EQ(First.size(), Second.size());
    for (size_t i = 0; i < First.size(); ++i)
        ASSERT_TRUE(First[i] == Second[i]) << "round " << i;
    // Guards against a digest that never changes, which would make the comparison above pass
    // without meaning.
    EXPECT_NE(First.front(), First.back());
}
