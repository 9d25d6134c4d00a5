// The game state machine: requests, applies, locks and observers, and the
// scripts' requests reaching the same instance.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/framework/GameState.h"
#include "support/AssertCatcher.h"

namespace
{
std::string* g_pCalls = nullptr;
void NoteA(void* pContext)
{
    *g_pCalls += static_cast<const char*>(pContext);
}
void NoteB(void* pContext)
{
    *g_pCalls += std::string("B") + static_cast<const char*>(pContext);
}

// Runs the steps on a fresh machine and answers what they logged: "R<n>"
// requests n, "A" applies, "L"/"U" lock and unlock, "O<c>" adds NoteA with
// context c (logs "+index"), "P<c>" adds NoteB, "X" removes NoteA (logs
// "-index"). Observer calls log their context.
std::string RunSteps(GameState& state, const std::string& steps)
{
    static const char* const kContexts[] = {"a", "b", "c", "d", "e", "f"};
    std::string log;
    g_pCalls = &log;
    std::istringstream in(steps);
    std::string step;
    while (in >> step)
    {
        char c = step[0];
        if (c == 'R')
            state.Request(static_cast<uint32_t>(std::stoul(step.substr(1))));
        else if (c == 'A')
            state.Apply();
        else if (c == 'L')
            state.Lock();
        else if (c == 'U')
            state.Unlock();
        else if (c == 'O' || c == 'P')
        {
            void* pContext = const_cast<char*>(kContexts[step[1] - 'a']);
            log += "+" + std::to_string(state.AddObserver(c == 'O' ? NoteA : NoteB, pContext));
        }
        else if (c == 'X')
            log += "-" + std::to_string(state.RemoveObserver(NoteA));
        log += " ";
    }
    g_pCalls = nullptr;
    return log;
}
} // namespace

TEST(GameStateTest, RequestsAppliesLocksAndObserversFollowTheirRules)
{
    struct Case
    {
        const char* pszSteps;
        uint32_t nCurrent, nGoal;
        bool bPending;
        const char* pszLog;    // what the steps logged, a space after each step
        const char* pszReport; // the assertion expected, or ""
    } cases[] = {
        // A fresh machine: boot, heading for attract, pending.
        {"", kGameState_Boot, kGameState_Attract, true, "", ""},
        // Asking for the goal again is no new request.
        {"A R1", kGameState_Attract, kGameState_Attract, false, "  ", ""},
        {"R4", kGameState_Boot, kGameState_InMatch, true, " ", ""},
        // Exit is final, but a later request is still noted as pending.
        {"A R6 A R3", kGameState_Exit, kGameState_Exit, true, "    ", ""},
        {"R6 R3", kGameState_Boot, kGameState_Exit, true, "  ", ""},
        // Applying without a change clears pending and calls nobody.
        {"A Oa A", kGameState_Attract, kGameState_Attract, false, " +0  ", ""},
        // A change calls every observer in the order of the array.
        {"Oa Pb R3 A", kGameState_FrontEnd, kGameState_FrontEnd, false, "+0 +1  aBb ", ""},
        // Applying while locked is reported and done anyway.
        {"L A", kGameState_Attract, kGameState_Attract, false, "  ", "m_StateLocks == 0"},
        {"L U A", kGameState_Attract, kGameState_Attract, false, "   ", ""},
        {"U", kGameState_Boot, kGameState_Attract, true, " ", "m_StateLocks >= 0"},
        // One callback, two contexts: two entries; removal takes the later
        // one first, then the earlier, then finds none.
        {"Oa Ob Oa X X X", kGameState_Boot, kGameState_Attract, true, "+0 +1 +0 -1 -0 --1 ", ""},
        // A sixth observer is reported and not stored.
        {"Oa Ob Oc Od Oe Of R3 A", kGameState_FrontEnd, kGameState_FrontEnd, false, "+0 +1 +2 +3 +4 +-1  abcde ",
         "m_ObserverCount != sizeof(m_ObserverArray) / sizeof(m_ObserverArray[0])"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszSteps);
        GameState state;
        AssertCatcher asserts;
        std::string log = RunSteps(state, c.pszSteps);
        EXPECT_EQ(state.GetCurrent(), c.nCurrent);
        EXPECT_EQ(state.GetGoal(), c.nGoal);
        EXPECT_EQ(state.IsPending(), c.bPending);
        EXPECT_EQ(log, c.pszLog);
        if (*c.pszReport)
        {
            EXPECT_TRUE(asserts.Saw(c.pszReport));
        }
        else
        {
            EXPECT_EQ(asserts.Count(), 0u);
        }
        EXPECT_LE(state.GetObserverCount(), GameState::kMaxObservers);
    }
}

TEST(GameStateTest, NamesOfTheSevenStatesAndOfAnyOtherValue)
{
    const char* const kNames[] = {"kGameState_Boot",     "kGameState_Attract", "kGameState_TrcCheck",
                                  "kGameState_FrontEnd", "kGameState_InMatch", "kGameState_Restart",
                                  "kGameState_Exit"};
    AssertCatcher asserts;
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_STREQ(GameState::GetName(i), kNames[i]);
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_STREQ(GameState::GetName(7), "[INVALID GAMESTATE]");
    EXPECT_STREQ(GameState::GetName(0xFFFFFFFFu), "[INVALID GAMESTATE]");
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(asserts.Saw("false"));
}

namespace
{
class GameStateScriptTest : public ScriptTest::HostFixture
{
protected:
    void Request(const std::string& state)
    {
        Restart();
        ASSERT_EQ(ScriptTest::LoadSource("s", ".import GameStateSet\nPushT \"" + state +
                                                  "\"\nCallNative GameStateSet\nSubSp 1\nHalt\n"),
                  S_OK)
            << ScriptTest::AllReports();
        ASSERT_EQ(Script::Exec("s", nullptr), S_OK);
        Script::Pump();
    }
};
} // namespace

// The native writes the goal and pending fields of the one instance, by the
// same rule as Request; a local machine published in its place shows the
// exit rule without making the program's own instance exit.
TEST_F(GameStateScriptTest, TheScriptNativeRequestsOnTheOneInstance)
{
    GameState* pGlobal = GameState::GetInstance();
    ASSERT_NE(pGlobal, nullptr);
    pGlobal->Request(kGameState_InMatch);
    pGlobal->Apply();
    Request("KGAMESTATE_inmatch");
    EXPECT_FALSE(pGlobal->IsPending());
    Request("kgamestate_FrontEnd");
    EXPECT_EQ(pGlobal->GetGoal(), static_cast<uint32_t>(kGameState_FrontEnd));
    EXPECT_TRUE(pGlobal->IsPending());

    GameState local;
    local.PublishToScripts();
    Request("kGameState_Exit");
    Request("kGameState_FrontEnd");
    EXPECT_EQ(local.GetGoal(), static_cast<uint32_t>(kGameState_Exit));
    EXPECT_TRUE(local.IsPending());
    EXPECT_EQ(pGlobal->GetGoal(), static_cast<uint32_t>(kGameState_FrontEnd));

    Request("kGameState_Nowhere");
    EXPECT_NE(ScriptTest::AllReports().find(
                  "ScriptGameStateHook : *** FAILURE ***\n\t...'kGameState_Nowhere' is not a valid game state\n"),
              std::string::npos);
    GameState::WithdrawFromScripts();
    Request("kGameState_Boot");
    EXPECT_NE(
        ScriptTest::AllReports().find("ScriptGameStateHook : *** FAILURE ***\n\t...there is no game state instance\n"),
        std::string::npos);
    EXPECT_EQ(local.GetGoal(), static_cast<uint32_t>(kGameState_Exit));
    pGlobal->PublishToScripts();
    pGlobal->Apply();
}
