// The public-key arithmetic behind the key objects: raw RSA over
// XCryptNumber (no padding; callers form their own blocks below the
// modulus), private operations by the Chinese remainder theorem, key pair
// generation and the consistency checks applied to keys read from outside.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"
#include "xcrypt/XCryptNumber.h"

// Writes nCount random bytes; pContext is the caller's.
typedef HRESULT (*XRandomFill)(void* pContext, void* pDest, uint32_t nCount);

struct XRsaPrivateKey
{
    static constexpr uint32_t kDefaultBits = 544;
    static constexpr uint32_t kMinBits = 32;
    // Also the largest modulus or exponent a key read from outside may have:
    // one operation with a key of 65,536 bits takes minutes, and a peer
    // must not be able to stall the program with one. Keys made here stay
    // within it, so they load back.
    static constexpr uint32_t kMaxBits = 4096;
    static constexpr uint32_t kPublicExponent = 65537;

    XCryptNumber m_Exponent;    // d
    XCryptNumber m_Modulus;     // n = p q
    XCryptNumber m_PrimeP;      // the larger prime
    XCryptNumber m_PrimeQ;      // the smaller prime
    XCryptNumber m_ExponentP;   // d mod (p - 1)
    XCryptNumber m_ExponentQ;   // d mod (q - 1)
    XCryptNumber m_Coefficient; // q^-1 mod p
};

// out = x^e mod n.
HRESULT XRsaPublicApply(const XCryptNumber& e, const XCryptNumber& n, const XCryptNumber& x, XCryptNumber* pOut);

// out = x^d mod n through p and q; also right for x at or above n.
HRESULT XRsaPrivateApply(const XRsaPrivateKey& key, const XCryptNumber& x, XCryptNumber* pOut);

// A prime in [lo, hi] congruent to 1 modulo nStep, searched upwards from a
// random start; E_FAIL when the search passes hi.
HRESULT XRsaGeneratePrime(XRandomFill pfnFill, void* pContext, const XCryptNumber& lo, const XCryptNumber& hi,
                          uint32_t nStep, XCryptNumber* pPrime);

// A new key pair with a modulus of nBits bits (p and q of about nBits / 2
// bits, each with its top two bits set) and the public exponent 65537.
// E_INVALIDARG for a size outside [kMinBits, kMaxBits]; pKey is assigned
// only on success.
HRESULT XRsaGenerate(uint32_t nBits, XRandomFill pfnFill, void* pContext, XRsaPrivateKey* pKey,
                     XCryptNumber* pPublicExponent);

// Checks applied to keys read from a stream: valid numbers, an odd modulus
// above an odd exponent of at least 3, neither longer than kMaxBits bits.
HRESULT XRsaCheckPublic(const XCryptNumber& e, const XCryptNumber& n);
// The position of the highest set bit plus one; 0 for zero.
uint32_t XRsaBitLength(const XCryptNumber& x);
// The private numbers agree with each other and with the public key.
HRESULT XRsaCheckPrivate(const XRsaPrivateKey& key, const XCryptNumber& e, const XCryptNumber& n);
