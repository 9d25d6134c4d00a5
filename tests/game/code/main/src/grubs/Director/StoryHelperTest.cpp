#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "StoryTestSupport.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/DataSnapshot.h"
#include "support/AssertCatcher.h"

using StoryTest::System;

namespace
{
constexpr char kHelperWords[] = "Match DeathMatch Round Turn Torque Poisonous Team Shock-Range Shock-Damage";
constexpr char kHelperGrammar[] = "Shock-Range A? |-> Shock-Damage SUB 50 A? ;";

std::string StoryWords(System& sys, StoryId Id)
{
    const StoryAtom* apAtoms[StoryArchive::kMaxLeafs];
    uint32_t n = sys.archive.Collect(Id, apAtoms, StoryArchive::kMaxLeafs);
    std::string s;
    for (uint32_t i = 0; i < n; ++i)
        s += (i ? " " : "") + std::string(apAtoms[i]->GetName(), apAtoms[i]->GetLength());
    return s;
}

std::string State(System& sys)
{
    return StoryTest::Saved([&](StreamWriter& w) { return sys.helper->SaveState(w); });
}
} // namespace

TEST(StoryHelperTest, WritersFormatNumbersAndBuildStories)
{
    System sys(kHelperWords, kHelperGrammar);
    StoryHelper& h = *sys.helper;
    h.Open(~0u);
    h.AddValue("Torque", 0.0f);
    h.AddKeyUnsigned("Team", 3);
    h.AddValues("Shock-Range", -0.173556f, "Torque", 20.15589f);
    StoryId values = h.Close();
    EXPECT_EQ(StoryWords(sys, values), "Torque 0.000000 Team 3 Shock-Range -0.173556 Torque 20.155890");
    EXPECT_EQ(sys.lex.Find("0.000000"), nullptr); // written as a temporary word

    StoryId match = sys.Story("Match DeathMatch");
    StoryId turn = h.AddTurn(match, 2);
    EXPECT_EQ(StoryWords(sys, turn), "Match DeathMatch Turn 2");
    EXPECT_EQ(StoryWords(sys, match), "Match DeathMatch");
    StoryId two = h.AddWords2(match, "Round", "1");
    EXPECT_EQ(StoryWords(sys, two), "Match DeathMatch Round 1");
    for (StoryId id : {values, match, turn, two})
        sys.archive.Release(id);
    EXPECT_EQ(sys.archive.GetUsedCount(), 0u);
}

// A join copies the temporary words of both stories: each source keeps its
// own atom, so releasing the join leaves both sources whole.
TEST(StoryHelperTest, JoinOwnsItsTemporaryWordsAndRefusesLongStories)
{
    System sys(kHelperWords, kHelperGrammar);
    StoryHelper& h = *sys.helper;
    StoryId a = sys.Story("Match 7");
    StoryId b = sys.Story("Turn 7");
    StoryId joined = h.Join(a, b);
    ASSERT_NE(joined, ~0u);
    EXPECT_EQ(StoryWords(sys, joined), "Match 7 Turn 7");
    const StoryAtom* apAtoms[4];
    ASSERT_EQ(sys.archive.Collect(joined, apAtoms, 4), 4u);
    const StoryAtom* apA[2];
    sys.archive.Collect(a, apA, 2);
    EXPECT_NE(apAtoms[1], apAtoms[3]);
    EXPECT_NE(apAtoms[1], apA[1]);
    EXPECT_EQ(apAtoms[1]->GetType(), StoryAtom::kType_Temp);
    EXPECT_EQ(h.GetCurrentStory(), ~0u);
    sys.archive.Release(joined);
    EXPECT_EQ(StoryWords(sys, a), "Match 7");
    EXPECT_EQ(StoryWords(sys, b), "Turn 7");

    std::string words;
    for (int i = 0; i < 257; ++i)
        words += "Team ";
    StoryId longer = sys.Story(words.c_str());
    const uint32_t nUsed = sys.archive.GetUsedCount();
    {
        AssertCatcher catcher;
        EXPECT_EQ(h.Join(a, longer), ~0u);
    }
    EXPECT_EQ(sys.archive.GetUsedCount(), nUsed);
    EXPECT_EQ(sys.archive.GetOpenStory(), ~0u);
    // Nothing is left open: a story can be built at once.
    StoryId after = sys.Story("Match");
    EXPECT_NE(after, ~0u);
    for (StoryId id : {a, b, longer, after})
        sys.archive.Release(id);
}

TEST(StoryHelperTest, QueriesAndTheCurrentStory)
{
    System sys(kHelperWords, kHelperGrammar);
    StoryHelper& h = *sys.helper;
    StoryId id = sys.Story("Match Shock-Range 20.000000");
    const uint32_t nUsed = sys.archive.GetUsedCount();
    float f = 0;
    ASSERT_EQ(h.QueryNumber(id, "", "Shock-Damage", f), S_OK);
    EXPECT_FLOAT_EQ(f, 30.0f);
    EXPECT_EQ(sys.archive.GetUsedCount(), nUsed);
    // Extra words make a temporary story that is released again.
    float g = 0;
    ASSERT_EQ(h.QueryNumbers(id, "Team 4", "Shock-Damage", f, "Team", g), S_OK);
    EXPECT_FLOAT_EQ(g, 4.0f);
    EXPECT_EQ(sys.archive.GetUsedCount(), nUsed);
    EXPECT_NE(h.QueryNumbers(id, nullptr, "Team", f, "Shock-Damage", g), S_OK);

    // Only the story as it was opened is searched.
    EXPECT_FALSE(h.CurrentStoryContains("Match"));
    h.Open(id);
    h.Append("Poisonous");
    EXPECT_TRUE(h.CurrentStoryContains("Match"));
    EXPECT_FALSE(h.CurrentStoryContains("Poisonous"));
    StoryId poisoned = h.Close();
    h.Select(poisoned);
    EXPECT_TRUE(h.CurrentStoryContains("Poisonous"));
    h.Reset();
    EXPECT_FALSE(h.CurrentStoryContains("Poisonous"));
    sys.archive.Release(poisoned);
    sys.archive.Release(id);
}

// Saved, then stories appended and released, then loaded: the former ids,
// words and temporary codes, byte for byte.
TEST(StoryHelperTest, StateRestoresIdsAndWordsExactly)
{
    System sys(kHelperWords, kHelperGrammar);
    StoryHelper& h = *sys.helper;
    StoryId a = sys.Story("Match 1.500000 Team");
    StoryId b = h.AddTurn(a, 3);
    const std::string state = State(sys);
    sys.archive.Release(b);
    StoryId c = sys.Story("Round 9.250000 Round 8");
    (void)c;
    ASSERT_EQ(StoryTest::Restore(state, [&](StreamReader& r) { return h.LoadState(r); }), S_OK);
    EXPECT_EQ(State(sys), state);
    EXPECT_EQ(StoryWords(sys, a), "Match 1.500000 Team");
    EXPECT_EQ(StoryWords(sys, b), "Match 1.500000 Team Turn 3");
    // The same operations give the same ids as before the restore.
    sys.archive.Release(b);
    StoryId again = sys.Story("Round 9.250000 Round 8");
    EXPECT_EQ(again, c);

    // A state whose archive does not load leaves the lexicon as it was.
    const std::string before = State(sys);
    std::string bad = state;
    bad[bad.size() - 1] = 7; // the refs of the last leaf: a free leaf in use
    bad[bad.size() - 12] = 0x33;
    {
        AssertCatcher catcher;
        EXPECT_NE(StoryTest::Restore(bad, [&](StreamReader& r) { return h.LoadState(r); }), S_OK);
    }
    EXPECT_EQ(State(sys), before);
    sys.archive.Release(again);
    sys.archive.Release(a);
}

// While a helper exists it is the engine behind the story seam and the
// snapshot's story part; when it goes the previous ones come back.
TEST(StoryHelperTest, InstallsItselfBehindTheSeams)
{
    StoryHooks* pBefore = &GetStoryHooks();
    {
        System sys(kHelperWords, kHelperGrammar);
        StoryHooks& hooks = GetStoryHooks();
        ASSERT_EQ(hooks.GetHelper(), sys.helper.get());
        StoryId base = sys.Story("Match");
        // The way physics delivers a blast and an entity reads it.
        hooks.Open(hooks.GetHelper(), base);
        hooks.AddValue(hooks.GetHelper(), "Shock-Range", 12.5f);
        AppendStoryWords(hooks.GetHelper(), "Team 2");
        StoryId blast = hooks.Close(hooks.GetHelper());
        EXPECT_EQ(StoryWords(sys, blast), "Match Shock-Range 12.500000 Team 2");
        hooks.SetCurrent(blast);
        float f = 0;
        EXPECT_TRUE(hooks.GetNumber("Shock-Damage", f));
        EXPECT_FLOAT_EQ(f, 37.5f);
        hooks.SetCurrent(blast); // selecting again lets the first go
        EXPECT_TRUE(hooks.GetNumber("Team", f));
        hooks.SetCurrent(~0u);
        EXPECT_EQ(sys.Reader().GetWordCount(), 0u);
        hooks.Release(blast);

        // The data snapshot's story part is the helper's state, both ways.
        DataSnapshot::SetParts(nullptr);
        DataSnapshot snapshot;
        ASSERT_EQ(snapshot.Save(DataSnapshot::kFlag_Story | DataSnapshot::kFlag_Crc), S_OK);
        const std::string state = State(sys);
        const std::string data(reinterpret_cast<const char*>(snapshot.GetData()), snapshot.GetSnapSize());
        // The state as the snapshot's stream holds it: after its own mark.
        EXPECT_NE(data.find(state.substr(2)), std::string::npos);
        StoryId later = sys.Story("Round 4.000000");
        (void)later;
        ASSERT_EQ(snapshot.Load(), S_OK);
        EXPECT_EQ(State(sys), state);
        sys.archive.Release(base);
    }
    EXPECT_EQ(&GetStoryHooks(), pBefore);
    EXPECT_EQ(StoryHelper::GetInstance(), nullptr);
}

// The helper's state is part of the simulation: the same operations from a
// fresh start give the same saved state and the same answers, run after run,
// including stories kept, released and read through the edit cache.
TEST(StoryHelperTest, TwoRunsOfTheSameOperationsEndInTheSameState)
{
    auto run = [] {
        System sys(kHelperWords, kHelperGrammar);
        StoryHelper& h = *sys.helper;
        std::vector<StoryId> kept;
        std::string answers;
        uint32_t x = 12345u;
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        for (int step = 0; step < 2000; ++step)
        {
            const uint32_t r = next();
            if (r % 4 == 0 && !kept.empty())
            {
                const size_t i = next() % kept.size();
                sys.archive.Release(kept[i]);
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (kept.size() >= 40)
                continue;
            h.Open(~0u);
            h.AddValue("Shock-Range", static_cast<float>(next() % 1000) * 0.25f);
            h.AddKeyUnsigned("Team", next() % 4);
            const StoryId id = h.Close();
            if (id == ~0u)
                continue;
            kept.push_back(r % 3 == 0 ? h.AddTurn(id, static_cast<uint32_t>(step)) : id);
            if (kept.back() != id)
                sys.archive.Release(id);
            float f = 0;
            if (h.QueryNumber(kept.back(), "", "Shock-Damage", f) == S_OK)
                answers += std::to_string(f) + ";";
        }
        std::string state = State(sys);
        for (StoryId id : kept)
            sys.archive.Release(id);
        return state + "|" + answers;
    };
    const std::string first = run();
    EXPECT_EQ(run(), first);
    EXPECT_NE(first.find(';'), std::string::npos) << "the runs read numbers";
}
