/*
 * Registers the two round enders and holds the one test that is their own, which settles a timed
 * round early. The base update runs first; if it leaves no verdict, the teams' race times are
 * compared with the fastest.
 */
#include "grubs/Match/RoundEnders.h"

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/framework/GameUnit.h"

QOR_IMPLEMENT_TASK_CLASS(RoundEnderFastest, BaseRoundEnder, XEntityClass, &CLSID_RoundEnderFastest, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(RoundEnderCrates, BaseRoundEnder, XEntityClass, &CLSID_RoundEnderCrates, &g_GameUnit)

int32_t RoundEnderFastest::LogicalUpdate(uint32_t uClock)
{
    BaseRoundEnder::LogicalUpdate(uClock);
    TeamLogic* pTeams = TeamLogic::GetInstance();
    BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    // A verdict already given stands, and without a valid fastest time there is nothing to beat.
    if (GetSignal() != kSignal_None || !pTeams || !pRound || !pRound->IsFastestTimeValid())
        return 33;
    const uint32_t uFastest = pRound->GetFastestTeam();
    const float fFastest = pRound->GetFastestTime(static_cast<int32_t>(uFastest));
    const uint32_t uTeams = MatchSpec::GetNumTeams() < 4 ? MatchSpec::GetNumTeams() : 4;
    // A team still racing below the fastest time can beat it; a team that
    // surrendered or has no grub to move cannot.
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        const int32_t nTeam = static_cast<int32_t>(t);
        if (t == uFastest || pTeams->HasSurrendered(nTeam) || pTeams->CountActiveGrubs(nTeam) == 0)
            continue;
        // With a fastest time of 40, a team at 35 keeps the round open; one at 40 does not.
        if (pRound->GetRaceTime(nTeam) < fFastest)
            return 33;
    }
    Signal(kSignal_Done);
    return 33;
}
