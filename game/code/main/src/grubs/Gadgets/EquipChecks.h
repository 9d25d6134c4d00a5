// Whether an equipment item can be used now: its payload pool (or, for the
// girder, the girder pool) still has something free, and whether an item or
// named feature is enabled through its resource group.
//
// The payload and girder managers come later; until they do, the pool
// questions go through EquipPoolHooks, whose defaults answer that there is
// no payload manager and no girder manager. Main thread only.
#pragma once

#include <cstdint>

// What the pool check needs of the payload and girder managers.
class EquipPoolHooks
{
public:
    virtual ~EquipPoolHooks() = default;
    // Whether a payload manager exists, and whether it has a pool of the kind.
    virtual bool HasPayloadMan() { return false; }
    virtual bool HasPool(int32_t ePayload) { return false; }
    // The pool's never-runs-out flag, its number of pooled payloads and
    // whether one of them is in play.
    virtual bool IsPoolEndless(int32_t ePayload) { return false; }
    virtual uint32_t GetPoolSize(int32_t ePayload) { return 0; }
    virtual bool IsInPlay(int32_t ePayload, uint32_t uIndex) { return true; }
    // The girder manager's first free girder (0 .. 15), -1 when none is left
    // or there is no girder manager.
    virtual int32_t FindFreeGirder() { return -1; }

    // A pooled girder's placement, by its index, for the girder gadget:
    // whether the girder exists with a valid avatar; starting its placement
    // at a point, anchored at another within a maximum distance; moving and
    // turning its avatar while placed; its valid-place flag, which it keeps
    // up to date while placed; fixing it in place or handing it back to the
    // pool. Nothing happens without a girder manager.
    virtual bool HasGirder(int32_t Index) { return false; }
    virtual void BeginGirderPlacement(int32_t Index, float x, float y, float fAnchorX, float fAnchorY,
                                      float fMaxDistance)
    {
    }
    virtual void PlaceGirder(int32_t Index, float x, float y, float fAngle) {}
    virtual bool IsGirderInValidPlace(int32_t Index) { return false; }
    virtual void FinishGirderPlacement(int32_t Index) {}
    virtual void CancelGirderPlacement(int32_t Index) {}
};

namespace EquipEnum
{
// Null restores the defaults; the hooks are not owned.
void SetPoolHooks(EquipPoolHooks* pHooks);
EquipPoolHooks* GetPoolHooks();

// True when nothing of the item's payload kind is free: "Girder" asks the
// girder pool; an item with no payload kind never is; with no payload
// manager, or no pool of the kind, an item that names a payload kind is.
bool IsPayloadPoolExhausted(int32_t EquipID);
// The boolean "Enabled" of the first resource group whose name hashes like
// the name and that has one (in the manager's order); false when no group
// has the name.
bool IsEquipEnabled(const char* pszName);
} // namespace EquipEnum
