// The playable intro's start and finish over intro files of our own (the
// generated one, and a three-team one in either byte order) below a data
// folder the default storage mounts as the game does, with a signed-in
// player, his save data and a cached stable: the player's team and the
// guests the other teams get, the locked match spec, the finish that lets
// the guests go and records the intro, and the starts that fail and leave
// nothing behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../../../shared/xplatform/PlatformTestSupport.h"
#include "FeTestSupport.h"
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
#include "grubs/frontend/PlayableIntroHelper.h"
#include "grubs/frontend/ScreenTitleHandler.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamWriter.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMemStorage.h"
#include "xbase/XMultiStorage.h"
#include "xplatform/Impl/GamerImpl.h"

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

#endif
