/*
 * Turns a screen's hashed name into a newly made handler, and registers the GUI item classes that
 * the screens are built from. The constant table c_Screens is copied into g_Screens, where each
 * row starts with the plain creator and can be given another by FeSetScreenCreator.
 * FeCreateScreenHandler searches those rows first and then falls back to the loaded layout data.
 * Refilling the table drops swapped-in creators, so FeRunScreenInstallers has to be called after
 * each registration to put the installers' creators back; nothing here calls it.
 */
#include "grubs/frontend/FeScreenFactory.h"

#include <algorithm>
#include <vector>

#include "grubs/Gui/FeAnimMeshImpl.h"
#include "grubs/Gui/FeAudioButton.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/FeItemButton.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FeReplayButton.h"
#include "grubs/Gui/FeTeamButton.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/frontend/FeBaseScreen.h"
#include "grubs/frontend/FeCredits.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"
#include "grubs/frontend/FrontendUnit.h"
#include "xbase/XLogStream.h"
#include "xbase/XDebug.h"

namespace
{
// The run-time form of a Declared row: the name is kept only as its hash, and the creator is the
// one part that changes after registration.
struct Row
{
    Gui::Hash id;
    FeScreenCreator pfnCreator;
    FeScreenArgument argument;
};
std::vector<Row> g_Screens;

// The rows in registration order. Rows that share a handler class share a
// creator and tell their screens apart by the id; rows of one class with
// different arguments differ only in the argument. Every class not built
// yet makes a plain handler.
struct Declared
{
    const char* pszName;
    FeScreenArgument argument;
};
// Names must be unique. The lookups by id stop at the first matching row, so a second row of the
// same name would never have its creator or argument used.
const Declared c_Screens[] = {
    {"ScreenTeamUniformSoundbank", {}},
    {"ScreenTeamUniformVictory", {}},
    {"ScreenTeamUniformGravestone", {}},
    {"ScreenTeamUniformFort", {}},
    {"ScreenRandomLandscapeGenerator", {}},
    {"ScreenTeamUniformHelmet", {}},
    {"ScreenTeamUniformTrinket", {}},
    {"ScreenTeamUniform", {}},
    {"ScreenCustomise", {}},
    {"ScreenVsGameMode", {}},
    {"ScreenVersusDeathMatch", {}},
    {"ScreenVersusPlayerCard", {}},
    {"ScreenPlayerCampaignCard", {}},
    {"ScreenHelpAndOptions", {}},
    {"ScreenManageGrubs", {}},
    {"BuyGrubClass", {}},
    {"ScreenReplays", {}},
    {"ScreenTitle", {}},
    {"ScreenCampaign", {1, nullptr}},
    {"ScreenCampaignSelection", {0, "Campaign"}},
    {"ScreenSinglePlayerGame", {}},
    {"ScreenPuzzleSelection", {0, "Puzzle"}},
    {"ScreenPuzzles", {0, nullptr}},
    {"ScreenQuickGame", {}},
    {"ScreenGameSearch", {}},
    {"ScreenNetworkGameLobby", {}},
    {"ScreenMain", {}},
    {"ScreenRankedGame", {}},
    {"ScreenCustomGameOptions", {}},
    {"ScreenCreateMatch", {1, nullptr}},
    {"CreatePlayerMatch", {2, nullptr}},
    {"ScreenOrganiseTeam", {}},
    {"ScreenEditTeam", {}},
    {"ScreenEditTeamGrubs", {}},
    {"ScreenLeaderboardsALT", {}},
    // The online hub.
    {"ScreenOnline", {}},
    {"ScreenAudioSettings", {}},
    {"ScreenVideoSettings", {}},
    {"ScreenLandscapeEditor", {}},
    {"ScreenCredits", {}},
    {"ScreenScheme", {}},
    {"ScreenControls", {0, "Keyboard"}},
    {"ScreenControlsGamePad", {0, "GamePad"}},
    {"LeaderboardGameMode", {}},
    {"LeaderboardGameModeInGame", {}},
    {"ScreenHowToPlay", {}},
    {"ScreenHowToPlayTemplate", {}},
    {"ScreenHTPWeaponPanel", {}},
    {"ScreenMouse", {}},
    {"ScreenPCControls", {}},
    {"ScreenMuteList", {}},
    {"ScreenQuillbarrowOptions", {}},
    // The game's own view of the achievements.
    {"ScreenAchievements", {}},
};
constexpr uint32_t kScreenCount = sizeof(c_Screens) / sizeof(c_Screens[0]);
// Adding or removing a row means changing this number too, or the build stops.
static_assert(kScreenCount == 53, "the screen table has 53 rows");

const char* c_apszScreenNames[kScreenCount];

// The item classes, in registration order.
struct ItemClass
{
    const char* pszName;
    bool (*pfnRegister)();
};
// Gives FeRegisterButtonKinds the bool signature that the item class table needs; it reports true
// whatever happens.
bool RegisterButtons()
{
    FeRegisterButtonKinds();
    return true;
}
const ItemClass c_ItemClasses[] = {
    {"FeBaseScreen", &FeBaseScreen::Register},
    {"FeWeaponPanelScreen", &FeWeaponPanelScreen::Register},
    {"FeButtonItemImpl", &RegisterButtons},
    {"FeMultiStateButton", &FeMultiStateButton::Register},
    {"FeItemButton", &FeItemButton::Register},
    {"FeScrollParent", &FeScrollParent::Register},
    {"GadgetButton", &GadgetButton::Register},
    {"FeReplayButton", &FeReplayButton::Register},
    {"FeTextButton", &FeTextButton::Register},
    {"FeAnimMeshImpl", &FeAnimMeshImpl::Register},
    {"FeTeamButton", &FeTeamButton::Register},
    {"FeScrollUniformItem", &FeScrollUniformItem::Register},
    {"FeMenuUniformItem", &FeMenuUniformItem::Register},
    {"FeScrollSpeechbankItem", &FeScrollSpeechbankItem::Register},
    {"FeAudioButton", &FeAudioButton::Register},
    {"FeGrubItemImpl", &FeGrubItemImpl::Register},
    {"FeCredits", &FeCredits::Register},
};

void LogCreated(Gui::Hash screenId)
{
    // Only the hash reaches this function, so the name is found by hashing the table's names
    // again. A screen known only to the layout data matches none and is logged as "?".
    const char* pszName = "?";
    for (const Declared& row : c_Screens)
        if (Gui::Hash(row.pszName) == screenId)
            pszName = row.pszName;
    if (XEventLogStream* pStream = Frontend::QorGetInfoStream())
        pStream->Printf("Front end: screen \"%s\" created\n", pszName);
}
} // namespace

FeBaseScreenHandler* FeCreatePlainHandler(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)
{
    // The caller does not own the result in the usual way: the handler deletes itself when its
    // screen item is killed. The row's argument is ignored.
    return new FeBaseScreenHandler(parent, screenId);
}

void FeRegisterItemClasses()
{
    for (const ItemClass& itemClass : c_ItemClasses)
        itemClass.pfnRegister();
    FeRegisterScreens();
}

void FeRegisterScreens()
{
    // Clearing first makes a repeated call give the same rows instead of doubling them. It also
    // puts each screen back on the plain creator, so creators set earlier are lost and must be set
    // again afterwards.
    g_Screens.clear();
    for (uint32_t i = 0; i < kScreenCount; ++i)
    {
        g_Screens.push_back({Gui::Hash(c_Screens[i].pszName), &FeCreatePlainHandler, c_Screens[i].argument});
        c_apszScreenNames[i] = c_Screens[i].pszName;
    }
}

void FeUnregisterItemClasses()
{
    // With the rows gone, lookups find nothing until the next registration. The installer list is
    // left alone, so the same installers can serve that next registration.
    g_Screens.clear();
    for (const ItemClass& itemClass : c_ItemClasses)
        Gui::UnregisterType(itemClass.pszName);
}

FeBaseScreenHandler* FeCreateScreenHandler(const Gui::Object& parent, Gui::Hash screenId)
{
    for (const Row& row : g_Screens)
        if (row.id == screenId)
        {
            // Logged before the creator runs, so the line appears even if the creator then returns
            // null.
            LogCreated(screenId);
            return row.pfnCreator(parent, screenId, row.argument);
        }
    // A screen with no row can still be opened if the layout data has a record of its id. The
    // loaded test comes first, so no record is looked up before there is data to search.
    if (Gui::DataLibImplIsLoaded() && Gui::DataLibImplFindRecord(screenId))
    {
        LogCreated(screenId);
        return new FeBaseScreenHandler(parent, screenId);
    }
    QOR_CHECK(false, "false && \"attempt to create a screen that does't exist in the gui data file\"");
    return nullptr;
}

bool FeSetScreenCreator(Gui::Hash screenId, FeScreenCreator pfnCreator)
{
    for (Row& row : g_Screens)
        if (row.id == screenId)
        {
            // Null puts the plain creator back. The change affects handlers made from now on;
            // those already open keep their class.
            row.pfnCreator = pfnCreator ? pfnCreator : &FeCreatePlainHandler;
            return true;
        }
    return false;
}

namespace
{
// Kept apart from g_Screens, which is emptied and refilled, so that installers outlast the rows
// they change.
std::vector<FeScreenInstaller> g_Installers;
} // namespace

void FeAddScreenInstaller(FeScreenInstaller pfnInstall)
{
    if (pfnInstall && std::find(g_Installers.begin(), g_Installers.end(), pfnInstall) == g_Installers.end())
        g_Installers.push_back(pfnInstall);
}

void FeRemoveScreenInstaller(FeScreenInstaller pfnInstall)
{
    g_Installers.erase(std::remove(g_Installers.begin(), g_Installers.end(), pfnInstall), g_Installers.end());
}

void FeRunScreenInstallers()
{
    // A copy: an installer may add or remove installers.
    const std::vector<FeScreenInstaller> installers = g_Installers;
    for (FeScreenInstaller pfnInstall : installers)
        pfnInstall();
}

FeScreenCreator FeFindScreenCreator(Gui::Hash screenId)
{
    for (const Row& row : g_Screens)
        if (row.id == screenId)
            return row.pfnCreator;
    return nullptr;
}

const FeScreenArgument* FeFindScreenArgument(Gui::Hash screenId)
{
    // The pointer leads into the g_Screens vector. It holds until the table is next cleared or
    // refilled, so it should not be kept across a registration.
    for (const Row& row : g_Screens)
        if (row.id == screenId)
            return &row.argument;
    return nullptr;
}

uint32_t FeGetScreenCount()
{
    // Counts the registered rows, so it is 0 before registration and after
    // FeUnregisterItemClasses, while FeGetScreenNames reports the full table at any time.
    return static_cast<uint32_t>(g_Screens.size());
}

const char* const* FeGetScreenNames(uint32_t* puCount)
{
    // Filled again here so that the names are there even if FeRegisterScreens has not run. The
    // array is static and the caller must not free it; puCount must not be null.
    for (uint32_t i = 0; i < kScreenCount; ++i)
        c_apszScreenNames[i] = c_Screens[i].pszName;
    *puCount = kScreenCount;
    return c_apszScreenNames;
}
