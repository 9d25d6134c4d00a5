// What every payload does while it is in play: the barrier with skimming,
// the hard time-out, wind and gravity, the displayed orientation and the
// mesh, the launch grace, the contact reaction and the explosion with its
// fire and chained payloads.
#include <cmath>

#include "grubs/Director/DirectorService.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/BasePayload.h"

#include <functional>
#include "grubs/Payloads/PayloadAiHooks.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/FlameMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/framework/TurnTrace.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;
// The length of one step; WindImpulse and ApplyWindAndGravity use it squared, and 0.033² is
// 0.001089.
constexpr float kStep = 0.033f;
// The wind's scale, and the floor below which a wind-floor match lifts it.
constexpr float kWindScale = 150.0f;
constexpr float kWindFloor = 75.0f;
// Squared speeds below this count as still.
constexpr float kStill = 1e-10f;
// A settled payload is no faster than the surface it lies on, to this much.
constexpr float kSettleMargin = 0.00001f;
// Steps of the launch grace without a passing grub's contact.
constexpr uint32_t kGraceSteps = 9;
// The upright roll's smoothing: at most this much a step.
constexpr float kUprightStep = 0.1f;

using namespace PayloadCommon;

// A negative round index means no round is current. Callers ask this before they read the match's
// wind-floor flag or the round's gravity, so outside a round neither applies.
bool HasRound()
{
    return MatchSpec::GetCurrentRoundIndex() >= 0;
}
} // namespace

// Barrier and water ------------------------------------------------------------

void BasePayload::UpdateBarrier()
{
    BaseTurnStats* pStats = BaseTurnStats::GetInstance();
    AvatarHandle& h = GetAvatar();
    if (!pStats || !h.IsValid())
        return;
    const float fLevel = pStats->GetWaterLevel();
    const float y = h.GetAvatar().m_vPos.y;
    // Back at or above the level both marks are cleared, so a payload that skims out and drops in
    // again gets a fresh entry call.
    if (!(y < fLevel))
    {
        m_Ld.m_Flags &= uint8_t(~kFlag_BelowWater);
        m_Ld.m_Flags2 &= uint8_t(~kFlag2_BelowCloud);
        return;
    }
    if (ThemeMan::IsCloudBarrier())
    {
        if (!IsBelowCloud())
        {
            // Marked before the hook runs, so the hook is called once per crossing and not at
            // every step spent below.
            m_Ld.m_Flags2 |= kFlag2_BelowCloud;
            OnEnterCloud();
        }
    }
    else if (!IsBelowWater())
    {
        // The mark comes first here too. Explode returns at once while it is set, so an
        // OnEnterWater override that calls the base Explode gets no blast.
        m_Ld.m_Flags |= kFlag_BelowWater;
        OnEnterWater();
    }
    // The entry hook is virtual and may have taken the payload out of play or cost it its avatar,
    // so both are tested again before the position is read.
    if (!IsInPlay() || !h.IsValid())
        return;
    // The offset is added to the level, so a negative one lets the payload sink first: level 10
    // and offset -5 remove it below 5. With the default of 0 it leaves play in the same step it
    // enters, even after a skim, because the skim turns only the velocity.
    float fDepth = 0.0f;
    GetTweak("BarrierDepthOffset", fDepth);
    if (h.GetAvatar().m_vPos.y < fLevel + fDepth)
        RemoveFromPlay();
}

void BasePayload::OnEnterWater()
{
    EnterWater(BackgroundMan::kSplash_Small, -1.0f);
}

void BasePayload::EnterWater(uint32_t uSplash, float fSoundSpeed)
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    PhysicsAvatar& a = h.GetAvatar();
    // Taken before the skim; it serves as the default sound speed and as the divisor for the
    // direction below.
    const float fSpeed = a.m_vVel.Length();
    // Only the splash and its sound are skipped in a simulation. The skim still happens, because
    // it changes the path of the shot.
    if (!IsSimulating())
    {
        SoundMan::PlayWaterSplash(XVector3f{a.m_vPos.x, a.m_vPos.y, 0.0f}, fSoundSpeed < 0.0f ? fSpeed : fSoundSpeed);
        if (BackgroundMan* pBack = BackgroundMan::GetInstance())
        {
            const float af[3] = {a.m_vPos.x, a.m_vPos.y, 0.0f};
            pBack->PlaySplash(uSplash, af);
        }
    }
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float fWidth = pLand ? pLand->GetWorldWidth() : 0.0f;
    float fSkim = 0.0f;
    GetTweak("WaterSkimAngle", fSkim);
    // Skimming needs a place strictly inside the world's width, so without a landscape (width 0)
    // there is none. An angle of 0 turns it off, and a speed of 0 would make the division below
    // fail.
    if (!(a.m_vPos.x > 0.0f && a.m_vPos.x < fWidth) || fSkim == 0.0f || fSpeed == 0.0f)
        return;
    // The tweak is compared with the ratio of the components, not with degrees. With a value of 3,
    // a velocity of (4, -1) has the ratio 4 and leaves as (4, 1), while (2, -1) has the ratio 2
    // and sinks.
    const XVector2f v{a.m_vVel.x / fSpeed, a.m_vVel.y / fSpeed};
    // A flat entry (|vx / vy| above the angle) skips off the water; a
    // horizontal one (vy 0) is as flat as can be.
    if (v.y == 0.0f || std::fabs(v.x / v.y) > fSkim)
        a.SetVelocity({a.m_vVel.x, -a.m_vVel.y});
}

// Time-out, wind and gravity ---------------------------------------------------

void BasePayload::UpdateHardTimeOut(uint32_t uTime)
{
    // The comparison is strict, so a time-out of ~0u can never be passed and stands for none.
    if (uTime > m_Ld.m_HardTimeOut)
    {
        OnHardTimeOut();
        // Reset after the handler, so it fires once even when an override keeps the payload in
        // play. A new time-out set inside the handler is overwritten here.
        m_Ld.m_HardTimeOut = ~0u;
    }
}

float BasePayload::WindImpulse(float fWind, float fFactor, bool bFloor)
{
    // A wind of 1 with a factor of 1 gives 150 * 0.001089, about 0.163.
    float x = fWind * kWindScale * fFactor * kStep * kStep;
    // A payload whose factor is 0 ignores the wind, and this keeps the floor from pushing it all
    // the same.
    if (!bFloor || !(fFactor > 0.0f))
        return x;
    // A wind-floor match lifts a weak push to the floor's and doubles a
    // strong one.
    if (x >= 0.0f && x < kWindFloor)
        return kWindScale;
    // The same lift for a push to the other side; a push of exactly 0 was already taken as
    // positive above.
    if (x < 0.0f && x > -kWindFloor)
        return -kWindScale;
    // Doubling meets the lifted value at the threshold, since 75 becomes 150 as well, so the push
    // does not jump there.
    return 2.0f * x;
}

void BasePayload::ApplyWindAndGravity()
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    const float fMass = h.GetWork().m_fWorkMass;
    const BaseTurnStats* pStats = BaseTurnStats::GetInstance();
    const float fWind = pStats ? pStats->GetWind() : 0.0f;
    const bool bFloor = HasRound() && MatchSpec::GetMatchFlag2() != 0;
    // WindImpulse works for a mass of 1, so its result is scaled by the avatar's working mass, as
    // the gravity below is.
    const float x = WindImpulse(fWind, m_Ld.m_WindFactor, bFloor) * fMass;
    const float fGravity = HasRound() ? MatchSpec::GetCurrentRoundGravityFactor() : 0.0f;
    const float y = fGravity * m_Ld.m_GravityFactor * kStep * kStep * fMass;
    h.GetAvatar().AddImpulse({x, y});
}

// Orientation, mesh, grace, position -------------------------------------------

void BasePayload::UpdateOrientation()
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    const PhysicsAvatar& a = h.GetAvatar();
    // A still payload keeps its last roll, because a velocity near zero gives no usable direction.
    // When facing, roll 0 points along negative x: velocity (-1, 0) gives 0 and (0, 1) gives
    // -pi/2. Otherwise the roll follows the avatar's own angle.
    if (a.m_vVel.LengthSquared() > kStill)
        m_afOrientation[2] = IsFacing() ? -std::atan2(a.m_vVel.y, -a.m_vVel.x) : a.m_fAngle;
    if (!(m_Ld.m_Flags2 & kFlag2_Upright))
        return;
    // The distance moved since StorePosition last ran. Storing the new position before this test
    // in a step would make a moving payload look at rest and start righting it.
    const float dx = a.m_vPos.x - m_Ld.m_LastPosition[0], dy = a.m_vPos.y - m_Ld.m_LastPosition[1];
    if (dx * dx + dy * dy >= kStill)
        return;
    float& rRoll = m_afOrientation[2];
    // A roll outside one half turn is only wrapped in this step and eases from the next one on.
    // 3.5 becomes about -2.78, so the payload rights itself the shorter way round.
    if (rRoll > kPi)
        rRoll -= 2.0f * kPi;
    else if (rRoll < -kPi)
        rRoll += 2.0f * kPi;
    else
    {
        // Halfway to upright each step, by at most the step's limit.
        float d = -rRoll / 2.0f;
        // From a roll of 1.0 the half step of -0.5 is cut to -0.1, which leaves 0.9; from 0.1 it
        // is -0.05 and passes uncut. The roll therefore turns evenly at first and then slows
        // towards 0.
        if (d > kUprightStep)
            d = kUprightStep;
        else if (d < -kUprightStep)
            d = -kUprightStep;
        rRoll += d;
    }
}

void BasePayload::UpdateMesh()
{
    AvatarHandle& h = GetAvatar();
    if (!m_pMesh || !h.IsValid())
        return;
    const PhysicsAvatar& a = h.GetAvatar();
    float x = a.m_vPos.x, y = a.m_vPos.y;
    if (const AvatarDescriptor* d = h.GetDescriptor())
    {
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        const float fScale = pLand ? pLand->PixelToWorldX(1) : 1.0f;
        const float c = a.m_vDir.x, s = a.m_vDir.y;
        // The descriptor's offset is in pixels, so it is turned by the avatar's direction, scaled
        // to world units and subtracted. With direction (0, 1) and offset (2, 0), the mesh moves
        // down by two pixels' worth.
        const float ox = d->m_afMeshOffset[0], oy = d->m_afMeshOffset[1];
        x -= (c * ox - s * oy) * fScale;
        y -= (s * ox + c * oy) * fScale;
    }
    float fOffset = 0.0f;
    GetTweak("MeshYOffset", fOffset);
    m_pMesh->SetPosition(x, y + fOffset, 0.0f);
    m_pMesh->SetRotation(m_afOrientation[0], m_afOrientation[1], m_afOrientation[2]);
    m_pMesh->SetScale(1.0f, 1.0f, 1.0f);
    if (m_pMesh->GetView())
        m_pMesh->UpdateInstancePosition();
}

void BasePayload::UpdateLaunchGrace()
{
    if (!IsLaunchGrace())
        return;
    // Counted before the test, so from 0 the grace ends on the tenth step. OnContact sets the
    // count back to 0 while a grub is still passing, which prolongs it.
    if (++m_Ld.m_GraceSteps > kGraceSteps)
        EndLaunchGrace();
}

void BasePayload::StorePosition()
{
    const XVector2f p = GetAvatarPosition();
    m_Ld.m_LastPosition[0] = p.x;
    m_Ld.m_LastPosition[1] = p.y;
}

// Contacts ---------------------------------------------------------------------

void BasePayload::ProcessContacts()
{
    PhysicsInteraction r;
    // Play and avatar are tested before each pop, because OnContact may explode the payload or
    // remove it. Contacts still queued at that point are not handled here.
    while (IsInPlay() && GetAvatar().IsValid() && GetAvatar().PopInteraction(r))
    {
        // Either avatar may have gone since the contact was recorded, and the handlers read
        // through both.
        if (!r.m_A.IsValid() || !r.m_B.IsValid())
            continue;
        OnContact(r);
    }
    AvatarHandle& h = GetAvatar();
    // Set once and not cleared here, so the payload stays wet after it leaves the water. A
    // simulated shot does not set it.
    if (!IsSimulating() && IsInPlay() && h.IsValid() && h.TestFlags(kAF_InWater) && m_Ld.m_Wet == 0)
        m_Ld.m_Wet = 1;
}

uint32_t BasePayload::ContactCategory(const PhysicsInteraction& rContact)
{
    // The mask is looked up on the first call only and then shared by all payloads.
    static const uint32_t s_uMask = Postmaster_MaskTypeId("PayloadSensorMask");
    return GetAvatar().GetCategoryAs(rContact.m_B.GetIdent(), s_uMask);
}

void BasePayload::OnContact(const PhysicsInteraction& rContact)
{
    switch (ContactCategory(rContact))
    {
    case kCat_Grub:
    case kCat_ActiveGrub:
        // During the launch grace a passing contact restarts the count and is then dropped, so a
        // payload can get clear of a grub it starts inside without bouncing or exploding. After
        // the grace it is handled like any other hit.
        if (rContact.m_nValue & kContact_Passing)
        {
            m_Ld.m_GraceSteps = 0;
            if (IsLaunchGrace())
                return;
        }
        // Played before the reaction, which may explode the payload and take it out of play while
        // the scene needs its handle.
        PlayGrubHitScene(rContact);
        CommonContactReaction(rContact);
        break;
    case kCat_Landscape:
    case kCat_Obstacle:
    case kCat_Barrel:
    case kCat_CavernBorderL:
    case kCat_CavernBorderR:
    case kCat_CavernBorderT:
        CommonContactReaction(rContact);
        break;
    default:
        break;
    }
}

void BasePayload::CommonContactReaction(const PhysicsInteraction& rContact)
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    PhysicsAvatar& a = h.GetAvatar();
    if (IsSticky() || IsStickyWithGravity())
    {
        // Only a plainly sticky payload loses its gravity, and only when the normal points down,
        // as (0, -1) does; the variant with gravity keeps its pull.
        if (IsSticky() && -rContact.m_vNormal.y > 0.0f)
            m_Ld.m_GravityFactor = 0.0f;
        // Stopping here also settles the payload in the same contact: the test below then reads 0
        // minus the other's squared speed, which is under the margin.
        a.SetVelocity({0.0f, 0.0f});
        a.m_fElasticity = 0.0f;
        a.m_fSpin = 0.0f;
    }
    if (!IsSettled())
    {
        // Compared with the surface's own speed at the contact point, so a payload riding a moving
        // surface can settle. On a still one, a speed of 0.003 settles (0.000009) and 0.004 does
        // not (0.000016).
        const XVector2f vOther = rContact.m_B.GetPointVelocity(rContact.m_vPoint);
        if (a.m_vVel.LengthSquared() - vOther.LengthSquared() < kSettleMargin)
            OnSettled();
    }
    // OnSettled is virtual and may end the payload, after which the avatar must not be touched.
    if (!IsInPlay() || !h.IsValid())
        return;
    if (IsExplodeOnImpact())
    {
        // Explode takes its place from the avatar, so the avatar moves to the contact point first.
        // Removal comes last because the fire and the chained payloads still read the avatar.
        h.SetPosition(rContact.m_vPoint);
        Explode();
        RemoveFromPlay();
        return;
    }
    if (IsVerticalBounce())
    {
        // The whole speed goes into the vertical: (3, 4) becomes (0, 5) and (3, -4) becomes (0,
        // -5). A purely horizontal velocity is sent down.
        const float fSpeed = a.m_vVel.Length();
        a.SetVelocity({0.0f, a.m_vVel.y > 0.0f ? fSpeed : -fSpeed});
    }
    if (rContact.m_nValue & kContact_Directional)
        a.m_fSpin *= 0.5f;
}

void BasePayload::PlayGrubHitScene(const PhysicsInteraction& rContact)
{
    DirectorService* pDirector = DirectorService::GetInstance();
    // Approaches of 0.5 or less play nothing, so a payload resting against a grub does not keep
    // starting scenes.
    if (!pDirector || IsSimulating() || !(rContact.m_fApproachSpeed > 0.5f))
        return;
    PhysicalEntity* pGrub = rContact.m_B.GetEntity();
    if (!pGrub || !pGrub->GetHandle().IsValid())
        return;
    const bool bHit = rContact.m_fApproachSpeed > 4.0f;
    const char* pszScene = bHit ? "HitTop" : "BumpTop";
    // A mainly sideways normal replaces the top scene; everything else, contacts from below
    // included, keeps it. An approach of 5 with normal (0.8, 0.6) plays HitLeft, and at 3 it would
    // be BumpLeft.
    if (rContact.m_vNormal.x > 0.5f)
        pszScene = bHit ? "HitLeft" : "BumpLeft";
    else if (rContact.m_vNormal.x < -0.5f)
        pszScene = bHit ? "HitRight" : "BumpRight";
    pDirector->PlaySceneWithSecond(pszScene, pGrub->GetHandle(), GetHandle());
}

void BasePayload::OnSettled()
{
    // While this is set, CommonContactReaction does not call OnSettled again.
    m_Ld.m_Flags2 |= kFlag2_Settled;
    XString speech;
    GetTweak("PreEmptSpeech", speech);
}

// The explosion ----------------------------------------------------------------

uint32_t BasePayload::MakePayloadStory(const char* pszName)
{
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, m_Ld.m_StoryID);
    XString words = "Payload ";
    words += pszName ? pszName : "";
    rStory.AppendWords(pHelper, words);
    return rStory.Close(pHelper);
}

void BasePayload::BlastAt(const XVector2f& vPoint, const char* pszStoryName, const std::function<void()>& fnBeforeRelease)
{
    // This reference belongs to BlastAt, which must reach the release below; a return added in
    // between would leak it.
    const uint32_t uStory = MakePayloadStory(pszStoryName);
    XString effect;
    GetTweak("ExplosionEffect", effect);
    QOR_CHECK(!effect.IsEmpty(), "Explosion effect name not initialised.");
    if (ExplosionMan* pExplosions = ExplosionMan::GetInstance())
    {
        const float af[2] = {vPoint.x, vPoint.y};
        pExplosions->Explode(af, uStory, effect, true);
    }
    // Runs after the blast but while the story is still held, and also when there is no explosion
    // manager.
    if (fnBeforeRelease)
        fnBeforeRelease();
    GetStoryHooks().Release(uStory);
    // A scripted run's log names each blast, so that a run shows what went
    // off in a turn where the damage alone would not.
    if (!IsSimulating())
    {
        XString line = "PayloadBlast ";
        line += pszStoryName;
        TurnTrace::NoteLine(line);
    }
}

void BasePayload::Explode()
{
    // Under water there is no blast, and so no fire, no chained payloads and no replay marker.
    if (IsBelowWater())
        return;
    const XVector2f p = GetAvatarPosition();
    // Kept as a string of its own, since text from ReadText lasts only until the next read and the
    // name is still needed after BlastAt has read the entry and run the fire.
    const XString name = GetStoryName();
    BlastAt(p, name, [this] { SpawnFire(); });
    // Also runs in a simulation, so that a simulated shot includes the payloads it releases.
    DropChainedPayloads();
    if (IsSimulating())
        return;
    bool bTravel = false;
    GetTweak("TravelTimeReplay", bTravel);
    ReplayMan* pReplay = ReplayMan::GetInstance();
    ReplaySeg* pSeg = pReplay ? pReplay->GetCurrent() : nullptr;
    // Markers go only into a recording: a played segment keeps its own.
    if (!bTravel || !pSeg || !pSeg->m_bRecording)
        return;
    const uint32_t uTime = GameTime();
    // The position is cut to whole units, and the last value is the time since the drop: dropped
    // at 1000 and exploding at 3500, it is 2500.
    pSeg->AddMarker(ReplayMarker{2, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), 0, uTime, 0,
                                 static_cast<int32_t>(uTime - m_Ld.m_DropTime)});
}

void BasePayload::SpawnFire()
{
    SpawnFireFan(-1);
}

void BasePayload::SpawnFireFan(int32_t nEnergy)
{
    if (IsSimulating())
        return;
    uint32_t uCount = 0, uLife = 0;
    float fSpread = 0.0f;
    bool bInteresting = false;
    GetTweak("FireCount", uCount);
    GetTweak("FireLifeSpan", uLife);
    GetTweak("FireSpread", fSpread);
    GetTweak("FireIsInteresting", bInteresting);
    FlameMan* pFlames = FlameMan::GetInstance();
    AvatarHandle& h = GetAvatar();
    // The count starts at 0, so an entry without "FireCount" makes no fire.
    if (uCount == 0 || !pFlames || !h.IsValid())
        return;
    const PhysicsAvatar& a = h.GetAvatar();
    const float afPosition[3] = {a.m_vPos.x, a.m_vPos.y, 0.0f};
    // The flames take a fifth of the payload's velocity: (10, -5) gives (2, -1).
    const float afVelocity[2] = {0.2f * a.m_vVel.x, 0.2f * a.m_vVel.y};
    pFlames->SpawnFlameFan(uCount, afPosition, afVelocity, uLife, fSpread, nEnergy, bInteresting ? 1 : 0);
}

void BasePayload::DropChainedPayloads()
{
    // The chain follows the order of the datum's "Payload" children: with two of them, payload 0
    // releases payload 1, which finds no successor and ends it.
    const Script::Datum* pNext = FindEntry(m_pDropDatum.Get(), m_Ld.m_PayloadIndex + 1);
    if (!pNext)
        return;
    uint32_t n = 0;
    float fMinSpeed = 0.0f, fMaxSpeed = 0.0f, fMinAngle = 0.0f, fMaxAngle = 0.0f;
    bool bFocus = false;
    // These values come from the entry of the payload that explodes, not from the one it releases;
    // a count left at 0 releases nothing.
    GetTweak("ChainedPayloads", n);
    GetTweak("ChainedMinSpeed", fMinSpeed);
    GetTweak("ChainedMaxSpeed", fMaxSpeed);
    GetTweak("ChainedMinAngle", fMinAngle);
    GetTweak("ChainedMaxAngle", fMaxAngle);
    GetTweak("BecomeFocusedPayload", bFocus);
    const bool bSimulating = IsSimulating();
    AvatarHandle& h = GetAvatar();
    const XVector2f p = GetAvatarPosition();
    const float fRotation = h.IsValid() ? h.GetAvatar().m_fAngle : 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        PayloadDrop drop;
        drop.m_StoryID = m_Ld.m_StoryID;
        drop.m_Array = m_pDropDatum.Get();
        drop.m_PayloadIndex = m_Ld.m_PayloadIndex + 1;
        drop.m_Time = GameTime();
        drop.m_Facing = GetFacing();
        drop.m_Position[0] = p.x;
        drop.m_Position[1] = p.y;
        drop.m_Position[2] = 0.0f;
        drop.m_Rotation[0] = 0.0f;
        drop.m_Rotation[1] = 0.0f;
        drop.m_Rotation[2] = fRotation;
        // Each chained payload takes three draws from this generator, in the order seed, speed,
        // angle. Reordering them, or adding one, changes the throws that follow from the same
        // seed.
        drop.m_RandomSeed = NextRandom();
        drop.m_Enable[0] = 0;
        drop.m_Enable[2] = bFocus ? 1 : 0;
        // With limits of 10 and 20, a draw of 0.5 gives a speed of 15.
        const float fSpeed = fMinSpeed + NextRandomUnit() * (fMaxSpeed - fMinSpeed);
        // The limits are in degrees and converted here: from -30 to 30, a draw of 0.5 gives 0.
        const float fAngle = (fMinAngle + NextRandomUnit() * (fMaxAngle - fMinAngle)) * kPi / 180.0f;
        // (0, speed) turned about z: angle 0 throws straight up.
        XMatrix43f turn;
        turn.SetScale(1.0f, 1.0f, 1.0f);
        turn.RotateZ(fAngle);
        XVector3f v;
        turn.TransformVector(XVector3f{0.0f, fSpeed, 0.0f}, v);
        drop.m_Velocity[0] = v.x;
        drop.m_Velocity[1] = v.y;
        drop.m_Velocity[2] = 0.0f;
        // A simulated drop goes to the computer player's hooks and not to the payload manager, so
        // it does not enter the real game.
        if (bSimulating)
            GetPayloadAiHooks().Drop(drop);
        else
        {
            drop.m_Interest = GameOptions::GetInterest("Payload");
            if (PayloadMan* pMan = PayloadMan::GetInstance())
                pMan->Drop(drop);
        }
    }
}
