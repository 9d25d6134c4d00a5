/*
 * Evaluates story expressions written as prefix words and checks both the result code and the
 * number left behind, since a failed evaluation may still have written one. The fixture registers
 * the functions in a grammar over its own lexicon, Parse turns words into a tree using the
 * argument counts found there, and Eval runs that tree against a filter holding one sieve. Nodes
 * come from a pool and are listed as they are taken, so that the teardown can give them back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Director/StoryNode.h"
#include "grubs/Director/StorySieve.h"
#include "support/AssertCatcher.h"
#include "support/CaptureStream.h"

namespace
{
// Answers a FILTER node with the sum of its other arguments.
class SumSieve : public StorySieve
{
public:
    HRESULT Evaluate(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog) override
    {
        float fSum = 0;
        // Argument 0 is the name that picks the sieve, so the sum starts at 1: FILTER-3
        // BlowTorchFilter 1 2 gives 1 + 2 = 3.
        for (uint32_t i = 1; i < rNode.GetCount(); ++i)
        {
            float f = 0;
            HRESULT hr = rNode.GetChild(i)->Evaluate(f, rFilter, pLog);
            if (XFAILED(hr))
                return hr;
            fSum += f;
        }
        // Written only once every argument has succeeded, so a failing one leaves the caller's
        // value alone.
        rOut = fSum;
        return S_OK;
    }
};

class StoryFuncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both names become atoms but only the first gets a sieve, which is why the FILTER-3 row
        // with OtherFilter must fail.
        lex.AddWord(StoryAtom::kType_Norm, "BlowTorchFilter");
        lex.AddWord(StoryAtom::kType_Norm, "OtherFilter");
        grammar.SetLexicon(&lex);
        StoryFunc::Register(grammar);
        sieve.SetAtom(lex.Find("BlowTorchFilter"));
        filter.Add(&sieve);
    }
    void TearDown() override
    {
        // The sieve is declared after the filter and so is destroyed first; removing it here keeps
        // the filter from holding a dead pointer.
        filter.Remove(&sieve);
        for (StoryNode* p : nodes)
            pool.GiveNode(p);
        lex.Clear();
    }

    // Builds a node tree from prefix words, as a rule's target would.
    StoryNode* Parse(std::istringstream& in)
    {
        std::string word;
        in >> word;
        StoryNode* pNode = pool.TakeNode();
        // Listed once when taken, parent and child alike, so the teardown gives each node back
        // exactly once.
        nodes.push_back(pNode);
        const StoryAtom* pAtom = lex.Find(word.c_str());
        if (!pAtom)
            pAtom = lex.AddWord(StoryAtom::kType_Temp, word.c_str());
        pNode->SetAtom(pAtom);
        // The argument count says how many subtrees to read, so the text needs no brackets. In ADD
        // MUL 2 3 SUB 10 ABS -4 the ADD takes MUL 2 3 = 6 and SUB 10 4 = 6, giving 12.
        if (const StoryEval* e = grammar.FindEval(pAtom->GetCode()))
        {
            pNode->SetEval(e->m_pfnEval, e->m_pszPattern);
            for (uint32_t i = 0; i < e->m_nArgs; ++i)
                pNode->AddChild(Parse(in));
        }
        return pNode;
    }
    HRESULT Eval(const std::string& text, float& rOut, IXStream* pLog = nullptr)
    {
        std::istringstream in(text);
        return Parse(in)->Evaluate(rOut, filter, pLog);
    }

    StoryMemPool pool;
    StoryLexicon lex{pool};
    StoryGrammar grammar;
    StoryFilter filter;
    SumSieve sieve;
    std::vector<StoryNode*> nodes;
};

struct Row
{
    const char* pszText;
    bool bOk;
    float fResult; // also checked on failure: what was written
};

// RANGE low x high gives (x - low) / (high - low) held to 0..1, so 15 between 10 and 20 is 0.5,
// and equal limits give 0. SCALE low t high goes the other way without a clamp: 1.5 between 0 and
// 10 is 15. AND 0 STOP fails, so the second argument counts even when the first settles the
// answer. A divisor of 0.00001 is accepted; 0.000005 and -2 are refused.
const Row kRows[] = {
    {"2.500000", true, 2.5f},
    {"  -1.5e2", true, -150.0f},
    {"+.5", true, 0.5f},
    {"2.5x", false, 2.5f},
    {"STOP", false, 0.0f},
    {"1e", false, 1.0f},
    {"ABS -3", true, 3.0f},
    {"ADD 1.25 2", true, 3.25f},
    {"SUB 50 20.155890", true, 29.84411f},
    {"MUL -2 4", true, -8.0f},
    {"DIV 1 0.000005", false, 0.0f},
    {"DIV 1 -2", false, 0.0f},
    {"DIV 1 0.00001", true, 100000.0f},
    {"MOD -7 3", true, -1.0f},
    {"MOD 7 0", false, 0.0f},
    {"LT 1 2", true, 1.0f},
    {"LTE 2 2", true, 1.0f},
    {"EQU 0 -0", true, 1.0f},
    {"NEQ 1 1", true, 0.0f},
    {"GT 2 2", true, 0.0f},
    {"GTE 2 2", true, 1.0f},
    {"AND 0 STOP", false, 0.0f},
    {"AND 1 3", true, 1.0f},
    {"IOR 0 2", true, 1.0f},
    {"EOR 1 1", true, 0.0f},
    {"NOT 0", true, 1.0f},
    {"MIN 3 -1", true, -1.0f},
    {"MAX 3 -1", true, 3.0f},
    {"RANGE 10 5 20", true, 0.0f},
    {"RANGE 10 25 20", true, 1.0f},
    {"RANGE 10 15 20", true, 0.5f},
    {"RANGE 10 15 10", true, 0.0f},
    {"SCALE 0 1.5 10", true, 15.0f},
    {"SCALE 10 RANGE 10 13 20 20", true, 13.0f},
    {"FILTER-3 OtherFilter 1 2", false, 0.0f},
    {"FILTER-3 BlowTorchFilter 1 2", true, 3.0f},
    {"FILTER-5 BlowTorchFilter 1 2 3 ADD 2 2", true, 10.0f},
    {"ADD MUL 2 3 SUB 10 ABS -4", true, 12.0f},
};

} // namespace

TEST_F(StoryFuncTest, TheFunctionsTable)
{
    // German writes a decimal comma, so number reading or writing that followed the locale would
    // break on the second pass.
    for (const char* pszLocale : {"C", "de_DE.UTF-8"})
    {
        // Copied into a string because a later setlocale call may overwrite the text it returned.
        std::string previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, pszLocale))
        {
            ADD_FAILURE() << "the locale " << pszLocale << " is not installed here";
            continue;
        }
        for (const Row& row : kRows)
        {
            // Fresh for each row, so a 0 expected from a failing row cannot be confused with the
            // previous row's result.
            float f = 0.0f;
            HRESULT hr = Eval(row.pszText, f);
            EXPECT_EQ(XSUCCEEDED(hr), row.bOk) << row.pszText << " in " << pszLocale;
            EXPECT_NEAR(f, row.fResult, 1e-4f) << row.pszText << " in " << pszLocale;
        }
        char aText[StoryFunc::kMaxNumberText];
        // The returned length leaves out the terminator: 20.155890 is nine characters.
        EXPECT_EQ(StoryFunc::FormatFloat(20.15589f, aText), 9u);
        EXPECT_STREQ(aText, "20.155890") << pszLocale;
        StoryFunc::FormatFloat(-0.173556f, aText);
        EXPECT_STREQ(aText, "-0.173556");
        // Above 2147483647, so a signed 32-bit conversion would print a negative number.
        StoryFunc::FormatUInt(4000000000u, aText);
        EXPECT_STREQ(aText, "4000000000");
        // The locale belongs to the whole process and would otherwise leak into later tests.
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST_F(StoryFuncTest, DivisorFailuresWriteToTheDiagnosticStream)
{
    CaptureStream log;
    // A value neither call could produce, to show that a refused divisor leaves the output
    // unwritten.
    float f = 7.0f;
    EXPECT_NE(Eval("DIV 1 0", f, &log), S_OK);
    EXPECT_NE(Eval("MOD 1 -1", f, &log), S_OK);
    EXPECT_EQ(log.Text(), "StoryFuncDiv : *** FAILURE *** : invalid divisor\r\n"
                          "StoryFuncMod : *** FAILURE *** : invalid divisor\r\n");
    EXPECT_EQ(f, 7.0f);
}

// A rewrite may give one node to both arguments of a sum: a chain of such
// sums names its last node 2^depth times. A chain within the visit bound
// adds up; a damaged story's deep one fails at once instead of holding the
// game, and the next evaluation starts its own count.
TEST_F(StoryFuncTest, AnExpressionSharingItsNodesIsBoundedInItsVisits)
{
    const StoryEval* pAdd = grammar.FindEval(lex.Find("ADD")->GetCode());
    ASSERT_NE(pAdd, nullptr);
    // Each sum holds the node below it twice, so depth n takes n + 1 nodes but a full walk makes
    // 2^(n+1) - 1 visits: 11 nodes and 2047 visits at depth 10.
    const auto chain = [&](uint32_t nDepth) {
        StoryNode* pNode = pool.TakeNode();
        nodes.push_back(pNode);
        pNode->SetAtom(lex.AddWord(StoryAtom::kType_Temp, "1"));
        for (uint32_t i = 0; i < nDepth; ++i)
        {
            StoryNode* pSum = pool.TakeNode();
            nodes.push_back(pSum);
            pSum->SetAtom(lex.Find("ADD"));
            pSum->SetEval(pAdd->m_pfnEval, pAdd->m_pszPattern);
            pSum->AddChild(pNode);
            pSum->AddChild(pNode);
            pNode = pSum;
        }
        return pNode;
    };
    struct Case
    {
        uint32_t nDepth;
        bool bOk;
    };
    // Depth 14 passes and 16 fails, which brackets the bound. Good chains follow the failing ones
    // because a count left over from a failure would spoil them.
    for (const Case c : {Case{10, true}, Case{40, false}, Case{14, true}, Case{16, false}, Case{1, true}})
    {
        float f = -1.0f;
        const HRESULT hr = chain(c.nDepth)->Evaluate(f, filter, nullptr);
        EXPECT_EQ(XSUCCEEDED(hr), c.bOk) << "a chain of " << c.nDepth;
        if (c.bOk)
        {
            // Powers of two are exact in a float, so no tolerance is needed.
            EXPECT_EQ(f, std::ldexp(1.0f, int(c.nDepth))) << "a chain of " << c.nDepth;
        }
    }
}

TEST_F(StoryFuncTest, RegistrationOrderAndSieveRules)
{
    const char* apszNames[] = {"ABS", "ADD", "SUB", "MUL", "DIV", "MOD", "LT", "LTE", "EQU", "NEQ", "GTE", "GT",
                               "AND", "IOR", "EOR", "NOT", "MIN", "MAX", "RANGE", "SCALE", "RANDOM", "FILTER-3", "FILTER-4", "FILTER-5"};
    ASSERT_EQ(grammar.GetEvalCount(), 24u);
    uint32_t nPrevious = 0;
    for (const char* pszName : apszNames)
    {
        const StoryAtom* pAtom = lex.Find(pszName);
        ASSERT_NE(pAtom, nullptr) << pszName;
        EXPECT_EQ(pAtom->GetType(), StoryAtom::kType_Eval);
        // Codes must rise in the order of the list above, in which GTE stands before GT.
        EXPECT_GE(pAtom->GetCode(), nPrevious);
        nPrevious = pAtom->GetCode();
    }
    // Must be in place before the three calls below that assert: adding the twin, renaming the
    // sieve and drawing RANDOM.
    AssertCatcher catcher;
    // A second sieve under the same name, and renaming a sieve, are refused.
    SumSieve twin;
    // Naming a sieve that has no atom yet is allowed; it is the Add after it that is refused.
    twin.SetAtom(lex.Find("BlowTorchFilter"));
    filter.Add(&twin);
    EXPECT_EQ(filter.GetCount(), 1u);
    sieve.SetAtom(lex.Find("OtherFilter"));
    EXPECT_EQ(sieve.GetAtom(), lex.Find("BlowTorchFilter"));
    // RANDOM draws only in a graphical update.
    float f = 0;
    EXPECT_EQ(Eval("RANDOM 0", f), S_OK);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(catcher.Count(), 3u);
}
