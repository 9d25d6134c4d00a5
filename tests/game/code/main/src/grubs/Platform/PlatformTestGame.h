// The recording game the bridge's tests give it, and a bridge over a
// recorded portal (the test plays the platform target).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformGame.h"
#include "grubs/Platform/PlatformInternal.h"
#include "xplatform/Impl/MatchImpl.h"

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
    // The push-to-talk value of each gamer with an active local user.
    std::map<uint64_t, float> pushToTalk;
    // The match the online cache holds.
    XPlatform::Match cachedMatch;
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
    bool ReadPushToTalk(uint64_t uGamerCode, float* pfValue) override
    {
        const auto it = pushToTalk.find(uGamerCode);
        if (it == pushToTalk.end())
            return false;
        *pfValue = it->second;
        return true;
    }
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
    void MountInstalledContent(const XPlatform::Gopher&) override { Log("Mount"); }
    void AnalyticsEvent(const char* pszCategory, const char* pszName) override
    {
        Log(std::string("Event ") + pszCategory + "/" + pszName);
    }
    void CacheInviteMatch(const XPlatform::Match& match) override
    {
        Log("Cache " + std::to_string(match.IsValid() ? match.Get()->GetConfabCode() : 0));
        cachedMatch = match;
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


// The bridge's state taken over by the test: the matron, bridge and portal
// of a recorded portal (a switch without a worker, the test answering as
// the target), every service running and the invite step in the service
// slot.
struct RecordedBridge : ::testing::Test
{
    RecordedPortal p;
    RecordingGame game;

    struct MatronOf : XPlatform::Matron
    {
        explicit MatronOf(XPlatform::MatronImpl* pMatron) { Assign(pMatron); }
    };

    void SetUp() override
    {
        Platform::SetPlatformGame(&game);
        Platform::Internal::State& s = Platform::Internal::S();
        s.matron = MatronOf(p.matron.Get());
        s.bridge = XPlatform::Bridge(p.bridge.Get());
        s.portal = XPlatform::Portal(p.portal.Get());
        s.status = XPlatform::kResult_Running;
        s.serviceSlot = &Platform::Internal::Step_Invite;
        s.initialised = true;
        p.Sent();
        // The invite step opens the storage under the running portal.
        Frames(1);
        EXPECT_EQ(p.Sent(), "StorageOpenReq;");
        p.Answer("StorageOpenAck", XPlatform::kResult_Running);
        Frames(1);
        EXPECT_EQ(Platform::GetStatus(), XPlatform::kResult_Running);
    }
    void TearDown() override
    {
        Platform::Internal::S() = Platform::Internal::State();
        Platform::SetPlatformGame(nullptr);
    }
    // The forms the bridge sent to the target since the last call (the
    // pages Take left), by name.
    std::string Sent()
    {
        Drain();
        std::string forms;
        for (const XPlatform::Handle<XPlatform::DataPageImpl>& page : backlog)
            for (const char* psz : {"DialogAck", "TranslationAck", "VkInputOpenAck", "VkInputDataSyn", "VkInputKillAck",
                                    "InviteCheck", "ListDLCEnumReq", "FinderCanAdvertise", "TargetSetNamedValue",
                                    "StorageOpenReq", "ConfabOpenReq", "ConfabVoiceActivateMicrophone"})
                if (XPlatform::HashName(psz) == page->GetFormCode())
                {
                    forms += psz;
                    last[psz] = page;
                    forms += ";";
                }
        backlog.clear();
        return forms;
    }
    // The first page of the form sent to the target, taken out of what
    // Sent reports; empty when none was sent.
    XPlatform::Handle<XPlatform::DataPageImpl> Take(const char* pszForm)
    {
        Drain();
        for (auto it = backlog.begin(); it != backlog.end(); ++it)
            if ((*it)->GetFormCode() == XPlatform::HashName(pszForm))
            {
                XPlatform::Handle<XPlatform::DataPageImpl> page = *it;
                backlog.erase(it);
                return page;
            }
        return {};
    }
    void Drain()
    {
        for (XPlatform::Handle<XPlatform::DataPageImpl> page = p.Next(); page; page = p.Next())
            backlog.push_back(page);
    }
    // Answers a session's open request, when one was sent, as the target:
    // running as the given device (or failed with the result).
    bool AnswerConfabOpen(XPlatform::Result uResult, uint64_t uDevice = 7, bool bMaster = false)
    {
        if (!Take("ConfabOpenReq"))
            return false;
        XPlatform::Handle<XPlatform::DataPageImpl> ack = p.Page("ConfabOpenAck");
        ack->MustSetUint32("Result", uResult);
        ack->MustSetUint64("DeviceCode", uDevice);
        ack->MustSetBool("Master", bMaster);
        EXPECT_TRUE(p.Deliver(ack));
        return true;
    }
    // A session opened through the bridge on a match of its own and
    // answered as running; the rivals given join it (a code of a signed-in
    // gamer stands for that gamer).
    void OpenSession(std::initializer_list<uint64_t> rivals = {})
    {
        Platform::OpenConfab(Platform::GetPortal(), XPlatform::Match(new XPlatform::MatchImpl(5)));
        Frames(1);
        ASSERT_TRUE(AnswerConfabOpen(XPlatform::kResult_Running));
        Frames(1);
        ASSERT_EQ(Platform::GetConfab().GetResult(), XPlatform::kResult_Running);
        for (uint64_t uCode : rivals)
        {
            XPlatform::Handle<XPlatform::DataPageImpl> page = p.Page("ConfabInsertRival");
            page->MustSetUint64("RivalCode", uCode);
            page->MustSetUint64("DeviceCode", uCode);
            page->MustSetText("RivalName", "Rival");
            ASSERT_TRUE(p.Deliver(page));
        }
    }
    std::deque<XPlatform::Handle<XPlatform::DataPageImpl>> backlog;
    // A page of the form queued for the game.
    XPlatform::Handle<XPlatform::DataPageImpl> Post(const char* pszForm)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = p.Page(pszForm);
        p.matron->PostToApplet(page);
        return page;
    }
    XPlatform::Handle<XPlatform::DataPageImpl> Dialog(const char* pszForm, uint32_t uCode, const char* pszTitle)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = Post(pszForm);
        page->MustSetUint32("DialogCode", uCode);
        page->MustSetText("TitleIdent", pszTitle);
        page->MustSetText("BodyIdent", "Body");
        page->MustSetText("Button1Ident", "Yes");
        page->MustSetText("Button2Ident", "No");
        return page;
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Platform::Update();
    }
    std::map<std::string, XPlatform::Handle<XPlatform::DataPageImpl>> last;
};
} // namespace PlatformTest
