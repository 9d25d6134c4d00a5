// The engine's Tiger digest: the published Tiger compression function with
// the engine's own padding, whose digests saves and snapshots store.
//
// A plain record kept on the stack: Init, Update any number of times, Finish,
// then GetHexDigest for the 48-digit text. Init again before another message.
#pragma once

#include <cstddef>
#include <cstdint>

class XString;

struct XTigerHash
{
    uint8_t m_Block[64];
    uint32_t m_nByteCount; // bytes added, padding included once finishing began
    uint64_t m_a, m_b, m_c;

    void Init();
    void Update(const void* pData, size_t nCount);
    // Pads, compresses the last block and returns the 24 digest bytes (a, b, c
    // each little-endian) inside the record.
    const uint8_t* Finish();
    // After Finish: the digest as 48 upper-case hexadecimal digits, high
    // nibble of each byte first.
    void GetHexDigest(XString& strOut) const;
    // The Tiger compression of the block buffer into the chaining value.
    void Compress();
};

constexpr size_t kTigerDigestSize = 24;
