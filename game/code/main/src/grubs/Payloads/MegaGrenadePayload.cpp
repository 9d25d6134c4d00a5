/*
 * Drives the grenade by two absolute deadlines kept beside the current frame time. OnSettled sets
 * the blast time, LogicalUpdate compares it with the clock and calls Explode, and Explode clears
 * it and sets the reset time after which a later update takes the payload out of play. kNone marks
 * a deadline that is not set. Hum and smoke start only outside a simulation, so the three times
 * are all the state this class adds to the snapshot.
 */
#include "grubs/Payloads/MegaGrenadePayload.h"

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

using namespace PayloadCommon;

namespace
{
constexpr GUID CLSID_MegaGrenadePayload = GetPayloadClassId(kPayload_MegaGrenade);
constexpr const char* kHum = "Fendle/Weapons/MegaGrenadeHum";
constexpr const char* kSmoke = "MegaGrenadeSmokeFX";
} // namespace

QOR_IMPLEMENT_TASK_CLASS(MegaGrenadePayload, ProjectilePayload, XEntityClass, &CLSID_MegaGrenadePayload,
                         &g_GameUnit)

void MegaGrenadePayload::Initialise()
{
    ProjectilePayload::Initialise();
    m_Times.m_Blast = kNone;
    m_Times.m_Reset = kNone;
    m_pHum = BaseSound::CreateChild(this, kHum);
    m_nSmokeEffect = -1;
}

int32_t MegaGrenadePayload::LogicalUpdate(uint32_t uTime)
{
    // Stored before anything else, since OnSettled and Explode take no time argument and add their
    // delays to this value.
    m_Times.m_Frame = uTime;
    ProjectilePayload::LogicalUpdate(uTime);
    // kNone is the largest uint32_t, so an unset blast time is not reached by ordinary clock
    // values.
    if (IsInPlay() && uTime >= m_Times.m_Blast)
        Explode();
    // The comparison is strict: with a ResetDelay of 0 a blast in this step sets the reset time to
    // uTime, and the grenade leaves in the next step.
    if (IsInPlay() && m_Times.m_Reset < uTime)
        RemoveFromPlay();
    return 33;
}

uint32_t MegaGrenadePayload::SaveData(uint8_t* pDest)
{
    uint8_t* p = pDest;
    // LoadData reads the same three fields in the same order, and the 12 in both results is their
    // size.
    PutField(p, m_Times.m_Frame);
    PutField(p, m_Times.m_Blast);
    PutField(p, m_Times.m_Reset);
    return 12 + ProjectilePayload::SaveData(p);
}

uint32_t MegaGrenadePayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Times.m_Frame);
    GetField(p, m_Times.m_Blast);
    GetField(p, m_Times.m_Reset);
    return 12 + ProjectilePayload::LoadData(p);
}

void MegaGrenadePayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    Property::Register(&m_Times, reinterpret_cast<const uint8_t*>(&m_Times) + sizeof(m_Times));
}

HRESULT MegaGrenadePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XSUCCEEDED(hr))
        AttachTrailEffect();
    return hr;
}

// The smoke goes back to the pool whichever way the grenade leaves: one
// that settled and then sank or timed out never reached its blast. The
// times are cleared in a simulation too, so a pooled grenade starts afresh.
void MegaGrenadePayload::RemoveFromPlay()
{
    if (!IsSimulating() && m_pHum)
        m_pHum->Stop(1);
    m_Times.m_Blast = kNone;
    m_Times.m_Reset = kNone;
    StopEffect(m_nSmokeEffect);
    ProjectilePayload::RemoveFromPlay();
}

void MegaGrenadePayload::Explode()
{
    ProjectilePayload::Explode();
    uint32_t uDelay = 0;
    GetTweak("ResetDelay", uDelay);
    m_Times.m_Reset = m_Times.m_Frame + uDelay;
    QOR_CHECK(m_Times.m_Reset >= m_Times.m_Frame, "m_Ld.m_ResetTime >= m_Ld.m_FrameTime.Get()");
    // Without this the blast time would still lie in the past and each later step would explode
    // the grenade again.
    m_Times.m_Blast = kNone;
    if (IsSimulating())
        return;
    StopTrailEffect();
    StopEffect(m_nSmokeEffect);
    EndActivity();
    SetMeshVisible(false);
    // It stays where it blew, out of the simulation, until it leaves.
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
    {
        h.GetAvatar().SetVelocity({0.0f, 0.0f});
        h.SetElasticity(0.0f);
        h.Disable();
    }
}

void MegaGrenadePayload::OnSettled()
{
    const XVector2f p = GetAvatarPosition();
    if (!IsSimulating() && !IsBelowWater() && m_pHum)
        m_pHum->PlayAt(p.x, p.y, 0);
    uint32_t uDelay = 0;
    GetTweak("BlastDelay", uDelay);
    PlayTimedScene(*this, uDelay);
    // Settling at frame time 5000 with a BlastDelay of 1500 gives 6500. Settling once more sets
    // the time anew.
    m_Times.m_Blast = m_Times.m_Frame + uDelay;
    QOR_CHECK(m_Times.m_Blast >= m_Times.m_Frame, "m_Ld.m_BlastTime.Get() >= m_Ld.m_FrameTime.Get()");
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (!IsSimulating() && pEffects)
    {
        // An effect from an earlier settling is stopped first, because its index is overwritten
        // next.
        StopEffect(m_nSmokeEffect);
        m_nSmokeEffect = pEffects->CreateParticleEffect(kSmoke);
        if (m_nSmokeEffect != -1)
        {
            pEffects->AttachParticleEffect(m_nSmokeEffect, GetAvatar(), false);
            pEffects->StartParticleEffectAt(p.x, p.y, m_nSmokeEffect);
        }
    }
    BasePayload::OnSettled();
}
