/*
 * Checks how StoryArchive keeps stories as chains of reference-counted leaves, how it survives
 * running full, and what it accepts from a saved record. A story's id is the index of its last
 * leaf; each leaf holds a word's code in the lexicon and the index of its parent, with ~0u for
 * none. Build opens a story on a base, appends words and closes it, so stories built on the same
 * base share its leaves. Words, GetLeaf and the used count then show the result. Snapshots hold
 * the lexicon before the archive, because the leaves refer to its codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StoryTestSupport.h"
#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryLexicon.h"
#include "support/AssertCatcher.h"

namespace
{
class StoryArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lex.LoadWordsText(kWords, sizeof(kWords) - 1);
        archive.SetLexicon(&lex);
    }
    // ~0u as Base starts a new chain. The id returned holds a reference on its last leaf, which
    // stays in use until the id is released.
    StoryId Build(StoryId Base, const char* pszWords)
    {
        archive.Open(Base);
        archive.AppendWords(pszWords);
        return archive.Close();
    }
    std::string Words(StoryId Id)
    {
        const StoryAtom* apAtoms[StoryArchive::kMaxLeafs];
        uint32_t n = archive.Collect(Id, apAtoms, StoryArchive::kMaxLeafs);
        std::string s;
        for (uint32_t i = 0; i < n; ++i)
            s += (i ? " " : "") + std::string(apAtoms[i]->GetName(), apAtoms[i]->GetLength());
        return s;
    }
    // The lexicon goes first here and in Restore: the archive refuses a leaf whose code names no
    // atom, so the atoms must be there when it loads.
    std::string Saved()
    {
        return StoryTest::Saved([&](StreamWriter& w) {
            HRESULT hr = lex.Save(w);
            return XSUCCEEDED(hr) ? archive.Save(w) : hr;
        });
    }
    HRESULT Restore(const std::string& bytes)
    {
        return StoryTest::Restore(bytes, [&](StreamReader& r) {
            HRESULT hr = lex.Load(r);
            return XSUCCEEDED(hr) ? archive.Load(r) : hr;
        });
    }
    // Loads the archive alone, so its codes are checked against the atoms the lexicon holds at
    // that moment.
    HRESULT RestoreArchive(const std::string& bytes)
    {
        return StoryTest::Restore(bytes, [&](StreamReader& r) { return archive.Load(r); });
    }

    static constexpr char kWords[] = "Match DeathMatch Round Turn Team Grub";
    // The order of these three matters: members are destroyed in reverse, so the archive goes
    // before the lexicon it points to, and the lexicon before its pool.
    StoryMemPool pool;
    StoryLexicon lex{pool};
    StoryArchive archive;
};
} // namespace

TEST_F(StoryArchiveTest, StoriesShareTheirPrefixAndReleaseFreesUpTheChain)
{
    StoryId match = Build(~0u, "Match DeathMatch");
    EXPECT_EQ(match, 1u);
    struct Expect
    {
        uint32_t Leaf, Code, Parent, Refs;
    };
    auto check = [&](std::initializer_list<Expect> rows) {
        for (const Expect& e : rows)
        {
            const StoryArchive::Leaf& l = archive.GetLeaf(e.Leaf);
            EXPECT_EQ(l.Code, e.Code) << "leaf " << e.Leaf;
            EXPECT_EQ(l.Parent, e.Parent) << "leaf " << e.Leaf;
            EXPECT_EQ(l.Refs, e.Refs) << "leaf " << e.Leaf;
        }
    };
    // Leaf 0 is "Match" with code 0 and no parent, its one reference coming from leaf 1. Leaf 1 is
    // "DeathMatch", its one reference coming from the id in match.
    check({{0, 0, ~0u, 1}, {1, 1, 0, 1}});

    uint32_t nCount = lex.GetCount();
    StoryId round = Build(match, "Round 1");
    EXPECT_EQ(round, 3u);
    // Leaf 1 now has two references, the id in match and the new child, leaf 2. The word "1" is
    // not in the lexicon and gets a temporary atom at the next code, which is the old count.
    check({{1, 1, 0, 2}, {2, 2, 1, 1}, {3, nCount, 2, 1}});
    EXPECT_EQ(Words(round), "Match DeathMatch Round 1");
    EXPECT_EQ(lex.GetAtom(nCount)->GetType(), StoryAtom::kType_Temp);

    // Releasing the last leaf frees it, which takes a reference from its parent, and so on up the
    // chain. Leaf 1 still has the reference of match, so the freeing stops there.
    archive.Release(round);
    check({{0, 0, ~0u, 1}, {1, 1, 0, 1}, {2, ~0u, ~0u, 0}, {3, ~0u, ~0u, 0}});
    EXPECT_EQ(lex.GetCount(), nCount); // the temporary atom went with its leaf
    EXPECT_EQ(Words(match), "Match DeathMatch");

    // Blanks before, between and after; tabs belong to the words.
    StoryId blanks = Build(match, "   Turn     Team   ");
    EXPECT_EQ(Words(blanks), "Match DeathMatch Turn Team");
    archive.Release(blanks);
    EXPECT_EQ(Build(~0u, ""), ~0u);

    // Equal unknown words: different leaves, different temporary atoms.
    StoryId a = Build(match, "Grub 7");
    StoryId b = Build(match, "Grub 7");
    EXPECT_NE(a, b);
    EXPECT_NE(archive.GetLeaf(a).Code, archive.GetLeaf(b).Code);

    // A kept copy outlives the extension.
    archive.Open(match);
    archive.AppendWords("Turn");
    // Takes a reference on the leaf reached so far, here "Turn", while the story stays open for
    // more words.
    StoryId kept = archive.KeepCurrent();
    archive.AppendWords("Team 2");
    StoryId longer = archive.Close();
    EXPECT_EQ(Words(kept), "Match DeathMatch Turn");
    EXPECT_TRUE(archive.Contains("deathmatch", longer));
    EXPECT_FALSE(archive.Contains("Round", longer));
    archive.Release(longer);
    EXPECT_EQ(Words(kept), "Match DeathMatch Turn");
    for (StoryId id : {kept, a, b, match})
        archive.Release(id);
    EXPECT_EQ(archive.GetUsedCount(), 0u);
    EXPECT_EQ(lex.GetCount(), nCount);
}

TEST_F(StoryArchiveTest, AFullArchiveFailsTheOpenStoryAndGivesBackItsLeaves)
{
    StoryId match = Build(~0u, "Match DeathMatch");
    // Fill all but 3 leaves with one long story.
    archive.Open(~0u);
    // With the two leaves of match this leaves three free: "Round", "1" and "Turn" take them and
    // "2" finds none. The words after it are dropped without another report, hence the single
    // assertion counted below.
    for (uint32_t i = 0; i < StoryArchive::kMaxLeafs - 5; ++i)
        archive.AppendWords("Turn");
    StoryId filler = archive.Close();
    ASSERT_EQ(archive.GetUsedCount(), StoryArchive::kMaxLeafs - 3);
    uint32_t nCount = lex.GetCount();

    AssertCatcher catcher;
    archive.Open(match);
    archive.AppendWords("Round 1 Turn 2 Team"); // the fourth word finds no leaf
    archive.AppendWords("Grub");
    EXPECT_EQ(archive.Close(), ~0u);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(archive.GetUsedCount(), StoryArchive::kMaxLeafs - 3);
    // The failed story has also given back its reference on the base, so only that of match
    // remains.
    EXPECT_EQ(archive.GetLeaf(1).Refs, 1u);
    EXPECT_EQ(lex.GetCount(), nCount);

    // The short-array case writes nothing.
    const StoryAtom* apAtoms[4] = {};
    EXPECT_EQ(archive.Collect(filler, apAtoms, 4), 0u);
    EXPECT_TRUE(catcher.Saw("Count <= Size"));
    EXPECT_EQ(apAtoms[0], nullptr);
    archive.Release(filler);
    archive.Release(match);
    EXPECT_EQ(archive.GetUsedCount(), 0u);
}

TEST_F(StoryArchiveTest, SnapshotRestoresIdsWordsAndTemporaryCodes)
{
    StoryId match = Build(~0u, "Match DeathMatch 3");
    StoryId turn = Build(match, "Turn 4.5 Team");
    std::string snap = Saved();
    std::string words = Words(turn);
    uint32_t tempCode = archive.GetLeaf(turn - 1).Code;

    // Leaves 3 to 5 are freed and taken again by other words, so the restore has to replace live
    // leaves and temporary atoms, not just find the old ones untouched.
    archive.Release(turn);
    StoryId other = Build(match, "Grub 9 9");
    (void)other;
    ASSERT_EQ(Restore(snap), S_OK);
    EXPECT_EQ(Words(turn), words);
    EXPECT_EQ(archive.GetLeaf(turn - 1).Code, tempCode);
    EXPECT_EQ(lex.GetAtom(tempCode)->GetType(), StoryAtom::kType_Temp);
    EXPECT_EQ(Saved(), snap);
    // The same operations give the same ids after the restore.
    EXPECT_EQ(Build(match, "Grub"), 6u);
}

TEST_F(StoryArchiveTest, CorruptRecordsAreRefusedWithNothingChanged)
{
    StoryId match = Build(~0u, "Match DeathMatch");
    StoryId temp = Build(~0u, "9");
    std::string good = StoryTest::Saved([&](StreamWriter& w) { return archive.Save(w); });
    auto leafField = [&](uint32_t leaf, uint32_t field, uint32_t value) {
        std::string s = good;
        // The leaf count is the four bytes at offset 2, and 12 bytes follow for each leaf: code,
        // parent and references, lowest byte first. The parent of leaf 1 is thus at 6 + 12 + 4 =
        // 22.
        size_t at = 2 + 4 + 12 * leaf + 4 * field;
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return s;
    };
    struct Case
    {
        const char* pszWhat;
        std::string bytes;
    } cases[] = {
        {"count not 512", [&] { std::string s = good; s[2] = 1; return s; }()},
        {"short", good.substr(0, good.size() - 1)},
        {"code names no atom", leafField(1, 0, 999)},
        {"parent beyond the tree", leafField(1, 1, 600)},
        {"parent free", leafField(1, 1, 7)},
        {"loop", leafField(0, 1, 1)},
        {"refs below children", leafField(0, 2, 0) /* leaf 0 free yet a parent */},
        {"free leaf with a word", leafField(9, 0, 1)},
        {"two leaves share a temporary atom", leafField(1, 0, archive.GetLeaf(temp).Code)},
    };
    // Leaf 0 with a reference but two children.
    std::string twoChildren = leafField(2, 0, 2);
    // Leaf 2 becomes a second child of leaf 0, whose count stays 1. Its parent was ~0u, so all
    // four bytes are cleared; its count is small, so the low byte is enough.
    twoChildren = [&] {
        std::string s = twoChildren;
        size_t at = 2 + 4 + 12 * 2;
        s[at + 4] = 0; s[at + 5] = s[at + 6] = s[at + 7] = 0; // parent 0
        s[at + 8] = 1;                                         // refs 1
        return s;
    }();
    for (const Case& c : cases)
    {
        EXPECT_NE(RestoreArchive(c.bytes), S_OK) << c.pszWhat;
        EXPECT_EQ(Words(match), "Match DeathMatch") << c.pszWhat;
        EXPECT_EQ(archive.GetUsedCount(), 3u) << c.pszWhat;
    }
    EXPECT_NE(RestoreArchive(twoChildren), S_OK);
    EXPECT_EQ(archive.GetUsedCount(), 3u);
    EXPECT_EQ(RestoreArchive(good), S_OK);
}

// Loops of every shape are refused, wherever the chain enters them and
// whichever way their parents point: a leaf its own parent, a loop closed by
// its lowest leaf, a loop entered from a chain that goes down to it. Chains
// that go up the tree (a freed low leaf reused) load.
TEST_F(StoryArchiveTest, LoopsAreRefusedWhereverTheyAreEntered)
{
    // Leaves 0 to 3 from one story; leaf 4 a story of its own, leaf 5 on it.
    StoryId chain = Build(~0u, "Match DeathMatch Round Turn");
    StoryId single = Build(~0u, "Team");
    StoryId onSingle = Build(single, "Grub");
    ASSERT_EQ(chain, 3u);
    ASSERT_EQ(onSingle, 5u);
    const std::string good = StoryTest::Saved([&](StreamWriter& w) { return archive.Save(w); });
    struct Field
    {
        uint32_t Leaf, Field, Value; // field 0 code, 1 parent, 2 refs
    };
    auto edited = [&](std::initializer_list<Field> fields) {
        std::string s = good;
        for (const Field& f : fields)
        {
            size_t at = 2 + 4 + 12 * f.Leaf + 4 * f.Field;
            for (int i = 0; i < 4; ++i)
                s[at + i] = static_cast<char>((f.Value >> (8 * i)) & 0xFF);
        }
        return s;
    };
    // The edits keep the reference counts in step with the changed parents, so that the loop
    // itself is what must be refused. Leaf 4 as its own parent has two children, 5 and itself, and
    // two references. The third case closes the loop 0, 2, 1, 0 and enters it from leaf 5; leaf 4
    // is freed because nothing hangs on it any more.
    struct Case
    {
        const char* pszWhat;
        std::string bytes;
        bool bLoads;
    } cases[] = {
        {"own parent", edited({{4, 1, 4}, {4, 2, 2}}), false},
        {"closed by its lowest leaf", edited({{0, 1, 3}, {3, 2, 2}}), false},
        {"entered from a chain going down", edited({{0, 1, 2}, {2, 2, 2}, {5, 1, 1}, {1, 2, 2}, {4, 2, 0}, {4, 0, ~0u}}), false},
        {"a chain going up", edited({{4, 1, 5}, {5, 1, ~0u}, {4, 2, 1}, {5, 2, 2}}), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RestoreArchive(c.bytes) == S_OK, c.bLoads) << c.pszWhat;
        if (c.bLoads)
        {
            // The edited record has replaced the forest, so the good one is put back for the
            // checks below and the next case.
            ASSERT_EQ(RestoreArchive(good), S_OK);
        }
        EXPECT_EQ(Words(chain), "Match DeathMatch Round Turn") << c.pszWhat;
        EXPECT_EQ(archive.GetUsedCount(), 6u) << c.pszWhat;
    }
}

TEST_F(StoryArchiveTest, RunsGiveEachChainInStretchesOfConsecutiveLeaves)
{
    // The runs as "first+count", last run first, and the words they give.
    auto runs = [&](StoryId Id) {
        StoryArchive::Run aRuns[StoryArchive::kMaxLeafs];
        uint32_t nWords = 0;
        const uint32_t nRuns = archive.GetRuns(Id, aRuns, nWords);
        std::string s, words;
        for (uint32_t r = 0; nRuns != ~0u && r < nRuns; ++r)
            s += (r ? " " : "") + std::to_string(aRuns[r].First) + "+" + std::to_string(aRuns[r].Count);
        // The runs come last first, so they are walked backwards; within a run the leaves already
        // stand in word order.
        for (uint32_t r = nRuns; nRuns != ~0u && r-- > 0;)
            for (uint32_t Leaf = aRuns[r].First; Leaf < aRuns[r].First + aRuns[r].Count; ++Leaf)
            {
                const StoryAtom* pAtom = lex.GetAtom(archive.GetLeaf(Leaf).Code);
                words += (words.empty() ? "" : " ") + std::string(pAtom->GetName(), pAtom->GetLength());
            }
        EXPECT_EQ(words, Words(Id)) << "story " << Id;
        EXPECT_EQ(nWords, nRuns == ~0u ? 0u : static_cast<uint32_t>(std::count(words.begin(), words.end(), ' ') + 1));
        return nRuns == ~0u ? std::string("none") : s;
    };
    StoryId match = Build(~0u, "Match DeathMatch");
    StoryId a = Build(match, "Round 1");
    StoryId b = Build(match, "Turn 2");
    EXPECT_EQ(runs(a), "0+4");
    EXPECT_EQ(runs(b), "4+2 0+2");
    // The freed leaves 2 and 3 are taken again, below the chain they extend.
    archive.Release(a);
    // Takes leaves 2, 3 and then 6, as 4 and 5 still belong to b. From the end the chain reads 6,
    // 3, 2, 5, 4, 1, 0, and a new run starts wherever a parent is not the leaf just below.
    StoryId c = Build(b, "Team 3 Grub");
    EXPECT_EQ(c, 6u);
    EXPECT_EQ(runs(c), "6+1 2+2 4+2 0+2");
    EXPECT_EQ(runs(match), "0+2");

    // A restored forest has its runs again, whatever was built in between.
    std::string snap = Saved();
    archive.Release(c);
    archive.Release(b);
    // With c and b released, leaves 2 to 6 are free and taken in order, so the whole chain is one
    // run of seven.
    StoryId d = Build(match, "Grub Grub Grub Grub Grub");
    EXPECT_EQ(runs(d), "0+7");
    ASSERT_EQ(Restore(snap), S_OK);
    EXPECT_EQ(runs(c), "6+1 2+2 4+2 0+2");
    EXPECT_EQ(runs(b), "4+2 0+2");
    EXPECT_EQ(Saved(), snap);

    // A story not in use has no runs (nor words).
    AssertCatcher catcher;
    EXPECT_EQ(runs(100), "none");
    EXPECT_TRUE(catcher.Saw("m_Tree[Leaf].Refs > 0"));
}
