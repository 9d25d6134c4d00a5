#include "grubs/Director/StoryArchive.h"

#include <vector>

#include "grubs/Director/StoryLexicon.h"
#include "grubs/framework/BoundedValueReader.h"
#include "xbase/StandardWrappers.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"

void StoryArchive::SetLexicon(StoryLexicon* pLexicon)
{
    if (QOR_CHECK(m_pLexicon == nullptr, "m_Lexicon == 0"))
        m_pLexicon = pLexicon;
}

void StoryArchive::Open(StoryId Id)
{
    if (!QOR_CHECK(!m_bOpen, "m_StoryId == ~0u"))
        return;
    if (Id != kNoStory)
    {
        if (!QOR_CHECK(Id < kMaxLeafs, "Ident < kMaxLeafs") || !QOR_CHECK(m_Tree[Id].Code != ~0u, "m_Tree[m_StoryId].Code != ~0u"))
            return;
        ++m_Tree[Id].Refs;
    }
    m_bOpen = true;
    m_bFailed = false;
    m_StoryId = m_OpenBase = Id;
}

uint32_t StoryArchive::TakeLeaf()
{
    if (m_bFailed)
        return kMaxLeafs;
    for (uint32_t i = m_nFirstFree; i < kMaxLeafs; ++i)
        if (m_Tree[i].Refs == 0)
        {
            m_nFirstFree = i + 1;
            return i;
        }
    m_nFirstFree = kMaxLeafs;
    // Nothing more of this story is stored; Close gives back what it took.
    QOR_CHECK(false, "false");
    QorPrintf("StoryArchive::AppendWords : *** FAILURE ***\n\t...all %u leaves are in use\n", kMaxLeafs);
    m_bFailed = true;
    return kMaxLeafs;
}

void StoryArchive::Attach(uint32_t Leaf, uint32_t Code)
{
    // The open story's reference on the previous leaf becomes the new leaf's
    // reference on its parent.
    m_Tree[Leaf] = {Code, m_StoryId, 1};
    m_Runs[Leaf] = static_cast<uint16_t>(Leaf > 0 && m_StoryId == Leaf - 1 ? m_Runs[Leaf - 1] + 1 : 1);
    m_StoryId = Leaf;
}

void StoryArchive::AppendWords(const char* pText, uint32_t nLength)
{
    if (!QOR_CHECK(m_bOpen, "m_StoryId != ~0u") || !QOR_CHECK(m_pLexicon != nullptr, "m_Lexicon != 0") || !pText)
        return;
    uint32_t i = 0;
    while (i < nLength)
    {
        while (i < nLength && pText[i] == ' ')
            ++i;
        uint32_t nStart = i;
        while (i < nLength && pText[i] != ' ')
            ++i;
        if (i == nStart)
            break;
        uint32_t Leaf = TakeLeaf();
        if (Leaf == kMaxLeafs)
            return;
        const StoryAtom* pAtom = m_pLexicon->Find(pText + nStart, i - nStart);
        if (!pAtom)
            pAtom = m_pLexicon->AddWord(StoryAtom::kType_Temp, pText + nStart, i - nStart);
        if (pAtom)
            Attach(Leaf, pAtom->GetCode());
    }
}

void StoryArchive::AppendWords(const char* pszText)
{
    AppendWords(pszText, pszText ? static_cast<uint32_t>(QorStrlen(pszText)) : 0);
}

void StoryArchive::AppendAtom(const StoryAtom* pAtom)
{
    if (!QOR_CHECK(m_bOpen, "m_StoryId != ~0u") || !QOR_CHECK(pAtom && pAtom->GetCode() != StoryAtom::kNoCode, "Atom != 0"))
        return;
    uint32_t Leaf = TakeLeaf();
    if (Leaf != kMaxLeafs)
        Attach(Leaf, pAtom->GetCode());
}

StoryId StoryArchive::Close()
{
    if (!QOR_CHECK(m_bOpen, "m_StoryId != ~0u"))
        return kNoStory;
    StoryId Id = m_StoryId;
    m_bOpen = false;
    m_StoryId = kNoStory;
    if (m_bFailed)
    {
        // A truncated story is worth nothing to its reader: the open story's
        // reference goes, and with it every leaf appended since Open and the
        // reference Open took.
        m_bFailed = false;
        if (Id != kNoStory)
            Drop(Id);
        return kNoStory;
    }
    return Id;
}

StoryId StoryArchive::KeepCurrent()
{
    if (!QOR_CHECK(m_bOpen, "m_StoryId != ~0u") || m_StoryId == kNoStory)
        return kNoStory;
    ++m_Tree[m_StoryId].Refs;
    return m_StoryId;
}

void StoryArchive::Release(StoryId Id)
{
    if (!QOR_CHECK(!m_bOpen, "m_StoryId == ~0u") || !QOR_CHECK(Id < kMaxLeafs, "Ident < kMaxLeafs") ||
        !QOR_CHECK(m_Tree[Id].Refs > 0, "Refs > 0"))
        return;
    Drop(Id);
}

void StoryArchive::Drop(uint32_t Leaf)
{
    while (Leaf < kMaxLeafs && m_Tree[Leaf].Refs > 0)
    {
        auto& rLeaf = m_Tree[Leaf];
        uint32_t nBefore = rLeaf.Refs--;
        if (rLeaf.Refs != 0)
            return;
        ++m_nRevision;
        if (StoryAtom* pAtom = m_pLexicon ? m_pLexicon->PeekAtom(rLeaf.Code) : nullptr)
            m_pLexicon->RemoveAtom(pAtom);
        uint32_t Parent = rLeaf.Parent;
        rLeaf.Code = rLeaf.Parent = ~0u;
        if (Leaf < m_nFirstFree)
            m_nFirstFree = Leaf;
        if (nBefore != 1 || Parent == ~0u)
            return;
        Leaf = Parent;
    }
}

uint32_t StoryArchive::Collect(StoryId Id, const StoryAtom** ppAtoms, uint32_t Size) const
{
    if (Id == kNoStory || !m_pLexicon)
        return 0;
    uint32_t Count = 0;
    for (uint32_t Leaf = Id; Leaf != ~0u; Leaf = m_Tree[Leaf].Parent)
    {
        if (!QOR_CHECK(Leaf < kMaxLeafs, "Leaf < kMaxLeafs") || !QOR_CHECK(m_Tree[Leaf].Refs > 0, "m_Tree[Leaf].Refs > 0") ||
            !QOR_CHECK(Count < kMaxLeafs, "Count < kMaxLeafs"))
            return 0;
        ++Count;
    }
    // Nothing is written past the caller's array.
    if (!QOR_CHECK(Count <= Size, "Count <= Size"))
        return 0;
    uint32_t Index = Count;
    for (uint32_t Leaf = Id; Leaf != ~0u; Leaf = m_Tree[Leaf].Parent)
    {
        --Index;
        ppAtoms[Index] = m_pLexicon->PeekAtom(m_Tree[Leaf].Code);
        QOR_CHECK(ppAtoms[Index] != nullptr, "Atom[Index] != 0");
    }
    return Count;
}

uint32_t StoryArchive::GetRuns(StoryId Id, Run* pRuns, uint32_t& rWords) const
{
    uint32_t nRuns = 0, nWords = 0;
    for (uint32_t Leaf = Id; Leaf != ~0u;)
    {
        // A chain in use is whole (a leaf's parent is in use while it is), so
        // each run's last leaf is checked; the count bounds a chain of a
        // damaged forest.
        if (!QOR_CHECK(Leaf < kMaxLeafs && m_Tree[Leaf].Refs > 0, "m_Tree[Leaf].Refs > 0"))
            return ~0u;
        const uint32_t nCount = m_Runs[Leaf];
        if (!QOR_CHECK(nCount >= 1 && nCount <= Leaf + 1 && nWords + nCount <= kMaxLeafs, "Count < kMaxLeafs"))
            return ~0u;
        const uint32_t First = Leaf + 1 - nCount;
        pRuns[nRuns++] = {First, nCount};
        nWords += nCount;
        Leaf = m_Tree[First].Parent;
    }
    rWords = nWords;
    return nRuns;
}

bool StoryArchive::Contains(const char* pszWord, StoryId Id) const
{
    const StoryAtom* pAtom = m_pLexicon ? m_pLexicon->Find(pszWord) : nullptr;
    if (!QOR_CHECK(pAtom != nullptr, "Atom != 0"))
        return false;
    uint32_t nSteps = 0;
    for (uint32_t Leaf = Id; Leaf < kMaxLeafs && nSteps < kMaxLeafs; Leaf = m_Tree[Leaf].Parent, ++nSteps)
        if (m_Tree[Leaf].Code == pAtom->GetCode())
            return true;
    return false;
}

uint32_t StoryArchive::GetUsedCount() const
{
    uint32_t n = 0;
    for (const Leaf& rLeaf : m_Tree)
        n += rLeaf.Refs > 0 ? 1 : 0;
    return n;
}

HRESULT StoryArchive::Save(StreamWriter& rWriter) const
{
    // The record built whole in the writer's byte order, written at once.
    uint32_t aValues[1 + 3 * kMaxLeafs];
    aValues[0] = kMaxLeafs;
    for (uint32_t i = 0; i < kMaxLeafs; ++i)
    {
        aValues[1 + 3 * i] = m_Tree[i].Code;
        aValues[2 + 3 * i] = m_Tree[i].Parent;
        aValues[3 + 3 * i] = m_Tree[i].Refs;
    }
    if (rWriter.IsSwapped())
        for (uint32_t& rValue : aValues)
            rValue = __builtin_bswap32(rValue);
    return rWriter.WriteBytes(aValues, sizeof(aValues));
}

HRESULT StoryArchive::Load(StreamReader& rReader)
{
    static_assert(sizeof(Leaf) == 3 * sizeof(uint32_t), "a leaf is its three saved values");
    std::array<Leaf, kMaxLeafs> tree;
    HRESULT hr = S_OK;
    {
        // The leaves are read in one piece and put in the host's order after.
        BoundedValueReader in(rReader);
        uint32_t nCount = 0;
        if (in.U32(nCount) && nCount != kMaxLeafs)
            in.Fail();
        if (in.Bytes(tree.data(), sizeof(tree)) && rReader.IsSwapped())
            for (Leaf& rLeaf : tree)
            {
                rLeaf.Code = __builtin_bswap32(rLeaf.Code);
                rLeaf.Parent = __builtin_bswap32(rLeaf.Parent);
                rLeaf.Refs = __builtin_bswap32(rLeaf.Refs);
            }
        hr = in.Result();
    }
    // The whole record is checked before anything is replaced: a restored
    // archive must free and collect without ever leaving its leaves.
    const char* pszWhy = nullptr;
    if (XSUCCEEDED(hr) && !m_pLexicon)
        pszWhy = "a leaf names no atom of the lexicon";
    else if (XSUCCEEDED(hr))
    {
        const StoryLexicon& rLexicon = *m_pLexicon;
        std::array<uint32_t, kMaxLeafs> children{};
        // Marks of this load in m_TempSeen: a new number each time, so the
        // marks need no clearing.
        const uint32_t nPass = ++m_nLoadPass;
        // The leaves whose parent is not below them.
        std::array<uint16_t, kMaxLeafs> aClimbs;
        uint32_t nClimbs = 0;
        if (m_TempSeen.size() < rLexicon.GetCount())
            m_TempSeen.resize(rLexicon.GetCount());
        for (uint32_t i = 0; i < kMaxLeafs && !pszWhy; ++i)
        {
            const Leaf& rLeaf = tree[i];
            if (rLeaf.Refs == 0)
            {
                // Both ~0 exactly when every bit of both is set.
                if ((rLeaf.Code & rLeaf.Parent) != ~0u)
                    pszWhy = "a free leaf holds a word";
                continue;
            }
            const StoryAtom* pAtom = rLexicon.PeekAtom(rLeaf.Code);
            if (!pAtom)
                pszWhy = "a leaf names no atom of the lexicon";
            else if (rLeaf.Parent != ~0u && (rLeaf.Parent >= kMaxLeafs || tree[rLeaf.Parent].Refs == 0))
                pszWhy = "a leaf's parent is not in use";
            else
            {
                if (rLeaf.Parent != ~0u)
                {
                    ++children[rLeaf.Parent];
                    if (rLeaf.Parent >= i)
                        aClimbs[nClimbs++] = static_cast<uint16_t>(i);
                }
                // A temporary atom belongs to one leaf: freeing it removes
                // the atom.
                if (pAtom->GetType() == StoryAtom::kType_Temp)
                {
                    if (m_TempSeen[rLeaf.Code] == nPass)
                        pszWhy = "two leaves share a temporary atom";
                    m_TempSeen[rLeaf.Code] = nPass;
                }
            }
        }
        bool bFewRefs = false;
        for (uint32_t i = 0; i < kMaxLeafs; ++i)
            bFewRefs |= tree[i].Refs < children[i];
        if (bFewRefs && !pszWhy)
            pszWhy = "a leaf has fewer references than children";
        // Every parent is now a leaf in use (or ~0). A chain that only ever
        // goes down cannot loop, so every loop holds a leaf whose parent is
        // not below it: walks from those leaves find every loop. A walk goes
        // up, marking its leaves with its own number, until a root or a leaf
        // an earlier walk marked; meeting its own mark is a loop.
        std::array<uint16_t, kMaxLeafs> walk{};
        for (uint32_t n = 0; n < nClimbs && !pszWhy; ++n)
        {
            const uint16_t Mark = static_cast<uint16_t>(n + 1);
            uint32_t Leaf = aClimbs[n];
            while (Leaf != ~0u && walk[Leaf] == 0)
            {
                walk[Leaf] = Mark;
                Leaf = tree[Leaf].Parent;
            }
            if (Leaf != ~0u && walk[Leaf] == Mark)
                pszWhy = "a parent chain loops";
        }
        if (pszWhy)
            hr = E_FAIL;
    }
    if (XFAILED(hr))
    {
        QorPrintf("StoryArchive::Load : *** FAILURE ***\n\t...%s\n", pszWhy ? pszWhy : "the record does not read");
        return hr;
    }
    m_Tree = tree;
    for (uint32_t i = 0; i < kMaxLeafs; ++i)
        m_Runs[i] = static_cast<uint16_t>(i > 0 && tree[i].Refs > 0 && tree[i].Parent == i - 1 ? m_Runs[i - 1] + 1 : 1);
    m_nFirstFree = 0;
    ++m_nRevision;
    return S_OK;
}
