/*
 * Gives the fused explosives what they add to the time bomb they derive from. The cluster and
 * scatter bombs share one macro body that wraps each time bomb operation and keeps two extra words
 * beside it, set on activation, counted down on update and read on contact. Dynamite instead
 * replaces the timer after the base has activated, then owns a fuse sound and a fire effect that
 * last until it explodes or leaves play. Grenade and EMP need no more here than their class
 * registration.
 */
#include "grubs/Payloads/FusedPayloads.h"

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

using namespace PayloadCommon;

namespace
{
// The id is computed from the payload kind at compile time, which ties the kind to its class. The
// EMP, served to no kind, does not get its id this way.
constexpr GUID CLSID_GrenadePayload = GetPayloadClassId(kPayload_Grenade);
constexpr GUID CLSID_ClusterBombPayload = GetPayloadClassId(kPayload_ClusterBomb);
constexpr GUID CLSID_ScatterBombPayload = GetPayloadClassId(kPayload_ScatterBomb);
constexpr GUID CLSID_DynamitePayload = GetPayloadClassId(kPayload_Dynamite);

constexpr const char* kDynamiteFuseSound = "Fendle/Weapons/DynamiteFuse";
constexpr const char* kDynamiteFire = "DynamiteFireFX";
} // namespace

QOR_IMPLEMENT_TASK_CLASS(GrenadePayload, TimeBombPayload, XEntityClass, &CLSID_GrenadePayload, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(EmpPayload, TimeBombPayload, XEntityClass, &CLSID_EmpPayload, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ClusterBombPayload, TimeBombPayload, XEntityClass, &CLSID_ClusterBombPayload, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ScatterBombPayload, TimeBombPayload, XEntityClass, &CLSID_ScatterBombPayload, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(DynamitePayload, TimeBombPayload, XEntityClass, &CLSID_DynamitePayload, &g_GameUnit)

// The cluster and scatter bombs ------------------------------------------------

void ChainBombWords::Activate(const PayloadDrop& rDrop)
{
    // A drop with payload index 0 starts at 0, one with index 1 starts at 2 and is back at 0 after
    // two updates.
    m_Countdown = rDrop.m_PayloadIndex != 0 ? kChainCountdown : 0;
    // Only -1 means that the drop had no fuse; a fuse time of 0 still counts as fused.
    m_Fused = rDrop.m_FuseTime != -1 ? 1 : 0;
}

// Writes the countdown, then the fused word, and leaves p behind them so that the caller can hand
// it straight to the base. Load has to mirror this order.
void ChainBombWords::Save(uint8_t*& p) const
{
    PutField(p, m_Countdown);
    PutField(p, m_Fused);
}

void ChainBombWords::Load(const uint8_t*& p)
{
    GetField(p, m_Countdown);
    GetField(p, m_Fused);
}

void ChainBombWords::Register() const
{
    // Registers the whole struct as one range, so a field added to it joins the range at once,
    // while Save, Load and kSize would have to be extended by hand.
    Property::Register(this, reinterpret_cast<const uint8_t*>(this) + sizeof(*this));
}

// Each body pairs the base operation with the one on m_Words. The words are reset on
// initialisation and filled only once the base activation succeeded, so a failed one leaves them
// as they were. In the snapshot they come before the base block: 8 bytes and then 153 make the
// 161. The update returns 33 whatever the base returned. BombContact gets the fused word, which is
// how a bomb and its bomblet can be treated differently on contact.
#define QOR_CHAIN_BOMB_BODY(Name, bBarrels)                                                                            \
    void Name::Initialise()                                                                                            \
    {                                                                                                                  \
        TimeBombPayload::Initialise();                                                                                 \
        m_Words.Reset();                                                                                               \
    }                                                                                                                  \
    int32_t Name::LogicalUpdate(uint32_t uTime)                                                                        \
    {                                                                                                                  \
        TimeBombPayload::LogicalUpdate(uTime);                                                                         \
        m_Words.CountDown();                                                                                           \
        return 33;                                                                                                     \
    }                                                                                                                  \
    uint32_t Name::SaveData(uint8_t* pDest)                                                                            \
    {                                                                                                                  \
        uint8_t* p = pDest;                                                                                            \
        m_Words.Save(p);                                                                                               \
        return ChainBombWords::kSize + TimeBombPayload::SaveData(p);                                                   \
    }                                                                                                                  \
    uint32_t Name::LoadData(const uint8_t* pSource)                                                                    \
    {                                                                                                                  \
        const uint8_t* p = pSource;                                                                                    \
        m_Words.Load(p);                                                                                               \
        return ChainBombWords::kSize + TimeBombPayload::LoadData(p);                                                   \
    }                                                                                                                  \
    void Name::RegisterProperties()                                                                                    \
    {                                                                                                                  \
        TimeBombPayload::RegisterProperties();                                                                         \
        m_Words.Register();                                                                                            \
    }                                                                                                                  \
    HRESULT Name::Activate(const PayloadDrop& rDrop)                                                                   \
    {                                                                                                                  \
        const HRESULT hr = TimeBombPayload::Activate(rDrop);                                                           \
        if (XSUCCEEDED(hr))                                                                                            \
            m_Words.Activate(rDrop);                                                                                   \
        return hr;                                                                                                     \
    }                                                                                                                  \
    void Name::OnContact(const PhysicsInteraction& rContact)                                                           \
    {                                                                                                                  \
        BombContact(rContact, m_Words.m_Fused != 0, bBarrels);                                                         \
    }

// The second argument goes to BombContact unchanged and is the only difference between the two
// generated bodies.
QOR_CHAIN_BOMB_BODY(ClusterBombPayload, true)
QOR_CHAIN_BOMB_BODY(ScatterBombPayload, false)

// Dynamite ---------------------------------------------------------------------

void DynamitePayload::Initialise()
{
    // The sound child is created once here and only played by Activate. An effect id of -1 stands
    // for no fire.
    TimeBombPayload::Initialise();
    m_pFuseSound = BaseSound::CreateChild(this, kDynamiteFuseSound);
    m_nFireEffect = -1;
}

// The grace count starts again every step: the dynamite never stops
// ignoring the grub that threw it.
int32_t DynamitePayload::LogicalUpdate(uint32_t uTime)
{
    TimeBombPayload::LogicalUpdate(uTime);
    // Set after the base update, so that 0 is the value left standing when the step ends.
    m_Ld.m_GraceSteps = 0;
    return 33;
}

// Replaces the timer after the base activation, then starts the sound, fire and animation. The
// countdown display follows the timer actually set, so dynamite without a fuse shows none.
HRESULT DynamitePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = TimeBombPayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // The entry's fuse, whatever the player chose.
    const uint32_t uDelay = ReadUnsigned("FuseDelayOverride");
    if (uDelay == kNoFuse)
        SetTimer(kNoTimer);
    else
    {
        // The fuse ends at an absolute time: dropped at 10000 with a delay of 5000, the timer
        // holds 15000. The check below notices a sum that wrapped around 32 bits, since such a sum
        // is smaller than the delay added.
        SetTimer(rDrop.m_Time + uDelay);
        QOR_CHECK(GetTimer() >= uDelay, "m_Ld.m_Timer.Get() >= FuseDelay");
    }
    ShowCountdown(GetTimer() != kNoTimer);
    // A simulated dynamite keeps its timer, set above, but gets no sound, fire or animation.
    if (IsSimulating())
        return hr;
    const XVector2f p = GetAvatarPosition();
    if (m_pFuseSound)
        m_pFuseSound->PlayAt(p.x, p.y, 0);
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
    {
        // The id is kept in the member because RemoveFromPlay needs it to stop the fire. Creation
        // can yield -1, and then nothing is started or attached.
        m_nFireEffect = pEffects->CreateParticleEffect(kDynamiteFire);
        if (m_nFireEffect != -1)
        {
            pEffects->StartParticleEffectAt(p.x, p.y, m_nFireEffect);
            // Started at the current position first, then attached to the avatar so that the fire
            // goes where the dynamite goes.
            pEffects->AttachParticleEffect(m_nFireEffect, GetAvatar(), false);
        }
    }
    PlayAnim("Fuse", false);
    return hr;
}

// Does nothing without a sound or when it is already silent, so Explode and RemoveFromPlay can
// both call it, in either order.
void DynamitePayload::StopFuseSound()
{
    if (m_pFuseSound && m_pFuseSound->IsPlaying())
        m_pFuseSound->Stop(1);
}

// Calls ProjectilePayload directly, passing over the time bomb's level. The fire is not stopped
// here; that is left to RemoveFromPlay.
void DynamitePayload::Explode()
{
    StopFuseSound();
    ProjectilePayload::Explode();
}

void DynamitePayload::RemoveFromPlay()
{
    // Sound and fire are stopped before the base takes the payload out of play, which also covers
    // dynamite that leaves without exploding.
    StopFuseSound();
    StopEffect(m_nFireEffect);
    TimeBombPayload::RemoveFromPlay();
}
