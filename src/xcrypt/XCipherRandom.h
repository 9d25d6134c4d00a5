// The cipher random source's algorithm, kept apart from the engine object so
// it can run over plain or object key and hasher types alike.
//
// Output is AES-256 of an incrementing 128-bit counter under a key that is
// the running seed; the seed is SHA-256 of the old seed and 32 fresh bytes
// from the entropy source, renewed at the start of every fill and before
// every further 16 bytes, so no two blocks share a key.
#pragma once

#include <cstdint>
#include <cstring>

#include "xbase/XTypes.h"

// Writes 32 bytes of entropy; the default is the engine's entropy pool.
typedef HRESULT (*XEntropySource)(void* pDest);

struct XCipherRandomState
{
    uint8_t m_Seed[32] = {};
    int32_t m_nOffset = 15;      // byte of m_Block last handed out
    uint8_t m_Counter[16] = {};  // little-endian, byte 0 least significant
    uint8_t m_Block[16] = {};    // the encrypted counter

    // Key needs SetKey(const uint8_t*) and EncryptBlock(in, out); Hasher
    // needs Update(data, count) and Final(out), Final leaving it ready.
    template <class Key, class Hasher>
    HRESULT Reseed(Key& key, Hasher& hasher, XEntropySource pfnEntropy)
    {
        uint8_t entropy[32];
        HRESULT hr = pfnEntropy(entropy);
        if (XFAILED(hr))
            return hr;
        hasher.Update(m_Seed, 32);
        hasher.Update(entropy, 32);
        hasher.Final(m_Seed);
        key.SetKey(m_Seed);
        std::memset(entropy, 0, sizeof(entropy));
        m_nOffset = 15;
        return S_OK;
    }

    template <class Key, class Hasher>
    HRESULT Fill(Key& key, Hasher& hasher, XEntropySource pfnEntropy, void* pDest, uint32_t nCount)
    {
        HRESULT hr = Reseed(key, hasher, pfnEntropy);
        if (XFAILED(hr))
            return hr;
        uint8_t* out = static_cast<uint8_t*>(pDest);
        for (uint32_t r = nCount; r > 0; --r)
        {
            if (r % 16 == 0 && XFAILED(hr = Reseed(key, hasher, pfnEntropy)))
                return hr;
            if (++m_nOffset >= 16)
            {
                for (int i = 0; i < 16 && ++m_Counter[i] == 0; ++i)
                {
                }
                key.EncryptBlock(m_Counter, m_Block);
                m_nOffset = 0;
            }
            *out++ = m_Block[m_nOffset];
        }
        return S_OK;
    }
};
