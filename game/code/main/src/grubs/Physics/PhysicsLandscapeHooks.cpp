#include "grubs/Physics/PhysicsLandscapeHooks.h"

#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"

namespace
{
// The searching avatar: the caller passes its AvatarHandle. Null, a stale
// handle or no running manager mean no avatar, which the searches treat as
// a point that overlaps nothing.
PhysicsAvatar* AvatarOf(void* pAvatar)
{
    const AvatarHandle* pHandle = static_cast<const AvatarHandle*>(pAvatar);
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pHandle || !pMan || !pHandle->IsValid())
        return nullptr;
    PhysicsAvatar& a = pMan->GetAvatar(pHandle->GetIdent());
    return (a.m_uFlags & kAF_InUse) ? &a : nullptr;
}

void GetAvatarExtent(void* pAvatar, float* pfW, float* pfH)
{
    const PhysicsAvatar* pA = AvatarOf(pAvatar);
    *pfW = pA ? pA->m_vHalfExtents.x : 0.0f;
    *pfH = pA ? pA->m_vHalfExtents.y : 0.0f;
}

void SetAvatarSize(void* pAvatar, float fW, float fH)
{
    if (AvatarOf(pAvatar))
        static_cast<const AvatarHandle*>(pAvatar)->SetExtents(fW, fH);
}

// Both positions are written directly: the broadphase entry follows only
// when the search asks for it (the explore test refreshes it anyway).
void PlaceAvatar(void* pAvatar, float x, float y)
{
    if (PhysicsAvatar* pA = AvatarOf(pAvatar))
    {
        pA->m_vPos = {x, y};
        pA->m_vNewPos = {x, y};
    }
}

void UpdateBroadPhase(void* pAvatar)
{
    if (PhysicsAvatar* pA = AvatarOf(pAvatar))
        PhysicsMan::GetInstance()->UpdateBroadphase(pA->m_uIdent);
}

bool ExploreOverlaps(void* pAvatar, int32_t nArg)
{
    PhysicsAvatar* pA = AvatarOf(pAvatar);
    if (!pA)
        return false;
    const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
    return PhysicsMan::GetInstance()->ExploreAvatar(pA->m_uIdent, uSensor, static_cast<uint32_t>(nArg));
}
} // namespace

void PhysicsLandscape_InstallHooks()
{
    LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
    rHooks.GetAvatarExtent = &GetAvatarExtent;
    rHooks.SetAvatarSize = &SetAvatarSize;
    rHooks.PlaceAvatar = &PlaceAvatar;
    rHooks.UpdateBroadPhase = &UpdateBroadPhase;
    rHooks.ExploreOverlaps = &ExploreOverlaps;
}

void PhysicsLandscape_RemoveHooks()
{
    LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
    const LandscapeManHooks defaults;
    if (rHooks.GetAvatarExtent == &GetAvatarExtent)
        rHooks.GetAvatarExtent = defaults.GetAvatarExtent;
    if (rHooks.SetAvatarSize == &SetAvatarSize)
        rHooks.SetAvatarSize = defaults.SetAvatarSize;
    if (rHooks.PlaceAvatar == &PlaceAvatar)
        rHooks.PlaceAvatar = defaults.PlaceAvatar;
    if (rHooks.UpdateBroadPhase == &UpdateBroadPhase)
        rHooks.UpdateBroadPhase = defaults.UpdateBroadPhase;
    if (rHooks.ExploreOverlaps == &ExploreOverlaps)
        rHooks.ExploreOverlaps = defaults.ExploreOverlaps;
}
