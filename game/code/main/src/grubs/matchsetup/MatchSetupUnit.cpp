#include "grubs/matchsetup/MatchSetupUnit.h"

#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/matchsetup/MatchSetupTeamServices.h"
#include "grubs/matchsetup/ScreenVsGameModeHandler.h"
#include "grubs/matchsetup/ScreenVsGameSetupHandler.h"

namespace
{
constexpr GUID c_MatchSetupUnitGuid = {0x2A40D1D7, 0x8D01, 0x4BF1, {0x82, 0x4D, 0x34, 0x0C, 0x40, 0x3E, 0x64, 0xA8}};

MatchSetupTeamServices g_TeamServices;

int32_t ScreensStart()
{
    FeAddScreenInstaller(&MatchSetupInstallScreenHandlers);
    // versus: the team slots' colours and computer levels.
    MatchSetupTeamServices::Install(&g_TeamServices);
    return 0;
}
int32_t ScreensStop()
{
    MatchSetupTeamServices::Install(nullptr);
    FeRemoveScreenInstaller(&MatchSetupInstallScreenHandlers);
    return 0;
}
} // namespace

void MatchSetupInstallScreenHandlers()
{
    // Each set-up screen whose handler class is built swaps its creator in
    // here (FeSetScreenCreator); the rest keep the factory's plain handler.

    // versus: the game mode, then the set-up of a local match.
    FeSetScreenCreator(Gui::Hash("ScreenVsGameMode"), &ScreenVsGameModeHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenVersusDeathMatch"), &ScreenVsGameSetupHandler::Create);
}

QOR_DEFINE_UNIT(MatchSetup, c_MatchSetupUnitGuid)
// The set-up screens' creators reach the front end's factory.
QOR_UNIT_MODULE(MatchSetup, "MatchSetupScreens", 0, &ScreensStart, &ScreensStop)
