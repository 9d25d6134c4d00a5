/*
 * Implements the copy-on-write string and the UTF-8 and hash helpers around it. Assign, Append and
 * AssignWide write in place when the block is unshared, large enough and not the static empty one;
 * otherwise they fill a new block from NewBlock. Assign, Append and Replace release the old block
 * only after copying, since their arguments may point into it. When no block can be had, the
 * string keeps its old text or falls back to the empty block, so its pointer is never null.
 * Lengths are in bytes; the UTF8 methods take character counts and turn them into byte offsets.
 */
#include "xbase/XString.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xbase/StandardWrappers.h"
#include "xbase/XUnit.h"

// Constant-initialised: strings made by other static initialisers find the
// empty block ready whatever the order.
XString::EmptyBlock XString::s_Empty = {{1, 0, 1}, {0, 0, 0, 0}};

namespace
{
// Lengths must stay below this, so that length + 1, the capacity with its terminator, still fits
// 32 bits.
constexpr uint64_t kMaxCapacity = 0xFFFFFFFFu;

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the first n characters of a text of nLength bytes.
uint32_t Utf8Offset(const char* psz, uint32_t nLength, uint32_t n)
{
    uint32_t uCount = 0;
    uint32_t i = 0;
    for (; i < nLength; ++i)
    {
        // The count rises only on a character's first byte, and the loop stops at the first byte
        // of character n + 1, so no character is split. For the bytes 61 C3 A9 62 and n = 2 the
        // count runs 1, 2, 2, 3 and the result is 3. With n characters or fewer the result is
        // nLength.
        if (!IsContinuation(static_cast<unsigned char>(psz[i])) && ++uCount > n)
            break;
    }
    return i;
}
} // namespace

void XString::FreeBlock(Header* pHeader)
{
    std::free(pHeader);
}

// nCapacity must exceed nLength, because the terminator is written here. The characters before it
// stay uninitialised until the caller fills them.
char* XString::NewBlock(uint32_t nLength, uint32_t nCapacity)
{
    static_assert(offsetof(EmptyBlock, szText) == sizeof(Header), "characters follow the header");
    void* pBlock = std::malloc(sizeof(Header) + static_cast<size_t>(nCapacity));
    QOR_ASSERT(pBlock && "XString could not allocate a character block");
    if (!pBlock)
        return nullptr;
    Header* h = static_cast<Header*>(pBlock);
    h->nRefs = 1;
    h->nLength = nLength;
    h->nCapacity = nCapacity;
    char* psz = reinterpret_cast<char*>(h + 1);
    psz[nLength] = 0;
    return psz;
}

void XString::CopyAtShareLimit()
{
    // A 16-bit count cannot take another holder: rather than wrap to 0 and
    // free a block still in use, this string gets a private copy.
    uint32_t nRefs = GetHeader()->nRefs;
    QOR_ASSERT(nRefs != 0xffff);
    const Header* h = GetHeader();
    char* psz = NewBlock(h->nLength, h->nLength + 1);
    if (psz)
        std::memcpy(psz, m_pszData, h->nLength);
    // The shared block's count is not lowered, because AddRef had not yet raised it for this
    // string.
    m_pszData = psz ? psz : EmptyData();
}

XString::XString(const char* pszText) : m_pszData(EmptyData())
{
    if (pszText && *pszText)
        Assign(pszText, static_cast<uint32_t>(std::strlen(pszText)));
}

XString::XString(const char* pszText, uint32_t nCount) : m_pszData(EmptyData())
{
    if (pszText && *pszText)
        Assign(pszText, nCount);
}

XString::XString(const char* pszBase, uint32_t nOffset, uint32_t nCount) : m_pszData(EmptyData())
{
    // The offset must lie within the text, as the character there is read. With "hello", 1, 3 the
    // result is "ell".
    if (pszBase && pszBase[nOffset])
        Assign(pszBase + nOffset, nCount);
}

XString::XString(int32_t nValue) : m_pszData(EmptyData())
{
    // The longest value, "-2147483648", has 11 characters, so 12 bytes hold it with its
    // terminator.
    char szBuffer[12];
    QorItoa(nValue, szBuffer);
    Assign(szBuffer, static_cast<uint32_t>(std::strlen(szBuffer)));
}

XString::XString(double dValue) : m_pszData(EmptyData())
{
    // "%f" of the largest double is 316 characters; infinities and NaN are
    // short. The buffer bounds the text whatever the value.
    char szBuffer[400];
    int n = std::snprintf(szBuffer, sizeof(szBuffer), "%f", dValue);
    if (n > 0)
        Assign(szBuffer, static_cast<uint32_t>(std::strlen(szBuffer)));
}

XString& XString::operator=(const XString& other)
{
    if (m_pszData != other.m_pszData)
    {
        // The source gains its reference before the old block loses ours.
        XString copy(other);
        // After the swap the local copy holds the old block, and its destructor drops that
        // reference.
        char* pOld = m_pszData;
        m_pszData = copy.m_pszData;
        copy.m_pszData = pOld;
    }
    return *this;
}

// Swaps instead of releasing: the other string takes the old block and gives it up when it is
// itself destroyed or assigned.
XString& XString::operator=(XString&& other) noexcept
{
    if (this != &other)
    {
        char* pOld = m_pszData;
        m_pszData = other.m_pszData;
        other.m_pszData = pOld;
    }
    return *this;
}

XString& XString::operator=(const char* pszText)
{
    if (!pszText || !*pszText)
    {
        Release();
        m_pszData = EmptyData();
    }
    else
        Assign(pszText, static_cast<uint32_t>(std::strlen(pszText)));
    return *this;
}

// Copies exactly nCount bytes without looking for a terminator, so that many must be readable. A
// failed allocation leaves the string empty, while a text that is too long leaves it unchanged.
void XString::Assign(const char* pszText, uint32_t nCount)
{
    if (!pszText)
        nCount = 0;
    Header* h = GetHeader();
    // The sum is taken in 64 bits: in 32 bits a count of 0xFFFFFFFF would wrap to 0 and seem to
    // fit. The static empty block also has a reference count of 1, so the pointer test is what
    // guards it from being written.
    if (m_pszData != EmptyData() && h->nRefs == 1 && h->nCapacity >= static_cast<uint64_t>(nCount) + 1)
    {
        // The text may be part of this very string.
        std::memmove(m_pszData, pszText, nCount);
        m_pszData[nCount] = 0;
        h->nLength = nCount;
        return;
    }
    if (nCount >= kMaxCapacity)
    {
        QOR_ASSERT(nCount < 0xFFFFFFFFu && "XString text too long");
        return;
    }
    char* psz = NewBlock(nCount, nCount + 1);
    if (psz && nCount)
        std::memcpy(psz, pszText, nCount);
    // The old block goes only now: the text may have come from it.
    Release();
    m_pszData = psz ? psz : EmptyData();
}

void XString::AssignLeft(const XString& source, uint32_t n)
{
    uint32_t nLen = source.GetLength();
    Assign(source.m_pszData, n < nLen ? n : nLen);
}

void XString::AssignRight(const XString& source, uint32_t n)
{
    uint32_t nLen = source.GetLength();
    // Clamped first, so that nLen - n cannot wrap. For "hello" and n = 2 the copy starts at offset
    // 3.
    if (n > nLen)
        n = nLen;
    Assign(source.m_pszData + (nLen - n), n);
}

void XString::AssignLeftUTF8(const XString& source, uint32_t n)
{
    Assign(source.m_pszData, Utf8Offset(source.m_pszData, source.GetLength(), n));
}

void XString::AssignRightUTF8(const XString& source, uint32_t n)
{
    // Walk back from the last byte until n characters have been counted.
    uint32_t nLen = source.GetLength();
    uint32_t uStart = nLen;
    uint32_t uCount = 0;
    // A character is counted when its first byte is reached, so uStart ends on a character
    // boundary. For the bytes 61 C3 A9 62 and n = 2, uStart goes 3, 2, 1 and three bytes are
    // copied.
    while (uStart > 0 && uCount < n)
    {
        --uStart;
        if (!IsContinuation(static_cast<unsigned char>(source.m_pszData[uStart])))
            ++uCount;
    }
    Assign(source.m_pszData + uStart, nLen - uStart);
}

const char* XString::AssignWide(const char16_t* pszWide)
{
    uint64_t n = 0;
    uint32_t uUnits = 0;
    // Adds up the UTF-8 size with the same limits as QorUTF8Encode; if the two differed, the
    // writes below would not match the block's size. Units are taken singly, so each half of a
    // surrogate pair counts 3 bytes. The units 00E9 20AC give 2 + 3 = 5.
    if (pszWide)
        for (; pszWide[uUnits]; ++uUnits)
            n += pszWide[uUnits] <= 0x7F ? 1 : pszWide[uUnits] <= 0x7FF ? 2 : 3;
    if (n == 0)
    {
        Release();
        m_pszData = EmptyData();
        return m_pszData;
    }
    if (n >= kMaxCapacity)
    {
        QOR_ASSERT(n < 0xFFFFFFFFu && "XString text too long");
        return m_pszData;
    }
    // This nLen includes the terminator, hence the - 1 wherever the text length is meant.
    uint32_t nLen = static_cast<uint32_t>(n) + 1;
    Header* h = GetHeader();
    char* psz;
    if (m_pszData != EmptyData() && h->nRefs == 1 && h->nCapacity >= nLen)
    {
        psz = m_pszData;
        h->nLength = nLen - 1;
    }
    else
    {
        psz = NewBlock(nLen - 1, nLen);
        Release();
        m_pszData = psz ? psz : EmptyData();
        if (!psz)
            return m_pszData;
    }
    uint32_t uUTF8Pos = 0;
    for (uint32_t i = 0; i < uUnits; ++i)
    {
        uint32_t nBytes = 0;
        // Each call also writes a NUL behind its bytes, which the next call overwrites. The last
        // one lands on the terminator's place, still inside the block.
        QorUTF8Encode(pszWide[i], psz + uUTF8Pos, &nBytes);
        uUTF8Pos += nBytes;
    }
    QOR_ASSERT(uUTF8Pos == nLen - 1);
    psz[nLen - 1] = 0;
    return m_pszData;
}

void XString::Format(const char* pszFormat, ...)
{
    char szBuffer[1024];
    va_list args;
    va_start(args, pszFormat);
    // The text is built in a stack buffer before the old block is touched, so an argument may be
    // this string's own text.
    int nLength = QorVsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    QOR_ASSERT(nLength >= 0);
    if (!szBuffer[0])
    {
        Release();
        m_pszData = EmptyData();
    }
    else
        Assign(szBuffer, static_cast<uint32_t>(std::strlen(szBuffer)));
}

void XString::Append(const char* pszText, uint32_t nCount)
{
    if (!pszText || nCount == 0)
        return;
    Header* h = GetHeader();
    uint64_t nNewLength = static_cast<uint64_t>(h->nLength) + nCount;
    // New blocks are sized exactly, so growing by repeated appends allocates again and again:
    // "abc" has capacity 4, and adding "de" needs 6.
    if (m_pszData != EmptyData() && h->nRefs == 1 && h->nCapacity >= nNewLength + 1)
    {
        std::memmove(m_pszData + h->nLength, pszText, nCount);
        h->nLength = static_cast<uint32_t>(nNewLength);
        m_pszData[nNewLength] = 0;
        return;
    }
    if (nNewLength >= kMaxCapacity)
    {
        QOR_ASSERT(nNewLength < 0xFFFFFFFFu && "XString text too long");
        return;
    }
    char* psz = NewBlock(static_cast<uint32_t>(nNewLength), static_cast<uint32_t>(nNewLength) + 1);
    if (!psz)
        return; // the string keeps its old text
    std::memcpy(psz, m_pszData, h->nLength);
    std::memcpy(psz + h->nLength, pszText, nCount);
    Release();
    m_pszData = psz;
}

XString& XString::operator+=(const char* pszText)
{
    QOR_ASSERT(pszText && "QorStrlen does not handle NULL strings");
    if (pszText)
        Append(pszText, static_cast<uint32_t>(std::strlen(pszText)));
    return *this;
}

XString& XString::operator+=(char c)
{
    Append(&c, 1);
    return *this;
}

// False means that there is no private block to write to: the string is the static empty one, or
// the allocation failed. The whole capacity is copied, which brings the terminator along.
bool XString::MakePrivate()
{
    Header* h = GetHeader();
    if (m_pszData == EmptyData() || h->nRefs <= 1)
        return m_pszData != EmptyData();
    char* psz = NewBlock(h->nLength, h->nCapacity);
    if (!psz)
        return false;
    std::memcpy(psz, m_pszData, h->nCapacity);
    Release();
    m_pszData = psz;
    return true;
}

void XString::SetAt(uint32_t uIndex, char c)
{
    QOR_ASSERT(uIndex < GetLength());
    if (uIndex >= GetLength() || !MakePrivate())
        return;
    m_pszData[uIndex] = c;
}

template <int (*Change)(int)> void XString::ChangeCase()
{
    uint32_t nLen = GetLength();
    if (nLen == 0)
        return;
    char* psz = m_pszData;
    if (GetHeader()->nRefs > 1)
    {
        // Shared: the changed characters go straight into a new block.
        psz = NewBlock(nLen, nLen + 1);
        if (!psz)
            return;
    }
    // Source bytes are read through m_pszData and written through psz, so one loop serves both the
    // in-place and the new-block case. The cast to unsigned char matters because tolower and
    // toupper are undefined for negative values other than EOF. The change goes byte by byte, not
    // by UTF-8 character.
    for (uint32_t i = 0; i < nLen; ++i)
        psz[i] = static_cast<char>(Change(static_cast<unsigned char>(m_pszData[i])));
    if (psz != m_pszData)
    {
        Release();
        m_pszData = psz;
    }
}

void XString::MakeLower()
{
    ChangeCase<std::tolower>();
}

void XString::MakeUpper()
{
    ChangeCase<std::toupper>();
}

void XString::Truncate(uint32_t nCharCount)
{
    uint32_t nLen = GetLength();
    QOR_ASSERT(nCharCount <= nLen);
    // This also protects the static empty block: its length is 0, so no write below can reach it.
    if (nCharCount >= nLen)
        return;
    Header* h = GetHeader();
    if (h->nRefs <= 1)
    {
        h->nLength = nCharCount;
        m_pszData[nCharCount] = 0;
        return;
    }
    // The new block keeps room for the old length: cutting a shared "hello" to 2 gives length 2
    // and capacity 6. The other holders still see "hello".
    char* psz = NewBlock(nCharCount, nLen + 1);
    if (!psz)
        return;
    std::memcpy(psz, m_pszData, nCharCount);
    Release();
    m_pszData = psz;
}

void XString::TruncateUTF8(uint32_t nCharCount)
{
    typedef uint32_t uint;
    uint32_t nLen = GetLength();
    uint32_t realLen = GetUTF8Length();
    QOR_ASSERT((uint)nCharCount <= nLen);
    QOR_ASSERT(nCharCount <= realLen);
    // Converts the character count to a byte offset, so the cut falls between characters.
    Truncate(Utf8Offset(m_pszData, nLen, nCharCount));
}

void XString::Replace(const char* pszSearch, const char* pszReplacement)
{
    QOR_ASSERT(pszSearch && *pszSearch && "XString::Replace needs a search text");
    if (!pszSearch || !*pszSearch)
        return;
    if (!pszReplacement)
        pszReplacement = "";
    const size_t nSearch = std::strlen(pszSearch);
    const size_t nReplacement = std::strlen(pszReplacement);
    // Size the result first (occurrences do not overlap), so it is built in
    // one exact block rather than by repeated appends.
    uint64_t nNewLength = GetLength();
    // Subtracting first cannot go below zero, as each match lies within the text. Replacing "-" by
    // "--" in "a-b-c" takes the length from 5 to 6 to 7.
    for (const char* p = std::strstr(m_pszData, pszSearch); p; p = std::strstr(p + nSearch, pszSearch))
        nNewLength = nNewLength - nSearch + nReplacement;
    if (nNewLength >= kMaxCapacity)
    {
        QOR_ASSERT(nNewLength < 0xFFFFFFFFu && "XString text too long");
        return;
    }
    if (nNewLength == 0)
    {
        Release();
        m_pszData = EmptyData();
        return;
    }
    // A new block is built even when nothing matched. Both arguments may point into this string,
    // because the old block lives until the result is complete.
    char* psz = NewBlock(static_cast<uint32_t>(nNewLength), static_cast<uint32_t>(nNewLength) + 1);
    if (!psz)
        return;
    char* pOut = psz;
    const char* pScan = m_pszData;
    for (const char* pHit = std::strstr(pScan, pszSearch); pHit; pHit = std::strstr(pScan, pszSearch))
    {
        std::memcpy(pOut, pScan, static_cast<size_t>(pHit - pScan));
        pOut += pHit - pScan;
        std::memcpy(pOut, pszReplacement, nReplacement);
        pOut += nReplacement;
        pScan = pHit + nSearch;
    }
    // Copies what follows the last match; NewBlock has already placed the terminator.
    std::memcpy(pOut, pScan, static_cast<size_t>(m_pszData + GetLength() - pScan));
    Release();
    m_pszData = psz;
}

uint32_t XString::GetUTF8Length() const
{
    uint32_t uCount = 0;
    for (const char* p = m_pszData; *p; ++p)
        if (!IsContinuation(static_cast<unsigned char>(*p)))
            ++uCount;
    return uCount;
}

uint32_t XString::GetUTF8Offset(uint32_t uNumberofChars) const
{
    QOR_ASSERT(uNumberofChars <= GetUTF8Length());
    return Utf8Offset(m_pszData, GetLength(), uNumberofChars);
}

// The index counts bytes, so it suits SetAt and Truncate but not the methods that take UTF-8
// character counts.
int XString::Find(char c) const
{
    const char* p = QorStrchr(m_pszData, c);
    return p ? static_cast<int>(p - m_pszData) : -1;
}

int XString::Find(const char* pszText) const
{
    const char* p = QorStrstr(m_pszData, pszText);
    return p ? static_cast<int>(p - m_pszData) : -1;
}

int XString::Compare(const char* s) const
{
    QOR_ASSERT(m_pszData && s);
    return QorStrcmp(m_pszData, s ? s : "");
}

int XString::CompareN(const char* s, uint32_t nCount) const
{
    QOR_ASSERT(m_pszData && s);
    return QorStrncmp(m_pszData, s ? s : "", nCount);
}

char16_t* XString::GetWide(char16_t (&aBuffer)[64]) const
{
    const char* p = m_pszData;
    uint32_t i = 0;
    // Each pass stores one unit, and stopping at 63 leaves the last element for the terminating 0.
    while (*p && i < 63)
    {
        uint32_t nBytes = 0;
        aBuffer[i++] = QorUTF8Decode(p, &nBytes);
        p += nBytes;
    }
    aBuffer[i] = 0;
    return aBuffer;
}

XString operator+(const XString& a, const char* b)
{
    XString result(a);
    result += b;
    return result;
}

XString operator+(const XString& a, const XString& b)
{
    XString result(a);
    // Passing the length carries NUL bytes inside b along, where += would stop at the first one.
    result.Append(b, b.GetLength());
    return result;
}

char16_t QorUTF8Decode(const char* pszText, uint32_t* pnBytes)
{
    if (!pszText)
    {
        if (pnBytes)
            *pnBytes = 0;
        return 0;
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(pszText);
    char16_t value;
    uint32_t n;
    if (b[0] < 0x80)
    {
        value = b[0];
        n = 1;
    }
    else if ((b[0] & 0xE0) == 0xC0 && b[1] != 0)
    {
        // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9. The condition checks b[1] for the
        // terminator first, so a cut-off sequence never gets here.
        value = static_cast<char16_t>(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
        n = 2;
    }
    else if ((b[0] & 0xF0) == 0xE0 && b[1] != 0 && b[2] != 0)
    {
        // The bytes E2 82 AC give 0x2000 | 0x80 | 0x2C = 0x20AC. In the condition b[2] is read
        // only once b[1] is known not to be the terminator.
        value = static_cast<char16_t>(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
        n = 3;
    }
    else
    {
        // Longer sequences, stray continuation bytes and sequences cut short
        // by the terminator become a space covering the run of high bytes;
        // the run ends at the terminator, which is never consumed.
        value = 0x20;
        n = 0;
        // The first byte has its high bit set here, so n ends as at least 1 and a caller's
        // decoding loop always advances. F0 9F 98 80 followed by the terminator becomes one space
        // with n = 4.
        while (b[n] & 0x80)
            ++n;
    }
    if (pnBytes)
        *pnBytes = n;
    return value;
}

// A caller's buffer needs up to 4 bytes, three for the character and one for the NUL. Without one,
// the result lasts only until the same thread's next call without a buffer. For 0x20AC the bytes
// are E2 82 AC.
char* QorUTF8Encode(char16_t c, char* pBuffer, uint32_t* pnBytes)
{
    thread_local char t_szBuffer[4];
    unsigned char* b = reinterpret_cast<unsigned char*>(pBuffer ? pBuffer : t_szBuffer);
    uint32_t n;
    if (c <= 0x7F)
    {
        b[0] = static_cast<unsigned char>(c);
        n = 1;
    }
    else if (c <= 0x7FF)
    {
        b[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        b[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 2;
    }
    else
    {
        b[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        b[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        b[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 3;
    }
    b[n] = 0;
    if (pnBytes)
        *pnBytes = n;
    return reinterpret_cast<char*>(b);
}

char16_t* QorUTF8ToWide(const char* pszText, char16_t* pBuffer)
{
    size_t nLen = QorStrlen(pszText);
    if (!pszText)
        return pBuffer;
    if (!pBuffer)
    {
        // Every decoded unit uses up at least one byte of text, so nLen units plus the terminator
        // are enough. A buffer passed in needs the same room, nLen + 1 units in the worst case.
        pBuffer = static_cast<char16_t*>(std::malloc(2 * nLen + 2));
        QOR_ASSERT(pBuffer && "QorUTF8ToWide could not allocate its buffer");
        if (!pBuffer)
            return nullptr;
    }
    char16_t* pOut = pBuffer;
    const char* p = pszText;
    while (*p)
    {
        uint32_t nBytes = 0;
        *pOut++ = QorUTF8Decode(p, &nBytes);
        p += nBytes;
    }
    *pOut = 0;
    return pBuffer;
}

char16_t* QorUTF8ToWideBuffer(const XString& str, char16_t (&aBuffer)[64])
{
    return str.GetWide(aBuffer);
}

uint32_t QorStringHash(const char* pszText)
{
    uint32_t h = 5381;
    // Reading as unsigned char keeps bytes above 0x7F from being sign-extended, which would change
    // the hash. For "a" the result is (5381 * 33) ^ 97 = 177573 ^ 97 = 177604; an empty text gives
    // 5381.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszText); *p; ++p)
        h = (h * 33) ^ *p;
    return h;
}
