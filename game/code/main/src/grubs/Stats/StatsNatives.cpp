/*
 * Connects script calls to the turn and round statistics. Install hands the script layer a table
 * of named hooks, each pairing an availability test with its handler, and a link for changing the
 * wind and asking for the current grub. Handlers read arguments from the script stack and write
 * answers back to it by hashed name. They use the instances without a null test, so they may run
 * only while the paired test holds; the two link functions test for themselves.
 */
#include "grubs/Stats/StatsNatives.h"

#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"

namespace
{
using Script::Stack;

uint32_t Key(const char* pszName) { return Script::Token::CalcHash(pszName); }

bool HasTurnStats() { return BaseTurnStats::GetInstance() != nullptr; }
bool HasRoundStats() { return BaseRoundStats::GetInstance() != nullptr; }

// The cast drops the fraction: 45999 ms becomes 46.999 and answers 46, and a spent turn answers 1.
HRESULT GetTurnTime(Stack& s)
{
    // Whole seconds of the countdown: milliseconds / 1000 + 1.
    return s[Key("time")].SetUint(static_cast<uint32_t>(BaseTurnStats::GetInstance()->GetTurnTimeLeft()));
}
HRESULT GetCurrentTeam(Stack& s) { return s[Key("team_index")].SetUint(BaseTurnStats::GetInstance()->GetTeamIndex()); }
// The answer is the unit index, not the grub index that the turn keeps beside it.
HRESULT GetCurrentGrub(Stack& s) { return s[Key("unit_index")].SetUint(BaseTurnStats::GetInstance()->GetUnitIndex()); }
HRESULT EnableDelayedEndOfTurn(Stack&)
{
    BaseTurnStats::GetInstance()->SetDelayedEndOfTurnEnabled(true);
    return S_OK;
}
HRESULT DisableDelayedEndOfTurn(Stack&)
{
    BaseTurnStats::GetInstance()->SetDelayedEndOfTurnEnabled(false);
    return S_OK;
}
// Unlike the turn time, no second is added: 45999 ms answers 45 and anything under 1000 ms answers
// 0.
HRESULT GetRoundTime(Stack& s) { return s[Key("time")].SetUint(BaseRoundStats::GetInstance()->GetRoundTimeLeft() / 1000); }
HRESULT GetGameTurn(Stack& s) { return s[Key("turns")].SetUint(BaseRoundStats::GetInstance()->GetGameTurns()); }
HRESULT GetTeamTurn(Stack& s)
{
    uint32_t uTeam = 0;
    HRESULT hr = s[Key("team_index")].GetUint(&uTeam);
    if (XFAILED(hr))
        return hr;
    // The limit is the match's team count, not the size of the table. With no match facts
    // installed the count is 0, so every index fails.
    if (uTeam >= GetStatsMatchInfo().GetNumTeams())
    {
        Script::Report(Script::kReport_Failure,
                       "BaseRoundStats::GetNumTeamTurnsPlayed : *** FAILURE ***\n\t...invalid team index\n");
        return E_FAIL;
    }
    return s[Key("turns")].SetUint(BaseRoundStats::GetInstance()->GetTeamTurns(static_cast<int32_t>(uTeam)));
}

// The round keeps the new settings for the next turn; an immediate change
// also draws the running turn's wind from them.
void SetWind(uint32_t uDirection, uint32_t uPower, bool bImmediate)
{
    if (BaseRoundStats* pRound = BaseRoundStats::GetInstance())
    {
        pRound->SetWindDirection(uDirection);
        pRound->SetWindPower(uPower);
    }
    // ChooseWind takes the power first, the reverse of this function's order. Without the
    // immediate flag the running turn keeps its wind.
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance(); pTurn && bImmediate)
        pTurn->ChooseWind(uPower, uDirection);
}

bool GetCurrentGrubOfTurn(uint32_t* pTeam, uint32_t* pUnit)
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // On false neither output is written, so the caller must not read them.
    if (!pTurn || pTurn->GetTeamIndex() == ~0u)
        return false;
    *pTeam = pTurn->GetTeamIndex();
    *pUnit = pTurn->GetUnitIndex();
    return true;
}

struct Row
{
    const char* pszName;
    Script::NativeHook hook;
};
// The script layer is given pointers into this table, so the rows need static lifetime. A new
// native needs the test that matches the instance its handler uses.
const Row c_aRows[] = {
    {"GetTurnTime", {&HasTurnStats, &GetTurnTime}},
    {"GetCurrentTeam", {&HasTurnStats, &GetCurrentTeam}},
    {"GetCurrentGrub", {&HasTurnStats, &GetCurrentGrub}},
    {"EnableDelayedEndOfTurn", {&HasTurnStats, &EnableDelayedEndOfTurn}},
    {"DisableDelayedEndOfTurn", {&HasTurnStats, &DisableDelayedEndOfTurn}},
    {"GetRoundTime", {&HasRoundStats, &GetRoundTime}},
    {"GetGameTurn", {&HasRoundStats, &GetGameTurn}},
    {"GetTeamTurn", {&HasRoundStats, &GetTeamTurn}},
};
const Script::TurnLink c_TurnLink = {&SetWind, &GetCurrentGrubOfTurn};
} // namespace

void StatsNatives::Install(bool bInstall)
{
    // Removal walks the same table and passes null for each name, so whatever was installed is
    // also taken out.
    for (const Row& r : c_aRows)
        Script::SetNativeHook(r.pszName, bInstall ? &r.hook : nullptr);
    Script::SetTurnLink(bInstall ? &c_TurnLink : nullptr);
}
