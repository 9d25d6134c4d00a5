// The girders: the manager's pool of 16, placement (the ghost's validity
// and tint, placing, cancelling, misuse reported without harm), destruction
// freeing a girder, the girder gadget's seams through the installed links,
// and the snapshot: the girder's 16 bytes, then the physics object's 89.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "GrubTestLand.h"
#include "PayloadTestSupport.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/Girder.h"
#include "grubs/Payloads/PayloadLinks.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"

namespace
{
// A beam 40 samples long and 6 thick, as the physics objects' "Girder".
std::unique_ptr<AvatarDescriptor> MakeBeam(const char* pszName)
{
    std::vector<uint32_t> px(64 * 64, 0);
    for (int32_t y = 29; y < 35; ++y)
        for (int32_t x = 12; x < 52; ++x)
            px[size_t(y) * 64 + size_t(x)] = 0xFF000000u;
    auto p = std::make_unique<AvatarDescriptor>();
    p->Compile(px.data(), 64, 64, 1);
    p->m_Name = pszName;
    p->m_fRadius = std::sqrt(p->m_fMaxRadiusSquared) * 0.5f;
    p->m_fFriction = 0.8f;
    p->m_fElasticity = 0.1f;
    p->m_fDrag = 1.0f;
    p->m_nMaxHealth = 50;
    p->m_bValid = true;
    return p;
}
} // namespace

class GirderTest : public PayloadFixture
{
protected:
    void TearDown() override
    {
        PayloadLinks::Install(false);
        if (m_pGirders)
        {
            m_pTaskMan->RemoveChildren(m_pGirders);
            m_pGirders->Shutdown();
            m_pGirders->Release();
            m_pGirders = nullptr;
        }
        PayloadFixture::TearDown();
    }
    // The cave world: land below a floor about y 250 and above a ceiling
    // about y 364; girders go between.
    void StartGirders()
    {
        Start(true);
        m_pBeam = MakeBeam("Girder");
        m_pGoldenBeam = MakeBeam("Girder2");
        m_pWorld->Man().SetDescriptorSlot(0, m_pBeam.get());
        m_pWorld->Man().SetDescriptorSlot(1, m_pGoldenBeam.get());
        m_pGirders = QorNewTask<GirderMan>();
        m_pGirders->AddRef();
        m_pGirders->Initialise();
    }
    // One step of the girders (the physics first).
    void StepGirders(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            m_pWorld->Man().LogicalUpdate(Now());
            for (int32_t g = 0; g < GirderMan::kMaxGirders; ++g)
                if (Girder* p = m_pGirders->GetGirder(g); !p->IsSuspended())
                    p->LogicalUpdate(Now());
            m_pTaskMan->SetGameClock(Now() + 33);
        }
    }

    GirderMan* m_pGirders = nullptr;
    std::unique_ptr<AvatarDescriptor> m_pBeam, m_pGoldenBeam;
};

// The pool: 16 free, suspended girders, children of the manager. Sixteen
// placed leave none free; destroying one frees it for the next placement.
TEST_F(GirderTest, SixteenPlacedLeaveNoneFreeAndADestroyedOneIsFreeAgain)
{
    StartGirders();
    EXPECT_EQ(GirderMan::GetInstance(), m_pGirders);
    uint32_t uChildren = 0;
    for (TaskObject* p = m_pGirders->GetFirstChild(); p; p = p->GetNextSibling())
        ++uChildren;
    EXPECT_EQ(uChildren, 16u);
    for (int32_t g = 0; g < GirderMan::kMaxGirders; ++g)
    {
        EXPECT_EQ(m_pGirders->GetGirder(g)->GetFlags(), Girder::kIsFree) << g;
        EXPECT_TRUE(m_pGirders->GetGirder(g)->IsSuspended()) << g;
    }
    {
        AssertCatcher capture;
        EXPECT_EQ(m_pGirders->GetGirder(16), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
    }
    for (int32_t g = 0; g < GirderMan::kMaxGirders; ++g)
    {
        ASSERT_EQ(m_pGirders->FindFreeGirder(), g);
        Girder* p = m_pGirders->GetGirder(g);
        const XVector2f at{40.0f + 45.0f * static_cast<float>(g), 300.0f};
        p->StartPlacement(at, at, 50.0f);
        StepGirders();
        ASSERT_TRUE(p->IsInValidPlace()) << g;
        p->Place();
        EXPECT_EQ(p->GetFlags(), Girder::kIsPlaced) << g;
    }
    EXPECT_EQ(m_pGirders->FindFreeGirder(), -1);
    Girder* pFive = m_pGirders->GetGirder(5);
    pFive->SetHealth(0);
    pFive->Destroy();
    EXPECT_TRUE(pFive->IsFree());
    EXPECT_FALSE(pFive->IsPlaced());
    EXPECT_FALSE(pFive->GetAvatar().IsValid());
    EXPECT_EQ(m_pGirders->FindFreeGirder(), 5);
}

// The ghost's place, as a table: below the water, on another object, or
// beyond the radius is not valid (tint 1); exactly on the radius is (tint
// 0). The ghost neither falls nor turns under forces.
TEST_F(GirderTest, TheGhostIsValidAboveTheWaterClearOfObjectsAndWithinTheRadius)
{
    PAYLOAD_NEEDS_DATA();
    StartGirders();
    PayloadData::Load();
    const struct
    {
        const char* pszCase;
        float x, y;
        float fWater;
        bool bBarrel;
        bool bValid;
    } kCases[] = {
        {"clear, inside", 320.0f, 300.0f, -1000.0f, false, true},
        {"on the radius", 380.0f, 300.0f, -1000.0f, false, true},
        {"beyond the radius", 380.5f, 300.0f, -1000.0f, false, false},
        {"below the water", 320.0f, 300.0f, 300.5f, false, false},
        {"at the water", 320.0f, 300.0f, 300.0f, false, true},
        {"on a barrel", 320.0f, 300.0f, -1000.0f, true, false},
        {"in the land", 320.0f, 240.0f - 140.0f, -1000.0f, false, false},
    };
    Girder* p = m_pGirders->GetGirder(0);
    for (const auto& c : kCases)
    {
        SetWaterLevel(c.fWater);
        BasePayload* pBarrel = nullptr;
        if (c.bBarrel)
        {
            const float afXY[2] = {c.x + 4.0f, c.y - 5.0f};
            m_pMan->DropBarrel(afXY);
            pBarrel = m_pMan->GetPoolPayload(kPayload_Barrel, 0);
            ASSERT_TRUE(pBarrel->IsInPlay());
        }
        // The land's case has its centre at its point: only the land makes
        // it invalid.
        const XVector2f centre{320.0f, c.y < 200.0f ? c.y : 300.0f};
        p->StartPlacement(centre, {c.x, c.y}, 60.0f);
        ASSERT_TRUE(p->IsBeingPlaced());
        EXPECT_FALSE(p->IsInValidPlace()) << "not until its first update";
        StepGirders(3);
        EXPECT_EQ(p->IsInValidPlace(), c.bValid) << c.pszCase;
        EXPECT_EQ(p->GetDamageDisplay(), c.bValid ? 0.0f : 1.0f) << c.pszCase;
        EXPECT_EQ(p->GetAvatar().GetAvatar().m_vPos.y, c.y) << c.pszCase << ": the ghost does not fall";
        p->CancelPlacement();
        if (pBarrel)
            pBarrel->RemoveFromPlay();
    }
}

// Cancelling frees the girder at once with no avatar; misuse is reported
// and changes nothing: a second start keeps the first ghost, placing an
// invalid ghost leaves it placing, and placing, turning or cancelling a
// girder that is not being placed does nothing.
TEST_F(GirderTest, CancelFreesAtOnceAndMisuseIsReportedWithoutHarm)
{
    StartGirders();
    Girder* p = m_pGirders->GetGirder(0);
    SetWaterLevel(-1000.0f);
    p->StartPlacement({300.0f, 300.0f}, {300.0f, 300.0f}, 50.0f);
    const uint16_t uFirst = p->GetAvatar().GetIdent();
    {
        AssertCatcher capture;
        p->StartPlacement({300.0f, 300.0f}, {310.0f, 300.0f}, 50.0f);
        EXPECT_EQ(capture.Count(), 1u);
    }
    EXPECT_EQ(p->GetAvatar().GetIdent(), uFirst);
    EXPECT_EQ(p->GetAvatar().GetAvatar().m_vPos.x, 300.0f);
    SetWaterLevel(400.0f);
    StepGirders();
    ASSERT_FALSE(p->IsInValidPlace());
    {
        AssertCatcher capture;
        p->Place();
        EXPECT_EQ(capture.Count(), 1u);
    }
    EXPECT_TRUE(p->IsBeingPlaced());
    EXPECT_FALSE(p->IsPlaced());
    p->SetPlacementAngle(0.5f);
    EXPECT_FLOAT_EQ(p->GetAvatar().GetAvatar().m_fAngle, -0.5f);
    p->CancelPlacement();
    EXPECT_EQ(p->GetFlags(), Girder::kIsFree);
    EXPECT_FALSE(p->GetAvatar().IsValid());
    EXPECT_TRUE(p->IsSuspended());
    EXPECT_EQ(p->GetLocatorEffect(0), -1);
    EXPECT_EQ(m_pGirders->FindFreeGirder(), 0);
    AssertCatcher capture;
    p->Place();
    p->SetPlacementAngle(1.0f);
    p->CancelPlacement();
    EXPECT_EQ(capture.Count(), 3u);
    EXPECT_EQ(p->GetFlags(), Girder::kIsFree);
}

// The girder gadget's seams through the installed links: a free index, the
// ghost started at the point with the anchor as centre, moved and turned,
// its validity, then placed; a second girder cancelled.
TEST_F(GirderTest, TheGadgetsSeamsReachTheGirders)
{
    StartGirders();
    SetWaterLevel(-1000.0f);
    EquipPoolHooks& rBefore = *EquipEnum::GetPoolHooks();
    EXPECT_EQ(rBefore.FindFreeGirder(), -1) << "no girders behind the seam before the links";
    PayloadLinks::Install(true);
    EquipPoolHooks& rHooks = *EquipEnum::GetPoolHooks();
    ASSERT_EQ(rHooks.FindFreeGirder(), 0);
    EXPECT_FALSE(rHooks.HasGirder(0));
    rHooks.BeginGirderPlacement(0, 320.0f, 310.0f, 300.0f, 300.0f, 80.0f);
    ASSERT_TRUE(rHooks.HasGirder(0));
    Girder* p = m_pGirders->GetGirder(0);
    EXPECT_EQ(p->GetGirderData().PlacePosition[0], 300.0f);
    EXPECT_EQ(p->GetGirderData().PlacePosition[1], 300.0f);
    EXPECT_EQ(p->GetGirderData().PlaceRadius, 80.0f);
    EXPECT_EQ(rHooks.FindFreeGirder(), 1);
    rHooks.PlaceGirder(0, 340.0f, 320.0f, 0.25f);
    EXPECT_EQ(p->GetAvatar().GetAvatar().m_vPos.x, 340.0f);
    EXPECT_EQ(p->GetAvatar().GetAvatar().m_vPos.y, 320.0f);
    EXPECT_FLOAT_EQ(p->GetAvatar().GetAvatar().m_fAngle, -0.25f);
    StepGirders();
    EXPECT_TRUE(rHooks.IsGirderInValidPlace(0));
    rHooks.FinishGirderPlacement(0);
    EXPECT_TRUE(p->IsPlaced());
    rHooks.BeginGirderPlacement(1, 500.0f, 310.0f, 500.0f, 300.0f, 80.0f);
    rHooks.CancelGirderPlacement(1);
    EXPECT_TRUE(m_pGirders->GetGirder(1)->IsFree());
    EXPECT_EQ(rHooks.FindFreeGirder(), 1);
}

// The turn's grub of the class "Scientist", whatever its letters' case,
// places a golden girder with the golden shape; another grub a plain one.
TEST_F(GirderTest, AScientistPlacesAGoldenGirder)
{
    StartGirders();
    GrubStats* pStats = QorNewTask<GrubStats>();
    pStats->AddRef();
    pStats->SetClassName(2, "sCIENTIST");
    pStats->SetClassName(3, "Soldier");
    const struct
    {
        uint32_t uGrub;
        bool bGolden;
    } kCases[] = {{2, true}, {3, false}};
    for (const auto& c : kCases)
    {
        m_pTurnStats->SetGrubIndex(c.uGrub);
        Girder* p = m_pGirders->GetGirder(0);
        p->StartPlacement({300.0f, 300.0f}, {300.0f, 300.0f}, 50.0f);
        EXPECT_EQ(p->IsGolden(), c.bGolden) << c.uGrub;
        EXPECT_EQ(p->GetAvatar().GetAvatar().m_nDescriptor, c.bGolden ? 1 : 0) << c.uGrub;
        p->CancelPlacement();
    }
    pStats->Release();
}

TEST_F(GirderTest, TheSnapshotHoldsTheGirderRecordThenThePhysicsObjectBlock)
{
    StartGirders();
    Girder* pGirder = m_pGirders->GetGirder(0);
    PhysicsObject* pObject = static_cast<PhysicsObject*>(PhysicsObject::c_class.GetCreateFunction()());
    pObject->AddRef();
    pObject->Initialise();
    // Reached as a physics object, the girder answers its own size.
    PhysicsObject* pAsObject = pGirder;
    EXPECT_EQ(pAsObject->GetDataSize(), 105u);
    EXPECT_EQ(pObject->GetDataSize(), 89u);

    // A fresh girder's image is its record (free), then what a plain
    // physics object saves, but that the girder's task is suspended.
    std::vector<uint8_t> image(105, 0xCD), plain(89, 0xCD);
    EXPECT_EQ(pAsObject->SaveData(image.data()), 105u);
    EXPECT_EQ(pObject->SaveData(plain.data()), 89u);
    std::vector<uint8_t> fresh(16, 0);
    fresh[12] = Girder::kIsFree;
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 16), fresh);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 16, image.end() - 1),
              std::vector<uint8_t>(plain.begin(), plain.end() - 1));
    EXPECT_EQ(image.back(), 1) << "suspended";
    EXPECT_EQ(plain.back(), 0);

    // A made-up image: centre (12.5, -3), radius 0.75, flags 0x15, and a
    // physics object record with its push-free threshold and contents.
    const Girder::Data g = {{12.5f, -3.0f}, 0.75f, 0x15, {0, 0, 0}};
    std::memcpy(image.data(), &g, sizeof(g));
    PhysicsObject::Data d = {};
    d.PushFreeThreshold = 4.5f;
    d.eContents = PhysicsObject::kContents_Water;
    d.ShockTotal = 17;
    std::memcpy(image.data() + 16, &d, sizeof(d));
    const int32_t nHealth = 42;
    std::memcpy(image.data() + 16 + 48 + offsetof(PhysicalEntity::State, m_nHealth), &nHealth, 4);

    Girder* pOther = m_pGirders->GetGirder(1);
    EXPECT_EQ(pOther->LoadData(image.data()), 105u);
    EXPECT_EQ(pOther->GetGirderData().PlacePosition[0], 12.5f);
    EXPECT_EQ(pOther->GetGirderData().PlacePosition[1], -3.0f);
    EXPECT_EQ(pOther->GetGirderData().PlaceRadius, 0.75f);
    EXPECT_EQ(pOther->GetFlags(), 0x15);
    EXPECT_EQ(pOther->GetData().PushFreeThreshold, 4.5f);
    EXPECT_EQ(pOther->GetData().eContents, uint32_t(PhysicsObject::kContents_Water));
    EXPECT_EQ(pOther->GetData().ShockTotal, 17);
    EXPECT_EQ(pOther->GetState().m_nHealth, 42);
    std::vector<uint8_t> again(105, 0);
    EXPECT_EQ(pOther->SaveData(again.data()), 105u);
    EXPECT_EQ(again, image);
    pObject->Release();
}

// A girder set down is solid, as the land is: a grub dropped over it comes
// to rest standing on it, and a bazooka shell fired down at it bursts on
// it, well above the cave's floor. A ghost still being placed stops
// neither: the shell passes through it to the floor.
TEST_F(GirderTest, APlacedGirderStopsAFallingGrubAndAShellAndItsGhostDoesNot)
{
    PAYLOAD_NEEDS_DATA();
    StartGirders();
    SetWaterLevel(-1000.0f);
    MatchSpec::ClearMatchFlag(2);
    MatchSpec::SetRoundGravityFactor(0, GrubTestWorld::kGravity);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    MatchSpec::SetRoundGrubCanMove(0, 0, 0, true);
    GameOptions::Init();
    GrubStats* pStats = QorNewTask<GrubStats>();
    pStats->AddRef();
    GrubTestWorld::LoadClassValues(*pStats);
    struct Cleanup
    {
        GrubStats* pStats;
        ~Cleanup()
        {
            pStats->Release();
            GameOptions::Term();
        }
    } cleanup{pStats};

    // A shell fired straight down from above the beam's place: where it
    // burst ("x,y"), or "none".
    constexpr float kBeamX = 320.0f, kBeamY = 300.0f;
    const auto burst = [&]() -> std::string {
        s_Effects.clear();
        BasePayload* pShell = DropAndFind(ItemDrop(kEquip_Bazooka, kBeamX, kBeamY + 30.0f, 0.0f, -300.0f));
        if (!pShell)
            return "no shell";
        for (int n = 0; n < 200 && pShell->IsInPlay(); ++n)
            Step();
        for (const std::string& e : s_Effects)
            if (e.rfind("BazookaExplosionFX@", 0) == 0)
                return e.substr(19);
        return "none";
    };
    const auto burstY = [](const std::string& at) {
        float x = 0.0f, y = -1.0e9f;
        return std::sscanf(at.c_str(), "%f,%f", &x, &y) == 2 ? y : -1.0e9f;
    };

    // The ghost first: the shell falls through it to the floor.
    Girder* pGirder = m_pGirders->GetGirder(0);
    pGirder->StartPlacement({kBeamX, kBeamY}, {kBeamX, kBeamY}, 50.0f);
    StepGirders();
    ASSERT_TRUE(pGirder->IsInValidPlace());
    const std::string throughGhost = burst();
    EXPECT_LT(burstY(throughGhost), kBeamY - 20.0f) << "the ghost is no obstacle: " << throughGhost;
    EXPECT_GT(burstY(throughGhost), 0.0f) << throughGhost;

    pGirder->Place();
    ASSERT_TRUE(pGirder->IsPlaced());
    // The beam is 3 thick about its centre.
    const float fBeamTop = kBeamY + 1.5f;

    // A grub dropped over the beam lands on it and stands still there.
    Grub* pGrub = GrubTestWorld::MakeGrub(0);
    const float fHalf = pGrub->GetAvatar().GetAvatar().m_vHalfExtents.y;
    pGrub->PlaceAt(false, kBeamX, kBeamY + 25.0f);
    for (int n = 0; n < 90; ++n)
    {
        pGrub->LogicalUpdate(Now());
        StepGirders();
    }
    const PhysicsAvatar& rBody = pGrub->GetAvatar().GetAvatar();
    EXPECT_NEAR(rBody.m_vPos.y - fHalf, fBeamTop, 1.0f) << "the grub stands on the beam";
    EXPECT_NEAR(rBody.m_vPos.x, kBeamX, 2.0f);
    EXPECT_LT(rBody.m_vVel.LengthSquared(), 0.01f) << "at rest";
    pGrub->GetAvatar().Destroy();
    pGrub->Release();

    // The shell bursts on the beam.
    const std::string onBeam = burst();
    EXPECT_NEAR(burstY(onBeam), fBeamTop, 3.0f) << "the shell bursts on the beam: " << onBeam;
}
