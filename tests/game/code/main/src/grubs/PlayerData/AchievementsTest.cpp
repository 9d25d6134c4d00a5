// The achievements over a gamer with the project's initial save data and a
// live match: the checkers' sources (saved counters, the round's tallies,
// progress criteria), what stops an award, and an award recorded once.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/PlayerData/AchvCheckers.h"
#include "grubs/PlayerData/Achievements.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/TallyAnalytics.h"
#include "grubs/PlayerData/TallyMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ReplayMan.h"
#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "support/ScriptsRoot.h"
#include "support/TallyMatch.h"
#include "support/TempDir.h"
#include "xapp/BaseTask.h"
#include "xbase/QorPtr.h"

namespace AchievementsTest
{
// Nonzero on purpose: GamerLink answers 0 for a slot that has no gamer, and the tests expect gamer
// 0 to be refused.
constexpr uint64_t kGamer = 0x4455667788ull;

using TestFiles::ReadFile;

// Team 0 of the match is the gamer's; achievement checks from the tallies
// are dropped.
class GamerLink : public RoundLogicHooksChain
{
public:
    // Joins the hook chain for as long as the object lives, so slots resolve to the gamer while a
    // Live exists and stop doing so when it ends.
    GamerLink() { Install(true); }
    ~GamerLink() override { Install(false); }
    uint64_t GetGamerBySlot(uint32_t uSlot) override { return uSlot == 0 && m_bPlaying ? kGamer : 0; }
    void CheckAchievement(uint64_t, uint32_t) override {}
    bool m_bPlaying = true;
};

class RecordingAnalytics : public TallyAnalytics
{
public:
    // Set hands back the analytics it replaces. The destructor puts that one back, so nested
    // recorders must end in reverse order of creation.
    RecordingAnalytics() { m_pPrevious = Set(this); }
    ~RecordingAnalytics() override { Set(m_pPrevious); }
    void Event(const char* pszName, const char* pszCategory) override
    {
        m_Events.push_back(std::string(pszName) + "/" + pszCategory);
    }
    std::vector<std::string> m_Events;

private:
    TallyAnalytics* m_pPrevious = nullptr;
};

struct AchievementWorld : ::testing::Test
{
    // Repeated as a member so that the TEST_F bodies, which stand outside the namespace but derive
    // from this fixture, can name it unqualified.
    static constexpr uint64_t kGamer = AchievementsTest::kGamer;
    TempDir dir;
    // Member order matters: the save file is written into dir before root is built over that
    // folder, and SetUp then initialises the gamer.
    std::string init = dir.Write("InitSave.txt", ReadFile(QOR_INIT_SAVE));
    ScriptsRoot root{dir.Path().string()};
    void SetUp() override
    {
        SaveGame::StartUp();
        ASSERT_TRUE(SaveGame::InitialiseGamer(kGamer));
        GameOptions::Init();
        ProgressTracking::Initialise();
        {
            // Asserts raised while the gamer is added are caught here and not counted; the braces
            // keep the catcher from hiding asserts of later steps.
            AssertCatcher noGroups;
            ProgressTracking::AddGamer(kGamer);
        }
        pMan = new Achievements::AchvManImpl(Achievements::AchvCheckerFactory());
    }
    void TearDown() override
    {
        // The manager goes first, then the systems are shut down in the reverse of the order SetUp
        // started them.
        pMan = nullptr;
        ProgressTracking::Shutdown();
        GameOptions::Term();
        SaveGame::ShutDown();
    }
    void Saved(const char* pszName, uint32_t uValue) { SaveGameHelper::SetCounter(kGamer, pszName, uValue); }
    void Complete(const char* pszCriterion)
    {
        ProgressTracking::Complete(kGamer, ProgressTracking::GetCriteriaIndex(pszCriterion));
    }
    QorPtr<Achievements::AchvManImpl> pMan;
};

// The live match: team 0 (the gamer's) against team 1.
struct Live
{
    // Building a Live is what turns a check into one made during a match. The tally must have its
    // match, round and turn started before Fire reports a gadget.
    Live() : match(std::vector<std::vector<uint32_t>>{{0}, {1}}, 2)
    {
        pTally = QorNewTask<TallyMan>();
        pTally->AddRef();
        pTally->StartMatch();
        pTally->StartRound();
        pTally->StartTurn();
        match.MakeCurrent(0, 0);
    }
    // Runs before the members are destroyed, so the reference taken in the constructor is given
    // back while match and link still exist.
    ~Live() { pTally->Release(); }
    void Fire(int32_t nEquip) { pTally->OnGadgetFired(match.Grub(0, 0), nEquip); }
    TallyMatch match;
    GamerLink link;
    TallyMan* pTally = nullptr;
};
} // namespace AchievementsTest

using AchievementsTest::AchievementWorld;
using AchievementsTest::Live;
using AchievementsTest::RecordingAnalytics;

TEST_F(AchievementWorld, CheckersCombineSavedLiveAndCriteria)
{
    struct Case
    {
        const char* pszName;
        uint32_t uId;
        // The Live pointer is null when bLive is false, so such a row may touch the world alone.
        std::function<void(AchievementWorld&, Live*)> arrange;
        bool bLive;
        bool bExpected;
    };
    // The first two rows fix the limit from both sides: 49 saved plus 1 fired makes 50 and passes,
    // 48 plus 1 makes 49 and fails.
    const Case cases[] = {
        {"49 saved mines and one this round", 28, [](AchievementWorld& w, Live* p) { w.Saved("NumUsedMine", 49); p->Fire(25); },
         true, true},
        {"48 saved mines and one this round", 28, [](AchievementWorld& w, Live* p) { w.Saved("NumUsedMine", 48); p->Fire(25); },
         true, false},
        {"three of the four new items", 31,
         [](AchievementWorld& w, Live* p) {
             w.Saved("NumUsedPoisonGun", 9);
             w.Saved("NumUsedBison", 1);
             p->Fire(59); // the crate strike; the lightning never
         },
         true, false},
        {"all four new items", 31,
         [](AchievementWorld& w, Live* p) {
             w.Saved("NumUsedPoisonGun", 9);
             w.Saved("NumUsedBison", 1);
             // The one difference from the row before, which shows that the missing item alone
             // held the award back.
             w.Saved("NumUsedLightning", 1);
             p->Fire(59);
         },
         true, true},
        {"only the twentieth puzzle", 12, [](AchievementWorld& w, Live*) { w.Complete("Puzzle20"); }, false, true},
        {"only the tenth puzzle", 12, [](AchievementWorld& w, Live*) { w.Complete("Puzzle10"); }, false, false},
        {"a fort used ten times, but no match slot", 21,
         [](AchievementWorld&, Live* p) {
             SaveGameHelper::SetFortCount(kGamer, MatchSpec::GetTeamFort(0), 10);
             // With this off, slot 0 resolves to gamer 0, so the ten saved uses can't be tied to a
             // team in the match. The next row keeps the slot and passes.
             p->link.m_bPlaying = false;
         },
         true, false},
        {"a fort used ten times from the gamer's slot", 21,
         [](AchievementWorld&, Live*) { SaveGameHelper::SetFortCount(kGamer, MatchSpec::GetTeamFort(0), 10); }, true, true},
        {"the class criteria but the heavy's", 5,
         [](AchievementWorld& w, Live*) {
             w.Complete("Scout04");
             w.Complete("Scientist04");
         },
         false, false},
        {"id 0", 0, [](AchievementWorld&, Live*) {}, true, false},
    };
    for (const Case& c : cases)
    {
        // Rows share ids, and an award or counter left by one would spoil the next. The first
        // TearDown undoes the framework's own SetUp, and the last SetUp is undone by the
        // framework's TearDown.
        TearDown();
        SetUp();
        // Created after the restart and destroyed at the end of the pass, so no match outlives the
        // systems it was built on.
        std::unique_ptr<Live> pLive = c.bLive ? std::make_unique<Live>() : nullptr;
        c.arrange(*this, pLive.get());
        EXPECT_EQ(pMan->CheckAchievement(kGamer, c.uId), c.bExpected) << c.pszName;
    }
    // Outside a match the live part is 0: the live-only checkers are false,
    // whatever the saved counters hold.
    Saved("GrubsKilledEnemy", 5000);
    for (uint32_t uId : {9u, 11u, 17u, 18u, 22u, 23u, 32u, 33u})
        EXPECT_FALSE(pMan->CheckAchievement(kGamer, uId)) << uId;
    // The same 5000 kills do count here, so the refusals above don't come from a counter that
    // failed to save.
    EXPECT_TRUE(pMan->CheckAchievement(kGamer, 25));
}

TEST_F(AchievementWorld, AnAwardIsRecordedOnceAndNothingInDevelopmentRuns)
{
    RecordingAnalytics analytics;
    Saved("GrubsKilledEnemy", 1000);
    EXPECT_TRUE(pMan->CheckAchievement(kGamer, 25));
    // A repeat still answers true although nothing new is recorded: the event list below holds a
    // single entry.
    EXPECT_TRUE(pMan->CheckAchievement(kGamer, 25));
    EXPECT_TRUE(SaveGameHelper::IsAchievementUnlocked(kGamer, "Grubicide"));
    EXPECT_EQ(analytics.m_Events, (std::vector<std::string>{"Grubicide/Achievements"}));
    EXPECT_FALSE(pMan->CheckAchievement(0, 25));

    // The landscape editor's firing range earns nothing.
    {
        Live live;
        MatchSpec::SetRoundKind(0, 5);
        // The award is already unlocked, so false here shows that the round kind is tested ahead
        // of the answer for an earlier award. The refusals below rest on the same point.
        EXPECT_FALSE(pMan->CheckAchievement(kGamer, 25));
    }
    // Nor a development run, nor a manager whose checkers are all null.
    GameOptions::SetTrue("ScriptEditor");
    EXPECT_FALSE(pMan->CheckAchievement(kGamer, 25));
    // Init resets the options, which clears ScriptEditor; the true that follows proves the block
    // was the option and not a lost award.
    GameOptions::Init();
    EXPECT_TRUE(pMan->CheckAchievement(kGamer, 25));
    Achievements::AchvManImpl nulls{Achievements::AchvCheckNullFactory()};
    EXPECT_FALSE(nulls.CheckAchievement(kGamer, 25));
    // Nor a viewed replay, which plays a match already counted once.
    {
        QorPtr<ReplayMan> pReplay(QorNewTask<ReplayMan>());
        pReplay->SetViewing(true);
        EXPECT_FALSE(pMan->CheckAchievement(kGamer, 25));
        // Only the viewing flag changes between the two checks, so a replay manager that merely
        // exists blocks nothing.
        pReplay->SetViewing(false);
        EXPECT_TRUE(pMan->CheckAchievement(kGamer, 25));
    }
    // Four checks answered true in this test, yet one event was sent.
    EXPECT_EQ(analytics.m_Events.size(), 1u);
}

TEST(Achievements, TheGlobalManagerAndItsAbsence)
{
    {
        // With no manager installed a check answers false and raises exactly one assert.
        AssertCatcher catcher;
        EXPECT_FALSE(Achievements::CheckAchievement(1, 25));
        EXPECT_EQ(catcher.Count(), 1u);
    }
    GameOptions::Init();
    // Must be set before Initialise. A manager is still installed when achievements are disabled,
    // but its checks answer false.
    GameOptions::SetText("AchvsEnabled", "false");
    Achievements::Initialise();
    EXPECT_TRUE(Achievements::IsInstalled());
    EXPECT_FALSE(Achievements::CheckAchievement(1, 25));
    Achievements::Shutdown();
    GameOptions::Term();
    EXPECT_FALSE(Achievements::IsInstalled());
    // Ties the checker made for an id to the name table, from id 0 up, so an entry added or moved
    // in just one of them fails here.
    for (uint32_t uId = 0; uId < Achievements::kNumAchievements; ++uId)
        EXPECT_STREQ(Achievements::CreateChecker(uId)->GetName(), Achievements::GetName(uId)) << uId;
}
