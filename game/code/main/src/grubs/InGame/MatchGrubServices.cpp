/*
 * Answers the GUI's questions about the running match by reading the team logic, the match spec
 * and the statistics afresh on each call. The object keeps no state of its own, so an answer is
 * only as current as the call that fetched it. Install decides whether the GUI asks this object at
 * all.
 */
#include "grubs/InGame/MatchGrubServices.h"

#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "xbase/XDebug.h"

namespace
{
// Lives as long as the program, so the pointer handed to the GUI stays valid; its address is also
// how Install recognises its own registration.
MatchGrubServices g_Services;
}

bool MatchGrubServices::IsTurnRunning()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // An index at or past its limit stands for no current team or grub, so both have to be in
    // range.
    return pTurn && pTurn->GetTeamIndex() < static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound) &&
           pTurn->GetGrubIndex() < static_cast<uint32_t>(TeamLogic::kMaxGrubsPerRound);
}

bool MatchGrubServices::FindMatchGrub(int32_t nGrub, MatchGrub* pOut)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!QOR_CHECK(pTeams != nullptr, "false"))
        return false;
    // The team is checked for being negative before it is cast to unsigned for the match spec. The
    // output is untouched until all the lookups that can fail have succeeded.
    const int32_t nTeam = pTeams->GetGrubTeam(nGrub);
    if (!QOR_CHECK(nTeam >= 0, "false"))
        return false;
    const GrubStats* pGrubs = GrubStats::GetInstance();
    if (!pGrubs)
        return false;
    const int32_t nSlot = pTeams->GetGrubSlot(nGrub);
    const uint32_t uTeam = static_cast<uint32_t>(nTeam);
    pOut->className = pGrubs->GetClassName(nGrub);
    pOut->attachments[0] = static_cast<const char*>(MatchSpec::GetTeamHeadAttachment(uTeam));
    pOut->attachments[1] = static_cast<const char*>(MatchSpec::GetTeamEyesAttachment(uTeam));
    pOut->attachments[2] = static_cast<const char*>(MatchSpec::GetTeamMouthAttachment(uTeam));
    pOut->victoryDance = static_cast<const char*>(MatchSpec::GetTeamVictoryDance(uTeam));
    pOut->bTeamColour = true;
    MatchSpec::GetTeamColour(uTeam, pOut->aTeamColour);
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    // A negative round or slot makes the grub not vital, and the test order keeps it from being
    // cast to a huge unsigned index.
    pOut->bVital = nRound >= 0 && nSlot >= 0 &&
                   MatchSpec::IsRoundGrubVital(static_cast<uint32_t>(nRound), uTeam, static_cast<uint32_t>(nSlot));
    // Full health and no poison stand when there are no round statistics or the grub has no slot;
    // the call still succeeds.
    pOut->fHealth = 100.0f;
    pOut->bPoisoned = false;
    if (const BaseRoundStats* pRound = BaseRoundStats::GetInstance(); pRound && nSlot >= 0)
    {
        pOut->fHealth = static_cast<float>(pRound->GetGrubHealth(nTeam, nSlot));
        pOut->bPoisoned = pRound->IsGrubPoisoned(nTeam, nSlot);
    }
    return true;
}

void MatchGrubServices::Install(bool bOn)
{
    // Off leaves services someone else installed since in place.
    if (bOn)
        FeSetGrubServices(&g_Services);
    else if (FeGetGrubServices() == &g_Services)
        FeSetGrubServices(nullptr);
}
