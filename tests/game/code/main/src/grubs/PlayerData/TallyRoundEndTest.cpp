// The tallies at a round's end and at a quit: the saved counters the round
// adds to, the analytics events of the match and of campaign missions, and
// what development runs and the firing range leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/TallyAnalytics.h"
#include "grubs/PlayerData/TallyMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ReplayMan.h"
#include "support/FileBytes.h"
#include "support/ScriptsRoot.h"
#include "support/TallyMatch.h"
#include "support/TempDir.h"
#include "xapp/BaseTask.h"
#include "xbase/QorPtr.h"

namespace TallyRoundEndTest
{
constexpr uint64_t kGamer = 0x7001;
constexpr uint64_t kOther = 0x7002;

using TestFiles::ReadFile;

// Team 0 is the saved gamer's, team 1 another local gamer's.
class Gamers : public RoundLogicHooksChain
{
public:
    Gamers() { Install(true); }
    ~Gamers() override { Install(false); }
    uint64_t GetGamerBySlot(uint32_t uSlot) override { return uSlot == 0 ? kGamer : uSlot == 1 ? kOther : 0; }
    void CheckAchievement(uint64_t, uint32_t) override {}
};

class Events : public TallyAnalytics
{
public:
    Events() { m_pPrevious = Set(this); }
    ~Events() override { Set(m_pPrevious); }
    void Event(const char* pszName, const char* pszCategory) override { m_Lines.push_back(std::string(pszName) + "|" + pszCategory); }
    void Counter(const char* pszName, const char* pszKey) override { m_Lines.push_back(std::string(pszName) + "|" + pszKey); }
    void Average(const char* pszName, const char* pszKey, int32_t nValue, bool bFlag) override
    {
        m_Lines.push_back(std::string(pszName) + "|" + pszKey + "|" + std::to_string(nValue) + "|" + (bFlag ? "1" : "0"));
    }
    size_t Count(const std::string& line) const { return size_t(std::count(m_Lines.begin(), m_Lines.end(), line)); }
    size_t CountContaining(const char* psz) const
    {
        return size_t(std::count_if(m_Lines.begin(), m_Lines.end(),
                                    [&](const std::string& s) { return s.find(psz) != std::string::npos; }));
    }
    std::vector<std::string> m_Lines;

private:
    TallyAnalytics* m_pPrevious = nullptr;
};

struct RoundEnd : ::testing::Test
{
    static constexpr uint64_t kGamer = TallyRoundEndTest::kGamer;
    TempDir dir;
    std::string init = dir.Write("InitSave.txt", ReadFile(QOR_INIT_SAVE));
    ScriptsRoot root{dir.Path().string()};
    std::unique_ptr<TallyMatch> pMatch;
    Gamers gamers;
    TallyMan* pTally = nullptr;

    void SetUp() override
    {
        SaveGame::StartUp();
        ASSERT_TRUE(SaveGame::InitialiseGamer(kGamer));
        GameOptions::Init();
        pMatch = std::make_unique<TallyMatch>(std::vector<std::vector<uint32_t>>{{0}, {1}}, 2);
        MatchSpec::SetRoundKind(0, 0);
        pTally = QorNewTask<TallyMan>();
        pTally->AddRef();
        pTally->StartMatch();
        pTally->StartRound();
        pTally->StartTurn();
        pMatch->MakeCurrent(0, 0);
    }
    void TearDown() override
    {
        pTally->Release();
        pMatch.reset();
        GameOptions::Term();
        SaveGame::ShutDown();
    }
    uint32_t Saved(const char* pszName) const
    {
        uint32_t u = 0;
        SaveGameHelper::GetCounter(kGamer, pszName, &u);
        return u;
    }
    // Team 0's first grub kills team 1's first with the item.
    void Kill(int32_t nEquip)
    {
        pTally->OnHit(pMatch->Grub(1, 0), pMatch->Grub(0, 0), ToTallyItem(nEquip));
        pTally->OnGrubKilled(pMatch->Grub(1, 0), false);
    }
};
} // namespace TallyRoundEndTest

using TallyRoundEndTest::Events;
using TallyRoundEndTest::RoundEnd;

TEST_F(RoundEnd, TheRoundAddsToTheSavedCountersAndSendsTheMatchEvents)
{
    Events events;
    SaveGameHelper::SetCounter(kGamer, "NumUsedMine", 5);
    pTally->OnGadgetFired(pMatch->Grub(0, 0), 25);
    pTally->OnGadgetFired(pMatch->Grub(0, 0), 25);
    Kill(31); // the prod, in the round's last turn
    pTally->RecordMatchWinner(0);
    pTally->EndRound();

    EXPECT_EQ(Saved("GrubsKilledEnemy"), 1u);
    EXPECT_EQ(Saved("NumUsedMine"), 7u);
    EXPECT_EQ(Saved("ProdKillVictories"), 1u);
    EXPECT_EQ(Saved("GrubsKilledOnlineEnemy"), 0u); // offline
    EXPECT_EQ(events.Count("2_SlotsFilled|Offline"), 2u); // one per local team
    EXPECT_EQ(events.Count(std::string(EquipEnum::GetEquipName(25)) + "|Weapon"), 2u);
    EXPECT_EQ(events.Count(std::string(EquipEnum::GetEquipName(31)) + "|Weapon"), 0u); // a hit, never fired
    EXPECT_EQ(events.Count("RoundType:DeathMatch RoundMode:Normal|Offline"), 2u);
    EXPECT_EQ(events.Count("Sco_Sol|ClassesWon"), 1u);
    EXPECT_EQ(events.Count(std::string(MatchSpec::GetTeamGrubClass(1, 0)) + "|ClassDeath"), 1u);
    EXPECT_EQ(events.CountContaining("PADDING"), 0u);
    uint32_t uItems = 0;
    for (int32_t e = 0; e <= 60; ++e)
        uItems += std::string(EquipEnum::GetEquipName(e)).find("PADDING") == std::string::npos ? 1 : 0;
    EXPECT_EQ(events.CountContaining("_Ammo_"), uItems);
    // Nobody won the round: the mission counts a retry under its key.
    const std::string key = std::string(MatchSpec::GetCampaignName()) + "_" + static_cast<const char*>(MatchSpec::GetMissionName());
    EXPECT_EQ(Saved(("Retries_" + key).c_str()), 1u);
    EXPECT_EQ(events.Count("Retries|" + key + "|0|1"), 1u);
}

TEST_F(RoundEnd, TheLandscapeEventNamesTheShapeThePlayersChoseOrARandomOne)
{
    struct Case
    {
        bool bChosen;
        uint32_t uShape;
        const char* pszName;
        const char* pszExpected; // nullptr: no landscape event
    };
    const Case cases[] = {
        {false, 1, "", "RandomLandscape|Offline"},
        {true, 0, "", "SingleIsland_77|Landscape"},
        {true, 1, "", "DoubleIsland_77|Landscape"},
        {true, 2, "", "WideCavern_77|Landscape"},
        {true, 3, "", "3BarCavern_77|Landscape"},
        {true, 9, "", "SingleIsland_77|Landscape"}, // generated as a single island
        {true, 2, "Level01", nullptr},              // a stored landscape
        {false, 2, "Level01", nullptr},
    };
    for (const Case& c : cases)
    {
        Events events;
        MatchSpec::SetRoundChooseLandscape(0, c.bChosen);
        MatchSpec::SetActiveRoundLandTemplate(c.uShape);
        MatchSpec::SetActiveRoundLandSeed(77);
        MatchSpec::SetActiveRoundLandscapeName(c.pszName);
        // The round's own fields already hold the next round's draw.
        MatchSpec::SetRoundLandTemplate(0, 3);
        MatchSpec::SetRoundLandSeed(0, 5);
        pTally->StartRound();
        pTally->StartTurn();
        pTally->EndRound();
        const size_t uSent = events.CountContaining("|Landscape") + events.CountContaining("RandomLandscape");
        if (!c.pszExpected)
            EXPECT_EQ(uSent, 0u) << c.uShape << c.pszName;
        else
        {
            EXPECT_EQ(events.Count(c.pszExpected), 2u) << c.pszExpected; // one per local team
            EXPECT_EQ(uSent, 2u) << c.pszExpected;
        }
    }
}

TEST_F(RoundEnd, AProdKillCountsOnlyInTheDecidingTurnAndFortsCountInFortRounds)
{
    Kill(31);
    pTally->EndTurn();
    pTally->StartTurn(); // the last turn kills nobody
    MatchSpec::SetRoundGameType(0, 1);
    pTally->RecordMatchWinner(0);
    pTally->EndRound();
    EXPECT_EQ(Saved("ProdKillVictories"), 0u);
    uint32_t uForts = 0;
    SaveGameHelper::GetFortCount(kGamer, MatchSpec::GetTeamFort(0), &uForts);
    EXPECT_EQ(uForts, 1u);
}

// A viewed replay plays a match already counted once: its round counts
// within the match, as the match did, but saves and sends nothing.
TEST_F(RoundEnd, DevelopmentRunsTheFiringRangeAndAViewedReplayUploadNothingButStillMerge)
{
    QorPtr<ReplayMan> pReplay(QorNewTask<ReplayMan>());
    for (int i = 0; i < 3; ++i)
    {
        Events events;
        if (i == 0)
            GameOptions::SetTrue("AutoExec");
        else if (i == 1)
        {
            GameOptions::Init();
            MatchSpec::SetRoundKind(0, 5);
        }
        else
        {
            MatchSpec::SetRoundKind(0, 0);
            pReplay->SetViewing(true);
        }
        pTally->StartRound();
        pTally->StartTurn();
        Kill(1);
        pTally->EndRound();
        EXPECT_EQ(Saved("GrubsKilledEnemy"), 0u) << i;
        EXPECT_TRUE(events.m_Lines.empty()) << i;
        EXPECT_EQ(pTally->GetData().m_MatchGrubs[pMatch->Grub(0, 0)].m_EnemyKills, uint32_t(i + 1));
    }
    // Once the view is over, rounds save again.
    pReplay->SetViewing(false);
    pTally->StartRound();
    pTally->StartTurn();
    Kill(1);
    pTally->EndRound();
    EXPECT_EQ(Saved("GrubsKilledEnemy"), 1u);
}

TEST_F(RoundEnd, ARestartFromTheMenuSendsTheSecondsSinceTheLastStartAndCountsARetry)
{
    Events events;
    const std::string key = std::string(MatchSpec::GetCampaignName()) + "_" + static_cast<const char*>(MatchSpec::GetMissionName());
    // Before any start there is no time to report, only the retry.
    pTally->OnRestartFromMenu();
    EXPECT_EQ(events.CountContaining("RestartTime"), 0u);
    EXPECT_EQ(events.Count("Retries|" + key + "|0|1"), 1u);
    // Restarted at once: zero whole seconds, sent as a value, not a counter.
    pTally->OnRestartFromMenu();
    EXPECT_EQ(events.Count("RestartTime|" + key + "|0|0"), 1u);
    EXPECT_EQ(events.Count("Retries|" + key + "|1|1"), 1u);
    EXPECT_EQ(Saved(("Retries_" + key).c_str()), 2u);
}

TEST_F(RoundEnd, AQuitReportsEachTeamsHealthShareAndARageQuit)
{
    Events events;
    BaseRoundStats* pRound = pMatch->m_pRound;
    for (uint32_t s = 0; s < 2; ++s)
    {
        pRound->SetGrubHealth(0, int32_t(s), MatchSpec::GetRoundGrubHealth(0, 0, s));
        // Team 1 started with nothing: it has no share to report.
        MatchSpec::SetRoundGrubHealth(0, 1, s, 0);
    }
    pTally->OnQuitMatch();
    EXPECT_EQ(events.Count("100%_TeamHealthOnQuit|Offline"), 1u);
    EXPECT_EQ(events.CountContaining("TeamHealthOnQuit"), 1u);
    const std::string key = std::string(MatchSpec::GetCampaignName()) + "_" + static_cast<const char*>(MatchSpec::GetMissionName());
    EXPECT_EQ(events.Count("RageQuits|" + key + "|0|1"), 1u);
    EXPECT_EQ(Saved(("RageQuits_" + key).c_str()), 1u);
}
