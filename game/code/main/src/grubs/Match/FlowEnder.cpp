/*
 * Decides when a round and when a match is over, each through a single entity that checks the
 * state on its update and stays idle once it carries a signal. The round ender first honours a
 * forced win, then lets hopeless or timed-out teams surrender, and only then looks for a last
 * alliance or a draw. It closes the turn through BaseTurnEnder before it names a winner. The match
 * ender works from the round wins in the match statistics and passes its winner on to the tally as
 * well.
 */
#include "grubs/Match/FlowEnder.h"

#include <cstring>

#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseRoundEnder, BaseFlowEnder, XEntityClass, &CLSID_BaseRoundEnder, &g_GameUnit)

BaseRoundEnder* BaseRoundEnder::c_pTheInstance = nullptr;

namespace
{
// The round kind of firing ranges, where only teams that can still move a
// grub keep a round open.
constexpr uint32_t kRoundKind_FiringRange = 5;

// Takes an alliance, not a team; ~0u stands for no winner. Without round statistics the result is
// dropped silently.
void SetWinner(uint32_t uAlliance)
{
    if (BaseRoundStats* pRound = BaseRoundStats::GetInstance())
        pRound->SetWinningAlliance(uAlliance);
}
} // namespace

BaseRoundEnder::BaseRoundEnder()
{
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

BaseRoundEnder::~BaseRoundEnder()
{
    // Only the registered object clears the pointer, so destroying another one leaves the current
    // instance reachable.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

uint32_t BaseRoundEnder::SaveData(uint8_t* pDest)
{
    // The reserved byte comes first and the base block follows at offset 1. GetDataSize and
    // LoadData count on the same layout, so the three must change together.
    pDest[0] = m_Reserved;
    return 1 + BaseFlowEnder::SaveData(pDest + 1);
}

uint32_t BaseRoundEnder::LoadData(const uint8_t* pSource)
{
    m_Reserved = pSource[0];
    return 1 + BaseFlowEnder::LoadData(pSource + 1);
}

int32_t BaseRoundEnder::LogicalUpdate(uint32_t uClock)
{
    // A verdict stands until the signal is reset from elsewhere; until then no winner is written
    // again.
    if (GetSignal() != kSignal_None)
        return 33;

    BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    // A forced win comes before all other conditions, so it does not wait for a busy activity or
    // for pending damage. The flag is cleared so that it counts for one round only.
    if (m_bForceWin)
    {
        const uint32_t uTeam = pRound ? pRound->GetForcedWinnerTeam() : ~0u;
        SetWinner(static_cast<uint32_t>(MatchSpec::GetTeamAlliance(uTeam)));
        Signal(kSignal_Done);
        m_bForceWin = 0;
        return 33;
    }

    TeamLogic* pTeams = TeamLogic::GetInstance();
    // Teams and alliances are both capped at four, whatever the match specification reports.
    const uint32_t uTeams = MatchSpec::GetNumTeams() < 4 ? MatchSpec::GetNumTeams() : 4;
    const uint32_t uAlliances = MatchSpec::GetNumAlliances() < 4 ? MatchSpec::GetNumAlliances() : 4;
    if (pTeams)
    {
        // An alliance with a person's team whose grubs are left but none of
        // them may be moved gives up.
        for (uint32_t a = 0; a < uAlliances; ++a)
        {
            bool bPerson = false;
            uint32_t uInPlay = 0, uPlayable = 0;
            const uint32_t uCount = MatchSpec::GetAllianceNumTeams(a);
            for (uint32_t i = 0; i < uCount && i < 4; ++i)
            {
                const int32_t t = static_cast<int32_t>(MatchSpec::GetAllianceTeam(a, i));
                if (t >= static_cast<int32_t>(uTeams))
                    continue;
                // One person's team is enough to mark the whole alliance; an alliance of computer
                // teams alone never gives up here.
                bPerson |= !MatchSpec::IsTeamCpu(static_cast<uint32_t>(t));
                uInPlay += pTeams->CountAliveGrubs(t);
                uPlayable += pTeams->CountActiveGrubs(t);
            }
            // Example: a person's team and a computer team share an alliance with three living
            // grubs, none of them active. Both teams surrender, the computer's included. With one
            // active grub in either team, neither does.
            if (bPerson && uInPlay > 0 && uPlayable == 0)
                for (uint32_t i = 0; i < uCount && i < 4; ++i)
                    if (MatchSpec::GetAllianceTeam(a, i) < uTeams)
                        pTeams->Surrender(static_cast<int32_t>(MatchSpec::GetAllianceTeam(a, i)));
        }
        // Time up: the people's teams surrender.
        if (MatchSpec::GetCurrentRoundRoundTimeOutDefeat() && pRound && pRound->GetRoundTimeLeft() == 0)
            for (uint32_t t = 0; t < uTeams; ++t)
                if (!MatchSpec::IsTeamCpu(t))
                    pTeams->Surrender(static_cast<int32_t>(t));
    }

    // The surrenders above are made even while an activity is busy; only the verdict waits for it
    // to finish.
    MatchFlowHooks& rHooks = GetMatchFlowHooks();
    if (!pTeams || rHooks.IsActivityBusy())
        return 33;

    // Last alliance standing, once its pending damage has been applied; the
    // turn is ended first, and the round decided at a later update.
    uint32_t uAlive = 0, uLast = ~0u;
    for (uint32_t a = 0; a < uAlliances; ++a)
        if (pTeams->IsAllianceInPlay(a))
        {
            ++uAlive;
            uLast = a;
        }
    // With damage still pending the last alliance might yet lose its grubs, so it is not declared
    // the winner here.
    if (uAlive == 1 && !rHooks.HasPendingDamage(uLast))
    {
        BaseTurnEnder* pTurnEnder = BaseTurnEnder::GetInstance();
        // The first pass signals the turn ender and leaves; a later pass finds that signal set and
        // names the winner. Without a turn ender the round is decided at once.
        if (pTurnEnder && !pTurnEnder->IsSignalled(kSignal_Done))
        {
            pTurnEnder->Signal(kSignal_Done);
            return 33;
        }
        SetWinner(uLast);
        Signal(kSignal_Done);
        return 33;
    }

    // Someone can still play: decide later.
    const bool bFiringRange = MatchSpec::GetCurrentRoundKind() == kRoundKind_FiringRange;
    // A team with two living grubs and no active one keeps an ordinary round open, but not a
    // firing range.
    for (uint32_t t = 0; t < uTeams; ++t)
        if (pTeams->CountAliveGrubs(static_cast<int32_t>(t)) > 0 &&
            (!bFiringRange || pTeams->CountActiveGrubs(static_cast<int32_t>(t)) > 0))
            return 33;

    // Nobody left: a draw, replayed when the round's draw action asks for it.
    SetWinner(~0u);
    Signal(MatchSpec::GetCurrentRoundLandscapeMode() != 0 ? kSignal_Redo : kSignal_Done);
    return 33;
}

HRESULT BaseRoundEnder::ScriptForceWinHook(Script::Stack& rStack)
{
    uint32_t uTeam = ~0u;
    HRESULT hr = rStack[Script::Token::CalcHash("team_index")].GetUint(&uTeam);
    if (XFAILED(hr))
        return hr;
    // The index counts from zero: with four teams 0 to 3 pass and 4 is refused before anything is
    // stored.
    if (uTeam >= MatchSpec::GetNumTeams())
    {
        Script::Report(Script::kReport_Failure, "BaseRoundEnder::ScriptForceWinHook : *** FAILURE ***\n\t...invalid team index\n");
        return E_FAIL;
    }
    // The team is stored before the flag is raised, because the update reads it from the round
    // statistics when it sees the flag.
    if (BaseRoundStats* pRound = BaseRoundStats::GetInstance())
        pRound->SetForcedWinnerTeam(uTeam);
    if (c_pTheInstance)
        c_pTheInstance->SetForceWin();
    return S_OK;
}

namespace
{
bool HasRoundEnder() { return BaseRoundEnder::GetInstance() != nullptr; }
// The script system is handed the address of this hook, so it has static lifetime.
const Script::NativeHook c_ForceWin = {&HasRoundEnder, &BaseRoundEnder::ScriptForceWinHook};
} // namespace

void BaseRoundEnder::InstallNatives(bool bInstall) { Script::SetNativeHook("ForceWin", bInstall ? &c_ForceWin : nullptr); }

QOR_IMPLEMENT_TASK_CLASS(BaseMatchEnder, BaseFlowEnder, XEntityClass, &CLSID_BaseMatchEnder, &g_GameUnit)

BaseMatchEnder* BaseMatchEnder::c_pTheInstance = nullptr;

BaseMatchEnder::BaseMatchEnder()
{
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

BaseMatchEnder::~BaseMatchEnder()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

uint32_t BaseMatchEnder::SaveData(uint8_t* pDest)
{
    pDest[0] = m_Reserved;
    return 1 + BaseFlowEnder::SaveData(pDest + 1);
}

uint32_t BaseMatchEnder::LoadData(const uint8_t* pSource)
{
    m_Reserved = pSource[0];
    return 1 + BaseFlowEnder::LoadData(pSource + 1);
}

int32_t BaseMatchEnder::LogicalUpdate(uint32_t)
{
    BaseMatchStats* pStats = BaseMatchStats::GetInstance();
    // Without match statistics there is nothing to judge, so the match stays open.
    if (GetSignal() != kSignal_None || !pStats)
        return 33;
    const uint32_t uAlliances = MatchSpec::GetNumAlliances() < 4 ? MatchSpec::GetNumAlliances() : 4;
    const uint32_t uToWin = MatchSpec::GetRoundsToWin();
    uint32_t uWinners = 0, uLast = ~0u;
    // With three wins needed, scores of 3 and 1 leave one winner, whose index stays in uLast; 3
    // and 3 count two, which asks for a redo and records no winner.
    for (uint32_t a = 0; a < uAlliances; ++a)
        if (pStats->GetAllianceRoundWins(a) >= uToWin)
        {
            ++uWinners;
            uLast = a;
        }
    if (uWinners > 1)
        Signal(kSignal_Redo);
    else if (uWinners == 1)
    {
        // The winner goes to the tally and the statistics before the signal, so whoever reacts to
        // the signal finds it recorded.
        GetTallyMan().SetMatchWinner(uLast);
        pStats->SetWinningAlliance(uLast);
        Signal(kSignal_Done);
    }
    else if (pStats->GetEndMatch())
        Signal(kSignal_Done);
    return 33;
}
