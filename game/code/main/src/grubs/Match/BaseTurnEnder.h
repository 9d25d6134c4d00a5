// The turn ender: the single entity whose signal ends the running turn
// (3, set by the turn logic, gadgets, the round ender and scripts) or play
// (4, set here as soon as the game is asked to leave the match; never
// overwritten). The turn logic resets it at every turn start. Snapshot: the
// flow ender's block. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/GameFlow.h"
#include "xbase/XTypes.h"

inline constexpr GUID CLSID_BaseTurnEnder = {0x5940A586, 0x44BE, 0x4601, {0x8E, 0x20, 0x09, 0xEF, 0xAD, 0x6A, 0x26, 0x90}};

class BaseTurnEnder : public BaseFlowEnder
{
    QOR_DECLARE_TASK_CLASS(BaseTurnEnder, XEntityClass)

public:
    BaseTurnEnder();
    ~BaseTurnEnder() override;
    static BaseTurnEnder* GetInstance() { return c_pTheInstance; }

    int32_t LogicalUpdate(uint32_t uClock) override;

    // The script's end of the turn: 3 unless play has already ended.
    static void InstallNatives(bool bInstall);

private:
    static BaseTurnEnder* c_pTheInstance;
};
