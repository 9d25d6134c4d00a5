#include "grubs/PlayerData/PlayerDataUnit.h"

#include <algorithm>
#include <cstdarg>
#include <vector>
#include <cstdio>

#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/FeBowdleriser.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/PlayerDataLinks.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/TallyLinks.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptUtils.h"
#include "xbase/Logging.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/QorPtr.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"

void PlayerDataLog(XUnitContext::Level eLevel, const char* pszFormat, ...)
{
    char szText[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    if (XEventLogStream* pStream = QorGetUnitLogStream(&g_PlayerDataUnit, eLevel))
        pStream->Printf("%s\n", szText);
}

namespace
{
constexpr GUID c_PlayerDataUnitGuid = {0x5B81E0C4, 0x2D7A, 0x4F93, {0x9E, 0x46, 0xC1, 0x0B, 0x73, 0x5D, 0xA8, 0x2F}};

// The save data tree lives from the game flow's start-up to its way out.
void InitSaveData()
{
    SaveGame::StartUp();
}

void EndSaveData()
{
    if (SaveGameMan* pMan = SaveGameMan::GetInstance())
        pMan->UnregisterAllGamers();
    // The chosen scheme holds a scheme's tree: let go of it while the
    // script system still runs.
    UserMatchParameters::ClearTeams();
    UserMatchParameters::ClearScheme();
    FeOnlineCache::Clear();
    // Verifications hold platform handles: let go of them before the
    // platform closes.
    FeBowdleriser::Clear();
    SaveGame::ShutDown();
}

// The computer stables come from their file once the players are signed
// in; the flow's reset lets go of the file and of every stable.
void LoadComputerTeams(const char*)
{
    UserDataCache::LoadAIStables();
}

void ClearUserCache()
{
    if (UserDataCache::IsAITeamsLoaded())
        UserDataCache::ReleaseAITeams();
    UserDataCache::RemoveAllUsers();
}

void ReleaseOnlineCache()
{
    FeOnlineCache::Clear();
}

int32_t FlowStart()
{
    GameFlowPlayerData data;
    data.pfnInit = &InitSaveData;
    data.pfnEnd = &EndSaveData;
    data.pfnLoadComputerTeams = &LoadComputerTeams;
    data.pfnClearUserCache = &ClearUserCache;
    data.pfnReleaseOnlineCache = &ReleaseOnlineCache;
    data.pfnStartQuickVersus = &UserMatchParameters::BuildQuickVersus;
    SetGameFlowPlayerData(data);
    return 0;
}

int32_t FlowStop()
{
    SetGameFlowPlayerData(GameFlowPlayerData());
    return 0;
}

// Every gamer the portal lists gets his data: the initial data, then a
// load of his stored file that writes it when he has none ("?AutoLoad"
// false loads nothing; "?ForceSaveOnBoot" forces a save once loaded). A
// gamer who left is let go once the manager is idle, so his save is done.
std::vector<uint64_t> g_Watched; // the gamers the watcher gave data

void WatchSignIns(SaveGameMan& rMan)
{
    // A gamer's data waits for the storage his file lives in: a load sent
    // before it runs would fail and leave him unable to save.
    if (!SaveData::IsInitialised() || Platform::GetStorage().GetResult() != XPlatform::kResult_Running)
        return;
    const XtsVector<XPlatform::Gamer> gamers = Platform::GetPortal().GetGamers();
    for (const XPlatform::Gamer& gamer : gamers)
    {
        if (!gamer.IsValid() || rMan.IsRegistered(gamer.GetCode()))
            continue;
        rMan.InitialiseGamerData(gamer);
        g_Watched.push_back(gamer.GetCode());
        bool bAutoLoad = true, bForce = false;
        if (const Script::Datum* pOptions = GameOptions::GetRoot())
        {
            Script::ToBool(pOptions, "?AutoLoad", &bAutoLoad);
            Script::ToBool(pOptions, "?ForceSaveOnBoot", &bForce);
        }
        if (bAutoLoad)
            rMan.TriggerLoadGame(gamer, true);
        if (bForce)
            rMan.TriggerSaveGameOnBoot(gamer);
    }
    if (!rMan.IsIdle())
        return;
    for (const XPlatform::Gamer& registered : rMan.GetGamers())
    {
        bool bPresent = false;
        for (const XPlatform::Gamer& gamer : gamers)
            bPresent = bPresent || gamer.GetCode() == registered.GetCode();
        const auto it = std::find(g_Watched.begin(), g_Watched.end(), registered.GetCode());
        if (!bPresent && it != g_Watched.end())
        {
            g_Watched.erase(it);
            rMan.UnregisterGamer(registered);
        }
    }
}

// The autosave indicator: the mesh "FEAutosave" in the GUI's top layer,
// towards the bottom right corner, its clip "Idle" looping while it shows.
class MeshSaveIndicator : public SaveIndicator
{
public:
    static constexpr const char* kMesh = "FEAutosave";
    static constexpr const char* kLayer = "PostProcess:Gui2";

    explicit MeshSaveIndicator(QorPtr<XMeshInstance> pMesh) : m_pMesh(std::move(pMesh)) {}
    void Show(bool bShow) override { m_pMesh->SetVisible(bShow); }

    static std::unique_ptr<SaveIndicator> Create()
    {
        QorPtr<XMeshInstance> pMesh;
        const bool bMade = XSUCCEEDED(GrmCreateInstance<XMeshInstance>(kMesh, pMesh, kLayer, false)) && pMesh;
        if (!QOR_CHECK_TEXT(bMade, "Failed to create mesh instance"))
            return nullptr;
        // The layer's view is centred on its origin with y up: 80% across
        // and 85% down the screen from its top left corner.
        const Gui::Vector2 extent = Gui::GetLayerExtent();
        pMesh->SetVisible(false);
        pMesh->SetPosition({extent.x * 0.3f, -extent.y * 0.35f, 0.0f}, false);
        pMesh->SetScale({0.7f, 0.7f, 0.7f}, false);
        int32_t nHandle = -1;
        pMesh->PlayAnimByName("Idle", true, 1.0f, 0.0f, 0.0f, &nHandle);
        return std::make_unique<MeshSaveIndicator>(std::move(pMesh));
    }

private:
    QorPtr<XMeshInstance> m_pMesh;
};

int32_t WatcherStart()
{
    SaveGameMan::SetSignInWatcher(&WatchSignIns);
    SaveGameMan::SetIndicatorFactory(&MeshSaveIndicator::Create);
    return 0;
}

int32_t WatcherStop()
{
    SaveGameMan::SetSignInWatcher(nullptr);
    SaveGameMan::SetIndicatorFactory(nullptr);
    return 0;
}

int32_t LinksStart()
{
    PlayerDataLinks::Install(true);
    TallyLinks::Install(true);
    // A stable saved while its verification shows replacement names stores
    // the player's own.
    SaveGameHelper::SetOwnNameSource(&FeBowdleriser::GetOwnName);
    return 0;
}

int32_t LinksStop()
{
    SaveGameHelper::SetOwnNameSource(nullptr);
    FeBowdleriser::Clear();
    TallyLinks::Install(false);
    PlayerDataLinks::Install(false);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(PlayerData, c_PlayerDataUnitGuid)
QOR_UNIT_MODULE(PlayerData, "PlayerDataFlow", 0, &FlowStart, &FlowStop)
QOR_UNIT_MODULE(PlayerData, "PlayerDataSignIn", 0, &WatcherStart, &WatcherStop)
QOR_UNIT_MODULE(PlayerData, "PlayerDataLinks", 0, &LinksStart, &LinksStop)
