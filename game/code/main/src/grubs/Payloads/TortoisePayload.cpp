/*
 * Drives the tortoise through the state kept in m_Td.m_State, which UpdateBehaviour reads to
 * choose between walking, airborne and sunk updates. Activate puts it straight into walking
 * through Land; a blocked step may turn it round or start a fall, and a press of "Fire" starts a
 * hop. OnContact decides whether an airborne tortoise has landed. The walking loop sound starts in
 * Land, and each way out of walking stops it.
 */
#include "grubs/Payloads/TortoisePayload.h"

#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"
#include "xmath/XVector3.h"

namespace
{
constexpr GUID CLSID_TortoisePayload = GetPayloadClassId(kPayload_Tortoise);
constexpr char kLoopSound[] = "Fendle/Weapons/TortoiseLoop";
constexpr char kFallSound[] = "Fendle/Weapons/TortoiseFall";
constexpr char kJumpSound[] = "Fendle/Weapons/TortoiseJump";
constexpr float kStep = 0.033f;
constexpr float kStillY = 0.00001f;

// The binding's 0 is the channel that GetGadgetStatus passes to WasPressed; the two must stay
// equal.
const InputChannelBinding kTortoiseBindings[] = {{"Fire", 0}};
InputChannelMap g_TortoiseInputMap;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(TortoisePayload, AnimalPayload, XEntityClass, &CLSID_TortoisePayload, &g_GameUnit)

TortoisePayload::TortoisePayload()
    : m_Link("TortoisePayload", m_Td.m_LinkId, m_Td.m_Input, kTortoiseBindings, g_TortoiseInputMap)
{
    // Hands the tortoise's own block and its input link to the base; this class has no save or
    // load code of its own for them.
    SetKindBlock(m_Td, &m_Link);
}

void TortoisePayload::Initialise()
{
    AnimalPayload::Initialise();
    m_pLoop = BaseSound::CreateChild(this, kLoopSound);
}

HRESULT TortoisePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = AnimalPayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // Starts the walking state and its loop at once, without waiting for a first contact.
    Land();
    return hr;
}

void TortoisePayload::RemoveFromPlay()
{
    StopLoop(m_pLoop.Get());
    AnimalPayload::RemoveFromPlay();
}

void TortoisePayload::Explode()
{
    // Stopped here as well as in RemoveFromPlay, so the loop ends with the blast even if the
    // removal comes later.
    StopLoop(m_pLoop.Get());
    AnimalPayload::Explode();
}

void TortoisePayload::GetGadgetStatus(PayloadGadgetStatus& rStatus)
{
    // A press in the air is harmless, because Hop does nothing unless the tortoise is landed.
    if (IsInPlay() && WasPressed(m_Td.m_Input, g_TortoiseInputMap, 0))
        Hop();
}

void TortoisePayload::Hop()
{
    if (!IsLanded())
        return;
    // Cleared before anything else, so a further press is refused until a contact lands it again.
    SetLanded(false);
    XVector3f vImpulse{0.0f, 0.0f, 0.0f};
    GetTweak("HopImpulse", vImpulse);
    // The impulse is scaled by one step and turned to face the way it walks: a HopImpulse of (100,
    // 200) with a facing sign of -1 adds (-3.3, 6.6).
    if (GetAvatar().IsValid())
        GetAvatar().GetAvatar().AddImpulse({vImpulse.x * kStep * FacingSign(), vImpulse.y * kStep});
    SetGravityFactor(ReadFloat("GravityFactor"));
    m_Td.m_State = kTortoise_Hopping;
    StopLoop(m_pLoop.Get());
    PlayAtAnimal(kJumpSound);
    DropChainedPayloads();
}

// She lands only on ground flat enough; steeper ground bounces her on.
void TortoisePayload::OnContact(const PhysicsInteraction& rContact)
{
    switch (ContactCategory(rContact))
    {
    case PayloadCommon::kCat_ActiveGrub:
        // Touching the active grub restarts the grace count before it is tested. During the grace
        // the contact is ignored; after it, that grub counts as ground like any other.
        m_Ld.m_GraceSteps = 0;
        if (IsLaunchGrace())
            return;
        break;
    case PayloadCommon::kCat_Landscape:
    case PayloadCommon::kCat_Grub:
        break;
    default:
        return;
    }
    AvatarHandle& h = GetAvatar();
    if (!rContact.m_B.IsValid() || !h.IsValid())
        return;
    // Both tests must pass. A y velocity of 0.00001 or more rules out landing however flat the
    // ground is.
    if (h.GetAvatar().m_vVel.y < kStillY && rContact.m_vNormal.y < ReadFloat("BounceAngle"))
    {
        // Stopped dead, so no speed from the fall or hop carries over into the walk.
        h.GetAvatar().SetVelocity({0.0f, 0.0f});
        SetLanded(true);
    }
}

void TortoisePayload::StartSinking()
{
    m_Td.m_State = kTortoise_Sinking;
    StopLoop(m_pLoop.Get());
    AnimalPayload::StartSinking();
}

void TortoisePayload::UpdateBehaviour(uint32_t uTime)
{
    switch (m_Td.m_State)
    {
    case kTortoise_Walking:
        UpdateWalk(uTime);
        break;
    case kTortoise_Falling:
    // Both airborne states share one update; they stay apart because GetMotionValue gives 0 for
    // falling and 2 for hopping.
    case kTortoise_Hopping:
        UpdateAirborne(uTime);
        break;
    case kTortoise_Sinking:
        UpdateSunk(uTime);
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
}

void TortoisePayload::IsWayClear(float dx, bool& rbClear)
{
    // The sensor's id is looked up on the first call only and kept for all tortoises.
    static const uint32_t s_uExplorer = Postmaster_GetSensorId("LocationExplorer");
    // Clear is the default, so without a physics manager or a valid avatar the way counts as open.
    rbClear = true;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || !GetAvatar().IsValid())
        return;
    const XVector2f p = GetAvatarPosition();
    RayCastResult hit;
    // dx carries both direction and step length: a step of -0.99 casts the ray 49.5 units towards
    // negative x. A negative return counts as no hit.
    if (pPhysics->RayCast(p, {p.x + kWayAhead * dx, p.y}, s_uExplorer, kWayMask, &hit) >= 0.0f &&
        hit.m_Avatar.IsValid())
        rbClear = false;
}

// No dust, no hurdles: a blocked tortoise walks off when the way ahead is
// clear and turns otherwise.
void TortoisePayload::UpdateWalk(uint32_t uTime)
{
    const float dx = ReadFloat("WalkSpeed") * kStep * FacingSign();
    bool bFound = false, bMoved = false;
    StepAlongGround(dx, ReadFloat("StepDownHeight"), ReadFloat("StepUpHeight"), bFound, bMoved);
    if (bMoved)
        return;
    bool bClear = false;
    IsWayClear(dx, bClear);
    if (bClear)
        StartWalking();
    else
        TurnAround();
}

void TortoisePayload::Land()
{
    m_Td.m_State = kTortoise_Walking;
    StartLoop(m_pLoop.Get());
    AnimalPayload::Land();
}

void TortoisePayload::StartWalking()
{
    // This begins the fall off an edge. Returning when already falling keeps the sound and the
    // base's call from repeating.
    if (m_Td.m_State == kTortoise_Falling)
        return;
    m_Td.m_State = kTortoise_Falling;
    StopLoop(m_pLoop.Get());
    // Silent during the launch grace, and never played over a sound the animal is still making.
    if (!IsLaunchGrace() && !IsSoundPlaying())
        PlayAtAnimal(kFallSound);
    AnimalPayload::StartWalking();
}
