// The operator instructions: the generated table of checked integer and
// float cases, and the typed and generic forms' own rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ScriptModuleSupport.h"
#include "script/Script.h"
#include "script/ScriptReport.h"
#include "script/ScriptToken.h"
#include "support/TestPaths.h"
#include "xbase/XDebug.h"

namespace
{
using ScriptTest::AllReports;

// Turns an operator and its operands into a short listing, runs it, and renders the outcome as one
// tagged string such as "s:-2" or "fail:signed overflow on add". Type, value and failure message
// are thus compared in a single string comparison. Operands are written in the same notation and
// become push instructions through Push, while Canonical brings expected floats into the form that
// Run prints. The cases come partly from a generated data file and partly from tables in the
// tests, which cover mixed types, text and the limits of the integer ranges.
class ScriptOperatorTest : public ScriptTest::HostFixture
{
protected:
    // Runs "left; right; op; PopSsr 0; Halt" as a fibre, then reads static
    // 0 through an exported copy: the program ends by storing it in the
    // export "Out".
    std::string Run(const std::string& op, const std::string& left, const std::string& right)
    {
        // Drops the previous "op" module and its reports, so a message found below belongs to this
        // run.
        Restart();
        // The right operand is pushed last and lies on top. Out starts as none, so a program that
        // stops before PopG can't leave a plausible number behind.
        std::string src = ".export Out none\n" + left + "\n" + right + "\n" + op + "\nPopG Out\nHalt\n";
        if (ScriptTest::LoadSource("op", src) != S_OK)
            return "load failed";
        uint32_t nFibre = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a string.
        EXPECT_EQ(Script::Exec("op", &nFibre), S_OK);
        Script::Pump();
        std::string reports = AllReports();
        // Failure is looked for before the value. The first line starting with a tab and three
        // dots holds the reason: skipping those four characters and stopping at the line end turns
        // "\t...signed overflow on divide\n" into "fail:signed overflow on divide".
        size_t nAt = reports.find("\t...");
        if (nAt != std::string::npos)
        {
            size_t nEnd = reports.find('\n', nAt);
            return "fail:" + reports.substr(nAt + 4, nEnd - nAt - 4);
        }
        Script::Value v = Script::FindGlobal(Script::Token::CalcHash("Out"));
        char sz[64];
        uint32_t u = 0;
        int32_t s = 0;
        float f = 0;
        bool b = false;
        // The stored type picks the tag before a getter runs, so a signed 5 and an unsigned 5
        // remain different results.
        if (v.Is(Script::Value::kType_Uint) && XSUCCEEDED(v.GetUint(&u)))
            return "u:" + std::to_string(u);
        if (v.Is(Script::Value::kType_Sint) && XSUCCEEDED(v.GetSint(&s)))
            return "s:" + std::to_string(s);
        if (v.Is(Script::Value::kType_Float) && XSUCCEEDED(v.GetFloat(&f)))
        {
            // Nine significant digits are enough to tell any two different floats apart.
            std::snprintf(sz, sizeof(sz), "f:%.9g", static_cast<double>(f));
            return sz;
        }
        if (v.Is(Script::Value::kType_Bool) && XSUCCEEDED(v.GetBool(&b)))
            return b ? "b:1" : "b:0";
        // Reached for none and for text, which no expected result uses.
        return "other";
    }

    static std::string Push(const std::string& value)
    {
        // The first letter gives the type and the value starts after the colon. Text keeps its
        // quotes in the notation: t:"abc" has 7 characters, so 3 are skipped and 7 - 4 = 3 are
        // taken, giving abc.
        switch (value[0])
        {
        case 'u': return "PushU " + value.substr(2);
        case 's': return "PushS " + value.substr(2);
        case 'f': return "PushF " + value.substr(2);
        case 'b': return value.substr(2) == "1" ? "PushTrue" : "PushFalse";
        default: return "PushT \"" + value.substr(3, value.size() - 4) + "\"";
        }
    }

    static std::string Canonical(const std::string& expected)
    {
        if (expected.rfind("f:", 0) != 0)
            return expected;
        // The decimal text is rounded to a float and printed the way Run does it, so "f:0.1"
        // becomes "f:0.100000001" on both sides.
        char sz[64];
        std::snprintf(sz, sizeof(sz), "f:%.9g", static_cast<double>(std::strtof(expected.c_str() + 2, nullptr)));
        return sz;
    }
};

// The table is worked out by tests/data/script_vm/gen_operators.py with
// Python's integers and C's fmod.
TEST_F(ScriptOperatorTest, CheckedArithmeticMatchesGeneratedTable)
{
    std::ifstream in(std::string(QOR_TEST_DATA_DIR) + "/script_vm/operators.txt");
    ASSERT_TRUE(in) << "operators.txt missing";
    std::string line;
    uint32_t nCases = 0;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string op, l, r, expected;
        // A row needs all four words. An empty operand would fall into the text branch of Push,
        // where substr(3) throws.
        words >> op >> l >> r >> expected;
        if (expected.rfind("fail:", 0) == 0)
        {
            // Messages contain spaces, and >> stops at the first one. After "fail:signed" the rest
            // of the row, " overflow on add" with its leading space, is appended.
            std::string rest;
            std::getline(words, rest);
            expected += rest;
        }
        // ASSERT ends the test at the first wrong row, so one broken operator doesn't flood the
        // log.
        ASSERT_EQ(Run(op, Push(l), Push(r)), Canonical(expected)) << line;
        ++nCases;
    }
    // An empty or cut-off table would otherwise pass without testing much.
    EXPECT_GT(nCases, 1000u);
}

TEST_F(ScriptOperatorTest, TypedAndGenericForms)
{
    // The rows pin down how mixed types are settled. Add of s:-1 and u:1 stays signed, whereas Shr
    // by an unsigned count makes the value unsigned, so 8 gives u:4 and -8 fails. A typed form
    // converts first: Sub of 5 and 7 underflows, SubS gives -2. Mod lifts a negative remainder by
    // the divisor, so -7 by 2 goes from -1 to 1. LtF answers with a float, not a bool.
    struct Case
    {
        const char* pszOp;
        const char* pszLeft;
        const char* pszRight;
        const char* pszExpected;
    } cases[] = {
        {"Add", "s:2147483647", "s:1", "fail:signed overflow on add"},
        {"Add", "s:-1", "u:1", "s:0"},
        {"Sub", "u:5", "u:7", "fail:unsigned underflow on subtract"},
        {"SubS", "u:5", "u:7", "s:-2"},
        {"Mod", "s:-7", "s:2", "s:1"},
        {"Mod", "f:-1.5", "f:1.0", "f:0.5"},
        {"Le", "u:3", "u:3", "b:1"},
        {"Le", "u:4", "u:3", "b:0"},
        {"LtF", "f:1.0", "f:2.0", "f:1"},
        {"LtF", "f:2.0", "f:1.0", "f:0"},
        {"EqT", "t:\"ABC\"", "t:\"abc\"", "b:1"},
        {"NeT", "t:\"ABC\"", "t:\"abd\"", "b:1"},
        {"Eq", "t:\"5\"", "u:5", "b:1"},
        {"Eq", "f:1.0", "s:1", "b:1"},
        {"And", "b:1", "u:0", "b:0"},
        {"Or", "s:4", "u:1", "s:5"},
        {"Xor", "u:6", "u:3", "u:5"},
        {"Shr", "s:-8", "s:1", "s:-4"},
        {"Shr", "s:8", "u:1", "u:4"},
        {"Shr", "s:-8", "u:1", "fail:'-8' cannot be converted to an unsigned integer"},
        {"ShlS", "s:1", "s:-1", "fail:negative shifts are undefined"},
        {"AddF", "f:3e38", "f:3e38", "fail:non-finite value specified"},
        {"Add", "t:\"x\"", "t:\"y\"", "fail:cannot convert 'y' to a float"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.pszOp, Push(c.pszLeft), Push(c.pszRight)), c.pszExpected) << c.pszOp << " " << c.pszLeft << " " << c.pszRight;
}

TEST_F(ScriptOperatorTest, UnaryForms)
{
    // Negation wraps while stepping is checked: NegU of 1 gives 4294967295 and NegS leaves
    // -2147483648 as it is, but Inc and Dec fail at the ends of the range.
    struct Case
    {
        const char* pszOp;
        const char* pszValue;
        const char* pszExpected;
    } cases[] = {
        {"Neg", "b:1", "b:0"},
        {"NegU", "u:1", "u:4294967295"},
        {"NegS", "s:-2147483648", "s:-2147483648"},
        {"Neg", "f:1.5", "f:-1.5"},
        {"Not", "u:0", "u:4294967295"},
        {"Not", "s:0", "s:-1"},
        {"Not", "b:0", "b:1"},
        {"Inc", "u:4294967295", "fail:unsigned overflow on increment"},
        {"Inc", "s:2147483647", "fail:signed overflow on increment"},
        {"Dec", "u:0", "fail:unsigned underflow on decrement"},
        {"Dec", "s:-2147483648", "fail:signed underflow on decrement"},
        {"Inc", "f:1.5", "f:2.5"},
        {"Dec", "s:0", "s:-1"},
    };
    // Run writes two operand lines before the operator; Nop fills the one a unary operator has no
    // use for.
    for (const Case& c : cases)
    {
        // A unary operator leaves one value: PushU0 under it stays behind.
        EXPECT_EQ(Run(c.pszOp, "Nop", Push(c.pszValue)), c.pszExpected) << c.pszOp << " " << c.pszValue;
    }
}

TEST_F(ScriptOperatorTest, NegativeRemaindersOfNegativeDivisorsAreAssertedAndPushed)
{
    // The divisor is added to a negative remainder even if it is negative itself: -7 by -2 leaves
    // -1, and -1 + -2 = -3. The remainder of 7 by -2 is 1 and stays unchanged.
    EXPECT_EQ(Run("ModS", "PushS -7", "PushS -2"), "s:-3");
    EXPECT_EQ(Run("ModS", "PushS 7", "PushS -2"), "s:1");
    // The adjusted remainder leaves the 32-bit range: asserted, and pushed
    // wrapped rather than overflowing.
    static std::string s_Asserted;
    // The observer is a plain function pointer, so its lambda can't capture and writes to a static
    // instead. A static outlives the test body, hence the clearing for repeated runs.
    s_Asserted.clear();
    QorAssertObserver pfnOld = QorSetAssertObserver([](const char*, const char* pszExpression) { s_Asserted += pszExpression; });
    // The remainder is -1, and adding -2147483648 gives -2147483649, which wraps to 2147483647.
    EXPECT_EQ(Run("ModS", "PushS -1", "PushS -2147483648"), "s:2147483647");
    // Put back before the last check, so later tests get the observer they had.
    QorSetAssertObserver(pfnOld);
    EXPECT_EQ(s_Asserted, "S2 >= 0");
}

TEST_F(ScriptOperatorTest, OverflowingQuotientFailsTheMachineWithAMessage)
{
    // The quotient would be 2147483648, one more than a signed 32-bit integer holds.
    EXPECT_EQ(Run("DivS", "PushS -2147483648", "PushS -1"), "fail:signed overflow on divide");
    // Has to come before the next Run, whose restart empties the spool.
    EXPECT_NE(AllReports().find("Script::Vmach::DivS : *** FAILURE ***\n\t...signed overflow on divide\n"), std::string::npos);
    // Modulo fails for the same operands, although the mathematical remainder would be 0.
    EXPECT_EQ(Run("Mod", "PushS -2147483648", "PushS -1"), "fail:signed overflow on modulo");
    EXPECT_EQ(Script::GetMachineCount(), 0u);
}
} // namespace
