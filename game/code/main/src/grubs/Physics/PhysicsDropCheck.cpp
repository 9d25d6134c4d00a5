#include "grubs/Physics/PhysicsDropCheck.h"

#include "grubs/Physics/PhysicsMan.h"
#include "xbase/XDebug.h"

namespace
{
// An avatar's category under the explorer's sensor as a mask bit, as the
// category bits of a classification are made.
bool InMask(const AvatarHandle& explorer, AvatarIndex_t uOther, uint32_t nMask)
{
    // A reference (key 1, never 0): a temporary owning handle would destroy
    // the avatar when it goes.
    const uint32_t uCategory = explorer.GetCategoryOf(AvatarHandle(uOther, 1));
    return (nMask & (1u << (uCategory & 31))) != 0;
}

// Avatars an exploration or a ray can meet: live, taking part in pairs, and
// with a shape of their own (the ray avatar is the cast's own tool).
bool IsTestable(const PhysicsAvatar& a)
{
    return (a.m_uFlags & kAF_InUse) && !(a.m_eShape & kAS_ExcludedBit) && a.GetShape() != kAS_Ray;
}

// True when the avatar overlaps any other avatar of the categories. Every
// avatar is tested in ident order, so the answer never depends on the
// broadphase's sort state.
//
// Not yet answered here, each reporting "no overlap": the landscape and
// descriptor shapes (their shape tests report nothing until they are
// built), and the dispatch of the overlaps to the drop checker's own
// sensor, which has no handlers yet.
bool Explore(PhysicsMan& man, const AvatarHandle& probe, uint32_t nMask)
{
    const AvatarIndex_t uProbe = probe.GetIdent();
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        const AvatarIndex_t u = AvatarIndex_t(i);
        if (u == uProbe || !IsTestable(man.GetAvatar(u)) || !InMask(probe, u, nMask))
            continue;
        PhysicsPairTest pTest = man.SetPair(uProbe, u);
        const bool bHit = (man.*pTest)();
        if (bHit || man.m_nPenetrationCount > 0)
            return true;
    }
    return false;
}
} // namespace

PhysicsDropCheckWorld::~PhysicsDropCheckWorld()
{
    Release();
}

void PhysicsDropCheckWorld::Release()
{
    for (AvatarHandle& h : m_aOwned)
        if (h.IsOwner())
            h.Destroy();
}

AvatarHandle* PhysicsDropCheckWorld::Owned(uint32_t nSlot)
{
    if (!QOR_CHECK(nSlot >= 1 && nSlot <= AVATARS_MAX, "drop check: no avatar in the slot"))
        return nullptr;
    AvatarHandle& h = m_aOwned[nSlot - 1];
    return h.IsOwner() ? &h : nullptr;
}

void PhysicsDropCheckWorld::CreateAvatar(uint32_t& rSlot, uint32_t nKind, int32_t nOwner)
{
    QOR_CHECK(rSlot == 0, "drop check: the avatar slot is not empty");
    rSlot = 0;
    for (uint32_t k = 0; k < AVATARS_MAX; ++k)
    {
        AvatarHandle& h = m_aOwned[k];
        if (h.IsOwner())
            continue;
        h.Create(nKind, nOwner);
        // A full avatar table leaves the slot empty.
        if (h.IsOwner())
            rSlot = k + 1;
        return;
    }
}

void PhysicsDropCheckWorld::SetRadius(uint32_t nAvatar, float fRadius)
{
    if (AvatarHandle* p = Owned(nAvatar))
        p->SetRadius(fRadius);
}

void PhysicsDropCheckWorld::SetHalfExtents(uint32_t nAvatar, float fHalfWidth, float fHalfHeight)
{
    if (AvatarHandle* p = Owned(nAvatar))
        p->SetExtents(fHalfWidth, fHalfHeight);
}

void PhysicsDropCheckWorld::SetDescriptor(uint32_t nAvatar, const char* pszName)
{
    if (AvatarHandle* p = Owned(nAvatar))
        p->SetDescriptor(pszName);
}

void PhysicsDropCheckWorld::SetClassification(uint32_t nAvatar, uint32_t nMask, uint32_t nMask2)
{
    // The probe keeps the default sensor: the drop checker's own collision
    // class and explorer sensor are not registered with the postmaster yet.
    if (AvatarHandle* p = Owned(nAvatar))
    {
        PhysicsWork& w = p->GetWork();
        w.m_uMaskA = nMask;
        w.m_uMaskB = nMask2;
    }
}

void PhysicsDropCheckWorld::Disable(uint32_t nAvatar)
{
    if (AvatarHandle* p = Owned(nAvatar))
        p->Disable();
}

void PhysicsDropCheckWorld::SetFlagBits(uint32_t nAvatar, uint32_t nBits)
{
    if (AvatarHandle* p = Owned(nAvatar))
        p->SetFlags(nBits);
}

void PhysicsDropCheckWorld::SetPosition(uint32_t nAvatar, const XVector3f& position)
{
    if (AvatarHandle* p = Owned(nAvatar))
        p->SetPosition({position.x, position.y});
}

void PhysicsDropCheckWorld::UpdateBroadphase(uint32_t nAvatar)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (AvatarHandle* p = Owned(nAvatar); p && pMan)
        pMan->RefreshBroadphase(p->GetIdent());
}

bool PhysicsDropCheckWorld::ExploreAvatar(uint32_t nAvatar, uint32_t nCategoryMask)
{
    UpdateBroadphase(nAvatar);
    return ExploreAvatarInPlace(nAvatar, nCategoryMask);
}

bool PhysicsDropCheckWorld::ExploreAvatarInPlace(uint32_t nAvatar, uint32_t nCategoryMask)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    AvatarHandle* p = Owned(nAvatar);
    return p && pMan && Explore(*pMan, *p, nCategoryMask);
}

float PhysicsDropCheckWorld::RayCast(const XVector3f& start, const XVector3f& end, uint32_t nCategoryMask)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pMan || !pMan->GetRayAvatar().IsValid())
        return 0.0f;
    PhysicsMan& man = *pMan;
    const AvatarHandle& ray = man.GetRayAvatar();
    const AvatarIndex_t uRay = ray.GetIdent();
    const XVector2f from{start.x, start.y}, to{end.x, end.y};
    float fNearest = 2.0f;
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        const AvatarIndex_t u = AvatarIndex_t(i);
        if (u == uRay || !IsTestable(man.GetAvatar(u)) || !InMask(ray, u, nCategoryMask))
            continue;
        PhysicsPairTest pTest = man.SetPair(uRay, u);
        man.m_vRayFrom = from;
        man.m_vRayTo = to;
        if ((man.*pTest)() && man.m_fRayHitFraction < fNearest)
            fNearest = man.m_fRayHitFraction;
    }
    if (fNearest > 1.0f)
        return 0.0f;
    const XVector2f d{to.x - from.x, to.y - from.y};
    // A hit right at the start is still a hit: it must not read as the
    // "nothing hit" of a distance of 0.
    const float fDistance = fNearest * d.Length();
    return fDistance > 0.0f ? fDistance : 1e-6f;
}

void PhysicsDropCheckWorld::DestroyAvatar(uint32_t& rSlot)
{
    if (AvatarHandle* p = Owned(rSlot))
        p->Destroy();
    rSlot = 0;
}

bool PhysicsDropCheckWorld::GetActiveGrubPosition(XVector3f&)
{
    // There are no grubs yet, so no grub is ever active.
    return false;
}
