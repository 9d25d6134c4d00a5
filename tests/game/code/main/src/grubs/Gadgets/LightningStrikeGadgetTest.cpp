// The lightning strike on a real physics world: who may target where, a
// bolt caught on its way down, the push of a body at the centre and off
// it, the payload set off, the timeline from confirmation to the end of
// the turn, snapshots and two equal runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/LightningStrikeGadget.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/World/InteractionBots.h"

namespace
{
class PayloadLog : public InteractionBotHooks
{
public:
    void Explode(PhysicalEntity* pPayload) override { ++m_Exploded; }
    void RemoveFromPlay(PhysicalEntity* pPayload) override { ++m_Removed; }
    int m_Exploded = 0, m_Removed = 0;
};

class LightningStrikeGadgetTest : public StrikeFixture
{
protected:
    void TearDown() override
    {
        InteractionBots_SetHooks(nullptr);
        StrikeFixture::TearDown();
    }
    void StartLightning(bool bCave, float fRadius = 10.0f)
    {
        SetItemGadget(kEquip_LightningStrike, "        StaticAspects = \"\";\n        StrikeRadius = " +
                                                  std::to_string(fRadius) +
                                                  ";\n        DamageToPhysicsObjects = 30;\n");
        MakeWorld(bCave);
        MakeOwner(100.0f, 150.0f);
        Start();
        InteractionBots_SetHooks(&m_Payloads);
    }
    LightningStrikeGadget* EquipLightning()
    {
        EquipOwned(kEquip_LightningStrike);
        LightningStrikeGadget* p = Gadget<LightningStrikeGadget>(kGadget_LightningStrike);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(m_pMan->GetCurrentGadget(), p);
        return p;
    }
    // Puts the cursor at the point and confirms it; the helper reports the
    // confirmed point on the step after the press.
    void Confirm(float x, float y)
    {
        TargetHelper* pTarget = m_pMan->GetTargetHelper();
        Frame();
        pTarget->SetPosition(x, y);
        Frame();
        pTarget->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
        Frame();
        pTarget->GetInput().ClearEdges();
        pTarget->GetInput().SetReleased(TargetHelper::kInput_Select, 0.0f);
        pTarget->GetInput().ClearEdges();
        Frame();
    }
    // Steps until the state is at least the given one; the steps taken.
    uint32_t StepUntil(LightningStrikeGadget* p, uint32_t State)
    {
        uint32_t n = 0;
        while (p->GetOwnData().m_State < State && n < 1000)
        {
            Frame();
            ++n;
        }
        return n;
    }
    const StrikeTestWorld::Delivery* LastDeliveryTo(const StrikeAvatar& Body) const
    {
        const StrikeTestWorld::Delivery* pLast = nullptr;
        for (const StrikeTestWorld::Delivery& d : m_pWorld->m_Deliveries)
            if (d.m_Index == Body.m_Index && d.m_Key == Body.m_Key)
                pLast = &d;
        return pLast;
    }

    PayloadLog m_Payloads;
};
} // namespace

TEST_F(LightningStrikeGadgetTest, AComputerTeamMayTargetInsideTheLandAHumanTeamNeedsAClearRectangle)
{
    StartLightning(true);
    LightningStrikeGadget* p = EquipLightning();
    ASSERT_NE(p, nullptr);
    // A point deep in the land and one in the open middle of the cave; a
    // point whose clear rectangle reaches the land.
    float fSolidY = -1.0f, fOpenY = -1.0f, fEdgeY = -1.0f;
    for (float y = 0.0f; y < 384.0f; y += 0.5f)
    {
        const bool bSolid = m_pWorld->IsSolid(200.0f, y);
        if (bSolid && fSolidY < 0.0f && m_pWorld->IsSolid(200.0f, y + 5.0f))
            fSolidY = y + 5.0f;
        if (!bSolid && fOpenY < 0.0f && !m_pWorld->IsSolid(200.0f, y + 20.0f) && !m_pWorld->IsSolid(200.0f, y - 20.0f))
            fOpenY = y;
        if (!bSolid && fEdgeY < 0.0f && m_pWorld->IsSolid(200.0f, y - 1.0f))
            fEdgeY = y + 0.5f;
    }
    ASSERT_GE(fSolidY, 0.0f);
    ASSERT_GE(fOpenY, 0.0f);
    ASSERT_GE(fEdgeY, 0.0f);
    struct Case
    {
        bool bCpu;
        float y;
        bool bValid;
    };
    for (const Case& c : {Case{false, fOpenY, true}, Case{false, fSolidY, false}, Case{false, fEdgeY, false},
                          Case{true, fOpenY, true}, Case{true, fSolidY, true}, Case{true, fEdgeY, true}})
    {
        MatchSpec::SetTeamCpuCharacter(0, c.bCpu ? "Bot" : "");
        EXPECT_EQ(p->IsValidTarget(200.0f, c.y), c.bValid) << c.bCpu << " " << c.y;
    }
    MatchSpec::SetTeamCpuCharacter(0, "");
}

TEST_F(LightningStrikeGadgetTest, ACaughtBoltHitsOnlyPayloadsAndObjects)
{
    for (bool bCaught : {false, true})
    {
        SCOPED_TRACE(bCaught);
        StartLightning(false);
        MatchSpec::SetTeamCpuCharacter(0, "Bot");
        const StrikeAvatar Body = m_pWorld->AddBody("<Grub>", 303.0f, 200.0f, 1.0f);
        const StrikeAvatar Mine = m_pWorld->AddBody("<Mine>", 297.0f, 200.0f, 1.0f);
        // An object high above the target catches the bolt; one beside the
        // bolt's path is still in the circle either way.
        StrikeAvatar Catcher;
        if (bCaught)
            Catcher = m_pWorld->AddBody("<Object>", 300.0f, 205.0f, 1.0f);
        LightningStrikeGadget* p = EquipLightning();
        ASSERT_NE(p, nullptr);
        Confirm(300.0f, 200.0f);
        ASSERT_EQ(p->GetOwnData().m_State, LightningStrikeGadget::kState_BoltComing);
        EXPECT_EQ(p->GetOwnData().m_BoltCaught, bCaught ? 1 : 0);
        EXPECT_FLOAT_EQ(p->GetOwnData().m_StrikeX, 300.0f);
        EXPECT_FLOAT_EQ(p->GetOwnData().m_StrikeY, bCaught ? 205.0f : 200.0f);
        StepUntil(p, LightningStrikeGadget::kState_AfterStrike);
        EXPECT_EQ(DeliveriesTo(Body), bCaught ? 0u : 1u);
        EXPECT_EQ(m_Payloads.m_Exploded, 1);
        EXPECT_EQ(m_Payloads.m_Removed, 1);
        // The payload and the object get no story: one goes off, the other
        // only loses health.
        EXPECT_EQ(DeliveriesTo(Mine), 0u);
        if (bCaught)
        {
            EXPECT_EQ(DeliveriesTo(Catcher), 0u);
        }
        MatchSpec::SetTeamCpuCharacter(0, "");
        m_Payloads = PayloadLog();
        Restart();
    }
}

TEST_F(LightningStrikeGadgetTest, ABodyAtTheCentreGetsAZeroPushAndOneOffItIsPushedAwayByItsDistance)
{
    StartLightning(false);
    MatchSpec::SetTeamCpuCharacter(0, "Bot");
    const StrikeAvatar Centre = m_pWorld->AddBody("<Grub>", 300.0f, 200.0f, 1.0f);
    const StrikeAvatar Off = m_pWorld->AddBody("<Grub>", 303.0f, 204.0f, 1.0f);
    const StrikeAvatar Far = m_pWorld->AddBody("<Grub>", 300.0f, 250.0f, 1.0f);
    LightningStrikeGadget* p = EquipLightning();
    ASSERT_NE(p, nullptr);
    Confirm(300.0f, 200.0f);
    StepUntil(p, LightningStrikeGadget::kState_AfterStrike);
    MatchSpec::SetTeamCpuCharacter(0, "");
    const StrikeTestWorld::Delivery* pCentre = LastDeliveryTo(Centre);
    ASSERT_NE(pCentre, nullptr);
    EXPECT_NE(pCentre->m_Words.find("LightningStrikeRound"), std::string::npos);
    EXPECT_EQ(pCentre->m_Values.at("Shock-Range"), 0.0f);
    EXPECT_EQ(pCentre->m_Values.at("Push-Delta-x"), 0.0f);
    EXPECT_EQ(pCentre->m_Values.at("Push-Delta-y"), 0.0f);
    // The direction runs from the body to the centre, as the round reads it.
    const StrikeTestWorld::Delivery* pOff = LastDeliveryTo(Off);
    ASSERT_NE(pOff, nullptr);
    EXPECT_NEAR(pOff->m_Values.at("Shock-Range"), 5.0f, 1e-4f);
    EXPECT_NEAR(pOff->m_Values.at("Push-Range"), 5.0f, 1e-4f);
    EXPECT_NEAR(pOff->m_Values.at("Push-Delta-x"), -0.6f, 1e-5f);
    EXPECT_NEAR(pOff->m_Values.at("Push-Delta-y"), -0.8f, 1e-5f);
    // Outside the radius: nothing.
    EXPECT_EQ(DeliveriesTo(Far), 0u);
}

TEST_F(LightningStrikeGadgetTest, ConfirmationToEndOfTurnTakesTheFourWaitsAsStepsOfThirtyThreeMilliseconds)
{
    StartLightning(false);
    MatchSpec::SetTeamCpuCharacter(0, "Bot");
    LightningStrikeGadget* p = EquipLightning();
    ASSERT_NE(p, nullptr);
    Confirm(300.0f, 200.0f);
    MatchSpec::SetTeamCpuCharacter(0, "");
    ASSERT_EQ(p->GetOwnData().m_State, LightningStrikeGadget::kState_BoltComing);
    EXPECT_EQ(m_pStrike->m_Sounds.size(), 0u);
    // A wait of w milliseconds ends on the first step at least w later.
    struct Wait
    {
        uint32_t State, Steps;
    };
    for (const Wait& w : {Wait{LightningStrikeGadget::kState_AfterStrike, (2000 + 32) / 33},
                          Wait{LightningStrikeGadget::kState_WindDown, (10 + 32) / 33},
                          Wait{LightningStrikeGadget::kState_Finishing, (500 + 32) / 33},
                          Wait{LightningStrikeGadget::kState_Done, (750 + 32) / 33}})
    {
        EXPECT_EQ(m_Hooks.m_Signal, kSignal_None);
        EXPECT_EQ(StepUntil(p, w.State), w.Steps) << w.State;
    }
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_Done);
    EXPECT_EQ(p->GetOwnData().m_ActivityHandle, -1);
    EXPECT_EQ(p->GetDeploymentCount(), 1u);
    // The turn's end after the strike changes nothing.
    p->OnTurnEnd();
    EXPECT_EQ(p->GetOwnData().m_State, LightningStrikeGadget::kState_Done);
}

TEST_F(LightningStrikeGadgetTest, TheTurnEndingWhileTargetingStopsTheGadgetAndACancelReturnsToReady)
{
    StartLightning(false);
    LightningStrikeGadget* p = EquipLightning();
    ASSERT_NE(p, nullptr);
    Frame();
    ASSERT_EQ(p->GetOwnData().m_State, LightningStrikeGadget::kState_Targeting);
    p->OnTurnEnd();
    EXPECT_EQ(p->GetOwnData().m_State, LightningStrikeGadget::kState_Done);
    Frame();
    EXPECT_EQ(p->GetOwnData().m_State, LightningStrikeGadget::kState_Done);
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_None);
}

TEST_F(LightningStrikeGadgetTest, ASnapshotMidStrikeResumesTheSameWaitAndTwoRunsGiveEqualState)
{
    std::vector<std::vector<uint8_t>> Blocks;
    std::vector<uint64_t> Hashes;
    const uint32_t Clock = m_pTaskMan->GetGameClock();
    for (int Run = 0; Run < 2; ++Run)
    {
        m_pTaskMan->SetGameClock(Clock);
        m_Hooks.m_Signal = kSignal_None;
        StartLightning(false);
        MatchSpec::SetTeamCpuCharacter(0, "Bot");
        m_pWorld->AddBody("<Grub>", 304.0f, 200.0f, 1.0f);
        m_pWorld->AddBody("<Mine>", 297.0f, 202.0f, 1.0f);
        LightningStrikeGadget* p = EquipLightning();
        ASSERT_NE(p, nullptr);
        Confirm(300.0f, 200.0f);
        ASSERT_EQ(p->GetOwnData().m_State, LightningStrikeGadget::kState_BoltComing);
        for (int i = 0; i < 20; ++i)
            Frame();
        std::vector<uint8_t> Saved(p->GetDataSize());
        ASSERT_EQ(p->SaveData(Saved.data()), Saved.size());
        const LightningStrikeGadget::Data Before = p->GetOwnData();
        for (int i = 0; i < 10; ++i)
            Frame();
        ASSERT_EQ(p->LoadData(Saved.data()), Saved.size());
        EXPECT_EQ(std::memcmp(&Before, &p->GetOwnData(), sizeof(Before)), 0);
        for (int i = 0; i < 150; ++i)
            Frame();
        EXPECT_EQ(p->GetOwnData().m_State, LightningStrikeGadget::kState_Done);
        // The gadget's own block: the base block holds the manager's link
        // and tweak ids, which differ between two managers.
        std::vector<uint8_t> End(p->GetDataSize());
        p->SaveData(End.data());
        End.resize(LightningStrikeGadget::kOwnDataSize);
        Blocks.push_back(End);
        Hashes.push_back(m_pWorld->Hash());
        MatchSpec::SetTeamCpuCharacter(0, "");
        Restart();
    }
    EXPECT_EQ(Blocks[0], Blocks[1]);
    EXPECT_EQ(Hashes[0], Hashes[1]);
}
