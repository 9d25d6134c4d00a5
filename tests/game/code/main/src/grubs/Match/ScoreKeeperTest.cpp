// The score keeper against the local platform target: ranked points and
// mission times written to its leaderboard files, the failure, time-out and
// damaged-answer paths, the leaderboard names and the round-end screen's
// page helpers; the generated campaign missions' times on their boards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "MatchFlowTestSupport.h"
#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecCheck.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/Platform/PlatformInternal.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/GameState.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "support/TempDir.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/RivalImpl.h"
#include "xplatform/Impl/UmpireImpl.h"

using namespace XPlatform;

namespace ScoreKeeperTest
{
// The session as the network game will give it: rivals the test makes, each
// mapped to its slot (no entry: not in the slot table), gamers by slot, a
// ranked game, and the umpire opened on the local target's portal.
class FakeServices : public ScoreKeeperServices
{
public:
    // Installs itself on construction and keeps the services it replaced, which the destructor
    // puts back. Objects that do this must therefore be destroyed in the reverse order of their
    // creation.
    FakeServices() { m_pPrevious = ScoreKeeper::SetServices(this); }
    ~FakeServices() override { ScoreKeeper::SetServices(m_pPrevious); }
    XtsVector<Rival> GetRivals() override { return rivals; }
    int32_t GetRivalSlot(const Rival& rival) override
    {
        // Looks the rival up by its code. A code missing from the map answers -1, the case of a
        // rival without a match slot.
        const auto it = slots.find(rival.GetCode());
        return it == slots.end() ? -1 : it->second;
    }
    // Slot n belongs to gamer 1000 + n, so "row 1002" in a board file is the player of slot 2. A
    // negative slot answers 0.
    uint64_t GetSlotGamerCode(int32_t nSlot) override { return nSlot >= 0 ? 1000 + static_cast<uint64_t>(nSlot) : 0; }
    uint32_t GetNetGameType() override { return uGameType; }
    void OpenUmpire(Umpire& umpire) override
    {
        // Without a portal the umpire is left as it came, so tests that do not set pPortal run the
        // keeper without an opened umpire.
        if (!pPortal)
            return;
        Handle<UmpireImpl> impl(new UmpireImpl);
        impl->Setup({}, pPortal);
        impl->Open();
        umpire = Umpire(impl.Get());
    }
    XtsVector<Rival> rivals;
    std::map<uint64_t, int32_t> slots;
    // Ranked by default; the leaderboard name test changes it to provoke the report and must set
    // it back before its next check.
    uint32_t uGameType = kNetGame_Ranked;
    // Borrowed from the fixture's platform. It has to be set before ScoreKeeper::Begin, which is
    // when the umpire is opened.
    PortalImpl* pPortal = nullptr;

private:
    ScoreKeeperServices* m_pPrevious = nullptr;
};

// The winning alliance the tallies report.
class Tally : public TallyManHooks
{
public:
    Tally() { m_pPrevious = SetTallyMan(this); }
    ~Tally() override { SetTallyMan(m_pPrevious); }
    uint32_t GetWinningAlliance() override { return uAlliance; }
    // All bits set means that no alliance has won. The mission tests choose their winner here,
    // whereas the ranked tests set it on the round with SetWinningAlliance.
    uint32_t uAlliance = ~0u;

private:
    TallyManHooks* m_pPrevious = nullptr;
};

// Derives from Matron to reach Assign and wrap an existing implementation. It adds no fields, so
// assigning it to a plain Matron loses nothing.
struct MatronOf : Matron
{
    explicit MatronOf(MatronImpl* pMatron) { Assign(pMatron); }
};

// The local target signed in behind the platform bridge's portal, its data
// folder a test folder; a match of four one-team alliances at round 0 with
// its statistics; the turn ender; the game heading for the match.
class Keeper : public MatchFlowTest::Fixture
{
protected:
    // The order of these members matters. Each initialiser uses the ones before it, and
    // destruction runs backwards: the tally and services restore their predecessors first, then
    // the platform goes, and the folder it writes to goes last.
    TempDir dir;
    std::string scripts = PlatformTest::LocalScripts(dir.Path(), dir.Path());
    PlatformTest::ProjectPlatform p{false, true, scripts};
    // Signing in happens while the fixture is constructed, where no assertion can stop the test,
    // so SetUp checks the result.
    Handle<GamerImpl> gamer = p.SignIn();
    FakeServices services;
    Tally tally;
    // Owned by the fixture: made with New, given back with Release in TearDown. A test that
    // replaces it must release the old one first.
    BaseTurnEnder* pEnder = nullptr;
    uint32_t uGoal = 0;

    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(gamer);
        Platform::Internal::State& s = Platform::Internal::S();
        // Points the bridge's shared state at the fixture's own platform, so that code going
        // through the bridge reaches the local target.
        s.matron = MatronOf(p.matron.Get());
        s.portal = Portal(p.portal.Get());
        // Read before the request below changes it, so that TearDown can restore the goal the test
        // found.
        uGoal = GameState::GetInstance()->GetGoal();
        GameState::GetInstance()->Request(kGameState_InMatch);
        // Applying the request leaves no state change pending. That matters for the failure tests,
        // since the keeper asks for the front end only when no other change is waiting.
        GameState::GetInstance()->Apply();
        pEnder = New<BaseTurnEnder>();
        // The match is built before Create. Tests that need another match call Destroy, Build and
        // Create in that order, and must fetch nothing from the old round afterwards.
        Build(4, kRoundType_DeathMatch, true, "Campaign12");
        Create();
    }
    void TearDown() override
    {
        // Nothing of the keeper's outlives the target.
        ScoreKeeper::Reset();
        Release(pEnder);
        // The platform p is a member and is destroyed only after TearDown, so the shared state is
        // replaced by an empty one first and keeps no handle to it.
        Platform::Internal::S() = Platform::Internal::State();
        GameState::GetInstance()->Request(uGoal);
        MatchFlowTest::Fixture::TearDown();
    }
    // Teams 0 to n-1, one alliance each, every team human.
    static void Build(uint32_t uTeams, uint32_t uGameType, bool bNetwork, const char* pszMission)
    {
        MatchSpecBuild::Fill(uTeams, 1, 1, 6, false);
        // Team t becomes the only member of alliance t, so tests can use one index for both:
        // winning alliance 1 is team 1.
        MatchSpec::SetNumAlliances(uTeams);
        for (uint32_t t = 0; t < uTeams; ++t)
        {
            MatchSpec::SetAllianceNumTeams(t, 1);
            MatchSpec::SetAllianceTeam(t, 0, t);
            MatchSpec::SetTeamCpuCharacter(t, "");
        }
        MatchSpec::SetIsNetworkGame(bNetwork);
        MatchSpec::SetRoundGameType(0, uGameType);
        MatchSpec::SetMissionName(pszMission);
        // Every setting is made before the lock, and the round is opened only after it.
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
    }
    OnlineLocal& Target() const
    {
        // The cast holds because the fixture's platform is made with the local target. The
        // reference is borrowed and lasts no longer than p.
        return *static_cast<OnlineLocal*>(p.matron->GetSwitch()->GetTarget()->GetOnline().Get());
    }
    // A rival of this machine (a gamer of the code) or of another, in the
    // slot (-1: none in the slot table).
    void AddRival(uint64_t uCode, bool bLocal, int32_t nSlot)
    {
        // Stays empty for a rival on another machine. That is what makes the keeper treat the
        // rival as not its own, with its scores neither read nor written here.
        Handle<ObjectImpl> local;
        if (bLocal)
            local = Handle<ObjectImpl>(new GamerImpl(p.portal.Get(), 1000 + uCode, "Gamer", {}));
        // The gamer's code is 1000 + uCode, which equals the code FakeServices gives to a slot of
        // the same number. Tests that use a slot therefore pass equal code and slot, and rival 2
        // in slot 2 is gamer 1002.
        Handle<RivalImpl> rival(new RivalImpl(nullptr, uCode, "Rival", uCode, local));
        services.rivals.PushBack(Rival(rival.Get()));
        if (nSlot >= 0)
            services.slots[uCode] = nSlot;
    }
    // One logical step of the keeper, once the platform has answered what
    // it waits for (so that a loaded machine's slow worker never reads as
    // a time-out).
    void Step()
    {
        // Pumps, waits until neither a read nor the umpire is pending, and then calls Update
        // exactly once. Tests can therefore count steps, one answered read to each. With a target
        // that never answers this would fail, so the time-out test calls Update directly.
        p.matron->Pump();
        EXPECT_TRUE(p.PumpUntil([] {
            return !ScoreKeeper::IsAwaitingAnswer() && ScoreKeeper::GetUmpire().GetResult() != kResult_Pending;
        }));
        ScoreKeeper::Update();
    }
    // Steps until the keeper reaches the step or ends.
    void StepUntil(const std::string& step, int nMax = 50)
    {
        // The bound turns a stuck keeper into a failed assertion in the caller instead of an
        // endless loop. An empty step name serves to run the keeper until it ends.
        for (int i = 0; i < nMax && ScoreKeeper::IsRunning() && ScoreKeeper::GetStepName() != step; ++i)
            Step();
    }
    // Everything sent so far has been served: the target answers in order,
    // so a read answered afterwards comes after every earlier write.
    void Flush()
    {
        Handle<DataPageImpl> page = p.Page("PortalReadLeaderboard");
        page->MustSetUint64("GamerCode", 1);
        page->MustSetText("Leaderboard", "Flush");
        page->MustSetText("Filter", "Single");
        Handle<GopherImpl> ticket = p.portal->Send(page);
        // Only the arrival of an answer matters, so the wait ends on a failure as well as on a
        // success.
        EXPECT_TRUE(p.PumpUntil([&] { return ticket->GetResult() != kResult_Pending; }));
    }
    // The whole file as text. Comparing it exactly also checks the order of the rows and that no
    // extra row was written.
    std::string Board(const char* pszBoard) { return dir.Read(std::string("Leaderboards/") + pszBoard + ".txt"); }
};

TEST_F(Keeper, RankedPlacesAddPositionsToBothBoards)
{
    // The teams' elimination turns (~0: still in), the winning alliance,
    // and each team's gain.
    struct Case
    {
        const char* pszName;
        // Its length is also the number of rivals, so two of the cases have three players in a
        // match of four teams.
        std::vector<uint32_t> eliminated;
        uint32_t uWinner;
        // A player gains one point for each rival that went out in a strictly earlier turn. With
        // turns {~0u, 2, 7, 5}, team 1 left first and gains 0, team 3 gains 1, team 2 gains 2 and
        // the survivor 3. Teams out in the same turn do not count for each other.
        std::vector<int64_t> gains;
        // Set where the winner and the survivors disagree. In the last case alliance 0 is named
        // winner, so there is no draw, yet 1 team is out where 3 - 1 = 2 would be expected, and
        // the keeper reports it while still giving the gains.
        bool bReported;
    } const aCases[] = {
        {"B, D, C out, A survives", {~0u, 2, 7, 5}, 0, {3, 0, 2, 1}, false},
        {"a draw of two survivors among three", {3, ~0u, ~0u}, ~0u, {0, 1, 1}, false},
        {"out in the same turn share a place", {4, 4, ~0u, 1}, 2, {1, 1, 3, 0}, false},
        {"a winner with two survivors", {~0u, ~0u, 2}, 0, {1, 1, 0}, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // The services live as long as the fixture, so rivals of the last case would otherwise
        // stay in the list.
        services.rivals.Clear();
        services.slots.clear();
        std::string weekly = "leaderboard 1\n";
        for (uint32_t t = 0; t < c.eliminated.size(); ++t)
        {
            // Each rival is local, so this machine reads and writes the rows of all of them.
            AddRival(t, true, static_cast<int32_t>(t));
            m_pRound->SetTeamEliminatedTurn(static_cast<int32_t>(t), c.eliminated[t]);
            weekly += "row " + std::to_string(1000 + t) + " Points 10\n";
        }
        m_pRound->SetWinningAlliance(c.uWinner);
        // The boards must be in place before Begin, because the keeper reads the old scores first
        // and adds the gains to them later. Weekly starts each player at 10, monthly has no rows.
        dir.Write("Leaderboards/OnlineRankedDeathmatch_Weekly.txt", weekly);
        dir.Write("Leaderboards/OnlineRankedDeathmatch_Monthly.txt", "leaderboard 1\n");
        ScoreKeeper::SetMatchKind(ScoreKeeper::kMatchKind_Ranked);
        ScoreKeeper::Begin();
        StepUntil("Finish");
        ASSERT_STREQ(ScoreKeeper::GetStepName(), "Finish");
        // Created only now, so that it catches the reports of the closing step and none from the
        // reads.
        AssertCatcher asserts;
        // The eliminations and the winner are already on the round; the keeper waits in "Finish"
        // for this call and works out the gains in the next step.
        ScoreKeeper::SetResultReady();
        Step();
        EXPECT_FALSE(ScoreKeeper::IsRunning());
        EXPECT_EQ(asserts.Saw("bDraw == (uTeamsEliminated != g_RivalInfo.GetTailSize()-1)"), c.bReported);
        // The writes are served on their own time, so the files are compared only after everything
        // sent has been handled.
        Flush();
        std::string expectedWeekly = "leaderboard 1\n";
        std::string expectedMonthly = "leaderboard 1\n";
        for (uint32_t t = 0; t < c.gains.size(); ++t)
        {
            // In the first case team 3 gains 1, so its weekly row goes from 10 to 11 and its new
            // monthly row holds 1. A gain of 0 still leaves a row.
            expectedWeekly += "row " + std::to_string(1000 + t) + " Points " + std::to_string(10 + c.gains[t]) + "\n";
            expectedMonthly += "row " + std::to_string(1000 + t) + " Points " + std::to_string(c.gains[t]) + "\n";
        }
        EXPECT_EQ(Board("OnlineRankedDeathmatch_Weekly"), expectedWeekly);
        // A board without the player's row starts from 0, in the order the
        // players were written.
        EXPECT_EQ(Board("OnlineRankedDeathmatch_Monthly"), expectedMonthly);
        // Clears all four teams, not just those of the case: a case with three players would
        // otherwise leave team 3 with the turn set by an earlier one.
        for (uint32_t t = 0; t < 4; ++t)
            m_pRound->SetTeamEliminatedTurn(static_cast<int32_t>(t), ~0u);
    }
}

TEST_F(Keeper, ReadsWeeklyThenMonthlyAndWritesThemBackBeforeTheResult)
{
    // Two own players in slots 0 and 2, a remote one with a slot, and a remote one without. The
    // last must be dropped from the keeper's list, while the third is merely skipped in reads and
    // writes.
    AddRival(0, true, 0);
    AddRival(1, false, 1);
    AddRival(2, true, 2);
    AddRival(3, false, -1);
    services.pPortal = p.portal.Get();
    // Gamer 1002 stands before 1000 on purpose: writing a score back must change the row where it
    // is and keep the file's order.
    dir.Write("Leaderboards/OnlineRankedDeathmatch_Weekly.txt", "leaderboard 1\nrow 1002 Points 6\nrow 1000 Points 4\n");
    // Holds a negative score for 1000 and no row for 1002, so both ways of arriving at a monthly
    // score of 0 are covered.
    dir.Write("Leaderboards/OnlineRankedDeathmatch_Monthly.txt", "leaderboard 1\nrow 1000 Points -5\n");
    ScoreKeeper::SetMatchKind(ScoreKeeper::kMatchKind_Ranked);
    AssertCatcher asserts;
    ScoreKeeper::Begin();
    EXPECT_TRUE(ScoreKeeper::GetUmpire().IsValid()) << "opened on the session";
    // The first step collects the rivals and sends the first read; no score has arrived yet.
    Step();
    EXPECT_TRUE(asserts.Saw("the rival has a match slot")) << "the remote rival without a slot";
    // A reference to the keeper's own list, so the checks below see the scores change from step to
    // step.
    const std::vector<ScoreKeeper::RivalInfo>& info = ScoreKeeper::GetRivalInfo();
    ASSERT_EQ(info.size(), 3u) << "and left out";
    EXPECT_FALSE(info[1].bOwn) << "remote: neither read nor written here";

    // One read at a time: weekly, then monthly, then the next own player.
    const std::vector<std::vector<int64_t>> steps = {{4, -1, -1, -1}, {4, 0, -1, -1}, {4, 0, 6, -1}, {4, 0, 6, 0}};
    // -1 marks a score not read yet. Each step brings in one answer: 4 for gamer 1000's week, 0
    // for its damaged month, 6 for gamer 1002's week and 0 for its missing month.
    for (const std::vector<int64_t>& expected : steps)
    {
        Step();
        EXPECT_EQ(std::vector<int64_t>({info[0].nWeekly, info[0].nMonthly, info[2].nWeekly, info[2].nMonthly}), expected);
    }
    EXPECT_TRUE(asserts.Saw("Score >= 0")) << "the damaged monthly score, read as 0";
    EXPECT_EQ(info[1].nWeekly, -1);
    // The last answer takes the keeper straight on to "Finish", with the scores written back on
    // the way.
    EXPECT_STREQ(ScoreKeeper::GetStepName(), "Finish");
    Flush();
    EXPECT_EQ(Board("OnlineRankedDeathmatch_Weekly"), "leaderboard 1\nrow 1002 Points 6\nrow 1000 Points 4\n")
        << "written back unchanged";
    // The write-back has replaced the -5 with 0 and given gamer 1002 a row, before any result is
    // known.
    EXPECT_EQ(Board("OnlineRankedDeathmatch_Monthly"), "leaderboard 1\nrow 1000 Points 0\nrow 1002 Points 0\n");

    // The keeper waits for the result; then the umpire leaves play and is
    // let go.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_STREQ(ScoreKeeper::GetStepName(), "Finish");
    EXPECT_EQ(ScoreKeeper::GetPageCount(0, 0), 1u) << "three rivals, four to a page";
    // Only team 0 is out and there is no winner. Gamer 1002 outlasted one rival and goes from 6 to
    // 7, while gamer 1000 gains nothing and stays at 4. The remote survivor earns a point too, but
    // no row is written for it here.
    m_pRound->SetTeamEliminatedTurn(0, 3);
    m_pRound->SetWinningAlliance(~0u);
    ScoreKeeper::SetResultReady();
    Step();
    EXPECT_FALSE(ScoreKeeper::IsRunning());
    EXPECT_FALSE(ScoreKeeper::GetUmpire().IsValid());
    Flush();
    EXPECT_EQ(Board("OnlineRankedDeathmatch_Weekly"), "leaderboard 1\nrow 1002 Points 7\nrow 1000 Points 4\n");
    EXPECT_NE(dir.Read(OnlineLocal::kLeaderboardFile), "") << "the umpire entered and left play";
}

TEST_F(Keeper, MissionTimesGoToTheMissionsBoard)
{
    // Boards exist for missions 9 to 32, so 8 and 33 give none, and an empty mission name falls
    // back to mission 9. "Campaign32" must stay last, because the checks after the second loop go
    // on using its match.
    struct Case
    {
        const char* pszMission;
        const char* pszBoard;
    } const aCases[] = {
        {"Campaign12", "CampaignMission12"},
        {"Campaign8", nullptr},
        {"Campaign33", nullptr},
        {"", "CampaignMission9"},
        {"Campaign9", "CampaignMission9"},
        {"Campaign32", "CampaignMission32"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszMission);
        const XString board = ScoreKeeper::GetMissionBoardName(c.pszMission);
        // A mission without a board gives an empty name rather than a null one.
        EXPECT_STREQ(board, c.pszBoard ? c.pszBoard : "");
    }
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszMission);
        // The mission name belongs to the match, so each case needs a new match and a new round.
        Destroy();
        Build(2, kRoundType_DeathMatch, false, c.pszMission);
        Create();
        // Set after Create, since m_pRound is now the new round. The value reaches the board
        // unchanged.
        m_pRound->SetRoundTimeElapsed(61050);
        // Alliance 1 consists of team 1, whose slot belongs to gamer 1001, so the row must carry
        // that code.
        tally.uAlliance = 1;
        ScoreKeeper::SetMatchKind(ScoreKeeper::kMatchKind_Mission);
        ScoreKeeper::Begin();
        StepUntil("Finish");
        ScoreKeeper::SetResultReady();
        Step();
        EXPECT_FALSE(ScoreKeeper::IsRunning());
        Flush();
        if (c.pszBoard)
        {
            EXPECT_EQ(Board(c.pszBoard), "leaderboard 1\nrow 1001 Time 61050\n") << "the winning team's player";
            // Two of the cases write the board of mission 9, so each has to start without the
            // file. The loop further down also relies on the file of mission 32 being gone.
            std::filesystem::remove(std::filesystem::path(dir.Path()) / "Leaderboards" / (std::string(c.pszBoard) + ".txt"));
        }
        // Looked for in each case, so that a time filed under a number just outside the range is
        // noticed whichever mission was played.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()) / "Leaderboards" / "CampaignMission8.txt"));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()) / "Leaderboards" / "CampaignMission33.txt"));
    }
    // No time without a winner, or for an alliance the match does not have.
    for (uint32_t uAlliance : {~0u, 5u})
    {
        // The match is still the two-team "Campaign32" and the match kind is still the mission
        // one, so a valid winner would have written its board. 5 is beyond the match's two
        // alliances.
        tally.uAlliance = uAlliance;
        ScoreKeeper::Begin();
        StepUntil("Finish");
        ScoreKeeper::SetResultReady();
        Step();
        Flush();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()) / "Leaderboards" / "CampaignMission32.txt"));
    }
}

#ifdef QOR_DATA_ROOT
// The generated campaign's own missions, played as a won or a lost match:
// a won mission numbered 9 to 32 (the beach's first, "Campaign09") puts the
// player's time on its board, which the local target lists and ranks; a
// mission the computer wins, and the training's (1 and 2, on no board),
// put nothing anywhere.
TEST_F(Keeper, AWonGeneratedMissionsTimeLandsOnItsListedBoardAndALostOneNowhere)
{
    struct Case
    {
        // Path of the mission's spec below the data root's missions folder. Unlike the other
        // tests, the match comes from the file and not from Build.
        const char* pszSpec;
        uint32_t uWinner;
        // Null where nothing may be written, either because the computer won or because the
        // mission has no board.
        const char* pszBoard;
    } const aCases[] = {
        {"Beach/Campaign09/Campaign09", 0, "CampaignMission9"},
        {"Beach/Campaign09/Campaign09", 1, nullptr},
        {"Training/Campaign01/Campaign01", 0, nullptr},
        {"Training/Campaign02/Campaign02", 0, nullptr},
    };
    const std::filesystem::path boards = std::filesystem::path(dir.Path()) / "Leaderboards";
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszSpec) + " won by alliance " + std::to_string(c.uWinner));
        Destroy();
        const std::string spec = std::string(QOR_DATA_ROOT) + "/commondata/Missions/" + c.pszSpec;
        // The reader's refusal text goes into the message, so a bad mission file can be told from
        // a keeper fault.
        ASSERT_EQ(MatchSpecBuild::ReadFile(spec), S_OK) << spec << ": " << MatchSpec::GetLastRefusal();
        // The cases rest on this layout: alliance 0 is the player's and alliance 1 the computer's,
        // which is why a win by 1 must leave no time.
        ASSERT_EQ(MatchSpec::GetNumAlliances(), 2u);
        ASSERT_FALSE(MatchSpec::AllianceHasHumanTeam(1)) << "the mission's rivals are the computer's";
        // The same closing steps as in Build, needed here because the spec was read from a file.
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        Create();
        m_pRound->SetRoundTimeElapsed(61050);
        tally.uAlliance = c.uWinner;
        ScoreKeeper::SetMatchKind(ScoreKeeper::kMatchKind_Mission);
        ScoreKeeper::Begin();
        StepUntil("Finish");
        ScoreKeeper::SetResultReady();
        Step();
        EXPECT_FALSE(ScoreKeeper::IsRunning());
        Flush();
        std::vector<std::string> written;
        // The folder may not exist when no board was written, and directory_iterator throws on a
        // missing path.
        if (std::filesystem::exists(boards))
            for (const auto& entry : std::filesystem::directory_iterator(boards))
                written.push_back(entry.path().filename().string());
        if (!c.pszBoard)
        {
            // Nothing was written, so there is no folder to clear before the next case.
            EXPECT_EQ(written, std::vector<std::string>{}) << "no board written";
            continue;
        }
        // Exactly one file is expected, so the unspecified order of the directory listing does not
        // matter.
        ASSERT_EQ(written, std::vector<std::string>{std::string(c.pszBoard) + ".txt"});
        EXPECT_EQ(Board(c.pszBoard), "leaderboard 1\nrow 1000 Time 61050\n") << "the player's team 0";
        // The screen's read of everyone's rows finds it: the board is one
        // the target lists (it refuses any other), the time ranked first.
        Handle<DataPageImpl> page = p.Page("PortalReadLeaderboard");
        // Asks as the winning player for all rows from rank 1, the path by which the time becomes
        // visible to a reader.
        page->MustSetUint64("GamerCode", 1000);
        page->MustSetText("Leaderboard", c.pszBoard);
        page->MustSetText("Filter", "All");
        page->MustSetUint32("StartRank", 1);
        Handle<GopherImpl> read = p.portal->Send(page);
        // Fatal, as are the size checks that follow, because the answer, its first row and its
        // first column are used directly afterwards.
        ASSERT_TRUE(p.PumpUntil([&] { return read->GetResult() != kResult_Pending; }));
        ASSERT_EQ(read->GetResult(), kResult_Success);
        ASSERT_EQ(read->GetLength(), 1u);
        // The page pointers are borrowed from the answer, so read and rows must stay alive while
        // they are used.
        const auto* pAnswer = static_cast<const DataPageImpl*>(read->GetAnswer(0).Get());
        const HandleVector<ObjectImpl> rows = pAnswer->MustGetVector("Rows");
        ASSERT_EQ(rows.GetTailSize(), 1u);
        const auto* pRow = static_cast<const DataPageImpl*>(rows[0].Get());
        EXPECT_EQ(pRow->MustGetUint32("Rank"), 1u);
        EXPECT_EQ(pRow->MustGetUint64("GamerCode"), 1000u);
        const HandleVector<ObjectImpl> columns = pRow->MustGetVector("Columns");
        ASSERT_EQ(columns.GetTailSize(), 1u);
        EXPECT_EQ(static_cast<const DataPageImpl*>(columns[0].Get())->MustGetSint64("Value"), 61050);
        // Empties the listing for the next case, which expects to find only its own file or none.
        std::filesystem::remove_all(boards);
    }
}
#endif

TEST_F(Keeper, AFailedReadEndsTheTurnAndAsksForTheFrontEndAStepLater)
{
    // The target's answer, the turn ender's signal before, and after.
    struct Case
    {
        const char* pszName;
        OnlineLocal::LeaderboardAnswer eAnswer;
        // The signal already on the turn ender when the read fails. An abort must survive, so the
        // keeper's "done" is given only where no signal was set.
        int32_t nSignal;
        int32_t nExpected;
    } const aCases[] = {
        {"failed", OnlineLocal::kLeaderboard_Failed, BaseFlowEnder::kSignal_None, BaseFlowEnder::kSignal_Done},
        {"failed while quitting", OnlineLocal::kLeaderboard_Failed, BaseFlowEnder::kSignal_Abort,
         BaseFlowEnder::kSignal_Abort},
        {"answered without the answer page", OnlineLocal::kLeaderboard_Empty, BaseFlowEnder::kSignal_None,
         BaseFlowEnder::kSignal_Done},
    };
    AddRival(0, true, 0);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // The signal of the previous case stays on the old ender, so each case starts with a new
        // one.
        Release(pEnder);
        pEnder = New<BaseTurnEnder>();
        pEnder->Signal(c.nSignal);
        // The previous case left the goal at the front end. Going back to the match and applying
        // it clears the pending change, without which the keeper would not ask for the front end
        // again.
        GameState::GetInstance()->Request(kGameState_InMatch);
        GameState::GetInstance()->Apply();
        Target().SetLeaderboardAnswer(c.eAnswer);
        services.pPortal = p.portal.Get();
        ScoreKeeper::SetMatchKind(ScoreKeeper::kMatchKind_Ranked);
        ScoreKeeper::Begin();
        StepUntil("AbortToFrontEnd");
        ASSERT_STREQ(ScoreKeeper::GetStepName(), "AbortToFrontEnd");
        // The failure itself lets the umpire go, before the turn ender is told anything.
        EXPECT_FALSE(ScoreKeeper::GetUmpire().IsValid()) << "released";
        // This step only signals the turn ender; the request for the front end follows in the next
        // one. The order gives the turn a step to end before the game state changes.
        Step();
        EXPECT_EQ(pEnder->GetSignal(), c.nExpected);
        EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_InMatch)) << "not yet";
        Step();
        EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_FrontEnd));
        EXPECT_FALSE(ScoreKeeper::IsRunning());
    }
    // A change already pending is left alone.
    Target().SetLeaderboardAnswer(OnlineLocal::kLeaderboard_Failed);
    // Requested but not applied, so a change to a state other than the front end is waiting when
    // the read fails.
    GameState::GetInstance()->Request(kGameState_Restart);
    ScoreKeeper::Begin();
    StepUntil("");
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_Restart));
}

TEST_F(Keeper, AnUnansweredReadTimesOutAfterThirtySecondsOfSteps)
{
    AddRival(0, true, 0);
    // The target accepts the read but gives no answer, so only the keeper's own time limit can end
    // the wait.
    Target().SetLeaderboardAnswer(OnlineLocal::kLeaderboard_Pending);
    ScoreKeeper::SetMatchKind(ScoreKeeper::kMatchKind_Ranked);
    ScoreKeeper::Begin();
    // Called directly, since Step would wait for an answer that never comes. This first update
    // sends the read and starts no count of its own in the sum below.
    ScoreKeeper::Update();
    ASSERT_TRUE(ScoreKeeper::IsAwaitingAnswer());
    // 30000 ms of 33 ms steps: the 910th step waiting reaches it.
    for (uint32_t i = 0; i < 909; ++i)
        ScoreKeeper::Update();
    EXPECT_STREQ(ScoreKeeper::GetStepName(), "ReadScores");
    ScoreKeeper::Update();
    EXPECT_STREQ(ScoreKeeper::GetStepName(), "AbortToFrontEnd") << "counted as failed";
    // A time-out takes the same way out as a failed read: the turn ender is signalled one step
    // later.
    ScoreKeeper::Update();
    EXPECT_EQ(pEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
}

// Answers as the platform might shape them, on forms of the test's own.
TEST(ScoreKeeperAnswers, AnyMissingFieldIsAFailedRead)
{
    // Works without the platform fixture: pages are made from these forms and put into a ticket
    // completed by hand. Each of the forms "NoNum", "NoRows", "RowBare" and "ColumnBare" lacks one
    // field that ReadScore needs.
    Handle<DataDictImpl> dict(new DataDictImpl);
    const std::string text = "forms = { Rows = { NumRows = kClassId_Uint32; Rows = kClassId_Vector; }\n"
                             "NoNum = { Rows = kClassId_Vector; }\n NoRows = { NumRows = kClassId_Uint32; }\n"
                             "Row = { Columns = kClassId_Vector; }\n RowBare = { GamerCode = kClassId_Uint64; }\n"
                             "Column = { Value = kClassId_Sint64; }\n ColumnBare = { ColumnName = kClassId_String; } }";
    Script::Datum* pForms = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "forms");
    ASSERT_NE(pForms, nullptr);
    // Accepts the loaded datum either as a table that holds "forms" or as the forms table itself.
    dict->LoadForms(pForms->Find("forms") ? pForms->Find("forms") : pForms, "test");
    pForms->Release();

    // An answer: its form, "NumRows", its row's form and its column's
    // form (none: no row or column), the column's value.
    struct Case
    {
        const char* pszName;
        const char* pszAnswer;
        // The count the answer claims, set apart from the rows it really holds. "two rows" claims
        // 2 but carries one, and "one row counted, none given" claims 1 and carries none.
        uint32_t uRows;
        const char* pszRow;
        const char* pszColumn;
        int64_t nValue;
        // Whether the read counts as answered. Odd contents such as a negative score or two rows
        // still count, with a score of 0 and a report; a missing field makes the read fail without
        // a report.
        bool bRead;
        int64_t nScore;
        const char* pszReport;
    } const aCases[] = {
        {"a row", "Rows", 1, "Row", "Column", 7, true, 7, nullptr},
        {"no row", "Rows", 0, nullptr, nullptr, 0, true, 0, nullptr},
        {"a negative score", "Rows", 1, "Row", "Column", -3, true, 0, "Score >= 0"},
        {"two rows", "Rows", 2, "Row", "Column", 7, true, 0, "NumRows == 0"},
        {"no answer", nullptr, 0, nullptr, nullptr, 0, false, 0, nullptr},
        {"no NumRows", "NoNum", 1, "Row", "Column", 7, false, 0, nullptr},
        {"no Rows", "NoRows", 1, nullptr, nullptr, 0, false, 0, nullptr},
        {"one row counted, none given", "Rows", 1, nullptr, nullptr, 0, false, 0, nullptr},
        {"no Columns", "Rows", 1, "RowBare", nullptr, 0, false, 0, nullptr},
        {"no column", "Rows", 1, "Row", nullptr, 0, false, 0, nullptr},
        {"no Value", "Rows", 1, "Row", "ColumnBare", 0, false, 0, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // Left empty in the case "no answer", although the ticket is completed as a success: the
        // result code alone does not make a read valid.
        HandleVector<ObjectImpl> answers;
        if (c.pszAnswer)
        {
            HandleVector<ObjectImpl> rows;
            if (c.pszRow)
            {
                HandleVector<ObjectImpl> columns;
                if (c.pszColumn)
                {
                    // The answer is built from the inside out: the column goes into the row, the
                    // row into the answer. The plain setters are used instead of the MustSet ones
                    // because some forms lack the very field being set.
                    Handle<DataPageImpl> column = dict->CreatePage(c.pszColumn);
                    column->SetSint64("Value", c.nValue);
                    columns.PushBack(Handle<ObjectImpl>(column.Get()));
                }
                Handle<DataPageImpl> row = dict->CreatePage(c.pszRow);
                row->SetVector("Columns", columns);
                rows.PushBack(Handle<ObjectImpl>(row.Get()));
            }
            Handle<DataPageImpl> answer = dict->CreatePage(c.pszAnswer);
            answer->SetUint32("NumRows", c.uRows);
            answer->SetVector("Rows", rows);
            answers.PushBack(Handle<ObjectImpl>(answer.Get()));
        }
        Handle<GopherImpl> ticket(new GopherImpl(1, 0));
        ticket->Complete(kResult_Success, answers);
        // Created after the pages are filled, so that only reports from ReadScore itself are
        // counted.
        AssertCatcher asserts;
        // Starts at a value no successful case expects, so a score of 0 must really have been
        // written.
        int64_t nScore = -1;
        EXPECT_EQ(ScoreKeeper::ReadScore(Gopher(ticket), nScore), c.bRead);
        if (c.bRead)
        {
            EXPECT_EQ(nScore, c.nScore);
        }
        EXPECT_EQ(asserts.Count(), c.pszReport ? 1u : 0u);
        if (c.pszReport)
        {
            EXPECT_TRUE(asserts.Saw(c.pszReport));
        }
    }
}

TEST_F(Keeper, LeaderboardNamesFollowTheRoundsGameType)
{
    struct Case
    {
        uint32_t uGameType;
        const char* pszWeekly;
        const char* pszMonthly;
        const char* pszReport;
    } const aCases[] = {
        {kRoundType_DeathMatch, "OnlineRankedDeathmatch_Weekly", "OnlineRankedDeathmatch_Monthly", nullptr},
        {kRoundType_Forts, "OnlineRankedForts_Weekly", "OnlineRankedForts_Monthly", nullptr},
        {kRoundType_Classic, "OnlineRankedClassic_Weekly", "OnlineRankedClassic_Monthly", nullptr},
        {kRoundType_Racing, "", "", "0 && \"kRoundType_? not handled\""},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.uGameType);
        // The name follows the game type of the current round, so the match is rebuilt for each
        // type.
        Destroy();
        Build(2, c.uGameType, true, "");
        Create();
        AssertCatcher asserts;
        EXPECT_STREQ(ScoreKeeper::GetRankedBoardName(false), c.pszWeekly);
        EXPECT_STREQ(ScoreKeeper::GetRankedBoardName(true), c.pszMonthly);
        // A racing round has no ranked board: each of the two calls gives an empty name and one
        // report, which makes two.
        EXPECT_EQ(asserts.Count(), c.pszReport ? 2u : 0u);
        if (c.pszReport)
        {
            EXPECT_TRUE(asserts.Saw(c.pszReport));
        }
    }
    // Outside a ranked network game the name is still made, and reported.
    const char* const pszRanked = "MatchSpec::GetIsNetworkGame() && FeOnlineCache::GetGameType() == kNetGame_Ranked";
    Destroy();
    Build(2, kRoundType_DeathMatch, true, "");
    Create();
    // Any type other than the ranked one would do; the match itself is still a network game.
    services.uGameType = 2;
    {
        AssertCatcher asserts;
        EXPECT_STREQ(ScoreKeeper::GetRankedBoardName(false), "OnlineRankedDeathmatch_Weekly");
        EXPECT_TRUE(asserts.Saw(pszRanked));
    }
    // Put back so that the next report can only come from the match not being a network game.
    services.uGameType = ScoreKeeperServices::kNetGame_Ranked;
    Destroy();
    Build(2, kRoundType_DeathMatch, false, "");
    Create();
    AssertCatcher asserts;
    // The name is ignored here, as only the report is of interest.
    ScoreKeeper::GetRankedBoardName(true);
    EXPECT_TRUE(asserts.Saw(pszRanked));
}

TEST(ScoreKeeperPages, FindInListAndPageCounts)
{
    const std::vector<uint32_t> list = {7, 3, 9, 3};
    EXPECT_EQ(ScoreKeeper::FindInList(list, 7), 0u);
    EXPECT_EQ(ScoreKeeper::FindInList(list, 3), 1u) << "the first";
    EXPECT_EQ(ScoreKeeper::FindInList(list, 9), 2u);
    // An absent value answers 0, the same as a find at the front, so the result alone does not
    // show whether the value is in the list.
    EXPECT_EQ(ScoreKeeper::FindInList(list, 4), 0u) << "absent";
    EXPECT_EQ(ScoreKeeper::FindInList({}, 4), 0u);
    struct
    {
        uint32_t uView;
        uint32_t uEntries;
        uint32_t uPages;
    } const aCases[] = {{1, 0, 0}, {1, 1, 1}, {1, 10, 1}, {1, 11, 2}, {1, 25, 3}, {2, 25, 1}, {7, 0, 1}};
    // View 1 puts ten entries on a page and rounds up: 10 entries need 1 page, 11 need 2 and 25
    // need 3, while no entries give 0 pages. Views 2 and 7 are expected to answer 1, the latter
    // even with no entries.
    for (const auto& c : aCases)
        EXPECT_EQ(ScoreKeeper::GetPageCount(c.uView, c.uEntries), c.uPages) << c.uView << " " << c.uEntries;
}
} // namespace ScoreKeeperTest
