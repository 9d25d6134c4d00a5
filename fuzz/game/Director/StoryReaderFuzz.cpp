// Reads arbitrary stories against arbitrary grammars. The first bytes make a
// text grammar of up to 12 rules from a small vocabulary (wildcards,
// sequence wildcards and functions among it, so that many rules break the
// rewrite's limits and must be refused); the rest make up to 4 stories of up
// to 600 words of that vocabulary and of number words (each read may run up
// to the reader's work limit, so more stories would only make a slow input).
// Every story is read twice, rewritten (or replayed from a cache entry of
// another story of its shape) and then handed back as kept, and the two
// reads must agree with each other and with a reader that caches nothing; so
// must reads of the story and a sibling of its shape (other numbers) taken in
// turn, which hit one cache entry again and again. A story whose read fails
// must fail for the reader that caches nothing too, and is not read again.
// No read may crash or run unbounded, and every story and node goes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Director/StoryNode.h"
#include "grubs/Director/StoryReader.h"

namespace
{
const char* const kVocabulary[] = {"Match", "Turn", "Shock-Range", "Shock-Damage", "Team", "Grub", "Exp-Sound", "Boom",
                                   "A?",    "B?",   "...",         "ADD",          "SCALE", "RANGE", "FILTER-3", "NOT",
                                   "0",     "50",   "X",           "Y"};
constexpr uint32_t kVocabularySize = sizeof(kVocabulary) / sizeof(kVocabulary[0]);
constexpr char kWords[] = "Match Turn Shock-Range Shock-Damage Team Grub Exp-Sound Boom 0 50 X Y";

struct Bytes
{
    const uint8_t* p;
    size_t n;
    uint8_t Next()
    {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
};

// A word's text, its children in brackets, to 20 levels and within what is
// left of the read's budget of nodes: a rewrite may make a word's children
// share nodes, and a tree of shared nodes written out whole doubles at every
// level (one input wrote words of millions of nodes and ran for seconds).
// Two reads that agree write the same text under the same budget.
void Text(const StoryNode* pNode, int nDepth, uint32_t& nBudget, std::string& s)
{
    s.append(pNode->GetName(), pNode->GetName().GetLength());
    if (nDepth >= 20)
        return;
    for (uint32_t i = 0; i < pNode->GetCount(); ++i)
    {
        if (nBudget == 0)
        {
            s += "(...)";
            return;
        }
        --nBudget;
        s += "(";
        Text(pNode->GetChild(i), nDepth + 1, nBudget, s);
        s += ")";
    }
}

std::string Read(StoryReader& r, StoryId Id)
{
    r.Select(Id);
    float f = 0;
    (void)r.GetNumber("Shock-Damage", f);
    XString sound;
    (void)r.GetSoundName(sound);
    std::string s;
    uint32_t nBudget = 8192;
    for (uint32_t i = 0; i < r.GetWordCount(); ++i)
    {
        Text(r.GetWord(i), 0, nBudget, s);
        s += " ";
    }
    r.Reset();
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    Bytes in{pData, nSize};
    std::string grammarText;
    const uint32_t nRules = in.Next() % 13;
    for (uint32_t r = 0; r < nRules; ++r)
    {
        const uint8_t Shape = in.Next();
        for (uint32_t i = 0; i < 1u + Shape % 4; ++i)
            grammarText += std::string(kVocabulary[in.Next() % kVocabularySize]) + " ";
        grammarText += Shape & 0x80 ? "|-X " : "|-> ";
        for (uint32_t i = 0; i < (Shape >> 2) % 8; ++i)
            grammarText += std::string(kVocabulary[in.Next() % kVocabularySize]) + " ";
        grammarText += "; ";
    }
    StoryMemPool pool;
    StoryLexicon lex(pool);
    StoryArchive archive;
    archive.SetLexicon(&lex);
    StoryGrammar grammar;
    grammar.SetLexicon(&lex);
    if (grammar.CompileText(kWords, sizeof(kWords) - 1, grammarText.data(), grammarText.size()) != S_OK)
        return 0;
    {
        StoryHelper helper(archive, grammar);
        // Every read of this one rewrites.
        StoryReader fresh(archive, grammar);
        fresh.BuildMarks();
        fresh.CheckRules();
        fresh.SetCacheBudget(0);
        for (uint32_t nStories = 0; in.n && nStories < 4; ++nStories)
        {
            // The story, and a sibling of its shape with other numbers.
            std::string story, sibling;
            const uint32_t nWords = (in.Next() | (uint32_t(in.Next()) << 8)) % 600;
            for (uint32_t i = 0; i < nWords && in.n; ++i)
            {
                const uint8_t b = in.Next();
                story += b < 200 ? std::string(kVocabulary[b % kVocabularySize]) : std::to_string(b) + ".500000";
                sibling += b < 200 ? std::string(kVocabulary[b % kVocabularySize]) : std::to_string(b + 100) + ".250000";
                story += " ";
                sibling += " ";
            }
            const StoryId Id = helper.AddWords(~0u, story.c_str());
            if (Id == ~0u)
                continue;
            // A read that fails hands back no words, not even the end
            // marker; it must fail for the reader that caches nothing too.
            // Failing reads each run up to the reader's work limit and
            // cache nothing, so such a story is not read again.
            const std::string first = Read(helper.GetReader(), Id);
            if (first.empty())
            {
                if (!Read(fresh, Id).empty())
                    std::abort();
                archive.Release(Id);
                continue;
            }
            if (Read(helper.GetReader(), Id) != first || Read(fresh, Id) != first)
                std::abort();
            // The two read in turn: hits in a row on one entry, each of
            // which must give its own story's words.
            const StoryId Other = helper.AddWords(~0u, sibling.c_str());
            if (Other != ~0u)
            {
                const std::string other = Read(fresh, Other);
                for (int k = 0; k < 3; ++k)
                    if (Read(helper.GetReader(), Other) != other || Read(helper.GetReader(), Id) != first)
                        std::abort();
                archive.Release(Other);
            }
            archive.Release(Id);
        }
    }
    if (archive.GetUsedCount() != 0)
        std::abort();
    return 0;
}
