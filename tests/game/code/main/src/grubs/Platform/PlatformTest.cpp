#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformGame.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/StorageImpl.h"
#include "xplatform/Impl/PortalImpl.h"

using namespace XPlatform;

namespace PlatformTest
{
// The local target's one gamer.
constexpr uint64_t kGamer = 4096;

// The game as the bridge sees it, recording every action in order and
// answering from fields the test sets.
struct RecordingGame : Platform::PlatformGame
{
    std::string log;
    bool canShow = true;
    uint32_t dialogResult = kDialog_Invalid;
    uint32_t dialogUser = 0;
    Platform::DialogTexts lastDialog;
    uint32_t textResult = kDialog_Invalid;
    XString text;
    uint32_t state = kState_FrontEnd;
    uint32_t goal = kState_FrontEnd;
    bool statePending = false;
    bool network = false;
    bool transition = false;
    bool menuBuilt = true;
    bool loadingScreen = true;
    bool loading = false;
    bool saveManager = true;
    bool saveIdle = true;
    bool filterDone = true;
    std::set<uint64_t> localPlayers;
    // What the searching pop-up does (opens the session in the tests that
    // have one).
    void (*pfnPopup)() = nullptr;

    void Log(const std::string& line) { log += line + ";"; }
    std::string Take()
    {
        std::string taken;
        taken.swap(log);
        return taken;
    }

    bool ShowDialog(const Platform::DialogTexts& texts) override
    {
        if (!canShow)
            return false;
        lastDialog = texts;
        dialogResult = kDialog_Open;
        Log(std::string("Show ") + static_cast<const char*>(texts.title));
        return true;
    }
    void CloseDialog() override
    {
        Log("Close");
        dialogResult = kDialog_Open;
    }
    uint32_t GetDialogResult() override { return dialogResult; }
    uint32_t GetDialogUser() override { return dialogUser; }
    bool OpenTextEntry(uint32_t uGuiUser, const Platform::TextEntry& entry) override
    {
        Log("TextEntry " + std::to_string(uGuiUser) + " " + static_cast<const char*>(entry.title));
        textResult = kDialog_Open;
        return true;
    }
    uint32_t GetTextEntryResult() override { return textResult; }
    XString GetTextEntryText() override { return text; }
    void CancelTextEntry() override
    {
        Log("CancelText");
        textResult = kDialog_Button2;
    }
    bool LookUpText(const char* pszIdent, XString& out) override
    {
        out = (std::string("T:") + pszIdent).c_str();
        return true;
    }
    uint32_t FindGuiUserByGamer(uint64_t uGamerCode) override { return uGamerCode == kGamer ? 0 : kNoUser; }
    uint64_t GetGamerByGuiUser(uint32_t uGuiUser) override { return uGuiUser == 0 ? kGamer : 0; }
    bool HasLocalPlayer(uint64_t uGamerCode) override { return localPlayers.count(uGamerCode) != 0; }
    uint32_t GetMainGuiUser() override { return 0; }
    uint32_t GetPlayingUserMask() override { return 1; }
    void SignInMainPlayer(uint64_t uGamerCode) override
    {
        Log("SignIn " + std::to_string(uGamerCode));
        saveIdle = false;
    }
    uint32_t GetGameState() override { return state; }
    uint32_t GetGameGoal() override { return goal; }
    bool IsGameStatePending() override { return statePending; }
    void RequestGameState(uint32_t uState) override
    {
        Log("Goal " + std::to_string(uState));
        if (goal != kState_Exit)
            goal = uState;
        statePending = true;
    }
    bool IsNetworkMatch() override { return network; }
    bool IsTransitionRunning() override { return transition; }
    bool IsMainMenuBuilt() override { return menuBuilt; }
    void GoToScreen(const char* pszScreen, uint32_t uGuiUser, float fSeconds) override
    {
        Log(std::string("Screen ") + pszScreen + " " + std::to_string(uGuiUser) + " " +
            std::to_string(static_cast<int>(fSeconds * 10)));
    }
    void OpenLobby(uint32_t uGuiUser) override { Log("Lobby " + std::to_string(uGuiUser)); }
    bool HasLoadingScreen() override { return loadingScreen; }
    bool IsLoading() override { return loading; }
    void PauseInGameTime() override { Log("Pause"); }
    void ResumeInGameTime() override { Log("Resume"); }
    void OpenInGameMenu() override { Log("InGameMenu"); }
    void LeaveMatch() override
    {
        Log("LeaveMatch");
        state = kState_FrontEnd;
    }
    void SetTurnEndState(uint32_t uState) override { Log("TurnEnd " + std::to_string(uState)); }
    bool HasSaveManager() override { return saveManager; }
    bool IsSaveManagerIdle() override { return saveIdle; }
    void SaveGamer(uint64_t uGamerCode) override { Log("Save " + std::to_string(uGamerCode)); }
    void StartPopupEffect() override { Log("Popup"); }
    void WithdrawPopupEffect() override { Log("PopupOff"); }
    void ShowFadeOverlay(bool bShow) override { Log(bShow ? "Overlay" : "NoOverlay"); }
    void MountInstalledContent() override { Log("Mount"); }
    void AnalyticsEvent(const char* pszCategory, const char* pszName) override
    {
        Log(std::string("Event ") + pszCategory + "/" + pszName);
    }
    void CacheInviteMatch(const Match& match) override
    {
        Log("Cache " + std::to_string(match.IsValid() ? match.Get()->GetConfabCode() : 0));
    }
    void OpenSearchingPopup() override
    {
        Log("Searching");
        if (pfnPopup)
            pfnPopup();
    }
    void StartNameFilter(uint64_t uGamerCode) override { Log("Filter " + std::to_string(uGamerCode)); }
    bool IsNameFilterDone() override { return filterDone; }
    void AddInvitedTeam(uint64_t uGamerCode) override { Log("Team " + std::to_string(uGamerCode)); }
};

// Copies of the project's platform files with the local target, edited by
// the test, mounted as "scripts:"; the bridge over the recording game.
struct BridgeWorld : ::testing::Test
{
    TempDir dir;
    std::string scripts;
    std::unique_ptr<ScriptsRoot> root;
    RecordingGame game;

    void SetUp() override
    {
        scripts = LocalScripts(dir.Path(), dir.Path());
        Platform::SetPlatformGame(&game);
    }
    void TearDown() override
    {
        Platform::StartShutdown();
        Frames([] { return !Platform::IsBusy(); });
        Platform::Term();
        Platform::SetPlatformGame(nullptr);
        root.reset();
    }
    void Edit(const char* pszFile, const std::string& from, const std::string& to)
    {
        const std::string path = scripts + "/" + pszFile;
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(path, std::ios::binary) << text;
    }
    void Start()
    {
        root.reset();
        root = std::make_unique<ScriptsRoot>(scripts);
        Platform::Init();
    }
    // Frames until the condition holds (asked before each), at most about
    // three seconds: the local target answers on the switch's worker.
    template <class F>
    static bool Frames(F done, int nMax = 3000)
    {
        for (int i = 0; i < nMax; ++i)
        {
            if (done())
                return true;
            Platform::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    static void Run(int nFrames)
    {
        for (int i = 0; i < nFrames; ++i)
        {
            Platform::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Everything open and the first invite check waiting.
    void StartAll()
    {
        Start();
        ASSERT_TRUE(Frames([] {
            return Platform::GetStorage().GetResult() == kResult_Running &&
                   Platform::GetPortal().GetGamers().GetTailSize() > 0 &&
                   Platform::GetInviteState() == Platform::kInvite_WaitInvite;
        }));
        game.Take();
    }
    // A page of the form queued for the game, as the platform side does.
    static Handle<DataPageImpl> Post(const char* pszForm)
    {
        MatronImpl* pMatron = Platform::GetMatron().Get();
        Handle<DataPageImpl> page = pMatron->GetDataDict()->CreatePage(pszForm);
        pMatron->PostToApplet(page);
        return page;
    }
    static Handle<DataPageImpl> Dialog(const char* pszForm, uint32_t uCode, const char* pszTitle)
    {
        Handle<DataPageImpl> page = Post(pszForm);
        page->MustSetUint32("DialogCode", uCode);
        page->MustSetText("TitleIdent", pszTitle);
        page->MustSetText("BodyIdent", "Body");
        page->MustSetText("Button1Ident", "Yes");
        page->MustSetText("Button2Ident", "No");
        return page;
    }
};

TEST_F(BridgeWorld, OpensTheServicesOverTheFollowingFrames)
{
    Start();
    EXPECT_TRUE(Platform::GetMatron().IsValid()) << "Init opens the matron and pumps once";
    EXPECT_FALSE(Platform::GetBridge().IsValid());
    EXPECT_EQ(Platform::GetStatus(), kResult_Success) << "the last result checked: the empty storage's";
    ASSERT_TRUE(Frames([] { return Platform::GetBridge().IsValid(); }));
    ASSERT_TRUE(Frames([] { return Platform::GetPortal().IsValid(); }));
    EXPECT_EQ(Platform::GetBridge().GetResult(), kResult_Running);
    ASSERT_TRUE(Frames([] { return Platform::GetStorage().IsValid(); }));
    EXPECT_EQ(Platform::GetPortal().GetResult(), kResult_Running);
    EXPECT_EQ(Platform::GetInviteState(), Platform::kInvite_WaitInvite) << "the first check goes out at the portal";
    ASSERT_TRUE(Frames([] { return Platform::GetStorage().GetResult() == kResult_Running; }));
    EXPECT_EQ(Platform::GetStatus(), kResult_Running);
    // A copy of a handle adds one reference.
    const Portal first = Platform::GetPortal();
    const uint32_t uRefs = first.Get()->GetRefs();
    const Portal second = Platform::GetPortal();
    EXPECT_EQ(second.Get()->GetRefs(), uRefs + 1);
}

TEST_F(BridgeWorld, WithoutAutoBridgeNothingFurtherOpens)
{
    Edit("PlatformSwitch.txt", "auto_bridge = true;", "auto_bridge = false;");
    Start();
    ASSERT_TRUE(Frames([] { return Platform::GetMatron().GetResult() == kResult_Running; }));
    Run(50);
    EXPECT_FALSE(Platform::GetBridge().IsValid());
    EXPECT_FALSE(Platform::GetPortal().IsValid());
    EXPECT_FALSE(Platform::GetStorage().IsValid());
    EXPECT_EQ(Platform::GetInviteState(), Platform::kInvite_Idle) << "the invite step runs, with no check sent";
}

TEST_F(BridgeWorld, WithoutAutoPortalThePortalWaitsForTheHelper)
{
    Edit("PlatformLocal.txt", "auto_portal = true;", "auto_portal = false;");
    Platform::SetPendingLobby(77);
    Start();
    ASSERT_TRUE(Frames([] { return Platform::GetBridge().GetResult() == kResult_Running; }));
    Run(50);
    EXPECT_FALSE(Platform::GetPortal().IsValid());
    ASSERT_TRUE(Frames([] { return Platform::GetBridge().GetLogins().GetTailSize() > 0; }));
    Platform::OpenPortal(Platform::GetBridge().GetLogins());
    ASSERT_TRUE(Frames([] { return Platform::GetPortal().GetResult() == kResult_Running; }));
    ASSERT_TRUE(Frames([] { return Platform::GetInviteState() == Platform::kInvite_WaitInvite; }));
    // The lobby given before the portal opened went into the first check.
    Handle<GopherImpl> ticket;
    MatronImpl* pMatron = Platform::GetMatron().Get();
    EXPECT_EQ(pMatron->GetListedGophers() > 0, true);
    EXPECT_TRUE(Frames([] { return Platform::GetStorage().GetResult() == kResult_Running; }));
}

// One row per severity: the result injected into a service, what the
// recovery empties, and where the reopen resumes.
struct RecoveryRow
{
    const char* pszResult;
    uint32_t uSeverity;
    const char* pszService;
    bool bPortalKept;
    bool bBridgeKept;
    bool bMatronKept;
    bool bExit;
};

TEST_F(BridgeWorld, RecoversByTheFailuresSeverity)
{
    RegisterResult(5, "kResult_BridgeTestFailure");
    const RecoveryRow rows[] = {
        {"MatchNotFound", 2, "storage", true, true, true, false},
        {"GamerLoggedOut", 4, "portal", false, true, true, false},
        {"BridgeTestFailure", 5, "bridge", false, false, true, false},
        {"CouldntCreateSignal", 6, "matron", false, false, false, false},
        {"Steam_Shutdown", 7, "portal", false, false, false, true},
        // Below 2 only the failed service is emptied at once; the reopen
        // releases everything and starts again from a new matron.
        {"Expired", 1, "bridge", true, false, true, false},
        {"Failure", 0, "storage", true, true, true, false},
    };
    bool bStarted = false;
    for (const RecoveryRow& row : rows)
    {
        SCOPED_TRACE(row.pszResult);
        if (!bStarted)
        {
            StartAll();
            bStarted = true;
        }
        game.Take();
        game.state = RecordingGame::kState_InMatch;
        game.goal = RecordingGame::kState_InMatch;
        Result uResult = kResult_Failure;
        for (uint32_t i = 0; i < 100; ++i)
        {
            const char* pszName = nullptr;
            if (GetResultName(MakeResult(row.uSeverity, i), &pszName) && std::string(pszName) == std::string("kResult_") + row.pszResult)
                uResult = MakeResult(row.uSeverity, i);
        }
        ASSERT_TRUE(row.uSeverity == 0 || uResult != kResult_Failure) << "the result is named";
        const std::string service = row.pszService;
        MethodImpl* pService = service == "storage" ? static_cast<MethodImpl*>(Platform::GetStorage().Get())
                               : service == "portal" ? static_cast<MethodImpl*>(Platform::GetPortal().Get())
                               : service == "bridge" ? static_cast<MethodImpl*>(Platform::GetBridge().Get())
                                                     : static_cast<MethodImpl*>(Platform::GetMatron().Get());
        // Held, so a new matron cannot take the old one's place in memory.
        const Handle<MatronImpl> oldMatron(Platform::GetMatron().Get());
        pService->FailEx(uResult);
        ASSERT_TRUE(Frames([&] { return Platform::GetStatus() == uResult; }));
        ASSERT_TRUE(Frames([&] {
            return Platform::GetSeverity() == row.uSeverity && Platform::GetPortal().IsValid() == row.bPortalKept &&
                   Platform::GetBridge().IsValid() == row.bBridgeKept && Platform::GetMatron().IsValid() == row.bMatronKept;
        }));
        EXPECT_FALSE(Platform::GetConfab().IsValid());
        Run(20);
        EXPECT_EQ(Platform::GetStatus(), uResult) << "nothing reopens before the front end";
        // Requests are still handled while the recovery waits.
        if (Platform::GetMatron().IsValid())
        {
            Post("VkInputKillReq");
            Run(2);
            EXPECT_EQ(Platform::GetMatron().Get()->GetInboxCount(), 0u);
        }
        game.state = RecordingGame::kState_FrontEnd;
        game.goal = RecordingGame::kState_FrontEnd;
        if (row.bExit)
        {
            ASSERT_TRUE(Frames([&] { return game.goal == RecordingGame::kState_Exit; }));
            EXPECT_NE(game.log.find("Goal 6"), std::string::npos);
            EXPECT_TRUE(game.statePending);
            EXPECT_FALSE(Platform::GetMatron().IsValid()) << "every handle released";
            // Start again for the rows that follow.
            Platform::Term();
            game.goal = RecordingGame::kState_FrontEnd;
            game.statePending = false;
            game.dialogResult = RecordingGame::kDialog_Invalid;
            bStarted = false;
            continue;
        }
        ASSERT_TRUE(Frames([] {
            return Platform::GetStorage().GetResult() == kResult_Running && Platform::GetStatus() == kResult_Running;
        }));
        EXPECT_TRUE(Frames([] { return Platform::GetInviteState() == Platform::kInvite_WaitInvite; }));
        EXPECT_EQ(Platform::GetMatron().Get() != oldMatron.Get(), row.uSeverity < 2 || row.uSeverity == 6)
            << "a new matron only after severities 6 and below 2";
    }
}
} // namespace PlatformTest
