// The name trie of the graphical resource manager: the engine's trie keyed
// on a resource's name, with a prefix search that matches a token in the
// rest of the name.
#pragma once

#include <cstring>

#include "xtl/XTrie.h"

template <class T> class XResourceTrie : public xtl::XTrie<T, &xtl::GetName<T>>
{
    using Base = xtl::XTrie<T, &xtl::GetName<T>>;

public:
    // Prefixes must fit the name buffer with their terminator.
    static constexpr size_t kMaxPrefix = 255;

    // The first item, in symbol order (a node before its children, children
    // by symbol), at or below the prefix's node whose name is longer than the
    // prefix and holds the token (exact bytes) after the prefix's length.
    // When the prefix leaves the stored paths just after a node that holds
    // an item, that node's subtree is searched. 0 and the item when found,
    // 1 and null when not, E_INVALIDARG for a prefix outside the alphabet or
    // too long for the buffer.
    HRESULT FindMatching(const char* pszPrefix, const char* pszToken, T** ppItem)
    {
        *ppItem = nullptr;
        if (!QOR_CHECK(pszToken != nullptr, "pToken!=0") || !QOR_CHECK(pszPrefix != nullptr, "pName!=0") ||
            !QOR_CHECK(std::strlen(pszToken) > 0, "QorStrlen(pToken)>0"))
            return E_INVALIDARG;
        const size_t nPrefix = std::strlen(pszPrefix);
        if (!QOR_CHECK(nPrefix <= kMaxPrefix, "false"))
            return E_INVALIDARG;
        std::memcpy(m_szNameBuffer, pszPrefix, nPrefix + 1);
        for (size_t i = 0; i < nPrefix; ++i)
        {
            const uint8_t uSymbol = this->MapByte(static_cast<uint8_t>(m_szNameBuffer[i]));
            if (!QOR_CHECK(uSymbol < Base::kNumSymbols, "false"))
                return E_INVALIDARG;
            m_szNameBuffer[i] = static_cast<char>(uSymbol);
        }
        int32_t nNode = this->m_nRoot;
        for (size_t i = 0; i < nPrefix; ++i)
        {
            const int32_t nChild = this->NodeAt(nNode)->aChildren[static_cast<uint8_t>(m_szNameBuffer[i])];
            if (nChild == Base::kNoNode)
            {
                if (!this->NodeAt(nNode)->pItem)
                    return 1;
                break;
            }
            nNode = nChild;
        }
        // Depth first, node before children, children in symbol order.
        int32_t aStack[64];
        int32_t* pStack = aStack;
        uint32_t uCount = 0, uCapacity = 64;
        HRESULT hr = 1;
        pStack[uCount++] = nNode;
        while (uCount && hr != S_OK)
        {
            const typename Base::Node* pNode = this->NodeAt(pStack[--uCount]);
            if (pNode->pItem)
            {
                const char* pszName = xtl::GetName<T>(pNode->pItem);
                if (pszName && std::strlen(pszName) > nPrefix && std::strstr(pszName + nPrefix, pszToken))
                {
                    *ppItem = pNode->pItem;
                    hr = S_OK;
                    break;
                }
            }
            for (uint32_t s = Base::kNumSymbols; s-- > 0;)
            {
                if (pNode->aChildren[s] == Base::kNoNode)
                    continue;
                if (uCount == uCapacity)
                {
                    int32_t* pNew = new int32_t[uCapacity * 2];
                    std::memcpy(pNew, pStack, uCount * sizeof(int32_t));
                    if (pStack != aStack)
                        delete[] pStack;
                    pStack = pNew;
                    uCapacity *= 2;
                }
                pStack[uCount++] = pNode->aChildren[s];
            }
        }
        if (pStack != aStack)
            delete[] pStack;
        return hr;
    }

private:
    char m_szNameBuffer[kMaxPrefix + 1] = {};
};
