// The stables cache with its locks and the computer stables of the
// project's file, and the online screens' cache of remote teams with the
// colours it gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xplatform/Impl/RivalImpl.h"

using namespace XPlatform;

namespace UserDataCacheTest
{
using TestFiles::ReadFile;

UserStableData Named(const char* pszName)
{
    UserStableData stable;
    stable.SetName(pszName);
    return stable;
}

// An empty cache before and after.
struct Cache : ::testing::Test
{
    // A player's token carries its number in the first word and kNone in the second. The computer
    // stables below use the reverse, kNone first and the index second.
    const UserDataToken a{0, UserDataToken::kNone}, b{1, UserDataToken::kNone};
    void TearDown() override
    {
        // The unlocks below go past zero on purpose, and each such call is reported. The catcher
        // takes those reports so that they do not count against the test.
        AssertCatcher quiet;
        if (UserDataCache::IsAITeamsLoaded())
            UserDataCache::ReleaseAITeams();
        // RemoveAllUsers keeps locked entries, so a test that stopped halfway may leave some
        // behind. Each pass unlocks both tokens up to four times and tries again until the cache
        // is empty. A test that locks an entry under another token has to unlock it itself, or
        // this loop does not end.
        while (UserDataCache::GetNumEntries() > 0)
        {
            for (const UserDataToken& t : {a, b})
                for (int i = 0; i < 4; ++i)
                    UserDataCache::UnlockUser(t);
            UserDataCache::RemoveAllUsers();
        }
    }
};

// The first half locks the whole cache, the second only one entry. A refused call has to report
// and also leave the data as it was, so both the reports and the contents are checked.
TEST_F(Cache, LocksKeepStablesFromChanging)
{
    UserDataCache::AddUser(Named("A"), a);
    UserDataCache::LockAll();
    {
        AssertCatcher reports;
        UserDataCache::AddUser(Named("B"), b);
        UserDataCache::RemoveUser(a);
        UserDataCache::RemoveAllUsers();
        UserDataCache::SetWorkingStable(a, Named("A2"));
        // One report for each of the four refused calls: add, remove, remove all and set.
        EXPECT_EQ(reports.Count(), 4u);
    }
    UserDataCache::UnlockAll();
    // The count of one shows that B was not added and A not removed; the name shows that A2 was
    // not written.
    ASSERT_EQ(UserDataCache::GetNumEntries(), 1u);
    EXPECT_EQ(UserDataCache::FindByToken(a)->GetName(), "A");

    UserDataCache::AddUser(Named("B"), b);
    UserDataCache::LockUser(a);
    {
        AssertCatcher reports;
        UserDataCache::RemoveUser(a);
        // Adding under a token already in the cache would replace its stable, so the lock has to
        // stop this path as well as SetWorkingStable.
        UserDataCache::AddUser(Named("A3"), a);
        UserDataCache::SetWorkingStable(a, Named("A4"));
        // With a locked and b free, this removes b alone: two entries become one.
        UserDataCache::RemoveAllUsers();
        EXPECT_TRUE(reports.Saw("cannot remove a locked user"));
    }
    ASSERT_EQ(UserDataCache::GetNumEntries(), 1u) << "the unlocked entry went";
    EXPECT_EQ(UserDataCache::FindByToken(a)->GetName(), "A");
    UserDataCache::UnlockUser(a);
    AssertCatcher reports;
    // The lock on a was released just above, so this call and UnlockAll both find nothing to
    // release and report once each. SetWorkingStable then succeeds, which shows that the extra
    // unlocks left the entry free to change.
    UserDataCache::UnlockUser(a);
    UserDataCache::UnlockAll();
    EXPECT_EQ(reports.Count(), 2u) << "unlocking below zero";
    UserDataCache::SetWorkingStable(a, Named("A5"));
    EXPECT_EQ(UserDataCache::FindByToken(a)->GetName(), "A5");
}

// The project's computer stables, "scripts:" a folder holding them.
struct Computer : Cache
{
    // The order of these members matters, since they are built as declared: the folder must exist
    // before the file is written into it and before the root is pointed at its path.
    TempDir dir;
    std::string file = dir.Write("AIStables.txt", ReadFile(QOR_AI_STABLES));
    ScriptsRoot root{dir.Path().string()};
    void SetUp() override { Script::Datum::Init(); }
    void TearDown() override
    {
        // The base empties the cache and releases the computer stables first, while the script
        // system is still up; only then is that system shut down.
        Cache::TearDown();
        Script::Datum::Term();
    }
};

TEST_F(Computer, TheFileIsReadOnceAndEachEntryStartsEmpty)
{
    // The counter runs on across the tests of one process, so the test compares it with its value
    // at the start and not with zero.
    const uint32_t uReads = UserDataCache::GetAIStableReads();
    {
        AssertCatcher reports;
        UserDataCache::LoadAIStables();
        // The first report is shown on failure. The check on the count keeps the message from
        // indexing an empty list when there is none.
        EXPECT_EQ(reports.Count(), 0u) << (reports.Count() ? reports.Reports()[0] : "");
    }
    UserDataCache::LoadAIStables();
    // Two loads raise the count by one: the second finds the stables loaded and does not open the
    // file again.
    EXPECT_EQ(UserDataCache::GetAIStableReads(), uReads + 1);
    ASSERT_EQ(UserDataCache::CountAIStables(), 4u);
    const UserStableData* pFirst = UserDataCache::FindByToken(UserDataToken(UserDataToken::kNone, 0));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetName(), "Ironclads");
    EXPECT_TRUE(pFirst->IsAvailableInClassic());
    EXPECT_FALSE(pFirst->IsAvailableInNormal());
    EXPECT_EQ(pFirst->GetAppearance().m_FortGID, "");
    EXPECT_EQ(pFirst->GetAppearance().m_SpeechBankGID, "Classic");
    ASSERT_EQ(pFirst->GetNumLoadouts(), 1);
    EXPECT_EQ(pFirst->GetLoadout(0)->GetNumGrubs(), 4);
    EXPECT_EQ(pFirst->GetCurrentLoadout(), 0);
    // Every slot up to the limit is checked, including those that no line of the loadout names.
    for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
        EXPECT_EQ(pFirst->GetGrub(u)->GetClass(), "Soldier");
    // Without text tables the name is the text key.
    EXPECT_EQ(pFirst->GetGrub(0)->GetName(), "Gui.AI.Grub.Ironclads.Rivet");
}

TEST_F(Computer, ShortEntriesAndSeveralLoadoutsReadAsWritten)
{
    // This replaces the project's file, which the fixture wrote under the same name, so it has to
    // come before the load. Big has three grubs and two loadouts, Small one grub and empty
    // strings, and Broken a name without any blocks.
    dir.Write("AIStables.txt",
              "AIStables = {"
              " Stable = { TeamName = \"Big\"; AvailableInClassic = false; AvailableInNormal = true;"
              " SpeechBankGID = \"S\"; GravestoneGID = \"G\"; HeadAttachmentGID = \"H\"; EyesAttachmentGID = \"E\";"
              " MouthAttachmentGID = \"M\"; TrinketAttachmentGID = \"T\"; VictoryDanceAnimGID = \"V\";"
              " GrubList = { g = { GrubIdent = \"a\"; GrubClass = \"Heavy\"; } g = { GrubIdent = \"b\"; GrubClass = "
              "\"Heavy\"; } g = { GrubIdent = \"c\"; GrubClass = \"Heavy\"; } }"
              " LoadoutList = { l = { n = 0; n = 1; } l = { n = 2; n = 16; } } }"
              " Stable = { TeamName = \"Small\"; AvailableInClassic = true; AvailableInNormal = false;"
              " SpeechBankGID = \"\"; GravestoneGID = \"\"; HeadAttachmentGID = \"\"; EyesAttachmentGID = \"\";"
              " MouthAttachmentGID = \"\"; TrinketAttachmentGID = \"\"; VictoryDanceAnimGID = \"\";"
              " GrubList = { g = { GrubIdent = \"x\"; GrubClass = \"Scout\"; } } LoadoutList = { l = { n = 0; } } }"
              " Stable = { TeamName = \"Broken\"; } }");
    AssertCatcher reports;
    UserDataCache::LoadAIStables();
    // Slot 16 is past the last one, so its line is dropped and the rest of the loadout stays. The
    // second loadout lists 2 and 16 and therefore ends with one grub.
    EXPECT_TRUE(reports.Saw("Slot < kMaxGrubsPerStable")) << "the line of 16";
    EXPECT_TRUE(reports.Saw("Child != 0")) << "the entry without blocks";
    ASSERT_EQ(UserDataCache::CountAIStables(), 2u);
    const UserStableData& big = *UserDataCache::FindByToken(UserDataToken::FromAIIndex(0));
    ASSERT_EQ(big.GetNumLoadouts(), 2) << "the second unnamed loadout is kept";
    EXPECT_EQ(big.GetLoadout(1)->GetNumGrubs(), 1);
    // The loadout read last becomes the current one: index 1 of two here, index 0 in the project's
    // file, where there is one.
    EXPECT_EQ(big.GetCurrentLoadout(), 1);
    const UserStableData& small = *UserDataCache::FindByToken(UserDataToken::FromAIIndex(1));
    EXPECT_EQ(small.GetGrub(0)->GetClass(), "Scout");
    // Big put Heavy into slots 0 to 2, while Small fills slot 0 alone. If both were read into one
    // object without clearing it, slot 1 would still say Heavy.
    EXPECT_EQ(small.GetGrub(1)->GetClass(), "") << "nothing inherited from the entry before";
    EXPECT_EQ(small.GetGrub(1)->GetName(), "");
    EXPECT_EQ(small.GetAppearance().m_SpeechBankGID, "");
}

// An entry that does not read leaves no gap: the stables after it take the
// next indices, so that a list over the indices below the count meets every
// one of them.
TEST_F(Computer, AnEntryThatDoesNotReadLeavesNoGapInTheIndices)
{
    // Two kinds of broken entry stand before the good ones: one with no GrubList at all, and one
    // whose GrubList has no children. First must get index 0 and Second index 1, although they are
    // the second and fourth in the file.
    dir.Write("AIStables.txt",
              "AIStables = {"
              " Stable = { TeamName = \"Broken\"; }"
              " Stable = { TeamName = \"First\"; GrubList = { g = { GrubIdent = \"a\"; GrubClass = \"Heavy\"; } }"
              " LoadoutList = { l = { n = 0; } } }"
              " Stable = { TeamName = \"Broken too\"; GrubList; }"
              " Stable = { TeamName = \"Second\"; GrubList = { g = { GrubIdent = \"b\"; GrubClass = \"Scout\"; } }"
              " LoadoutList = { l = { n = 0; } } } }");
    AssertCatcher reports;
    UserDataCache::LoadAIStables();
    EXPECT_TRUE(reports.Saw("Child != 0"));
    ASSERT_EQ(UserDataCache::CountAIStables(), 2u);
    const char* const apszNames[] = {"First", "Second"};
    for (uint32_t i = 0; i < UserDataCache::CountAIStables(); ++i)
    {
        const UserStableData* pStable = UserDataCache::FindByToken(UserDataToken::FromAIIndex(i));
        ASSERT_NE(pStable, nullptr) << "index " << i;
        EXPECT_EQ(pStable->GetName(), apszNames[i]);
    }
    // The index just past the count gives null, so the two good entries are the only ones that can
    // be reached.
    EXPECT_EQ(UserDataCache::FindByToken(UserDataToken::FromAIIndex(2)), nullptr);
}

TEST_F(Computer, AFileThatDoesNotReadLeavesNoComputerStables)
{
    // The braces are never closed, so the text as a whole fails to parse, unlike a single bad
    // entry, which is skipped.
    dir.Write("AIStables.txt", "AIStables = { Stable = { ");
    AssertCatcher reports;
    UserDataCache::LoadAIStables();
    EXPECT_TRUE(reports.Saw("g_AITeams != 0"));
    EXPECT_EQ(UserDataCache::CountAIStables(), 0u);
    // The cache must not count as loaded after a failed read; TearDown asks the same question
    // before it releases the stables.
    EXPECT_FALSE(UserDataCache::IsAITeamsLoaded());
}

// Rivals of a lobby, by code.
struct Lobby : ::testing::Test
{
    // Holds a reference to each implementation made, so that they last as long as the test.
    std::vector<Handle<RivalImpl>> impls;
    // Each call makes a new object, even for a code used before. Repeated lists therefore reach
    // the cache with different objects for the same player, and it has to match them by code.
    Rival Make(uint64_t uCode)
    {
        impls.emplace_back(new RivalImpl(nullptr, uCode, "Rival", uCode, {}));
        return Rival(impls.back().Get());
    }
    XtsVector<Rival> List(std::initializer_list<uint64_t> codes)
    {
        XtsVector<Rival> rivals;
        for (uint64_t u : codes)
            rivals.PushBack(Make(u));
        return rivals;
    }
    static std::vector<int> Colours()
    {
        std::vector<int> colours;
        for (uint32_t u = 0; u < FeOnlineCache::GetNumTeams(); ++u)
            colours.push_back(FeOnlineCache::GetTeam(u)->GetColourIndex());
        return colours;
    }
    void TearDown() override
    {
        // The cache and its round type are static and outlive the fixture, so both are put back
        // for the next test.
        FeOnlineCache::Clear();
        FeOnlineCache::SetRoundType(0);
    }
};

TEST_F(Lobby, NewcomersTakeTheLeastUsedColour)
{
    struct Case
    {
        int32_t nRoundType;
        // The colours expected in order of joining. Round type 1 has two: the third player finds 0
        // and 1 used once each and takes the lower, 0, and the fourth takes 1. The other types
        // have four, so nobody shares.
        std::vector<int> colours;
    } cases[] = {{1, {0, 1, 0, 1}}, {0, {0, 1, 2, 3}}, {3, {0, 1, 2, 3}}};
    for (const Case& c : cases)
    {
        FeOnlineCache::ResetTeams();
        FeOnlineCache::SetRoundType(c.nRoundType);
        // They join one by one.
        FeOnlineCache::UpdateTeamsFrom(List({11}));
        FeOnlineCache::UpdateTeamsFrom(List({11, 12}));
        FeOnlineCache::UpdateTeamsFrom(List({11, 12, 13}));
        FeOnlineCache::UpdateTeamsFrom(List({11, 12, 13, 14}));
        EXPECT_EQ(Colours(), c.colours) << "round type " << c.nRoundType;
    }
    // Player 12 (colour 1) leaves; the next newcomer gets his colour.
    FeOnlineCache::UpdateTeamsFrom(List({11, 13, 14}));
    // The last row above left round type 3 with colours 0, 1, 2, 3. Without player 12 the colours
    // 0, 2, 3 remain, so 1 is the least used. Player 15 takes it at the end of the list, and the
    // others keep theirs.
    FeOnlineCache::UpdateTeamsFrom(List({11, 13, 14, 15}));
    EXPECT_EQ(Colours(), (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(FeOnlineCache::GetTeam(3)->GetRival().GetCode(), 15u);
}

TEST_F(Lobby, UpdatesKeepTheColourAndOddListsAreReported)
{
    FeOnlineCache::UpdateTeamsFrom(List({21, 22}));
    // No colour is set on this team, so it carries 255. Player 22 joined second and holds colour
    // 1, which the update must not overwrite.
    UserTeamData update;
    update.SetRival(Make(22));
    update.SetName("Renamed");
    FeOnlineCache::UpdateTeam(&update);
    const UserTeamData* pTeam = FeOnlineCache::FindTeam(update.GetRival());
    ASSERT_NE(pTeam, nullptr);
    EXPECT_EQ(pTeam->GetName(), "Renamed");
    EXPECT_EQ(pTeam->GetColourIndex(), 1) << "255 keeps the cached colour";
    update.SetColourIndex(3);
    FeOnlineCache::UpdateTeam(&update);
    // The pointer found before the update shows the new colour, so the cached team is changed in
    // place.
    EXPECT_EQ(pTeam->GetColourIndex(), 3);

    AssertCatcher reports;
    FeOnlineCache::UpdateTeam(nullptr);
    EXPECT_TRUE(reports.Saw("attempting to update a NULL team"));
    FeOnlineCache::ResetTeams();
    // The same code twice is reported and gives one team, not two.
    FeOnlineCache::UpdateTeamsFrom(List({31, 31}));
    EXPECT_TRUE(reports.Saw("!FoundRivals[Rival]"));
    EXPECT_EQ(FeOnlineCache::GetNumTeams(), 1u);
    FeOnlineCache::ResetTeams();
    // Five rivals are one more than a round holds; the list is cut to four.
    FeOnlineCache::UpdateTeamsFrom(List({41, 42, 43, 44, 45}));
    EXPECT_TRUE(reports.Saw("RivalList.GetTailSize() <= kMaxTeamsPerRound"));
    EXPECT_EQ(FeOnlineCache::GetNumTeams(), 4u);
}

TEST_F(Lobby, ColoursOutOfRangeAreReportedAndNotCounted)
{
    FeOnlineCache::SetRoundType(1);
    FeOnlineCache::UpdateTeamsFrom(List({1, 2, 3, 4}));
    UserTeamData team;
    // The four teams joined with colours 0, 1, 0, 1. Each is now given 7, which UpdateTeam stores
    // as it comes; the range is checked when the colours are counted.
    for (uint64_t u : {1, 2, 3, 4})
    {
        team.SetRival(Make(u));
        team.SetColourIndex(7);
        FeOnlineCache::UpdateTeam(&team);
    }
    AssertCatcher reports;
    // With no 7 counted, both colours of round type 1 have no users, and the lower one wins the
    // tie.
    EXPECT_EQ(FeOnlineCache::PickColourIndex(), 0) << "colours out of range are reported and not counted";
    EXPECT_TRUE(reports.Saw("GetColourIndex() < kMaxColours"));
}
} // namespace UserDataCacheTest
