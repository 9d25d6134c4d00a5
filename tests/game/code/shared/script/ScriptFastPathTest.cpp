// The machine's fast paths against its general path: every program here is
// run both ways and must leave the same reports, the same machines and the
// same state hash after every pump. The programs aim at the places where a
// fast path has to hand over to the general one: operands of other kinds
// (mixed, texts, uninitialised), faults, missing operand words, the stack
// growing, the code end reached as the count runs out, natives that
// unwind or stop the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ScriptModuleSupport.h"
#include "script/Script.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptReport.h"
#include "script/ScriptVmach.h"
#include "xapp/TaskManager.h"

namespace
{
class ScriptFastPathTest : public ScriptTest::HostFixture
{
protected:
    void TearDown() override
    {
        Script::Vmach::SetFastPaths(true);
        ScriptTest::HostFixture::TearDown();
    }

    // Halt becomes Yield then Halt, so that a machine's stack and statics
    // are still in the state hash when the pump ends.
    static std::string Parked(std::string src)
    {
        for (size_t n = src.find("Halt\n"); n != std::string::npos; n = src.find("Halt\n", n + 11))
            src.replace(n, 5, "Yield\nHalt\n");
        return src;
    }

    // What one way of running leaves: after each pump the state hash, the
    // machine count and the new reports.
    std::string RunOneWay(bool bFast, const std::vector<std::string>& modules, uint32_t nPumps)
    {
        Script::Vmach::SetFastPaths(bFast);
        Restart();
        QorSeedLogicRand(7);
        std::string out, name;
        for (size_t i = 0; i < modules.size(); ++i)
        {
            name = "m" + std::to_string(i);
            if (ScriptTest::LoadSource(name.c_str(), Parked(modules[i])) != S_OK)
                return "load failed: " + ScriptTest::AllReports();
        }
        uint32_t nFibre = 0;
        EXPECT_EQ(Script::Exec(name.c_str(), &nFibre), S_OK);
        uint32_t nReports = Script::GetReportCount();
        for (uint32_t n = 0; n < nPumps; ++n)
        {
            Script::Pump();
            uint8_t aDigest[24];
            Script::HashState(aDigest);
            char szLine[80];
            std::snprintf(szLine, sizeof(szLine), "pump %u: %u machines, hash %02x%02x%02x%02x%02x%02x%02x%02x\n", n,
                          Script::GetMachineCount(), aDigest[0], aDigest[1], aDigest[2], aDigest[3], aDigest[4], aDigest[5],
                          aDigest[6], aDigest[7]);
            out += szLine;
            for (; nReports < Script::GetReportCount(); ++nReports)
                out += static_cast<const char*>(Script::GetReportLine(nReports));
        }
        return out;
    }

    // The last module runs as the fibre; the others are loaded first.
    void ExpectSameBothWays(const std::vector<std::string>& modules, uint32_t nPumps = 1)
    {
        std::string general = RunOneWay(false, modules, nPumps);
        std::string fast = RunOneWay(true, modules, nPumps);
        EXPECT_EQ(fast, general) << modules.back();
    }
};

// Every operator instruction over operands of each kind, in every pairing,
// and with its operands missing.
TEST_F(ScriptFastPathTest, OperatorsOverEveryPairingOfKinds)
{
    const char* const apszValues[] = {
        "PushTrue", "PushU 7", "PushU 4294967295", "PushS -1", "PushS -2147483648", "PushF -1.5", "PushF 2.5", "PushT \"5\"",
        "AddSp 1", // an uninitialised value
    };
    uint32_t nCount = 0;
    const Script::OpcodeInfo* pTable = Script::GetOpcodeTable(&nCount);
    uint32_t nRuns = 0;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        const Script::OpcodeInfo& info = pTable[i];
        if (info.nOpcode < Script::kOp_NotB)
            continue;
        const std::string op = info.pszName;
        // Nothing above the frame, or one operand only: the general path
        // reports the underflow.
        ExpectSameBothWays({".export Out none\nEnterBp\n" + op + "\nPopG Out\nHalt\n"});
        ExpectSameBothWays({".export Out none\nPushU 7\n" + op + "\nPopG Out\nHalt\n"});
        for (const char* pszLeft : apszValues)
            for (const char* pszRight : apszValues)
            {
                std::string src = ".export Out none\n" + std::string(pszLeft) + "\n" + pszRight + "\n" + op + "\nPopG Out\nHalt\n";
                std::string general = RunOneWay(false, {src}, 1);
                std::string fast = RunOneWay(true, {src}, 1);
                ASSERT_EQ(fast, general) << op << " " << pszLeft << " " << pszRight;
                ++nRuns;
            }
    }
    EXPECT_GT(nRuns, 6000u);
}

TEST_F(ScriptFastPathTest, StackAndDataInstructions)
{
    const char* const apszPrograms[] = {
        // Statics holding texts next to numbers, both ways round.
        ".static t:\"abc\"\n.static u:5\nPushSsr 0\nPushSsr 1\nPopSsr 0\nPopSsr 1\nPushSsr 1\nPushSsr 0\nHalt\n",
        // A copied text must hold its buffer: copies are dropped and a new
        // text of the same size is allocated after them.
        (".static t:\"abc\"\nPushSsr 0\nSubSp 1\nPushSsr 0\nSubSp 1\nPushSsr 0\nSubSp 1\nPushSsr 0\nSubSp 1\nPushT \"zzz\"\nPushSsr 0\n"
         "Halt\n"),
        ".static u:5\nPushSsr 1\nHalt\n",
        ".static u:5\nPushU 1\nPopSsr 3\nHalt\n",
        ".static u:5\nPopSsr 0\nHalt\n",
        // Frame slots: copies, stores, a store into the top slot itself,
        // offsets outside the frame, a text slot.
        "PushU 1\nPushT \"x\"\nEnterBp\nPushBp -2\nPushBp -3\nPopBp -2\nPopBp -3\nPushU 9\nPopBp 0\nPushS 4\nPushBp 0\nHalt\n",
        "EnterBp\nPushU 1\nPopBp 0\nPushBp 0\nHalt\n",
        "PushU 1\nEnterBp\nPushBp 1\nHalt\n",
        "PushU 1\nEnterBp\nPushBp -5\nHalt\n",
        "PushU 1\nEnterBp\nPushU 2\nPopBp 1\nHalt\n",
        "PushU 1\nEnterBp\nPopBp -2\nHalt\n",
        // Globals: numbers, a text, a native that is no value.
        ".export G u:3\n.export T t:\"hi\"\nPushG G\nPushG T\nPopG G\nPopG T\nPushG G\nPushU 1\nPopG G\nHalt\n",
        ".import Sleep\nPushG Sleep\nHalt\n",
        ".export G u:3\nPopG G\nHalt\n",
        // Constants: a float word that is not finite, the stack growing
        // past its first block.
        ".word 57\n.word 0x7F800000\nHalt\n",
        "PushU0\nPushU0\nAddSp 3\nSubSp 5\nSubSp 1\nHalt\n",
    };
    for (const char* pszProgram : apszPrograms)
        ExpectSameBothWays({pszProgram});

    std::string grow = ".export Out none\n";
    for (int i = 0; i < 130; ++i)
        grow += i % 2 ? "PushU 3\n" : "PushS1\nPushF1\nSubSp 1\nSubSp 1\nPushU 2\n";
    for (int i = 0; i < 129; ++i)
        grow += "AddU\n";
    ExpectSameBothWays({grow + "PopG Out\nHalt\n"});

    // A global imported from another module is a reference.
    ExpectSameBothWays({".export Shared u:40\nHalt\n", ".depend \"m0\"\n.import Shared\nPushG Shared\nPushU 2\nAddU\nPopG Shared\nPushG "
                                                       "Shared\nHalt\n"});
}

TEST_F(ScriptFastPathTest, BranchesAndTheCodeEnd)
{
    const char* const apszPrograms[] = {
        // Conditions of other kinds than bool.
        ".export C u:0\nPushF 1\nPushF 2\nLtF\nBrt yes\nHalt\nyes:\nPushU 5\nBrt two\nHalt\ntwo:\nPushT \"no\"\nBrf three\nHalt\nthree:\n"
        "PushU 1\nPopG C\nHalt\n",
        ".export C u:0\nPushTrue\nBrf a\nPushU 1\nPopG C\na:\nPushFalse\nBrf b\nHalt\nb:\nPushFalse\nBrt c\nPushG C\nPushU 2\n"
        "AddU\nPopG C\nc:\nPushTrue\nBrt d\nHalt\nd:\nPushG C\nPushU 4\nAddU\nPopG C\nHalt\n",
        // A comparison followed by a branch whose destination, operand word
        // or condition kind stops them running as one.
        "PushU 1\nPushU 2\nLtU\nBrt #900\nHalt\n",
        "PushU 1\nPushU 2\nLtU\nBrf #900\nHalt\n",
        "PushS 1\nPushS 2\nGtS\nBrt #8\n",
        "PushF 1\nPushF 2\nLeF\n.word 13\n",
        "PushF 1\nPushF 2\nLtF\nBrf x\nHalt\nx:\nPushU 1\nHalt\n",
        "PushU 1\nPushS 2\nLt\nBrt x\nHalt\nx:\nPushU 1\nHalt\n",
        "AddSp 1\nBrt x\nx:\nHalt\n",
        "Brf x\nx:\nHalt\n",
        "PushTrue\nBrt #900\nHalt\n",
        "PushFalse\nBrt #900\nHalt\n",
        "Bru #900\n",
        // Jumps to the code end, and instructions whose operand word is
        // missing.
        "PushTrue\nBrt #3\n",
        "Bru #2\n",
        "Nop\n",
        ".word 45\n",
        ".word 63\n",
        ".word 11\n",
        ".word 13\n",
        ".word 21\n",
        ".word 61\n",
        ".word 87\n",
    };
    for (const char* pszProgram : apszPrograms)
        ExpectSameBothWays({pszProgram});

    // The code end reached with the count running out at the same moment,
    // one instruction before, and one after; and a count ending inside an
    // atomic section.
    for (int nNops : {997, 998, 999, 1000})
    {
        std::string src;
        for (int i = 0; i < nNops; ++i)
            src += "Nop\n";
        ExpectSameBothWays({src + "PushU0\n"}, 3);
    }
    // A comparison as the last instruction of the count, its branch the
    // first of the next run; and inside an atomic section past the count.
    for (int nNops : {996, 997, 998})
    {
        std::string src = ".export C u:0\n";
        for (int i = 0; i < nNops; ++i)
            src += "Nop\n";
        ExpectSameBothWays({src + "PushU 1\nPushU 2\nLtU\nBrf done\nPushG C\nIncU\nPopG C\ndone:\nYield\nBru done\n"}, 3);
        ExpectSameBothWays({src + "EnterAtomic\nPushU 1\nPushU 2\nGeU\nBrt done\nPushG C\nIncU\nPopG C\ndone:\nLeaveAtomic\nYield\n"
                                  "Bru done\n"},
                           3);
    }
    ExpectSameBothWays({".export C u:0\nEnterAtomic\nloop:\nPushG C\nIncU\nPopG C\nPushG C\nPushU 700\nLtU\nBrt loop\nLeaveAtomic\nYield\n"
                        "PushU 1\nPopG C\nloop2:\nPushU 1\nPushG C\nAddU\nPopG C\nBru loop2\n"},
                       4);
}

TEST_F(ScriptFastPathTest, NativesThatUnwindSleepOrStopTheMachine)
{
    const char* const apszPrograms[] = {
        ".import Throw\n.export C u:0\nEnterEp handler\nPushU 5\nCallNative Throw\nHalt\nhandler:\nPushU 2\nPopG C\nHalt\n",
        ".import Throw\nPushU 5\nCallNative Throw\nHalt\n",
        ".import Sleep\n.export C u:0\nloop:\nPushU 66\nCallNative Sleep\nSubSp 1\nPushG C\nIncU\nPopG C\nBru loop\n",
        ".import Rand\n.export Out none\nPushU0\nPushU 1000\nCallNative Rand\nSubSp 1\nPopG Out\nHalt\n",
        // The first fibre kills itself from inside a native.
        ".import KillFibre\n.export C u:0\nPushU 1\nCallNative KillFibre\nPushU 1\nPopG C\nHalt\n",
        ".import Sleep\nCallNative Sleep\nHalt\n",
        ".export G u:1\nCallNative G\nHalt\n",
    };
    for (const char* pszProgram : apszPrograms)
        ExpectSameBothWays({pszProgram}, 4);
}
TEST_F(ScriptFastPathTest, CallsFramesAndFusedRuns)
{
    const std::string fib = "fib:\nEnterBp\nPushBp -3\nPushU 2\nLtU\nBrf rec\nLeaveBp\nRet\nrec:\nPushBp -3\nDecU\nCall fib\n"
                            "PushBp -3\nPushU 2\nSubU\nCall fib\nAddU\nPopBp -3\nLeaveBp\nRet\n";
    std::string deep = "PushU0\n";
    for (int i = 0; i < 61; ++i)
        deep += "PushU 1\n";
    const std::vector<std::string> programs = {
        // Recursion whose frames and returns cross the count many times.
        ".static u:0\nPushU 12\nCall fib\nPopSsr 0\nHalt\n" + fib,
        // Calls and returns to places outside the code or at its end,
        // return addresses of other kinds, returns with no frame value.
        "Call #900\nHalt\n",
        "Call #2\n",
        "PushS 3\nRet\nHalt\n",
        "PushT \"2\"\nRet\nHalt\n",
        "PushU 900\nRet\n",
        "EnterBp\nRet\n",
        "PushU 3\nRet\n",
        // Frames: none to leave, a broken or text saved base, texts and
        // numbers left in the frame, a frame left inside an exception block.
        "LeaveBp\nHalt\n",
        "EnterBp\nPushU 99\nPopBp -1\nLeaveBp\nHalt\n",
        "EnterBp\nPushT \"0\"\nPopBp -1\nLeaveBp\nHalt\n",
        ".static none\nPushU 4\nEnterBp\nPushT \"abc\"\nPushF 2\nPushT \"de\"\nPushSsr 0\nLeaveBp\nPushT \"xyz\"\nHalt\n",
        "EnterBp\nEnterEp h\nLeaveBp\nHalt\nh:\nHalt\n",
        "EnterBp\nEnterBp\nEnterBp\nLeaveBp\nLeaveBp\nLeaveBp\nLeaveBp\nHalt\n",
        // Frames and calls made as the stack fills its first block.
        deep + "EnterBp\nEnterBp\nEnterBp\nLeaveBp\nLeaveBp\nLeaveBp\nHalt\n",
        deep + "PushU 1\nCall f\nHalt\nf:\nEnterBp\nLeaveBp\nRet\n",
        // Counting loops on statics and frame slots of both kinds.
        ".static u:0\nloop:\nPushSsr 0\nPushU 2500\nLtU\nBrf done\nPushSsr 0\nIncU\nPopSsr 0\nBru loop\ndone:\nHalt\n",
        ".static s:10\nloop:\nPushSsr 0\nPushS -2000\nGtS\nBrf done\nPushSsr 0\nDecS\nPopSsr 0\nBru loop\ndone:\nHalt\n",
        "PushU 3000\nEnterBp\nloop:\nPushBp -2\nPushU0\nNeU\nBrf done\nPushBp -2\nDecU\nPopBp -2\nBru loop\ndone:\nHalt\n",
        "PushS -5\nEnterBp\nloop:\nPushBp -2\nPushS 1200\nLeS\nBrt body\nHalt\nbody:\nPushBp -2\nIncS\nPopBp -2\nBru loop\n",
        // Every comparison and both branches on each kind.
        ".export C u:0\n.static u:5\n.static s:-5\nPushSsr 0\nPushU 5\nEqU\nBrf a\nPushG C\nIncU\nPopG C\na:\nPushSsr 0\nPushU 4\nGeU\nBrt b\n"
        "Halt\nb:\nPushSsr 0\nPushU 6\nGtU\nBrt c\nPushSsr 1\nPushS -5\nLeS\nBrf c\nPushSsr 1\nPushS -4\nNeS\nBrf c\nPushSsr 1\nPushS -6\n"
        "LtS\nBrt c\nPushSsr 1\nPushS -5\nEqS\nBrf c\nPushSsr 1\nPushS -9\nGeS\nBrf c\nPushG C\nIncU\nPopG C\nc:\nHalt\n",
        // Steps that overflow, sources of other kinds, a destination other
        // than the source, slots outside the frame.
        ".static u:4294967295\nPushSsr 0\nIncU\nPopSsr 0\nHalt\n",
        ".static u:0\nPushSsr 0\nDecU\nPopSsr 0\nHalt\n",
        ".static s:2147483647\nPushSsr 0\nIncS\nPopSsr 0\nHalt\n",
        ".static s:-2147483648\nPushSsr 0\nDecS\nPopSsr 0\nHalt\n",
        "PushU 4294967295\nEnterBp\nPushBp -2\nIncU\nPopBp -2\nHalt\n",
        "PushS -2147483648\nEnterBp\nPushBp -2\nDecS\nPopBp -2\nHalt\n",
        ".static f:1.5\n.static t:\"7\"\nPushSsr 0\nIncU\nPopSsr 0\nPushSsr 1\nIncU\nPopSsr 1\nPushSsr 1\nPushU 7\nEqU\nBrt x\nx:\nHalt\n",
        ".static u:1\n.static u:1\nPushSsr 0\nIncU\nPopSsr 1\nHalt\n",
        ".static u:1\nPushSsr 3\nIncU\nPopSsr 3\nHalt\n",
        ".static u:1\nPushSsr 3\nPushU 1\nLtU\nBrt x\nx:\nHalt\n",
        "EnterBp\nPushBp 0\nIncU\nPopBp 0\nHalt\n",
        "PushU 1\nEnterBp\nPushBp -9\nPushU 1\nLtU\nBrt x\nx:\nHalt\n",
        "PushF 1\nEnterBp\nPushBp -2\nPushU 1\nLtU\nBrt x\nx:\nHalt\n",
        // A fused comparison whose branch leaves the code, and one jumped
        // into at its second instruction.
        ".static u:1\nPushSsr 0\nPushU 2\nLtU\nBrt #900\nHalt\n",
        ".static u:1\nBru mid\nPushSsr 0\nmid:\nPushU 2\nLtU\nBrt x\nx:\nHalt\n",
        // A step whose jump back leaves the code or lands on its end.
        ".static u:1\nPushSsr 0\nIncU\nPopSsr 0\nBru #900\nHalt\n",
        "PushU 1\nEnterBp\nPushBp -2\nDecU\nPopBp -2\nBru end\nend:\n",
        // A step jumping back to the test of another slot, and to its own
        // test with room for the step's push but not the test's two.
        ".static u:0\n.static u:0\nloop:\nPushSsr 0\nPushU 50\nLtU\nBrf done\nPushSsr 0\nIncU\nPopSsr 0\nPushSsr 1\nIncU\nPopSsr 1\n"
        "Bru loop\ndone:\nHalt\n",
        ".static u:0\n" + deep + "PushU 1\nBru step\nloop:\nPushSsr 0\nPushU 3\nLtU\nBrf done\nstep:\nPushSsr 0\nIncU\nPopSsr 0\nBru loop\n"
        "done:\nHalt\n",
        // Fused runs with the stack full, and inside an atomic section
        // running past the count.
        ".static u:1\n" + deep + "PushU 1\nPushSsr 0\nPushU 2\nLtU\nBrt x\nx:\nPushSsr 0\nIncU\nPopSsr 0\nHalt\n",
        ".static u:1\n" + deep + "PushU 1\nPushU 1\nPushSsr 0\nIncU\nPopSsr 0\nHalt\n",
        ".static u:0\nEnterAtomic\nloop:\nPushSsr 0\nIncU\nPopSsr 0\nPushSsr 0\nPushU 1500\nLtU\nBrt loop\nLeaveAtomic\nYield\nHalt\n",
    };
    for (const std::string& program : programs)
        ExpectSameBothWays({program}, 4);

    // A fused run cut by the end of the count at each of its instructions.
    for (int nNops = 986; nNops < 1000; ++nNops)
    {
        std::string src = ".static u:0\n.static u:0\n";
        for (int i = 0; i < nNops; ++i)
            src += "Nop\n";
        ExpectSameBothWays({src + "loop:\nPushSsr 0\nPushU 3\nLtU\nBrf done\nPushSsr 0\nIncU\nPopSsr 0\nBru loop\ndone:\nPushU 9\nEnterBp\n"
                                  "PushBp -2\nDecU\nPopBp -2\nHalt\n"},
                           3);
        ExpectSameBothWays({src + "PushU 5\nCall f\nHalt\nf:\nEnterBp\nPushBp -3\nPushU 1\nSubU\nPopBp -3\nLeaveBp\nRet\n"}, 3);
    }
}
} // namespace
