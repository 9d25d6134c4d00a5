/*
 * Implements two payloads that burst on contact and pour water over as many updates as it takes.
 * Both share WaterRelease: OnContact calls Begin and, if that starts a release, ShowBurst;
 * LogicalUpdate then calls Pour until it reports the payload empty. The water bomb stays hidden
 * for a delay after that, while the strike's bomb leaves play at once. Both clear the release on
 * removal and save its words ahead of the base's data.
 */
#include "grubs/Payloads/WaterPayloads.h"

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/StrikePayloads.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"

using namespace PayloadCommon;

namespace
{
constexpr GUID CLSID_WaterBombPayload = GetPayloadClassId(kPayload_WaterBomb);
constexpr GUID CLSID_WaterStrikePayload = GetPayloadClassId(kPayload_WaterStrike);

constexpr char kImpactSound[] = "Fendle/Weapons/WaterBombImpact";

// Registers the whole object as one byte range, so a field added to the struct is covered here,
// while SaveData and LoadData name their fields one by one.
template <class T>
void RegisterWords(T& rWords)
{
    Property::Register(&rWords, reinterpret_cast<const uint8_t*>(&rWords) + sizeof(rWords));
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(WaterBombPayload, ProjectilePayload, XEntityClass, &CLSID_WaterBombPayload, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(WaterStrikePayload, ProjectilePayload, XEntityClass, &CLSID_WaterStrikePayload,
                         &g_GameUnit)

// The release ---------------------------------------------------------------

bool WaterRelease::Begin(BasePayload& rPayload)
{
    // Later contacts during a release stop here; otherwise each would refill the water and replay
    // the burst.
    if (m_Releasing)
        return false;
    m_Releasing = 1;
    m_WaterLeft = 0;
    rPayload.GetTweak("WaterToAdd", m_WaterLeft);
    // The computer player's trials add no water.
    if (IsSimulating())
        m_WaterLeft = 0;
    // True in a simulation too: with no water left, the next Pour skips its loop and reports
    // empty, so the payload still runs its course.
    return true;
}

void WaterRelease::ShowBurst(BasePayload& rPayload, bool bPositioned)
{
    if (IsSimulating())
        return;
    const XVector2f p = rPayload.GetAvatarPosition();
    if (bPositioned)
        SoundMan::PlaySoundAt(kImpactSound, p.x, p.y, 0, nullptr, nullptr);
    else
        SoundMan::PlaySound(kImpactSound);
    // Hidden before the effect is looked up, so the mesh vanishes even when the item names no
    // blast effect.
    rPayload.SetMeshVisible(false);
    XString effect;
    rPayload.GetTweak("BlastEffect", effect);
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (!pEffects || effect.IsEmpty())
        return;
    if (bPositioned)
        pEffects->PlayTransientEffect(effect, p.x, p.y, 0.0f);
    else
        pEffects->PlayTransientEffect2D(effect, p.x, p.y);
}

bool WaterRelease::Pour(BasePayload& rPayload)
{
    float fSpreadX = 0.0f, fSpreadY = 0.0f, fVelocityY = 0.0f;
    uint32_t uRate = 0;
    rPayload.GetTweak("WaterSpreadX", fSpreadX);
    rPayload.GetTweak("WaterSpreadY", fSpreadY);
    rPayload.GetTweak("WaterSpawnRate", uRate);
    rPayload.GetTweak("WaterSpawnVelocityY", fVelocityY);
    // A rate of 0 would never empty the payload: it pours one at a time.
    if (uRate == 0)
        uRate = 1;
    // The chunk is fixed for the whole call. With 100 left at a rate of 30, the requests leave 70,
    // 40, 10 and then -20, which the signed loop test reads as finished.
    const uint32_t uChunk = uRate < m_WaterLeft ? uRate : m_WaterLeft;
    DynamicWaterMan* pWater = DynamicWaterMan::GetInstance();
    const XVector2f p = rPayload.GetAvatarPosition();
    // Without a water manager the loop only counts down, so the payload still empties and can be
    // removed.
    while (static_cast<int32_t>(m_WaterLeft) > 0)
    {
        // The water's table is full for this frame: the rest waits for the
        // next update rather than being lost.
        if (pWater && (!pWater->CanRequestAddWater() ||
                       XFAILED(pWater->RequestAddWater(p.x, p.y, static_cast<int32_t>(uChunk), fSpreadX, fSpreadY,
                                                       0.0f, fVelocityY))))
            return false;
        // Subtracted only after the request was accepted, so an early return keeps the unpoured
        // amount for the next update.
        m_WaterLeft -= uChunk;
    }
    // Ends the release, which lets the water bomb's next updates reach the removal-time branch.
    Clear();
    return true;
}

// The water bomb ------------------------------------------------------------

void WaterBombPayload::Initialise()
{
    ProjectilePayload::Initialise();
    m_Words.m_Release.Clear();
    m_Words.m_RemovalTime = kNone;
}

int32_t WaterBombPayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    // The base's update may have removed the bomb, which must then neither pour nor be timed.
    if (!IsInPlay())
        return 33;
    if (IsReleasing())
    {
        if (!m_Words.m_Release.Pour(*this))
            return 33;
        // A simulated bomb has nothing to show, so it skips the removal delay.
        if (IsSimulating())
        {
            RemoveFromPlay();
            return 33;
        }
        // Emptied, it stays hidden where it burst, out of the simulation.
        m_Words.m_RemovalTime = uTime + kRemovalDelay;
        // Pour has cleared the release, so Begin would accept again; leaving the simulation keeps
        // a further contact from starting a second pour.
        GetAvatar().Disable();
    }
    else if (m_Words.m_RemovalTime != kNone && uTime > m_Words.m_RemovalTime)
    {
        // Reset by hand because RemoveFromPlay clears the release but not this time.
        m_Words.m_RemovalTime = kNone;
        RemoveFromPlay();
    }
    return 33;
}

uint32_t WaterBombPayload::SaveData(uint8_t* pDest)
{
    uint8_t* p = pDest;
    // Three four-byte words precede the base's data, hence the 12. LoadData must read them in this
    // order.
    PutField(p, m_Words.m_Release.m_Releasing);
    PutField(p, m_Words.m_Release.m_WaterLeft);
    PutField(p, m_Words.m_RemovalTime);
    return 12 + ProjectilePayload::SaveData(p);
}

uint32_t WaterBombPayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Words.m_Release.m_Releasing);
    GetField(p, m_Words.m_Release.m_WaterLeft);
    GetField(p, m_Words.m_RemovalTime);
    return 12 + ProjectilePayload::LoadData(p);
}

void WaterBombPayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    RegisterWords(m_Words);
}

HRESULT WaterBombPayload::Activate(const PayloadDrop& rDrop)
{
    // A bomb removed by other means during its delay still holds the old time, and would vanish
    // early in its next use without this reset.
    m_Words.m_RemovalTime = kNone;
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XSUCCEEDED(hr))
        StopAllAnims();
    return hr;
}

// A bomb taken out mid-release (barrier, time-out, a recycled pool) would
// otherwise come back from its pool already pouring.
void WaterBombPayload::RemoveFromPlay()
{
    m_Words.m_Release.Clear();
    ProjectilePayload::RemoveFromPlay();
}

void WaterBombPayload::OnContact(const PhysicsInteraction& rContact)
{
    // The base handles the contact first and may take the bomb out of play, so the play test has
    // to follow it.
    ProjectilePayload::OnContact(rContact);
    if (!IsInPlay())
        return;
    // The grub that threw it does not burst it while it is leaving his hands.
    if (ContactCategory(rContact) == kCat_ActiveGrub && IsLaunchGrace())
        return;
    if (m_Words.m_Release.Begin(*this))
        WaterRelease::ShowBurst(*this, true);
}

// The water strike ------------------------------------------------------------

void WaterStrikePayload::Initialise()
{
    m_Release.Clear();
    ProjectilePayload::Initialise();
}

int32_t WaterStrikePayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    // The order of the tests matters: Pour requests water, so it may run only for a bomb in play
    // and releasing. There is no delay; the bomb goes in the update that empties it.
    if (IsInPlay() && IsReleasing() && m_Release.Pour(*this))
        RemoveFromPlay();
    return 33;
}

uint32_t WaterStrikePayload::SaveData(uint8_t* pDest)
{
    uint8_t* p = pDest;
    // Only the two release words are saved, eight bytes, as this payload has no removal time.
    PutField(p, m_Release.m_Releasing);
    PutField(p, m_Release.m_WaterLeft);
    return 8 + ProjectilePayload::SaveData(p);
}

uint32_t WaterStrikePayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Release.m_Releasing);
    GetField(p, m_Release.m_WaterLeft);
    return 8 + ProjectilePayload::LoadData(p);
}

void WaterStrikePayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    RegisterWords(m_Release);
}

HRESULT WaterStrikePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    // Uses the air strike's sound, but the line goes to the grub nearest the drop. AnnounceNearest
    // keeps quiet in a simulation.
    if (XSUCCEEDED(hr) && StrikeAnnouncement::IsLastOfStrike(*this))
        StrikeAnnouncement::AnnounceNearest(StrikeAnnouncement::kAirStrikeSound, rDrop.m_Position[0],
                                            rDrop.m_Position[1]);
    return hr;
}

void WaterStrikePayload::RemoveFromPlay()
{
    // A strike bomb removed while pouring would otherwise be reused with its release still
    // running.
    m_Release.Clear();
    ProjectilePayload::RemoveFromPlay();
}

void WaterStrikePayload::OnContact(const PhysicsInteraction& rContact)
{
    ProjectilePayload::OnContact(rContact);
    // The grub whose turn it is never stops a strike's bomb.
    if (!IsInPlay() || ContactCategory(rContact) == kCat_ActiveGrub)
        return;
    // Passing false gives the strike a burst sound without a position and the 2D form of the
    // effect, unlike the water bomb.
    if (m_Release.Begin(*this))
        WaterRelease::ShowBurst(*this, false);
}
