/*
 * Builds a small physics world in memory for grub movement tests and lets a caller step it. The
 * land comes first: fresh token tables, a postmaster, a physics manager, then a collision map
 * filled column by column from a height function. The grub world sits on top, opening a match
 * round, loading one set of class values, and making grubs whose bodies live in that physics. A
 * step runs the grubs' logic, then the physics, then moves the clock on 33. Teardown runs the
 * other way, so bodies go while their physics manager still exists.
 */
#include "GrubTestLand.h"

#include <vector>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/StaticToken.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"

namespace
{
// Two pixels to a unit make this map 768 units wide and 384 high.
constexpr int32_t kColumns = 1536;
constexpr int32_t kRows = 768;
constexpr float kPixelsPerUnit = 2.0f;

// The row of the top pixel of ground whose surface lies at y.
int32_t RowOfSurface(float y) { return kRows - 1 - static_cast<int32_t>(y * kPixelsPerUnit); }

// The landscape's surface height per column.
float CourseSurface(int32_t c)
{
    // Column 690 is x 345, halfway up the slope, and gives 100 + 2 * 15 = 130. At x 360 the slope
    // would reach 160, which is where the plateau takes over without a jump.
    const float x = static_cast<float>(c) / kPixelsPerUnit;
    const float f = GrubTestLand::kFlatY;
    if (x >= GrubTestLand::kStep20X && x < 170.0f)
        return f + 2.0f;
    if (x >= GrubTestLand::kSlopeX && x < 360.0f)
        return f + 2.0f * (x - GrubTestLand::kSlopeX);
    if (x >= 360.0f && x < GrubTestLand::kBasinX)
        return f + 60.0f;
    if (x >= GrubTestLand::kBasinX && x < GrubTestLand::kBasinEndX)
        return f - 20.0f;
    // Also reached for x in [230, 280): the box step there is a physics body added by the
    // constructor, not part of this surface.
    return f;
}

// Triangle waves of periods 40 and 130 units, at most 9 units high.
float RoughSurface(int32_t c)
{
    // The periods are in columns, so 80 is 40 units and 260 is 130 units. Column 130 gives a = 50
    // and b = 130, so w1 = 0.75, w2 = 1 and the height is 100 + 2.25 + 6 = 108.25.
    const int32_t a = c % 80, b = c % 260;
    const float w1 = static_cast<float>(a < 40 ? a : 80 - a) / 40.0f;
    const float w2 = static_cast<float>(b < 130 ? b : 260 - b) / 130.0f;
    return GrubTestLand::kFlatY + 3.0f * w1 + 6.0f * w2;
}

// A still pool: the part of a box below the surface inside the basin.
class Pool : public PhysicsWater
{
public:
    bool m_bOn = true;
    void TouchWater(const XVector2f& vMin, const XVector2f& vMax, float, const XVector2f&, XVector2f& rFlow,
                    float& rDepth, float& rSurface) override
    {
        rFlow = {0.0f, 0.0f};
        rDepth = 0.0f;
        rSurface = GrubTestLand::kWaterY;
        // The surface height is already filled in here, so a box beside the pool, or any box while
        // the water is off, gets a depth of 0 with a valid surface. A box that just touches the
        // basin's edge counts as inside.
        if (!m_bOn || vMax.x < GrubTestLand::kBasinX || vMin.x > GrubTestLand::kBasinEndX)
            return;
        // Depth is measured from the box's bottom and not capped at its height: with the surface
        // at 92, a bottom at 85 gives 7, even for a box 6 high.
        if (vMin.y < GrubTestLand::kWaterY)
            rDepth = GrubTestLand::kWaterY - vMin.y;
    }
};
} // namespace

struct GrubTestLand::Impl
{
    // Both managers are held by a counted reference taken in the constructor and given back in the
    // destructor.
    Postmaster* m_pPost = nullptr;
    PhysicsMan* m_pMan = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
    // The factory that was set before this land, put back by the destructor because the setting
    // outlives the object.
    LodLandFactory m_pLodFactory = nullptr;
    AvatarHandle m_Box;
    Pool m_Pool;
};

GrubTestLand::GrubTestLand(eProfile Profile) : m_pImpl(std::make_unique<Impl>())
{
    Impl& r = *m_pImpl;
    // The tables are emptied before the postmaster and physics manager are created, so nothing
    // registered by an earlier world carries over into these.
    StaticToken::ClearAll();
    Postmaster_ClearTables();
    r.m_pPost = new Postmaster();
    r.m_pPost->AddRef();
    r.m_pPost->Initialise();
    r.m_pMan = new PhysicsMan();
    r.m_pMan->AddRef();
    r.m_pMan->Initialise();

    // Only the collision map: no visual landscape.
    r.m_pLodFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    r.m_pLand = std::make_unique<BaseLandscape>();
    r.m_pLand->SetScale(1.0f / kPixelsPerUnit);
    r.m_pLand->InitLandscape(false);
    SpanArray& spans = r.m_pLand->GetCollisionMap();
    spans.BeginBuild(kRows);
    for (int32_t c = 0; c < kColumns; ++c)
    {
        const float y = Profile == kProfile_Course ? CourseSurface(c) : RoughSurface(c);
        spans.NewLine(c);
        // Rows count downwards, so higher ground starts at a smaller row. For y = 100 RowOfSurface
        // gives 767 - 200 = 567, the span opens at 568 and closes at the bottom row 767.
        spans.OpenSpan(static_cast<uint32_t>(RowOfSurface(y) + 1));
        spans.CloseSpan(kRows - 1);
    }

    if (Profile == kProfile_Course)
    {
        // The box step: its top exactly 2.01 above the flat ground where a
        // box rests on it (half a pixel below where the ray meets it).
        const float fGround = GroundY(kStep201X + 25.0f) - 0.25f;
        // The ground was measured before the box exists; afterwards the same ray would stop on the
        // box. The extents are half sizes: centred on x 255 it covers 230 to 280, and lowering the
        // centre by 5 puts the top at 2.01 above the ground.
        r.m_Box.Create(kAS_Box, -1);
        r.m_Box.SetExtents(25.0f, 5.0f);
        r.m_Box.SetPosition({kStep201X + 25.0f, fGround + 2.01f - 5.0f});
        r.m_Box.GetAvatar().MakeImmovable();
        // The box is classed with the landscape so that the ray in GroundY, which looks for that
        // category, finds it too.
        Postmaster::ClassifyAvatar("<Landscape>", r.m_Box);
        r.m_Box.Enable();
        r.m_pMan->RefreshBroadphase(r.m_Box.GetIdent());
        r.m_pMan->SetWater(&r.m_Pool);
    }
    else
        r.m_Pool.m_bOn = false;
}

GrubTestLand::~GrubTestLand()
{
    Impl& r = *m_pImpl;
    // The physics holds a pointer to the pool inside Impl, so it is detached before Impl goes
    // away.
    r.m_pMan->SetWater(nullptr);
    // The rough land never creates a box, hence the ownership test. The box is destroyed while the
    // physics manager is still held.
    if (r.m_Box.IsOwner())
        r.m_Box.Destroy();
    r.m_pMan->Release();
    r.m_pPost->Release();
    r.m_pLand.reset();
    SetLodLandFactory(r.m_pLodFactory);
}

PhysicsMan& GrubTestLand::Man() { return *m_pImpl->m_pMan; }

float GrubTestLand::GroundY(float x, float fFromY)
{
    const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
    // The category number becomes a single bit of the ray's mask; the & 31 keeps the shift within
    // 32 bits.
    const int32_t nLand = Postmaster_FindCategory("LocationExplorer", "Landscape");
    RayCastResult hit;
    const float f = m_pImpl->m_pMan->RayCast({x, fFromY}, {x, 0.0f}, uSensor, 1u << (nLand & 31), &hit);
    // A negative result means the ray met nothing. The ray runs straight down from fFromY to 0, so
    // ground above fFromY is not seen.
    return f < 0.0f ? fFromY : hit.m_vPoint.y;
}

void GrubTestLand::SetWaterOn(bool bOn) { m_pImpl->m_Pool.m_bOn = bOn; }

void GrubTestLand::Step() { m_pImpl->m_pMan->LogicalUpdate(0); }

void GrubTestLand::CutGround(float x0, float x1)
{
    SpanArray& spans = m_pImpl->m_pLand->GetCollisionMap();
    // Both ends are cut down to whole columns and the last is left out: [100, 110) clears columns
    // 200 to 219. The box step is a body, not pixels, and is taken away by RemoveBox.
    for (int32_t c = static_cast<int32_t>(x0 * kPixelsPerUnit); c < static_cast<int32_t>(x1 * kPixelsPerUnit); ++c)
        spans.RemoveSpan(c, 0, kRows - 1, true);
    // Committed once after the loop, so the whole cut is applied as one update.
    spans.CommitUpdates();
}

void GrubTestLand::RemoveBox()
{
    if (m_pImpl->m_Box.IsOwner())
        m_pImpl->m_Box.Destroy();
}

#include <cstring>

#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"

namespace
{
// One row of the table below; the keyword is turned into a kind number by GrubStats::FindKind when
// the values are loaded.
struct NamedValue
{
    const char* pszKeyword;
    float fValue;
};
// Speeds per second, times in milliseconds or seconds as the grub reads them.
constexpr NamedValue kTestClassValues[] = {
    {"GrubScale", 1.0f},
    {"WalkSpeed", 30.0f},
    {"Mass", 1.0f},
    {"DefaultHealthMultiplier", 1.0f},
    {"JumpX", 40.0f},
    {"JumpY", 80.0f},
    {"BackflipXCap", 10.0f},
    {"BackflipX", 20.0f},
    {"BackflipY", 100.0f},
    {"MaxFallDamageAmount", 30.0f},
    {"MinImpactDamageVelocity", 3.0f},
    {"MaxImpactDamageVelocity", 8.0f},
    {"CollisionBoxWidth", 4.0f},
    {"CollisionBoxHeight", 6.0f},
    {"TurnDelay", 200.0f},
    {"JumpDelay", 200.0f},
    {"StepUpHeight", 3.0f},
    {"StepUpHeightLookAheadMultiplier", 1.0f},
    {"JumpAfterTouch", 0.05f},
    {"BackflipAfterTouch", 0.05f},
    {"Elasticity", 0.0f},
    {"Max-Walkable-Slope", 50.0f},
    {"Friction", 0.5f},
    {"Drag", 0.99f},
    {"UnderwaterFriction", 0.5f},
    {"MinWaterDislodgeFlow", 1.0f},
    {"WaterFlowCoefficient", 1.0f},
    {"WaterPushForceCap", 1.0f},
    {"PushWaterCoefficient", 1.0f},
    {"RecoverMaxVerticalAngle", 30.0f},
    {"RecoverMinImpactSpeed", 30.0f},
    {"StableThresholdSpeed", 3.0f},
    {"SlideMaxSlideableSlope", 40.0f},
    {"SlideMinDeceleration", 50.0f},
    {"SlideMaxDeceleration", 400.0f},
    {"SlideMaxSlopeForSlowDown", 10.0f},
    {"SlideMaxSlideDuration", 1.0f},
    {"SlideMinSlideSpeed", 1.0f},
    {"SlideMaxSlideSpeed", 300.0f},
    {"SlideInitialSpeedMultiplier", 0.5f},
    {"SlideMaxImpactSpeed", 300.0f},
    {"SlideMaxImpactAngle", 60.0f},
    {"SlidingFriction", 0.1f},
    {"SlidingDrag", 0.99f},
    {"SlidingMass", 1.0f},
    {"SlidingFrictionRampUpTime", 2.0f},
    {"WalkAnimSpeedTweak", 1.0f},
    {"CrushThreshold", 5.0f},
    {"CrushScale", 1.0f},
    {"CrushDamageCap", 50.0f},
};

// FNV-1a, a byte at a time. The caller passes the running hash in as h, so several blocks can be
// chained and their order counts; n = 0 returns h unchanged.
uint64_t HashBytes(uint64_t h, const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}
} // namespace

// The land is built by the initialiser list, so the physics exists before any grub asks for a
// body. The grub count is capped at 16, the size of m_apGrubs.
GrubTestWorld::GrubTestWorld(GrubTestLand::eProfile Profile, uint32_t uGrubs)
    : m_Land(Profile), m_uGrubs(uGrubs < 16 ? uGrubs : 16)
{
    MatchSpecBuild::Fill(1, 16, 1, 6, false);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    const uint32_t uRound = static_cast<uint32_t>(MatchSpec::GetCurrentRoundIndex());
    MatchSpec::SetRoundGravityFactor(uRound, kGravity);
    for (uint32_t g = 0; g < 16; ++g)
        MatchSpec::SetRoundGrubCanMove(uRound, 0, g, true);

    GameOptions::Init();
    Grub::s_fWaterJumpStrengthFade = 0.9f;
    Grub::s_fWaterJumpStrengthMod = 0.5f;
    m_pTaskMan = QorNewTask<TaskMan>();
    m_pTaskMan->AddRef();
    m_pTaskMan->SetGameClock(1000);
    m_pStats = QorNewTask<GrubStats>();
    m_pStats->AddRef();
    // Must come before MakeGrub, which derives jump impulses and the body from these values.
    LoadClassValues(*m_pStats);

    for (uint32_t i = 0; i < m_uGrubs; ++i)
    {
        m_apGrubs[i] = MakeGrub(i);
        // Grubs start 8 units apart from x 40, so grub 15 stands at 160; on the course that is on
        // top of the 2.0 step, and Stand looks up the ground there.
        Stand(i, 40.0f + 8.0f * static_cast<float>(i));
    }
    if (m_uGrubs > 0)
        m_apGrubs[0]->GetData().m_FlagsA |= kGrubA_Active;
}

void GrubTestWorld::LoadClassValues(GrubStats& rStats)
{
    GrubStats::Data data;
    // Kinds missing from the table stay 0.
    std::memset(&data, 0, sizeof(data));
    for (const NamedValue& v : kTestClassValues)
    {
        // A keyword FindKind does not know gives a negative kind, and the inner loop then writes
        // nothing.
        const int32_t k = GrubStats::FindKind(v.pszKeyword);
        // Values are grouped by kind, one slot per grub: kind 2 of grub 3 is at 2 * kMaxGrubs + 3.
        for (int32_t g = 0; k >= 0 && g < GrubStats::kMaxGrubs; ++g)
            data.m_Values[k * GrubStats::kMaxGrubs + g] = v.fValue;
    }
    rStats.LoadData(reinterpret_cast<const uint8_t*>(&data));
}

// Needs the class values loaded and a physics manager in place. The grub is returned with one
// reference that the caller must release, after destroying its avatar.
Grub* GrubTestWorld::MakeGrub(uint32_t i)
{
    Grub* p = QorNewTask<Grub>();
    p->AddRef();
    {
        // The water jump options are not in the test's options.
        AssertCatcher catcher;
        p->Initialise();
    }
    Grub::Data& d = p->GetData();
    d.m_GrubIndex = static_cast<int32_t>(i);
    d.m_UnitIndex = static_cast<int32_t>(i);
    d.m_PendingEquipment = Grub::kNoEquipment;
    d.m_ActivityKey = d.m_GadgetActivityKey = -1;
    d.m_HatedGrub = -1;
    d.m_LastBounceAt = -1;
    d.m_GroundNormal = d.m_LookDirection = {0.0f, 1.0f};
    p->GetState().m_nSubclass = 0;
    p->ComputeJumpImpulses();
    p->SetUpAvatar();
    p->GetAvatar().Enable();
    p->GetState().m_uFlags |= 1;
    p->SetFacing(1);
    return p;
}

// Runs before m_Land is destroyed, so the avatars can still be removed from a live physics
// manager.
GrubTestWorld::~GrubTestWorld()
{
    for (uint32_t i = 0; i < m_uGrubs; ++i)
    {
        if (m_apGrubs[i]->GetAvatar().IsOwner())
            m_apGrubs[i]->GetAvatar().Destroy();
        m_apGrubs[i]->Release();
    }
    m_pStats->Release();
    m_pTaskMan->Release();
    MatchSpec::ResetForTests();
    GameOptions::Term();
}

uint32_t GrubTestWorld::Now() const { return m_pTaskMan->GetTime(); }

// Changes a copy of the whole block and loads it back, then derives the jump impulses again.
// SetUpAvatar is not run again here, so existing bodies are not rebuilt from a changed size.
void GrubTestWorld::SetClassValue(const char* pszKeyword, float fValue)
{
    GrubStats::Data data = m_pStats->GetData();
    const int32_t k = GrubStats::FindKind(pszKeyword);
    for (int32_t g = 0; k >= 0 && g < GrubStats::kMaxGrubs; ++g)
        data.m_Values[k * GrubStats::kMaxGrubs + g] = fValue;
    m_pStats->LoadData(reinterpret_cast<const uint8_t*>(&data));
    for (uint32_t i = 0; i < m_uGrubs; ++i)
        m_apGrubs[i]->ComputeJumpImpulses();
}

void GrubTestWorld::Stand(uint32_t i, float x)
{
    Grub& g = *m_apGrubs[i];
    const float fHalf = g.GetAvatar().GetAvatar().m_vHalfExtents.y;
    // Starts a quarter unit, half a pixel, clear of the ground so the box does not begin inside
    // it; the downward step then closes the gap. With a half height of 3 on ground at 100 the
    // centre starts at 103.25.
    g.PlaceAt(false, x, m_Land.GroundY(x) + fHalf + 0.25f);
    // Settle onto the ground the way a walk does.
    g.Step(0.0f, -3.0f, 0.0f);
}

void GrubTestWorld::Step()
{
    // Read once so that all grubs update with the same time; the clock moves only after the
    // physics has run.
    const uint32_t uClock = m_pTaskMan->GetGameClock();
    for (uint32_t i = 0; i < m_uGrubs; ++i)
        m_apGrubs[i]->LogicalUpdate(uClock);
    m_Land.Step();
    m_pTaskMan->SetGameClock(uClock + 33);
}

// Call it before Step for the same n. Both step counts must be above 0, as they are divisors.
void GrubTestWorld::DriveWalkers(uint32_t n, uint32_t uTurnSteps, uint32_t uJumpSteps)
{
    for (uint32_t i = 0; i < m_uGrubs; ++i)
    {
        Grub::Data& d = m_apGrubs[i]->GetData();
        d.m_FlagsA |= kGrubA_Active;
        // With uTurnSteps 60, grub 0 gets -1 for steps 0 to 59 and +1 for 60 to 119, while grub 1
        // gets the opposite.
        d.m_Input.SetValue(kGrubInput_WalkLeftRight, ((n / uTurnSteps + i) % 2) ? 1.0f : -1.0f);
        // With uJumpSteps 50, grub 1 presses at n = 43 and releases at n = 53. The release needs
        // phase 10 to occur, so uJumpSteps must be above 10.
        const uint32_t uPhase = (n + i * 7) % uJumpSteps;
        if (uPhase == 0)
            d.m_Input.SetPositive(kGrubInput_Jump, 1.0f);
        else if (uPhase == 10)
            d.m_Input.SetReleased(kGrubInput_Jump, 0.0f);
    }
}

void GrubTestWorld::StepPhysicsOnly()
{
    const uint32_t uClock = m_pTaskMan->GetGameClock();
    for (uint32_t i = 0; i < m_uGrubs; ++i)
    {
        PhysicsAvatar& a = m_apGrubs[i]->GetAvatar().GetAvatar();
        // Gravity times the step squared, because body velocity is counted in distance per step:
        // at mass 1 this is -300 * 0.033 * 0.033, about -0.327.
        a.AddImpulse({0.0f, a.m_fMass * kGravity * 0.033f * 0.033f});
    }
    m_Land.Step();
    m_pTaskMan->SetGameClock(uClock + 33);
}

uint64_t GrubTestWorld::Hash()
{
    uint64_t h = 1469598103934665603ull;
    uint8_t buf[Grub::kDataSize];
    for (uint32_t i = 0; i < m_uGrubs; ++i)
    {
        // The save fills the whole buffer size, but just the leading Grub::Data block goes into
        // the hash; position and velocity are added from the body itself.
        m_apGrubs[i]->SaveData(buf);
        h = HashBytes(h, buf, sizeof(Grub::Data));
        const PhysicsAvatar& a = m_apGrubs[i]->GetAvatar().GetAvatar();
        h = HashBytes(h, &a.m_vPos, sizeof(a.m_vPos));
        h = HashBytes(h, &a.m_vVel, sizeof(a.m_vVel));
    }
    // The physics manager's own state is folded in, so a difference outside the grubs' blocks can
    // change the result too.
    return h ^ m_Land.Man().HashState();
}
