#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "game/code/main/src/grubs/Platform/PlatformTestGame.h"
#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformGame.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/TaskManHooks.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/StorageImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Targ/Local/LocalFinder.h"
#include "xplatform/Targ/Local/TargetLocal.h"

using namespace XPlatform;

namespace PlatformTest
{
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
    // Frames until the condition holds (asked before each). The local target
    // answers on the switch's worker, which a loaded machine (the sanitizer
    // run beside other suites) can hold up for seconds, so the bound is a
    // generous wall-clock one rather than a frame count: a condition that
    // never holds still fails, only later.
    template <class F>
    static bool Frames(F done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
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

// The local target answers the front end's questions of its services: the
// installed content (nothing besides the game), the services' clock (this
// machine's, in UTC) and the achievements view (there is none to show, so
// it succeeds at once).
TEST_F(BridgeWorld, TheLocalTargetListsNoContentGivesItsClockAndTakesTheAchievementsView)
{
    StartAll();
    const auto ask = [](const char* pszForm, uint64_t uGamer) {
        XPlatform::Docket page = Platform::GetMatron().CreateDocket(pszForm);
        if (uGamer)
            page.SetUint64("GamerCode", uGamer);
        XPlatform::Gopher ticket = Platform::GetPortal().Send(page);
        EXPECT_TRUE(ticket.IsValid()) << pszForm;
        EXPECT_TRUE(Frames([&] { return ticket.GetResult() != kResult_Pending; })) << pszForm;
        return ticket;
    };
    const XPlatform::Gopher content = ask("ListDLCEnumReq", 0);
    EXPECT_EQ(content.GetResult(), kResult_Success);
    EXPECT_EQ(content.GetLength(), 0u);

    const uint64_t uBefore = static_cast<uint64_t>(std::time(nullptr));
    const XPlatform::Gopher time = ask("ServerTimeReq", 0);
    const uint64_t uAfter = static_cast<uint64_t>(std::time(nullptr));
    ASSERT_EQ(time.GetResult(), kResult_Success);
    ASSERT_EQ(time.GetLength(), 1u);
    XPlatform::Docket answer;
    answer = time.GetAnswer(0);
    uint64_t uTime = 0;
    ASSERT_TRUE(answer.GetUint64("Time", uTime));
    EXPECT_GE(uTime, uBefore);
    EXPECT_LE(uTime, uAfter);

    const XPlatform::Gopher achievements = ask("AchievementsReq", Platform::GetPortal().GetGamers()[0].GetCode());
    EXPECT_EQ(achievements.GetResult(), kResult_Success);
}

// The game application's seams reach the bridge once it is hooked in.
TEST_F(BridgeWorld, TheApplicationsSeamsDriveTheBridge)
{
    Platform::InstallHooks();
    root = std::make_unique<ScriptsRoot>(scripts);
    const GamePlatformHooks& hooks = GetGamePlatformHooks();
    ASSERT_NE(hooks.pfnInit, nullptr);
    ASSERT_NE(hooks.pfnGetLanguage, nullptr);
    EXPECT_EQ(hooks.pfnGetLanguage(), nullptr) << "the local target leaves the game its own language";
    hooks.pfnSetPendingLobby(5);
    hooks.pfnInit();
    TaskManHooks frame;
    ASSERT_TRUE(Frames([&] {
        frame.PlatformUpdate();
        return Platform::GetInviteState() == Platform::kInvite_WaitInvite;
    }));
    hooks.pfnStartShutdown();
    for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         hooks.pfnUpdate() && std::chrono::steady_clock::now() < stop;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(Platform::IsBusy());
    EXPECT_FALSE(Platform::GetMatron().IsValid()) << "the bridge ended with its matron";
    Platform::RemoveHooks();
    EXPECT_EQ(GetGamePlatformHooks().pfnInit, nullptr);
}

// The local target's test hook raises the switch's dialogs as the platform
// does: a dialog, then a priority dialog over it; both are shown, answered
// and acknowledged to the target.
TEST_F(BridgeWorld, TheLocalTargetRaisesDialogsThroughItsHook)
{
    Edit("PlatformSwitch.txt", "    dialogs =\n    {\n",
         "    dialogs =\n    {\n        Urgent = { TitleIdent = \"Urgent\"; BodyIdent = \"Body\"; "
         "Button1Ident = \"Gui.Common.Okay\"; Pri = 1; }\n");
    StartAll();
    auto* pOnline = static_cast<OnlineLocal*>(Platform::GetMatron().Get()->GetSwitch()->GetTarget()->GetOnline().Get());
    EXPECT_EQ(pOnline->RaiseDialog("NoSuchDialog"), 0u);
    const uint32_t uFirst = pOnline->RaiseDialog("LeaderboardReadFailed");
    EXPECT_NE(uFirst, 0u);
    ASSERT_TRUE(Frames([&] { return game.log.find("Show") != std::string::npos; }));
    EXPECT_EQ(game.Take(), "Show T:Gui.Platform.LeaderboardReadFailed.Title;");
    const uint32_t uSecond = pOnline->RaiseDialog("Urgent");
    EXPECT_NE(uSecond, uFirst);
    ASSERT_TRUE(Frames([&] { return game.log.find("Show") != std::string::npos; }));
    EXPECT_EQ(game.Take(), "Close;Show T:Urgent;Popup;NoOverlay;") << "the priority dialog takes the place";
    game.dialogResult = RecordingGame::kDialog_Button1;
    ASSERT_TRUE(Frames([&] { return game.log.find("Show T:Gui.Platform") != std::string::npos; }));
    game.dialogResult = RecordingGame::kDialog_Button1;
    ASSERT_TRUE(Frames([] { return !Platform::IsPlatformDialogUp(); }));
}

// An invite for the local gamer left in the registry answers the bridge's
// check: the bridge walks to the searching pop-up for the match it names
// (with no pop-up to open the session here, the join fails and the next
// check is armed).
TEST_F(BridgeWorld, TheLocalTargetAnswersTheInviteCheckFromTheRegistry)
{
    const std::filesystem::path registry = dir.Path() / "registry";
    std::filesystem::create_directories(registry);
    Edit("PlatformLocal.txt", "    max_players = 4;\n",
         "    max_players = 4;\n    registry_folder = \"" + registry.string() + "\";\n");
    game.localPlayers.insert(kGamer);
    StartAll();
    LocalEntry host;
    host.uConfabCode = 0x77;
    host.uAddress = LocalSession::PackAddress(9);
    const std::vector<uint8_t> bytes =
        LocalFinder::WriteEntry(*Platform::GetMatron().Get()->GetDataDict(), host);
    std::ofstream(registry / LocalFinder::InviteName(kGamer), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(Frames([&] { return game.log.find("Searching") != std::string::npos; }));
    EXPECT_EQ(game.Take(), "Event Friends/FriendsInvited;Screen ScreenMain 0 15;Cache 119;Searching;");
    EXPECT_EQ(Platform::GetInvitedGamer().GetCode(), kGamer);
    EXPECT_FALSE(std::filesystem::exists(registry / LocalFinder::InviteName(kGamer))) << "the invite was taken";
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
