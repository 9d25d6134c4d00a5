/*
 * Drives a StoryLexicon through its public calls and checks the codes, types and names it hands
 * out. Records are built byte by byte with Bytes, loaded through LoadBytes and written back
 * through SaveBytes, so comparing the two strings checks the whole content at once, empty codes
 * included. Each lexicon draws its atoms from a StoryMemPool that has to be declared before it and
 * outlive it. The pool's free count then shows whether removals, loads and destruction gave the
 * atoms back. Calls expected to fail an assertion run while an AssertCatcher is alive, which
 * records the failed expression.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoryTestSupport.h"
#include "grubs/Director/StoryLexicon.h"
#include "support/AssertCatcher.h"

using StoryTest::Bytes;

namespace
{
// Turns a missing atom into the text "<null>", so a failed lookup shows up as a mismatch instead
// of a null dereference. The string is built from the atom's stored length, not up to a
// terminator.
std::string Name(const StoryAtom* pAtom)
{
    return pAtom ? std::string(pAtom->GetName(), pAtom->GetLength()) : std::string("<null>");
}

HRESULT LoadBytes(StoryLexicon& lex, const std::string& bytes)
{
    return StoryTest::Restore(bytes, [&](StreamReader& r) { return lex.Load(r); });
}

std::string SaveBytes(const StoryLexicon& lex)
{
    return StoryTest::Saved([&](StreamWriter& w) { return lex.Save(w); });
}
} // namespace

TEST(StoryLexiconTest, RecordWithAnEmptyMiddleCodeLoadsAndSavesBackTheSameBytes)
{
    StoryMemPool pool;
    StoryLexicon lex(pool);
    // The count comes first, then one entry per code in order. The lone zero byte takes the place
    // of a name and leaves code 1 empty, so "ADD" still lands on code 2 and the count is 3.
    std::string bytes = Bytes().U32(3).Name(0, "Match").U8(0).Name(4, "ADD").s;
    ASSERT_EQ(LoadBytes(lex, bytes), S_OK);
    EXPECT_EQ(lex.GetCount(), 3u);
    EXPECT_EQ(Name(lex.GetAtom(0)), "Match");
    EXPECT_EQ(lex.GetAtom(2)->GetType(), StoryAtom::kType_Eval);
    {
        // Both lookups return null and also fail an assertion, but a different one: code 1 is
        // below the count and empty, while code 3 is past it.
        AssertCatcher catcher;
        EXPECT_EQ(lex.GetAtom(1), nullptr);
        EXPECT_TRUE(catcher.Saw("m_Array[Code] != 0"));
        EXPECT_EQ(lex.GetAtom(3), nullptr);
        EXPECT_TRUE(catcher.Saw("Code < m_Count"));
    }
    EXPECT_EQ(SaveBytes(lex), bytes);

    // The big-endian twin reads the same.
    StoryLexicon twin(pool);
    // The last argument selects the reversed byte order. LoadBytes is not told about it, so the
    // load has to work out the order from the record itself.
    std::string reversed = StoryTest::Saved([&](StreamWriter& w) { return lex.Save(w); }, true);
    ASSERT_EQ(LoadBytes(twin, reversed), S_OK);
    EXPECT_EQ(SaveBytes(twin), bytes);
}

TEST(StoryLexiconTest, TemporaryAtomsAreNeverSharedNorFoundAndRemovalLowersTheCount)
{
    StoryMemPool pool;
    StoryLexicon lex(pool);
    lex.AddWord(StoryAtom::kType_Norm, "Match");
    // "Match" has code 0, so the three temporaries get 1, 2 and 3. The two equal texts still
    // become separate atoms.
    StoryAtom* a = lex.AddWord(StoryAtom::kType_Temp, "20.155890");
    StoryAtom* b = lex.AddWord(StoryAtom::kType_Temp, "20.155890");
    StoryAtom* c = lex.AddWord(StoryAtom::kType_Temp, "7");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->GetCode(), 1u);
    EXPECT_EQ(b->GetCode(), 2u);
    EXPECT_EQ(lex.Find("20.155890"), nullptr);
    EXPECT_EQ(lex.GetCount(), 4u);

    // A hole in the middle stays; removing the highest lowers the count past it.
    lex.RemoveAtom(b);
    EXPECT_EQ(lex.GetCount(), 4u);
    // PeekAtom reads an empty code quietly, whereas GetAtom on a hole fails an assertion.
    EXPECT_EQ(lex.PeekAtom(2), nullptr);
    // Code 3 was the highest and code 2 is already empty, so the count drops from 4 to 2, not to
    // 3.
    lex.RemoveAtom(c);
    EXPECT_EQ(lex.GetCount(), 2u);
    // Ordinary atoms are not removed.
    lex.RemoveAtom(lex.Find("Match"));
    EXPECT_EQ(Name(lex.Find("match")), "Match");
}

TEST(StoryLexiconTest, RetypingKeepsTheCodeAndAConflictingTypeIsReported)
{
    StoryMemPool pool;
    StoryLexicon lex(pool);
    ASSERT_EQ(LoadBytes(lex, Bytes().U32(2).Name(0, "Turn").Name(0, "ADD").s), S_OK);
    // "ADD" was loaded as an ordinary word, and only such a word may take another type. It is
    // changed in place, so its code and the pointer stay valid.
    StoryAtom* add = lex.AddWord(StoryAtom::kType_Eval, "ADD");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetCode(), 1u);
    EXPECT_EQ(add->GetType(), StoryAtom::kType_Eval);
    EXPECT_EQ(lex.Find("add"), add);
    AssertCatcher catcher;
    // The word is now an Eval, so asking for Any fails the assertion, yet the existing atom comes
    // back with its type unchanged.
    EXPECT_EQ(lex.AddWord(StoryAtom::kType_Any, "ADD"), add);
    EXPECT_TRUE(catcher.Saw("(Temp->GetType() == StoryAtom::kType_Norm) || (Temp->GetType() == Type)"));
    EXPECT_EQ(add->GetType(), StoryAtom::kType_Eval);
    EXPECT_EQ(lex.GetCount(), 2u);
}

TEST(StoryLexiconTest, NameLengthsAndTheCaseFlag)
{
    StoryMemPool pool;
    const std::string n64(64, 'x'), n65(65, 'y');
    // Flag 0 makes lookups ignore letter case; flag 1 requires an exact match.
    struct Case
    {
        uint8_t Flag;
        const char* pszLookup;
        bool bFound;
    } cases[] = {{0, "shock-damage", true}, {0, "SHOCK-DAMAGE", true}, {1, "shock-damage", false}, {1, "Shock-Damage", true}};
    for (const Case& c : cases)
    {
        StoryLexicon lex(pool, c.Flag);
        lex.AddWord(StoryAtom::kType_Norm, "Shock-Damage");
        EXPECT_EQ(lex.Find(c.pszLookup) != nullptr, c.bFound) << c.pszLookup << " flag " << int(c.Flag);
    }

    StoryLexicon lex(pool);
    EXPECT_EQ(LoadBytes(lex, Bytes().U32(1).Name(0, n64).s), S_OK);
    EXPECT_EQ(Name(lex.Find(n64.c_str())), n64);
    // A record that fails leaves the lexicon as it was.
    for (const std::string& bad : {Bytes().U32(2).Name(0, "A").Name(0, n65).s, Bytes().U32(1).Name(5, "A").s,
                                   Bytes().U32(1).U8(1).U8(0).U8(0).s, Bytes().U32(1000000).U8(0).s,
                                   Bytes().U32(0xFFFFFFFF).s, Bytes().U32(2).Name(0, "Abc").s})
    {
        // Some of these records fail only after a good first word, such as "A" followed by a
        // 65-letter name. The old 64-letter word must survive even then.
        EXPECT_NE(LoadBytes(lex, bad), S_OK);
        EXPECT_EQ(lex.GetCount(), 1u);
        EXPECT_EQ(Name(lex.GetAtom(0)), n64);
    }
    // A word the record could not hold is refused when added.
    AssertCatcher catcher;
    EXPECT_EQ(lex.AddWord(StoryAtom::kType_Temp, n65.c_str()), nullptr);
    EXPECT_EQ(lex.AddWord(StoryAtom::kType_Norm, ""), nullptr);
    EXPECT_EQ(lex.GetCount(), 1u);
    EXPECT_EQ(catcher.Count(), 2u);
}

TEST(StoryLexiconTest, PoolHandsOutItsBlockThenTheHeapAndTakesBlockAtomsBack)
{
    StoryMemPool pool;
    {
        StoryLexicon lex(pool);
        // Codes run from 0 to kBlockAtoms + 1: the block serves the first kBlockAtoms atoms and
        // the heap the last two.
        for (uint32_t i = 0; i < StoryMemPool::kBlockAtoms + 2; ++i)
            lex.AddWord(StoryAtom::kType_Temp, std::to_string(i).c_str());
        EXPECT_EQ(pool.GetFreeAtomCount(), 0u);
        EXPECT_TRUE(pool.IsBlockAtom(lex.GetAtom(0)));
        EXPECT_FALSE(pool.IsBlockAtom(lex.GetAtom(StoryMemPool::kBlockAtoms)));
        lex.RemoveAtom(lex.GetAtom(StoryMemPool::kBlockAtoms + 1)); // deleted
        EXPECT_EQ(pool.GetFreeAtomCount(), 0u);
        lex.RemoveAtom(lex.GetAtom(3)); // back to the table
        EXPECT_EQ(pool.GetFreeAtomCount(), 1u);
    }
    // The lexicon has been destroyed here, and its remaining block atoms went back to the pool.
    EXPECT_EQ(pool.GetFreeAtomCount(), StoryMemPool::kBlockAtoms);
}

TEST(StoryLexiconTest, LoadReusesAtomsAndRestoresTemporaryCodes)
{
    StoryMemPool pool;
    StoryLexicon lex(pool);
    // Five words in 32 characters, separated by any mix of spaces, tabs and line ends, take codes
    // 0 to 4.
    ASSERT_EQ(lex.LoadWordsText("Match  DeathMatch\n\tRound ...\r\nA?", 32), S_OK);
    lex.AddWord(StoryAtom::kType_Span, "...");
    lex.AddWord(StoryAtom::kType_Temp, "1");
    lex.AddWord(StoryAtom::kType_Temp, "2");
    // Code 5 held "1". "2" stays at code 6, so the snapshot has a hole below its last atom and a
    // count of 7.
    lex.RemoveAtom(lex.GetAtom(5));
    std::string snap = SaveBytes(lex);
    uint32_t nFree = pool.GetFreeAtomCount();

    lex.AddWord(StoryAtom::kType_Temp, "3");
    lex.AddWord(StoryAtom::kType_Norm, "Extra");
    ASSERT_EQ(LoadBytes(lex, snap), S_OK);
    EXPECT_EQ(SaveBytes(lex), snap);
    // An equal free count shows that the atoms of "3" and "Extra" were given back and that the
    // load kept no additional ones.
    EXPECT_EQ(pool.GetFreeAtomCount(), nFree);
    EXPECT_EQ(lex.GetCount(), 7u);
    EXPECT_EQ(lex.GetAtom(6)->GetType(), StoryAtom::kType_Temp);
    EXPECT_EQ(Name(lex.GetAtom(6)), "2");
    EXPECT_EQ(lex.Find("Extra"), nullptr);
    EXPECT_EQ(lex.Find("...")->GetType(), StoryAtom::kType_Span);
}

// Loads over a lexicon keep the atoms whose words stay and change the rest in
// place: after each record every word is found at its code with its type,
// and no word of an earlier record that is gone (or became temporary) is.
TEST(StoryLexiconTest, LoadsOverChangingRecordsLeaveLookupsExact)
{
    struct Word
    {
        uint8_t Kind; // 9 for an empty code
        const char* pszName;
    };
    // Between the first two records "Turn" moves from code 4 to 1 and "Gadget" turns temporary at
    // code 5. Later records shrink, bring words back and empty the lexicon.
    const std::vector<std::vector<Word>> records = {
        {{0, "Match"}, {0, "Round"}, {1, "7"}, {0, "Gadget"}, {0, "Turn"}},
        {{0, "Match"}, {0, "Turn"}, {0, "Round"}, {9, ""}, {4, "ADD"}, {1, "Gadget"}},
        {{0, "Match"}, {2, "A?"}},
        {{0, "Match"}, {0, "Round"}, {1, "7"}, {0, "Gadget"}, {0, "Turn"}},
        {},
        {{3, "..."}, {0, "Round"}},
    };
    // Holds every word used in the records, so words that should have vanished are looked up too.
    const char* apszAll[] = {"Match", "Round", "7", "Gadget", "Turn", "ADD", "A?", "..."};
    StoryMemPool pool;
    StoryLexicon lex(pool);
    for (size_t r = 0; r < records.size(); ++r)
    {
        SCOPED_TRACE(r);
        Bytes b;
        b.U32(static_cast<uint32_t>(records[r].size()));
        for (const Word& w : records[r])
            if (w.Kind == 9)
                b.U8(0);
            else
                b.Name(w.Kind, w.pszName);
        ASSERT_EQ(LoadBytes(lex, b.s), S_OK);
        EXPECT_EQ(SaveBytes(lex), b.s);
        ASSERT_EQ(lex.GetCount(), records[r].size());
        for (const char* pszName : apszAll)
        {
            const StoryAtom* pFound = lex.Find(pszName);
            // Stays at kNoCode when the record lacks the word or has it only as a temporary, like
            // "Gadget" in the second record; Find must then return null.
            uint32_t nExpected = StoryAtom::kNoCode;
            for (uint32_t i = 0; i < records[r].size(); ++i)
                if (records[r][i].Kind != 9 && records[r][i].Kind != StoryAtom::kType_Temp &&
                    std::string(records[r][i].pszName) == pszName)
                    nExpected = i;
            if (nExpected == StoryAtom::kNoCode)
            {
                EXPECT_EQ(pFound, nullptr) << pszName;
                continue;
            }
            ASSERT_NE(pFound, nullptr) << pszName;
            EXPECT_EQ(pFound->GetCode(), nExpected) << pszName;
            EXPECT_EQ(pFound->GetType(), records[r][nExpected].Kind) << pszName;
            EXPECT_EQ(pFound, lex.GetAtom(nExpected));
        }
    }
    lex.Clear();
    EXPECT_EQ(pool.GetFreeAtomCount(), StoryMemPool::kBlockAtoms);
}
