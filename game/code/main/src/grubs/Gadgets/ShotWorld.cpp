// The defaults of the shot seam: the live managers where there are any.
// This file alone sees the physics' own avatar handle.
#include "grubs/Gadgets/ShotWorld.h"

#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/SoundMan.h"
#include "landscape/BaseLandscape.h"
#include "xmath/XMath.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
ShotWorldHooks g_DefaultHooks;
// Starts at the defaults and is never null, since SetHooks swaps a null for them; Get can
// therefore dereference it without a test.
ShotWorldHooks* g_pHooks = &g_DefaultHooks;

// A grub the tracker follows, by round-wide index (null for none).
Grub* TrackedGrub(int32_t GrubIdent)
{
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    return pTracker && GrubIdent >= 0 && static_cast<uint32_t>(GrubIdent) < pTracker->GetCount()
               ? pTracker->GetGrub(GrubIdent)
               : nullptr;
}
} // namespace

bool ShotWorldHooks::GetWaterLevel(float* pLevel) { return StrikeWorld::GetTurnWaterLevel(pLevel); }

uint32_t ShotWorldHooks::GetGrubCount()
{
    // With no tracker the count is 0, so a loop over the grubs simply does nothing.
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    return pTracker ? pTracker->GetCount() : 0u;
}

bool ShotWorldHooks::IsGrubInPlay(int32_t GrubIdent)
{
    const Grub* pGrub = TrackedGrub(GrubIdent);
    return pGrub && pGrub->IsInPlay();
}

// Writes both outputs or neither: for an unknown grub, or when the tracker gives no position, the
// caller's values stay as they were, so set them before the call.
void ShotWorldHooks::GetTrackedGrubPosition(int32_t GrubIdent, float* pX, float* pY)
{
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    float x = 0.0f, y = 0.0f;
    // A grub returned by TrackedGrub proves there is a tracker, which is why pTracker is used here
    // without its own test. The order of the two conditions matters.
    if (TrackedGrub(GrubIdent) && pTracker->GetGrubPosition(GrubIdent, x, y))
    {
        *pX = x;
        *pY = y;
    }
}

// The flag reported is the grub's IsActive, which is separate from the IsInPlay that IsGrubInPlay
// reports. An untracked grub gives false.
bool ShotWorldHooks::GetGrubFirstStateFlag(int32_t GrubIdent)
{
    const Grub* pGrub = TrackedGrub(GrubIdent);
    return pGrub && pGrub->IsActive();
}

void ShotWorldHooks::SetGrubTargeted(int32_t GrubIdent, bool bTargeted)
{
    if (Grub* pGrub = TrackedGrub(GrubIdent))
        pGrub->SetTargetMarker(bTargeted);
}

// 0xFFFF means no avatar, for an untracked grub as well as for one whose handle is not valid.
// RayCast reports a miss with the same index and AttachParticleEffect ignores it, so the result
// can be handed on directly.
uint16_t ShotWorldHooks::GetGrubAvatar(int32_t GrubIdent)
{
    Grub* pGrub = TrackedGrub(GrubIdent);
    return pGrub && pGrub->GetAvatar().IsValid() ? pGrub->GetAvatar().GetIdent() : uint16_t(0xFFFF);
}

bool ShotWorldHooks::IsTurnInterrupted() { return StrikeWorld::IsTurnInterrupted(); }

// Without a landscape nothing stands anywhere.
bool ShotWorldHooks::IsRectClear(float x, float y, float fHalfWidth, float fHalfHeight)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    return !pLand || pLand->IsRectClear(x, y, fHalfWidth, fHalfHeight);
}

// The grub statistics' launch-point cache: the item's generated launch
// data for the grub's class, mirrored for the facing (zeros without it).
void ShotWorldHooks::GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDirection,
                                    float* pOffset)
{
    // Cleared first, so that without statistics the offset is zero and a payload dropped with it
    // starts at the avatar's position.
    pDirection[0] = pDirection[1] = pDirection[2] = 0.0f;
    pOffset[0] = pOffset[1] = pOffset[2] = 0.0f;
    if (const GrubStats* pStats = GrubStats::FindInstance())
        pStats->GetLaunchPoint(pDirection, GrubIdent, EquipID, Facing, fAim, pOffset);
}

float ShotWorldHooks::GetGrubClassValue(uint32_t Index, int32_t GrubIdent)
{
    // The index is not used for the lookup itself: it is first turned into a keyword, and the
    // value is found by that keyword and the grub.
    return GrubStats::FindClassValue(GrubIdent, GrubStats::GetKeyword(static_cast<int32_t>(Index)), 0.0f);
}

void ShotWorldHooks::GetAvatarVelocity(uint16_t Index, float* pX, float* pY)
{
    *pX = *pY = 0.0f;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || Index >= AVATARS_MAX)
        return;
    // Handed out in the physics' own units, per step; a caller that wants units per second has to
    // convert, as SecondaryDropGadget does with kStepsPerSecond.
    const XVector2f& v = pPhysics->GetAvatar(Index).m_vVel;
    *pX = v.x;
    *pY = v.y;
}

// Tells whether a remembered avatar is still the one in its slot. The key must match the slot's
// present key: one noted as 7 fails once the slot's key is 8. A key of 0 skips that comparison, so
// any index below AVATARS_MAX passes while there is physics.
bool ShotWorldHooks::IsAvatarValid(uint16_t Index, uint32_t Key)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || Index >= AVATARS_MAX)
        return false;
    return Key == 0 || Key == pPhysics->GetKey(Index);
}

uint32_t ShotWorldHooks::GetAvatarKey(uint16_t Index)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    // 0 without physics, the same value that IsAvatarValid and AttachParticleEffect take to mean
    // that no key is given.
    return pPhysics ? pPhysics->GetKey(Index) : 0;
}

// A negative result means nothing was hit, or that there is no physics. In both cases pPoint is
// left unwritten while the index and key hold 0xFFFF and 0, so callers must test the result before
// they read the point.
float ShotWorldHooks::RayCast(const float* pFrom, const float* pTo, uint32_t Flags, float* pPoint, uint16_t* pIndex,
                              uint32_t* pKey)
{
    *pIndex = 0xFFFF;
    *pKey = 0;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics)
        return -1.0f;
    // A shot stops at what a grub would bump into, and at grubs: every
    // avatar the grub's sensor knows (land, objects, grubs, crates, barrels,
    // payloads). The circles that only sense overlaps about grubs, crates
    // and payloads (a grub's 15-unit interaction circle among them) have no
    // category there and are passed through: a shot that burst on them
    // would burst beside its target, out of its round's reach. The flags
    // are the gadget's and choose nothing here.
    static_cast<void>(Flags);
    // Looked up once, on the first cast made while there is physics, and kept for all later casts.
    static const uint32_t s_uSensor = Postmaster_GetSensorId("GrubSensor");
    // Every category bit except 31, that is 0x7FFFFFFF.
    constexpr uint32_t kKnownCategories = ~(1u << 31);
    RayCastResult Result;
    const float fFraction = pPhysics->RayCast(XVector2f{pFrom[0], pFrom[1]}, XVector2f{pTo[0], pTo[1]}, s_uSensor,
                                              kKnownCategories, &Result);
    if (fFraction < 0.0f)
        return fFraction;
    pPoint[0] = Result.m_vPoint.x;
    pPoint[1] = Result.m_vPoint.y;
    *pIndex = Result.m_Avatar.GetIdent();
    *pKey = Result.m_Avatar.GetKey();
    return fFraction;
}

void ShotWorldHooks::Explode(float x, float y, uint32_t Story, const char* pszEffect, bool bFlag)
{
    if (ExplosionMan* pMan = ExplosionMan::GetInstance())
    {
        // The game plays in a plane, so the managers that want three coordinates get a depth of 0;
        // PlaySplash does the same.
        const float afPosition[3] = {x, y, 0.0f};
        pMan->Explode(afPosition, Story, pszEffect, bFlag);
    }
}

void ShotWorldHooks::PlaySplash(uint32_t Kind, float x, float y)
{
    if (BackgroundMan* pMan = BackgroundMan::GetInstance())
    {
        const float afPosition[3] = {x, y, 0.0f};
        pMan->PlaySplash(Kind, afPosition);
    }
}

void ShotWorldHooks::RequestAddWater(float x, float y, int32_t Amount, float fSpreadX, float fSpreadY, float vx, float vy)
{
    if (DynamicWaterMan* pMan = DynamicWaterMan::GetInstance())
        pMan->RequestAddWater(x, y, Amount, fSpreadX, fSpreadY, vx, vy);
}

void ShotWorldHooks::PlaySound(const char* pszPath) { SoundMan::PlaySound(pszPath); }

void ShotWorldHooks::PlaySoundAt(const char* pszPath, float x, float y)
{
    const char* apszNames[1] = {""};
    const float afValues[1] = {0.0f};
    SoundMan::PlaySoundAtWithParams(pszPath, x, y, 0, apszNames, afValues);
}

void ShotWorldHooks::PlayWaterSplash(float x, float y, float fSpeed) { SoundMan::PlayWaterSplash(XVector3f{x, y, 0.0f}, fSpeed); }

int32_t ShotWorldHooks::CreateParticleEffect(const char* pszName)
{
    EffectsMan* pMan = EffectsMan::GetInstance();
    // -1 stands for no effect when there is no manager, so ids count from 0 upwards and 0 must not
    // be read as a failure.
    return pMan ? pMan->CreateParticleEffect(pszName) : -1;
}

void ShotWorldHooks::StartParticleEffectAt(int32_t Id, float x, float y)
{
    if (EffectsMan* pMan = EffectsMan::GetInstance())
        pMan->StartParticleEffectAt(x, y, Id);
}

void ShotWorldHooks::AttachParticleEffect(int32_t Id, uint16_t AvatarIndex, uint32_t AvatarKey)
{
    EffectsMan* pMan = EffectsMan::GetInstance();
    if (!pMan || AvatarIndex == 0xFFFF)
        return;
    // A reference to the grub's avatar, not its owner.
    const uint32_t Key = AvatarKey ? AvatarKey : GetAvatarKey(AvatarIndex);
    AvatarHandle Avatar(AvatarIndex, Key);
    pMan->AttachParticleEffect(Id, Avatar, false);
}

void ShotWorldHooks::ReleaseParticleEffect(int32_t Id)
{
    if (EffectsMan* pMan = EffectsMan::GetInstance())
    {
        // Destroying comes last because the stop and the detach still need the id to name a live
        // effect. After this call the caller must forget the id.
        pMan->StopParticleEffect(Id, true);
        pMan->DetachParticleEffect(Id);
        pMan->DestroyParticleEffect(Id);
    }
}

void ShotWorldHooks::PlayTransientEffect(const char* pszName, float x, float y)
{
    if (EffectsMan* pMan = EffectsMan::GetInstance())
        pMan->PlayTransientEffect(pszName, x, y, 0.0f);
}

int32_t ShotWorldHooks::BeginActivity(uint32_t OwnerHandle, bool bBusy, int32_t Value)
{
    ActivityMan* pMan = ActivityMan::GetInstance();
    if (!pMan)
        return -1;
    // The activity has to exist before its busy flag and value can be set, since both are
    // addressed by the key. A negative key means it was not begun: the settings are skipped and
    // the caller gets that key back, just as it gets -1 without a manager.
    const int32_t Key = pMan->BeginActivity(TrackableHandle(OwnerHandle));
    if (Key >= 0)
    {
        pMan->SetActivityBusy(Key, bBusy);
        pMan->SetActivityValue(Key, Value);
    }
    return Key;
}

void ShotWorldHooks::EndActivity(int32_t Key)
{
    if (ActivityMan* pMan = ActivityMan::GetInstance())
        pMan->EndActivity(Key);
}

float ShotWorldHooks::GetShotPower()
{
    // Without UI settings the power reads as 0, and the setters below drop what they are given, so
    // a power set then is not remembered.
    UISettings* p = UISettings::GetInstance();
    return p ? p->GetShotPower() : 0.0f;
}

void ShotWorldHooks::SetShotPower(float fPower)
{
    if (UISettings* p = UISettings::GetInstance())
        p->SetShotPower(fPower);
}

void ShotWorldHooks::SetMagnetMode(uint8_t Mode)
{
    if (UISettings* p = UISettings::GetInstance())
        p->SetMagnetMode(Mode);
}

void ShotWorldHooks::SetMoleMode(uint8_t Mode)
{
    if (UISettings* p = UISettings::GetInstance())
        p->SetMoleMode(Mode);
}

void ShotWorldHooks::ClearTargetPosition()
{
    if (UISettings* p = UISettings::GetInstance())
        p->ClearTargetPosition();
}

namespace ShotWorld
{
// Installs other hooks, or the defaults again for null. The caller keeps ownership, and the object
// must outlive its use here because only the pointer is stored.
ShotWorldHooks* SetHooks(ShotWorldHooks* pHooks)
{
    // The defaults are reported as null, so passing the returned pointer back to SetHooks restores
    // the earlier state in either case: after a first SetHooks(&a) returns null, SetHooks(nullptr)
    // brings the defaults back.
    ShotWorldHooks* pOld = g_pHooks == &g_DefaultHooks ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
    return pOld;
}
ShotWorldHooks& Get() { return *g_pHooks; }
} // namespace ShotWorld

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("ShotWorldHooks", g_pHooks != &g_DefaultHooks)
