// The machine's execution loop and its control instructions, run as
// fibres through the host.
#include <gtest/gtest.h>

#include <string>

#include "ScriptModuleSupport.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "script/ScriptVmach.h"

namespace
{
using ScriptTest::AllReports;
using ScriptTest::GetU;
using ScriptTest::LoadSource;

class ScriptVmachTest : public ScriptTest::HostFixture
{
protected:
    uint32_t Start(const std::string& source)
    {
        EXPECT_EQ(LoadSource("m", source), S_OK) << AllReports();
        uint32_t nFibre = 0;
        EXPECT_EQ(Script::Exec("m", &nFibre), S_OK);
        return nFibre;
    }
};

TEST_F(ScriptVmachTest, EachFibreRunsAThousandInstructionsPerPump)
{
    Start(".export C u:0\nloop:\nPushG C\nIncU\nPopG C\nBru loop\n");
    Script::Pump();
    EXPECT_EQ(GetU("C"), 250u);
    Script::Pump();
    EXPECT_EQ(GetU("C"), 500u);
}

TEST_F(ScriptVmachTest, YieldEndsTheRun)
{
    Start(".export C u:0\nPushU 1\nPopG C\nYield\nPushU 2\nPopG C\nHalt\n");
    Script::Pump();
    EXPECT_EQ(GetU("C"), 1u);
    Script::Pump();
    EXPECT_EQ(GetU("C"), 2u);
    EXPECT_EQ(Script::GetMachineCount(), 0u);
}

TEST_F(ScriptVmachTest, AtomicSectionRunsPastTheBudgetAndTheRunEndsWhenItIsLeft)
{
    std::string src = ".export C u:0\n";
    for (int i = 0; i < 999; ++i)
        src += "Nop\n";
    // Entered with one instruction left in the count.
    src += "EnterAtomic\nPushU 1\nPopG C\nYield\nLeaveAtomic\nPushU 2\nPopG C\nHalt\n";
    Start(src);
    Script::Pump();
    EXPECT_EQ(GetU("C"), 1u);
    Script::Pump();
    EXPECT_EQ(GetU("C"), 2u);
}

TEST_F(ScriptVmachTest, FaultsEndTheMachineWithTheirMessage)
{
    struct Case
    {
        const char* pszSource;
        const char* pszMessage;
    } cases[] = {
        {".word 0\n", "invalid op code in script"},
        {".word 2\n", "invalid op code in script"},
        {".word 5\n", "invalid op code in script"},
        {".word 207\n", "invalid op code in script"},
        {".word 241\n", "invalid op code in script"},
        {".word 262\n", "invalid op code in script"},
        {"LeaveAtomic\nHalt\n", "Script::Vmach::LeaveAtomic : *** FAILURE ***\n\t...not inside an atomic section\n"},
        {"PushU 3\nRet\n", "Script::Vmach::Exec : *** FAILURE ***\n\t...instruction pointer is outside of the code segment\n"},
        {"PushU 4\nRet\n", "Script::Vmach::Ret : *** FAILURE ***\n\t...invalid destination address for return\n"},
        {"Nop\n", "instruction pointer is outside of the code segment"},
        {"PushT #0\nHalt\n", "Script::Vmach::PushT : *** FAILURE ***\n\t...inline buffer offset out of range\n"},
        {"PushSsr 0\nHalt\n", "Script::Vmach::PushSsr : *** FAILURE ***\n\t...static segment relative offset out of range\n"},
        {"PopSsr 0\nHalt\n", "Script::Vmach::PopSsr : *** FAILURE ***\n\t...static segment relative offset out of range\n"},
        {"PushS #5\nPushG #0\nHalt\n", "operand is not a bound global"},
        {"PushU 1\n", "instruction pointer is outside of the code segment"},
        {"PushU\n", "missing operand"},
        {"Throw\nHalt\n", "exception block"},
    };
    for (const Case& c : cases)
    {
        Restart();
        std::string src = c.pszSource;
        if (src == "PushU\n")
            src = ".word 45\n"; // an operand word past the code end
        ASSERT_EQ(LoadSource("m", src), S_OK) << c.pszSource;
        ASSERT_EQ(Script::Exec("m", nullptr), S_OK);
        Script::Pump();
        EXPECT_EQ(Script::GetMachineCount(), 0u) << c.pszSource;
        std::string reports = AllReports();
        if (std::string(c.pszMessage) == "missing operand")
        {
            EXPECT_NE(reports.find("instruction pointer is outside of the code segment"), std::string::npos) << reports;
        }
        else
            EXPECT_NE(reports.find(c.pszMessage), std::string::npos) << c.pszSource << "\n" << reports;
        EXPECT_NE(reports.find("\t...from 'm'\n"), std::string::npos) << c.pszSource;
    }
}

TEST_F(ScriptVmachTest, AnAtomicSectionThatNeverEndsFailsTheMachine)
{
    Start("EnterAtomic\nloop:\nBru loop\n");
    Script::Pump();
    EXPECT_EQ(Script::GetMachineCount(), 0u);
    EXPECT_NE(AllReports().find("Script::Vmach::Exec : *** FAILURE ***\n\t...atomic section runs too long\n"), std::string::npos);
}

// The instructions an atomic section may run past the count are the host's
// to set: the machine runs exactly that many more, then fails. A new
// start of the host brings the default back.
TEST_F(ScriptVmachTest, AnAtomicSectionRunsTheSetOverrunAndNoMore)
{
    EXPECT_EQ(Script::Vmach::GetAtomicOverrun(), Script::Vmach::kDefaultAtomicOverrun);
    struct Case
    {
        uint32_t nOverrun;
        uint32_t nCount; // the loop's passes: 1000 + overrun instructions, 4 a pass, the first entering
    } cases[] = {{4000, 1250}, {4003, 1250}, {4004, 1251}, {400000, 100250}};
    for (const Case& c : cases)
    {
        Restart();
        EXPECT_EQ(Script::Vmach::GetAtomicOverrun(), Script::Vmach::kDefaultAtomicOverrun);
        Script::Vmach::SetAtomicOverrun(c.nOverrun);
        Start(".export C u:0\nEnterAtomic\nloop:\nPushG C\nIncU\nPopG C\nBru loop\n");
        Script::Pump();
        EXPECT_EQ(Script::GetMachineCount(), 0u) << c.nOverrun;
        EXPECT_EQ(GetU("C"), c.nCount) << c.nOverrun;
        EXPECT_NE(AllReports().find("Script::Vmach::Exec : *** FAILURE ***\n\t...atomic section runs too long\n"),
                  std::string::npos);
    }
}

// An instruction that clears a deep stack counts one instruction for every
// 64 slots it clears, against the pump's count and an atomic section's
// overrun alike: a loop that makes and drops a million slots a pass cannot
// hold the machine for seconds. Frames the scripts make (fewer than 64
// slots) count as one instruction, as they always have.
TEST_F(ScriptVmachTest, ClearingADeepStackCountsAsTheWorkItDoes)
{
    struct Case
    {
        const char* pszDrop; // how the pass drops its slots
        uint32_t nSlots;
        bool bAtomic;
        uint32_t nPasses; // passes counted after one pump
    } cases[] = {
        // 6 instructions a pass: 166 passes and 4 instructions of the next.
        {"SubSp", 63, false, 166},
        // One more for the 64 slots cleared: 143 passes of 7 from 1,000.
        {"SubSp", 64, false, 143},
        // 1,024 for 65,536 slots: the count runs out in the first pass.
        {"SubSp", 65536, false, 0},
        // A frame left the fast way counts alike (at the next pass's
        // AddSp): 7 instructions a pass, then 1,024 more.
        {"LeaveBp", 65536, false, 1},
        // In an atomic section the same work runs out the overrun of 8,192
        // in the ninth pass (1,030 a pass past the count; without the
        // clearing counted, about 1,530 passes of 6).
        {"SubSp", 65536, true, 8},
    };
    for (const Case& c : cases)
    {
        Restart();
        SCOPED_TRACE(std::string(c.pszDrop) + " " + std::to_string(c.nSlots) + (c.bAtomic ? " atomic" : ""));
        Script::Vmach::SetAtomicOverrun(8192);
        const std::string slots = std::to_string(c.nSlots);
        std::string src = ".export C u:0\n";
        src += c.bAtomic ? "EnterAtomic\n" : "";
        if (std::string(c.pszDrop) == "LeaveBp")
            src += "loop:\nEnterBp\nAddSp " + slots + "\nLeaveBp\nPushG C\nIncU\nPopG C\nBru loop\n";
        else
            src += "loop:\nAddSp " + slots + "\nSubSp " + slots + "\nPushG C\nIncU\nPopG C\nBru loop\n";
        Start(src);
        Script::Pump();
        EXPECT_EQ(GetU("C"), c.nPasses);
        if (c.bAtomic)
        {
            EXPECT_EQ(Script::GetMachineCount(), 0u);
            EXPECT_NE(AllReports().find("Script::Vmach::Exec : *** FAILURE ***\n\t...atomic section runs too long\n"),
                      std::string::npos);
        }
        else
            EXPECT_EQ(Script::GetMachineCount(), 1u);
    }
}

TEST_F(ScriptVmachTest, HaltInsideAnAtomicSectionEndsTheRun)
{
    Start("EnterAtomic\nHalt\n");
    Script::Pump();
    EXPECT_EQ(Script::GetMachineCount(), 0u);
    EXPECT_EQ(AllReports(), "");
}

TEST_F(ScriptVmachTest, BreakDoesNothingWithoutATracerAndCallsOne)
{
    Start("Break\nBreak\nHalt\n");
    static int s_nBreaks;
    s_nBreaks = 0;
    Script::Pump();
    EXPECT_EQ(s_nBreaks, 0);
    Script::Vmach::SetTracer([](Script::Vmach&) { ++s_nBreaks; });
    Start("Break\nBreak\nHalt\n");
    Script::Pump();
    Script::Vmach::SetTracer(nullptr);
    EXPECT_EQ(s_nBreaks, 2);
}

TEST_F(ScriptVmachTest, CallsReturnAndFramesHoldArguments)
{
    // f(x) = x * 2 through a call, the argument read from the frame.
    Start(".export R s:0\nPushS 21\nCall double\nSubSp 1\nHalt\n"
          "double:\nEnterBp\nPushBp #-3\nPushS 2\nMulS\nPopG R\nLeaveBp\nRet\n");
    Script::Pump();
    int32_t n = 0;
    EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("R")).GetSint(&n), S_OK);
    EXPECT_EQ(n, 42) << AllReports();
}

TEST_F(ScriptVmachTest, ThrowsAndAbortingNativesUnwindToTheHandler)
{
    const char* apszThrowers[] = {"Throw\n", "CallNative Throw\n"};
    for (const char* pszThrow : apszThrowers)
    {
        Restart();
        Start(std::string(".import Throw\n.export C u:0\n.export Depth u:0\n"
                          "EnterEp handler\nPushU 5\nPushU 6\n") +
              pszThrow +
              "PushU 1\nPopG C\nHalt\n"
              "handler:\nPushU 2\nPopG C\nHalt\n");
        Script::Pump();
        EXPECT_EQ(GetU("C"), 2u) << pszThrow << AllReports();
    }
    EXPECT_NE(AllReports().find("ScriptThrowHook : +++ WARNING +++\n\t...throwing an exception\n"), std::string::npos);
    // A protected block left normally continues at its operand.
    Restart();
    Start(".export C u:0\nEnterEp handler\nPushU 7\nSubSp 1\nLeaveEp after\nhandler:\nPushU 2\nPopG C\nHalt\n"
          "after:\nPushU 3\nPopG C\nHalt\n");
    Script::Pump();
    EXPECT_EQ(GetU("C"), 3u) << AllReports();
}

TEST_F(ScriptVmachTest, EventHandlersRunToCompletionAndLeaveTheMainCodeWhereItWas)
{
    Start(".export Count u:0\n.export Main u:0\n.event OnEnterTurn onturn\n.event OnEnterTurn onturn\n"
          "loop:\nPushG Main\nIncU\nPopG Main\nYield\nBru loop\n"
          "onturn:\nPushG Count\nIncU\nPopG Count\nHalt\n");
    Script::Pump();
    EXPECT_EQ(GetU("Main"), 1u);
    EXPECT_EQ(Script::Call("OnEnterTurn"), S_OK);
    EXPECT_EQ(GetU("Count"), 2u);
    EXPECT_EQ(Script::Call("OnLeaveTurn"), S_OK);
    EXPECT_EQ(GetU("Count"), 2u);
    Script::Pump();
    EXPECT_EQ(GetU("Main"), 2u);
    EXPECT_EQ(Script::GetMachineCount(), 1u);
}

TEST_F(ScriptVmachTest, AFailingHandlerIsLoggedAndTheMachineGoesOn)
{
    Start(".export Main u:0\n.event OnZoomIn bad\nloop:\nPushG Main\nIncU\nPopG Main\nYield\nBru loop\nbad:\nPushU 0\nDecU\nHalt\n");
    Script::Call("OnZoomIn");
    EXPECT_NE(AllReports().find("unsigned underflow on decrement"), std::string::npos);
    EXPECT_NE(AllReports().find("\t...from 'm'\n"), std::string::npos);
    Script::Pump();
    EXPECT_EQ(GetU("Main"), 1u);
}
} // namespace
