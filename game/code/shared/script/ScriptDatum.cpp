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
#include "xbase/XSaveFile.h"
#include "xbase/XTextStream.h"
#include "xbase/XTigerHash.h"

namespace
{
// The node pool: blocks of 1024 nodes, each followed by a pointer to the
// block allocated before it; free nodes are threaded through their first
// bytes.
//
// Trees are not shared between threads, but the pool is: the platform
// target keeps its named values in a datum of its own on the switch's
// worker thread while the main thread loads and frees datums. One mutex
// guards the free list, the blocks and the Init count.
//
// A load and the release of a tree make or free a whole tree's nodes at
// once: while one runs, its thread takes nodes from the pool a batch at a
// time into a reserve of its own, and keeps the nodes it frees on a list of
// its own, so that the lock is taken once a batch rather than once a node.
// What is left in the reserve goes back when the load ends, the freed list
// when the release ends; between those, the reserve's nodes count as live.
constexpr size_t kBlockNodes = 1024;
constexpr int32_t kReserveBatch = 256;

struct FreeNode
{
    FreeNode* pNext;
};

struct Pool
{
    std::mutex lock;
    int32_t nRefs = 0;               // Init calls not yet matched
    std::atomic<int32_t> nLive{0};   // nodes handed out as datums
    std::atomic<int32_t> nArrays{0}; // nodes handed out as children arrays
    FreeNode* pFree = nullptr;
    void* pLastBlock = nullptr;
};

Pool g_Pool;

struct ThreadNodes
{
    FreeNode* pReserve = nullptr;
    int32_t nReserve = 0;
    FreeNode* pFreed = nullptr;
    FreeNode* pFreedLast = nullptr;
    int32_t nFreed = 0;
    int32_t nFreedArrays = 0;  // of the freed nodes, those that held arrays
    int32_t nReserveArrays = 0; // reserve nodes taken for arrays (counted as live)
    int32_t nLoads = 0;    // loads running on the thread (nested: clones)
    int32_t nReleases = 0; // 1 while a tree is being freed
};
thread_local ThreadNodes t_Nodes;

constexpr size_t NodeSize()
{
    size_t n = sizeof(Script::Datum);
    size_t a = alignof(Script::Datum) > alignof(void*) ? alignof(Script::Datum) : alignof(void*);
    return (n + a - 1) / a * a;
}

void** BlockLink(void* pBlock) { return reinterpret_cast<void**>(static_cast<char*>(pBlock) + kBlockNodes * NodeSize()); }

static_assert(sizeof(void*) != 8 || NodeSize() == 64, "a datum node fills one cache line");
constexpr size_t kNodeAlign = 64;

bool AddBlock()
{
    // Aligned, so that each node (and each small children array) lies in
    // one cache line.
    constexpr size_t kBytes = (kBlockNodes * NodeSize() + sizeof(void*) + kNodeAlign - 1) / kNodeAlign * kNodeAlign;
    void* pBlock = std::aligned_alloc(kNodeAlign, kBytes);
    if (!pBlock)
        return false;
    *BlockLink(pBlock) = g_Pool.pLastBlock;
    g_Pool.pLastBlock = pBlock;
    for (size_t i = kBlockNodes; i-- > 0;)
    {
        FreeNode* p = reinterpret_cast<FreeNode*>(static_cast<char*>(pBlock) + i * NodeSize());
        p->pNext = g_Pool.pFree;
        g_Pool.pFree = p;
    }
    return true;
}

// Hands the thread's freed nodes back to the pool.
void ReturnFreed(ThreadNodes& t)
{
    if (!t.pFreed)
        return;
    std::lock_guard<std::mutex> lock(g_Pool.lock);
    t.pFreedLast->pNext = g_Pool.pFree;
    g_Pool.pFree = t.pFreed;
    g_Pool.nLive.fetch_sub(t.nFreed - t.nFreedArrays, std::memory_order_relaxed);
    g_Pool.nArrays.fetch_sub(t.nFreedArrays, std::memory_order_relaxed);
    t.pFreed = t.pFreedLast = nullptr;
    t.nFreed = 0;
    t.nFreedArrays = 0;
}

// Hands what is left of the thread's reserve back to the pool.
void ReturnReserve(ThreadNodes& t)
{
    if (t.nReserveArrays)
    {
        // The reserve's nodes that became arrays move to their own count.
        g_Pool.nLive.fetch_sub(t.nReserveArrays, std::memory_order_relaxed);
        g_Pool.nArrays.fetch_add(t.nReserveArrays, std::memory_order_relaxed);
        t.nReserveArrays = 0;
    }
    if (!t.pReserve)
        return;
    std::lock_guard<std::mutex> lock(g_Pool.lock);
    FreeNode* pLast = t.pReserve;
    while (pLast->pNext)
        pLast = pLast->pNext;
    pLast->pNext = g_Pool.pFree;
    g_Pool.pFree = t.pReserve;
    g_Pool.nLive.fetch_sub(t.nReserve, std::memory_order_relaxed);
    t.pReserve = nullptr;
    t.nReserve = 0;
}

// A node for a datum or a children array: from the thread's reserve while
// a load runs, else from the pool under its lock. Null when none can be had.
void* TakeNode(bool bArray)
{
    ThreadNodes& t = t_Nodes;
    if (t.nLoads > 0)
    {
        if (!t.pReserve)
        {
            std::lock_guard<std::mutex> lock(g_Pool.lock);
            QOR_CHECK(g_Pool.nRefs != 0, "g_Refs != 0");
            if (!g_Pool.pFree)
                AddBlock();
            // The first nodes of the free list, cut off as they stand.
            if (FreeNode* pFirst = g_Pool.pFree)
            {
                FreeNode* pLast = pFirst;
                int32_t n = 1;
                for (; n < kReserveBatch && pLast->pNext; ++n)
                    pLast = pLast->pNext;
                g_Pool.pFree = pLast->pNext;
                pLast->pNext = nullptr;
                t.pReserve = pFirst;
                t.nReserve = n;
            }
            g_Pool.nLive.fetch_add(t.nReserve, std::memory_order_relaxed);
            if (!t.pReserve)
                return nullptr;
        }
        FreeNode* p = t.pReserve;
        t.pReserve = p->pNext;
        --t.nReserve;
        t.nReserveArrays += bArray;
        return p;
    }
    std::lock_guard<std::mutex> lock(g_Pool.lock);
    QOR_CHECK(g_Pool.nRefs != 0, "g_Refs != 0");
    if (!g_Pool.pFree && !AddBlock())
        return nullptr;
    FreeNode* p = g_Pool.pFree;
    g_Pool.pFree = p->pNext;
    (bArray ? g_Pool.nArrays : g_Pool.nLive).fetch_add(1, std::memory_order_relaxed);
    return p;
}

// A node back: onto the thread's freed list while a tree is being released,
// else into the pool under its lock.
void GiveNode(void* p, bool bArray)
{
    FreeNode* pNode = static_cast<FreeNode*>(p);
    ThreadNodes& t = t_Nodes;
    if (t.nReleases > 0)
    {
        pNode->pNext = t.pFreed;
        if (!t.pFreed)
            t.pFreedLast = pNode;
        t.pFreed = pNode;
        ++t.nFreed;
        t.nFreedArrays += bArray;
        return;
    }
    std::lock_guard<std::mutex> lock(g_Pool.lock);
    pNode->pNext = g_Pool.pFree;
    g_Pool.pFree = pNode;
    (bArray ? g_Pool.nArrays : g_Pool.nLive).fetch_sub(1, std::memory_order_relaxed);
}

void FreeBlocks()
{
    void* p = g_Pool.pLastBlock;
    while (p)
    {
        void* pPrevious = *BlockLink(p);
        std::free(p);
        p = pPrevious;
    }
    g_Pool.pLastBlock = nullptr;
    g_Pool.pFree = nullptr;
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
    return nSize <= NodeSize() ? TakeNode(false) : nullptr;
}

void Datum::operator delete(void* p)
{
    if (p)
        GiveNode(p, false);
}

void* DatumArrayStorage::Resize(void* p, size_t nOldBytes, size_t nNewBytes)
{
    const bool bWasNode = p && nOldBytes <= NodeSize();
    if (nNewBytes <= NodeSize())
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
    if (nBytes <= NodeSize())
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
    ThreadNodes& t = t_Nodes;
    if (t.nReleases > 0)
    {
        delete this;
        return;
    }
    // The outermost release of a tree: its nodes go back together.
    t.nReleases = 1;
    delete this;
    t.nReleases = 0;
    ReturnFreed(t);
}

Datum::LoadScope::LoadScope() { ++t_Nodes.nLoads; }

Datum::LoadScope::~LoadScope()
{
    ThreadNodes& t = t_Nodes;
    if (--t.nLoads == 0)
        ReturnReserve(t);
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
    Datum* pRoot = Load(pStream, pszPath);
    pStream->Release();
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
