/*
 * Flies a missile through three states: it coasts like an ordinary projectile until its lock-on
 * time, then steers towards the target stored at activation, and finally is spent and steers no
 * more. LogicalUpdate runs the base first and then the step for the current state. Contacts, water
 * and the hard time-out lead to the spent state. State, lock-on time and target are saved, while
 * the rocket's sound and trail are display only.
 */
#include "grubs/Payloads/HomingPayload.h"

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xmath/XMathATan2.h"
#include "xmath/XMatrix.h"

using namespace PayloadCommon;

namespace
{
constexpr GUID CLSID_HomingPayload = GetPayloadClassId(kPayload_HomingMissile);
constexpr const char* kRocket = "Fendle/Weapons/HomingRocket";
constexpr const char* kLockOn = "Fendle/Weapons/HomingLockOn";
// The length of one update in seconds, matching the 33 that LogicalUpdate returns. It turns
// per-second tweaks into amounts per update, so a turn rate of 3 becomes 0.099.
constexpr float kStep = 0.033f;
constexpr float kPi = 3.1415927410125732f;
constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kTwoPi = 6.2831854820251465f;
// Differences this small are left alone.
constexpr float kDeadBand = 0.00001f;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(HomingPayload, ProjectilePayload, XEntityClass, &CLSID_HomingPayload, &g_GameUnit)

void HomingPayload::Initialise()
{
    ProjectilePayload::Initialise();
    if (!IsSimulating())
    {
        m_pRocket = BaseSound::CreateChild(this, kRocket);
        if (m_pRocket)
            m_pRocket->SetTarget(GetHandle());
    }
    m_Words.m_State = kState_Coasting;
}

int32_t HomingPayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    // The base's update may have ended the flight, and a missile out of play must not lock on or
    // steer.
    if (!IsInPlay())
        return 33;
    // Only one branch runs per update, so steering begins on the update after lock-on. A spent
    // missile matches neither and is left to the base's physics.
    if (m_Words.m_State == kState_Coasting)
        CheckLockOn(uTime);
    else if (m_Words.m_State == kState_Homing)
        Steer();
    return 33;
}

uint32_t HomingPayload::SaveData(uint8_t* pDest)
{
    uint8_t* p = pDest;
    // These four fields make up the 16 bytes counted in the return value. LoadData reads them in
    // the same order, then hands the rest to the base.
    PutField(p, m_Words.m_State);
    PutField(p, m_Words.m_LockOnTime);
    PutField(p, m_Words.m_Target[0]);
    PutField(p, m_Words.m_Target[1]);
    return 16 + ProjectilePayload::SaveData(p);
}

uint32_t HomingPayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Words.m_State);
    GetField(p, m_Words.m_LockOnTime);
    GetField(p, m_Words.m_Target[0]);
    GetField(p, m_Words.m_Target[1]);
    return 16 + ProjectilePayload::LoadData(p);
}

void HomingPayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    Property::Register(&m_Words, reinterpret_cast<const uint8_t*>(&m_Words) + sizeof(m_Words));
}

HRESULT HomingPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    float fDelay = 0.0f;
    GetTweak("HomingDelay", fDelay);
    // The delay is in seconds and the clock in milliseconds: a drop at 10000 with a delay of 0.5
    // locks on at 10500. Fractions of a millisecond are cut off.
    m_Words.m_LockOnTime = rDrop.m_Time + static_cast<uint32_t>(static_cast<double>(fDelay) * 1000.0);
    m_Words.m_Target[0] = rDrop.m_Target[0];
    m_Words.m_Target[1] = rDrop.m_Target[1];
    // The trail belongs to powered flight, so it is held back until CheckLockOn attaches it.
    StopTrailEffect();
    m_Words.m_State = kState_Coasting;
    return hr;
}

// The blast started in the bursting step is left to play out, as the
// shell's is.
void HomingPayload::RemoveFromPlay()
{
    if (!IsSimulating() && m_pRocket)
        m_pRocket->Stop(0);
    ProjectilePayload::RemoveFromPlay();
}

// Leaves gravity alone. The callers that let the missile fly on restore it first, since lock-on
// had switched it off; OnContact need not, as the missile explodes at once.
void HomingPayload::Spend()
{
    m_Words.m_State = kState_Spent;
    if (!IsSimulating() && m_pRocket)
        m_pRocket->Stop(1);
}

// Running out of time does not explode the missile here; it loses its guidance and falls.
void HomingPayload::OnHardTimeOut()
{
    SetGravityFactor(1.0f);
    Spend();
}

void HomingPayload::OnEnterWater()
{
    SetGravityFactor(1.0f);
    Spend();
    BasePayload::OnEnterWater();
}

void HomingPayload::CheckLockOn(uint32_t uTime)
{
    if (uTime < m_Words.m_LockOnTime)
        return;
    // Gravity is off while homing, so it does not pull the missile away from the line to its
    // target. The facing is set before the first Steer, which turns on from the current angle.
    SetGravityFactor(0.0f);
    SetFlightFacing();
    if (!IsSimulating())
    {
        const XVector2f p = GetAvatarPosition();
        SoundMan::PlaySoundAt(kLockOn, p.x, p.y, 0, nullptr, nullptr);
        if (m_pRocket)
            m_pRocket->PlayAt(p.x, p.y, 0);
        AttachTrailEffect();
    }
    m_Words.m_State = kState_Homing;
}

float HomingPayload::DesiredAngle(float dx, float dy)
{
    // The angle of the line from the target to the missile, so a target to
    // the right wants pi and one straight above -pi/2.
    float fDesired = -XMath::ATan2(dx, dy) - kHalfPi;
    // Keeps the result above -pi and up to pi. A target straight below gives -pi - pi/2, which
    // becomes pi/2.
    if (fDesired <= -kPi)
        fDesired += kTwoPi;
    return fDesired;
}

float HomingPayload::TurnFor(float fDiff, float fMaxTurn)
{
    // Takes the shorter way round. From 3.0 to -3.0 the difference is -6.0, which becomes about
    // 0.283, and a limit of 0.1 then allows a turn of 0.1. One fold is enough for differences
    // smaller than three pi.
    if (fDiff >= kPi)
        fDiff -= kTwoPi;
    else if (fDiff <= -kPi)
        fDiff += kTwoPi;
    if (fDiff > kDeadBand)
        return fDiff < fMaxTurn ? fDiff : fMaxTurn;
    if (fDiff < kDeadBand)
        return fDiff > -fMaxTurn ? fDiff : -fMaxTurn;
    return 0.0f;
}

void HomingPayload::Steer()
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    float fTurn = 0.0f, fThrust = 0.0f, fMaxSpeed = 0.0f;
    GetTweak("MaxHomingTurnAngle", fTurn);
    GetTweak("HomingThrust", fThrust);
    GetTweak("MaxHomingSpeed", fMaxSpeed);
    const float fMaxTurn = static_cast<float>(static_cast<double>(fTurn) * static_cast<double>(kStep));
    fThrust = static_cast<float>(static_cast<double>(fThrust) * static_cast<double>(kStep));
    PhysicsAvatar& a = h.GetAvatar();
    const float fAngle = a.m_fAngle;
    const float dx = m_Words.m_Target[0] - a.m_vPos.x, dy = m_Words.m_Target[1] - a.m_vPos.y;
    const float fDesired = DesiredAngle(dx, dy);
    h.SetAngle(fAngle + TurnFor(fDesired - fAngle, fMaxTurn));
    // The push goes along the line to the target, whatever the nose does.
    XMatrix43f turn;
    turn.SetScale(1.0f, 1.0f, 1.0f);
    turn.RotateZ(fDesired);
    XVector3f row;
    turn.TransformVector(XVector3f{1.0f, 0.0f, 0.0f}, row);
    // The angle points from the target back to the missile, hence the minus signs. For a target to
    // the right it is pi, the row is (-1, 0) and the push goes to the right.
    a.AddImpulse({-fThrust * row.x, -fThrust * row.y});
    const float vx = a.m_vVel.x, vy = a.m_vVel.y;
    // Squares are compared to avoid a root. Past the limit the direction is kept and only the
    // length is cut: (6, 8) with a limit of 5 becomes (3, 4).
    if (vx * vx + vy * vy > fMaxSpeed * fMaxSpeed)
    {
        XVector3f v{vx, vy, 0.0f};
        v.Normalize();
        a.SetVelocity({v.x * fMaxSpeed, v.y * fMaxSpeed});
    }
}

void HomingPayload::OnContact(const PhysicsInteraction& rContact)
{
    const uint32_t uCategory = ContactCategory(rContact);
    // Other payloads and categories past the last border do not stop the missile, which keeps its
    // state and flies on.
    if (uCategory == kCat_Payload || uCategory > kCat_CavernBorderT)
        return;
    if (uCategory == kCat_ActiveGrub)
    {
        m_Ld.m_GraceSteps = 0;
        if (IsLaunchGrace())
            return;
    }
    // Steering and the rocket's sound end first; then the missile is put at the contact point, so
    // that it explodes there.
    Spend();
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
        h.SetPosition(rContact.m_vPoint);
    Explode();
    RemoveFromPlay();
}
