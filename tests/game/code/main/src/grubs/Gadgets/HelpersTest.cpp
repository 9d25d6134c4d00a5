// The four input helpers: aim angle, fuse time, target and grub select, each
// through the equipped item's tweaks and the fake team.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/UISettings.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/Trackable.h"
#include "support/AssertCatcher.h"

namespace
{
using HelpersTest = GadgetFixture;

std::string Aim(const char* pszStyle, const char* pszLoop, const char* pszWedges)
{
    return std::string("        AimAngleHelper =\n        {\n            Style = \"") + pszStyle + "\";\n            LoopStyle = \"" +
           pszLoop + "\";\n            Speed = 3.0;\n            UseFacing = true;\n            ShowReticle = false;\n" +
           "            Wedges = { " + pszWedges + " }\n        }\n";
}
const char kOneWedge[] = "W = { Dir = \"MinToMax\"; Min = -90.0; Max = 90.0; Anim = \"A\"; }";
const char kTwoWedges[] = "W = { Dir = \"MinToMax\"; Min = -90.0; Max = 0.0; Anim = \"A\"; } "
                          "W = { Dir = \"MinToMax\"; Min = 0.0; Max = 90.0; Anim = \"B\"; }";

class TrueCallback : public TargetHelperCallback
{
public:
    bool IsValidTarget(float x, float y) override { return m_bValid; }
    bool m_bValid = true;
};

void Press(TargetHelper* p, uint32_t Input, bool bPositive = true)
{
    if (bPositive)
        p->GetInput().SetPositive(Input, 1.0f);
    else
        p->GetInput().SetNegative(Input, -1.0f);
}
} // namespace

TEST_F(HelpersTest, AimAngleEdgeCases)
{
    SetItemGadget(kEquip_Prod, Aim("Click", "None", kOneWedge));
    SetItemGadget(kEquip_Mole, Aim("Click", "Cycle", kTwoWedges));
    SetItemGadget(kEquip_Mine, Aim("Click", "Loop", kOneWedge));
    Start();
    AimAngleHelper* pAim = m_pMan->GetAimAngleHelper();
    BaseGadget* pA = m_pMan->GetGadget(kKindA);
    auto Load = [&](int32_t Item, float fStored) {
        pA->Setup(Item, EquipData::GetDatum(Item), 0, 0, AvatarHandle(), 0, ~0u);
        (void)fStored;
    };
    auto StepAim = [&](bool bUp) {
        GadgetUpdate Update;
        if (bUp)
            pAim->GetInput().SetPositive(0, 1.0f);
        else
            pAim->GetInput().SetNegative(0, -1.0f);
        pAim->Process(Update);
        pAim->GetInput().ClearEdges();
        return Update;
    };

    // One wedge -90..90, speed 3, "Click": one step from 0 gives 3 degrees.
    m_Hooks.m_AimValue = 0.25f;
    Load(kEquip_Prod, 0.25f);
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(1), 0.0f);
    const GadgetUpdate Update = StepAim(true);
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(1), 3.0f);
    EXPECT_EQ(Update.m_Busy, 1);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_PlayerActed]);
    // Facings 0, 1, 2.
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(0), -3.0f);
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(2), 0.0f);
    // "None" stays at the maximum.
    pAim->SetAimAngle(1, 90.0f);
    StepAim(true);
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(1), 90.0f);

    // "Loop": past the maximum to the minimum of the same wedge.
    Load(kEquip_Mine, 0.0f);
    pAim->SetAimAngle(1, 90.0f);
    StepAim(true);
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(1), -90.0f);

    // "Cycle" over two wedges: past the last wedge's maximum to the first's
    // minimum; a stored 1.25 restores wedge 1 at fraction 0.5.
    m_Hooks.m_AimValue = 1.25f;
    Load(kEquip_Mole, 1.25f);
    uint32_t Wedge = 9;
    float fFraction = -1.0f;
    pAim->Split(&Wedge, &fFraction);
    EXPECT_EQ(Wedge, 1u);
    EXPECT_FLOAT_EQ(fFraction, 0.5f);
    pAim->SetAimAngle(1, 90.0f);
    StepAim(true);
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(1), -90.0f);
    StepAim(false);
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(1), 90.0f);

    // A stored value naming a wedge the item lacks restores wedge 0 at 0.
    m_Hooks.m_AimValue = 1.25f;
    Load(kEquip_Prod, 1.25f);
    EXPECT_FLOAT_EQ(pAim->GetAimAngle(1), -90.0f);

    // A computer team always presses.
    MatchSpec::SetTeamCpuCharacter(0, "Bot");
    Load(kEquip_Prod, 0.0f);
    EXPECT_EQ(pAim->GetData().m_Style, AimAngleHelper::kStyle_Press);
    MatchSpec::SetTeamCpuCharacter(0, "");
}

// An angle beyond the wedge it comes nearest (a target below a gun that
// aims no lower than level, a value kept under another item's wedges)
// takes that wedge's nearer edge, as holding the key there would, and the
// join is never handed a fraction outside its wedge: no report.
TEST_F(HelpersTest, AnAngleBeyondItsWedgeTakesTheNearerEdgeWithoutAReport)
{
    const char kUpToLevel[] = "W = { Dir = \"MinToMax\"; Min = 0.0; Max = 90.0; Anim = \"A\"; }";
    SetItemGadget(kEquip_Prod, Aim("Press", "None", kUpToLevel));
    SetItemGadget(kEquip_Mole, Aim("Press", "None", kTwoWedges));
    Start();
    AimAngleHelper* pAim = m_pMan->GetAimAngleHelper();
    BaseGadget* pA = m_pMan->GetGadget(kKindA);
    struct Case
    {
        int32_t Item;
        int32_t Facing;
        float fAsked;
        float fFacingRight; // the angle it then has for facing 1
    };
    const Case kCases[] = {
        {kEquip_Prod, 1, 120.0f, 90.0f}, // below level: level
        {kEquip_Prod, 1, 181.0f, 0.0f},  // past straight down, turned a whole turn round: nearer the top
        {kEquip_Prod, 1, -30.0f, 0.0f},  // back over the top: straight up
        {kEquip_Prod, 0, 135.0f, 0.0f},  // facing left, mirrored: beyond the wedge's top edge
        {kEquip_Prod, 1, 45.0f, 45.0f},  // inside: as asked
        {kEquip_Mole, 1, 170.0f, 90.0f}, // nearest the second wedge, past its end
        {kEquip_Mole, 1, -175.0f, -90.0f},
    };
    AssertCatcher Catcher;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.fAsked);
        pA->Setup(c.Item, EquipData::GetDatum(c.Item), 0, 0, AvatarHandle(), 0, ~0u);
        pAim->SetAimAngle(c.Facing, c.fAsked);
        EXPECT_FLOAT_EQ(pAim->GetAimAngle(1), c.fFacingRight);
        uint32_t Wedge = 9;
        float fFraction = -1.0f;
        pAim->Split(&Wedge, &fFraction);
        EXPECT_LT(Wedge, pAim->GetWedgeCount());
        EXPECT_GE(fFraction, 0.0f);
        EXPECT_LE(fFraction, 1.0f);
    }
    EXPECT_EQ(Catcher.Count(), 0u) << (Catcher.Count() ? Catcher.Reports()[0] : std::string());
}

// The generated items' aim, as a player meets it: an item taken with no
// aim of its own stored starts level (90 degrees from straight up, on the
// side the grub faces, negated for a grub facing left), and a key held at
// full input moves it on every step, so that 1.5 s (45 steps) sweeps it
// about 90 degrees: Up to straight up, Down on to straight down, where it
// stops.
TEST_F(HelpersTest, AGeneratedItemStartsLevelAndAHeldKeySweepsNinetyDegreesInOneAndAHalfSeconds)
{
    const std::string Root = QOR_DATA_ROOT;
    if (Root.empty() || !std::filesystem::is_regular_file(Root + "/commondata/Scripts/Equip/defaults.txt"))
        GTEST_SKIP() << "this build generates no data root";
    delete m_pRoot;
    m_pRoot = new TestRootStorage(Root + "/commondata", "scripts");
    Start();
    EquipData::Load();
    AimAngleHelper* pAim = m_pMan->GetAimAngleHelper();
    BaseGadget* pA = m_pMan->GetGadget(kKindA);
    // Steps with the key held (its press, then the value it keeps), the
    // edges gone after each step as the input pump clears them.
    const auto Hold = [&](float fValue, uint32_t uSteps) {
        if (fValue > 0.0f)
            pAim->GetInput().SetPositive(0, fValue);
        else
            pAim->GetInput().SetNegative(0, fValue);
        uint32_t uMoved = 0;
        for (uint32_t i = 0; i < uSteps; ++i)
        {
            const float fBefore = pAim->GetCurrentWedgeAngle();
            GadgetUpdate Update;
            pAim->Process(Update);
            pAim->GetInput().ClearEdges();
            uMoved += pAim->GetCurrentWedgeAngle() != fBefore ? 1u : 0u;
        }
        pAim->GetInput().SetValue(0, 0.0f);
        return uMoved;
    };
    // 45 steps of 33 ms: 1.485 s.
    constexpr uint32_t kSteps = 45;
    for (int32_t Item : {kEquip_Bazooka, kEquip_Grenade, kEquip_Shotgun, kEquip_ClimbingRope})
    {
        SCOPED_TRACE(EquipEnum::GetEquipName(Item));
        m_Hooks.m_AimValue = UISettings::kDefaultAimAngle;
        pA->Setup(Item, EquipData::GetDatum(Item), 0, 0, AvatarHandle(), 0, ~0u);
        EXPECT_EQ(pAim->GetData().m_Style, AimAngleHelper::kStyle_Press);
        // Level, facing right or left alike (the launch mirrors it); the
        // angle the swings and flights read is on the facing's side, and
        // the computer's negated angle for a left-facing grub is the same
        // aim.
        EXPECT_NEAR(pAim->GetCurrentWedgeAngle() * 180.0f, 90.0f, 0.01f);
        EXPECT_NEAR(pAim->GetAimAngle(1), 90.0f, 0.01f);
        EXPECT_NEAR(pAim->GetAimAngle(0), -90.0f, 0.01f);
        pAim->SetAimAngle(0, -45.0f);
        EXPECT_NEAR(pAim->GetAimAngle(0), -45.0f, 0.01f);
        EXPECT_NEAR(pAim->GetCurrentWedgeAngle() * 180.0f, 45.0f, 0.01f);
        pAim->SetAimAngle(1, 90.0f);
        // Up for 1.5 s: every step moves it, 86 to 94 degrees in all.
        EXPECT_EQ(Hold(1.0f, kSteps - 1), kSteps - 1);
        EXPECT_EQ(Hold(1.0f, 1), 1u);
        EXPECT_NEAR(pAim->GetCurrentWedgeAngle() * 180.0f, 0.0f, 4.0f);
        EXPECT_LE(pAim->GetCurrentWedgeAngle() * 180.0f, 2.0f);
        // Down for 3 s: straight down, and it stays there.
        EXPECT_GE(Hold(-1.0f, 2 * kSteps), 2 * kSteps - 2);
        EXPECT_NEAR(pAim->GetCurrentWedgeAngle() * 180.0f, 180.0f, 0.01f);
        EXPECT_EQ(Hold(-1.0f, 5), 0u);
        // Half a stick: half the speed.
        pAim->SetAimAngle(1, 90.0f);
        Hold(0.5f, 10);
        EXPECT_NEAR(pAim->GetCurrentWedgeAngle() * 180.0f, 80.0f, 0.01f);
    }
}

TEST_F(HelpersTest, AimSettingsBeyondTheirLimitsAreReportedAndCut)
{
    std::string Nine;
    for (int i = 0; i < 9; ++i)
        Nine += "W = { Dir = \"MinToMax\"; Min = 0.0; Max = 10.0; Anim = \"AnAnimationNameThatIsLong\"; } ";
    SetItemGadget(kEquip_Prod, Aim("Click", "None", Nine.c_str()));
    Start();
    AssertCatcher Catcher;
    m_pMan->GetGadget(kKindA)->Setup(kEquip_Prod, EquipData::GetDatum(kEquip_Prod), 0, 0, AvatarHandle(), 0, ~0u);
    const AimAngleHelper::Data& d = m_pMan->GetAimAngleHelper()->GetData();
    EXPECT_EQ(d.m_Limit, 8u);
    EXPECT_EQ(std::string(d.m_aWedges[0].m_Anim), "AnAnimationNameThat");
    EXPECT_TRUE(Catcher.Saw("m_Ld.m_Limit <= kWedge_Max"));
    EXPECT_TRUE(Catcher.Saw("VazStrlen(Anim) + 1 <= kAnimName_Limit"));
}

TEST_F(HelpersTest, FuseTimeKeysTable)
{
    SetItemGadget(kEquip_Prod, "        FuseTimeHelper = { T = 3; T = 4; T = 5; T = 1; T = 2; }\n");
    SetItemGadget(kEquip_Mole, "        FuseTimeHelper = { T = 1; T = 2; T = 3; }\n");
    SetItemGadget(kEquip_Mine, "        FuseTimeHelper = { }\n");
    Start();
    FuseTimeHelper* pFuse = m_pMan->GetFuseTimeHelper();
    BaseGadget* pA = m_pMan->GetGadget(kKindA);
    auto Load = [&](int32_t Item, uint32_t Stored) {
        m_Hooks.m_FuseIndex = Stored;
        pA->Setup(Item, EquipData::GetDatum(Item), 0, 0, AvatarHandle(), 0, ~0u);
    };
    auto Key = [&](uint32_t Input) {
        GadgetUpdate Update;
        pFuse->GetInput().SetClickPositive(Input, 1.0f);
        pFuse->Process(Update);
        pFuse->GetInput().ClearEdges();
        return pFuse->GetIndex();
    };
    Load(kEquip_Prod, 4);
    EXPECT_EQ(Key(0), 0u);
    EXPECT_EQ(Key(1), 4u);
    EXPECT_EQ(m_Hooks.Count("FuseShown"), 2u);
    // The item lists seconds; the helper hands out milliseconds, the unit
    // of a payload's fuse and of the HUD, and matches milliseconds.
    EXPECT_EQ(pFuse->GetFuseTime(), 2000u);
    pFuse->SelectNearest(1100);
    EXPECT_EQ(pFuse->GetIndex(), 3u);
    EXPECT_EQ(pFuse->GetFuseTime(), 1000u);
    // The direct keys with five times, then with fewer.
    const uint32_t aExpected5[] = {3, 4, 0, 1, 2};
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(Key(2 + k), aExpected5[k]) << k;
    Load(kEquip_Mole, 5);
    EXPECT_EQ(pFuse->GetIndex(), 2u);
    // A direct key whose index is not in the list is ignored.
    EXPECT_EQ(Key(2), 2u);
    EXPECT_EQ(Key(3), 2u);
    EXPECT_EQ(Key(4), 0u);
    EXPECT_EQ(Key(6), 2u);
    // No fuse times: the keys are ignored.
    Load(kEquip_Mine, 3);
    EXPECT_EQ(pFuse->GetCount(), 0u);
    EXPECT_EQ(Key(0), 0u);
    EXPECT_EQ(Key(1), 0u);
}

TEST_F(HelpersTest, TargetHelperMovesConfirmsAndCancels)
{
    Start();
    Equip(kItemA);
    TargetHelper* pTarget = m_pMan->GetTargetHelper();
    TrueCallback Callback;
    pTarget->SetPosition(100.0f, 100.0f);
    m_Hooks.m_bCameraGranted = false;
    pTarget->Start(&Callback, false);
    pTarget->Update();
    EXPECT_EQ(pTarget->GetState(), TargetHelper::kState_Start);
    // Inside the simulation the start step does not wait for the camera.
    m_TaskHooks.m_bSimulating = true;
    pTarget->Update();
    m_TaskHooks.m_bSimulating = false;
    EXPECT_EQ(pTarget->GetState(), TargetHelper::kState_Targeting);

    // The pad accelerates: 0.3, 0.6, 0.9 ... up to 6.0 per step.
    pTarget->GetInput().SetPositive(TargetHelper::kInput_LeftRight, 1.0f);
    float x = pTarget->GetX();
    for (int i = 1; i <= 22; ++i)
    {
        pTarget->Update();
        const float fExpected = i >= 20 ? 6.0f : 0.3f * static_cast<float>(i);
        EXPECT_NEAR(pTarget->GetX() - x, fExpected, 1e-3f) << i;
        x = pTarget->GetX();
    }
    // The mouse beats the pad in the same step.
    pTarget->GetInput().SetValue(TargetHelper::kInput_DeltaX, 10.0f);
    pTarget->Update();
    EXPECT_NEAR(pTarget->GetX() - x, 4.0f, 1e-3f);
    pTarget->GetInput().SetValue(TargetHelper::kInput_DeltaX, 0.0f);
    pTarget->GetInput().SetReleased(TargetHelper::kInput_LeftRight, 0.0f);

    // Margins 0 and width 1000 hold x = -50 at 1.
    m_Hooks.m_bLandscape = true;
    pTarget->GetInput().ClearEdges();
    pTarget->GetInput().SetValue(TargetHelper::kInput_DeltaX, (-50.0f - pTarget->GetX()) / 0.4f);
    pTarget->Update();
    EXPECT_FLOAT_EQ(pTarget->GetX(), 1.0f);
    pTarget->GetInput().SetValue(TargetHelper::kInput_DeltaX, 0.0f);

    // Confirming an invalid point is rejected and stays in targeting.
    Callback.m_bValid = false;
    pTarget->Update();
    Press(pTarget, TargetHelper::kInput_Select);
    EXPECT_FALSE(pTarget->Update());
    EXPECT_TRUE(pTarget->IsRejected());
    EXPECT_EQ(pTarget->GetState(), TargetHelper::kState_Targeting);
    EXPECT_EQ(m_Hooks.Count("TargetStored"), 0u);
    pTarget->GetInput().ClearEdges();
    Callback.m_bValid = true;
    pTarget->Update();
    Press(pTarget, TargetHelper::kInput_Select);
    pTarget->Update();
    EXPECT_EQ(pTarget->GetState(), TargetHelper::kState_Done);
    EXPECT_EQ(m_Hooks.Count("TargetStored"), 1u);
    EXPECT_TRUE(pTarget->Update());

    // Cancel ends in state 2 with cancelled set.
    pTarget->Start(&Callback, false);
    m_Hooks.m_bCameraGranted = true;
    pTarget->Update();
    pTarget->GetInput().SetClickPositive(TargetHelper::kInput_Cancel, 1.0f);
    pTarget->Update();
    EXPECT_TRUE(pTarget->IsCancelled());
    EXPECT_EQ(pTarget->GetState(), TargetHelper::kState_Done);
}

TEST_F(HelpersTest, GrubSelectEdgeCases)
{
    Start();
    GrubSelectHelper* pSelect = m_pMan->GetGrubSelectHelper();
    auto Fire = [&]() {
        pSelect->GetInput().SetPositive(GrubSelectHelper::kInput_Fire, 1.0f);
        const bool b = pSelect->Process();
        pSelect->GetInput().ClearEdges();
        return b;
    };
    auto Next = [&]() {
        pSelect->GetInput().SetPositive(GrubSelectHelper::kInput_Next, 1.0f);
        pSelect->Process();
        pSelect->GetInput().ClearEdges();
    };
    // Started without bit 0: waits in state 1 for "Fire".
    pSelect->SetFlags(0);
    pSelect->Start(0, 0);
    EXPECT_EQ(pSelect->GetState(), GrubSelectHelper::kState_WaitFire);
    EXPECT_EQ(pSelect->CountSteps(0), 0u);
    EXPECT_TRUE(Fire());
    EXPECT_EQ(pSelect->GetState(), GrubSelectHelper::kState_Choosing);
    pSelect->GetInput().SetReleased(GrubSelectHelper::kInput_Fire, 0.0f);
    pSelect->GetInput().ClearEdges();

    // Every other grub knocked out: "FuseNext" leaves the highlight.
    m_Hooks.m_KnockedOut[1] = m_Hooks.m_KnockedOut[2] = m_Hooks.m_KnockedOut[3] = true;
    Next();
    EXPECT_EQ(pSelect->GetSlot(), 0);
    m_Hooks.m_KnockedOut.clear();
    Next();
    EXPECT_EQ(pSelect->GetSlot(), 1);
    EXPECT_EQ(pSelect->CountSteps(3), 2u);

    // Confirming a knocked-out grub stays in state 2.
    m_Hooks.m_KnockedOut[1] = true;
    EXPECT_TRUE(Fire());
    EXPECT_EQ(pSelect->GetState(), GrubSelectHelper::kState_Choosing);
    m_Hooks.m_KnockedOut.clear();
    Fire();
    EXPECT_EQ(pSelect->GetState(), GrubSelectHelper::kState_WaitRelease);
    EXPECT_EQ(m_Hooks.Count("SelectGrub(0,1)"), 1u);

    // Started with bit 0: highlighted at once, in state 2.
    pSelect->SetFlags(GrubSelectHelper::kFlag_Enabled);
    pSelect->Start(0, 2);
    EXPECT_EQ(pSelect->GetState(), GrubSelectHelper::kState_Choosing);
    EXPECT_EQ(m_Hooks.Count("GrubSelect(2,1)"), 1u);

    // A turn that ends ends the helper's activity at the next step.
    ActivityMan* pActivities = QorNewTask<ActivityMan>();
    pActivities->AddRef();
    pActivities->Initialise();
    pSelect->Start(0, 2);
    EXPECT_GE(pSelect->GetActivity(), 0);
    m_Hooks.m_Signal = kSignal_Done;
    pSelect->Process();
    EXPECT_EQ(pSelect->GetActivity(), -1);
    pSelect->Stop();
    EXPECT_EQ(pSelect->GetState(), GrubSelectHelper::kState_Idle);
    pActivities->Release();
}

// The cameras frame each activity by its owner's "Pos2"; the helper's
// activity while it highlights a grub answers that grub's position, and the
// helper answers no comment before it has a grub to highlight.
TEST_F(HelpersTest, TheGrubSelectActivityIsFramedAtTheHighlightedGrub)
{
    Start();
    ActivityMan* pActivities = QorNewTask<ActivityMan>();
    pActivities->AddRef();
    pActivities->Initialise();
    GrubSelectHelper* pSelect = m_pMan->GetGrubSelectHelper();
    AssertCatcher catcher;
    TrackableValue before;
    EXPECT_FALSE(before.Peek(pSelect->GetHandle(), PropertyCode::Pos2));
    EXPECT_EQ(before.GetType(), TrackableValue::kt_NoComment);
    EXPECT_EQ(catcher.Count(), 0u) << catcher.Reports().front();

    m_Hooks.SetGrubPosition(m_Hooks.GetGrubIdent(1, 2), 412.5f, -37.25f);
    pSelect->SetFlags(GrubSelectHelper::kFlag_Enabled);
    pSelect->Start(1, 2);
    // The fixture runs without a sound manager, which the highlight's sound
    // reports; only the peek's answer is checked below.
    catcher.Clear();
    uint32_t uCount = 0;
    const TrackableHandle* pOwners = pActivities->GetActivityOwners(INT32_MIN, &uCount);
    ASSERT_EQ(uCount, 1u);
    EXPECT_EQ(pOwners[0], pSelect->GetHandle());
    TrackableValue value;
    ASSERT_TRUE(value.Peek(pOwners[0], PropertyCode::Pos2));
    ASSERT_EQ(value.GetType(), TrackableValue::kt_Vector2);
    float x = 0.0f, y = 0.0f;
    value.GetVector2(x, y);
    EXPECT_EQ(x, 412.5f);
    EXPECT_EQ(y, -37.25f);
    EXPECT_EQ(catcher.Count(), 0u) << catcher.Reports().front();

    pSelect->Stop();
    pActivities->Release();
}

TEST(TargetHelperCursorAngle, TheAngleClipStandsAtTheAnglePlusAHalfTurnWrappedOverAWholeTurn)
{
    struct Case
    {
        float fDegrees, fFraction;
    };
    for (const Case& c : {Case{-180.0f, 0.0f}, Case{0.0f, 0.5f}, Case{90.0f, 0.75f}, Case{-90.0f, 0.25f},
                          Case{180.0f, 0.0f}, Case{270.0f, 0.25f}, Case{-540.0f, 0.0f}, Case{720.0f, 0.5f},
                          Case{179.99f, 359.99f / 360.0f}})
        EXPECT_NEAR(TargetHelper::CursorAngleFraction(c.fDegrees), c.fFraction, 1e-5f) << c.fDegrees;
}
