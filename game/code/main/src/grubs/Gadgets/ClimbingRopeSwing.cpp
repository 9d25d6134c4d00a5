// The climbing rope's swing: every step while hooked the chain is kept
// smooth, extra gravity pulls on it, the player's push swings the grub, the
// rope is reeled in or out a segment at a time, the grub hops off by itself
// when it keeps pulling at the shortest rope, and a knock against something
// bounces it off. The physics integrates; the rope only adds impulses, sets
// velocities and changes links.
#include "grubs/Gadgets/ClimbingRopeGadget.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/InteractionBots.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

namespace
{
// Drives one step of a hooked rope by adding impulses, setting velocities and relinking the chain.
// Swing first decides whether the grub lets go; if not, it smooths the chain, weighs it down,
// applies the player's push, reels, and then either hops the grub off or applies the grub's own
// forces. The steps share state through m_Ld: Reel stamps m_TouchTime for the hop, ApplySwingForce
// sets kSwingInput, which BounceBoost reads, and BounceBoost fills the boost that ApplyGrubForces
// adds and fades. Reeling relies on the grub being linked to the last segment, so it unlinks the
// grub before changing the chain and links it again afterwards.
constexpr uint32_t kReelMask = 0x4FFD;
constexpr float kDegrees = 57.29577951f;
constexpr float kRadians = 0.017453292f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

// Takes the vector from grub to grapple. Straight below gives 0, and a grub to the right of the
// grapple gives a positive angle: (-1, 1) gives 45. With the grub above the grapple the arctangent
// alone would name the opposite direction, so 180 is added or subtracted: (1, -1) has a = -45 and
// gives -135. When the two are almost level the division is avoided and the result is 0.
float ClimbingRopeGadget::SwingTheta(float dx, float dy)
{
    if (dy > 0.00001f)
        return -(XMath::ApproxAtanFine(dx / dy) * kDegrees);
    if (dy < -0.00001f)
    {
        const float a = XMath::ApproxAtanFine(dx / dy) * kDegrees;
        return dx >= 0.0f ? -(a + 180.0f) : -(a - 180.0f);
    }
    return 0.0f;
}

void ClimbingRopeGadget::Swing(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    if (GetMovementHooks().IsTurnInterrupted())
        m_Ld.m_Flags |= kReleaseRequest;
    if (!IsSimulating())
        rHooks.SetHudComponent(kHudComponent_TeamHealth, false);
    const bool bTimeUp = rHooks.GetTurnTimeLeft() <= 1.0f;
    if (m_Ld.m_Input.GetState(kIn_Fire).IsPressed() || (m_Ld.m_Flags & kReleaseRequest) || bTimeUp)
    {
        const float vx = m_Ld.m_PendulumObj.IsValid() ? m_Ld.m_PendulumObj.GetAvatar().m_vVel.x : 0.0f;
        // The grub faces the way it was moving when it let go: 1 for rightward speed, 0 for
        // leftward, for standing still or for no grub on the rope.
        rUpdate.m_NewFacing.Set(vx > 0.0f ? 1 : 0);
        if (m_Ld.m_SwingsLeft > 0 && !m_Ld.m_InfiniteSwings)
            --m_Ld.m_SwingsLeft;
        // Running out of time takes the remaining swings away even when they are infinite. It has
        // to happen before NextState, so that the state change sees the final count.
        if (bTimeUp)
            m_Ld.m_SwingsLeft = 0;
        NextState(rUpdate);
        return;
    }
    ApplyInternalStiffness();
    const float G = GetMovementHooks().GetRoundGravityFactor();
    for (uint32_t i = 0; i < m_Ld.m_uNumActive; ++i)
        if (m_Ld.m_Segments[i].IsValid())
        {
            PhysicsAvatar& a = m_Ld.m_Segments[i].GetAvatar();
            // Scaling by the body's mass gives heavy and light segments the same change of speed.
            a.AddImpulse({0.0f, a.m_fMass * G * 0.033f * 0.033f});
        }
    ApplySwingForce();
    Reel(rUpdate);
    OpenEquipPanel();
    const uint32_t uDelay = static_cast<uint32_t>(GrubValue("ClimbingRopeAutoHopDelay") * 1000.0f);
    const uint32_t uNow = GetGadgetTime();
    // Reel has already run in this step, so letting go of the up input clears m_TouchTime in time
    // to cancel the hop. With a stamp of 5000 and a delay of 0.4 s the grub hops at 5400; a stamp
    // of 0 means that no wait is running.
    if (m_Ld.m_TouchTime != 0 && m_Ld.m_TouchTime + uDelay <= uNow)
    {
        m_Ld.m_TouchTime = 0;
        // The mass is read while the grub is still on the rope; the impulse is added after
        // DetachPendulum, so the links no longer hold the grub back.
        const float mg = m_Ld.m_PendulumObj.IsValid() ? m_Ld.m_PendulumObj.GetAvatar().m_fMass : 0.0f;
        const float X = GrubValue("ClimbingRopeAutoHopX");
        const float hx = rUpdate.m_Facing == 1 ? X : (rUpdate.m_Facing == 0 ? -X : 0.0f);
        const XVector2f vHop{hx * mg * 0.033f, GrubValue("ClimbingRopeAutoHopY") * mg * 0.033f};
        DetachPendulum();
        const AvatarHandle Grub = GetAvatarHandle();
        if (Grub.IsValid())
            Grub.GetAvatar().AddImpulse(vHop);
        // Set before NextState, so that the state change can tell a hop from an ordinary release.
        m_Ld.m_Flags |= kAutoHopped;
        NextState(rUpdate);
    }
    else
        ApplyGrubForces();
    UpdateGrubAndRopeMesh(rUpdate);
    ClearUpdateFlags(rUpdate, {2, 3, 4, 5, 9});
    if (!IsSimulating())
        rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
}

// Straightens the chain by comparing each segment after the grapple with the line between its
// neighbours 1 to 4 places away on both sides. Segment 0 is left out because it is the hooked end,
// and a rope of one segment has nothing to straighten.
void ClimbingRopeGadget::ApplyInternalStiffness()
{
    const uint32_t n = m_Ld.m_uNumActive;
    if (n <= 1)
        return;
    const float K = ReadFloat("InternalStiffness");
    const XVector2f vGrub = GrubPos();
    for (uint32_t j = 1; j < n; ++j)
    {
        if (!m_Ld.m_Segments[j].IsValid())
            continue;
        PhysicsAvatar& rSeg = m_Ld.m_Segments[j].GetAvatar();
        const XVector2f P = rSeg.m_vPos;
        for (uint32_t k = 1; k <= 4; ++k)
        {
            // Neighbours beyond the ends are replaced by the grapple on one side and the grub on
            // the other. With n = 5 and j = 3, k = 1 uses segment 4 and k = 2 already uses the
            // grub.
            const XVector2f A = SegmentPos(j > k ? j - k : 0);
            const bool bGrub = j + k >= n;
            const XVector2f B = bGrub ? vGrub : SegmentPos(j + k);
            const XVector2f D{A.x - B.x, A.y - B.y};
            const XVector2f e{P.x - B.x, P.y - B.y};
            const float c = e.y * D.x - e.x * D.y;
            const float L = D.Length();
            // Neighbours in the same place define no line, and dividing by L would fail.
            if (L == 0.0f)
                continue;
            // The cross product over the line's length is the segment's signed distance from the
            // line. The weight w grows with it up to 0.1 and then stays at 1. For A = (0, 2), B =
            // (0, 0) and P = (0.05, 1), h is 0.05 and w is 0.5, so the impulse is K * (-0.025, 0).
            const float q = c / L;
            const float h = q < 0.0f ? -q : q;
            const float w = h / 0.1f < 1.0f ? h / 0.1f : 1.0f;
            XVector2f t;
            // Between two segments the pull goes to the midpoint, which also evens out the
            // spacing. With the grub as one end it goes straight back to the line, with no pull
            // along the rope.
            if (!bGrub)
                t = {(A.x + B.x) * 0.5f - P.x, (A.y + B.y) * 0.5f - P.y};
            else
            {
                const XVector2f u{D.x / L, D.y / L};
                const XVector2f qv{-u.y, u.x};
                t = c >= 0.0f ? XVector2f{-h * qv.x, -h * qv.y} : XVector2f{h * qv.x, h * qv.y};
            }
            rSeg.AddImpulse({K * w * t.x, K * w * t.y});
        }
    }
}

// A shorter rope turns the push faster and makes it stronger. At 12 segments k is 0.5, so the
// angle moves by 266 / 30.30303, about 8.8 degrees a step, with 1.5 times SwingForce; from 24
// segments on it is 6.6 degrees and the plain force.
void ClimbingRopeGadget::ApplySwingForce()
{
    const float n = static_cast<float>(m_Ld.m_uNumActive);
    const float k0 = 1.0f - n / 24.0f;
    const float k = k0 > 0.0f ? k0 : 0.0f;
    const float Y = (132.0f * k + 200.0f) / 30.30303f;
    const float M = ReadFloat("MaxSwingForceAngle");
    const float F = (k + 1.0f) * ReadFloat("SwingForce");
    const XVector2f G = SegmentPos(0), P = GrubPos();
    const float theta = SwingTheta(G.x - P.x, G.y - P.y);
    const bool bGrub = m_Ld.m_PendulumObj.IsValid();
    const float vx = bGrub ? m_Ld.m_PendulumObj.GetAvatar().m_vVel.x : 0.0f;
    const bool bBottom = (theta < 0.0f ? -theta : theta) < 10.0f && (vx < 0.0f ? -vx : vx) < 0.33f;
    const bool bLeft = IsHeld(kIn_WalkLeftRight, kInputState_Negative);
    const bool bRight = IsHeld(kIn_WalkLeftRight, kInputState_Positive);
    // A push counts when it goes with the current motion or the grub is nearly still. Close to the
    // bottom at low speed either direction is accepted, so the player can start or turn a swing
    // there; pushing against a fast swing does nothing.
    const bool bPush = (bBottom && (bLeft || bRight)) || (bLeft && vx < 0.00001f) || (bRight && vx > -0.00001f);
    if (bPush)
    {
        m_Ld.m_Flags |= kSwingInput;
        if (!IsSimulating())
            GetGadgetHooks().SetTurnFlag(kTurnFlag_PlayerActed, true);
        if (bGrub)
        {
            float s = bLeft ? m_Ld.m_SwingAngle - Y : m_Ld.m_SwingAngle + Y;
            // m_SwingAngle is an offset from the rope's own direction. Both the offset and its sum
            // with theta are held within MaxSwingForceAngle, so the push cannot turn further from
            // straight down than that. An angle of 0 pushes down, a positive one to the right.
            s = Clamp(s, -M, M);
            m_Ld.m_SwingAngle = s;
            const float phi = Clamp(theta + s, -M, M);
            float fs, fc;
            XMath::SinCos(phi * kRadians, &fs, &fc);
            PhysicsAvatar& g = m_Ld.m_PendulumObj.GetAvatar();
            const float f = 0.033f * g.m_fMass * F;
            g.AddImpulse({f * fs, -(f * fc)});
        }
        return;
    }
    // Without a push the offset returns to 0 by Y a step and stops there: 5 with a Y of 8.8
    // becomes 0, not -3.8.
    if (m_Ld.m_SwingAngle > 0.00001f)
        m_Ld.m_SwingAngle = m_Ld.m_SwingAngle - Y > 0.0f ? m_Ld.m_SwingAngle - Y : 0.0f;
    else if (m_Ld.m_SwingAngle < -0.00001f)
        m_Ld.m_SwingAngle = m_Ld.m_SwingAngle + Y < 0.0f ? m_Ld.m_SwingAngle + Y : 0.0f;
}

void ClimbingRopeGadget::Reel(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const float fIn = ReadFloat("ReelInSpeed");
    const float fOut = ReadFloat("ReelOutSpeed");
    const bool bUp = IsHeld(kIn_AimUpDown, kInputState_Positive);
    if (m_Ld.m_Timer == 0)
    {
        // A speed of 0 or less would give an endless cool-down: no reeling.
        if (bUp)
        {
            if (!IsSimulating())
                rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
            if (QOR_CHECK(fIn > 0.0f, "ReelInSpeed > 0"))
            {
                // The cool-down starts after a successful reel and spaces the segments: a speed of
                // 20 gives 50 ms. A refusal, from the shortest rope or a blocked way, stamps the
                // time of the first failure for the automatic hop.
                if (ReelIn() == 0)
                    m_Ld.m_Timer = static_cast<uint32_t>(1000.0f / fIn);
                else if (m_Ld.m_TouchTime == 0)
                    m_Ld.m_TouchTime = GetGadgetTime();
            }
        }
        if (IsHeld(kIn_AimUpDown, kInputState_Negative))
        {
            if (!IsSimulating())
                rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
            if (QOR_CHECK(fOut > 0.0f, "ReelOutSpeed > 0") && ReelOut(rUpdate) == 0)
                m_Ld.m_Timer = static_cast<uint32_t>(1000.0f / fOut);
        }
    }
    // Stands outside the cool-down test, so releasing the input ends the hop's wait even while
    // m_Timer is running.
    if (!bUp)
        m_Ld.m_TouchTime = 0;
}

uint32_t ClimbingRopeGadget::ReelIn()
{
    QOR_CHECK(m_Ld.m_Flags & kPendulumAttached, "m_Ld.m_Flags.IsSet(kPendulumAttached)");
    const uint32_t n = m_Ld.m_uNumActive;
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (n <= 1 || !pMan || !m_Ld.m_PendulumObj.IsValid() || (m_Ld.m_Flags & kPendulumAttached) == 0)
        return kFail;
    RayCastResult Result;
    // Tests the way to the segment that will be the last one after the removal, for n = 5 segment
    // 3. A result of 0 or more is a hit, and shortening the rope would then drag the grub into an
    // obstacle.
    if (pMan->RayCast(GrubPos(), SegmentPos(n - 2), Postmaster_GetSensorId("LocationExplorer"), kReelMask, &Result) >= 0.0f)
        return kFail;
    // The order matters: the grub's link goes before the segment it is tied to, and the new link
    // is made to the segment that is then last.
    DetachPendulum();
    RemoveLastSegment();
    AttachPendulum(m_Ld.m_PendulumObj);
    return 0;
}

uint32_t ClimbingRopeGadget::ReelOut(GadgetUpdate& rUpdate)
{
    const uint32_t n = m_Ld.m_uNumActive;
    // Both checks are made and reported, whichever fails first.
    const bool bSegments = QOR_CHECK(n > 0, "m_Ld.m_uNumActive > 0: Can't reel out a rope with no segments");
    const bool bAttached = QOR_CHECK(m_Ld.m_Flags & kPendulumAttached, "m_Ld.m_Flags.IsSet(kPendulumAttached)");
    const bool bOk = bSegments && bAttached;
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!bOk || !pMan || !m_Ld.m_PendulumObj.IsValid())
        return kFail;
    const float d = RestDistance();
    // MaxRopeLength is a tuning value, so the size of the handle array is tested as well.
    if (n >= ReadUnsigned("MaxRopeLength") || n >= kMaxSegments)
        return kFail;
    AvatarHandle& rLast = m_Ld.m_Segments[n - 1];
    if (!rLast.IsValid())
        return kFail;
    const XVector2f P = rLast.GetPosition(), g = GrubPos();
    XVector2f u{P.x - g.x, P.y - g.y};
    const float L = u.Length();
    // The last segment on the grub has no direction to place the new one:
    // refused, the rope unchanged, as when the way is blocked.
    if (L <= 1e-5f)
        return kFail;
    u = {u.x / L, u.y / L};
    // One rest distance from the last segment towards the grub, where the new segment should go.
    XVector2f Q{P.x - d * u.x, P.y - d * u.y};
    const uint32_t uExplorer = Postmaster_GetSensorId("LocationExplorer");
    // The last segment's own body serves as the probe and is left at the tested point. Each way
    // out after a probe therefore has to put it back at P, or the chain would jump.
    auto Blocked = [&](const XVector2f& p) {
        rLast.SetPosition(p);
        return pMan->ExploreAvatarInPlace(rLast.GetIdent(), uExplorer, kReelMask);
    };
    if (Blocked(Q))
    {
        const XVector2f p{-u.y, u.x};
        bool bFound = false;
        // Tries both sides of the rope at 0.2, 0.3 and so on up to 2.0, so the nearest free place
        // wins. With u = (0, 1) and Q = (0, 9.5), the first tries are (-0.2, 9.5) and (0.2, 9.5).
        for (int32_t i = 0; i <= 18 && !bFound; ++i)
        {
            const float t = 0.2f + 0.1f * static_cast<float>(i);
            for (float sgn : {1.0f, -1.0f})
            {
                const XVector2f q{Q.x + sgn * t * p.x, Q.y + sgn * t * p.y};
                if (!Blocked(q))
                {
                    Q = q;
                    bFound = true;
                    break;
                }
            }
        }
        if (!bFound)
        {
            rLast.SetPosition(P);
            return kFail;
        }
    }
    rLast.SetPosition(P);
    DetachPendulum();
    const uint32_t j = AddSegment();
    PlaceSegment(j, Q);
    LinkSegments(n - 1, j);
    AttachPendulum(m_Ld.m_PendulumObj);
    const uint32_t b = ReadUnsigned("ReelOutPushVerticalBias");
    XVector2f dir{-u.x, -u.y};
    if (b > 0)
    {
        const float fb = static_cast<float>(b);
        // Blends the direction away from the rope with b parts of straight down. For u = (1, 0)
        // and b = 3 this gives (-0.25, -0.75); b = 0 keeps the push along the rope.
        dir = {-u.x / (fb + 1.0f), (-u.y - fb) / (fb + 1.0f)};
    }
    PhysicsAvatar& rGrub = m_Ld.m_PendulumObj.GetAvatar();
    const float f = rGrub.m_fMass * d * ReadFloat("ReelOutGrubPushFactor");
    rGrub.AddImpulse({f * dir.x, f * dir.y});
    return 0;
}

void ClimbingRopeGadget::ApplyGrubForces()
{
    if (!m_Ld.m_PendulumObj.IsValid())
        return;
    PhysicsAvatar& g = m_Ld.m_PendulumObj.GetAvatar();
    const float G = GetMovementHooks().GetRoundGravityFactor();
    g.AddImpulse({0.0f, g.m_fMass * G * 0.033f * 0.033f});
    if (m_Ld.m_BoostTimer > 0)
    {
        // The boost is added before it is faded, and the fading compounds from step to step. With
        // a duration of 500 ms and 250 left, r is 0.5 and the stored boost shrinks to a quarter. A
        // duration of 0 clears it after one use.
        g.AddImpulse({m_Ld.m_BoostVel[0], m_Ld.m_BoostVel[1]});
        const float fDuration = ReadFloat("BounceBoostDuration") * 1000.0f;
        const float r = fDuration > 0.0f ? static_cast<float>(m_Ld.m_BoostTimer) / fDuration : 0.0f;
        const float f = r * r;
        for (float& rV : m_Ld.m_BoostVel)
            rV = f * rV;
    }
}

// Empties the interaction bot's queue and turns a suitable knock into a bounce. Records that do
// not qualify are still popped, so they cannot cause a late bounce in a later step.
void ClimbingRopeGadget::BounceBoost()
{
    GadgetInteractionBot* pBot = GadgetInteractionBot::GetInstance();
    if (!pBot || !pBot->GetAvatar().IsValid())
        return;
    const float fStrength = ReadFloat("BounceBoostStrength");
    const float fDuration = ReadFloat("BounceBoostDuration");
    const float fMinSpeed = ReadFloat("BounceBoostMinSpeed");
    const float fMini = ReadFloat("MiniBounceBoostStrength");
    const AvatarHandle Bot = pBot->GetAvatar();
    PhysicsInteraction Record;
    while (Bot.PopInteraction(Record))
    {
        // With no grub on the rope there is nothing to bounce.
        if (!Record.m_A.IsValid() || !Record.m_B.IsValid() || !m_Ld.m_PendulumObj.IsValid())
            continue;
        const uint32_t c = Record.m_A.GetCategoryOf(Record.m_B);
        // A running boost blocks further bounces, so once the timer is set below, the remaining
        // records of the same batch have no effect.
        if (!(c == 0 || c == 1 || c == 2 || c == 4 || c == 5) || m_Ld.m_BoostTimer != 0)
            continue;
        float s;
        if (m_Ld.m_Flags & kSwingInput)
        {
            // After a player's push the chain is stopped too, so its old motion does not pull
            // against the full bounce. The mini bounce leaves the chain moving, and a strength of
            // 0 turns it off.
            for (uint32_t i = 0; i < m_Ld.m_uNumActive; ++i)
                if (m_Ld.m_Segments[i].IsValid())
                    m_Ld.m_Segments[i].GetAvatar().SetVelocity({0.0f, 0.0f});
            s = fStrength;
        }
        else
        {
            s = fMini;
            if (!(s > 0.00001f))
                continue;
        }
        const XVector2f v{-m_Ld.m_PendulumVel[0], -m_Ld.m_PendulumVel[1]};
        XVector2f vel;
        // A fast grub is sent back along its stored velocity: (6, -2) with s = 0.5 gives (-3, 1).
        // Below the minimum speed the contact normal sets the direction and the minimum sets the
        // size, so s plays no part.
        if (v.LengthSquared() >= fMinSpeed * fMinSpeed)
            vel = {s * v.x, s * v.y};
        else
            vel = {-fMinSpeed * Record.m_vNormal.x, -fMinSpeed * Record.m_vNormal.y};
        m_Ld.m_PendulumObj.GetAvatar().SetVelocity(vel);
        m_Ld.m_BoostVel[0] = vel.x;
        m_Ld.m_BoostVel[1] = vel.y;
        m_Ld.m_BoostVel[2] = 0.0f;
        // The push offset starts again from 0, since the angle built up before the knock no longer
        // suits the new motion.
        m_Ld.m_SwingAngle = 0.0f;
        m_Ld.m_BoostTimer = static_cast<uint32_t>(fDuration * 1000.0f);
    }
}

// Steers the grub through its own avatar handle, not m_PendulumObj, so it needs no link to the
// rope. The impulse is not scaled by mass, and left wins if both directions are held.
void ClimbingRopeGadget::AirControl(GadgetUpdate& rUpdate)
{
    const float A = GrubValue("ClimbingRopeAutoHopAfterTouch");
    const AvatarHandle Grub = GetAvatarHandle();
    if (!Grub.IsValid())
        return;
    if (IsHeld(kIn_WalkLeftRight, kInputState_Negative))
        Grub.GetAvatar().AddImpulse({-A, 0.0f});
    else if (IsHeld(kIn_WalkLeftRight, kInputState_Positive))
        Grub.GetAvatar().AddImpulse({A, 0.0f});
}
