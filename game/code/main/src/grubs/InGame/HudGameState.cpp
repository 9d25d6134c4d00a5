/*
 * Answers the HUD's questions about the match by asking the round's managers at the moment of the
 * call, with a fixed fallback when one is missing. Elements reach it through Get, which returns
 * the installed object or the built-in default, so a subclass can change the answers without the
 * elements knowing. The colour getters share TeamColourIndex, which folds the bad cases into one
 * value they test for.
 */
#include "grubs/InGame/HudGameState.h"

#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"

namespace
{
HudGameState g_DefaultState;
HudGameState* g_pState = nullptr;

// Reads the bytes as red, green, blue, alpha and puts alpha on top: 10, 20, 30, FF in hex become
// 0xFF102030.
uint32_t Pack(const uint8_t* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

// kTeamColourCount stands for "no colour", both for a team out of range and for a colour index
// beyond the table. Callers compare against it before they index.
uint32_t TeamColourIndex(int32_t nTeam)
{
    if (nTeam < 0 || uint32_t(nTeam) >= MatchSpec::GetNumTeams())
        return TeamColours::kTeamColourCount;
    const uint32_t uIndex = MatchSpec::GetTeamColourIndex(uint32_t(nTeam));
    return uIndex < TeamColours::kTeamColourCount ? uIndex : TeamColours::kTeamColourCount;
}
} // namespace

int32_t HudGameState::GetCurrentGrub()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? int32_t(pTurn->GetGrubIndex()) : -1;
}

int32_t HudGameState::GetCurrentTeam()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? int32_t(pTurn->GetTeamIndex()) : -1;
}

uint32_t HudGameState::GetCurrentTeamColourNum()
{
    const uint32_t uIndex = TeamColourIndex(GetCurrentTeam());
    return uIndex < TeamColours::kTeamColourCount ? TeamColours::GetColourNum(uIndex) : 1;
}

uint32_t HudGameState::GetTeamColourLight(int32_t nTeam)
{
    const uint32_t uIndex = TeamColourIndex(nTeam);
    return uIndex < TeamColours::kTeamColourCount ? Pack(TeamColours::GetColourLight(uIndex)) : 0xFFFFFFFFu;
}

uint32_t HudGameState::GetTeamColourDark(int32_t nTeam)
{
    const uint32_t uIndex = TeamColourIndex(nTeam);
    return uIndex < TeamColours::kTeamColourCount ? Pack(TeamColours::GetColourDark(uIndex)) : 0xFFFFFFFFu;
}

uint32_t HudGameState::GetTeamColour(int32_t nTeam)
{
    const uint32_t uIndex = TeamColourIndex(nTeam);
    return uIndex < TeamColours::kTeamColourCount ? Pack(TeamColours::GetColour(uIndex)) : 0xFFFFFFFFu;
}

int32_t HudGameState::GetGrubTeam(int32_t nGrub)
{
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    return pTracker && nGrub >= 0 && uint32_t(nGrub) < pTracker->GetCount() ? pTracker->GetGrubTeam(nGrub) : -1;
}

float HudGameState::GetShotPower()
{
    const UISettings* pSettings = UISettings::GetInstance();
    return pSettings && BaseTurnStats::GetInstance() ? pSettings->GetShotPower() : 0.0f;
}

int32_t HudGameState::GetAimFacing()
{
    const UISettings* pSettings = UISettings::GetInstance();
    return pSettings ? pSettings->GetAimFacing() : 1;
}

bool HudGameState::ProbeSegment(const XVector2f& vFrom, const XVector2f& vTo, uint32_t uMask)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics)
        return false;
    RayCastResult Result;
    // A negative return counts as a miss, and a hit without a valid avatar is refused too.
    return pPhysics->RayCast(vFrom, vTo, Postmaster_GetSensorId("LocationExplorer"), uMask, &Result) >= 0.0f &&
           Result.m_Avatar.IsValid();
}

// The pointer is swapped without taking ownership, so the object must outlive its time as the
// installed state. Passing the returned pointer back restores what was there before.
HudGameState* HudGameState::Set(HudGameState* pState)
{
    HudGameState* pOld = g_pState;
    g_pState = pState;
    return pOld;
}

HudGameState& HudGameState::Get()
{
    return g_pState ? *g_pState : g_DefaultState;
}
