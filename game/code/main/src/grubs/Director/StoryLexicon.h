// The story lexicon: the words of event stories interned as atoms, so that
// stories, grammar rules and the reader compare words by a small integer
// code. Words written at run time that the lexicon does not hold (numbers,
// names) become temporary atoms, each owned by one story leaf and removed
// with it. The atoms come from a StoryMemPool shared with the story reader.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "grubs/framework/NameRecord.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;
class StoryNode;

class StoryAtom
{
public:
    enum : uint32_t
    {
        kType_Norm = 0, // an ordinary word
        kType_Temp = 1, // written at run time; never found by a lookup
        kType_Any = 2,  // a single-word wildcard ("A?" to "E?")
        kType_Span = 3, // the word-sequence wildcard ("...")
        kType_Eval = 4, // the name of an evaluation function
        kType_Count = 5
    };
    static constexpr uint32_t kNoCode = ~0u;

    uint32_t GetType() const { return m_Type; }
    // The index in the lexicon; kNoCode for an atom of no lexicon.
    uint32_t GetCode() const { return m_Code; }
    const XString& GetName() const { return m_Name; }
    uint32_t GetLength() const { return m_Length; }

private:
    friend class StoryLexicon;
    friend class StoryMemPool;
    // The reader's end marker is an atom of no lexicon.
    friend class StoryReader;

    uint32_t m_Type = kType_Norm;
    uint32_t m_Code = kNoCode;
    XString m_Name;
    uint32_t m_Length = 0;
    StoryAtom* m_pPrev = nullptr;
    StoryAtom* m_pNext = nullptr;
};

// Atoms for one round's lexicon: one block of 1024 taken on first use, then
// single atoms from the heap once the block is used up. Atoms of the block go
// back to its free table; heap atoms are deleted when given back. Story nodes
// for the reader are kept in a table of up to 8192 free nodes.
class StoryMemPool
{
public:
    static constexpr uint32_t kBlockAtoms = 1024;
    static constexpr uint32_t kMaxFreeNodes = 8192;

    StoryMemPool() = default;
    ~StoryMemPool();
    StoryMemPool(const StoryMemPool&) = delete;
    StoryMemPool& operator=(const StoryMemPool&) = delete;

    StoryAtom* TakeAtom();
    void GiveAtom(StoryAtom* pAtom);
    // A node without atom; from the table when it holds one.
    StoryNode* TakeNode();
    // Into the table while it holds fewer than 8192, deleted otherwise.
    void GiveNode(StoryNode* pNode);
    // Frees the block and the free nodes; every block atom must have been
    // given back.
    void Clear();
    uint32_t GetFreeNodeCount() const { return m_nFreeNodes; }

    uint32_t GetFreeAtomCount() const { return m_nFreeAtoms; }
    bool IsBlockAtom(const StoryAtom* pAtom) const;

private:
    uint32_t m_nFreeAtoms = 0;
    std::array<StoryAtom*, kBlockAtoms> m_apFreeAtoms{};
    StoryAtom* m_pBlock = nullptr;
    uint32_t m_nFreeNodes = 0;
    std::array<StoryNode*, kMaxFreeNodes> m_apFreeNodes{};
};

class StoryLexicon
{
public:
    static constexpr uint32_t kBucketCount = 50;
    // Story words are at most this long: the saved record holds no longer.
    static constexpr uint32_t kMaxWordLength = 64;

    // Case flag 0 compares words ignoring letter case; any other value
    // compares them exactly.
    explicit StoryLexicon(StoryMemPool& rPool, uint8_t CaseFlag = 0) : m_rPool(rPool), m_CaseFlag(CaseFlag) { m_apBuckets.fill(nullptr); }
    ~StoryLexicon() { Clear(); }
    StoryLexicon(const StoryLexicon&) = delete;
    StoryLexicon& operator=(const StoryLexicon&) = delete;

    // The atom of the word, or null; temporary atoms are never returned.
    StoryAtom* Find(const char* pText, uint32_t Size) const;
    StoryAtom* Find(const char* pszText) const;

    // The atom of the name, added when missing (always added for a temporary
    // atom) or re-typed from ordinary. Null, with a report, for an empty
    // name, one longer than kMaxWordLength or a type outside 0 to 4.
    StoryAtom* AddAtom(uint32_t Type, const XString& Name);
    StoryAtom* AddWord(uint32_t Type, const char* pText, uint32_t Length);
    StoryAtom* AddWord(uint32_t Type, const char* pszText);

    // The atom of a code in use (asserted).
    StoryAtom* GetAtom(uint32_t Code) const;
    // The atom of a code, or null when the code is beyond the lexicon or
    // empty; for checking outside data.
    StoryAtom* PeekAtom(uint32_t Code) const { return Code < m_Array.size() ? m_Array[Code] : nullptr; }

    // Removes a temporary atom; other atoms stay.
    void RemoveAtom(StoryAtom* pAtom);

    // The saved record (see NameRecord). Load reads the whole record before
    // it replaces anything: a record that fails leaves the lexicon as it was.
    // Atoms that exist are reused, so a restore does not allocate.
    HRESULT Load(StreamReader& rReader);
    HRESULT Save(StreamWriter& rWriter) const;

    void Clear();

    // Adds every word between white space of the text file (or text) as an
    // ordinary atom: the authoring form of the vocabulary.
    HRESULT LoadWords(const char* pszPath);
    HRESULT LoadWordsText(const char* pText, size_t nSize);

    // The number of codes in use (the highest used code plus one).
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Array.size()); }
    uint8_t GetCaseFlag() const { return m_CaseFlag; }
    // The pool the atoms (and the reader's nodes) come from.
    StoryMemPool& GetPool() const { return m_rPool; }
    // Grows whenever an atom is removed, re-typed or loaded anew; adding
    // atoms leaves it.
    uint32_t GetRevision() const { return m_nRevision; }

private:
    bool Equal(const StoryAtom& rAtom, const char* pText, uint32_t Size) const;
    void Link(StoryAtom* pAtom);
    void Unlink(StoryAtom* pAtom);

    StoryMemPool& m_rPool;
    uint8_t m_CaseFlag;
    // Atoms by code; a removed code holds null and the last slot is never
    // null.
    std::vector<StoryAtom*> m_Array;
    // Ordinary, wildcard and function atoms by name length modulo 50, newest
    // first. Temporary atoms stay outside: lookups never return them.
    std::array<StoryAtom*, kBucketCount> m_apBuckets;
    // The record being loaded, kept so that restores do not allocate.
    std::vector<NameRecord::Entry> m_Loaded;
    // The record being saved, built whole and written in one piece.
    mutable std::vector<uint8_t> m_Saved;
    uint32_t m_nRevision = 0;
};
