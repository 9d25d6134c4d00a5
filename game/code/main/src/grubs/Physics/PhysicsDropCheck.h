// The drop check's view of the physics: its temporary avatars live in
// owning handles kept here, a slot number being the handle's place plus one
// (0 stays the empty slot). The physics manager installs it while it runs
// and releases what it holds before the avatar table goes.
#pragma once

#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/framework/DropChecker.h"

class PhysicsDropCheckWorld final : public DropCheckWorld
{
public:
    ~PhysicsDropCheckWorld() override;

    void CreateAvatar(uint32_t& rSlot, uint32_t nKind, int32_t nOwner) override;
    void SetRadius(uint32_t nAvatar, float fRadius) override;
    void SetHalfExtents(uint32_t nAvatar, float fHalfWidth, float fHalfHeight) override;
    void SetDescriptor(uint32_t nAvatar, const char* pszName) override;
    void SetClassification(uint32_t nAvatar, uint32_t nMask, uint32_t nMask2) override;
    void Disable(uint32_t nAvatar) override;
    void SetFlagBits(uint32_t nAvatar, uint32_t nBits) override;
    void SetPosition(uint32_t nAvatar, const XVector3f& position) override;
    void UpdateBroadphase(uint32_t nAvatar) override;
    bool ExploreAvatar(uint32_t nAvatar, uint32_t nCategoryMask) override;
    bool ExploreAvatarInPlace(uint32_t nAvatar, uint32_t nCategoryMask) override;
    float RayCast(const XVector3f& start, const XVector3f& end, uint32_t nCategoryMask) override;
    void DestroyAvatar(uint32_t& rSlot) override;
    bool GetActiveGrubPosition(XVector3f& rPosition) override;

    // Destroys every avatar still held (the manager's shutdown).
    void Release();

private:
    // The owning handle of a live slot, or null for an empty or stale one.
    AvatarHandle* Owned(uint32_t nSlot);

    AvatarHandle m_aOwned[AVATARS_MAX];
};
