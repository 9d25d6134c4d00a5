// Unsigned integers of any size for the public-key code.
//
// A number is a pointer to a shared representation: a header and 32-bit
// words, least significant first. Copies share the representation until an
// operation writes a result; a result is written in place only into a
// representation that the output alone holds. Released representations go
// to a process-wide cache and are reused for an equal capacity.
//
// Valid numbers have no leading zero words (zero is one word 0) and always
// a zero word after the last. Every operation checks that its inputs are
// valid and fails with E_FAIL instead of computing on anything else.
//
// A number belongs to one thread at a time (its count is not locked); the
// cache of freed representations is shared by all threads under a lock, so
// several threads may do key work at once.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class IXSequentialStream;

struct XCryptNumberRepr
{
    uint32_t m_Refs; // numbers holding this representation
    union
    {
        uint32_t* m_pWords;            // the words, right after this header
        XCryptNumberRepr* m_pNextFree; // link while in the cache
    };
    uint32_t m_Length; // words in use
    uint32_t m_Malloc; // words allocated: one more than the length asked for
};

class XCryptNumber
{
public:
    // Largest word count accepted from a stream: numbers arrive from peers,
    // and no key of this engine comes near 65,536 bits.
    static constexpr uint32_t kMaxStreamWords = 2048;

    XCryptNumber() : m_Repr(nullptr) {}
    XCryptNumber(const XCryptNumber& other);
    XCryptNumber(XCryptNumber&& other) noexcept : m_Repr(other.m_Repr) { other.m_Repr = nullptr; }
    XCryptNumber& operator=(const XCryptNumber& other);
    XCryptNumber& operator=(XCryptNumber&& other) noexcept;
    ~XCryptNumber();

    // Gives pOut a fresh representation of n words (not cleared; the caller
    // fills them) and stores their address in *ppWords when asked.
    static HRESULT Allocate(uint32_t n, uint32_t** ppWords, XCryptNumber* pOut);

    HRESULT SetWord(uint32_t uValue);
    HRESULT SetPowerOfTwo(uint32_t k);

    // 1, -1 or 0; a longer number is greater (no validity check).
    int Compare(const XCryptNumber& other) const;
    HRESULT IsValid() const;

    uint32_t GetLength() const { return m_Repr ? m_Repr->m_Length : 0; }
    const uint32_t* GetData() const { return m_Repr ? m_Repr->m_pWords : nullptr; }
    void GetWords(const uint32_t** ppWords, uint32_t* pLength) const
    {
        *ppWords = GetData();
        *pLength = GetLength();
    }

    void Swap(XCryptNumber& other)
    {
        XCryptNumberRepr* p = m_Repr;
        m_Repr = other.m_Repr;
        other.m_Repr = p;
    }

    // Frees every cached representation.
    static void FreeCache();

    // Arithmetic. Inputs are counted copies, so an output may also be an input.
    static HRESULT Add(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b);
    static HRESULT Sub(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b); // E_FAIL when a < b
    static HRESULT Mult(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b);
    static HRESULT DivMod(XCryptNumber* pQuot, XCryptNumber* pRem, XCryptNumber a, XCryptNumber b);
    static HRESULT Div(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b);
    static HRESULT Mod(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b);
    // a * 2^s and a div 2^s for s < 32 (s = 0 shares a's representation).
    static HRESULT ShiftLeft(XCryptNumber* pOut, XCryptNumber a, uint32_t s) { return Shift(pOut, a, s, true); }
    static HRESULT ShiftRight(XCryptNumber* pOut, XCryptNumber a, uint32_t s) { return Shift(pOut, a, s, false); }
    static HRESULT ModMult(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b, XCryptNumber m);
    // b^e mod m; b^0 is 1 (reduced mod m).
    static HRESULT ModExp(XCryptNumber* pOut, XCryptNumber b, XCryptNumber e, XCryptNumber m);
    // The inverse of a modulo m; E_FAIL when a and m are not coprime.
    static HRESULT ModInv(XCryptNumber* pOut, XCryptNumber a, XCryptNumber m);
    static HRESULT Gcd(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b);
    // Miller-Rabin over several fixed bases after trial division.
    static HRESULT IsProbablePrime(XCryptNumber n, bool* pbPrime);

    // Stored form: a 32-bit word count, then the words, least significant
    // first, 32-bit little-endian each.
    HRESULT Write(IXSequentialStream* pStream) const;
    // Reads the stored form; E_FAIL for a word count of 0 or above
    // kMaxStreamWords, or the stream's failure code.
    HRESULT Read(IXSequentialStream* pStream);

private:
    static HRESULT Shift(XCryptNumber* pOut, XCryptNumber a, uint32_t s, bool bLeft);

    XCryptNumberRepr* m_Repr;

    friend class XCryptNumberWriter;
};
