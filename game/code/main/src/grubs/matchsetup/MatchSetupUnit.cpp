#include "grubs/matchsetup/MatchSetupUnit.h"

#include "grubs/Gui/ItemUnlockedDialog.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/matchsetup/MatchSetupTeamServices.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/matchsetup/ScreenCampaignHandler.h"
#include "grubs/matchsetup/ScreenCampaignSelectionHandler.h"
#include "grubs/matchsetup/ScreenCustomiseHandler.h"
#include "grubs/matchsetup/ScreenEditTeamHandler.h"
#include "grubs/matchsetup/ScreenManageGrubsHandler.h"
#include "grubs/matchsetup/ScreenOrganiseTeamHandler.h"
#include "grubs/matchsetup/ScreenPurchaseClassHandler.h"
#include "grubs/matchsetup/ScreenMuteListHandler.h"
#include "grubs/matchsetup/ScreenRandomLandscapeHandler.h"
#include "grubs/matchsetup/ScreenSchemeHandler.h"
#include "grubs/matchsetup/ScreenSinglePlayerHandler.h"
#include "grubs/matchsetup/ScreenHTPWeaponPanelHandler.h"
#include "grubs/matchsetup/ScreenVsGameModeHandler.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"
#include "grubs/matchsetup/ScreenVsGameSetupHandler.h"
#include "grubs/matchsetup/StableScreens.h"
#include "grubs/matchsetup/UniformScreens.h"

namespace
{
constexpr GUID c_MatchSetupUnitGuid = {0x2A40D1D7, 0x8D01, 0x4BF1, {0x82, 0x4D, 0x34, 0x0C, 0x40, 0x3E, 0x64, 0xA8}};

MatchSetupTeamServices g_TeamServices;

// The game flow's way back into the mission screen after a mission: the
// screen stays on the stack during the match, so its one instance answers.
bool HasNextMission()
{
    ScreenCampaignHandler* pScreen = ScreenCampaignHandler::GetInstance();
    return pScreen && pScreen->IsNextMission();
}
void AdvanceMission()
{
    if (ScreenCampaignHandler* pScreen = ScreenCampaignHandler::GetInstance())
        pScreen->StartNextMission();
}
void RestartMission()
{
    if (ScreenCampaignHandler* pScreen = ScreenCampaignHandler::GetInstance())
    {
        pScreen->RemoveMissionPeeps();
        pScreen->StartMission();
    }
}

// The campaign screens' toys are the front end's scene toys; without a
// manager (no scene) every toy counts as settled.
bool IsCampaignToyIdle(const char* pszToyGid)
{
    ToyMan* pToys = ToyMan::GetInstance();
    return !pToys || pToys->IsToyIdle(pszToyGid);
}
bool AreCampaignToysInMood(const char* pszToyGid, const char* pszMood)
{
    ToyMan* pToys = ToyMan::GetInstance();
    if (!pToys)
        return true;
    return pszMood && pszMood[0] ? pToys->AreToysInMood(pszToyGid, pszMood) : pToys->IsToyIdle(pszToyGid);
}
void ChangeCampaignToyMoods(const char* pszToyGid, const char* pszMood, bool bEveryToy)
{
    if (ToyMan* pToys = ToyMan::GetInstance())
        pToys->ChangeMoods(pszToyGid, pszMood, nullptr, bEveryToy ? 1u : 0u);
}

int32_t ScreensStart()
{
    FeAddScreenInstaller(&MatchSetupInstallScreenHandlers);
    // The team slots' colours and computer levels of the versus set-up, and
    // the unlock pop-ups' progress.
    MatchSetupTeamServices::Install(&g_TeamServices);
    SetItemUnlockedServices(&StableScreens::UnlockServices());
    GameFlowCampaign campaign;
    campaign.pfnHasNextMission = &HasNextMission;
    campaign.pfnAdvanceMission = &AdvanceMission;
    campaign.pfnRestartMission = &RestartMission;
    SetGameFlowCampaign(campaign);
    CampaignToyHooks toys;
    toys.pfnIsToyIdle = &IsCampaignToyIdle;
    toys.pfnAreToysInMood = &AreCampaignToysInMood;
    toys.pfnChangeMoods = &ChangeCampaignToyMoods;
    SetCampaignToyHooks(toys);
    // A round whose landscape is chosen opens the chooser and waits for it.
    ScreenRandomLandscapeLink::Install(true);
    return 0;
}
int32_t ScreensStop()
{
    SetGameFlowCampaign(GameFlowCampaign());
    SetCampaignToyHooks(CampaignToyHooks());
    ScreenSchemeHandler::Reset();
    ScreenRandomLandscapeLink::Install(false);
    MatchSetupTeamServices::Install(nullptr);
    SetItemUnlockedServices(nullptr);
    FeRemoveScreenInstaller(&MatchSetupInstallScreenHandlers);
    return 0;
}
} // namespace

void MatchSetupInstallScreenHandlers()
{
    // Each set-up screen whose handler class is built swaps its creator in
    // here (FeSetScreenCreator); the rest keep the factory's plain handler.

    // The versus road: the game mode, then the set-up of a local match.
    FeSetScreenCreator(Gui::Hash("ScreenVsGameMode"), &ScreenVsGameModeHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenHTPWeaponPanel"), &ScreenHTPWeaponPanelHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenVersusDeathMatch"), &ScreenVsGameSetupHandler::Create);
    // One card for a slot of the versus line-up and for the mission's team.
    FeSetScreenCreator(Gui::Hash("ScreenVersusPlayerCard"), &ScreenVersusPlayerCardHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenPlayerCampaignCard"), &ScreenVersusPlayerCardHandler::Create);
    // The stables: the class purchase, the grubs, the teams and a team's edit.
    FeSetScreenCreator(Gui::Hash("BuyGrubClass"), &ScreenPurchaseClassHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenManageGrubs"), &ScreenManageGrubsHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenOrganiseTeam"), &ScreenOrganiseTeamHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenEditTeam"), &ScreenEditTeamHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenEditTeamGrubs"), &ScreenEditTeamHandler::Create);
    // A team's uniform and the six screens its buttons open.
    FeSetScreenCreator(Gui::Hash("ScreenTeamUniform"), &ScreenTeamUniformHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenTeamUniformHelmet"), &ScreenTeamUniformHelmetHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenTeamUniformTrinket"), &ScreenTeamUniformTrinketHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenTeamUniformGravestone"), &ScreenTeamUniformGravestoneHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenTeamUniformFort"), &ScreenTeamUniformFortHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenTeamUniformVictory"), &ScreenTeamUniformVDanceHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenTeamUniformSoundbank"), &ScreenSpeechbankHandler::Create);
    // The scheme editor, reached from the customise menu and the versus
    // set-up; its value pages belong to its handler.
    FeSetScreenCreator(Gui::Hash("ScreenScheme"), &ScreenSchemeHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenCustomise"), &ScreenCustomiseHandler::Create);
    // The single player's road: the menu, the choice of a campaign or
    // puzzle group, and the mission screen.
    FeSetScreenCreator(Gui::Hash("ScreenSinglePlayerGame"), &ScreenSinglePlayerHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenCampaignSelection"), &ScreenCampaignSelectionHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenPuzzleSelection"), &ScreenCampaignSelectionHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenCampaign"), &ScreenCampaignHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenPuzzles"), &ScreenCampaignHandler::Create);
    // The landscape chooser, opened by a round outside the screen stack.
    FeSetScreenCreator(Gui::Hash("ScreenRandomLandscapeGenerator"), &ScreenRandomLandscapeHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenMuteList"), &ScreenMuteListHandler::Create);
}

QOR_DEFINE_UNIT(MatchSetup, c_MatchSetupUnitGuid)
// The set-up screens' creators reach the front end's factory.
QOR_UNIT_MODULE(MatchSetup, "MatchSetupScreens", 0, &ScreensStart, &ScreensStop)
