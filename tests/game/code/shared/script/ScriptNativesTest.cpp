// The native table and its calling convention, and the control and system
// natives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ScriptModuleSupport.h"
#include "script/Script.h"
#include "script/ScriptNatives.h"
#include "script/ScriptStore.h"
#include "script/ScriptToken.h"
#include "xapp/TaskManager.h"

namespace
{
using ScriptTest::AllReports;
using ScriptTest::GetU;
using ScriptTest::LoadSource;

// Assembles small listings, runs each one as the module "n" in a fresh script system, and judges
// the native calls in it from outside. A program shows a result by popping it into an exported
// global, while a refused call shows up as text in the report spool and as a machine count of
// zero. Run restarts the system first, so globals and reports have to be read before the next Run.
// State that the natives reach outside the script system, such as the game state link and the
// logic random seed, is set up by the tests themselves.
class ScriptNativesTest : public ScriptTest::HostFixture
{
protected:
    // Runs a one-shot program to its end.
    void Run(const std::string& source)
    {
        // Without the restart, reports of an earlier program would still be in the spool, and a
        // search for a message could match the wrong run.
        Restart();
        // A failed ASSERT leaves Run but not the test that called it, so the reports are printed
        // here, where the cause is still known.
        ASSERT_EQ(LoadSource("n", source), S_OK) << AllReports();
        ASSERT_EQ(Script::Exec("n", nullptr), S_OK);
        // Pump is called once, so a listing has to reach Halt or fail within that single call.
        Script::Pump();
    }
};

TEST_F(ScriptNativesTest, TheTableHoldsEightyDistinctNativesAndTheBuiltInGlobals)
{
    // Two natives with the same key would fall together in the set, so its size checks the number
    // of natives and their distinctness at once.
    std::set<uint32_t> keys;
    for (uint32_t i = 0; i < Script::kNativeCount; ++i)
    {
        keys.insert(Script::GetNativeKey(i));
        EXPECT_TRUE(Script::GetStore()->Find(Script::GetNativeKey(i))->Is(Script::Value::kType_Trap)) << Script::GetNativeName(i);
    }
    EXPECT_EQ(keys.size(), 80u);
    // The 80 native keys leave five other entries, three of which are read by key below. A new
    // native changes both numbers, a new built-in global just this one.
    EXPECT_EQ(Script::GetStore()->GetCount(), 85u);
    const char* pszText = nullptr;
    EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("LastEquip")).GetText(&pszText), S_OK);
    EXPECT_STREQ(pszText, "Nothing");
    EXPECT_EQ(Script::FindGlobal(Script::kDefaultTextKey).GetText(&pszText), S_OK);
    EXPECT_STREQ(pszText, "default");
    // Starts as the opposite of the expected value, so a getter that wrote nothing would be
    // noticed.
    bool b = true;
    EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("DelayNextTurn")).GetBool(&b), S_OK);
    EXPECT_FALSE(b);
    // Looking up an unknown key is no error: it yields a value of type none.
    EXPECT_EQ(Script::FindGlobal(0x12345678).GetType(), Script::Value::kType_None);
    // Registration starts again after a shut-down.
    Restart();
    // The same count after Term and Init shows that entries are neither lost nor registered twice.
    EXPECT_EQ(Script::GetStore()->GetCount(), 85u);
}

TEST_F(ScriptNativesTest, OutputsAreWrittenIntoTheSlotsTheScriptPushed)
{
    // The output slot is pushed first and the argument above it. SubSp 1 drops the argument, which
    // leaves the written output on top for PopG. Both exports start as the opposite of what is
    // expected, so a native that left its slot alone could not pass by way of an unchanged global.
    Run(".import TestFibre\n.export Alive b:0\n.export Dead b:1\n"
        "PushFalse\nPushU 1\nCallNative TestFibre\nSubSp 1\nPopG Alive\n"
        "PushTrue\nPushU 77\nCallNative TestFibre\nSubSp 1\nPopG Dead\nHalt\n");
    bool bAlive = false, bDead = true;
    Script::FindGlobal(Script::Token::CalcHash("Alive")).GetBool(&bAlive);
    Script::FindGlobal(Script::Token::CalcHash("Dead")).GetBool(&bDead);
    EXPECT_TRUE(bAlive);
    EXPECT_FALSE(bDead);
}

TEST_F(ScriptNativesTest, ANativeRefusesACallWithoutItsArgumentSlots)
{
    // Nothing is pushed before the call, so the one slot Sleep needs is missing.
    Run(".import Sleep\nCallNative Sleep\nHalt\n");
    EXPECT_NE(AllReports().find("ScriptSleepHook : *** FAILURE ***\n\t...expects 1 arguments on the stack\n"), std::string::npos);
    EXPECT_EQ(Script::GetMachineCount(), 0u);
    // Inside a frame the caller's values below the frame base do not count.
    Run(".import Sleep\nPushU 5\nEnterBp\nCallNative Sleep\nHalt\n");
    // The 5 lies on the stack, but EnterBp starts a frame above it, so the native counts zero
    // arguments. The first program's report went with the restart, so this match comes from the
    // second program.
    EXPECT_NE(AllReports().find("expects 1 arguments"), std::string::npos);
}

TEST_F(ScriptNativesTest, FailuresOfNativesStopTheCaller)
{
    // Pairs a program with a fragment its report must contain. GetGrubHealth and ForceEndTurn are
    // called with nothing pushed and still have to name the absent manager. The GameStateSet row
    // relies on no link being set, which is why the test that sets one clears it again.
    struct Case
    {
        const char* pszSource;
        const char* pszMessage;
    } cases[] = {
        {".import MakeFibre\nPushU0\nPushT \"nothing\"\nCallNative MakeFibre\nHalt\n", "the script 'nothing' has not been loaded"},
        {".import KillFibre\nPushU 99\nCallNative KillFibre\nHalt\n", "\t...from 'n'\n"},
        {".import Sleep\nPushT \"soon\"\nCallNative Sleep\nHalt\n", "cannot convert 'soon'"},
        {".import Print\nPushT \"hi\"\nCallNative Print\nHalt\n",
         "ScriptPrintTextHookThunk : *** FAILURE ***\n...there is no CameraMan instance\n"},
        {".import GetGrubHealth\nCallNative GetGrubHealth\nHalt\n",
         "ScriptGetGrubHealthHookThunk : *** FAILURE ***\n...there is no GrubMan instance\n"},
        {".import ForceEndTurn\nCallNative ForceEndTurn\nHalt\n", "there is no BaseTurnStats instance"},
        {".import GameStateSet\nPushT \"kGameState_Exit\"\nCallNative GameStateSet\nHalt\n",
         "ScriptGameStateHook : *** FAILURE ***\n\t...there is no game state instance\n"},
    };
    for (const Case& c : cases)
    {
        Run(c.pszSource);
        EXPECT_EQ(Script::GetMachineCount(), 0u) << c.pszSource;
        EXPECT_NE(AllReports().find(c.pszMessage), std::string::npos) << c.pszSource << "\n" << AllReports();
    }
}

// Until its manager exists, a native tells the script author which entry
// needs which manager.
TEST_F(ScriptNativesTest, StandInsNameTheirEntryAndTheirManager)
{
    // The reported entry name can't be built from the script name, so both are spelled out:
    // HideGrub reports as ScriptHideGrubGrubHookThunk, and SpawnRandomPayloads has no "Script" in
    // front.
    const struct
    {
        const char* pszNative;
        const char* pszEntry;
        const char* pszManager;
    } aCases[] = {
        {"MatchSpecSave", "ScriptMatchSpecSaveHookThunk", "MatchSpec"},
        {"SpawnRandomPayloads", "SpawnRandomPayloadsHookThunk", "PayloadMan"},
        {"SpawnWater", "ScriptSpawnWaterHookThunk", "DynamicWaterMan"},
        {"HideGrub", "ScriptHideGrubGrubHookThunk", "GrubMan"},
        {"SetAIGrubPreferredTarget", "ScriptSetGrubPreferredTargetHookThunk", "AIMan"},
        {"GetAmmo", "ScriptGetAmmoHookThunk", "TeamLogic"},
        {"ForceEquip", "ScriptForceEquipHookThunk", "GrubMan"},
        {"StartColourAndVolumeFade", "ScriptStartColourAndVolumeFadeThunk", "FadeMan"},
        {"StopFade", "ScriptStopFadeThunk", "FadeMan"},
        {"Subtitle", "ScriptSubtitleHookThunk", "HudMan"},
        {"PlayNarration", "ScriptPlayNarrationHookThunk", "SoundMan"},
        {"CheckPhysicsObject", "ScriptCheckPhysicsObjectHookThunk", "SceneryMan"},
        {"ForceWin", "ScriptForceWinHookThunk", "BaseRoundEnder"},
        {"GetRoundTime", "ScriptGetRoundTimeHookThunk", "BaseRoundStats"},
        {"GetTeamTurn", "ScriptGetTeamTurnHookThunk", "BaseRoundStats"},
        {"EnableDelayedEndOfTurn", "ScriptEnableDelayedEndOfTurnHookThunk", "BaseTurnStats"},
        {"PlayUnskippableScene", "ScriptPlayUnskippableSceneThunk", "DirectorService"},
        {"DisableAllGameplayInput", "ScriptDisableAllGameplayInputHookThunk", "UserMan"},
    };
    for (const auto& c : aCases)
    {
        // No arguments are pushed for any row, so the expected message also shows that the missing
        // manager is reported ahead of missing arguments.
        Run(std::string(".import ") + c.pszNative + "\nCallNative " + c.pszNative + "\nHalt\n");
        EXPECT_EQ(Script::GetMachineCount(), 0u) << c.pszNative;
        EXPECT_NE(AllReports().find(std::string(c.pszEntry) + " : *** FAILURE ***\n...there is no " + c.pszManager + " instance\n"),
                  std::string::npos)
            << c.pszNative << "\n"
            << AllReports();
    }
}

// The wind, the current grub and the camera rectangle have bodies of their
// own: with no round running they read their arguments and succeed.
TEST_F(ScriptNativesTest, WindCurrentGrubAndCameraRectSucceedWithoutARound)
{
    // SetWind has three arguments and no output. The other two calls get a PushTrue as output slot
    // below their arguments, and SubSp removes just the arguments, two and four. Done is stored
    // last, so it turns true only if every call before it succeeded.
    Run(".import SetWind\n.import IsCurrentGrub\n.import IsCameraInRect\n.export Current b:1\n.export InRect b:1\n.export Done b:0\n"
        "PushT \"lefttoright\"\nPushT \"Power3\"\nPushTrue\nCallNative SetWind\nSubSp 3\n"
        "PushTrue\nPushU 0\nPushU 0\nCallNative IsCurrentGrub\nSubSp 2\nPopG Current\n"
        "PushTrue\nPushF -100.0\nPushF 100.0\nPushF 100.0\nPushF -100.0\nCallNative IsCameraInRect\nSubSp 4\nPopG InRect\n"
        "PushTrue\nPopG Done\nHalt\n");
    bool bCurrent = true, bInRect = true, bDone = false;
    Script::FindGlobal(Script::Token::CalcHash("Current")).GetBool(&bCurrent);
    Script::FindGlobal(Script::Token::CalcHash("InRect")).GetBool(&bInRect);
    Script::FindGlobal(Script::Token::CalcHash("Done")).GetBool(&bDone);
    EXPECT_TRUE(bDone) << AllReports();
    EXPECT_FALSE(bCurrent);
    EXPECT_FALSE(bInRect);
    EXPECT_EQ(AllReports(), "");
    // A wind outside the fixed names fails the caller.
    Run(".import SetWind\nPushT \"Sideways\"\nPushT \"Power1\"\nPushFalse\nCallNative SetWind\nHalt\n");
    // Each of the two programs has one name that is to be refused, the direction here and the
    // power in the next, so each message is tied to its own argument.
    EXPECT_NE(AllReports().find("ScriptSetWindHook : *** FAILURE ***\n\t...the identifier 'Sideways' is not a wind direction\n"),
              std::string::npos)
        << AllReports();
    Run(".import SetWind\nPushT \"Random\"\nPushT \"Power5\"\nPushFalse\nCallNative SetWind\nHalt\n");
    EXPECT_NE(AllReports().find("'Power5' is not a wind power"), std::string::npos) << AllReports();
}

TEST_F(ScriptNativesTest, GameStateRequestsFollowTheGoalRules)
{
    uint32_t nGoal = 4;
    bool bPending = false;
    // The link points at the two locals, and the native writes its request through it. It is set
    // once although every request restarts the script system, so it has to outlive Term and Init.
    Script::GameStateLink link = {&nGoal, &bPending};
    Script::SetGameStateLink(&link);
    auto request = [&](const char* pszState) {
        Run(std::string(".import GameStateSet\nPushT \"") + pszState + "\"\nCallNative GameStateSet\nSubSp 1\nHalt\n");
    };
    request("kGameState_InMatch");
    EXPECT_EQ(nGoal, 4u);
    EXPECT_FALSE(bPending);
    // The lower-case spelling must be accepted, so state names are matched without regard to case.
    request("kgamestate_frontend");
    EXPECT_EQ(nGoal, 3u);
    EXPECT_TRUE(bPending);
    request("kGameState_Exit");
    EXPECT_EQ(nGoal, 6u);
    // Cleared by hand because the earlier requests left it true; otherwise the check after the
    // Boot request would prove nothing. That request raises the flag but leaves the goal at 6.
    bPending = false;
    request("kGameState_Boot");
    EXPECT_EQ(nGoal, 6u);
    EXPECT_TRUE(bPending);
    request("kGameState_Nowhere");
    EXPECT_NE(AllReports().find("ScriptGameStateHook : *** FAILURE ***\n\t...'kGameState_Nowhere' is not a valid game state\n"),
              std::string::npos);
    // The link holds addresses of locals of this test, so it must be gone before they are.
    Script::SetGameStateLink(nullptr);
}

TEST_F(ScriptNativesTest, RandomDrawsComeFromTheLogicStream)
{
    // Rand takes its upper bound as argument and stays below it, so a bound of 1 can only give 0.
    // FRand takes no argument and fills its slot with a value from 0 up to but not including 1.
    // The exports One and Unit start at 9 and 2.0, outside those ranges, so a draw that was not
    // stored fails the test.
    const char* pszDraws = ".import Rand\n.import FRand\n.export One u:9\n.export Any u:0\n.export Unit f:2.0\n"
                           "PushU0\nPushU 1\nCallNative Rand\nSubSp 1\nPopG One\n"
                           "PushU0\nPushU 1000\nCallNative Rand\nSubSp 1\nPopG Any\n"
                           "PushF0\nCallNative FRand\nPopG Unit\nHalt\n";
    // Seeding has to come before Run, because the draws are made inside it. "Any" is the second
    // draw in both runs, so equal seeds must give it equal values.
    QorSeedLogicRand(99);
    Run(pszDraws);
    EXPECT_EQ(GetU("One"), 0u);
    uint32_t nAny = GetU("Any");
    EXPECT_LT(nAny, 1000u);
    float f = 2.0f;
    Script::FindGlobal(Script::Token::CalcHash("Unit")).GetFloat(&f);
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
    // The same seed gives the same draws.
    QorSeedLogicRand(99);
    Run(pszDraws);
    EXPECT_EQ(GetU("Any"), nAny);
}

TEST_F(ScriptNativesTest, NoOperationAndDynamicWaterDoNothing)
{
    Run(".import NoOperation\n.import EnableDynamicWater\n.export C u:0\n"
        "CallNative NoOperation\nCallNative EnableDynamicWater\nPushU 1\nPopG C\nHalt\n");
    // C is stored after both calls, so 1 shows that neither stopped the program.
    EXPECT_EQ(GetU("C"), 1u);
    EXPECT_EQ(AllReports(), "");
}
} // namespace
