// One turn of the fullest round the team logic takes (4 alliances of one
// team each, 4 grubs per team: 16 grubs) through AdvanceTurn and
// StartTeamTurn with the equipment panel attached, against a plain loop
// over the same records in the same run: the next team and grub in turn
// order, the 61 delays counted down and the 61 panel entries written. The
// difference is what the property array's whole-record copies, the match
// spec's alliance lists and the turn statistics cost.
#include <benchmark/benchmark.h>

#include <cstring>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "support/MatchSpecBuild.h"
#include "xapp/BaseTask.h"

namespace
{
constexpr uint32_t kTeams = 4;
constexpr uint32_t kGrubs = 4;

struct Round
{
    Round()
    {
        MatchSpecBuild::Fill(kTeams, kGrubs, 1, 8, false);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        pTurn = QorNewTask<BaseTurnStats>();
        pTurn->AddRef();
        pRound = QorNewTask<BaseRoundStats>();
        pRound->AddRef();
        pTeams = QorNewTask<TeamLogic>();
        pTeams->AddRef();
        pTeams->Initialise();
        std::memset(&panel, 0, sizeof(panel));
        pTeams->SetEquipPanel(&panel);
    }
    ~Round()
    {
        pTeams->Release();
        pRound->Release();
        pTurn->Release();
        MatchSpec::ResetForTests();
    }
    BaseTurnStats* pTurn;
    BaseRoundStats* pRound;
    TeamLogic* pTeams;
    EquipPanelList panel;
};

void BM_AdvanceTurnAndStartTeamTurn(benchmark::State& state)
{
    Round round;
    for (auto _ : state)
    {
        round.pTeams->AdvanceTurn();
        round.pTeams->StartTeamTurn();
        benchmark::DoNotOptimize(round.panel.m_ChangeCounter);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdvanceTurnAndStartTeamTurn);

// The same work written as a plain loop over plain records.
void BM_PlainLoopOverTheRecords(benchmark::State& state)
{
    Round round;
    TeamLogicTeam aTeams[kTeams];
    for (uint32_t t = 0; t < kTeams; ++t)
        aTeams[t] = round.pTeams->GetTeam(static_cast<int32_t>(t));
    uint32_t aCursor[kTeams] = {kGrubs - 1, kGrubs - 1, kGrubs - 1, kGrubs - 1};
    uint32_t uTeam = kTeams - 1;
    uint32_t uTurns = 0;
    EquipPanelList panel;
    std::memset(&panel, 0, sizeof(panel));
    for (auto _ : state)
    {
        uTeam = (uTeam + 1) % kTeams;
        TeamLogicTeam& r = aTeams[uTeam];
        for (uint32_t i = 1; i <= r.m_NumGrubs; ++i)
        {
            uint32_t s = (aCursor[uTeam] + i) % r.m_NumGrubs;
            if (r.m_Alive[s] && r.m_Playable[s])
            {
                aCursor[uTeam] = s;
                break;
            }
        }
        ++uTurns;
        for (int32_t i = 0; i < kEquip_Max; ++i)
        {
            if (r.m_Delay[i] != 255 && r.m_Delay[i] > 0)
                --r.m_Delay[i];
            EquipPanelEntry& e = panel.m_Entries[i];
            e.m_bUsable = 1;
            e.m_RoundAmmo = r.m_Ammo[i];
            e.m_Ammo = r.m_Ammo[i];
            e.m_Delay = r.m_Delay[i];
            e.m_bPoolExhausted = 0;
            ++panel.m_ChangeCounter;
        }
        benchmark::DoNotOptimize(panel.m_ChangeCounter);
        benchmark::DoNotOptimize(uTurns);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoopOverTheRecords);
} // namespace
