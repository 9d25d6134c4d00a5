// The payload drop check: before a payload is put into the world, a
// temporary physics body of the payload's collision shape is placed at the
// drop position; when it overlaps something the position is moved to a
// nearby free place. The shape comes from the "Payload" section of the
// equipment item's tweak datum.
//
// Two searches: the landscape search (the item's
// "CheckForPlacementInLandscape" set) tries positions on a widening fan
// above the drop point and then below it; the push-out search steps the body
// up-left by half the payload's extent until it is free, and gives up on the
// fallback position (the firing grub's) after ten steps. A place also needs a
// clear line from the active grub to it.
//
// Physics and the grubs are reached through DropCheckWorld, which they
// install; the checker's own collision class and overlap sensor belong to
// that side. Main thread only.
#pragma once

#include <cstdint>

#include "xmath/XVector3.h"

// What the check needs of physics and the grubs. Avatars live in handle
// slots; 0 is the empty slot.
class DropCheckWorld
{
public:
    // Avatar shape kinds, as physics numbers them.
    enum : uint32_t
    {
        kAvatar_Circle = 1,
        kAvatar_Box = 2,
        kAvatar_Descriptor = 4,
    };

    virtual ~DropCheckWorld() = default;
    // Creates and resets an avatar of the kind in the empty slot.
    virtual void CreateAvatar(uint32_t& rSlot, uint32_t nKind, int32_t nOwner) = 0;
    virtual void SetRadius(uint32_t nAvatar, float fRadius) = 0;
    virtual void SetHalfExtents(uint32_t nAvatar, float fHalfWidth, float fHalfHeight) = 0;
    // Binds the avatar to the physics-object descriptor of the name.
    virtual void SetDescriptor(uint32_t nAvatar, const char* pszName) = 0;
    // The classification record: the checker's own collision class and the
    // two masks.
    virtual void SetClassification(uint32_t nAvatar, uint32_t nMask, uint32_t nMask2) = 0;
    // No simulation, no velocity, no pending interactions.
    virtual void Disable(uint32_t nAvatar) = 0;
    // Sets bits of the avatar's flag word.
    virtual void SetFlagBits(uint32_t nAvatar, uint32_t nBits) = 0;
    // Places the avatar (current and previous position).
    virtual void SetPosition(uint32_t nAvatar, const XVector3f& position) = 0;
    virtual void UpdateBroadphase(uint32_t nAvatar) = 0;
    // True when the avatar overlaps an avatar of the categories, the
    // overlaps going to the checker's sensor; the second form does not move
    // the avatar through the broadphase first.
    virtual bool ExploreAvatar(uint32_t nAvatar, uint32_t nCategoryMask) = 0;
    virtual bool ExploreAvatarInPlace(uint32_t nAvatar, uint32_t nCategoryMask) = 0;
    // The distance to the nearest hit of the categories, 0 or less when
    // nothing is hit; the hit's handle is released on this side.
    virtual float RayCast(const XVector3f& start, const XVector3f& end, uint32_t nCategoryMask) = 0;
    // Destroys the avatar and empties the slot.
    virtual void DestroyAvatar(uint32_t& rSlot) = 0;
    // The active grub's avatar position; false when no grub is active.
    virtual bool GetActiveGrubPosition(XVector3f& rPosition) = 0;
};

// The fields of the caller's drop record the check reads and moves.
struct DropPlacement
{
    int32_t m_Facing;     // 0 facing left
    XVector3f m_Position; // the drop position, moved by the check
    float m_ExtentWidth;  // the payload's extent
    float m_ExtentHeight;
};

namespace DropChecker
{
// Category masks of the searches.
constexpr uint32_t kLandscapeMask = 0x4FFF;
constexpr uint32_t kPushOutMask = 0x4FFD;
constexpr uint32_t kLandscapeRayMask = 4;
constexpr uint32_t kPushOutRayMask = 0x4FFF;

void SetWorld(DropCheckWorld* pWorld);
DropCheckWorld* GetWorld();

// True when the drop position, possibly moved, is usable; false when the
// landscape search found no place. The record holds the final position in
// both cases and the slot is empty again on return.
bool CheckDrop(int32_t EquipID, uint32_t& rAvatarSlot, DropPlacement& rDrop, float fFallbackX, float fFallbackY);
} // namespace DropChecker
