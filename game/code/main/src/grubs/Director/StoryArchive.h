// The story archive: every event story of a round in one fixed forest of 512
// leaves, in which extensions share their common prefix. A story is named by
// the index of its last leaf (its StoryId); its words are that leaf's atom
// and the atoms up its parent chain, root first. Leaves are taken lowest
// index first, so the same operations always yield the same ids.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class StoryAtom;
class StoryLexicon;
class StreamReader;
class StreamWriter;

// As the entities know it (grubs/framework/BaseEntity.h).
typedef uint32_t StoryId;

class StoryArchive
{
public:
    static constexpr uint32_t kMaxLeafs = 512;
    static constexpr StoryId kNoStory = ~0u;

    struct Leaf
    {
        uint32_t Code = ~0u;   // the word's lexicon code; ~0 while free
        uint32_t Parent = ~0u; // the previous word's leaf; ~0 for a first word
        uint32_t Refs = 0;     // in use while above 0
    };

    StoryArchive() = default;
    StoryArchive(const StoryArchive&) = delete;
    StoryArchive& operator=(const StoryArchive&) = delete;

    void SetLexicon(StoryLexicon* pLexicon);
    StoryLexicon* GetLexicon() const { return m_pLexicon; }

    // Makes the story open for extension; the open story holds a reference.
    void Open(StoryId Id);
    // Appends the words of the text, separated by blanks (character 32).
    void AppendWords(const char* pszText);
    void AppendWords(const char* pText, uint32_t nLength);
    void AppendAtom(const StoryAtom* pAtom);
    // Ends the extension and hands the open story's reference to the caller.
    // A story that ran out of leaves gives all of them back and returns ~0.
    StoryId Close();
    // A new reference to the open story as built so far.
    StoryId KeepCurrent();
    void Release(StoryId Id);

    // The atoms of the story, first word first; 0 (nothing written) when the
    // story is longer than the array.
    uint32_t Collect(StoryId Id, const StoryAtom** ppAtoms, uint32_t Size) const;
    // True when the known word lies on the story's chain.
    bool Contains(const char* pszWord, StoryId Id) const;

    // The snapshot record: 512 leaves of {Code, Parent, Refs}. Load checks
    // the whole record against the lexicon before it replaces anything.
    HRESULT Save(StreamWriter& rWriter) const;
    HRESULT Load(StreamReader& rReader);

    const Leaf& GetLeaf(uint32_t Index) const { return m_Tree[Index < kMaxLeafs ? Index : 0]; }
    // All kMaxLeafs leaves, for a walk that checks its indices itself.
    const Leaf* GetLeaves() const { return m_Tree.data(); }

    // Leaves First, First + 1, ..., First + Count - 1 of one story's chain,
    // each the parent of the next.
    struct Run
    {
        uint32_t First;
        uint32_t Count;
    };
    // The story's chain as runs of consecutive leaves, last run first (a
    // story appended on a fresh stretch of leaves is one run), so a reader
    // takes its words in a few linear passes instead of one dependent step
    // per word. Writes at most kMaxLeafs runs; returns their number and the
    // word count in rWords, or ~0u for a story not in use.
    uint32_t GetRuns(StoryId Id, Run* pRuns, uint32_t& rWords) const;
    StoryId GetOpenStory() const { return m_StoryId; }
    uint32_t GetUsedCount() const;
    // Grows whenever a leaf is let go or the forest is loaded: a story id
    // read before names the same words while this has not changed.
    uint32_t GetRevision() const { return m_nRevision; }

private:
    // The lowest free leaf, or kMaxLeafs (reported, the open story failed).
    uint32_t TakeLeaf();
    void Attach(uint32_t Leaf, uint32_t Code);
    // Drops one reference, freeing up the chain.
    void Drop(uint32_t Leaf);

    std::array<Leaf, kMaxLeafs> m_Tree{};
    // Per leaf in use: how many leaves, itself included, end at it going
    // down one index a step along its chain (its parent is the leaf below
    // it, and so on). Set when a leaf is attached and when the forest is
    // loaded; a chain in use never changes, so it stays true while the leaf
    // is in use. Not part of the saved record.
    std::array<uint16_t, kMaxLeafs> m_Runs{};
    StoryLexicon* m_pLexicon = nullptr;
    StoryId m_StoryId = kNoStory;
    // True while a story is open (m_StoryId is ~0 for an open empty story).
    bool m_bOpen = false;
    // The open story ran out of leaves: its leaves since Open, and the
    // reference Open took (m_OpenBase), are given back on Close.
    bool m_bFailed = false;
    StoryId m_OpenBase = kNoStory;
    // Every leaf below this one is in use: the scan for a free leaf starts
    // here and still finds the lowest.
    uint32_t m_nFirstFree = 0;
    // Load's marks of temporary atoms by code, kept so restores do not
    // allocate.
    std::vector<uint32_t> m_TempSeen;
    uint32_t m_nLoadPass = 0;
    uint32_t m_nRevision = 0;
};
