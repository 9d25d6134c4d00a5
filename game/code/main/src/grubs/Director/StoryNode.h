// One node of a story being read: a word of the story, or a function that a
// rule produced, whose children are its arguments. Nodes come from the
// StoryMemPool; the reader keeps the nodes it took from one read to the next
// and gives them back when it goes.
#pragma once

#include <cstdint>

#include "grubs/Director/StoryLexicon.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"

class IXStream;
class StoryFilter;
class StoryNode;

// Writes the node's value; a failure code when it has none. pLog, when
// given, receives diagnostic lines.
typedef HRESULT (*StoryEvalFunc)(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog);

class StoryNode
{
public:
    static constexpr uint32_t kMaxSubs = 10;

    // Copies the atom's type, code and name; a node gets its atom once.
    void SetAtom(const StoryAtom* pAtom);
    // Makes a node the reader keeps the node of another word: whatever it
    // held before (atom, children, operation) is forgotten. Inline: a read
    // that the cache replays does this for every word of the story.
    void Assign(const StoryAtom* pAtom)
    {
        m_pAtom = pAtom;
        m_Type = pAtom->GetType();
        m_Code = pAtom->GetCode();
        m_Length = pAtom->GetLength();
        // The same word again shares the same characters: nothing is counted.
        const XString& rName = pAtom->GetName();
        if (static_cast<const char*>(m_Name) != static_cast<const char*>(rName))
            m_Name = rName;
        m_Count = 0;
        m_pfnEval = nullptr;
        m_pszPattern = nullptr;
    }
    const StoryAtom* GetAtom() const { return m_pAtom; }
    uint32_t GetType() const { return m_Type; }
    uint32_t GetCode() const { return m_Code; }
    const XString& GetName() const { return m_Name; }
    // The name's length, without reaching into the name.
    uint32_t GetLength() const { return m_Length; }

    bool AddChild(StoryNode* pChild);
    // Gives a node without children a function's arguments at once (the
    // caller has checked that there are at most kMaxSubs); an argument
    // without an operation gets the default number evaluation, as a rule's function
    // gives it.
    void SetArguments(StoryNode* const* ppArgs, uint32_t nCount, StoryEvalFunc pfnDefault)
    {
        for (uint32_t i = 0; i < nCount; ++i)
        {
            StoryNode* pArg = ppArgs[i];
            if (!pArg->m_pfnEval)
            {
                pArg->m_pfnEval = pfnDefault;
                pArg->m_pszPattern = nullptr;
            }
            m_apSubs[i] = pArg;
        }
        m_Count = nCount;
    }
    // One argument of a function that has its arguments: SetArguments for
    // the argument at Index alone.
    void SetArgument(uint32_t Index, StoryNode* pArg, StoryEvalFunc pfnDefault)
    {
        if (!pArg->m_pfnEval)
        {
            pArg->m_pfnEval = pfnDefault;
            pArg->m_pszPattern = nullptr;
        }
        m_apSubs[Index < kMaxSubs ? Index : 0] = pArg;
    }
    uint32_t GetCount() const { return m_Count; }
    StoryNode* GetChild(uint32_t Index) const;

    void SetEval(StoryEvalFunc pfnEval, const char* pszPattern)
    {
        m_pfnEval = pfnEval;
        m_pszPattern = pszPattern;
    }
    StoryEvalFunc GetEval() const { return m_pfnEval; }
    const char* GetPattern() const { return m_pszPattern; }

    // The node's value: its operation, or the default number evaluation.
    HRESULT Evaluate(float& rOut, const StoryFilter& rFilter, IXStream* pLog) const;

    // Forgets atom, children and operation (a node back in the pool).
    void Reset();

private:
    uint32_t m_Type = 0;
    uint32_t m_Code = ~0u;
    uint32_t m_Length = 0;
    // A reference to the atom's name: it outlives the atom when a story is
    // let go while a reading still holds its words.
    XString m_Name;
    const StoryAtom* m_pAtom = nullptr;
    uint32_t m_Count = 0;
    // Ahead of the children: everything Assign writes lies in the first
    // 56 bytes.
    StoryEvalFunc m_pfnEval = nullptr;
    const char* m_pszPattern = nullptr;
    StoryNode* m_apSubs[kMaxSubs] = {};
};
