// SHA-256 (the published standard: initial values, 64 round constants,
// message schedule, 0x80 / zeros / 64-bit big-endian bit length padding).
// A plain value type; the engine object XCryptHasher wraps it.
#pragma once

#include <cstddef>
#include <cstdint>

class XSha256
{
public:
    static constexpr uint32_t kDigestSize = 32;

    XSha256() { Init(); }

    void Init();
    void Update(const void* pData, size_t nCount);
    // Writes the digest and starts a new message.
    void Final(uint8_t abDigest[kDigestSize]);
    // Digest of one whole message, whatever was pending before.
    void Hash(const void* pData, size_t nCount, uint8_t abDigest[kDigestSize]);

private:
    // One block by the portable code, the reference of the processor path.
    void Compress(const uint8_t* pBlock);
    // Whole blocks by the processor path where there is one.
    void CompressBlocks(const uint8_t* pBlocks, size_t nBlocks);

    uint32_t m_State[8];
    uint64_t m_nBits;
    uint8_t m_Buffer[64];
};
