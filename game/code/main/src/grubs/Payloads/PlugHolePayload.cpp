/*
 * Runs the plug hole as a small state machine: Activate starts the fall, OnSettled begins the
 * draining, and LogicalUpdate files a water request in one step and collects its result in the
 * next. Each collection that brings water counts as one drain; the last leads through the finished
 * state to Pop. SetState is the common clean-up between states, and RemoveFromPlay gives back
 * whatever is still held. Sounds, effects and new labels are left out while simulating, but the
 * state fields still change, as they belong to the snapshot.
 */
#include "grubs/Payloads/PlugHolePayload.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PlacedPayloadStory.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

namespace
{
constexpr GUID CLSID_PlugHolePayload = GetPayloadClassId(kPayload_PlugHole);
constexpr float kRestThreshold = 0.003f;
constexpr char kDrainSound[] = "Fendle/Utilities/PlugHoleDrain";
constexpr char kPopSound[] = "Fendle/Utilities/PlugHolePop";


} // namespace

QOR_IMPLEMENT_TASK_CLASS(PlugHolePayload, ProjectilePayload, XEntityClass, &CLSID_PlugHolePayload, &g_GameUnit)

PlugHolePayload::PlugHolePayload()
{
    m_Pd.m_State = kState_Idle;
    m_Pd.m_DrainsLeft = 0;
    m_Pd.m_DrainRequest = -1;
    m_Pd.m_SwirlOn = 0;
}

PlugHolePayload::~PlugHolePayload()
{
    m_pDrainSound = nullptr;
}

void PlugHolePayload::Initialise()
{
    ProjectilePayload::Initialise();
    // Request, label and effect ids are cleared before SetState, whose clean-up would otherwise
    // act on whatever they held.
    m_Pd.m_DrainsLeft = 0;
    m_Pd.m_DrainRequest = -1;
    m_uLabel = kNoLabel;
    m_pDrainSound = BaseSound::CreateChild(this, kDrainSound);
    m_nSwirlEffect = m_nGoldenSparkles = -1;
    SetState(kState_Idle);
}

// States ---------------------------------------------------------------------------

void PlugHolePayload::StopDrainSound()
{
    if (!PayloadCommon::IsSimulating() && m_pDrainSound && m_pDrainSound->IsPlaying())
        m_pDrainSound->Stop(1);
}

// Stops the swirl but keeps its effect id, so that the next drain that brings water can start the
// same effect again. The flag is cleared in a simulation too, being saved state.
void PlugHolePayload::SwirlOff()
{
    if (!m_Pd.m_SwirlOn)
        return;
    m_Pd.m_SwirlOn = 0;
    if (!PayloadCommon::IsSimulating() && m_nSwirlEffect != -1)
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
            pEffects->StopParticleEffect(m_nSwirlEffect, false);
}

// A pending request is collected, so the water's slot is free again.
void PlugHolePayload::DropRequest()
{
    if (m_Pd.m_DrainRequest < 0)
        return;
    // The collected amount is ignored: the call is made just to end the request, and such water
    // does not count as a drain.
    if (DynamicWaterMan* pWater = DynamicWaterMan::GetInstance())
        pWater->CollectRemovedWater(static_cast<uint32_t>(m_Pd.m_DrainRequest));
    m_Pd.m_DrainRequest = -1;
}

void PlugHolePayload::RemoveLabel()
{
    if (m_uLabel != kNoLabel)
        GetGadgetHooks().RemoveWorldText(m_uLabel);
    m_uLabel = kNoLabel;
}

// Leaves the old state before the new one is written. No request is carried across a change, and
// the label survives only a change to draining.
void PlugHolePayload::SetState(int32_t nState)
{
    StopDrainSound();
    SwirlOff();
    if (nState != kState_Draining)
        RemoveLabel();
    DropRequest();
    m_Pd.m_State = nState;
}

void PlugHolePayload::UpdateLabel()
{
    if (PayloadCommon::IsSimulating())
        return;
    // Sixteen bytes are enough for any 32-bit number: at most 11 characters and the terminator.
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%d", static_cast<int32_t>(m_Pd.m_DrainsLeft));
    const XVector2f p = GetAvatarPosition();
    const float x = p.x, y = p.y + kLabelRaise;
    // An existing label only gets a new place and text; its colour stays the one chosen when it
    // was added.
    if (m_uLabel != kNoLabel)
    {
        GetGadgetHooks().UpdateWorldText(m_uLabel, x, y, szText);
        return;
    }
    uint32_t uColour = 0xFFFFFFFFu;
    const int32_t nTeam = GetOwnerTeam();
    // Owner teams 0 to 3 have a colour to look up; any other owner gets opaque white.
    if (nTeam >= 0 && nTeam < 4)
    {
        uint8_t aRgba[4] = {255, 255, 255, 255};
        MatchSpec::GetTeamColour(static_cast<uint32_t>(nTeam), aRgba);
        // Reorders the bytes from RGBA to ARGB: {255, 0, 0, 255}, an opaque red, becomes
        // 0xFFFF0000.
        uColour = (uint32_t(aRgba[3]) << 24) | (uint32_t(aRgba[0]) << 16) | (uint32_t(aRgba[1]) << 8) | aRgba[2];
    }
    // The world text holds 20 items; without room the label is asked for
    // again at the next draining step.
    m_uLabel = GetGadgetHooks().AddWorldText(x, y, szText, uColour);
}

// Ends the effect for good and resets the caller's id through the reference, so a second call does
// nothing.
void PlugHolePayload::StopEffect(int32_t& rId)
{
    if (rId == -1)
        return;
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
    {
        pEffects->StopParticleEffect(rId, true);
        pEffects->DestroyParticleEffect(rId);
    }
    rId = -1;
}

void PlugHolePayload::Pop()
{
    if (!PayloadCommon::IsSimulating())
    {
        const XVector2f p = GetAvatarPosition();
        SoundMan::PlaySoundAt(kPopSound, p.x, p.y, 0, nullptr, nullptr);
    }
    // RemoveFromPlay does not touch m_State, so the idle state has to be set here.
    SetState(kState_Idle);
    RemoveFromPlay();
}

// Activation -----------------------------------------------------------------------

HRESULT PlugHolePayload::Activate(const PayloadDrop& rDrop)
{
    // The base sets up the drop and the avatar first; if it fails, nothing of the plug hole's own
    // is created.
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    AvatarHandle& h = GetAvatar();
    h.SetRestThreshold(kRestThreshold);
    // These aspects hold for the launch; EndLaunchGrace replaces them with the entry's own.
    Postmaster::ClassifyAvatarForWeapons(h, "<EscapingPayload>");
    // Forgets the turn noted in an earlier use, so that the first drain of this one is noted.
    m_uDrainNotedTurn = ~0u;

    StoryHooks& story = GetStoryHooks();
    const uint32_t uStory = MakePayloadStory("PlugHoleRound");
    // The story is current only while its numbers are read. The current one is reset before the
    // release, so the hooks are not left on a released story.
    story.SetCurrent(uStory);
    float fHealth = 0.0f, fDrains = 0.0f;
    if (QOR_CHECK(story.GetNumber("InitialHealth", fHealth), "XSUCCEEDED(Result)"))
    {
        SetMaxHealth(static_cast<int32_t>(fHealth));
        SetHealth(static_cast<int32_t>(fHealth));
    }
    // A negative count becomes 0 before the cast, since converting a negative float to an unsigned
    // integer is undefined.
    if (QOR_CHECK(story.GetNumber("MaxDroplets", fDrains), "XSUCCEEDED(Result)"))
        m_Pd.m_DrainsLeft = fDrains > 0.0f ? static_cast<uint32_t>(fDrains) : 0u;
    story.SetCurrent(~0u);
    story.Release(uStory);

    // A plug hole placed at rest is started on its fall.
    PhysicsAvatar& a = h.GetAvatar();
    // Compares the squared speed, which saves a root: 0.00001 stands for a speed of about 0.0032.
    if (a.m_vVel.x * a.m_vVel.x + a.m_vVel.y * a.m_vVel.y < 0.00001f)
        a.SetVelocity({0.0f, -kStartFall});

    // Cleared before the new effect exists; with a flag left on, the SetState below would stop the
    // swirl just created.
    m_Pd.m_SwirlOn = 0;
    if (!PayloadCommon::IsSimulating())
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            const char* pszSwirl = ReadText("SwirlEffect");
            // Only created here; it is started when the first drain brings water.
            if (*pszSwirl)
                m_nSwirlEffect = pEffects->CreateParticleEffect(pszSwirl);
            if (GetOwnerGrub() >= 0 && GrubMan::IsScientist(GetOwnerGrub()))
            {
                m_nGoldenSparkles = pEffects->CreateParticleEffect("GoldenSparklesFX");
                if (m_nGoldenSparkles != -1)
                {
                    const XVector2f p = GetAvatarPosition();
                    pEffects->StopParticleEffect(m_nGoldenSparkles, true);
                    pEffects->StartParticleEffectAt(p.x, p.y, m_nGoldenSparkles);
                    pEffects->AttachParticleEffect(m_nGoldenSparkles, h, false);
                }
            }
        }
    // Comes last and also drops a label or request left from before this activation.
    SetState(kState_Falling);
    return hr;
}

void PlugHolePayload::UpdateAvatarData()
{
    ProjectilePayload::UpdateAvatarData();
    // The grace is read again at each refresh, so the pass bit is asked for only while it lasts.
    PlacedPayloadStory::MarkStandable(GetAvatar(), IsLaunchGrace());
}

void PlugHolePayload::EndLaunchGrace()
{
    ProjectilePayload::EndLaunchGrace();
    PlacedPayloadStory::ClassifyForWeapons(*this);
}

// Reached from the contact rules on land and from the falling state in water. The hard time-out is
// cancelled because it would explode the plug hole while it drains, and the label is shown at once
// instead of a step later.
void PlugHolePayload::OnSettled()
{
    ProjectilePayload::OnSettled();
    EndActivity();
    CancelHardTimeOut();
    SetState(kState_Draining);
    UpdateLabel();
}

// A plug hole that never settled explodes with the base's blast and goes without the pop sound.
void PlugHolePayload::OnHardTimeOut()
{
    Explode();
    RemoveFromPlay();
}

void PlugHolePayload::OnEnterWater()
{
    ProjectilePayload::OnEnterWater();
    SetState(kState_Idle);
    RemoveFromPlay();
}

// The water's slot of a pending request is given back on every way out of
// play, not only through the states (a recycled or timed-out plug hole
// would otherwise hold it for good).
void PlugHolePayload::RemoveFromPlay()
{
    // What the plug hole holds is released before the base takes it out of play. Pop has done part
    // of this already through SetState, so each helper here accepts having nothing left to
    // release.
    StopDrainSound();
    if (!PayloadCommon::IsSimulating())
    {
        StopEffect(m_nSwirlEffect);
        StopEffect(m_nGoldenSparkles);
    }
    m_Pd.m_SwirlOn = 0;
    RemoveLabel();
    DropRequest();
    ProjectilePayload::RemoveFromPlay();
}

// The update ----------------------------------------------------------------------

int32_t PlugHolePayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    // The base update may have taken the payload out of play, and then no state may act on it.
    if (!IsInPlay())
        return 33;
    AvatarHandle& h = GetAvatar();
    switch (m_Pd.m_State)
    {
    case kState_Idle:
        break;
    case kState_Falling:
        // Inside dynamic water it settles there; on land the contact rules
        // settle it.
        if (h.IsValid() && h.TestFlags(kAF_InWater))
            OnSettled();
        break;
    case kState_Draining: {
        // Damage is settled before the water, so a plug hole destroyed in this step pops without
        // collecting or filing a request as a drain.
        ApplyPendingDamage();
        if (GetHealth() <= 0)
        {
            Pop();
            break;
        }
        uint32_t uSpeed = 0;
        float fRadius = 0.0f;
        GetTweak("DrainSpeed", uSpeed);
        GetTweak("DrainRadius", fRadius);
        const bool bSimulating = PayloadCommon::IsSimulating();
        DynamicWaterMan* pWater = DynamicWaterMan::GetInstance();
        // This is the request filed in an earlier step. Its handle is forgotten right after the
        // collection, so that it is not collected twice.
        if (m_Pd.m_DrainRequest >= 0)
        {
            const uint32_t uRemoved =
                pWater ? pWater->CollectRemovedWater(static_cast<uint32_t>(m_Pd.m_DrainRequest)) : 0;
            m_Pd.m_DrainRequest = -1;
            if (uRemoved > 0)
            {
                PayloadCommon::NoteOncePerTurn(m_uDrainNotedTurn, "PlugHoleDrain");
                // Activity is registered only when water came and is ended by a dry step, so
                // waiting for water does not count as activity.
                RegisterActivity(static_cast<int32_t>(GameOptions::GetInterest("Payload")));
                const XVector2f p = GetAvatarPosition();
                if (!m_Pd.m_SwirlOn)
                {
                    // The flag follows the drains in a simulation too; only the effect is left
                    // out.
                    m_Pd.m_SwirlOn = 1;
                    if (!bSimulating && m_nSwirlEffect != -1)
                        if (EffectsMan* pEffects = EffectsMan::GetInstance())
                        {
                            pEffects->StopParticleEffect(m_nSwirlEffect, true);
                            pEffects->StartParticleEffectAt(p.x, p.y, m_nSwirlEffect);
                            pEffects->AttachParticleEffect(m_nSwirlEffect, h, false);
                        }
                }
                // Started only when silent, so that a steady flow does not restart the sound at
                // each step.
                if (!bSimulating && m_pDrainSound && !m_pDrainSound->IsPlaying())
                    m_pDrainSound->PlayAt(p.x, p.y, 0);
                // Starting from 3, the first two drains leave 2 and 1, and the third finishes. A
                // count of 0 also finishes at its first drain, and the unsigned value never wraps
                // below zero.
                if (m_Pd.m_DrainsLeft >= 2)
                    --m_Pd.m_DrainsLeft;
                else
                {
                    StopDrainSound();
                    // Written directly, not through SetState, so the swirl and the label stay
                    // until Pop in the next step.
                    m_Pd.m_State = kState_Finished;
                }
            }
            else
            {
                // A dry step: the swirl and the sound stop, the requests go on.
                EndActivity();
                StopDrainSound();
                SwirlOff();
            }
        }
        // The water is not the computer player's to change in a trial: a
        // simulated plug hole files no request.
        if (!bSimulating && pWater && uSpeed > 0)
        {
            const XVector2f p = GetAvatarPosition();
            const uint32_t uHandle = pWater->RequestRemoveWater(uSpeed, fRadius, p.x, p.y);
            // The water answers ~0u when it takes no request; this becomes -1, the mark for none,
            // and the next step tries again.
            m_Pd.m_DrainRequest = uHandle == ~0u ? -1 : static_cast<int32_t>(uHandle);
        }
        UpdateLabel();
        break;
    }
    case kState_Finished:
        UpdateLabel();
        // A request filed in the finishing step may still be pending; Pop collects it through
        // SetState.
        Pop();
        break;
    default:
        QOR_CHECK(false, "PlugHole in unknown state!");
        break;
    }
    return 33;
}

// The shared code reads the hooks' current story, so the given one is current just for that call.
// Shock damage only becomes pending here and is taken from the health by a draining step.
bool PlugHolePayload::ApplyStory(StoryId Story)
{
    StoryHooks& story = GetStoryHooks();
    story.SetCurrent(Story);
    PlacedPayloadStory::ApplyShockPushAndBuff(*this);
    story.SetCurrent(~0u);
    return true;
}

// Snapshots -------------------------------------------------------------------------

uint32_t PlugHolePayload::SaveData(uint8_t* pDest)
{
    // The fields are written one by one, 4 + 4 + 4 + 1 = 13 bytes, because a copy of the whole
    // struct would bring its padding along. LoadData must read them in the same order.
    uint8_t* p = pDest;
    PayloadCommon::PutField(p, m_Pd.m_State);
    PayloadCommon::PutField(p, m_Pd.m_DrainsLeft);
    PayloadCommon::PutField(p, m_Pd.m_DrainRequest);
    *p++ = m_Pd.m_SwirlOn;
    ProjectilePayload::SaveData(p);
    return kSnapshotSize;
}

uint32_t PlugHolePayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    PayloadCommon::GetField(p, m_Pd.m_State);
    PayloadCommon::GetField(p, m_Pd.m_DrainsLeft);
    PayloadCommon::GetField(p, m_Pd.m_DrainRequest);
    m_Pd.m_SwirlOn = *p++;
    // The base's block starts right after the 13 own bytes.
    ProjectilePayload::LoadData(p);
    return kSnapshotSize;
}

// The label's item belonged to the state before the load: it goes, and the
// next draining step asks for a new one.
void PlugHolePayload::PostLoad()
{
    ProjectilePayload::PostLoad();
    RemoveLabel();
}

void PlugHolePayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    // The range ends one byte past the swirl flag and leaves out the padding behind it. It relies
    // on PlugData keeping the state first and the flag last.
    Property::Register(&m_Pd.m_State, &m_Pd.m_SwirlOn + 1);
}
