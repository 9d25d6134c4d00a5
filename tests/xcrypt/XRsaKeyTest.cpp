/*
 * Generates RSA keys from repeatable bytes, builds one by hand from two small primes, and checks
 * that the public and private operations undo each other. The helpers at the top supply the byte
 * sources, measure bits and draw random values below a modulus. ExpectInverse joins them and runs
 * both orders of the two operations. The later tests turn to refused input: damaged or unset keys,
 * bad public pairs, prime ranges without a prime and sizes out of bounds.
 */
#include "xcrypt/XRsaKey.h"

#include <gtest/gtest.h>

#include "xbase/XRandom.h"
#include "xcrypt/NumberTestUtil.h"

namespace
{
using N = XCryptNumber;

// Deterministic bytes so a failing key can be reproduced.
HRESULT SeededFill(void* pContext, void* pDest, uint32_t nCount)
{
    // The context is the XRandom that the test passes in, so key bytes and trial values come from
    // one sequence. An extra draw anywhere changes the keys that follow.
    XRandom* r = static_cast<XRandom*>(pContext);
    uint8_t* p = static_cast<uint8_t*>(pDest);
    for (uint32_t i = 0; i < nCount; ++i)
        p[i] = static_cast<uint8_t>(r->GetUInt() >> 24);
    return S_OK;
}

HRESULT ZeroFill(void*, void* pDest, uint32_t nCount)
{
    std::memset(pDest, 0, nCount);
    return S_OK;
}

// Needs a nonzero n: with no words the index would run below the array, and __builtin_clz has no
// defined result for 0. For 65537 there is one word with 15 leading zeros, which gives 0 + 17 = 17
// bits.
uint32_t BitLength(const N& n)
{
    uint32_t top = n.GetData()[n.GetLength() - 1];
    return 32 * (n.GetLength() - 1) + (32 - __builtin_clz(top));
}

bool Bit(const N& n, uint32_t k) { return (n.GetData()[k / 32] >> (k % 32)) & 1u; }

// Draws as many words as n has and reduces the result modulo n.
N RandomBelow(XRandom& r, const N& n)
{
    N x;
    uint32_t* w = nullptr;
    N::Allocate(n.GetLength(), &w, &x);
    for (uint32_t i = 0; i < n.GetLength(); ++i)
        w[i] = r.GetUInt();
    // A zero top word would leave the number with a length greater than its value needs, so it
    // becomes 1 before Mod sees it.
    if (w[n.GetLength() - 1] == 0)
        w[n.GetLength() - 1] = 1;
    N::Mod(&x, x, n);
    return x;
}

// Public after private and private after public give x back.
void ExpectInverse(const XRsaPrivateKey& key, const N& e, XRandom& r, int nTrials)
{
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    for (int i = 0; i < nTrials; ++i)
    {
        N x = RandomBelow(r, key.m_Modulus), y, z;
        ASSERT_EQ(XRsaPublicApply(e, key.m_Modulus, x, &y), S_OK);
        ASSERT_EQ(XRsaPrivateApply(key, y, &z), S_OK);
        EXPECT_EQ(z.Compare(x), 0) << NumberToHex(x);
        ASSERT_EQ(XRsaPrivateApply(key, x, &y), S_OK);
        ASSERT_EQ(XRsaPublicApply(e, key.m_Modulus, y, &z), S_OK);
        EXPECT_EQ(z.Compare(x), 0) << NumberToHex(x);
    }
}
} // namespace

TEST(XRsaKey, GeneratedKeysOfSeveralSizesInvertEachOther)
{
    XRandom r(2026);
    // 255 covers an odd size, where the two primes differ in length.
    for (uint32_t bits : {XRsaPrivateKey::kDefaultBits, 64u, 255u, 1024u})
    {
        XRsaPrivateKey key;
        N e;
        ASSERT_EQ(XRsaGenerate(bits, &SeededFill, &r, &key, &e), S_OK) << bits;
        EXPECT_EQ(NumberToHex(e), "10001");
        // The odd bit goes to p: 255 bits give a p of 128 and a q of 127 bits.
        const uint32_t pBits = (bits + 1) / 2, qBits = bits - pBits;
        EXPECT_EQ(BitLength(key.m_PrimeP), pBits);
        EXPECT_EQ(BitLength(key.m_PrimeQ), qBits);
        // With the two highest bits set, each prime is at least 3/4 of its power of two. The
        // product is then at least 9/16 of 2^bits, above one half, which is why the modulus has
        // exactly the requested length.
        EXPECT_TRUE(Bit(key.m_PrimeP, pBits - 2));
        EXPECT_TRUE(Bit(key.m_PrimeQ, qBits - 2));
        EXPECT_GT(key.m_PrimeP.Compare(key.m_PrimeQ), 0);
        EXPECT_EQ(BitLength(key.m_Modulus), bits);

        // e d = 1 modulo (p - 1)(q - 1), and every stored part agrees.
        N one, pm1, qm1, phi, t;
        one.SetWord(1);
        N::Sub(&pm1, key.m_PrimeP, one);
        N::Sub(&qm1, key.m_PrimeQ, one);
        N::Mult(&phi, pm1, qm1);
        ASSERT_EQ(N::ModMult(&t, e, key.m_Exponent, phi), S_OK);
        EXPECT_EQ(NumberToHex(t), "1");
        EXPECT_EQ(XRsaCheckPrivate(key, e, key.m_Modulus), S_OK);

        ExpectInverse(key, e, r, 5);
    }
    N::FreeCache();
}

TEST(XRsaKey, HandMadeKeyAndInputsAboveTheModulus)
{
    // p = 1000003 > q = 999983, both with p - 1 and q - 1 coprime to 65537.
    XRsaPrivateKey key;
    // Each prime fits in one word, while the modulus 999985999949 needs two.
    N e = NumberFromWord(65537);
    key.m_PrimeP = NumberFromWord(1000003);
    key.m_PrimeQ = NumberFromWord(999983);
    N one = NumberFromWord(1), pm1, qm1, phi;
    N::Mult(&key.m_Modulus, key.m_PrimeP, key.m_PrimeQ);
    N::Sub(&pm1, key.m_PrimeP, one);
    N::Sub(&qm1, key.m_PrimeQ, one);
    N::Mult(&phi, pm1, qm1);
    ASSERT_EQ(N::ModInv(&key.m_Exponent, e, phi), S_OK);
    // The reduced exponents and the inverse of q modulo p are the parts that the Chinese remainder
    // method needs. They depend on m_Exponent, so it has to be computed first.
    N::Mod(&key.m_ExponentP, key.m_Exponent, pm1);
    N::Mod(&key.m_ExponentQ, key.m_Exponent, qm1);
    ASSERT_EQ(N::ModInv(&key.m_Coefficient, key.m_PrimeQ, key.m_PrimeP), S_OK);
    ASSERT_EQ(XRsaCheckPrivate(key, e, key.m_Modulus), S_OK);

    XRandom r(7);
    ExpectInverse(key, e, r, 20);

    // x at or above n still gives x^d mod n.
    for (const char* hex : {"e8d4a51000", "ffffffffffffffffffff", "e8d4cf5f9d"})
    {
        // The first value is 10^12, which is 14000051 above n. The plain ModExp with the full
        // exponent serves as the reference for the result from the key's parts.
        N x = NumberFromHex(hex), viaCrt, direct;
        ASSERT_EQ(XRsaPrivateApply(key, x, &viaCrt), S_OK);
        ASSERT_EQ(N::ModExp(&direct, x, key.m_Exponent, key.m_Modulus), S_OK);
        EXPECT_EQ(NumberToHex(viaCrt), NumberToHex(direct)) << hex;
    }

    // Damaged keys fail the checks.
    struct Damage { const char* what; N XRsaPrivateKey::*field; uint32_t value; } damages[] = {
        {"d", &XRsaPrivateKey::m_Exponent, 12345}, {"p", &XRsaPrivateKey::m_PrimeP, 1000033},
        {"dP", &XRsaPrivateKey::m_ExponentP, 3},    {"coefficient", &XRsaPrivateKey::m_Coefficient, 2},
    };
    for (const Damage& d : damages)
    {
        // Each round starts from a fresh copy, so a refusal is due to the one field replaced.
        XRsaPrivateKey bad = key;
        bad.*(d.field) = NumberFromWord(d.value);
        EXPECT_EQ(XRsaCheckPrivate(bad, e, key.m_Modulus), E_FAIL) << d.what;
    }
    // The key itself is intact here, but its exponent was made for 65537 and does not invert 3.
    EXPECT_EQ(XRsaCheckPrivate(key, NumberFromWord(3), key.m_Modulus), E_FAIL);
    XRsaPrivateKey unset;
    EXPECT_EQ(XRsaCheckPrivate(unset, e, key.m_Modulus), E_FAIL);
    N out;
    EXPECT_EQ(XRsaPrivateApply(unset, NumberFromWord(5), &out), E_FAIL);
    EXPECT_EQ(XRsaPublicApply(N(), N(), NumberFromWord(5), &out), E_FAIL);

    // The first pair is accepted. The others show one reason for refusal each: an even modulus, an
    // even exponent, the exponent 1, and an exponent that is not below the modulus.
    struct PubCase { uint32_t e, n; HRESULT expect; } pubs[] = {
        {65537, 1000000007, S_OK}, {65537, 1000000008, E_FAIL}, {65536, 1000000007, E_FAIL},
        {1, 1000000007, E_FAIL},   {65537, 65537, E_FAIL},
    };
    for (const PubCase& c : pubs)
        EXPECT_EQ(XRsaCheckPublic(NumberFromWord(c.e), NumberFromWord(c.n)), c.expect) << c.e << " " << c.n;
    EXPECT_EQ(XRsaCheckPublic(N(), NumberFromWord(7)), E_FAIL);
}

TEST(XRsaKey, PrimeSearchStaysWithinItsBounds)
{
    XRandom r(1);
    N p;
    // [14, 16]: the only candidate congruent to 1 mod 2 is 15, and the next
    // one (17, a prime) lies beyond the bound.
    EXPECT_EQ(XRsaGeneratePrime(&SeededFill, &r, NumberFromWord(14), NumberFromWord(16), 2, &p), E_FAIL);

    // The five values accepted below are all the primes from 90 to 110; the seed decides which one
    // comes out.
    ASSERT_EQ(XRsaGeneratePrime(&SeededFill, &r, NumberFromWord(90), NumberFromWord(110), 2, &p), S_OK);
    uint32_t v = p.GetData()[0];
    EXPECT_TRUE(v == 97 || v == 101 || v == 103 || v == 107 || v == 109) << v;

    // Random words with a zero top word still give a valid candidate.
    N lo, hi;
    lo.SetPowerOfTwo(60);
    hi.SetPowerOfTwo(61);
    // ZeroFill ignores its context, so null will do. 2^60 takes two words, and the all-zero draw
    // lies below lo, so the search has to bring the candidate into the range itself.
    ASSERT_EQ(XRsaGeneratePrime(&ZeroFill, nullptr, lo, hi, 2, &p), S_OK);
    EXPECT_GE(p.Compare(lo), 0);
    EXPECT_LE(p.Compare(hi), 0);

    XRsaPrivateKey key;
    N e;
    EXPECT_EQ(XRsaGenerate(16, &SeededFill, &r, &key, &e), E_INVALIDARG);
    EXPECT_EQ(XRsaGenerate(XRsaPrivateKey::kMaxBits + 1, &SeededFill, &r, &key, &e), E_INVALIDARG);
}
