/*
 * Checks how grammar rules get in and out: from binary records in either byte order, from the text
 * form, and from the story files under the data root. Rules refer to words by lexicon code, so in
 * each test the lexicon is filled before a record is loaded. Loads add to the rules already held,
 * and a failing one keeps the rules it read before the fault, so the tests count rules as they go.
 * The remaining checks cover the lookup of rules by first atom and of functions by atom code.
 */
#include <gtest/gtest.h>

#include <string>

#include "StoryTestSupport.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryLexicon.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"

using StoryTest::Bytes;

namespace
{
class StoryGrammarTest : public ::testing::Test
{
protected:
    void SetUp() override { grammar.SetLexicon(&lex); }
    // Codes 0..: Shock-Range Shock-Damage A? ... SUB 50 Push-Range B?
    void Words()
    {
        // A word's code is its position in this record, and the rule records below use those
        // numbers directly, so inserting or reordering words changes what they mean. The number
        // before each name is its type: 2 for a wildcard, 3 for the span.
        ASSERT_EQ(StoryTest::Restore(Bytes()
                                         .U32(8)
                                         .Name(0, "Shock-Range")
                                         .Name(0, "Shock-Damage")
                                         .Name(2, "A?")
                                         .Name(3, "...")
                                         .Name(0, "SUB")
                                         .Name(0, "50")
                                         .Name(0, "Push-Range")
                                         .Name(2, "B?")
                                         .s,
                                     [&](StreamReader& r) { return lex.Load(r); }),
                  S_OK);
    }
    HRESULT Load(const std::string& bytes)
    {
        return StoryTest::Restore(bytes, [&](StreamReader& r) { return grammar.Load(r); });
    }
    // With bReversed the same rules are written in the opposite byte order.
    std::string Saved(bool bReversed = false)
    {
        return StoryTest::Saved([&](StreamWriter& w) { return grammar.Save(w); }, bReversed);
    }
    HRESULT Text(const std::string& text) { return grammar.LoadText(text.data(), text.size()); }
    // Joins the names with single spaces, so a rule can be compared as one string. The rule index
    // must exist, as the pointer is used unchecked.
    std::string Source(uint32_t Rule)
    {
        std::string s;
        const StoryRule* p = grammar.GetRule(Rule);
        for (uint32_t i = 0; i < p->GetSourceSize(); ++i)
            s += (i ? " " : "") + std::string(p->GetSource(i)->GetName());
        return s;
    }
    std::string Target(uint32_t Rule)
    {
        std::string s;
        const StoryRule* p = grammar.GetRule(Rule);
        for (uint32_t i = 0; i < p->GetTargetSize(); ++i)
            s += (i ? " " : "") + std::string(p->GetTarget(i)->GetName());
        return s;
    }

    // Declared before the lexicon, which is built on it and must be destroyed first.
    StoryMemPool pool;
    StoryLexicon lex{pool};
    StoryGrammar grammar;
};
} // namespace

TEST_F(StoryGrammarTest, RecordLoadsInFileOrderWithSpecificityAndSavesBackItsBytes)
{
    Words();
    // The record is a rule count, then for each rule a final flag byte, the source count and its
    // codes, and the target count and its codes. In the first rule, target codes 1 4 5 2 read back
    // as Shock-Damage SUB 50 A?.
    std::string bytes = Bytes()
                            .U32(3)
                            .U8(0).U32(2).U32(0).U32(2).U32(4).U32(1).U32(4).U32(5).U32(2) // Shock-Range A? |-> Shock-Damage SUB 50 A?
                            .U8(0).U32(3).U32(0).U32(3).U32(6).U32(0)                      // Shock-Range ... Push-Range |-> (nothing)
                            .U8(1).U32(2).U32(6).U32(7).U32(1).U32(1)                      // final Push-Range B? |-X Shock-Damage
                            .s;
    ASSERT_EQ(Load(bytes), S_OK);
    ASSERT_EQ(grammar.GetRuleCount(), 3u);
    EXPECT_EQ(Source(0), "Shock-Range A?");
    EXPECT_EQ(Target(0), "Shock-Damage SUB 50 A?");
    EXPECT_EQ(grammar.GetRule(0)->GetSpecificity(), 3u);
    EXPECT_EQ(grammar.GetRule(1)->GetSpecificity(), 4u);
    EXPECT_EQ(grammar.GetRule(1)->GetTargetSize(), 0u);
    EXPECT_TRUE(grammar.GetRule(2)->IsFinal());
    EXPECT_EQ(grammar.GetRule(2)->GetSpecificity(), 0u);
    // The wildcard type comes from the lexicon; the record itself holds only code 2.
    EXPECT_EQ(grammar.GetRule(0)->GetSymbols()[1].Type, StoryAtom::kType_Any);
    EXPECT_EQ(Saved(), bytes);

    // The big-endian twin loads the same rules.
    std::string reversed = Saved(true);
    StoryGrammar twin;
    // Sharing the lexicon makes the codes name the same atoms in both grammars.
    twin.SetLexicon(&lex);
    ASSERT_EQ(StoryTest::Restore(reversed, [&](StreamReader& r) { return twin.Load(r); }), S_OK);
    // Saved in the default order again, so equal bytes prove that no trace of the reversed order
    // stays in the rules.
    EXPECT_EQ(StoryTest::Saved([&](StreamWriter& w) { return twin.Save(w); }), bytes);

    // The first-atom index: file order, rebuilt after AddRule.
    StoryGrammar::Rules rules = grammar.FindRules(0);
    // Rules 0 and 1 both begin with Shock-Range, code 0, while the third begins with code 6.
    ASSERT_EQ(rules.m_nCount, 2u);
    EXPECT_EQ(rules.m_ppFirst[0], grammar.GetRule(0));
    EXPECT_EQ(rules.m_ppFirst[1], grammar.GetRule(1));
    // Shock-Damage occurs only in targets so far, and targets are not indexed.
    EXPECT_EQ(grammar.FindRules(1).m_nCount, 0u);
    ASSERT_EQ(Text("Shock-Damage |-> ;"), S_OK);
    EXPECT_EQ(grammar.FindRules(1).m_nCount, 1u);
    AssertCatcher catcher;
    // The count is one past the last code, so the lookup asserts and still answers with an empty
    // range.
    EXPECT_EQ(grammar.FindRules(lex.GetCount()).m_nCount, 0u);
    EXPECT_TRUE(catcher.Saw("m_IndexHead + AtomCode < m_IndexTail"));
}

TEST_F(StoryGrammarTest, BadRecordsFailAndKeepTheRulesBeforeThem)
{
    Words();
    // One plain rule with source code 0 and no target. The two leading bytes that Bytes puts first
    // are cut off, since this piece is spliced into the middle of a record.
    const std::string first = Bytes().U8(0).U32(1).U32(0).U32(0).s.substr(2);
    // Each case holds one good rule first; nAdded is how many rules it adds
    // before failing (a count the bytes cannot hold fails before any rule).
    struct Case
    {
        const char* pszWhat;
        // Code 8 is one past the eight words. The short case ends where its target count should
        // be. A source count of 0x40000000 at four bytes each is 2^32 bytes, which wraps to 0 in
        // 32 bits, so a size check multiplied out in that width would let it through.
        std::string bytes;
        uint32_t nAdded;
    } cases[] = {
        {"empty source", Bytes().U32(2).Text(first).U8(0).U32(0).U32(0).U32(0).s, 1},
        {"code names no atom", Bytes().U32(2).Text(first).U8(0).U32(1).U32(8).U32(0).s, 1},
        {"short", Bytes().U32(2).Text(first).U8(0).U32(2).U32(0).U32(0).s, 1},
        {"rule count beyond the bytes", Bytes().U32(0x10000000).Text(first).s, 0},
        {"source count beyond the bytes", Bytes().U32(2).Text(first).U8(0).U32(0x40000000).U32(0).U32(0).s, 1},
        {"target count beyond the bytes", Bytes().U32(2).Text(first).U8(0).U32(1).U32(0).U32(0xFFFFFFFF).s, 1},
    };
    uint32_t nRules = 0;
    for (const Case& c : cases)
    {
        EXPECT_NE(Load(c.bytes), S_OK) << c.pszWhat;
        // The grammar is not cleared between cases, so the expected count is a running total,
        // reaching 5 at the end.
        nRules += c.nAdded;
        EXPECT_EQ(grammar.GetRuleCount(), nRules) << c.pszWhat;
    }
}

TEST_F(StoryGrammarTest, TextFormReadsCommentsArrowsAndLimits)
{
    // The wildcard and the functions must be known before the text is read, so that A? and SUB
    // resolve to these atoms and are not counted as new words below.
    lex.AddWord(StoryAtom::kType_Any, "A?");
    StoryFunc::Register(grammar);
    uint32_t nWords = lex.GetCount();
    // Newlines and tabs separate words just as spaces do, and an arrow may start a line. The |-X
    // arrow marks the rule as final.
    ASSERT_EQ(Text("// the shock\n  Shock-Range A? |-> Shock-Damage SUB 50 A? ;\n"
                   "\tPush-Range\n|-X ;  // trailing\n"),
              S_OK);
    ASSERT_EQ(grammar.GetRuleCount(), 2u);
    EXPECT_EQ(Target(0), "Shock-Damage SUB 50 A?");
    // The same source loaded from a record has specificity 3.
    EXPECT_EQ(grammar.GetRule(0)->GetSpecificity(), 0u);
    EXPECT_EQ(grammar.GetRule(0)->GetTarget(1)->GetType(), StoryAtom::kType_Eval);
    EXPECT_TRUE(grammar.GetRule(1)->IsFinal());
    EXPECT_EQ(lex.GetCount(), nWords + 4); // Shock-Range Shock-Damage 50 Push-Range

    struct Case
    {
        // Abc and 4092 spaces make 4095 characters before the arrow, the longest source accepted;
        // one more fails. After the arrow, 4095 spaces and x make 4096 characters before the
        // semicolon and pass, while 4097 fail. The last three lack the semicolon, the arrow and
        // the source.
        std::string text;
        bool bOk;
    } cases[] = {
        {"Abc" + std::string(4092, ' ') + "|-> x ;", true},
        {"Abc" + std::string(4093, ' ') + "|-> x ;", false},
        {"Abc |->" + std::string(4095, ' ') + "x;", true},
        {"Abc |->" + std::string(4096, ' ') + "x;", false},
        {"Abc |-> x", false},
        {"Abc x ;", false},
        {" |-> x ;", false},
    };
    for (const Case& c : cases)
    {
        uint32_t nBefore = grammar.GetRuleCount();
        // Reports the length because the long cases would flood the output with spaces.
        EXPECT_EQ(XSUCCEEDED(Text(c.text)), c.bOk) << c.text.size();
        EXPECT_EQ(grammar.GetRuleCount(), nBefore + (c.bOk ? 1 : 0));
    }
}

TEST_F(StoryGrammarTest, FindEvalAnswersOnlyForFunctionAtoms)
{
    Words();
    // SUB is already an ordinary word here. Registration keeps its code, so rules that refer to
    // code 4 stay valid.
    StoryFunc::Register(grammar);
    EXPECT_EQ(grammar.GetEvalCount(), 24u);
    const StoryAtom* sub = lex.Find("SUB");
    EXPECT_EQ(sub->GetCode(), 4u); // re-typed in place
    const StoryEval* e = grammar.FindEval(sub->GetCode());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_nArgs, 2u);
    // Each @ stands for one argument, matching the count of 2.
    EXPECT_STREQ(e->m_pszPattern, "(@ - @)");
    EXPECT_EQ(grammar.FindEval(lex.Find("50")->GetCode()), nullptr);
    EXPECT_EQ(grammar.FindEval(9999), nullptr);
    // RANDOM has an entry but no pattern, so a found entry does not guarantee a pattern to print.
    EXPECT_EQ(grammar.FindEval(lex.Find("RANDOM")->GetCode())->m_pszPattern, nullptr);
}

// The data root's story files, read as the match reads them: both byte
// orders give the same lexicon and grammar, and the vocabulary holds the
// words events write, the wildcards and the functions.
TEST(StoryDataRootTest, GeneratedStoryFilesReadInBothByteOrders)
{
    // First index is the byte order, second is 0 for the lexicon and 1 for the grammar.
    std::string saved[2][2];
    for (int nTwin = 0; nTwin < 2; ++nTwin)
    {
        const std::string ext = nTwin ? ".bef" : ".lef";
        const std::string root = std::string(QOR_DATA_ROOT) + "/commondata/";
        StoryMemPool pool;
        StoryLexicon lex(pool);
        StoryGrammar grammar;
        grammar.SetLexicon(&lex);
        // Closes the stream whether or not opening or loading succeeded, and returns the first
        // failure.
        auto read = [](const std::string& path, auto&& load) {
            StreamReader r;
            HRESULT hr = r.Open(path.c_str());
            if (XSUCCEEDED(hr))
                hr = load(r);
            r.Close();
            return hr;
        };
        // The lexicon goes first because the grammar file's codes are looked up in it.
        ASSERT_EQ(read(root + "StoryLexicon" + ext, [&](StreamReader& r) { return lex.Load(r); }), S_OK) << ext;
        ASSERT_EQ(read(root + "StoryGrammar" + ext, [&](StreamReader& r) { return grammar.Load(r); }), S_OK) << ext;
        // Taken before registration: a function name absent from the file would be added as a new
        // word and raise the count.
        uint32_t nCount = lex.GetCount();
        StoryFunc::Register(grammar);
        EXPECT_EQ(lex.GetCount(), nCount) << "every function name is in the file";
        for (const char* pszWord : {"Match", "DeathMatch", "Round", "Turn", "Source", "Target", "Payload", "Gadget", "Shock-Damage",
                                    "Push-Delta-x", "Exp-Range", "Land-Gouge-Radius", "Grub-Explosion-Push", "BlowTorchFilter"})
            EXPECT_NE(lex.Find(pszWord), nullptr) << pszWord;
        for (const char* pszAny : {"A?", "B?", "C?", "D?", "E?"})
            EXPECT_EQ(lex.Find(pszAny)->GetType(), StoryAtom::kType_Any);
        EXPECT_EQ(lex.Find("...")->GetType(), StoryAtom::kType_Span);
        // Both passes save in the default byte order, so the results can be compared directly
        // whichever file they came from.
        saved[nTwin][0] = StoryTest::Saved([&](StreamWriter& w) { return lex.Save(w); });
        saved[nTwin][1] = StoryTest::Saved([&](StreamWriter& w) { return grammar.Save(w); });
    }
    EXPECT_EQ(saved[0][0], saved[1][0]);
    EXPECT_EQ(saved[0][1], saved[1][1]);
}
