// The round ender: the single entity that decides when a round is over and
// who won it (last alliance standing, a script's forced win, a round with
// no grub left, the surrender of the people's teams when the round's time
// runs out). Its verdict is the flow ender's signal; the winner goes to the
// round statistics. The derived round enders add conditions of their own.
//
// Snapshot: one byte reserved for the derived classes, then the flow
// ender's block. The force-win flag is not saved. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/GameFlow.h"
#include "xbase/XTypes.h"

namespace Script
{
class Stack;
}

inline constexpr GUID CLSID_BaseRoundEnder = {0x842247B5, 0x555E, 0x40BB, {0x80, 0x92, 0x8E, 0xD8, 0x35, 0x2D, 0x94, 0x41}};

class BaseRoundEnder : public BaseFlowEnder
{
    QOR_DECLARE_TASK_CLASS(BaseRoundEnder, XEntityClass)

public:
    BaseRoundEnder();
    ~BaseRoundEnder() override;
    static BaseRoundEnder* GetInstance() { return c_pTheInstance; }

    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return 1 + BaseFlowEnder::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    bool IsForceWinSet() const { return m_bForceWin != 0; }
    // The team (already stored in the round statistics) wins at the next
    // update.
    void SetForceWin() { m_bForceWin = 1; }

protected:
    uint8_t m_Reserved = 0;

private:
    static BaseRoundEnder* c_pTheInstance;
    uint8_t m_bForceWin = 0;
};
