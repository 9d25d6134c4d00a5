#include "script/ScriptDatum.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "script/ScriptLexer.h"
#include "script/ScriptNumber.h"
#include "script/ScriptReport.h"
#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XSaveFile.h"
#include "xbase/XTextStream.h"
#include "xbase/XTigerHash.h"

namespace
{
// The node pool: blocks of 64 KB aligned to their size, each cut into slots
// of one cache line; the first slot holds the block's header, the others
// hold nodes (datums and small children arrays).
//
// Trees are not shared between threads, but the pool is: the platform
// target keeps its named values in a datum of its own on the switch's
// worker thread while the main thread loads and frees datums. One mutex
// guards the pool's lists and the blocks' headers.
//
// A load carves its nodes one after another from a block it holds alone, so
// that a tree's nodes lie in the order the reader makes them and the writer
// and the release walk them, and takes the lock only for its next block.
// Single nodes made outside a load come from the free lists of blocks that
// lost nodes, else from the pool's own carving block. A node given back
// joins its block's free list; the release of a tree gathers the nodes it
// frees in one block and hands them over together. A block whose nodes
// have all come back is carved again from its start.
constexpr size_t kBlockBytes = 65536;
constexpr size_t kSlotBytes = 64;
constexpr uint32_t kBlockSlots = kBlockBytes / kSlotBytes;

struct FreeNode
{
    FreeNode* pNext;
};

struct Block
{
    // Slots out of the block: nodes in use, plus, while someone carves from
    // the block, its uncarved slots and one for the carver itself.
    int32_t nOut;
    uint32_t nCarved; // slots carved, the header's included
    FreeNode* pFree;  // nodes back in the block, for single nodes
    Block* pNextAll;
    Block* pNextEmpty;
    Block* pNextWithFree;
    bool bWithFree; // on the list of blocks with free nodes
};
static_assert(sizeof(Block) <= kSlotBytes, "a block header fits its slot");

struct Pool
{
    std::mutex lock;
    int32_t nRefs = 0;               // Init calls not yet matched
    std::atomic<int32_t> nLive{0};   // nodes handed out as datums
    std::atomic<int32_t> nArrays{0}; // nodes handed out as children arrays
    Block* pAll = nullptr;
    Block* pEmpty = nullptr;
    // Blocks that had free nodes when listed; one whose list ran dry since
    // leaves it when next met.
    Block* pWithFree = nullptr;
    Block* pCarve = nullptr; // the pool's own carving block
};

Pool g_Pool;

struct ThreadNodes
{
    // While a load runs: the block it carves from and its next and end slots.
    Block* pCarve = nullptr;
    char* pNext = nullptr;
    char* pEnd = nullptr;
    int32_t nMadeLive = 0;   // datums made by the running loads, not yet counted
    int32_t nMadeArrays = 0; // the same for arrays
    // While a tree is released: the nodes freed lately, all in one block.
    Block* pRun = nullptr;
    FreeNode* pRunHead = nullptr;
    FreeNode* pRunTail = nullptr;
    int32_t nRun = 0;
    int32_t nFreedLive = 0;
    int32_t nFreedArrays = 0;
    int32_t nLoads = 0;    // loads running on the thread (nested: clones)
    int32_t nReleases = 0; // 1 while a tree is being freed
};
thread_local ThreadNodes t_Nodes;

static_assert(sizeof(void*) != 8 || sizeof(Script::Datum) == kSlotBytes, "a datum node fills one cache line");

Block* BlockOf(void* p) { return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(kBlockBytes - 1)); }

char* Slot(Block* pBlock, uint32_t nSlot) { return reinterpret_cast<char*>(pBlock) + static_cast<size_t>(nSlot) * kSlotBytes; }

// Under the lock, as are all that follow up to the thread's own paths.
void MakeEmpty(Block* pBlock)
{
    pBlock->nCarved = 1;
    pBlock->pFree = nullptr;
    pBlock->pNextEmpty = g_Pool.pEmpty;
    g_Pool.pEmpty = pBlock;
}

// A block to carve from, with its uncarved slots and the carver's own held.
Block* HoldBlock()
{
    Block* pBlock = g_Pool.pEmpty;
    if (pBlock)
        g_Pool.pEmpty = pBlock->pNextEmpty;
    else
    {
        pBlock = static_cast<Block*>(std::aligned_alloc(kBlockBytes, kBlockBytes));
        if (!pBlock)
            return nullptr;
        pBlock->nOut = 0;
        pBlock->nCarved = 1;
        pBlock->pFree = nullptr;
        pBlock->bWithFree = false;
        pBlock->pNextWithFree = nullptr;
        pBlock->pNextAll = g_Pool.pAll;
        g_Pool.pAll = pBlock;
    }
    pBlock->nOut += static_cast<int32_t>(kBlockSlots - pBlock->nCarved) + 1;
    return pBlock;
}

// The carver lets go of a block whose carving has reached nCarved.
void UnholdBlock(Block* pBlock, uint32_t nCarved)
{
    pBlock->nOut -= static_cast<int32_t>(kBlockSlots - nCarved) + 1;
    pBlock->nCarved = nCarved;
    if (pBlock->nOut == 0)
        MakeEmpty(pBlock);
}

// nCount nodes, chained from pHead to pTail, back into their block.
void GiveBack(Block* pBlock, FreeNode* pHead, FreeNode* pTail, int32_t nCount)
{
    pBlock->nOut -= nCount;
    if (pBlock->nOut == 0)
    {
        MakeEmpty(pBlock);
        return;
    }
    pTail->pNext = pBlock->pFree;
    pBlock->pFree = pHead;
    if (!pBlock->bWithFree)
    {
        pBlock->bWithFree = true;
        pBlock->pNextWithFree = g_Pool.pWithFree;
        g_Pool.pWithFree = pBlock;
    }
}

// A single node: a free one if a block has one, else carved by the pool.
void* TakeSingle()
{
    while (Block* pBlock = g_Pool.pWithFree)
    {
        if (FreeNode* p = pBlock->pFree)
        {
            pBlock->pFree = p->pNext;
            ++pBlock->nOut;
            return p;
        }
        g_Pool.pWithFree = pBlock->pNextWithFree;
        pBlock->bWithFree = false;
    }
    if (g_Pool.pCarve && g_Pool.pCarve->nCarved == kBlockSlots)
    {
        UnholdBlock(g_Pool.pCarve, kBlockSlots);
        g_Pool.pCarve = nullptr;
    }
    if (!g_Pool.pCarve && !(g_Pool.pCarve = HoldBlock()))
        return nullptr;
    return Slot(g_Pool.pCarve, g_Pool.pCarve->nCarved++);
}

// The thread's carving block goes back: it becomes the pool's carving block
// when it has more left than the pool's.
void ReturnCarve(ThreadNodes& t)
{
    Block* pBlock = t.pCarve;
    const uint32_t nCarved = static_cast<uint32_t>((t.pNext - reinterpret_cast<char*>(pBlock)) / kSlotBytes);
    t.pCarve = nullptr;
    t.pNext = t.pEnd = nullptr;
    Block* pPool = g_Pool.pCarve;
    if (kBlockSlots - nCarved > (pPool ? kBlockSlots - pPool->nCarved : 0))
    {
        if (pPool)
            UnholdBlock(pPool, pPool->nCarved);
        pBlock->nCarved = nCarved;
        g_Pool.pCarve = pBlock;
    }
    else
        UnholdBlock(pBlock, nCarved);
}

// The next block for the thread's loads: the pool's carving block first.
[[gnu::noinline]] bool RefillCarve(ThreadNodes& t)
{
    std::lock_guard<std::mutex> lock(g_Pool.lock);
    QOR_CHECK(g_Pool.nRefs != 0, "g_Refs != 0");
    if (t.pCarve)
        ReturnCarve(t);
    Block* pBlock = g_Pool.pCarve;
    if (pBlock && pBlock->nCarved < kBlockSlots)
        g_Pool.pCarve = nullptr;
    else if (!(pBlock = HoldBlock()))
        return false;
    t.pCarve = pBlock;
    t.pNext = Slot(pBlock, pBlock->nCarved);
    t.pEnd = Slot(pBlock, kBlockSlots);
    return true;
}

// The counts of the nodes the thread made and freed join the pool's.
void FlushCounts(ThreadNodes& t)
{
    const int32_t nLive = t.nMadeLive - t.nFreedLive, nArrays = t.nMadeArrays - t.nFreedArrays;
    if (nLive)
        g_Pool.nLive.fetch_add(nLive, std::memory_order_relaxed);
    if (nArrays)
        g_Pool.nArrays.fetch_add(nArrays, std::memory_order_relaxed);
    t.nMadeLive = t.nMadeArrays = t.nFreedLive = t.nFreedArrays = 0;
}

// The nodes of the release's current run back into their block.
void FlushRun(ThreadNodes& t)
{
    if (!t.pRun)
        return;
    {
        std::lock_guard<std::mutex> lock(g_Pool.lock);
        GiveBack(t.pRun, t.pRunHead, t.pRunTail, t.nRun);
    }
    t.pRun = nullptr;
    t.pRunHead = t.pRunTail = nullptr;
    t.nRun = 0;
}

// A single node from the pool under its lock.
[[gnu::noinline]] void* TakeLocked(bool bArray)
{
    std::lock_guard<std::mutex> lock(g_Pool.lock);
    QOR_CHECK(g_Pool.nRefs != 0, "g_Refs != 0");
    void* p = TakeSingle();
    if (p)
        (bArray ? g_Pool.nArrays : g_Pool.nLive).fetch_add(1, std::memory_order_relaxed);
    return p;
}

// A node for a datum or a children array: carved from the thread's block
// while a load runs, else from the pool under its lock. Null when none can
// be had.
inline void* TakeNode(bool bArray)
{
    ThreadNodes& t = t_Nodes;
    if (t.nLoads == 0)
        return TakeLocked(bArray);
    if (t.pNext == t.pEnd && !RefillCarve(t))
        return nullptr;
    void* p = t.pNext;
    t.pNext += kSlotBytes;
    // A load fills its nodes in order: the line a few nodes on is asked for
    // now, so that writing it does not wait on memory.
    __builtin_prefetch(t.pNext + 8 * kSlotBytes, 1);
    (bArray ? t.nMadeArrays : t.nMadeLive) += 1;
    return p;
}

// A single node back into its block under the pool's lock.
[[gnu::noinline]] void GiveLocked(FreeNode* pNode, bool bArray)
{
    std::lock_guard<std::mutex> lock(g_Pool.lock);
    GiveBack(BlockOf(pNode), pNode, pNode, 1);
    (bArray ? g_Pool.nArrays : g_Pool.nLive).fetch_sub(1, std::memory_order_relaxed);
}

// The release's run moves on to another block.
[[gnu::noinline]] void StartRun(ThreadNodes& t, Block* pBlock, FreeNode* pNode)
{
    FlushRun(t);
    t.pRun = pBlock;
    t.pRunTail = pNode;
}

// A node back: into the release's run while a tree is being released (the
// run goes back when the next node lies in another block), else into its
// block under the pool's lock.
inline void GiveNode(void* p, bool bArray)
{
    FreeNode* pNode = static_cast<FreeNode*>(p);
    ThreadNodes& t = t_Nodes;
    if (t.nReleases == 0)
        return GiveLocked(pNode, bArray);
    Block* pBlock = BlockOf(p);
    if (pBlock != t.pRun)
        StartRun(t, pBlock, pNode);
    pNode->pNext = t.pRunHead;
    t.pRunHead = pNode;
    ++t.nRun;
    (bArray ? t.nFreedArrays : t.nFreedLive) += 1;
}

void FreeBlocks()
{
    Block* p = g_Pool.pAll;
    while (p)
    {
        Block* pNext = p->pNextAll;
        std::free(p);
        p = pNext;
    }
    g_Pool.pAll = g_Pool.pEmpty = g_Pool.pWithFree = g_Pool.pCarve = nullptr;
}

bool IsStringText(const char* p, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        if (p[i] == 0)
            return false;
        if (p[i] == '"')
        {
            // Only a doubled quote continues a quoted text.
            if (i + 1 >= n || p[i + 1] != '"')
                return false;
            ++i;
        }
    }
    return true;
}

uint32_t Length(const char* psz) { return psz ? static_cast<uint32_t>(std::strlen(psz)) : 0; }

bool NameEquals(const Script::Datum* pChild, uint32_t nHash, const char* pName, uint32_t nLength)
{
    const Script::Token& name = pChild->GetName();
    return name.GetHash() == nHash && name.GetLength() == nLength && Script::Number::EqualNoCase(name.GetText(), pName, nLength);
}

void AppendIndent(std::string& s, int32_t nDepth) { s.append(static_cast<size_t>(nDepth) * 4, ' '); }

HRESULT CheckWritable(const Script::Datum* pDatum, int32_t nDepth)
{
    const Script::Token& name = pDatum->GetName();
    if (!Script::Datum::IsIdentifier(name.GetText(), name.GetLength()))
    {
        Script::Report(Script::kReport_Failure, "Script::Datum::Write : *** FAILURE ***\n\t...'%s' is not an identifier\n", name.GetText());
        return E_FAIL;
    }
    const Script::Token& value = pDatum->GetValue();
    if (!Script::Datum::IsValidValue(value.GetKind(), value.GetText(), value.GetLength()))
    {
        Script::Report(Script::kReport_Failure, "Script::Datum::Write : *** FAILURE ***\n\t...the value of '%s' would not read back\n",
                       name.GetText());
        return E_FAIL;
    }
    if (pDatum->GetCount() > 0 && nDepth + 1 >= Script::Datum::kMaxDepth)
    {
        Script::Report(Script::kReport_Failure, "Script::Datum::Write : *** FAILURE ***\n\t...'%s' is nested too deeply\n", name.GetText());
        return E_FAIL;
    }
    for (int32_t i = 0; i < pDatum->GetCount(); ++i)
    {
        HRESULT hr = CheckWritable(pDatum->GetChild(i), nDepth + 1);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

void AppendText(const Script::Datum* pDatum, std::string& s, int32_t nDepth)
{
    AppendIndent(s, nDepth);
    s.append(pDatum->GetName().GetText(), pDatum->GetNameLength());
    const Script::Token& value = pDatum->GetValue();
    if (!value.IsEmpty())
    {
        if (value.GetKind() == Script::kToken_String)
        {
            s += " = \"";
            s.append(value.GetText(), value.GetLength());
            s += '"';
        }
        else
        {
            s += " = ";
            s.append(value.GetText(), value.GetLength());
        }
    }
    if (pDatum->GetCount() == 0)
    {
        s += ";\r\n";
        return;
    }
    if (value.IsEmpty())
        s += " =";
    s += "\r\n";
    AppendIndent(s, nDepth);
    s += "{\r\n";
    for (int32_t i = 0; i < pDatum->GetCount(); ++i)
        AppendText(pDatum->GetChild(i), s, nDepth + 1);
    AppendIndent(s, nDepth);
    s += "}\r\n";
}

// Token order against a text: hash first, then the text without regard to
// case.
int CompareToText(const Script::Token& token, uint32_t nHash, const char* pszText)
{
    uint32_t h = token.GetHash();
    if (h != nHash)
        return h < nHash ? -1 : 1;
    return Script::Number::CompareNoCase(token.GetText(), pszText);
}

template <class GetKey>
Script::Datum* SortedFind(Script::Datum* const* pBegin, Script::Datum* const* pEnd, const char* pszText, GetKey key)
{
    const char* psz = pszText ? pszText : "";
    uint32_t nHash = Script::Token::CalcHash(psz);
    Script::Datum* const* p = std::lower_bound(pBegin, pEnd, psz, [&](const Script::Datum* d, const char*) {
        return CompareToText(key(d), nHash, psz) < 0;
    });
    if (p != pEnd && CompareToText(key(*p), nHash, psz) == 0)
        return *p;
    return nullptr;
}
} // namespace

namespace Script
{
void Datum::Init()
{
    InitReport();
    std::lock_guard<std::mutex> lock(g_Pool.lock);
    ++g_Pool.nRefs;
}

void Datum::Term()
{
    {
        std::lock_guard<std::mutex> lock(g_Pool.lock);
        if (g_Pool.nRefs > 0 && --g_Pool.nRefs == 0)
        {
            // Blocks with live nodes in them are kept: freeing them would
            // leave those nodes' holders pointing into freed memory.
            if (QOR_CHECK(g_Pool.nLive.load() == 0, "g_Lock == 0") && g_Pool.nArrays.load() == 0)
                FreeBlocks();
        }
    }
    TermReport();
}

int32_t Datum::GetLiveCount() { return g_Pool.nLive.load(); }

void* Datum::operator new(size_t nSize) noexcept
{
    return nSize <= kSlotBytes ? TakeNode(false) : nullptr;
}

void Datum::operator delete(void* p)
{
    if (p)
        GiveNode(p, false);
}

void* DatumArrayStorage::Resize(void* p, size_t nOldBytes, size_t nNewBytes)
{
    const bool bWasNode = p && nOldBytes <= kSlotBytes;
    if (nNewBytes <= kSlotBytes)
    {
        // A node holds any small array.
        if (bWasNode)
            return p;
        void* pNew = TakeNode(true);
        if (pNew && p)
        {
            std::memcpy(pNew, p, std::min(nOldBytes, nNewBytes));
            std::free(p);
        }
        return pNew;
    }
    if (p && !bWasNode)
        return std::realloc(p, nNewBytes);
    void* pNew = std::malloc(nNewBytes);
    if (pNew && p)
    {
        std::memcpy(pNew, p, std::min(nOldBytes, nNewBytes));
        GiveNode(p, true);
    }
    return pNew;
}

void DatumArrayStorage::Free(void* p, size_t nBytes)
{
    if (nBytes <= kSlotBytes)
        GiveNode(p, true);
    else
        std::free(p);
}

Datum::Datum() = default;
Datum::~Datum() = default;

void Datum::Release()
{
    if (--m_nRefs != 0)
        return;
    // No class derives from Datum: the destructor is called directly.
    ThreadNodes& t = t_Nodes;
    if (t.nReleases > 0)
    {
        this->Datum::~Datum();
        GiveNode(this, false);
        return;
    }
    // The outermost release of a tree: its nodes go back together.
    t.nReleases = 1;
    this->Datum::~Datum();
    GiveNode(this, false);
    t.nReleases = 0;
    FlushRun(t);
    FlushCounts(t);
}

Datum::LoadScope::LoadScope() { ++t_Nodes.nLoads; }

Datum::LoadScope::~LoadScope()
{
    ThreadNodes& t = t_Nodes;
    if (--t.nLoads == 0)
    {
        if (t.pCarve)
        {
            std::lock_guard<std::mutex> lock(g_Pool.lock);
            ReturnCarve(t);
        }
        FlushCounts(t);
    }
}

bool Datum::IsIdentifier(const char* pText, uint32_t nLength)
{
    return pText && Lexer::Classify(pText, nLength) == kToken_Identifier;
}

bool Datum::IsValidValue(int32_t nKind, const char* pText, uint32_t nLength)
{
    if (nLength == 0)
        return true;
    if (nKind == kToken_String)
        return IsStringText(pText, nLength);
    if (nLength == 1 && pText[0] == '{')
        return false;
    return Lexer::Classify(pText, nLength) == nKind;
}

HRESULT Datum::SetValue(const Token& value)
{
    if (!IsValidValue(value.GetKind(), value.GetText(), value.GetLength()))
    {
        Report(kReport_Failure, "Script::Datum::SetValue : *** FAILURE ***\n\t...'%s' is not a value of kind %d\n", value.GetText(),
               value.GetKind());
        return E_FAIL;
    }
    m_Value = value;
    return S_OK;
}

HRESULT Datum::SetValueText(const char* pszText) { return SetValueText(pszText, Length(pszText)); }

HRESULT Datum::SetValueText(const char* pText, uint32_t nLength)
{
    if (!pText)
        nLength = 0;
    if (!IsStringText(pText, nLength))
    {
        Report(kReport_Failure, "Script::Datum::SetValueText : *** FAILURE ***\n\t...a text value may hold neither NUL nor a single '\"'\n");
        return E_FAIL;
    }
    return m_Value.Assign(kToken_String, pText, nLength);
}

HRESULT Datum::SetNameText(const char* pszText) { return SetNameText(pszText, Length(pszText)); }

HRESULT Datum::SetNameText(const char* pText, uint32_t nLength)
{
    if (!IsIdentifier(pText, nLength))
    {
        Token name;
        name.Assign(kToken_String, pText, pText ? nLength : 0);
        Report(kReport_Failure, "Script::Datum::SetNameText : *** FAILURE ***\n\t...'%s' is not an identifier\n", name.GetText());
        return E_FAIL;
    }
    return m_Name.Assign(kToken_String, pText, nLength);
}

bool Datum::AddChild(Datum* pChild)
{
    if (!QOR_CHECK(pChild != nullptr, "Child != 0"))
        return false;
    return m_Children.Append(pChild);
}

bool Datum::InsertChild(int32_t nIndex, Datum* pChild)
{
    if (!QOR_CHECK(pChild != nullptr, "Child != 0"))
        return false;
    return m_Children.Insert(nIndex, pChild);
}

bool Datum::ReplaceChild(int32_t nIndex, Datum* pChild)
{
    if (!QOR_CHECK(pChild != nullptr, "Child != 0"))
        return false;
    return m_Children.Replace(nIndex, pChild);
}

bool Datum::ReplaceChild(Datum* pOld, Datum* pNew)
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (m_Children.Get(i) == pOld)
            return ReplaceChild(i, pNew);
    return false;
}

bool Datum::RemoveChild(int32_t nIndex) { return m_Children.Remove(nIndex); }

bool Datum::RemoveChild(Datum* pChild)
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (m_Children.Get(i) == pChild)
            return m_Children.Remove(i);
    return false;
}

bool Datum::RemoveChild(const char* pszName)
{
    int32_t i = IndexOf(pszName);
    return i >= 0 && m_Children.Remove(i);
}

bool Datum::RemoveChild(const Token& name)
{
    int32_t i = IndexOf(name);
    return i >= 0 && m_Children.Remove(i);
}

int32_t Datum::IndexOf(const char* pszName) const
{
    const char* psz = pszName ? pszName : "";
    uint32_t n = Length(psz);
    uint32_t h = Token::CalcHash(n, psz);
    for (int32_t i = 0; i < GetCount(); ++i)
        if (NameEquals(m_Children.Get(i), h, psz, n))
            return i;
    return -1;
}

int32_t Datum::IndexOf(const Token& name) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (m_Children.Get(i)->GetName() == name)
            return i;
    return -1;
}

Datum* Datum::FindNext(const char* pszName, uint32_t* pCursor) const
{
    Token name;
    name.AssignText(pszName, kToken_String);
    return FindNext(name, pCursor);
}

Datum* Datum::FindNext(const Token& name, uint32_t* pCursor) const
{
    uint32_t nPrivate = 0;
    uint32_t& nCursor = pCursor ? *pCursor : nPrivate;
    if (nCursor == 0xFFFFFFFFu)
        nCursor = 0;
    while (nCursor < static_cast<uint32_t>(GetCount()))
    {
        Datum* pChild = m_Children.Get(static_cast<int32_t>(nCursor));
        ++nCursor;
        if (pChild->GetName() == name)
            return pChild;
    }
    return nullptr;
}

Datum* Datum::GetChild(const char* pszName) const
{
    int32_t i = IndexOf(pszName);
    QOR_CHECK(i >= 0, "Child != 0");
    return i >= 0 ? m_Children.Get(i) : nullptr;
}

Datum* Datum::GetChild(const Token& name) const
{
    int32_t i = IndexOf(name);
    QOR_CHECK(i >= 0, "Child != 0");
    return i >= 0 ? m_Children.Get(i) : nullptr;
}

void Datum::SortByValue()
{
    std::stable_sort(m_Children.Data(), m_Children.Data() + GetCount(),
                     [](const Datum* a, const Datum* b) { return a->GetValue() < b->GetValue(); });
}

void Datum::SortByName()
{
    std::stable_sort(m_Children.Data(), m_Children.Data() + GetCount(),
                     [](const Datum* a, const Datum* b) { return a->GetName() < b->GetName(); });
}

Datum* Datum::FindSortedValue(const char* pszValue) const
{
    return SortedFind(m_Children.begin(), m_Children.end(), pszValue, [](const Datum* d) -> const Token& { return d->GetValue(); });
}

Datum* Datum::FindSortedValue(const Token& value) const { return FindSortedValue(value.GetText()); }

Datum* Datum::FindSortedName(const char* pszName) const
{
    return SortedFind(m_Children.begin(), m_Children.end(), pszName, [](const Datum* d) -> const Token& { return d->GetName(); });
}

Datum* Datum::FindSortedName(const Token& name) const { return FindSortedName(name.GetText()); }

Datum* Datum::FindComponent(const char* p, uint32_t n) const
{
    uint32_t h = Token::CalcHash(n, p);
    for (Datum* pChild : m_Children)
        if (NameEquals(pChild, h, p, n))
            return pChild;
    return nullptr;
}

const Datum* Datum::Find(const char* pszPath) const
{
    const Datum* pAt = this;
    const char* p = pszPath ? pszPath : "";
    while (*p && pAt)
    {
        const char* pDot = std::strchr(p, '.');
        uint32_t n = pDot ? static_cast<uint32_t>(pDot - p) : Length(p);
        if (n > 0)
            pAt = pAt->FindComponent(p, n);
        p += n + (pDot ? 1 : 0);
    }
    return pAt;
}

Datum* Datum::Find(const char* pszPath) { return const_cast<Datum*>(static_cast<const Datum*>(this)->Find(pszPath)); }

Datum* Datum::FindOrCreate(const char* pszPath)
{
    Datum* pAt = this;
    const char* p = pszPath ? pszPath : "";
    while (*p)
    {
        const char* pDot = std::strchr(p, '.');
        uint32_t n = pDot ? static_cast<uint32_t>(pDot - p) : Length(p);
        if (n > 0)
        {
            Datum* pChild = pAt->FindComponent(p, n);
            if (!pChild)
            {
                Token name;
                name.Assign(kToken_String, p, n);
                pChild = AddChecked(pAt, name, Token(), -1);
                if (!pChild)
                    return nullptr;
            }
            pAt = pChild;
        }
        p += n + (pDot ? 1 : 0);
    }
    return pAt;
}

HRESULT Datum::SetChildValue(const char* pszPath, const Token& value)
{
    if (!IsValidValue(value.GetKind(), value.GetText(), value.GetLength()))
    {
        Report(kReport_Failure, "Script::Datum::SetValue : *** FAILURE ***\n\t...'%s' is not a value of kind %d\n", value.GetText(),
               value.GetKind());
        return E_FAIL;
    }
    Datum* pChild = FindOrCreate(pszPath);
    if (!pChild)
        return E_FAIL;
    return pChild->SetValue(value);
}

HRESULT Datum::SetChildValue(const char* pszPath, const char* pszValue)
{
    Token value;
    value.AssignText(pszValue, kToken_String);
    return SetChildValue(pszPath, value);
}

Datum* Datum::AddChecked(Datum* pParent, const Token& name, const Token& value, int32_t nIndex)
{
    if (!pParent)
        return nullptr;
    if (!IsIdentifier(name.GetText(), name.GetLength()))
    {
        Report(kReport_Failure, "Script::Datum::Add : *** FAILURE ***\n\t...'%s' is not an identifier\n", name.GetText());
        return nullptr;
    }
    if (!IsValidValue(value.GetKind(), value.GetText(), value.GetLength()))
    {
        Report(kReport_Failure, "Script::Datum::Add : *** FAILURE ***\n\t...'%s' is not a value of kind %d\n", value.GetText(),
               value.GetKind());
        return nullptr;
    }
    Datum* pChild = new Datum;
    if (!pChild)
        return nullptr;
    pChild->m_Name = name;
    pChild->m_Value = value;
    bool bAdded = nIndex < 0 ? pParent->AddChild(pChild) : pParent->InsertChild(nIndex, pChild);
    if (!bAdded)
    {
        delete pChild;
        return nullptr;
    }
    return pChild;
}

Datum* Datum::Add(Datum* pParent, const char* pszName, const char* pszValue)
{
    Token name, value;
    name.AssignText(pszName, kToken_String);
    value.AssignText(pszValue, kToken_String);
    return AddChecked(pParent, name, value, -1);
}

Datum* Datum::Add(Datum* pParent, const Token& name, const char* pszValue)
{
    Token value;
    value.AssignText(pszValue, kToken_String);
    return AddChecked(pParent, name, value, -1);
}

Datum* Datum::Add(Datum* pParent, const char* pszName, const Token& value)
{
    Token name;
    name.AssignText(pszName, kToken_String);
    return AddChecked(pParent, name, value, -1);
}

Datum* Datum::Insert(Datum* pParent, int32_t nIndex, const char* pszName, const char* pszValue)
{
    Token name, value;
    name.AssignText(pszName, kToken_String);
    value.AssignText(pszValue, kToken_String);
    if (!pParent || !QOR_CHECK(nIndex >= 0 && nIndex <= pParent->GetCount(), "(Pos >= m_Head) && (Pos <= m_Tail)"))
        return nullptr;
    return AddChecked(pParent, name, value, nIndex);
}

Datum* Datum::Clone(const Datum* pSource, bool bDeep)
{
    if (!pSource)
        return nullptr;
    LoadScope scope;
    Datum* pCopy = new Datum;
    if (!pCopy)
        return nullptr;
    pCopy->AddRef();
    if (bDeep)
    {
        pCopy->m_Name.Assign(pSource->m_Name.GetKind(), pSource->m_Name.GetText(), pSource->m_Name.GetLength());
        pCopy->m_Value.Assign(pSource->m_Value.GetKind(), pSource->m_Value.GetText(), pSource->m_Value.GetLength());
        pCopy->m_Source.Assign(pSource->m_Source.GetKind(), pSource->m_Source.GetText(), pSource->m_Source.GetLength());
    }
    else
    {
        pCopy->m_Name = pSource->m_Name;
        pCopy->m_Value = pSource->m_Value;
        pCopy->m_Source = pSource->m_Source;
    }
    pCopy->m_nLine = pSource->m_nLine;
    pCopy->m_User = pSource->m_User;
    for (const Datum* pChild : pSource->m_Children)
    {
        Datum* pChildCopy = Clone(pChild, bDeep);
        if (!pChildCopy)
            break;
        pCopy->AddChild(pChildCopy);
        pChildCopy->Release();
    }
    return pCopy;
}

void Datum::Hash(const Datum* pDatum, XTigerHash& hash)
{
    if (!pDatum)
        return;
    hash.Update(pDatum->m_Name.GetText(), pDatum->m_Name.GetLength());
    hash.Update(pDatum->m_Value.GetText(), pDatum->m_Value.GetLength());
    for (const Datum* pChild : pDatum->m_Children)
        Hash(pChild, hash);
}

DatumDigest Datum::Digest(const Datum* pDatum)
{
    XTigerHash hash;
    hash.Init();
    Hash(pDatum, hash);
    DatumDigest digest;
    std::memcpy(digest.aBytes, hash.Finish(), sizeof(digest.aBytes));
    return digest;
}

std::string Datum::HexDigest(const Datum* pDatum)
{
    static const char c_aDigits[] = "0123456789ABCDEF";
    const DatumDigest digest = Digest(pDatum);
    std::string text;
    text.reserve(2 * sizeof(digest.aBytes));
    for (const uint8_t uByte : digest.aBytes)
    {
        text += c_aDigits[uByte >> 4];
        text += c_aDigits[uByte & 15];
    }
    return text;
}

void Datum::Merge(Datum* pDatum, const char* pszName)
{
    Token name;
    name.AssignText(pszName, kToken_String);
    Merge(pDatum, name);
}

void Datum::Merge(Datum* pDatum, const Token& name)
{
    if (!pDatum)
        return;
    int32_t i = pDatum->GetCount() - 1;
    while (i >= 0 && !(pDatum->GetChild(i)->GetName() == name))
        --i;
    if (i < 0)
        return;
    Datum* pTarget = pDatum->GetChild(i);
    // Earlier children of the name, going backwards: their children join
    // the target's, then the current last child takes their place.
    for (--i; i >= 0; --i)
    {
        Datum* pChild = pDatum->GetChild(i);
        if (!(pChild->GetName() == name))
            continue;
        for (Datum* pGrandChild : pChild->m_Children)
            pTarget->AddChild(pGrandChild);
        pDatum->m_Children.RemoveFast(i);
    }
}

void Datum::Expand(Datum* pDatum, const Datum* pExpand, const Datum* const* ppRemove, uint32_t nRemove)
{
    if (!pDatum || !pExpand)
        return;
    int32_t i = 0;
    while (i < pDatum->GetCount())
    {
        Datum* pChild = pDatum->GetChild(i);
        if (pChild->GetName() == pExpand->GetName())
        {
            // Each grandchild goes directly after the child, so they end up
            // in reverse order; the child then makes way for the last one.
            for (Datum* pGrandChild : pChild->m_Children)
                pDatum->InsertChild(i + 1, pGrandChild);
            pDatum->m_Children.RemoveFast(i);
            continue;
        }
        bool bRemove = false;
        for (uint32_t j = 0; j < nRemove && !bRemove; ++j)
            bRemove = ppRemove[j] && pChild->GetName() == ppRemove[j]->GetName();
        if (bRemove)
        {
            pDatum->m_Children.RemoveFast(i);
            continue;
        }
        Expand(pChild, pExpand, ppRemove, nRemove);
        ++i;
    }
}

namespace
{
// The children of the blocks being parsed, innermost last; empty between
// parses. One per thread, as a thread may load trees of its own.
std::vector<Datum*>& PendingChildren()
{
    thread_local std::vector<Datum*> s_Pending;
    return s_Pending;
}
} // namespace

HRESULT Datum::Parse(Datum* pDatum, Lexer& lexer) { return ParseEntry(pDatum, lexer, 0); }

HRESULT Datum::ParseEntry(Datum* pDatum, Lexer& lexer, int32_t nDepth)
{
    const char* pszFile = lexer.GetFileName().GetText();
    if (lexer.GetKind() != kToken_Identifier)
    {
        Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...Expected an identifier in '%s' (%d)\n", pszFile, lexer.GetLine());
        return E_FAIL;
    }
    if (nDepth >= kMaxDepth)
    {
        Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...Nested too deeply in '%s' (%d)\n", pszFile, lexer.GetLine());
        return E_FAIL;
    }
    HRESULT hr = lexer.GetToken(pDatum->m_Name);
    if (XFAILED(hr))
        return hr;
    pDatum->m_Source = lexer.GetFileName();
    pDatum->m_nLine = lexer.GetLine();
    if (XFAILED(hr = lexer.Next()))
        return hr;

    auto parseChild = [&]() -> HRESULT {
        Datum* pChild = new Datum;
        if (!pChild)
        {
            Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...Out of memory\n");
            return E_OUTOFMEMORY;
        }
        pChild->AddRef();
        HRESULT hrChild = ParseEntry(pChild, lexer, nDepth + 1);
        if (XSUCCEEDED(hrChild))
            pDatum->AddChild(pChild);
        pChild->Release();
        return hrChild;
    };

    if (lexer.Is(';'))
        return lexer.Next();
    if (lexer.Is('.'))
    {
        if (XFAILED(hr = lexer.Next()))
            return hr;
        return parseChild();
    }
    if (!lexer.Is('='))
    {
        Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...Expected '=' in '%s' (%d)\n", pszFile, lexer.GetLine());
        return E_FAIL;
    }
    if (XFAILED(hr = lexer.Next()))
        return hr;
    if (!lexer.Is('{'))
    {
        if (lexer.GetKind() == kToken_End)
        {
            // The text ended where a value belongs.
            Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in '%s' (%d)\n", pszFile, lexer.GetLine());
            return E_FAIL;
        }
        if (XFAILED(hr = lexer.GetToken(pDatum->m_Value)) || XFAILED(hr = lexer.Next()))
            return hr;
        if (lexer.Is(';'))
            return lexer.Next();
        if (!lexer.Is('{'))
        {
            Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in '%s' (%d)\n", pszFile, lexer.GetLine());
            return E_FAIL;
        }
    }
    if (XFAILED(hr = lexer.Next()))
        return hr;
    // A block's children wait on the shared stack of pending children (each
    // holding its one reference) until the block closes, and then go into
    // one array of their number: a block of n children costs one allocation
    // rather than one per doubling.
    std::vector<Datum*>& pending = PendingChildren();
    const size_t nBase = pending.size();
    auto dropPending = [&] {
        for (size_t i = pending.size(); i > nBase; --i)
            pending[i - 1]->Release();
        pending.resize(nBase);
    };
    while (!lexer.Is('}'))
    {
        Datum* pChild = new Datum;
        if (!pChild)
        {
            Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...Out of memory\n");
            dropPending();
            return E_OUTOFMEMORY;
        }
        pChild->AddRef();
        pending.push_back(pChild);
        if (XFAILED(hr = ParseEntry(pChild, lexer, nDepth + 1)))
        {
            dropPending();
            return hr;
        }
    }
    const size_t nCount = pending.size() - nBase;
    if (nCount)
        pDatum->m_Children.SetCapacity(pDatum->m_Children.GetCount() + static_cast<int32_t>(nCount));
    // The pending references become the block's own.
    for (size_t i = nBase; i < pending.size(); ++i)
        if (!pDatum->m_Children.AppendAdopted(pending[i]))
            pending[i]->Release();
    pending.resize(nBase);
    return lexer.Next();
}

Datum* Datum::LoadText(const char* pText, uint32_t nLength, const char* pszName)
{
    LoadScope scope;
    Lexer lexer;
    if (XFAILED(lexer.Init(pszName, pText, pText + nLength)))
        return nullptr;
    Datum* pRoot = new Datum;
    if (!pRoot)
        return nullptr;
    pRoot->AddRef();
    if (XFAILED(Parse(pRoot, lexer)))
    {
        pRoot->Release();
        return nullptr;
    }
    return pRoot;
}

Datum* Datum::Load(IXStream* pStream, const char* pszName)
{
    XBoundedStreamReader reader;
    if (!pStream || XFAILED(reader.Begin(pStream)))
    {
        Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...couldn't stat stream '%s'\n", pszName ? pszName : "");
        return nullptr;
    }
    if (reader.Remaining() > kMaxTextSize)
    {
        Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...stream '%s' is too large\n", pszName ? pszName : "");
        return nullptr;
    }
    uint32_t nSize = static_cast<uint32_t>(reader.Remaining());
    std::vector<char> text;
    try
    {
        text.resize(static_cast<size_t>(nSize) + 1);
    }
    catch (const std::bad_alloc&)
    {
        Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...Out of memory\n");
        return nullptr;
    }
    if (XFAILED(reader.Read(text.data(), nSize)))
        return nullptr;
    text[nSize] = 0;
    return LoadText(text.data(), nSize, pszName);
}

Datum* Datum::Load(const char* pszPath)
{
    IXStream* pStream = nullptr;
    IXStorage* pStorage = QorGetDefaultStorage();
    HRESULT hr = pStorage ? pStorage->OpenStream(pszPath, 1, &pStream) : E_FAIL;
    if (XFAILED(hr) || !pStream)
    {
        Report(kReport_Failure, "Script::Datum::Load : *** FAILURE ***\n\t...couldn't open file '%s'\n", pszPath ? pszPath : "");
        return nullptr;
    }
    const uint32_t nReports = GetReportCount();
    Datum* pRoot = Load(pStream, pszPath);
    pStream->Release();
    // The file is there but is no datum text: damaged, as good as missing.
    if (!pRoot)
    {
        const XString strReason = GetReportsSince(nReports);
        QorReportUnreadableFile(pszPath, strReason.IsEmpty() ? "it is not datum text" : static_cast<const char*>(strReason));
    }
    return pRoot;
}

HRESULT Datum::Format(const Datum* pDatum, std::string& strOut, int32_t nDepth)
{
    if (!pDatum)
        return E_POINTER;
    HRESULT hr = CheckWritable(pDatum, nDepth);
    if (XFAILED(hr))
        return hr;
    AppendText(pDatum, strOut, nDepth);
    return S_OK;
}

HRESULT Datum::Write(const Datum* pDatum, XTextStream& stream, int32_t nDepth)
{
    std::string text;
    HRESULT hr = Format(pDatum, text, nDepth);
    if (XFAILED(hr))
        return hr;
    stream.SetRadix(10);
    stream.SetPrecision(6);
    stream.SetEscaping(false);
    stream << text.c_str();
    return S_OK;
}

HRESULT Datum::Dump(const char* pszPath, const Datum* pDatum)
{
    std::string text;
    HRESULT hr = Format(pDatum, text, 0);
    if (XFAILED(hr))
        return hr;
    XSaveFile save;
    hr = save.Open(pszPath);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Datum::Dump : *** FAILURE ***\n\t...couldn't open file '%s'\n", pszPath ? pszPath : "");
        return hr;
    }
    if (text.size() > 0xFFFFFFFFu)
        hr = E_FAIL;
    else
        hr = save.GetStream()->Write(text.data(), static_cast<uint32_t>(text.size()), nullptr);
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    else
        save.Abandon();
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Datum::Dump : *** FAILURE ***\n\t...couldn't close file '%s'\n", pszPath ? pszPath : "");
        return E_FAIL;
    }
    return S_OK;
}
} // namespace Script
