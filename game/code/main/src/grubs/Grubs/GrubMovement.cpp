// The grub's movement: walking with its step search, turning, jumping and
// backflips, falling, landing, recovering, sliding, stepping up and down,
// and the reading of its contacts every step.
//
// Walking and the scripted slide move the body directly: a step search finds
// room at the next x within the step-up window and the ground below it by
// explorer queries of the body's box; everything else moves the body through
// impulses and the physics step. Class values are per second and become per
// step by the factor 0.033 (one 33 ms step).
#include "grubs/Grubs/Grub.h"

#include "grubs/Director/DirectorService.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/Grubs/GrubSpeechHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptUtils.h"
#include "xmath/XMath.h"

namespace
{
constexpr float kStepSeconds = 0.033f;
constexpr float kDegToRad = 0.0174532925f;

// The class values movement reads, by their kind.
enum : int32_t
{
    // The numbers are the ids handed to GetClassValue, so an entry keeps its number whatever its
    // place in this list.
    kKind_WalkSpeed = 1,
    kKind_Mass = 2,
    kKind_BackflipXCap = 8,
    kKind_MinImpactDamageVelocity = 12,
    kKind_TurnDelay = 17,
    kKind_JumpDelay = 18,
    kKind_StepUpHeight = 21,
    kKind_StepUpHeightLookAheadMultiplier = 22,
    kKind_JumpAfterTouch = 23,
    kKind_BackflipAfterTouch = 24,
    kKind_Friction = 28,
    kKind_Drag = 29,
    kKind_MinWaterDislodgeFlow = 32,
    kKind_RecoverMaxVerticalAngle = 45,
    kKind_RecoverMinImpactSpeed = 46,
    kKind_StableThresholdSpeed = 47,
    kKind_SlideMaxSlideableSlope = 48,
    kKind_SlideMinDeceleration = 49,
    kKind_SlideMaxDeceleration = 50,
    kKind_SlideMaxSlopeForSlowDown = 51,
    kKind_SlideMaxSlideDuration = 52,
    kKind_SlideMinSlideSpeed = 53,
    kKind_SlideMaxSlideSpeed = 54,
    kKind_SlideInitialSpeedMultiplier = 55,
    kKind_SlideMaxImpactSpeed = 58,
    kKind_SlideMaxImpactAngle = 59,
    kKind_SlidingFriction = 60,
    kKind_SlidingDrag = 61,
    kKind_SlidingMass = 62,
    kKind_SlidingFrictionRampUpTime = 63,
    kKind_WalkAnimSpeedTweak = 65,
    kKind_CrushThreshold = 67,
};

// The contact kind of each of the grub sensor's categories (Barrel,
// Obstacle, Monolith, Crate, Landscape, PhysicsObject, Grub, Gravestone,
// Payload, CavernBorderL, CavernBorderR, CavernBorderT): 0 solid, 1 border,
// 2 grub, 3 payload, 4 ignored.
constexpr uint8_t kContactKinds[12] = {0, 0, 1, 4, 0, 0, 2, 0, 3, 1, 1, 1};

// The sensor and category mask of the step search, looked up once per
// postmaster (the token tables are built by it).
struct StepQuery
{
    const Postmaster* m_pPost = nullptr;
    uint32_t m_uSensor = 0;
    uint32_t m_uMask = 0;
};
StepQuery g_StepQuery;

const StepQuery& GetStepQuery()
{
    const Postmaster* pPost = Postmaster::GetInstance();
    // A zero mask counts as not looked up yet, so a call made before either category can be found
    // is retried the next time instead of being remembered.
    if (g_StepQuery.m_pPost != pPost || g_StepQuery.m_uMask == 0)
    {
        g_StepQuery.m_pPost = pPost;
        g_StepQuery.m_uSensor = Postmaster_GetSensorId("LocationExplorer");
        g_StepQuery.m_uMask = 0;
        for (const char* pszCategory : {"Landscape", "Object"})
        {
            const int32_t n = Postmaster_FindCategory("LocationExplorer", pszCategory);
            // A category that is not found is left out, and an index of 32 or more would shift
            // past the width of the mask. Found indices 2 and 4, for example, give the mask 0x14.
            if (n >= 0 && n < 32)
                g_StepQuery.m_uMask |= 1u << n;
        }
    }
    return g_StepQuery;
}

// The angle of a direction over the horizontal, in degrees (atan(y / |x|),
// 90 for a vertical one).
float SlopeDegrees(float y, float x)
{
    // Only the size of x counts, so the sign tells up from down and never left from right: (-1, 1)
    // gives 45 and (1, -1) gives -45. A zero vector gives 0, and the test below keeps the division
    // away from a zero x.
    const float ax = x < 0.0f ? -x : x;
    if (ax <= 0.0f)
        return y > 0.0f ? 90.0f : (y < 0.0f ? -90.0f : 0.0f);
    return XMath::ApproxAtan(y / ax) / kDegToRad;
}

float Abs(float f) { return f < 0.0f ? -f : f; }

bool IsPhysicsSliding()
{
    // A missing options root and a failed read both mean no physics sliding; the failure path sets
    // the value again so that the outcome does not depend on what ToBool left in it.
    bool b = false;
    if (const Script::Datum* pRoot = GameOptions::GetRoot())
        if (XFAILED(Script::ToBool(pRoot, "PhysicsGrubSliding", &b)))
            b = false;
    return b;
}

// Whether the current round lets the grub of the team and unit move (any
// grub moves outside a round).
bool RoundLetsMove(int32_t nTeam, int32_t nUnit)
{
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    // The test for a negative round comes first because the index is cast to unsigned for the
    // question that follows.
    return nRound < 0 || MatchSpec::CanRoundGrubMove(static_cast<uint32_t>(nRound), static_cast<uint32_t>(nTeam),
                                                     static_cast<uint32_t>(nUnit));
}

// Explorer queries of the grub's box at other places; the body's predicted
// position and broadphase entry are put back when done.
class BoxProbe
{
public:
    // Keeps references to the manager and the avatar, so neither may go away during the probe's
    // life. The predicted position is saved here, before the first query can change it.
    BoxProbe(PhysicsMan& rMan, const AvatarHandle& Body)
        : m_rMan(rMan), m_uIdent(Body.GetIdent()), m_rAvatar(Body.GetAvatar()), m_vSavedNew(m_rAvatar.m_vNewPos),
          m_Query(GetStepQuery())
    {
    }
    ~BoxProbe()
    {
        if (m_bMoved)
        {
            m_rAvatar.m_vNewPos = m_vSavedNew;
            m_rMan.RefreshBroadphase(m_uIdent);
        }
    }
    // Whether the box overlaps solid ground at (x, y); the contact normal of
    // an overlap in rNormal (the landscape's normal points out of the box).
    bool Solid(float x, float y, XVector2f* pNormal = nullptr)
    {
        m_bMoved = true;
        m_rAvatar.m_vNewPos = {x, y};
        // The explorer hands its normal back through this global. Clearing it first keeps the
        // normal of an earlier query from being taken for this one's, and it is copied out before
        // the next query can overwrite it. Without an overlap pNormal is left as it was, which
        // Step relies on for its default normal.
        g_vLocationNormal = {0.0f, 0.0f};
        const bool b = m_rMan.ExploreAvatar(m_uIdent, m_Query.m_uSensor, m_Query.m_uMask);
        if (b && pNormal)
            *pNormal = g_vLocationNormal;
        return b;
    }
    // Whether a ray between the two points meets solid ground.
    bool Blocked(const XVector2f& vFrom, const XVector2f& vTo)
    {
        // RayCast answers a negative value when nothing is met; a hit right at the start, at 0,
        // counts as blocked.
        return m_rMan.RayCast(vFrom, vTo, m_Query.m_uSensor, m_Query.m_uMask, nullptr) >= 0.0f;
    }

private:
    PhysicsMan& m_rMan;
    AvatarIndex_t m_uIdent;
    PhysicsAvatar& m_rAvatar;
    XVector2f m_vSavedNew;
    const StepQuery& m_Query;
    bool m_bMoved = false;
};

// Moves the body to a place (current and predicted position) and refreshes
// its broadphase entry.
void MoveBody(AvatarHandle& rBody, const XVector2f& v)
{
    // No check for room is made and the velocity stays as it is: callers search the place first,
    // and those that want the body at rest clear the velocity themselves, as PlaceAt does.
    PhysicsAvatar& a = rBody.GetAvatar();
    a.m_vPos = v;
    a.m_vNewPos = v;
    if (PhysicsMan* pMan = PhysicsMan::GetInstance())
        pMan->RefreshBroadphase(rBody.GetIdent());
}
} // namespace

void Grub::NoteTurnMoved(bool bSimulating)
{
    // A simulating grub must leave no trace in the turn statistics, or a mere trial movement would
    // count as the player's action.
    if (bSimulating)
        return;
    if (BaseTurnStats* pStats = BaseTurnStats::GetInstance())
    {
        pStats->SetGrubMoved(true);
        pStats->SetTurnActionDone(true);
    }
}

void Grub::NoteTurnInputSeen(bool bSimulating)
{
    if (bSimulating)
        return;
    if (BaseTurnStats* pStats = BaseTurnStats::GetInstance())
        pStats->SetInputSeen(true);
}

float Grub::GetWalkInput() const
{
    // The stick is reduced to five values, so the callers can compare with 0 exactly. Anything
    // between -0.25 and 0.25 is rest: 0.2 gives 0, 0.6 gives 0.5 and -0.8 gives -1.
    const float f = m_Data.m_Input.GetValue(kGrubInput_WalkLeftRight);
    if (f >= 0.75f)
        return 1.0f;
    if (f >= 0.25f)
        return 0.5f;
    if (f <= -0.75f)
        return -1.0f;
    if (f <= -0.25f)
        return -0.5f;
    return 0.0f;
}

// Moves the body by fDx, with the height free between fDown (negative) and fUp (positive) relative
// to the present one. Returns 0 when there is no ground in reach, 1 when a step, vault or climb
// was made or is under way, 2 when there is no body or no room, and 3 when the way up is too
// steep. UpdateWalking takes 2 and above as blocked and tries further ahead.
int32_t Grub::Step(float fDx, float fDown, float fUp)
{
    AvatarHandle& Body = GetAvatar();
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pMan || !Body.IsValid())
        return 2;
    const XVector2f p = Body.GetAvatar().m_vPos;
    const float x = p.x + fDx;
    BoxProbe probe(*pMan, Body);

    // 1. Room: one try upwards and one downwards per round; a blocked try
    // moves that search on by 0.5, a free place needs a clear line back.
    float g = 0.0f, d = -0.5f, m = 0.0f;
    // The two searches alternate, so small changes of height come first: 0, -0.5, 0.5, -1, 1 and
    // so on. Each direction ends by itself, at its limit or at a blocked line, and the loop ends
    // when both have.
    bool bUp = true, bDown = true, bFound = false;
    while (!bFound && (bUp || bDown))
    {
        if (bUp)
        {
            // A free box behind a blocked line lies beyond a thin wall or ceiling. Taking it would
            // carry the grub through, and going on would only look further behind the obstacle, so
            // the upward search gives up there.
            if (g > fUp)
                bUp = false;
            else if (probe.Solid(x, p.y + g))
                g += 0.5f;
            else if (!probe.Blocked({x, p.y + g}, p))
            {
                m = g;
                bFound = true;
                break;
            }
            else
                bUp = false;
        }
        if (bDown)
        {
            if (d < fDown)
                bDown = false;
            else if (probe.Solid(x, p.y + d))
                d -= 0.5f;
            else if (!probe.Blocked({x, p.y + d}, p))
            {
                m = d;
                bFound = true;
            }
            else
                bDown = false;
        }
    }
    if (!bFound)
        return 2;

    // 2. Ground below the free place, refined to where the box just touches
    // (the free side of the last halving).
    float fFree = m;
    bool bGround = false;
    XVector2f vNormal{0.0f, -1.0f};
    // Goes down in steps of 0.5 from the free place. The loop tests the upper end of each step, so
    // the last probe can lie a little below fDown: with m = 0 and fDown = -1.2 the probes are at
    // -0.5, -1.0 and -1.5.
    for (float o = m; o > fDown;)
    {
        const float fLower = o - 0.5f;
        if (probe.Solid(x, p.y + fLower, &vNormal))
        {
            float fSolid = fLower;
            fFree = o;
            // Throughout the halving fSolid overlaps and fFree does not. With ground touched at
            // -0.3, the start is 0 free and -0.5 solid; then -0.25 is free, -0.375 solid, -0.3125
            // solid and -0.28125 free, closing in on -0.3. Ending on the free side keeps the body
            // out of the ground, and the normal comes from the solid probe nearest the surface.
            for (float fStep = 0.25f; fStep > 0.0001f; fStep *= 0.5f)
            {
                const float t = fSolid + fStep;
                if (t >= fFree)
                    continue;
                XVector2f n;
                if (probe.Solid(x, p.y + t, &n))
                {
                    fSolid = t;
                    vNormal = n;
                }
                else
                    fFree = t;
            }
            bGround = true;
            break;
        }
        o = fLower;
    }
    // With no ground in the window the step goes sideways at the old height, and m_GroundNormal
    // keeps the last ground it was given.
    if (!bGround)
    {
        MoveBody(Body, {x, p.y});
        return 0;
    }
    // The explorer's normal points out of the box into the ground, so it is turned round: (0, -1)
    // becomes a ground normal of (0, 1). Its y is the cosine of the slope, 1 on level ground.
    const float fUpY = -vNormal.y;
    m_Data.m_GroundNormal = {-vNormal.x, fUpY};

    // 3. Too steep to walk up.
    const float fTouchY = p.y + fFree;
    // Only a step that gains height is refused. Downhill the same slope is allowed, and the body
    // has not been moved when 3 is returned.
    if (fTouchY > p.y && fUpY < m_fWalkableSlopeCos)
        return 3;

    // 4. and 5. Vault up or drop down more than 2.0 over a few frames.
    const float fDiff = fFree;
    // A y of 0.8 means a slope of about 37 degrees or less at the top. A vault already running
    // comes here whatever the height difference, so that only its target is renewed and no
    // ordinary step moves the body in between. The move itself is left to StepMotionTimers.
    if ((fDiff > 2.0f && fUpY >= 0.8f) || m_Data.m_VaultFrames > 0)
    {
        if (m_Data.m_VaultFrames <= 0)
        {
            if (!IsSimulating())
                GetPoser().SetAnimState(kGrubAnim_Vault);
            // The height is cut to whole frames, one per unit: a rise of 3.7 gives 3 frames.
            m_Data.m_VaultFrames = static_cast<int32_t>(Abs(fDiff));
        }
        m_Data.m_VaultTarget = {x, fTouchY};
        return 1;
    }
    if ((fDiff < -2.0f && fUpY >= 0.8f) || m_Data.m_ClimbFrames > 0)
    {
        m_Data.m_ClimbFrames = static_cast<int32_t>(Abs(fDiff));
        m_Data.m_ClimbTarget = {x, fTouchY};
        return 1;
    }
    // 6. An ordinary step.
    MoveBody(Body, {x, fTouchY});
    return 1;
}

// Carries out the vaults and climbs that Step has set up. Each frame covers half of the remaining
// way and the last one jumps to the target: with 3 frames and 4 units to go, 2 remain after the
// first, 1 after the second and none after the third. The grub then becomes stable.
void Grub::StepMotionTimers()
{
    AvatarHandle& Body = GetAvatar();
    if (!Body.IsValid())
        return;
    auto run = [&](int32_t& rFrames, const XVector2f& vTarget, bool bAnimated) {
        if (rFrames <= 0)
            return;
        --rFrames;
        // A vault that is shown may end early with its animation. A simulating grub and a climb go
        // by the frame count alone.
        if ((bAnimated && GetPoser().IsAnimFinished()) || rFrames <= 0)
        {
            rFrames = 0;
            if (bAnimated)
                GetPoser().ResetStateAnims();
            MoveBody(Body, vTarget);
            ChangeState(kGrubState_Stable);
            return;
        }
        const XVector2f p = Body.GetAvatar().m_vPos;
        MoveBody(Body, {p.x + (vTarget.x - p.x) * 0.5f, p.y + (vTarget.y - p.y) * 0.5f});
    };
    run(m_Data.m_VaultFrames, m_Data.m_VaultTarget, !IsSimulating());
    run(m_Data.m_ClimbFrames, m_Data.m_ClimbTarget, false);
}

// Starts a walk without reading the stick: the direction is that of the facing (0 is left, towards
// negative x) and the speed is the full walk speed, so a class value of 10 gives 0.33 per step.
void Grub::StartWalk()
{
    NoteTurnMoved(IsSimulating());
    ChangeState(kGrubState_Walking);
    const float v = GetClassValue(kKind_WalkSpeed) * kStepSeconds;
    m_Data.m_WalkVelocity = GetFacing() == 0 ? -v : v;
}

// The speed is per step and its sign is the direction; the scripted slide hands it to Step as the
// horizontal distance.
void Grub::StartSlide(float fSpeed)
{
    m_Data.m_SlideSpeed = fSpeed;
    ChangeState(kGrubState_Sliding);
}

void Grub::PlaceAt(bool bRelative, float x, float y)
{
    AvatarHandle& Body = GetAvatar();
    if (!Body.IsValid())
        return;
    PhysicsAvatar& a = Body.GetAvatar();
    // Relative heights are those of the box's bottom edge.
    if (bRelative)
        y += a.m_vHalfExtents.y;
    MoveBody(Body, {x, y});
    // The fall is measured from the new place and the old speed is dropped, so that being moved to
    // a lower spot is not taken for a fall.
    m_Data.m_FallStartY = y;
    a.SetVelocity({0.0f, 0.0f});
}

void Grub::CheckSupport()
{
    AvatarHandle& Body = GetAvatar();
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pMan || !Body.IsValid())
        return;
    bool bSupported;
    // Support is gained and kept by different tests: an unsupported grub needs a landscape
    // contact, while a supported one keeps its support as long as the explorer query, whose mask
    // also takes in "Object", finds something at its present place.
    if (TestE(kGrubE_Supported))
    {
        const StepQuery& q = GetStepQuery();
        bSupported = pMan->ExploreAvatarInPlace(Body.GetIdent(), q.m_uSensor, q.m_uMask);
    }
    else
    {
        const PhysicsOverlap* pOverlaps = nullptr;
        bSupported = pMan->GetLandscapeContacts(Body.GetIdent(), &pOverlaps) > 0;
    }
    SetFlag(m_Data.m_FlagsE, kGrubE_Supported, bSupported);
}

void Grub::ProcessContacts()
{
    AvatarHandle& Body = GetAvatar();
    if (!Body.IsValid())
        return;
    PhysicsAvatar& a = Body.GetAvatar();
    // Last step's ground flag is read before the flags are cleared below, because the fall start,
    // the payload test and the fall damage all need it. The fall start follows the body until it
    // descends off the ground: a jump from 10 that peaks at 14 and comes down at 4 is measured
    // from 14.
    const bool bWasGrounded = TestA(kGrubA_OnWalkableGround);
    // The fall starts at the top of the path.
    if (bWasGrounded || !(a.m_vVel.y < 0.0f) || !TestC(kGrubC_TakesFallDamage))
        m_Data.m_FallStartY = a.m_vPos.y;
    // Kept so that the touch of water is announced on the step of entry only and not on every step
    // spent in it.
    const bool bWasInWater = TestA(kGrubA_InWater);
    // These flags are rebuilt from nothing by each call. Whatever the contacts below do not set
    // again is over.
    SetFlag(m_Data.m_FlagsA, kGrubA_InContact | kGrubA_TouchingEntity | kGrubA_OnWalkableGround | kGrubA_InWater,
            false);
    SetFlag(m_Data.m_FlagsB, kGrubB_StandingOnPayload, false);
    m_Data.m_StandingOn = AvatarHandle();

    const float fCos = m_fWalkableSlopeCos;
    const float fCrushThreshold = GetClassValue(kKind_CrushThreshold);
    const bool bSimulating = IsSimulating();
    float fCrushSum = 0.0f;
    XVector2f vCrush{0.0f, 0.0f};
    bool bPhysicsSliding = false, bPhysicsSlidingRead = false;
    // A crate bears the grub up from below (crates are no ground to its
    // moves: their contacts are passed over).
    bool bOnCrate = false;
    PhysicsInteraction c;
    // Popping empties the body's queue, so each contact is handled once. One whose other body is
    // no longer valid is passed over.
    while (Body.PopInteraction(c))
    {
        if (!c.m_B.IsValid())
            continue;
        // Opposed pushes squeeze; aligned ones only push.
        if (c.m_fApproachSpeed != 0.0f)
        {
            const float x = CrushContribution(c.m_B.GetAvatar().m_fMass, c.m_fApproachSpeed);
            // The threshold applies to each contact alone, so many weak pushes never add up to a
            // crush. Sum and vector together tell squeezing from pushing: two contributions of 5
            // from opposite sides give a sum of 10 and a vector of 0, from the same side a sum of
            // 10 and a vector of length 10.
            if (x >= fCrushThreshold)
            {
                fCrushSum += x;
                vCrush.x += x * c.m_vNormal.x;
                vCrush.y += x * c.m_vNormal.y;
            }
        }
        const uint32_t uCategory = Body.GetCategoryOf(c.m_B);
        // A category beyond the table is treated as solid.
        const uint8_t uKind = uCategory < 12 ? kContactKinds[uCategory] : 0;
        // Leaving here keeps an ignored contact from setting flags, charging fall damage or
        // changing the state. Its push has already been counted for the crush above.
        if (uKind == 4)
        {
            if (c.m_vNormal.y < -fCos)
                bOnCrate = true;
            continue;
        }
        if (uKind == 2)
            SetFlag(m_Data.m_FlagsA, kGrubA_TouchingEntity, true);
        else if (uKind == 3)
        {
            if (c.m_vNormal.y > 0.0f && bWasGrounded && c.m_fApproachSpeed < 0.3f)
            {
                SetFlag(m_Data.m_FlagsB, kGrubB_StandingOnPayload, true);
                m_Data.m_StandingOn = AvatarHandle(c.m_B.GetIdent(), c.m_B.GetKey());
            }
            SetFlag(m_Data.m_FlagsA, kGrubA_TouchingEntity, true);
        }
        // Only walls and ceilings count as a bump in mid-jump: a normal pointing steeply down is a
        // landing, and the borders are left out.
        if (uKind != 1 && IsInState(kGrubState_Jumping) && c.m_vNormal.y > -fCos && !bSimulating)
            GrubSpeechHooks::Get().OnObjectImpact(m_Data.m_GrubIndex);
        SetFlag(m_Data.m_FlagsA, kGrubA_InContact, true);
        // Contact normals point from the grub to the other body, so ground lies at a negative y.
        // The stored ground normal is turned to point up, as Step stores it.
        if (c.m_vNormal.y < -fCos)
        {
            SetFlag(m_Data.m_FlagsA, kGrubA_OnWalkableGround, true);
            m_Data.m_GroundNormal = {-c.m_vNormal.x, -c.m_vNormal.y};
        }
        // Only a grub that was off the ground last step can land. The fall start then moves to the
        // present height, so a second contact of the same step does not measure the same drop
        // again.
        if (!bSimulating && !bWasGrounded)
        {
            ApplyFallDamage(c.m_fApproachSpeed);
            m_Data.m_FallStartY = a.m_vPos.y;
        }
        // This comes after the ground flag has been set from the contact, because CanRecover asks
        // for it.
        ReactToImpact(c);
        if (uKind == 2 && c.m_fApproachSpeed > 0.5f && !bSimulating)
        {
            const char* pszScene = c.m_vNormal.x > 0.5f ? "BumpLeft" : (c.m_vNormal.x < -0.5f ? "BumpRight" : nullptr);
            PhysicalEntity* pOther = c.m_B.GetEntity();
            if (pszScene && pOther)
                if (DirectorService* pDirector = DirectorService::GetInstance())
                    pDirector->PlayScene(pszScene, pOther->GetHandle());
        }
        if (c.m_nValue == 2)
        {
            // The option is looked up at most once per call, and only when a contact asks for it.
            if (!bPhysicsSlidingRead)
            {
                bPhysicsSliding = IsPhysicsSliding();
                bPhysicsSlidingRead = true;
            }
            if (bPhysicsSliding)
            {
                // In a physics slide ShouldStopSliding looks at the body's velocity, so a body at
                // rest takes over the other's velocity; otherwise the slide would have nothing to
                // carry it. m_SlideSpeed is cleared because it drives the scripted slide only.
                if (a.m_vVel.LengthSquared() < 1e-10f)
                    a.SetVelocity(c.m_B.GetAvatar().m_vVel);
                m_Data.m_SlideSpeed = 0.0f;
                ChangeState(kGrubState_Sliding);
            }
        }
        if (IsInState(kGrubState_Blasted) && m_Data.m_Burning)
        {
            ChangeState(kGrubState_Sliding);
            m_Data.m_Burning = 0;
        }
    }
    // Done after the loop, since a squeeze shows only once the pushes of all contacts have been
    // added up.
    if (fCrushSum > 0.0f)
        ApplyCrushDamage(fCrushSum, vCrush);
    // A blasted or falling grub that came down on top of a crate meets no
    // contact that ends its flight and no ground to rest on, so the crate
    // would hold it still in the air, blasted or falling and busy, for ever
    // and the turn would never end: once it rests on the crate it stands, as
    // it would on the ground.
    if (bOnCrate && ((IsInState(kGrubState_Blasted) && m_Data.m_SubState == 9) || IsInState(kGrubState_Falling)))
    {
        const float r = GetClassValue(kKind_StableThresholdSpeed) * kStepSeconds;
        if (a.m_vVel.LengthSquared() <= r * r)
            ChangeState(kGrubState_Stable);
    }

    // The water the last physics step found the body in.
    const bool bInWater = (a.m_uFlags & kAF_InWater) != 0;
    SetFlag(m_Data.m_FlagsA, kGrubA_InWater, bInWater);
    if (bInWater && !bWasInWater && !bSimulating)
        GrubSpeechHooks::Get().OnTouchDWater(m_Data.m_GrubIndex);
    // Set last, because it depends on the ground flag that the contacts have just decided.
    Body.GetWork().m_fWaterThreshold =
        TestA(kGrubA_OnWalkableGround) ? GetClassValue(kKind_MinWaterDislodgeFlow) : 0.0f;

    // The second half: what the interaction circle overlaps.
    ProcessInteractions();
}

// Whether a landing is steep and hard enough to end in recovery. A falling grub also needs an
// impact that does damage; a blasted one does not.
bool Grub::CanRecover(const PhysicsInteraction& rContact) const
{
    const XVector2f& v = m_Data.m_LastVelocity;
    if (!TestA(kGrubA_OnWalkableGround) || v.y > 0.0f)
        return false;
    // The angle is measured from straight down: a velocity of (0, -1) gives 0, (1, -1) gives 45
    // and a purely sideways one 90. The vertical part is tested first to keep the division from
    // zero.
    const float fAngle = -v.y > 0.0f ? XMath::ApproxAtan(Abs(v.x) / -v.y) / kDegToRad : (v.x != 0.0f ? 90.0f : 0.0f);
    if (fAngle > GetClassValue(kKind_RecoverMaxVerticalAngle))
        return false;
    if (rContact.m_fApproachSpeed < GetClassValue(kKind_RecoverMinImpactSpeed) * kStepSeconds)
        return false;
    return !IsInState(kGrubState_Falling) || IsImpactDamaging(rContact.m_fApproachSpeed);
}

bool Grub::ShouldSlide(const PhysicsInteraction& rContact) const
{
    const XVector2f& v = m_Data.m_LastVelocity;
    const float fLength = QorSqrt(v.LengthSquared());
    // A grub hardly moving has no direction to slide in, and the length is a divisor further down.
    if (fLength < 0.00001f)
        return false;
    // The gadget's limit overrules the tests below: an impact at or above it slides at any angle,
    // even where the class's highest impact speed would forbid it.
    if (TestD(kGrubD_UseGadgetSlideLimit) && rContact.m_fApproachSpeed >= m_Data.m_GadgetSlideLimit)
        return true;
    if (IsInState(kGrubState_Falling) && !IsFallDamaging())
        return false;
    if (rContact.m_fApproachSpeed > GetClassValue(kKind_SlideMaxImpactSpeed) * kStepSeconds)
        return false;
    // The dot product is 1 for a hit straight into the surface and 0 for one along it. With a
    // largest angle of 30 the limit is cos(60) = 0.5, so a hit at 20 degrees to the surface (0.34)
    // slides and one at 45 (0.71) does not.
    const float fDot = (v.x * rContact.m_vNormal.x + v.y * rContact.m_vNormal.y) / fLength;
    return fDot <= XMath::ApproxCos((90.0f - GetClassValue(kKind_SlideMaxImpactAngle)) * kDegToRad);
}

bool Grub::IsNearRest(const PhysicsInteraction& rContact) const
{
    const AvatarHandle& Body = const_cast<Grub*>(this)->GetAvatar();
    if (!Body.IsValid())
        return false;
    const XVector2f p = Body.GetAvatar().m_vPos;
    const XVector2f d{rContact.m_vPoint.x - p.x, rContact.m_vPoint.y - p.y};
    const float r = GetClassValue(kKind_StableThresholdSpeed) * kStepSeconds;
    return d.LengthSquared() <= r * r;
}

// Needs the flags ProcessContacts set from this step's contacts. Speeds are compared as squares,
// which saves the root.
bool Grub::IsRestingOnGround() const
{
    const AvatarHandle& Body = const_cast<Grub*>(this)->GetAvatar();
    if (!Body.IsValid() || !TestA(kGrubA_InContact) || !TestA(kGrubA_OnWalkableGround))
        return false;
    const float r = GetClassValue(kKind_StableThresholdSpeed) * kStepSeconds;
    return Body.GetAvatar().m_vVel.LengthSquared() <= r * r;
}

void Grub::ReactToImpact(const PhysicsInteraction& rContact)
{
    // Only a grub in flight reacts, so once one contact has moved it to another state, the later
    // contacts of the same step pass through here without effect.
    if (!IsInState(kGrubState_Falling | kGrubState_Blasted) || m_Data.m_SubState == 8)
        return;
    // The order is a ranking: recovery wins over sliding, and sliding over coming to rest.
    if (CanRecover(rContact))
    {
        // Where the recovery came from is noted before the change of state makes it impossible to
        // tell.
        m_Data.m_BlastRecovery = IsInState(kGrubState_Blasted) ? 1 : 0;
        ChangeState(kGrubState_Recovering);
        return;
    }
    if (ShouldSlide(rContact))
    {
        const XVector2f& v = m_Data.m_LastVelocity;
        const float fMultiplier =
            TestD(kGrubD_UseRopeSlideSpeed) ? m_Data.m_RopeSlideSpeed : GetClassValue(kKind_SlideInitialSpeedMultiplier);
        float fSpeed = QorSqrt(v.LengthSquared()) * fMultiplier;
        const float fMax = GetClassValue(kKind_SlideMaxSlideSpeed) * kStepSeconds;
        // The speed is capped while it is still a plain magnitude; the sign is added below.
        if (fSpeed > fMax)
            fSpeed = fMax;
        const XVector2f& n = rContact.m_vNormal;
        // The side of the normal on which the velocity lies gives the direction. On level ground
        // the normal is (0, -1): a velocity of (3, -1) gives 3 and slides right, (-3, -1) gives -3
        // and slides left.
        if (n.x * v.y - n.y * v.x < 0.0f)
            fSpeed = -fSpeed;
        m_Data.m_SlideSpeed = fSpeed;
        ChangeState(kGrubState_Sliding);
        return;
    }
    if (IsNearRest(rContact))
        ChangeState(kGrubState_Stable);
}

void Grub::TryStartWalk()
{
    if (!TestB(kGrubB_MayWalk))
        return;
    if (GetWalkInput() != 0.0f)
    {
        // A locked grub still reports that the player touched the stick, but not that it moved. It
        // then goes on to TryJump, which handles the lock in the same way.
        if (TestA(kGrubA_MovementLocked))
            NoteTurnInputSeen(IsSimulating());
        else
        {
            NoteTurnMoved(IsSimulating());
            ChangeState(kGrubState_Walking);
            if (m_Data.m_VaultFrames <= 0 && !IsSimulating())
                GetPoser().StartWalkEffect();
            // The walk takes effect in this very step. ProcessWalkInput tries the jump itself,
            // hence the return before the TryJump below.
            ProcessWalkInput();
            return;
        }
    }
    TryJump();
}

// Returns true when a turn or a jump has taken over from walking. While a gadget does the walking,
// the velocity is left to it.
bool Grub::ProcessWalkInput()
{
    if (TestD(kGrubD_GadgetWalking))
        return false;
    // Cleared first, so that every exit below that sets no speed leaves the grub standing.
    m_Data.m_WalkVelocity = 0.0f;
    if (!TestB(kGrubB_MayWalk))
    {
        ChangeState(kGrubState_Stable);
        return false;
    }
    const float fInput = GetWalkInput();
    if (fInput != 0.0f)
        NoteTurnInputSeen(IsSimulating());
    const int32_t nFacing = GetFacing();
    // Facing 1 is right and 0 is left. A stick against the facing starts a turn, timed by the
    // class's turn delay, and no distance is covered in this step.
    if ((fInput < 0.0f && nFacing == 1) || (fInput > 0.0f && nFacing == 0))
    {
        m_Data.m_Timer = Now() + static_cast<uint32_t>(GetClassValue(kKind_TurnDelay));
        ChangeState(kGrubState_Turning);
        if (!IsSimulating())
        {
            const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
            const bool bUnderWater = TestA(kGrubA_InWater) && pTurn &&
                                     static_cast<int32_t>(pTurn->GetGrubIndex()) != m_Data.m_GrubIndex;
            if (!bUnderWater)
                GetPoser().ClearGadgetDisplay();
            GetPoser().SetAnimState(bUnderWater ? kGrubAnim_UnderWater : kGrubAnim_None);
        }
        return true;
    }
    if (fInput != 0.0f)
    {
        // A grub that the round does not let move becomes stable with its velocity at 0; TryJump
        // then refuses for the same reason.
        if (!RoundLetsMove(GetTeamIndex(), m_Data.m_UnitIndex))
            ChangeState(kGrubState_Stable);
        else
            m_Data.m_WalkVelocity = fInput * GetClassValue(kKind_WalkSpeed) * kStepSeconds;
    }
    return TryJump();
}

bool Grub::TryJump()
{
    if (!TestC(kGrubC_MayJump))
        return false;
    if (!RoundLetsMove(GetTeamIndex(), m_Data.m_UnitIndex))
        return false;
    if (!IsGrubInputHeld(m_Data.m_Input, kGrubInput_Jump))
        return false;
    // The input is noted before the lock and the contact are tested, so a press that leads to no
    // jump still shows that the player is there.
    NoteTurnInputSeen(IsSimulating());
    if (TestA(kGrubA_MovementLocked) || !TestA(kGrubA_InContact))
        return false;
    NoteTurnMoved(IsSimulating());
    if (!IsSimulating())
        GetPoser().SetAnimState(kGrubAnim_JumpStart);
    ChangeState(kGrubState_Jumping);
    // Called at once so that the delay starts with this step: in substate 0 it sets the timer and
    // goes on to 3.
    UpdateJumpTiming();
    return true;
}

// Tells a jump from a backflip by the button during the jump delay. Substate 3 waits for the
// release, 4 for a second press, 5 launches the jump, 6 the backflip, and 7 is the flight. With a
// delay of 150, a release at 50 and a press at 100 lead to 6, and the backflip starts at 150;
// without the second press the jump starts at 150.
void Grub::UpdateJumpTiming()
{
    const bool bHeld = IsGrubInputHeld(m_Data.m_Input, kGrubInput_Jump);
    // A reference, so each test below sees the substate set by the one before it. That lets a
    // second press on the very step the delay runs out still win over the plain jump.
    uint32_t& rSub = m_Data.m_SubState;
    if (rSub == 0)
    {
        m_Data.m_Timer = Now() + static_cast<uint32_t>(GetClassValue(kKind_JumpDelay));
        SetSubState(3);
        return;
    }
    if (rSub == 3 && !bHeld)
        SetSubState(4);
    else if (rSub == 4 && bHeld)
        SetSubState(6);
    if ((rSub == 3 || rSub == 4) && Now() >= m_Data.m_Timer)
        SetSubState(5);
    if (rSub == 5)
    {
        if (!IsSimulating())
        {
            GrubSpeechHooks::Get().OnJump(m_Data.m_GrubIndex);
            GetPoser().SetAnimState(kGrubAnim_Jump);
        }
        SetFlag(m_Data.m_FlagsB, kGrubB_Backflipping, false);
        SetSubState(7);
        LaunchJump(m_vForwardJump);
    }
    else if (rSub == 6 && Now() >= m_Data.m_Timer)
    {
        SetFlag(m_Data.m_FlagsB, kGrubB_Backflipping, true);
        const float fInput = GetWalkInput();
        // Together with LaunchJump's mirroring, the sideways part comes to -m_vBackflip.x * input
        // for both facings, so the stick and not the facing decides the direction. Without the
        // stick the flip goes straight up.
        XVector2f v{m_vBackflip.x * fInput, m_vBackflip.y};
        if (GetFacing() == 1)
            v.x = -v.x;
        if (!IsSimulating())
        {
            GetPoser().SetAnimState(v.x * fInput <= 0.0f ? kGrubAnim_Backflip : kGrubAnim_Forwardflip);
            GrubSpeechHooks::Get().OnJump(m_Data.m_GrubIndex);
        }
        SetSubState(7);
        LaunchJump(v);
    }
}

// Takes an impulse whose x means forward and mirrors it for a grub facing left. A facing that is
// neither 0 nor 1 loses the sideways part.
void Grub::LaunchJump(XVector2f vImpulse)
{
    m_Data.m_WaterJumpStrength = 1.0f;
    m_Data.m_Timer = 0;
    const int32_t nFacing = GetFacing();
    if (nFacing == 0)
        vImpulse.x = -vImpulse.x;
    else if (nFacing != 1)
        vImpulse.x = 0.0f;
    AvatarHandle& Body = GetAvatar();
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pMan || !Body.IsValid())
        return;
    // No room above the head: the jump goes sideways only.
    {
        const XVector2f p = Body.GetAvatar().m_vPos;
        // The inner block ends the probe, and so puts the predicted position back, before the
        // impulse is given.
        BoxProbe probe(*pMan, Body);
        if (probe.Solid(p.x, p.y + 2.5f))
            vImpulse.y = 0.0f;
    }
    Body.GetAvatar().AddImpulse(vImpulse);
    // The grub leaves the ground with this step; what it lands on is read
    // from the contacts of the steps to come.
    SetFlag(m_Data.m_FlagsA, kGrubA_OnWalkableGround | kGrubA_InContact, false);
}

void Grub::UpdateWalking()
{
    // A grub that is not active stops, unless a gadget is walking it.
    if (!TestA(kGrubA_Active) && !TestD(kGrubD_GadgetWalking))
        m_Data.m_WalkVelocity = 0.0f;
    else if (TestA(kGrubA_InContact))
    {
        const float h = TestE(kGrubE_UseGadgetStepHeight) ? m_Data.m_GadgetStepHeight : GetClassValue(kKind_StepUpHeight);
        // While a vault runs, StepMotionTimers moves the body and no further step is searched.
        if (m_Data.m_VaultFrames <= 0)
        {
            const int32_t r = Step(m_Data.m_WalkVelocity, -h, h);
            // A second try further ahead gets the grub over a narrow obstacle that the short step
            // runs into: with a velocity of 0.3 and a multiplier of 1 it looks 0.75 ahead.
            if (r >= 2)
                Step(m_Data.m_WalkVelocity * 2.5f * GetClassValue(kKind_StepUpHeightLookAheadMultiplier), -h, h);
        }
        if (!IsSimulating())
            GetPoser().SetAnimRate(Abs(GetWalkInput()) * GetClassValue(kKind_WalkAnimSpeedTweak));
    }
    else if (TestC(kGrubC_MayFall) && m_Data.m_VaultFrames <= 0 && m_Data.m_ClimbFrames <= 0)
    {
        if (!IsSimulating())
            GetPoser().SetAnimState(kGrubAnim_JumpLoop);
        ChangeState(kGrubState_Falling);
    }
    // The state is asked again because the branch above may have made the grub fall, and that must
    // not be turned into standing.
    if (Abs(m_Data.m_WalkVelocity) <= 0.00001f && IsInState(kGrubState_Walking))
    {
        m_Data.m_WalkVelocity = 0.0f;
        ChangeState(kGrubState_Stable);
    }
}

void Grub::UpdateJumping()
{
    // Before substate 7 the grub is still on the ground waiting for its launch, and the landing
    // test below would end the jump at once.
    if (m_Data.m_SubState != 7)
        return;
    AvatarHandle& Body = GetAvatar();
    if (!Body.IsValid())
        return;
    PhysicsAvatar& a = Body.GetAvatar();
    if (IsFallDamaging() && !IsSimulating() && GetPoser().GetAnimState() != kGrubAnim_Fall)
        GetPoser().SetAnimState(kGrubAnim_Fall);
    if (TestA(kGrubA_OnWalkableGround))
    {
        ChangeState(kGrubState_Stable);
        // Drops the speed of the flight so that the grub stands where it lands instead of drifting
        // on.
        a.SetVelocity({0.0f, 0.0f});
        return;
    }
    if (!TestD(kGrubD_MaySteerInAir))
        return;
    const bool bBackflip = TestB(kGrubB_Backflipping);
    const float fSteer = GetClassValue(bBackflip ? kKind_BackflipAfterTouch : kKind_JumpAfterTouch);
    const float fCap = bBackflip ? GetClassValue(kKind_BackflipXCap) * kStepSeconds : 100.0f;
    const float fInput = GetWalkInput();
    const float vx = a.m_vVel.x;
    // At or above the cap the stick has no effect at all, neither to speed up nor to brake.
    if (fInput == 0.0f || !(Abs(vx) < fCap))
        return;
    // The push stops at the cap: a grub already faster keeps its speed, a
    // slower one is never pushed beyond it.
    float fPush = fInput * fSteer;
    const float fInvMass = a.GetInverseMass();
    if (fInvMass > 0.0f)
    {
        // An impulse changes the velocity by itself times the inverse mass. With a cap of 0.5, a
        // velocity of 0.4, an inverse mass of 0.1 and a push of 3, the result would be 0.7, so the
        // push is cut to 1 and the velocity ends at 0.5.
        const float fNew = vx + fPush * fInvMass;
        if (fNew > fCap)
            fPush = (fCap - vx) / fInvMass;
        else if (fNew < -fCap)
            fPush = (-fCap - vx) / fInvMass;
    }
    a.AddImpulse({fPush, 0.0f});
}

void Grub::EnterSliding()
{
    if (!IsSimulating())
    {
        GetPoser().SetIdle(false);
        GetPoser().SetAnimState(kGrubAnim_Skid);
        GetPoser().PlaySound("Fendle/Weapons/GrubSlide");
        GetPoser().StartSlideEffect();
    }
    // The timer holds the start of the slide, from which UpdatePhysicsSlide measures the longest
    // duration.
    m_Data.m_Timer = Now();
    m_Data.m_LastBounceAt = 0;
    m_Data.m_BounceCount = 0;
    // In a physics slide the body gets its own friction, drag and mass for the time of the slide;
    // ExitSliding puts the class's normal ones back.
    if (IsPhysicsSliding())
    {
        AvatarHandle& Body = GetAvatar();
        if (Body.IsValid())
        {
            Body.SetFriction(GetClassValue(kKind_SlidingFriction));
            Body.SetDrag(GetClassValue(kKind_SlidingDrag));
            Body.SetMass(GetClassValue(kKind_SlidingMass));
        }
    }
    SetSubState(10);
}

void Grub::UpdateSliding()
{
    // The first update is exempt from the stop test: kGrubD_ScriptedSlide is set only further
    // down, so the test would still judge a new scripted slide by the body's velocity instead of
    // m_SlideSpeed.
    if (m_Data.m_SubState != 10 && ShouldStopSliding())
    {
        m_Data.m_SlideSpeed = 0.0f;
        ChangeState(kGrubState_Stable);
        return;
    }
    AvatarHandle& Body = GetAvatar();
    if (!Body.IsValid())
        return;
    if (IsPhysicsSliding())
    {
        UpdatePhysicsSlide();
        // The first update ends the slide's start in both kinds of slide.
        if (m_Data.m_SubState == 10 && IsInState(kGrubState_Sliding))
            SetSubState(11);
        return;
    }
    // From here on ShouldStopSliding and SlideBounce work with m_SlideSpeed; without the flag they
    // would use the body's velocity.
    SetFlag(m_Data.m_FlagsD, kGrubD_ScriptedSlide, true);
    const XVector2f vOld = Body.GetAvatar().m_vPos;
    if (TestA(kGrubA_InContact))
    {
        const float h = GetClassValue(kKind_StepUpHeight);
        Step(m_Data.m_SlideSpeed, -h, h);
    }
    const XVector2f vNew = Body.GetAvatar().m_vPos;
    const XVector2f vMoved{vNew.x - vOld.x, vNew.y - vOld.y};
    float fAngle = 0.0f;
    if (TestA(kGrubA_InContact))
    {
        // Not having moved at all means the way is blocked and counts as a bounce. So does a climb
        // that is too steep: a move of (0.1, 0.2) is a slope of about 63 degrees.
        bool bBounce = true;
        if (vMoved.LengthSquared() > 1e-10f)
        {
            fAngle = SlopeDegrees(vMoved.y, vMoved.x);
            bBounce = fAngle > GetClassValue(kKind_SlideMaxSlideableSlope);
        }
        if (bBounce)
        {
            if (m_Data.m_SlideSpeed != 0.0f)
                SetFacing(m_Data.m_SlideSpeed > 0.0f ? 1 : 0);
            SlideBounce();
        }
    }
    // Decelerations are per second squared, so the step factor applies twice: 10 becomes about
    // 0.0109 per step.
    const float lo = GetClassValue(kKind_SlideMinDeceleration) * kStepSeconds * kStepSeconds;
    const float hi = GetClassValue(kKind_SlideMaxDeceleration) * kStepSeconds * kStepSeconds;
    float fDecel = lo;
    if (fAngle > 0.00001f)
    {
        // Uphill the deceleration grows from the smallest on the level to the largest at the
        // steepest walkable slope. With a walkable cosine of 0.5, a slope of 30 degrees gives t =
        // 0.27 and one of 60 gives 1. A steep enough way down takes no speed away, while a gentle
        // one brakes like level ground.
        const float fRange = 1.0f - m_fWalkableSlopeCos;
        const float t = fRange > 0.0f ? (1.0f - XMath::ApproxCos(fAngle * kDegToRad)) / fRange : 1.0f;
        fDecel = lo + (hi - lo) * t;
    }
    else if (fAngle < -GetClassValue(kKind_SlideMaxSlopeForSlowDown))
        fDecel = 0.0f;
    float& rSpeed = m_Data.m_SlideSpeed;
    // The speed stops at 0 and never changes its sign here, so braking cannot send the grub back
    // the way it came.
    if (rSpeed > 0.0f)
        rSpeed = rSpeed > fDecel ? rSpeed - fDecel : 0.0f;
    else if (rSpeed < 0.0f)
        rSpeed = -rSpeed > fDecel ? rSpeed + fDecel : 0.0f;
    if (m_Data.m_SubState == 10)
        SetSubState(11);
}

// The physics step moves the body in this kind of slide; what is left to do here is to bounce, cap
// the speed, notice a fall and end the slide by raising the friction.
void Grub::UpdatePhysicsSlide()
{
    AvatarHandle& Body = GetAvatar();
    PhysicsAvatar& a = Body.GetAvatar();
    if (TestA(kGrubA_InContact))
    {
        const XVector2f v = a.m_vVel;
        if (v.LengthSquared() > 1e-10f && SlopeDegrees(v.y, v.x) > GetClassValue(kKind_SlideMaxSlideableSlope))
        {
            if (v.x != 0.0f)
                SetFacing(v.x > 0.0f ? 1 : 0);
            SlideBounce();
        }
        const float fMax = GetClassValue(kKind_SlideMaxSlideSpeed) * kStepSeconds;
        // The velocity is read again because SlideBounce may just have turned it round. Scaling
        // both parts by the same factor caps the speed and keeps the direction.
        const XVector2f w = a.m_vVel;
        const float fSpeedSq = w.LengthSquared();
        if (fSpeedSq > fMax * fMax)
        {
            const float k = fMax / QorSqrt(fSpeedSq);
            a.SetVelocity({w.x * k, w.y * k});
        }
    }
    else if (IsFallDamaging())
    {
        if (!IsSimulating())
            GetPoser().SetAnimState(kGrubAnim_JumpLoop);
        ChangeState(kGrubState_Falling);
        return;
    }
    // The class value is in seconds and the clock in milliseconds. Once the time is up, the slide
    // is not cut off but goes into substate 12, where the friction climbs until the grub is slow
    // enough to stop.
    if (m_Data.m_SubState == 11 &&
        Now() - m_Data.m_Timer > static_cast<uint32_t>(GetClassValue(kKind_SlideMaxSlideDuration) * 1000.0f))
    {
        SetSubState(12);
        m_Data.m_Timer = Now();
    }
    else if (m_Data.m_SubState == 12)
    {
        const float fTarget = GetClassValue(kKind_Friction);
        const float fRampTime = GetClassValue(kKind_SlidingFrictionRampUpTime);
        const float r =
            fRampTime > 0.0f ? (fTarget - GetClassValue(kKind_SlidingFriction)) / fRampTime : fTarget;
        // The friction goes from its sliding value to the normal one in the ramp time: from 0.2 to
        // 0.8 in 2 seconds is 0.3 per second or 0.0099 per step, about 61 steps. The clamps below
        // make it end exactly on the target, from either side.
        const float fRate = Abs(r) * kStepSeconds;
        float f = a.m_fFriction;
        if (f < fTarget)
            f = f + fRate < fTarget ? f + fRate : fTarget;
        else if (f > fTarget)
            f = f - fRate > fTarget ? f - fRate : fTarget;
        a.m_fFriction = f;
    }
}

void Grub::SlideBounce()
{
    const uint32_t uNow = Now();
    // Counts bounces that follow each other quickly, so that a grub caught between two walls comes
    // to rest. Bounces at 1000, 1100 and 1200 give counts of 0, 1 and 2, and at 2
    // ShouldStopSliding ends the slide; a longer pause starts again at 0.
    if (uNow - static_cast<uint32_t>(m_Data.m_LastBounceAt) > 329)
        m_Data.m_BounceCount = 0;
    else
        ++m_Data.m_BounceCount;
    if (TestD(kGrubD_ScriptedSlide))
        m_Data.m_SlideSpeed = -m_Data.m_SlideSpeed;
    else
    {
        AvatarHandle& Body = GetAvatar();
        if (Body.IsValid())
        {
            PhysicsAvatar& a = Body.GetAvatar();
            a.SetVelocity({-a.m_vVel.x, -a.m_vVel.y});
        }
    }
    m_Data.m_LastBounceAt = static_cast<int32_t>(uNow);
    if (!IsSimulating())
        GrubSpeechHooks::Get().OnBounce();
}

bool Grub::ShouldStopSliding() const
{
    const float lo = GetClassValue(kKind_SlideMinSlideSpeed) * kStepSeconds;
    // The scripted slide is judged by its own speed, the physics slide by the body's velocity. A
    // missing body counts as standing still.
    float fSpeed = Abs(m_Data.m_SlideSpeed);
    if (!TestD(kGrubD_ScriptedSlide))
    {
        const AvatarHandle& Body = const_cast<Grub*>(this)->GetAvatar();
        fSpeed = Body.IsValid() ? QorSqrt(Body.GetAvatar().m_vVel.LengthSquared()) : 0.0f;
    }
    return fSpeed < lo || m_Data.m_BounceCount > 1;
}

void Grub::ExitSliding()
{
    if (!IsSimulating())
        GetPoser().StopSlideEffect();
    AvatarHandle& Body = GetAvatar();
    if (Body.IsValid())
    {
        // Mask bit 6: set in the first word, cleared in the second.
        PhysicsWork& w = Body.GetWork();
        w.m_uMaskA |= 0x40u;
        w.m_uMaskB &= ~0x40u;
        // This undoes what EnterSliding set and the friction ramp changed. The option has to read
        // the same as at the start of the slide, or the sliding values would stay on the body.
        if (IsPhysicsSliding())
        {
            Body.SetFriction(GetClassValue(kKind_Friction));
            Body.SetDrag(GetClassValue(kKind_Drag));
            Body.SetMass(GetClassValue(kKind_Mass));
        }
    }
    // Cleared so that the next slide does not begin as a scripted one; UpdateSliding sets it again
    // when it is.
    SetFlag(m_Data.m_FlagsD, kGrubD_ScriptedSlide, false);
    SetSubState(0);
}
