/*
 * Runs two strike payloads that survive their first hits and end once an impact budget is spent.
 * Activation goes through the projectile base, then a shared helper, then each kind's own sensor
 * bits and counters. After that the physics contacts drive the state, while the updates undo or
 * age what the contacts set: the burrowing flag in one, the struck-grub countdowns in the other.
 * Counters and random draws advance whether or not the payload is simulating, but sounds,
 * particles and the burrow's crater are left out when it is. Both finish with an explosion
 * followed by removal from play.
 */
#include "grubs/Payloads/HeavyPayloads.h"

#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/StrikePayloads.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"

using namespace PayloadCommon;

namespace
{
constexpr GUID CLSID_BunkerBusterPayload = GetPayloadClassId(kPayload_BunkerBuster);
constexpr GUID CLSID_MonolithPayload = GetPayloadClassId(kPayload_Monolith);

constexpr char kStrikeSound[] = "SoundBankMisc_AIRSTRIKE";
constexpr char kWhistle[] = "Fendle/Weapons/BunkerBusterWhistle";
constexpr char kDrill[] = "Fendle/Weapons/BunkerBusterDrill";
constexpr char kGroan[] = "Fendle/Weapons/MonolithLaunch";
constexpr char kImpactSound[] = "Fendle/Weapons/MonolithImpact";
constexpr float kHalfPi = 1.5707963705062866f;
// The monolith's categories past the payload sensor's: its own sensor tells
// gravestones, crates and mines apart.
constexpr uint32_t kMonolithCat_Gravestone = 6;
constexpr uint32_t kMonolithCat_Crate = 7;
// Its splash is the large one, and its sound is always the hard one.
constexpr float kMonolithSplashSpeed = 15.0f;

// A null sound counts as silent. Simulating payloads create no sounds, so their pointers stay null
// and callers can ask without a check of their own.
bool IsPlaying(BaseSound* pSound)
{
    return pSound && pSound->IsPlaying();
}

// What both do on activation after the projectile's: their own sensor with
// nothing in either set (each kind sets its own), no turning, the strike's
// announcement and their box.
void ActivateHeavy(BasePayload& rPayload, const char* pszSensor, const PayloadDrop& rDrop, float fWidth,
                   float fHeight)
{
    AvatarHandle& h = rPayload.GetAvatar();
    h.SetSensor(pszSensor);
    h.SetCategoryBitsA(0);
    h.SetCategoryBitsB(0);
    h.SetMomentOfInertia(-1.0f);
    StrikeAnnouncement::AnnounceNearest(kStrikeSound, rDrop.m_Position[0], rDrop.m_Position[1]);
    h.SetExtents(fWidth, fHeight);
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(BunkerBusterPayload, ProjectilePayload, XEntityClass, &CLSID_BunkerBusterPayload,
                         &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(MonolithPayload, ProjectilePayload, XEntityClass, &CLSID_MonolithPayload, &g_GameUnit)

// The bunker buster ------------------------------------------------------------

void BunkerBusterPayload::Initialise()
{
    ProjectilePayload::Initialise();
    // An id of -1 means no effect is held, and Activate creates one only when it finds that value.
    m_nDrillEffect = -1;
    m_bDrillOn = false;
    if (!IsSimulating())
    {
        m_pWhistle = BaseSound::CreateChild(this, kWhistle);
        m_pDrill = BaseSound::CreateChild(this, kDrill);
        for (BaseSound* pSound : {m_pWhistle.Get(), m_pDrill.Get()})
            if (pSound)
                pSound->SetTarget(GetHandle());
    }
}

HRESULT BunkerBusterPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    // A failed base activation returns before the sensor, the announcement or a sound is touched.
    if (XFAILED(hr))
        return hr;
    ActivateHeavy(*this, "PayloadBunkerBusterSensor", rDrop, ReadFloat("CollisionWidth"),
                  ReadFloat("CollisionHeight"));
    const bool bSimulating = IsSimulating();
    if (!bSimulating && m_pWhistle)
        m_pWhistle->Play(0);
    // The counters start over with each activation, so contacts from an earlier flight do not eat
    // into this one's budget.
    m_Bd.m_LandContacts = 0;
    m_Bd.m_MaxLandContacts = ReadUnsigned("MaxNumBounces");
    m_Bd.m_Burrowing = 0;
    m_bDrillOn = false;
    AvatarHandle& h = GetAvatar();
    // This has to come after ActivateHeavy, which clears both sets. The mask is one bit per
    // category, as the monolith's shifts show, so 0x1FF takes in categories 0 to 8. OnContact then
    // decides which of them matter.
    h.SetCategoryBitsA(0x1FF);
    h.SetCategoryBitsB(0);
    // An effect id still held is used again; creating another here would overwrite it and lose the
    // first.
    if (!bSimulating && m_nDrillEffect == -1)
    {
        const char* pszEffect = ReadText("BurrowEffect");
        if (EffectsMan* pEffects = EffectsMan::GetInstance(); pEffects && *pszEffect)
            m_nDrillEffect = pEffects->CreateParticleEffect(pszEffect);
    }
    return hr;
}

int32_t BunkerBusterPayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    // A burrow's zero gravity lasts until this update.
    SetGravityFactor(ReadFloat("GravityFactor"));
    if (!IsSimulating())
    {
        // The flag was set by Burrow if land was drilled since the last update. While it is set
        // the drill's sound and effect run and the whistle is silent; otherwise the reverse. It
        // must be read here, before the end of the update clears it.
        if (m_Bd.m_Burrowing)
        {
            if (!m_bDrillOn)
                StartDrillEffect();
            if (m_pDrill && !m_pDrill->IsPlaying())
                m_pDrill->Play(0);
            if (IsPlaying(m_pWhistle.Get()))
                m_pWhistle->Stop(0);
        }
        else
        {
            if (IsPlaying(m_pDrill.Get()))
                m_pDrill->Stop(0);
            // IsInPlay keeps the whistle from starting again once the payload has been removed,
            // for instance by the base's update just above.
            if (m_pWhistle && !m_pWhistle->IsPlaying() && IsInPlay())
                m_pWhistle->Play(0);
            if (m_bDrillOn)
                StopDrillEffect();
        }
    }
    // Burrowing has to be earned again by a new land contact before the next update, so the
    // payload returns to falling as soon as it comes out of the land.
    m_Bd.m_Burrowing = 0;
    return 33;
}

uint32_t BunkerBusterPayload::SaveData(uint8_t* pDest)
{
    // The fields are written one by one, 4 + 4 + 1 = 9 bytes, so the padding at the end of the
    // struct stays out of the snapshot. LoadData must read them in the same order, and the base's
    // block follows directly.
    uint8_t* p = pDest;
    PutField(p, m_Bd.m_LandContacts);
    PutField(p, m_Bd.m_MaxLandContacts);
    *p++ = m_Bd.m_Burrowing;
    return kOwnSize + ProjectilePayload::SaveData(p);
}

uint32_t BunkerBusterPayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Bd.m_LandContacts);
    GetField(p, m_Bd.m_MaxLandContacts);
    m_Bd.m_Burrowing = *p++ != 0;
    return kOwnSize + ProjectilePayload::LoadData(p);
}

void BunkerBusterPayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    // The range ends at kOwnSize rather than sizeof, which would take in the padding after the
    // single burrowing byte.
    Property::Register(&m_Bd, reinterpret_cast<const uint8_t*>(&m_Bd) + kOwnSize);
}

void BunkerBusterPayload::RemoveFromPlay()
{
    StopEffect(m_nDrillEffect);
    m_bDrillOn = false;
    if (!IsSimulating())
    {
        for (BaseSound* pSound : {m_pWhistle.Get(), m_pDrill.Get()})
            if (pSound)
                pSound->Stop(0);
        StopBlastEffect();
        StopTrailEffect();
    }
    ProjectilePayload::RemoveFromPlay();
}

// Coming to rest sets it off even when some of the contact budget is left.
void BunkerBusterPayload::OnSettled()
{
    ExplodeAndLeave();
}

void BunkerBusterPayload::ExplodeAndLeave()
{
    Explode();
    RemoveFromPlay();
}

void BunkerBusterPayload::OnContact(const PhysicsInteraction& rContact)
{
    switch (ContactCategory(rContact))
    {
    case kCat_Landscape: {
        // The contact is counted before it is compared. With a budget of 2, contacts 1 and 2
        // burrow and the third explodes; with a budget of 0 the first one does.
        ++m_Bd.m_LandContacts;
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        const XVector2f& p = rContact.m_vPoint;
        // Land is hard if the whole landscape is indestructible or just the pixel under the
        // contact point is. With no landscape nothing counts as hard, and the budget and the
        // round's own setting decide.
        const bool bHard = pLand && (pLand->IsIndestructible() ||
                                     pLand->IsIndestructiblePixel(pLand->WorldToPixelX(p.x), pLand->WorldToPixelY(p.y)));
        if (m_Bd.m_LandContacts <= m_Bd.m_MaxLandContacts && !bHard && !GetStrikeHooks().IsTerrainIndestructible())
        {
            Burrow();
            return;
        }
        m_Bd.m_Burrowing = 0;
        ExplodeAndLeave();
        return;
    }
    case kCat_Grub:
    case kCat_Obstacle:
    case kCat_ActiveGrub:
        if (!IsSimulating() && IsPlaying(m_pDrill.Get()))
            m_pDrill->Stop(0);
        m_Bd.m_Burrowing = 0;
        // The payload is moved to the point of contact so that the explosion is centred on what it
        // hit. The land case above explodes where the payload already stands.
        GetAvatar().SetPosition(rContact.m_vPoint);
        ExplodeAndLeave();
        return;
    default:
        return;
    }
}

// Works only on the state between two updates: LogicalUpdate puts gravity back and clears the
// flag, so a long tunnel is a chain of separate contacts, each cutting its own crater and setting
// the slow descent again.
void BunkerBusterPayload::Burrow()
{
    const float fRadius = ReadFloat("BurrowGougeRadius");
    m_Bd.m_Burrowing = 1;
    AvatarHandle& h = GetAvatar();
    if (!IsSimulating())
    {
        // The crater is centred on the payload, not on the contact point. A simulating payload
        // burrows with the same motion but leaves the landscape as it is.
        const XVector2f p = h.GetAvatar().m_vPos;
        if (BaseLandscape* pLand = BaseLandscape::GetInstance())
            pLand->CutCrater(p.x, p.y, fRadius);
        if (m_pDrill && !m_pDrill->IsPlaying())
            m_pDrill->Play(0);
    }
    h.GetAvatar().SetVelocity({0.0f, -0.5f});
    SetWindFactor(0.0f);
    SetGravityFactor(0.0f);
}

void BunkerBusterPayload::StartDrillEffect()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    // With no effect to start, m_bDrillOn stays false, so a later burrowing update simply asks
    // again.
    if (IsSimulating() || !pEffects || m_nDrillEffect == -1)
        return;
    const XVector2f p = GetAvatar().GetAvatar().m_vPos;
    pEffects->StartParticleEffectAt(p.x, p.y, m_nDrillEffect);
    pEffects->AttachParticleEffect(m_nDrillEffect, GetAvatar(), false);
    m_bDrillOn = true;
}

void BunkerBusterPayload::StopDrillEffect()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    // The effect is stopped but its id is kept, so the next burrow can start the same one.
    if (pEffects && m_nDrillEffect != -1)
        pEffects->StopParticleEffect(m_nDrillEffect, false);
    m_bDrillOn = false;
}

// The monolith -------------------------------------------------------------------

void MonolithPayload::Initialise()
{
    ProjectilePayload::Initialise();
    m_anDust[0] = m_anDust[1] = -1;
    if (!IsSimulating())
    {
        // Unlike the bunker buster's sounds these get no target; the position is passed each time
        // they are played.
        m_pGroan = BaseSound::CreateChild(this, kGroan);
        m_pImpact = BaseSound::CreateChild(this, kImpactSound);
    }
    for (uint32_t i = 0; i < kMaxHits; ++i)
    {
        m_Md.m_Hits[i].Invalidate();
        m_Md.m_Countdowns[i] = 0;
    }
}

// The groan's jitter draws from the payload's own stream, which its image
// carries, so a monolith loaded from a snapshot groans when it would have.
void MonolithPayload::ScheduleGroan(uint32_t uFrom)
{
    // The remainder is 0 to 3999, so a groan falls due 2000 to 5999 after uFrom. From 10000, a
    // draw of 4500 leaves 500 and gives 12500.
    m_Md.m_NextGroan = uFrom + 2000 + NextRandom() % 4000;
}

HRESULT MonolithPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    ActivateHeavy(*this, "PayloadMonolithSensor", rDrop, ReadFloat("CollisionWidth"), ReadFloat("CollisionHeight"));
    m_afOrientation[0] = 0.0f;
    m_afOrientation[1] = kHalfPi;
    m_afOrientation[2] = 0.0f;
    AvatarHandle& h = GetAvatar();
    // Land and obstacles go into set A here, after ActivateHeavy has emptied both sets.
    h.SetCategoryBitsA((1u << kCat_Landscape) | (1u << kCat_Obstacle));
    h.SetCategoryBitsB(0);
    const XVector2f p = h.GetAvatar().m_vPos;
    if (!IsSimulating() && m_pGroan)
        m_pGroan->PlayAt(p.x, p.y, 0);
    // The first groan has just been played, so this times the second. It runs when simulating too,
    // because skipping the draw would shift the later numbers of the payload's random stream.
    ScheduleGroan(rDrop.m_Time);
    m_Md.m_Impacts = 0;
    m_Md.m_MaxImpacts = ReadUnsigned("MaxNumBounces");
    if (!IsSimulating())
    {
        const char* pszDust = ReadText("DustCloudEffect");
        EffectsMan* pEffects = EffectsMan::GetInstance();
        for (int32_t& rDust : m_anDust)
            if (pEffects && *pszDust && rDust == -1)
                rDust = pEffects->CreateParticleEffect(pszDust);
    }
    // Grubs struck in an earlier flight must not be spared in this one.
    for (uint32_t i = 0; i < kMaxHits; ++i)
    {
        m_Md.m_Hits[i].Invalidate();
        m_Md.m_Countdowns[i] = 0;
    }
    return hr;
}

int32_t MonolithPayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    // A time of 0 means no groan has been scheduled.
    if (m_Md.m_NextGroan != 0 && uTime > m_Md.m_NextGroan && IsInPlay())
    {
        if (!IsSimulating() && m_pGroan && !m_pGroan->IsPlaying())
        {
            QOR_CHECK(GetAvatar().IsValid(), "GetAvatar().IsValid()");
            const XVector2f p = GetAvatarPosition();
            m_pGroan->PlayAt(p.x, p.y, 0);
        }
        // The next time is drawn even if no sound was played, which keeps simulating and displayed
        // monoliths on the same random sequence.
        ScheduleGroan(uTime);
    }
    // A countdown set to 5 reaches 0 on the fifth update without a new contact, and dropping the
    // handle then frees the slot and lets that grub be struck again. Slots already at 0 are
    // skipped, since the unsigned byte would wrap to 255.
    for (uint32_t i = 0; i < kMaxHits; ++i)
        if (m_Md.m_Countdowns[i] != 0 && --m_Md.m_Countdowns[i] == 0)
            m_Md.m_Hits[i].Invalidate();
    return 33;
}

uint32_t MonolithPayload::SaveData(uint8_t* pDest)
{
    // The own part is 12 bytes of counters, 16 * 8 of handles and 16 of countdowns, 156 in all.
    // LoadData relies on this exact order.
    uint8_t* p = pDest;
    PutField(p, m_Md.m_NextGroan);
    PutField(p, m_Md.m_Impacts);
    PutField(p, m_Md.m_MaxImpacts);
    // Each struck grub as its slot (the two bytes after it zero) and key.
    for (const AvatarHandle& rHit : m_Md.m_Hits)
    {
        PutField(p, static_cast<uint32_t>(rHit.GetIdent()));
        PutField(p, rHit.GetKey());
    }
    std::memcpy(p, m_Md.m_Countdowns, kMaxHits);
    p += kMaxHits;
    return kOwnSize + ProjectilePayload::SaveData(p);
}

uint32_t MonolithPayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Md.m_NextGroan);
    GetField(p, m_Md.m_Impacts);
    GetField(p, m_Md.m_MaxImpacts);
    for (AvatarHandle& rHit : m_Md.m_Hits)
    {
        uint32_t uIdent = kPAI_Invalid;
        uint32_t uKey = 0;
        GetField(p, uIdent);
        GetField(p, uKey);
        // Only references are kept here: a key of 0 would make the slot
        // own the grub's avatar.
        rHit = uKey != 0 ? AvatarHandle(static_cast<AvatarIndex_t>(uIdent), uKey) : AvatarHandle();
    }
    std::memcpy(m_Md.m_Countdowns, p, kMaxHits);
    p += kMaxHits;
    return kOwnSize + ProjectilePayload::LoadData(p);
}

void MonolithPayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    Property::Register(&m_Md, reinterpret_cast<const uint8_t*>(&m_Md) + sizeof(m_Md));
}

void MonolithPayload::RemoveFromPlay()
{
    if (!IsSimulating())
        for (int32_t& rDust : m_anDust)
            if (rDust != -1)
            {
                // The cloud plays out where it was started.
                if (EffectsMan* pEffects = EffectsMan::GetInstance())
                    pEffects->DiscardParticleEffect(rDust);
                // Clearing the id makes the next Activate create a fresh cloud instead of using
                // one that was given away.
                rDust = -1;
            }
    ProjectilePayload::RemoveFromPlay();
}

void MonolithPayload::OnSettled()
{
    Explode();
    RemoveFromPlay();
}

void MonolithPayload::OnEnterWater()
{
    EnterWater(BackgroundMan::kSplash_Large, kMonolithSplashSpeed);
}

void MonolithPayload::OnContact(const PhysicsInteraction& rContact)
{
    // The mask is looked up by name once, on the first contact, and shared by later ones.
    static const uint32_t s_uMask = Postmaster_MaskTypeId("MonolithSensorMask");
    const uint32_t uCategory = GetAvatar().GetCategoryAs(rContact.m_B.GetIdent(), s_uMask);
    if (uCategory == kCat_Grub || uCategory == kCat_ActiveGrub)
    {
        StrikeGrub(rContact);
        return;
    }
    if (uCategory == kMonolithCat_Gravestone || uCategory > kMonolithCat_Crate)
        return;
    PhysicsAvatar& a = GetAvatar().GetAvatar();
    const float vy = a.m_vVel.y;
    // Only the vertical speed is used, and any sideways speed is dropped. With vy = -10 and a
    // normal of (0.6, 0.8) the new velocity is (-6, -8), the same speed along the normal's line.
    a.SetVelocity({vy * rContact.m_vNormal.x, vy * rContact.m_vNormal.y});
    PlayAnim("Hit", false);
    // Impact comes last because it may explode the monolith and take it out of play.
    Impact(rContact.m_vPoint);
}

// While valid handles fill the front of the list, each grub is struck once
// and not again while it keeps touching the monolith.
void MonolithPayload::StrikeGrub(const PhysicsInteraction& rContact)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < kMaxHits; ++i)
    {
        const AvatarHandle& rHit = m_Md.m_Hits[i];
        if (rHit.IsValid() && rHit.GetIdent() == rContact.m_B.GetIdent())
        {
            m_Md.m_Countdowns[n] = kHitCountdown;
            return;
        }
        if (rHit.IsValid())
            ++n;
    }
    // With 16 grubs already held, another one is passed through without a blast and without using
    // up the budget.
    if (n >= kMaxHits || m_Md.m_Hits[n].IsValid())
        return;
    m_Md.m_Hits[n] = rContact.m_B;
    m_Md.m_Countdowns[n] = kHitCountdown;
    PlayAnim("Hit", false);
    Impact(rContact.m_vPoint);
}

void MonolithPayload::StartDust(const XVector2f& vPoint)
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (IsSimulating() || !pEffects)
        return;
    const auto running = [&](int32_t nId) {
        const BaseParticleEffect* pEffect = nId != -1 ? pEffects->GetEffect(nId) : nullptr;
        return pEffect && pEffect->IsEffectActive();
    };
    // The second cloud is taken when the first is missing or still running, so two impacts close
    // together can each show their dust.
    int32_t nCloud = m_anDust[0];
    if (nCloud == -1 || running(nCloud))
        nCloud = m_anDust[1];
    if (nCloud != -1)
        pEffects->StartParticleEffectAt(vPoint.x, vPoint.y, nCloud);
}

void MonolithPayload::Impact(const XVector2f& vPoint)
{
    StartDust(vPoint);
    // A contact arriving after the monolith has left play neither blasts nor counts.
    if (!QOR_CHECK(IsInPlay(), "IsInPlay()") || !QOR_CHECK(GetStoryID() != ~0u, "GetStoryID() != ~0"))
        return;
    if (!IsSimulating() && m_pImpact)
        m_pImpact->PlayAt(vPoint.x, vPoint.y, 0);
    const XString name = GetStoryName();
    BlastAt(vPoint, name);
    // The blast above is made for the last impact as well. With a budget of 3, impacts 1 to 3
    // return here, and the fourth goes on to the closing explosion.
    if (++m_Md.m_Impacts <= m_Md.m_MaxImpacts)
        return;
    AvatarHandle& h = GetAvatar();
    PhysicsAvatar& a = h.GetAvatar();
    // The position is written straight into the avatar, current and next alike, so the broadphase
    // has to be told by hand before the explosion.
    a.m_vPos = a.m_vNewPos = vPoint;
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
        pPhysics->UpdateBroadphase(h.GetIdent());
    Explode();
    RemoveFromPlay();
}
