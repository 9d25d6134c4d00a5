/*
 * Adds a blast effect, a trail effect and a spin by facing to the base payload. Each effect is
 * held by an id, with -1 for none, and effects are neither started nor ended while simulating.
 * Explode starts the blast; RemoveFromPlay kills the trail but lets the blast fade, while PostLoad
 * kills both.
 */
#include "grubs/Payloads/ProjectilePayload.h"

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ProjectilePayload, BasePayload, XEntityClass, &CLSID_ProjectilePayload, &g_GameUnit)

namespace
{
bool IsSimulating()
{
    return WorldIsSimulating();
}
} // namespace

void ProjectilePayload::Initialise()
{
    BasePayload::Initialise();
    // A simulation keeps the ids, as resetting them would lose hold of effects that are still
    // running.
    if (!IsSimulating())
    {
        m_nBlastEffect = -1;
        m_nTrailEffect = -1;
    }
}

int32_t ProjectilePayload::LogicalUpdate(uint32_t uTime)
{
    BasePayload::LogicalUpdate(uTime);
    return 33;
}

void ProjectilePayload::PostLoad()
{
    // Effects from before the load do not belong to the restored state, so both are killed
    // outright.
    StopTrailEffect();
    StopBlastEffect();
    BasePayload::PostLoad();
}

HRESULT ProjectilePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = BasePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    float fSpin = 0.0f;
    GetTweak("Spin", fSpin);
    AvatarHandle& h = GetAvatar();
    // Only facing 1 gets the negated tweak here; for the other facing the spin stays as the base
    // left it. A missing "Spin" counts as 0.
    if (rDrop.m_Facing == 1 && h.IsValid())
        h.GetAvatar().m_fSpin = -fSpin;
    return hr;
}

// The blast started in this step would be killed before it is ever drawn
// (an impact shell explodes and leaves play in one step): it is left to play
// out instead.
void ProjectilePayload::RemoveFromPlay()
{
    if (!IsSimulating())
    {
        StopTrailEffect();
        ReleaseBlastEffect();
    }
    BasePayload::RemoveFromPlay();
}

void ProjectilePayload::Explode()
{
    BasePayload::Explode();
    // Below the water the base's explosion still happens, but without the blast effect.
    if (!IsSimulating() && !IsBelowWater())
        PlayBlastEffect();
}

void ProjectilePayload::PlayBlastEffect()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (IsSimulating() || !pEffects)
        return;
    XString name;
    GetTweak("BlastEffect", name);
    if (name.IsEmpty())
        return;
    m_nBlastEffect = pEffects->CreateParticleEffect(name);
    const XVector2f p = GetAvatarPosition();
    pEffects->StartParticleEffectAt(p.x, p.y, m_nBlastEffect);
}

void ProjectilePayload::AttachTrailEffect()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (IsSimulating() || !pEffects)
        return;
    // A trail created earlier is used again, so repeated calls restart it and do not create more.
    // Without a "TrailEffect" the id stays -1 and the method ends.
    if (m_nTrailEffect == -1)
    {
        XString name;
        GetTweak("TrailEffect", name);
        if (!name.IsEmpty())
            m_nTrailEffect = pEffects->CreateParticleEffect(name);
    }
    if (m_nTrailEffect == -1)
        return;
    // The origin is only a starting point: the trail then follows the mesh's locator when one is
    // named, or else the avatar.
    pEffects->StartParticleEffectAt(0.0f, 0.0f, m_nTrailEffect);
    XString locator;
    GetTweak("TrailLocator", locator);
    if (!locator.IsEmpty())
    {
        if (GetMesh())
            pEffects->BindEffect(m_nTrailEffect, GetMesh(), locator);
    }
    else
        pEffects->AttachParticleEffect(m_nTrailEffect, GetAvatar(), false);
}

void ProjectilePayload::StopEffect(int32_t& rId)
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (IsSimulating() || rId == -1)
        return;
    // The range is checked before the id is looked up. The id is reset below even when the check
    // fails, so a bad one is not tried again.
    if (QOR_CHECK(rId >= 0 && rId < EffectsMan::kMaxParticleEffects,
                  "(ParticleID<kMaxParticleEffects) && \"Invalid Particle Handle\"") &&
        pEffects)
    {
        if (BaseParticleEffect* p = pEffects->GetEffect(rId))
            p->Kill();
        pEffects->DetachParticleEffect(rId);
        pEffects->DestroyParticleEffect(rId);
    }
    rId = -1;
}

void ProjectilePayload::StopBlastEffect()
{
    StopEffect(m_nBlastEffect);
}

void ProjectilePayload::StopTrailEffect()
{
    StopEffect(m_nTrailEffect);
}

// Unlike StopEffect, this only ends the emission and discards the effect, so particles already in
// the air can play out. The id is given up at once, and the payload no longer controls the blast.
void ProjectilePayload::ReleaseBlastEffect()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (IsSimulating() || m_nBlastEffect == -1)
        return;
    if (QOR_CHECK(m_nBlastEffect >= 0 && m_nBlastEffect < EffectsMan::kMaxParticleEffects,
                  "(ParticleID<kMaxParticleEffects) && \"Invalid Particle Handle\"") &&
        pEffects)
    {
        if (BaseParticleEffect* p = pEffects->GetEffect(m_nBlastEffect))
            p->StopEmitting();
        pEffects->DiscardParticleEffect(m_nBlastEffect);
    }
    m_nBlastEffect = -1;
}

void ProjectilePayload::SinkSlowly()
{
    // Names the base's handler directly, so a derived class's own OnEnterWater does not run. The
    // velocity is cleared afterwards, and the payload sinks from rest at half gravity.
    BasePayload::OnEnterWater();
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
        h.GetAvatar().SetVelocity({0.0f, 0.0f});
    SetGravityFactor(0.5f);
}
