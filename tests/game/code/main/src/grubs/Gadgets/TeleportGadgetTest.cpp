// The teleport: the probe that refuses a point where the grub does not fit
// (and leaves the avatar as found), the rejection sound, cancelling with no
// time left, the waits of the timeline as steps, the single put-down at the
// point fixed at confirmation, snapshots in every state, the end of turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Gadgets/TeleportGadget.h"
#include "grubs/framework/TaskMan.h"
#include "support/GadgetPhysicsWorld.h"

namespace
{
class SoundLog : public StrikeHooks
{
public:
    void OnSoundPlayed(const char* pszPath, float x, float y) override { m_Sounds.emplace_back(pszPath); }
    size_t Count(const std::string& s) const
    {
        size_t n = 0;
        for (const std::string& t : m_Sounds)
            n += t == s ? 1 : 0;
        return n;
    }
    std::vector<std::string> m_Sounds;
};

class TeleportGadgetTest : public GadgetFixture
{
protected:
    void SetUp() override
    {
        GadgetFixture::SetUp();
        SetStrikeHooks(&m_Sounds);
        m_Grub = m_World.Circle(0.0f, 0.0f, 2.0f);
        m_World.Obstacle(100.0f, 100.0f, 5.0f);
        Start();
    }
    void TearDown() override
    {
        SetStrikeHooks(nullptr);
        GadgetFixture::TearDown();
    }
    TeleportGadget* EquipTeleport()
    {
        GadgetOwner Owner;
        Owner.m_EquipID = kEquip_Teleport;
        Owner.m_Team = 0;
        Owner.m_Grub = 0;
        Owner.m_Avatar = AvatarHandle(m_Grub, m_World.Key(m_Grub));
        m_pMan->Equip(Owner);
        return Gadget<TeleportGadget>(kGadget_Teleport);
    }
    void Confirm()
    {
        TargetHelper* pTarget = m_pMan->GetTargetHelper();
        pTarget->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
        Step();
        pTarget->GetInput().ClearEdges();
        pTarget->GetInput().SetReleased(TargetHelper::kInput_Select, 0.0f);
        pTarget->GetInput().ClearEdges();
        // The helper reports the confirmed point on the step after the press.
        Step();
    }
    // Places the cursor and lets the gadget start targeting there.
    void Aim(float x, float y)
    {
        m_pMan->GetTargetHelper()->SetPosition(x, y);
        Step();
        Step();
    }
    // Steps until the state changes; the steps taken.
    uint32_t StepsInState(TeleportGadget* pTeleport)
    {
        const uint32_t State = pTeleport->GetOwnData().m_State;
        uint32_t n = 0;
        while (pTeleport->GetOwnData().m_State == State && n < 1000)
        {
            Step();
            ++n;
        }
        return n;
    }

    GadgetPhysicsWorld m_World;
    uint16_t m_Grub = 0;
    SoundLog m_Sounds;
};
} // namespace

TEST_F(TeleportGadgetTest, AnOverlappingProbeIsRefusedAndTheAvatarIsLeftAsFound)
{
    TeleportGadget* pTeleport = EquipTeleport();
    ASSERT_NE(pTeleport, nullptr);
    float x0 = 0.0f, y0 = 0.0f;
    m_World.Probe(m_Grub, &x0, &y0);
    struct Case
    {
        float x, y;
        bool bValid;
    };
    // The probe stands 3.0 below the point: (100, 103) probes the obstacle.
    for (const Case& c : {Case{100.0f, 103.0f, false}, Case{100.0f, 300.0f, true}, Case{105.0f, 104.0f, false},
                          Case{-200.0f, 50.0f, true}})
    {
        EXPECT_EQ(pTeleport->IsValidTarget(c.x, c.y), c.bValid) << c.x << "," << c.y;
        float x = 0.0f, y = 0.0f;
        m_World.Probe(m_Grub, &x, &y);
        EXPECT_EQ(x, x0);
        EXPECT_EQ(y, y0);
    }
}

TEST_F(TeleportGadgetTest, TheRejectionSoundPlaysOnlyForARefusedConfirmation)
{
    TeleportGadget* pTeleport = EquipTeleport();
    Aim(100.0f, 103.0f);
    EXPECT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Targeting);
    EXPECT_EQ(m_Sounds.Count("Fendle/HUD/WP_Reject"), 0u);
    Confirm();
    EXPECT_EQ(m_Sounds.Count("Fendle/HUD/WP_Reject"), 1u);
    Step();
    EXPECT_EQ(m_Sounds.Count("Fendle/HUD/WP_Reject"), 1u);
    EXPECT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Targeting);
    // A valid point confirms with no rejection.
    m_pMan->GetTargetHelper()->SetPosition(100.0f, 300.0f);
    Step();
    Confirm();
    EXPECT_EQ(m_Sounds.Count("Fendle/HUD/WP_Reject"), 1u);
    EXPECT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Vanish);
}

TEST_F(TeleportGadgetTest, ConfirmingWithNoTimeLeftCancels)
{
    TeleportGadget* pTeleport = EquipTeleport();
    Aim(100.0f, 300.0f);
    m_Hooks.m_abTurnFlags[kTurnFlag_GadgetSpent] = true;
    m_Hooks.m_TurnTimeLeft = 1.0f;
    Confirm();
    EXPECT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Done);
    EXPECT_EQ(pTeleport->GetDeploymentCount(), 0u);
    EXPECT_FALSE(m_Hooks.m_abTurnFlags[kTurnFlag_GadgetSpent]);
    float x = 1.0f, y = 1.0f;
    m_World.Position(m_Grub, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST_F(TeleportGadgetTest, TheTimelineWaitsItsStepsAndPutsTheGrubDownOnceAtTheConfirmedPoint)
{
    TeleportGadget* pTeleport = EquipTeleport();
    Aim(200.0f, 250.0f);
    Confirm();
    ASSERT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Vanish);
    EXPECT_EQ(pTeleport->GetDeploymentCount(), 1u);
    EXPECT_EQ(m_Hooks.Count("Stats(5,1)"), 1u);
    // The cursor moving later changes nothing.
    m_pMan->GetTargetHelper()->SetPosition(10.0f, 10.0f);
    const uint32_t aExpected[] = {16, 55, 26, 1, 55, 61};
    const uint32_t aStates[] = {TeleportGadget::kState_Vanish,   TeleportGadget::kState_Pause,
                                TeleportGadget::kState_PauseOn,  TeleportGadget::kState_Reappear,
                                TeleportGadget::kState_PutDown,  TeleportGadget::kState_Settle};
    for (size_t i = 0; i < 6; ++i)
    {
        ASSERT_EQ(pTeleport->GetOwnData().m_State, aStates[i]);
        float x = 1.0f, y = 1.0f;
        m_World.Position(m_Grub, &x, &y);
        // The avatar stays until the put-down step.
        if (aStates[i] <= TeleportGadget::kState_PutDown)
            EXPECT_EQ(x, 0.0f);
        else
        {
            EXPECT_EQ(x, 200.0f);
            EXPECT_EQ(y, 247.0f);
        }
        // While the grub is away it holds the busy permission.
        uint32_t n = 0;
        do
        {
            EXPECT_EQ(Step().m_Busy, 1u);
            ++n;
        } while (pTeleport->GetOwnData().m_State == aStates[i] && n < 1000);
        EXPECT_EQ(n, aExpected[i]) << "state " << aStates[i];
    }
    EXPECT_EQ(m_Sounds.Count("Fendle/Utilities/TeleportOut"), 1u);
    EXPECT_EQ(m_Sounds.Count("Fendle/Utilities/TeleportIn"), 1u);
    EXPECT_EQ(pTeleport->GetTargetX(), 200.0f);
    EXPECT_EQ(pTeleport->GetTargetY(), 247.0f);
    ASSERT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Finish);
    // The settle wait has passed: the finish step completes on the next step.
    Step();
    EXPECT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Done);
    EXPECT_EQ(pTeleport->GetOwnData().m_ActivityKey, -1);
    // The end of the turn in state 9 does nothing.
    const size_t nLog = m_Hooks.m_Log.size();
    pTeleport->OnTurnEnd();
    EXPECT_EQ(m_Hooks.m_Log.size(), nLog);
}

TEST_F(TeleportGadgetTest, ASnapshotInEveryStateResumesWithTheSameWaits)
{
    TeleportGadget* pTeleport = EquipTeleport();
    Aim(200.0f, 250.0f);
    Confirm();
    std::vector<uint8_t> Saved(pTeleport->GetDataSize());
    EXPECT_EQ(pTeleport->GetDataSize(), 20u + pTeleport->BaseGadget::GetDataSize());
    for (uint32_t State = TeleportGadget::kState_Vanish; State <= TeleportGadget::kState_Finish; ++State)
    {
        for (int i = 0; i < 200 && pTeleport->GetOwnData().m_State < State; ++i)
            Step();
        ASSERT_EQ(pTeleport->GetOwnData().m_State, State);
        const uint32_t Clock = Now();
        ASSERT_EQ(pTeleport->SaveData(Saved.data()), Saved.size());
        const uint32_t First = StepsInState(pTeleport);
        // Back to the snapshot and its time: the same number of steps.
        ASSERT_EQ(pTeleport->LoadData(Saved.data()), Saved.size());
        m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() - (Now() - Clock));
        ASSERT_EQ(Now(), Clock);
        EXPECT_EQ(StepsInState(pTeleport), First) << "state " << State;
    }
}
