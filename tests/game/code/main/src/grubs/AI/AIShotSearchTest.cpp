// The shot search's tests in simulation: a candidate chosen by a set-up,
// fired into the computer player's own pools on the live world and scored
// where it landed; the live world is as it was once the bracket closes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AIThinkingBed.h"
#include "../Payloads/PayloadTestSupport.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"

namespace
{
// The payloads' cave world (floor and roof) with real gravity, the
// computer player's manager and its helpers given plain weights.
class AIShotSearchTest : public AIThinkingFixture
{
protected:
    void StartAi()
    {
        Start(true);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        MatchSpec::SetRoundGravityFactor(0, -300.0f);
        // No wind floor: still air stays still.
        g_Ms.m_Match.MatchFlags[2] = 0;
        float afTests[kEquip_Max] = {};
        afTests[kEquip_Bazooka] = 10.0f;
        afTests[kEquip_Grenade] = 6.5f; // truncated to 6
        afTests[kEquip_HomingMissile] = 4.0f;
        MakeThinking(afTests);
        // A few live steps, as a turn has had before the computer thinks:
        // they put the land in the broadphase.
        Step(3);
    }
    void Open()
    {
        Property::SetMode(Property::kMode_Outside);
        Property::SetMode(Property::kMode_Simulation);
        AISimulationManager::GetInstance()->BeginSimulation();
        AISimulationManager::GetInstance()->TakeSnapshot();
    }
    void Close()
    {
        AISimulationManager::GetInstance()->EndSimulation();
        Property::SetMode(Property::kMode_Outside);
    }
};
} // namespace

// A bazooka candidate is solved for its target and flies to it in the
// computer player's pools: it lands by the target, and the live world's
// physics is as before.
TEST_F(AIShotSearchTest, ASolvedBazookaLandsByItsTarget)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    PhysicsMan& rPhysics = *PhysicsMan::GetInstance();
    for (float fDistance : {80.0f, 160.0f, -120.0f})
    {
        SCOPED_TRACE(fDistance);
        const float x0 = 300.0f, x1 = x0 + fDistance;
        const float y0 = Floor(x0) + 40.0f, y1 = Floor(x1);
        m_pNodes->Reset(x0, y0);
        m_pShots->ClearTargets();
        m_pShots->AddTarget(nullptr, x1, y1);
        const uint64_t uBefore = rPhysics.HashState();
        Open();
        ASSERT_EQ(m_pShots->StartTests(kEquip_Bazooka), 0);
        EXPECT_EQ(m_pShots->UpdateTest(kEquip_Bazooka), 1);
        const AIShot& s = m_pShots->GetCurrentShot();
        Close();
        EXPECT_EQ(s.m_Facing, fDistance > 0.0f ? 1u : 0u);
        EXPECT_NEAR(s.m_afEndPosition[0], x1, 12.0f);
        EXPECT_NEAR(s.m_afEndPosition[1], y1, 12.0f);
        EXPECT_GT(s.m_fPathLength, std::fabs(fDistance));
        EXPECT_EQ(rPhysics.HashState(), uBefore);
        EXPECT_EQ(m_pShots->GetTestsRun(), 1u);
    }
}

// Choosing a shot tells the node store where it lands, how far its blast
// reaches and that it explodes, so that the places near it are marked once
// it did damage; clearing the table takes it back.
TEST_F(AIShotSearchTest, TheChosenShotTellsTheNodeStoreWhereItsBlastLands)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    const float x0 = 300.0f, y0 = Floor(x0) + 5.0f;
    AssertCatcher catcher;
    struct Case
    {
        const char* pszName;
        float fEndDx;
        float fDamage;
        bool bNear;
    };
    const Case cases[] = {
        {"lands 1 away, hurts", 1.0f, 30.0f, true},
        {"lands 2 away, hurts", 2.0f, 30.0f, false},
        {"lands 1 away, hurts nobody", 1.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        m_pNodes->Reset(x0, y0);
        m_pShots->ClearShots();
        EXPECT_EQ(m_pNodes->GetSelectedShot(), nullptr) << c.pszName;
        AIShot s;
        s.Clear();
        s.EquipID = kEquip_Bazooka;
        s.fTotalScore = 50.0f;
        s.WeaponScoreDetails.GrubDamageScore = c.fDamage;
        s.m_afEndPosition[0] = x0 + c.fEndDx;
        s.m_afEndPosition[1] = y0;
        ASSERT_TRUE(m_pShots->RecordShot(s)) << c.pszName;
        m_pShots->ChooseShot(1);
        const AISelectedShot* p = m_pNodes->GetSelectedShot();
        ASSERT_NE(p, nullptr) << c.pszName;
        EXPECT_EQ(p->m_nEquip, kEquip_Bazooka) << c.pszName;
        EXPECT_EQ(p->m_fEndX, x0 + c.fEndDx) << c.pszName;
        EXPECT_EQ(p->m_fEndY, y0) << c.pszName;
        EXPECT_EQ(p->m_fFirstScore, c.fDamage) << c.pszName;
        // The test bed's stories give every explosion a range of 1 (and
        // with no grub in play no grub width widens the reach).
        EXPECT_EQ(p->m_fExpRange, 1.0f) << c.pszName;
        EXPECT_TRUE(p->m_bExplosive) << c.pszName;
        m_pNodes->MarkNodesNearSelectedShot();
        EXPECT_EQ((m_pNodes->GetNodeFlags(0) & AIVicinity::kNearShot) != 0, c.bNear) << c.pszName;
    }
    m_pShots->ClearShots();
    EXPECT_EQ(m_pNodes->GetSelectedShot(), nullptr);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// A thrown weapon aims at targets for the first half of its test budget and
// throws blind for the rest: the blind throws have no target, at most 0.8 of
// the power, an angle within the wedge's minimum and 90, and one of the
// item's fuse times. Past the budget the item has no test. The generated
// grenade's charge reaches the targets, so the first half of its budget
// (tests 0 to 2) is aimed, each throw's first landing by its target, and
// the other half (tests 3 to 6) is thrown blind.
TEST_F(AIShotSearchTest, AThrownWeaponAimsForHalfItsBudgetThenThrowsBlind)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    // A target on either side: each candidate faces one way, chosen at
    // random, and aims at the targets that way.
    const float x0 = 300.0f, x1 = 420.0f, x2 = 180.0f;
    m_pNodes->Reset(x0, Floor(x0) + 40.0f);
    m_pShots->ClearTargets();
    m_pShots->AddTarget(nullptr, x1, Floor(x1));
    m_pShots->AddTarget(nullptr, x2, Floor(x2));
    float fMin = 0.0f, fMax = 0.0f;
    ASSERT_TRUE(AIShotMan::GetWedge(kEquip_Grenade, &fMin, &fMax));
    const uint32_t uFuses = AIShotMan::GetFuseTimeCount(kEquip_Grenade);
    ASSERT_GT(uFuses, 0u);
    std::vector<bool> aimed;
    Open();
    for (uint8_t uStart = m_pShots->StartTests(kEquip_Grenade); uStart == 0 && aimed.size() < 20;
         uStart = m_pShots->StartNextTest(kEquip_Grenade))
    {
        const AIShot s = m_pShots->GetCurrentShot();
        aimed.push_back(s.m_afTargetPosition[0] == x1 || s.m_afTargetPosition[0] == x2);
        if (aimed.back())
        {
            EXPECT_EQ(s.m_Facing, s.m_afTargetPosition[0] > x0 ? 1u : 0u);
        }
        const float fTargetX = s.m_afTargetPosition[0];
        bool bKnownFuse = false;
        for (uint32_t u = 0; u < uFuses; ++u)
            bKnownFuse = bKnownFuse || s.m_fFuseTime == AIShotMan::GetFuseTime(kEquip_Grenade, u);
        EXPECT_TRUE(bKnownFuse) << s.m_fFuseTime;
        if (!aimed.back())
        {
            EXPECT_LE(s.fPower, 0.8f);
            EXPECT_GE(s.fAimAngle, fMin);
            EXPECT_LE(s.fAimAngle, 90.0f);
        }
        EXPECT_EQ(m_pShots->UpdateTest(kEquip_Grenade), 1);
        if (aimed.back())
        {
            const AIShot& r = m_pShots->GetCurrentShot();
            EXPECT_NEAR(r.m_afFirstContact[0], fTargetX, 20.0f) << "an aimed throw lands by its target";
        }
    }
    Close();
    EXPECT_EQ(aimed, (std::vector<bool>{true, true, true, false, false, false, false}));
    EXPECT_EQ(m_pShots->GetTestsRun(), 7u);
}

// A cluster shell's bomblets go off spread evenly about where the shell
// ended, each on the ground below its place: five 20 apart for the
// cluster bomb, 40 apart for the scatter bomb.
TEST_F(AIShotSearchTest, BombletsGoOffOnTheGroundSpreadAboutTheShellsEnd)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    struct Case
    {
        int32_t EquipID;
        float fSpacing;
    };
    const Case cases[] = {{kEquip_ClusterBomb, 20.0f}, {kEquip_ScatterBomb, 40.0f}};
    // Outside a bracket, so that the explosions are kept as records to
    // read (in a bracket they act at once and leave none).
    for (const Case& c : cases)
    {
        const ExplosionMan::Data& r = ExplosionMan::GetInstance()->GetData();
        const uint32_t uBefore = r.NumExplosions;
        AIShot& s = m_pShots->GetCurrentShot();
        s.Clear();
        s.EquipID = c.EquipID;
        s.m_afEndPosition[0] = 300.0f;
        s.m_afEndPosition[1] = Floor(300.0f) + 5.0f;
        m_pShots->ExplodeBomblets(c.EquipID);
        ASSERT_EQ(r.NumExplosions, uBefore + 5u) << c.EquipID;
        for (uint32_t j = 0; j < 5; ++j)
        {
            const float x = 300.0f + (float(j) - 2.0f) * c.fSpacing;
            EXPECT_FLOAT_EQ(r.Explosions[uBefore + j].Position[0], x) << c.EquipID << " bomblet " << j;
            EXPECT_NEAR(r.Explosions[uBefore + j].Position[1], Floor(x), 1.0f) << c.EquipID << " bomblet " << j;
        }
        ExplosionMan::GetInstance()->ClearExplosions();
    }
}


// A homing missile starts from a random node at a random target, facing
// either way, at any angle up to 90 (three draws of up to 30 added) and any
// power, and flies in the pools until it ends; the set-ups stop once the
// item's budget of tests has run (one more than the budget, as for every
// budgeted item), and the live world's physics is as before.
TEST_F(AIShotSearchTest, AHomingMissileStartsAnywhereAndFliesUntilItsBudgetRunsOut)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    PhysicsMan& rPhysics = *PhysicsMan::GetInstance();
    const float x0 = 300.0f, y0 = Floor(x0) + 40.0f;
    const float afTargetX[2] = {440.0f, 150.0f};
    m_pNodes->Reset(x0, y0);
    m_pShots->ClearTargets();
    for (float x : afTargetX)
        m_pShots->AddTarget(nullptr, x, Floor(x));
    const uint64_t uBefore = rPhysics.HashState();
    std::vector<float> angles;
    Open();
    for (uint8_t uStart = m_pShots->StartTests(kEquip_HomingMissile); uStart == 0 && angles.size() < 20;
         uStart = m_pShots->StartNextTest(kEquip_HomingMissile))
    {
        const AIShot s = m_pShots->GetCurrentShot();
        SCOPED_TRACE(angles.size());
        EXPECT_EQ(s.EquipID, kEquip_HomingMissile);
        EXPECT_EQ(s.m_Node, 0);
        EXPECT_EQ(s.m_afFiringPosition[0], x0);
        EXPECT_EQ(s.m_afFiringPosition[1], y0);
        EXPECT_TRUE(s.m_afTargetPosition[0] == afTargetX[0] || s.m_afTargetPosition[0] == afTargetX[1])
            << s.m_afTargetPosition[0];
        EXPECT_LE(s.m_Facing, 1u);
        EXPECT_GE(s.fAimAngle, 0.0f);
        EXPECT_LE(s.fAimAngle, 90.0f);
        EXPECT_GE(s.fPower, 0.0f);
        EXPECT_LE(s.fPower, 1.0f);
        angles.push_back(s.fAimAngle);
        EXPECT_EQ(m_pShots->UpdateTest(kEquip_HomingMissile), 1);
        EXPECT_GT(m_pShots->GetCurrentShot().m_fPathLength, 0.0f) << "the missile flew";
    }
    Close();
    EXPECT_EQ(angles.size(), 5u);
    EXPECT_EQ(m_pShots->GetTestsRun(), 5u);
    EXPECT_NE(angles.front(), angles.back()) << "each start draws its own angle";
    EXPECT_EQ(rPhysics.HashState(), uBefore);
}

// A test's hits are looked over before it is weighed: each barrel among
// them goes off where it stands (one blast each, whatever else was hit),
// and nothing else does.
TEST_F(AIShotSearchTest, EveryBarrelATestHitAndEveryCrateItHurtGoesOffWhereItStands)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    ExplosionMan& rExplosions = *ExplosionMan::GetInstance();
    struct Thing
    {
        const char* pszTags;
        float x;
    };
    const Thing things[] = {{"<Barrel>", 360.0f}, {"<Object>", 420.0f}, {"<Barrel>", 480.0f},
                            {"<Crate> <HealthCrate>", 540.0f}};
    std::vector<PhysicalEntity*> entities;
    for (const Thing& t : things)
    {
        PhysicalEntity* p = new PhysicalEntity();
        p->AddRef();
        p->CreateAvatar(kAS_Box);
        p->GetAvatar().Enable();
        p->GetAvatar().SetExtents(4.0f, 5.0f);
        p->GetAvatar().SetPosition({t.x, Floor(t.x) + 5.5f});
        Postmaster::ClassifyAvatar(t.pszTags, p->GetAvatar());
        entities.push_back(p);
    }
    Step(2);
    struct Case
    {
        std::vector<size_t> hit; // indices into things
        float fDamage;
        std::vector<float> blastsAt;
    };
    // A crate goes off once it is hurt; pushed only, it stays.
    const Case cases[] = {{{}, 10.0f, {}},
                          {{1}, 10.0f, {}},
                          {{0}, 10.0f, {360.0f}},
                          {{1, 2, 0}, 10.0f, {480.0f, 360.0f}},
                          {{3, 1}, 10.0f, {540.0f}},
                          {{3}, 0.0f, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hit.size());
        // Outside a bracket, so that the explosions are kept as records.
        rExplosions.ClearExplosions();
        m_pShots->GetSimData().Reset();
        for (size_t i : c.hit)
            m_pShots->GetSimData().AddHit(entities[i], c.fDamage, 0.0f, 1.0f, 0.0f);
        m_pShots->ProcessTestResult();
        std::vector<float> blasts;
        for (uint32_t u = 0; u < rExplosions.GetData().NumExplosions; ++u)
            blasts.push_back(rExplosions.GetData().Explosions[u].Position[0]);
        rExplosions.ClearExplosions();
        EXPECT_EQ(blasts, c.blastsAt);
    }
    for (PhysicalEntity* p : entities)
    {
        if (p->GetAvatar().IsOwner())
            p->GetAvatar().Destroy();
        p->Release();
    }
}
