// The online screens on the game's own layouts, language table and schemes
// (the generated data root), with the front end's test wiring, one signed-in
// local player (GUI user 0) and a platform of the tests' own: it makes pages
// from the project's matron forms, keeps what the screens send and open, and
// answers the finder and the session as each test sets it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/code/main/src/grubs/Online/LobbyTestSupport.h"
#include "game/code/main/src/grubs/frontend/FeTestSupport.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Gui/GuiUserManLink.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/OnlineScreens/CreateLobbyDialog.h"
#include "grubs/OnlineScreens/OnlinePlatform.h"
#include "grubs/OnlineScreens/OnlineScreensUnit.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/frontend/FeValueMaps.h"
#include "grubs/matchsetup/MatchSetupUnit.h"
#include "script/Script.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xplatform/Impl/MatchImpl.h"

namespace OnlineTest
{
// Reads in binary mode so the bytes of the language table arrive unchanged. A file that cannot be
// opened gives an empty string and no error, so it is for the caller to notice.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The platform as the screens see it.
struct FakePlatform : OnlineScreens::OnlinePlatform
{
    explicit FakePlatform(const XPlatform::Handle<XPlatform::DataDictImpl>& d) : dict(d) {}
    XPlatform::Docket CreatePage(const char* pszForm) override { return XPlatform::Docket(dict->CreatePage(pszForm)); }
    // The page is kept before the caller's docket is replaced by an empty one, so a test reads it
    // from `sent` while the screen is left holding nothing.
    void SendToPortal(XPlatform::Docket& page) override
    {
        sent.push_back(page);
        page = XPlatform::Docket();
    }
    // Leaves the search pending until the test sets `finderResult` itself. `matches` and
    // `finderChanges` are not touched, so results from an earlier search stay visible unless the
    // test replaces them.
    void OpenFinder(const XPlatform::Docket& request, const std::vector<XPlatform::Gamer>& gamers) override
    {
        requests.push_back(request);
        finderGamers = gamers;
        finderResult = XPlatform::kResult_Pending;
        ++finderOpens;
    }
    XPlatform::Result GetFinderResult() override { return finderResult; }
    std::vector<XPlatform::Match> GetMatches() override { return matches; }
    uint32_t GetFinderChangeCount() override { return finderChanges; }
    // Only a search still pending or running turns into a failure; one that already succeeded
    // keeps its result. The count goes up in both cases.
    void AbortFinder() override
    {
        ++finderAborts;
        if (finderResult == XPlatform::kResult_Pending || finderResult == XPlatform::kResult_Running)
            finderResult = XPlatform::kResult_Failure;
    }
    void OpenConfab(const XPlatform::Match& match) override
    {
        confabMatches.push_back(match);
        confabResult = XPlatform::kResult_Pending;
    }
    XPlatform::Result GetConfabResult() override { return confabResult; }
    // Unlike `AbortFinder`, this only counts the call: `confabResult` stays as it was, and a test
    // that wants the abort to show must set it.
    void AbortConfab() override { ++confabAborts; }
    bool IsConfabMaster() override { return bMaster; }
    std::shared_ptr<const NetSession> GetSession() override { return session; }
    void SetFinderCanAdvertise(bool bAdvertise) override { adverts.push_back(bAdvertise); }
    void SetNamedValue(const char*, const char*) override {}
    void EndSessionAndSearch() override { ++ends; }
    void LogAnalytics(const char* pszName, const char* pszGroup) override
    {
        analytics.push_back(std::string(pszGroup) + ":" + pszName);
    }
    // Records the match the cache holds at the moment of the call, so a test sees which one was
    // chosen even if the cache is cleared afterwards.
    void OpenJoinPopup() override
    {
        joinedMatch = FeOnlineCache::GetMatch();
        ++joins;
    }

    // A found match whose host announced the description.
    XPlatform::Match MakeMatch(uint64_t uCode, const std::string& host, uint32_t uSlots, uint32_t uTaken,
                               uint32_t uSchemeHash = 0x1234, const std::string& schemeName = "SomeScheme")
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = dict->CreatePage("MatchData");
        // The docket is a view on `page`: the fields set through `d` are the ones the match
        // carries when `page` is handed to it below.
        XPlatform::Docket d(page);
        d.SetString("HostName", host.c_str());
        d.SetUint32("Mode", 0);
        d.SetUint32("SchemeHash", uSchemeHash);
        d.SetString("SchemeName", schemeName.c_str());
        d.SetUint32("RoundTime", 10);
        d.SetUint32("TurnTime", 30);
        d.SetUint32("Wins", 2);
        d.SetUint32("AutoMap", 1);
        d.SetUint32("Slots", uSlots);
        d.SetUint32("SlotsTaken", uTaken);
        auto* pMatch = new XPlatform::MatchImpl(uCode);
        pMatch->SetAppletMatchData(page);
        return XPlatform::Match(pMatch);
    }

    XPlatform::Handle<XPlatform::DataDictImpl> dict;
    std::vector<XPlatform::Docket> sent, requests;
    std::vector<XPlatform::Gamer> finderGamers;
    // Success here means that nothing is under way; `OpenFinder` moves it to pending.
    XPlatform::Result finderResult = XPlatform::kResult_Success;
    std::vector<XPlatform::Match> matches;
    uint32_t finderChanges = 0;
    uint32_t finderOpens = 0, finderAborts = 0, confabAborts = 0, ends = 0, joins = 0;
    std::vector<XPlatform::Match> confabMatches;
    XPlatform::Result confabResult = XPlatform::kResult_Success;
    bool bMaster = false;
    std::shared_ptr<const NetSession> session;
    std::vector<bool> adverts;
    std::vector<std::string> analytics;
    XPlatform::Match joinedMatch;
};

// The time the screens read through `Now`. A test moves it by hand, and `SetUp` does not put it
// back to 1000, so tests should work with differences from its current value.
inline uint32_t g_uNow = 1000;
inline uint32_t Now()
{
    return g_uNow;
}

struct Fixture : FeTest::Fixture
{
    static constexpr uint64_t kGamer = 0x4242;

    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        pFiles = XFileSystemStorage::CreateInstance();
        // The fixture's own reference, given back by the `Release` in `TearDown`; the same goes
        // for `pMulti` and `pGroups`.
        pFiles->AddRef();
        pFiles->SetRoot(QOR_DATA_ROOT);
        pMulti = XMultiStorage::CreateInstance();
        pMulti->AddRef();
        pMulti->AddStorage(pFiles);
        // Both names lead to the same folder under the data root, so a path under "scripts" and
        // one under "common" reach the same files.
        pMulti->AddRoot("scripts", "./commondata", nullptr);
        pMulti->AddRoot("common", "./commondata", nullptr);
        QorSetDefaultStorage(pMulti);
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        SchemeMan::LoadSchemes();
        FeCreateButtonValueMappings();
        const std::string texts = ReadFile(std::string(QOR_DATA_ROOT) + "/DataPC/language/AllTextEng.bin");
        ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, reinterpret_cast<const uint8_t*>(texts.data()),
                                             static_cast<uint32_t>(texts.size()), "texts"));
        ASSERT_TRUE(FeTest::LoadTree(ReadFile(QOR_FRONTEND_LAYOUT)));
        MatchSetupInstallScreenHandlers();
        OnlineScreensInstallHandlers();
        Gui::UserManLinkStart();
        UserMan::Init();
        gamer = XPlatform::Handle<XPlatform::GamerImpl>(new XPlatform::GamerImpl(nullptr, kGamer, "Host", {}));
        // The peep index and the GUI user are separate numbers: user data is keyed by `uPeep`,
        // while screen events carry `nUser`.
        uPeep = UserMan::AddPeepWithGamer(gamer);
        ASSERT_NE(uPeep, UserMan::kInvalidPeep);
        nUser = UserMan::GetGuiUser(uPeep);
        ASSERT_GE(nUser, 0);
        // The matron's dictionary: the switch's forms and its own.
        XPlatform::Handle<XPlatform::DataDictImpl> dict(new XPlatform::DataDictImpl);
        // Both sets of forms go into one dictionary, so `CreatePage` finds a form by name
        // whichever set it came from.
        ASSERT_TRUE(PlatformForms::LoadInto(*dict.Get(), QOR_PLATFORM_SCRIPTS_DIR, "PlatformSwitch.txt", "Switch"));
        ASSERT_TRUE(PlatformForms::LoadInto(*dict.Get(), QOR_PLATFORM_SCRIPTS_DIR, "PlatformMatron.txt"));
        platform = std::make_unique<FakePlatform>(dict);
        // The lobby's session: this machine (device 1) the master, its
        // player the only rival until a test adds others.
        net = std::make_unique<LobbyTest::Net>();
        // Points into `net`, so it is valid only until `net` is reset.
        pMember = &net->Add(1);
        net->uMasterDevice = 1;
        // The second value is the device: 1 matches the master device above, and remote players
        // take others, such as 2. A test that changes this list once screens are open also raises
        // `net->uChange`.
        net->rivals = {{kGamer, 1, false, "Host"}};
        // This shared pointer shares ownership with an empty one, so it owns nothing and never
        // deletes the session. `net` remains the owner and must outlive every use of the pointer.
        platform->session = std::shared_ptr<const NetSession>(std::shared_ptr<void>(), &pMember->session);
        // Held apart from `net->uMasterDevice`: the platform answers from this flag, the session
        // from its own data. A test that changes the role has to keep the two in step.
        platform->bMaster = true;
        OnlineScreens::SetPlatform(platform.get());
        OnlineScreens::SetClock(&Now);
        UserMatchParameters::ClearTeams();
        FeOnlineCache::Clear();
        GameState* pState = GameState::GetInstance();
        pState->Request(kGameState_FrontEnd);
        pState->Apply();
    }
    void TearDown() override
    {
        // The screens go first, while the platform, the clock and the session are still installed,
        // so a handler that uses them while closing still finds them.
        FeClearScreens();
        Gui::Update();
        OnlineScreens::SetPlatform(nullptr);
        // Before `net`, because the platform's session pointer refers to memory that `net` owns.
        platform.reset();
        net.reset();
        OnlineScreens::SetClock(nullptr);
        FeOnlineCache::Clear();
        UserMatchParameters::ClearTeams();
        UserMatchParameters::ClearScheme();
        UserDataCache::RemoveAllUsers();
        // Goes over every index and not just `uPeep`, so players a test added itself are removed
        // too.
        for (uint32_t u = 0; u < UserMan::kMaxPeeps; ++u)
            if (UserMan::GetPeepFlags(u) & UserMan::kPeep_Active)
                UserMan::RemovePeep(u);
        UserMan::Term();
        Gui::UserManLinkStop();
        FeDeleteButtonValueMappings();
        SchemeMan::Shutdown();
        pGroups->Release();
        QorResetDefaultStorage();
        pMulti->Release();
        pFiles->Release();
        Script::Term();
        FeTest::Fixture::TearDown();
        // Last: the front end's stop lets its last items go, and their texts
        // point into the tables.
        Gui::TextLibImplFree();
    }
    XPlatform::Gamer Gamer() const { return XPlatform::Gamer(gamer.Get()); }
    // The cast relies on `SetUp` having checked that `nUser` is not negative; the initial -1 would
    // turn into a huge index.
    uint32_t User() const { return static_cast<uint32_t>(nUser); }
    // The player's team in the match being set up, as the online menu adds it.
    void AddOwnTeam(const char* pszName = "Hosts")
    {
        UserTeamData team;
        team.SetName(pszName);
        UserMatchParameters::AddGamerTeam(Gamer(), team);
    }
    // The screen as the base of the stack, entered by the player's GUI user.
    template <class T>
    T* Open(const char* pszScreen)
    {
        FeSetBaseScreen(Main(), Gui::Hash(pszScreen));
        // Index 0 is the bottom of the stack. The result is null when the handler there is not a
        // `T`. Nothing is settled here, unlike in `GoTo`.
        T* pScreen = dynamic_cast<T*>(FeGetScreenHandler(0));
        return pScreen;
    }
    // Goes to the screen over the current ones and lets its swing end.
    template <class T>
    T* GoTo(const char* pszScreen)
    {
        FeGotoScreen(Gui::Hash(pszScreen), 0.0f, User());
        Settle();
        // The top of the stack is read only after settling. With one base screen and this one over
        // it the depth is 2, so index 1 is taken. Null means that another type of screen is on
        // top.
        return dynamic_cast<T*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    }
    // Lets the stack's change run out: the swing, the slide, the darkening
    // and the foreground's fades each step with it.
    static void Settle()
    {
        // The limit of 400 steps of 33 (13200 in all) keeps a transition that never ends from
        // hanging the test; the checks that follow then fail instead. With no transition running,
        // only the GUI update is done.
        for (int i = 0; i < 400 && FeIsTransitioning(); ++i)
        {
            FeUpdateTransition(33.0f);
            FeUpdateSlide(33.0f);
            FeUpdateDarkening(33.0f);
            FeRunForegroundUpdate(33.0f);
        }
        Gui::Update();
    }
    // A press of the item of the screen (its button activated, as the GUI
    // delivers it); true when the screen consumed it.
    bool Press(const Gui::GridItem& screen, const char* pszItem) const
    {
        Gui::BaseItemImpl* pItem = screen.FindItem(pszItem).Get();
        // The expectation records the failure but does not stop the function, hence the null check
        // after it.
        EXPECT_NE(pItem, nullptr) << pszItem;
        if (!pItem)
            return false;
        // A button is clicked directly and always counts as consumed. Any other item has the event
        // sent through the screen, whose answer is returned.
        if (auto* pButton = Gui::Cast<FeButtonItemImpl>(pItem))
        {
            pButton->OnClick(User());
            return true;
        }
        Gui::UserEventImpl pressed(29, pItem, User());
        return screen->HandleEvent(&pressed);
    }
    // Sends the screen its update event, a fresh one each round. It advances neither the stack's
    // transition, which needs `Settle`, nor `g_uNow`.
    void Pump(const Gui::GridItem& screen, int nTimes = 1) const
    {
        for (int i = 0; i < nTimes; ++i)
        {
            Gui::BaseEventImpl pump(0);
            screen->HandleEvent(&pump);
        }
    }
    static std::string TextOf(const Gui::GridItem& screen, const char* pszItem)
    {
        const Gui::TextItemImpl* pText = Gui::Cast<Gui::TextItemImpl>(screen.FindItem(pszItem).Get());
        // An item that is not a text and a text that is not set both give an empty string, so
        // comparing with "" does not prove that the item exists.
        return pText && pText->GetText().Get() ? pText->GetText().Get() : "";
    }
    static uint32_t Flags(const Gui::GridItem& screen, const char* pszItem)
    {
        const Gui::BaseItem item = screen.FindItem(pszItem);
        // A missing item reads as 0, the same as one with no flags set. A test that expects a flag
        // to be off should be sure of the item's name.
        return item.IsValid() ? item->GetFlags() : 0;
    }
    static std::string Looked(const char* pszKey) { return Gui::LookupText(pszKey); }

    XFileSystemStorage* pFiles = nullptr;
    XMultiStorage* pMulti = nullptr;
    ResourceGroupMan* pGroups = nullptr;
    XPlatform::Handle<XPlatform::GamerImpl> gamer;
    uint32_t uPeep = UserMan::kInvalidPeep;
    int32_t nUser = -1;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<LobbyTest::Net> net;
    LobbyTest::Member* pMember = nullptr;
};

inline uint32_t U32(const XPlatform::Docket& page, const char* pszField)
{
    // A value the tests do not expect, returned when the read leaves `u` unwritten, so that an
    // absent field is not taken for a real 0.
    uint32_t u = 0xDEADu;
    page.GetUint32(pszField, u);
    return u;
}
inline std::string Str(const XPlatform::Docket& page, const char* pszField)
{
    XString text;
    if (!page.GetString(pszField, text))
        return "<none>";
    return std::string(static_cast<const char*>(text));
}
} // namespace OnlineTest
