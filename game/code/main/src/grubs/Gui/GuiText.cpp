/*
 * Implements a string that is a single pointer to its characters, which belong to the shared empty
 * text, to the text pool or to a counted block on the heap. Only the heap blocks are counted and
 * freed. Copies share a block, and setting new content normally builds a new block before the old
 * one is released, so the source may lie inside the text being changed. A failed allocation leaves
 * an empty text.
 */
#include "grubs/Gui/GuiText.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
// The shared empty text with a header like an owned one's.
struct EmptyBlock
{
    uint16_t uCount = 0;
    uint16_t uLength = 0;
    char szText[4] = {};
} s_Empty;

int32_t s_nOwned = 0;

uint16_t* Header(char* p)
{
    // The four bytes before the characters hold the share count in [0] and the length in [1].
    // Pooled text has no such header, so IsOwned must be asked first.
    return reinterpret_cast<uint16_t*>(p - 4);
}

uint32_t Clamp(size_t uLength)
{
    // The length has to fit the header's 16 bits; a longer one is reported and cut.
    QOR_CHECK(uLength < 65536, "Size < 65536");
    return uLength < 65536 ? static_cast<uint32_t>(uLength) : Text::kMaxLength;
}
} // namespace

char* Text::EmptyChars()
{
    return s_Empty.szText;
}

char* Text::Allocate(uint32_t uLength)
{
    // Four header bytes, the characters and a terminator: 5 characters take 10 bytes. The block is
    // zeroed, so callers copy just the characters and the end is already in place.
    auto* pBlock = static_cast<char*>(std::calloc(1, uLength + 5));
    if (!pBlock)
        return nullptr;
    ++s_nOwned;
    char* p = pBlock + 4;
    Header(p)[0] = 1;
    Header(p)[1] = static_cast<uint16_t>(uLength);
    return p;
}

bool Text::IsOwned() const
{
    return m_p != EmptyChars() && !IsPooledText(m_p);
}

uint32_t Text::GetShareCount() const
{
    return IsOwned() ? Header(m_p)[0] : 0;
}

int32_t Text::GetOwnedCount()
{
    return s_nOwned;
}

void Text::Release()
{
    if (IsOwned() && --Header(m_p)[0] == 0)
    {
        std::free(m_p - 4);
        --s_nOwned;
    }
    // The pointer goes back to the empty text, never to null, so the other methods can read it
    // without a test.
    m_p = EmptyChars();
}

void Text::Share(char* p)
{
    // Releasing first could free the very block that is to be shared.
    if (p == m_p)
        return;
    Release();
    m_p = p;
    if (!IsOwned())
        return;
    // A count at its limit cannot be raised: this text gets a copy.
    if (Header(p)[0] == UINT16_MAX)
    {
        // No share of p was taken yet. Without this line the Release inside Set would give back
        // one that belongs to another text.
        m_p = EmptyChars();
        Set(p, Header(p)[1]);
        return;
    }
    ++Header(p)[0];
}

Text::Text(const char* pszText)
{
    *this = pszText;
}

Text::Text(const Text& other)
{
    Share(other.m_p);
}

Text& Text::operator=(const Text& other)
{
    Share(other.m_p);
    return *this;
}

Text& Text::operator=(const char* pszText)
{
    if (pszText == m_p)
        return *this;
    // Pooled characters are referred to directly, without a copy or a count.
    if (pszText && IsPooledText(pszText))
    {
        Release();
        m_p = const_cast<char*>(pszText);
        return *this;
    }
    // The string may lie inside this very text: copied before release.
    const uint32_t uLength = pszText ? Clamp(std::strlen(pszText)) : 0;
    if (!uLength)
    {
        Release();
        return *this;
    }
    char* p = Allocate(uLength);
    if (p)
        std::memcpy(p, pszText, uLength);
    Release();
    if (p)
        m_p = p;
    return *this;
}

void Text::Set(const char* p, uint32_t uLength)
{
    if (!p || !uLength)
    {
        Release();
        return;
    }
    uLength = Clamp(uLength);
    char* pNew = Allocate(uLength);
    if (pNew)
        std::memcpy(pNew, p, uLength);
    Release();
    if (pNew)
        m_p = pNew;
}

char* Text::Reserve(uint32_t uLength)
{
    uLength = Clamp(uLength);
    // The block is reused with its characters only if nobody shares it and the length is the same.
    // Otherwise the old content is dropped and the caller gets zeroed room, or null for length 0
    // or a failed allocation.
    if (IsOwned() && Header(m_p)[0] == 1 && Header(m_p)[1] == uLength)
        return m_p;
    Release();
    if (!uLength)
        return nullptr;
    if (char* p = Allocate(uLength))
        m_p = p;
    return m_p == EmptyChars() ? nullptr : m_p;
}

void Text::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void Text::FormatV(const char* pszFormat, va_list args)
{
    char szBuff[kFormatBuffer];
    // One byte short of the buffer: at most 4094 characters are kept.
    const int nSize = std::vsnprintf(szBuff, sizeof(szBuff) - 1, pszFormat, args);
    QOR_CHECK((nSize >= 0) && (nSize < static_cast<int>(sizeof(szBuff)) - 1), "(Size >= 0) && (Size < sizeof(Buff))");
    if (nSize < 0)
    {
        Release();
        return;
    }
    // The length is measured in the buffer, because nSize is the length the whole output would
    // have had, even when it was cut.
    Set(szBuff, static_cast<uint32_t>(std::strlen(szBuff)));
}

uint32_t Text::GetLength() const
{
    if (m_p == EmptyChars())
        return 0;
    return IsOwned() ? Header(m_p)[1] : static_cast<uint32_t>(std::strlen(m_p));
}

bool Text::IsEmpty() const
{
    // A pointer test is enough after Set, Reserve or assigning an unpooled string, since a zero
    // length there leads back to the shared empty text.
    return m_p == EmptyChars();
}

bool Text::operator==(const Text& other) const
{
    if (m_p == other.m_p)
        return true;
    const uint32_t uLength = GetLength();
    return uLength == other.GetLength() && std::memcmp(m_p, other.m_p, uLength) == 0;
}

int Text::Compare(const Text& other, bool bIgnoreCase) const
{
    // Read as unsigned bytes, so that characters above 127 sort after ASCII and are valid
    // arguments for tolower. A text that is the beginning of the other sorts first, as its
    // terminator is smaller.
    const auto* a = reinterpret_cast<const unsigned char*>(m_p);
    const auto* b = reinterpret_cast<const unsigned char*>(other.m_p);
    for (;; ++a, ++b)
    {
        int ca = *a, cb = *b;
        if (bIgnoreCase)
        {
            ca = std::tolower(ca);
            cb = std::tolower(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

Text Text::Concatenate(const Text& a, const Text& b)
{
    const uint32_t uA = a.GetLength(), uB = b.GetLength();
    Text result;
    if (char* p = result.Reserve(uA + uB > kMaxLength ? kMaxLength + 1 : uA + uB))
    {
        // Read back from the result, because Reserve may have cut the sum. The first text then has
        // priority and the second loses its end.
        const uint32_t uTotal = result.GetLength();
        const uint32_t uFromA = uA < uTotal ? uA : uTotal;
        std::memcpy(p, a.m_p, uFromA);
        std::memcpy(p + uFromA, b.m_p, uTotal - uFromA);
    }
    return result;
}

bool Text::SetFromTextId(uint32_t uTextId)
{
    // Emptied before the lookup, so an unknown id leaves an empty text and returns false. The
    // empty id counts as success.
    Release();
    if (Hash::IsEmptyValue(uTextId))
        return true;
    if (const char* pszText = TextLibImplLookup(uTextId))
    {
        *this = pszText;
        return true;
    }
    return false;
}

bool Text::SetFromTextIdReplacing(uint32_t uTextId, const char* pszTag, const char* pszReplacement)
{
    if (!SetFromTextId(uTextId))
        return false;
    ReplaceTag(pszTag, pszReplacement);
    return true;
}

bool Text::SetFromTextIdReplacing(uint32_t uTextId, const char* pszTag1, const char* pszReplacement1,
                                  const char* pszTag2, const char* pszReplacement2)
{
    if (!SetFromTextId(uTextId))
        return false;
    ReplaceTag(pszTag1, pszReplacement1);
    // This pass runs over the result of the first, so a second tag inside the first replacement is
    // replaced as well.
    ReplaceTag(pszTag2, pszReplacement2);
    return true;
}

void Text::ReplaceTag(const char* pszTag, const char* pszReplacement)
{
    constexpr uint32_t kBuff_Size = kFormatBuffer - 1; // the last byte is the terminator
    const char* pszRepl = pszReplacement ? pszReplacement : "";
    const uint32_t n = pszTag ? static_cast<uint32_t>(std::strlen(pszTag)) : 0;
    const uint32_t uLength = GetLength();
    // Too short for the tag and its two marks.
    if (uLength < n + 2)
        return;
    char szBuff[kFormatBuffer];
    uint32_t uHead = 0;
    bool bFull = false;
    auto Emit = [&](const char* p, uint32_t uCount) {
        const uint32_t uRoom = kBuff_Size - uHead;
        if (uCount > uRoom)
        {
            uCount = uRoom;
            bFull = true;
        }
        std::memcpy(szBuff + uHead, p, uCount);
        uHead += uCount;
    };
    bool bReplaced = false;
    for (uint32_t p = 0; p < uLength;)
    {
        const char c = m_p[p];
        // The tag must stand between two equal marks. In "Hi #N#!" with tag N and replacement Bob,
        // the match is at p = 3 with the closing mark at 5; p goes on to 6 and the result is "Hi
        // Bob!".
        if ((c == '#' || c == '%') && p + n + 1 < uLength && m_p[p + n + 1] == c &&
            std::memcmp(m_p + p + 1, pszTag, n) == 0)
        {
            Emit(pszRepl, static_cast<uint32_t>(std::strlen(pszRepl)));
            // Scanning resumes behind the closing mark, so the replacement itself is not searched
            // in this pass.
            p += n + 2;
            bReplaced = true;
            continue;
        }
        Emit(&c, 1);
        ++p;
    }
    QOR_CHECK(!bFull, "Head < &Buff[kBuff_Size]");
    // Without a match the text keeps its block, still shared or pooled as before. Set takes a
    // count, so the buffer needs no terminator.
    if (bReplaced)
        Set(szBuff, uHead);
}
} // namespace Gui
