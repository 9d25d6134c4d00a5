/*
 * Does unsigned multi-word arithmetic for RSA keys on reference-counted arrays of 32-bit words,
 * least significant first. Copies share one representation, and the arithmetic takes its operands
 * by value, so an operand keeps its words alive even when the result goes to the same variable.
 * XCryptNumberWriter supplies the result words and trims them afterwards. ModExp, ModInv, Gcd and
 * the prime test are built on Mult and DivMod. Failures come back as HRESULTs, and released
 * representations go to a locked cache for reuse.
 */
#include "xcrypt/XCryptNumber.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "xbase/IXStream.h"
#include "xbase/XDebug.h"

namespace
{
// Freed representations kept for reuse, shared by every thread that does
// key work (the session sockets draw and use keys on the platform's worker
// thread while the main thread may decipher content): the list is only
// touched under this lock, held for one push, search or sweep.
XCryptNumberRepr* g_pCache = nullptr;
std::atomic_flag g_CacheLock = ATOMIC_FLAG_INIT;

// Holds the lock for the life of the object. It is not recursive, so no XCryptNumber may lose its
// last reference while one is held: the destructor takes the same lock.
struct CacheLock
{
    CacheLock()
    {
        while (g_CacheLock.test_and_set(std::memory_order_acquire))
            g_CacheLock.wait(true, std::memory_order_relaxed);
    }
    ~CacheLock()
    {
        g_CacheLock.clear(std::memory_order_release);
        g_CacheLock.notify_one();
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
};

// A usable number has at least one reference, a zero word stored just past its length and no
// leading zero word. Zero itself is one word of 0; a length of 0 is not valid.
bool ReprValid(const XCryptNumberRepr* r)
{
    if (!r || r->m_Refs == 0 || r->m_Length >= r->m_Malloc || r->m_pWords[r->m_Length] != 0)
        return false;
    return r->m_Length == 1 || (r->m_Length > 1 && r->m_pWords[r->m_Length - 1] != 0);
}

inline int CompareWords(const uint32_t* a, const uint32_t* b, uint32_t n)
{
    for (uint32_t i = n; i-- > 0;)
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    return 0;
}

// a[0..n) -= b[0..nb) for nb <= n; returns the borrow out of the top.
inline uint32_t SubInPlace(uint32_t* a, uint32_t n, const uint32_t* b, uint32_t nb)
{
    uint32_t borrow = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The 64-bit difference wraps when it goes below zero, which sets bit 63: 0 - 1 leaves the
        // word 0xFFFFFFFF and a borrow of 1. From word nb upwards only the borrow is taken off.
        uint64_t d = uint64_t(a[i]) - (i < nb ? b[i] : 0u) - borrow;
        a[i] = static_cast<uint32_t>(d);
        borrow = static_cast<uint32_t>(d >> 63);
    }
    return borrow;
}

inline int LeadingZeros(uint32_t w) { return w ? __builtin_clz(w) : 32; }
} // namespace

// --- Representation handling ------------------------------------------------

XCryptNumber::XCryptNumber(const XCryptNumber& other) : m_Repr(other.m_Repr)
{
    if (m_Repr)
    {
        ++m_Repr->m_Refs;
        QOR_ASSERT(m_Repr->m_Refs > 0);
    }
}

XCryptNumber& XCryptNumber::operator=(const XCryptNumber& other)
{
    // The copy takes its reference before the old one is dropped, so assigning a number to itself
    // keeps its words.
    XCryptNumber copy(other);
    Swap(copy);
    return *this;
}

XCryptNumber& XCryptNumber::operator=(XCryptNumber&& other) noexcept
{
    if (this != &other)
    {
        XCryptNumber gone(static_cast<XCryptNumber&&>(*this));
        Swap(other);
    }
    return *this;
}

XCryptNumber::~XCryptNumber()
{
    if (!m_Repr)
        return;
    QOR_ASSERT(m_Repr->m_Refs > 0);
    if (m_Repr->m_Refs == 0 || --m_Repr->m_Refs != 0)
        return;
    // Cleared before caching: key material must not linger in freed words.
    std::memset(m_Repr->m_pWords, 0, sizeof(uint32_t) * m_Repr->m_Malloc);
    CacheLock lock;
    m_Repr->m_pNextFree = g_pCache;
    g_pCache = m_Repr;
}

HRESULT XCryptNumber::Allocate(uint32_t n, uint32_t** ppWords, XCryptNumber* pOut)
{
    if (n >= 0x3FFFFFF0u)
        return E_FAIL;
    const uint32_t nMalloc = n + 1;
    XCryptNumberRepr* r = nullptr;
    {
        CacheLock lock;
        for (XCryptNumberRepr** pp = &g_pCache; *pp; pp = &(*pp)->m_pNextFree)
            if ((*pp)->m_Malloc == nMalloc)
            {
                r = *pp;
                *pp = r->m_pNextFree;
                break;
            }
    }
    if (!r)
    {
        r = static_cast<XCryptNumberRepr*>(std::malloc(sizeof(XCryptNumberRepr) + sizeof(uint32_t) * size_t(nMalloc)));
        if (!r)
            return E_FAIL;
        r->m_Malloc = nMalloc;
    }
    r->m_Refs = 0;
    r->m_pWords = reinterpret_cast<uint32_t*>(r + 1);
    r->m_Length = n;
    // Only the word past the end is set here. The other words of a fresh block are undefined, so
    // the caller must write all n of them.
    r->m_pWords[n] = 0;
    if (ppWords)
        *ppWords = r->m_pWords;
    // The old value of pOut leaves with holder, whose destructor may take the cache lock; the lock
    // above has been let go by then.
    XCryptNumber holder;
    holder.m_Repr = r;
    r->m_Refs = 1;
    pOut->Swap(holder);
    return S_OK;
}

void XCryptNumber::FreeCache()
{
    CacheLock lock;
    while (g_pCache)
    {
        XCryptNumberRepr* next = g_pCache->m_pNextFree;
        std::free(g_pCache);
        g_pCache = next;
    }
}

HRESULT XCryptNumber::IsValid() const { return ReprValid(m_Repr) ? S_OK : E_FAIL; }

int XCryptNumber::Compare(const XCryptNumber& other) const
{
    uint32_t la = GetLength(), lb = other.GetLength();
    // Without leading zero words, the longer number is the larger.
    if (la != lb)
        return la > lb ? 1 : -1;
    return la ? CompareWords(GetData(), other.GetData(), la) : 0;
}

// Output handling shared by every operation: the words to write a result of
// up to nWords into, in place when the output alone holds a long enough
// representation, and the trimming of leading zero words afterwards.
class XCryptNumberWriter
{
public:
    static uint32_t* Prepare(XCryptNumber* pOut, uint32_t nWords)
    {
        XCryptNumberRepr* r = pOut->m_Repr;
        // A count of 1 means that no operand shares these words, since an operand copied from the
        // same variable would hold a second reference. One word beyond nWords must exist for the
        // closing zero. The words keep their old contents, so callers clear them where they
        // accumulate.
        if (r && r->m_Refs == 1 && r->m_Length >= nWords && r->m_Malloc > nWords)
        {
            r->m_Length = nWords;
            return r->m_pWords;
        }
        uint32_t* pWords = nullptr;
        if (XFAILED(XCryptNumber::Allocate(nWords, &pWords, pOut)))
            return nullptr;
        return pWords;
    }

    static HRESULT Finish(XCryptNumber* pOut)
    {
        XCryptNumberRepr* r = pOut->m_Repr;
        // Stops at one word so that zero keeps its single 0 word.
        while (r->m_Length > 1 && r->m_pWords[r->m_Length - 1] == 0)
            --r->m_Length;
        r->m_pWords[r->m_Length] = 0;
        return pOut->IsValid();
    }

    static HRESULT Copy(XCryptNumber* pOut, const uint32_t* pWords, uint32_t n)
    {
        uint32_t* w = Prepare(pOut, n);
        if (!w)
            return E_FAIL;
        std::memmove(w, pWords, sizeof(uint32_t) * n);
        return Finish(pOut);
    }
};

using W = XCryptNumberWriter;

HRESULT XCryptNumber::SetWord(uint32_t uValue)
{
    uint32_t* w = W::Prepare(this, 1);
    if (!w)
        return E_FAIL;
    w[0] = uValue;
    return W::Finish(this);
}

HRESULT XCryptNumber::SetPowerOfTwo(uint32_t k)
{
    // k = 40 needs two words and sets bit 8 of word 1.
    const uint32_t n = k / 32 + 1;
    uint32_t* w = W::Prepare(this, n);
    if (!w)
        return E_FAIL;
    std::memset(w, 0, sizeof(uint32_t) * n);
    w[k / 32] = 1u << (k % 32);
    return W::Finish(this);
}

// --- Arithmetic -------------------------------------------------------------

HRESULT XCryptNumber::Add(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b)
{
    if (!ReprValid(a.m_Repr) || !ReprValid(b.m_Repr))
        return E_FAIL;
    if (a.GetLength() < b.GetLength())
        a.Swap(b);
    const uint32_t la = a.GetLength(), lb = b.GetLength();
    // One extra word takes the final carry: 0xFFFFFFFF + 1 gives the words 0 and 1. Finish drops
    // that word when it is 0.
    uint32_t* w = W::Prepare(pOut, la + 1);
    if (!w)
        return E_FAIL;
    const uint32_t *pa = a.GetData(), *pb = b.GetData();
    uint64_t carry = 0;
    for (uint32_t i = 0; i < la; ++i)
    {
        carry += uint64_t(pa[i]) + (i < lb ? pb[i] : 0u);
        w[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    w[la] = static_cast<uint32_t>(carry);
    return W::Finish(pOut);
}

HRESULT XCryptNumber::Sub(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b)
{
    if (!ReprValid(a.m_Repr) || !ReprValid(b.m_Repr) || a.Compare(b) < 0)
        return E_FAIL;
    const uint32_t la = a.GetLength();
    const uint32_t* pa = a.GetData();
    uint32_t* w = W::Prepare(pOut, la);
    if (!w)
        return E_FAIL;
    std::memmove(w, pa, sizeof(uint32_t) * la);
    uint32_t Borrow = SubInPlace(w, la, b.GetData(), b.GetLength());
    QOR_ASSERT(Borrow == 0);
    return W::Finish(pOut);
}

HRESULT XCryptNumber::Mult(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b)
{
    if (!ReprValid(a.m_Repr) || !ReprValid(b.m_Repr))
        return E_FAIL;
    const uint32_t la = a.GetLength(), lb = b.GetLength();
    uint32_t* w = W::Prepare(pOut, la + lb);
    if (!w)
        return E_FAIL;
    // Each row is added into w, so it must start at zero.
    std::memset(w, 0, sizeof(uint32_t) * (la + lb));
    const uint32_t *pa = a.GetData(), *pb = b.GetData();
    for (uint32_t i = 0; i < la; ++i)
    {
        uint64_t carry = 0;
        const uint64_t ai = pa[i];
        for (uint32_t j = 0; j < lb; ++j)
        {
            // This cannot overflow 64 bits: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
            carry += ai * pb[j] + w[i + j];
            w[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        // Earlier rows have not reached this word, so it is assigned, not added to.
        w[i + lb] = static_cast<uint32_t>(carry);
    }
    return W::Finish(pOut);
}

// Shifts by less than a word; a left shift may need one more word.
HRESULT XCryptNumber::Shift(XCryptNumber* pOut, XCryptNumber a, uint32_t s, bool bLeft)
{
    if (!ReprValid(a.m_Repr) || s >= 32)
        return E_FAIL;
    if (s == 0)
    {
        *pOut = a;
        return S_OK;
    }
    const uint32_t la = a.GetLength();
    const uint32_t* pa = a.GetData();
    uint32_t* w = W::Prepare(pOut, bLeft ? la + 1 : la);
    if (!w)
        return E_FAIL;
    if (bLeft)
    {
        uint32_t carry = 0;
        for (uint32_t i = 0; i < la; ++i)
        {
            // Bits pushed out of one word enter the next: 0x80000001 shifted left by 1 gives the
            // words 2 and 1.
            w[i] = (pa[i] << s) | carry;
            carry = pa[i] >> (32 - s);
        }
        w[la] = carry;
    }
    else
    {
        for (uint32_t i = 0; i < la; ++i)
            w[i] = (pa[i] >> s) | (i + 1 < la ? pa[i + 1] << (32 - s) : 0u);
    }
    return W::Finish(pOut);
}

HRESULT XCryptNumber::DivMod(XCryptNumber* pQuot, XCryptNumber* pRem, XCryptNumber a, XCryptNumber b)
{
    if (!ReprValid(a.m_Repr) || !ReprValid(b.m_Repr))
        return E_FAIL;
    const uint32_t la = a.GetLength(), n = b.GetLength();
    const uint32_t* pb = b.GetData();
    if (n == 1 && pb[0] == 0)
        return E_FAIL;
    // 5 / 7 ends here with quotient 0 and remainder 5. Below this point la >= n holds, which la -
    // n + 1 relies on.
    if (a.Compare(b) < 0)
    {
        XCryptNumber r = a;
        if (XFAILED(pQuot->SetWord(0)))
            return E_FAIL;
        *pRem = r;
        return S_OK;
    }

    // Normalise so the divisor's top bit is set; then each quotient word is
    // estimated from below and corrected upwards.
    const int s = LeadingZeros(pb[n - 1]);
    uint32_t *A = nullptr, *B = nullptr;
    XCryptNumber Acopy, Bcopy;
    // The dividend copy has one extra word for the bits that the shift moves out of its top.
    // Working copies are needed because the division overwrites A, while the words of a may be
    // shared with other numbers.
    if (XFAILED(Allocate(la + 1, &A, &Acopy)) || XFAILED(Allocate(n, &B, &Bcopy)))
        return E_FAIL;
    QOR_ASSERT(Acopy.m_Repr != a.m_Repr);
    const uint32_t* pa = a.GetData();
    for (uint32_t i = 0; i <= la; ++i)
    {
        uint32_t lo = i < la ? pa[i] : 0u, below = i > 0 ? pa[i - 1] : 0u;
        // s = 0 is kept apart, as a shift by 32 is undefined. For a divisor of 3, s is 30 and B
        // becomes 0xC0000000.
        A[i] = s ? (lo << s) | (below >> (32 - s)) : lo;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t below = i > 0 ? pb[i - 1] : 0u;
        B[i] = s ? (pb[i] << s) | (below >> (32 - s)) : pb[i];
    }

    XCryptNumber quot;
    uint32_t* Q = nullptr;
    if (XFAILED(Allocate(la, &Q, &quot)))
        return E_FAIL;
    // Only the lowest la - n + 1 words receive digits; the rest have to read as 0 until Finish
    // trims them.
    std::memset(Q, 0, sizeof(uint32_t) * la);

    const uint32_t t = B[n - 1];
    // Long division in base 2^32, top digit first. Before each step the window is less than B *
    // 2^32, and what is left in it afterwards is less than B.
    for (uint32_t i = la - n + 1; i-- > 0;)
    {
        uint32_t* win = A + i; // n + 1 words, top word win[n]
        // The window's top words over the divisor's top words plus one: never
        // more than the true digit, and with two divisor words at most one or
        // two short of it. One divisor word divides exactly.
        QOR_ASSERT(win[n] <= t); // the digit fits in one word
        uint64_t q;
        if (n == 1)
            q = ((uint64_t(win[1]) << 32) | win[0]) / t;
        else
        {
            using U128 = unsigned __int128;
            U128 top = (U128(win[n]) << 64) | (U128(win[n - 1]) << 32) | win[n - 2];
            U128 div = ((U128(t) << 32) | B[n - 2]) + 1;
            q = static_cast<uint64_t>(top / div);
        }
        if (q)
        {
            // win -= q * B
            uint64_t carry = 0;
            uint32_t borrow = 0;
            for (uint32_t j = 0; j <= n; ++j)
            {
                uint64_t prod = (j < n ? q * B[j] : 0u) + carry;
                carry = prod >> 32;
                uint64_t d = uint64_t(win[j]) - static_cast<uint32_t>(prod) - borrow;
                win[j] = static_cast<uint32_t>(d);
                borrow = static_cast<uint32_t>(d >> 63);
            }
        }
        // Each pass takes one more B off, until the window's top word is 0 and the rest is less
        // than B.
        while (win[n] != 0 || CompareWords(win, B, n) >= 0)
        {
            SubInPlace(win, n + 1, B, n);
            ++q;
        }
        Q[i] = static_cast<uint32_t>(q);
    }

    XCryptNumber rem;
    uint32_t* R = nullptr;
    if (XFAILED(Allocate(n, &R, &rem)))
        return E_FAIL;
    // Undoes the normalising shift. A[n] exists because A has la + 1 words, and it is 0 here after
    // the last correction.
    for (uint32_t i = 0; i < n; ++i)
        R[i] = s ? (A[i] >> s) | (A[i + 1] << (32 - s)) : A[i];
    // The outputs change only after this check, so a failed allocation in the long division leaves
    // them as they were.
    if (XFAILED(W::Finish(&quot)) || XFAILED(W::Finish(&rem)))
        return E_FAIL;
    *pQuot = static_cast<XCryptNumber&&>(quot);
    *pRem = static_cast<XCryptNumber&&>(rem);
    return S_OK;
}

HRESULT XCryptNumber::Div(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b)
{
    XCryptNumber r;
    return DivMod(pOut, &r, a, b);
}

HRESULT XCryptNumber::Mod(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b)
{
    XCryptNumber q;
    return DivMod(&q, pOut, a, b);
}

HRESULT XCryptNumber::ModMult(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b, XCryptNumber m)
{
    if (!ReprValid(m.m_Repr))
        return E_FAIL;
    XCryptNumber t;
    // The full product is formed before it is reduced, so a and b need not be less than m. A
    // modulus of 0 fails in DivMod.
    HRESULT hr = Mult(&t, a, b);
    if (XFAILED(hr))
        return hr;
    return Mod(pOut, t, m);
}

HRESULT XCryptNumber::ModExp(XCryptNumber* pOut, XCryptNumber b, XCryptNumber e, XCryptNumber m)
{
    if (!ReprValid(b.m_Repr) || !ReprValid(e.m_Repr) || !ReprValid(m.m_Repr))
        return E_FAIL;
    XCryptNumber one;
    if (XFAILED(one.SetWord(1)))
        return E_FAIL;
    const uint32_t le = e.GetLength();
    const uint32_t* pe = e.GetData();
    if (le == 1 && pe[0] == 0)
        return Mod(pOut, one, m); // b^0 = 1 (0 modulo 1)

    // Two exponent bits at a time from the top, with b, b^2 and b^3 ready.
    XCryptNumber P[4];
    // Reducing b first keeps the table entries below m, and so each product in the loop to at most
    // twice the length of m. A modulus of 0 fails here.
    HRESULT hr = Mod(&P[1], b, m);
    if (XSUCCEEDED(hr))
        hr = ModMult(&P[2], P[1], P[1], m);
    if (XSUCCEEDED(hr))
        hr = ModMult(&P[3], P[2], P[1], m);
    if (XFAILED(hr))
        return hr;

    XCryptNumber t = one;
    bool bStarted = false;
    for (uint32_t wi = le; wi-- > 0;)
    {
        const uint32_t word = pe[wi];
        for (int shift = 30; shift >= 0; shift -= 2)
        {
            const uint32_t v = (word >> shift) & 3u;
            // Leading zero pairs are skipped, and the first non-zero pair loads t directly. e is
            // not 0 here, so such a pair exists.
            if (!bStarted)
            {
                if (v == 0)
                    continue;
                bStarted = true;
                t = P[v];
                continue;
            }
            // Two squarings move the exponent up by two bits, then P[v] adds the pair. For e = 13,
            // binary 11 01, t starts as b^3, becomes b^12, then b^13.
            if (XFAILED(hr = ModMult(&t, t, t, m)) || XFAILED(hr = ModMult(&t, t, t, m)))
                return hr;
            if (v && XFAILED(hr = ModMult(&t, t, P[v], m)))
                return hr;
        }
    }
    *pOut = t;
    return S_OK;
}

HRESULT XCryptNumber::Gcd(XCryptNumber* pOut, XCryptNumber a, XCryptNumber b)
{
    if (!ReprValid(a.m_Repr) || !ReprValid(b.m_Repr))
        return E_FAIL;
    XCryptNumber u = a, v = b, t;
    // Euclid's algorithm: 12 and 18 go through (18, 12) and (12, 6) to (6, 0), so the result is 6.
    // When b is 0 the loop does not run and the result is a.
    while (!(v.GetLength() == 1 && v.GetData()[0] == 0))
    {
        HRESULT hr = Mod(&t, u, v);
        if (XFAILED(hr))
            return hr;
        u = v;
        v = t;
    }
    *pOut = u;
    return S_OK;
}

HRESULT XCryptNumber::ModInv(XCryptNumber* pOut, XCryptNumber a, XCryptNumber m)
{
    if (!ReprValid(a.m_Repr) || !ReprValid(m.m_Repr))
        return E_FAIL;
    // Extended Euclid on non-negative numbers: the sign of x alternates.
    XCryptNumber x, y, g = a, h = m, q, r, t;
    if (XFAILED(x.SetWord(1)) || XFAILED(y.SetWord(0)))
        return E_FAIL;
    bool bNegative = false;
    // x and y hold magnitudes only: before each step x * a is congruent to g modulo m, or to -g
    // when bNegative is set. For a = 3 and m = 7 the loop ends with x = 2 and bNegative true, so
    // the result is 7 - 2 = 5, and 3 * 5 = 15 is 1 modulo 7.
    while (!(h.GetLength() == 1 && h.GetData()[0] == 0))
    {
        HRESULT hr = DivMod(&q, &r, g, h);
        if (XSUCCEEDED(hr))
            hr = Mult(&t, q, y);
        if (XSUCCEEDED(hr))
            hr = Add(&t, t, x);
        if (XFAILED(hr))
            return hr;
        x = y;
        y = t;
        g = h;
        h = r;
        bNegative = !bNegative;
    }
    // g is now gcd(a, m): without 1 there is no inverse.
    if (!(g.GetLength() == 1 && g.GetData()[0] == 1))
        return E_FAIL;
    HRESULT hr = Mod(&x, x, m);
    // Zero is left out because m - 0 would give m itself, which is not reduced; this happens for m
    // = 1.
    if (XSUCCEEDED(hr) && bNegative && !(x.GetLength() == 1 && x.GetData()[0] == 0))
        hr = Sub(&x, m, x);
    if (XFAILED(hr))
        return hr;
    *pOut = x;
    return S_OK;
}

HRESULT XCryptNumber::IsProbablePrime(XCryptNumber n, bool* pbPrime)
{
    if (!ReprValid(n.m_Repr))
        return E_FAIL;
    static const uint32_t kSmall[] = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41,
                                      43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};
    const uint32_t* pn = n.GetData();
    if (n.GetLength() == 1 && pn[0] < 2)
    {
        *pbPrime = false;
        return S_OK;
    }
    // Trial division first: it rejects most candidates cheaply.
    XCryptNumber p, r;
    for (uint32_t sp : kSmall)
    {
        // This must come before the remainder test, since a small prime divides itself.
        if (n.GetLength() == 1 && pn[0] == sp)
        {
            *pbPrime = true;
            return S_OK;
        }
        HRESULT hr = p.SetWord(sp);
        if (XSUCCEEDED(hr))
            hr = Mod(&r, n, p);
        if (XFAILED(hr))
            return hr;
        if (r.GetData()[0] == 0)
        {
            *pbPrime = false;
            return S_OK;
        }
    }

    // Miller-Rabin: n - 1 = d * 2^k with d odd. These twelve bases decide
    // every n below 3.3e24 exactly; above that a composite passes all of
    // them only by construction, never by chance.
    XCryptNumber one, nMinus1, d, x;
    HRESULT hr = one.SetWord(1);
    if (XSUCCEEDED(hr))
        hr = Sub(&nMinus1, n, one);
    if (XFAILED(hr))
        return hr;
    d = nMinus1;
    uint32_t k = 0;
    // n is odd and above 97 here, so n - 1 is even and not zero: k is at least 1 and the loop
    // ends. n = 101 gives d = 25 and k = 2.
    while ((d.GetData()[0] & 1u) == 0)
    {
        if (XFAILED(hr = ShiftRight(&d, d, 1)))
            return hr;
        ++k;
    }
    for (int i = 0; i < 12; ++i)
    {
        if (XFAILED(hr = p.SetWord(kSmall[i])) || XFAILED(hr = ModExp(&x, p, d, n)))
            return hr;
        if (x.Compare(one) == 0 || x.Compare(nMinus1) == 0)
            continue;
        bool bWitness = true;
        // x is squared up to k - 1 times in search of n - 1. If that never turns up, this base
        // proves n composite.
        for (uint32_t j = 1; j < k; ++j)
        {
            if (XFAILED(hr = ModMult(&x, x, x, n)))
                return hr;
            if (x.Compare(nMinus1) == 0)
            {
                bWitness = false;
                break;
            }
        }
        if (bWitness)
        {
            *pbPrime = false;
            return S_OK;
        }
    }
    *pbPrime = true;
    return S_OK;
}

// --- Stored form ------------------------------------------------------------

namespace
{
HRESULT WriteWord(IXSequentialStream* pStream, uint32_t v)
{
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return pStream->Write(bytes, 4, nullptr);
}

// A short read is a failure too: a truncated number must not be taken as
// one whose words happen to be what the buffer held.
HRESULT ReadWord(IXSequentialStream* pStream, uint32_t* pv)
{
    uint8_t bytes[4];
    uint32_t nRead = 0;
    HRESULT hr = pStream->Read(bytes, 4, &nRead);
    if (XFAILED(hr))
        return hr;
    if (nRead != 4)
        return E_FAIL;
    *pv = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
    return S_OK;
}
} // namespace

HRESULT XCryptNumber::Write(IXSequentialStream* pStream) const
{
    if (!pStream)
        return E_POINTER;
    const uint32_t n = GetLength();
    // The word count goes first, then the words from the least significant: 2^32 + 2 is stored as
    // the words 2, 2, 1, in 12 bytes.
    HRESULT hr = WriteWord(pStream, n);
    for (uint32_t i = 0; i < n && XSUCCEEDED(hr); ++i)
        hr = WriteWord(pStream, m_Repr->m_pWords[i]);
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT XCryptNumber::Read(IXSequentialStream* pStream)
{
    if (!pStream)
        return E_POINTER;
    uint32_t n = 0;
    HRESULT hr = ReadWord(pStream, &n);
    if (XFAILED(hr))
        return hr;
    // The count comes from outside: refuse what no key can need before
    // sizing anything by it.
    if (n == 0 || n > kMaxStreamWords)
        return E_FAIL;
    // The words go into a separate number that is swapped in only when all have arrived, so a
    // failed read keeps the old value.
    XCryptNumber number;
    uint32_t* w = nullptr;
    if (XFAILED(Allocate(n, &w, &number)))
        return E_OUTOFMEMORY;
    for (uint32_t i = 0; i < n; ++i)
        if (XFAILED(hr = ReadWord(pStream, &w[i])))
            return hr;
    Swap(number);
    return S_OK;
}
