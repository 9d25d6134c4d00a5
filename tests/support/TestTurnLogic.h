// A small turn logic for rounds played in tests: ready as soon as it is
// started; once active it gives each grub of the round a turn of a fixed
// number of steps in turn, through the grub services of the turn flow
// (prepare, end, pending damage applied), and marks each turn's end on its
// turn ender. When the round ender has a verdict, or the turn ender is
// abandoned, its play is over; it dies once the turn ender says so too.
//
// One test file of a program implements the class:
// QOR_IMPLEMENT_TEST_TURN_LOGIC(). Snapshot: the turn's grub and step, then
// the turn logic's block.
#pragma once

#include <cstdint>
#include <cstring>

#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TurnLogicHooks.h"

inline constexpr GUID CLSID_TestTurnLogic = {0x3E8F0B21, 0x77C4, 0x4A0D, {0x95, 0x3B, 0x1C, 0x6E, 0x42, 0xD0, 0x8A, 0x17}};

class TestTurnLogic : public BaseTurnLogic
{
    QOR_DECLARE_TASK_CLASS(TestTurnLogic, XEntityClass)

public:
    static constexpr uint32_t kTurnSteps = 10;

    int32_t LogicalUpdate(uint32_t uClock) override
    {
        BaseTurnLogic::LogicalUpdate(uClock);
        BaseFlowEnder* pEnder = GetEnder();
        const BaseRoundEnder* pRoundEnder = BaseRoundEnder::GetInstance();
        const bool bAbandoned = pEnder && pEnder->GetSignal() == BaseFlowEnder::kSignal_Abort;
        // An abandoned turn ender stops the turn logic wherever it is.
        if (bAbandoned && GetSignal() < kSignal_Over)
            Signal(kSignal_Over);
        switch (GetSignal())
        {
        case kSignal_Start: Signal(kSignal_Init); break;
        case kSignal_Active:
            if (bAbandoned || (pRoundEnder && pRoundEnder->GetSignal() != BaseFlowEnder::kSignal_None))
            {
                Signal(kSignal_Over);
                break;
            }
            PlayStep(pEnder);
            break;
        case kSignal_Over:
            if (!pEnder || pEnder->GetSignal() != BaseFlowEnder::kSignal_None)
                Signal(kSignal_Ending);
            break;
        case kSignal_Ending: Signal(kSignal_Dead); break;
        default: break;
        }
        return 33;
    }

    uint32_t GetDataSize() override { return 8 + BaseTurnLogic::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override
    {
        std::memcpy(pDest, &m_Grub, 4);
        std::memcpy(pDest + 4, &m_Step, 4);
        return 8 + BaseTurnLogic::SaveData(pDest + 8);
    }
    uint32_t LoadData(const uint8_t* pSource) override
    {
        std::memcpy(&m_Grub, pSource, 4);
        std::memcpy(&m_Step, pSource + 4, 4);
        return 8 + BaseTurnLogic::LoadData(pSource + 8);
    }

    uint32_t GetTurnsPlayed() const { return m_Turns; }

private:
    static uint32_t CountGrubs()
    {
        const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
        uint32_t uGrubs = 0;
        for (uint32_t t = 0; nRound >= 0 && t < MatchSpec::GetNumTeams(); ++t)
            uGrubs += MatchSpec::GetRoundTeamNumGrubs(static_cast<uint32_t>(nRound), t);
        return uGrubs;
    }

    void PlayStep(BaseFlowEnder* pEnder)
    {
        TurnGrubServices& rGrubs = GetTurnGrubServices();
        const uint32_t uGrubs = CountGrubs();
        if (uGrubs == 0)
            return;
        if (m_Step == 0)
        {
            if (pEnder)
                pEnder->ResetSignal();
            rGrubs.PrepareTurn(m_Grub);
        }
        if (++m_Step < kTurnSteps)
            return;
        rGrubs.EndTurn(m_Grub);
        rGrubs.ApplyPendingDamage();
        if (pEnder)
            pEnder->Signal(BaseFlowEnder::kSignal_Done);
        m_Grub = (m_Grub + 1) % uGrubs;
        m_Step = 0;
        ++m_Turns;
    }

    uint32_t m_Grub = 0;
    uint32_t m_Step = 0;
    uint32_t m_Turns = 0;
};

#define QOR_IMPLEMENT_TEST_TURN_LOGIC()                                                                               \
    QOR_IMPLEMENT_TASK_CLASS(TestTurnLogic, BaseTurnLogic, XEntityClass, &CLSID_TestTurnLogic, nullptr)
