// The bomb drop and the crate strike: the release point search against the
// closed-form flight (and its bounded cases), the launch velocity by
// direction, the drops one per step and along the plane's line, the strike
// ending its activity when the turn ends under it, the refused drop, and the
// crate contents (distinct, all 60 keys, fewer items than crates). Two runs
// of the same strike give equal state hashes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BombDropGadget.h"
#include "grubs/Gadgets/CrateStrikeGadget.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/XTigerHash.h"

namespace
{
// Stands in for the payload manager: it keeps a copy of each drop for the tests to inspect and
// creates no payload in the world.
class RecordingDrops : public PayloadDropHooks
{
public:
    // Stores the drop before it calls the watcher, so the number handed to OnPayloadDeployed is
    // the count so far: 1 for the first drop, 2 for the second. Returning true tells the gadget
    // that the drop was accepted.
    bool Drop(const PayloadDrop& rDrop) override
    {
        m_Drops.push_back(rDrop);
        if (rDrop.m_pWatcher)
            rDrop.m_pWatcher->OnPayloadDeployed(static_cast<int32_t>(m_Drops.size()));
        return true;
    }
    std::vector<PayloadDrop> m_Drops;
};

// Says yes to whatever item it is asked about, which leaves the choice of crate contents to the
// item's own CanUse keys.
bool AllEnabled(int32_t) { return true; }

// Builds the script text for one strike item. The text closes the gadget block it is pasted into,
// adds a Payload table and leaves Spare open, so the closing brace that follows in the surrounding
// text still has a block to close. The extra lines go in before the gadget block closes, which
// makes them gadget settings.
std::string StrikeItem(uint32_t NumBombs, bool bPlane, uint32_t Limit = 1, const std::string& extra = "")
{
    std::ostringstream s;
    s << "        ForceTargetPositionValid = true;\n        DroppedByPlane = " << (bPlane ? "true" : "false")
      << ";\n        OverrideTargetPosition = false;\n        TimeToImpact = 2.0;\n        NumBombsPerDrop = " << NumBombs
      << ";\n        PlaneOffsetAboveLandscape = 100.0;\n        BombGapX = 10.0;\n        InitialSpeed = 5.0;\n"
         "        PlaneXMovement = 4.0;\n        FlyTime = 3.0;\n        ResetDelay = 1.0;\n        WhistleSound = \"\";\n"
         "        PlaneTrailFX = \"\";\n        DeploymentLimit = "
      << Limit << ";\n"
      << extra << "    }\n    Payload = { GravityFactor = 1.0; }\n    Spare =\n    {\n";
    return s.str();
}

class BombDropGadgetTest : public GadgetFixture
{
protected:
    // The hooks hold the address of the member m_Drops, so TearDown has to remove them before the
    // fixture goes away. The fixed seed makes the random choices repeat from run to run.
    void SetUp() override
    {
        GadgetFixture::SetUp();
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        PayloadSeam::SetHooks(&m_Drops);
        CrateStrikeGadget::SetEnabledCheck(&AllEnabled);
        QorSeedLogicRand(1234);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order while the base fixture is still up. Hooks or a check left
        // installed would leak into whichever test runs next.
        CrateStrikeGadget::SetEnabledCheck(nullptr);
        PayloadSeam::SetHooks(nullptr);
        TaskManager::SetUpdateType(kUpdateTypeNone);
        GadgetFixture::TearDown();
    }
    // Equips the item, places the cursor and confirms it.
    BombDropGadget* Strike(int32_t EquipID, int32_t Kind, float x, float y)
    {
        Equip(EquipID);
        auto* pGadget = Gadget<BombDropGadget>(Kind);
        Step();
        TargetHelper* pTarget = m_pMan->GetTargetHelper();
        pTarget->SetPosition(x, y);
        Step();
        // The press lasts for one step and its edge is then cleared, so the strike is confirmed
        // once. Without the plane, the strike is in kState_Dropping on return with no payload
        // released yet, and the tests count their steps from there.
        pTarget->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
        Step();
        pTarget->GetInput().ClearEdges();
        Step();
        return pGadget;
    }

    RecordingDrops m_Drops;
};

// Shared input for the release search: target at (300, 100), world height 500, four bombs 10 units
// apart. Only gravity, plane use and direction vary, so the expected numbers in the tests depend
// on these constants.
BombDropGadget::ReleaseInput Input(float fGravity, bool bPlane, uint32_t Direction)
{
    BombDropGadget::ReleaseInput In = {};
    In.m_TargetX = 300.0f;
    In.m_TargetY = 100.0f;
    In.m_WorldHeight = 500.0f;
    In.m_TimeToImpact = 2.0f;
    In.m_NumBombs = 4;
    In.m_bPlane = bPlane;
    In.m_PlaneOffset = 100.0f;
    In.m_BombGapX = 10.0f;
    In.m_Gravity = fGravity;
    In.m_InitialSpeed = 5.0f;
    In.m_Direction = Direction;
    return In;
}
} // namespace

// Solves the flight exactly and compares the result with the stepped search, then tries flights
// that have no solution.
TEST(BombDropRelease, TheSearchMatchesTheClosedFormWithinOneStepAndEndsInTheBoundedCases)
{
    struct Case
    {
        float fAngle, fGravity;
        bool bPlane;
        uint32_t Direction;
    };
    const Case aCases[] = {{0.0f, -20.0f, false, 1}, {30.0f, -20.0f, false, 1}, {-45.0f, -9.0f, false, 0},
                           {60.0f, -50.0f, true, 1},  {20.0f, -20.0f, true, 0},   {10.0f, -30.0f, true, 2}};
    for (const Case& c : aCases)
    {
        const BombDropGadget::ReleaseInput In = Input(c.fGravity, c.bPlane, c.Direction);
        float x = 0.0f, y = 0.0f;
        BombDropGadget::FindReleasePoint(In, c.fAngle, &x, &y);
        // Folds the direction as the gadget does: 0 stays 0 and any other value counts as 1. The
        // last case passes 2 to cover this.
        const uint32_t d = c.Direction == 0 ? 0 : 1;
        // With the plane, the line of drops starts half its length before the target: 4 bombs × 10
        // × 0.5 = 20. Direction 1 therefore aims at 300 - 20 = 280 and direction 0 at 320. Without
        // the plane there is no shift.
        const float fHalf = c.bPlane ? 4 * 10.0f * 0.5f : 0.0f;
        const float tx = d == 1 ? 300.0f - fHalf : 300.0f + fHalf;
        const float A = c.bPlane ? 500.0f + 100.0f - 10.0f : 650.0f;
        EXPECT_EQ(y, A);
        // y(t) = Ty - vy t - g t^2 / 2 reaches A at the root below.
        float vx = 0.0f, vy = 0.0f;
        BombDropGadget::LaunchVelocity(c.fAngle, 5.0f, c.Direction, &vx, &vy);
        // Setting y(t) = A gives a t² + b t + k = 0 with k = Ty - A. Gravity is negative in these
        // cases, so a is positive, k is negative and the plus root is the only positive time. For
        // angle 0 and gravity -20: a = 10, b = 5, k = -550, so t = (-5 + √22025) / 20, about 7.17.
        const double a = -0.5 * c.fGravity, b = -vy, k = 100.0 - A;
        const double t = (-b + std::sqrt(b * b - 4.0 * a * k)) / (2.0 * a);
        // The search may miss the exact time by a step, so x may be off by the sideways travel in
        // 0.025 time units. At 30 degrees vx is 2.5, which allows about 0.06.
        EXPECT_NEAR(x, tx - vx * t, std::fabs(vx) * 0.025 + 1e-3) << c.fAngle << " " << c.Direction;
        if (c.fAngle == 0.0f)
        {
            // With no sideways speed an error in time cannot move x, so a much tighter bound
            // holds.
            EXPECT_NEAR(x, tx, 1e-4);
        }
    }
    // Gravity pointing up, or none with a horizontal launch: the backward
    // path never rises above the altitude; the point is straight above.
    for (const Case& c : {Case{30.0f, 20.0f, false, 1}, Case{90.0f, 0.0f, false, 1}, Case{-90.0f, 0.0f, true, 0},
                          Case{135.0f, 5.0f, false, 2}})
    {
        float x = 0.0f, y = 0.0f;
        BombDropGadget::FindReleasePoint(Input(c.fGravity, c.bPlane, c.Direction), c.fAngle, &x, &y);
        // In the first case the path rises only to about 100.5 before it turns down, far below
        // 650. The one plane case here has direction 0, hence 300 + 20 = 320.
        EXPECT_EQ(x, c.bPlane ? (c.Direction == 0 ? 320.0f : 280.0f) : 300.0f) << c.fAngle;
        EXPECT_EQ(y, c.bPlane ? 590.0f : 650.0f);
    }
}

TEST(BombDropRelease, TheLaunchVelocityFollowsTheDirectionAndAnyOtherDirectionCountsAsOne)
{
    for (float fAngle : {0.0f, 30.0f, -60.0f})
        for (uint32_t d : {0u, 1u, 2u, 7u})
        {
            // Starts from values no launch at speed 5 can give, so an output left unwritten fails
            // the checks.
            float vx = 99.0f, vy = 99.0f;
            BombDropGadget::LaunchVelocity(fAngle, 5.0f, d, &vx, &vy);
            // Angles are measured from straight down: 30 degrees at speed 5 gives vx = 2.5 and vy
            // = -4.33. Direction 0 mirrors vx to -2.5 and leaves vy alone.
            const float s = std::sin(fAngle * 3.14159265f / 180.0f) * 5.0f;
            EXPECT_NEAR(vx, d == 0 ? -s : s, 5e-3f) << fAngle << " " << d;
            // The engine's sine table is good to a few thousandths.
            EXPECT_NEAR(vy, -std::cos(fAngle * 3.14159265f / 180.0f) * 5.0f, 5e-3f);
        }
}

TEST_F(BombDropGadgetTest, WithoutThePlaneOnePayloadFallsPerStepAndZeroIsDoneAtOnce)
{
    for (uint32_t N : {3u, 0u})
    {
        SetItemGadget(kEquip_AirStrike, StrikeItem(N, false));
        Start();
        // The recorder lives through both rounds, so the three drops of the first would otherwise
        // be counted in the second.
        m_Drops.m_Drops.clear();
        BombDropGadget* pStrike = Strike(kEquip_AirStrike, kGadget_BombDrop, 300.0f, 100.0f);
        ASSERT_NE(pStrike, nullptr);
        ASSERT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Dropping);
        if (N == 0)
        {
            // Done on the first dropping step: no payload.
            Step();
            EXPECT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Resetting);
            EXPECT_TRUE(m_Drops.m_Drops.empty());
            StopManager();
            continue;
        }
        // A deployment counts one use of the strike, not one payload: the count is already 1
        // before the first of the three payloads falls.
        EXPECT_EQ(pStrike->GetDeploymentCount(), 1u);
        for (uint32_t k = 1; k <= N; ++k)
        {
            Step();
            EXPECT_EQ(m_Drops.m_Drops.size(), k);
        }
        // The state changes in the same step as the last drop; no extra step is needed.
        EXPECT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Resetting);
        for (const PayloadDrop& d : m_Drops.m_Drops)
        {
            // Without the plane the payloads are spread in time only, so they all share one
            // release x and BombGapX plays no part.
            EXPECT_EQ(d.m_Position[0], pStrike->GetOwnData().m_ReleaseX);
            EXPECT_EQ(d.m_Position[1], 650.0f);
            EXPECT_EQ(d.m_DroppedByPlane, 0u);
            EXPECT_EQ(d.m_Team, 0);
        }
        // The reset delay passes and, with no deployments left, the use completes.
        for (int i = 0; i < 40 && pStrike->GetOwnData().m_State != BombDropGadget::kState_Idle; ++i)
            Step();
        EXPECT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Idle);
        EXPECT_EQ(m_Hooks.m_Signal, kSignal_Done);
        // A Done left over from this round would make the next one look finished from the start.
        m_Hooks.m_Signal = kSignal_None;
        StopManager();
    }
}

TEST_F(BombDropGadgetTest, ADropWithNoPayloadManagerIsRefusedWithOneReportAndTheTimelineRunsOn)
{
    // Takes out the recorder that SetUp installed, so there is nothing to accept a drop.
    PayloadSeam::SetHooks(nullptr);
    SetItemGadget(kEquip_AirStrike, StrikeItem(2, false));
    Start();
    AssertCatcher asserts;
    BombDropGadget* pStrike = Strike(kEquip_AirStrike, kGadget_BombDrop, 300.0f, 100.0f);
    Step();
    Step();
    size_t nRefused = 0;
    for (const std::string& e : asserts.Expressions())
        nRefused += e.find("PayloadMan::Drop refused the drop") != std::string::npos ? 1 : 0;
    // One report for each of the two payloads. A refused drop still uses up its turn in the
    // sequence, which is why two steps are enough to reach kState_Resetting.
    EXPECT_EQ(nRefused, 2u);
    EXPECT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Resetting);
}

TEST_F(BombDropGadgetTest, ThePlaneReleasesEachPayloadAsItPassesItsPointAndATurnEndingMidStrikeSettles)
{
    SetItemGadget(kEquip_AirStrike, StrikeItem(3, true));
    Start();
    ActivityMan* pActivities = QorNewTask<ActivityMan>();
    pActivities->AddRef();
    pActivities->Initialise();
    m_Hooks.m_Facing[0] = 1;
    BombDropGadget* pStrike = Strike(kEquip_AirStrike, kGadget_BombDrop, 300.0f, 100.0f);
    // Compares by order, so this relies on kState_PlaneArriving and the later plane states
    // following the earlier ones in the enum.
    ASSERT_GE(pStrike->GetOwnData().m_State, BombDropGadget::kState_PlaneArriving);
    EXPECT_TRUE(pActivities->IsAnyBusy());
    const float fRelease = pStrike->GetOwnData().m_ReleaseX;
    // Stops after two of the three payloads to leave the strike in the middle of its drops. The
    // limit of 200 steps turns a plane that never arrives into a failure instead of a hang.
    for (int i = 0; i < 200 && m_Drops.m_Drops.size() < 2; ++i)
    {
        const size_t n = m_Drops.m_Drops.size();
        // Read before the step because the drop is decided on the position the plane had then. For
        // the second payload it must lie more than 10 and at most 14 units past the release x.
        const float fPlaneBefore = pStrike->GetPlaneX();
        Step();
        if (m_Drops.m_Drops.size() > n)
        {
            // Released on the first step that finds the plane past release
            // x + k * gap (it moves 4.0 a step).
            const float fPoint = fRelease + static_cast<float>(n) * 10.0f;
            EXPECT_EQ(m_Drops.m_Drops.back().m_Position[0], fPoint);
            EXPECT_GT(fPlaneBefore, fPoint);
            EXPECT_LE(fPlaneBefore - 4.0f, fPoint);
            EXPECT_EQ(m_Drops.m_Drops.back().m_DroppedByPlane, 1u);
        }
    }
    ASSERT_EQ(m_Drops.m_Drops.size(), 2u);
    ASSERT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Dropping);
    // The turn ends under the strike: the plane leaves and the activity ends.
    m_Hooks.m_Signal = kSignal_Abort;
    Step();
    EXPECT_EQ(pStrike->GetOwnData().m_ActivityHandle, BombDropGadget::kInvalidActivityHandle);
    EXPECT_FALSE(pActivities->IsAnyBusy());
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Idle);
    pActivities->Release();
}

TEST_F(BombDropGadgetTest, UnequippingMidStrikeEndsItsActivity)
{
    SetItemGadget(kEquip_AirStrike, StrikeItem(3, true));
    Start();
    ActivityMan* pActivities = QorNewTask<ActivityMan>();
    pActivities->AddRef();
    pActivities->Initialise();
    BombDropGadget* pStrike = Strike(kEquip_AirStrike, kGadget_BombDrop, 300.0f, 100.0f);
    EXPECT_TRUE(pActivities->IsAnyBusy());
    // No step follows: Unequip itself has to end the activity and return to kState_Idle, or the
    // match would stay busy with a strike nobody runs.
    pStrike->Unequip();
    EXPECT_FALSE(pActivities->IsAnyBusy());
    EXPECT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Idle);
    pActivities->Release();
}

TEST_F(BombDropGadgetTest, ACrateStrikeFliesDirectionZeroWithDistinctContents)
{
    std::string Keys;
    for (int32_t i = 1; i < kEquip_Max; ++i)
        Keys += std::string("        ") + CrateStrikeGadget::GetCanUseKey(i) + " = true;\n";
    SetItemGadget(kEquip_CrateStrike, StrikeItem(5, false, 2, Keys));
    Start();
    m_Hooks.m_Facing[0] = 1;
    auto* pCrates = static_cast<CrateStrikeGadget*>(Strike(kEquip_CrateStrike, kGadget_CrateStrike, 300.0f, 100.0f));
    ASSERT_NE(pCrates, nullptr);
    // The grub faces 1, yet the direction is 0: a crate strike does not take its direction from
    // the facing.
    EXPECT_EQ(m_pMan->GetTargetHelper()->GetStrikeDirection(), 0u);
    for (int i = 0; i < 6; ++i)
        Step();
    ASSERT_EQ(m_Drops.m_Drops.size(), 5u);
    std::set<int32_t> Items;
    for (const PayloadDrop& d : m_Drops.m_Drops)
    {
        EXPECT_GT(d.m_Contents, 0);
        EXPECT_EQ(d.m_Quantity, 1u);
        EXPECT_TRUE(pCrates->GetCrateData().m_Allowed[d.m_Contents]);
        Items.insert(d.m_Contents);
    }
    EXPECT_EQ(Items.size(), 5u);
    // Pins the saved size at 84 + 36 = 120 bytes beyond the base gadget's, so a change to the
    // saved fields shows up here.
    EXPECT_EQ(pCrates->GetDataSize(), 84u + 36u + pCrates->BaseGadget::GetDataSize());
}

TEST_F(BombDropGadgetTest, FewerAllowedItemsThanCratesStillFinishes)
{
    std::string Keys;
    for (int32_t i = 1; i < kEquip_Max; ++i)
        Keys += std::string("        ") + CrateStrikeGadget::GetCanUseKey(i) +
                (i == kEquip_Grenade || i == kEquip_ClimbingRope ? " = true;\n" : " = false;\n");
    SetItemGadget(kEquip_CrateStrike, StrikeItem(5, false, 1, Keys));
    Start();
    AssertCatcher asserts;
    Strike(kEquip_CrateStrike, kGadget_CrateStrike, 300.0f, 100.0f);
    // The shortage is reported while the strike is being confirmed, before any crate falls.
    EXPECT_TRUE(asserts.Saw("uAvailableWeaponCount>=NumBombsPerDrop"));
    for (int i = 0; i < 6; ++i)
        Step();
    ASSERT_EQ(m_Drops.m_Drops.size(), 5u);
    std::set<int32_t> Items;
    for (const PayloadDrop& d : m_Drops.m_Drops)
        Items.insert(d.m_Contents);
    // Five crates share two allowed items, so contents repeat, but no disallowed item is used to
    // fill the gap.
    EXPECT_EQ(Items, (std::set<int32_t>{kEquip_Grenade, kEquip_ClimbingRope}));
}

TEST_F(BombDropGadgetTest, SixtyDistinctCrateKeysEveryOneFoundInTheGeneratedEquipmentData)
{
    std::set<std::string> Keys;
    // The loop must stay within 1 to kEquip_Max - 1: outside it GetCanUseKey returns null, which
    // cannot be made into a std::string. As a set, Keys would come out smaller than 60 if two
    // items shared a key.
    for (int32_t i = 1; i < kEquip_Max; ++i)
        Keys.insert(CrateStrikeGadget::GetCanUseKey(i));
    EXPECT_EQ(Keys.size(), 60u);
    EXPECT_EQ(CrateStrikeGadget::GetCanUseKey(0), nullptr);
    EXPECT_EQ(CrateStrikeGadget::GetCanUseKey(kEquip_Max), nullptr);
    EXPECT_STREQ(CrateStrikeGadget::GetCanUseKey(33), "CanUseRope");
    EXPECT_STREQ(CrateStrikeGadget::GetCanUseKey(kEquip_StickUp), "CanUseStickUp");

    const std::string Root = QOR_DATA_ROOT;
    std::ifstream In(Root + "/commondata/Scripts/Equip/defaults.txt", std::ios::binary);
    if (Root.empty() || !In)
        GTEST_SKIP() << "this build generates no data root";
    std::stringstream Text;
    Text << In.rdbuf();
    const std::string Content = Text.str();
    Script::Datum* pFile = Script::Datum::LoadText(Content.c_str(), static_cast<uint32_t>(Content.size()), "defaults");
    ASSERT_NE(pFile, nullptr);
    // Accepts the settings either inside a Defaults table or at the top level. pDefaults points
    // into pFile, so pFile is released only after the last lookup.
    const Script::Datum* pDefaults = pFile->Find("Defaults") ? pFile->Find("Defaults") : pFile;
    for (const std::string& Key : Keys)
    {
        bool bValue = false;
        // Checks that the key exists and reads as a boolean; its value does not matter here.
        EXPECT_EQ(Script::ToBool(pDefaults, ("Gadget." + Key).c_str(), &bValue), S_OK) << Key;
    }
    pFile->Release();
}

TEST_F(BombDropGadgetTest, TwoRunsOfTheSameStrikesGiveEqualStateHashes)
{
    std::string Keys;
    for (int32_t i = 1; i < kEquip_Max; ++i)
        Keys += std::string("        ") + CrateStrikeGadget::GetCanUseKey(i) + " = true;\n";
    SetItemGadget(kEquip_CrateStrike, StrikeItem(4, false, 3, Keys));
    Start();
    // Reseeds and clears the record, then hashes the contents of the crates in drop order together
    // with the gadget's saved state. A difference in either the choice or the order of items
    // changes the digest.
    auto Run = [&]() {
        QorSeedLogicRand(77);
        m_Drops.m_Drops.clear();
        std::vector<uint8_t> Bytes;
        Strike(kEquip_CrateStrike, kGadget_CrateStrike, 250.0f, 120.0f);
        for (int i = 0; i < 90; ++i)
            Step();
        for (const PayloadDrop& d : m_Drops.m_Drops)
            Bytes.push_back(static_cast<uint8_t>(d.m_Contents));
        BaseGadget* p = m_pMan->GetGadget(kGadget_CrateStrike);
        const size_t At = Bytes.size();
        Bytes.resize(At + p->GetDataSize());
        p->SaveData(Bytes.data() + At);
        XTigerHash Hash;
        Hash.Init();
        Hash.Update(Bytes.data(), Bytes.size());
        const uint8_t* pDigest = Hash.Finish();
        return std::vector<uint8_t>(pDigest, pDigest + 24);
    };
    BaseGadget* p = m_pMan->GetGadget(kGadget_CrateStrike);
    std::vector<uint8_t> Start(p->GetDataSize());
    p->SaveData(Start.data());
    const uint32_t Clock = m_pTaskMan->GetGameClock();
    const auto First = Run();
    // Puts back both the gadget's state and the game clock from before the first run. Otherwise
    // the second would start from whatever the first left behind and the digests could differ for
    // that reason alone.
    p->LoadData(Start.data());
    m_pTaskMan->SetGameClock(Clock);
    const auto Second = Run();
    EXPECT_EQ(First, Second);
}

TEST_F(BombDropGadgetTest, WithNoPayloadManagerTheStrikeItemsAreRefusedByTheEquipmentCheck)
{
    // The recorder from SetUp is still installed, but it does not count as a payload manager for
    // this check.
    for (int32_t Item : {kEquip_AirStrike, kEquip_NapalmStrike, kEquip_CrateStrike, kEquip_Doomsday})
        EXPECT_TRUE(EquipEnum::IsPayloadPoolExhausted(Item)) << Item;
    // The teleport drops nothing and is never refused so.
    EXPECT_FALSE(EquipEnum::IsPayloadPoolExhausted(kEquip_Teleport));
}

TEST_F(BombDropGadgetTest, TheDeploymentSoundAndWhistlePlayAtTheReleasePointTurnedToTheStrikeDirection)
{
    for (uint32_t Direction : {0u, 1u, 2u})
    {
        SCOPED_TRACE(Direction);
        std::string Item = StrikeItem(2, false);
        const std::string Silent = "WhistleSound = \"\"";
        // The search text must match what StrikeItem writes, spaces included; if it is not found,
        // replace throws.
        Item.replace(Item.find(Silent), Silent.size(), "WhistleSound = \"Fendle/Weapons/Whistle\"");
        SetItemGadget(kEquip_AirStrike, Item);
        Start();
        // Repeats the steps of Strike by hand, because the direction has to be set after the item
        // is equipped and before the target is confirmed.
        Equip(kEquip_AirStrike);
        BombDropGadget* pStrike = Gadget<BombDropGadget>(kGadget_BombDrop);
        ASSERT_NE(pStrike, nullptr);
        Step();
        TargetHelper* pTarget = m_pMan->GetTargetHelper();
        pTarget->SetStrikeDirection(Direction);
        pTarget->SetPosition(300.0f, 100.0f);
        Step();
        pTarget->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
        Step();
        pTarget->GetInput().ClearEdges();
        Step();
        ASSERT_EQ(pStrike->GetOwnData().m_State, BombDropGadget::kState_Dropping);
        BaseSound* pDeployment = pStrike->GetDeploymentSound();
        ASSERT_NE(pDeployment, nullptr);
        // "Direction" is 0 for a strike toward +x (any direction but 0).
        EXPECT_EQ(pDeployment->GetParameterByName("Direction"), Direction == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(pDeployment->GetData().m_afPosition[0], pStrike->GetOwnData().m_ReleaseX);
        EXPECT_EQ(pDeployment->GetData().m_afPosition[1], pStrike->GetOwnData().m_ReleaseY);
        ASSERT_NE(pStrike->GetWhistle(), nullptr);
        EXPECT_STREQ(pStrike->GetWhistle()->GetSoundId(), "Fendle/Weapons/Whistle");
        EXPECT_EQ(pStrike->GetWhistle()->GetData().m_afPosition[0], pStrike->GetOwnData().m_ReleaseX);
        StopManager();
    }
}
