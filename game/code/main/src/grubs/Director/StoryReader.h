// The story reader: reads one story at a time. It collects the story's words
// from the archive, rewrites them with the grammar's rules until no rule
// applies, and answers queries for the value that follows a key word, such
// as the number after "Shock-Damage". Values are plain number words or trees
// of evaluation functions that rules built.
//
// Every rewrite is recorded as a small edit program and kept in a cache keyed
// by the story's shape (the positions and codes of the words rules look at,
// and the word count), so a story of a shape read before is replayed instead
// of rewritten. Each cache entry also keeps the shape it was recorded for: a
// story that meets another shape on one key is rewritten, never given the
// other's program.
//
// A plain word of a story is an atom and nothing more, until a rule makes it
// an argument. The reader keeps one node per atom it met (its word node) and
// puts that node wherever the atom stands, so a read sets no node for a word
// it met before; nodes that rules build (functions, target atoms) are made
// for each read.
//
// The reader keeps its nodes from one read to the next, and with them the
// words of the last story it read: reading that story again, while the
// archive has let go of no leaf, the lexicon has lost no atom and the story's
// cache entry is still held, hands back the kept words without loading them.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Director/StorySieve.h"
#include "xbase/XBptree.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"

class IXStream;
class StoryGrammar;
class StoryNode;
class StoryRule;
struct StoryEval;

class StoryReader
{
public:
    // Words of the two buffers; a story may hold at most kMaxItems - 2 words
    // (the end marker follows them).
    static constexpr uint32_t kMaxItems = 512;
    // Sequence wildcards in one rule's source.
    static constexpr uint32_t kMaxEdits = 64;
    // Functions nested in one rule's target.
    static constexpr uint32_t kMaxDepth = 16;
    // A read that applies more rewrites than this fails: the rules never
    // settle on that story.
    static constexpr uint32_t kMaxRewrites = 1024;
    // A read whose rewrite visits more positions, makes more partial
    // matches and writes more words than this, together, fails. Each
    // rewrite copies the story and scans again from where it wrote, and a
    // "..." left open early in a story keeps a partial match alive at every
    // later position and holds every completion back to the story's end:
    // rewrites low in such a story each cost the story's length squared,
    // and the rewrite limit alone let one read run for minutes. The limit
    // takes one scan with about 250 runs open at once, or some 30 rewrites
    // of a story of the longest kind; the game's stories (tens of words, a
    // handful of rewrites) take a few thousand at most.
    static constexpr uint32_t kMaxWork = 32768;
    // The cache's memory budget in bytes.
    static constexpr uint32_t kCacheBudget = 4194304;
    static constexpr uint32_t kItemBlock = 512;
    // Nodes the reader keeps between reads; a read that took more gives the
    // surplus back to the pool.
    static constexpr uint32_t kKeptNodes = 4 * kMaxItems;

    // Diagnostic flags (all off in the game).
    enum : uint32_t
    {
        kDiag_Edit = 0x1, // the story before and after each rewrite
        kDiag_Eval = 0x2, // evaluations write their failures
        kDiag_All = 0xF,
    };

    // Edit program operations.
    enum : uint16_t
    {
        kOp_End = 0,
        kOp_Swap = 1,
        kOp_Atom = 2,
        kOp_Function = 3,
        kOp_Copy = 4,
    };

    // A partial match of one rule.
    struct Item
    {
        const StoryRule* m_pRule;
        const void* m_pSymbols; // the rule's source code/type pairs
        uint32_t m_nSource;
        uint32_t m_Dot;  // source symbols matched
        uint32_t m_Span; // story words consumed
        Item* m_pBack;
        StoryNode* m_pNode;
        Item* m_pNext;
    };

    // Operations of a program's flat form (see FastIndex).
    enum : uint16_t
    {
        kFlat_End = 0,
        kFlat_Copy = 1,     // start, count: words of the loaded story
        kFlat_Atom = 2,     // code: the atom's word node
        kFlat_Function = 3, // registration: its function over the last words
        kFlat_Again = 4,    // index: a function node this replay made before
    };

    // One cached program: the use-queue links, the key, the program and the
    // shape it was recorded for, all in one allocation; from its first hit
    // on, also its flat form. The flat form writes the final words straight
    // from the loaded ones: the passes of the program are followed once, so
    // a replay copies runs of loaded words and makes only the functions that
    // survive to the end (and, once each, the ones they hold). An entry
    // never hit again costs no flat form.
    struct FastIndex
    {
        FastIndex* m_pNext;
        FastIndex* m_pPrev;
        uint32_t m_Key;
        uint16_t* m_pProgram;
        uint32_t m_nProgram; // program words
        uint32_t m_nSize;    // bytes charged to the budget
        uint32_t m_nWords;   // the story's word count
        uint32_t m_nMarked;  // marked (position, code) pairs that follow
        uint32_t* m_pMarked;
        uint16_t* m_pFlat; // a separate allocation, charged to the budget
        uint32_t m_nFlat;  // 0: none (yet), the program is replayed
        bool m_bFlatTried; // made, or found not to replay cleanly
    };

    // The grammar's lexicon must be the archive's. Build the marks and check
    // the rules (CheckRules) once the functions are registered.
    StoryReader(StoryArchive& rArchive, StoryGrammar& rGrammar);
    ~StoryReader();
    StoryReader(const StoryReader&) = delete;
    StoryReader& operator=(const StoryReader&) = delete;

    // The table of marked atoms: the permanent atoms rules look at.
    void BuildMarks();
    // Checks every rule against the limits the rewrite relies on; a rule
    // that breaks one is reported and never applied. Returns the number of
    // rules refused.
    uint32_t CheckRules();
    bool IsRefused(const StoryRule* pRule) const;

    // Makes the story the pending one; the reader must be idle.
    void Select(StoryId Id);
    // The value after the key word of the rewritten story.
    HRESULT GetNumber(const char* pszKey, float& rValue);
    // Success when the key word occurs in the rewritten story.
    HRESULT Query(const char* pszKey);
    // The word after "Exp-Sound".
    HRESULT GetSoundName(XString& rName);
    // Ends the reading; required before the next Select.
    void Reset();

    void AddSieve(StorySieve* pSieve) { m_Filter.Add(pSieve); }
    void RemoveSieve(StorySieve* pSieve) { m_Filter.Remove(pSieve); }
    void SetLog(IXStream* pLog) { m_pLog = pLog; }
    void SetDiagnostics(uint32_t Flags) { m_DiagFlags = Flags; }

    // The words read (the end marker last); empty while nothing is read.
    uint32_t GetWordCount() const { return m_Limit; }
    const StoryNode* GetWord(uint32_t Index) const;
    StoryId GetPending() const { return m_Pending; }
    const StoryAtom* GetEndMarker() const { return &m_EndAtom; }

    // The cache, for tests and measurements.
    struct CacheStats
    {
        uint32_t nHits = 0;
        uint32_t nMisses = 0;
        uint32_t nCollisions = 0; // hits whose shape differed
        uint32_t nEntries = 0;
        uint32_t nBytes = 0;
    };
    const CacheStats& GetCacheStats() const { return m_Stats; }
    void SetCacheBudget(uint32_t nBytes) { m_nBudget = nBytes; }
    // The program of the last read (the one recorded, or the one replayed).
    const std::vector<uint16_t>& GetProgram() const { return m_Program; }
    uint32_t GetLastKey() const { return m_LastKey; }
    // Keys are ANDed with the mask: a test forces shapes onto one key.
    void SetKeyMask(uint32_t Mask)
    {
        m_KeyMask = Mask;
        Forget();
        DropTemplate();
    }
    // The key of the most recently used entry and the least recently used.
    const FastIndex* GetNewestEntry() const { return m_Queue.m_pNext != &m_Queue ? m_Queue.m_pNext : nullptr; }
    const FastIndex* GetOldestEntry() const { return m_Queue.m_pPrev != &m_Queue ? m_Queue.m_pPrev : nullptr; }
    bool HasKey(uint32_t Key) const;

private:
    struct Stack
    {
        const StoryEval* m_pEval;
        uint32_t m_nPending;
    };

    // Reads the pending story, if any.
    HRESULT ReadPending();
    // The last story read is no longer handed back as it was kept.
    void Forget() { m_Kept = Kept{}; }
    void Keep(StoryId Id, FastIndex* pEntry);
    void ToFront(FastIndex* pEntry);
    // Loads the words and computes the key and shape; false for a story too
    // long for the reader. With the template's entry expected, the words go
    // straight to their places in the template, and a story of the entry's
    // shape takes its key without computing it (rExpected is set); any
    // other story is then loaded as usual.
    bool LoadWords(StoryId Id, const FastIndex* pExpected, bool& rExpected);
    // True when the words placed for the template, nMarked of them marked,
    // have the template entry's shape.
    bool PlacedHaveShape(uint32_t nMarked) const;
    // The words placed for the template, n of them and the end marker, as
    // the loaded words of buffer 0, with their marked (position, code)
    // pairs.
    void UnplaceWords(uint32_t n);
    // Puts the words of the leaves from pLeaf on, from word rAt, while
    // their slots hold at Revision, counting the marked ones at rMarked;
    // returns the first leaf not taken (pEnd when all were). Placed, each
    // word goes to its place in the template's buffer; otherwise the words
    // go to the current buffer in order, and the marked words' (position,
    // code) pairs to m_aShape.
    template <bool bPlaced>
    inline const StoryArchive::Leaf* FillWords(const StoryArchive::Leaf* pLeaf, const StoryArchive::Leaf* pEnd, size_t nSlots,
                                               uint32_t Revision, uint32_t& rAt, uint32_t& rMarked);
    // Fills the words of a story's runs (last run first); false when a word
    // has no atom.
    template <bool bPlaced>
    bool FillRuns(const StoryArchive::Run* pRuns, uint32_t nRuns, uint32_t Revision, uint32_t& rMarked);
    HRESULT Rewrite();
    HRESULT Replay(const uint16_t* pProgram, uint32_t nProgram);
    // The flat form of a program over a story of nIn words (the end marker
    // included) into m_Flat; false when the program does not replay
    // cleanly.
    bool Flatten(const uint16_t* pProgram, uint32_t nProgram, uint32_t nIn);
    // Gives the entry its flat form, when it has none and one can be made.
    void AddFlat(FastIndex* pEntry);
    // Replays the flat form; false, with the current words unchanged, when
    // something it names is no longer as it was (the program is then
    // replayed instead, and fails as it does).
    bool ReplayFlat(const uint16_t* pFlat);
    // The reader's last flat replay as a template (see m_Template); made
    // after a flat replay of the entry that also had the flat replay before.
    void MakeTemplate(FastIndex* pEntry, const uint16_t* pFlat);
    bool HasTemplate(const FastIndex* pEntry) const;
    // The template's replay over words placed by LoadWords.
    void ReplayTemplate();
    void DropTemplate() { m_Template.m_pEntry = nullptr; }
    // The entry stored, or null when the budget left no room.
    FastIndex* Store();
    void Evict(FastIndex* pEntry);
    bool SameShape(const FastIndex& rEntry) const;

    // Steps of the rewrite.
    void Advance(uint32_t p);
    void Start(uint32_t p);
    // The match to apply at p and the position it ends at, or null.
    Item* SelectMatch(uint32_t p, uint32_t& rEnd);
    HRESULT Apply(Item* pMatch, uint32_t End, uint32_t& rStart);
    void Compete(Item* pItem, uint32_t p);
    void ClearLists(uint32_t From);

    Item* TakeItem();
    StoryNode* MakeNode(const StoryAtom* pAtom);
    // The word node of a code: the one kept when it was found to hold the
    // code's atom at the lexicon's present revision, otherwise one checked
    // (and remade when it holds another) now. Null for a code of no atom.
    inline StoryNode* WordNode(uint32_t Code, uint32_t Revision);
    StoryNode* CheckWordNode(uint32_t Code, uint32_t Revision);
    StoryNode* EndNode();
    // Buffers 0 and 1 take turns as a rewrite's or replay's input and
    // output; buffer 2 holds the template's words (see m_Template).
    StoryNode** Buffer(uint32_t n) { return m_apWordSpace.data() + n * kBufferWords; }
    StoryNode** Current() { return Buffer(m_nCurrent); }
    StoryNode** Other() { return Buffer(m_nCurrent ^ 1); }
    // Appends to the output; false (the read fails) when it is full.
    bool Put(StoryNode** pOut, uint32_t& rCount, StoryNode* pNode);
    bool MakeFunction(const StoryEval* pEval, StoryNode** pOut, uint32_t& rCount);
    void Emit(uint16_t Word) { m_Program.push_back(Word); }
    void LogStory(const char* pszWhat);
    HRESULT Fail(const char* pszWhy);
    int32_t Find(const char* pszKey, uint32_t& rAt);
    bool StartsRule(uint32_t Code) const { return Code < m_Marks.size() && (m_Marks[Code] & 2); }

    StoryArchive& m_rArchive;
    StoryGrammar& m_rGrammar;
    StoryLexicon* m_pLexicon;
    StoryMemPool* m_pPool;

    StoryId m_Pending = ~0u;
    // Padding after each buffer: short runs are copied four words at once,
    // longer ones two a step (see ReplayFlat). After the template's buffer
    // lie the places of the loaded words its final words do not hold.
    static constexpr uint32_t kBufferWords = kMaxItems + 4;
    static constexpr uint32_t kTemplateBuffer = 2;
    std::array<StoryNode*, 3 * kBufferWords + kMaxItems> m_apWordSpace{};
    uint32_t m_nCurrent = 0;
    uint32_t m_Limit = 0;
    StoryAtom m_EndAtom;

    std::array<Item*, kMaxItems> m_apLists{};
    std::array<Item*, kMaxItems> m_apBest{};
    // Per position: 1 + the nearest position at or below it whose best
    // completion is an ordinary rule, or 0 (filled in by SelectMatch).
    std::array<uint32_t, kMaxItems> m_aOrdinaryBelow{};
    // Lists and best completions beyond this position are empty.
    uint32_t m_nListsUsed = 0;
    // Positions visited, partial matches made and words written by the
    // current rewrite (see kMaxWork).
    uint32_t m_nWork = 0;
    std::vector<Item*> m_ItemBlocks;
    Item* m_pFreeItems = nullptr;
    // Every node taken from the pool, kept across reads; the first
    // m_nNodesUsed belong to the current words.
    std::vector<StoryNode*> m_Nodes;
    uint32_t m_nNodesUsed = 0;
    // Word nodes by lexicon code, each with the lexicon revision at which it
    // was last found to hold its code's atom: atoms change code, type or
    // name only where the revision grows, so while it stands the node is
    // taken without a look at the atom. After a change the node is checked
    // against the atom (the same atom, type and name block; an atom loaded
    // anew under the same address has another block, as the node's
    // reference keeps the old one alive) and remade when it differs.
    // Each code also has its mark (bit 0 of m_Marks) beside it. A slot
    // never checked holds revision ~0; a lexicon at that revision has every
    // slot checked again. The three are kept apart so that a load finds a
    // word's revision, node and mark each at an index of its code.
    struct WordSlots
    {
        std::vector<StoryNode*> m_Nodes;
        std::vector<uint32_t> m_Revisions;
        std::vector<uint32_t> m_Marked;
        size_t size() const { return m_Nodes.size(); }
        void resize(size_t n)
        {
            m_Nodes.resize(n, nullptr);
            m_Revisions.resize(n, ~0u);
            m_Marked.resize(n, 0);
        }
    };
    WordSlots m_WordNodes;
    StoryNode* m_pEndNode = nullptr;

    // The words of the last story read, while they may be handed back: the
    // story, the revisions it was read at, its cache entry and where its
    // words lie.
    struct Kept
    {
        StoryId m_Id = ~0u;
        uint32_t m_ArchiveRevision = 0;
        uint32_t m_LexiconRevision = 0;
        FastIndex* m_pEntry = nullptr;
        uint32_t m_nCurrent = 0;
        uint32_t m_Limit = 0;
        uint32_t m_Key = 0;
    };
    Kept m_Kept;

    StoryFilter m_Filter;
    IXStream* m_pLog = nullptr;
    uint32_t m_DiagFlags = 0;

    // Per lexicon code: bit 0 marked, bit 1 the first source atom of a rule.
    std::vector<uint8_t> m_Marks;
    std::vector<const StoryRule*> m_Refused; // sorted

    // The edit program being recorded or replayed, and the current shape.
    std::vector<uint16_t> m_Program;
    // Flattening: the flat form, and the words of each pass as tagged
    // values (a loaded word, an atom or a function of m_FlatFunctions
    // whose arguments are runs of m_FlatArgs).
    std::vector<uint16_t> m_Flat;
    std::array<std::vector<uint32_t>, 2> m_aFlatPass;
    struct FlatFunction
    {
        uint32_t m_Registration;
        uint32_t m_nArgs;
        uint32_t m_FirstArg;
        uint32_t m_Made; // its index among the functions made, ~0 until written
    };
    std::vector<FlatFunction> m_FlatFunctions;
    std::vector<uint32_t> m_FlatArgs;
    std::vector<std::pair<uint32_t, uint32_t>> m_FlatStack; // function, arguments written
    std::array<StoryNode*, kMaxItems> m_apMade{};

    // The final words of the last flat replay, kept in buffer 2 while
    // nothing but that replay has used the reader's nodes: the atoms' word
    // nodes and the function nodes stay where they were, and a story of the
    // same entry differs only in the loaded words. Each loaded word has its
    // place in the buffer: where it stands among the final words (its first
    // place there, when it stands twice), or a place after the buffer when
    // it stands nowhere among them. A story of the entry's shape is loaded
    // straight into those places; then the words that stand a second time
    // are copied and the functions are given the arguments that are loaded
    // words. The functions' other arguments and the template's own words
    // are still in place. It holds while the lexicon's revision and the
    // grammar's registrations stand (the word nodes of the atoms and the
    // registrations the flat replay checked); anything that takes the
    // reader's nodes, and the entry's eviction, drops it.
    struct TemplateCopy
    {
        uint16_t m_Out; // a final word
        uint16_t m_In;  // the loaded word it is, placed elsewhere
    };
    struct TemplateArg
    {
        StoryNode* m_pFunction;
        uint32_t m_Index; // the argument's place among the function's
        uint32_t m_In;    // the loaded word it is
    };
    struct Template
    {
        FastIndex* m_pEntry = nullptr;
        uint32_t m_LexiconRevision = 0;
        uint32_t m_nEvals = 0;
        uint32_t m_nWords = 0; // final words
        uint32_t m_nNodesUsed = 0;
        std::vector<TemplateCopy> m_Copies;
        std::vector<TemplateArg> m_Args;
        // Per loaded word (the end marker last), its place from the start of
        // buffer 2.
        std::array<uint16_t, kMaxItems> m_aPlace{};
        // The entry's marked words: where each is placed, and the word node
        // of its code.
        struct Marked
        {
            StoryNode* const* m_ppAt;
            const StoryNode* m_pNode;
        };
        uint32_t m_nMarked = 0;
        std::array<Marked, kMaxItems> m_aMarked{};
    };
    Template m_Template;
    // The entry of the last flat replay: a second flat replay of it in a row
    // makes the template.
    const FastIndex* m_pLastFlat = nullptr;
    std::array<uint32_t, kMaxItems + 1> m_aFlatSource{};
    std::array<uint32_t, 2 * kMaxItems + 1> m_aShape{};
    uint32_t m_nMarked = 0;
    uint32_t m_nWords = 0;
    uint32_t m_Key = 0;
    uint32_t m_LastKey = 0;
    uint32_t m_KeyMask = ~0u;

    // Words of the rewrite's matched chain and a function stack.
    std::array<Item*, kMaxItems> m_apChain{};
    std::array<Stack, kMaxDepth + 1> m_aStack{};

    XBptree<uint32_t, FastIndex*, 27> m_Index;
    FastIndex m_Queue{};
    uint32_t m_nBudget = kCacheBudget;
    CacheStats m_Stats;
};
