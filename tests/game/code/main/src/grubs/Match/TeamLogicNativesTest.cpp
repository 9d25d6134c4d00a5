// The team, turn and round natives called from assembled scripts: good
// arguments, a team index equal to the number of teams, an unknown
// equipment name and no instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MatchFlowTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/Stats/StatsNatives.h"
#include "script/Script.h"
#include "script/ScriptToken.h"

using MatchFlowTest::BuildMatch;

namespace
{
// Each test assembles a few lines of script around one native, runs them, and compares what the
// script saw with the state of the match objects behind the native. The fixture builds two
// alliances of one team each, with two grubs per team, and installs the natives before any script
// runs. Call writes and runs the script and returns an Outcome; HookCases and ExpectFailure use it
// to run the same failure check over several team natives. Natives fail by stopping the script and
// leaving a report, so tests look at the done mark and the report text, not at a return code.
struct Outcome
{
    // True only if the script got past the native, because the mark is the last thing it stores.
    bool bDone;
    // Stays at 777, the value the script exports, when nothing was popped into Out.
    uint32_t uOut;
    std::string reports;
};

class TeamLogicNativesTest : public MatchFlowTest::Fixture
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Script::Init(), S_OK);
        MatchSpec::InstallFlowLinks(true);
        StatsNatives::Install(true);
        BuildMatch({{0}, {1}}, 2);
        Create();
        // The name of item 7, so that scripts, which use names, and the direct m_pTeams calls,
        // which use the index 7, reach the same item.
        m_Item = EquipEnum::GetEquipName(7);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. The pointer is still null in tests that made no ender.
        Release(m_pEnder);
        StatsNatives::Install(false);
        MatchSpec::InstallFlowLinks(false);
        Script::Term();
        MatchFlowTest::Fixture::TearDown();
    }
    // Calls the native with the pushed arguments (nArgs slots, the first an
    // output when bOut) and marks the script done after it: a failing
    // native ends the script before the mark.
    Outcome Call(const char* pszNative, const std::string& pushes, uint32_t nArgs, bool bOut)
    {
        // Every call restarts the script system, since each source is loaded as "n" and declares
        // Out and Done again. The natives installed in SetUp are not installed a second time.
        Script::Term();
        EXPECT_EQ(Script::Init(), S_OK);
        std::string source = std::string(".import ") + pszNative + "\n.export Out u:777\n.export Done b:0\n" + pushes +
                             "CallNative " + pszNative + "\n";
        // The output lies in the lowest slot, so the arguments above it are dropped first and the
        // value is then popped into Out. AddAmmo with 4 slots gives "SubSp 3" and "PopG Out";
        // GetTurnTime with 1 slot needs no SubSp. Without an output all nArgs slots are dropped.
        if (bOut)
            source += (nArgs > 1 ? "SubSp " + std::to_string(nArgs - 1) + "\n" : "") + "PopG Out\n";
        else if (nArgs > 0)
            source += "SubSp " + std::to_string(nArgs) + "\n";
        source += "PushTrue\nPopG Done\nHalt\n";
        EXPECT_EQ(ScriptTest::LoadSource("n", source), S_OK) << ScriptTest::AllReports();
        // Expected to be S_OK for failing natives too; their failure shows only in Done and the
        // reports.
        EXPECT_EQ(Script::Exec("n", nullptr), S_OK);
        Script::Pump();
        Outcome o{false, ScriptTest::GetU("Out"), ScriptTest::AllReports()};
        Script::FindGlobal(Script::Token::CalcHash("Done")).GetBool(&o.bDone);
        return o;
    }
    std::string Item(const std::string& name) const { return "PushT \"" + name + "\"\n"; }
    static std::string U(uint32_t u) { return "PushU " + std::to_string(u) + "\n"; }

    // Every team hook called with the team and the equipment name.
    struct HookCase
    {
        const char* pszNative;
        const char* pszHook;
        std::string pushes;
        // Counts the output slot as well as the arguments.
        uint32_t nArgs;
        bool bOut;
        // Marks the natives that look up an equipment name, so a test can pick just those.
        bool bEquipment;
    };
    // Pushes follow the order team, item, value, with a PushU0 in front where the native needs an
    // output slot. The team and the item come from the caller, so one table serves both the bad
    // team and the bad name.
    std::vector<HookCase> HookCases(uint32_t uTeam, const std::string& item) const
    {
        const std::string t = U(uTeam), e = Item(item);
        return {
            {"SetCoins", "ScriptSetCoinsHook", t + U(1), 2, false, false},
            {"SetAmmo", "ScriptSetAmmoHook", t + e + U(1), 3, false, true},
            {"AddAmmo", "ScriptAddAmmoHook", "PushU0\n" + t + e + U(1), 4, true, true},
            {"SubtractAmmo", "ScriptSubtractAmmoHook", "PushU0\n" + t + e + U(1), 4, true, true},
            {"GetAmmo", "ScriptGetAmmoHook", "PushU0\n" + t + e, 3, true, true},
            {"SetDelay", "ScriptSetDelayHook", t + e + U(1), 3, false, true},
            {"GetDelay", "ScriptGetDelayHook", "PushU0\n" + t + e, 3, true, true},
            {"SurrenderTeam", "ScriptSurrenderTeamHook", t, 1, false, false},
        };
    }
    // Needs both signs of failure: the script stopped at the native, and the text occurs somewhere
    // in the reports.
    void ExpectFailure(const HookCase& c, const std::string& text)
    {
        Outcome o = Call(c.pszNative, c.pushes, c.nArgs, c.bOut);
        EXPECT_FALSE(o.bDone) << c.pszNative;
        EXPECT_NE(o.reports.find(text), std::string::npos) << c.pszNative << "\n" << o.reports;
    }

    std::string m_Item;
    BaseTurnEnder* m_pEnder = nullptr;
};
} // namespace

TEST_F(TeamLogicNativesTest, TeamNativesWithGoodArguments)
{
    EXPECT_TRUE(Call("SetCoins", U(1) + U(25), 2, false).bDone);
    EXPECT_EQ(m_pTeams->GetCoins(1), 25);

    m_pTeams->SetAmmoFromScript(1, 7, 4);
    EXPECT_TRUE(Call("SetAmmo", U(1) + Item(m_Item) + U(12), 3, false).bDone);
    // The 12 from the script is capped at 9.
    EXPECT_EQ(m_pTeams->GetAmmo(1, 7), 9);

    // AddAmmo answers the count after the rule, not the sum.
    m_pTeams->SetAmmoFromScript(1, 7, 5);
    // 5 + 254 is 259, which would be 3 in a byte; the native has to answer the capped 9.
    Outcome o = Call("AddAmmo", "PushU0\n" + U(1) + Item(m_Item) + U(254), 4, true);
    EXPECT_TRUE(o.bDone) << o.reports;
    EXPECT_EQ(o.uOut, 9u);
    m_pTeams->SetAmmoFromScript(1, 7, 2);
    // Taking 3 from 2 stops at 0 and does not wrap.
    o = Call("SubtractAmmo", "PushU0\n" + U(1) + Item(m_Item) + U(3), 4, true);
    EXPECT_EQ(o.uOut, 0u);
    // 255 is exempt from the cap of 9 and must come back unchanged.
    m_pTeams->SetAmmoFromScript(0, 7, 255);
    EXPECT_EQ(Call("GetAmmo", "PushU0\n" + U(0) + Item(m_Item), 3, true).uOut, 255u);

    EXPECT_TRUE(Call("SetDelay", U(0) + Item(m_Item) + U(4), 3, false).bDone);
    EXPECT_EQ(m_pTeams->GetDelay(0, 7), 4);
    EXPECT_EQ(Call("GetDelay", "PushU0\n" + U(0) + Item(m_Item), 3, true).uOut, 4u);
    // A delay beyond a byte means never, not its low byte.
    EXPECT_TRUE(Call("SetDelay", U(0) + Item(m_Item) + U(300), 3, false).bDone);
    // The low byte of 300 is 44, which would be an ordinary delay that counts down.
    EXPECT_EQ(m_pTeams->GetDelay(0, 7), 255);

    EXPECT_TRUE(Call("SurrenderTeam", U(1), 1, false).bDone);
    EXPECT_TRUE(m_pTeams->HasSurrendered(1));
}

TEST_F(TeamLogicNativesTest, ATeamIndexEqualToTheTeamCountFails)
{
    // The match has teams 0 and 1, so 2 is the first index out of range and catches a bound check
    // that is off by one.
    for (const HookCase& c : HookCases(2, m_Item))
        ExpectFailure(c, std::string("TeamLogic::") + c.pszHook + " : *** FAILURE ***\n\t...invalid team index\n");
}

TEST_F(TeamLogicNativesTest, AnUnknownEquipmentNameFailsAndChangesNothing)
{
    std::vector<uint8_t> aBefore(m_pTeams->GetDataSize()), aAfter(m_pTeams->GetDataSize());
    // The whole saved state is compared byte by byte, so a change to any saved field of any team
    // is noticed, not just to the item's count.
    m_pTeams->SaveData(aBefore.data());
    // SetCoins and SurrenderTeam take no name. They would succeed for team 0 and alter the
    // snapshot, so they are left out.
    for (const HookCase& c : HookCases(0, "Bogus"))
        if (c.bEquipment)
            ExpectFailure(c, std::string(c.pszHook) + " : *** FAILURE ***\n\t...the identifier 'Bogus' is not a valid equipment name\n");
    m_pTeams->SaveData(aAfter.data());
    EXPECT_EQ(aBefore, aAfter);
}

TEST_F(TeamLogicNativesTest, WithoutInstancesTheThunksSaySo)
{
    Destroy();
    const struct
    {
        const char* pszNative;
        const char* pszThunk;
        const char* pszClass;
    } aCases[] = {
        {"SetCoins", "ScriptSetCoinsHookThunk", "TeamLogic"},
        {"SetAmmo", "ScriptSetAmmoHookThunk", "TeamLogic"},
        {"AddAmmo", "ScriptAddAmmoHookThunk", "TeamLogic"},
        {"SubtractAmmo", "ScriptSubtractAmmoHookThunk", "TeamLogic"},
        {"GetAmmo", "ScriptGetAmmoHookThunk", "TeamLogic"},
        {"SetDelay", "ScriptSetDelayHookThunk", "TeamLogic"},
        {"GetDelay", "ScriptGetDelayHookThunk", "TeamLogic"},
        {"SurrenderTeam", "ScriptSurrenderTeamHookThunk", "TeamLogic"},
        {"GetRoundTime", "ScriptGetRoundTimeHookThunk", "BaseRoundStats"},
        {"GetGameTurn", "ScriptGetGameTurnHookThunk", "BaseRoundStats"},
        {"GetTeamTurn", "ScriptGetTeamTurnHookThunk", "BaseRoundStats"},
        {"GetTurnTime", "ScriptGetTurnTimeHookThunk", "BaseTurnStats"},
        {"GetCurrentTeam", "ScriptGetCurrentTeamHookThunk", "BaseTurnStats"},
        {"GetCurrentGrub", "ScriptGetCurrentGrubHookThunk", "BaseTurnStats"},
        {"EnableDelayedEndOfTurn", "ScriptEnableDelayedEndOfTurnHookThunk", "BaseTurnStats"},
        {"DisableDelayedEndOfTurn", "ScriptDisableDelayedEndOfTurnHookThunk", "BaseTurnStats"},
        {"ForceEndTurn", "ScriptForceEndTurnHookThunk", "BaseTurnStats"},
    };
    // A turn ender alone does not make ForceEndTurn work.
    m_pEnder = New<BaseTurnEnder>();
    for (const auto& c : aCases)
    {
        // No arguments are pushed, even for natives that take some: the missing instance is what
        // must be reported. The thunk's text has no tab before the dots, unlike the hooks' own
        // reports.
        Outcome o = Call(c.pszNative, "", 0, false);
        EXPECT_FALSE(o.bDone) << c.pszNative;
        EXPECT_NE(o.reports.find(std::string(c.pszThunk) + " : *** FAILURE ***\n...there is no " + c.pszClass + " instance\n"),
                  std::string::npos)
            << c.pszNative << "\n"
            << o.reports;
    }
    // The ender exists, yet the failed ForceEndTurn must not have signalled it.
    EXPECT_EQ(m_pEnder->GetSignal(), 0);
}

TEST_F(TeamLogicNativesTest, TurnAndRoundQueries)
{
    const struct
    {
        uint32_t uMs;
        // Whole seconds plus one: 1999 ms gives 1 + 1 = 2, and 2000 ms gives 2 + 1 = 3.
        uint32_t uSeconds;
    } aTurnTimes[] = {{0, 1}, {1999, 2}, {2000, 3}, {45000, 46}};
    for (const auto& t : aTurnTimes)
    {
        m_pTurn->SetTurnTimeLeft(t.uMs);
        EXPECT_EQ(Call("GetTurnTime", "PushU0\n", 1, true).uOut, t.uSeconds) << t.uMs;
    }
    // Round time is cut to whole seconds with nothing added: 999 ms gives 0 and 61500 ms gives 61.
    m_pRound->SetRoundTimeLeft(999);
    EXPECT_EQ(Call("GetRoundTime", "PushU0\n", 1, true).uOut, 0u);
    m_pRound->SetRoundTimeLeft(61500);
    EXPECT_EQ(Call("GetRoundTime", "PushU0\n", 1, true).uOut, 61u);

    // The three advances reach team 0, team 1 and team 0's second grub, but only the first and
    // third turns are started. Turns are counted at the start, hence 2 for the game, 2 for team 0
    // and 0 for team 1.
    ASSERT_TRUE(m_pTeams->AdvanceTurn());
    m_pTeams->StartTeamTurn();
    ASSERT_TRUE(m_pTeams->AdvanceTurn());
    ASSERT_TRUE(m_pTeams->AdvanceTurn());
    m_pTeams->StartTeamTurn();
    EXPECT_EQ(Call("GetCurrentTeam", "PushU0\n", 1, true).uOut, 0u);
    EXPECT_EQ(Call("GetCurrentGrub", "PushU0\n", 1, true).uOut, 1u);
    EXPECT_EQ(Call("GetGameTurn", "PushU0\n", 1, true).uOut, 2u);
    EXPECT_EQ(Call("GetTeamTurn", "PushU0\n" + U(0), 2, true).uOut, 2u);
    EXPECT_EQ(Call("GetTeamTurn", "PushU0\n" + U(1), 2, true).uOut, 0u);
    // The report names the stats method that checks the index, not the script hook.
    Outcome o = Call("GetTeamTurn", "PushU0\n" + U(2), 2, true);
    EXPECT_FALSE(o.bDone);
    EXPECT_NE(o.reports.find("BaseRoundStats::GetNumTeamTurnsPlayed : *** FAILURE ***\n\t...invalid team index\n"), std::string::npos)
        << o.reports;
}

TEST_F(TeamLogicNativesTest, EndOfTurnControls)
{
    EXPECT_TRUE(Call("EnableDelayedEndOfTurn", "", 0, false).bDone);
    EXPECT_TRUE(m_pTurn->GetDelayedEndOfTurnEnabled());
    EXPECT_TRUE(Call("DisableDelayedEndOfTurn", "", 0, false).bDone);
    EXPECT_FALSE(m_pTurn->GetDelayedEndOfTurnEnabled());

    // Without a turn ender the native still succeeds and ends nothing.
    EXPECT_TRUE(Call("ForceEndTurn", "", 0, false).bDone);
    m_pEnder = New<BaseTurnEnder>();
    EXPECT_TRUE(Call("ForceEndTurn", "", 0, false).bDone);
    EXPECT_EQ(m_pEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    // An abort replaces the earlier done signal, but ForceEndTurn must not turn the abort back
    // into done.
    m_pEnder->Signal(BaseFlowEnder::kSignal_Abort);
    EXPECT_TRUE(Call("ForceEndTurn", "", 0, false).bDone);
    EXPECT_EQ(m_pEnder->GetSignal(), BaseFlowEnder::kSignal_Abort);
}

TEST_F(TeamLogicNativesTest, WindAndTheCurrentGrub)
{
    MatchSpec::ClearRoundWindPower(0);
    // A known value, to show that the next call changes the round's wind and leaves the turn's
    // alone.
    m_pTurn->SetWind(0.5f);
    EXPECT_TRUE(Call("SetWind", Item("RightToLeft") + Item("Power4") + "PushFalse\n", 3, false).bDone);
    EXPECT_EQ(m_pRound->GetWindDirection(), 2u);
    EXPECT_EQ(m_pRound->GetWindPower(), 4u);
    EXPECT_EQ(m_pTurn->GetWind(), 0.5f);
    MatchSpec::SetRoundWindEnabled(0, true);
    // The name is matched without regard to case. Power 2 of 4 from left to right is +0.5.
    EXPECT_TRUE(Call("SetWind", Item("lefttoright") + Item("Power2") + "PushTrue\n", 3, false).bDone);
    EXPECT_EQ(m_pTurn->GetWind(), 0.5f);
    EXPECT_TRUE(Call("SetWind", Item("RightToLeft") + Item("Power3") + "PushTrue\n", 3, false).bDone);
    // Right to left is negative: power 3 of 4 gives -0.75.
    EXPECT_EQ(m_pTurn->GetWind(), -0.75f);

    // Between turns no grub is current; during a turn only the current one.
    const std::string kIsCurrent = ".import IsCurrentGrub\n.export A b:1\n.export B b:0\n"
                                   "PushTrue\nPushU 1\nPushU 1\nCallNative IsCurrentGrub\nSubSp 2\nPopG A\n"
                                   "PushFalse\nPushU 1\nPushU 0\nCallNative IsCurrentGrub\nSubSp 2\nPopG B\nHalt\n";
    // The ASSERT macros return from this lambda only, not from the test.
    auto Ask = [&](bool* pA, bool* pB) {
        Script::Term();
        ASSERT_EQ(Script::Init(), S_OK);
        ASSERT_EQ(ScriptTest::LoadSource("c", kIsCurrent), S_OK) << ScriptTest::AllReports();
        ASSERT_EQ(Script::Exec("c", nullptr), S_OK);
        Script::Pump();
        Script::FindGlobal(Script::Token::CalcHash("A")).GetBool(pA);
        Script::FindGlobal(Script::Token::CalcHash("B")).GetBool(pB);
    };
    // Both start as true, so an Ask that stops early fails the checks for false below.
    bool bA = true, bB = true;
    // An index that matches no team stands for the time between turns.
    m_pTurn->SetTeamIndex(~0u);
    Ask(&bA, &bB);
    EXPECT_FALSE(bA);
    EXPECT_FALSE(bB);
    // A asks about team 1's grub 1, the current one; B changes one of the two numbers to 0 and
    // must stay false.
    MakeCurrent(1, 1);
    Ask(&bA, &bB);
    EXPECT_TRUE(bA);
    EXPECT_FALSE(bB);
}
