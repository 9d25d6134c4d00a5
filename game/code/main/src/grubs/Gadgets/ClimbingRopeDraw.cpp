// The climbing rope's drawing and the grub's pose on it: the ribbon rebuilt
// every frame along the segments, the hook mesh at the hook point, the
// grub turned along the rope with the rope mesh in its hand, and the hand
// offset at which the rope's last link meets the grub (the one part of the
// drawing that reaches the simulation).
#include "grubs/Gadgets/ClimbingRopeGadget.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Physics/PhysicsMan.h"
#include "xmath/XMath.h"

namespace
{
constexpr float kPi = 3.14159265f;
} // namespace

int32_t ClimbingRopeGadget::GraphicalUpdate(uint32_t uClock)
{
    UpdateRopeGraphics();
    return 0;
}

void ClimbingRopeGadget::UpdateRopeGraphics()
{
    XVector2f aPos[kMaxSegments];
    // Keeps the copy within the local array, whatever the count holds.
    const uint32_t n = m_Ld.m_uNumActive < kMaxSegments ? m_Ld.m_uNumActive : kMaxSegments;
    for (uint32_t i = 0; i < n; ++i)
        aPos[i] = SegmentPos(i);
    RopeRibbon::Input In;
    In.pSegments = aPos;
    In.uNumSegments = n;
    In.bAnchored = (m_Ld.m_Flags & kAnchored) != 0;
    // The ribbon runs on to the grub only if the link flag is set and the body still exists, since
    // its position is read next.
    In.bGrubLinked = (m_Ld.m_Flags & kPendulumAttached) != 0 && m_Ld.m_PendulumObj.IsValid();
    if (In.bGrubLinked)
        In.vGrub = m_Ld.m_PendulumObj.GetPosition();
    In.vHandOffset = {m_Ld.m_HandOffset[0], m_Ld.m_HandOffset[1]};
    if (In.bAnchored)
        In.vHookPoint = HookPoint();
    m_bRibbonShown = m_Ribbon.Build(In) != 0;
    PushRibbon();
}

// Only the position is given here, as rotation and scale were passed when Fire placed the mesh.
void ClimbingRopeGadget::UpdateHookMesh()
{
    const XVector2f p = HookPoint();
    const float aPos[3] = {p.x, p.y, 0.0f};
    GetMovementHooks().PlaceMesh(kRopeMesh_Hook, aPos, nullptr, nullptr);
}

// For facing 1 the result is the rope's direction; for facing 0 it is that direction plus half a
// turn, which UpdateGrubAndRopeMesh takes off again. For (1, 1) facing 1 gives 0.785 and facing 0
// gives 3.927. A nearly vertical rope is treated as pointing up, whatever the sign of vy.
float ClimbingRopeGadget::RopeAngle(int32_t Facing, float vx, float vy)
{
    if ((vx < 0.0f ? -vx : vx) <= 0.00001f)
        return Facing == 1 ? kPi * 0.5f : -kPi * 0.5f;
    float a = XMath::ApproxAtanFine(vy / vx);
    if ((vx > 0.00001f && Facing == 0) || (vx < 0.00001f && Facing == 1))
        a += kPi;
    return a;
}

void ClimbingRopeGadget::UpdateGrubAndRopeMesh(GadgetUpdate& rUpdate)
{
    MovementHooks& rMove = GetMovementHooks();
    const bool bSimulating = IsSimulating();
    const int32_t Ident = GetGrubIdent();
    const int32_t f = rUpdate.m_Facing;
    float a1 = 0.0f, a = 0.0f;
    if (m_Ld.m_State == kState_Dead)
    {
        if (!bSimulating)
            rMove.SetRopeRotation(Ident, 0.0f, 0.0f, 0.0f);
    }
    else if (m_Ld.m_State == kState_Swinging)
    {
        // The grub is turned towards the bend found by ProcessContacts, not always towards the
        // hook. Without a bend the index is 0, the grapple.
        const XVector2f s = SegmentPos(static_cast<uint32_t>(m_Ld.m_ContactIndex)), g = GrubPos();
        a1 = kPi * 0.5f;
        a = RopeAngle(f, s.x - g.x, s.y - g.y);
        if (!bSimulating)
        {
            if (rMove.GetRopePose(Ident) != kPose_Rope)
                rMove.SetRopePose(Ident, kPose_Rope);
            rMove.SetRopeRotation(Ident, 0.0f, a1, a);
        }
    }
    else if (((m_Ld.m_State == kState_Ready || m_Ld.m_State == kState_Extending) && (m_Ld.m_Flags & kDeployed)) ||
             (m_Ld.m_State == kState_Extending && !rUpdate.m_Contact))
    {
        a1 = kPi * 0.5f;
        a = RopeAngle(f, m_Ld.m_FireDir[0], m_Ld.m_FireDir[1]);
        if (!bSimulating)
            rMove.SetRopeRotation(Ident, 0.0f, a1, a);
    }
    const float s = GrubValue("GrubScale", 1.0f);
    // Undoes the half turn for facing 0, so the sine and cosine point along the rope on both
    // sides. In states that set no angle, a stays 0 and the direction is level, towards the facing
    // side.
    const float b = f == 0 ? a - kPi : a;
    float fs, fc;
    XMath::SinCos(b, &fs, &fc);
    const XVector2f g = GrubPos();
    if (rMove.IsMeshLoaded(kRopeMesh_Rope))
    {
        const float aPos[3] = {g.x + 2.7f * s * fc, g.y + 2.7f * s * fs, 0.0f};
        const float aRot[3] = {0.0f, a1, a};
        // The z scale is negated for facing 0, which mirrors the mesh for a grub looking left.
        const float aScale[3] = {s, s, f != 0 ? s : -s};
        rMove.PlaceMesh(kRopeMesh_Rope, aPos, aRot, aScale);
    }
    // Runs in trials too, unlike the pose calls above: the offset moves the point where the last
    // link meets the grub, so a trial without it would swing differently.
    if (m_Ld.m_uNumActive > 0 && m_Ld.m_PendulumObj.IsValid())
    {
        m_Ld.m_HandOffset[0] = 1.25f * s * fc;
        m_Ld.m_HandOffset[1] = 1.25f * s * fs;
        if (PhysicsMan* pMan = PhysicsMan::GetInstance())
            pMan->SetLinkOffset(m_Ld.m_PendulumObj.GetIdent(), m_Ld.m_Segments[m_Ld.m_uNumActive - 1].GetIdent(),
                                {m_Ld.m_HandOffset[0], m_Ld.m_HandOffset[1]});
    }
}
