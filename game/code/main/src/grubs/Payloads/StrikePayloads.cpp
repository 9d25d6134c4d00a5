/*
 * Brings three kinds of strike payload into play and takes the meteor out again. Each Activate
 * runs the base class first and acts only on success; the air and napalm strikes then ask the
 * payload watcher whether this was the last bomb expected, and only that one makes the
 * announcement. The meteor instead owns one particle effect, held by handle from StartFireTrail
 * until StopFireTrail, and both its contact and its water entry end in RemoveFromPlay, which gives
 * the effect back. Sound, speech and trail are skipped while the computer player simulates.
 */
#include "grubs/Payloads/StrikePayloads.h"

#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PayloadWatcher.h"
#include "xbase/XDebug.h"

namespace
{
constexpr GUID CLSID_AirStrikePayload = GetPayloadClassId(kPayload_AirStrike);
constexpr GUID CLSID_DoomsdayPayload = GetPayloadClassId(kPayload_Doomsday);
constexpr GUID CLSID_NapalmStrikePayload = GetPayloadClassId(kPayload_NapalmStrike);

constexpr char kStrikeLine[] = "Airstrike";

using namespace PayloadCommon;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(AirStrikePayload, ProjectilePayload, XEntityClass, &CLSID_AirStrikePayload, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(NapalmStrikePayload, TimeBombPayload, XEntityClass, &CLSID_NapalmStrikePayload,
                         &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(DoomsdayPayload, ProjectilePayload, XEntityClass, &CLSID_DoomsdayPayload, &g_GameUnit)

bool StrikeAnnouncement::IsLastOfStrike(const BasePayload& rPayload)
{
    // Callers ask after the base Activate, so the count already includes this payload: with five
    // expected, the first four see 1 to 4 and stay quiet, and the fifth sees 5.
    const PayloadWatcher* pWatcher = rPayload.GetWatcher();
    return pWatcher && pWatcher->GetDeployedPayloadCount() == pWatcher->GetExpectedPayloadCount();
}

void StrikeAnnouncement::AnnounceNearest(const char* pszSound, float x, float y)
{
    if (IsSimulating())
        return;
    SoundMan::PlaySound(pszSound);
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->NearestGrubSays(x, y, kStrikeLine);
}

// The air strike ------------------------------------------------------------

HRESULT AirStrikePayload::Activate(const PayloadDrop& rDrop)
{
    // The base must run before IsLastOfStrike, or the deployed count would still lack this bomb.
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr) || !StrikeAnnouncement::IsLastOfStrike(*this) || IsSimulating())
        return hr;
    SoundMan::PlaySound(StrikeAnnouncement::kAirStrikeSound);
    GrubGroupMan* pSpeech = GrubGroupMan::GetInstance();
    BaseTurnStats* pStats = BaseTurnStats::GetInstance();
    // The speaker is the grub whose index the turn stats hold, not the one nearest the drop as in
    // the napalm strike. If either object is absent the sound still plays and only the line is
    // lost.
    if (pSpeech && pStats)
        pSpeech->Say(static_cast<int32_t>(pStats->GetGrubIndex()), kStrikeLine);
    return hr;
}

// The napalm strike ----------------------------------------------------------

HRESULT NapalmStrikePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = TimeBombPayload::Activate(rDrop);
    // No simulation test is needed here because AnnounceNearest makes its own.
    if (XSUCCEEDED(hr) && StrikeAnnouncement::IsLastOfStrike(*this))
        StrikeAnnouncement::AnnounceNearest(StrikeAnnouncement::kNapalmSound, rDrop.m_Position[0], rDrop.m_Position[1]);
    return hr;
}

// The meteor ----------------------------------------------------------------

void DoomsdayPayload::Initialise()
{
    ProjectilePayload::Initialise();
    // -1 marks that no effect is held; StartFireTrail creates one only in that state.
    m_nFireTrailEffect = -1;
}

HRESULT DoomsdayPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    AttachTrailEffect();
    StartFireTrail();
    return hr;
}

void DoomsdayPayload::RemoveFromPlay()
{
    // The trail is given back while the meteor is still in play, before the base's removal runs.
    if (!IsSimulating())
        StopFireTrail();
    ProjectilePayload::RemoveFromPlay();
}

void DoomsdayPayload::StartFireTrail()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (IsSimulating() || !pEffects)
        return;
    // A handle still held is used again, so a second start without a stop between them creates no
    // second effect.
    if (m_nFireTrailEffect == -1)
    {
        const char* pszName = ReadText("FireTrailEffect");
        if (*pszName)
            m_nFireTrailEffect = pEffects->CreateParticleEffect(pszName);
    }
    // Still -1 here when the item names no trail effect; the meteor then flies without one.
    if (m_nFireTrailEffect == -1)
        return;
    // The start position is only a placeholder: the attach or bind below ties the effect to the
    // avatar or to the mesh's locator.
    pEffects->StartParticleEffectAt(0.0f, 0.0f, m_nFireTrailEffect);
    const XString locator = ReadText("FireTrailLocator");
    if (locator.IsEmpty())
        pEffects->AttachParticleEffect(m_nFireTrailEffect, GetAvatar(), false);
    // A locator with no shown mesh to carry it leaves the trail started
    // where it is, neither bound nor following: every payload owns a mesh
    // entity, but one whose item names no mesh has no instance, and binding
    // to it would mark the trail bound to nothing.
    else if (GetMesh() && GetMesh()->GetView())
        pEffects->BindEffect(m_nFireTrailEffect, GetMesh(), locator);
}

void DoomsdayPayload::StopFireTrail()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    // Returning when nothing is held makes a repeated stop harmless.
    if (IsSimulating() || m_nFireTrailEffect == -1)
        return;
    // The check's result also gates the teardown, so a handle outside 0 to kMaxParticleEffects - 1
    // never reaches the effects manager.
    if (QOR_CHECK(m_nFireTrailEffect >= 0 && m_nFireTrailEffect < EffectsMan::kMaxParticleEffects,
                  "(ParticleID<kMaxParticleEffects) && \"Invalid Particle Handle\"") &&
        pEffects)
    {
        if (BaseParticleEffect* p = pEffects->GetEffect(m_nFireTrailEffect))
            p->Kill();
        pEffects->DetachParticleEffect(m_nFireTrailEffect);
        pEffects->DestroyParticleEffect(m_nFireTrailEffect);
    }
    // Reset even when the teardown was skipped, so the next activation asks for a new effect
    // instead of using a stale handle.
    m_nFireTrailEffect = -1;
}

// The meteor's own contact rule replaces the base's: it bursts on land,
// grubs (the active one too) and obstacles, and passes everything else.
void DoomsdayPayload::OnContact(const PhysicsInteraction& rContact)
{
    switch (ContactCategory(rContact))
    {
    case kCat_Landscape:
    case kCat_Grub:
    case kCat_Obstacle:
    case kCat_ActiveGrub:
        // The move comes before Explode, so the meteor stands at the contact point when it goes
        // off.
        GetAvatar().SetPosition(rContact.m_vPoint);
        Explode();
        RemoveFromPlay();
        break;
    default:
        break;
    }
}

void DoomsdayPayload::OnEnterWater()
{
    ProjectilePayload::OnEnterWater();
    // Water calls no Explode here; the removal also stops the trail, since it is this class's own
    // override.
    RemoveFromPlay();
}
