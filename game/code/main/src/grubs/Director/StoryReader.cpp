#include "grubs/Director/StoryReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryNode.h"
#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/crc.h"

namespace
{
typedef StoryRule::Symbol Symbol;

const Symbol* Symbols(const StoryReader::Item& rItem)
{
    return static_cast<const Symbol*>(rItem.m_pSymbols);
}

void Write(IXStream* pLog, const char* pText, size_t nLength)
{
    if (pLog && nLength)
        pLog->Write(pText, static_cast<uint32_t>(nLength), nullptr);
}

void Write(IXStream* pLog, const char* pszText)
{
    Write(pLog, pszText, std::strlen(pszText));
}

// Copies a short run of words without a call: four at once, then two a
// step. Up to three words past the run are written (and read): the buffers
// are padded for them, and whatever is written next, or the limit, covers
// them.
inline void CopyShort(StoryNode** pTo, StoryNode* const* pFrom, uint32_t nCount)
{
    std::memcpy(pTo, pFrom, 4 * sizeof(StoryNode*));
    for (uint32_t k = 4; k < nCount; k += 2)
        std::memcpy(pTo + k, pFrom + k, 2 * sizeof(StoryNode*));
}
} // namespace

StoryReader::StoryReader(StoryArchive& rArchive, StoryGrammar& rGrammar)
    : m_rArchive(rArchive), m_rGrammar(rGrammar), m_pLexicon(rArchive.GetLexicon()), m_pPool(nullptr)
{
    QOR_CHECK(m_pLexicon == rGrammar.GetLexicon(), "m_Lexicon == Grammar->GetLexicon()");
    m_pPool = m_pLexicon ? &m_pLexicon->GetPool() : nullptr;
    // The end marker: a word of the reader's own, in no lexicon.
    m_EndAtom.m_Type = StoryAtom::kType_Norm;
    m_EndAtom.m_Code = StoryAtom::kNoCode;
    m_EndAtom.m_Name = "STOP";
    m_EndAtom.m_Length = 4;
    m_Nodes.reserve(4 * kMaxItems);
    m_Program.reserve(256);
    m_Queue.m_pNext = m_Queue.m_pPrev = &m_Queue;
}

StoryReader::~StoryReader()
{
    Reset();
    while (m_Queue.m_pPrev != &m_Queue)
    {
        QOR_CHECK(m_Queue.m_pPrev != &m_Queue, "Index != &m_FastQueue");
        Evict(m_Queue.m_pPrev);
    }
    for (Item* pBlock : m_ItemBlocks)
        delete[] pBlock;
    if (m_pPool)
    {
        for (StoryNode* pNode : m_Nodes)
            m_pPool->GiveNode(pNode);
        for (StoryNode* pNode : m_WordNodes.m_Nodes)
            m_pPool->GiveNode(pNode);
        m_pPool->GiveNode(m_pEndNode);
    }
}

void StoryReader::BuildMarks()
{
    Forget();
    DropTemplate();
    const uint32_t nCodes = m_pLexicon ? m_pLexicon->GetCount() : 0;
    m_Marks.assign(nCodes, 0);
    for (uint32_t r = 0; r < m_rGrammar.GetRuleCount(); ++r)
    {
        const StoryRule* pRule = m_rGrammar.GetRule(r);
        const Symbol* pSymbols = pRule->GetSymbols();
        for (uint32_t i = 0; i < pRule->GetSourceSize(); ++i)
            if (pSymbols[i].Code < nCodes && pSymbols[i].Type != StoryAtom::kType_Temp)
                m_Marks[pSymbols[i].Code] |= 1;
        if (pSymbols[0].Code < nCodes)
            m_Marks[pSymbols[0].Code] |= 2;
    }
    for (size_t Code = 0; Code < m_WordNodes.size(); ++Code)
        m_WordNodes.m_Marked[Code] = Code < nCodes ? (m_Marks[Code] & 1) : 0;
}

uint32_t StoryReader::CheckRules()
{
    Forget();
    DropTemplate();
    m_Refused.clear();
    for (uint32_t r = 0; r < m_rGrammar.GetRuleCount(); ++r)
    {
        const StoryRule* pRule = m_rGrammar.GetRule(r);
        const Symbol* pSymbols = pRule->GetSymbols();
        const uint32_t nSource = pRule->GetSourceSize();
        const char* pszWhy = nullptr;
        uint32_t nSpans = 0;
        // Codes go into 16-bit program words; temporary atoms may vanish.
        auto usable = [](const StoryAtom* pAtom) { return pAtom->GetCode() < 0xFFFFu && pAtom->GetType() != StoryAtom::kType_Temp; };
        if (pSymbols[0].Type != StoryAtom::kType_Norm)
            pszWhy = "its source does not begin with an ordinary word";
        for (uint32_t i = 0; i < nSource && !pszWhy; ++i)
        {
            if (!usable(pRule->GetSource(i)))
                pszWhy = "its source holds a temporary word or a code beyond 16 bits";
            else if (pSymbols[i].Type == StoryAtom::kType_Span &&
                     (++nSpans > kMaxEdits || i + 1 >= nSource || pSymbols[i + 1].Type != StoryAtom::kType_Norm))
                pszWhy = nSpans > kMaxEdits ? "its source holds more than 64 \"...\"" : "a source \"...\" is not followed by an ordinary word";
        }
        Stack aStack[kMaxDepth];
        uint32_t nDepth = 0, nTargetSpans = 0;
        for (uint32_t t = 0; t < pRule->GetTargetSize() && !pszWhy; ++t)
        {
            const StoryAtom* pAtom = pRule->GetTarget(t);
            if (!usable(pAtom))
            {
                pszWhy = "its target holds a temporary word or a code beyond 16 bits";
                break;
            }
            switch (pAtom->GetType())
            {
            case StoryAtom::kType_Any:
            {
                bool bFound = false;
                for (uint32_t i = 0; i < nSource && !bFound; ++i)
                    bFound = pSymbols[i].Code == pAtom->GetCode();
                if (!bFound)
                    pszWhy = "a target wildcard does not occur in the source";
                break;
            }
            case StoryAtom::kType_Span:
                if (++nTargetSpans > nSpans)
                    pszWhy = "a target \"...\" has no \"...\" of the source";
                else if (nDepth)
                    pszWhy = "a \"...\" stands among a function's arguments";
                break;
            case StoryAtom::kType_Eval:
            {
                const StoryEval* pEval = m_rGrammar.FindEval(pAtom->GetCode());
                if (!pEval)
                    pszWhy = "a function has no registered operation";
                else if (pEval->m_nArgs > StoryNode::kMaxSubs)
                    pszWhy = "a function takes more than 10 arguments";
                else if (nDepth >= kMaxDepth)
                    pszWhy = "functions are nested more than 16 deep";
                else
                    aStack[nDepth++] = {pEval, pEval->m_nArgs + 1};
                break;
            }
            default:
                break;
            }
            while (!pszWhy && nDepth && --aStack[nDepth - 1].m_nPending == 0)
                --nDepth;
        }
        if (!pszWhy && nDepth)
            pszWhy = "a function lacks arguments";
        if (pszWhy)
        {
            QorPrintf("StoryReader : *** FAILURE ***\n\t...rule %u is never applied: %s\n", r, pszWhy);
            m_Refused.push_back(pRule);
        }
    }
    std::sort(m_Refused.begin(), m_Refused.end());
    return static_cast<uint32_t>(m_Refused.size());
}

bool StoryReader::IsRefused(const StoryRule* pRule) const
{
    return !m_Refused.empty() && std::binary_search(m_Refused.begin(), m_Refused.end(), pRule);
}

void StoryReader::Select(StoryId Id)
{
    if (!QOR_CHECK(m_Limit == 0 && m_Pending == ~0u, "m_Limit == 0"))
        Reset();
    m_Pending = Id;
}

void StoryReader::Reset()
{
    // The nodes stay: the next read takes them again, or hands back the
    // words kept.
    ClearLists(0);
    m_Pending = ~0u;
    m_Limit = 0;
    m_nCurrent = 0;
}

const StoryNode* StoryReader::GetWord(uint32_t Index) const
{
    return Index < m_Limit ? m_apWordSpace[m_nCurrent * kBufferWords + Index] : nullptr;
}

StoryReader::Item* StoryReader::TakeItem()
{
    if (!m_pFreeItems)
    {
        Item* pBlock = new Item[kItemBlock];
        m_ItemBlocks.push_back(pBlock);
        for (uint32_t i = 0; i < kItemBlock; ++i)
        {
            pBlock[i].m_pNext = m_pFreeItems;
            m_pFreeItems = &pBlock[i];
        }
    }
    Item* pItem = m_pFreeItems;
    m_pFreeItems = pItem->m_pNext;
    ++m_nWork;
    return pItem;
}

void StoryReader::ClearLists(uint32_t From)
{
    for (uint32_t p = From; p < m_nListsUsed; ++p)
    {
        Item* pItem = m_apLists[p];
        while (pItem)
        {
            Item* pNext = pItem->m_pNext;
            pItem->m_pNext = m_pFreeItems;
            m_pFreeItems = pItem;
            pItem = pNext;
        }
        m_apLists[p] = nullptr;
        m_apBest[p] = nullptr;
    }
    if (From < m_nListsUsed)
        m_nListsUsed = From;
}

StoryNode* StoryReader::MakeNode(const StoryAtom* pAtom)
{
    DropTemplate();
    StoryNode* pNode;
    if (m_nNodesUsed < m_Nodes.size())
        pNode = m_Nodes[m_nNodesUsed];
    else
    {
        pNode = m_pPool->TakeNode();
        m_Nodes.push_back(pNode);
    }
    ++m_nNodesUsed;
    pNode->Assign(pAtom);
    return pNode;
}

namespace
{
// The node holds the atom as it is now: the same atom, code, type and name
// block.
bool HoldsAtom(const StoryNode& rNode, const StoryAtom& rAtom)
{
    return rNode.GetAtom() == &rAtom && rNode.GetCode() == rAtom.GetCode() && rNode.GetType() == rAtom.GetType() &&
           static_cast<const char*>(rNode.GetName()) == static_cast<const char*>(rAtom.GetName());
}
} // namespace

inline StoryNode* StoryReader::WordNode(uint32_t Code, uint32_t Revision)
{
    if (Code < m_WordNodes.size() && m_WordNodes.m_Revisions[Code] == Revision && Revision != ~0u)
        return m_WordNodes.m_Nodes[Code];
    return CheckWordNode(Code, Revision);
}

StoryNode* StoryReader::CheckWordNode(uint32_t Code, uint32_t Revision)
{
    const StoryAtom* pAtom = m_pLexicon->PeekAtom(Code);
    if (!pAtom)
        return nullptr;
    if (Code >= m_WordNodes.size())
        m_WordNodes.resize(std::max<size_t>(Code + 1, m_pLexicon->GetCount()));
    StoryNode*& rpNode = m_WordNodes.m_Nodes[Code];
    if (!rpNode)
        rpNode = m_pPool->TakeNode();
    if (!HoldsAtom(*rpNode, *pAtom))
        rpNode->Assign(pAtom);
    m_WordNodes.m_Revisions[Code] = Revision;
    m_WordNodes.m_Marked[Code] = Code < m_Marks.size() ? (m_Marks[Code] & 1) : 0;
    return rpNode;
}

StoryNode* StoryReader::EndNode()
{
    if (!m_pEndNode)
    {
        m_pEndNode = m_pPool->TakeNode();
        m_pEndNode->Assign(&m_EndAtom);
    }
    return m_pEndNode;
}

bool StoryReader::Put(StoryNode** pOut, uint32_t& rCount, StoryNode* pNode)
{
    if (rCount >= kMaxItems)
        return false;
    pOut[rCount++] = pNode;
    return true;
}

HRESULT StoryReader::Fail(const char* pszWhy)
{
    QorPrintf("StoryReader : *** FAILURE ***\n\t...%s\n", pszWhy);
    if (m_pLog)
    {
        Write(m_pLog, "StoryReader : *** FAILURE *** : ");
        Write(m_pLog, pszWhy);
        Write(m_pLog, "\r\n");
    }
    return E_FAIL;
}

void StoryReader::LogStory(const char* pszWhat)
{
    if (!m_pLog || !(m_DiagFlags & kDiag_Edit))
        return;
    Write(m_pLog, "StoryReader : ");
    Write(m_pLog, pszWhat);
    Write(m_pLog, " '");
    // The words without the end marker.
    const uint32_t nWords = m_Limit ? m_Limit - 1 : 0;
    if (!nWords)
        Write(m_pLog, "[empty]");
    for (uint32_t i = 0; i < nWords; ++i)
    {
        const XString& rName = Current()[i]->GetName();
        Write(m_pLog, rName, rName.GetLength());
        if (i + 1 < nWords)
            Write(m_pLog, " ");
    }
    Write(m_pLog, "'\r\nStoryReader :\r\n");
}

template <bool bPlaced>
const StoryArchive::Leaf* StoryReader::FillWords(const StoryArchive::Leaf* pLeaf, const StoryArchive::Leaf* pEnd, size_t nSlots,
                                                 uint32_t Revision, uint32_t& rAt, uint32_t& rMarked)
{
    // Nothing here calls out, so everything stays in registers; the first
    // word whose slot is not known good stops the fill.
    StoryNode* const* ppNodes = m_WordNodes.m_Nodes.data();
    const uint32_t* pRevisions = m_WordNodes.m_Revisions.data();
    const uint32_t* pMarked = m_WordNodes.m_Marked.data();
    StoryNode** pWords = bPlaced ? Buffer(kTemplateBuffer) : Current();
    const uint16_t* pPlace = m_Template.m_aPlace.data();
    uint32_t* pShape = m_aShape.data();
    size_t i = rAt;
    uint32_t nMarked = rMarked;
#pragma GCC unroll 4
    for (; pLeaf != pEnd; ++pLeaf, ++i)
    {
        const uint32_t Code = pLeaf->Code;
        if (Code >= nSlots || pRevisions[Code] != Revision)
            break;
        if constexpr (bPlaced)
            pWords[pPlace[i]] = ppNodes[Code];
        else
        {
            pWords[i] = ppNodes[Code];
            // Written for every word, kept for a marked one: (position,
            // code) as one store, the position first in memory
            // (little-endian, as the key's bytes are).
            const uint64_t Pair = i | (static_cast<uint64_t>(Code) << 32);
            std::memcpy(pShape + 2 * nMarked, &Pair, sizeof(Pair));
        }
        nMarked += pMarked[Code];
    }
    rAt = static_cast<uint32_t>(i);
    rMarked = nMarked;
    return pLeaf;
}

template <bool bPlaced>
bool StoryReader::FillRuns(const StoryArchive::Run* pRuns, uint32_t nRuns, uint32_t Revision, uint32_t& rMarked)
{
    const StoryArchive::Leaf* pLeaves = m_rArchive.GetLeaves();
    uint32_t i = 0;
    for (uint32_t r = nRuns; r-- > 0;)
    {
        const StoryArchive::Leaf* pLeaf = pLeaves + pRuns[r].First;
        const StoryArchive::Leaf* pEnd = pLeaf + pRuns[r].Count;
        for (;;)
        {
            pLeaf = FillWords<bPlaced>(pLeaf, pEnd, Revision != ~0u ? m_WordNodes.size() : 0, Revision, i, rMarked);
            if (pLeaf == pEnd)
                break;
            // A word whose slot was not checked at this revision: checked
            // now and taken, and the fill goes on after it.
            if (!CheckWordNode(pLeaf->Code, Revision))
            {
                QOR_CHECK(false, "m_Tree[Leaf].Refs > 0");
                return false;
            }
            pLeaf = FillWords<bPlaced>(pLeaf, pLeaf + 1, m_WordNodes.size(), Revision, i, rMarked);
        }
    }
    return true;
}

bool StoryReader::PlacedHaveShape(uint32_t nMarked) const
{
    // As many words marked as the entry has, and each of the entry's marked
    // positions holding the word node of its code (one node per code, the
    // same while the template holds): then the marked words are the
    // entry's, no more.
    const Template& rTemplate = m_Template;
    if (nMarked != rTemplate.m_nMarked)
        return false;
    bool bSame = true;
    for (uint32_t k = 0; k < nMarked; ++k)
        bSame &= *rTemplate.m_aMarked[k].m_ppAt == rTemplate.m_aMarked[k].m_pNode;
    return bSame;
}

void StoryReader::UnplaceWords(uint32_t n)
{
    StoryNode* const* pSpace = Buffer(kTemplateBuffer);
    const uint16_t* pPlace = m_Template.m_aPlace.data();
    StoryNode** pWords = Buffer(0);
    uint32_t nMarked = 0;
    for (uint32_t i = 0; i <= n; ++i)
    {
        StoryNode* pNode = pSpace[pPlace[i]];
        pWords[i] = pNode;
        // Every word but the end marker is its code's word node.
        const uint32_t Code = pNode->GetCode();
        if (i < n && m_WordNodes.m_Marked[Code])
        {
            m_aShape[2 * nMarked] = i;
            m_aShape[2 * nMarked + 1] = Code;
            ++nMarked;
        }
    }
    m_aShape[2 * nMarked] = n;
    m_nMarked = nMarked;
}

bool StoryReader::LoadWords(StoryId Id, const FastIndex* pExpected, bool& rExpected)
{
    rExpected = false;
    // Every node is taken again. A read that needed many more than usual
    // gives the surplus back.
    Forget();
    m_nNodesUsed = 0;
    if (m_Nodes.size() > kKeptNodes)
    {
        DropTemplate();
        for (size_t i = kKeptNodes; i < m_Nodes.size(); ++i)
            m_pPool->GiveNode(m_Nodes[i]);
        m_Nodes.resize(kKeptNodes);
    }
    // The chain comes in runs of consecutive leaves, last run first; the
    // runs are taken first run first, so each word's node and each marked
    // word's (position, code) go straight to their places. A word's slot
    // gives its node and its mark in one look. Everything the loop reads is
    // held in locals: its stores would otherwise make the compiler read the
    // tables again.
    StoryArchive::Run aRuns[StoryArchive::kMaxLeafs];
    uint32_t n = 0;
    const uint32_t nRuns = m_rArchive.GetRuns(Id, aRuns, n);
    if (nRuns == ~0u)
        return false;
    m_nCurrent = 0;
    const StoryArchive::Leaf* pLeaves = m_rArchive.GetLeaves();
    if (n + 1 >= kMaxItems)
    {
        QOR_CHECK(false, "m_Limit + 1 < kMaxItems");
        if (m_pLog)
        {
            Write(m_pLog, "StoryReader : *** FAILURE *** : story '");
            uint32_t i = 0;
            for (uint32_t r = nRuns; r-- > 0;)
                for (uint32_t Leaf = aRuns[r].First; Leaf < aRuns[r].First + aRuns[r].Count; ++Leaf, ++i)
                    if (const StoryAtom* pAtom = m_pLexicon->PeekAtom(pLeaves[Leaf].Code))
                    {
                        Write(m_pLog, pAtom->GetName(), pAtom->GetLength());
                        if (i + 1 < n)
                            Write(m_pLog, " ");
                    }
            Write(m_pLog, "' is too long for the reader\r\n");
        }
        return false;
    }
    // Slots are trusted only at a revision a slot can hold.
    const uint32_t Revision = m_pLexicon->GetRevision();
    uint32_t nMarked = 0;
    StoryNode* pEndNode = m_pEndNode ? m_pEndNode : EndNode();
    m_Limit = n + 1;
    m_nWords = n;
    if (pExpected && pExpected->m_nWords == n)
    {
        // Straight to the template's places; a story of another shape is
        // then taken back out of them.
        if (!FillRuns<true>(aRuns, nRuns, Revision, nMarked))
            return false;
        Buffer(kTemplateBuffer)[m_Template.m_aPlace[n]] = pEndNode;
        if (PlacedHaveShape(nMarked))
        {
            m_nMarked = nMarked;
            // The expected entry's shape, so its key.
            m_Key = m_LastKey = pExpected->m_Key;
            rExpected = true;
            return true;
        }
        UnplaceWords(n);
        nMarked = m_nMarked;
    }
    else
    {
        if (!FillRuns<false>(aRuns, nRuns, Revision, nMarked))
            return false;
        Current()[n] = pEndNode;
        m_aShape[2 * nMarked] = n;
        m_nMarked = nMarked;
    }
    // The key: CRC-32 from 0, not inverted, over each marked word's position
    // and code and then the word count, as little-endian 32-bit values (the
    // host's order on every target built for).
    m_Key = QorCrc32Update(0, m_aShape.data(), (2 * nMarked + 1) * 4) & m_KeyMask;
    m_LastKey = m_Key;
    return true;
}

bool StoryReader::SameShape(const FastIndex& rEntry) const
{
    return rEntry.m_nWords == m_nWords && rEntry.m_nMarked == m_nMarked &&
           std::memcmp(rEntry.m_pMarked, m_aShape.data(), 2 * m_nMarked * sizeof(uint32_t)) == 0;
}

HRESULT StoryReader::ReadPending()
{
    if (m_Pending == ~0u)
        return S_OK;
    const StoryId Id = m_Pending;
    m_Pending = ~0u;
    if (Id == m_Kept.m_Id && m_Kept.m_pEntry && m_Kept.m_ArchiveRevision == m_rArchive.GetRevision() &&
        m_Kept.m_LexiconRevision == m_pLexicon->GetRevision())
    {
        // The same words as the last read, replayed from the same entry.
        ++m_Stats.nHits;
        ToFront(m_Kept.m_pEntry);
        m_nCurrent = m_Kept.m_nCurrent;
        m_Limit = m_Kept.m_Limit;
        m_LastKey = m_Kept.m_Key;
        return S_OK;
    }
    // The entry of the template is expected: a story of its shape is
    // replayed from it without a key or a search.
    FastIndex* pExpected = HasTemplate(m_Template.m_pEntry) ? m_Template.m_pEntry : nullptr;
    bool bExpected = false;
    if (!LoadWords(Id, pExpected, bExpected))
    {
        m_Limit = 0;
        return E_FAIL;
    }
    if (bExpected)
    {
        ++m_Stats.nHits;
        ToFront(pExpected);
        ReplayTemplate();
        Keep(Id, pExpected);
        return S_OK;
    }
    FastIndex* pEntry = nullptr;
    if (m_Index.Search(m_Key, &pEntry) == 0 && pEntry)
    {
        if (SameShape(*pEntry))
        {
            ++m_Stats.nHits;
            ToFront(pEntry);
            // The template's entry is never found here: a story of its
            // shape was expected above.
            HRESULT hr = S_OK;
            if (!pEntry->m_bFlatTried)
                AddFlat(pEntry);
            if (pEntry->m_nFlat && ReplayFlat(pEntry->m_pFlat))
            {
                if (m_pLastFlat == pEntry)
                    MakeTemplate(pEntry, pEntry->m_pFlat);
                m_pLastFlat = pEntry;
            }
            else
            {
                m_pLastFlat = nullptr;
                hr = Replay(pEntry->m_pProgram, pEntry->m_nProgram);
            }
            if (XFAILED(hr))
                m_Limit = 0;
            else
                Keep(Id, pEntry);
            return hr;
        }
        // Another shape on this key: rewritten, and the entry replaced.
        ++m_Stats.nCollisions;
    }
    ++m_Stats.nMisses;
    m_pLastFlat = nullptr;
    HRESULT hr = Rewrite();
    if (XFAILED(hr))
    {
        ClearLists(0);
        m_Limit = 0;
        return hr;
    }
    Keep(Id, Store());
    return S_OK;
}

void StoryReader::ToFront(FastIndex* pEntry)
{
    pEntry->m_pPrev->m_pNext = pEntry->m_pNext;
    pEntry->m_pNext->m_pPrev = pEntry->m_pPrev;
    pEntry->m_pNext = m_Queue.m_pNext;
    pEntry->m_pPrev = &m_Queue;
    m_Queue.m_pNext->m_pPrev = pEntry;
    m_Queue.m_pNext = pEntry;
}

void StoryReader::Keep(StoryId Id, FastIndex* pEntry)
{
    // Without an entry a fresh read would rewrite (and count a miss), so
    // nothing is handed back.
    if (!pEntry)
    {
        Forget();
        return;
    }
    m_Kept.m_Id = Id;
    m_Kept.m_ArchiveRevision = m_rArchive.GetRevision();
    m_Kept.m_LexiconRevision = m_pLexicon->GetRevision();
    m_Kept.m_pEntry = pEntry;
    m_Kept.m_nCurrent = m_nCurrent;
    m_Kept.m_Limit = m_Limit;
    m_Kept.m_Key = m_Key;
}

HRESULT StoryReader::Rewrite()
{
    m_Program.clear();
    ClearLists(0);
    LogStory("editing story");
    uint32_t nRewrites = 0;
    uint32_t p = 0;
    m_nWork = 0;
    while (p < m_Limit)
    {
        if (++m_nWork > kMaxWork)
            return Fail("the rules take more work over the story than any story needs");
        Advance(p);
        Start(p);
        uint32_t End = 0;
        Item* pMatch = SelectMatch(p, End);
        if (!pMatch)
        {
            ++p;
            continue;
        }
        if (++nRewrites > kMaxRewrites)
            return Fail("the rules rewrite the story without end");
        HRESULT hr = Apply(pMatch, End, p);
        if (XFAILED(hr))
            return hr;
    }
    Emit(kOp_End);
    LogStory("edited story");
    return S_OK;
}

void StoryReader::Compete(Item* pItem, uint32_t p)
{
    Item*& rBest = m_apBest[p];
    if (!rBest)
    {
        rBest = pItem;
        return;
    }
    const uint32_t nMine = pItem->m_pRule->GetSpecificity(), nTheirs = rBest->m_pRule->GetSpecificity();
    if (nMine > nTheirs || (nMine == nTheirs && pItem->m_Span > rBest->m_Span))
        rBest = pItem;
}

void StoryReader::Advance(uint32_t p)
{
    if (p == 0)
        return;
    StoryNode* pWord = Current()[p];
    if (pWord->GetAtom() == &m_EndAtom)
        return;
    const uint32_t w = pWord->GetCode();
    for (Item* pOld = m_apLists[p - 1]; pOld; pOld = pOld->m_pNext)
    {
        const uint32_t Dot = pOld->m_Dot;
        if (Dot >= pOld->m_nSource)
            continue;
        const Symbol* pSymbols = Symbols(*pOld);
        uint32_t Step = 0;
        if (pSymbols[Dot].Type == StoryAtom::kType_Span)
            Step = Dot + 1 < pOld->m_nSource && pSymbols[Dot + 1].Code == w ? 2 : 0;
        else if (pSymbols[Dot].Code == w || pSymbols[Dot].Type == StoryAtom::kType_Any)
            Step = 1;
        else
            continue;
        Item* pNew = TakeItem();
        *pNew = {pOld->m_pRule, pOld->m_pSymbols, pOld->m_nSource, Dot + Step, pOld->m_Span + 1, pOld, pWord, m_apLists[p]};
        m_apLists[p] = pNew;
        m_nListsUsed = std::max(m_nListsUsed, p + 1);
        if (pNew->m_Dot == pNew->m_nSource)
            Compete(pNew, p);
    }
}

void StoryReader::Start(uint32_t p)
{
    StoryNode* pWord = Current()[p];
    if (pWord->GetAtom() == &m_EndAtom || pWord->GetType() == StoryAtom::kType_Temp || !StartsRule(pWord->GetCode()))
        return;
    const StoryGrammar::Rules rules = m_rGrammar.FindRules(pWord->GetCode());
    for (uint32_t k = 0; k < rules.m_nCount; ++k)
    {
        const StoryRule* pRule = rules.m_ppFirst[k];
        if (IsRefused(pRule))
            continue;
        Item* pNew = TakeItem();
        *pNew = {pRule, pRule->GetSymbols(), pRule->GetSourceSize(), 1, 1, nullptr, pWord, m_apLists[p]};
        m_apLists[p] = pNew;
        m_nListsUsed = std::max(m_nListsUsed, p + 1);
        if (pNew->m_nSource == 1)
            Compete(pNew, p);
    }
}

StoryReader::Item* StoryReader::SelectMatch(uint32_t p, uint32_t& rEnd)
{
    const bool bEnd = Current()[p]->GetAtom() == &m_EndAtom;
    // Every position is visited in order (and again from the start of each
    // rewrite), and the completions below p are settled by then: the nearest
    // ordinary one is carried up rather than scanned for, a scan that made
    // every rewrite of a long story cost its length again.
    const Item* pHere = m_apBest[p];
    m_aOrdinaryBelow[p] = pHere && !pHere->m_pRule->IsFinal() ? p + 1 : (p > 0 ? m_aOrdinaryBelow[p - 1] : 0);
    if (!bEnd)
    {
        // The first ordinary completion at or below p.
        if (!pHere || !m_aOrdinaryBelow[p])
            return nullptr;
        rEnd = m_aOrdinaryBelow[p] - 1;
        // A longer match may still grow through the end of this one.
        for (const Item* pItem = m_apLists[rEnd]; pItem; pItem = pItem->m_pNext)
            if (pItem->m_Dot < pItem->m_nSource)
                return nullptr;
        return m_apBest[rEnd];
    }
    // At the end marker: the nearest ordinary completion, else the highest
    // final one.
    if (m_aOrdinaryBelow[p])
    {
        rEnd = m_aOrdinaryBelow[p] - 1;
        return m_apBest[rEnd];
    }
    for (uint32_t e = std::min(p + 1, m_nListsUsed); e-- > 0;)
        if (m_apBest[e])
        {
            rEnd = e;
            return m_apBest[e];
        }
    return nullptr;
}

bool StoryReader::MakeFunction(const StoryEval* pEval, StoryNode** pOut, uint32_t& rCount)
{
    DropTemplate();
    const uint32_t nArgs = pEval->m_nArgs;
    if (nArgs > rCount || nArgs > StoryNode::kMaxSubs)
        return false;
    // A kept node that held this function before keeps its atom fields:
    // only the operation and the children are set.
    StoryNode* pNode;
    if (m_nNodesUsed < m_Nodes.size() && HoldsAtom(*m_Nodes[m_nNodesUsed], *pEval->m_pAtom))
        pNode = m_Nodes[m_nNodesUsed++];
    else
        pNode = MakeNode(pEval->m_pAtom);
    pNode->SetEval(pEval->m_pfnEval, pEval->m_pszPattern);
    // The arguments (at most kMaxSubs, checked above) go in at once.
    const uint32_t First = rCount - nArgs;
    pNode->SetArguments(pOut + First, nArgs, &StoryFunc::EvaluateWord);
    rCount = First;
    pOut[rCount++] = pNode;
    return true;
}

HRESULT StoryReader::Apply(Item* pMatch, uint32_t End, uint32_t& rStart)
{
    static constexpr const char* kOverflow = "a rewrite made more than 512 words";
    const uint32_t n = pMatch->m_Span;
    if (!QOR_CHECK(n >= 1 && n <= End + 1, "Span <= End + 1"))
        return Fail("a match reaches before the story");
    const uint32_t s = End + 1 - n;
    StoryNode** pIn = Current();
    StoryNode** pOut = Other();
    uint32_t nOut = 0;
    if (!m_Program.empty())
        Emit(kOp_Swap);
    if (s > 0)
    {
        Emit(kOp_Copy);
        Emit(0);
        Emit(static_cast<uint16_t>(s));
        for (uint32_t k = 0; k < s; ++k)
            pOut[nOut++] = pIn[k];
    }
    // The chain of the match: the item after 1, 2, ..., n words.
    Item* pItem = pMatch;
    for (uint32_t j = n; j-- > 0;)
    {
        if (!pItem)
            return Fail("a match lost its chain");
        m_apChain[j] = pItem;
        pItem = pItem->m_pBack;
    }
    // The runs of the source's sequence wildcards.
    const StoryRule* pRule = pMatch->m_pRule;
    const Symbol* pSymbols = Symbols(*pMatch);
    uint32_t aRunStart[kMaxEdits], aRunCount[kMaxEdits], nRuns = 0;
    uint32_t Pos = s;
    for (uint32_t i = 0; i < pMatch->m_nSource; ++i)
    {
        if (pSymbols[i].Type != StoryAtom::kType_Span)
        {
            ++Pos;
            continue;
        }
        if (!QOR_CHECK(nRuns < kMaxEdits, "WildCount < kMaxEdits"))
            return Fail("a rule holds more than 64 \"...\"");
        aRunStart[nRuns] = Pos;
        while (Pos < s + n && m_apChain[Pos - s]->m_Dot == i)
            ++Pos;
        aRunCount[nRuns] = Pos - aRunStart[nRuns];
        ++nRuns;
    }
    // The target.
    uint32_t nDepth = 0, nTargetRuns = 0;
    for (uint32_t t = 0; t < pRule->GetTargetSize(); ++t)
    {
        const StoryAtom* pAtom = pRule->GetTarget(t);
        switch (pAtom->GetType())
        {
        case StoryAtom::kType_Any:
        {
            uint32_t f = 0;
            while (f < pMatch->m_nSource && pSymbols[f].Code != pAtom->GetCode())
                ++f;
            uint32_t j = 0;
            while (j < n && m_apChain[j]->m_Dot != f + 1)
                ++j;
            if (j >= n)
                return Fail("a target wildcard matched no word");
            Emit(kOp_Copy);
            Emit(static_cast<uint16_t>(s + j));
            Emit(1);
            if (!Put(pOut, nOut, pIn[s + j]))
                return Fail(kOverflow);
            break;
        }
        case StoryAtom::kType_Span:
        {
            if (!QOR_CHECK(nDepth == 0, "EvalIndex < 0") || nTargetRuns >= nRuns)
                return Fail("a target \"...\" cannot be written");
            const uint32_t k = nTargetRuns++;
            for (uint32_t w = aRunStart[k]; w < aRunStart[k] + aRunCount[k]; ++w)
            {
                Emit(kOp_Copy);
                Emit(static_cast<uint16_t>(w));
                Emit(1);
                if (!Put(pOut, nOut, pIn[w]))
                    return Fail(kOverflow);
            }
            break;
        }
        case StoryAtom::kType_Eval:
        {
            const StoryEval* pEval = m_rGrammar.FindEval(pAtom->GetCode());
            if (!QOR_CHECK(pEval != nullptr, "Eval != 0") || nDepth >= kMaxDepth)
                return Fail("a function cannot be written");
            m_aStack[nDepth++] = {pEval, pEval->m_nArgs + 1};
            break;
        }
        default:
            Emit(kOp_Atom);
            Emit(static_cast<uint16_t>(pAtom->GetCode()));
            if (!Put(pOut, nOut, MakeNode(pAtom)))
                return Fail(kOverflow);
            break;
        }
        // Every symbol counts as an argument of the innermost open function;
        // a finished function counts as one of the next.
        while (nDepth && --m_aStack[nDepth - 1].m_nPending == 0)
        {
            const StoryEval* pEval = m_aStack[--nDepth].m_pEval;
            Emit(kOp_Function);
            Emit(static_cast<uint16_t>(pEval->m_pAtom->GetCode()));
            Emit(static_cast<uint16_t>(pEval->m_nArgs));
            if (!MakeFunction(pEval, pOut, nOut))
                return Fail("a function lacks arguments");
        }
    }
    if (nDepth)
        return Fail("a function lacks arguments");
    // The rest of the story, the end marker with it.
    const uint32_t nRest = m_Limit - s - n;
    Emit(kOp_Copy);
    Emit(static_cast<uint16_t>(s + n));
    Emit(static_cast<uint16_t>(nRest));
    for (uint32_t k = 0; k < nRest; ++k)
        if (!Put(pOut, nOut, pIn[s + n + k]))
            return Fail(kOverflow);
    m_nCurrent ^= 1;
    m_Limit = nOut;
    // Every word written counts: an endless rewrite of a long story copied
    // the whole story a thousand times.
    m_nWork += nOut;
    ClearLists(s);
    rStart = s;
    return S_OK;
}

HRESULT StoryReader::Replay(const uint16_t* pProgram, uint32_t nProgram)
{
    if (!nProgram || pProgram[0] == kOp_End)
        return S_OK;
    uint32_t In = m_nCurrent, nIn = m_Limit;
    uint32_t Out = In ^ 1, nOut = 0;
    uint32_t i = 0;
    auto bad = [&](const char* pszWhy) { return Fail(pszWhy); };
    while (i < nProgram)
    {
        StoryNode** pIn = Buffer(In);
        StoryNode** pOut = Buffer(Out);
        switch (pProgram[i++])
        {
        case kOp_End:
            m_nCurrent = Out;
            m_Limit = nOut;
            return S_OK;
        case kOp_Swap:
            std::swap(In, Out);
            nIn = nOut;
            nOut = 0;
            break;
        case kOp_Atom:
        {
            if (i + 1 > nProgram)
                return bad("a cached program ends inside an operation");
            const StoryAtom* pAtom = m_pLexicon->PeekAtom(pProgram[i++]);
            if (!pAtom || !Put(pOut, nOut, MakeNode(pAtom)))
                return bad("a cached program names no atom or overflows");
            break;
        }
        case kOp_Function:
        {
            if (i + 2 > nProgram)
                return bad("a cached program ends inside an operation");
            const StoryEval* pEval = m_rGrammar.FindEval(pProgram[i]);
            const uint32_t nArgs = pProgram[i + 1];
            i += 2;
            if (!pEval || pEval->m_nArgs != nArgs || !MakeFunction(pEval, pOut, nOut))
                return bad("a cached function does not fit its arguments");
            break;
        }
        case kOp_Copy:
        {
            if (i + 2 > nProgram)
                return bad("a cached program ends inside an operation");
            const uint32_t Start = pProgram[i], nCount = pProgram[i + 1];
            i += 2;
            if (Start + nCount > nIn || nOut + nCount > kMaxItems)
                return bad("a cached copy lies outside the words");
            std::memcpy(pOut + nOut, pIn + Start, nCount * sizeof(StoryNode*));
            nOut += nCount;
            break;
        }
        default:
            QOR_CHECK(false, "false");
            return bad("a cached program holds an unknown operation");
        }
    }
    return bad("a cached program has no end");
}

namespace
{
// The words of a pass while a program is flattened.
constexpr uint32_t kTagWord = 0u << 30;
constexpr uint32_t kTagAtom = 1u << 30;
constexpr uint32_t kTagFunction = 2u << 30;
constexpr uint32_t kTagMask = 3u << 30;
} // namespace

bool StoryReader::Flatten(const uint16_t* pProgram, uint32_t nProgram, uint32_t nIn)
{
    m_Flat.clear();
    m_FlatFunctions.clear();
    m_FlatArgs.clear();
    // A story no rule changed keeps its loaded words: nothing to flatten.
    if (!nProgram || pProgram[0] == kOp_End || nIn > kMaxItems || m_rGrammar.GetEvalCount() > 0xFFFFu)
        return false;
    const StoryEval* pFirstEval = m_rGrammar.GetEval(0);
    std::vector<uint32_t>* pIn = &m_aFlatPass[0];
    std::vector<uint32_t>* pOut = &m_aFlatPass[1];
    pIn->clear();
    pOut->clear();
    for (uint32_t w = 0; w < nIn; ++w)
        pIn->push_back(kTagWord | w);
    // The program's passes, followed on tagged words with the checks of a
    // replay.
    uint32_t i = 0;
    bool bEnded = false;
    while (i < nProgram && !bEnded)
    {
        switch (pProgram[i++])
        {
        case kOp_End:
            bEnded = true;
            break;
        case kOp_Swap:
            std::swap(pIn, pOut);
            pOut->clear();
            break;
        case kOp_Atom:
            if (i + 1 > nProgram || !m_pLexicon->PeekAtom(pProgram[i]) || pOut->size() >= kMaxItems)
                return false;
            pOut->push_back(kTagAtom | pProgram[i++]);
            break;
        case kOp_Function:
        {
            if (i + 2 > nProgram)
                return false;
            const uint32_t Code = pProgram[i], nArgs = pProgram[i + 1];
            i += 2;
            const StoryEval* pEval = m_rGrammar.FindEval(Code);
            if (!pEval || pEval->m_nArgs != nArgs || nArgs > pOut->size() || nArgs > StoryNode::kMaxSubs ||
                m_FlatFunctions.size() >= kTagMask - kTagFunction)
                return false;
            m_FlatFunctions.push_back({static_cast<uint32_t>(pEval - pFirstEval), nArgs, static_cast<uint32_t>(m_FlatArgs.size()), ~0u});
            m_FlatArgs.insert(m_FlatArgs.end(), pOut->end() - nArgs, pOut->end());
            pOut->resize(pOut->size() - nArgs);
            pOut->push_back(kTagFunction | static_cast<uint32_t>(m_FlatFunctions.size() - 1));
            break;
        }
        case kOp_Copy:
        {
            if (i + 2 > nProgram)
                return false;
            const uint32_t Start = pProgram[i], nCount = pProgram[i + 1];
            i += 2;
            if (Start + nCount > pIn->size() || pOut->size() + nCount > kMaxItems)
                return false;
            pOut->insert(pOut->end(), pIn->begin() + Start, pIn->begin() + Start + nCount);
            break;
        }
        default:
            return false;
        }
    }
    if (!bEnded)
        return false;
    // The final words in order; loaded words in runs, functions after their
    // arguments, a function met again by the index it was made under.
    uint32_t RunStart = 0, nRun = 0, nMade = 0;
    auto flush = [&] {
        if (!nRun)
            return;
        m_Flat.insert(m_Flat.end(), {kFlat_Copy, static_cast<uint16_t>(RunStart), static_cast<uint16_t>(nRun)});
        nRun = 0;
    };
    auto plain = [&](uint32_t Word) {
        if ((Word & kTagMask) == kTagWord)
        {
            if (nRun && RunStart + nRun == Word)
                ++nRun;
            else
            {
                flush();
                RunStart = Word;
                nRun = 1;
            }
            return;
        }
        flush();
        m_Flat.insert(m_Flat.end(), {kFlat_Atom, static_cast<uint16_t>(Word & ~kTagMask)});
    };
    for (uint32_t Word : *pOut)
    {
        if ((Word & kTagMask) != kTagFunction)
        {
            plain(Word);
            continue;
        }
        m_FlatStack.clear();
        m_FlatStack.push_back({Word & ~kTagMask, 0});
        while (!m_FlatStack.empty())
        {
            FlatFunction& rFunction = m_FlatFunctions[m_FlatStack.back().first];
            uint32_t& rNext = m_FlatStack.back().second;
            if (rFunction.m_Made != ~0u)
            {
                flush();
                m_Flat.insert(m_Flat.end(), {kFlat_Again, static_cast<uint16_t>(rFunction.m_Made)});
                m_FlatStack.pop_back();
            }
            else if (rNext < rFunction.m_nArgs)
            {
                const uint32_t Arg = m_FlatArgs[rFunction.m_FirstArg + rNext++];
                if ((Arg & kTagMask) == kTagFunction)
                    m_FlatStack.push_back({Arg & ~kTagMask, 0});
                else
                    plain(Arg);
            }
            else
            {
                if (nMade >= kMaxItems)
                    return false;
                flush();
                m_Flat.insert(m_Flat.end(), {kFlat_Function, static_cast<uint16_t>(rFunction.m_Registration)});
                rFunction.m_Made = nMade++;
                m_FlatStack.pop_back();
            }
        }
    }
    flush();
    m_Flat.push_back(kFlat_End);
    return true;
}

void StoryReader::AddFlat(FastIndex* pEntry)
{
    pEntry->m_bFlatTried = true;
    if (!Flatten(pEntry->m_pProgram, pEntry->m_nProgram, pEntry->m_nWords + 1))
        return;
    const uint32_t nFlat = static_cast<uint32_t>(m_Flat.size());
    const uint32_t nBytes = 2 * nFlat;
    // Room in the budget as for a store; the entry is the newest, so it
    // stays unless it alone is too large.
    if (pEntry->m_nSize + nBytes > m_nBudget)
        return;
    while (m_Stats.nBytes + nBytes > m_nBudget && m_Queue.m_pPrev != pEntry && m_Queue.m_pPrev != &m_Queue)
        Evict(m_Queue.m_pPrev);
    if (m_Stats.nBytes + nBytes > m_nBudget)
        return;
    uint16_t* pFlat = static_cast<uint16_t*>(std::malloc(nBytes));
    if (!pFlat)
        return;
    std::memcpy(pFlat, m_Flat.data(), nBytes);
    pEntry->m_pFlat = pFlat;
    pEntry->m_nFlat = nFlat;
    pEntry->m_nSize += nBytes;
    m_Stats.nBytes += nBytes;
}

bool StoryReader::ReplayFlat(const uint16_t* pFlat)
{
    // The form is the reader's own, made whole by Flatten and ending in
    // kFlat_End, so operations are read without checking their length; what
    // they name (words, atoms, registrations) is checked as in a replay.
    // Everything the loop uses is held in locals, the nodes for functions
    // included: its stores would otherwise make the compiler read the
    // reader's fields again.
    DropTemplate();
    StoryNode* const* pIn = Current();
    StoryNode** pOut = Other();
    const uint32_t nIn = m_Limit;
    const uint32_t Revision = m_pLexicon->GetRevision();
    StoryNode* const* ppNodes = m_Nodes.data();
    uint32_t nNodes = static_cast<uint32_t>(m_Nodes.size());
    uint32_t nUsed = m_nNodesUsed;
    uint32_t nOut = 0, nMade = 0;
    for (const uint16_t* pOp = pFlat;;)
    {
        switch (pOp[0])
        {
        case kFlat_End:
            m_nNodesUsed = nUsed;
            m_nCurrent ^= 1;
            m_Limit = nOut;
            return true;
        case kFlat_Copy:
        {
            const uint32_t Start = pOp[1], nCount = pOp[2];
            pOp += 3;
            if (Start + nCount > nIn || nOut + nCount > kMaxItems)
                return false;
            CopyShort(pOut + nOut, pIn + Start, nCount);
            nOut += nCount;
            break;
        }
        case kFlat_Atom:
        {
            StoryNode* pNode = WordNode(pOp[1], Revision);
            pOp += 2;
            if (!pNode || nOut >= kMaxItems)
                return false;
            pOut[nOut++] = pNode;
            break;
        }
        case kFlat_Function:
        {
            // The registration the program's function code named when the
            // flat form was made; its atom still a function atom of the
            // lexicon under that code, as the program's replay would find.
            const StoryEval* pEval = m_rGrammar.GetEval(pOp[1]);
            pOp += 2;
            const StoryAtom* pAtom = pEval ? pEval->m_pAtom : nullptr;
            if (!pAtom || pAtom->GetType() != StoryAtom::kType_Eval || m_pLexicon->PeekAtom(pAtom->GetCode()) != pAtom ||
                nMade >= kMaxItems)
                return false;
            const uint32_t nArgs = pEval->m_nArgs;
            if (nArgs > nOut || nArgs > StoryNode::kMaxSubs || nOut - nArgs >= kMaxItems)
                return false;
            // As MakeFunction: a kept node that held this function keeps its
            // atom fields.
            StoryNode* pNode;
            if (nUsed < nNodes && HoldsAtom(*ppNodes[nUsed], *pAtom))
                pNode = ppNodes[nUsed++];
            else
            {
                m_nNodesUsed = nUsed;
                pNode = MakeNode(pAtom);
                nUsed = m_nNodesUsed;
                ppNodes = m_Nodes.data();
                nNodes = static_cast<uint32_t>(m_Nodes.size());
            }
            pNode->SetEval(pEval->m_pfnEval, pEval->m_pszPattern);
            StoryNode** pArgs = pOut + nOut - nArgs;
            pNode->SetArguments(pArgs, nArgs, &StoryFunc::EvaluateWord);
            pArgs[0] = pNode;
            nOut += 1 - nArgs;
            m_apMade[nMade++] = pNode;
            break;
        }
        case kFlat_Again:
        {
            const uint32_t Made = pOp[1];
            pOp += 2;
            if (Made >= nMade || nOut >= kMaxItems)
                return false;
            pOut[nOut++] = m_apMade[Made];
            break;
        }
        default:
            m_nNodesUsed = nUsed;
            return false;
        }
    }
}

void StoryReader::MakeTemplate(FastIndex* pEntry, const uint16_t* pFlat)
{
    // The flat form just replayed once more, on where each final word came
    // from: a loaded word's index, or ~0 for a word of the template (an
    // atom's node, a function's). Every step was checked by that replay.
    Template& rTemplate = m_Template;
    rTemplate.m_pEntry = nullptr;
    rTemplate.m_Copies.clear();
    rTemplate.m_Args.clear();
    const uint32_t nIn = pEntry->m_nWords + 1;
    uint32_t* pSource = m_aFlatSource.data();
    uint32_t n = 0, nMade = 0;
    for (const uint16_t* pOp = pFlat; pOp[0] != kFlat_End;)
    {
        switch (pOp[0])
        {
        case kFlat_Copy:
            for (uint32_t k = 0; k < pOp[2]; ++k)
                pSource[n++] = pOp[1] + k;
            pOp += 3;
            break;
        case kFlat_Function:
        {
            const StoryEval* pEval = m_rGrammar.GetEval(pOp[1]);
            pOp += 2;
            const uint32_t nArgs = pEval ? pEval->m_nArgs : ~0u;
            if (nArgs > n || nMade >= m_apMade.size())
                return;
            StoryNode* pFunction = m_apMade[nMade++];
            n -= nArgs;
            for (uint32_t k = 0; k < nArgs; ++k)
                if (pSource[n + k] != ~0u)
                    rTemplate.m_Args.push_back({pFunction, k, pSource[n + k]});
            pSource[n++] = ~0u;
            break;
        }
        case kFlat_Atom:
        case kFlat_Again:
            pSource[n++] = ~0u;
            pOp += 2;
            break;
        default:
            return;
        }
    }
    if (n != m_Limit || nIn > kMaxItems)
        return;
    // Each loaded word's place: its first place among the final words, or
    // its own place after the buffer; a second place is a copy.
    uint16_t* pPlace = rTemplate.m_aPlace.data();
    for (uint32_t i = 0; i < nIn; ++i)
        pPlace[i] = static_cast<uint16_t>(kBufferWords + i);
    for (uint32_t o = 0; o < n; ++o)
    {
        const uint32_t In = pSource[o];
        if (In == ~0u)
            continue;
        if (In >= nIn)
            return;
        if (pPlace[In] == kBufferWords + In)
            pPlace[In] = static_cast<uint16_t>(o);
        else
            rTemplate.m_Copies.push_back({static_cast<uint16_t>(o), static_cast<uint16_t>(In)});
    }
    // The entry's marked words, each at its place with its code's word
    // node.
    if (pEntry->m_nMarked > kMaxItems)
        return;
    const uint32_t Revision = m_pLexicon->GetRevision();
    for (uint32_t k = 0; k < pEntry->m_nMarked; ++k)
    {
        const uint32_t At = pEntry->m_pMarked[2 * k], Code = pEntry->m_pMarked[2 * k + 1];
        if (At >= pEntry->m_nWords || Code >= m_WordNodes.size() || m_WordNodes.m_Revisions[Code] != Revision)
            return;
        rTemplate.m_aMarked[k] = {Buffer(kTemplateBuffer) + pPlace[At], m_WordNodes.m_Nodes[Code]};
    }
    rTemplate.m_nMarked = pEntry->m_nMarked;
    StoryNode* const* pWords = Current();
    std::copy(pWords, pWords + n, Buffer(kTemplateBuffer));
    rTemplate.m_LexiconRevision = m_pLexicon->GetRevision();
    rTemplate.m_nEvals = m_rGrammar.GetEvalCount();
    rTemplate.m_nWords = n;
    rTemplate.m_nNodesUsed = m_nNodesUsed;
    rTemplate.m_pEntry = pEntry;
}

bool StoryReader::HasTemplate(const FastIndex* pEntry) const
{
    return pEntry && m_Template.m_pEntry == pEntry && m_Template.m_LexiconRevision == m_pLexicon->GetRevision() &&
           m_Template.m_nEvals == m_rGrammar.GetEvalCount();
}

void StoryReader::ReplayTemplate()
{
    // The loaded words are in their places; the template's own words never
    // left theirs.
    const Template& rTemplate = m_Template;
    StoryNode** pSpace = Buffer(kTemplateBuffer);
    const uint16_t* pPlace = rTemplate.m_aPlace.data();
    for (const TemplateCopy& rCopy : rTemplate.m_Copies)
        pSpace[rCopy.m_Out] = pSpace[pPlace[rCopy.m_In]];
    for (const TemplateArg& rArg : rTemplate.m_Args)
        rArg.m_pFunction->SetArgument(rArg.m_Index, pSpace[pPlace[rArg.m_In]], &StoryFunc::EvaluateWord);
    m_nNodesUsed = rTemplate.m_nNodesUsed;
    m_nCurrent = kTemplateBuffer;
    m_Limit = rTemplate.m_nWords;
}

void StoryReader::Evict(FastIndex* pEntry)
{
    if (pEntry == m_Kept.m_pEntry)
        Forget();
    if (pEntry == m_Template.m_pEntry)
        DropTemplate();
    if (pEntry == m_pLastFlat)
        m_pLastFlat = nullptr;
    m_Index.Remove(pEntry->m_Key, nullptr);
    pEntry->m_pPrev->m_pNext = pEntry->m_pNext;
    pEntry->m_pNext->m_pPrev = pEntry->m_pPrev;
    m_Stats.nBytes -= pEntry->m_nSize;
    --m_Stats.nEntries;
    std::free(pEntry->m_pFlat);
    std::free(pEntry);
}

StoryReader::FastIndex* StoryReader::Store()
{
    // An entry this key already has (another shape) makes way.
    FastIndex* pOld = nullptr;
    if (m_Index.Search(m_Key, &pOld) == 0 && pOld)
        Evict(pOld);
    const uint32_t nProgram = static_cast<uint32_t>(m_Program.size());
    const uint32_t nShapeBytes = 2 * m_nMarked * sizeof(uint32_t);
    // The header and program as they are charged, and the shape after them.
    const uint32_t nSize = 20 + 2 * nProgram + nShapeBytes;
    if (nSize > m_nBudget)
        return nullptr;
    while (m_Stats.nBytes + nSize > m_nBudget && m_Queue.m_pPrev != &m_Queue)
        Evict(m_Queue.m_pPrev);
    const size_t nProgramAt = (sizeof(FastIndex) + 3) & ~size_t(3);
    const size_t nShapeAt = (nProgramAt + 2 * nProgram + 3) & ~size_t(3);
    void* pMemory = std::malloc(nShapeAt + nShapeBytes);
    if (!pMemory)
        return nullptr;
    FastIndex* pEntry = new (pMemory) FastIndex{};
    pEntry->m_Key = m_Key;
    pEntry->m_pProgram = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pMemory) + nProgramAt);
    pEntry->m_nProgram = nProgram;
    pEntry->m_nSize = nSize;
    pEntry->m_nWords = m_nWords;
    pEntry->m_nMarked = m_nMarked;
    pEntry->m_pMarked = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pMemory) + nShapeAt);
    if (nProgram)
        std::memcpy(pEntry->m_pProgram, m_Program.data(), 2 * nProgram);
    if (nShapeBytes)
        std::memcpy(pEntry->m_pMarked, m_aShape.data(), nShapeBytes);
    if (m_Index.Insert(m_Key, pEntry) != 0)
    {
        std::free(pMemory);
        return nullptr;
    }
    pEntry->m_pNext = m_Queue.m_pNext;
    pEntry->m_pPrev = &m_Queue;
    m_Queue.m_pNext->m_pPrev = pEntry;
    m_Queue.m_pNext = pEntry;
    m_Stats.nBytes += nSize;
    ++m_Stats.nEntries;
    return pEntry;
}

bool StoryReader::HasKey(uint32_t Key) const
{
    FastIndex* pEntry = nullptr;
    return m_Index.Search(Key, &pEntry) == 0;
}

int32_t StoryReader::Find(const char* pszKey, uint32_t& rAt)
{
    int32_t nFound = 0;
    const uint32_t nKey = static_cast<uint32_t>(std::strlen(pszKey));
    // Through locals: nothing the loop does changes the words.
    StoryNode* const* ppWords = Current();
    const uint32_t nWords = m_Limit;
#pragma GCC unroll 4
    for (uint32_t i = 0; i < nWords; ++i)
    {
        const StoryNode* pNode = ppWords[i];
        if (pNode->GetLength() != nKey)
            continue;
        const char* pszName = pNode->GetName();
        if (nKey && (pszName[0] != pszKey[0] || std::memcmp(pszName, pszKey, nKey) != 0))
            continue;
        if (!nFound)
            rAt = i;
        if (++nFound == 2)
            break;
    }
    return nFound;
}

HRESULT StoryReader::GetNumber(const char* pszKey, float& rValue)
{
    HRESULT hr = ReadPending();
    if (XFAILED(hr) || m_Limit == 0 || !pszKey)
        return E_FAIL;
    uint32_t At = 0;
    if (Find(pszKey, At) != 1 || At + 1 >= m_Limit)
        return E_FAIL;
    return Current()[At + 1]->Evaluate(rValue, m_Filter, (m_DiagFlags & kDiag_Eval) ? m_pLog : nullptr);
}

HRESULT StoryReader::Query(const char* pszKey)
{
    HRESULT hr = ReadPending();
    uint32_t At = 0;
    if (XFAILED(hr) || m_Limit == 0 || !pszKey || Find(pszKey, At) == 0)
        return E_FAIL;
    return S_OK;
}

HRESULT StoryReader::GetSoundName(XString& rName)
{
    HRESULT hr = ReadPending();
    uint32_t At = 0;
    if (XFAILED(hr) || m_Limit == 0 || Find("Exp-Sound", At) != 1 || At + 1 >= m_Limit)
        return E_FAIL;
    rName = Current()[At + 1]->GetName();
    return S_OK;
}
