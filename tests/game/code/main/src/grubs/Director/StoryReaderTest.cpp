#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoryTestSupport.h"
#include "support/AssertCatcher.h"

using StoryTest::System;

namespace
{
constexpr char kWords[] = "Match Turn Shock-Range Shock-Damage Push-Range Exp-Sound Boom Y X Z W Q A1 B1 C1 0 50 60";

struct ReadCase
{
    const char* pszWhat;
    const char* pszGrammar;
    bool bCounted; // rules through the record, with specificity
    const char* pszStory;
    const char* pszWords; // the rewritten words
    const char* pszKey;   // null: no query
    bool bNumber;         // the query gives a number
    float fValue;
};

const ReadCase kReadCases[] = {
    {"no rule applies", "", false, "Match Turn 2.500000", "Match Turn 2.500000", "Turn", true, 2.5f},
    {"a key twice", "", false, "Turn 1 Turn 2", "Turn 1 Turn 2", "Turn", false, 0},
    {"a key missing", "", false, "Match 1", "Match 1", "Turn", false, 0},
    {"a key last", "", false, "Match Turn", "Match Turn", "Turn", false, 0},
    {"the key's letter case", "", false, "Shock-Damage 3", "Shock-Damage 3", "shock-damage", false, 0},
    {"specificity first", "Q Y X |-> A1 ; Z ... X |-> B1 ;", true, "Z Q Y X", "Z A1", nullptr, false, 0},
    {"then the longer span", "Y X |-> A1 ; X |-> B1 ;", false, "Y X", "A1", nullptr, false, 0},
    {"then the first examined", "X |-> A1 ; X |-> B1 ;", false, "Z X", "Z A1", nullptr, false, 0},
    {"a final rule waits for the end", "Y |-X A1 ;", false, "Y Z", "A1 Z", nullptr, false, 0},
    {"an earlier ordinary completion goes before a final one", "Z |-> A1 ; Z W |-> B1 ; Z Y |-X C1 ;", false, "Z Y", "A1 Y",
     nullptr, false, 0},
    {"a shorter completion waits for a longer match", "A1 |-> X ; A1 B1 C1 |-> Y ;", false, "A1 B1 C1", "Y", nullptr, false, 0},
    {"and is applied when the longer one fails", "A1 |-> X ; A1 B1 C1 |-> Y ;", false, "A1 B1 Z", "X B1 Z", nullptr, false, 0},
    {"output is read again", "A1 |-> B1 ; B1 |-> C1 ;", false, "Z A1", "Z C1", nullptr, false, 0},
    {"an empty target deletes", "X |-> ;", false, "Y X Z", "Y Z", nullptr, false, 0},
    {"an empty run", "Y ... X |-> X ... Y ;", false, "Y X", "X Y", nullptr, false, 0},
    {"a run of words", "Y ... X |-> X ... Y ;", false, "Y a b X Q", "X a b Y Q", nullptr, false, 0},
    {"a wildcard takes a temporary word", "Shock-Range A? |-> Push-Range A? ;", false, "Shock-Range 12.500000",
     "Push-Range 12.500000", "Push-Range", true, 12.5f},
    {"the subtraction example", "Shock-Range A? |-> Shock-Damage SUB 50 A? ;", false, "Shock-Range 20.155890",
     "Shock-Damage SUB(50,20.155890)", "Shock-Damage", true, 29.84411f},
    {"the bazooka example", "BazookaRound ... Shock-Range A? |-> BazookaRound ... Shock-Damage SCALE 50 RANGE 0 A? 60 0 ;", false,
     "Match DeathMatch Round 1 Turn 2 Source Team 0 Grub 1 Scout InPlay Hates 4 Gadget Bazooka Payload BazookaRound "
     "Shock-Range 20.155890 Push-Range 20.155890 Push-Delta-x -0.173556 Push-Delta-y -0.984824 Torque 0.000000 Target Team 1 "
     "Grub 0 Soldier Active On-Ground Grub-Explosion-Push 2.000000",
     "Match DeathMatch Round 1 Turn 2 Source Team 0 Grub 1 Scout InPlay Hates 4 Gadget Bazooka Payload BazookaRound "
     "Shock-Damage SCALE(50,RANGE(0,20.155890,60),0) Push-Range 20.155890 Push-Delta-x -0.173556 Push-Delta-y -0.984824 "
     "Torque 0.000000 Target Team 1 Grub 0 Soldier Active On-Ground Grub-Explosion-Push 2.000000",
     "Shock-Damage", true, 33.2035f},
};
} // namespace

// The rewrite's cases, each read twice: the first read rewrites and records
// the program, the second replays it from the cache; both give the same words
// and numbers.
TEST(StoryReaderTest, RewritesAndQueriesFollowTheRules)
{
    for (const ReadCase& c : kReadCases)
    {
        SCOPED_TRACE(c.pszWhat);
        System sys(kWords, c.pszGrammar, c.bCounted);
        ASSERT_EQ(sys.Reader().CheckRules(), 0u);
        StoryId id = sys.Story(c.pszStory);
        for (int nRead = 0; nRead < 2; ++nRead)
        {
            SCOPED_TRACE(nRead ? "replayed" : "rewritten");
            EXPECT_EQ(sys.Read(id), c.pszWords);
            if (!c.pszKey)
                continue;
            float f = -1.0f;
            sys.helper->Select(id);
            EXPECT_EQ(XSUCCEEDED(sys.helper->GetNumber(c.pszKey, f)), c.bNumber);
            if (c.bNumber)
            {
                EXPECT_NEAR(f, c.fValue, 0.0005f);
            }
            sys.helper->Reset();
        }
        EXPECT_EQ(sys.Reader().GetCacheStats().nMisses, 1u);
        EXPECT_EQ(sys.Reader().GetCacheStats().nHits, c.pszKey ? 3u : 1u);
        sys.archive.Release(id);
    }
}

TEST(StoryReaderTest, QueryAndSoundName)
{
    System sys(kWords, "");
    StoryId id = sys.Story("Match Exp-Sound Boom Turn Turn");
    sys.helper->Select(id);
    EXPECT_EQ(sys.helper->Query("Turn"), S_OK); // twice is enough for Query
    EXPECT_NE(sys.helper->Query("Boom2"), S_OK);
    XString name;
    ASSERT_EQ(sys.helper->GetSoundName(name), S_OK);
    EXPECT_STREQ(name, "Boom");
    float f = 0;
    EXPECT_NE(sys.helper->GetNumber("Turn", f), S_OK);
    sys.helper->Reset();
    // Without a selected story every query fails.
    EXPECT_NE(sys.helper->Query("Match"), S_OK);
    sys.archive.Release(id);
}

// 510 words are read; 511 are refused, and with a stream attached the reader
// says which story.
TEST(StoryReaderTest, StoriesBeyond510WordsAreRefused)
{
    System sys(kWords, "X |-> Y ;");
    CaptureStream log;
    sys.Reader().SetLog(&log);
    std::string words;
    for (int i = 0; i < 509; ++i)
        words += "Z ";
    StoryId id510 = sys.Story((words + "X").c_str());
    EXPECT_EQ(sys.Read(id510).size(), 509u * 2 + 1);
    EXPECT_TRUE(log.Text().empty());
    StoryId id511 = sys.helper->AddWords(id510, "W");
    {
        AssertCatcher catcher;
        EXPECT_EQ(sys.Read(id511), "<failed>");
        EXPECT_TRUE(catcher.Saw("m_Limit + 1 < kMaxItems"));
    }
    EXPECT_EQ(log.Text().rfind("StoryReader : *** FAILURE *** : story 'Z Z ", 0), 0u);
    EXPECT_NE(log.Text().find("X W' is too long for the reader\r\n"), std::string::npos);
    sys.archive.Release(id511);
    sys.archive.Release(id510);
}

// Rules the rewrite could not apply safely are refused at creation, with a
// report, and never applied; the others still are. A rule set that never
// settles stops the read.
TEST(StoryReaderTest, BadRulesAreRefusedAndEndlessRewritesStop)
{
    const char* apszBad[] = {
        "A? X |-> Y ;",         // starts with a wildcard
        "X ... |-> Y ;",        // "..." last
        "X ... A? |-> Y ;",     // "..." before a wildcard
        "X |-> B? ;",           // a target wildcard not in the source
        "X |-> ... ;",          // a target "..." not in the source
        "X |-> ADD 1 ;",        // a function short of arguments
        "X ... Y |-> ADD ... ;", // "..." among arguments
    };
    std::string nested = "X |-> ";
    for (int i = 0; i < 17; ++i)
        nested += "ABS ";
    nested += "1 ;";
    std::string grammar = "Q |-> W ; ";
    for (const char* psz : apszBad)
        grammar += psz;
    grammar += nested;
    {
        System sys(kWords, grammar.c_str());
        EXPECT_EQ(sys.Reader().CheckRules(), 8u);
        EXPECT_EQ(sys.grammar.GetRuleCount(), 9u);
        StoryId id = sys.Story("Q X Y");
        EXPECT_EQ(sys.Read(id), "W X Y");
        sys.archive.Release(id);
    }
    {
        System endless(kWords, "X |-> Y ; Y |-> X ;");
        StoryId id = endless.Story("Z X");
        EXPECT_EQ(endless.Read(id), "<failed>");
        // Nothing was cached for it: the next read fails the same way.
        EXPECT_EQ(endless.Reader().GetCacheStats().nEntries, 0u);
        EXPECT_EQ(endless.Read(id), "<failed>");
        endless.archive.Release(id);
    }
    {
        System growing(kWords, "X |-> X X ;");
        StoryId id = growing.Story("X");
        EXPECT_EQ(growing.Read(id), "<failed>");
        growing.archive.Release(id);
    }
}

// A "..." left open early in a story holds every completion back to its
// end, so each rewrite low in the story scans the rest again with a partial
// match open at every word. Rewrites that never settle there stop at the
// work limit after a few scans (they used to run on to the rewrite limit,
// for seconds); the same story under rules that settle still reads, and
// cheap endless rewrites still stop at the rewrite limit.
TEST(StoryReaderTest, RewritesHeldBackByAnOpenRunStopAtTheWorkLimit)
{
    std::string held = "Y Q";
    for (int i = 0; i < 120; ++i)
        held += " Y";
    const std::string settled = "Y W" + held.substr(3);
    struct Case
    {
        const char* pszGrammar;
        std::string story;
        std::string words; // "<failed>" when the read fails
        const char* pszWhy;
    };
    const Case cases[] = {
        {"Y ... X |-> Z ; Q |-> Q ;", held, "<failed>", "the rules take more work over the story than any story needs"},
        {"Y ... X |-> Z ; Q |-> W ;", held, settled, nullptr},
        {"Y ... X |-> Z ; Q |-> Q ;", "Q Y", "<failed>", "the rules rewrite the story without end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszGrammar) + " over " + c.story.substr(0, 12));
        System sys(kWords, c.pszGrammar);
        CaptureStream log;
        sys.Reader().SetLog(&log);
        StoryId id = sys.Story(c.story.c_str());
        EXPECT_EQ(sys.Read(id), c.words);
        if (c.pszWhy)
            EXPECT_NE(log.Text().find(std::string("StoryReader : *** FAILURE *** : ") + c.pszWhy), std::string::npos)
                << log.Text().substr(0, 200);
        else
            EXPECT_EQ(log.Text().find("FAILURE"), std::string::npos);
        sys.archive.Release(id);
    }
}

// The cache: stories differing only in numbers and unmarked words share one
// program, each with its own numbers; an unchanged story records the program
// 0; equal marked words at other lengths get other keys.
TEST(StoryReaderTest, CacheReplaysRecurringShapesWithTheirOwnWords)
{
    System sys(kWords, "Shock-Range A? |-> Shock-Damage SUB 50 A? ;");
    StoryId a = sys.Story("Match Turn Shock-Range 20.000000");
    StoryId b = sys.Story("Turn Match Shock-Range 30.000000");
    float fa = 0, fb = 0;
    ASSERT_EQ(sys.helper->QueryNumber(a, nullptr, "Shock-Damage", fa), S_OK);
    const uint32_t keyA = sys.Reader().GetLastKey();
    ASSERT_EQ(sys.helper->QueryNumber(b, "", "Shock-Damage", fb), S_OK);
    EXPECT_EQ(sys.Reader().GetLastKey(), keyA);
    EXPECT_FLOAT_EQ(fa, 30.0f);
    EXPECT_FLOAT_EQ(fb, 20.0f);
    EXPECT_EQ(sys.Reader().GetCacheStats().nMisses, 1u);
    EXPECT_EQ(sys.Reader().GetCacheStats().nHits, 1u);

    StoryId plain = sys.Story("Match Turn");
    EXPECT_EQ(sys.Read(plain), "Match Turn");
    EXPECT_EQ(sys.Reader().GetProgram(), std::vector<uint16_t>{StoryReader::kOp_End});

    StoryId longer = sys.Story("Match Turn Shock-Range 20.000000 Turn");
    EXPECT_EQ(sys.Read(longer), "Match Turn Shock-Damage SUB(50,20.000000) Turn");
    EXPECT_NE(sys.Reader().GetLastKey(), keyA);
    EXPECT_EQ(sys.Reader().GetCacheStats().nMisses, 3u);
    for (StoryId id : {a, b, plain, longer})
        sys.archive.Release(id);
}

// Shapes forced onto one key each get their own correct words: a hit whose
// shape differs is rewritten and replaces the entry.
TEST(StoryReaderTest, ShapesMeetingOnOneKeyKeepTheirOwnWords)
{
    System sys(kWords, "Shock-Range A? |-> Shock-Damage SUB 50 A? ; X |-> ;");
    sys.Reader().SetKeyMask(0);
    StoryId a = sys.Story("Shock-Range 20.000000");
    StoryId b = sys.Story("Y X Z");
    StoryId c = sys.Story("Turn Shock-Range 20.000000");
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        EXPECT_EQ(sys.Read(a), "Shock-Damage SUB(50,20.000000)");
        EXPECT_EQ(sys.Read(b), "Y Z");
        EXPECT_EQ(sys.Read(c), "Turn Shock-Damage SUB(50,20.000000)");
    }
    EXPECT_EQ(sys.Reader().GetCacheStats().nHits, 0u);
    EXPECT_EQ(sys.Reader().GetCacheStats().nCollisions, 5u);
    EXPECT_EQ(sys.Reader().GetCacheStats().nEntries, 1u);
    for (StoryId id : {a, b, c})
        sys.archive.Release(id);
}

// The budget evicts the least recently used entries; a hit makes its entry
// the most recently used.
TEST(StoryReaderTest, CacheBudgetEvictsLeastRecentlyUsed)
{
    System sys(kWords, "X |-> Y ;");
    std::vector<StoryId> ids;
    std::vector<uint32_t> keys;
    for (int n = 1; n <= 4; ++n)
    {
        std::string words;
        for (int i = 0; i < n; ++i)
            words += "Z ";
        ids.push_back(sys.Story((words + "X").c_str()));
        sys.Read(ids.back());
        keys.push_back(sys.Reader().GetLastKey());
    }
    const uint32_t nBytes = sys.Reader().GetCacheStats().nBytes;
    ASSERT_EQ(sys.Reader().GetCacheStats().nEntries, 4u);
    sys.Read(ids[0]); // a hit: the first becomes the newest
    EXPECT_EQ(sys.Reader().GetNewestEntry()->m_Key, keys[0]);
    EXPECT_EQ(sys.Reader().GetOldestEntry()->m_Key, keys[1]);
    // Room for the four as they are and nothing more: the next store (of
    // the same size) evicts the oldest, the second story's.
    sys.Reader().SetCacheBudget(nBytes);
    StoryId fresh = sys.Story("Z Z Z Z Z Z X");
    sys.Read(fresh);
    EXPECT_FALSE(sys.Reader().HasKey(keys[1]));
    EXPECT_TRUE(sys.Reader().HasKey(keys[0]));
    EXPECT_LE(sys.Reader().GetCacheStats().nBytes, nBytes);
    EXPECT_EQ(sys.Reader().GetNewestEntry()->m_Key, sys.Reader().GetLastKey());
    ids.push_back(fresh);
    for (StoryId id : ids)
        sys.archive.Release(id);
}

// The reader keeps its nodes and the last story's words from one read to the
// next. Whatever changed in between is seen: a story id that names other
// words after a release and a new story, a state loaded over it, another key
// mask, and a kept node that held a function reused as a plain word.
TEST(StoryReaderTest, KeptWordsNeverOutliveAnEdit)
{
    System sys(kWords, "Shock-Range A? |-> Shock-Damage SUB 50 A? ;");
    StoryHelper& h = *sys.helper;
    const StoryReader::CacheStats& stats = sys.Reader().GetCacheStats();
    auto damage = [&](StoryId id) {
        float f = -1;
        h.Select(id);
        EXPECT_EQ(h.GetNumber("Shock-Damage", f), S_OK);
        h.Reset();
        return f;
    };
    StoryId a = sys.Story("Shock-Range 20.000000");
    EXPECT_FLOAT_EQ(damage(a), 30.0f);
    EXPECT_FLOAT_EQ(damage(a), 30.0f); // the kept words, counted as a hit
    EXPECT_EQ(stats.nMisses, 1u);
    EXPECT_EQ(stats.nHits, 1u);

    // The same id, the same shape, another number.
    sys.archive.Release(a);
    StoryId b = sys.Story("Shock-Range 40.000000");
    ASSERT_EQ(b, a);
    EXPECT_FLOAT_EQ(damage(b), 10.0f);
    EXPECT_EQ(stats.nHits, 2u);
    EXPECT_FLOAT_EQ(damage(b), 10.0f);

    // Words all of the lexicon: nothing but the forest changes.
    sys.archive.Release(b);
    StoryId q = sys.Story("Q 50");
    float f = 0;
    ASSERT_EQ(h.QueryNumber(q, nullptr, "Q", f), S_OK);
    sys.archive.Release(q);
    ASSERT_EQ(sys.Story("Q 60"), q);
    ASSERT_EQ(h.QueryNumber(q, nullptr, "Q", f), S_OK);
    EXPECT_FLOAT_EQ(f, 60.0f);
    sys.archive.Release(q);
    ASSERT_EQ(sys.Story("Shock-Range 40.000000"), b);

    // A saved state brings its number back under the same id.
    const std::string state = StoryTest::Saved([&](StreamWriter& w) { return h.SaveState(w); });
    sys.archive.Release(b);
    ASSERT_EQ(sys.Story("Shock-Range 60.000000"), a);
    EXPECT_FLOAT_EQ(damage(a), -10.0f);
    ASSERT_EQ(StoryTest::Restore(state, [&](StreamReader& r) { return h.LoadState(r); }), S_OK);
    EXPECT_FLOAT_EQ(damage(a), 10.0f);

    // Another key mask: the story is read under its new key.
    const uint32_t key = sys.Reader().GetLastKey();
    sys.Reader().SetKeyMask(0xFFFFu);
    EXPECT_FLOAT_EQ(damage(a), 10.0f);
    EXPECT_EQ(sys.Reader().GetLastKey(), key & 0xFFFFu);
    sys.Reader().SetKeyMask(~0u);

    // The nodes of Shock-Damage SUB(50, 20) are taken again by the words of
    // a story no rule touches: the fifth node, the function before, is now
    // the number after Q.
    StoryId plain = sys.Story("Match Turn Y X Q 2.500000");
    ASSERT_EQ(h.QueryNumber(plain, nullptr, "Q", f), S_OK);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(sys.Read(plain), "Match Turn Y X Q 2.500000");
    sys.archive.Release(plain);
    sys.archive.Release(a);
}

// Replaying a recorded program gives what a fresh rewrite gives, over many
// generated stories of recurring shapes with changing numbers and names.
TEST(StoryReaderTest, ReplayEqualsRewriteOverGeneratedStories)
{
    const char* pszGrammar =
        "Shock-Range A? |-> Shock-Damage SCALE 50 RANGE 0 A? 60 0 ; "
        "Y ... X |-> X ... Y ; "
        "Z W |-> Q ; "
        "Q X |-> ; "
        "A1 A? A? |-> B1 MAX A? A? ; "
        "Turn A? |-X Match ADD A? 1 ;";
    const char* apszWords[] = {"Shock-Range", "Y", "X", "Z", "W", "Q", "A1", "Turn", "Match", "name", "other"};
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    System sys(kWords, pszGrammar);
    // A second reader that caches nothing: every read of it is a rewrite.
    StoryReader fresh(sys.archive, sys.grammar);
    fresh.BuildMarks();
    fresh.CheckRules();
    fresh.SetCacheBudget(0);
    auto read = [&](StoryReader& r, StoryId id) {
        r.Select(id);
        r.Query("\x01");
        std::string s;
        for (uint32_t i = 0; i + 1 < r.GetWordCount(); ++i)
            s += (i ? " " : "") + System::Text(r.GetWord(i));
        r.Reset();
        return s;
    };
    int nChanged = 0;
    for (int nStory = 0; nStory < 300; ++nStory)
    {
        // Shapes recur: the shape comes from a small range, the numbers not.
        uint32_t shape = next() % 40;
        std::string words;
        for (uint32_t i = 0; i < 3 + shape % 9; ++i)
        {
            uint32_t pick = (shape * 7 + i * 13) % 14;
            if (pick < 11)
                words += std::string(apszWords[pick]) + " ";
            else
                words += std::to_string(next() % 1000) + ".500000 ";
        }
        StoryId id = sys.Story(words.c_str());
        const std::string rewritten = read(fresh, id);
        nChanged += rewritten + " " != words ? 1 : 0;
        ASSERT_EQ(read(sys.Reader(), id), rewritten) << words;
        ASSERT_EQ(read(sys.Reader(), id), rewritten) << words;
        sys.archive.Release(id);
    }
    EXPECT_GT(nChanged, 150);
    EXPECT_GT(sys.Reader().GetCacheStats().nHits, 400u);
    EXPECT_EQ(fresh.GetCacheStats().nHits, 0u);
}

// The selected story "Match Shock-Range <n> Turn" read through the two rules:
// X is 60, Y is 50 - n, the words carry the story's own number and the two
// functions share the SUB node.
static void ExpectShockRangeRead(System& sys, const std::string& n)
{
    float f = 0;
    ASSERT_EQ(sys.helper->GetNumber("X", f), S_OK);
    EXPECT_FLOAT_EQ(f, 60.0f);
    EXPECT_EQ(sys.Words(), "Match X MAX(SUB(50," + n + "),60) Y SUB(50," + n + ") Turn");
    const StoryReader& r = sys.Reader();
    ASSERT_EQ(r.GetWordCount(), 7u);
    EXPECT_EQ(r.GetWord(2)->GetChild(0), r.GetWord(4));
    ASSERT_EQ(sys.helper->GetNumber("Y", f), S_OK);
    EXPECT_FLOAT_EQ(f, 50.0f - std::stof(n));
    sys.helper->Reset();
}

// A hit on another story of a recorded shape builds the final words straight
// from the loaded ones: functions that a later rewrite nests, and one
// function standing in two places (one node, as the rewrite made it), come
// out as a rewrite gives them, with the story's own numbers.
TEST(StoryReaderTest, HitsOnOtherStoriesBuildWhatTheRewriteBuilt)
{
    System sys(kWords, "Shock-Range A? |-> Shock-Damage SUB 50 A? ; Shock-Damage A? |-> X MAX A? 60 Y A? ;");
    const StoryReader::CacheStats& stats = sys.Reader().GetCacheStats();
    for (const char* pszNumber : {"20.000000", "30.000000", "45.500000", "30.000000"})
    {
        SCOPED_TRACE(pszNumber);
        const std::string n = pszNumber;
        StoryId id = sys.Story(("Match Shock-Range " + n + " Turn").c_str());
        sys.helper->Select(id);
        ExpectShockRangeRead(sys, n);
        sys.archive.Release(id);
    }
    EXPECT_EQ(stats.nMisses, 1u);
    EXPECT_EQ(stats.nHits, 3u);
}

// Stories of one shape read in turn, none let go: from the third hit in a row
// on the entry the reader replays its last replay's words with the loaded
// words put in, and takes the entry without a search when the story has its
// shape. Each read still gives the story's own words and the shared function
// node; a read of another shape with as many words, and a story let go (the
// lexicon changes), come in between.
TEST(StoryReaderTest, HitsInARowOnOneShapeGiveEachStoryItsOwnWords)
{
    System sys(kWords, "Shock-Range A? |-> Shock-Damage SUB 50 A? ; Shock-Damage A? |-> X MAX A? 60 Y A? ;");
    const char* apszNumbers[] = {"20.000000", "30.000000", "45.500000"};
    StoryId ids[3];
    for (int k = 0; k < 3; ++k)
        ids[k] = sys.Story((std::string("Match Shock-Range ") + apszNumbers[k] + " Turn").c_str());
    // As many words, another shape.
    StoryId other = sys.Story("Shock-Range 7.000000 Match Turn");
    // Story indices; 3 is the other shape, -1 lets story 1 go.
    const int aReads[] = {0, 1, 2, 0, 1, 2, 0, 3, 1, 2, 0, -1, 2, 0, 2, 0};
    for (size_t i = 0; i < sizeof(aReads) / sizeof(aReads[0]); ++i)
    {
        const int k = aReads[i];
        SCOPED_TRACE(i);
        if (k < 0)
        {
            sys.archive.Release(ids[1]);
            continue;
        }
        sys.helper->Select(k == 3 ? other : ids[k]);
        if (k == 3)
        {
            float f = 0;
            ASSERT_EQ(sys.helper->GetNumber("X", f), S_OK);
            EXPECT_FLOAT_EQ(f, 60.0f);
            EXPECT_EQ(sys.Words(), "X MAX(SUB(50,7.000000),60) Y SUB(50,7.000000) Match Turn");
            sys.helper->Reset();
            continue;
        }
        ExpectShockRangeRead(sys, apszNumbers[k]);
    }
    EXPECT_EQ(sys.Reader().GetCacheStats().nMisses, 2u);
    EXPECT_EQ(sys.Reader().GetCacheStats().nHits, 13u);
    for (StoryId id : {ids[0], ids[2], other})
        sys.archive.Release(id);
}

// Once one shape was read twice in a row, its stories are loaded straight
// into the final words: a loaded word that stands twice gets both places,
// one the rules delete still counts in the shape, and stories of as many
// words but another shape (their marked words elsewhere, or one marked word
// more) read while that holds are read as their own shapes, each under its
// own key. Each read gives what a reader without a cache gives.
TEST(StoryReaderTest, StoriesLoadedIntoTheFinalWordsKeepTheirShape)
{
    const char* pszGrammar = "Shock-Range A? |-> Push-Range A? Y A? ; Q A? W |-> Q W ;";
    System sys(kWords, pszGrammar);
    System fresh(kWords, pszGrammar);
    fresh.Reader().SetCacheBudget(0);
    // Two stories of the shape the template is made for, read in turn
    // before each story of another shape.
    const char* apszTemplate[] = {"Match Shock-Range 20.000000 Q 1.000000 W", "Match Shock-Range 30.000000 Q 2.000000 W"};
    struct Other
    {
        char Shape;
        const char* pszStory;
    };
    const Other aOthers[] = {
        {'a', "Q 5.000000 W Match Turn Turn"},                   // fewer marked words, elsewhere
        {'b', "Q 5.000000 W Shock-Range 3.000000 Turn"},         // as many marked words, elsewhere
        {'c', "Shock-Range Shock-Range 8.000000 Q 6.000000 W"},  // the template's and one more
        {'a', "Q 6.000000 W Match Turn Turn"},
        {'b', "Q 7.000000 W Shock-Range 4.000000 Turn"},
        {'c', "Shock-Range Shock-Range 9.000000 Q 7.000000 W"},
    };
    std::vector<StoryId> ids;
    for (const char* psz : apszTemplate)
        ids.push_back(sys.Story(psz));
    for (const Other& o : aOthers)
        ids.push_back(sys.Story(o.pszStory));
    const StoryReader::CacheStats& stats = sys.Reader().GetCacheStats();
    auto check = [&](size_t i, const char* pszStory, bool bHit) {
        SCOPED_TRACE(pszStory);
        const uint32_t nHits = stats.nHits;
        const StoryId id = fresh.Story(pszStory);
        const std::string expected = fresh.Read(id);
        fresh.archive.Release(id);
        EXPECT_NE(expected, "<failed>");
        EXPECT_EQ(sys.Read(ids[i]), expected);
        EXPECT_EQ(stats.nHits - nHits, bHit ? 1u : 0u);
    };
    std::string seen;
    for (size_t k = 0; k < sizeof(aOthers) / sizeof(aOthers[0]); ++k)
    {
        // A miss or a hit with its own replay, then twice more: the second
        // and third make and use the template.
        for (int n = 0; n < 4; ++n)
            check(n & 1, apszTemplate[n & 1], k > 0 || n > 0);
        check(2 + k, aOthers[k].pszStory, seen.find(aOthers[k].Shape) != std::string::npos);
        seen += aOthers[k].Shape;
    }
    EXPECT_EQ(stats.nCollisions, 0u);
    for (StoryId id : ids)
        sys.archive.Release(id);
}

// With a stream attached and the flag on, a rewrite writes the story before
// and after; the helper leaves the flags off, so nothing is written.
TEST(StoryReaderTest, DiagnosticsShowTheStoryBeforeAndAfter)
{
    System sys(kWords, "X |-> Y ;");
    CaptureStream log;
    sys.Reader().SetLog(&log);
    StoryId id = sys.Story("Z X");
    EXPECT_EQ(sys.Read(id), "Z Y");
    EXPECT_EQ(log.Text(), "");
    sys.Reader().SetDiagnostics(StoryReader::kDiag_Edit);
    StoryId other = sys.Story("X Z Z");
    EXPECT_EQ(sys.Read(other), "Y Z Z");
    EXPECT_EQ(log.Text(), "StoryReader : editing story 'X Z Z'\r\nStoryReader :\r\n"
                          "StoryReader : edited story 'Y Z Z'\r\nStoryReader :\r\n");
    sys.Reader().SetLog(nullptr);
    sys.archive.Release(other);
    sys.archive.Release(id);
}
