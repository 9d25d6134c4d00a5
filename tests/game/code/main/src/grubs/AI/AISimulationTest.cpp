#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "../Payloads/PayloadTestSupport.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AIPayloadMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
// The payloads' test bed with the computer player's manager beside the
// live payload manager and its links installed, as the game's unit does.
class AISimulationTest : public PayloadFixture
{
protected:
    void SetUp() override
    {
        PayloadFixture::SetUp();
        // The task manager answers the simulation through the computer
        // player, as the game's hooks do.
        m_pTaskMan->SetHooks(nullptr);
        AILinks::Install(true);
    }
    void TearDown() override
    {
        if (AISimulationManager::IsSimulating())
            Sim().EndSimulation();
        Property::SetMode(Property::kMode_Outside);
        if (m_pAi)
        {
            m_pTaskMan->RemoveChildren(m_pAi);
            m_pAi->Shutdown();
            m_pAi->Release();
            m_pAi = nullptr;
        }
        AILinks::Install(false);
        PayloadFixture::TearDown();
    }
    void StartAi()
    {
        Start();
        m_pAi = QorNewTask<AIMan>();
        m_pAi->AddRef();
        m_pAi->Initialise();
    }
    AISimulationManager& Sim() { return *AISimulationManager::GetInstance(); }
    AIPayloadMan& Pools() { return *AIPayloadMan::GetInstance(); }
    // The caller's side of a bracket: the mode goes through Outside.
    void Open()
    {
        Property::SetMode(Property::kMode_Outside);
        Property::SetMode(Property::kMode_Simulation);
        Sim().BeginSimulation();
        Sim().TakeSnapshot();
    }
    void Close()
    {
        Sim().EndSimulation();
        Property::SetMode(Property::kMode_Outside);
    }
    // Every byte of the live world a trial may reach and that is not the
    // computer player's own: the live payloads and their manager, the
    // explosions, the physics block and the logic random state.
    std::vector<uint8_t> LiveBytes()
    {
        std::vector<uint8_t> bytes;
        auto add = [&](TaskObject* p) {
            const size_t uAt = bytes.size();
            bytes.resize(uAt + p->GetDataSize());
            p->SaveData(bytes.data() + uAt);
        };
        add(m_pMan);
        for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
            for (uint32_t i = 0; i < m_pMan->GetPoolSize(Kind); ++i)
                add(m_pMan->GetPoolPayload(Kind, i));
        add(m_pExplosions);
        const uint64_t uHash = m_pWorld->Man().HashState();
        const uint8_t* pHash = reinterpret_cast<const uint8_t*>(&uHash);
        bytes.insert(bytes.end(), pHash, pHash + sizeof(uHash));
        uint32_t auRand[5];
        QorGetLogicRandState(auRand);
        const uint8_t* pRand = reinterpret_cast<const uint8_t*>(auRand);
        bytes.insert(bytes.end(), pRand, pRand + sizeof(auRand));
        return bytes;
    }

    AIMan* m_pAi = nullptr;
};

// 27 kinds, 58 payloads, nine that never recycle; every payload a suspended
// payload of its kind's class with the handle kind * 38 + its place.
TEST_F(AISimulationTest, ThePoolsHaveTheirKindsSizesAndHandles)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    const std::set<int32_t> kNoRecycle = {kPayload_ClusterBomb, kPayload_ScatterBomb, kPayload_NapalmStrike,
                                          kPayload_Doomsday,    kPayload_SentryGun,   kPayload_Mine,
                                          kPayload_AirStrike,   kPayload_WaterStrike, kPayload_PlugHole};
    struct Size
    {
        int32_t Kind;
        uint32_t uCount;
    };
    const Size kLarger[] = {{kPayload_ClusterBomb, 6}, {kPayload_ScatterBomb, 6}, {kPayload_NapalmStrike, 5},
                            {kPayload_Doomsday, 10},   {kPayload_AirStrike, 5},   {kPayload_WaterStrike, 5}};
    uint32_t uKinds = 0, uPayloads = 0, uNoRecycle = 0;
    for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
    {
        const uint32_t uSize = Pools().GetPoolSize(Kind);
        EXPECT_EQ(uSize, AIPayloadMan::GetKindPoolSize(Kind)) << Kind;
        if (uSize == 0)
            continue;
        ++uKinds;
        uPayloads += uSize;
        uint32_t uExpected = 1;
        for (const Size& s : kLarger)
            if (s.Kind == Kind)
                uExpected = s.uCount;
        EXPECT_EQ(uSize, uExpected) << Kind;
        EXPECT_EQ(AIPayloadMan::IsKindRecycled(Kind), kNoRecycle.count(Kind) == 0) << Kind;
        uNoRecycle += AIPayloadMan::IsKindRecycled(Kind) ? 0 : 1;
        for (uint32_t i = 0; i < uSize; ++i)
        {
            BasePayload* p = Pools().GetPoolPayload(Kind, i);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetPayloadID(), Kind);
            EXPECT_EQ(p->GetPayloadHandle(), uint32_t(Kind) * 38 + i);
            EXPECT_TRUE(p->IsSuspended());
            EXPECT_FALSE(p->IsInPlay());
            EXPECT_EQ(p->GetParent(), &Pools());
        }
    }
    EXPECT_EQ(uKinds, 27u);
    EXPECT_EQ(uPayloads, 58u);
    EXPECT_EQ(uNoRecycle, 9u);
    for (int32_t Kind : {kPayload_FlameThrower, kPayload_Poison, kPayload_BomberBirdGrenade, kPayload_HealthCrate,
                         kPayload_WeaponCrate, kPayload_UtilityCrate, kPayload_CoinCrate, kPayload_Barrel})
        EXPECT_EQ(Pools().GetPoolSize(Kind), 0u) << Kind;
}

// A trial on a world with a live shell in flight: drops go to the computer
// player's pools (a grenade twice, recycling handle 114; a cluster bomb
// seven times, the seventh refused), the trial steps, an entity touched
// after the snapshot is listed and saved on the spot, the logic random
// stream moves; after the bracket every live byte is as before.
TEST_F(AISimulationTest, ATrialLeavesNoResidueInTheLiveWorld)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Bazooka, 300.0f, 600.0f, 40.0f, 0.0f))));
    BasePayload* pShell = m_pMan->GetPoolPayload(kPayload_Bazooka, 0);
    ASSERT_TRUE(pShell->IsInPlay());
    Step(3);
    // An interaction pending for the live shell when the trial starts.
    PhysicsMan& rPhysics = m_pWorld->Man();
    rPhysics.SetCanAppendInteractions(true);
    rPhysics.AppendInteraction(pShell->GetAvatar().GetIdent(), PhysicsContact{}, &PhysicsMan::MergeReplace, 5);
    rPhysics.SetCanAppendInteractions(false);
    const std::vector<uint8_t> before = LiveBytes();
    const uint64_t uPhysicsBefore = rPhysics.HashState();

    AssertCatcher asserts;
    Open();
    EXPECT_TRUE(AISimulationManager::IsSimulating());
    EXPECT_TRUE(Sim().IsSnapshotTaken());
    AISimulationManager::SetSimulationTime(7777);
    EXPECT_EQ(m_pTaskMan->GetTime(), 7777u);

    // The grenade, twice: one payload, its handle unmoved.
    BasePayload* pGrenade = Pools().GetPoolPayload(kPayload_Grenade, 0);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Grenade, 200.0f, 650.0f, 30.0f, 60.0f))));
    EXPECT_TRUE(pGrenade->IsInPlay());
    EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Grenade, 210.0f, 650.0f, 30.0f, 60.0f))));
    EXPECT_TRUE(pGrenade->IsInPlay());
    EXPECT_EQ(pGrenade->GetPayloadHandle(), 114u);
    // No live grenade was touched.
    for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_Grenade); ++i)
        EXPECT_FALSE(m_pMan->GetPoolPayload(kPayload_Grenade, i)->IsInPlay());
    // Seven cluster bombs from a pool of six that never recycles.
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_ClusterBomb, 250.0f, 650.0f))), n < 6) << n;

    // The live shell is touched after the snapshot: listed and saved now,
    // once.
    const uint32_t uEntries = Sim().GetEntryCount();
    EXPECT_TRUE(Sim().AddEntity(pShell));
    EXPECT_FALSE(Sim().AddEntity(pShell));
    EXPECT_EQ(Sim().GetEntryCount(), uEntries + 1);
    pShell->SetWindFactor(123.0f);
    // A trial blast draws from the logic random stream.
    const uint32_t auDrawn[5] = {1, 2, 3, 4, 5};
    QorSetLogicRandState(auDrawn);

    // The trial runs its course.
    Pools().SetCurrentKind(kPayload_Grenade);
    AISimData sim;
    sim.m_vLastPosition = pGrenade->GetAvatarPosition();
    bool bDone = false;
    for (int i = 0; i < 300 && !bDone; ++i)
    {
        rPhysics.PrepareStep();
        rPhysics.Step();
        sim.m_uElapsed += 33;
        AISimulationManager::SetSimulationTime(7777 + sim.m_uElapsed);
        bDone = Pools().UpdateSimulation(sim);
    }
    EXPECT_GT(sim.m_fPathLength, 0.0f);
    Close();

    EXPECT_FALSE(AISimulationManager::IsSimulating());
    EXPECT_FALSE(Sim().IsSnapshotTaken());
    EXPECT_EQ(Sim().GetEntryCount(), 0u);
    EXPECT_EQ(Sim().GetPendingTotalSize(), 0u);
    EXPECT_EQ(rPhysics.HashState(), uPhysicsBefore);
    EXPECT_TRUE(before == LiveBytes());
    EXPECT_NE(pShell->GetWindFactor(), 123.0f);
    // The trial's payloads left play with it; the live step's interaction
    // is still there.
    for (int32_t Kind : {kPayload_Grenade, kPayload_ClusterBomb})
        for (uint32_t i = 0; i < Pools().GetPoolSize(Kind); ++i)
            EXPECT_FALSE(Pools().GetPoolPayload(Kind, i)->IsInPlay());
    PhysicsInteraction popped{};
    EXPECT_TRUE(rPhysics.PopInteraction(pShell->GetAvatar().GetIdent(), popped));
    EXPECT_EQ(popped.m_nValue, 5);
    EXPECT_FALSE(asserts.Saw("too many objects") || asserts.Saw("too much data"));
    // A second trial starts from empty pools again.
    Open();
    EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_ClusterBomb, 250.0f, 650.0f))));
    Close();
}

// A yak taken from the computer player's pools walks in a trial (landing,
// stepping, its dust's draws) and the bracket's end leaves the live world,
// its physics hash and the logic random state as they were.
TEST_F(AISimulationTest, ASimulatedYakWalkLeavesTheLiveWorldAsItWas)
{
    PAYLOAD_NEEDS_DATA();
    Start(true);
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    m_pAi = QorNewTask<AIMan>();
    m_pAi->AddRef();
    m_pAi->Initialise();
    PhysicsMan& rPhysics = m_pWorld->Man();
    Step(3);
    const std::vector<uint8_t> before = LiveBytes();

    Open();
    Pools().SetCurrentKind(kPayload_Yak);
    PayloadDrop drop = ItemDrop(kEquip_Yak, 320.0f, 300.0f);
    drop.m_Facing = 1;
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    BasePayload* pYak = Pools().GetPoolPayload(kPayload_Yak, 0);
    ASSERT_TRUE(pYak->IsInPlay());
    AISimData sim;
    sim.m_vLastPosition = pYak->GetAvatarPosition();
    for (int i = 0; i < 90 && pYak->IsInPlay(); ++i)
    {
        rPhysics.PrepareStep();
        rPhysics.Step();
        sim.m_uElapsed += 33;
        AISimulationManager::SetSimulationTime(7777 + sim.m_uElapsed);
        Pools().UpdateSimulation(sim);
    }
    EXPECT_GT(pYak->GetAvatarPosition().x, 330.0f) << "it walked in the trial";
    Close();

    EXPECT_TRUE(before == LiveBytes());
    for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_Yak); ++i)
        EXPECT_FALSE(m_pMan->GetPoolPayload(kPayload_Yak, i)->IsInPlay()) << "no live yak";
}

// An entity touched after the snapshot whose data does not fit is not
// listed: the restore reads nothing for it and leaves its live bytes, and
// the bracket's bookkeeping is as if it had never been touched.
TEST_F(AISimulationTest, AnEntityThatCannotBeSavedAfterTheSnapshotIsNotListed)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    Open();
    const uint32_t uEntries = Sim().GetEntryCount();
    const uint32_t uPending = Sim().GetPendingTotalSize();
    AssertCatcher asserts;
    // The physics block is far larger than the snapshot's room.
    EXPECT_FALSE(Sim().AddEntity(&m_pWorld->Man()));
    EXPECT_TRUE(asserts.Saw("too much data to snapshot"));
    EXPECT_EQ(Sim().GetEntryCount(), uEntries);
    EXPECT_EQ(Sim().GetPendingTotalSize(), uPending);
    // Listing it again is refused the same way, not as "already listed".
    asserts.Clear();
    EXPECT_FALSE(Sim().AddEntity(&m_pWorld->Man()));
    EXPECT_TRUE(asserts.Saw("too much data to snapshot"));
    asserts.Clear();
    Close();
    // No load of unsaved bytes reached the physics.
    EXPECT_FALSE(asserts.Saw("!m_bSimulationRunning"));
    EXPECT_EQ(asserts.Count(), 0u);
}

// The story and input states kept by the bracket are read back the same
// when they were written in the other byte order: the "AI" source's values
// come back as they were.
TEST_F(AISimulationTest, ByteSwappedStoryAndInputStatesRestoreTheSame)
{
    PAYLOAD_NEEDS_DATA();
    InputSystem::Init();
    for (const char* pszChannel : {"WalkLeftRight", "AimUpDown", "Fire", "Jump", "FuseTime", "FuseNext", "Cancel",
                                   "TargetSelect", "EquipPanel", "AnyInput"})
        InputSystem::AddChannel(pszChannel);
    StartAi();
    m_pAi->PrepareTeams();
    AIGrubMan& rGrubs = *AIGrubMan::GetInstance();
    ASSERT_NE(rGrubs.GetSource(), nullptr);
    rGrubs.SetInput(AIGrubMan::kSlot_Fire, 1.0f);
    rGrubs.SetInput(AIGrubMan::kSlot_WalkLeftRight, -0.5f);
    for (bool bReversed : {false, true})
    {
        SCOPED_TRACE(bReversed ? "reversed" : "native");
        Sim().SetWriteReversed(bReversed);
        AssertCatcher asserts;
        Open();
        for (std::vector<uint8_t>* pBuffer : {&Sim().GetStoryBuffer(), &Sim().GetInputBuffer()})
        {
            ASSERT_GE(pBuffer->size(), 2u);
            uint16_t uMark = 0;
            std::memcpy(&uMark, pBuffer->data(), 2);
            EXPECT_EQ(uMark, bReversed ? 0xFF00 : 0x00FF);
        }
        rGrubs.ReleaseAll();
        rGrubs.SetInput(AIGrubMan::kSlot_Jump, 1.0f);
        Close();
        EXPECT_EQ(rGrubs.GetInput(AIGrubMan::kSlot_Fire), 1.0f);
        EXPECT_EQ(rGrubs.GetInput(AIGrubMan::kSlot_WalkLeftRight), -0.5f);
        EXPECT_EQ(rGrubs.GetInput(AIGrubMan::kSlot_Jump), 0.0f);
        EXPECT_EQ(asserts.Count(), 0u);
    }
    Sim().SetWriteReversed(false);
    m_pTaskMan->RemoveChildren(m_pAi);
    m_pAi->Shutdown();
    m_pAi->Release();
    m_pAi = nullptr;
    InputSystem::Clear();
}
// The water and napalm strikes' kinds from the computer player's pools:
// dropped in a trial, each flies the path the live payload flies from the
// same drop, and shows, sounds and pours nothing (its mesh stays as it was,
// the water's request table stays empty).
TEST_F(AISimulationTest, TheWaterAndNapalmKindsFlyTheLivePathInATrialAndShowNothing)
{
    PAYLOAD_NEEDS_DATA();
    Start(true);
    MatchSpec::ClearMatchFlag(2);
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    m_pAi = QorNewTask<AIMan>();
    m_pAi->AddRef();
    m_pAi->Initialise();
    QorPtr<DynamicWaterMan> pWater(QorNewTask<DynamicWaterMan>());
    DynamicWaterMan::World& rWater = pWater->GetWorldForTest();
    PhysicsMan& rPhysics = m_pWorld->Man();
    for (const auto& kind : {std::pair{kEquip_WaterStrike, kPayload_WaterStrike},
                             std::pair{kEquip_WaterBomb, kPayload_WaterBomb},
                             std::pair{kEquip_NapalmStrike, kPayload_NapalmStrike}})
    {
        SCOPED_TRACE(kind.first);
        // The live flight, up to its first contact's update.
        BasePayload* pLive = m_pMan->GetPoolPayload(kind.second, 0);
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kind.first, 300.0f, 300.0f, 60.0f, 120.0f))));
        std::vector<XVector2f> live;
        for (int i = 0; i < 200 && pLive->IsInPlay(); ++i)
        {
            const uint32_t uRequests = rWater.m_nNumAddWaterRequests;
            Step();
            if (!pLive->IsInPlay() || rWater.m_nNumAddWaterRequests != uRequests)
                break;
            live.push_back(pLive->GetAvatarPosition());
        }
        // The live payload and whatever its blast dropped (bomblets lie in
        // the trial's way) leave before the trial.
        for (uint32_t p = 0; p < m_pMan->GetPoolSize(kind.second); ++p)
            if (m_pMan->GetPoolPayload(kind.second, p)->IsInPlay())
                m_pMan->GetPoolPayload(kind.second, p)->RemoveFromPlay();
        rWater.m_nNumAddWaterRequests = 0;

        Open();
        Pools().SetCurrentKind(kind.second);
        BasePayload* pTrial = Pools().GetPoolPayload(kind.second, 0);
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kind.first, 300.0f, 300.0f, 60.0f, 120.0f))));
        ASSERT_TRUE(pTrial->IsInPlay());
        const uint8_t uVisible = pTrial->GetMesh()->GetData().m_Visible;
        AISimData sim;
        sim.m_vLastPosition = pTrial->GetAvatarPosition();
        std::vector<XVector2f> trial;
        bool bDone = false;
        for (int i = 0; i < 200 && !bDone; ++i)
        {
            rPhysics.PrepareStep();
            rPhysics.Step();
            sim.m_uElapsed += 33;
            AISimulationManager::SetSimulationTime(7777 + sim.m_uElapsed);
            bDone = Pools().UpdateSimulation(sim);
            if (pTrial->IsInPlay() && trial.size() < live.size())
                trial.push_back(pTrial->GetAvatarPosition());
            EXPECT_EQ(pTrial->GetMesh()->GetData().m_Visible, uVisible);
        }
        EXPECT_TRUE(bDone) << "the trial's payload leaves play";
        EXPECT_EQ(rWater.m_nNumAddWaterRequests, 0u);
        Close();
        // The whole live flight up to its contact, step for step.
        ASSERT_LT(live.size(), 199u);
        ASSERT_EQ(trial.size(), live.size());
        for (size_t i = 0; i < trial.size(); ++i)
        {
            EXPECT_EQ(trial[i].x, live[i].x) << i;
            EXPECT_EQ(trial[i].y, live[i].y) << i;
        }
    }
}

// The fused, thrown and dropped kinds taken from the computer player's pools
// in a trial fly the live payload's path step for step (over the first 60
// steps, while both are in play) and change nothing shown. Both are stepped
// in the game's order (the first update at the drop's time, before any
// physics step): so the homing missile locks on at the same step in both.
TEST_F(AISimulationTest, TheFusedFiredAndStrikeKindsFlyTheLivePathInATrialAndShowNothing)
{
    PAYLOAD_NEEDS_DATA();
    Start(true);
    MatchSpec::ClearMatchFlag(2);
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    m_pAi = QorNewTask<AIMan>();
    m_pAi->AddRef();
    m_pAi->Initialise();
    PhysicsMan& rPhysics = m_pWorld->Man();
    // (The mine is left out: a simulated mine arms and triggers at once, so
    // its path parts from the live one's where it lands.)
    const std::pair<int32_t, int32_t> kinds[] = {
        {kEquip_Grenade, kPayload_Grenade},         {kEquip_ClusterBomb, kPayload_ClusterBomb},
        {kEquip_ScatterBomb, kPayload_ScatterBomb}, {kEquip_Dynamite, kPayload_Dynamite},
        {kEquip_MegaGrenade, kPayload_MegaGrenade}, {kEquip_FlameOrb, kPayload_FlameOrb},
        {kEquip_AirStrike, kPayload_AirStrike},     {kEquip_Doomsday, kPayload_Doomsday},
        {kEquip_HomingMissile, kPayload_HomingMissile}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.first);
        BasePayload* pLive = m_pMan->GetPoolPayload(kind.second, 0);
        PayloadDrop liveDrop = ItemDrop(kind.first, 300.0f, 300.0f, 60.0f, 120.0f);
        liveDrop.m_Target[0] = 500.0f;
        liveDrop.m_Target[1] = 250.0f;
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(liveDrop)));
        // As in the game's step: the gadget drops during the grub's update,
        // after the step's physics, and the payload manager, later in the
        // same walk, updates the payload at the drop's own time; the next
        // step's physics comes first.
        pLive->LogicalUpdate(Now());
        m_pTaskMan->SetGameClock(Now() + 33);
        std::vector<XVector2f> live;
        for (int i = 0; i < 60 && pLive->IsInPlay(); ++i)
        {
            Step();
            if (pLive->IsInPlay())
                live.push_back(pLive->GetAvatarPosition());
        }
        // The live payload and whatever its blast dropped (bomblets lie in
        // the trial's way) leave before the trial.
        for (uint32_t p = 0; p < m_pMan->GetPoolSize(kind.second); ++p)
            if (m_pMan->GetPoolPayload(kind.second, p)->IsInPlay())
                m_pMan->GetPoolPayload(kind.second, p)->RemoveFromPlay();

        // The trial's clock runs from its drop, as the live one did; its
        // payloads count their times in the trial's elapsed time, from 0 at
        // the drop, as the shot tests drop them.
        const uint32_t uDropTime = Now();
        Open();
        Pools().SetCurrentKind(kind.second);
        BasePayload* pTrial = Pools().GetPoolPayload(kind.second, 0);
        PayloadDrop trialDrop = ItemDrop(kind.first, 300.0f, 300.0f, 60.0f, 120.0f);
        trialDrop.m_Target[0] = 500.0f;
        trialDrop.m_Target[1] = 250.0f;
        trialDrop.m_Time = 0;
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(trialDrop)));
        ASSERT_TRUE(pTrial->IsInPlay());
        const uint8_t uVisible = pTrial->GetMesh()->GetData().m_Visible;
        AISimData sim;
        sim.m_vLastPosition = pTrial->GetAvatarPosition();
        // As the shot tests run a trial: the update at elapsed time 0 comes
        // with the drop, before the first physics step.
        AISimulationManager::SetSimulationTime(uDropTime);
        Pools().UpdateSimulation(sim);
        std::vector<XVector2f> trial;
        for (int i = 0; i < 60 && pTrial->IsInPlay(); ++i)
        {
            rPhysics.PrepareStep();
            rPhysics.Step();
            sim.m_uElapsed += 33;
            AISimulationManager::SetSimulationTime(uDropTime + sim.m_uElapsed);
            Pools().UpdateSimulation(sim);
            if (pTrial->IsInPlay())
                trial.push_back(pTrial->GetAvatarPosition());
            EXPECT_EQ(pTrial->GetMesh()->GetData().m_Visible, uVisible);
        }
        if (pTrial->IsInPlay())
            pTrial->RemoveFromPlay();
        Close();
        const size_t n = std::min(live.size(), trial.size());
        EXPECT_GE(n, 10u);
        size_t uFirstDiff = n;
        for (size_t i = 0; i < n && uFirstDiff == n; ++i)
            if (trial[i].x != live[i].x || trial[i].y != live[i].y)
                uFirstDiff = i;
        EXPECT_EQ(uFirstDiff, n);
    }
}
} // namespace

#include "GrubTestLand.h"
#include "grubs/AI/AICommands.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Payloads/CratePayload.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"

namespace
{
// A busy live world: three grubs standing on the cave's floor (the first
// the turn's), a mine, a health crate and a flame orb dropped by the live
// payload manager, and a barrel (a physical entity of its own). A trial
// lists the turn's grub as the turn processor's bracket does, moves it
// through a walk test, blasts it and a second grub (listed when touched),
// touches the barrel and the crate after the snapshot, drops a grenade
// and steps the physics; after the bracket every byte of the grubs, the
// barrel, the payloads, the explosions, the physics and the logic random
// stream is as before.
TEST_F(AISimulationTest, ABusyWorldIsAsBeforeAfterATrialThatMovesAndBlastsGrubs)
{
    PAYLOAD_NEEDS_DATA();
    PayloadData::Load();
    Start(true);
    MatchSpec::ClearMatchFlag(2);
    MatchSpec::SetRoundGravityFactor(0, GrubTestWorld::kGravity);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    for (uint32_t g = 0; g < 4; ++g)
        MatchSpec::SetRoundGrubCanMove(0, 0, g, true);
    GameOptions::Init();
    m_pAi = QorNewTask<AIMan>();
    m_pAi->AddRef();
    m_pAi->Initialise();
    ASSERT_NE(AIGrubMan::GetInstance(), nullptr);
    GrubStats* pStats = QorNewTask<GrubStats>();
    pStats->AddRef();
    GrubTestWorld::LoadClassValues(*pStats);
    PhysicsMan& rPhysics = m_pWorld->Man();
    const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
    const int32_t nLand = Postmaster_FindCategory("LocationExplorer", "Landscape");
    Grub* apGrubs[3] = {};
    for (uint32_t i = 0; i < 3; ++i)
    {
        apGrubs[i] = GrubTestWorld::MakeGrub(i);
        // On the tops of the floor's waves.
        const float x = 208.0f + 64.0f * float(i);
        RayCastResult hit;
        const float f = rPhysics.RayCast({x, 300.0f}, {x, 0.0f}, uSensor, 1u << (nLand & 31), &hit);
        ASSERT_GE(f, 0.0f);
        apGrubs[i]->PlaceAt(false, x, hit.m_vPoint.y + apGrubs[i]->GetAvatar().GetAvatar().m_vHalfExtents.y + 0.25f);
    }
    apGrubs[0]->GetData().m_FlagsA |= kGrubA_Active;
    m_pTurnStats->SetTeamIndex(0);
    m_pTurnStats->SetGrubIndex(0);
    PhysicalEntity* pBarrel = new PhysicalEntity();
    pBarrel->AddRef();
    pBarrel->CreateAvatar(kAS_Box);
    pBarrel->GetAvatar().Enable();
    pBarrel->GetAvatar().SetExtents(4.0f, 5.0f);
    pBarrel->GetAvatar().SetPosition({420.0f, 200.0f});
    pBarrel->GetAvatar().SetMass(7.5f);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Mine, 360.0f, 200.0f))));
    PayloadDrop crate;
    crate.m_StoryID = m_pStories->Make({});
    Script::Datum* pCrateDatum = PayloadData::GetDatum(kSP_HealthCrate);
    crate.m_Array = pCrateDatum;
    crate.m_Time = Now();
    crate.m_Position[0] = 470.0f;
    crate.m_Position[1] = 220.0f;
    if (pCrateDatum)
        pCrateDatum->Release(); // the loaded data keeps it
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(crate)));
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_FlameOrb, 520.0f, 230.0f, 20.0f, 0.0f))));
    BasePayload* pMine = m_pMan->GetPoolPayload(kPayload_Mine, 0);
    BasePayload* pCrate = m_pMan->GetPoolPayload(kPayload_HealthCrate, 0);
    ASSERT_TRUE(pMine->IsInPlay());
    ASSERT_TRUE(pCrate->IsInPlay());
    // A few live steps: the grubs come to rest, the payloads move.
    for (int n = 0; n < 5; ++n)
    {
        for (Grub* p : apGrubs)
            p->LogicalUpdate(Now());
        Step();
    }

    auto grubBytes = [&]() {
        std::vector<uint8_t> bytes;
        for (Grub* p : apGrubs)
        {
            const size_t uAt = bytes.size();
            bytes.resize(uAt + p->GetDataSize() + AvatarHandle::kImageSize);
            p->SaveData(bytes.data() + uAt);
            p->GetAvatar().SaveState(bytes.data() + uAt + p->GetDataSize());
        }
        const size_t uAt = bytes.size();
        bytes.resize(uAt + pBarrel->GetDataSize() + AvatarHandle::kImageSize);
        pBarrel->SaveData(bytes.data() + uAt);
        pBarrel->GetAvatar().SaveState(bytes.data() + uAt + pBarrel->GetDataSize());
        return bytes;
    };
    const std::vector<uint8_t> live = LiveBytes();
    const std::vector<uint8_t> grubs = grubBytes();
    const uint64_t uPhysics = rPhysics.HashState();

    AssertCatcher asserts;
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Simulation);
    Sim().BeginSimulation();
    // The turn's grub, as the bracket lists it through the grub manager.
    EXPECT_TRUE(Sim().AddEntity(apGrubs[0]));
    rPhysics.BeginSimulatingAvatar(apGrubs[0]->GetAvatar());
    Sim().TakeSnapshot();
    AISimulationManager::SetSimulationTime(Now());

    // A walk right, then a blast of the walker and of its neighbour.
    AIGrubMan& rHands = *AIGrubMan::GetInstance();
    float afStart[2] = {};
    float z = 0.0f;
    apGrubs[0]->GetPosition(afStart[0], afStart[1], z);
    AIGrubMan::MoveTest test;
    test.m_pPosition = afStart;
    test.m_pGrub = apGrubs[0];
    rHands.StartMoveTest(test, kAIMove_WalkRight);
    for (int n = 0; n < 20; ++n)
        rHands.StepMoveTest(test);
    float x = 0.0f, y = 0.0f;
    apGrubs[0]->GetPosition(x, y, z);
    EXPECT_GT(x, afStart[0]) << "the walk moved the grub";
    apGrubs[0]->Blast({3.0f, 4.0f});
    EXPECT_TRUE(Sim().AddEntity(apGrubs[1]));
    rPhysics.BeginSimulatingAvatar(apGrubs[1]->GetAvatar());
    apGrubs[1]->Blast({-3.0f, 4.0f});
    // The barrel and the crate are touched after the snapshot.
    EXPECT_TRUE(Sim().AddEntity(pBarrel));
    pBarrel->RegisterProperties();
    pBarrel->SetHealth(5);
    EXPECT_TRUE(Sim().AddEntity(pCrate));
    pCrate->SetWindFactor(9.0f);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Grenade, 260.0f, 250.0f, 30.0f, 60.0f))));
    for (int n = 0; n < 10; ++n)
    {
        rHands.StepMoveTest(test);
        apGrubs[1]->LogicalUpdate(test.m_uElapsed);
    }
    EXPECT_TRUE(apGrubs[1]->IsInState(kGrubState_Blasted));
    Sim().EndSimulation();
    Property::SetMode(Property::kMode_Outside);

    EXPECT_FALSE(apGrubs[1]->IsInState(kGrubState_Blasted));
    EXPECT_EQ(rPhysics.HashState(), uPhysics);
    EXPECT_TRUE(live == LiveBytes());
    EXPECT_TRUE(grubs == grubBytes());
    EXPECT_FALSE(asserts.Saw("too many objects") || asserts.Saw("too much data") ||
                 asserts.Saw("Avatar restoration failed"));
    // The world goes on as it would have.
    for (Grub* p : apGrubs)
        p->LogicalUpdate(Now());
    Step();

    for (Grub* p : apGrubs)
    {
        if (p->GetAvatar().IsOwner())
            p->GetAvatar().Destroy();
        p->Release();
    }
    if (pBarrel->GetAvatar().IsOwner())
        pBarrel->GetAvatar().Destroy();
    pBarrel->Release();
    pStats->Release();
    GameOptions::Term();
}
} // namespace
