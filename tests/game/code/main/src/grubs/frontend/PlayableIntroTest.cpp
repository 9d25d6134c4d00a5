// The playable intro's start and finish over intro files of our own (the
// generated one, and a three-team one in either byte order) below a data
// folder the default storage mounts as the game does, with a signed-in
// player, his save data and a cached stable: the player's team and the
// guests the other teams get, the locked match spec, the finish that lets
// the guests go and records the intro, and the starts that fail and leave
// nothing behind. Then the title over the same world: its sign-in and save
// wait against the bridge's services (the recorded portal's), the switches
// that choose the gamer's first load or save, the portal lost meanwhile, a
// portal without a gamer, and the leave's end into an intro that is not
// there; and, for the player signed in there, help and options while an
// aborted load has turned his saving off, and the credits' presence and
// music over the generated event project.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../../../shared/xplatform/PlatformTestSupport.h"
#include "analytics/XAnalyticsManager.h"
#include "FeTestSupport.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiUserManLink.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/MatchLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/Platform/PlatformInternal.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "grubs/frontend/FeStackState.h"
#include "grubs/frontend/PlayableIntroHelper.h"
#include "grubs/frontend/ScreenCreditsHandler.h"
#include "grubs/frontend/ScreenHelpAndOptionsHandler.h"
#include "grubs/frontend/ScreenTitleHandler.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "platform/audio/XAudioEventSystem.h"
#include "sound/IXAudioManager.h"
#include "sound/XAudioManager.h"
#include "sound/XListener.h"
#include "sound/XSoundInstance.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/StreamWriter.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMemStorage.h"
#include "xbase/XMultiStorage.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/StorageImpl.h"

#ifdef QOR_DATA_ROOT

namespace
{
constexpr uint64_t kPlayer = 0x6262ull;
const char* const kIntroFile = "commondata/Missions/PlayableIntro/PlayableIntro";

// A match spec of the teams (team 0 the player's, every other a computer
// team), one round, in the binary form with its byte-order mark.
std::string SpecBytes(uint32_t uTeams, bool bSwapped)
{
    using namespace MatchSpec;
    ResetForTests();
    Begin();
    OpenMatch();
    SetRoundsToWin(1);
    SetMatchLogicClass(CLSID_BaseMatchLogic);
    SetMatchEnderClass(CLSID_BaseMatchEnder);
    SetNumTeams(uTeams);
    SetNumAlliances(uTeams);
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        SetTeamName(t, t == 0 ? "Player" : "Rivals");
        SetTeamNumGrubs(t, 2);
        for (uint32_t g = 0; g < 2; ++g)
        {
            SetTeamGrubName(t, g, g ? "Second" : "First");
            SetTeamGrubClass(t, g, "Soldier");
        }
        if (t > 0)
            SetTeamCpuCharacter(t, "Veteran");
        SetAllianceNumTeams(t, 1);
        SetAllianceTeam(t, 0, t);
    }
    SetNumRounds(1);
    InitRoundEquipment();
    SetRoundKind(0, 4);
    SetRoundRoundLogicClass(0, CLSID_BaseRoundLogic);
    SetRoundTurnLogicClass(0, CLSID_TurnLogic);
    SetRoundTurnEnderClass(0, CLSID_BaseTurnEnder);
    SetRoundNumRopeSwings(0, 5);
    SetRoundTurnTime(0, 45);
    for (uint32_t t = 0; t < uTeams; ++t)
        SetRoundTeamNumGrubs(0, t, 2);
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateInstance());
    StreamWriter writer;
    std::string bytes;
    if (XSUCCEEDED(writer.Attach(bSwapped, pStream.Get())) && XSUCCEEDED(WriteBinary(writer)))
    {
        writer.Close();
        XStreamStats stats = {};
        pStream->Stat(&stats);
        bytes.assign(stats.nSize, '\0');
        pStream->Seek(0, kSeekSet, nullptr);
        if (XFAILED(pStream->Read(bytes.data(), stats.nSize, nullptr)))
            bytes.clear();
    }
    ResetForTests();
    return bytes;
}

struct PlayableIntro : FeTest::Fixture
{
    PlatformTest::RecordedPortal platform;
    TempDir data;
    XFileSystemStorage* pFiles = nullptr;
    XMultiStorage* pMulti = nullptr;
    XPlatform::Handle<XPlatform::GamerImpl> gamer;
    uint32_t uPeep = UserMan::kInvalidPeep;

    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        platform.Insert(kPlayer, 1, "Player");
        platform.matron->Pump();
        platform.Sent();
        ASSERT_FALSE(platform.portal->GetGamers().empty());
        gamer = platform.portal->GetGamers()[0];
        std::filesystem::create_directories(data.Path() / "commondata/Scripts");
        // The save data a new gamer starts from, as the root holds it.
        std::filesystem::copy_file(std::filesystem::path(QOR_DATA_ROOT) / "commondata/InitSave.txt",
                                   data.Path() / "commondata/InitSave.txt");
        pFiles = XFileSystemStorage::CreateInstance();
        pFiles->AddRef();
        pFiles->SetRoot(data.Path().string().c_str());
        pMulti = XMultiStorage::CreateInstance();
        pMulti->AddRef();
        pMulti->AddStorage(pFiles);
        pMulti->AddRoot("common", "./commondata", nullptr);
        pMulti->AddRoot("scripts", "./commondata", nullptr);
        QorSetDefaultStorage(pMulti);
        SaveGame::StartUp();
        ASSERT_TRUE(SaveGame::InitialiseGamer(kPlayer));
        Gui::UserManLinkStart();
        UserMan::Init();
        uPeep = UserMan::AddPeepWithGamer(gamer);
        ASSERT_NE(uPeep, UserMan::kInvalidPeep);
        MatchSpec::ResetForTests();
    }
    void TearDown() override
    {
        UserMatchParameters::ClearTeams();
        UserDataCache::RemoveAllUsers();
        for (uint32_t u = 0; u < UserMan::kMaxPeeps; ++u)
            if (UserMan::GetPeepFlags(u) & UserMan::kPeep_Active)
                UserMan::RemovePeep(u);
        UserMan::Term();
        Gui::UserManLinkStop();
        SaveGame::ShutDown();
        MatchSpec::ResetForTests();
        for (const char* pszRoot : {"level", "mission_scripts"})
            pMulti->RemoveRoot(pszRoot);
        QorResetDefaultStorage();
        pMulti->Release();
        pFiles->Release();
        FeTest::Fixture::TearDown();
    }

    void CacheStable()
    {
        UserStableData stable;
        static const char* const c_apNames[2] = {"Ann", "Ben"};
        UserStableLoadout team;
        team.SetName("Mine");
        for (uint32_t u = 0; u < 2; ++u)
        {
            UserStableGrub& grub = *stable.GetGrub(u);
            grub.SetOwner(XPlatform::Gamer(gamer.Get()));
            grub.SetName(c_apNames[u]);
            grub.SetClass("Soldier");
            UserLoadoutGrub line;
            line.SetStableSlot(static_cast<uint8_t>(u));
            team.AddGrub(line);
        }
        stable.AddLoadout(team);
        stable.SetCurrentLoadout(0);
        UserDataCache::AddUser(stable, UserDataToken(uPeep, UserDataToken::kNone));
    }
    void WriteIntro(const std::string& bytes)
    {
        ASSERT_FALSE(bytes.empty());
        std::filesystem::create_directories((data.Path() / kIntroFile).parent_path());
        std::ofstream(data.Path() / kIntroFile, std::ios::binary) << bytes;
    }
    bool IsLocked() const { return UserDataCache::IsUserLocked(UserDataToken(uPeep, UserDataToken::kNone)); }
    bool HasRoot(const char* pszRoot) const
    {
        XString path;
        return XSUCCEEDED(pMulti->ResolvePath((std::string(pszRoot) + ":").c_str(), &path, nullptr));
    }
};
} // namespace

// Intros of one to three teams: the player plays team 0 with his stable's
// grubs, every further team gets a guest bound to it, the match spec is
// locked; Finish lets the guests go, records the intro and unlocks the
// stable.
TEST_F(PlayableIntro, EachFurtherTeamGetsAGuestAndFinishLetsThemGoAndRecordsTheIntro)
{
    CacheStable();
    for (const uint32_t uTeams : {1u, 3u})
    {
        SCOPED_TRACE(uTeams);
        WriteIntro(SpecBytes(uTeams, false));
        ASSERT_TRUE(PlayableIntroHelper::Start(uPeep));
        EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Match_Lock);
        EXPECT_STREQ(static_cast<const char*>(MatchSpec::GetTeamGrubName(0, 0)), "Ann") << "the stable's grubs";
        EXPECT_EQ(UserMan::GetPeepSlot(uPeep), 0);
        EXPECT_TRUE(IsLocked());
        ASSERT_EQ(PlayableIntroHelper::GetGuestCount(), uTeams - 1);
        std::vector<uint32_t> guests;
        for (uint32_t g = 0; g < uTeams - 1; ++g)
        {
            const uint32_t uGuest = PlayableIntroHelper::GetGuest(g);
            EXPECT_EQ(UserMan::GetPeepSlot(uGuest), static_cast<int32_t>(g + 1));
            guests.push_back(uGuest);
        }
        if (uTeams == 1)
        {
            EXPECT_FALSE(SaveGameHelper::IsIntroCompleted(kPlayer)) << "recorded only once it is over";
        }
        PlayableIntroHelper::Finish(uPeep);
        EXPECT_EQ(PlayableIntroHelper::GetGuestCount(), 0u);
        for (const uint32_t uGuest : guests)
            EXPECT_EQ(UserMan::GetPeepFlags(uGuest) & UserMan::kPeep_Active, 0u) << uGuest;
        EXPECT_TRUE(SaveGameHelper::IsIntroCompleted(kPlayer));
        EXPECT_FALSE(IsLocked());
        MatchSpec::ResetForTests();
    }
}

// With every player slot taken, a further team plays without a guest of
// its own; Finish of a player who is not there only lets the guests go.
TEST_F(PlayableIntro, WithEverySlotTakenATeamGetsNoGuestAndAnInvalidPlayerRecordsNothing)
{
    CacheStable();
    WriteIntro(SpecBytes(3, false));
    std::vector<uint32_t> taken;
    for (uint32_t u = UserMan::AddPeep(); u != UserMan::kInvalidPeep; u = UserMan::AddPeep())
        taken.push_back(u);
    // One slot back: the first further team takes it, the second finds none.
    UserMan::RemovePeep(taken.back());
    ASSERT_TRUE(PlayableIntroHelper::Start(uPeep));
    ASSERT_EQ(PlayableIntroHelper::GetGuestCount(), 1u);
    EXPECT_EQ(UserMan::GetPeepSlot(PlayableIntroHelper::GetGuest(0)), 1);
    PlayableIntroHelper::Finish(UserMan::kInvalidPeep);
    EXPECT_EQ(PlayableIntroHelper::GetGuestCount(), 0u);
    EXPECT_FALSE(SaveGameHelper::IsIntroCompleted(kPlayer));
    EXPECT_FALSE(IsLocked()) << "the stable is let go all the same";
}

// A file written in the other byte order reads as the native one.
TEST_F(PlayableIntro, AByteSwappedIntroReadsAsTheNativeOne)
{
    CacheStable();
    const std::string native = SpecBytes(3, false), swapped = SpecBytes(3, true);
    ASSERT_NE(native, swapped);
    ASSERT_EQ(static_cast<uint8_t>(native[0]), 0xFFu);
    ASSERT_EQ(static_cast<uint8_t>(swapped[0]), 0x00u);
    std::vector<std::string> read;
    for (const std::string* pBytes : {&native, &swapped})
    {
        WriteIntro(*pBytes);
        ASSERT_TRUE(PlayableIntroHelper::Start(uPeep));
        std::string text;
        for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
            text += std::string(MatchSpec::GetTeamName(t)) + "/" + std::string(MatchSpec::GetTeamCpuCharacter(t)) + ";";
        text += std::to_string(MatchSpec::GetRoundTurnTime(0)) + " " + std::to_string(MatchSpec::GetRoundKind(0));
        read.push_back(text);
        PlayableIntroHelper::Finish(uPeep);
        MatchSpec::ResetForTests();
    }
    EXPECT_EQ(read[0], read[1]);
    EXPECT_EQ(read[0], "Player/;Rivals/Veteran;Rivals/Veteran;45 4");
}

// A start that cannot go on (no intro file, a file that does not read, no
// stable, no gamer) fails and leaves the roots, the team list, the stable
// and the match spec as they were.
TEST_F(PlayableIntro, AStartThatFailsLeavesNothingBehind)
{
    const auto expectNothing = [&](const char* pszCase) {
        SCOPED_TRACE(pszCase);
        EXPECT_FALSE(HasRoot("level"));
        EXPECT_FALSE(HasRoot("mission_scripts"));
        EXPECT_EQ(g_MatchTeamData.NumTeams, 0u);
        EXPECT_FALSE(IsLocked());
        EXPECT_EQ(PlayableIntroHelper::GetGuestCount(), 0u);
        EXPECT_NE(MatchSpec::GetState(), MatchSpec::kState_Match_Lock);
    };
    CacheStable();
    EXPECT_FALSE(PlayableIntroHelper::Start(uPeep));
    expectNothing("no intro file");
    {
        AssertCatcher catcher;
        WriteIntro(SpecBytes(2, false).substr(0, 40));
        EXPECT_FALSE(PlayableIntroHelper::Start(uPeep));
        EXPECT_TRUE(catcher.Saw("XSUCCEEDED(Result)"));
    }
    expectNothing("a cut file");
    WriteIntro(SpecBytes(2, false));
    EXPECT_FALSE(PlayableIntroHelper::Start(UserMan::kInvalidPeep));
    expectNothing("no player");
    UserDataCache::RemoveAllUsers();
    EXPECT_FALSE(PlayableIntroHelper::Start(uPeep));
    expectNothing("no stable");
}

// The title's usage report of the machine: a value the gamer's save data
// does not hold yet is reported under "PC_" and its key and stored; the
// same value again, or an empty one, is not; a changed one replaces it.
TEST_F(PlayableIntro, ANewMachineValueIsReportedOnceAndStored)
{
    using Reports = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ScreenTitleHandler::TakeNewSystemSpec(kPlayer, "CPU", "Fast Chip"), (Reports{{"Fast Chip", "PC_CPU"}}));
    EXPECT_EQ(std::string(SaveGameHelper::GetSystemSpec(kPlayer, "CPU")), "Fast Chip");
    EXPECT_TRUE(ScreenTitleHandler::TakeNewSystemSpec(kPlayer, "CPU", "Fast Chip").empty()) << "unchanged";
    EXPECT_TRUE(ScreenTitleHandler::TakeNewSystemSpec(kPlayer, "GfxCard", "").empty()) << "empty";
    EXPECT_TRUE(ScreenTitleHandler::TakeNewSystemSpec(kPlayer, "GfxCard", nullptr).empty());
    EXPECT_EQ(ScreenTitleHandler::TakeNewSystemSpec(kPlayer, "CPU", "Faster Chip"),
              (Reports{{"Faster Chip", "PC_CPU"}}));
    EXPECT_EQ(std::string(SaveGameHelper::GetSystemSpec(kPlayer, "CPU")), "Faster Chip") << "the new value kept";
    EXPECT_EQ(ScreenTitleHandler::TakeNewSystemSpec(kPlayer, "OS", "Linux"), (Reports{{"Linux", "PC_OS"}}));
}

namespace
{
// The title over the intro's world: the bridge's services are the recorded
// portal's (its matron, bridge and portal, and a storage opened under the
// portal), a save manager keeps the gamer's data, and the game is in the
// front end. The script editor's switch claims the player at set-up,
// standing in for his press of start (the press itself is discovery's,
// tested there).
struct TitleSignIn : PlayableIntro
{
    struct MatronOf : XPlatform::Matron
    {
        explicit MatronOf(XPlatform::MatronImpl* pMatron) { Assign(pMatron); }
    };

    XPlatform::Handle<XPlatform::StorageImpl> storage;
    ResourceGroupMan* pGroups = nullptr;
    SaveGameMan* pSaves = nullptr;
    ScreenTitleHandler* pTitle = nullptr;
    uint32_t uTimeTicket = 0;

    void SetUp() override
    {
        PlayableIntro::SetUp();
        if (HasFatalFailure())
            return;
        // The gamer is new to the save manager: the title's sign-in gives
        // him his data and chooses his first load or save.
        SaveGame::ShutDown();
        SaveGame::StartUp();
        storage = new XPlatform::StorageImpl;
        storage->Setup(platform.portal.Get());
        storage->Open();
        platform.matron->Pump();
        platform.Sent();
        ASSERT_TRUE(platform.Answer("StorageOpenAck", XPlatform::kResult_Running));
        platform.matron->Pump();
        ASSERT_EQ(storage->GetResult(), XPlatform::kResult_Running);
        Platform::Internal::State& s = Platform::Internal::S();
        s.matron = MatronOf(platform.matron.Get());
        s.bridge = XPlatform::Bridge(platform.bridge.Get());
        s.portal = XPlatform::Portal(platform.portal.Get());
        s.storage = XPlatform::Storage(storage.Get());
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        pSaves = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
        pSaves->AddRef();
        GameState* pState = GameState::GetInstance();
        pState->Request(kGameState_FrontEnd);
        pState->Apply();
        const std::string title = "    Title TextItemImpl at 0 -190 {\n        flags 0x1\n        size 600 40\n"
                                  "        textId -\n        fontSize 28\n        colour 255 0 0 0\n"
                                  "        colour2 255 0 0 0\n        backColour 0 0 0 0\n        align -\n    }\n";
        const std::string start = "    Start GridItemImpl at 0 0 {\n        flags 0x3\n        size 1024 576\n" + title +
                                  FeTest::Panel() + "    }\n";
        // Help and options with every entry usable as written.
        std::string entries;
        int y = 250;
        for (const char* pszEntry : ScreenHelpAndOptionsHandler::c_apszEntries)
        {
            entries += std::string("    ") + pszEntry + " FeButtonItemImpl at 0 " + std::to_string(y) +
                       " {\n        flags 0x7\n        size 300 40\n        target -\n        noNavigation 0\n"
                       "        chatTopic -\n        silent 0\n    }\n";
            y -= 46;
        }
        const std::string roll = "    Credits FeCredits at 0 0 {\n        flags 0x1\n        size 300 200\n"
                                 "        headingSize 32\n        normalSize 16\n        gap 60\n"
                                 "        creditsKey -\n    }\n";
        ASSERT_TRUE(FeTest::LoadTree(FeTest::Screen("ScreenTitle", "BackgroundGeneric", false, start) +
                                     FeTest::Screen("ScreenMain", "-") +
                                     FeTest::Screen("ScreenHelpAndOptions", "-", false, entries) +
                                     FeTest::Screen("ScreenCredits", "-", false, roll)));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenCredits"), &ScreenCreditsHandler::Create));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenTitle"), &ScreenTitleHandler::Create));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenHelpAndOptions"), &ScreenHelpAndOptionsHandler::Create));
        GameOptions::Init();
        GameOptions::SetTrue("ScriptEditor");
    }
    void TearDown() override
    {
        FeClearScreens();
        Gui::Update();
        EXPECT_EQ(ScreenTitleHandler::GetInstance(), nullptr);
        GameOptions::Term();
        if (pSaves)
            pSaves->Release();
        if (pGroups)
            pGroups->Release();
        Platform::Internal::S() = Platform::Internal::State();
        storage.Reset();
        GameState* pState = GameState::GetInstance();
        pState->~GameState();
        new (pState) GameState();
        PlayableIntro::TearDown();
    }

    // The gamer new again, to a save manager of its own (for the next row).
    void FreshSaves()
    {
        pSaves->Release();
        SaveGame::ShutDown();
        SaveGame::StartUp();
        pSaves = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
        pSaves->AddRef();
    }
    void StartTitle()
    {
        FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
        pTitle = ScreenTitleHandler::GetInstance();
        ASSERT_NE(pTitle, nullptr);
        ASSERT_NE(pTitle->GetPeep(), ScreenTitleHandler::kInvalidPeep);
    }
    // Frames until the title is in the state, at most the count.
    bool FramesUntil(ScreenTitleHandler::State state, int nMost = 10)
    {
        for (int i = 0; i < nMost && pTitle->GetState() != state; ++i)
            pTitle->Frame();
        return pTitle->GetState() == state;
    }
    // The ticket of the services' time the sign-in asked for, taken off
    // what went to the target; 0 when none was asked.
    uint32_t TakeTimeRequest()
    {
        uint32_t uGophid = 0;
        for (XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Next(); page; page = platform.Next())
            if (page->GetFormCode() == XPlatform::HashName("ServerTimeReq"))
                uGophid = page->MustGetUint32("Gophid");
        return uGophid;
    }
    // The services' answer: their clock, seconds since 1970.
    bool AnswerTime(uint32_t uGophid, uint64_t uSeconds)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> time = platform.Page("ServerTime");
        time->MustSetUint64("Time", uSeconds);
        XPlatform::HandleVector<XPlatform::ObjectImpl> answers;
        answers.PushBack(XPlatform::Handle<XPlatform::ObjectImpl>(std::move(time)));
        XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Page("TargetAnswer");
        page->MustSetUint32("Gophid", uGophid);
        page->MustSetUint32("Result", XPlatform::kResult_Success);
        page->MustSetVector("Answer", answers);
        const bool bDelivered = platform.Deliver(page);
        platform.matron->Pump();
        return bDelivered;
    }
    // A switch as the command line gives it ("true" or "false").
    static void SetSwitch(const char* pszName, const char* pszValue)
    {
        Script::Token value;
        ASSERT_TRUE(XSUCCEEDED(Script::Token::PrintF(value, Script::kToken_Identifier, "%s", pszValue)));
        Script::Datum::Add(GameOptions::GetRoot(), pszName, value);
    }
    bool IsTitleTextShown() const
    {
        Gui::GridItem screen(pTitle->GetScreen());
        return screen.FindItem("Start.Title").IsValid() &&
               screen.FindItem("Start.Title")->AreAnyFlags(Gui::kBaseFlag_Visible);
    }
};
} // namespace

// A new gamer's first data: "?AutoLoad" (on unless it says otherwise) asks
// for his stored file, "?ForceSaveOnBoot" writes his data at once in its
// place; with neither nothing is asked. The title waits while the save
// manager works and for the services' time, and then begins its leave.
TEST_F(TitleSignIn, TheSwitchesChooseTheFirstLoadOrSaveAndTheTitleWaitsForIt)
{
    const struct
    {
        const char* pszRow;
        const char* pszAutoLoad; // null: not set
        bool bForceSave;
        bool bBusy;     // the save manager has work
        bool bBootSave; // the data counts as changed for a save at once
    } rows[] = {
        {"no switch: the stored file is loaded", nullptr, false, true, false},
        {"AutoLoad on", "true", false, true, false},
        {"AutoLoad off: nothing", "false", false, false, false},
        {"ForceSaveOnBoot wins over AutoLoad", "true", true, true, true},
        {"ForceSaveOnBoot alone", "false", true, true, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszRow);
        if (row.pszAutoLoad)
            SetSwitch("AutoLoad", row.pszAutoLoad);
        if (row.bForceSave)
            GameOptions::SetTrue("ForceSaveOnBoot");
        StartTitle();
        ASSERT_FALSE(pSaves->IsRegistered(kPlayer));
        platform.Sent();
        ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_WaitForSave));
        EXPECT_TRUE(pSaves->IsRegistered(kPlayer));
        EXPECT_EQ(UserMan::GetMainPeep(), pTitle->GetPeep());
        EXPECT_FALSE(IsTitleTextShown()) << "signed in";
        EXPECT_EQ(!pSaves->IsIdle(), row.bBusy);
        EXPECT_EQ(SaveData::GetStoredDigest(kPlayer) == "not", row.bBootSave);
        const uint32_t uTicket = TakeTimeRequest();
        EXPECT_NE(uTicket, 0u) << "the services' time is asked at sign-in";
        for (int i = 0; i < 5; ++i)
            pTitle->Frame();
        EXPECT_EQ(pTitle->GetState(), ScreenTitleHandler::kState_WaitForSave) << "the time is still to come";
        ASSERT_TRUE(AnswerTime(uTicket, 0));
        for (int i = 0; i < 5; ++i)
            pTitle->Frame();
        // A manager with work holds the title; an idle one lets it go.
        EXPECT_EQ(pTitle->GetState(),
                  row.bBusy ? ScreenTitleHandler::kState_WaitForSave : ScreenTitleHandler::kState_Leaving);
        EXPECT_EQ(g_UiLock != 0, !row.bBusy) << "the leave holds the interface";
        FeClearScreens();
        Gui::Update();
        g_UiLock = 0;
        FreshSaves();
        GameOptions::Term();
        GameOptions::Init();
        GameOptions::SetTrue("ScriptEditor");
    }
}

// The portal lost while the save is waited for: the prompt shows again,
// the players start again from nobody (discovery waits for a press) and
// the title waits for the services.
TEST_F(TitleSignIn, ThePortalLostWhileTheSaveIsWaitedForSendsTheTitleBackToTheStart)
{
    StartTitle();
    ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_WaitForSave));
    ASSERT_FALSE(pSaves->IsIdle()) << "the load holds the title";
    EXPECT_FALSE(IsTitleTextShown());
    XPlatform::Handle<XPlatform::PortalImpl> lost(new XPlatform::PortalImpl);
    lost->Fail(XPlatform::kResult_Failure);
    lost->SetState(XPlatform::MethodImpl::kState_Ended);
    Platform::Internal::S().portal = XPlatform::Portal(lost.Get());
    pTitle->Frame();
    EXPECT_EQ(pTitle->GetState(), ScreenTitleHandler::kState_WaitForServices);
    EXPECT_TRUE(IsTitleTextShown());
    EXPECT_EQ(pTitle->GetPeep(), ScreenTitleHandler::kInvalidPeep) << "discovery waits for a press";
    for (uint32_t u = 0; u < UserMan::kMaxPeeps; ++u)
        EXPECT_EQ(UserMan::GetPeepFlags(u) & UserMan::kPeep_Active, 0u) << u;
    EXPECT_EQ(g_UiLock, 0);
    Platform::Internal::S().portal = XPlatform::Portal(platform.portal.Get());
}

// A portal that lists no gamer signs nobody in: the title waits for the
// services again instead of going on with an empty gamer.
TEST_F(TitleSignIn, APortalWithNoGamerSendsTheTitleBackToWaitForTheServices)
{
    XPlatform::Handle<XPlatform::DataPageImpl> removed = platform.Page("PortalRemoveGamer");
    removed->MustSetUint32("Result", XPlatform::kResult_Success);
    removed->MustSetUint64("GamerCode", kPlayer);
    ASSERT_TRUE(platform.Deliver(removed));
    platform.matron->Pump();
    ASSERT_TRUE(platform.portal->GetGamers().empty());
    StartTitle();
    ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_WaitForStorage));
    pTitle->Frame();
    EXPECT_EQ(pTitle->GetState(), ScreenTitleHandler::kState_WaitForServices);
    EXPECT_FALSE(pSaves->IsRegistered(kPlayer));
    EXPECT_EQ(TakeTimeRequest(), 0u) << "nothing asked for nobody";
    EXPECT_TRUE(IsTitleTextShown());
}

// The leave's end: the camera's 45 frames, then the fade's 1500 ms (at
// 33 ms a frame: on frame 46); the title goes still and hidden and gives
// the interface back. A gamer who has not played the intro starts it; when it
// cannot start (no intro file) he goes to the main menu, with no match
// asked for and the intro still to be played.
TEST_F(TitleSignIn, TheLeaveEndsAfterItsFadeAndAMissingIntroGoesToTheMainMenu)
{
    SetSwitch("AutoLoad", "false");
    StartTitle();
    ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_WaitForSave));
    ASSERT_TRUE(AnswerTime(TakeTimeRequest(), 0));
    // The frame that begins the leave is its first.
    ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_Leaving));
    ASSERT_EQ(pTitle->GetCameraMove(), ScreenTitleHandler::kCamera_Leave);
    const float fStartY = pTitle->GetOffset()[1];
    for (int i = 0; i < 44; ++i)
        pTitle->Frame();
    EXPECT_EQ(pTitle->GetCameraMove(), ScreenTitleHandler::kCamera_Leave) << "the fade still runs";
    EXPECT_EQ(pTitle->GetState(), ScreenTitleHandler::kState_Leaving);
    EXPECT_GT(pTitle->GetOffset()[1], fStartY + (5.0f - fStartY) * 0.9f) << "the camera nearly at its end";
    EXPECT_NE(g_UiLock, 0);
    pTitle->Frame();
    EXPECT_EQ(pTitle->GetCameraMove(), ScreenTitleHandler::kCamera_Still);
    EXPECT_EQ(pTitle->GetState(), ScreenTitleHandler::kState_Idle);
    EXPECT_FALSE(Gui::GridItem(pTitle->GetScreen())->AreAnyFlags(Gui::kBaseFlag_Visible)) << "the title hides";
    const GameState* pState = GameState::GetInstance();
    EXPECT_EQ(pState->GetGoal(), static_cast<uint32_t>(kGameState_FrontEnd)) << "no match asked for";
    EXPECT_FALSE(pState->IsPending());
    EXPECT_FALSE(SaveGameHelper::IsIntroCompleted(kPlayer));
    EXPECT_EQ(pState->GetObserverCount(), 0u);
    for (int i = 0; i < 400 && FeIsTransitioning(); ++i)
        FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
    // The title's own hold let go; the change of screen took and gave back
    // its own.
    EXPECT_EQ(g_UiLock, 0);
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenMain"));
}

namespace
{
using HelpAndOptionsSaving = TitleSignIn;

// The entries of the help screen's up and down chain, top to bottom.
std::string Chain(const Gui::GridItem& screen)
{
    const auto* pForm = Gui::Cast<Gui::FormItemImpl>(screen.Get());
    std::string chain;
    if (!pForm)
        return chain;
    for (const char* pszEntry : ScreenHelpAndOptionsHandler::c_apszEntries)
    {
        const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(Gui::Hash(pszEntry));
        if (pLinks && (!Gui::Hash::IsEmptyValue(pLinks->auTargets[Gui::kFormLink_Up]) ||
                       !Gui::Hash::IsEmptyValue(pLinks->auTargets[Gui::kFormLink_Down])))
            chain += std::string(pszEntry) + ";";
    }
    return chain;
}
} // namespace

// "ReEnableSave" is offered while the gamer's saving is off: in a match
// its press turns saving on at once and the entry goes at the next pump; in
// the front end the press saves too, and the entry stays until the save
// manager is idle again. "PlayableIntro" is disabled in a match.
TEST_F(HelpAndOptionsSaving, ReEnableSaveShowsWhileSavingIsOffAndThePlayableIntroIsOffInAMatch)
{
    // The player signed in at the title, which asked for his first load.
    StartTitle();
    ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_WaitForSave));
    const int32_t nUser = UserMan::GetGuiUser(pTitle->GetPeep());
    FeClearScreens();
    Gui::Update();
    const XPlatform::Gamer signedIn(gamer.Get());
    ASSERT_TRUE(pSaves->IsRegistered(kPlayer));
    ASSERT_GE(nUser, 0);
    ASSERT_EQ(UserMan::GetGamerByGuiUser(nUser).Get(), gamer.Get());
    // A load whose listing of the stored files is aborted turns saving off.
    const auto stopSaving = [&](bool bAskLoad) {
        if (bAskLoad)
            pSaves->TriggerLoadGame(signedIn, false);
        platform.Sent();
        uint32_t uEnum = 0;
        for (int i = 0; i < 5 && uEnum == 0; ++i)
        {
            pSaves->LogicalUpdate(33);
            for (XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Next(); page; page = platform.Next())
                if (page->GetFormCode() == XPlatform::HashName("StorageEnumReq"))
                    uEnum = page->MustGetUint32("Gophid");
        }
        ASSERT_NE(uEnum, 0u);
        ASSERT_TRUE(platform.Ticket(uEnum, XPlatform::kResult_Aborted));
        platform.matron->Pump();
        for (int i = 0; i < 5 && (pSaves->IsSaveEnabled(signedIn) || !pSaves->IsIdle()); ++i)
            pSaves->LogicalUpdate(33);
        ASSERT_FALSE(pSaves->IsSaveEnabled(signedIn));
        ASSERT_TRUE(pSaves->IsIdle());
    };
    // The screen entered by the player's GUI user.
    const auto enter = [&] {
        FeStack().nUser = nUser;
        FeSetBaseScreen(Main(), Gui::Hash("ScreenHelpAndOptions"));
        FeBaseScreenHandler* pHandler = FeGetScreenHandler(0);
        EXPECT_NE(dynamic_cast<ScreenHelpAndOptionsHandler*>(pHandler), nullptr);
        EXPECT_EQ(pHandler ? pHandler->GetGuiUser() : -1, nUser);
        return Gui::GridItem(pHandler ? pHandler->GetScreen() : Gui::GridItem());
    };
    const auto pump = [](Gui::GridItem& screen) {
        Gui::ItemEventImpl event(Gui::kGuiEvent_Pump, screen.Get());
        screen->HandleEvent(&event);
    };
    const auto shown = [](Gui::GridItem& screen, const char* pszEntry) {
        return screen.FindItem(pszEntry)->AreAnyFlags(Gui::kBaseFlag_Visible);
    };
    const auto press = [](Gui::GridItem& screen, const char* pszEntry) {
        Gui::ItemEventImpl pressed(29, screen.FindItem(pszEntry).Get());
        EXPECT_TRUE(screen->HandleEvent(&pressed)) << pszEntry;
    };
    const std::string full = "HowToPlay;Controls;PadControls;AudioSettings;VideoSettings;";

    // In a match.
    GameState* pState = GameState::GetInstance();
    pState->Request(kGameState_InMatch);
    pState->Apply();
    stopSaving(false);
    {
        Gui::GridItem screen = enter();
        EXPECT_TRUE(shown(screen, "ReEnableSave"));
        EXPECT_FALSE(screen.FindItem("PlayableIntro")->AreAnyFlags(Gui::kBaseFlag_Active));
        EXPECT_TRUE(screen.FindItem("AudioSettings")->AreAnyFlags(Gui::kBaseFlag_Active)) << "a gamer keeps them";
        EXPECT_EQ(Chain(screen), full + "Credits;ReEnableSave;Quillbarrow;Back;");
        press(screen, "ReEnableSave");
        EXPECT_TRUE(pSaves->IsSaveEnabled(signedIn));
        EXPECT_TRUE(pSaves->IsIdle()) << "no save in a match";
        pump(screen);
        EXPECT_FALSE(shown(screen, "ReEnableSave"));
        EXPECT_EQ(Chain(screen), full + "Credits;Quillbarrow;Back;");
        FeClearScreens();
        Gui::Update();
    }

    // In the front end.
    pState->Request(kGameState_FrontEnd);
    pState->Apply();
    stopSaving(true);
    {
        Gui::GridItem screen = enter();
        EXPECT_TRUE(shown(screen, "ReEnableSave"));
        EXPECT_TRUE(screen.FindItem("PlayableIntro")->AreAnyFlags(Gui::kBaseFlag_Active));
        EXPECT_EQ(Chain(screen), full + "PlayableIntro;Credits;ReEnableSave;Quillbarrow;Back;");
        press(screen, "ReEnableSave");
        EXPECT_TRUE(pSaves->IsSaveEnabled(signedIn));
        ASSERT_FALSE(pSaves->IsIdle()) << "the front end saves at once";
        for (int i = 0; i < 3; ++i)
            pump(screen);
        EXPECT_TRUE(shown(screen, "ReEnableSave")) << "until the save manager is idle";
        // The save goes its way: every storage request answered.
        for (int i = 0; i < 20 && !pSaves->IsIdle(); ++i)
        {
            pSaves->LogicalUpdate(33);
            for (XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Next(); page; page = platform.Next())
                if (page->GetFormCode() == XPlatform::HashName("StorageEnumReq") ||
                    page->GetFormCode() == XPlatform::HashName("StorageSaveReq"))
                    platform.Ticket(page->MustGetUint32("Gophid"), XPlatform::kResult_Success);
            platform.matron->Pump();
        }
        ASSERT_TRUE(pSaves->IsIdle());
        pump(screen);
        EXPECT_FALSE(shown(screen, "ReEnableSave"));
        EXPECT_EQ(Chain(screen), full + "PlayableIntro;Credits;Quillbarrow;Back;");
    }
    FeStack().nUser = -1;
}

namespace
{
// The credits in the front end, for the player signed in at the title,
// with the sound resources over the generated event project.
struct CreditsInTheFrontEnd : TitleSignIn
{
    SoundResourceMan* pSounds = nullptr;
    std::vector<QorClass*> ownClasses;

    void SetUp() override
    {
        TitleSignIn::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::copy(std::filesystem::path(QOR_DATA_ROOT) / "Audio", data.Path() / "audio",
                              std::filesystem::copy_options::recursive);
        pMulti->AddRoot("audio", "./audio", nullptr);
        // The audio layer's classes (no output device) for this test alone.
        const std::pair<const GUID*, QorClass*> classes[] = {{&CLSID_XAudioManager, &XAudioManager::c_class},
                                                             {&CLSID_XListener, &XListener::c_class},
                                                             {&CLSID_XSoundInstance, &XSoundInstance::c_class}};
        for (const auto& entry : classes)
            if (!QorGetRezur()->FindClass(entry.first) && XSUCCEEDED(QorGetRezur()->RegisterClass(entry.second)))
                ownClasses.push_back(entry.second);
        pSounds = new SoundResourceMan();
        pSounds->AddRef();
        ASSERT_NE(pSounds->GetAudioManager(), nullptr);
        ASSERT_TRUE(pSounds->GetAudioManager()->IsProjectLoaded("Fendle"));
    }
    void TearDown() override
    {
        // The scenery's ambience is an instance of the audio layer's: the
        // background is left (the test's front end never entered it) before
        // the layer goes.
        FeBackgroundLeave();
        TitleSignIn::TearDown();
        if (pSounds)
        {
            // The title's music still plays: the audio layer lets it go
            // once it is stopped.
            pSounds->GetAudioManager()->StopAllSounds();
            pSounds->Release();
        }
        EXPECT_EQ(SoundResourceMan::GetInstance(), nullptr);
        QorGetRezur()->ReleaseSingleton(CLSID_XAudioManager);
        EXPECT_EQ(XSoundInstance::GetLiveCount(), 0u);
        for (QorClass* pClass : ownClasses)
            QorGetRezur()->UnregisterClass(pClass);
    }
    uint32_t CreditsPlaying() const
    {
        return static_cast<XAudioManager*>(pSounds->GetAudioManager())->GetEventSystem()->CountPlaying(
            "Fendle/Music/Credits");
    }
    // The front-end areas and presence modes sent to the target since the
    // last call, in order.
    std::string Presence()
    {
        std::string sent;
        for (XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Next(); page; page = platform.Next())
            if (page->GetFormCode() == XPlatform::HashName("TargetSetNamedValue") &&
                std::string(page->MustGetString("Name").Begin()) == "FrontEndArea")
                sent += std::string(page->MustGetString("Value").Begin()) + ";";
            else if (page->GetFormCode() == XPlatform::HashName("PortalSetOnlinePresence"))
                sent += "presence " + std::string(page->MustGetString("PresenceMode").Begin()) + ";";
        return sent;
    }
};
} // namespace

// Entered from the main menu, the credits publish their area and take
// their own music, which starts once as the screen comes in; back
// publishes the general area again and stops the music. From a match's
// pause menu they do neither.
TEST_F(CreditsInTheFrontEnd, TheCreditsPublishTheirAreaAndPlayTheirMusicUntilBack)
{
    StartTitle();
    ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_WaitForSave));
    const int32_t nUser = UserMan::GetGuiUser(pTitle->GetPeep());
    ASSERT_GE(nUser, 0);
    FeClearScreens();
    Gui::Update();
    for (const bool bInMatch : {false, true})
    {
        SCOPED_TRACE(bInMatch ? "in a match" : "in the front end");
        GameState* pState = GameState::GetInstance();
        pState->Request(bInMatch ? kGameState_InMatch : kGameState_FrontEnd);
        pState->Apply();
        FeStack().nUser = nUser;
        FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
        Presence();
        auto* pCredits = dynamic_cast<ScreenCreditsHandler*>(FePushScreen(Main(), Gui::Hash("ScreenCredits")));
        ASSERT_NE(pCredits, nullptr);
        EXPECT_EQ(Presence(), bInMatch ? "" : "FrontEndCredits;presence FrontEnd;");
        EXPECT_EQ(pCredits->HasMusic(), !bInMatch);
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
        ASSERT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenCredits"));
        EXPECT_EQ(pCredits->GetMusicStarts(), bInMatch ? 0u : 1u);
        EXPECT_EQ(CreditsPlaying(), bInMatch ? 0u : 1u);
        // Coming in again while it plays starts nothing more.
        Gui::GridItem screen(pCredits->GetScreen());
        Gui::UserEventImpl comingIn(38, screen.Get(), static_cast<uint32_t>(nUser));
        screen->HandleEvent(&comingIn);
        EXPECT_EQ(pCredits->GetMusicStarts(), bInMatch ? 0u : 1u);
        EXPECT_EQ(CreditsPlaying(), bInMatch ? 0u : 1u);

        Gui::UserEventImpl back(30, screen.Get(), static_cast<uint32_t>(nUser));
        EXPECT_TRUE(screen->HandleEvent(&back));
        EXPECT_EQ(Presence(), bInMatch ? "" : "FrontEndGeneral;presence FrontEnd;");
        EXPECT_EQ(CreditsPlaying(), 0u) << "stopped at the leave";
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenMain"));
        FeClearScreens();
        Gui::Update();
    }
    FeStack().nUser = -1;
}

namespace
{
// The analytics kit's custom reports, as "[group] name".
std::vector<std::string> g_Reports;
class ReportKit : public IXAnalyticsKit
{
public:
    void StartSession() override {}
    void AddTime(float) override {}
    void View() override {}
    void Play() override {}
    void Custom(const char* pszGroup, const char* pszName, uint8_t) override
    {
        g_Reports.push_back("[" + std::string(pszGroup) + "] " + pszName);
    }
    void LevelCounter(const char*, const char*, uint8_t) override {}
    void LevelAverage(const char*, const char*, int32_t, uint8_t) override {}
    void LevelRange(const char*, const char*, int32_t, uint8_t) override {}
};
IXAnalyticsManager* g_pReports = nullptr;
IXAnalyticsManager* Reports()
{
    return g_pReports;
}

struct TitleUsage : TitleSignIn
{
    void SetUp() override
    {
        TitleSignIn::SetUp();
        if (HasFatalFailure())
            return;
        g_Reports.clear();
        XPlaytomicAnalyticsManager::SetKitFactory([](int32_t, const char*) -> IXAnalyticsKit* { return new ReportKit; });
        g_pReports = static_cast<IXAnalyticsManager*>(XPlaytomicAnalyticsManager::c_class.GetCreateFunction()());
        g_pReports->AddRef();
        ASSERT_EQ(g_pReports->Start(1, "usage"), S_OK);
        ScreenTitleHandler::SetLinks({nullptr, nullptr, nullptr, &Reports});
        SetSwitch("AutoLoad", "false");
    }
    void TearDown() override
    {
        ScreenTitleHandler::SetLinks({});
        if (g_pReports)
        {
            g_pReports->Stop();
            g_pReports->Release();
            g_pReports = nullptr;
            QorGetRezur()->ReleaseSingleton(CLSID_XPlaytomicAnalyticsManager);
        }
        XPlaytomicAnalyticsManager::SetKitFactory(nullptr);
        TitleSignIn::TearDown();
    }
};
} // namespace

// The usage report at the leave: the machine's new values, the local hour,
// the global hour from the services' clock in UTC (none when the services
// gave no time), and "StartPressed" with no group, last.
TEST_F(TitleUsage, TheReportGivesTheGlobalHourInUtcFromTheServicesAndEndsWithStartPressed)
{
    // 2023-11-14 22:40:00 UTC: 22:40 reads as the next hour. The machine's
    // own zone is nine hours ahead, so that a global hour read in local
    // time would show.
    constexpr uint64_t kServerTime = 1700001600ull;
    const char* pszZone = std::getenv("TZ");
    const std::string zone = pszZone ? pszZone : "";
    setenv("TZ", "JST-9", 1);
    tzset();
    for (const bool bAnswered : {true, false})
    {
        SCOPED_TRACE(bAnswered ? "the services' time" : "no time");
        g_Reports.clear();
        StartTitle();
        ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_WaitForSave));
        const uint32_t uTicket = TakeTimeRequest();
        ASSERT_NE(uTicket, 0u);
        if (bAnswered)
        {
            ASSERT_TRUE(AnswerTime(uTicket, kServerTime));
        }
        else
        {
            ASSERT_TRUE(platform.Ticket(uTicket, XPlatform::kResult_Failure));
            platform.matron->Pump();
        }
        EXPECT_TRUE(g_Reports.empty()) << "nothing before the leave";
        ASSERT_TRUE(FramesUntil(ScreenTitleHandler::kState_Leaving));
        ASSERT_GE(g_Reports.size(), bAnswered ? 3u : 2u);
        EXPECT_EQ(g_Reports.back(), "[] StartPressed");
        const std::string local = g_Reports[g_Reports.size() - (bAnswered ? 3 : 2)];
        EXPECT_EQ(local.rfind("[LocalPlayTime] ", 0), 0u) << local;
        if (bAnswered)
        {
            EXPECT_EQ(g_Reports[g_Reports.size() - 2], "[GlobalPlayTime] 23:00");
        }
        size_t uGlobal = 0, uMachine = 0;
        for (const std::string& report : g_Reports)
        {
            uGlobal += report.rfind("[GlobalPlayTime]", 0) == 0 ? 1u : 0u;
            uMachine += report.rfind("[PC_", 0) == 0 ? 1u : 0u;
        }
        EXPECT_EQ(uGlobal, bAnswered ? 1u : 0u);
        EXPECT_EQ(uMachine + (bAnswered ? 3u : 2u), g_Reports.size()) << "the machine's values come first";
        FeClearScreens();
        Gui::Update();
        g_UiLock = 0;
        FreshSaves();
    }
    if (pszZone)
        setenv("TZ", zone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

#endif
