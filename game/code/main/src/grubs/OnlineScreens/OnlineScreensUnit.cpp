#include "grubs/OnlineScreens/OnlineScreensUnit.h"

#include "grubs/OnlineScreens/OnlineSetupScreens.h"
#include "grubs/OnlineScreens/ScreenGameSearchHandler.h"
#include "grubs/OnlineScreens/ScreenNetworkLobbyHandler.h"
#include "grubs/OnlineScreens/ScreenOnlineHandler.h"
#include "grubs/frontend/FeScreenFactory.h"

namespace
{
constexpr GUID c_OnlineScreensUnitGuid = {0x6D3F1A52, 0x47C2, 0x4E19, {0x9A, 0x0B, 0x5E, 0x31, 0x7C, 0xD2, 0x88, 0x14}};

int32_t ScreensStart()
{
    FeAddScreenInstaller(&OnlineScreensInstallHandlers);
    return 0;
}

int32_t ScreensStop()
{
    FeRemoveScreenInstaller(&OnlineScreensInstallHandlers);
    return 0;
}
} // namespace

void OnlineScreensInstallHandlers()
{
    // The online menu, and the ways on from it: the three searches, the
    // two match creations, the search itself and the lobby.
    FeSetScreenCreator(Gui::Hash("ScreenOnline"), &ScreenOnlineHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenQuickGame"), &ScreenQuickGameHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenRankedGame"), &ScreenRankedGameHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenCustomGameOptions"), &ScreenUnrankedGameHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenCreateMatch"), &ScreenCreateMatchHandler::Create);
    FeSetScreenCreator(Gui::Hash("CreatePlayerMatch"), &ScreenCreateMatchHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenGameSearch"), &ScreenGameSearchHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenNetworkGameLobby"), &ScreenNetworkLobbyHandler::Create);
}

QOR_DEFINE_UNIT(OnlineScreens, c_OnlineScreensUnitGuid)
// The online screens' creators reach the front end's factory.
QOR_UNIT_MODULE(OnlineScreens, "OnlineScreens", 0, &ScreensStart, &ScreensStop)
