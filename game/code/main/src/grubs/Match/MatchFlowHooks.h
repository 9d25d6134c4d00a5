// What the team logic, the enders and the knock-out helper need of the
// subsystems built after them: the payload pools, the equipment tweaks, the
// camera manager, the grub tracker and the grubs' knock-out state, the busy
// activities and the grubs' pending damage.
//
// One object with defaults: with none installed there are no payload pools
// to run out, the tweak "CanHoldInCave" is read from the item's equipment
// datum, there is no camera (requests are refused), no grub is tracked, no
// activity is busy and no damage is pending. Their subsystems install their
// own; tests install recording fakes. Main thread only.
#pragma once

#include <cstdint>

class MatchFlowHooks
{
public:
    static constexpr uint32_t kInvalidCameraRequestId = ~0u;

    virtual ~MatchFlowHooks() = default;

    // Equipment panel: whether the item's payload pool is used up.
    virtual bool IsPayloadPoolExhausted(int32_t nEquipID) { return false; }
    // The item's "CanHoldInCave" tweak; a failed read is reported and
    // answers false.
    virtual bool CanHoldInCave(int32_t nEquipID);

    // Camera manager: a lock request (its id, or kInvalidCameraRequestId),
    // its target point and its withdrawal.
    virtual uint32_t RequestCameraLock(uint32_t uPriority) { return kInvalidCameraRequestId; }
    virtual void SetCameraTarget(uint32_t uRequest, const float afPosition[3]) {}
    virtual void WithdrawCameraRequest(uint32_t uRequest) {}

    // Grubs by round-wide index: the tracked position (false when the grub
    // is not tracked), and the end of a knock-out (its effect removed, the
    // grub back in its normal state).
    virtual bool GetGrubPosition(uint32_t uGrubIndex, float afPosition[3]) { return false; }
    virtual void WakeGrub(uint32_t uGrubIndex) {}

    // Activities still busy (explosions, falling grubs); a grub of the
    // alliance with damage still to apply.
    virtual bool IsActivityBusy() { return false; }
    virtual bool HasPendingDamage(uint32_t uAlliance) { return false; }
};

// Installs the hooks (null: the defaults); returns the previous ones (null
// when they were the defaults).
MatchFlowHooks* SetMatchFlowHooks(MatchFlowHooks* pHooks);
MatchFlowHooks& GetMatchFlowHooks();
