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

    // The scripts' "ForceWin": the argument "team_index" below the number
    // of match teams is stored in the round statistics as the forced winner
    // and wins at the next update; any other is reported and fails.
    static HRESULT ScriptForceWinHook(Script::Stack& rStack);
    // Gives the scripts' "ForceWin" row its hook, or takes it away.
    static void InstallNatives(bool bInstall);

protected:
    uint8_t m_Reserved = 0;

private:
    static BaseRoundEnder* c_pTheInstance;
    uint8_t m_bForceWin = 0;
};

// The match ender: the single entity that decides when the match is won.
// An alliance at the rounds-to-win count wins it (two at once: a redo,
// which the match logic treats as the end too); a round that ended without
// a winner and a draw action of 0 ends it through the match statistics'
// "nobody won" flag. Snapshot: one reserved byte, then the flow ender's
// block.
inline constexpr GUID CLSID_BaseMatchEnder = {0x2103D8AF, 0xDA83, 0x438D, {0xB8, 0x6B, 0xBB, 0x40, 0x23, 0x35, 0x08, 0x21}};

class BaseMatchEnder : public BaseFlowEnder
{
    QOR_DECLARE_TASK_CLASS(BaseMatchEnder, XEntityClass)

public:
    BaseMatchEnder();
    ~BaseMatchEnder() override;
    static BaseMatchEnder* GetInstance() { return c_pTheInstance; }

    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return 1 + BaseFlowEnder::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

protected:
    uint8_t m_Reserved = 0;

private:
    static BaseMatchEnder* c_pTheInstance;
};
