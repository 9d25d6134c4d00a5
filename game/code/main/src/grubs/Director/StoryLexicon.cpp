/*
 * Turns words into shared atoms, so that the rest of the code can compare codes instead of text.
 * The lexicon keeps each atom in an array indexed by its code, and all but the temporary ones also
 * in lists chosen by name length, which lookups walk. Adding a word searches those lists first and
 * takes an atom from the pool when none matches or the word is temporary; removing, loading and
 * clearing hand atoms back. The pool must therefore outlive every lexicon using it. The revision
 * counter tells holders of cached codes, such as the story reader, to check them again.
 */
#include "grubs/Director/StoryLexicon.h"

#include <cstring>

#include "grubs/Director/StoryNode.h"
#include "grubs/framework/NameRecord.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"

static_assert(StoryLexicon::kMaxWordLength == NameRecord::kMaxNameLength, "the record holds every story word");

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Only A to Z change; other bytes, accented letters included, must match exactly even when case is
// ignored.
char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
} // namespace

StoryMemPool::~StoryMemPool()
{
    Clear();
}

StoryAtom* StoryMemPool::TakeAtom()
{
    if (!m_pBlock)
    {
        m_pBlock = new StoryAtom[kBlockAtoms];
        // The last one is handed out first, so the block is used from its start.
        for (uint32_t i = 0; i < kBlockAtoms; ++i)
            m_apFreeAtoms[i] = &m_pBlock[kBlockAtoms - 1 - i];
        m_nFreeAtoms = kBlockAtoms;
    }
    // The free table is a stack, so the atom given back last is reused first. With all 1024 block
    // atoms out, the block stays and the next atom comes from the heap.
    if (m_nFreeAtoms)
        return m_apFreeAtoms[--m_nFreeAtoms];
    return new StoryAtom;
}

// The address alone decides ownership: an atom inside the block must never be deleted singly.
bool StoryMemPool::IsBlockAtom(const StoryAtom* pAtom) const
{
    return m_pBlock && pAtom >= m_pBlock && pAtom < m_pBlock + kBlockAtoms;
}

void StoryMemPool::GiveAtom(StoryAtom* pAtom)
{
    if (!pAtom)
        return;
    // Type, name and length stay behind, and Load can make use of the old name. Clearing the code
    // makes RemoveAtom ignore the atom while it lies in the free table.
    pAtom->m_Code = StoryAtom::kNoCode;
    pAtom->m_pPrev = pAtom->m_pNext = nullptr;
    if (IsBlockAtom(pAtom))
    {
        if (QOR_CHECK(m_nFreeAtoms < kBlockAtoms, "m_nFreeAtoms < kBlockAtoms"))
            m_apFreeAtoms[m_nFreeAtoms++] = pAtom;
    }
    else
        delete pAtom;
}

StoryNode* StoryMemPool::TakeNode()
{
    return m_nFreeNodes ? m_apFreeNodes[--m_nFreeNodes] : new StoryNode;
}

void StoryMemPool::GiveNode(StoryNode* pNode)
{
    if (!pNode)
        return;
    pNode->Reset();
    if (m_nFreeNodes < kMaxFreeNodes)
        m_apFreeNodes[m_nFreeNodes++] = pNode;
    else
        delete pNode;
}

void StoryMemPool::Clear()
{
    while (m_nFreeNodes)
        delete m_apFreeNodes[--m_nFreeNodes];
    if (!m_pBlock)
        return;
    // Heap atoms are not counted here, as GiveAtom deletes them. The check only reports: the block
    // is freed regardless, so lexicons must be cleared first.
    QOR_CHECK(m_nFreeAtoms == kBlockAtoms, "m_nFreeAtoms == kBlockAtoms");
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_nFreeAtoms = 0;
}

bool StoryLexicon::Equal(const StoryAtom& rAtom, const char* pText, uint32_t Size) const
{
    if (rAtom.m_Length != Size)
        return false;
    const char* pName = rAtom.m_Name;
    if (m_CaseFlag != 0)
        return std::memcmp(pName, pText, Size) == 0;
    // Each byte lowered before comparing, as QorStrnicmp does; the lengths
    // are known equal, so no terminator is looked for.
    for (uint32_t i = 0; i < Size; ++i)
    {
        char a = pName[i], b = pText[i];
        if (a != b && ToLower(a) != ToLower(b))
            return false;
    }
    return true;
}

StoryAtom* StoryLexicon::Find(const char* pText, uint32_t Size) const
{
    if (Size == 0 || !pText)
    {
        QOR_CHECK(Size != 0, "Size != 0");
        return nullptr;
    }
    // Lengths 3 and 53 share list 3, which is why Equal compares the length before the bytes.
    for (StoryAtom* p = m_apBuckets[Size % kBucketCount]; p; p = p->m_pNext)
        if (Equal(*p, pText, Size))
            return p;
    return nullptr;
}

StoryAtom* StoryLexicon::Find(const char* pszText) const
{
    return Find(pszText, pszText ? static_cast<uint32_t>(std::strlen(pszText)) : 0);
}

void StoryLexicon::Link(StoryAtom* pAtom)
{
    if (pAtom->m_Type == StoryAtom::kType_Temp)
        return;
    StoryAtom*& rHead = m_apBuckets[pAtom->m_Length % kBucketCount];
    pAtom->m_pPrev = nullptr;
    pAtom->m_pNext = rHead;
    if (rHead)
        rHead->m_pPrev = pAtom;
    rHead = pAtom;
}

// Also works for an atom that was never linked: its links are null and it heads no list, so
// nothing changes. The list is found from m_Length, so call this before the length is altered.
void StoryLexicon::Unlink(StoryAtom* pAtom)
{
    if (pAtom->m_pPrev)
        pAtom->m_pPrev->m_pNext = pAtom->m_pNext;
    else if (m_apBuckets[pAtom->m_Length % kBucketCount] == pAtom)
        m_apBuckets[pAtom->m_Length % kBucketCount] = pAtom->m_pNext;
    if (pAtom->m_pNext)
        pAtom->m_pNext->m_pPrev = pAtom->m_pPrev;
    pAtom->m_pPrev = pAtom->m_pNext = nullptr;
}

StoryAtom* StoryLexicon::AddAtom(uint32_t Type, const XString& Name)
{
    if (!QOR_CHECK(!Name.IsEmpty(), "!Name.IsEmpty()") || !QOR_CHECK(Type < StoryAtom::kType_Count, "Type < StoryAtom::kType_Count"))
        return nullptr;
    // A longer word could be saved but never loaded back, so a snapshot
    // holding one could not be restored.
    if (!QOR_CHECK(Name.GetLength() <= kMaxWordLength, "Name.GetLength() <= kMaxWordLength"))
        return nullptr;
    if (Type != StoryAtom::kType_Temp)
    {
        if (StoryAtom* pFound = Find(Name, Name.GetLength()))
        {
            // Asking for an existing wildcard as an ordinary word is reported, and the wildcard
            // comes back with its type unchanged.
            if (!QOR_CHECK((pFound->m_Type == StoryAtom::kType_Norm) || (pFound->m_Type == Type),
                           "(Temp->GetType() == StoryAtom::kType_Norm) || (Temp->GetType() == Type)"))
                return pFound;
            if (pFound->m_Type != Type)
            {
                // The atom keeps its code and address, so pointers to it stay valid; the new
                // revision makes copies of its old type stale.
                Unlink(pFound);
                ++m_nRevision;
                pFound->m_Type = Type;
                Link(pFound);
            }
            return pFound;
        }
    }
    StoryAtom* pAtom = m_rPool.TakeAtom();
    pAtom->m_Type = Type;
    // Taken before the push, so the code equals the index. Gaps are not refilled: with codes 0 to
    // 5 and 3 removed, the next atom gets 6.
    pAtom->m_Code = GetCount();
    pAtom->m_Name = Name;
    pAtom->m_Length = Name.GetLength();
    if (m_Array.size() == m_Array.capacity())
        m_Array.reserve(m_Array.empty() ? 4 : m_Array.size() * 2);
    m_Array.push_back(pAtom);
    Link(pAtom);
    return pAtom;
}

StoryAtom* StoryLexicon::AddWord(uint32_t Type, const char* pText, uint32_t Length)
{
    XString name;
    name.Assign(pText ? pText : "", pText ? Length : 0);
    return AddAtom(Type, name);
}

StoryAtom* StoryLexicon::AddWord(uint32_t Type, const char* pszText)
{
    return AddWord(Type, pszText, pszText ? static_cast<uint32_t>(std::strlen(pszText)) : 0);
}

StoryAtom* StoryLexicon::GetAtom(uint32_t Code) const
{
    if (!QOR_CHECK(Code < GetCount(), "Code < m_Count") || !QOR_CHECK(m_Array[Code] != nullptr, "m_Array[Code] != 0"))
        return nullptr;
    return m_Array[Code];
}

void StoryLexicon::RemoveAtom(StoryAtom* pAtom)
{
    if (!pAtom || pAtom->m_Type != StoryAtom::kType_Temp || pAtom->m_Code == StoryAtom::kNoCode)
        return;
    uint32_t Code = pAtom->m_Code;
    // An atom of another lexicon may carry the same code, so the slot must hold this very atom.
    if (!QOR_CHECK(Code < GetCount(), "Code < m_Count") || !QOR_CHECK(m_Array[Code] == pAtom, "m_Array[Code] == Atom"))
        return;
    Unlink(pAtom);
    ++m_nRevision;
    m_Array[Code] = nullptr;
    m_rPool.GiveAtom(pAtom);
    // Trailing gaps go too: with 7 and 8 last, removing 7 leaves a gap, then removing 8 drops both
    // and 7 is the next code given out.
    while (!m_Array.empty() && !m_Array.back())
        m_Array.pop_back();
}

HRESULT StoryLexicon::Load(StreamReader& rReader)
{
    std::vector<NameRecord::Entry>& entries = m_Loaded;
    HRESULT hr = NameRecord::Read(rReader, entries);
    if (XFAILED(hr))
        return hr;
    ++m_nRevision;
    uint32_t nCount = static_cast<uint32_t>(entries.size());
    // Code by code, reusing the atoms that exist. A restore mostly finds the
    // same word at the same code: such an atom stays as it is, linked where
    // it was; only atoms that change are unlinked and linked again.
    for (uint32_t i = nCount; i < GetCount(); ++i)
        if (StoryAtom* pGone = m_Array[i])
        {
            // Surplus atoms go back first, so the loop below can take them again for new words.
            Unlink(pGone);
            m_rPool.GiveAtom(pGone);
        }
    m_Array.resize(nCount, nullptr);
    for (uint32_t i = 0; i < nCount; ++i)
    {
        StoryAtom*& rSlot = m_Array[i];
        const NameRecord::Entry& e = entries[i];
        if (!e.m_bPresent)
        {
            if (rSlot)
            {
                Unlink(rSlot);
                m_rPool.GiveAtom(rSlot);
                rSlot = nullptr;
            }
            continue;
        }
        if (rSlot && rSlot->m_Type == e.m_Kind && rSlot->m_Length == e.m_nLength &&
            NameRecord::SameName(static_cast<const char*>(rSlot->m_Name), e.m_aName, e.m_nLength))
            continue;
        // Unlinking must come before the type and length are overwritten, because the old length
        // names the list to repair.
        if (rSlot)
            Unlink(rSlot);
        else
            rSlot = m_rPool.TakeAtom();
        rSlot->m_Type = e.m_Kind;
        rSlot->m_Code = i;
        // An atom fresh from the pool may still carry this very name, which then need not be
        // assigned again.
        if (rSlot->m_Length != e.m_nLength || !NameRecord::SameName(static_cast<const char*>(rSlot->m_Name), e.m_aName, e.m_nLength))
            rSlot->m_Name.Assign(e.m_aName, e.m_nLength);
        rSlot->m_Length = e.m_nLength;
        Link(rSlot);
    }
    // A record may end in empty codes; the count always names the last atom.
    while (!m_Array.empty() && !m_Array.back())
        m_Array.pop_back();
    return S_OK;
}

HRESULT StoryLexicon::Save(StreamWriter& rWriter) const
{
    return NameRecord::Write(rWriter, GetCount(), m_Saved, [&](uint32_t i, uint8_t& rKind, const char*& rpName, uint32_t& rnLength) {
        const StoryAtom* pAtom = m_Array[i];
        // A gap is reported as an empty code, so the atoms after it keep their codes when loaded.
        if (!pAtom)
            return false;
        rKind = static_cast<uint8_t>(pAtom->m_Type);
        rpName = pAtom->m_Name;
        rnLength = pAtom->m_Length;
        return true;
    });
}

void StoryLexicon::Clear()
{
    ++m_nRevision;
    // Gaps hold null, which GiveAtom ignores. The lists are emptied in one go afterwards, since
    // their heads still point at returned atoms.
    for (StoryAtom* pAtom : m_Array)
        m_rPool.GiveAtom(pAtom);
    std::vector<StoryAtom*>().swap(m_Array);
    m_apBuckets.fill(nullptr);
}

HRESULT StoryLexicon::LoadWordsText(const char* pText, size_t nSize)
{
    HRESULT hr = S_OK;
    size_t i = 0;
    while (i < nSize)
    {
        while (i < nSize && IsSpace(pText[i]))
            ++i;
        size_t nStart = i;
        while (i < nSize && !IsSpace(pText[i]))
            ++i;
        // A refused word, say one of 65 letters, makes the result a failure, but the words after
        // it are still added. A repeated word just finds its atom and counts as success.
        if (i > nStart && !AddWord(StoryAtom::kType_Norm, pText + nStart, static_cast<uint32_t>(i - nStart)))
            hr = E_FAIL;
    }
    return hr;
}

HRESULT StoryLexicon::LoadWords(const char* pszPath)
{
    std::vector<uint8_t> data;
    if (!QorReadWholeFile(pszPath, 16u << 20, &data))
        return E_FAIL;
    // The size is passed along, so the file's bytes need no terminator.
    return LoadWordsText(reinterpret_cast<const char*>(data.data()), data.size());
}
