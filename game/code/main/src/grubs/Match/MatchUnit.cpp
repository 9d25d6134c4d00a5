#include "grubs/Match/MatchUnit.h"

#include "grubs/Camera/CameraWorld.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FanFare.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Landscape3D/LandData.h"
#include "grubs/Match/MatchLandRounds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/Match/RoundWorldLinks.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLinks.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/GameFlowHooks.h"
#include "script/ScriptNatives.h"
#include "xbase/Rezur.h"

namespace
{
constexpr GUID c_MatchUnitGuid = {0x8E2C4F71, 0x1B5A, 0x4D93, {0xA6, 0x0E, 0x5C, 0x27, 0xD1, 0x94, 0x3F, 0x08}};

const Script::MatchSpecLink c_ScriptLink = {&MatchSpec::ImportFile, &MatchSpec::ExportFile, &MatchSpec::SaveFiles,
                                             &MatchSpec::LoadFile};

// Scripts reach the match spec's files while the unit runs.
int32_t NativesStart()
{
    MatchSpec::InstallScriptLink(true);
    return 0;
}

int32_t NativesStop()
{
    MatchSpec::InstallScriptLink(false);
    return 0;
}

// The game flow and the script editor reach the match spec while the
// unit runs.
int32_t GameLinksStart()
{
    MatchSpec::InstallGameLinks(true);
    return 0;
}

int32_t GameLinksStop()
{
    MatchSpec::InstallGameLinks(false);
    return 0;
}

// The game flow creates the match's logic and ender by the classes the
// match header names and reads the enders and the match statistics.
QorClass* FindClass(const GUID& Class) { return QorGetRezur()->FindClass(&Class); }
const GameFlowMatch c_FlowMatch = {
    [] { return FindClass(MatchSpec::GetMatchLogicClass()); },
    [] { return FindClass(MatchSpec::GetMatchEnderClass()); },
    [] { return BaseTurnEnder::GetInstance() != nullptr; },
    [] {
        if (BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance())
            pEnder->Signal(BaseFlowEnder::kSignal_Abort);
    },
    [] { return BaseMatchEnder::GetInstance() ? BaseMatchEnder::GetInstance()->GetSignal() : -1; },
    [] { return BaseMatchStats::GetInstance() != nullptr; },
    [] {
        return BaseMatchStats::GetInstance() ? static_cast<int32_t>(BaseMatchStats::GetInstance()->GetWinningAlliance())
                                             : -1;
    },
    [] {
        FanFare::Destroy();
        ScoreKeeper::Reset();
    },
    [] { return BaseMatchStats::GetInstance() && BaseMatchStats::GetInstance()->GetRetry(); },
    [](uint32_t uAlliance) { return MatchSpec::AllianceHasHumanTeam(uAlliance); },
};

// The game flow reads the scheme list at start-up and frees it at the way
// out, and reaches the match's flow classes, while the unit runs.
int32_t SchemesStart()
{
    GameFlowSchemes schemes;
    schemes.pfnLoad = &SchemeMan::LoadSchemesFrom;
    schemes.pfnShutdown = &SchemeMan::Shutdown;
    SetGameFlowSchemes(schemes);
    SetGameFlowMatch(c_FlowMatch);
    return 0;
}

int32_t SchemesStop()
{
    SetGameFlowSchemes(GameFlowSchemes());
    SetGameFlowMatch(GameFlowMatch());
    return 0;
}

// The statistics read the match's teams, alliances and the current round's
// wind from the match spec.
const StatsMatchInfo c_StatsInfo = {
    [] { return MatchSpec::GetNumTeams(); },
    [](uint32_t uTeam) { return static_cast<uint32_t>(MatchSpec::GetTeamAlliance(uTeam)); },
    [] { return MatchSpec::GetCurrentRoundWindEnabled(); },
    [] { return MatchSpec::GetCurrentRoundWindPower(); },
    [] { return MatchSpec::GetCurrentRoundWindDirection(); },
    [] { return MatchSpec::GetNumAlliances(); },
};

// Scripts reach the team logic and the turn ender, and the statistics the
// match spec, while the unit runs.
int32_t FlowStart()
{
    MatchSpec::InstallFlowLinks(true);
    return 0;
}

int32_t FlowStop()
{
    MatchSpec::InstallFlowLinks(false);
    return 0;
}

// The cameras read the landscape size the round recorded and the turn's
// water level; without a round or a turn they read 0 (no landscape, no
// water), as before one exists.
const CameraStatsSource c_CameraStats = {
    [] {
        const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
        return pRound ? pRound->GetLandscapeWidth() : 0.0f;
    },
    [] {
        const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
        return pRound ? pRound->GetLandscapeHeight() : 0.0f;
    },
    [] {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        return pTurn ? pTurn->GetWaterLevel() : 0.0f;
    },
};

int32_t CameraStatsStart()
{
    SetCameraStatsSource(c_CameraStats);
    return 0;
}

int32_t CameraStatsStop()
{
    SetCameraStatsSource(CameraStatsSource{});
    return 0;
}
// The land generation builds the rounds the match spec describes.
int32_t LandRoundsStart()
{
    LandRounds::SetSource(&MatchSpec::GetLandRoundSource());
    return 0;
}

int32_t LandRoundsStop()
{
    LandRounds::SetSource(nullptr);
    return 0;
}

// The turn logic's and the explosions' camera, story, screen-effect and
// background requests reach their managers.
int32_t TurnLinksStart()
{
    TurnLinks::Install(true);
    return 0;
}

int32_t TurnLinksStop()
{
    TurnLinks::Install(false);
    return 0;
}

// The world services read the turn statistics and the current round.
int32_t RoundWorldLinksStart()
{
    RoundWorldLinks::Install(true);
    return 0;
}

int32_t RoundWorldLinksStop()
{
    RoundWorldLinks::Install(false);
    return 0;
}
} // namespace

void MatchSpec::InstallFlowLinks(bool bInstall)
{
    SetStatsMatchInfo(bInstall ? &c_StatsInfo : nullptr);
    TeamLogic::InstallNatives(bInstall);
    BaseTurnEnder::InstallNatives(bInstall);
    BaseRoundEnder::InstallNatives(bInstall);
}

void MatchSpec::InstallScriptLink(bool bInstall) { Script::SetMatchSpecLink(bInstall ? &c_ScriptLink : nullptr); }

QOR_DEFINE_UNIT(Match, c_MatchUnitGuid)
QOR_UNIT_MODULE(Match, "MatchSpecNatives", 0, &NativesStart, &NativesStop)
QOR_UNIT_MODULE(Match, "MatchSpecGameLinks", 0, &GameLinksStart, &GameLinksStop)
QOR_UNIT_MODULE(Match, "SchemeLists", 0, &SchemesStart, &SchemesStop)
QOR_UNIT_MODULE(Match, "MatchFlowLinks", 0, &FlowStart, &FlowStop)
QOR_UNIT_MODULE(Match, "CameraStatsLinks", 0, &CameraStatsStart, &CameraStatsStop)
QOR_UNIT_MODULE(Match, "LandRounds", 0, &LandRoundsStart, &LandRoundsStop)
QOR_UNIT_MODULE(Match, "TurnLinks", 0, &TurnLinksStart, &TurnLinksStop)
QOR_UNIT_MODULE(Match, "RoundWorldLinks", 0, &RoundWorldLinksStart, &RoundWorldLinksStop)
