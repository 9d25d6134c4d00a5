#include "grubs/PlayerData/PlayerDataUnit.h"

#include <algorithm>
#include <cstdarg>
#include <vector>
#include <cstdio>

#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformGame.h"
#include "grubs/PlayerData/PlayerDataLinks.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameMan.h"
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
    SaveGame::ShutDown();
}

int32_t FlowStart()
{
    GameFlowPlayerData data;
    data.pfnInit = &InitSaveData;
    data.pfnEnd = &EndSaveData;
    SetGameFlowPlayerData(data);
    return 0;
}

int32_t FlowStop()
{
    SetGameFlowPlayerData(GameFlowPlayerData());
    return 0;
}

// The platform bridge's save entries, over whatever game object was there
// (every other question goes on to it).
class SaveGamePlatformGame : public Platform::PlatformGame
{
public:
    explicit SaveGamePlatformGame(Platform::PlatformGame* pNext) : m_pNext(pNext) {}
    Platform::PlatformGame* GetNext() const { return m_pNext; }

    bool HasSaveManager() override { return SaveGameMan::GetInstance() != nullptr; }
    bool IsSaveManagerIdle() override
    {
        const SaveGameMan* pMan = SaveGameMan::GetInstance();
        return !pMan || pMan->IsIdle();
    }
    // "Save this gamer now": his data counts as changed, then a save.
    void SaveGamer(uint64_t uGamerCode) override
    {
        SaveData::UpdateMainDigest(uGamerCode, false);
        if (SaveGameMan* pMan = SaveGameMan::GetInstance())
            pMan->TriggerSaveGame();
    }

    bool ShowDialog(const Platform::DialogTexts& texts) override { return m_pNext->ShowDialog(texts); }
    void CloseDialog() override { m_pNext->CloseDialog(); }
    uint32_t GetDialogResult() override { return m_pNext->GetDialogResult(); }
    uint32_t GetDialogUser() override { return m_pNext->GetDialogUser(); }
    bool OpenTextEntry(uint32_t uGuiUser, const Platform::TextEntry& entry) override { return m_pNext->OpenTextEntry(uGuiUser, entry); }
    uint32_t GetTextEntryResult() override { return m_pNext->GetTextEntryResult(); }
    XString GetTextEntryText() override { return m_pNext->GetTextEntryText(); }
    void CancelTextEntry() override { m_pNext->CancelTextEntry(); }
    bool LookUpText(const char* pszIdent, XString& text) override { return m_pNext->LookUpText(pszIdent, text); }
    uint32_t FindGuiUserByGamer(uint64_t uGamerCode) override { return m_pNext->FindGuiUserByGamer(uGamerCode); }
    uint64_t GetGamerByGuiUser(uint32_t uGuiUser) override { return m_pNext->GetGamerByGuiUser(uGuiUser); }
    bool HasLocalPlayer(uint64_t uGamerCode) override { return m_pNext->HasLocalPlayer(uGamerCode); }
    uint32_t GetMainGuiUser() override { return m_pNext->GetMainGuiUser(); }
    bool ReadPushToTalk(uint64_t uGamerCode, float* pfValue) override { return m_pNext->ReadPushToTalk(uGamerCode, pfValue); }
    uint32_t GetPlayingUserMask() override { return m_pNext->GetPlayingUserMask(); }
    void SignInMainPlayer(uint64_t uGamerCode) override { m_pNext->SignInMainPlayer(uGamerCode); }
    uint32_t GetGameState() override { return m_pNext->GetGameState(); }
    uint32_t GetGameGoal() override { return m_pNext->GetGameGoal(); }
    bool IsGameStatePending() override { return m_pNext->IsGameStatePending(); }
    void RequestGameState(uint32_t uState) override { m_pNext->RequestGameState(uState); }
    bool IsNetworkMatch() override { return m_pNext->IsNetworkMatch(); }
    bool IsTransitionRunning() override { return m_pNext->IsTransitionRunning(); }
    bool IsMainMenuBuilt() override { return m_pNext->IsMainMenuBuilt(); }
    bool IsScreenOpen(const char* pszScreen) override { return m_pNext->IsScreenOpen(pszScreen); }
    void GoToScreen(const char* pszScreen, uint32_t uGuiUser, float fSeconds) override { m_pNext->GoToScreen(pszScreen, uGuiUser, fSeconds); }
    void OpenLobby(uint32_t uGuiUser) override { m_pNext->OpenLobby(uGuiUser); }
    void TellInviteWaiting() override { m_pNext->TellInviteWaiting(); }
    bool HasLoadingScreen() override { return m_pNext->HasLoadingScreen(); }
    bool IsLoading() override { return m_pNext->IsLoading(); }
    void PauseInGameTime() override { m_pNext->PauseInGameTime(); }
    void ResumeInGameTime() override { m_pNext->ResumeInGameTime(); }
    void OpenInGameMenu() override { m_pNext->OpenInGameMenu(); }
    void LeaveMatch() override { m_pNext->LeaveMatch(); }
    void SetTurnEndState(uint32_t uState) override { m_pNext->SetTurnEndState(uState); }
    void StartPopupEffect() override { m_pNext->StartPopupEffect(); }
    void WithdrawPopupEffect() override { m_pNext->WithdrawPopupEffect(); }
    void ShowFadeOverlay(bool bShow) override { m_pNext->ShowFadeOverlay(bShow); }
    void MountInstalledContent() override { m_pNext->MountInstalledContent(); }
    void AnalyticsEvent(const char* pszCategory, const char* pszName) override { m_pNext->AnalyticsEvent(pszCategory, pszName); }
    void CacheInviteMatch(const XPlatform::Match& match) override { m_pNext->CacheInviteMatch(match); }
    void OpenSearchingPopup() override { m_pNext->OpenSearchingPopup(); }
    void StartNameFilter(uint64_t uGamerCode) override { m_pNext->StartNameFilter(uGamerCode); }
    bool IsNameFilterDone() override { return m_pNext->IsNameFilterDone(); }
    void AddInvitedTeam(uint64_t uGamerCode) override { m_pNext->AddInvitedTeam(uGamerCode); }
    void NetGameStep() override { m_pNext->NetGameStep(); }

private:
    Platform::PlatformGame* m_pNext;
};

SaveGamePlatformGame* g_pPlatformGame = nullptr;

int32_t PlatformStart()
{
    g_pPlatformGame = new SaveGamePlatformGame(&Platform::GetPlatformGame());
    Platform::SetPlatformGame(g_pPlatformGame);
    return 0;
}

int32_t PlatformStop()
{
    if (g_pPlatformGame && &Platform::GetPlatformGame() == g_pPlatformGame)
    {
        Platform::PlatformGame* pNext = g_pPlatformGame->GetNext();
        Platform::SetPlatformGame(pNext);
    }
    delete g_pPlatformGame;
    g_pPlatformGame = nullptr;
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
    return 0;
}

int32_t LinksStop()
{
    PlayerDataLinks::Install(false);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(PlayerData, c_PlayerDataUnitGuid)
QOR_UNIT_MODULE(PlayerData, "PlayerDataFlow", 0, &FlowStart, &FlowStop)
QOR_UNIT_MODULE(PlayerData, "PlayerDataPlatform", 0, &PlatformStart, &PlatformStop)
QOR_UNIT_MODULE(PlayerData, "PlayerDataSignIn", 0, &WatcherStart, &WatcherStop)
QOR_UNIT_MODULE(PlayerData, "PlayerDataLinks", 0, &LinksStart, &LinksStop)
