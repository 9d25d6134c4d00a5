// AES-256 (14 rounds, the standard key expansion and block byte order) with
// the engine's counter mode. A plain value type; the engine object
// XCryptSymKey wraps it.
//
// Counter mode: the counter block is the 64-bit counter C little-endian in
// bytes 0 to 7 and zeros in bytes 8 to 15. Ciphering starts at byte C mod 16
// of the first encrypted block and each further block uses C + 16, C + 32, ...
// so a call that starts at an unaligned C picks up inside a block.
#pragma once

#include <cstddef>
#include <cstdint>

class XAes256
{
public:
    static constexpr uint32_t kKeySize = 32;
    static constexpr uint32_t kBlockSize = 16;

    // Expands both directions' round keys from the 32 key bytes.
    void SetKey(const uint8_t abKey[kKeySize]);
    const uint8_t* GetKey() const { return m_Key; }

    // One block; in and out may be the same address.
    void EncryptBlock(const uint8_t* pIn, uint8_t* pOut) const;
    void DecryptBlock(const uint8_t* pIn, uint8_t* pOut) const;

    // Counter mode (its own inverse); source and destination may coincide.
    void Crypt(uint32_t uCounterLow, uint32_t uCounterHigh, const void* pSrc, void* pDst, size_t nCount) const;

    // Fills a counter block for the 64-bit counter.
    static void MakeCounterBlock(uint64_t uCounter, uint8_t abBlock[kBlockSize]);

private:
    uint8_t m_Key[kKeySize];
    uint32_t m_EncKeys[60]; // FIPS-197 expansion, each word 4 key bytes big-endian
    uint32_t m_DecKeys[60]; // equivalent inverse cipher: reversed, InvMixColumns on the inner rounds
};
