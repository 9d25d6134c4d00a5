// A trie of names over a fixed 37-symbol alphabet, mapping each name to one
// item pointer.
//
// Letters are not told apart by case, and twenty punctuation bytes (full
// stop, space, underscore, hyphen, both slashes, vertical bar, colon,
// semicolon, at sign, number sign, exclamation mark, apostrophe, double
// quote, percent sign, caret, ampersand, asterisk and both parentheses) are
// one symbol, so "Mesh_A" and "mesh.a" are the same key. Every other byte is
// outside the alphabet: such a name is never stored and never found.
//
// Nodes live in banks of 1024 preallocated nodes (at most 128 banks), found
// and freed through bit flags, so a lookup costs one array index per byte and
// nothing is allocated per node. The trie keeps plain item pointers and takes
// no references; the key of an item is read through the accessor GetKey.
#pragma once

#include <cstdint>
#include <cstring>

#include "xbase/XDebug.h"
#include "xbase/XTypes.h"

namespace xtl
{
// The key accessor of items that name themselves: calls GetName().
template <class T> const char* GetName(const T* pItem)
{
    return pItem->GetName();
}

template <class T, const char* (*GetKey)(const T*)> class XTrie
{
public:
    static constexpr uint32_t kNumSymbols = 37;
    static constexpr uint8_t kSymbolEnd = 38;
    static constexpr uint8_t kSymbolInvalid = 39;
    static constexpr uint32_t kNodesPerBank = 1024;
    static constexpr uint32_t kMaxBanks = 128;
    static constexpr uint32_t kMaxNodes = kNodesPerBank * kMaxBanks;
    static constexpr int32_t kNoNode = -1;

    struct Node
    {
        T* pItem;
        int32_t aChildren[kNumSymbols];
    };

    XTrie()
    {
        BuildAlphabet();
        std::memset(m_ppBanks, 0, sizeof(m_ppBanks));
        m_ppBanks[0] = NewBank();
        m_nRoot = NewNode();
    }

    virtual ~XTrie()
    {
        ReleaseItems(m_nRoot);
        for (Bank*& pBank : m_ppBanks)
        {
            delete pBank;
            pBank = nullptr;
        }
    }

    XTrie(const XTrie&) = delete;
    XTrie& operator=(const XTrie&) = delete;

    // The symbol of a byte: 0-36 in the alphabet, 38 the terminating zero,
    // 39 outside the alphabet.
    uint8_t MapByte(uint8_t c) const { return m_aAlphabetMap[c]; }
    // The byte that stands for a symbol 0-36 ("A"-"Z", "0"-"9", ".").
    char InverseMap(uint32_t uSymbol) const { return uSymbol < kNumSymbols ? m_aInverseMap[uSymbol] : 0; }
    // True when every byte of the name is in the alphabet.
    bool IsValidName(const char* pszName) const
    {
        for (const uint8_t* p = reinterpret_cast<const uint8_t*>(pszName); *p; ++p)
            if (m_aAlphabetMap[*p] == kSymbolInvalid)
                return false;
        return true;
    }

    // Stores the item under its key. E_FAIL when the key holds a byte outside
    // the alphabet, when an item of an equal key is stored (the first keeps
    // it), or when the nodes the key needs are not left; nothing changes then.
    HRESULT Insert(T* pItem)
    {
        QOR_CHECK(!m_bEnumerating, "!m_bEnumerating && \"You can't modify the contents of a trie whilst enumerating it\"");
        const char* pszName = pItem ? GetKey(pItem) : nullptr;
        if (!pszName || !IsValidName(pszName))
            return E_FAIL;
        // Count the nodes the key lacks first, so a full trie refuses the
        // insert without leaving half a path behind.
        const size_t nLength = std::strlen(pszName);
        int32_t nNode = m_nRoot;
        size_t i = 0;
        for (; i < nLength; ++i)
        {
            const int32_t nChild = NodeAt(nNode)->aChildren[m_aAlphabetMap[static_cast<uint8_t>(pszName[i])]];
            if (nChild == kNoNode)
                break;
            nNode = nChild;
        }
        if (i == nLength && NodeAt(nNode)->pItem)
            return E_FAIL;
        if (nLength - i > kMaxNodes - m_uNodesInUse)
        {
            QOR_CHECK(false, "pBank && \"You've run out of nodes!\"");
            return E_FAIL;
        }
        nNode = m_nRoot;
        for (const uint8_t* p = reinterpret_cast<const uint8_t*>(pszName); *p; ++p)
        {
            const uint8_t uSymbol = m_aAlphabetMap[*p];
            int32_t nChild = NodeAt(nNode)->aChildren[uSymbol];
            if (nChild == kNoNode)
            {
                nChild = NewNode();
                NodeAt(nNode)->aChildren[uSymbol] = nChild;
            }
            nNode = nChild;
        }
        Node* pNode = NodeAt(nNode);
        if (pNode->pItem)
            return E_FAIL;
        pNode->pItem = pItem;
        return S_OK;
    }

    // 0 and the item when the name is stored; 1 and null when it is not (or
    // only as a prefix of longer names); E_FAIL and null when the name holds
    // a byte outside the alphabet.
    HRESULT Find(const char* pszName, T** ppItem) const
    {
        *ppItem = nullptr;
        if (!pszName || !IsValidName(pszName))
            return E_FAIL;
        int32_t nNode = m_nRoot;
        for (const uint8_t* p = reinterpret_cast<const uint8_t*>(pszName); *p; ++p)
        {
            nNode = NodeAt(nNode)->aChildren[m_aAlphabetMap[*p]];
            if (nNode == kNoNode)
                return 1;
        }
        *ppItem = NodeAt(nNode)->pItem;
        return *ppItem ? S_OK : 1;
    }

    // Removes the name's item and every node that no longer leads to one.
    // 0 when the path existed, 1 when it did not, E_FAIL for a name outside
    // the alphabet. An empty trie keeps a root.
    HRESULT Remove(const char* pszName)
    {
        QOR_CHECK(!m_bEnumerating, "!m_bEnumerating && \"You can't modify the contents of a trie whilst enumerating it\"");
        if (!pszName || !IsValidName(pszName))
            return E_FAIL;
        const size_t nLength = std::strlen(pszName);
        // The path from the root, walked back up afterwards: no recursion, so
        // a long name cannot exhaust the stack.
        int32_t* pPath = new int32_t[nLength + 1];
        pPath[0] = m_nRoot;
        for (size_t i = 0; i < nLength; ++i)
        {
            const int32_t nChild = NodeAt(pPath[i])->aChildren[m_aAlphabetMap[static_cast<uint8_t>(pszName[i])]];
            if (nChild == kNoNode)
            {
                delete[] pPath;
                return 1;
            }
            pPath[i + 1] = nChild;
        }
        ReleaseItem(&NodeAt(pPath[nLength])->pItem);
        for (size_t i = nLength + 1; i-- > 0;)
        {
            Node* pNode = NodeAt(pPath[i]);
            if (pNode->pItem || HasChildren(pNode))
                break;
            FreeNode(pPath[i]);
            if (i > 0)
                NodeAt(pPath[i - 1])->aChildren[m_aAlphabetMap[static_cast<uint8_t>(pszName[i - 1])]] = kNoNode;
            else
                m_nRoot = NewNode();
        }
        delete[] pPath;
        return S_OK;
    }

    uint32_t GetNodesInUse() const { return m_uNodesInUse; }
    uint32_t GetMaxNodesInUse() const { return m_uMaxNodesInUse; }

protected:
    struct Bank
    {
        Node aNodes[kNodesPerBank];
        uint64_t aFree[kNodesPerBank / 64];
        bool IsFree(uint32_t uIndex) const { return (aFree[uIndex / 64] >> (uIndex % 64)) & 1u; }
    };

    // Clears an item slot as its node is freed or its name removed.
    virtual void ReleaseItem(T** ppItem) { *ppItem = nullptr; }

    // Returns a node to its bank.
    virtual void FreeNode(int32_t nNode)
    {
        const uint32_t uBank = static_cast<uint32_t>(nNode) / kNodesPerBank;
        const uint32_t uIndex = static_cast<uint32_t>(nNode) % kNodesPerBank;
        if (!QOR_CHECK(uBank < kMaxBanks && m_ppBanks[uBank], "false && \"This node is not part of our banks\""))
            return;
        Bank* pBank = m_ppBanks[uBank];
        pBank->aNodes[uIndex].pItem = nullptr;
        pBank->aFree[uIndex / 64] |= uint64_t(1) << (uIndex % 64);
        --m_uNodesInUse;
    }

    Node* NodeAt(int32_t nNode) const
    {
        const uint32_t uBank = static_cast<uint32_t>(nNode) / kNodesPerBank;
        const uint32_t uIndex = static_cast<uint32_t>(nNode) % kNodesPerBank;
        QOR_CHECK(uBank < kMaxBanks, "uBank < kMaxBanks");
        QOR_CHECK(m_ppBanks[uBank], "m_ppBanks[ uBank ]");
        QOR_CHECK(!m_ppBanks[uBank]->IsFree(uIndex), "!m_ppBanks[ uBank ]->GetFreeFlag( uIndex )");
        return &m_ppBanks[uBank]->aNodes[uIndex];
    }

    static bool HasChildren(const Node* pNode)
    {
        for (int32_t nChild : pNode->aChildren)
            if (nChild != kNoNode)
                return true;
        return false;
    }

    int32_t m_nRoot = kNoNode;
    bool m_bEnumerating = false;

private:
    void BuildAlphabet()
    {
        std::memset(m_aAlphabetMap, kSymbolInvalid, sizeof(m_aAlphabetMap));
        std::memset(m_aInverseMap, 0, sizeof(m_aInverseMap));
        for (uint32_t i = 0; i < 26; ++i)
        {
            m_aAlphabetMap['a' + i] = static_cast<uint8_t>(i);
            m_aAlphabetMap['A' + i] = static_cast<uint8_t>(i);
            m_aInverseMap[i] = static_cast<char>('A' + i);
        }
        for (uint32_t i = 0; i < 10; ++i)
        {
            m_aAlphabetMap['0' + i] = static_cast<uint8_t>(26 + i);
            m_aInverseMap[26 + i] = static_cast<char>('0' + i);
        }
        for (const char* p = ". _-\\/|:;@#!'\"%^&*()"; *p; ++p)
            m_aAlphabetMap[static_cast<uint8_t>(*p)] = 36;
        m_aInverseMap[36] = '.';
        m_aAlphabetMap[0] = kSymbolEnd;
        for (uint32_t i = 0; i < kNumSymbols; ++i)
            QOR_CHECK(m_aInverseMap[i] != 0, "m_pInverseAlphabetMap[i] != 0 && \"The Trie alphabet has been expanded, but the inverse map hasn't been updated\"");
    }

    static Bank* NewBank()
    {
        Bank* pBank = new Bank;
        std::memset(pBank->aNodes, 0, sizeof(pBank->aNodes));
        std::memset(pBank->aFree, 0xFF, sizeof(pBank->aFree));
        return pBank;
    }

    // The lowest free node of the first bank that has one; kNoNode (after
    // the report) when every bank is full.
    int32_t NewNode()
    {
        for (uint32_t uBank = 0; uBank < kMaxBanks; ++uBank)
        {
            if (!m_ppBanks[uBank])
                m_ppBanks[uBank] = NewBank();
            Bank* pBank = m_ppBanks[uBank];
            for (uint32_t w = 0; w < kNodesPerBank / 64; ++w)
            {
                if (!pBank->aFree[w])
                    continue;
                const uint32_t uIndex = w * 64 + static_cast<uint32_t>(__builtin_ctzll(pBank->aFree[w]));
                pBank->aFree[w] &= ~(uint64_t(1) << (uIndex % 64));
                Node& node = pBank->aNodes[uIndex];
                node.pItem = nullptr;
                for (int32_t& nChild : node.aChildren)
                    nChild = kNoNode;
                if (++m_uNodesInUse > m_uMaxNodesInUse)
                    m_uMaxNodesInUse = m_uNodesInUse;
                return static_cast<int32_t>(uBank * kNodesPerBank + uIndex);
            }
        }
        QOR_CHECK(false, "pBank && \"You've run out of nodes!\"");
        return kNoNode;
    }

    // Clears every item slot below a node, children in symbol order (an
    // explicit stack: the depth is the longest name).
    void ReleaseItems(int32_t nStart)
    {
        if (nStart == kNoNode)
            return;
        xtlStack stack;
        stack.Push(nStart);
        while (!stack.Empty())
        {
            Node* pNode = NodeAt(stack.Pop());
            ReleaseItem(&pNode->pItem);
            for (uint32_t s = kNumSymbols; s-- > 0;)
                if (pNode->aChildren[s] != kNoNode)
                    stack.Push(pNode->aChildren[s]);
        }
    }

    // A growable stack of node ids.
    struct xtlStack
    {
        int32_t* pData = nullptr;
        uint32_t uCount = 0, uCapacity = 0;
        ~xtlStack() { delete[] pData; }
        bool Empty() const { return uCount == 0; }
        void Push(int32_t n)
        {
            if (uCount == uCapacity)
            {
                const uint32_t uNew = uCapacity ? uCapacity * 2 : 64;
                int32_t* pNew = new int32_t[uNew];
                if (uCount)
                    std::memcpy(pNew, pData, uCount * sizeof(int32_t));
                delete[] pData;
                pData = pNew;
                uCapacity = uNew;
            }
            pData[uCount++] = n;
        }
        int32_t Pop() { return pData[--uCount]; }
    };

    Bank* m_ppBanks[kMaxBanks];
    uint8_t m_aAlphabetMap[256];
    char m_aInverseMap[kNumSymbols];
    uint32_t m_uNodesInUse = 0;
    uint32_t m_uMaxNodesInUse = 0;

};
} // namespace xtl
