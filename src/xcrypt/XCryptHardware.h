// The processor paths of the hash and the cipher: SHA-256 with the SHA
// extensions and AES-256 counter mode with AES-NI. Each gives exactly what
// the portable code gives; callers ask the Usable functions first, which
// follow the engine's processor features and its fast-path switch.
#pragma once

#include <cstddef>
#include <cstdint>

// The 64 round constants of SHA-256, shared with the portable code.
alignas(16) extern const uint32_t kXSha256Round[64];

bool XSha256HardwareUsable();
// Runs the compression function over nBlocks 64-byte blocks.
void XSha256CompressHardware(uint32_t auState[8], const uint8_t* pBlocks, size_t nBlocks);

bool XAes256HardwareUsable();
// Counter mode with the 60 expanded key words of the standard (each word
// four key bytes, big-endian), in the counter layout of XAes256::Crypt.
void XAes256CtrHardware(const uint32_t auEncKeys[60], uint64_t uCounter, const uint8_t* pSrc, uint8_t* pDst,
                        size_t nCount);
