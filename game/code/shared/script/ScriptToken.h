// Script names: the case-insensitive 32-bit name hash.
//
// Compiled modules store the hashes of exported entries, globals and named
// arguments, events are raised by the hash of their name and datum children
// are found by it, so the values must not change: h = 5381, then for each
// byte h = (h * 33) XOR the byte (ASCII letters lower-cased, every byte taken
// as signed and widened with its sign), modulo 2^32.
#pragma once

#include <cstdint>

namespace Script
{
class Token
{
public:
    // The empty name hashes to 5381; a null text is the empty name.
    static uint32_t CalcHash(const char* pszText);
    // The same for nLength bytes that need no terminator.
    static uint32_t CalcHash(uint32_t nLength, const char* pText);
};
} // namespace Script
