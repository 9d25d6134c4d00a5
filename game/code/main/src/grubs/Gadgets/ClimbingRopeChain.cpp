// The climbing rope's chain of bodies: the pool of 48 segments made when the
// rope is equipped, switching segments on and off and linking neighbours,
// the shot during which the grapple flies and the rope pays out behind it,
// the contacts that hook the grapple or fail the shot, the grub's link to
// the last segment, and dropping the rope.
#include <cstdio>

#include "grubs/Gadgets/ClimbingRopeGadget.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

namespace
{
constexpr uint32_t kSegmentMask = 0x67;
constexpr uint32_t kSpareMask = 0x03;
constexpr uint32_t kHookRayMask = 0x4FF9;
constexpr float kPi = 3.14159265f;

PhysicsMan* Man() { return PhysicsMan::GetInstance(); }

// Each bit given is set in the A word and cleared in the B word, so a bit is never left set in
// both. Bits outside uBits keep the values they had.
void SetMasks(const AvatarHandle& h, uint32_t uBits)
{
    PhysicsWork& w = h.GetWork();
    w.m_uMaskA |= uBits;
    w.m_uMaskB &= ~uBits;
}
} // namespace

// The table-based arctangent of y / x over the full circle.
float RopeAtan2(float y, float x)
{
    // A zero x is answered before the division below: straight up gives pi/2, straight down -pi/2,
    // and the zero vector gives 0.
    if (x == 0.0f)
        return y > 0.0f ? kPi * 0.5f : (y < 0.0f ? -kPi * 0.5f : 0.0f);
    float a = XMath::ApproxAtanFine(y / x);
    // The quotient loses the sign of x, so the left half is shifted by pi. For (y 1, x -1) the
    // table gives about -0.785 and the result is 2.356; for (y -1, x -1) it gives 0.785 and the
    // result is -2.356.
    if (x < 0.0f)
        a = y >= 0.0f ? a + kPi : a - kPi;
    return a;
}

// One length serves as the link between neighbours, the spacing at payout, the grapple's link to
// its anchor and the unit of the bend test, so a change of SegmentRadius moves them all together.
// A radius of 0.5 gives 1.5.
float ClimbingRopeGadget::RestDistance() const { return 3.0f * ReadFloat("SegmentRadius"); }

uint32_t ClimbingRopeGadget::MaxLength() const
{
    // The pool holds 48: a longer tweak pays out to 48 and no further.
    const uint32_t u = ReadUnsigned("MaxRopeLength");
    return u < kMaxSegments ? u : kMaxSegments;
}

// An index outside the pool falls back to segment 0, the grapple, and a segment without a body
// reads as (0, 0), so callers get a position in every case.
XVector2f ClimbingRopeGadget::SegmentPos(uint32_t i) const
{
    const AvatarHandle& h = m_Ld.m_Segments[i < kMaxSegments ? i : 0];
    return h.IsValid() ? h.GetPosition() : XVector2f{0.0f, 0.0f};
}

// The body hung on the rope is asked first, then the grub's own handle, and last the stored shot
// origin. FinishRope invalidates m_PendulumObj, after which the second choice applies.
XVector2f ClimbingRopeGadget::GrubPos() const
{
    if (m_Ld.m_PendulumObj.IsValid())
        return m_Ld.m_PendulumObj.GetPosition();
    const AvatarHandle Grub = GetAvatarHandle();
    return Grub.IsValid() ? Grub.GetPosition() : XVector2f{m_Ld.m_Origin[0], m_Ld.m_Origin[1]};
}

void ClimbingRopeGadget::PlaceSegment(uint32_t i, const XVector2f& p)
{
    if (i < kMaxSegments && m_Ld.m_Segments[i].IsValid())
        m_Ld.m_Segments[i].SetPosition(p);
}

void ClimbingRopeGadget::LinkSegments(uint32_t a, uint32_t b)
{
    const float d = RestDistance();
    m_Ld.m_Segments[a].AddLink(m_Ld.m_Segments[b], d, ReadFloat("BigLinkTension"), ReadFloat("SmallLinkTension"),
                               {0.0f, 0.0f}, {0.0f, 0.0f});
}

// Until the grapple holds, this is the position of segment 0. Afterwards the offset stored by
// AttachGrapple is turned by the anchor's direction and added to its position, so the hook follows
// an anchor that moves or turns. With direction (0, 1) and offset (2, 0) the hook lies at the
// anchor's position plus (0, 2).
XVector2f ClimbingRopeGadget::HookPoint() const
{
    if (!(m_Ld.m_Flags & kAnchored) || !m_Ld.m_AnchorObj.IsValid())
        return SegmentPos(kGrappleSegmentIndex);
    const PhysicsAvatar& a = m_Ld.m_AnchorObj.GetAvatar();
    const float c = a.m_vDir.x, s = a.m_vDir.y;
    const float ox = m_Ld.m_AnchorOffset[0], oy = m_Ld.m_AnchorOffset[1];
    return {a.m_vPos.x + (c * ox - s * oy), a.m_vPos.y + (s * ox + c * oy)};
}

// Fills only the slots whose handle is unset, so calling it with a pool already in place creates
// nothing twice. The bodies start disabled at the shot origin and wait for AddSegment. Without a
// physics manager no body is made and the handles stay as they are.
void ClimbingRopeGadget::CreateSegments()
{
    if (!Man())
        return;
    const float fSegmentMass = ReadFloat("SegmentMass");
    const float R = ReadFloat("SegmentRadius");
    const float fGrappleMass = ReadFloat("GrappleMass");
    const XVector2f vOrigin{m_Ld.m_Origin[0], m_Ld.m_Origin[1]};
    const uint32_t uSensor = Postmaster_GetSensorId("RopeSegmentSensor");
    for (uint32_t i = 0; i < kMaxSegments; ++i)
    {
        AvatarHandle& h = m_Ld.m_Segments[i];
        if (h.GetIdent() != kPAI_Invalid)
            continue;
        h.Create(kAS_Box, -1);
        // Creation can fail. The slot is then skipped, which is why the other methods test IsValid
        // before touching a segment.
        if (!h.IsValid())
            continue;
        h.SetPosition(vOrigin);
        h.SetAngle(0.0f);
        h.SetMass(fSegmentMass);
        h.SetMomentOfInertia(-1.0f);
        h.SetElasticity(0.0f);
        h.SetFriction(1.0f);
        h.SetDrag(0.99f);
        h.SetExtents(R, R);
        h.SetSensorIndex(static_cast<int32_t>(uSensor));
        h.GetAvatar().m_uFlags |= kAF_HasSensor;
        Postmaster::ClassifyAvatar("<RopeSegment>", h);
        SetMasks(h, kSegmentMask);
        h.Disable();
        h.GetAvatar().m_uFlags |= kAF_Flag2;
    }
    // The loop gave all segments the same mass, so the grapple's own mass has to be set after it.
    if (m_Ld.m_Segments[0].IsValid())
        m_Ld.m_Segments[0].SetMass(fGrappleMass);
    // The spare body: made and destroyed with the pool, never enabled.
    AvatarHandle& rSpare = m_Ld.m_SpareObj;
    if (rSpare.GetIdent() == kPAI_Invalid)
    {
        rSpare.Create(kAS_Box, -1);
        if (rSpare.IsValid())
        {
            rSpare.SetAngle(0.0f);
            rSpare.SetMass(5.0f);
            rSpare.SetMomentOfInertia(0.0f);
            rSpare.SetExtents(R, R);
            rSpare.SetSensorIndex(static_cast<int32_t>(Postmaster_GetSensorId("RopeGrubSensor")));
            rSpare.GetAvatar().m_uFlags |= kAF_HasSensor;
            Postmaster::ClassifyAvatar("<RopeSegment>", rSpare);
            SetMasks(rSpare, kSpareMask);
            rSpare.Disable();
            rSpare.GetAvatar().m_uFlags |= kAF_Flag2;
        }
    }
    m_Ld.m_uNumActive = 0;
}

// A handle that owns its body destroys it, while one that merely refers to a body is reset and
// leaves that body alone. The active count goes to zero with the pool, so no later step walks
// segments that are gone.
void ClimbingRopeGadget::DestroySegments()
{
    for (AvatarHandle& h : m_Ld.m_Segments)
        if (h.GetIdent() != kPAI_Invalid)
        {
            if (h.IsOwner())
                h.Destroy();
            else
                h = AvatarHandle();
        }
    if (m_Ld.m_SpareObj.GetIdent() != kPAI_Invalid)
    {
        if (m_Ld.m_SpareObj.IsOwner())
            m_Ld.m_SpareObj.Destroy();
        else
            m_Ld.m_SpareObj = AvatarHandle();
    }
    m_Ld.m_uNumActive = 0;
}

// Returns the index of the segment switched on. When it refuses, it returns the last active index,
// or 0 for an empty chain, so the result alone does not tell success from failure. The caller has
// to place the body, since only its motion is reset here.
uint32_t ClimbingRopeGadget::AddSegment()
{
    const uint32_t n = m_Ld.m_uNumActive;
    // The grub hangs on segment n - 1, and DetachPendulum finds that link again through the count.
    // A segment added while the grub is linked would make it look at the wrong body.
    if (!QOR_CHECK((m_Ld.m_Flags & kPendulumAttached) == 0,
                   "m_Ld.m_Flags.IsSet(kPendulumAttached) == false: Can't add new segments while the pendulum is attached"))
        return n > 0 ? n - 1 : 0;
    if (n < MaxLength())
    {
        AvatarHandle& h = m_Ld.m_Segments[n];
        if (h.IsValid())
        {
            h.Enable();
            // Bodies are reused from shot to shot, so the turn and speed left from the last use
            // are wiped.
            h.SetAngle(0.0f);
            h.GetAvatar().m_fSpin = 0.0f;
            h.GetAvatar().SetVelocity({0.0f, 0.0f});
        }
        // The count rises even if the slot has no body, which keeps indices and count in step.
        ++m_Ld.m_uNumActive;
        return n;
    }
    QOR_CHECK(false, "Ran out of segments");
    return n > 0 ? n - 1 : 0;
}

// Switches a segment off and cuts its links to both neighbours, the upper one only if it is
// active. The count drops by one whichever index is given, while active segments are taken to be 0
// to n - 1. Callers must therefore remove from the end, or clear a whole tail as AttachGrapple
// does.
void ClimbingRopeGadget::RemoveSegment(uint32_t i)
{
    const uint32_t n = m_Ld.m_uNumActive;
    if (i >= kMaxSegments || n == 0)
        return;
    AvatarHandle& h = m_Ld.m_Segments[i];
    if (h.IsValid())
    {
        h.Disable();
        if (i > 0)
            h.RemoveLink(m_Ld.m_Segments[i - 1]);
        if (i + 1 < n)
            h.RemoveLink(m_Ld.m_Segments[i + 1]);
    }
    // The grapple also carries the link to the anchor, which the neighbour links above do not
    // cover.
    if (i == 0 && (m_Ld.m_Flags & kAnchored))
        DetachGrapple();
    --m_Ld.m_uNumActive;
}

void ClimbingRopeGadget::RemoveLastSegment()
{
    if (m_Ld.m_uNumActive > 0)
        RemoveSegment(m_Ld.m_uNumActive - 1);
}

void ClimbingRopeGadget::DetachGrapple()
{
    // The check only reports. The flag is cleared below in either case, and m_AnchorObj keeps its
    // old value, so kAnchored has to be tested before the anchor is used.
    QOR_CHECK(m_Ld.m_Flags & kAnchored, "m_Ld.m_Flags.IsSet(kAnchored): Trying to detach the grapple when it is unattached");
    if (m_Ld.m_AnchorObj.IsValid() && m_Ld.m_Segments[0].IsValid())
        m_Ld.m_Segments[0].RemoveLink(m_Ld.m_AnchorObj);
    m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~kAnchored);
}

// Must run before AttachPendulum, which links m_PendulumObj and not its own argument.
// ReleasePendulum has to come between two calls, or the sensor saved here would be the rope's
// instead of the grub's.
void ClimbingRopeGadget::SetPendulum(const AvatarHandle& Grub)
{
    if (!Grub.IsValid())
        return;
    m_Ld.m_SavedCategory = static_cast<uint32_t>(Grub.GetSensorIndex());
    Grub.SetSensorIndex(static_cast<int32_t>(Postmaster_GetSensorId("RopeGrubSensor")));
    // A copy of an owner is a reference with the slot's current key.
    m_Ld.m_PendulumObj = Grub;
}

void ClimbingRopeGadget::LinkPendulum()
{
    const uint32_t n = m_Ld.m_uNumActive;
    const float d = RestDistance();
    const XVector2f g = m_Ld.m_PendulumObj.GetPosition();
    const XVector2f o{g.x - m_Ld.m_Origin[0], g.y - m_Ld.m_Origin[1]};
    const float L = o.Length();
    m_Ld.m_Segments[n - 1].AddLink(m_Ld.m_PendulumObj, L > d ? L : d, ReadFloat("BigLinkTension"),
                                   ReadFloat("SmallLinkTension"), {0.0f, 0.0f}, {0.0f, 0.0f});
}

void ClimbingRopeGadget::AttachPendulum(const AvatarHandle& Grub)
{
    // Each check is made and reported, whichever fails first.
    const bool bActive = QOR_CHECK(m_Ld.m_uNumActive > 0, "m_Ld.m_uNumActive > 0");
    const bool bFree =
        QOR_CHECK((m_Ld.m_Flags & kPendulumAttached) == 0, "m_Ld.m_Flags.IsSet(kPendulumAttached) == false");
    const bool bGrub = QOR_CHECK(Grub.IsValid(), "Pendulum.IsValid()");
    const bool bOk = bActive && bFree && bGrub;
    // Grub is only checked for validity. The body that gets linked is the one SetPendulum stored,
    // so that one is tested as well.
    if (!bOk || !m_Ld.m_PendulumObj.IsValid())
        return;
    LinkPendulum();
    m_Ld.m_Flags |= kPendulumAttached;
}

void ClimbingRopeGadget::DetachPendulum()
{
    // Each check is made and reported, whichever fails first.
    const bool bActive = QOR_CHECK(m_Ld.m_uNumActive > 0, "m_Ld.m_uNumActive > 0");
    const bool bAttached = QOR_CHECK(m_Ld.m_Flags & kPendulumAttached, "m_Ld.m_Flags.IsSet(kPendulumAttached)");
    const bool bLinked = QOR_CHECK(m_Ld.m_PendulumObj.IsValid(), "m_Ld.m_PendulumObj.IsValid()");
    if (bActive && bAttached && bLinked)
        m_Ld.m_Segments[m_Ld.m_uNumActive - 1].RemoveLink(m_Ld.m_PendulumObj);
    // Cleared even when a check above failed, so AddSegment is not kept refusing by a link that
    // cannot be found.
    m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~kPendulumAttached);
}

// The handle stays set after the sensor is put back, so GrubPos and the velocity copy in Process
// go on reading the grub's body between swings. FinishRope is what drops it.
void ClimbingRopeGadget::ReleasePendulum()
{
    const uint32_t n = m_Ld.m_uNumActive;
    if (!m_Ld.m_PendulumObj.IsValid())
        return;
    if (n > 0)
        m_Ld.m_Segments[n - 1].RemoveLink(m_Ld.m_PendulumObj);
    // Back to its own sensor; both mask words cleared with it.
    m_Ld.m_PendulumObj.SetSensorIndex(static_cast<int32_t>(m_Ld.m_SavedCategory));
}

void ClimbingRopeGadget::ReleaseRope()
{
    // Has to come before the segments go, because the grub's link is looked up on the last active
    // one.
    if (m_Ld.m_Flags & kPendulumAttached)
        DetachPendulum();
    // Working from the end leaves the grapple until last, and removing segment 0 also unhooks it.
    // That is where kAnchored is cleared, which is why the mask at the end of this method does not
    // name it.
    while (m_Ld.m_uNumActive > 0)
        RemoveLastSegment();
    ReleasePendulum();
    MovementHooks& rMove = GetMovementHooks();
    for (uint32_t Mesh : {kRopeMesh_Hook, kRopeMesh_Rope})
        if (rMove.IsMeshLoaded(Mesh))
            rMove.LoadMesh(Mesh, false);
    // kDeployed is left standing on purpose of the state flow: ReadyStep and Fire use it to tell a
    // further shot in the air from a first one.
    m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~(kSnagged | kPendulumAttached));
}

// Starts a shot with the grapple as the only active segment. The chain must be empty on entry,
// which ReleaseStep sees to by dropping the rope before the state returns to ready.
void ClimbingRopeGadget::Fire(GadgetUpdate& rUpdate)
{
    MovementHooks& rMove = GetMovementHooks();
    const bool bSimulating = IsSimulating();
    const uint32_t uIndex = AddSegment();
    QOR_CHECK(uIndex == kGrappleSegmentIndex, "uIndex == kGrappleSegmentIndex: Expected first segment but got something else");
    // A first shot flies along the aim direction set by UpdateOrigin. A later one, fired while
    // still deployed, uses the direction AimReRope left in m_FireDir.
    const bool bReRope = (m_Ld.m_Flags & kDeployed) != 0;
    const XVector2f vDir = bReRope ? XVector2f{m_Ld.m_FireDir[0], m_Ld.m_FireDir[1]}
                                   : XVector2f{m_Ld.m_AimDir[0], m_Ld.m_AimDir[1]};
    if (bReRope || !rUpdate.m_Contact)
    {
        if (!bSimulating)
            rMove.SetRopePose(GetGrubIdent(), kPose_Rope);
        rMove.LoadMesh(kRopeMesh_Rope, true);
        rMove.PlayMeshAnim(kRopeMesh_Rope, "SwingClimbingrope");
    }
    if (!bReRope)
        m_Ld.m_AimAngle = m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(rUpdate.m_Facing) : 0.0f;
    const XVector2f vOrigin{m_Ld.m_Origin[0], m_Ld.m_Origin[1]};
    const float fSpeed = ReadFloat("ExtendSpeed");
    const XVector2f vVel{fSpeed * vDir.x, fSpeed * vDir.y};
    AvatarHandle& rGrapple = m_Ld.m_Segments[kGrappleSegmentIndex];
    if (rGrapple.IsValid())
    {
        rGrapple.SetPosition(vOrigin);
        rGrapple.GetAvatar().SetVelocity(vVel);
    }
    m_Ld.m_FireDir[0] = vDir.x;
    m_Ld.m_FireDir[1] = vDir.y;
    m_Ld.m_FireDir[2] = 0.0f;
    rMove.LoadMesh(kRopeMesh_Hook, true);
    const float aPos[3] = {vOrigin.x, vOrigin.y, 0.0f};
    // The mesh angle is taken from the velocity with x mirrored and then negated: a shot straight
    // up gives -pi/2, one to the right -pi, and one to the left 0.
    const float aRot[3] = {0.0f, -kPi * 0.5f, -RopeAtan2(vVel.y, -vVel.x)};
    const float aScale[3] = {1.0f, 1.0f, 1.0f};
    rMove.PlaceMesh(kRopeMesh_Hook, aPos, aRot, aScale);
    // A release asked for before this shot must not carry over into it.
    m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~kReleaseRequest);
    if (!bSimulating)
    {
        GetGadgetHooks().SetHudComponent(kHudComponent_Reticle, false);
        GetGadgetHooks().SetHudComponent(kHudComponent_Power, false);
    }
    if (rUpdate.m_Contact)
        PlayFireAnim();
    if (!bSimulating)
        rMove.PlaySound("Fendle/Utilities/ClimbingRopeFire", vOrigin.x, vOrigin.y, 0.0f);
    m_Ld.m_uNumActive = 1;
}

// Runs once per step while the grapple flies. ProcessContacts has already run in the same step, so
// a hook or a snag found there is acted on here without delay.
void ClimbingRopeGadget::Extend(GadgetUpdate& rUpdate)
{
    const float fSpeed = ReadFloat("ExtendSpeed");
    const float d = RestDistance();
    const uint32_t uMax = MaxLength();
    if ((m_Ld.m_Flags & kAnchored) == 0)
        UpdateAimPose();
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_TeamHealth, false);
    // The speed is set anew each step, so the grapple keeps ExtendSpeed along the fire direction
    // whatever the physics did to it in between.
    if (m_Ld.m_uNumActive > 0 && m_Ld.m_Segments[0].IsValid() && (m_Ld.m_Flags & kAnchored) == 0)
        m_Ld.m_Segments[0].GetAvatar().SetVelocity({fSpeed * m_Ld.m_FireDir[0], fSpeed * m_Ld.m_FireDir[1]});
    if (m_Ld.m_uNumActive > 0 && (m_Ld.m_Flags & kPendulumAttached) == 0)
    {
        const XVector2f vOrigin{m_Ld.m_Origin[0], m_Ld.m_Origin[1]};
        // Adds as many segments as the gap to the launch point needs in one step. With a rest
        // distance of 1.5 and the last segment 4 away, new ones go in at 2.5 and 1.0, and the loop
        // ends because 1.0 is below 1.5.
        do
        {
            const uint32_t uLast = m_Ld.m_uNumActive - 1;
            const XVector2f vLast = SegmentPos(uLast);
            XVector2f u{vLast.x - vOrigin.x, vLast.y - vOrigin.y};
            if (u.LengthSquared() < d * d)
                break;
            // With no segment left the rope counts as snagged, which ends both the loop and,
            // unless the grapple holds, the shot. At a rest distance of 1.5, 48 segments run out
            // at about 72 from the launch point.
            if (m_Ld.m_uNumActive < uMax)
            {
                const uint32_t j = AddSegment();
                const float L = u.Length();
                // The length can be zero here only if the rest distance is zero too; the test
                // avoids dividing by it.
                if (L > 0.0f)
                    u = {u.x / L, u.y / L};
                PlaceSegment(j, {vLast.x - d * u.x, vLast.y - d * u.y});
                // The new segment takes over its neighbour's velocity, so it moves along with the
                // rope instead of jerking on the link.
                if (m_Ld.m_Segments[j].IsValid() && m_Ld.m_Segments[uLast].IsValid())
                    m_Ld.m_Segments[j].GetAvatar().SetVelocity(m_Ld.m_Segments[uLast].GetAvatar().m_vVel);
                LinkSegments(uLast, j);
            }
            else
                m_Ld.m_Flags |= kSnagged;
        } while ((m_Ld.m_Flags & (kPendulumAttached | kSnagged)) == 0);
    }
    // Holding is tested before time and snags, so a hook made in the very last step of the flight
    // still counts.
    if (m_Ld.m_Flags & kAnchored)
    {
        // Must precede NextState: the grub has to be linked before the state turns to swinging.
        OnAnchored();
        m_Ld.m_Timer = 0;
        NextState(rUpdate);
    }
    else if (m_Ld.m_Timer == 0 || (m_Ld.m_Flags & kSnagged))
    {
        m_Ld.m_Timer = 0;
        NextState(rUpdate);
    }
    // Called after the state change, so grub and rope mesh are posed for the new state in the same
    // step.
    UpdateGrubAndRopeMesh(rUpdate);
    ClearUpdateFlags(rUpdate, {2, 4, 7});
}

// Reads the contacts of the active segments from the grub's end towards the grapple. Before the
// grapple holds, a contact either hooks the rope or fails the shot; once the grub hangs on it,
// contacts tell where the rope bends.
void ClimbingRopeGadget::ProcessContacts()
{
    PhysicsMan* pMan = Man();
    // Zero means no bend, so the rope is then taken to run to the grapple.
    m_Ld.m_ContactIndex = 0;
    if (!pMan)
        return;
    const float d = RestDistance();
    const uint32_t uExplorer = Postmaster_GetSensorId("LocationExplorer");
    // The index is signed so that an empty chain starts at -1 and skips the loop.
    for (int32_t i = static_cast<int32_t>(m_Ld.m_uNumActive) - 1; i >= 0; --i)
    {
        const AvatarHandle& rSeg = m_Ld.m_Segments[i];
        if (!rSeg.IsValid())
            continue;
        PhysicsInteraction Record;
        while (rSeg.PopInteraction(Record))
        {
            if (!Record.m_A.IsValid() || !Record.m_B.IsValid())
                continue;
            // The record may list the segment on either side, so the other body is picked by
            // comparing idents.
            const AvatarHandle& rOther = Record.m_A.GetIdent() == rSeg.GetIdent() ? Record.m_B : Record.m_A;
            const uint32_t c = rSeg.GetCategoryOf(rOther);
            const bool bHookable = c == 0 || c == 1;
            if (bHookable && (m_Ld.m_Flags & (kAnchored | kSnagged)) == 0)
            {
                RayCastResult Result;
                const XVector2f vOrigin{m_Ld.m_Origin[0], m_Ld.m_Origin[1]};
                // A negative result means the ray met nothing. The segment hooks only with a clear
                // line from the launch point; otherwise the rope has been laid across something
                // and the shot fails.
                if (pMan->RayCast(vOrigin, rSeg.GetPosition(), uExplorer, kHookRayMask, &Result) < 0.0f)
                    AttachGrapple(static_cast<uint32_t>(i), Record);
                else
                    m_Ld.m_Flags |= kSnagged;
            }
            else if (bHookable || c == 2 || c == 4 || c == 5 || c == 6)
            {
                if ((m_Ld.m_Flags & kAnchored) == 0)
                    m_Ld.m_Flags |= kSnagged;
                // As the walk goes downwards, the first index stored is the highest, and lower
                // ones no longer pass this test. The bend is thus the touching segment nearest the
                // grub along the rope that is more than four rest distances away from it.
                if ((m_Ld.m_Flags & kPendulumAttached) && i > m_Ld.m_ContactIndex)
                {
                    const XVector2f p = rSeg.GetPosition(), g = GrubPos();
                    const XVector2f e{p.x - g.x, p.y - g.y};
                    if (e.LengthSquared() > (4.0f * d) * (4.0f * d))
                        m_Ld.m_ContactIndex = i;
                }
            }
        }
    }
    BounceBoost();
}

// Any segment may make the contact, not just the first. The part of the rope beyond segment k is
// dropped, the rest is renumbered so that the touching one becomes segment 0, and that one is
// linked to the body it met.
void ClimbingRopeGadget::AttachGrapple(uint32_t k, const PhysicsInteraction& rContact)
{
    if (!QOR_CHECK((m_Ld.m_Flags & kAnchored) == 0,
                   "m_Ld.m_Flags.IsSet(kAnchored) == false: Trying to attach the grapple when it is already attached"))
        return;
    const float d = RestDistance();
    const uint32_t uOld = m_Ld.m_uNumActive;
    // With 10 active and k 3, segments 0 to 6 take the positions of 3 to 9, and 7, 8 and 9 are
    // removed. Going upwards matters, because each position is read before it is overwritten.
    for (uint32_t i = 0; i < uOld; ++i)
    {
        if (i + k > uOld - 1)
            RemoveSegment(i);
        else
            PlaceSegment(i, SegmentPos(i + k));
    }
    const XVector2f G = SegmentPos(0);
    const XVector2f C = rContact.m_vPoint;
    XVector2f u{C.x - G.x, C.y - G.y};
    const float L = u.Length();
    // If the new segment 0 is further from the contact than its link will be long, the whole rope
    // is shifted towards it by the difference: at distance 5 with a rest distance of 1.5 it moves
    // 3.5. A nearer rope stays put.
    if (d < L)
    {
        u = {u.x / L, u.y / L};
        const float f = L - d;
        for (uint32_t i = 0; i < m_Ld.m_uNumActive; ++i)
        {
            const XVector2f p = SegmentPos(i);
            PlaceSegment(i, {p.x + f * u.x, p.y + f * u.y});
        }
    }
    if (m_Ld.m_Segments[0].IsValid())
        m_Ld.m_Segments[0].GetAvatar().SetVelocity({0.0f, 0.0f});
    // The record still names segment k, although the link below goes on segment 0. Its handle can
    // be read even if it was just removed, since removal only disables the body.
    const AvatarHandle& rOther = rContact.m_A.GetIdent() == m_Ld.m_Segments[k].GetIdent() ? rContact.m_B : rContact.m_A;
    m_Ld.m_AnchorObj = rOther;
    const PhysicsAvatar& a = m_Ld.m_AnchorObj.GetAvatar();
    const XVector2f r{C.x - a.m_vPos.x, C.y - a.m_vPos.y};
    // Into the anchor's own frame: turned by minus its angle.
    const float c = a.m_vDir.x, s = a.m_vDir.y;
    // This is the reverse of the turn in HookPoint: with direction (0, 1), a contact at (0, 2)
    // from the anchor is stored as (2, 0).
    m_Ld.m_AnchorOffset[0] = c * r.x + s * r.y;
    m_Ld.m_AnchorOffset[1] = -s * r.x + c * r.y;
    m_Ld.m_AnchorOffset[2] = 0.0f;
    m_Ld.m_Segments[0].AddLink(m_Ld.m_AnchorObj, d, ReadFloat("BigLinkTension"), ReadFloat("SmallLinkTension"),
                               {0.0f, 0.0f}, {m_Ld.m_AnchorOffset[0], m_Ld.m_AnchorOffset[1]});
    m_Ld.m_Flags |= kAnchored;
}

void ClimbingRopeGadget::OnAnchored()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    MovementHooks& rMove = GetMovementHooks();
    const bool bSimulating = IsSimulating();
    const float fDamping = ReadFloat("AttachVelocityDamping");
    if ((m_Ld.m_Flags & kPendulumAttached) == 0)
    {
        const AvatarHandle Grub = GetAvatarHandle();
        SetPendulum(Grub);
        AttachPendulum(Grub);
    }
    // Starts at 1 because AttachGrapple has already stopped segment 0. The rest keep the share of
    // their speed given by AttachVelocityDamping.
    for (uint32_t i = 1; i < m_Ld.m_uNumActive; ++i)
        if (m_Ld.m_Segments[i].IsValid())
        {
            PhysicsAvatar& a = m_Ld.m_Segments[i].GetAvatar();
            a.SetVelocity({a.m_vVel.x * fDamping, a.m_vVel.y * fDamping});
        }
    // Done for the first hook only. Later hooks in the same flight find kDeployed set, so a chain
    // of swings counts as one deployment until FinishRope clears the flag.
    if ((m_Ld.m_Flags & kDeployed) == 0)
    {
        if (!bSimulating)
            rMove.PushEquipFilter(&m_ChainFilter);
        m_Ld.m_Input.SetFilter(kIn_EquipPanel, true);
        Deploy();
        m_Ld.m_Flags |= kDeployed;
        if (!bSimulating)
        {
            rHooks.SetTurnFlag(kTurnFlag_ItemChoice, true);
            rHooks.SetTurnFlag(kTurnFlag_ClockRunning, true);
            rHooks.ShowPrompt(kPrompt_Aim, false);
        }
    }
    m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, true);
    if (!bSimulating)
    {
        rMove.SetRopePose(GetGrubIdent(), kPose_Rope);
        const XVector2f G = SegmentPos(0);
        rMove.PlaySound("Fendle/Utilities/ClimbingRopeImpact", G.x, G.y, 0.0f);
        rMove.AddRopeHook(GetTeam());
    }
    rMove.PlayMeshAnim(kRopeMesh_Rope, "SwingClimbingrope");
    // The number shown leaves out the swing just begun: with 3 left the text reads 2. Nothing is
    // shown at zero, with infinite swings or in a trial.
    if (m_Ld.m_SwingsLeft > 0 && !m_Ld.m_InfiniteSwings && !bSimulating)
    {
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%u", m_Ld.m_SwingsLeft - 1);
        rMove.ShowCommentary("Comm.RopesLeft", "NumRopes", sz);
    }
}

void ClimbingRopeGadget::ConfigureAvatar()
{
    // Only bit 0 of each entry follows the hook; the others are kept, so an entry of 6 becomes 7
    // while anchored and goes back to 6 afterwards.
    const uint32_t uBit = (m_Ld.m_Flags & kAnchored) ? 1u : 0u;
    auto Set = [uBit](const AvatarHandle& h) {
        if (h.IsValid() && h.GetIdent() < AVATARS_MAX)
            g_auRopeContactFlags[h.GetIdent()] = (g_auRopeContactFlags[h.GetIdent()] & ~1u) | uBit;
    };
    for (uint32_t i = 0; i < m_Ld.m_uNumActive; ++i)
        Set(m_Ld.m_Segments[i]);
    if (m_Ld.m_Flags & kPendulumAttached)
        Set(m_Ld.m_PendulumObj);
}
