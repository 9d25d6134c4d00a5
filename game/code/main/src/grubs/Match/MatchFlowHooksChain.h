// A link in a chain of match flow hooks: every operation goes on to the hooks
// installed before it (or to the defaults), so a subsystem that installs its
// own derives from this, overrides only its rows and leaves the rest to
// whoever installed theirs earlier. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Match/MatchFlowHooks.h"

class MatchFlowHooksChain : public MatchFlowHooks
{
public:
    // The hooks installed before this one (null: the defaults).
    MatchFlowHooks* m_pNext = nullptr;
    MatchFlowHooks& Next() { return m_pNext ? *m_pNext : m_Default; }

    bool IsPayloadPoolExhausted(int32_t nEquipID) override { return Next().IsPayloadPoolExhausted(nEquipID); }
    bool CanHoldInCave(int32_t nEquipID) override { return Next().CanHoldInCave(nEquipID); }
    uint32_t RequestCameraLock(uint32_t uPriority) override { return Next().RequestCameraLock(uPriority); }
    void SetCameraTarget(uint32_t uRequest, const float afPosition[3]) override
    {
        Next().SetCameraTarget(uRequest, afPosition);
    }
    void WithdrawCameraRequest(uint32_t uRequest) override { Next().WithdrawCameraRequest(uRequest); }
    bool GetGrubPosition(uint32_t uGrubIndex, float afPosition[3]) override
    {
        return Next().GetGrubPosition(uGrubIndex, afPosition);
    }
    void WakeGrub(uint32_t uGrubIndex) override { Next().WakeGrub(uGrubIndex); }
    bool IsActivityBusy() override { return Next().IsActivityBusy(); }
    bool HasPendingDamage(uint32_t uAlliance) override { return Next().HasPendingDamage(uAlliance); }

private:
    MatchFlowHooks m_Default;
};
