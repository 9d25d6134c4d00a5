/*
 * Applies, makes and checks RSA keys with XCryptNumber arithmetic, keeping no state between calls.
 * XRsaGenerate has GenerateFactor draw each prime from the caller's random source through
 * XRsaGeneratePrime, then derives the private numbers that XRsaPrivateApply computes with.
 * XRsaCheckPrivate tests those same relations on a finished key, once XRsaCheckPublic has passed
 * the public half. Generation puts the larger prime in m_PrimeP, and the private operation relies
 * on that order. A failing number operation ends its function through RSA_TRY with that
 * operation's own code.
 */
#include "xcrypt/XRsaKey.h"

#include <vector>

namespace
{
using N = XCryptNumber;

bool IsWord(const N& n, uint32_t v) { return n.GetLength() == 1 && n.GetData()[0] == v; }

N Word(uint32_t v)
{
    N n;
    n.SetWord(v);
    return n;
}

// Evaluates an operation and leaves the enclosing function on failure.
#define RSA_TRY(expr)                 \
    do {                              \
        HRESULT hr_ = (expr);         \
        if (XFAILED(hr_))             \
            return hr_;               \
    } while (0)
} // namespace

HRESULT XRsaPublicApply(const N& e, const N& n, const N& x, N* pOut) { return N::ModExp(pOut, x, e, n); }

// Works modulo p and q separately and joins the two residues. The result is built in t and stored
// last, so pOut may be the same number as x.
HRESULT XRsaPrivateApply(const XRsaPrivateKey& key, const N& x, N* pOut)
{
    const N &p = key.m_PrimeP, &q = key.m_PrimeQ;
    N cP, cQ, mP, mQ, t;
    RSA_TRY(N::Mod(&cP, x, p));
    RSA_TRY(N::Mod(&cQ, x, q));
    RSA_TRY(N::ModExp(&mP, cP, key.m_ExponentP, p));
    RSA_TRY(N::ModExp(&mQ, cQ, key.m_ExponentQ, q));
    if (mP.Compare(mQ) >= 0)
        RSA_TRY(N::Sub(&t, mP, mQ));
    else
    {
        // mQ < q < p, so the difference lies between 1 and p - 1, and p minus it is mP - mQ modulo
        // p without a negative number. With p = 11, q = 7, mP = 2 and mQ = 5 this gives 11 - 3 =
        // 8.
        RSA_TRY(N::Sub(&t, mQ, mP));
        RSA_TRY(N::Sub(&t, p, t));
    }
    // Continuing that example, the coefficient is 8 (7 * 8 = 56 = 5 * 11 + 1), 8 * 8 mod 11 is 9,
    // and 9 * 7 + 5 = 68, which leaves 2 modulo 11 and 5 modulo 7. The sum is at most (p - 1) * q
    // + q - 1, so it is below n without another reduction.
    RSA_TRY(N::ModMult(&t, t, key.m_Coefficient, p));
    RSA_TRY(N::Mult(&t, t, q));
    RSA_TRY(N::Add(&t, t, mQ));
    *pOut = t;
    return S_OK;
}

HRESULT XRsaGeneratePrime(XRandomFill pfnFill, void* pContext, const N& lo, const N& hi, uint32_t nStep, N* pPrime)
{
    RSA_TRY(hi.IsValid());
    RSA_TRY(lo.IsValid());
    if (nStep == 0 || lo.Compare(hi) > 0)
        return E_FAIL;

    // A random number as long as hi, trimmed so that a zero top word does not
    // make it an invalid number.
    const uint32_t nWords = hi.GetLength();
    std::vector<uint32_t> random(nWords);
    RSA_TRY(pfnFill(pContext, random.data(), nWords * 4));
    uint32_t nUsed = nWords;
    while (nUsed > 1 && random[nUsed - 1] == 0)
        --nUsed;
    N t;
    uint32_t* w = nullptr;
    RSA_TRY(N::Allocate(nUsed, &w, &t));
    for (uint32_t i = 0; i < nUsed; ++i)
        w[i] = random[i];
    std::fill(random.begin(), random.end(), 0u);

    N one = Word(1), step = Word(nStep), v, r;
    // The range holds hi - lo + 1 values; the draw modulo that count, plus lo, is a start within
    // [lo, hi].
    RSA_TRY(N::Sub(&v, hi, lo));
    RSA_TRY(N::Add(&v, v, one));
    RSA_TRY(N::Mod(&t, t, v));
    RSA_TRY(N::Add(&t, t, lo));
    // Rounding down to a multiple of nStep and adding 1 can leave the range at either end, hence
    // the two corrections below. With lo = 10, hi = 20 and nStep = 4, a start of 11 becomes 9 and
    // then 13, and a start of 20 becomes 21 and then 17.
    RSA_TRY(N::Mod(&r, t, step));
    RSA_TRY(N::Sub(&t, t, r));
    RSA_TRY(N::Add(&t, t, one));
    if (t.Compare(lo) < 0)
        RSA_TRY(N::Add(&t, t, step));
    if (t.Compare(hi) > 0)
        RSA_TRY(N::Sub(&t, t, step));

    // The bound is checked before each test, so a prime is never taken from
    // beyond hi (it would be one bit longer than asked for).
    for (;;)
    {
        if (t.Compare(hi) > 0)
            return E_FAIL;
        bool bPrime = false;
        RSA_TRY(N::IsProbablePrime(t, &bPrime));
        if (bPrime)
            break;
        RSA_TRY(N::Add(&t, t, step));
    }
    *pPrime = t;
    return S_OK;
}

namespace
{
// A prime of nBits bits with its top two bits set and p - 1 coprime with e.
HRESULT GenerateFactor(uint32_t nBits, const N& e, XRandomFill pfnFill, void* pContext, N* pPrime)
{
    // The bounds are 3 * 2^(nBits - 2) and 2^nBits - 1, for 16 bits 0xC000 and 0xFFFF. Two factors
    // of at least three quarters of their power of two multiply to at least 9/16 of the combined
    // one, so the modulus has exactly the sum of their bit lengths.
    N lo, hi, t, pm1, g;
    RSA_TRY(lo.SetPowerOfTwo(nBits - 1));
    RSA_TRY(t.SetPowerOfTwo(nBits - 2));
    RSA_TRY(N::Add(&lo, lo, t));
    RSA_TRY(hi.SetPowerOfTwo(nBits));
    RSA_TRY(N::Sub(&hi, hi, Word(1)));
    for (;;)
    {
        RSA_TRY(XRsaGeneratePrime(pfnFill, pContext, lo, hi, 2, &t));
        RSA_TRY(N::Sub(&pm1, t, Word(1)));
        // A common divisor would leave e without an inverse modulo phi, so such a prime is dropped
        // and a new one drawn. A search that runs past hi is not repeated: its E_FAIL ends the
        // generation.
        RSA_TRY(N::Gcd(&g, e, pm1));
        if (IsWord(g, 1))
            break;
    }
    *pPrime = t;
    return S_OK;
}
} // namespace

HRESULT XRsaGenerate(uint32_t nBits, XRandomFill pfnFill, void* pContext, XRsaPrivateKey* pKey, N* pPublicExponent)
{
    if (nBits < XRsaPrivateKey::kMinBits || nBits > XRsaPrivateKey::kMaxBits)
        return E_INVALIDARG;
    N e = Word(XRsaPrivateKey::kPublicExponent);
    // An odd size gives p the extra bit: 33 splits into 17 and 16.
    const uint32_t pBits = (nBits + 1) / 2, qBits = nBits - pBits;
    N p, q;
    RSA_TRY(GenerateFactor(pBits, e, pfnFill, pContext, &p));
    RSA_TRY(GenerateFactor(qBits, e, pfnFill, pContext, &q));
    int c = p.Compare(q);
    // Equal primes would make q zero modulo p, leaving no coefficient to compute.
    if (c == 0)
        return E_FAIL;
    if (c < 0)
        p.Swap(q);

    XRsaPrivateKey k;
    N pm1, qm1, phi, one = Word(1);
    RSA_TRY(N::Mult(&k.m_Modulus, p, q));
    RSA_TRY(N::ModInv(&k.m_Coefficient, q, p));
    RSA_TRY(N::Sub(&pm1, p, one));
    RSA_TRY(N::Sub(&qm1, q, one));
    RSA_TRY(N::Mult(&phi, pm1, qm1));
    // The inverse exists because GenerateFactor accepted only primes whose p - 1 shares no divisor
    // with e.
    RSA_TRY(N::ModInv(&k.m_Exponent, e, phi));
    RSA_TRY(N::Mod(&k.m_ExponentP, k.m_Exponent, pm1));
    RSA_TRY(N::Mod(&k.m_ExponentQ, k.m_Exponent, qm1));
    k.m_PrimeP = p;
    k.m_PrimeQ = q;
    *pKey = k;
    *pPublicExponent = e;
    return S_OK;
}

uint32_t XRsaBitLength(const N& x)
{
    const uint32_t* pWords = nullptr;
    uint32_t nWords = 0;
    x.GetWords(&pWords, &nWords);
    while (nWords && pWords[nWords - 1] == 0)
        --nWords;
    if (!nWords)
        return 0;
    // Full words below the top one count 32 bits each, and the loop adds the bits of the top word:
    // the single word 0x10001 gives 17, and the words {0, 1} give 33.
    uint32_t nBits = (nWords - 1) * 32;
    for (uint32_t w = pWords[nWords - 1]; w; w >>= 1)
        ++nBits;
    return nBits;
}

HRESULT XRsaCheckPublic(const N& e, const N& n)
{
    // Validity comes first because the parity tests below read word 0 directly.
    if (XFAILED(e.IsValid()) || XFAILED(n.IsValid()))
        return E_FAIL;
    if (XRsaBitLength(n) > XRsaPrivateKey::kMaxBits || XRsaBitLength(e) > XRsaPrivateKey::kMaxBits)
        return E_FAIL;
    if ((e.GetData()[0] & 1u) == 0 || (n.GetData()[0] & 1u) == 0 || e.Compare(Word(3)) < 0 || n.Compare(e) <= 0)
        return E_FAIL;
    return S_OK;
}

HRESULT XRsaCheckPrivate(const XRsaPrivateKey& key, const N& e, const N& n)
{
    const N* all[] = {&key.m_Exponent, &key.m_Modulus,   &key.m_PrimeP,     &key.m_PrimeQ,
                      &key.m_ExponentP, &key.m_ExponentQ, &key.m_Coefficient};
    for (const N* x : all)
        if (XFAILED(x->IsValid()))
            return E_FAIL;
    RSA_TRY(XRsaCheckPublic(e, n));
    const N &p = key.m_PrimeP, &q = key.m_PrimeQ;
    N one = Word(1), t, pm1, qm1;
    // With q above 2, both p - 1 and q - 1 exceed 1; modulo 1 each product would be 0 and could
    // never pass the tests for 1.
    if (q.Compare(Word(2)) <= 0 || p.Compare(q) <= 0 || key.m_Modulus.Compare(n) != 0)
        return E_FAIL;
    RSA_TRY(N::Mult(&t, p, q));
    if (t.Compare(n) != 0)
        return E_FAIL;
    // Testing the two moduli separately also accepts a d reduced modulo the least common multiple
    // of p - 1 and q - 1 instead of their product.
    RSA_TRY(N::Sub(&pm1, p, one));
    RSA_TRY(N::Sub(&qm1, q, one));
    // d inverts e modulo p - 1 and q - 1, and the CRT parts agree with d.
    RSA_TRY(N::ModMult(&t, e, key.m_Exponent, pm1));
    if (!IsWord(t, 1))
        return E_FAIL;
    RSA_TRY(N::ModMult(&t, e, key.m_Exponent, qm1));
    if (!IsWord(t, 1))
        return E_FAIL;
    RSA_TRY(N::Mod(&t, key.m_Exponent, pm1));
    if (t.Compare(key.m_ExponentP) != 0)
        return E_FAIL;
    RSA_TRY(N::Mod(&t, key.m_Exponent, qm1));
    if (t.Compare(key.m_ExponentQ) != 0)
        return E_FAIL;
    RSA_TRY(N::ModMult(&t, key.m_Coefficient, q, p));
    if (!IsWord(t, 1))
        return E_FAIL;
    return S_OK;
}
